/*
 * Puts the editor model on a Qt scroll area. Qt events for keys, mouse, drags, focus and input
 * methods become calls on the model, and the model's requests for repainting, scrolling, caret,
 * cursor and scroll bars are carried out on the viewport and its bars. A set FCanvas means a paint
 * is running, during which caret changes ask for no further paint. The caret is a rectangle with a
 * blink timer, drawn by XOR. Each font passes through ApplyFont, which keeps the text drawer, the
 * cell grid and FFont in step.
 */
#include "ui/editor/SxEditView.h"

#include "platform/UPrompter.h"
#include "ui/base/UKeys.h"
#include "ui/base/data/UColors.h"
#include "ui/base/data/UCursors.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscClasses.h"
#include "ui/widgets/data/UCustomImageList.h"

#include <QAccessible>
#include <QAccessibleTextInterface>
#include <QAccessibleWidget>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDialog>
#include <QDrag>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QInputMethod>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMenu>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QStyleHints>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// A drag of text from an editor carries "<process id>:<editor address>" in this format, so that
// the editor it lands on finds its source (the drag protocol passes the source editor).
const QString kSourceFormat = QStringLiteral("application/x-tolvane-sxedit-source");

// The editors alive, so that an address read from a drag is used only while its editor exists.
QSet<const TSxEdit *> &LiveEditors()
{
    // The constructor adds an editor here and the destructor removes it; DragSource compares
    // addresses against this set and never dereferences one taken from the drag data.
    static QSet<const TSxEdit *> editors;
    return editors;
}

// Grey antialiasing, subpixel (ClearType-like) antialiasing, or none.
QFont::StyleStrategy StrategyFor(TSxFontSmoothMethod method)
{
    switch (method) {
    case fsmAntiAlias:
        return QFont::StyleStrategy(QFont::PreferAntialias | QFont::NoSubpixelAntialias);
    case fsmClearType:
        return QFont::PreferAntialias;
    case fsmNone:
        break;
    }
    return QFont::NoAntialias;
}

// Whether the font advances every printable ASCII character by the same width, as the cells of
// the editor's grid need. Fontconfig's spacing flag, which QFontInfo::fixedPitch() reports, is
// missing for some monospaced faces (Noto Sans Mono among them): the glyphs decide, not the flag.
bool HasEqualAdvances(const QFont &font)
{
    const QFontMetrics metrics(font);
    const int cell = metrics.horizontalAdvance(QLatin1Char('M'));
    for (char16_t code = u' '; code <= u'~'; ++code) {
        if (metrics.horizontalAdvance(QChar(code)) != cell)
            return false;
    }
    return true;
}

// The fixed-pitch stand-in of a proportional font: the system's fixed-pitch family with the
// font's size and style.
QFont FixedPitchDummy(const QFont &font)
{
    QFont dummy = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    if (font.pointSizeF() > 0)
        dummy.setPointSizeF(font.pointSizeF());
    else
        dummy.setPixelSize(font.pixelSize());
    dummy.setWeight(font.weight());
    dummy.setItalic(font.italic());
    dummy.setUnderline(font.underline());
    dummy.setStrikeOut(font.strikeOut());
    dummy.setFixedPitch(true);
    return dummy;
}

TMouseButton ButtonOf(Qt::MouseButton button)
{
    switch (button) {
    case Qt::RightButton:
        return mbRight;
    case Qt::MiddleButton:
        return mbMiddle;
    default:
        return mbLeft;
    }
}

// The key as the keystroke table names it. With Shift, a Linux keyboard reports the symbol of a
// digit key ("!" for 1); its key code (the X key code, 10 ... 19 for the digit row 1 ... 0) still
// names the key.
TKey KeyOf(const QKeyEvent &event)
{
    // A virtual key wins; the scan code is only the fallback for keys that have none.
    if (const TKey key = VirtualKey(event))
        return key;
    const quint32 code = event.nativeScanCode();
    // Code 10 gives '1', code 18 gives '1' + 8 = '9', and code 19 is singled out because 0 follows
    // 9 on the row.
    if (code >= 10 && code <= 19)
        return TKey(code == 19 ? '0' : '1' + (code - 10));
    return 0;
}

// Text typed with Ctrl (alone or with Shift) is a command key, never text; so is a key with Alt
// (alone or with Shift): a letter, or a digit of an Alt+numpad sequence. A character without a
// key code that comes with Alt is one the system composed and is typed.
bool TypesText(const QKeyEvent &event)
{
    // Keypad and Shift are masked out first, so the tests below compare exact sets. Ctrl+Alt
    // together equals neither Ctrl nor Alt alone, and a character that comes with both is
    // therefore typed.
    const Qt::KeyboardModifiers modifiers =
        event.modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier);
    if (modifiers == Qt::ControlModifier)
        return false;
    return modifiers != Qt::AltModifier || KeyOf(event) == 0;
}

