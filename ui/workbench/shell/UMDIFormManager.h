#pragma once
// The form manager of the main window: its child windows, one tab each.
#include "ui/workbench/shell/UFormManager.h"
#include "ui/workbench/shell/UMDIPager.h"

namespace tolvane {

class TMDIFormManager : public TFormManager
{
public:
    TMDIFormManager(QMdiArea &owner, QTabBar &pages);
    ~TMDIFormManager() override;

    void ActivateForm(int index) override;
    int FormCount() const override;
    void CloseAll() override;

    TMDIPager &Pager() const { return *FPager; }

private:
    std::unique_ptr<TMDIPager> FPager;
};

} // namespace tolvane
