/*
 * Answers the questions the control templates have about Qt events: which clipboard command one
 * asks for, how a hint is shown, which dialog keys a control takes. TVxExEditControl::event() asks
 * ClipboardCommandOfEvent and gives a command that is not allowed to RefuseClipboardEvent; allowed
 * keystrokes, drops and middle clicks go on to Qt, while clipboard events end in
 * PerformClipboardCommand. Apart from the registered event ids, lasting state is held only by
 * TVxParentWatch, in its parent and callback.
 */
#include "ui/widgets/UVxExControl.h"

#include "ui/widgets/ULineEditMenu.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeySequence>
#include <QMenu>
#include <QMouseEvent>
#include <QToolTip>

namespace tolvane {

bool DeniesSubClassing(const QObject *control)
{
    return dynamic_cast<const IVxDenySubClassing *>(control) != nullptr;
}

QEvent::Type TVxHintShowEvent::EventType()
{
    // Registered on the first call and kept, because each registerEventType() call hands out a new
    // id, and sender and receiver must compare the same one.
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type TVxClipboardEvent::EventType()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type TVxShowHintEvent::ShowHintChanged()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

QEvent::Type TVxShowHintEvent::ParentShowHintChanged()
{
    static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

bool WidgetShowsHints(const QWidget *widget)
{
    // A control base sets the property only once its ShowHint has changed, so a missing value
    // stands for the default, true.
    const QVariant value = widget->property(ShowHintProperty);
    return !value.isValid() || value.toBool();
}

QColor ApplicationHintColor()
{
    return QToolTip::palette().color(QPalette::Inactive, QPalette::ToolTipBase);
}

void ShowHintWindow(const TVxHintInfo &info)
{
    if (info.HintWindowClass) {
        info.HintWindowClass(info);
        return;
    }
    // The tool tip takes the application's tool-tip palette when it is made.
    const QPalette applicationPalette = QToolTip::palette();
    QPalette palette = applicationPalette;
    palette.setColor(QPalette::ToolTipBase, info.HintColor);
    QToolTip::setPalette(palette);
    QToolTip::showText(info.HintPos, info.HintStr, info.HintControl);
    QToolTip::setPalette(applicationPalette);
}

namespace {

bool ClipboardCommandOfKey(const QKeyEvent &event, TVxClipboardCommand &command)
{
    static constexpr struct {
        QKeySequence::StandardKey Key;
        TVxClipboardCommand Command;
    } keys[] = {{QKeySequence::Cut, caCut},
                {QKeySequence::Copy, caCopy},
                {QKeySequence::Paste, caPaste},
                {QKeySequence::Undo, caUndo}};
    for (const auto &k : keys)
        if (event.matches(k.Key)) {
            command = k.Command;
            return true;
        }
    return false;
}

bool IsDrag(const QEvent &event)
{
    return event.type() == QEvent::DragEnter || event.type() == QEvent::DragMove
           || event.type() == QEvent::Drop;
}

} // namespace

// Command is written only when the answer is true, so callers must test the answer before they
// read it.
bool ClipboardCommandOfEvent(const QEvent &event, TVxClipboardCommand &command)
{
    if (event.type() == TVxClipboardEvent::EventType()) {
        command = static_cast<const TVxClipboardEvent &>(event).Command;
        return true;
    }
    if (event.type() == QEvent::KeyPress)
        return ClipboardCommandOfKey(static_cast<const QKeyEvent &>(event), command);
    // A drop pastes the dragged text; the middle button pastes the X11 selection.
    const bool middleClick = (event.type() == QEvent::MouseButtonPress
                              || event.type() == QEvent::MouseButtonRelease)
                             && static_cast<const QMouseEvent &>(event).button() == Qt::MiddleButton;
    if (!IsDrag(event) && !middleClick)
        return false;
    command = caPaste;
    return true;
}

// True ends the event's handling in the edit; accepting a key or mouse event also keeps Qt from
// offering it to the parent.
bool RefuseClipboardEvent(QEvent &event)
{
    if (IsDrag(event))
        event.ignore();
    else
        event.accept();
    return true;
}

void PopupClipboardMenu(QLineEdit &edit, TVxClipboardCommands allowed, const QPoint &globalPos)
{
    // The menu's entry of each command.
    static constexpr struct {
        const char *Name;
        const char *Caption;
        TVxClipboardCommand Command;
    } entries[] = {{"edit-undo", "&Undo", caUndo},
                   {"edit-cut", "Cu&t", caCut},
                   {"edit-copy", "&Copy", caCopy},
                   {"edit-paste", "&Paste", caPaste},
                   {"edit-delete", "Delete", caClear}};
    QMenu *menu = edit.createStandardContextMenu();
    // popup() returns while the menu is still open, so the menu has to delete itself when it
    // closes.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    // Entries are only ever disabled: a Paste that Qt greyed out for an empty clipboard stays so
    // even when allowed.
    for (const auto &e : entries)
        if (QAction *action = LineEditMenuAction(*menu, e.Name, e.Caption);
            action && !(allowed & ClipboardCommandBit(e.Command)))
            action->setEnabled(false);
    // Qt's own entry calls QLineEdit::paste() past the edit's event(); sent as a clipboard
    // command, the paste gets the same after-paste handling as the keyboard's.
    if (QAction *paste = LineEditMenuAction(*menu, "edit-paste", "&Paste")) {
        // Qt's own connection goes first, or one click would paste twice. With the edit as
        // context, the new one ends if the edit is destroyed.
        QObject::disconnect(paste, &QAction::triggered, nullptr, nullptr);
        QObject::connect(paste, &QAction::triggered, &edit, [target = &edit] {
            TVxClipboardEvent command(caPaste);
            QCoreApplication::sendEvent(target, &command);
        });
    }
    menu->popup(globalPos);
}

void PerformClipboardCommand(QLineEdit &edit, TVxClipboardCommand command)
{
    switch (command) {
    case caCopy:
        edit.copy();
        break;
    case caCut:
        edit.cut();
        break;
    case caPaste:
        edit.paste();
        break;
    case caClear:
        // Without a selection del() would remove the character after the cursor.
        if (!edit.isReadOnly() && edit.hasSelectedText())
            edit.del();
        break;
    case caUndo:
        edit.undo();
        break;
    }
}

namespace {

// The two bit layouts differ, so a cast cannot convert them: WantChars is 0x10 in the set but 0x80
// in the dialog code.
constexpr struct {
    int Bit;
    TVxDlgCode Code;
} DlgCodeBits[] = {{DLGC_WANTARROWS, TVxDlgCode::WantArrows},
                   {DLGC_WANTTAB, TVxDlgCode::WantTab},
                   {DLGC_WANTALLKEYS, TVxDlgCode::WantAllKeys},
                   {DLGC_HASSETSEL, TVxDlgCode::HasSetSel},
                   {DLGC_WANTCHARS, TVxDlgCode::WantChars},
                   {DLGC_BUTTON, TVxDlgCode::IsButton}};

} // namespace

// For a line edit DlgCode() passes 0x89 (0x80, 0x8 and 0x1); the set becomes 0x59, which is
// Unchanged 0x40 with 0x10, 0x8 and 0x1.
TVxDlgCodes DlgCodesOf(int code)
{
    TVxDlgCodes codes = TVxDlgCode::Unchanged;
    for (const auto &b : DlgCodeBits)
        if (code & b.Bit)
            codes |= b.Code;
    return codes;
}

// Unchanged has no row in the table and drops out, so 0x59 gives 0x89 again.
int DlgCodeOf(TVxDlgCodes codes)
{
    int code = 0;
    for (const auto &b : DlgCodeBits)
        if (codes.testFlag(b.Code))
            code |= b.Bit;
    return code;
}

TVxParentWatch::TVxParentWatch() = default;

TVxParentWatch::~TVxParentWatch() = default;

// Follows one parent at a time; null stops watching. The QPointer clears itself when the parent is
// destroyed, so the filter is not removed from a dead widget.
void TVxParentWatch::Watch(QWidget *parent)
{
    if (FParent)
        FParent->removeEventFilter(this);
    FParent = parent;
    if (parent)
        parent->installEventFilter(this);
}

bool TVxParentWatch::eventFilter(QObject *watched, QEvent *event)
{
    const QEvent::Type type = event->type();
    if (watched == FParent && (type == QEvent::FontChange || type == QEvent::PaletteChange)
        && OnParentChange)
        OnParentChange(type);
    // False lets the parent handle its own event, which happens after the callback.
    return false;
}

// Lets a focus or hover change repaint the border alone: of 100 by 20 pixels the inner 96 by 16
// are left out. At four pixels or less in either direction the inner part is empty and the whole
// rectangle remains.
QRegion HighlightRing(const QRect &rect)
{
    return QRegion(rect) - QRegion(rect.adjusted(2, 2, -2, -2));
}

void DrawHighlightFrame(QPainter &painter, const QRect &rect, bool highlighted,
                        const QColor &color)
{
    const QColor highlight(0, 0x38, 0x73);
    const auto ring = [&painter](const QRect &r, const QColor &c) {
        painter.fillRect(QRect(r.left(), r.top(), r.width(), 1), c);
        painter.fillRect(QRect(r.left(), r.bottom(), r.width(), 1), c);
        painter.fillRect(QRect(r.left(), r.top(), 1, r.height()), c);
        painter.fillRect(QRect(r.right(), r.top(), 1, r.height()), c);
    };
    ring(rect, highlighted ? highlight : QColor(0x80, 0x80, 0x80));
    ring(rect.adjusted(1, 1, -1, -1), highlighted ? highlight : color);
}

} // namespace tolvane