// Whether the dialog the editor sits on acts on the Return or Escape: Escape is a dialog's
// cancel; Return clicks its default button, when that is shown and enabled.
bool DialogTakesKey(const QWidget &editor, const QKeyEvent &event)
{
    const auto *dialog = qobject_cast<const QDialog *>(editor.window());
    if (!dialog)
        return false;
    if (event.matches(QKeySequence::Cancel))
        return true;
    // Return counts only without modifiers, the keypad flag aside, so Shift+Return or Ctrl+Return
    // stays with the editor.
    if ((event.modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    // The first visible default button decides. If it is disabled the dialog would do nothing with
    // Return, so the result is false and the key goes to the editor.
    for (const QPushButton *button : dialog->findChildren<QPushButton *>()) {
        if (button->isDefault() && button->isVisible())
            return button->isEnabled();
    }
    return false;
}

bool IsEditorButton(Qt::MouseButton button)
{
    return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
}

// The editor's text, caret and selection for assistive tools.
class TSxEditAccessible : public QAccessibleWidget, public QAccessibleTextInterface
{
public:
    explicit TSxEditAccessible(TSxEdit *edit)
        : QAccessibleWidget(edit, QAccessible::EditableText), FEdit(edit)
    {
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }
    QString text(QAccessible::Text t) const override
    {
        if (t == QAccessible::Value)
            return FEdit->Text();
        return QAccessibleWidget::text(t);
    }
    QAccessible::State state() const override
    {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !FEdit->ReadOnly();
        s.readOnly = FEdit->ReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    // Offsets are character indices into the whole text. Both stay 0 when nothing is selected or
    // when an index other than 0 is asked for, since the editor reports at most one selection.
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !FEdit->SelAvail())
            return;
        *startOffset = FEdit->RowColToCharIndex(FEdit->GetBlockBegin());
        *endOffset = FEdit->RowColToCharIndex(FEdit->GetBlockEnd());
    }
    int selectionCount() const override { return FEdit->SelAvail() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }
    void removeSelection(int) override { FEdit->SetSelLength(0); }
    // The index is ignored because there is just one selection. The start is set before the
    // length, which counts from it: offsets 10 and 14 become start 10 and length 4.
    void setSelection(int, int startOffset, int endOffset) override
    {
        FEdit->SetSelStart(startOffset);
        FEdit->SetSelLength(endOffset - startOffset);
    }
    int cursorPosition() const override { return FEdit->RowColToCharIndex(FEdit->CaretXY()); }
    void setCursorPosition(int position) override
    {
        FEdit->SetCaretXY(FEdit->CharIndexToRowCol(position));
    }
    QString text(int startOffset, int endOffset) const override
    {
        return FEdit->Text().mid(startOffset, endOffset - startOffset);
    }
    int characterCount() const override { return int(FEdit->Text().size()); }
    // Goes from character index to buffer position, then to display row and column, then to
    // viewport pixels and at last to the screen. The size is one cell whatever the character.
    // offsetAtPoint walks the same chain backwards.
    QRect characterRect(int offset) const override
    {
        const TBufferCoord p = FEdit->CharIndexToRowCol(offset);
        const QPoint pixels = FEdit->RowColumnToPixels(FEdit->BufferToDisplayPos(p));
        const QPoint global = FEdit->viewport()->mapToGlobal(pixels);
        return QRect(global, QSize(FEdit->CharWidth(), FEdit->LineHeight()));
    }
    int offsetAtPoint(const QPoint &point) const override
    {
        const QPoint local = FEdit->viewport()->mapFromGlobal(point);
        const TDisplayCoord p = FEdit->PixelsToRowColumn(local.x(), local.y());
        return FEdit->RowColToCharIndex(FEdit->DisplayToBufferPos(p));
    }
    void scrollToSubstring(int startIndex, int) override
    {
        FEdit->SetCaretXY(FEdit->CharIndexToRowCol(startIndex));
        FEdit->EnsureCursorPosVisible();
    }
    // Reports no attributes and an empty range at the offset asked for.
    QString attributes(int offset, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = offset;
        return QString();
    }

private:
    TSxEdit *FEdit;
};

QAccessibleInterface *AccessibleEditFactory(const QString &className, QObject *object)
{
    // Qt offers the factory objects of many classes. The exact class name is what makes the static
    // cast valid, and nullptr leaves other objects to the remaining factories.
    if (className == QLatin1String("tolvane::TSxEdit") && object && object->isWidgetType())
        return new TSxEditAccessible(static_cast<TSxEdit *>(object));
    return nullptr;
}

} // namespace

TSxEdit::TSxEdit(QWidget *parent) : QAbstractScrollArea(parent)
{
    // A static initialiser runs once per process, so the accessibility factory is installed by the
    // first editor and not again by later ones.
    static const bool factoryInstalled = [] {
        QAccessible::installFactory(AccessibleEditFactory);
        return true;
    }();
    Q_UNUSED(factoryInstalled);
    LiveEditors().insert(this);

    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    setAccessibleName(tr("Text editor"));
    // Qt no longer clears the viewport before a paint, so the editor's painting has to cover every
    // invalid pixel itself; anything left out would show old content.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    viewport()->setAutoFillBackground(false);
    // Without tracking, moves would arrive only while a button is held, and mouseMoveEvent could
    // not update the cursor during plain hovering.
    viewport()->setMouseTracking(true);
    viewport()->setAcceptDrops(true);
    viewport()->setCursor(tolvane::Cursor(crIBeam));
    resize(200, 150);

    FWordWrapGlyph = std::make_unique<TSxGlyph>(QStringLiteral("SxEditWrapped"), 0x00FF00);
    FWordWrapGlyph->OnChange = [this] { InvalidateGutter(); };
    FFontDummy = QFont(QStringLiteral("Courier New"));
    FFontDummy.setPointSize(10);
    // The drawer must exist before ApplyFont, which hands it the base font through this pointer.
    // FFontDummy serves as a first font until then.
    FTextDrawer = std::make_unique<TheTextDrawer>(sbBold, &FFontDummy, palette());
    ApplyFont(FFontDummy);

    // User scrolling comes in by actionTriggered and sliderReleased, not by valueChanged, so
    // positions that the model sets in SetScrollBar do not return as scroll commands.
    connect(horizontalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { ScrollBarAction(sbHorizontal, action); });
    connect(verticalScrollBar(), &QScrollBar::actionTriggered, this,
            [this](int action) { ScrollBarAction(sbVertical, action); });
    connect(horizontalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { ScrollBarReleased(sbHorizontal); });
    connect(verticalScrollBar(), &QScrollBar::sliderReleased, this,
            [this] { ScrollBarReleased(sbVertical); });

    // Each tick flips the phase and repaints the caret's area; DrawCaret then draws the caret or
    // leaves it out.
    connect(&FCaretBlink, &QTimer::timeout, this, [this] {
        FCaretBlinkOn = !FCaretBlinkOn;
        InvalidateCaret();
    });

    ApplyBorder();
    DragAcceptFiles(HasOption(eoDropFiles));
    UpdateScrollBars();
}

