#pragma once
// Everything that waits for the user or hands something to the desktop goes through two small
// interfaces: the prompter (message boxes, modal dialogs; its interface is the platform's) and
// the opener (a file or web address shown by the desktop's program for it). The window
// application installs the Qt prompter; tests install scripted ones, so no test ever blocks on
// a window.
#include "platform/UPrompter.h"

#include <QString>

#include <memory>

namespace tolvane {

// Makes message boxes and modal dialogs those of Qt (the window application does this when it
// starts).
void InstallQtPrompter();

class IOpener
{
public:
    virtual ~IOpener() = default;
    // Opens a file (a path) or a web address with the desktop's program for it; false when
    // nothing could open it.
    virtual bool Open(const QString &target) = 0;
};

// The opener in use (the Qt one until a test installs another). The setter answers the
// previous one; nullptr puts the Qt implementation back. For the main thread.
IOpener &Opener();
std::unique_ptr<IOpener> SetOpener(std::unique_ptr<IOpener> opener);

} // namespace tolvane
