#include "core/base/ULog.h"

#include "platform/UDateTime.h"
#include "platform/UFileIO.h"
#include "platform/UStringList.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvane {

namespace {

// The registry, the debug memory log with its markers and the error memory log. Made on first
// use; the loggers are declared first so that they go last.
struct TLogState
{
    TLogState()
    {
        DebugLog = std::make_unique<TMemoryLogAppender>();
        DebugLog->SetMaxSize(TDebugHelper::DebugLogMaxSize);
        Global = &Find(QStringLiteral("Global"));
        Global->AddAppender(DebugLog.get());
    }

    TLogger &Find(const QString &name)
    {
        for (auto &entry : Loggers)
            if (QString::compare(entry.first, name, Qt::CaseInsensitive) == 0)
                return *entry.second;
        Loggers.emplace_back(name, std::make_unique<TLogger>());
        return *Loggers.back().second;
    }

    std::mutex Mutex;
    std::vector<std::pair<QString, std::unique_ptr<TLogger>>> Loggers;
    TLogger *Global = nullptr;
    std::unique_ptr<TMemoryLogAppender> DebugLog;
    THashedStringList Markers;
    std::unique_ptr<TMemoryLogAppender> ErrorLog;
    std::function<void(const QString &)> ReportHandler;
};

TLogState &State()
{
    static TLogState state;
    return state;
}

} // namespace

QString MaskUrlPasswords(const QString &text)
{
    if (!text.contains(QLatin1String("://")))
        return text;
    // Scheme, "://", user and ":"; the password runs to the last "@" of the authority (a
    // password may hold a raw "@"), which ends at "/", "?", "#" or a blank.
    static const QRegularExpression credentials(
        QStringLiteral(R"(([A-Za-z][A-Za-z0-9+.\-]*://[^\s/?#@:]*):[^\s/?#]*@)"));
    QString masked = text;
    return masked.replace(credentials, QStringLiteral("\\1@"));
}

