/*
 * Lends one edit menu to whichever control asked for it last. A request caught by the event filter
 * binds the control, sets the entries' enabled states from it and pops the menu up; a later click
 * acts on the control bound at that moment. Controls that implement IFixedPopupIntf answer and act
 * for themselves, the two edit bases receive clipboard events, and other line edits and editable
 * combo boxes are driven directly. Binding has to come before UpdateItems, which reads the bound
 * control.
 */
#include "ui/widgets/UVxFixedPopup.h"

#include "ui/widgets/UVxExCustomEdit.h"
#include "ui/widgets/UVxExCustomMaskEdit.h"
#include "ui/widgets/UVxGraphicUtils.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>

#include <optional>

namespace tolvane {

namespace {

THiddenPopupObject *GHiddenPopupObject = nullptr;

void FreeHiddenPopupObject()
{
    // Deletes the menu along with its owner, then clears the pointer so that a later Instance()
    // would build a new object instead of returning a dead one.
    delete GHiddenPopupObject;
    GHiddenPopupObject = nullptr;
}

// The filter of the widget set's edit bases, when the control is one of them.
std::optional<TVxClipboardCommands> EditBaseCommands(const QWidget *control)
{
    if (const auto *edit = dynamic_cast<const TVxExCustomEdit *>(control))
        return edit->ClipboardCommands();
    if (const auto *edit = dynamic_cast<const TVxExCustomMaskEdit *>(control))
        return edit->ClipboardCommands();
    // No value differs from an empty filter: it makes PopupClipboardCommandsOf fall back to the
    // default set and SendCommand go to the line edit directly.
    return std::nullopt;
}

// The edit window of the control: the control itself, or the edit of an editable combo box.
QLineEdit *LineEditOf(QWidget *control)
{
    // A combo box that is not editable has no line edit, so the answer is null here as it is for a
    // widget of another kind.
    if (auto *combo = qobject_cast<QComboBox *>(control))
        return combo->lineEdit();
    return qobject_cast<QLineEdit *>(control);
}

bool IsMenuKey(const QKeyEvent &event)
{
    // The modifiers must be exactly Shift for F10, so Ctrl+Shift+F10 stays an ordinary key; the
    // menu key counts with whatever modifiers are held.
    return event.key() == Qt::Key_Menu
           || (event.key() == Qt::Key_F10 && event.modifiers() == Qt::ShiftModifier);
}

// Shows the shared menu for the control at the keyboard's or the mouse's place, and answers the
// events that ask for it.
class TFixedPopupFilter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        auto *edit = static_cast<QWidget *>(watched);
        if (event->type() == QEvent::ContextMenu) {
            const auto *request = static_cast<QContextMenuEvent *>(event);
            // Some platforms follow the menu key with a keyboard request of their own: the
            // menu it opened is already there.
            QMenu *menu = GetFixedEditPopupMenu(edit, false);
            // After Shift+F10 the key press has already opened the menu; a keyboard request
            // arriving next finds it visible and is swallowed. A mouse request shows the menu anew
            // at its own position.
            if (request->reason() != QContextMenuEvent::Keyboard || !menu->isVisible())
                Show(edit, request->globalPos());
            // Reporting the event as handled keeps the control from opening its own context menu
            // as well.
            return true;
        }
        if (event->type() == QEvent::KeyPress && IsMenuKey(*static_cast<QKeyEvent *>(event))) {
            // The menu opens below the text cursor. A control that reports no valid cursor
            // rectangle gets it at its centre.
            const QRect cursor = edit->inputMethodQuery(Qt::ImCursorRectangle).toRect();
            Show(edit, edit->mapToGlobal(cursor.isValid() ? cursor.bottomLeft()
                                                           : edit->rect().center()));
            return true;
        }
        return false;
    }

private:
    static void Show(QWidget *edit, const QPoint &globalPos)
    {
        // popup() returns at once, so the chosen entry runs later, from the action's signal. The
        // states are refreshed here, just before showing.
        GetFixedEditPopupMenu(edit, true)->popup(globalPos);
    }
};

} // namespace

TVxClipboardCommands PopupClipboardCommandsOf(const QWidget *control)
{
    return EditBaseCommands(control).value_or(DefaultPopupClipboardCommands);
}

THiddenPopupObject::THiddenPopupObject() = default;

