#include "core/run/USessionExecutor.h"

#include "RunTestFakes.h"
#include "core/base/ULog.h"
#include "core/model/UConvertItem.h"
#include "core/run/UGridDataConverter.h"
#include "core/run/UOutputer.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UFormatSettings.h"

#include <QDir>
#include <QFile>
#include <QStringPrinter.h>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cerrno>
#include <vector>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TRecordingSink : public IRunResultSink
{
public:
    void NoteRunResult(TExitCode code) override { Noted.push_back(code); }
    // The worst outcome noted, as the program's exit code reports it.
    TExitCode Worst() const
    {
        TExitCode worst = ecSuccess;
        for (TExitCode code : Noted)
            if (code == ecFailed || (code == ecPartly && worst == ecSuccess))
                worst = code;
        return worst;
    }
    std::vector<TExitCode> Noted;
};

// Records of three columns a, b, c: "i", "xi", "yi".
QByteArray RecordsXml(int count)
{
    QByteArray xml = "<?xml version=\"1.0\"?>\n<r>\n";
    for (int i = 1; i <= count; ++i) {
        const QByteArray n = QByteArray::number(i);
        xml += "<rec><a>" + n + "</a><b>x" + n + "</b><c>y" + n + "</c></rec>\n";
    }
    return xml + "</r>\n";
}

// The run page's table of items, as calls.
class TRecordingBatchOutputer : public TBatchOutputer
{
public:
    void BeginItem(const QString &itemName) override { Calls.append(QStringLiteral("BeginItem ") + QFileInfo(itemName).fileName()); }
    void SetStatus(const QString &statusText) override { Calls.append(QStringLiteral("SetStatus ") + statusText); }
    void SetRows(qint64 count) override { Calls.append(QStringLiteral("SetRows ") + QString::number(count)); }
    void SetDestName(const QString &) override {}
    void Reset() override {}
    void SetItemCount(int) override {}
    void Finish(qint64 totalRecords) override { Total = totalRecords; }
    void ShowNotice(const QString &) override {}
    QStringList Calls;
    qint64 Total = -1;
};

class SessionExecutorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TDebugHelper::ClearLog();
        // Where the command line sends the lines a scheduler must see: stderr.
        FOutputer.OnErrorLine = [this](const QString &text) { FStderr.append(text); };
    }

    QString WriteXml(const QString &name, const QByteArray &content)
    {
        const QString path = FDir.filePath(name);
        QDir().mkpath(QFileInfo(path).path());
        // Written in place: a temporary name beside it would not fit beside a long name.
        WriteFileBytes(path, content, TFileWrite::Replace);
        return path;
    }
    // One file into the recording destination.
    std::unique_ptr<TConvertSession> NewSession(const QByteArray &xml,
                                                const QString &fileName = QStringLiteral("in.xml"))
    {
        auto session = NewSessionOf(QStringLiteral("XmlToTable"));
        auto &source = dynamic_cast<TXmlSourceOptions &>(session->SourceSetOptions().SourceOptions());
        source.SetSourceFile(WriteXml(fileName, xml));
        source.SetDataItem(QStringLiteral("<r>|<rec>"));
        return session;
    }
    // The files of the folder "set" into the recording destination.
    std::unique_ptr<TConvertSession> NewSetSession(const std::vector<QByteArray> &files)
    {
        for (size_t i = 0; i < files.size(); ++i)
            WriteXml(QStringLiteral("set/f%1.xml").arg(i + 1), files[i]);
        auto session = NewSessionOf(QStringLiteral("XmlSetToTable"));
        auto &set = dynamic_cast<TNItemSourceSetOptions &>(session->SourceSetOptions());
        auto &choice = dynamic_cast<TFolderChoiceOptions &>(set.ChoiceOptions());
        choice.SetDataFolder(FDir.filePath(QStringLiteral("set")));
        choice.SetFilter(QStringLiteral("*.xml"));
        choice.Refresh();
        dynamic_cast<TXmlSourceOptions &>(set.SourceOptions()).SetDataItem(QStringLiteral("<r>|<rec>"));
        return session;
    }
    std::unique_ptr<TConvertSession> NewSessionOf(const QString &convertType)
    {
        auto session = FFactory.NewSessionByType(TConvertTypeOptions::CreateFromType(convertType));
        session->SetSessionContext(TSessionContext{false, &FSink});
        return session;
    }
    static TRecordingWriter &Writer(TConvertSession &session)
    {
        return dynamic_cast<TRecordingDestOptions &>(session.DestSetOptions().DestOptions()).Writer;
    }
    bool Run(TConvertSession &session)
    {
        FExecutor.SetSession(&session);
        FExecutor.SetOutputer(&FOutputer);
        return FExecutor.Execute();
    }
    bool HasLine(const QString &line) const { return FOutputer.Lines.contains(line); }
    bool HasLineStartingWith(const QString &start) const
    {
        for (const QString &line : FOutputer.Lines)
            if (line.startsWith(start))
                return true;
        return false;
    }

    QTemporaryDir FDir;
    TRunFactory FFactory;
    TRecordingSink FSink;
    TLinesOutputer FOutputer;
    QStringList FStderr;
    TConvertSessionExecutor FExecutor;
};

