#include "ui/widgets/VxSpeedButton.h"

#include "platform/UScopeGuard.h"
#include "ui/base/UTimer.h"
#include "ui/widgets/UVxGraphicUtils.h"
#include "ui/widgets/UVxThemedDrawing.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QApplication>
#include <QDialog>
#include <QMenu>
#include <QMetaMethod>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOption>

#include <algorithm>

namespace tolvane {

namespace {

// Tells the buttons of a parent that a member of a group went down.
class TVxGroupEvent : public QEvent
{
public:
    TVxGroupEvent(int groupIndex, TVxCustomSpeedButton *sender)
        : QEvent(EventType()), GroupIndex(groupIndex), Sender(sender)
    {
    }
    static QEvent::Type EventType()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    const int GroupIndex;
    TVxCustomSpeedButton *const Sender;
};

// The pattern of a hot-tracked button that is down, kept while its colour stays.
QImage HotDownBrushBitmap(TColor color)
{
    static TColor cachedColor = clNone;
    static QImage pattern;
    if (pattern.isNull() || color != cachedColor) {
        pattern = CreateTwoColorPattern(color, clWindow);
        cachedColor = color;
    }
    return pattern;
}

// Whether the widget lies in the window, or in a window that the window owns.
bool IsOwnedBy(const QWidget &widget, const QWidget &window)
{
    for (const QWidget *owner = &widget; owner; owner = owner->parentWidget()) {
        if (owner == &window)
            return true;
    }
    return false;
}

// The window at the top of the widget's chain of owners.
const QWidget *TopOwner(const QWidget &widget)
{
    const QWidget *top = widget.window();
    while (top->parentWidget())
        top = top->parentWidget()->window();
    return top;
}

// Whether the modal window keeps the input from the widget's window. A window-modal window
// blocks the whole family of windows its parent belongs to (the parent, its owners and the
// windows they own), not the windows of another family; without a parent it blocks none.
bool BlocksWindowOf(const QWidget &modal, const QWidget &widget)
{
    if (IsOwnedBy(widget, modal))
        return false;
    if (modal.windowModality() != Qt::WindowModal)
        return true;
    return modal.parentWidget() && TopOwner(widget) == TopOwner(*modal.parentWidget());
}

QString PlainCaption(QString caption)
{
    return caption.replace(QStringLiteral("&&"), QStringLiteral("\x01"))
        .remove(u'&')
        .replace(u'\x01', u'&');
}

} // namespace

TVxCustomSpeedButton::TVxCustomSpeedButton(QWidget *parent)
    : TVxExGraphicControl(parent), FGlyph(std::make_unique<TVxxButtonGlyph>()),
      FHotTrackOptions(new TVxHotTrackOptions(this))
{
    resize(25, 25);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::NoFocus); // a graphic control: reached through its accelerator
    setBackgroundRole(QPalette::Button);
    SetShowHint(true); // its own hint shows whatever the parent says
    FGlyph->SetGrayNewStyle(true);
    FGlyph->OnChange = [this] { update(); };
    FHotTrackOptions->OnChanged = [this](TVxPersistentProperty &) { update(); };
    FollowFont();
}

TVxCustomSpeedButton::~TVxCustomSpeedButton() = default;

template<class T>
void TVxCustomSpeedButton::Store(T &field, T value)
{
    if (field == value)
        return;
    field = value;
    update();
}

void TVxCustomSpeedButton::SetCaption(const QString &value)
{
    if (value == Caption())
        return;
    if (accessibleName().isEmpty() || accessibleName() == PlainCaption(Caption()))
        setAccessibleName(PlainCaption(value));
    if (FShortcutId)
        releaseShortcut(FShortcutId);
    const QKeySequence mnemonic = QKeySequence::mnemonic(value);
    FShortcutId = mnemonic.isEmpty() ? 0 : grabShortcut(mnemonic);
    setWindowTitle(value);
}

void TVxCustomSpeedButton::SetAllowAllUp(bool value)
{
    if (value == FAllowAllUp)
        return;
    FAllowAllUp = value;
    UpdateExclusive();
}

void TVxCustomSpeedButton::SetAllowTimer(bool value)
{
    FAllowTimer = value;
    if (value || !FRepeatTimer)
        return;
    // Turned off by a click the timer runs: freed once its outermost tick has ended.
    if (FRepeatTickDepth > 0)
        FRepeatTimer->SetEnabled(false);
    else
        FRepeatTimer.reset();
}

