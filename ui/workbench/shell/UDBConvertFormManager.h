#pragma once
// The form manager of the main window: adds the SQL windows, empty, loaded from a file, or
// showing and running a statement. Each caption begins with the prefix and a blank.
#include "ui/workbench/shell/UConvertFormManager.h"

namespace tolvane {

class ISqlForm;

class TDBConvertFormManager : public TConvertFormManager
{
public:
    using TConvertFormManager::TConvertFormManager;

    // Prefix + " Query".
    TMDIChild *NewQuery(const QString &prefix = {});
    // Prefix + " " + the file's name without folder; the editor holds the file.
    TMDIChild *OpenSqlFile(const QString &fileName, const QString &prefix = {});
    // Prefix + " " + the statement, which runs at once.
    TMDIChild *OpenSqlStatement(const QString &sql, const QString &prefix = {});
    // Before the SQL windows close together: asks about each changed script, tab by tab with
    // its window in front, before any window closes. True when the user keeps none; the scripts
    // are then dropped, so the windows close without asking again.
    bool MayDiscardScripts();

    // Called when a run of an SQL window may have made, dropped or changed tables or views.
    std::function<void()> OnCatalogChanged;

private:
    // A new SQL window on the source database when there is one, else on the target; then
    // filled when it was made (nullptr when not: the user has been told).
    TMDIChild *AddSqlForm(const QString &caption, const std::function<void(ISqlForm &)> &fill);
};

} // namespace tolvane