TEST_F(SessionExecutorTest, AnItemMovesEveryRowAndReportsItsTotals)
{
    auto session = NewSession(RecordsXml(3));
    EXPECT_TRUE(Run(*session));
    TRecordingWriter &writer = Writer(*session);
    EXPECT_EQ(writer.Committed, QStringList({"1|x1|y1", "2|x2|y2", "3|x3|y3"}));
    EXPECT_EQ(writer.Calls, QStringList({"BeforeWork", "AfterWork"}));
    // A single file resolves its "auto detect" date formats from its sample as a set does.
    EXPECT_EQ(writer.SampleReads, QList<int>({3}));
    EXPECT_EQ(FOutputer.Lines.first(), QStringLiteral("Start Convert"));
    EXPECT_TRUE(HasLine(QStringLiteral("To Test: rows")));
    EXPECT_TRUE(HasLineStartingWith(QStringLiteral("3 records    Elapsed: 00:00:0")));
    EXPECT_EQ(FOutputer.Lines.mid(FOutputer.Lines.size() - 2),
              QStringList({"Total Convert Records: 3", "End Convert"}));
    EXPECT_TRUE(FOutputer.Errors.isEmpty());
    EXPECT_EQ(FSink.Worst(), ecSuccess);
    EXPECT_FALSE(QFile::exists(FDir.filePath(QStringLiteral("in_bad.txt"))));
}

// A source given by URL is downloaded when the run starts, not before: the run reads what the
// download brought. A failed download fails the run before any row is written.
TEST_F(SessionExecutorTest, ARunDownloadsItsUrlSourceFirst)
{
    auto session = NewSession(RecordsXml(1));
    auto &source =
        dynamic_cast<TStandInXmlSourceOptions &>(session->SourceSetOptions().SourceOptions());
    source.SetSourceUrl(QStringLiteral("https://example.org/in.xml"));
    QStringList downloads;
    source.OnDownload = [&](const QString &url, const QString &fileName) {
        downloads << url + QStringLiteral(" -> ") + fileName;
        WriteFileAtomic(fileName, RecordsXml(2));
    };
    EXPECT_TRUE(Run(*session));
    EXPECT_EQ(downloads, QStringList{QStringLiteral("https://example.org/in.xml -> ")
                                     + source.GetSourceFile()});
    EXPECT_EQ(Writer(*session).Committed, QStringList({"1|x1|y1", "2|x2|y2"}));

    auto failing = NewSession(RecordsXml(1));
    auto &failingSource =
        dynamic_cast<TStandInXmlSourceOptions &>(failing->SourceSetOptions().SourceOptions());
    failingSource.SetSourceUrl(QStringLiteral("https://example.org/in.xml"));
    failingSource.OnDownload = [](const QString &, const QString &) {
        throw Exception(QStringLiteral("Host not found"));
    };
    FOutputer.Errors.clear();
    EXPECT_FALSE(Run(*failing));
    EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("Download exception: Host not found")))
        << FOutputer.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(Writer(*failing).Committed.isEmpty());
    EXPECT_EQ(FSink.Worst(), ecFailed);
}

// Every row fails its write: with no limit all rows are tried; with a limit of 3 the fourth
// failure is the last row tried. The rows go to the bad file, the item ends "Partly".
TEST_F(SessionExecutorTest, RejectedRowsGoToTheBadFileUntilTheErrorLimit)
{
    const struct
    {
        int errorsToAllow, rows, tried;
        const char *breakText;
        int noticeIndex; // the record the run stands on when the item ends
    } cases[] = {{0, 25, 25, "", 25}, {3, 10, 4, "Maxinum error count (3) exceeded. ", 5}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.errorsToAllow);
        TDebugHelper::ClearLog();
        FOutputer.Lines.clear();
        FOutputer.Errors.clear();
        FSink.Noted.clear();
        auto session = NewSession(RecordsXml(c.rows));
        session->MiscOptions().ErrorsToAllow = c.errorsToAllow;
        Writer(*session).FailWrite = true;
        EXPECT_TRUE(Run(*session));
        EXPECT_EQ(Writer(*session).RowsBegun, c.tried);
        EXPECT_EQ(FSink.Worst(), ecPartly);
        EXPECT_EQ(FExecutor.Converter().Status().ErrorCount, c.tried);
        EXPECT_EQ(FOutputer.Errors.contains(QString::fromUtf8(c.breakText)), *c.breakText != 0);
        EXPECT_TRUE(FOutputer.Errors.contains(
            QStringLiteral("Write Data Error, at:  Row 1\r\nCol: 0  Value: 1  Length: 1\r\n"
                           "Col: 1  Value: x1  Length: 2\r\nCol: 2  Value: y1  Length: 2\r\n"
                           "\r\nrow refused")));
        const QString badFile = FDir.filePath(QStringLiteral("in_bad.txt"));
        EXPECT_TRUE(FOutputer.Errors.contains(
            QStringLiteral("On record index %1, Please see the Bad File: %2.").arg(c.noticeIndex).arg(badFile)))
            << FOutputer.Errors.join(u'|').toStdString();
        const QString bad = DecodeText(ReadFileBytes(badFile));
        EXPECT_EQ(bad.count(u'\n'), c.tried + 1); // the header and each rejected row
        EXPECT_TRUE(HasLineStartingWith(QStringLiteral("0 records    Elapsed: ")));
    }
    // The details of failed writes are logged for the first 20 only, then once that 20 passed.
    const QString log = TDebugHelper::GetLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("DataWriter.Write  Row 4: row refused")));
    TDebugHelper::ClearLog();
    auto session = NewSession(RecordsXml(25));
    Writer(*session).FailWrite = true;
    Run(*session);
    const QString all = TDebugHelper::GetLogText();
    EXPECT_TRUE(all.contains(QStringLiteral("DataWriter.Write  Row 20: row refused")));
    EXPECT_FALSE(all.contains(QStringLiteral("DataWriter.Write  Row 21: ")));
    EXPECT_EQ(all.count(QStringLiteral("DataWriter.Write Error Count>20")), 1);
}

