#include "core/base/ULog.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFormatSettings.h"

#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

const QString Timestamp = QStringLiteral("\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d:\\d{3}");

// The entries of a log's text: a line indented by a tab continues the entry before it.
QStringList EntriesOf(const QString &text)
{
    QStringList entries;
    for (const QString &line : text.split(u'\n', Qt::SkipEmptyParts)) {
        if (line.startsWith(u'\t') && !entries.isEmpty())
            entries.last() += u'\n' + line;
        else
            entries.append(line);
    }
    return entries;
}

// A memory appender attached to a logger for the length of one test.
class TAttached
{
public:
    TAttached(TLogger &logger, TLogLevel level) : FLogger(logger)
    {
        if (level == llInfo)
            FAppender.SetInfoLevel();
        else if (level == llError)
            FAppender.SetErrorLevel();
        FLogger.AddAppender(&FAppender);
    }
    ~TAttached() { FLogger.RemoveAppender(&FAppender); }
    TMemoryLogAppender &Appender() { return FAppender; }
    QStringList Lines() const { return EntriesOf(FAppender.GetText()); }

private:
    TLogger &FLogger;
    TMemoryLogAppender FAppender;
};

} // namespace

TEST(TLogger, LinesCarryTimestampAndLevelPrefix)
{
    TLogger logger;
    TAttached memory(logger, llDebug);
    const struct { TLogLevel level; const char *prefix; } cases[] = {
        {llDebug, "[debug]"}, {llInfo, "[info]"}, {llWarn, "[warn]"},
        {llError, "[error]"}, {llFatal, "[fatal]"}, {9, "[debug]"}};
    for (const auto &c : cases)
        logger.Log(c.level, QStringLiteral("message ä"));
    const QStringList lines = memory.Lines();
    ASSERT_EQ(lines.size(), 6);
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].prefix);
        const QRegularExpression pattern(u'^' + Timestamp + u'\t'
                                         + QRegularExpression::escape(QString::fromUtf8(cases[i].prefix))
                                         + QStringLiteral("\tmessage ä$"));
        EXPECT_TRUE(pattern.match(lines[static_cast<int>(i)]).hasMatch()) << lines[static_cast<int>(i)].toStdString();
    }
}

// The time in a log line is separated as the user's regional settings separate times; the
// date keeps its hyphens.
TEST(TLogger, TimestampsTakeTheRegionalTimeSeparator)
{
    for (const QChar separator : {u':', u'.'}) {
        TFormatSettings settings = FormatSettings();
        settings.TimeSeparator = separator;
        settings.DateSeparator = u'/';
        const TFormatSettingsOverride regional(settings);
        const QString sep = QRegularExpression::escape(QString(separator));
        const QRegularExpression pattern(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d%1\\d\\d%1\\d\\d%1\\d{3}$")
                                             .arg(sep));
        EXPECT_TRUE(pattern.match(LogTimestamp()).hasMatch()) << LogTimestamp().toStdString();
    }
}

TEST(TLogger, AppendersTakeLinesAtOrAboveTheirThreshold)
{
    TLogger logger;
    TAttached debug(logger, llDebug);
    TAttached info(logger, llInfo);
    TAttached error(logger, llError);
    logger.Info(QStringLiteral("i"));
    EXPECT_EQ(debug.Lines().size(), 1);
    EXPECT_EQ(info.Lines().size(), 1);
    EXPECT_EQ(error.Lines().size(), 0);
    logger.Debug(QStringLiteral("d"));
    logger.Error(QStringLiteral("e"));
    EXPECT_EQ(debug.Lines().size(), 3);
    EXPECT_EQ(info.Lines().size(), 2);
    ASSERT_EQ(error.Lines().size(), 1);
    EXPECT_TRUE(error.Lines()[0].endsWith(QStringLiteral("\t[error]\te")));
}

