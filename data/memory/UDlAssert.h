#pragma once
// The error of a programming mistake that the data layer can only find at run time, such as a
// property code that no class takes or an operation a subclass should have supplied.
#include "platform/UException.h"

namespace tolvane {

class EAssertionFailed : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tolvane