TEST_F(SessionExecutorTest, AValueTheWriterRefusesNamesItsColumn)
{
    auto session = NewSession(RecordsXml(3));
    Writer(*session).FailingValue = QStringLiteral("x2");
    Run(*session);
    EXPECT_EQ(Writer(*session).Committed, QStringList({"1|x1|y1", "3|x3|y3"}));
    EXPECT_TRUE(FOutputer.Errors.contains(
        QStringLiteral("Set Value Error, at  Row 2, Col: 1 [b], Value: x2\r\nbad value x2")));
    // The bad-file notice names the record the item ended on.
    EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("On record index 3, Please see the Bad "
                                                         "File: %1.")
                                              .arg(FDir.filePath(QStringLiteral("in_bad.txt")))))
        << FOutputer.Errors.join(u'|').toStdString();
    EXPECT_EQ(FSink.Worst(), ecPartly);
}

// A line break inside a refused value is shown as \n: the value cannot start a line of the
// run's log or of stderr that looks like the program's own.
TEST_F(SessionExecutorTest, ALineBreakInARefusedValueStaysInsideItsLine)
{
    auto session = NewSession("<?xml version=\"1.0\"?>\n<r><rec><a>1</a><b>x&#10;forged</b>"
                              "<c>y</c></rec><rec><a>2</a><b>z</b><c>y</c></rec></r>\n");
    Writer(*session).FailingValue = QStringLiteral("x\nforged");
    Run(*session);
    EXPECT_TRUE(FOutputer.Errors.contains(
        QStringLiteral("Set Value Error, at  Row 1, Col: 1 [b], Value: x\\nforged\r\nbad value "
                       "x\nforged")))
        << FOutputer.Errors.join(u'|').toStdString();
}

