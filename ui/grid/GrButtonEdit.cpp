/*
 * Draws small buttons inside a line edit and filters what the user can enter into that edit. A
 * button turns mouse events into OnDown and OnClick, which the owning edit routes to its virtual
 * ButtonDown and ButtonClick and from there to its public callbacks. The button's width and the
 * show flag drive both the text margin and the button's place, so a change to either redoes both.
 * The two options are enforced on separate paths: key presses, the context menu, and the general
 * event handler for drops, middle clicks and input methods.
 */
#include "ui/grid/GrButtonEdit.h"

#include "platform/UGuard.h"
#include "ui/grid/GrSharedCommon.h"
#include "ui/grid/GrThemes.h"

#include <QAction>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>

#include <memory>

namespace tolvane {

namespace {

constexpr int ExecuteButtonWidth = 21;
constexpr int DropDownButtonWidth = 16;

// The theme state of an edit's button: disabled with its edit, else pressed, hot or normal.
int ButtonState(const TGrSmallButton &button)
{
    if (!button.Edit().isEnabled())
        return themes::STATE_DISABLED;
    // A button held down is usually also under the mouse, so pressed is tested before hot;
    // otherwise the pressed look would hardly show.
    if (button.Pressed())
        return themes::STATE_PRESSED;
    return button.Hot() ? themes::STATE_HOT : themes::STATE_NORMAL;
}

TRect ClientRect(const QWidget &widget)
{
    return TRect::FromQRect(widget.rect());
}

} // namespace

// ---- buttons ----

TGrSmallButton::TGrSmallButton(TGrCustomButtonEdit &edit, int width)
    : QWidget(&edit), FEdit(edit)
{
    resize(width, edit.height());
    // Qt no longer clears the background before painting, so each paintEvent has to cover the
    // whole widget itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A child widget inherits its parent's cursor, which for a line edit is the text beam.
    setCursor(Qt::ArrowCursor);
}

void TGrSmallButton::SetCaption(const QString &value)
{
    FCaption = value;
    update();
}

void TGrSmallButton::SetPressed(bool value)
{
    FPressed = value;
    update();
}

void TGrSmallButton::SetHot(bool value)
{
    FHot = value;
    update();
}

void TGrSmallButton::mousePressEvent(QMouseEvent *event)
{
    Guarded([&] {
        if (event->button() != Qt::LeftButton)
            return;
        // Focus moves to the edit before OnDown runs, so the handler already finds the edit
        // active. A hidden edit is not focused.
        if (FEdit.isVisible())
            FEdit.setFocus();
        SetPressed(true);
        if (OnDown)
            OnDown();
    });
}

void TGrSmallButton::mouseReleaseEvent(QMouseEvent *)
{
    Guarded([&] {
        // Only a release that follows an accepted press clicks. If an OnDown handler has called
        // SetPressed(false), the release does nothing.
        if (!FPressed)
            return;
        // Cleared before OnClick, because a handler may run its own event loop, such as a modal
        // dialog, and the button would look held down meanwhile.
        SetPressed(false);
        if (OnClick)
            OnClick();
    });
}

void TGrSmallButton::enterEvent(QEnterEvent *)
{
    SetHot(true);
}

void TGrSmallButton::leaveEvent(QEvent *)
{
    SetHot(false);
}

TGrExecuteButton::TGrExecuteButton(TGrCustomButtonEdit &edit)
    : TGrSmallButton(edit, ExecuteButtonWidth)
{
}

void TGrExecuteButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const TRect client = ClientRect(*this);
    if (IsThemed()) {
        painter.fillRect(rect(), SysQColor(Edit().Color()));
        DrawThemed(this, painter, TCalcProvider::ResizeRect(client, -1, -1, 1, 1), "button",
                   themes::BP_PUSHBUTTON, ButtonState(*this));
    } else if (Pressed()) {
        painter.setPen(SysQColor(clBtnShadow));
        painter.setBrush(SysQColor(clBtnFace));
        // An outline drawn with a one-pixel pen reaches one pixel past the rectangle's width and
        // height, so the rectangle is shrunk to keep the right and bottom edges visible.
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    } else {
        TGraphicsProvider::DrawRaisedFace(painter, client, false);
    }
    // Centred by halving the free space: a 16-pixel glyph on a 21-pixel button starts at 2. A
    // larger glyph gets a negative offset and is cut on both sides. The caption is drawn
    // afterwards, over the glyph.
    if (!Glyph.isNull())
        DrawBitmapMasked(painter, (width() - Glyph.width()) / 2,
                         (height() - Glyph.height()) / 2, Glyph);
    if (!Caption().isEmpty()) {
        painter.setPen(SysQColor(Edit().isEnabled() ? clBtnText : clGrayText));
        TGraphicsProvider::DrawTextLine(painter, client, false, Caption(), taCenter);
    }
}

TDropDownButton::TDropDownButton(TGrCustomButtonEdit &edit)
    : TGrSmallButton(edit, DropDownButtonWidth)
{
}