TSxEdit::~TSxEdit()
{
    // From here on HandleAllocated and Showing answer false, so model code that asks them during
    // destruction finds no window to work with.
    FDestroying = true;
    LiveEditors().remove(this);
}

// ---- Font, colours, border ---------------------------------------------------------------------

void TSxEdit::SetFont(const QFont &font)
{
    ApplyFont(font);
}

// The one place where FFont changes. A proportional font is first replaced by a fixed-pitch one of
// the same size, because columns are computed from a single cell width. The drawer gets the new
// font before the cached lengths are dropped and FontChanged runs, so that anything measured from
// there on uses the new cells.
void TSxEdit::ApplyFont(const QFont &font)
{
    QFont chosen = font;
    if (!HasEqualAdvances(font)) {
        FFontDummy = FixedPitchDummy(font);
        chosen = FFontDummy;
    }
    chosen.setStyleStrategy(StrategyFor(TCustomSxEdit::FontSmoothing()));
    FFont = chosen;
    FTextDrawer->SetBaseFont(&FFont);
    InvalidateExpandedLengths();
    FontChanged();
}

void TSxEdit::SetFontSmoothing(TSxFontSmoothMethod value)
{
    if (value == TCustomSxEdit::FontSmoothing())
        return;
    TCustomSxEdit::SetFontSmoothing(value);
    // The smoothing method is stored first because ApplyFont reads it back when it builds the
    // style strategy; the font itself stays the same.
    ApplyFont(FFont);
}

QColor TSxEdit::ToColor(TColor color) const
{
    return ToQColor(color, palette());
}

void TSxEdit::ApplyBorder()
{
    setFrameShape(BorderStyle() == bsSingle ? QFrame::StyledPanel : QFrame::NoFrame);
}

void TSxEdit::RecreateWnd()
{
    ApplyBorder();
    viewport()->update();
}

void TSxEdit::changeEvent(QEvent *event)
{
    // The drawer is given the palette explicitly, so a new theme has to be passed on here before
    // the repaint, or text would keep the previous system colours.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) {
        FTextDrawer->SetPalette(palette());
        viewport()->update();
    }
    QAbstractScrollArea::changeEvent(event);
}

void TSxEdit::SetFocus()
{
    // Walks from the last entry to the first, skipping null ones. Only the first live control is
    // tried: if it is disabled, hidden or takes no focus, the loop ends and the editor focuses
    // itself, without trying older entries.
    for (auto it = FFocusList.rbegin(); it != FFocusList.rend(); ++it) {
        if (*it) {
            QWidget *control = *it;
            if (control->isEnabled() && control->isVisible() &&
                control->focusPolicy() != Qt::NoFocus) {
                control->setFocus(Qt::OtherFocusReason);
                return;
            }
            break;
        }
    }
    setFocus(Qt::OtherFocusReason);
}

void TSxEdit::Loaded()
{
    GutterChanged();
    UpdateScrollBars();
}

// ---- The model's window ------------------------------------------------------------------------

bool TSxEdit::HandleAllocated() const
{
    return !FDestroying;
}

bool TSxEdit::Focused() const
{
    return hasFocus();
}

bool TSxEdit::Showing() const
{
    return !FDestroying && isVisible();
}

QSize TSxEdit::ClientSize() const
{
    return viewport()->size();
}

void TSxEdit::InvalidateRect(const QRect &rect, bool)
{
    viewport()->update(rect);
}

void TSxEdit::Update()
{
    // Qt paints the invalid region at its next frame; scrolling moves that region with the
    // pixels, so nothing needs painting now.
}

void TSxEdit::ScrollWindow(int dx, int dy, const QRect &area)
{
    // Moves the pixels already painted and leaves Qt to repaint only the strip that is uncovered.
    viewport()->scroll(dx, dy, area);
}

// Carries the model's range, page and position over to a Qt bar. The page is raised to at least 1
// for the bar, while the test for whether there is anything to scroll uses the page as given.
void TSxEdit::SetScrollBar(int bar, const TSxScrollBarInfo &info)
{
    QScrollBar *scrollBar = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    const int page = std::max(info.Page, 1);
    {
        // Range and value change in several steps; blocking the bar's signals keeps listeners from
        // seeing the states in between.
        const QSignalBlocker blocker(scrollBar);
        // A Windows bar of Min ... Max with a page scrolls up to Max - Page + 1.
        scrollBar->setRange(info.Min, std::max(info.Min, info.Max - page + 1));
        scrollBar->setPageStep(page);
        scrollBar->setSingleStep(1);
        // While the user holds the slider its position belongs to the mouse; setting the value
        // then would make it jump away from the pointer.
        if (!scrollBar->isSliderDown())
            scrollBar->setValue(info.Pos);
    }
    // Min 1, Max 100 and Page 20 give 100 > 20, so the bar can scroll. With Page 100 everything
    // fits and the bar is disabled, though it stays in view if Visible is set.
    const bool canScroll = info.Max - info.Min + 1 > info.Page;
    scrollBar->setEnabled(canScroll && (info.LowArrowEnabled || info.HighArrowEnabled));
    const Qt::ScrollBarPolicy policy = info.Visible ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff;
    // A changed policy can resize the viewport, which comes back through resizeEvent, so a policy
    // already in force is not set again.
    if (bar == sbHorizontal && horizontalScrollBarPolicy() != policy)
        setHorizontalScrollBarPolicy(policy);
    else if (bar == sbVertical && verticalScrollBarPolicy() != policy)
        setVerticalScrollBarPolicy(policy);
}

