#include "core/app/UCmdLineProcessor.h"

#include "core/app/UApp.h"
#include "core/app/USessionObjectFactory.h"
#include "core/db/logon/UDBLogon.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlExecutor.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UFileIO.h"
#include "platform/UIniFile.h"
#include "platform/UScopeGuard.h"
#include "platform/UTextFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <utility>
#include <vector>

#include <sys/stat.h>

namespace tolvane {

namespace {

const QString TargetDB = QStringLiteral("TargetDB");
const QString SourceDB = QStringLiteral("SourceDB");

// The reason a file cannot be written, as the user reads it; empty when it can.
QString WriteProblem(const QString &fileName)
{
    try {
        TestFileCreatable(fileName);
    } catch (const EInOutError &error) {
        return SystemErrorText(error.ErrorCode());
    } catch (const Exception &error) {
        return error.Message();
    }
    return QString();
}

QString LogFileMessage(const QString &fileName, const QString &reason)
{
    return QStringLiteral("Can not write the log file \"") + EscapeControlChars(fileName)
           + QStringLiteral("\": ") + reason;
}

} // namespace

// The file appender of the run's log. Its lines wait until the run has made sure that the log
// file is none of the files it reads (appended to, a source would be damaged). A file that
// cannot be written is reported once, and then left alone: the error lines still reach stderr.
class TRunLogAppender : public TLogAppender
{
public:
    TRunLogAppender(QString fileName, std::function<void(const QString &)> onFailure)
        : FFileName(std::move(fileName)), FOnFailure(std::move(onFailure))
    {
        SetInfoLevel();
    }
    void Append(const QString &text) override
    {
        if (FState == sHolding)
            FHeld.push_back({LogTimestamp(), text}); // the line keeps the time it was logged
        else if (FState == sWriting)
            Write(text);
    }
    void Release()
    {
        if (FState != sHolding)
            return;
        FState = sWriting;
        const std::vector<THeldLine> held = std::exchange(FHeld, {});
        for (const THeldLine &line : held)
            Write(line.Text, line.Timestamp);
    }
    void Drop()
    {
        FState = sOff;
        FHeld.clear();
    }

private:
    enum TState { sHolding, sWriting, sOff };
    struct THeldLine
    {
        QString Timestamp;
        QString Text;
    };

    void Write(const QString &text, const QString &timestamp = QString())
    {
        if (FState != sWriting)
            return;
        try {
            // Private: the log names the user's files, tables and servers.
            WriteLogLine(FFileName, text, 0600, timestamp);
        } catch (const EInOutError &error) {
            FState = sOff;
            FOnFailure(LogFileMessage(FFileName, SystemErrorText(error.ErrorCode())));
        } catch (const Exception &error) {
            FState = sOff;
            FOnFailure(LogFileMessage(FFileName, error.Message()));
        }
    }

    QString FFileName;
    std::function<void(const QString &)> FOnFailure;
    std::vector<THeldLine> FHeld;
    TState FState = sHolding;
};

void HideArgumentPasswords(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        char *equals = std::strchr(argv[i], '=');
        if (!equals)
            continue;
        // The name as the logon reads it: decoded as the arguments are, and compared the way
        // its parameter lookup compares, with Unicode case folding ("paſsword" is "password").
        const QString name = QString::fromLocal8Bit(argv[i], equals - argv[i]);
        if (name.contains(QLatin1String("password"), Qt::CaseInsensitive))
            std::memset(equals + 1, 'x', std::strlen(equals + 1));
    }
}

TArgumentCopy::TArgumentCopy(int argc, char **argv) : FTexts(argv, argv + argc), FCount(argc)
{
    for (std::string &text : FTexts)
        FValues.push_back(text.data());
    FValues.push_back(nullptr);
}

TCmdLineProcessor::TCmdLineProcessor(const QStringList &arguments,
                                     TSessionObjectFactory *factory, IRunResultSink *resultSink)
    : FSessionObjectFactory(factory), FResultSink(resultSink),
      FLogger(TLog::GetLogger(QStringLiteral("cmdline")))
{
    for (const QString &argument : arguments)
        FParams.Add(argument);
}

