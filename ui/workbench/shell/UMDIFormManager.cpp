/*
 * Hands each form-manager call on to the pager it creates and owns; the number of forms is the
 * pager's number of tabs.
 */
#include "ui/workbench/shell/UMDIFormManager.h"

namespace tolvane {

TMDIFormManager::TMDIFormManager(QMdiArea &owner, QTabBar &pages)
    : FPager(std::make_unique<TMDIPager>(owner, pages))
{
}

TMDIFormManager::~TMDIFormManager() = default;

void TMDIFormManager::ActivateForm(int index)
{
    FPager->ActivatePage(index);
}

int TMDIFormManager::FormCount() const
{
    return FPager->PageCount();
}

void TMDIFormManager::CloseAll()
{
    FPager->CloseAll();
}

} // namespace tolvane