void TVxCustomSpeedButton::SetDown(bool value)
{
    if (FGroupIndex == 0)
        value = false;
    if (value == FDown || (FDown && !FAllowAllUp))
        return;
    FDown = value;
    if (value) {
        if (FState == rbsUp)
            update();
        FState = rbsExclusive;
    } else {
        FState = rbsUp;
    }
    update();
    if (value)
        UpdateExclusive();
}

void TVxCustomSpeedButton::SetDropDownMenu(QMenu *value)
{
    if (value == FDropDownMenu)
        return;
    FDropDownMenu = value; // a guarded pointer: cleared when the menu is freed
    update();
}

void TVxCustomSpeedButton::SetFlat(bool value)
{
    Store(FFlat, value);
}

void TVxCustomSpeedButton::SetGroupIndex(int value)
{
    if (value == FGroupIndex)
        return;
    FGroupIndex = value;
    UpdateExclusive();
}

void TVxCustomSpeedButton::SetGrayedInactive(bool value)
{
    Store(FInactiveGrayed, value);
}

void TVxCustomSpeedButton::SetLayout(TButtonLayout value)
{
    Store(FLayout, value);
}

void TVxCustomSpeedButton::SetMargin(int value)
{
    Store(FMargin, value);
}

void TVxCustomSpeedButton::SetSpacing(int value)
{
    Store(FSpacing, value);
}

void TVxCustomSpeedButton::SetMarkDropDown(bool value)
{
    Store(FMarkDropDown, value);
}

void TVxCustomSpeedButton::SetStyle(TButtonStyle value)
{
    Store(FStyle, value);
}

void TVxCustomSpeedButton::SetTransparent(bool value)
{
    if (value == FTransparent)
        return;
    FTransparent = value;
    setAttribute(Qt::WA_OpaquePaintEvent, !value);
    update();
}

void TVxCustomSpeedButton::SetAlignment(Qt::Alignment value)
{
    if (value == FGlyph->Alignment())
        return;
    FGlyph->SetAlignment(value);
    update();
}

void TVxCustomSpeedButton::SetGrayNewStyle(bool value)
{
    FGlyph->SetGrayNewStyle(value);
}

void TVxCustomSpeedButton::SetWordWrap(bool value)
{
    if (value == FGlyph->WordWrap())
        return;
    FGlyph->SetWordWrap(value);
    update();
}

void TVxCustomSpeedButton::SetHotTrack(bool value)
{
    Store(FHotTrack, value);
}

void TVxCustomSpeedButton::SetHotTrackFont(const QFont &value, TColor color)
{
    if (value == FHotTrackFont && color == FHotTrackFontColor)
        return;
    FHotTrackFont = value;
    FHotTrackFontColor = color;
    update();
}

void TVxCustomSpeedButton::SetHotTrackFontOptions(TVxTrackFontOptions value)
{
    if (value == FHotTrackFontOptions)
        return;
    FHotTrackFontOptions = value;
    FollowFont();
}

void TVxCustomSpeedButton::SetHotTrackOptions(const TVxHotTrackOptions *value)
{
    if (value && value != FHotTrackOptions)
        FHotTrackOptions->Assign(*value);
}

void TVxCustomSpeedButton::Assign(IVxHotTrack &source)
{
    if (&source == this)
        return;
    SetHotTrack(source.HotTrack());
    SetHotTrackFont(source.HotTrackFont(), source.HotTrackFontColor());
    SetHotTrackFontOptions(source.HotTrackFontOptions());
    SetHotTrackOptions(&source.HotTrackOptions());
}

void TVxCustomSpeedButton::FollowFont()
{
    // The button's text colour is its font colour. A kept colour stays as it was set, so a
    // system colour goes on following the palette.
    const QColor before = ToQColor(FHotTrackFontColor, palette());
    QColor color = before;
    ApplyTrackFont(FHotTrackFont, color, font(), palette().color(QPalette::ButtonText),
                   FHotTrackFontOptions);
    if (color != before)
        FHotTrackFontColor = FromQColor(color);
    update();
}

void TVxCustomSpeedButton::Click()
{
    // The dialog takes the result first and closes only after the click handler, which may
    // still take the result back (to 0) and so keep the dialog open.
    const QPointer<QDialog> dialog =
        FModalResult != 0 ? qobject_cast<QDialog *>(window()) : nullptr;
    if (dialog)
        dialog->setResult(FModalResult);
    RunClickAction();
    if (dialog && dialog->isVisible() && dialog->result() != 0)
        dialog->done(dialog->result());
}