// Translates a Qt slider action into the matching scroll code and lets the model scroll. Qt emits
// actionTriggered after it has moved the slider position but before it updates the value, so the
// position written back here is the one the bar ends up with. Only tracking passes a position; for
// the other codes it stays 0.
void TSxEdit::ScrollBarAction(int bar, int action)
{
    QScrollBar *scrollBar = bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar();
    TScrollCode code;
    int position = 0;
    switch (action) {
    case QAbstractSlider::SliderSingleStepAdd:
        code = SB_LINEDOWN;
        break;
    case QAbstractSlider::SliderSingleStepSub:
        code = SB_LINEUP;
        break;
    case QAbstractSlider::SliderPageStepAdd:
        code = SB_PAGEDOWN;
        break;
    case QAbstractSlider::SliderPageStepSub:
        code = SB_PAGEUP;
        break;
    case QAbstractSlider::SliderToMinimum:
        code = SB_TOP;
        break;
    case QAbstractSlider::SliderToMaximum:
        code = SB_BOTTOM;
        break;
    case QAbstractSlider::SliderMove:
        code = SB_THUMBTRACK;
        // value() may still be the old one at this moment; sliderPosition() already follows the
        // mouse.
        position = scrollBar->sliderPosition();
        break;
    default:
        return;
    }
    if (bar == sbHorizontal)
        WMHScroll(code, position);
    else
        WMVScroll(code, position);
    // The bar takes the position the editor settled on, not its own step.
    if (code != SB_THUMBTRACK)
        scrollBar->setSliderPosition(bar == sbHorizontal ? LeftChar() : TopLine());
    emit OnScroll(bar);
}

// Ends a slider drag with two codes in fixed order, the final position and then the end of
// scrolling. Both carry the same position, and OnScroll is emitted after each.
void TSxEdit::ScrollBarReleased(int bar)
{
    const int position = (bar == sbHorizontal ? horizontalScrollBar() : verticalScrollBar())
                             ->sliderPosition();
    for (const TScrollCode code : {SB_THUMBPOSITION, SB_ENDSCROLL}) {
        if (bar == sbHorizontal)
            WMHScroll(code, position);
        else
            WMVScroll(code, position);
        emit OnScroll(bar);
    }
}

void TSxEdit::scrollContentsBy(int, int)
{
    // The editor scrolls its own pixels (ScrollWindow).
}

// ---- Caret -------------------------------------------------------------------------------------

QRect TSxEdit::CaretRect() const
{
    if (!FCaretExists || !FCaretShown)
        return {};
    return QRect(FCaretPos, FCaretShape);
}

void TSxEdit::InvalidateCaret()
{
    // The paint hides and shows the caret itself; asking for another paint then would loop.
    if (FCanvas || !FCaretExists)
        return;
    // One extra pixel on each side is repainted around the caret. While a composition is shown,
    // the rest of the row from the caret rightwards is added, because the preedit text covers
    // cells beyond the caret's own.
    viewport()->update(QRect(FCaretPos, FCaretShape).adjusted(-1, -1, 1, 1));
    if (!FPreedit.isEmpty())
        viewport()->update(QRect(FCaretPos.x(), FCaretPos.y(), viewport()->width(),
                                 LineHeight()));
}

// Invalidates the old rectangle before the shape changes, or the former caret could stay on
// screen. The new caret starts hidden: CaretRect stays empty until ShowSystemCaret is called.
void TSxEdit::CreateSystemCaret(int width, int height)
{
    InvalidateCaret();
    FCaretShape = QSize(width, height);
    FCaretExists = true;
    FCaretShown = false;
}

void TSxEdit::DestroySystemCaret()
{
    InvalidateCaret();
    FCaretExists = false;
    FCaretShown = false;
    FCaretBlink.stop();
}

bool TSxEdit::ShowSystemCaret()
{
    if (!FCaretExists)
        return false;
    if (!FCaretShown) {
        FCaretShown = true;
        // Within a paint the caret is only hidden and shown again around the drawing. Leaving
        // phase and timer alone then keeps the blinking steady; restarting them with every paint
        // would hold the caret lit.
        if (!FCanvas) {
            FCaretBlinkOn = true;
            // The flash time covers a full cycle of on and off, so each phase lasts half of it:
            // 1000 ms gives a tick every 500 ms. With 0 or less the timer is not started here and
            // the caret does not begin to blink.
            const int flash = QGuiApplication::styleHints()->cursorFlashTime();
            if (flash > 0)
                FCaretBlink.start(flash / 2);
        }
        InvalidateCaret();
    }
    return true;
}

bool TSxEdit::HideSystemCaret()
{
    if (!FCaretShown)
        return false;
    InvalidateCaret();
    FCaretShown = false;
    if (!FCanvas)
        FCaretBlink.stop();
    return true;
}

