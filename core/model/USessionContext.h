#pragma once
#include "core/base/URunResult.h"

namespace tolvane {

// What the models of a session need of the run they take part in, handed to them by their
// session when they are made: whether a person works in the window (a downloaded source that is
// there already is reused) or a command line runs unattended (it fetches afresh), and where a
// part that fails notes the failed result, and whether the session reads its sources at all.
// Whoever creates a session says which; a model made outside a session runs as on the command
// line and notes its results nowhere.
struct TSessionContext
{
    bool GUI = false;
    IRunResultSink *ResultSink = nullptr;
    // False for a session loaded only to compare its settings with another's: a sample is of
    // no use there, and reading one can fail or take long for reasons that are no change of
    // the session (a run moved a folder's readable files away, a document of hundreds of
    // megabytes).
    bool ReadsSources = true;

    void NoteRunResult(TExitCode code) const
    {
        if (ResultSink)
            ResultSink->NoteRunResult(code);
    }
};

} // namespace tolvane
