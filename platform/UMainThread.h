#pragma once
#include <QtGlobal>

namespace tolvane {

// For process-wide state that only the main thread may change (settings put in place at
// start-up or by a test): such code says so in its header and asserts it. The main thread is the
// application object's; before one exists (or in a program without one) every thread counts as
// the main thread, since nothing tells which it is.
bool IsMainThread();

// A broken promise of the caller: the assert names where it was broken.
inline void AssertMainThread(const char *where)
{
    Q_ASSERT_X(IsMainThread(), where, "called outside the main thread");
    Q_UNUSED(where);
}

} // namespace tolvane