void TVxCustomSpeedButton::RunClickAction()
{
    emit OnClick();
}

void TVxCustomSpeedButton::UpdateTracking()
{
    const bool over = isEnabled() && QApplication::widgetAt(QCursor::pos()) == this
                      && IsActiveWindowOfThisThread();
    if (over == MouseOver())
        return;
    if (over)
        HandleMouseEnter(this);
    else
        HandleMouseLeave(this);
}

QPoint TVxCustomSpeedButton::DropDownPoint() const
{
    if (!FDropDownMenu)
        return {};
    // Menus open to the right of the point, or to its left when they read right to left.
    const TPopupAlignment alignment =
        FDropDownMenu->layoutDirection() == Qt::RightToLeft ? paRight : paLeft;
    return DropDownMenuPoint(FMenuPosition, alignment, size());
}

bool TVxCustomSpeedButton::CheckMenuDropDown(bool)
{
    // Qt menus always pop up on request, so the manual and the automatic case are one.
    if (!FDropDownMenu)
        return false;
    if (QWidget *active = QApplication::activePopupWidget())
        active->close();
    FMenuTracking = true;
    // The menu popped up ends the tracking when it closes, or when it is freed while open (a
    // freed menu does not say it hides); a menu popped up before, or set before, no longer does.
    const QMenu *menu = FDropDownMenu;
    FTrackedMenu = menu;
    const auto closed = [this, menu] {
        if (FTrackedMenu == menu)
            MenuClosed();
    };
    connect(FDropDownMenu, &QMenu::aboutToHide, this, closed, Qt::SingleShotConnection);
    connect(FDropDownMenu, &QObject::destroyed, this, closed, Qt::SingleShotConnection);
    FDropDownMenu->popup(mapToGlobal(DropDownPoint()));
    return true;
}

void TVxCustomSpeedButton::MenuClosed()
{
    FTrackedMenu = nullptr;
    if (!std::exchange(FMenuTracking, false))
        return;
    // The press that opened the menu left a group button that is not down showing pressed.
    if (FState == rbsDown && !FDragging) {
        FState = rbsUp;
        update();
    }
    UpdateTracking();
}

bool TVxCustomSpeedButton::HoldsMouse() const
{
    // The press holds the mouse while dragging, until a popup menu or a modal window that
    // blocks the button's window takes the input (the release then never comes here).
    if (!FDragging || QApplication::activePopupWidget())
        return false;
    // Nothing lies over the modal window on top: the windows it owns have the input, whatever
    // the modal windows below it would block.
    if (const QWidget *top = QApplication::activeModalWidget(); top && IsOwnedBy(*this, *top))
        return true;
    const QWidgetList windows = QApplication::topLevelWidgets();
    return std::none_of(windows.begin(), windows.end(), [this](const QWidget *window) {
        return window->isModal() && window->isVisible() && BlocksWindowOf(*window, *this);
    });
}

void TVxCustomSpeedButton::RepeatTick()
{
    FRepeatTimer->SetInterval(FRepeatPause);
    if (!HoldsMouse()) {
        EndPressWithoutClick(); // the mouse went to a modal window or a popup
        return;
    }
    if (FState != rbsDown)
        return;
    // A click that turns AllowTimer off leaves the timer to be freed here, after its tick. A
    // click can run an event loop in which the timer ticks again: only the end of the outermost
    // tick frees it, as the ticks around the inner one still run on it.
    const TScopeExit tickEnded([this] {
        if (--FRepeatTickDepth == 0 && !FAllowTimer)
            FRepeatTimer.reset();
    });
    ++FRepeatTickDepth;
    try {
        Click();
    } catch (...) {
        FRepeatTimer->SetEnabled(false);
        throw;
    }
}

TVxButtonState TVxCustomSpeedButton::PaintedState() const
{
    // A disabled button never has the mouse over it: flat, it is drawn inactive, frameless.
    if (FFlat && !MouseOver())
        return rbsInactive;
    return FState;
}

