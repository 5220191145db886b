#pragma once
#include "core/base/ULog.h"
#include "core/base/URunResult.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace tolvane {

class TDBObjectFactory;
class TRunLogAppender;
class TSessionObjectFactory;
class TTaskSession;

// The command line of a run without window: name=value parameters, the log file named by
// "logfile" that receives the lines of the logger "cmdline" (info and above), and the action
// the parameters ask for. Every error of the run also goes to stderr, with its line breaks, so
// that a run that fails says why even before its log file exists, and each failure is noted as
// the run's result.
// "--help" or "-h" prints the usage on stdout; a parameter that is not name=value fails the run
// with the usage on stderr. A log file that cannot be written fails the run before it starts.
class TCmdLineProcessor
{
public:
    TCmdLineProcessor(const QStringList &arguments, TSessionObjectFactory *factory,
                      IRunResultSink *resultSink);
    virtual ~TCmdLineProcessor();
    TCmdLineProcessor(const TCmdLineProcessor &) = delete;
    TCmdLineProcessor &operator=(const TCmdLineProcessor &) = delete;

    // True when the action ran (or the usage was asked for); false without parameters, for a
    // parameter that is not name=value, when the logon failed or an error was caught.
    bool Execute();

    // The trimmed value of the first parameter of that name (without regard to case).
    QString ParamValue(const QString &name) const;
    const TStringList &Params() const { return FParams; }
    const QString &LogFileName() const { return FLogFileName; }

protected:
    virtual bool DoExecute();
    // What "--help" prints.
    virtual QString Usage() const;
    // An error line on "cmdline" and on stderr, and the run fails.
    void Fail(const QString &text);
    void Info(const QString &text);
    // The log file's lines are held back until the run knows that the log file is none of the
    // files it reads: false, with the run failed and the log file dropped, when it is one of
    // them. Without files left to check, ReleaseLog writes the held lines.
    bool CheckLogFileIsNoneOf(const QStringList &fileNames, const QString &what);
    void ReleaseLog();

    TSessionObjectFactory *FSessionObjectFactory;
    IRunResultSink *FResultSink;

private:
    // False, with the reason on stderr, for a parameter that is not name=value.
    bool ParamsAreNamed();
    bool AsksForHelp() const;
    // Attaches the log file (holding its lines); false when it cannot be written.
    bool OpenLogs();

    TStringList FParams;
    QString FLogFileName;
    TLogger &FLogger;
    std::unique_ptr<TRunLogAppender> FRunLog;
};

// The command line of a conversion between databases: logs on to the databases, then runs a
// workspace of session files, one session file, or an SQL script.
class TDBConvertCmdLineProcessor : public TCmdLineProcessor
{
public:
    using TCmdLineProcessor::TCmdLineProcessor;

    // Not owned; none for a side without a database.
    void SetDBFactories(TDBObjectFactory *source, TDBObjectFactory *target);

protected:
    bool DoExecute() override;
    QString Usage() const override;

private:
    // The session files a workspace lists, without blank lines.
    static QStringList WorkspaceSessions(const QString &workspace);
    // False, with the reason as an error line, when the file is missing, cannot be read or, for
    // a session or workspace, can be changed by other accounts.
    bool CheckInputFile(const QString &kind, const QString &fileName);
    // Whether a parameter's name asks for the logon from parameters ("database", "server").
    bool LogonFromParams() const;
    // Logs on each side from the parameters, else from the section of the first of the files
    // that has it.
    bool Logon(const QStringList &logonFiles);
    bool LogonSide(TDBObjectFactory &factory, bool fromParams, const QStringList &logonFiles,
                   const QStringList &sections, const QString &missing);
    static bool FileHasSection(const QString &fileName, const QString &section);
    void Logoff();
    // Checks the workspace and its sessions, and runs them, each on its own logon unless
    // logon parameters serve them all; false when it could not start.
    bool RunWorkspace(const QString &workspace);
    void RunSession();
    void RunSqlFile(const QString &fileName, const QString &targetWord);

    QString FSessionFileName;
    TDBObjectFactory *FSourceDBObjectFactory = nullptr;
    TDBObjectFactory *FTargetDBObjectFactory = nullptr;
};

// Runs one session without window, its lines appended to the log file.
class TConvertSessionCmdHandler
{
public:
    explicit TConvertSessionCmdHandler(TSessionObjectFactory &factory) : FFactory(factory) {}
    void Run(TTaskSession &session, const QString &sessionFileName, const QString &logFileName);

private:
    TSessionObjectFactory &FFactory;
};

// Overwrites, in the process's own argument memory, the value of every name=value argument
// whose name holds "password" (in any case, folded as the logon's parameter lookup folds it)
// with "x" characters: any local account can read a
// process's arguments (ps, /proc) for as long as it runs. Called first thing in main, once the
// arguments are copied (TArgumentCopy), before anything slow runs.
void HideArgumentPasswords(int argc, char **argv);

// The process's arguments in memory of the program's own, for the Qt application object, which
// keeps the count and the values for its lifetime: the process's own argument memory loses its
// passwords before the application objects read it.
class TArgumentCopy
{
public:
    TArgumentCopy(int argc, char **argv);
    TArgumentCopy(const TArgumentCopy &) = delete;
    TArgumentCopy &operator=(const TArgumentCopy &) = delete;

    int &Count() { return FCount; }
    // Ended by a null pointer, as the process's.
    char **Values() { return FValues.data(); }

private:
    std::vector<std::string> FTexts;
    std::vector<char *> FValues;
    int FCount;
};

} // namespace tolvane