void TDropDownButton::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.fillRect(rect(), SysQColor(clWindow));
    const TRect client = ClientRect(*this);
    if (IsThemed()) {
        DrawThemed(this, painter, client, "combobox", themes::CP_DROPDOWNBUTTON,
                   ButtonState(*this));
        return;
    }
    // The classic combo-box button: a raised face, sunk while pressed, with the arrow.
    TGraphicsProvider::DrawRaisedFace(painter, client, !Pressed());
    painter.setPen(SysQColor(Edit().isEnabled() ? clBtnText : clGrayText));
    // The arrow shifts one pixel right and down while pressed, so that it moves with the sunken
    // face.
    const int cx = client.Left + client.Width() / 2 + (Pressed() ? 1 : 0);
    const int cy = client.Top + client.Height() / 2 - 1 + (Pressed() ? 1 : 0);
    // Four rows of 7, 5, 3 and 1 pixels form a triangle pointing down. With cx at 8 the first row
    // runs from 5 to 11 and the last is the single pixel 8.
    for (int i = 0; i < 4; ++i)
        painter.drawLine(cx - 3 + i, cy + i, cx + 3 - i, cy + i);
}

// ---- button edit ----

TGrCustomButtonEdit::TGrCustomButtonEdit(QWidget *parent) : TGrEdit(parent)
{
    // The default button. A derived constructor may call SetButton again, which deletes this one.
    SetButton(new TGrExecuteButton(*this));
}

// Replaces the button and takes over the new one, which must not be null. The button is a child of
// the edit, so Qt destroys it with the edit and the captured pointer stays valid for its
// callbacks. The lambdas call virtual methods, so overrides in derived classes take effect.
// Caption and glyph of the old button are not carried over.
void TGrCustomButtonEdit::SetButton(TGrSmallButton *button)
{
    delete FButton;
    FButton = button;
    FButton->hide();
    FButton->OnDown = [this] { ButtonDown(); };
    FButton->OnClick = [this] { ButtonClick(); };
    PositionButton();
    UpdateMargins();
}

void TGrCustomButtonEdit::ButtonDown()
{
    if (OnButtonDown)
        OnButtonDown(*this);
}

void TGrCustomButtonEdit::ButtonClick()
{
    if (OnButtonClick)
        OnButtonClick(*this);
}

void TGrCustomButtonEdit::SetShowButton(bool value)
{
    // Set first, because PositionButton and AdjustMargins both read the flag.
    FShowButton = value;
    FButton->setVisible(value);
    PositionButton();
    UpdateMargins();
}

void TGrCustomButtonEdit::AdjustMargins(int &left, int &right) const
{
    TGrEdit::AdjustMargins(left, right);
    // Replaces the right margin of the base class instead of adding to it: 21 with a visible
    // button of that width, 0 when it is hidden or not yet created. The left margin stays as
    // inherited.
    right = FShowButton && FButton ? FButton->width() : 0;
}

void TGrCustomButtonEdit::PositionButton()
{
    update();
    // Keeps the button off the frame. In a framed edit 200 wide and 24 high, a 21-pixel button
    // goes to x 178, y 1 with height 22, leaving the last column to the frame.
    const int inset = hasFrame() ? 1 : 0;
    FButton->setGeometry(width() - FButton->width() - inset, inset, FButton->width(),
                         height() - 2 * inset);
    FButton->setVisible(FShowButton);
    FButton->update();
}

void TGrCustomButtonEdit::EditStarting()
{
    TGrEdit::EditStarting();
    FButton->update();
}

void TGrCustomButtonEdit::SetEditText(const QString &text)
{
    setText(text);
}

void TGrCustomButtonEdit::keyPressEvent(QKeyEvent *event)
{
    Guarded([&] {
        if (RefusesKey(*event)) {
            event->accept();
            return;
        }
        TGrEdit::keyPressEvent(event);
    });
}

bool TGrCustomButtonEdit::RefusesKey(const QKeyEvent &event) const
{
    // Disabling typing also blocks the paste key, since IsTypingKey counts it; disabling paste
    // alone leaves typing and deleting possible.
    return (FOptions.testFlag(epDisableTyping) && IsTypingKey(event))
           || (FOptions.testFlag(epDisablePaste) && event.matches(QKeySequence::Paste));
}

bool TGrCustomButtonEdit::TypesCharacters(const QKeyEvent &event)
{
    return !TypedCharacters(event.text()).isEmpty();
}

bool TGrCustomButtonEdit::IsTypingKey(const QKeyEvent &event)
{
    const int key = event.key();
    // The deleting keys are named because their text is empty or a control character, which
    // TypesCharacters does not count. Navigation and copying match nothing here and stay usable.
    if (key == Qt::Key_Backspace || key == Qt::Key_Delete || key == Qt::Key_Clear
        || TypesCharacters(event))
        return true;
    // The control keys that change the text arrive as typed characters too.
    for (const auto change : {QKeySequence::Cut, QKeySequence::Paste, QKeySequence::Undo,
                              QKeySequence::Redo, QKeySequence::DeleteEndOfLine,
                              QKeySequence::DeleteStartOfWord, QKeySequence::DeleteEndOfWord,
                              QKeySequence::DeleteCompleteLine})
        if (event.matches(change))
            return true;
    return false;
}