QSize TVxCustomSpeedButton::sizeHint() const
{
    const QFontMetrics metrics(font());
    const QString caption = PlainCaption(Caption());
    QSize glyph = FGlyph->Glyph().isNull()
                      ? QSize()
                      : QSize(FGlyph->Glyph().width() / FGlyph->NumGlyphs(),
                              FGlyph->Glyph().height());
    const QSize text = caption.isEmpty() ? QSize() : metrics.size(0, caption);
    const bool horizontal = FLayout == blGlyphLeft || FLayout == blGlyphRight;
    const int gap = glyph.isEmpty() || text.isEmpty() ? 0 : std::max(FSpacing, 1) + 2;
    QSize face = horizontal ? QSize(glyph.width() + gap + text.width(),
                                    std::max(glyph.height(), text.height()))
                            : QSize(std::max(glyph.width(), text.width()),
                                    glyph.height() + gap + text.height());
    if (FDropDownMenu && FMarkDropDown)
        face.rwidth() += PopupMarkWidth + 6;
    const int border = metrics.height() / 2 + 4; // frame, press offset and a little air
    return (face + QSize(border * 2, border)).expandedTo(QSize(25, 25));
}

void TVxCustomSpeedButton::HandleTextChanged()
{
    update();
}

bool TVxCustomSpeedButton::HandleDialogChar(int key, Qt::KeyboardModifiers shift)
{
    const QKeySequence mnemonic = QKeySequence::mnemonic(Caption());
    if (!mnemonic.isEmpty() && mnemonic[0].key() == Qt::Key(key) && isEnabled()
        && (shift & Qt::AltModifier)) {
        Click();
        return true;
    }
    return TVxExGraphicControl::HandleDialogChar(key, shift);
}

void TVxCustomSpeedButton::PrebuildGlyph()
{
    FGlyph->BuildStateGlyph(!isEnabled() ? rbsDisabled : FFlat ? rbsInactive : rbsUp);
}

void TVxCustomSpeedButton::HandleEnabledChanged()
{
    // A button disabled under the mouse loses its hover look at once.
    if (!isEnabled() && MouseOver())
        TVxExGraphicControl::HandleMouseLeave(this);
    TVxExGraphicControl::HandleEnabledChanged();
    PrebuildGlyph();
    UpdateTracking();
    update();
}

void TVxCustomSpeedButton::EndPressWithoutClick()
{
    if (!FDragging)
        return;
    FDragging = false;
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
    if (FState == rbsDown) {
        FState = rbsUp;
        update();
    }
}

void TVxCustomSpeedButton::hideEvent(QHideEvent *event)
{
    TVxExGraphicControl::hideEvent(event);
    // Hidden, itself or with its window (its own click may close its dialog), the button gets
    // no release: the press is over, without a click.
    EndPressWithoutClick();
}

void TVxCustomSpeedButton::HandleVisibleChanged()
{
    TVxExGraphicControl::HandleVisibleChanged();
    UpdateTracking();
}

void TVxCustomSpeedButton::HandleFontChanged()
{
    TVxExGraphicControl::HandleFontChanged();
    FollowFont();
}

void TVxCustomSpeedButton::HandleColorChanged()
{
    FGlyph->Invalidate(); // the derived looks carry the old button colours
    TVxExGraphicControl::HandleColorChanged();
    FollowFont(); // the palette holds the text colour too; this repaints
}

void TVxCustomSpeedButton::HandleMouseEnter(QWidget *control)
{
    if (MouseOver() || !isEnabled())
        return;
    TVxExGraphicControl::HandleMouseEnter(control);
    update(); // the style's hot look, the hot-track font and the raised flat face
}

void TVxCustomSpeedButton::HandleMouseLeave(QWidget *control)
{
    if (!MouseOver() || !isEnabled())
        return;
    TVxExGraphicControl::HandleMouseLeave(control);
    update();
}

void TVxCustomSpeedButton::UpdateExclusive()
{
    QWidget *parent = parentWidget();
    if (FGroupIndex == 0 || !parent)
        return;
    for (QObject *child : parent->children()) {
        if (!child->isWidgetType())
            continue;
        TVxGroupEvent message(FGroupIndex, this);
        QCoreApplication::sendEvent(child, &message);
    }
}

void TVxCustomSpeedButton::GroupMessage(int groupIndex, TVxCustomSpeedButton *sender)
{
    if (groupIndex != FGroupIndex || !parentWidget() || !sender || sender == this)
        return;
    if (sender->FDown && FDown) {
        FDown = false;
        FState = rbsUp;
        update();
    }
    FAllowAllUp = sender->FAllowAllUp;
}

