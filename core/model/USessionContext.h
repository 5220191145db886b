#pragma once
#include "core/base/URunResult.h"

namespace tolvane {

// What the models of a session need of the run they take part in, handed to them by their
// session when they are made: whether a person works in the window (a downloaded source that is
// there already is reused) or a command line runs unattended (it fetches afresh), and where a
// part that fails notes the failed result. Whoever creates a session says which; a model made
// outside a session runs as on the command line and notes its results nowhere.
struct TSessionContext
{
    bool GUI = false;
    IRunResultSink *ResultSink = nullptr;

    void NoteRunResult(TExitCode code) const
    {
        if (ResultSink)
            ResultSink->NoteRunResult(code);
    }
};

} // namespace tolvane
