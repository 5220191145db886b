#include "ui/grid/GrColumnViews.h"

#include "ui/grid/GrEdit.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPointer>
#include <QPolygon>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// Lays the text out in lines of the width as an edit control breaks them: at word boundaries,
// and a word wider than the line at the line's edge. Line ends in the text start new lines.
void LayOutWrapped(QTextLayout &layout, const QString &text, int width, Qt::Alignment alignment,
                   Qt::LayoutDirection direction)
{
    layout.setText(WithLineFeeds(text).replace(u'\n', QChar::LineSeparator));
    QTextOption option(alignment);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    option.setTextDirection(direction);
    layout.setTextOption(option);
    StackTextLines(layout, width);
}

// Draws the wrapped text from the top of the rectangle, moved by the free space for a bottom or
// centred column: down when the text is lower than the cell, up when it is taller. As an edit
// control draws it, a last line that would only partly show is left out, unless no line shows
// whole; lines that go above the cell show as far as they lie in it.
void DrawWrapped(QPainter &painter, TRect rect, Qt::Alignment alignment,
                 TVerticalAlignment vertical, const QString &text)
{
    QTextLayout layout(QString(), painter.font(), painter.device());
    LayOutWrapped(layout, text, rect.Width(), alignment, painter.layoutDirection());
    if (layout.lineCount() == 0)
        return;
    const QTextLine whole = layout.lineAt(layout.lineCount() - 1);
    const int spare = rect.Height() - int(std::ceil(whole.y() + whole.height()));
    int top = rect.Top;
    if (vertical != taAlignTop)
        top += vertical == taAlignBottom ? spare : int(std::lround(spare / 2.0));
    painter.save();
    painter.setClipRect(rect.ToQRect(), Qt::IntersectClip);
    bool drawn = false;
    for (int i = 0; i < layout.lineCount(); ++i) {
        const QTextLine line = layout.lineAt(i);
        if (top + std::ceil(line.y() + line.height()) <= rect.Top)
            continue; // wholly above the cell
        if (top + std::ceil(line.y() + line.height()) > rect.Bottom && drawn)
            break;
        line.draw(&painter, QPointF(rect.Left, top));
        drawn = true;
    }
    painter.restore();
}

} // namespace

TRect TColumnDisplay::ContentRect() const
{
    return TCalcProvider::ResizeRect(CellRect, 2, 0, -2, 0);
}

void TColumnDisplay::DrawText(QPainter &painter, TRect rect, const QString &text) const
{
    const TGrCustomColumn &column = Column();
    const bool wrap = column.WrapKind() == wkWordWrap;
    // A word-wrapping column places its lines itself (DrawWrapped).
    const bool multiLine = !wrap && column.TextStyle();
    // The column's alignment stands as set: right-to-left reading changes the order of the
    // characters, not the side the text keeps to.
    Qt::Alignment alignment = HorizontalAlignment(column.Alignment()) | Qt::AlignAbsolute;
    const QFontMetrics metrics(painter.font());
    if (multiLine) {
        alignment |= Qt::AlignTop;
        if (column.VerticalAlignment() != taAlignTop) {
            const int spare =
                rect.Height() -
                metrics.boundingRect(rect.ToQRect(), int(alignment), WithLineFeeds(text)).height();
            rect.Top += column.VerticalAlignment() == taAlignBottom
                            ? spare
                            : int(std::lround(spare / 2.0));
        }
    } else if (!wrap) {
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
    }
    const Qt::LayoutDirection direction = painter.layoutDirection();
    if (column.BiDiMode() != bdLeftToRight)
        painter.setLayoutDirection(Qt::RightToLeft);
    // The cut the wrap kind asks for a line wider than the cell: an end ellipsis, or a path
    // ellipsis (written as the same ellipsis character) that keeps the file name.
    const auto cut = [&](const QString &line) {
        switch (column.WrapKind()) {
        case wkEllipsis:
            return metrics.elidedText(line, Qt::ElideRight, rect.Width());
        case wkPathEllipsis:
            return ShortenPathToWidth(line, metrics, rect.Width(), QString(QChar(0x2026)));
        default:
            return line;
        }
    };
    // A single line that fits needs no ellipsis and is drawn from the layout kept for it.
    if (wrap) {
        DrawWrapped(painter, rect, alignment, column.VerticalAlignment(), text);
    } else if (multiLine) {
        painter.drawText(rect.ToQRect(), int(alignment), CutEachLine(text, cut));
    } else if (!FTextCache.Draw(painter, rect.ToQRect(), alignment, text)) {
        painter.drawText(rect.ToQRect(), int(alignment) | Qt::TextSingleLine, cut(text));
    }
    painter.setLayoutDirection(direction);
}

QRect TColumnDisplay::TextBounds(const QString &text, const QFont &font) const
{
    const TGrCustomColumn &column = Column();
    const QRect content = ContentRect().ToQRect();
    const Qt::Alignment alignment = HorizontalAlignment(column.Alignment());
    if (column.WrapKind() == wkWordWrap) {
        QTextLayout layout(QString(), font);
        LayOutWrapped(layout, text, content.width(), alignment, Qt::LeftToRight);
        qreal width = 0;
        for (int i = 0; i < layout.lineCount(); ++i)
            width = std::max(width, layout.lineAt(i).naturalTextWidth());
        const qreal height = layout.lineCount() == 0
                                 ? 0
                                 : layout.lineAt(layout.lineCount() - 1).y() +
                                       layout.lineAt(layout.lineCount() - 1).height();
        return {content.topLeft(), QSize(int(std::ceil(width)), int(std::ceil(height)))};
    }
    if (!column.TextStyle())
        return QFontMetrics(font).boundingRect(content, int(alignment) | Qt::TextSingleLine, text);
    return QFontMetrics(font).boundingRect(content, int(alignment), WithLineFeeds(text));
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