bool TVxCustomSpeedButton::event(QEvent *event)
{
    // Dropped here, before any handler (of a derived button too) sees the press.
    if ((event->type() == QEvent::MouseButtonPress
         || event->type() == QEvent::MouseButtonDblClick)
        && DiscardsPress(*static_cast<QMouseEvent *>(event))) {
        event->accept();
        return true;
    }
    if (event->type() == TVxGroupEvent::EventType()) {
        const auto *message = static_cast<TVxGroupEvent *>(event);
        GroupMessage(message->GroupIndex, message->Sender);
        return true;
    }
    return TVxExGraphicControl::event(event);
}

bool TVxCustomSpeedButton::DiscardsPress(const QMouseEvent &event) const
{
    return FDiscardingPendingPresses && event.button() == Qt::LeftButton
           && rect().contains(event.position().toPoint());
}

void TVxCustomSpeedButton::DiscardPendingPresses()
{
    // Input from the window system already waiting is delivered before anything posted while a
    // press is handled, so the discard ends after the presses that were pending when it began.
    if (std::exchange(FDiscardingPendingPresses, true))
        return;
    QMetaObject::invokeMethod(
        this, [this] { FDiscardingPendingPresses = false; }, Qt::QueuedConnection);
}

void TVxCustomSpeedButton::mousePressEvent(QMouseEvent *event)
{
    TVxExGraphicControl::mousePressEvent(event);
    // The button's presses are its own: the control under it (an edit it is embedded in, say)
    // does not handle them as well.
    event->accept();
    MouseDown(event->button(), event->position().toPoint());
    if (event->button() == Qt::RightButton)
        UpdateTracking();
}

void TVxCustomSpeedButton::MouseDown(Qt::MouseButton button, QPoint)
{
    if (FMenuTracking)
        return;
    if (!MouseOver() && isEnabled())
        HandleMouseEnter(this);
    if (button != Qt::LeftButton || !isEnabled())
        return;
    if (FState == rbsUp) {
        FState = rbsDown;
        update();
    }
    FDragging = true;
    if (CheckMenuDropDown(false))
        FinishPress(Qt::LeftButton, QPoint(-1, -1)); // no click: the menu is being tracked
    // Clicks the user made while this press waited (faster than the program answered) are
    // not pressed again.
    DiscardPendingPresses();
    if (FAllowTimer) {
        if (!FRepeatTimer) {
            FRepeatTimer = std::make_unique<TTimer>();
            FRepeatTimer->SetOnTimer([this] { RepeatTick(); });
        }
        FRepeatTimer->SetInterval(FInitRepeatPause);
        FRepeatTimer->SetEnabled(true);
    }
}

void TVxCustomSpeedButton::mouseMoveEvent(QMouseEvent *event)
{
    TVxExGraphicControl::mouseMoveEvent(event);
    event->accept(); // a drag from the button selects nothing in the control under it
    MouseMove(event->position().toPoint());
}

void TVxCustomSpeedButton::MouseMove(QPoint at)
{
    if (!FDragging)
        return;
    const TVxButtonState held = FDown ? rbsExclusive : rbsUp;
    const TVxButtonState state = rect().contains(at) ? (FDown ? rbsExclusive : rbsDown) : held;
    if (state != FState) {
        FState = state;
        update();
    }
}

void TVxCustomSpeedButton::mouseReleaseEvent(QMouseEvent *event)
{
    TVxExGraphicControl::mouseReleaseEvent(event);
    event->accept();
    FinishPress(event->button(), event->position().toPoint());
    if (FRepeatTimer)
        FRepeatTimer->SetEnabled(false);
    if (event->button() == Qt::RightButton)
        UpdateTracking();
}

void TVxCustomSpeedButton::FinishPress(Qt::MouseButton button, QPoint at)
{
    if (!FDragging || button != Qt::LeftButton)
        return;
    FDragging = false;
    const bool inside = at.x() >= 0 && at.x() < width() && at.y() >= 0 && at.y() < height();
    if (FGroupIndex != 0) {
        if (inside)
            SetDown(!FDown);
        if (FDown)
            FState = rbsExclusive;
        update();
    } else {
        FState = rbsUp;
        HandleMouseLeave(this);
        update();
    }
    if (inside && !FMenuTracking)
        Click();
    UpdateTracking();
}