THiddenPopupObject::~THiddenPopupObject()
{
    // Ends the binding through the same call that made it, while this object still exists.
    Bind(nullptr);
}

THiddenPopupObject &THiddenPopupObject::Instance()
{
    if (!GHiddenPopupObject) {
        GHiddenPopupObject = new THiddenPopupObject;
        // Post routines run as the application object is destroyed. The menu is a widget and must
        // not outlive that object, as a plain static would.
        qAddPostRoutine(FreeHiddenPopupObject);
    }
    return *GHiddenPopupObject;
}

void THiddenPopupObject::Bind(QWidget *edit)
{
    ReplaceComponentReference(this, edit, FEdit);
}

QMenu &THiddenPopupObject::PopupMenu()
{
    // Building waits for the first use because a QMenu needs a running QApplication.
    if (!FPopupMenu)
        BuildMenu();
    return *FPopupMenu;
}

void THiddenPopupObject::BuildMenu()
{
    // The desktop has no standard edit menu to borrow captions from, so these stay.
    static constexpr struct {
        const char *Caption;
        void (THiddenPopupObject::*Click)();
    } items[] = {{QT_TRANSLATE_NOOP("THiddenPopupObject", "&Undo"), &THiddenPopupObject::UndoClick},
                 {nullptr, nullptr},
                 {QT_TRANSLATE_NOOP("THiddenPopupObject", "Cu&t"), &THiddenPopupObject::CutClick},
                 {QT_TRANSLATE_NOOP("THiddenPopupObject", "&Copy"), &THiddenPopupObject::CopyClick},
                 {QT_TRANSLATE_NOOP("THiddenPopupObject", "&Paste"), &THiddenPopupObject::PasteClick},
                 {QT_TRANSLATE_NOOP("THiddenPopupObject", "&Delete"),
                  &THiddenPopupObject::DeleteClick},
                 {nullptr, nullptr},
                 {QT_TRANSLATE_NOOP("THiddenPopupObject", "Select &All"),
                  &THiddenPopupObject::SelectAllClick}};
    // The menu has no parent widget since it moves between controls; the unique_ptr alone owns it.
    // Captions are translated here once, so a translator installed later does not change them.
    FPopupMenu = std::make_unique<QMenu>();
    FPopupMenu->setAccessibleName(QCoreApplication::translate("THiddenPopupObject", "Edit"));
    for (const auto &item : items) {
        if (!item.Caption) {
            FPopupMenu->addSeparator();
            continue;
        }
        // The class has no Q_OBJECT, so tr() would look the caption up under QObject; the context
        // is named explicitly to match the QT_TRANSLATE_NOOP marks.
        QAction *action = FPopupMenu->addAction(
            QCoreApplication::translate("THiddenPopupObject", item.Caption));
        connect(action, &QAction::triggered, this, item.Click);
    }
}

QWidget *THiddenPopupObject::LiveEdit() const
{
    // A control whose native window has not been created counts as no control, so neither the
    // state update nor a click reaches it.
    return FEdit && FEdit->testAttribute(Qt::WA_WState_Created) ? FEdit : nullptr;
}

void THiddenPopupObject::SetItemStates(const bool (&enabled)[8])
{
    // Actions come back in the order BuildMenu added them, separators included, so the index
    // equals the TItem value: 0 is Undo, 2 is Cut, 7 is Select All. A new entry needs the table,
    // TItem and the array size changed together.
    const QList<QAction *> actions = PopupMenu().actions();
    for (int i = 0; i < actions.size(); ++i)
        if (!actions[i]->isSeparator())
            actions[i]->setEnabled(enabled[i]);
}

