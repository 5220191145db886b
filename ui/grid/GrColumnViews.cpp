#include "ui/grid/GrColumnViews.h"

#include "ui/grid/GrEdit.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPolygon>

#include <algorithm>
#include <cmath>

namespace tolvane {

TRect TColumnDisplay::ContentRect() const
{
    return TCalcProvider::ResizeRect(CellRect, 2, 0, -2, 0);
}

void TColumnDisplay::DrawText(QPainter &painter, TRect rect, const QString &text) const
{
    const TGrCustomColumn &column = Column();
    const bool wrap = column.WrapKind() == wkWordWrap;
    const bool multiLine = wrap || column.TextStyle();
    // The column's alignment stands as set: right-to-left reading changes the order of the
    // characters, not the side the text keeps to.
    Qt::Alignment alignment = HorizontalAlignment(column.Alignment()) | Qt::AlignAbsolute;
    const QFontMetrics metrics(painter.font());
    if (!multiLine) {
        switch (column.VerticalAlignment()) {
        case taAlignBottom:
            alignment |= Qt::AlignBottom;
            break;
        case taVerticalCenter:
            alignment |= Qt::AlignVCenter;
            break;
        default:
            alignment |= Qt::AlignTop;
        }
    } else {
        alignment |= Qt::AlignTop;
        if (column.VerticalAlignment() != taAlignTop) {
            const int flags = int(alignment) | (wrap ? Qt::TextWordWrap : 0);
            const int spare = rect.Height() - metrics.boundingRect(rect.ToQRect(), flags, text).height();
            rect.Top += column.VerticalAlignment() == taAlignBottom
                            ? spare
                            : int(std::lround(spare / 2.0));
        }
    }
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (column.BiDiMode() != bdLeftToRight)
        painter.setLayoutDirection(Qt::RightToLeft);
    // A single line that fits needs no ellipsis and is drawn from the layout kept for it.
    if (multiLine) {
        painter.drawText(rect.ToQRect(), int(alignment) | (wrap ? Qt::TextWordWrap : 0), text);
    } else if (!FTextCache.Draw(painter, rect.ToQRect(), alignment, text)) {
        QString shown = text;
        if (column.WrapKind() == wkEllipsis)
            shown = metrics.elidedText(text, Qt::ElideRight, rect.Width());
        else if (column.WrapKind() == wkPathEllipsis) {
            shown = ShortenPathToWidth(text, metrics, rect.Width());
            // No folder left to drop (no path at all, or a file name wider than the cell): the
            // middle of the text goes, so what is shown fits and its ellipsis is where text went.
            if (metrics.horizontalAdvance(shown) > rect.Width())
                shown = metrics.elidedText(text, Qt::ElideMiddle, rect.Width());
        }
        painter.drawText(rect.ToQRect(), int(alignment) | Qt::TextSingleLine, shown);
    }
    painter.setLayoutDirection(direction);
}

QRect TColumnDisplay::TextBounds(const QString &text, const QFont &font) const
{
    const TGrCustomColumn &column = Column();
    int flags = int(HorizontalAlignment(column.Alignment()));
    if (column.WrapKind() == wkWordWrap)
        flags |= Qt::TextWordWrap;
    else if (!column.TextStyle())
        flags |= Qt::TextSingleLine;
    return QFontMetrics(font).boundingRect(ContentRect().ToQRect(), flags, text);
}

int TColumnDisplay::TextWidth(const QString &text, const QFont &font) const
{
    return TextBounds(text, font).width();
}

int TColumnDisplay::TextHeight(const QString &text, const QFont &font) const
{
    return TextBounds(text, font).height();
}

void TColumnDisplay::DrawHintMark(QPainter &painter, const TRect &rect)
{
    const QPolygon triangle({QPoint(rect.Right - 5, rect.Top), QPoint(rect.Right - 1, rect.Top),
                             QPoint(rect.Right - 1, rect.Top + 4)});
    painter.save();
    painter.setPen(SysQColor(clRed));
    painter.setBrush(SysQColor(clRed));
    painter.drawPolygon(triangle);
    painter.restore();
}

void TColumnDisplay::FillBackground(QPainter &painter, const TRect &rect, TColor color)
{
    painter.fillRect(rect.ToQRect(), SysQColor(color));
}

void TColumnPlay::Apply()
{
    if (OnValueChanged)
        OnValueChanged(*this);
}

void TColumnPlay::Paint(QPainter &painter)
{
    TColumnDisplay &display = Column().Display();
    BoolValue = display.Value.AsBoolean;
    display.Paint(painter);
}

// Made on first use from the classes the kind names.
class TColumnViews : public TGrColumnViews
{
public:
    explicit TColumnViews(TGrViewColumn &column) : FColumn(column) {}
    ~TColumnViews() override { delete FDefaultEditor.data(); }

    TColumnDisplay &Display() override
    {
        if (!FDisplay)
            FDisplay = FColumn.CreateDisplay();
        return *FDisplay;
    }

    TColumnPlay *Play() override
    {
        if (!FPlayMade) {
            FPlayMade = true;
            FPlay = FColumn.CreatePlay();
        }
        return FPlay.get();
    }

    TGrCustomEdit *DefaultEditor() override
    {
        if (!FEditorMade) {
            FEditorMade = true;
            FDefaultEditor = FColumn.CreateInplaceEdit();
            if (FDefaultEditor)
                FDefaultEditor->hide();
        }
        return FDefaultEditor.data();
    }

    TGrCustomEdit *InplaceEdit() const override { return FInplaceEdit.data(); }
    void SetInplaceEdit(TGrCustomEdit *value) override { FInplaceEdit = value; }

private:
    TGrViewColumn &FColumn;
    std::unique_ptr<TColumnDisplay> FDisplay;
    std::unique_ptr<TColumnPlay> FPlay;
    bool FPlayMade = false;
    // Editors are widgets: the grid they are shown in may become their parent and free them
    // first, so the views hold them through guarded pointers.
    QPointer<TGrCustomEdit> FDefaultEditor;
    bool FEditorMade = false;
    QPointer<TGrCustomEdit> FInplaceEdit;
};

std::unique_ptr<TGrColumnViews> TGrViewColumn::CreateViews()
{
    return std::make_unique<TColumnViews>(*this);
}

int TGrViewColumn::ContentWidth(const QString &text)
{
    return std::max(8, Display().TextWidth(text, Font()) + 6);
}

void TGrViewColumn::PrepareEditor()
{
    TGrCustomEdit *editor = DefaultEditor();
    if (!editor)
        return;
    editor->Tag = 1;
    editor->SetAlignment(Alignment());
    editor->setFrame(false);
    editor->SetBorderWidth(0);
    editor->EditMargins().SetLeft(1);
}

} // namespace tolvane