void TVxCustomSpeedButton::mouseDoubleClickEvent(QMouseEvent *event)
{
    // Qt delivers the second press of a double click as this event: it presses as well. Only
    // the left button's makes a double click; the others are plain presses.
    event->accept(); // also the one ignored while the menu is tracked
    if (event->button() != Qt::LeftButton) {
        mousePressEvent(event);
        return;
    }
    if (FMenuTracking)
        return;
    mousePressEvent(event);
    if (FDown)
        emit OnDblClick();
}

bool TVxCustomSpeedButton::Themed() const
{
    return IsThemedStyle(*style());
}

void TVxCustomSpeedButton::SelectFont(QPainter &canvas, bool hot)
{
    canvas.setFont(hot ? FHotTrackFont : font());
    canvas.setPen(hot ? ToQColor(FHotTrackFontColor, palette())
                      : palette().color(QPalette::ButtonText));
}

void TVxCustomSpeedButton::paintEvent(QPaintEvent *)
{
    if (!isEnabled()) {
        FState = rbsDisabled;
        FDragging = false;
    } else if (FState == rbsDisabled) {
        FState = FDown && FGroupIndex != 0 ? rbsExclusive : rbsUp;
    }
    QPainter canvas(this);
    if (Themed())
        PaintThemed(canvas);
    else
        PaintClassic(canvas);
}

void TVxCustomSpeedButton::PaintThemed(QPainter &canvas)
{
    if (NeedsGlassRepaint(this))
        canvas.fillRect(rect(), Qt::black);
    else if (FTransparent)
        CopyParentImage(this, canvas);
    else
        PerformEraseBackground(this, canvas);
    SelectFont(canvas, (MouseOver() || FDragging) && FHotTrack);

    const bool pressed = FState == rbsDown || FState == rbsExclusive;
    const bool hot = MouseOver() || FDragging;
    QRect content = rect();
    if (FFlat) {
        QStyleOptionToolButton option;
        option.initFrom(this);
        option.state |= QStyle::State_AutoRaise;
        option.state.setFlag(QStyle::State_MouseOver, hot && isEnabled());
        option.state.setFlag(QStyle::State_Raised, hot && !pressed);
        option.state.setFlag(QStyle::State_Sunken, pressed);
        option.state.setFlag(QStyle::State_On, FState == rbsExclusive);
        if (pressed || (hot && isEnabled()))
            style()->drawPrimitive(QStyle::PE_PanelButtonTool, &option, &canvas, this);
    } else {
        QStyleOptionButton option;
        option.initFrom(this);
        option.state.setFlag(QStyle::State_MouseOver, hot && isEnabled());
        option.state.setFlag(QStyle::State_Sunken, pressed);
        option.state.setFlag(QStyle::State_On, FState == rbsExclusive);
        option.state |= pressed ? QStyle::State_None : QStyle::State_Raised;
        style()->drawControl(QStyle::CE_PushButtonBevel, &option, &canvas, this);
        content = style()->subElementRect(QStyle::SE_PushButtonContents, &option, this);
    }
    const QPoint offset = FFlat && pressed ? QPoint(1, 0) : QPoint(0, 0);
    DrawFace(canvas, content, NeedsGlassRepaint(this), FMarkDropDown && FDropDownMenu,
             FInactiveGrayed && isEnabled() ? PaintedState() : FState, offset);
}

void TVxCustomSpeedButton::PaintFrame(QPainter &canvas, QRect &rect, bool pressed)
{
    const TColor face = ColorToRGB(clBtnFace, palette());
    const TVxFrameLook look = SpeedButtonFrame(pressed, FStyle, FFlat, face);
    for (const TVxFrameRing &ring : look.Rings) {
        const QColor topLeft = ToQColor(ring.TopLeft, palette());
        const QColor bottomRight = ToQColor(ring.BottomRight, palette());
        canvas.fillRect(rect.left(), rect.top(), rect.width(), 1, topLeft);
        canvas.fillRect(rect.left(), rect.top(), 1, rect.height(), topLeft);
        canvas.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
        canvas.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
        rect.adjust(1, 1, -1, -1);
    }
    if (look.ShadowPolyline) {
        const QColor shadow = ToQColor(clBtnShadow, palette());
        canvas.fillRect(rect.left(), rect.top(), 1, rect.height(), shadow);
        canvas.fillRect(rect.left(), rect.top(), rect.width(), 1, shadow);
    }
    rect.adjust(1, 1, -1, -1);
}

