#include "core/app/UCmdLineProcessor.h"

#include "core/app/UApp.h"
#include "core/app/USessionObjectFactory.h"
#include "core/db/UDBLogon.h"
#include "core/db/UDBObjectFactory.h"
#include "core/db/USqlExecutor.h"
#include "core/model/UTaskSession.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UIniFile.h"
#include "platform/UTextFiles.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString TargetDB = QStringLiteral("TargetDB");
const QString SourceDB = QStringLiteral("SourceDB");

} // namespace

void TStderrLogAppender::Append(const QString &text)
{
    WriteToStderr(text);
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
    for (const auto &appender : FAppenders)
        FLogger.RemoveAppender(appender.get());
}

void TCmdLineProcessor::AddAppender(std::unique_ptr<TLogAppender> appender)
{
    FLogger.AddAppender(appender.get());
    FAppenders.push_back(std::move(appender));
}

bool TCmdLineProcessor::Execute()
{
    if (!ParseParams())
        return false;
    try {
        return DoExecute();
    } catch (const std::exception &error) {
        try {
            Fail(ErrorMessage(error));
        } catch (const std::exception &logError) {
            // The error itself reached stderr before the log file refused it.
            FResultSink->NoteRunResult(ecFailed);
            WriteToStderr(ErrorMessage(logError));
        }
        return false;
    }
}

bool TCmdLineProcessor::ParseParams()
{
    if (FParams.Count() == 0)
        return false;
    FLogFileName = ParamValue(QStringLiteral("logfile"));
    // Errors reach stderr first: a log file that cannot be written must not swallow them.
    AddAppender(std::make_unique<TStderrLogAppender>());
    // Private: the log names the user's files, tables and servers.
    auto fileLog = std::make_unique<TFileLogAppender>(FLogFileName, 0600);
    fileLog->SetInfoLevel();
    AddAppender(std::move(fileLog));
    return true;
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

void TCmdLineProcessor::Fail(const QString &text)
{
    FResultSink->NoteRunResult(ecFailed);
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
    if (!Logon())
        return false;
    const QString workspace = ParamValue(QStringLiteral("workspace"));
    if (!workspace.isEmpty()) {
        RunWorkspace();
        return true;
    }
    if (!FSessionFileName.isEmpty()) {
        RunSession();
        return true;
    }
    for (const char *word : {"source", "dest", "check"}) {
        const QString name = word == QLatin1String("check") ? QStringLiteral("sql")
                                                            : QLatin1String(word) + QStringLiteral("_sql");
        const QString fileName = ParamValue(name);
        if (!fileName.isEmpty()) {
            RunSqlFile(fileName, QLatin1String(word));
            break;
        }
    }
    return true;
}

bool TDBConvertCmdLineProcessor::Logon()
{
    if (!FSourceDBObjectFactory && !FTargetDBObjectFactory)
        return true;
    bool fromParams = false;
    for (int i = 0; i < Params().Count(); ++i) {
        const QString name = Params()[i].section(u'=', 0, 0).toLower();
        fromParams = fromParams || name.contains(QLatin1String("database"))
                     || name.contains(QLatin1String("server"));
    }
    try {
        bool result = true;
        if (FSourceDBObjectFactory) {
            QStringList sections{SourceDB};
            if (FTargetDBObjectFactory == FSourceDBObjectFactory)
                sections.append(TargetDB);
            result = LogonSide(*FSourceDBObjectFactory, fromParams, sections,
                               QStringLiteral("Can not logon Source DB, no cmd params, no ini values."));
            if (!result)
                return false;
        }
        if (FTargetDBObjectFactory && FTargetDBObjectFactory != FSourceDBObjectFactory)
            result = LogonSide(*FTargetDBObjectFactory, fromParams, {TargetDB},
                               QStringLiteral("Can not logon Target DB, no cmd params, no ini values."));
        return result;
    } catch (const std::exception &error) {
        Fail(ErrorMessage(error));
        return false;
    }
}

bool TDBConvertCmdLineProcessor::LogonSide(TDBObjectFactory &factory, bool fromParams,
                                           const QStringList &sections, const QString &missing)
{
    if (fromParams)
        return factory.GetLogon().LogonByCommandLine(Params());
    for (const QString &section : sections)
        if (SessionHasSection(section))
            return factory.GetLogon().LogonByIni(QFileInfo(FSessionFileName).absoluteFilePath(),
                                                 section);
    Fail(missing);
    return false;
}

bool TDBConvertCmdLineProcessor::SessionHasSection(const QString &section) const
{
    if (FSessionFileName.isEmpty() || !QFileInfo(FSessionFileName).isFile())
        return false;
    return TMyIniFile(QFileInfo(FSessionFileName).absoluteFilePath()).SectionExists(section);
}

void TDBConvertCmdLineProcessor::RunWorkspace()
{
    const QString workspace = ParamValue(QStringLiteral("workspace"));
    if (!QFileInfo(workspace).isFile()) {
        Fail(QStringLiteral("workspace file: ") + workspace + QStringLiteral(" not exists."));
        return;
    }
    Info(workspace);
    TStringList lines;
    lines.SetText(LoadTextFile(workspace));
    for (int i = 0; i < lines.Count(); ++i) {
        // A blank line names no session.
        if (lines[i].trimmed().isEmpty())
            continue;
        FSessionFileName = lines[i];
        // One session that cannot be built must not keep the others from running.
        try {
            RunSession();
        } catch (const std::exception &error) {
            Fail(ErrorMessage(error));
        }
    }
}

void TDBConvertCmdLineProcessor::RunSession()
{
    if (!QFileInfo(FSessionFileName).isFile()) {
        Fail(QStringLiteral("session file: ") + FSessionFileName + QStringLiteral(" not exists."));
        return;
    }
    Info(FSessionFileName);
    if (!FSessionObjectFactory || !FSessionObjectFactory->IsSessionFile(FSessionFileName)) {
        Fail(QStringLiteral("invalid session file: ") + FSessionFileName);
        return;
    }
    TConvertSessionCmdHandler(*FSessionObjectFactory).Run(FSessionFileName, LogFileName());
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

void TConvertSessionCmdHandler::Run(const QString &sessionFileName, const QString &logFileName)
{
    auto session = FFactory.NewSession(sessionFileName);
    auto outputer = FFactory.NewOutputer(sessionFileName, logFileName);
    if (auto *logOutputer = dynamic_cast<TLogConvertOutputer *>(outputer.get()))
        logOutputer->OnErrorLine = [](const QString &text) { WriteToStderr(text); };
    auto executor = FFactory.NewExecutor(sessionFileName);
    executor->SetSession(session.get());
    executor->SetOutputer(outputer.get());
    executor->Execute();
}

} // namespace tolvane