QString EscapeLogText(const QString &text)
{
    // A message of several lines keeps them, each after the first indented by a tab, so that no
    // line of a message can pass for an entry of its own; a line already indented so (a line
    // the logger wrote to a file as well) keeps its one tab. Tabs part the fields of a line and
    // cannot end one: they stay.
    static const QRegularExpression lineEnd(QStringLiteral("\r?\n\t?"));
    QStringList lines = text.split(lineEnd);
    // A driver's message often ends with its own line break: no empty line after it.
    while (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (QString &line : lines) {
        QStringList fields = line.split(u'\t');
        for (QString &field : fields)
            field = EscapeControlChars(field);
        line = fields.join(u'\t');
    }
    return lines.join(QStringLiteral("\n\t"));
}

QString LogTimestamp()
{
    // The colons are the regional time separator; the hyphens are literal.
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss:zzz"), Now());
}

void WriteLogLine(const QString &fileName, const QString &text, int createMode,
                  const QString &timestamp)
{
    if (fileName.isEmpty())
        return;
    const QString stamp = timestamp.isEmpty() ? LogTimestamp() : timestamp;
    WriteFileBytes(fileName,
                   (u'[' + stamp + QStringLiteral("] ") + EscapeLogText(text) + u'\n').toUtf8(),
                   TFileWrite::Append, createMode);
}

TLogAppender::~TLogAppender() = default;

TFileLogAppender::TFileLogAppender(QString fileName, int createMode)
    : FFileName(std::move(fileName)), FCreateMode(createMode)
{
}

std::unique_ptr<TFileLogAppender> TFileLogAppender::CreateForFile(const QString &fileName,
                                                                  int createMode)
{
    return std::make_unique<TFileLogAppender>(fileName, createMode);
}

void TFileLogAppender::Append(const QString &text)
{
    WriteLogLine(FFileName, text, FCreateMode);
}

void TMemoryLogAppender::Append(const QString &text)
{
    std::lock_guard<std::mutex> guard(FMutex);
    FLines.append(LogTimestamp() + u'\t' + text);
    if (FMaxSize <= 0)
        return;
    if (FLinesSinceSizeTest < 1000) {
        ++FLinesSinceSizeTest;
        return;
    }
    FLinesSinceSizeTest = 0;
    QString whole;
    for (const QString &line : FLines) {
        whole += line;
        whole += u'\n';
    }
    if (whole.size() <= FMaxSize)
        return;
    QString kept = QStringLiteral("......") + whole.right(std::max(0, FMaxSize - 6));
    // Split again only at the line feeds that joined the lines: a CR of a message (a statement
    // text with CR LF) stays where it was, and the kept text is exactly MaxSize characters.
    if (kept.endsWith(u'\n'))
        kept.chop(1);
    FLines = kept.split(u'\n');
}

QString TMemoryLogAppender::GetText() const
{
    std::lock_guard<std::mutex> guard(FMutex);
    QString text;
    for (const QString &line : FLines) {
        text += line;
        text += u'\n';
    }
    return text;
}

void TMemoryLogAppender::Clear()
{
    std::lock_guard<std::mutex> guard(FMutex);
    FLines.clear();
}

void TLogger::AddAppender(TLogAppender *appender)
{
    std::lock_guard<std::mutex> guard(FMutex);
    FAppenders.push_back(appender);
}

void TLogger::RemoveAppender(TLogAppender *appender)
{
    std::lock_guard<std::mutex> guard(FMutex);
    std::erase(FAppenders, appender);
}

void TLogger::Log(TLogLevel level, const QString &text)
{
    std::vector<TLogAppender *> appenders;
    {
        std::lock_guard<std::mutex> guard(FMutex);
        appenders = FAppenders;
    }
    if (appenders.empty())
        return;
    // Session descriptions and download lines name the source URL, which may carry a password.
    const QString line = FormatMessage(level, EscapeLogText(MaskUrlPasswords(text)));
    for (TLogAppender *appender : appenders)
        if (appender->Level() <= level)
            appender->Append(line);
}

QString TLogger::FormatMessage(TLogLevel level, const QString &text)
{
    switch (level) {
    case llInfo:
        return QStringLiteral("[info]\t") + text;
    case llWarn:
        return QStringLiteral("[warn]\t") + text;
    case llError:
        return QStringLiteral("[error]\t") + text;
    case llFatal:
        return QStringLiteral("[fatal]\t") + text;
    default:
        return QStringLiteral("[debug]\t") + text;
    }
}

TLogger &TLog::GetLogger(const QString &name)
{
    TLogState &state = State();
    std::lock_guard<std::mutex> guard(state.Mutex);
    return state.Find(name);
}

TLogger &TLog::GetGlobalLogger()
{
    return *State().Global;
}

QString TDebugHelper::GetLogText()
{
    return State().DebugLog->GetText();
}

void TDebugHelper::ClearLog()
{
    TLogState &state = State();
    state.DebugLog->Clear();
    std::lock_guard<std::mutex> guard(state.Mutex);
    state.Markers.Clear();
}

void TDebugHelper::AddMarker(const QString &text)
{
    TLogState &state = State();
    std::lock_guard<std::mutex> guard(state.Mutex);
    state.Markers.Add(text);
}

bool TDebugHelper::HasMarker(const QString &text)
{
    TLogState &state = State();
    std::lock_guard<std::mutex> guard(state.Mutex);
    return state.Markers.IndexOf(text) >= 0;
}

void TExceptionStat::InitErrorLog()
{
    TLogState &state = State();
    if (state.ErrorLog)
        return;
    state.ErrorLog = std::make_unique<TMemoryLogAppender>();
    state.ErrorLog->SetErrorLevel();
    state.ErrorLog->SetMaxSize(ErrorLogMaxSize);
    state.Global->AddAppender(state.ErrorLog.get());
}

void TExceptionStat::FreeErrorLog()
{
    TLogState &state = State();
    if (!state.ErrorLog)
        return;
    state.Global->RemoveAppender(state.ErrorLog.get());
    state.ErrorLog.reset();
}

bool TExceptionStat::HasErrors()
{
    const TLogState &state = State();
    return state.ErrorLog && !state.ErrorLog->GetText().isEmpty();
}

void TExceptionStat::ClearErrors()
{
    if (TLogState &state = State(); state.ErrorLog)
        state.ErrorLog->Clear();
}

void TExceptionStat::ReportIfErrors(const QString &message)
{
    if (!HasErrors())
        return;
    if (const auto &handler = State().ReportHandler)
        handler(message);
    ClearErrors();
}

void TExceptionStat::SetReportHandler(std::function<void(const QString &)> handler)
{
    State().ReportHandler = std::move(handler);
}

} // namespace tolvane