void TVxCustomSpeedButton::PaintHotTrack(QPainter &canvas)
{
    const TVxHotTrackOptions &options = *FHotTrackOptions;
    const QColor color = ToQColor(options.Color(), palette());
    QBrush brush(color);
    if (FDown)
        brush.setTextureImage(HotDownBrushBitmap(FromQColor(color)));
    if (options.FrameVisible()) {
        const QPen pen = canvas.pen(); // the font colour of the caption
        canvas.setBrush(brush);
        canvas.setPen(ToQColor(options.FrameColor(), palette()));
        canvas.drawRect(QRect(0, 0, width(), height()).adjusted(0, 0, -1, -1));
        canvas.setBrush(Qt::NoBrush);
        canvas.setPen(pen);
    } else {
        canvas.fillRect(rect().adjusted(1, FFlat ? 1 : 2, -1, FFlat ? -1 : -2), brush);
    }
}

void TVxCustomSpeedButton::PaintClassic(QPainter &canvas)
{
    const QColor face = palette().color(QPalette::Button);
    if (FTransparent)
        CopyParentImage(this, canvas);
    else
        canvas.fillRect(rect(), FFlat && parentWidget()
                                    ? parentWidget()->palette().color(QPalette::Window)
                                    : face);
    const TVxButtonState painted = PaintedState();
    const bool pressed = FState == rbsDown || FState == rbsExclusive;
    QRect client = rect();
    if (painted != rbsInactive || FState == rbsExclusive)
        PaintFrame(canvas, client, pressed);
    else if (FFlat)
        client.adjust(2, 2, -2, -2);
    // A flat button held down in its group shows the pattern too, unless the mouse is over it.
    if (FState == rbsExclusive && !FTransparent && (!FFlat || painted == rbsInactive)) {
        QBrush pattern;
        pattern.setTextureImage(CreateTwoColorPattern(FromQColor(face), clBtnHighlight));
        canvas.fillRect(client.adjusted(-1, -1, 1, 1), pattern);
    }
    const QPoint offset = pressed ? QPoint(1, 1) : QPoint(0, 0);
    const bool hot = MouseOver() || FDragging;
    if (FHotTrack && ((FHotTrackOptions->Enabled() && FDown) || hot)) {
        SelectFont(canvas, true);
        if (FHotTrackOptions->Enabled())
            PaintHotTrack(canvas);
    } else {
        SelectFont(canvas, false);
    }
    DrawFace(canvas, client, false, FMarkDropDown && FDropDownMenu,
             FInactiveGrayed && isEnabled() ? painted : FState, offset);
}

TVxImageSpeedButton::TVxImageSpeedButton(QWidget *parent) : TVxCustomSpeedButton(parent)
{
    FImageChangeLink.OnChange = [this] { update(); };
}

TVxImageSpeedButton::~TVxImageSpeedButton()
{
    if (FImages)
        FImages->UnRegisterChanges(&FImageChangeLink);
}

void TVxImageSpeedButton::SetGlyph(const QImage &value)
{
    ButtonGlyph().SetGlyph(value);
}

void TVxImageSpeedButton::SetNumGlyphs(int value)
{
    ButtonGlyph().SetNumGlyphs(value);
}

void TVxImageSpeedButton::SetImages(TCustomImageList *value)
{
    if (!ReplaceImageListReference(this, value, FImages, &FImageChangeLink))
        return;
    if (!FImages)
        FImageIndex = -1;
    ButtonGlyph().Invalidate();
    update();
}

int TVxImageSpeedButton::ShownImageIndex() const
{
    if ((MouseOver() || Dragging()) && HotTrack() && FHotTrackImageIndex != -1)
        return FHotTrackImageIndex;
    return FImageIndex;
}

void TVxImageSpeedButton::SetImageIndex(int value)
{
    if (value == FImageIndex)
        return;
    FImageIndex = value;
    ButtonGlyph().Invalidate(); // the derived looks were built from the old picture
    if (ShownImageIndex() == value)
        update();
}

void TVxImageSpeedButton::SetHotTrackImageIndex(int value)
{
    if (value == FHotTrackImageIndex)
        return;
    FHotTrackImageIndex = value;
    if (ShownImageIndex() == value)
        update();
}

