#pragma once
#include "platform/UCleanupLog.h"

#include <exception>
#include <utility>

namespace tolvane {

// Scope guards run a cleanup step when a scope is left, in place of hand-written
// "catch (...) { restore; throw; } restore;" blocks:
//     FFilterRecBuf = record;
//     TScopeExit restore([&] { FFilterRecBuf = saved; });
// TScopeExit runs its step however the scope is left; TScopeFail only when an exception leaves
// it, also when the guard itself was made while another exception was unwinding (a guard in a
// destructor). Guards run in the reverse order of their declaration, as destructors do.
//
// A guard never throws out of its destructor. When the step throws, the guard writes the failure
// to the cleanup log and goes on with the rest of the unwinding: an exception that was leaving
// the scope keeps going unchanged, so the caller sees the error that started it and not the
// cleanup's, and a scope left normally stays left normally. A step that can fail and whose
// failure the caller must see on the normal path is therefore guarded by TScopeFail for the
// error path and called after the guarded block for the normal one.

namespace detail {

template <typename F>
void RunCleanupStep(F &step) noexcept
{
    try {
        step();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Cleanup on leaving a scope"));
    }
}

} // namespace detail

template <typename F>
class TScopeExit
{
public:
    explicit TScopeExit(F step) : FStep(std::move(step)) {}
    TScopeExit(const TScopeExit &) = delete;
    TScopeExit &operator=(const TScopeExit &) = delete;
    ~TScopeExit() { detail::RunCleanupStep(FStep); }

private:
    F FStep;
};

template <typename F>
class TScopeFail
{
public:
    explicit TScopeFail(F step) : FStep(std::move(step)), FUnwinding(std::uncaught_exceptions()) {}
    TScopeFail(const TScopeFail &) = delete;
    TScopeFail &operator=(const TScopeFail &) = delete;
    ~TScopeFail()
    {
        if (std::uncaught_exceptions() > FUnwinding)
            detail::RunCleanupStep(FStep);
    }

private:
    F FStep;
    int FUnwinding; // exceptions already in flight when the guard was made
};

} // namespace tolvane
