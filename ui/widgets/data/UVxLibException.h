#pragma once
#include "platform/UException.h"

namespace tolvane {

// Base of every error the widget set raises.
class EVxLibException : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tolvane
