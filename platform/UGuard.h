#pragma once
#include <exception>
#include <functional>

namespace tolvane {

// Where an error that escapes an event handler, a slot or a callback goes. The application
// object installs the program's handler (it logs the error and, in the window, reports it);
// until one is installed, or after it is removed, the message goes to standard error, so an
// escaped error is never silent. The handler must not throw.
using TExceptionHandler = std::function<void(const std::exception &error)>;

// Installs the handler (an empty one restores standard error) and returns the previous one.
TExceptionHandler SetExceptionHandler(TExceptionHandler handler);

// Runs an action of an event handler or slot: an error that escapes it goes to the installed
// handler, and the silent abort ends it quietly.
void Guarded(const std::function<void()> &action);

} // namespace tolvane
