#pragma once
#include "platform/UException.h"

namespace tolvane {

// The error of a dataset, field, parameter or connection: the message the user reads, led by
// the name of the component it concerns when that has one.
class EDatabaseError : public Exception
{
public:
    explicit EDatabaseError(QString message);
};

// Raises EDatabaseError with "<component>: <message>", or the bare message for a component
// without a name.
[[noreturn]] void DatabaseError(const QString &message, const QString &componentName = {});

} // namespace tolvane