TCmdLineProcessor::~TCmdLineProcessor()
{
    if (FRunLog)
        FLogger.RemoveAppender(FRunLog.get());
}

bool TCmdLineProcessor::Execute()
{
    if (FParams.Count() == 0)
        return false;
    if (AsksForHelp()) {
        WriteToStdout(Usage());
        return true;
    }
    if (!ParamsAreNamed() || !OpenLogs())
        return false;
    // Whatever ends the run, the lines still held belong in the log.
    const TScopeExit release([this] { ReleaseLog(); });
    try {
        return DoExecute();
    } catch (const std::exception &error) {
        Fail(ErrorMessage(error));
        return false;
    }
}

bool TCmdLineProcessor::AsksForHelp() const
{
    for (int i = 0; i < FParams.Count(); ++i)
        if (FParams[i] == QLatin1String("--help") || FParams[i] == QLatin1String("-h"))
            return true;
    return false;
}

bool TCmdLineProcessor::ParamsAreNamed()
{
    for (int i = 0; i < FParams.Count(); ++i) {
        if (FParams[i].indexOf(u'=') > 0)
            continue;
        FResultSink->NoteRunResult(ecFailed);
        WriteToStderr(QStringLiteral("Unknown parameter: ") + EscapeControlChars(FParams[i])
                      + QStringLiteral("\n") + Usage());
        return false;
    }
    return true;
}

bool TCmdLineProcessor::OpenLogs()
{
    FLogFileName = ParamValue(QStringLiteral("logfile"));
    if (FLogFileName.isEmpty())
        return true;
    if (const QString problem = WriteProblem(FLogFileName); !problem.isEmpty()) {
        Fail(LogFileMessage(FLogFileName, problem));
        return false;
    }
    FRunLog = std::make_unique<TRunLogAppender>(FLogFileName, [this](const QString &text) {
        FResultSink->NoteRunResult(ecFailed);
        WriteToStderr(text);
    });
    FLogger.AddAppender(FRunLog.get());
    return true;
}

bool TCmdLineProcessor::CheckLogFileIsNoneOf(const QStringList &fileNames, const QString &what)
{
    if (FLogFileName.isEmpty())
        return true;
    for (const QString &fileName : fileNames) {
        if (fileName.isEmpty() || !IsSameFile(FLogFileName, fileName))
            continue;
        if (FRunLog)
            FRunLog->Drop();
        const QString logFileName = std::exchange(FLogFileName, QString()); // nothing writes to it
        Fail(QStringLiteral("The log file \"") + EscapeControlChars(logFileName)
             + QStringLiteral("\" is ") + what + QStringLiteral(" \"")
             + EscapeControlChars(fileName)
             + QStringLiteral("\": the run would write into a file it reads. Name another log "
                              "file."));
        return false;
    }
    return true;
}

void TCmdLineProcessor::ReleaseLog()
{
    if (FRunLog)
        FRunLog->Release();
}

QString TCmdLineProcessor::ParamValue(const QString &name) const
{
    for (int i = 0; i < FParams.Count(); ++i) {
        const QString &item = FParams[i];
        const int equals = item.indexOf(u'=');
        const QString itemName = equals < 0 ? item : item.left(equals);
        if (itemName.compare(name, Qt::CaseInsensitive) == 0)
            return equals < 0 ? QString() : item.mid(equals + 1).trimmed();
    }
    return QString();
}

bool TCmdLineProcessor::DoExecute()
{
    return false;
}

QString TCmdLineProcessor::Usage() const
{
    return QStringLiteral("Parameters: name=value ...");
}

void TCmdLineProcessor::Fail(const QString &text)
{
    FResultSink->NoteRunResult(ecFailed);
    // Stderr first, with the text's own line breaks (the log keeps each error on one line): a
    // log file that cannot be written must not swallow the error.
    WriteToStderr(text);
    FLogger.Error(text);
}