void THiddenPopupObject::UpdateItems()
{
    QWidget *edit = LiveEdit();
    if (!edit)
        return;
    const TVxClipboardCommands filter = PopupClipboardCommandsOf(edit);
    const auto allows = [filter](TVxClipboardCommand command) {
        return (filter & ClipboardCommandBit(command)) != 0;
    };
    // Starting from false means that an entry not set below ends up disabled.
    bool enabled[8] = {};
    if (auto *served = dynamic_cast<IFixedPopupIntf *>(edit)) {
        const bool selection = served->HasSelection();
        enabled[piUndo] = allows(caUndo) && served->CanUndo();
        enabled[piCut] = allows(caCut) && selection && served->CanCut();
        enabled[piCopy] = allows(caCopy) && selection && served->CanCopy();
        enabled[piPaste] = allows(caPaste) && served->CanPaste();
        // Delete leaves the filter out: the default set has no caClear, so testing it would
        // disable Delete for controls without a filter of their own.
        enabled[piDelete] = selection && served->CanCut();
        enabled[piSelectAll] = served->CanSelectAll();
    } else if (const QLineEdit *line = LineEditOf(edit)) {
        const qsizetype selLength = line->selectionLength();
        const bool readOnly = line->isReadOnly();
        const qsizetype textLength = line->text().size();
        enabled[piUndo] = allows(caUndo) && line->isUndoAvailable();
        enabled[piCut] = selLength > 0 && !readOnly && allows(caCut);
        enabled[piCopy] = selLength > 0 && allows(caCopy);
        enabled[piPaste] = !readOnly && allows(caPaste);
        enabled[piDelete] = !readOnly && selLength > 0;
        // Select All needs something left to select: with 10 characters it is enabled at 4
        // selected and disabled at 10 or on an empty text.
        enabled[piSelectAll] = textLength > 0 && selLength != textLength;
    }
    // A control with no edit window answers nothing: every entry stays disabled.
    SetItemStates(enabled);
}

// A command goes to the control as a clipboard event, so the edit bases apply their filter;
// other controls get the line edit's own handling (a combo box's undo included, which goes to
// its edit window).
void THiddenPopupObject::SendCommand(TVxClipboardCommand command, QWidget *target)
{
    // The event is sent, not posted, so it can live on the stack and the command is finished on
    // return.
    if (EditBaseCommands(target)) {
        TVxClipboardEvent event(command);
        QCoreApplication::sendEvent(target, &event);
    } else if (QLineEdit *line = LineEditOf(target)) {
        PerformClipboardCommand(*line, command);
    }
}

void THiddenPopupObject::Perform(void (IFixedPopupIntf::*served)(), TVxClipboardCommand command)
{
    QWidget *edit = LiveEdit();
    if (!edit)
        return;
    // The interface is looked for first, so an edit base that also implements it would use its own
    // operation and receive no clipboard event.
    if (auto *intf = dynamic_cast<IFixedPopupIntf *>(edit))
        (intf->*served)();
    else
        SendCommand(command, edit);
}

void THiddenPopupObject::UndoClick()
{
    Perform(&IFixedPopupIntf::Undo, caUndo);
}

void THiddenPopupObject::CutClick()
{
    Perform(&IFixedPopupIntf::ClipboardCut, caCut);
}

void THiddenPopupObject::CopyClick()
{
    Perform(&IFixedPopupIntf::ClipboardCopy, caCopy);
}

void THiddenPopupObject::PasteClick()
{
    Perform(&IFixedPopupIntf::ClipboardPaste, caPaste);
}

void THiddenPopupObject::DeleteClick()
{
    // Deleting without the clipboard is caClear for controls that do not serve the menu
    // themselves.
    Perform(&IFixedPopupIntf::DeleteSelected, caClear);
}

void THiddenPopupObject::SelectAllClick()
{
    // Select All goes around Perform and SendCommand, so no clipboard filter is asked.
    if (QWidget *edit = LiveEdit()) {
        if (auto *served = dynamic_cast<IFixedPopupIntf *>(edit))
            served->SelectAll();
        else if (QLineEdit *line = LineEditOf(edit))
            line->selectAll();
    }
}

QMenu *GetFixedEditPopupMenu(QWidget *edit, bool update)
{
    THiddenPopupObject &hidden = THiddenPopupObject::Instance();
    // Binding happens even when update is false, so asking for the menu is enough to redirect its
    // entries to this control.
    hidden.Bind(edit);
    QMenu &menu = hidden.PopupMenu();
    if (update)
        hidden.UpdateItems();
    return &menu;
}

QObject &THiddenPopupObject::RequestFilter()
{
    // A single filter object serves the watched controls; it keeps no state and learns the control
    // from the event.
    if (!FRequestFilter)
        FRequestFilter = std::make_unique<TFixedPopupFilter>();
    return *FRequestFilter;
}

void UseFixedEditPopup(QWidget *edit)
{
    edit->installEventFilter(&THiddenPopupObject::Instance().RequestFilter());
}

} // namespace tolvane