// Both the old and the new place are invalidated, each while FCaretPos holds it. The phase is set
// to on so that a caret that moves is visible at once, while a call with the same position changes
// nothing.
void TSxEdit::SetSystemCaretPos(int x, int y)
{
    if (FCaretPos == QPoint(x, y))
        return;
    InvalidateCaret();
    FCaretPos = QPoint(x, y);
    FCaretBlinkOn = true;
    InvalidateCaret();
}

// The coordinates are not used: the input method is told that its cursor rectangle is out of date
// and fetches the new one through inputMethodQuery.
void TSxEdit::SetCompositionPos(int, int)
{
    if (hasFocus())
        QGuiApplication::inputMethod()->update(Qt::ImCursorRectangle);
}

void TSxEdit::DrawCaret(QPainter &painter)
{
    const QRect caret = CaretRect();
    if (caret.isEmpty() || !FCaretBlinkOn || !FPreedit.isEmpty())
        return;
    painter.save();
    // XOR with white inverts the pixels below, so the caret shows on dark and light backgrounds
    // alike. Drawing it a second time in the same place would erase it.
    painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    painter.fillRect(caret, Qt::white);
    painter.restore();
}

// ---- Measures ----------------------------------------------------------------------------------

QSize TSxEdit::MeasureCell(quint8 style)
{
    FTextDrawer->SetBaseStyle(style);
    return QSize(FTextDrawer->CharWidth(), FTextDrawer->CharHeight());
}

int TSxEdit::GutterCharWidth()
{
    if (!Gutter().UseFontStyle())
        return CharWidth();
    // The drawer is lent the gutter's font for one measurement. FFont must be put back before
    // returning: the text is drawn with the same drawer, and gutterFont ends with this call.
    QFont gutterFont;
    gutterFont.fromString(Gutter().Font());
    FTextDrawer->SetBaseFont(&gutterFont);
    const int width = FTextDrawer->CharWidth();
    FTextDrawer->SetBaseFont(&FFont);
    return width;
}

quint8 TSxEdit::FontStyle() const
{
    return StyleBitsOf(FFont);
}

int TSxEdit::CharPixelWidth(QChar c) const
{
    // Combining marks sit on the character before them and take no width of their own. Other
    // characters are measured without bold and italic, so the result does not depend on the base
    // font's style.
    if (c.category() == QChar::Mark_NonSpacing || c.category() == QChar::Mark_Enclosing)
        return 0;
    QFont plain = FFont;
    plain.setBold(false);
    plain.setItalic(false);
    return QFontMetrics(plain, viewport()).horizontalAdvance(c);
}

// ---- Mouse, cursor, drag -----------------------------------------------------------------------

TFreeNotifier *TSxEdit::ImageListNotifier(TCustomImageList *list) const
{
    return list;
}

void TSxEdit::SetMouseCapture(bool capture)
{
    // Only a flag for the model: Qt itself keeps sending mouse moves to the widget where a button
    // was pressed until it is released.
    FCapture = capture;
}

bool TSxEdit::MouseCapture() const
{
    return FCapture;
}

QPoint TSxEdit::CursorClientPos() const
{
    return viewport()->mapFromGlobal(QCursor::pos());
}

TShiftState TSxEdit::KeyboardShiftState() const
{
    // The modifiers are queried from the platform at this moment, which also works outside an
    // event handler, where the state of the last event may be out of date.
    return ShiftStateFromQt(QGuiApplication::queryKeyboardModifiers(),
                            QGuiApplication::mouseButtons());
}

void TSxEdit::SetScreenCursor(int cursor)
{
    viewport()->setCursor(tolvane::Cursor(cursor));
}

int TSxEdit::ControlCursor() const
{
    return FCursor;
}

QSize TSxEdit::DragDistance() const
{
    const int distance = QApplication::startDragDistance();
    return QSize(distance, distance);
}

void TSxEdit::BeginDrag()
{
    // The drag runs its own event loop: it starts once the mouse handling has returned.
    FDragPending = true;
    FDragging = true;
}

bool TSxEdit::Dragging() const
{
    return FDragging;
}

// Called at the end of mouseMoveEvent. FDragPending is cleared before exec(), whose nested event
// loop can deliver more mouse moves that would otherwise start a second drag. FDragging stays set
// until exec() returns, and an ignored drop is then reported to the model as cancelled.
void TSxEdit::StartPendingDrag()
{
    if (!FDragPending)
        return;
    FDragPending = false;
    auto *mime = new QMimeData;
    mime->setText(GetSelText());
    // Process 4711 with its editor at address 5000 writes "4711:5000". The plain text set above
    // serves targets that do not know this format.
    mime->setData(kSourceFormat,
                  QByteArray::number(QCoreApplication::applicationPid()) + ':' +
                      QByteArray::number(quintptr(this)));
    auto *drag = new QDrag(this);
    drag->setMimeData(mime);
    const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::MoveAction);
    FDragging = false;
    if (result == Qt::IgnoreAction)
        DragCanceled();
}

// Returns the editor a drag started in, or nullptr for foreign data. The process id has to match,
// since an address from another process means nothing here, and the address has to be that of an
// editor still alive.
TCustomSxEdit *TSxEdit::DragSource(const QDropEvent &event) const
{
    const QByteArray data = event.mimeData()->data(kSourceFormat);
    const QList<QByteArray> parts = data.split(':');
    if (parts.size() != 2 || parts[0].toLongLong() != QCoreApplication::applicationPid())
        return nullptr;
    bool ok = false;
    const auto address = quintptr(parts[1].toULongLong(&ok));
    for (const TSxEdit *edit : LiveEditors()) {
        if (ok && quintptr(edit) == address)
            return const_cast<TSxEdit *>(edit);
    }
    return nullptr;
}