// A refused value of a megabyte is shown cut to a few KB in the report and the log, whether the
// value or the row is refused (both errors quote it); the bad file keeps it whole.
TEST_F(SessionExecutorTest, AHugeRefusedValueIsShownCutAndKeptWholeInTheBadFile)
{
    const QString huge(1000000, u'v');
    const struct
    {
        const char *name;
        bool failValue;
    } cases[] = {{"value refused", true}, {"row refused", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TDebugHelper::ClearLog();
        FOutputer.Errors.clear();
        auto session = NewSession("<?xml version=\"1.0\"?>\n<r><rec><a>1</a><b>" + huge.toUtf8()
                                  + "</b><c>y</c></rec></r>\n");
        if (c.failValue)
            Writer(*session).FailingValue = huge;
        else
            Writer(*session).FailWrite = true;
        Run(*session);
        ASSERT_FALSE(FOutputer.Errors.isEmpty());
        const QString shown = huge.first(MaxShownChars) + QStringLiteral("... (1000000 characters)");
        EXPECT_TRUE(FOutputer.Errors.join(u'|').contains(shown));
        for (const QString &error : FOutputer.Errors)
            EXPECT_LT(error.size(), 3 * MaxShownChars) << error.left(200).toStdString();
        // The file's preview at the reader's opening has a bound of its own.
        // A line indented by a tab continues the entry above it.
        QStringList entries;
        for (const QString &line : TDebugHelper::GetLogText().split(u'\n'))
            if (line.startsWith(u'\t') && !entries.isEmpty())
                entries.last() += line;
            else
                entries.append(line);
        for (const QString &entry : entries)
            if (!entry.contains(QLatin1String("<?xml")))
                EXPECT_LT(entry.size(), 3 * MaxShownChars) << entry.left(200).toStdString();
        const QString bad =
            DecodeText(ReadFileBytes(FDir.filePath(QStringLiteral("in_bad.txt"))));
        EXPECT_TRUE(bad.contains(huge));
    }
}

// A file whose tree would pass the memory limit of config.ini fails its item before any row
// is begun, and the item's error names the file, its size and the setting.
TEST_F(SessionExecutorTest, AFileOverTheMemoryLimitFailsBeforeAnyRow)
{
    const QString config = AppDataFolder() + QStringLiteral("/config.ini");
    ASSERT_FALSE(QFile::exists(config));
    const auto removeConfig = qScopeGuard([&] { QFile::remove(config); });
    WriteFileAtomic(config, "[Xml]\nMaxDocumentMemoryMB=1\n");
    const QByteArray xml = RecordsXml(30000);
    auto session = NewSession(xml, QStringLiteral("big.xml"));
    Run(*session);
    EXPECT_EQ(Writer(*session).RowsBegun, 0);
    EXPECT_TRUE(Writer(*session).Committed.isEmpty());
    EXPECT_EQ(FSink.Worst(), ecFailed);
    const QString message = QStringLiteral("File \"%1\" (%2 bytes) needs more memory than the 1 MB")
                                .arg(FDir.filePath(QStringLiteral("big.xml")))
                                .arg(xml.size());
    EXPECT_TRUE(FOutputer.Errors.join(u'|').contains(message))
        << FOutputer.Errors.join(u'|').toStdString();
    EXPECT_TRUE(FOutputer.Errors.join(u'|').contains(
        QStringLiteral("(MaxDocumentMemoryMB in the section [Xml] of config.ini)")));
}

// However the item ends, what was written is committed and the item fails.
TEST_F(SessionExecutorTest, AFailingCommitOrAnEscapedErrorFailsTheItem)
{
    const struct
    {
        const char *name;
        std::function<void(TRecordingWriter &)> arrange;
        QStringList committed;
        const char *message, *summary;
    } cases[] = {
        {"final commit", [](TRecordingWriter &w) { w.FailAfterWork = true; }, {},
         "commit failed: connection lost", "3 records"},
        // A writer that tells the rows its failed final commit took: none is counted.
        {"final commit that tells its rows", [](TRecordingWriter &w) { w.LoseAtFinalCommit = true; },
         {}, "final commit failed", "0 records"},
        {"row loop ends",
         [](TRecordingWriter &w) {
             w.OnBeginRecord = [](int row) {
                 if (row == 3)
                     throw Exception(QStringLiteral("connection lost"));
             };
         },
         {"1|x1|y1", "2|x2|y2"}, "connection lost", "2 records"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FOutputer.Lines.clear();
        FOutputer.Errors.clear();
        FSink.Noted.clear();
        auto session = NewSession(RecordsXml(3));
        c.arrange(Writer(*session));
        EXPECT_TRUE(Run(*session));
        EXPECT_EQ(Writer(*session).Calls, QStringList({"BeforeWork", "AfterWork"}));
        EXPECT_EQ(Writer(*session).Committed, c.committed);
        EXPECT_EQ(FSink.Worst(), ecFailed);
        EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("Convert Failed")));
        EXPECT_TRUE(FOutputer.Errors.contains(QString::fromUtf8(c.message)));
        EXPECT_TRUE(HasLineStartingWith(QString::fromUtf8(c.summary) + QStringLiteral("    Elapsed")));
    }
}

// The destination goes away at the 7th row, after a rejected 2nd row and with a commit every 4
// written rows: the item ends there and fails, the bad file holds only the rejected row, and
// only the 4 committed rows are counted.
TEST_F(SessionExecutorTest, ALostConnectionEndsTheItemAtOnce)
{
    auto session = NewSession(RecordsXml(50));
    TRecordingWriter &writer = Writer(*session);
    writer.FailingRows = {2};
    writer.CommitEvery = 4;
    writer.LoseConnectionAt = 7;
    EXPECT_TRUE(Run(*session));
    EXPECT_EQ(writer.RowsBegun, 7);
    EXPECT_EQ(writer.Committed, QStringList({"1|x1|y1", "3|x3|y3", "4|x4|y4", "5|x5|y5"}));
    EXPECT_EQ(FSink.Worst(), ecFailed);
    EXPECT_EQ(FExecutor.Converter().Status().ErrorCount, 1);
    EXPECT_EQ(FOutputer.Errors.count(QStringLiteral("connection gone")), 1);
    EXPECT_TRUE(HasLineStartingWith(QStringLiteral("4 records    Elapsed: ")));
    EXPECT_TRUE(HasLine(QStringLiteral("Total Convert Records: 4")));
    const QString bad = DecodeText(ReadFileBytes(FDir.filePath(QStringLiteral("in_bad.txt"))));
    EXPECT_EQ(bad.count(u'\n'), 2); // the header and the rejected row
}

