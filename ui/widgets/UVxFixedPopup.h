#pragma once
// The edit menu shared by edit-like controls that have no menu of their own: Undo, Cut, Copy,
// Paste, Delete and Select All. One menu serves the whole program; it is bound to one control
// at a time, its entries are enabled from that control's state right before it shows, and they
// act on that control.
#include "ui/widgets/data/UVxTypes.h"

#include <QObject>

#include <memory>

class QMenu;
class QWidget;

namespace tolvane {

// A control that serves the shared menu itself instead of being read as a line edit.
class IFixedPopupIntf
{
public:
    static constexpr const char *IID = "{2ECA1438-EFA5-460A-B586-C30C04B85FF3}";
    virtual ~IFixedPopupIntf() = default;

    virtual bool CanUndo() = 0;
    virtual bool CanRedo() = 0;
    virtual bool CanCut() = 0;
    virtual bool CanCopy() = 0;
    virtual bool CanPaste() = 0;
    virtual bool CanSelectAll() = 0;
    virtual bool HasSelection() = 0;
    virtual void Undo() = 0;
    virtual void Redo() = 0;
    virtual void ClipboardCut() = 0;
    virtual void ClipboardCopy() = 0;
    virtual void ClipboardPaste() = 0;
    virtual void DeleteSelected() = 0;
    virtual void SelectAll() = 0;
};

// The commands filtered when a control has no ClipboardCommands of its own.
constexpr TVxClipboardCommands DefaultPopupClipboardCommands =
    ClipboardCommandBit(caCopy) | ClipboardCommandBit(caCut) | ClipboardCommandBit(caPaste)
    | ClipboardCommandBit(caUndo);

// The owner of the shared menu and of its binding to a control.
class THiddenPopupObject : public QObject
{
public:
    // Entries of the menu by index; 1 and 6 are separators.
    enum TItem { piUndo = 0, piCut = 2, piCopy = 3, piPaste = 4, piDelete = 5, piSelectAll = 7 };

    THiddenPopupObject();
    ~THiddenPopupObject() override;

    // The one instance, made on first use and freed when the application ends.
    static THiddenPopupObject &Instance();

    // Binds the menu to the control; the binding ends by itself when the control goes.
    void Bind(QWidget *edit);
    QWidget *Edit() const { return FEdit; }
    // The menu, built on first use.
    QMenu &PopupMenu();
    // Enables the entries from the bound control's state; without a control that exists and
    // has been created on screen, they keep their states.
    void UpdateItems();

    void UndoClick();
    void CutClick();
    void CopyClick();
    void PasteClick();
    void DeleteClick();
    void SelectAllClick();

    // Watches the controls that show the menu for the requests to show it.
    QObject &RequestFilter();

private:
    void BuildMenu();
    void SetItemStates(const bool (&enabled)[8]);
    // The bound control when it can be acted on.
    QWidget *LiveEdit() const;
    void SendCommand(TVxClipboardCommand command, QWidget *target);
    // Runs the entry's command on the bound control: through its own operation when it serves
    // the menu, else as the clipboard command.
    void Perform(void (IFixedPopupIntf::*served)(), TVxClipboardCommand command);

    QWidget *FEdit = nullptr;
    std::unique_ptr<QMenu> FPopupMenu;
    std::unique_ptr<QObject> FRequestFilter;
};

// Binds the shared menu to the control, refreshes its entries when update is set, and answers
// the menu.
QMenu *GetFixedEditPopupMenu(QWidget *edit, bool update);

// The filter of clipboard commands the menu applies to the control: the edit bases' own
// ClipboardCommands, otherwise copy, cut, paste and undo.
TVxClipboardCommands PopupClipboardCommandsOf(const QWidget *control);

// Makes the control show the shared menu on the right button, the context-menu key and
// Shift+F10 in place of its own.
void UseFixedEditPopup(QWidget *edit);

} // namespace tolvane