TEST(TLog, LoggersAreFoundWithoutRegardToCaseAndGlobalFeedsTheDebugLog)
{
    EXPECT_EQ(&TLog::GetLogger(QStringLiteral("GLOBAL")), &TLog::GetGlobalLogger());
    EXPECT_EQ(&TLog::GetLogger(QStringLiteral("CmdLine")), &TLog::GetLogger(QStringLiteral("cmdline")));
    EXPECT_NE(&TLog::GetLogger(QStringLiteral("cmdline")), &TLog::GetGlobalLogger());

    TDebugHelper::ClearLog();
    TLog::GetLogger(QStringLiteral("global")).Debug(QStringLiteral("seen in the debug log"));
    EXPECT_TRUE(TDebugHelper::GetLogText().endsWith(QStringLiteral("\t[debug]\tseen in the debug log\n")));

    TDebugHelper::AddMarker(QStringLiteral("/data/Orders.xml"));
    EXPECT_TRUE(TDebugHelper::HasMarker(QStringLiteral("/DATA/orders.XML")));
    TDebugHelper::ClearLog();
    EXPECT_FALSE(TDebugHelper::HasMarker(QStringLiteral("/data/Orders.xml")));
    EXPECT_EQ(TDebugHelper::GetLogText(), QString());
}

TEST(TMemoryLogAppender, CutsToMaxSizeOnThe1001stLine)
{
    TMemoryLogAppender log;
    log.SetMaxSize(1024);
    // Timestamp (23) + TAB + 76 characters: 100 characters per line.
    const QString text(76, u'x');
    for (int i = 0; i < 1000; ++i)
        log.Append(text);
    EXPECT_EQ(log.GetText().size(), 1000 * 101); // no test before the 1001st line
    log.Append(QStringLiteral("last") + QString(72, u'y'));
    const QString kept = log.GetText();
    EXPECT_EQ(kept.size(), 1024);
    EXPECT_TRUE(kept.startsWith(QStringLiteral("......")));
    EXPECT_TRUE(kept.endsWith(QStringLiteral("\tlast") + QString(72, u'y') + u'\n'));

    // The next test comes 1001 lines later.
    for (int i = 0; i < 1000; ++i)
        log.Append(text);
    EXPECT_GT(log.GetText().size(), 1024);
    log.Append(text);
    EXPECT_EQ(log.GetText().size(), 1024);
}

TEST(TMemoryLogAppender, CutKeepsTheLineBreaksInsideMessages)
{
    TMemoryLogAppender log;
    log.SetMaxSize(1024);
    // A statement text with CR LF, 100 characters a line with the timestamp and TAB.
    const QString statement = QStringLiteral("select 1\r\nfrom t") + QString(60, u'x');
    for (int i = 0; i < 1001; ++i)
        log.Append(statement);
    const QString kept = log.GetText();
    EXPECT_EQ(kept.size(), 1024);
    EXPECT_TRUE(kept.endsWith(u'\t' + statement + u'\n'));
}

TEST(TMemoryLogAppender, MaxSizeZeroNeverCuts)
{
    TMemoryLogAppender log;
    for (int i = 0; i < 2002; ++i)
        log.Append(QStringLiteral("line"));
    EXPECT_EQ(log.GetText().count(u'\n'), 2002);
}

TEST(WriteLogLine, CreatesThenAppendsAndRaisesWhenTheFileCannotBeOpened)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("run.log"));
    WriteLogLine(path, QStringLiteral("first ü"));
    WriteLogLine(path, QStringLiteral("second"));
    WriteLogLine(QString(), QStringLiteral("nowhere"));
    const QString content = QString::fromUtf8(ReadFileBytes(path));
    const QRegularExpression pattern(QStringLiteral("^\\[%1\\] first ü\\n\\[%1\\] second\\n$").arg(Timestamp));
    EXPECT_TRUE(pattern.match(content).hasMatch()) << content.toStdString();

    QFile blocker(dir.filePath(QStringLiteral("blocker")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the folder should be
    blocker.close();
    try {
        WriteLogLine(dir.filePath(QStringLiteral("blocker/run.log")), QStringLiteral("x"));
        FAIL() << "no error";
    } catch (const EInOutError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("I/O error %1").arg(ENOTDIR));
    }
}

TEST(TFileLogAppender, WritesLinesAtItsThreshold)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cmd.log"));
    TLogger logger;
    auto file = TFileLogAppender::CreateForFile(path);
    file->SetInfoLevel();
    logger.AddAppender(file.get());
    logger.Debug(QStringLiteral("hidden"));
    logger.Info(QStringLiteral("shown"));
    logger.RemoveAppender(file.get());
    const QString content = QString::fromUtf8(ReadFileBytes(path));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[%1\\] \\[info\\]\\tshown\\n$").arg(Timestamp))
                    .match(content).hasMatch()) << content.toStdString();

    TFileLogAppender nameless{QString()};
    EXPECT_NO_THROW(nameless.Append(QStringLiteral("nothing")));
}

