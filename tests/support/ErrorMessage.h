#pragma once
// The message of the error an action raises, for tests of refusals.
#include "platform/UException.h"

#include <QString>
#include <functional>

namespace tolvane::test {

// The message of the error the action raises, or "<no error>" when it raises none.
inline QString MessageOf(const std::function<void()> &action)
{
    try {
        action();
    } catch (const Exception &error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace tolvane::test
