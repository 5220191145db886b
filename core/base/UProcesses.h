#pragma once
#include <QString>

namespace tolvane {

// Other processes and the ports they listen on.

// Runs the command with /bin/sh in the folder, standard output and error joined; the collected
// text, or an empty text when it cannot start.
QString RunCommandCapture(const QString &command, const QString &folder);
// True when 127.0.0.1:port cannot be bound, that is when something listens there; a number
// outside 1 to 65535 is never free.
bool IsPortListening(int port);

} // namespace tolvane