void TSxEdit::DragOverAt(QDropEvent &event, bool leaving)
{
    // The position is remembered because a leave event has none; dragLeaveEvent uses the last one
    // stored here.
    const QPoint pos = leaving ? FLastDragPos : event.position().toPoint();
    FLastDragPos = pos;
    const TShiftState shift = ShiftStateFromQt(event.modifiers(), event.buttons());
    TCustomSxEdit *source = DragSource(event);
    // Without a source editor only files can be accepted, and only if DragAcceptFiles allowed
    // them; plain text from elsewhere is refused.
    if (!source) {
        const bool files = event.mimeData()->hasUrls() && FAcceptFiles;
        event.setAccepted(files);
        return;
    }
    bool accept = false;
    int dragCursor = 0;
    DragOver(source, pos.x(), pos.y(), leaving, shift, accept, dragCursor);
    // The action tells the source whether to copy or move: Ctrl copies, otherwise the text is
    // moved.
    if (accept)
        event.setDropAction((shift & ssCtrl) ? Qt::CopyAction : Qt::MoveAction);
    event.setAccepted(accept);
}

void TSxEdit::dragEnterEvent(QDragEnterEvent *event)
{
    DragOverAt(*event, false);
}

void TSxEdit::dragMoveEvent(QDragMoveEvent *event)
{
    DragOverAt(*event, false);
}

void TSxEdit::dragLeaveEvent(QDragLeaveEvent *)
{
    // A leave event brings no mime data to find the source with, so the model is told only when
    // the drag started in this very editor.
    if (FDragging) {
        bool accept = false;
        int dragCursor = 0;
        DragOver(this, FLastDragPos.x(), FLastDragPos.y(), true, 0, accept, dragCursor);
    }
}

void TSxEdit::dropEvent(QDropEvent *event)
{
    const QPoint pos = event->position().toPoint();
    // Text from an editor is handled before files. The action set after the drop follows the same
    // Ctrl rule as during the drag, and exec() in the source returns it.
    if (TCustomSxEdit *source = DragSource(*event)) {
        DragDrop(source, pos.x(), pos.y(), ShiftStateFromQt(event->modifiers(), event->buttons()));
        event->setDropAction((event->modifiers() & Qt::ControlModifier) ? Qt::CopyAction
                                                                         : Qt::MoveAction);
        event->accept();
        return;
    }
    if (FAcceptFiles && event->mimeData()->hasUrls()) {
        QStringList files;
        for (const QUrl &url : event->mimeData()->urls()) {
            // Remote URLs are dropped from the list, since they have no local path to hand over.
            if (url.isLocalFile())
                files.append(url.toLocalFile());
        }
        DropFiles(pos.x(), pos.y(), files);
        event->acceptProposedAction();
    }
}

void TSxEdit::DragAcceptFiles(bool accept)
{
    FAcceptFiles = accept;
}

bool TSxEdit::HasPopupMenu() const
{
    return !FPopupMenu.isNull();
}

void TSxEdit::TakeFocus()
{
    setFocus(Qt::MouseFocusReason);
}

void TSxEdit::mousePressEvent(QMouseEvent *event)
{
    if (!IsEditorButton(event->button()))
        return;
    const QPoint pos = event->position().toPoint();
    MouseDown(ButtonOf(event->button()), ShiftStateFromQt(event->modifiers(), event->buttons()),
              pos.x(), pos.y());
}

void TSxEdit::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    MouseMove(ShiftStateFromQt(event->modifiers(), event->buttons()), pos.x(), pos.y());
    // Runs after MouseMove, which may have asked for a drag through BeginDrag. By now the model's
    // own handling has returned, so the drag's event loop does not run inside it.
    StartPendingDrag();
    UpdateMouseCursor();
}

void TSxEdit::mouseReleaseEvent(QMouseEvent *event)
{
    if (!IsEditorButton(event->button()))
        return;
    const QPoint pos = event->position().toPoint();
    // The released button still counts as down for the editor, as it does on Windows.
    MouseUp(ButtonOf(event->button()),
            ShiftStateFromQt(event->modifiers(), event->buttons() | event->button()), pos.x(),
            pos.y());
}

// Qt sends this event in place of the second press, so MouseDown has to be called here as well,
// marked with ssDouble. DblClick follows for the left button only.
void TSxEdit::mouseDoubleClickEvent(QMouseEvent *event)
{
    if (!IsEditorButton(event->button()))
        return;
    const QPoint pos = event->position().toPoint();
    MouseDown(ButtonOf(event->button()),
              ShiftStateFromQt(event->modifiers(), event->buttons()) | ssDouble, pos.x(),
              pos.y());
    if (event->button() == Qt::LeftButton)
        DblClick();
}

void TSxEdit::wheelEvent(QWheelEvent *event)
{
    const int delta = event->angleDelta().y();
    // A purely horizontal wheel movement has no vertical delta and is left to the parent.
    if (delta == 0) {
        event->ignore();
        return;
    }
    if (DoMouseWheel(ShiftStateFromQt(event->modifiers(), event->buttons()), delta))
        emit OnScroll(sbVertical);
    event->accept();
}

void TSxEdit::contextMenuEvent(QContextMenuEvent *event)
{
    if (!FPopupMenu) {
        event->ignore(); // the parent's menu, if it has one
        return;
    }
    QMenu *menu = FPopupMenu.data();
    // From the keyboard the menu opens below the caret, not wherever the mouse rests.
    const QPoint at =
        event->reason() == QContextMenuEvent::Keyboard
            ? viewport()->mapToGlobal(RowColumnToPixels(DisplayXY()) + QPoint(0, LineHeight()))
            : event->globalPos();
    menu->popup(at);
    event->accept();
}