void TCmdLineProcessor::Info(const QString &text)
{
    FLogger.Info(text);
}

void TDBConvertCmdLineProcessor::SetDBFactories(TDBObjectFactory *source, TDBObjectFactory *target)
{
    FSourceDBObjectFactory = source;
    FTargetDBObjectFactory = target;
}

bool TDBConvertCmdLineProcessor::DoExecute()
{
    FSessionFileName = ParamValue(QStringLiteral("session"));
    const QString workspace = ParamValue(QStringLiteral("workspace"));
    // The files are checked before the logon: a run that cannot start needs no database, and
    // a log file that is one of them is refused before a line is written to it.
    if (!FSessionFileName.isEmpty() && !CheckInputFile(QStringLiteral("session"), FSessionFileName))
        return false;
    if (!workspace.isEmpty())
        return RunWorkspace(workspace);
    if (!CheckLogFileIsNoneOf({FSessionFileName}, QStringLiteral("the session file")))
        return false;
    if (!FSessionFileName.isEmpty()) {
        if (!Logon({FSessionFileName}))
            return false;
        RunSession();
        return true;
    }
    for (const char *word : {"source", "dest", "check"}) {
        const QString name = word == QLatin1String("check") ? QStringLiteral("sql")
                                                            : QLatin1String(word) + QStringLiteral("_sql");
        const QString fileName = ParamValue(name);
        if (fileName.isEmpty())
            continue;
        if (!CheckInputFile(QStringLiteral("sql"), fileName)
            || !CheckLogFileIsNoneOf({fileName}, QStringLiteral("the SQL file")))
            return false;
        ReleaseLog();
        if (!Logon({}))
            return false;
        RunSqlFile(fileName, QLatin1String(word));
        return true;
    }
    ReleaseLog();
    return Logon({});
}

QString TDBConvertCmdLineProcessor::Usage() const
{
    return QStringLiteral(
        "Usage: tolvane2 session=<file>.xif [logfile=<file>] [logon]\n"
        "       tolvane2 workspace=<file> [session=<file>.xif] [logfile=<file>] [logon]\n"
        "       tolvane2 sql=<file> [logfile=<file>] [logon]\n"
        "Replays a saved import session, each session file listed (one a line) in a workspace\n"
        "file, or an SQL script on the target database. The logon comes from the parameters\n"
        "  db2_server=<database> db2_hostname=<host> db2_port=<port> db2_username=<user>\n"
        "  db2_password=<password>\n"
        "when they are given, else from each session file's own logon (a workspace's session\n"
        "without one uses that of session=). Any local account can see parameters while the\n"
        "program runs: the session file, which only you can read, is the safer place for the\n"
        "password.\n"
        "logfile= receives the run's log; every error is also printed on stderr, and rejected\n"
        "rows go to the bad file beside the source.\n"
        "Exit code: 0 success, 2 completed with rejected rows, 1 failed.\n"
        "Without parameters the workbench window opens.");
}

QStringList TDBConvertCmdLineProcessor::WorkspaceSessions(const QString &workspace)
{
    TStringList lines;
    lines.SetText(LoadTextFile(workspace));
    QStringList sessions;
    for (int i = 0; i < lines.Count(); ++i)
        if (!lines[i].trimmed().isEmpty()) // a blank line names no session
            sessions.append(lines[i]);
    return sessions;
}

bool TDBConvertCmdLineProcessor::CheckInputFile(const QString &kind, const QString &fileName)
{
    const QString name = kind + QStringLiteral(" file: ") + EscapeControlChars(fileName);
    // The system would read the name only up to the NUL, which names another file.
    if (fileName.contains(QChar(u'\0'))) {
        Fail(name + QStringLiteral(" can not be read: the name holds a NUL character."));
        return false;
    }
    const QFileInfo info(fileName);
    if (!info.exists()) {
        Fail(name + QStringLiteral(" not exists."));
        return false;
    }
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly)) {
        Fail(name + QStringLiteral(" can not be read: ")
             + (info.isFile() ? file.errorString() : QStringLiteral("it is not a regular file.")));
        return false;
    }
    // What a session or workspace file says runs as this user (its logon, the files it writes):
    // one that another account could have changed is refused, like such a configuration file.
    if (kind != QLatin1String("sql") && !IsTrustedFile(fileName)) {
        Fail(name + QStringLiteral(" is refused: other accounts can change it. It must be a "
                                   "file (not a link) of your own that only you can write, in "
                                   "a folder only you can write."));
        return false;
    }
    return true;
}

