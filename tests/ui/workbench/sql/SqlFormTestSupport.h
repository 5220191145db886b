#pragma once
// What the SQL window's tests share: waiting for a run, which goes on on a thread of its own
// while the window's event loop serves the window.
#include "ui/workbench/sql/USqlForm.h"

#include <QDeadlineTimer>
#include <QTest>

namespace tolvane::test {

// Serves the event loop until the window's statement has ended and the window shows its end;
// false when it still runs after the time given.
inline bool WaitForRun(TSqlForm &form, int milliseconds = 60000)
{
    const QDeadlineTimer deadline(milliseconds);
    while (form.Controller().StatementRunning()) {
        if (deadline.hasExpired())
            return false;
        QTest::qWait(5);
    }
    return true;
}

} // namespace tolvane::test
