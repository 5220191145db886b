#pragma once

namespace tolvane {

// How a command-line run ends: every item succeeded; something failed (start-up, logon, a
// missing or invalid session, an item, an escaped error); or it completed with rejected rows.
enum TExitCode { ecSuccess = 0, ecFailed = 1, ecPartly = 2 };

// Where the parts of a run note how they ended; the run ends with the worst outcome noted:
// failed over partly over success. The application object is the sink of the program's run;
// the models of a session reach it through what their session hands them.
class IRunResultSink
{
public:
    virtual ~IRunResultSink() = default;
    virtual void NoteRunResult(TExitCode code) = 0;
};

} // namespace tolvane