bool TDBConvertCmdLineProcessor::LogonFromParams() const
{
    for (int i = 0; i < Params().Count(); ++i) {
        const QString name = Params()[i].section(u'=', 0, 0).toLower();
        if (name.contains(QLatin1String("database")) || name.contains(QLatin1String("server")))
            return true;
    }
    return false;
}

bool TDBConvertCmdLineProcessor::Logon(const QStringList &logonFiles)
{
    if (!FSourceDBObjectFactory && !FTargetDBObjectFactory)
        return true;
    const bool fromParams = LogonFromParams();
    try {
        bool result = true;
        if (FSourceDBObjectFactory) {
            QStringList sections{SourceDB};
            if (FTargetDBObjectFactory == FSourceDBObjectFactory)
                sections.append(TargetDB);
            result = LogonSide(*FSourceDBObjectFactory, fromParams, logonFiles, sections,
                               QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
            if (!result)
                return false;
        }
        if (FTargetDBObjectFactory && FTargetDBObjectFactory != FSourceDBObjectFactory)
            result = LogonSide(*FTargetDBObjectFactory, fromParams, logonFiles, {TargetDB},
                               QStringLiteral("Can not logon Target DB, no cmd params, no ini values."));
        return result;
    } catch (const std::exception &error) {
        Fail(ErrorMessage(error));
        return false;
    }
}

bool TDBConvertCmdLineProcessor::LogonSide(TDBObjectFactory &factory, bool fromParams,
                                           const QStringList &logonFiles,
                                           const QStringList &sections, const QString &missing)
{
    if (fromParams)
        return factory.GetLogon().LogonByCommandLine(Params());
    for (const QString &fileName : logonFiles)
        for (const QString &section : sections)
            if (FileHasSection(fileName, section))
                return factory.GetLogon().LogonByIni(QFileInfo(fileName).absoluteFilePath(),
                                                     section);
    Fail(missing);
    return false;
}

bool TDBConvertCmdLineProcessor::FileHasSection(const QString &fileName, const QString &section)
{
    if (fileName.isEmpty() || !QFileInfo(fileName).isFile())
        return false;
    return TMyIniFile(QFileInfo(fileName).absoluteFilePath()).SectionExists(section);
}

void TDBConvertCmdLineProcessor::Logoff()
{
    for (TDBObjectFactory *factory : {FSourceDBObjectFactory, FTargetDBObjectFactory})
        if (factory)
            factory->GetLogon().Logoff();
}

bool TDBConvertCmdLineProcessor::RunWorkspace(const QString &workspace)
{
    if (!CheckInputFile(QStringLiteral("workspace"), workspace))
        return false;
    QStringList sessions;
    for (const QString &session : WorkspaceSessions(workspace))
        // One session that cannot be read must not keep the others from running.
        if (CheckInputFile(QStringLiteral("session"), session))
            sessions.append(session);
    if (!CheckLogFileIsNoneOf({workspace}, QStringLiteral("the workspace"))
        || !CheckLogFileIsNoneOf(sessions + QStringList{FSessionFileName},
                                 QStringLiteral("the session file")))
        return false;
    // Every session's source files too, before a line is written: checked only when its turn
    // came, a later session's file would already hold the earlier sessions' lines.
    for (const QString &session : sessions) {
        // A file the run refuses by its name is not read here either.
        if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(session)
            || !MayHoldSession(session))
            continue;
        QStringList sources;
        try {
            sources = FSessionObjectFactory->SourceFileNamesOf(session);
        } catch (const std::exception &) {
            continue; // the session's own run reports what keeps it from being read
        }
        if (!CheckLogFileIsNoneOf(sources, QStringLiteral("the source file")))
            return false;
    }
    if (sessions.isEmpty())
        return true; // each failure is reported
    // Logon parameters serve every session. Without them each session logs on as its own file
    // says, so that none runs into a database it does not name; the "session" parameter's file
    // serves those that name none.
    const bool fromParams = LogonFromParams();
    if (fromParams && !Logon({}))
        return false;
    Info(workspace);
    const QString logonFile = FSessionFileName;
    for (const QString &session : sessions) {
        FSessionFileName = session;
        // One session that cannot log on or be built must not keep the others from running.
        try {
            if (!fromParams) {
                Logoff();
                if (!Logon({session, logonFile})) {
                    Fail(QStringLiteral("session file: ") + EscapeControlChars(session)
                         + QStringLiteral(" not run: its logon failed."));
                    continue;
                }
            }
            RunSession();
        } catch (const std::exception &error) {
            Fail(ErrorMessage(error));
        }
    }
    return true;
}