// ---- Scroll hint, messages ---------------------------------------------------------------------

void TSxEdit::ShowScrollHint(const QString &text)
{
    if (!FScrollHint) {
        FScrollHint = new QLabel(this, Qt::ToolTip);
        FScrollHint->setAutoFillBackground(true);
        FScrollHint->setMargin(2);
        FScrollHint->setFrameShape(QFrame::Box);
    }
    QPalette colors = FScrollHint->palette();
    colors.setColor(QPalette::Window, ToColor(ScrollHintColor()));
    colors.setColor(QPalette::WindowText, palette().color(QPalette::ToolTipText));
    FScrollHint->setPalette(colors);
    FScrollHint->setText(text);
    FScrollHint->setMaximumWidth(200);
    FScrollHint->adjustSize();
    // The size is read after adjustSize(), because the position depends on it: a hint 80 pixels
    // wide in a viewport of 600 starts at x = 600 - 80 - 4 = 516.
    const QSize size = FScrollHint->size();
    const int client = viewport()->width();
    QPoint at(client - size.width() - 4, 10);
    if (HasOption(eoScrollHintFollows)) {
        const int arrow = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const QScrollBar *bar = verticalScrollBar();
        // Adds the page back to the bar's maximum to recover the model's last line: 81 + 20 - 1 =
        // 100. For a viewport 400 high, arrows of 16, slider position 50 and a hint 20 high, y is
        // 368 * 50 / 100 + 10 + 16 = 210. The lower limit of 1 avoids a division by zero.
        const int maximum = std::max(bar->maximum() + bar->pageStep() - 1, 1);
        at.setY(int(std::lround(double(viewport()->height() - 2 * arrow) * bar->sliderPosition() /
                                maximum)) +
                size.height() / 2 + arrow);
    }
    FScrollHint->move(viewport()->mapToGlobal(at));
    FScrollHint->show();
    // Paints the hint at once instead of waiting for the event loop, so its text keeps up with the
    // slider.
    FScrollHint->repaint();
}

void TSxEdit::HideScrollHint()
{
    if (FScrollHint)
        FScrollHint->hide();
}

void TSxEdit::ShowMessage(const QString &text)
{
    Prompter().MessageDlg(text, mtInformation, mbOK);
}

void TSxEdit::PaintTransient(TTransientType transientType)
{
    // Outside a paint there is no canvas to hand to the signal's receivers, so nothing is emitted.
    if (!FCanvas)
        return;
    PrepareEventCanvas();
    emit OnPaintTransient(FCanvas, transientType);
}

// ---- Events of the model -----------------------------------------------------------------------

void TSxEdit::DoChange()
{
    TCustomSxEdit::DoChange();
    emit OnChange();
}

// Reports status changes through the Qt signal while keeping the model's own bookkeeping. With no
// receiver connected the base class handles them alone. Otherwise an empty handler stands in for
// the model's callback during the base call, unless a real one is assigned, and is removed again
// before the signal goes out.
void TSxEdit::DoOnStatusChange(TSxStatusChanges changes)
{
    if (!isSignalConnected(QMetaMethod::fromSignal(&TSxEdit::OnStatusChange))) {
        TCustomSxEdit::DoOnStatusChange(changes);
        return;
    }
    // Collected before the base call, which clears the pending changes once a handler is assigned;
    // afterwards there would be nothing left to emit.
    const TSxStatusChanges pending = PendingStatusChanges() | changes;
    // A connected signal is an assigned event: the pending changes are reported and cleared.
    const bool assigned = bool(TCustomSxEdit::OnStatusChange);
    if (!assigned)
        TCustomSxEdit::OnStatusChange = [](TCustomSxEdit &, TSxStatusChanges) {};
    TCustomSxEdit::DoOnStatusChange(changes);
    if (!assigned)
        TCustomSxEdit::OnStatusChange = nullptr;
    emit OnStatusChange(pending);
}

// ---- Qt events ---------------------------------------------------------------------------------

bool TSxEdit::event(QEvent *event)
{
    if (event->type() == QEvent::ShortcutOverride) {
        // Keys the editor binds are its own, not the window's shortcuts.
        auto *keyEvent = static_cast<QKeyEvent *>(event);
        const TKey key = KeyOf(*keyEvent);
        // Accepting the override makes Qt deliver the key as a normal key press instead of
        // triggering a shortcut. Keys without a code or a command keep their default handling.
        if (key != 0 && TranslateKeyCode(key, ShiftStateFromQt(keyEvent->modifiers())) != ecNone) {
            event->accept();
            return true;
        }
    }
    if (event->type() == QEvent::WindowBlocked) {
        // A modal window took the mouse: a button pressed here is released there, if at all.
        SetMouseCapture(false);
        CaptureChanged();
    }
    return QAbstractScrollArea::event(event);
}

void TSxEdit::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    SizeOrFontChanged(false);
}

void TSxEdit::showEvent(QShowEvent *event)
{
    QAbstractScrollArea::showEvent(event);
    SizeOrFontChanged(false);
}

