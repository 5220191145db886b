/*
 * Keeps one pointer per thread to the stop flag in force; scopes nest because each saves the
 * pointer it replaces and restores it when destroyed.
 */
#include "platform/UCancel.h"

#include "platform/UException.h"

namespace tolvane {

namespace {

thread_local const std::atomic<bool> *GRequested = nullptr;

} // namespace

TCancelScope::TCancelScope(const std::atomic<bool> &requested) : FPrevious(GRequested)
{
    GRequested = &requested;
}

TCancelScope::~TCancelScope()
{
    GRequested = FPrevious;
}

void CheckCancelled()
{
    if (GRequested && GRequested->load(std::memory_order_relaxed))
        throw EAbort();
}

} // namespace tolvane
