#pragma once
// The rules of the task account window.
#include <QString>

namespace tolvane {

// The window starts on the system account for an empty account and password, and for the
// account "system" in any case (whatever the password).
bool TaskAccountIsSystem(const QString &account, const QString &password);

} // namespace tolvane