void TGrCustomButtonEdit::contextMenuEvent(QContextMenuEvent *event)
{
    // The caller owns the menu Qt creates, so it is freed when exec returns.
    const std::unique_ptr<QMenu> menu(createStandardContextMenu());
    // The menu refuses what the keys refuse: pasting, and every change with typing disabled.
    static const QStringList changes = {QStringLiteral("edit-undo"), QStringLiteral("edit-redo"),
                                        QStringLiteral("edit-cut"), QStringLiteral("edit-delete")};
    for (QAction *action : menu->actions()) {
        // Actions are recognised by the object names Qt gives them, as their visible texts change
        // with the language.
        const QString name = action->objectName();
        if ((name == QLatin1String("edit-paste")
             && (FOptions & (epDisablePaste | epDisableTyping)))
            || (changes.contains(name) && FOptions.testFlag(epDisableTyping)))
            action->setEnabled(false);
    }
    menu->exec(event->globalPos());
}

bool TGrCustomButtonEdit::RefusesInput(const QEvent &event) const
{
    const bool noTyping = FOptions.testFlag(epDisableTyping);
    const bool noPaste = FOptions.testFlag(epDisablePaste);
    switch (event.type()) {
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        return noTyping || noPaste; // a drop pastes the dragged text
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
        // The middle button pastes the selection.
        return (noTyping || noPaste)
               && static_cast<const QMouseEvent &>(event).button() == Qt::MiddleButton;
    case QEvent::InputMethod:
        return noTyping; // an input method's text is typed text
    default:
        return false;
    }
}

bool TGrCustomButtonEdit::event(QEvent *event)
{
    if (RefusesInput(*event)) {
        // An ignored drag event tells the drag source that nothing can be dropped here. The other
        // events are accepted so that they do not travel on to the parent widget.
        if (event->type() == QEvent::DragEnter || event->type() == QEvent::DragMove
            || event->type() == QEvent::Drop)
            event->ignore();
        else
            event->accept();
        return true;
    }
    // Pasting from the context menu arrives as the same shortcut check.
    if (event->type() == QEvent::ShortcutOverride && FOptions.testFlag(epDisablePaste)
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)) {
        // Accepting a ShortcutOverride makes Qt deliver the key as an ordinary key press instead
        // of firing a matching shortcut. It then reaches keyPressEvent, where RefusesKey swallows
        // it.
        event->accept();
        return true;
    }
    return TGrEdit::event(event);
}

void TGrCustomButtonEdit::resizeEvent(QResizeEvent *event)
{
    TGrEdit::resizeEvent(event);
    PositionButton();
}

void TGrCustomButtonEdit::enterEvent(QEnterEvent *event)
{
    TGrEdit::enterEvent(event);
    // Entering the edit anywhere lights the button, not just entering the button itself.
    FButton->SetHot(true);
}

void TGrCustomButtonEdit::leaveEvent(QEvent *event)
{
    TGrEdit::leaveEvent(event);
    FButton->SetHot(false);
}

TGrButtonEdit::TGrButtonEdit(QWidget *parent) : TGrCustomButtonEdit(parent) {}

TGrExecuteButton &TGrButtonEdit::ExecuteButton() const
{
    // The cast holds because the base constructor creates a TGrExecuteButton. A descendant that
    // passes another kind to SetButton must not use the caption or glyph methods.
    return static_cast<TGrExecuteButton &>(Button());
}

void TGrButtonEdit::SetButtonCaption(const QString &value)
{
    ExecuteButton().SetCaption(value);
}

void TGrButtonEdit::SetButtonGlyph(const QImage &value)
{
    FButtonGlyph = value;
    RefreshGlyph();
}

void TGrButtonEdit::SetTransparentColor(TColor value)
{
    FTransparentColor = value;
    RefreshGlyph();
}

void TGrButtonEdit::RefreshGlyph()
{
    // Starts from the stored original each time, so a new transparent colour does not build on
    // pixels already cleared for the previous one. With clNone the glyph is used unchanged.
    QImage glyph = FButtonGlyph;
    if (!glyph.isNull() && FTransparentColor != clNone)
        glyph = MakeTransparent(glyph, ToQColor(FTransparentColor, palette()).rgb());
    ExecuteButton().Glyph = glyph;
    ExecuteButton().update();
}

void TGrButtonEdit::SetButtonWidth(int value)
{
    // The widget itself holds the width, which AdjustMargins and PositionButton read back, so it
    // is resized first.
    Button().resize(value, Button().height());
    UpdateMargins();
    PositionButton();
}

void TGrButtonEdit::keyPressEvent(QKeyEvent *event)
{
    Guarded([&] {
        // Ctrl+Enter stands in for a click. It is tested before the base class can refuse keys,
        // works with the button hidden too, and calls ButtonClick without a preceding ButtonDown.
        if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
            && event->modifiers().testFlag(Qt::ControlModifier)) {
            ButtonClick();
            return;
        }
        TGrCustomButtonEdit::keyPressEvent(event);
    });
}

} // namespace tolvane
