/*
 * Implements a line edit that gives up part of its left side to a child strip showing a glyph and
 * a preview box. The glyph and preview settings feed two calculations that have to agree: the text
 * margins, which keep the text clear of the strip, and the strip's own geometry. Both are worked
 * out again on a resize. The typed getters and setters convert to and from the text, which is the
 * only stored value. TGrEdit adds caret and selection behaviour and paints its frames over the
 * finished line edit.
 */
#include "ui/grid/GrEdit.h"

#include "platform/UFormatSettings.h"
#include "platform/UGuard.h"
#include "ui/base/data/UCursors.h"
#include "ui/grid/GrSharedDraw.h"
#include "ui/grid/GrThemes.h"

#include <QEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <cmath>

namespace tolvane {

QList<char32_t> TypedCharacters(const QString &keyText)
{
    QList<char32_t> typed;
    // toUcs4 has already joined surrogate pairs, so "a", U+0008 and U+1F600, four QChars in all,
    // give two entries.
    for (const char32_t code : keyText.toUcs4())
        if (QChar::category(code) != QChar::Other_Control)
            typed.append(code);
    return typed;
}

namespace {

constexpr int PreviewWidth = 20;
// Counts in the text margin but not in the strip's width, so it stays empty between box and text.
constexpr int PreviewGap = 5;
// The cursor number under which the edits install the reversed arrow of the glyph strip.
constexpr TCursor crReversedArrow = 1000;

} // namespace

void TGrEditMargins::SetLeft(int value)
{
    FLeft = value;
    FEdit.UpdateMargins();
}

void TGrEditMargins::SetRight(int value)
{
    FRight = value;
    FEdit.UpdateMargins();
}

TGrEditInfo::TGrEditInfo(TGrCustomEdit &edit) : QWidget(&edit), FEdit(edit)
{
    setCursor(Cursor(crReversedArrow));
    // An explicit hide keeps the strip from appearing together with its parent; LayoutEditInfo
    // shows it when needed.
    hide();
}

void TGrEditInfo::paintEvent(QPaintEvent *)
{
    Guarded([&] {
        QPainter painter(this);
        const QImage &glyph = FEdit.Glyph();
        int previewLeft = 0;
        if (!glyph.isNull()) {
            // In a strip 20 high, a glyph 15 high gives 2.5, which lround takes to 3. A glyph
            // taller than the strip gets a negative y and is cut at top and bottom.
            const int y = int(std::lround(height() / 2.0 - glyph.height() / 2.0));
            DrawBitmapMasked(painter, 0, y, glyph);
            previewLeft = glyph.width() + 2;
        }
        if (!FEdit.ShowPreview())
            return;
        QRect preview(previewLeft, 0, PreviewWidth, height());
        if (FEdit.PreviewBorder()) {
            painter.setPen(QColor(0x80, 0x80, 0x80));
            painter.setBrush(Qt::NoBrush);
            // drawRect with a one-pixel pen covers one pixel more than the width and height, hence
            // the -1. The shrink that follows keeps DrawPreview off the border.
            painter.drawRect(preview.adjusted(0, 0, -1, -1));
            preview.adjust(1, 1, -1, -1);
        }
        FEdit.DrawPreview(painter, preview);
    });
}

void TGrEditInfo::mousePressEvent(QMouseEvent *event)
{
    Guarded([&] {
        // Only x is tested, so a press above or below the glyph counts too. EditInfoMouseDown
        // follows in either case.
        if (!FEdit.Glyph().isNull() && event->position().x() < FEdit.Glyph().width()
            && FEdit.OnGlyphClick)
            FEdit.OnGlyphClick(FEdit);
        FEdit.EditInfoMouseDown(event);
    });
}

// The strip is a child widget, so Qt deletes it along with the edit.
TGrCustomEdit::TGrCustomEdit(QWidget *parent)
    : QLineEdit(parent), FMargins(*this), FEditInfo(new TGrEditInfo(*this))
{
    InstallCursorResource(crReversedArrow, QStringLiteral("REVERSEDARROW"));
    setFrame(true);
    setFocusPolicy(Qt::StrongFocus);
    resize(121, 20);
    SetAlignment(taLeftJustify);
}

TGrCustomEdit::~TGrCustomEdit() = default;

void TGrCustomEdit::SetAlignment(TAlignment value)
{
    FAlignment = value;
    setAlignment(HorizontalAlignment(value) | Qt::AlignVCenter);
}

void TGrCustomEdit::SetGlyph(const QImage &value)
{
    FGlyph = TransparentGlyph(value);
    UpdateMargins();
    LayoutEditInfo();
}

void TGrCustomEdit::SetPreviewBorder(bool value)
{
    FPreviewBorder = value;
    // The border lies inside the box, so a repaint is enough; margins and strip width do not
    // depend on it.
    RefreshPreview();
}

void TGrCustomEdit::SetShowPreview(bool value)
{
    FShowPreview = value;
    UpdateMargins();
    LayoutEditInfo();
}

void TGrCustomEdit::SetBorderWidth(int value)
{
    FBorderWidth = value;
    update();
}

void TGrCustomEdit::SetColor(TColor value)
{
    // Keeps the TColor as given, because DrawBorderFrames converts it again at each paint.
    FColor = value;
    QPalette colours = palette();
    colours.setColor(QPalette::Base, ToQColor(value, colours));
    setPalette(colours);
}

void TGrCustomEdit::SetFontColor(TColor value)
{
    QPalette colours = palette();
    colours.setColor(QPalette::Text, ToQColor(value, colours));
    setPalette(colours);
}

bool TGrCustomEdit::GetBoolean() const
{
    // Unlike the numeric getters, this one has no default for an empty text: StrToBool gets it as
    // it is.
    return StrToBool(text());
}

TDateTime TGrCustomEdit::GetDateTime() const
{
    // An empty text reads as 0 here and in the two getters below, so the result does not tell
    // empty from zero.
    return text().isEmpty() ? 0 : StrToDateTime(text());
}

double TGrCustomEdit::GetFloat() const
{
    return text().isEmpty() ? 0 : StrToFloat(text());
}

int TGrCustomEdit::GetInteger() const
{
    return text().isEmpty() ? 0 : StrToInt(text());
}

QString TGrCustomEdit::GetString() const
{
    return text();
}

void TGrCustomEdit::SetBoolean(bool value)
{
    setText(BoolToStr(value));
}

void TGrCustomEdit::SetDateTime(TDateTime value)
{
    setText(DateTimeToStr(value));
}

void TGrCustomEdit::SetFloat(double value)
{
    setText(FloatToStr(value));
}

void TGrCustomEdit::SetInteger(int value)
{
    setText(QString::number(value));
}

void TGrCustomEdit::SetString(const QString &value)
{
    setText(value);
}

int TGrCustomEdit::GlyphStripWidth() const
{
    return FGlyph.isNull() ? 0 : FGlyph.width() + 4;
}

void TGrCustomEdit::AdjustMargins(int &left, int &) const
{
    // With a glyph 16 wide and the preview on, this adds 25 + 20 = 45, while the strip is 40 wide.
    // The right margin stays as it came.
    if (FShowPreview)
        left += PreviewWidth + PreviewGap;
    left += GlyphStripWidth();
}

void TGrCustomEdit::UpdateMargins()
{
    // Starts from the stored margins each time, so repeated calls do not add up.
    int left = FMargins.Left();
    int right = FMargins.Right();
    AdjustMargins(left, right);
    setTextMargins(left, 0, right, 0);
}

void TGrCustomEdit::LayoutEditInfo()
{
    // EditMargins is left out: a larger left margin moves the text, not the strip.
    const int width = GlyphStripWidth() + (FShowPreview ? PreviewWidth : 0);
    FEditInfo->setGeometry(0, 0, width, height());
    FEditInfo->setVisible(FShowPreview || !FGlyph.isNull());
}

void TGrCustomEdit::RefreshPreview()
{
    FEditInfo->update();
}

QRect TGrCustomEdit::GetPreviewRect() const
{
    return QRect(GlyphStripWidth(), 0, PreviewWidth, height());
}

void TGrCustomEdit::DrawPreview(QPainter &painter, const QRect &rect)
{
    if (OnCustomPreviewDraw)
        OnCustomPreviewDraw(*this, painter, rect);
}

void TGrCustomEdit::EditInfoMouseDown(QMouseEvent *) {}

bool TGrCustomEdit::event(QEvent *event)
{
    // An edit that wants Tab gets it as a key instead of the focus moving on.
    if (event->type() == QEvent::KeyPress && FWantTabs) {
        auto *key = static_cast<QKeyEvent *>(event);
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
            keyPressEvent(key);
            return true;
        }
    }
    return QLineEdit::event(event);
}