void TVxImageSpeedButton::DrawFace(QPainter &canvas, const QRect &rect, bool paintOnGlass,
                                   bool markDropDown, TVxButtonState state, QPoint offset)
{
    TVxGlyphDrawParams params;
    params.Client = rect;
    params.Offset = offset;
    params.Caption = Caption();
    params.Layout = Layout();
    params.Margin = Margin();
    params.Spacing = Spacing();
    params.State = state;
    params.PopupMark = markDropDown;
    params.PaintOnGlass = paintOnGlass;
    params.Alignment = QStyle::visualAlignment(layoutDirection(), Alignment());
    params.Images = FImages;
    params.ImageIndex = ShownImageIndex();
    ButtonGlyph().DrawEx(canvas, palette(), params);
}


TVxImageSpeedButtonActionLink::TVxImageSpeedButtonActionLink(TVxImageSpeedButton *client)
    : FClient(client)
{
}

TVxImageSpeedButtonActionLink::~TVxImageSpeedButtonActionLink()
{
    SetAction(nullptr);
}

void TVxImageSpeedButtonActionLink::SetAction(QAction *action)
{
    if (action == FAction)
        return;
    if (FAction) {
        QObject::disconnect(FAction, nullptr, FClient, nullptr);
        if (TCustomAction *custom = CustomAction())
            custom->UnRegisterLink(this);
    }
    FAction = action;
    if (!action)
        return;
    if (TCustomAction *custom = CustomAction())
        custom->RegisterLink(this);
    QObject::connect(action, &QAction::toggled, FClient,
                     [this](bool checked) { SetChecked(checked); });
    QObject::connect(action, &QAction::destroyed, FClient, [this] { FAction = nullptr; });
}

bool TVxImageSpeedButtonActionLink::IsCheckedLinked(bool actionChecked) const
{
    return FAction && FAction->isCheckable() && FClient->GroupIndex() != 0
           && FClient->AllowAllUp() && actionChecked == FClient->Down();
}

bool TVxImageSpeedButtonActionLink::IsGroupIndexLinked() const
{
    const TCustomAction *custom = CustomAction();
    return custom && custom->GroupIndex() == FClient->GroupIndex();
}

bool TVxImageSpeedButtonActionLink::IsImageIndexLinked() const
{
    const TCustomAction *custom = CustomAction();
    return custom && custom->ImageIndex() == FClient->ImageIndex();
}

void TVxImageSpeedButtonActionLink::SetChecked(bool value)
{
    if (IsCheckedLinked(!value)) // the action showed the other state until now
        FClient->SetDown(value);
}

void TVxImageSpeedButtonActionLink::SetGroupIndex(int value)
{
    if (IsGroupIndexLinked())
        FClient->SetGroupIndex(value);
}

void TVxImageSpeedButtonActionLink::SetImageIndex(int value)
{
    if (IsImageIndexLinked())
        FClient->SetImageIndex(value);
}

void TVxImageSpeedButton::SetAction(QAction *value)
{
    if (value == FActionLink.Action())
        return;
    if (QAction *old = FActionLink.Action())
        disconnect(old, &QAction::changed, this, nullptr);
    FActionLink.SetAction(value);
    if (!value)
        return;
    // Pictures and groups come through the link; the rest follows every change.
    connect(value, &QAction::changed, this, [this, value] { TakeActionState(value, false); });
    ActionChange(value, true);
}

void TVxImageSpeedButton::ActionChange(QAction *sender, bool checkDefaults)
{
    TakeActionState(sender, checkDefaults);
    auto *custom = dynamic_cast<TCustomAction *>(sender);
    if (!custom)
        return;
    if (!checkDefaults || !FImages)
        SetImages(custom->Images());
    if (!checkDefaults || FImageIndex == -1)
        SetImageIndex(custom->ImageIndex());
}

void TVxImageSpeedButton::TakeActionState(QAction *sender, bool checkDefaults)
{
    if (!checkDefaults || Caption().isEmpty())
        SetCaption(sender->text());
    if (!checkDefaults || isEnabled())
        setEnabled(sender->isEnabled());
    if (!checkDefaults || toolTip().isEmpty())
        setToolTip(sender->toolTip());
    // A button without a parent would show as a window of its own.
    if ((!checkDefaults || !isHidden()) && parentWidget())
        setVisible(sender->isVisible());
}

void TVxImageSpeedButton::RunClickAction()
{
    // A handler of the button's own takes the place of its action.
    QAction *action = FActionLink.Action();
    if (action && !isSignalConnected(QMetaMethod::fromSignal(&TVxImageSpeedButton::OnClick)))
        action->trigger();
    else
        TVxCustomSpeedButton::RunClickAction();
}

} // namespace tolvane