TEST(TExceptionStat, ReportsOnlyWhenTheErrorLogHoldsErrors)
{
    QStringList reports;
    TExceptionStat::SetReportHandler([&](const QString &message) { reports.append(message); });

    TExceptionStat::ReportIfErrors(QStringLiteral("Convert Has Exception.")); // no error log
    TExceptionStat::InitErrorLog();
    TLog::GetGlobalLogger().Info(QStringLiteral("not an error"));
    TExceptionStat::ReportIfErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_TRUE(reports.isEmpty());

    TLog::GetGlobalLogger().Error(QStringLiteral("row 3 failed"));
    EXPECT_TRUE(TExceptionStat::HasErrors());
    TExceptionStat::ReportIfErrors(QStringLiteral("Convert Has Exception."));
    EXPECT_EQ(reports, QStringList{QStringLiteral("Convert Has Exception.")});
    EXPECT_FALSE(TExceptionStat::HasErrors()); // cleared after the report

    TLog::GetGlobalLogger().Error(QStringLiteral("again"));
    TExceptionStat::FreeErrorLog();
    EXPECT_FALSE(TExceptionStat::HasErrors());
    TExceptionStat::SetReportHandler(nullptr);
}

// Source URLs reach the logs in download lines and session descriptions, and their passwords
// must not: exception.log and the command-line log are files others may read.
TEST(TLogger, UrlPasswordsNeverReachTheLines)
{
    const struct { const char *text, *masked; } cases[] = {
        {"From https://ann:s3cret@host/a.xml", "From https://ann@host/a.xml"},
        {"Source:http://ann:p@ss:w@host:8080/x?y=1 and ftp://bob:x@h", "Source:http://ann@host:8080/x?y=1 and ftp://bob@h"},
        {"http://:s3cret@host/", "http://@host/"},
        {"https://ann@host:443/a:b@c", "https://ann@host:443/a:b@c"},
        {"db2://host:50000/db a:b@c", "db2://host:50000/db a:b@c"},
        {"no url: a:b@c", "no url: a:b@c"}};
    TLogger logger;
    TAttached memory(logger, llDebug);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(MaskUrlPasswords(QString::fromUtf8(c.text)), QString::fromUtf8(c.masked));
        logger.Info(QString::fromUtf8(c.text));
        EXPECT_TRUE(memory.Lines().last().endsWith(QString::fromUtf8(c.masked)));
    }
}

// A message of several lines (a row error with its statement) keeps its lines, but a line break
// from outside (a catalog name with a line feed) never starts a forged entry: the lines after
// the first are indented by a tab, and every other control character but the tab is escaped, in
// the loggers and in log files written directly.
TEST(TLogger, ControlCharactersNeverStartAForgedLine)
{
    const struct { const char *text, *logged; } cases[] = {
        {"Drop table T\n[error]\tforged", "Drop table T\n\t[error]\tforged"},
        {"Write Data Error\r\nCol: A\r\nValue: x", "Write Data Error\n\tCol: A\n\tValue: x"},
        {"T\rX", "T\\x0DX"},
        {"T\xE2\x80\xA8X", "T\\u2028X"},
        {"plain\tfields", "plain\tfields"},
    };
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("run.log"));
    TLogger logger;
    TAttached memory(logger, llDebug);
    QString expectedFile;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        const QString text = QString::fromUtf8(c.text);
        logger.Info(text);
        EXPECT_EQ(memory.Lines().size(), &c - cases + 1);
        EXPECT_TRUE(memory.Lines().last().endsWith(QStringLiteral("[info]\t") + QString::fromUtf8(c.logged)));
        WriteLogLine(file, text);
    }
    QFile written(file);
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Every entry starts a line with its stamp; every other line is a continuation.
    const QStringList entries = EntriesOf(QString::fromUtf8(written.readAll()));
    for (const QString &entry : entries)
        EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\[%1\\] ").arg(Timestamp)).match(entry).hasMatch())
            << entry.toStdString();
    ASSERT_EQ(size_t(entries.size()), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i)
        EXPECT_TRUE(entries[qsizetype(i)].endsWith(QString::fromUtf8(cases[i].logged)))
            << entries[qsizetype(i)].toStdString();
}