// Rejected rows whose bad file can be written nowhere (its name is too long for the file
// system, beside the source and in the documents folder alike) are lost: the item ends Partly
// and its report says so once, with the file's name and the reason, whether the rows go as
// values or as the writer's batch text.
TEST_F(SessionExecutorTest, ABadFileThatCannotBeWrittenIsReported)
{
    const QString stem(250, u'n');
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch);
        FOutputer.Lines.clear();
        FOutputer.Errors.clear();
        FSink.Noted.clear();
        auto session = NewSession(RecordsXml(3), stem + QStringLiteral(".xml"));
        Writer(*session).FailWrite = true;
        Writer(*session).BatchMode = batch;
        EXPECT_TRUE(Run(*session));
        EXPECT_EQ(FSink.Worst(), ecPartly);
        const QStringList reports = FOutputer.Errors.filter(QStringLiteral("Cannot write the bad file "));
        ASSERT_EQ(reports.size(), 1) << FOutputer.Errors.join(u'\n').toStdString();
        EXPECT_TRUE(reports[0].startsWith(QStringLiteral("On record index 1, Cannot write the bad "
                                                         "file ")));
        EXPECT_TRUE(reports[0].contains(stem + QStringLiteral("_bad.txt: "))) << reports[0].toStdString();
        EXPECT_TRUE(reports[0].contains(SystemErrorText(ENAMETOOLONG))) << reports[0].toStdString();
        EXPECT_TRUE(FOutputer.Errors.filter(QStringLiteral("Please see the Bad File")).isEmpty());
    }
}

TEST_F(SessionExecutorTest, RowsSelectTakesAWindowOrFailsTheItem)
{
    const struct
    {
        const char *type;
        int skip, load;
        QStringList committed;
        const char *error;
    } cases[] = {
        {"PART", 1, 2, {"2|x2|y2", "3|x3|y3"}, nullptr},
        {"part", 4, 9, {"5|x5|y5"}, nullptr},
        {"Part", 5, 1, {}, "Error: Skip rows (5) >= Total rows (5)"},
        // A window of no rows writes none, not the rows it skips.
        {"Part", 2, 0, {}, nullptr},
        {"Part", 0, 0, {}, nullptr},
        {"Part", -1, 2, {}, "Error: Skip rows (-1) can not be negative"},
        {"All", 5, 1, {"1|x1|y1", "2|x2|y2", "3|x3|y3", "4|x4|y4", "5|x5|y5"}, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        FOutputer.Errors.clear();
        auto session = NewSession(RecordsXml(5));
        session->RowsSelectOptions().LoadRowsType = QString::fromUtf8(c.type);
        session->RowsSelectOptions().SkipRows = c.skip;
        session->RowsSelectOptions().LoadRows = c.load;
        Run(*session);
        EXPECT_EQ(Writer(*session).Committed, c.committed);
        if (c.error) {
            EXPECT_TRUE(FOutputer.Errors.contains(QString::fromUtf8(c.error)));
        } else {
            EXPECT_TRUE(FOutputer.Errors.isEmpty());
        }
    }
}

TEST_F(SessionExecutorTest, ItemsThatCannotRunAreRefusedWithNothingWritten)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        std::function<void(TConvertSession &)> arrange;
        const char *error;
    } cases[] = {
        {"broken XML", "<?xml version=\"1.0\"?>\n<r><rec><a>1</a></rec><rec><a>2</a>",
         [](TConvertSession &) {}, nullptr},
        {"log file is the source", RecordsXml(2),
         [](TConvertSession &s) {
             s.MiscOptions().LogFile = s.SourceSetOptions().SourceOptions().GetSourceName();
         },
         "Log File can not set to Source Data File."},
        {"writer has fewer columns", RecordsXml(2),
         [](TConvertSession &s) { Writer(s).FieldNames = QStringList{QStringLiteral("A")}; },
         "ReadColumnCount: 3 > WriteColumnCount: 1, SourceOptions.SelectedColumnCount: 3, "
         "SourceOptions.OriginColumnCount: 3. "},
        {"table cannot be emptied", RecordsXml(2),
         [](TConvertSession &s) { Writer(s).FailBeforeWork = true; }, "table cannot be emptied"},
        {"record path matches nothing", RecordsXml(2),
         [](TConvertSession &s) {
             dynamic_cast<TXmlSourceOptions &>(s.SourceSetOptions().SourceOptions())
                 .SetDataItem(QStringLiteral("<r>|<row>"));
         },
         "The record path \"<r>|<row>\" matches no element \"row\" below \"r\"."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FOutputer.Errors.clear();
        FStderr.clear();
        FSink.Noted.clear();
        auto session = NewSession(c.xml);
        c.arrange(*session);
        EXPECT_TRUE(Run(*session));
        EXPECT_TRUE(Writer(*session).Committed.isEmpty());
        EXPECT_EQ(Writer(*session).RowsBegun, 0);
        EXPECT_FALSE(Writer(*session).Calls.contains(QStringLiteral("AfterWork")));
        EXPECT_EQ(FSink.Worst(), ecFailed);
        EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("Convert Failed")));
        if (c.error) {
            EXPECT_TRUE(FOutputer.Errors.contains(QString::fromUtf8(c.error)));
            EXPECT_TRUE(FStderr.contains(QString::fromUtf8(c.error)));
        }
    }
}