void TDBConvertCmdLineProcessor::RunSession()
{
    Info(FSessionFileName);
    if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(FSessionFileName)) {
        Fail(QStringLiteral("invalid session file: ") + FSessionFileName);
        return;
    }
    // What is no session file (far too large, or no settings in a session's section) is not
    // read as one; the workspace's check of the log file passes over the same files.
    if (!MayHoldSession(FSessionFileName)) {
        Fail(NotSessionFileText(EscapeControlChars(FSessionFileName)));
        return;
    }
    // A file that holds only a logon (written for a batch before its session was saved) has no
    // import to run: read as one, it would name no source file.
    if (GetSessionSectionName(FSessionFileName).isEmpty()) {
        Fail(QStringLiteral("session file: ") + EscapeControlChars(FSessionFileName)
             + QStringLiteral(" holds no import: save a session into it from the workbench."));
        return;
    }
    const std::unique_ptr<TTaskSession> session =
        FSessionObjectFactory->NewSession(FSessionFileName);
    const auto *convertSession = dynamic_cast<const TConvertSession *>(session.get());
    if (convertSession
        && !CheckLogFileIsNoneOf(convertSession->SourceFileNames(),
                                 QStringLiteral("the source file")))
        return;
    ReleaseLog();
    TConvertSessionCmdHandler(*FSessionObjectFactory)
        .Run(*session, FSessionFileName, LogFileName());
}

void TDBConvertCmdLineProcessor::RunSqlFile(const QString &fileName, const QString &targetWord)
{
    TDBObjectFactory *factory = nullptr;
    if (targetWord == QLatin1String("source"))
        factory = FSourceDBObjectFactory;
    else if (targetWord == QLatin1String("dest"))
        factory = FTargetDBObjectFactory;
    else
        factory = FSourceDBObjectFactory ? FSourceDBObjectFactory : FTargetDBObjectFactory;
    if (!factory) {
        Fail(QStringLiteral("can not execute sql file, check your parameter "
                            "sql/source_sql/dest_sql."));
        return;
    }
    Info(QStringLiteral("start execute sql."));
    try {
        const QString text = LoadTextFile(fileName);
        Info(text);
        factory->GetSqlExecutor().ExecuteSql(text);
    } catch (const std::exception &error) {
        Fail(QStringLiteral("exception: ") + ErrorMessage(error));
    }
    Info(QStringLiteral("end execute sql."));
}

void TConvertSessionCmdHandler::Run(TTaskSession &session, const QString &sessionFileName,
                                    const QString &logFileName)
{
    auto outputer = FFactory.NewOutputer(sessionFileName, logFileName);
    if (auto *logOutputer = dynamic_cast<TLogConvertOutputer *>(outputer.get()))
        logOutputer->OnErrorLine = [](const QString &text) { WriteToStderr(text); };
    auto executor = FFactory.NewExecutor(sessionFileName);
    executor->SetSession(&session);
    executor->SetOutputer(outputer.get());
    executor->Execute();
}

} // namespace tolvane