// Handles a key in fixed order: the dialog's claim, the command through KeyDown, the Alt+numpad
// state, the context menu, and last the typed text. KeyDown may set key to 0 to show that it used
// the key, which stops the later steps from acting on it.
void TSxEdit::keyPressEvent(QKeyEvent *event)
{
    TKey key = KeyOf(*event);
    const TShiftState shift = ShiftStateFromQt(event->modifiers());
    // An editor that does not want all keys lets its dialog take Return and Escape first; one
    // the dialog would not act on is the editor's after all.
    if (!WantReturns() && (key == VK_RETURN || key == VK_ESCAPE) && DialogTakesKey(*this, *event)) {
        event->ignore();
        return;
    }
    if (key != 0)
        KeyDown(key, shift);
    // Qt sends a key's character with the key itself: the character of a key the editor
    // consumed never arrives, so the flag that would drop it must not wait for the next key
    // (which may have no key code and never reach KeyDown).
    SetStateFlag(sfIgnoreNextChar, false);
    // The Alt key itself is left out, as it only holds the sequence together. A key without text
    // passes a null character.
    if (event->key() != Qt::Key_Alt)
        AltNumpadNextChar(event->text().isEmpty() ? QChar() : event->text().front());
    // A key the editor consumed (cleared) does nothing more.
    const bool consumed = key == 0 && KeyOf(*event) != 0;
    // The menu key and Shift+F10 ask for the context menu unless the editor bound them.
    const bool menuKey = event->key() == Qt::Key_Menu ||
                         (event->key() == Qt::Key_F10 && shift == ssShift);
    if (!consumed && menuKey) {
        // Sent, not called: without a menu of its own the editor passes it to its parent.
        QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(),
                                    QCursor::pos(), event->modifiers());
        QApplication::sendEvent(this, &menuEvent);
        return;
    }
    // One event can carry several UTF-16 units, such as a surrogate pair, and each is passed on in
    // order.
    if (!consumed && TypesText(*event)) {
        for (const QChar c : event->text())
            DoKeyPressW(c);
    }
    event->accept();
}

void TSxEdit::keyReleaseEvent(QKeyEvent *event)
{
    TKey key = KeyOf(*event);
    if (key != 0)
        KeyUp(key, ShiftStateFromQt(event->modifiers()));
    event->accept();
}

// When this returns false, Qt does not move the focus and sends the Tab to keyPressEvent like
// other keys.
bool TSxEdit::focusNextPrevChild(bool next)
{
    // Tab is text only when the editor wants tabs; otherwise the focus moves on.
    if (WantTabs())
        return false;
    return QAbstractScrollArea::focusNextPrevChild(next);
}

void TSxEdit::focusInEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusInEvent(event);
    FocusIn();
}

void TSxEdit::focusOutEvent(QFocusEvent *event)
{
    QAbstractScrollArea::focusOutEvent(event);
    FocusOut();
}

void TSxEdit::inputMethodEvent(QInputMethodEvent *event)
{
    // Finished text is inserted before the preedit is updated, since one event may both commit a
    // part and go on composing.
    if (!event->commitString().isEmpty())
        ImeComposition(event->commitString());
    if (FPreedit != event->preeditString()) {
        // Called before and after the change because the repainted area depends on FPreedit: the
        // first call covers the old composition, the second the new one, and either may be empty.
        InvalidateCaret();
        FPreedit = event->preeditString();
        InvalidateCaret();
    }
    event->accept();
}

QVariant TSxEdit::inputMethodQuery(Qt::InputMethodQuery query) const
{
    switch (query) {
    case Qt::ImEnabled:
        return !ReadOnly();
    case Qt::ImCursorRectangle: {
        // The cell is computed in viewport coordinates and mapped to the widget, whose frame and
        // margins shift the viewport. Input methods place their candidate window by this
        // rectangle.
        const QPoint at = RowColumnToPixels(DisplayXY());
        return QRect(viewport()->mapTo(this, at), QSize(1, LineHeight()));
    }
    case Qt::ImFont:
        return FFont;
    case Qt::ImSurroundingText:
        return CaretLineText();
    case Qt::ImCursorPosition:
        // The caret column counts from 1, the input method's position from 0. A caret beyond the
        // end of the line is held at the line's length: column 12 in a line of 5 characters gives
        // 5.
        return std::min(CaretX() - 1, int(CaretLineText().size()));
    case Qt::ImAnchorPosition: {
        if (!SelAvail() || BlockBegin().Line != CaretY())
            return std::min(CaretX() - 1, int(CaretLineText().size()));
        const TBufferCoord anchor = BlockBegin() == CaretXY() ? BlockEnd() : BlockBegin();
        return std::min(anchor.Char - 1, int(CaretLineText().size()));
    }
    case Qt::ImCurrentSelection:
        return GetSelText();
    case Qt::ImHints:
        return int(Qt::ImhMultiLine);
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

// Draws the unfinished composition over the text at the caret without putting it into the buffer.
// DrawCaret draws nothing meanwhile. Painter state is saved and restored around the drawing.
void TSxEdit::DrawPreedit(QPainter &painter)
{
    if (FPreedit.isEmpty() || !FCaretExists)
        return;
    const QPoint at = RowColumnToPixels(DisplayXY());
    // Clipped to the composition's cells: a wide character takes two.
    const int width = CharWidth() * (DisplayColumnIn(FPreedit, int(FPreedit.size()) + 1) - 1);
    // The column just after the last character, less 1, is the number of cells: two wide
    // characters end before column 5, which gives 4 cells, or 32 pixels with cells 8 wide.
    painter.save();
    FTextDrawer->BeginDrawing(&painter);
    FTextDrawer->SetStyle(sbUnderline);
    FTextDrawer->SetForeColor(FontColor());
    FTextDrawer->SetBackColor(EditorBackground(CaretY()));
    FTextDrawer->ExtTextOut(at.x(), at.y(), ETO_OPAQUE | ETO_CLIPPED,
                            QRect(at.x(), at.y(), width, LineHeight()), FPreedit.constData(),
                            int(FPreedit.size()));
    FTextDrawer->EndDrawing();
    painter.restore();
}

} // namespace tolvane