// The records below the elements a record path passes over are not imported: the item still
// imports what the path reaches, and its log and stderr say once what was left out.
TEST_F(SessionExecutorTest, RecordsPassedOverByThePathAreWarnedInTheLogAndOnStderr)
{
    auto session = NewSession("<r><g><rec><a>1</a><b>x1</b><c>y1</c></rec></g>"
                              "<g><rec><a>2</a><b>x2</b><c>y2</c></rec></g>"
                              "<g><rec><a>3</a><b>x3</b><c>y3</c></rec></g></r>");
    dynamic_cast<TXmlSourceOptions &>(session->SourceSetOptions().SourceOptions())
        .SetDataItem(QStringLiteral("<r>|<g>|<rec>"));
    EXPECT_TRUE(Run(*session));
    EXPECT_EQ(Writer(*session).Committed, QStringList({"1|x1|y1"}));
    const QString warning =
        QStringLiteral("Warning: the record path \"<r>|<g>|<rec>\" follows the first of 3 elements "
                       "\"g\" below \"r\" in \"%1\"; the records below the other 2 are not "
                       "imported.")
            .arg(FDir.filePath(QStringLiteral("in.xml")));
    EXPECT_EQ(FOutputer.Lines.count(warning), 1) << FOutputer.Lines.join(u'\n').toStdString();
    EXPECT_EQ(FStderr, QStringList{warning});
    EXPECT_EQ(FSink.Worst(), ecSuccess);
}

TEST_F(SessionExecutorTest, AStructureOnlyDestinationTakesNoRows)
{
    auto session = NewSession(RecordsXml(2));
    dynamic_cast<TRecordingDestOptions &>(session->DestSetOptions().DestOptions()).WritesRows = false;
    EXPECT_TRUE(Run(*session));
    EXPECT_TRUE(Writer(*session).Calls.isEmpty());
    EXPECT_EQ(FOutputer.Lines,
              QStringList({"Start Convert", "Total Convert Records: 0", "End Convert"}));
    EXPECT_EQ(FSink.Worst(), ecSuccess);
}

// A broken or empty file fails alone, also the first one: the next file starts the destination
// then.
TEST_F(SessionExecutorTest, ASetGoesOnAfterAFailedFileAndSumsUp)
{
    const QByteArray broken = "<r><rec><a>broken";
    const struct
    {
        const char *name;
        std::vector<QByteArray> files;
        const char *failed;
        QStringList committed;
    } cases[] = {
        {"broken in the middle", {RecordsXml(2), broken, RecordsXml(1)}, "set/f2.xml",
         {"1|x1|y1", "2|x2|y2", "1|x1|y1"}},
        {"broken first", {broken, RecordsXml(2), RecordsXml(1)}, "set/f1.xml",
         {"1|x1|y1", "2|x2|y2", "1|x1|y1"}},
        {"empty first", {"", RecordsXml(2), RecordsXml(1)}, "set/f1.xml",
         {"1|x1|y1", "2|x2|y2", "1|x1|y1"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FOutputer.Lines.clear();
        QDir(FDir.filePath(QStringLiteral("set"))).removeRecursively();
        auto session = NewSetSession(c.files);
        EXPECT_TRUE(Run(*session));
        TRecordingWriter &writer = Writer(*session);
        // The destination is started once before the first file that reaches it and finished
        // once after the last.
        EXPECT_EQ(writer.Calls, QStringList({"BeforeWork", "AfterWork"}));
        EXPECT_EQ(writer.Committed, c.committed);
        const QStringList tail =
            FOutputer.Lines.mid(FOutputer.Lines.indexOf(QStringLiteral("End Convert")));
        EXPECT_EQ(tail, QStringList({"End Convert", "Total 3 files", "Converted 3 files",
                                     "Succeeded 2 files", "Failed (partly) 1 files",
                                     "Failed (partly) files:",
                                     FDir.filePath(QString::fromUtf8(c.failed))}));
        EXPECT_TRUE(HasLine(QStringLiteral("Total Convert Records: 3")));
        EXPECT_EQ(FSink.Worst(), ecFailed);
    }
}

// When the destination cannot begin (a Replace that cannot empty the table), each file tries to
// begin it and fails as the first did: none writes into a destination that was never begun.
TEST_F(SessionExecutorTest, ASetWhoseDestinationCannotBeginWritesNoFile)
{
    auto session = NewSetSession({RecordsXml(2), RecordsXml(3), RecordsXml(1)});
    TRecordingWriter &writer = Writer(*session);
    writer.FailBeforeWork = true;
    Run(*session);
    EXPECT_EQ(writer.Calls, QStringList({"BeforeWork", "BeforeWork", "BeforeWork"}));
    EXPECT_EQ(writer.RowsBegun, 0);
    EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("table cannot be emptied")))
        << FOutputer.Errors.join(u'\n').toStdString();
    EXPECT_TRUE(HasLine(QStringLiteral("Succeeded 0 files")))
        << FOutputer.Lines.join(u'\n').toStdString();
    EXPECT_EQ(FSink.Worst(), ecFailed);
}