void TGrCustomEdit::resizeEvent(QResizeEvent *event)
{
    QLineEdit::resizeEvent(event);
    UpdateMargins();
    LayoutEditInfo();
}

void TGrCustomEdit::focusInEvent(QFocusEvent *event)
{
    QLineEdit::focusInEvent(event);
    if (FEditInfo->isVisible())
        FEditInfo->update();
}

void TGrCustomEdit::focusOutEvent(QFocusEvent *event)
{
    QLineEdit::focusOutEvent(event);
    if (FEditInfo->isVisible())
        FEditInfo->update();
}

void TGrCustomEdit::changeEvent(QEvent *event)
{
    QLineEdit::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        UpdateMargins();
    else if (event->type() == QEvent::EnabledChange)
        for (QWidget *child : findChildren<QWidget *>())
            child->update();
}

TGrEdit::TGrEdit(QWidget *parent) : TGrCustomEdit(parent)
{
    // textChanged also fires for setText, so loading a different value through SetString runs
    // OnTextChanged as typing does.
    connect(this, &QLineEdit::textChanged, this, [this] {
        Guarded([this] {
            if (OnTextChanged)
                OnTextChanged();
        });
    });
}

void TGrEdit::EditStarting()
{
    // false means no marking, so an existing selection is dropped as the caret moves.
    end(false);
}

