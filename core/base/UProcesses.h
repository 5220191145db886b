#pragma once
#include <QString>

namespace tolvane {

// Other processes, the ports they listen on, and the search path this process hands to them.

// Runs the command with /bin/sh in the folder, standard output and error joined; the collected
// text, or an empty text when it cannot start.
QString RunCommandCapture(const QString &command, const QString &folder);
// True when 127.0.0.1:port cannot be bound, that is when something listens there; a number
// outside 1 to 65535 is never free.
bool IsPortListening(int port);
// Appends the folder to this process's PATH (the value becomes the folder alone when it was
// empty), so that the programs it starts find what lies there; nothing when one of PATH's
// entries is that folder already.
void AddToUserPath(const QString &folder);

} // namespace tolvane
