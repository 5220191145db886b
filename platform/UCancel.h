#pragma once
#include <atomic>

namespace tolvane {

// A request to stop long work running on another thread. The thread that does the work holds
// the request for as long as a TCancelScope lives; the work calls CheckCancelled where it can
// stop, which raises EAbort once the request is made. Work outside any scope is never stopped.
class TCancelScope
{
public:
    explicit TCancelScope(const std::atomic<bool> &requested);
    ~TCancelScope();
    TCancelScope(const TCancelScope &) = delete;
    TCancelScope &operator=(const TCancelScope &) = delete;

private:
    const std::atomic<bool> *FPrevious;
};

void CheckCancelled();

} // namespace tolvane