void TGrEdit::EditInfoMouseDown(QMouseEvent *)
{
    selectAll();
}

bool TGrEdit::IsOverStrip(const QPointF &position) const
{
    // QRect::right() is one less than the strip's width, as the strip starts at 0: for a width of
    // 40, positions up to 39 + 1 + 2 = 42 count.
    return EditInfo().isVisible() && position.x() <= EditInfo().geometry().right() + 1 + 2;
}

void TGrEdit::mouseMoveEvent(QMouseEvent *event)
{
    // The cursor is set for the whole edit, so it has to be switched back once the pointer leaves
    // the strip's band.
    if (IsOverStrip(event->position()))
        setCursor(Cursor(crReversedArrow));
    else
        setCursor(TextCursor());
    QLineEdit::mouseMoveEvent(event);
}

void TGrEdit::mousePressEvent(QMouseEvent *event)
{
    // The strip itself takes the presses over it; these are the ones just beside it.
    if (event->button() == Qt::LeftButton && IsOverStrip(event->position())) {
        // QLineEdit's handler is skipped, since it would place the caret at the press and clear
        // the selection made here.
        setFocus(Qt::MouseFocusReason);
        selectAll();
        event->accept();
        return;
    }
    QLineEdit::mousePressEvent(event);
}

void TGrEdit::paintEvent(QPaintEvent *event)
{
    // The line edit paints its whole face, so what lies in the frame band comes after it: the
    // frame, then the BorderWidth frames over it.
    Guarded([&] {
        QLineEdit::paintEvent(event);
        QPainter painter(this);
        if (hasFrame() && !IsThemed())
            DrawClassicFrame(painter);
        DrawBorderFrames(painter);
        if (!ShouldEraseBackground())
            PaintListStyle(painter);
    });
}

void TGrEdit::DrawClassicFrame(QPainter &painter) const
{
    // Themed, the frame is the style's edit panel that the line edit has drawn; classic, it
    // is the sunken client edge: shadow over highlight outside, dark shadow over light inside.
    const QRect r = rect();
    // The top and left lines stop one pixel short, leaving the bottom-left and top-right corners
    // to the second colour. In a 121 by 20 edit at inset 0, the left line ends at y 18 and the
    // bottom line fills y 19.
    const auto edge = [&](int inset, TColor topLeft, TColor bottomRight) {
        const QRect e = r.adjusted(inset, inset, -inset, -inset);
        painter.setPen(ToQColor(topLeft, palette()));
        painter.drawLine(e.left(), e.bottom() - 1, e.left(), e.top());
        painter.drawLine(e.left(), e.top(), e.right() - 1, e.top());
        painter.setPen(ToQColor(bottomRight, palette()));
        painter.drawLine(e.left(), e.bottom(), e.right(), e.bottom());
        painter.drawLine(e.right(), e.bottom(), e.right(), e.top());
    };
    edge(0, clBtnShadow, clBtnHighlight);
    edge(1, cl3DDkShadow, cl3DLight);
}

void TGrEdit::DrawBorderFrames(QPainter &painter) const
{
    // One-pixel frames in the edit's colour, the first one pixel inside the window with a
    // frame and one pixel outside it (so not seen) without, each next one pixel further in.
    painter.setPen(ToQColor(Color(), palette()));
    painter.setBrush(Qt::NoBrush);
    // In a 121 by 20 edit with a frame this leaves 118 by 17, which drawRect paints over x 1 to
    // 119 and y 1 to 18.
    QRect frame = hasFrame() ? rect().adjusted(1, 1, -2, -2) : rect().adjusted(-1, -1, 0, 0);
    for (int i = 0; i < BorderWidth(); ++i) {
        painter.drawRect(frame);
        frame.adjust(1, 1, -1, -1);
    }
}

} // namespace tolvane
