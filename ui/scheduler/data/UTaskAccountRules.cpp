/*
 * Tests an account name and password for the system account, ignoring case but not surrounding
 * blanks.
 */
#include "ui/scheduler/data/UTaskAccountRules.h"

namespace tolvane {

bool TaskAccountIsSystem(const QString &account, const QString &password)
{
    return (account.isEmpty() && password.isEmpty())
           || account.toLower() == QLatin1String("system");
}

} // namespace tolvane