// A file that fails before its rows start (here the skip-rows check) adds nothing to the totals
// and shows no rows of the file before it.
TEST_F(SessionExecutorTest, AFileThatFailsBeforeItsRowsStartAddsNothingToTheTotals)
{
    auto session = NewSetSession({RecordsXml(20), RecordsXml(5)});
    session->RowsSelectOptions().LoadRowsType = QStringLiteral("Part");
    session->RowsSelectOptions().SkipRows = 10;
    session->RowsSelectOptions().LoadRows = 100;
    TRecordingBatchOutputer batch;
    FExecutor.SetBatchOutputer(&batch);
    EXPECT_TRUE(Run(*session));
    EXPECT_EQ(Writer(*session).Committed.size(), 10);
    EXPECT_TRUE(FOutputer.Errors.contains(QStringLiteral("Error: Skip rows (10) >= Total rows (5)")));
    EXPECT_TRUE(HasLine(QStringLiteral("Total Convert Records: 10")))
        << FOutputer.Lines.join(u'\n').toStdString();
    EXPECT_EQ(batch.Calls, QStringList({"BeginItem f1.xml", "SetStatus Success", "SetRows 10",
                                        "BeginItem f2.xml", "SetStatus Failed"}));
    EXPECT_EQ(batch.Total, 10);
}

// A failed file shows no row count: the status may still hold the file before it. (The first
// file is shown once the last one's commit saved its rows.)
TEST_F(SessionExecutorTest, AFailedFileInTheItemTableShowsNoRows)
{
    auto session = NewSetSession({RecordsXml(2), "<r><rec><a>broken", RecordsXml(1)});
    TRecordingBatchOutputer table;
    FExecutor.SetBatchOutputer(&table);
    Run(*session);
    EXPECT_EQ(table.Calls, QStringList({"BeginItem f2.xml", "SetStatus Failed",
                                        "BeginItem f1.xml", "SetStatus Success", "SetRows 2",
                                        "BeginItem f3.xml", "SetStatus Success", "SetRows 1"}));
}

