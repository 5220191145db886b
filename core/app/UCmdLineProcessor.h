#pragma once
#include "core/base/ULog.h"
#include "core/base/URunResult.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class TDBObjectFactory;
class TSessionObjectFactory;

// The command line of a run without window: name=value parameters, the log file named by
// "logfile" that receives the lines of the logger "cmdline" (info and above), and the action
// the parameters ask for. Every error line also goes to stderr, so that a run that fails says
// why even before its log file exists, and each failure is noted as the run's result.
class TCmdLineProcessor
{
public:
    TCmdLineProcessor(const QStringList &arguments, TSessionObjectFactory *factory,
                      IRunResultSink *resultSink);
    virtual ~TCmdLineProcessor();
    TCmdLineProcessor(const TCmdLineProcessor &) = delete;
    TCmdLineProcessor &operator=(const TCmdLineProcessor &) = delete;

    // True when the action ran; false without parameters, when the logon failed or an error
    // was caught.
    bool Execute();

    // The trimmed value of the first parameter of that name (without regard to case).
    QString ParamValue(const QString &name) const;
    const TStringList &Params() const { return FParams; }
    const QString &LogFileName() const { return FLogFileName; }

protected:
    virtual bool DoExecute();
    // An error line on "cmdline", and the run fails.
    void Fail(const QString &text);
    void Info(const QString &text);

    TSessionObjectFactory *FSessionObjectFactory;
    IRunResultSink *FResultSink;

private:
    bool ParseParams();
    void AddAppender(std::unique_ptr<TLogAppender> appender);

    TStringList FParams;
    QString FLogFileName;
    TLogger &FLogger;
    std::vector<std::unique_ptr<TLogAppender>> FAppenders;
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

private:
    bool Logon();
    bool LogonSide(TDBObjectFactory &factory, bool fromParams, const QStringList &sections,
                   const QString &missing);
    bool SessionHasSection(const QString &section) const;
    void RunWorkspace();
    void RunSession();
    void RunSqlFile(const QString &fileName, const QString &targetWord);

    QString FSessionFileName;
    TDBObjectFactory *FSourceDBObjectFactory = nullptr;
    TDBObjectFactory *FTargetDBObjectFactory = nullptr;
};

// Runs one session file without window, its lines appended to the log file.
class TConvertSessionCmdHandler
{
public:
    explicit TConvertSessionCmdHandler(TSessionObjectFactory &factory) : FFactory(factory) {}
    void Run(const QString &sessionFileName, const QString &logFileName);

private:
    TSessionObjectFactory &FFactory;
};

// Receives the error lines of the command line and writes them to stderr.
class TStderrLogAppender : public TLogAppender
{
public:
    TStderrLogAppender() { SetErrorLevel(); }
    void Append(const QString &text) override;
};

} // namespace tolvane
