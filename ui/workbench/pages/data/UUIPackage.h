#pragma once
#include "platform/UObject.h"

class QObject;

namespace tolvane {

// The controls of a page part, found on a form by their names (without regard to case). A
// package keeps references to the controls it binds and never owns them.
class TUIPackage : public TObject
{
public:
    // Looks the controls up on the owner; a missing required one raises "Can not find '".
    virtual void Bind(QObject *owner);
};

} // namespace tolvane