// The files of a set wait in the open writer for a commit after their rows: only then are they
// "Success" and moved. A lost connection or a failed commit that takes their rows fails every file
// still waiting, in the summary and in the item table, and leaves it where it is.
TEST_F(SessionExecutorTest, ASetFileSucceedsAndMovesOnlyOnceACommitAfterItsRowsSucceeded)
{
    const std::vector<QByteArray> files{RecordsXml(10), RecordsXml(5), RecordsXml(3)};
    const QStringList allFailed{"BeginItem f1.xml", "SetStatus Failed", "BeginItem f2.xml",
                                "SetStatus Failed", "BeginItem f3.xml", "SetStatus Failed"};
    const struct
    {
        const char *name;
        std::vector<QByteArray> files;
        std::function<void(TRecordingWriter &)> arrange;
        qsizetype committed;
        QStringList failed, moved, table;
        qint64 total;
    } cases[] = {
        {"all committed", files, [](TRecordingWriter &) {}, 18, {}, {"f1.xml", "f2.xml", "f3.xml"},
         {"BeginItem f1.xml", "SetStatus Success", "SetRows 10", "BeginItem f2.xml",
          "SetStatus Success", "SetRows 5", "BeginItem f3.xml", "SetStatus Success", "SetRows 3"},
         18},
        // Which rows an earlier commit saved is not known: the total counts the rows written.
        {"the final commit fails", files, [](TRecordingWriter &w) { w.FailAfterWork = true; }, 0,
         {"f1.xml", "f2.xml", "f3.xml"}, {}, allFailed, 18},
        {"the last file fails, then its commit", files,
         [](TRecordingWriter &w) {
             w.FailAfterWork = true;
             w.OnBeginRecord = [](int row) {
                 if (row == 17) // the second row of the last file
                     throw Exception(QStringLiteral("statement failed"));
             };
         },
         0, {"f1.xml", "f2.xml", "f3.xml"}, {}, allFailed, 16},
        {"the run stops, then the commit fails", files,
         [this](TRecordingWriter &w) {
             w.FailAfterWork = true;
             w.OnBeginRecord = [this](int row) {
                 if (row == 12) // the second row of the second file
                     FExecutor.Stop();
             };
         },
         0, {"f1.xml", "f2.xml"}, {}, allFailed.mid(0, 4), 12},
        // A final commit that tells the rows it took counts none of them, also after a stop.
        {"the final commit loses the rows", files,
         [](TRecordingWriter &w) { w.LoseAtFinalCommit = true; }, 0, {"f1.xml", "f2.xml", "f3.xml"},
         {}, allFailed, 0},
        {"the run stops, then the final commit loses the rows", files,
         [this](TRecordingWriter &w) {
             w.LoseAtFinalCommit = true;
             w.OnBeginRecord = [this](int row) {
                 if (row == 12)
                     FExecutor.Stop();
             };
         },
         0, {"f1.xml", "f2.xml"}, {}, allFailed.mid(0, 4), 0},
        // The second row of the second file finds the destination gone, with the first file's
        // rows: the total counts none of them.
        {"the connection is lost in a later file", files,
         [](TRecordingWriter &w) { w.LoseConnectionAt = 12; }, 0, {"f1.xml", "f2.xml", "f3.xml"},
         {}, allFailed, 0},
        // A commit after the first file's rows saved them before the connection went.
        {"the connection is lost after a commit", files,
         [](TRecordingWriter &w) {
             w.CommitEvery = 10;
             w.LoseConnectionAt = 12;
         },
         10, {"f2.xml", "f3.xml"}, {"f1.xml"},
         QStringList{"BeginItem f1.xml", "SetStatus Success", "SetRows 10"} + allFailed.mid(2), 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        FOutputer.Lines.clear();
        FSink.Noted.clear();
        QDir(FDir.filePath(QStringLiteral("set"))).removeRecursively();
        QDir(FDir.filePath(QStringLiteral("moved"))).removeRecursively();
        QDir().mkpath(FDir.filePath(QStringLiteral("moved")));
        auto session = NewSetSession(c.files);
        auto &choice = dynamic_cast<TFolderChoiceOptions &>(
            dynamic_cast<TNItemSourceSetOptions &>(session->SourceSetOptions()).ChoiceOptions());
        choice.SetMoveFiles(true);
        choice.SetMoveToFolder(FDir.filePath(QStringLiteral("moved")));
        c.arrange(Writer(*session));
        TRecordingBatchOutputer table;
        FExecutor.SetBatchOutputer(&table);
        Run(*session);
        FExecutor.SetBatchOutputer(nullptr);
        EXPECT_EQ(Writer(*session).Committed.size(), c.committed);
        // The names below the summary's heading of failed files, the last lines of the run.
        QStringList failed;
        const qsizetype heading = FOutputer.Lines.indexOf(QStringLiteral("Failed (partly) files:"));
        if (heading >= 0)
            for (const QString &line : FOutputer.Lines.mid(heading + 1))
                failed.append(QFileInfo(line).fileName());
        EXPECT_EQ(failed, c.failed) << FOutputer.Lines.join(u'\n').toStdString();
        EXPECT_TRUE(HasLine(QStringLiteral("Succeeded %1 files").arg(c.moved.size())));
        EXPECT_EQ(QDir(FDir.filePath(QStringLiteral("moved"))).entryList(QDir::Files), c.moved);
        EXPECT_EQ(table.Calls, c.table);
        EXPECT_TRUE(HasLine(QStringLiteral("Total Convert Records: %1").arg(c.total)))
            << FOutputer.Lines.join(u'\n').toStdString();
        EXPECT_EQ(table.Total, c.total);
        EXPECT_EQ(FSink.Worst(), c.failed.isEmpty() ? ecSuccess : ecFailed);
    }
}

// In the window, any error the run logged opens the exception report once, at the end: a
// refused row and the bad-file notice as well as a failed item.
TEST_F(SessionExecutorTest, AnyLoggedErrorOfTheRunOpensTheExceptionReport)
{
    QStringList reports;
    TExceptionStat::InitErrorLog();
    TExceptionStat::SetReportHandler([&](const QString &message) { reports.append(message); });
    const struct
    {
        const char *name;
        bool failWrite, broken;
        int reports;
    } cases[] = {{"clean", false, false, 0}, {"refused rows", true, false, 1}, {"failed item", false, true, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        auto session = NewSession(c.broken ? QByteArray("<r><rec><a>broken") : RecordsXml(3));
        Writer(*session).FailWrite = c.failWrite;
        Run(*session);
        EXPECT_EQ(reports.size(), c.reports);
        EXPECT_FALSE(TExceptionStat::HasErrors()) << "the next run reports its own errors only";
    }
    TExceptionStat::SetReportHandler(nullptr);
    TExceptionStat::FreeErrorLog();
}

TEST_F(SessionExecutorTest, StopEndsTheCurrentFileAndCommitsWhatWasWritten)
{
    auto session = NewSetSession({RecordsXml(2), RecordsXml(3), RecordsXml(2)});
    TRecordingWriter &writer = Writer(*session);
    writer.OnBeginRecord = [this](int row) {
        if (row == 4) // the second row of the second file
            FExecutor.Stop();
    };
    Run(*session);
    EXPECT_EQ(writer.RowsBegun, 4);
    EXPECT_EQ(writer.Calls, QStringList({"BeforeWork", "AfterWork"}));
    EXPECT_EQ(writer.Committed.size(), 4);
    EXPECT_TRUE(HasLine(QStringLiteral("Stopped")));
    EXPECT_TRUE(HasLine(QStringLiteral("Converted 2 files")));
    EXPECT_TRUE(HasLine(QStringLiteral("Failed (partly) 1 files")));
    EXPECT_EQ(FSink.Worst(), ecPartly);
}

} // namespace
