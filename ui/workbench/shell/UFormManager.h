#pragma once
// What the main window asks of the manager of its child windows.

namespace tolvane {

class TFormManager
{
public:
    virtual ~TFormManager() = default;
    // Brings the child of the tab at the index to the front.
    virtual void ActivateForm(int index) = 0;
    virtual int FormCount() const = 0;
    // Closes every child window.
    virtual void CloseAll() = 0;
};

} // namespace tolvane
