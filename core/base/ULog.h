#pragma once
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tolvane {

// Levels of a log line; an appender takes the lines at or above its threshold.
using TLogLevel = std::uint8_t;
constexpr TLogLevel llDebug = 0;
constexpr TLogLevel llInfo = 1;
constexpr TLogLevel llWarn = 2;
constexpr TLogLevel llError = 3;
constexpr TLogLevel llFatal = 4;

// The text with the password of every URL in it removed: "https://ann:secret@host/a" becomes
// "https://ann@host/a". Every logger applies it to its lines.
QString MaskUrlPasswords(const QString &text);

// The text as one entry of a log: its line breaks (CR LF or LF) start continuation lines
// indented by a tab, and every other control character but the tab is escaped as
// EscapeControlChars does, so that no name, statement or message read from outside (a table name
// with a line feed) starts a forged entry. Every logger and WriteLogLine apply it.
QString EscapeLogText(const QString &text);

// The current local time as "yyyy-mm-dd hh:mm:ss:zzz", the colons being the regional time
// separator.
QString LogTimestamp();

// Appends "[" + timestamp + "] " + EscapeLogText(text) and a line feed to the file, in UTF-8, creating the
// file when missing with what the umask leaves of createMode; nothing when the name is empty.
// Opens and closes the file on every call, by the rules of WriteFileBytes (no link followed,
// only the user's own regular file appended to). Raises EInOutError when the file cannot be
// opened or written, EFCreateError when the name breaks one of those rules. A line written later
// than it was logged gives the timestamp of its logging.
void WriteLogLine(const QString &fileName, const QString &text, int createMode = 0666,
                  const QString &timestamp = QString());

// Receives the lines of the loggers it is added to.
class TLogAppender
{
public:
    virtual ~TLogAppender();
    virtual void Append(const QString &text) = 0;
    TLogLevel Level() const { return FLevel; }
    void SetDebugLevel() { FLevel = llDebug; }
    void SetInfoLevel() { FLevel = llInfo; }
    void SetErrorLevel() { FLevel = llError; }

private:
    TLogLevel FLevel = llDebug;
};

// Writes each line to a file with WriteLogLine; an empty file name writes nothing. A private
// log (one that may hold what the program was doing with the user's data) passes 0600 as the
// mode its file is created with.
class TFileLogAppender : public TLogAppender
{
public:
    explicit TFileLogAppender(QString fileName, int createMode = 0666);
    static std::unique_ptr<TFileLogAppender> CreateForFile(const QString &fileName,
                                                           int createMode = 0666);
    void Append(const QString &text) override;
    const QString &FileName() const { return FFileName; }

private:
    QString FFileName;
    int FCreateMode;
};

// Keeps lines in memory, each as timestamp + TAB + text. With a MaxSize above 0 the text is cut
// every 1001st line to its last MaxSize characters, the first six of them replaced by "......".
// The size test joins the whole text, which is why it does not run on every line.
class TMemoryLogAppender : public TLogAppender
{
public:
    void Append(const QString &text) override;
    // The lines, each followed by a line feed.
    QString GetText() const;
    void Clear();
    int MaxSize() const { return FMaxSize; }
    void SetMaxSize(int maxSize) { FMaxSize = maxSize; }

private:
    mutable std::mutex FMutex;
    QStringList FLines;
    int FMaxSize = 0;
    int FLinesSinceSizeTest = 0;
};

// A named logger: passes each line to its appenders, which it does not own. A password in a
// URL never reaches them (MaskUrlPasswords).
class TLogger
{
public:
    void AddAppender(TLogAppender *appender);
    void RemoveAppender(TLogAppender *appender);
    void Log(TLogLevel level, const QString &text);
    void Debug(const QString &text) { Log(llDebug, text); }
    void Info(const QString &text) { Log(llInfo, text); }
    void Error(const QString &text) { Log(llError, text); }
    // "[debug]\t" + text and so on; an unknown level takes the debug prefix.
    static QString FormatMessage(TLogLevel level, const QString &text);

private:
    std::mutex FMutex;
    std::vector<TLogAppender *> FAppenders;
};

// The registry of loggers, made on first use together with the debug memory log on "Global".
class TLog
{
public:
    // The logger of that name (without regard to case), created on first use.
    static TLogger &GetLogger(const QString &name);
    static TLogger &GetGlobalLogger();
};

// The debug memory log on "Global" and the list of markers that records which source files
// already had their facts written to the debug log.
class TDebugHelper
{
public:
    static constexpr int DebugLogMaxSize = 524288;
    static QString GetLogText();
    // Clears the debug memory log and the markers.
    static void ClearLog();
    static void AddMarker(const QString &text);
    static bool HasMarker(const QString &text);
};

// The error memory log on "Global", which exists only while the window runs, and the report
// shown after a run that logged errors.
class TExceptionStat
{
public:
    static constexpr int ErrorLogMaxSize = 1024;
    static void InitErrorLog();
    static void FreeErrorLog();
    static bool HasErrors();
    static void ClearErrors();
    // When the error memory log holds text: shows the exception report with the message, then
    // clears the log.
    static void ReportIfErrors(const QString &message);
    // Installs what shows the exception report; none shows nothing.
    static void SetReportHandler(std::function<void(const QString &message)> handler);
};

} // namespace tolvane
