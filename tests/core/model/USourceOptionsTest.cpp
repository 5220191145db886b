#include "core/model/USourceOptions.h"

#include "QStringPrinter.h"
#include "SourceTestFakes.h"
#include "core/base/ULog.h"
#include "core/model/UConvertSession.h"
#include "platform/UFormatSettings.h"
#include "platform/UIniFile.h"
#include "platform/USettingsStore.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString Section = QStringLiteral("Load");

class SourceOptionsTest : public testing::Test
{
protected:
    std::unique_ptr<TLinesSourceOptions> NewOptions() const
    {
        return TSourceOptions::Create<TLinesSourceOptions>();
    }
    // A source of columns ID, Name, City with the given number of rows.
    QString WriteSource(const QString &name, int rows) const
    {
        QByteArray text = "ID,Name,City\n";
        for (int i = 1; i <= rows; ++i)
            text += QByteArray::number(i) + ",name" + QByteArray::number(i) + ",city\n";
        return WriteTestFile(FDir.path(), name, text);
    }
    // The values of the reader's first row, joined by "|".
    static QString FirstRow(TDataReader &reader)
    {
        reader.Open();
        QStringList values;
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            values.append(reader.GetValue(i));
        reader.Close();
        return values.join(u'|');
    }
    QString SessionFile() const { return FDir.filePath(QStringLiteral("session.xif")); }
    void WriteSession(const QByteArray &text) const
    {
        WriteFileAtomic(SessionFile(), "[Load]\n" + text);
    }
    QString Key(const char *key) const
    {
        return TMyIniFile(SessionFile()).ReadString(Section, QString::fromLatin1(key));
    }

    QTemporaryDir FDir;
};

TEST_F(SourceOptionsTest, RefreshKeepsAtMostTenRowsAsTheSample)
{
    for (const int rows : {0, 3, 10, 25}) {
        SCOPED_TRACE(rows);
        auto options = NewOptions();
        options->SetSourceFile(WriteSource(QStringLiteral("rows.csv"), rows));
        options->Refresh();
        EXPECT_EQ(options->OriginColumnNames(),
                  QStringList({QStringLiteral("ID"), QStringLiteral("Name"),
                               QStringLiteral("City")}));
        ASSERT_EQ(options->SampleRows().size(), qMin(rows, 10));
        if (rows > 0) {
            EXPECT_EQ(options->SampleRows().last().first(), QString::number(qMin(rows, 10)));
        }
        EXPECT_FALSE(options->Reader().IsOpen);
    }
}

TEST_F(SourceOptionsTest, RefreshLetsTheFileGoWhenReadingFails)
{
    auto options = NewOptions();
    options->SetSourceFile(
        WriteTestFile(FDir.path(), QStringLiteral("short.csv"), "A,B\n1,2\n3\n"));
    EXPECT_THROW(options->Refresh(), Exception);
    EXPECT_FALSE(options->Reader().IsOpen);

    options->SetSourceFile(FDir.filePath(QStringLiteral("missing.csv")));
    try {
        options->Refresh();
        FAIL() << "a missing file was read";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Can not find file: ") + options->GetSourceFile());
    }
}

TEST_F(SourceOptionsTest, SavedSelectionReadsBackOneBased)
{
    auto options = NewOptions();
    options->SetSourceFile(QStringLiteral("/data/in/orders.csv"));
    options->SetSourceUrl(QStringLiteral("https://example.org/orders.csv"));
    options->AddSelectedColumn(0, QStringLiteral("ID"));
    options->AddSelectedColumn(2, QStringLiteral("City"));
    options->AddSelectedColumn(3, QStringLiteral("Zip"));
    options->SetMapColumns(true);
    TIniFile ini(SessionFile());
    options->SaveToFile(ini, Section);

    EXPECT_EQ(Key("Columns"), QStringLiteral("1|3|4"));
    EXPECT_EQ(Key("SelectedColumnNames"), QStringLiteral("ID|City|Zip"));
    EXPECT_EQ(Key("MapColumns"), QStringLiteral("1"));
    EXPECT_EQ(Key("SourceFile"), QStringLiteral("/data/in/orders.csv"));

    auto loaded = NewOptions();
    loaded->OnDownload = [](const QString &, const QString &) {};
    loaded->LoadFromFile(TMyIniFile(SessionFile()), Section);
    EXPECT_EQ(loaded->SelectedIndexes(),
              QStringList({QStringLiteral("0"), QStringLiteral("2"), QStringLiteral("3")}));
    EXPECT_EQ(loaded->SelectedColumnNames(), options->SelectedColumnNames());
    EXPECT_TRUE(loaded->MapColumns());
    EXPECT_EQ(loaded->SourceBaseName(), QStringLiteral("orders"));
    EXPECT_EQ(loaded->ProposedDestName(), QStringLiteral("orders"));
    EXPECT_TRUE(loaded->SameAs(*options));

    loaded->AddSelectedColumn(1, QStringLiteral("Name"));
    EXPECT_FALSE(loaded->SameAs(*options));
}

TEST_F(SourceOptionsTest, LoadFallsBackToOldKeysAndKeepsListsOfEmptyKeys)
{
    const struct
    {
        const char *keys, *sourceFile;
    } cases[] = {
        {"DataFile=/old/orders.csv\n", "/old/orders.csv"},
        {"SourceFile=/new/orders.csv\nDataFile=/old/orders.csv\n", "/new/orders.csv"},
        {"SourceFile=\nDataFile=\n", ""},
        // A relative path is the session file's folder's, whatever the current folder.
        {"SourceFile=orders.csv\n", "@/orders.csv"},
        {"DataFile=../old/./orders.csv\n", "@/../old/orders.csv"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keys);
        WriteSession(QByteArray("Columns=\nSelectedColumnNames=\n") + c.keys);
        auto options = NewOptions();
        options->AddSelectedColumn(1, QStringLiteral("Name"));
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        EXPECT_EQ(options->GetSourceFile(),
                  QDir::cleanPath(QString::fromUtf8(c.sourceFile).replace(u'@', FDir.path())));
        EXPECT_EQ(options->SelectedIndexes(), QStringList{QStringLiteral("1")});
        EXPECT_EQ(options->SelectedColumnNames(), QStringList{QStringLiteral("Name")});
        EXPECT_FALSE(options->MapColumns());
    }
}

TEST_F(SourceOptionsTest, ColumnThatIsNotANumberFailsTheLoad)
{
    WriteSession("Columns=1|x|3\n");
    EXPECT_THROW(NewOptions()->LoadFromFile(TMyIniFile(SessionFile()), Section), EConvertError);
}

TEST_F(SourceOptionsTest, ColumnNumberWithoutAnIndexFailsTheLoad)
{
    // The smallest integer, in decimal and as a hexadecimal bit pattern: one below it overflows.
    for (const char *columns : {"Columns=1|-2147483648\n", "Columns=$80000000|2\n"}) {
        SCOPED_TRACE(columns);
        WriteSession(columns);
        EXPECT_THROW(NewOptions()->LoadFromFile(TMyIniFile(SessionFile()), Section), EConvertError);
    }
}

TEST_F(SourceOptionsTest, RunReadsTheSourceDirectlyOnlyWhenAllColumnsAreTakenInOrder)
{
    auto options = NewOptions();
    options->SetSourceFile(WriteSource(QStringLiteral("orders.csv"), 3));
    options->PrepareConvert(); // nothing selected: every column
    EXPECT_EQ(options->SelectedColumnNames(), options->OriginColumnNames());
    EXPECT_EQ(options->GetDataReader(), &options->DataReader());

    const struct
    {
        QStringList names;
        const char *firstRow;
    } cases[] = {
        {{QStringLiteral("City"), QStringLiteral("ID"), QStringLiteral("Name")}, "city|1|name1"},
        {{QStringLiteral("name"), QStringLiteral("id")}, "name1|1"}, // found without regard to case
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.firstRow);
        options->ClearSelectedColumns();
        for (const QString &name : c.names)
            options->AddSelectedColumn(0, name); // stale indexes: the names decide
        options->PrepareConvert();
        TDataReader *reader = options->GetDataReader();
        ASSERT_NE(reader, &options->DataReader());
        EXPECT_EQ(FirstRow(*reader), QString::fromUtf8(c.firstRow));
    }
}

// Names listed without indexes select their columns by name, never by place; a name the source
// does not have (a file of a folder without an optional column) is read empty in its own place,
// so that the columns after it still reach their own destination columns.
TEST_F(SourceOptionsTest, NamesSavedWithoutIndexesSelectByName)
{
    const QString source = WriteSource(QStringLiteral("orders.csv"), 2);
    const struct
    {
        const char *names, *firstRow;
    } cases[] = {
        {"City|ID", "city|1"},
        {"name|City|id", "name1|city|1"},
        {"ID|Gone|City|Lost", "1||city|"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.names);
        WriteSession("SourceFile=" + source.toUtf8() + "\nSelectedColumnNames=" + c.names
                     + "\n");
        auto options = NewOptions();
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        options->PrepareConvert();
        EXPECT_EQ(FirstRow(*options->GetDataReader()), QString::fromUtf8(c.firstRow));
        EXPECT_EQ(options->SelectedColumnNames().join(u'|'), QString::fromUtf8(c.names));
    }
    // A name that no longer matches its selection by index: the column now at that index
    // ("Name") is not read in its stead.
    auto options = NewOptions();
    options->SetSourceFile(source);
    options->AddSelectedColumn(0, QStringLiteral("ID"));
    options->AddSelectedColumn(1, QStringLiteral("Gone"));
    options->PrepareConvert();
    EXPECT_EQ(FirstRow(*options->GetDataReader()), QStringLiteral("1|"));
}

TEST_F(SourceOptionsTest, IndexesSavedWithoutNamesKeepTheirOrder)
{
    const QString source = WriteSource(QStringLiteral("orders.csv"), 2);
    const struct
    {
        const char *columns, *firstRow;
    } cases[] = {
        {"3|1|2", "city|1|name1"},
        {"1|2|3", "1|name1|city"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.columns);
        WriteSession("SourceFile=" + source.toUtf8() + "\nColumns=" + c.columns + "\n");
        auto options = NewOptions();
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        options->PrepareConvert();
        TDataReader *reader = options->GetDataReader();
        EXPECT_EQ(FirstRow(*reader), QString::fromUtf8(c.firstRow));
    }
}

// A source whose columns are known before it is read (a table) checks the selection.
class TCheckedSource : public TLinesSourceOptions
{
    friend class TSourceOptions;

public:
    void CheckSelectedColumns() override { TSourceOptions::CheckSelectedColumns(); }

protected:
    TCheckedSource() = default;
};

TEST_F(SourceOptionsTest, IndexBeyondTheColumnsIsFoundAgainByName)
{
    auto options = TSourceOptions::Create<TCheckedSource>();
    options->SetSourceFile(WriteSource(QStringLiteral("orders.csv"), 2));
    options->Refresh();
    options->AddSelectedColumn(2, QStringLiteral("City"));
    options->CheckSelectedColumns();
    EXPECT_EQ(options->SelectedIndexes(), QStringList{QStringLiteral("2")});

    options->AddSelectedColumn(3, QStringLiteral("ID"));
    options->CheckSelectedColumns();
    EXPECT_TRUE(options->SelectedIndexes().isEmpty());
    EXPECT_EQ(options->SelectedColumnNames(),
              QStringList({QStringLiteral("City"), QStringLiteral("ID")}));
    options->GetDataReader();
    EXPECT_EQ(options->SelectedIndexes(), QStringList({QStringLiteral("2"), QStringLiteral("0")}));
}

TEST_F(SourceOptionsTest, InitTableStructSelectsEveryColumnAndProposesTypes)
{
    auto options = NewOptions();
    options->SetSourceFile(WriteSource(QStringLiteral("orders.csv"), 5));
    options->Refresh();
    options->AddSelectedColumn(2, QStringLiteral("City"));
    options->InitTableStruct();
    EXPECT_EQ(options->SelectedColumnNames(), options->OriginColumnNames());
    EXPECT_EQ(options->SelectedIndexes(),
              QStringList({QStringLiteral("0"), QStringLiteral("1"), QStringLiteral("2")}));
    const QStringList types = options->GetSourceFieldTypes();
    ASSERT_EQ(types.size(), 3);
    EXPECT_EQ(types.at(0), QStringLiteral("ID=ftInteger"));
    EXPECT_TRUE(types.at(1).startsWith(QStringLiteral("Name=")));
}

TEST_F(SourceOptionsTest, SameAsComparesTheLocationOnlyForASingleSource)
{
    const struct
    {
        const char *setType, *url1, *file1, *url2, *file2;
        bool same;
    } cases[] = {
        {"SetType1To1", "", "/a.csv", "", "/a.csv", true},
        {"SetType1To1", "", "/a.csv", "", "/b.csv", false},
        // The file a URL is fetched into is saved with the session too.
        {"SetType1To1", "http://x/a", "/a.csv", "http://x/a", "/b.csv", false},
        {"SetType1To1", "http://x/a", "/a.csv", "http://x/a", "/a.csv", true},
        {"SetType1To1", "http://x/a", "/a.csv", "", "/a.csv", false},
        {"SetType1To1", "http://x/a", "/a.csv", "http://x/b", "/a.csv", false},
        {"SetTypeNTo1", "", "/a.csv", "", "/b.csv", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.url1) + c.file1 + " " + c.url2 + c.file2);
        auto first = NewOptions();
        auto second = NewOptions();
        first->SetSetType(QString::fromUtf8(c.setType));
        first->SetSourceUrl(QString::fromUtf8(c.url1));
        first->SetSourceFile(QString::fromUtf8(c.file1));
        second->SetSourceUrl(QString::fromUtf8(c.url2));
        second->SetSourceFile(QString::fromUtf8(c.file2));
        EXPECT_EQ(first->SameAs(*second), c.same);
    }
}

// A session file compares with the session as the window shows it, whose field map lists each
// column the run takes: a file that leaves the selection or the map flag out, or gives the
// selection by names or by indexes alone, is the window's full list; a column left out or
// taken in another order is a change, and so is the map flag of a set of N to N, which drops
// the selection when off. Without a sample (the file is away) only what is written compares.
TEST_F(SourceOptionsTest, SameAsComparesTheColumnsARunTakes)
{
    const QString source = WriteSource(QStringLiteral("rows.csv"), 2); // ID, Name, City
    const struct
    {
        const char *setType, *file;
        QList<int> shown; // the columns the window lists, with its map flag
        bool mapped, read, same;
    } cases[] = {
        {"SetType1To1", "", {0, 1, 2}, true, true, true},
        {"SetType1To1", "MapColumns=0\n", {0, 1, 2}, true, true, true},
        {"SetType1To1", "SelectedColumnNames=ID|Name|City\n", {0, 1, 2}, true, true, true},
        {"SetType1To1", "Columns=1|2|3\n", {0, 1, 2}, true, true, true},
        {"SetType1To1", "SelectedColumnNames=ID|City\n", {0, 2}, true, true, true},
        {"SetType1To1", "", {0, 2}, true, true, false},
        {"SetType1To1", "", {2, 1, 0}, true, true, false},
        {"SetType1To1", "Columns=1|3\n", {0, 1}, true, true, false},
        {"SetType1To1", "SelectedColumnNames=ID|Zip\n", {0, 2}, true, true, false},
        {"SetTypeNToN", "Columns=1|3\nSelectedColumnNames=ID|City\nMapColumns=0\n", {0, 2}, true,
         true, false},
        {"SetTypeNToN", "", {0, 2}, false, true, true},
        {"SetType1To1", "", {}, true, false, true},
        {"SetType1To1", "", {0, 1, 2}, true, false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.setType) + " " + c.file + (c.read ? "" : " unread"));
        WriteSession("SourceFile=" + source.toUtf8() + "\n" + c.file);
        auto loaded = NewOptions();
        loaded->SetSetType(QString::fromLatin1(c.setType));
        loaded->LoadFromFile(TMyIniFile(SessionFile()), Section);
        auto shown = NewOptions();
        shown->SetSetType(QString::fromLatin1(c.setType));
        shown->SetSourceFile(source);
        if (c.read)
            shown->Refresh();
        const QStringList names = {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("City")};
        for (int column : c.shown)
            shown->AddSelectedColumn(column, names.at(column));
        shown->SetMapColumns(c.mapped);
        EXPECT_EQ(loaded->SameAs(*shown), c.same);
        EXPECT_EQ(shown->SameAs(*loaded), c.same);
    }
}

TEST_F(SourceOptionsTest, ParamsNameTheUrlAndTheFile)
{
    auto options = NewOptions();
    options->SetSourceFile(QStringLiteral("/data/in/orders.xml"));
    options->SetParam(QStringLiteral("URL"), QStringLiteral("https://example.org/o.xml"));
    options->SetParam(QStringLiteral("datafile"), QStringLiteral("/elsewhere.xml"));
    EXPECT_EQ(options->GetParam(QStringLiteral("Url")),
              QStringLiteral("https://example.org/o.xml"));
    EXPECT_EQ(options->GetParam(QStringLiteral("DATAFILE")), QStringLiteral("/data/in/orders.xml"));
    EXPECT_EQ(options->GetParam(QStringLiteral("other")), QString());
    EXPECT_EQ(options->GetSourceName(), QStringLiteral("https://example.org/o.xml"));
    EXPECT_EQ(options->GetShortName(), QStringLiteral("orders.xml"));
    EXPECT_TRUE(options->GetDescription().endsWith(
        QStringLiteral("\r\nSource:https://example.org/o.xml")));
}

class SourceDownloadTest : public SourceOptionsTest
{
protected:
    void SetUp() override
    {
        FLocal = FDir.filePath(QStringLiteral("orders.csv"));
        WriteSession(("SourceFile=" + FLocal
                      + "\nSourceUrl=https://example.org/orders.csv\n").toUtf8());
        FLog.SetDebugLevel();
        TLog::GetLogger(QStringLiteral("cmdline")).AddAppender(&FLog);
    }
    void TearDown() override { TLog::GetLogger(QStringLiteral("cmdline")).RemoveAppender(&FLog); }

    // Loads the session; the stand-in network writes a one-row source when asked.
    std::unique_ptr<TLinesSourceOptions> Load(const TSessionContext &context = TSessionContext())
    {
        auto options = NewOptions();
        options->SetSessionContext(context);
        options->OnDownload = [](const QString &, const QString &fileName) {
            WriteFileAtomic(fileName, "ID\n1\n");
        };
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        return options;
    }

    QString FLocal;
    TMemoryLogAppender FLog;
};

// A session file that another user could write replaced a file of this user (a shell profile)
// just by being opened: loading, in either mode, with the file there or not, never downloads.
// The file comes when a run fetches the source, afresh every time.
TEST_F(SourceDownloadTest, OnlyAFetchDownloadsNeverALoad)
{
    for (const TSessionContext &context : {TSessionContext{false, nullptr},
                                           TSessionContext{true, nullptr}}) {
        SCOPED_TRACE(context.GUI ? "window" : "command line");
        QFile::remove(FLocal);
        auto options = Load(context);
        EXPECT_TRUE(options->Downloads.isEmpty());
        EXPECT_FALSE(QFile::exists(FLocal));
        // Nothing to read yet: no sample, no failure.
        EXPECT_TRUE(options->OriginColumnNames().isEmpty());
        WriteFileAtomic(FLocal, "OLD\nx\n");
        options = Load(context);
        EXPECT_TRUE(options->Downloads.isEmpty());
        EXPECT_EQ(ReadFileBytes(FLocal), "OLD\nx\n");
    }
    FLog.Clear();
    auto options = Load();
    options->FetchSource();
    options->FetchSource();
    EXPECT_EQ(options->Downloads,
              QStringList(2, QStringLiteral("https://example.org/orders.csv -> ") + FLocal));
    EXPECT_EQ(ReadFileBytes(FLocal), "ID\n1\n");
    const QString log = FLog.GetText();
    EXPECT_EQ(log.count(QStringLiteral("Start download")), 2);
    EXPECT_TRUE(log.contains(QStringLiteral("From https://example.org/orders.csv")));
    EXPECT_TRUE(log.contains(QStringLiteral("To ") + FLocal));
    EXPECT_EQ(log.count(QStringLiteral("End download")), 2);
}

// The command-line log is a file; the password of the source URL stays out of it.
TEST_F(SourceDownloadTest, TheLogShowsTheUrlWithoutItsPassword)
{
    WriteSession(("SourceFile=" + FLocal
                  + "\nSourceUrl=https://ann:s3cret@example.org/orders.csv\n").toUtf8());
    Load()->FetchSource();
    const QString log = FLog.GetText();
    EXPECT_TRUE(log.contains(QStringLiteral("From https://ann@example.org/orders.csv")))
        << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("s3cret"))) << log.toStdString();
}

// A line feed in a name would end the log line and start a forged one: each name stays on
// its own line, its control characters written out.
TEST_F(SourceDownloadTest, ANameWithALineFeedStaysOnItsLogLine)
{
    auto options = NewOptions();
    options->OnDownload = [](const QString &, const QString &) {};
    options->SetSourceUrl(QStringLiteral("https://example.org/a\n[error]\tforged.csv"));
    options->SetSourceFile(FDir.filePath(QStringLiteral("b\r\n[error] forged.csv")));
    FLog.Clear();
    options->DownloadSourceFile();
    const QStringList lines = FLog.GetText().split(u'\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 4) << FLog.GetText().toStdString();
    EXPECT_TRUE(lines.at(1).endsWith(
        QStringLiteral("From https://example.org/a\\x0A[error]\\x09forged.csv")))
        << lines.at(1).toStdString();
    EXPECT_TRUE(lines.at(2).endsWith(
        QStringLiteral("To ") + FDir.filePath(QStringLiteral("b\\x0D\\x0A[error] forged.csv"))))
        << lines.at(2).toStdString();
}

// Sessions of one file source over the lines source; the other models keep no settings.
class TDownloadSessionFactory : public TSourceFactory
{
public:
    class TNoSettings : public TDataConvertModel
    {
    public:
        void SaveToFile(TIniFile &, const QString &) override {}
        void LoadFromFile(const TMyIniFile &, const QString &) override {}
        bool SameAs(const TDataConvertModel &) const override { return true; }
    };

    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<T1ItemSourceSetOptions>(*this, QStringLiteral("Lines"));
    }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<TNoSettings>();
    }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override
    {
        return std::make_unique<TNoSettings>();
    }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override
    {
        return std::make_unique<TNoSettings>();
    }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override
    {
        return std::make_unique<TNoSettings>();
    }
    // Made without a context, as a factory that knows nothing of the run makes them.
    std::unique_ptr<TConvertSession>
    NewSessionByType(std::unique_ptr<TConvertTypeOptions> options) override
    {
        auto session = std::make_unique<TConvertSession>(std::move(options), *this);
        session->SetFileSetting({QStringLiteral("SessionList"), QString(), QStringLiteral("xif"),
                                 QStringLiteral("Load")});
        return session;
    }
    std::unique_ptr<TSourceOptions> NewSourceOptions(const QString &) override
    {
        auto options = TSourceOptions::Create<TLinesSourceOptions>();
        options->OnDownload = [this](const QString &, const QString &) { ++Downloads; };
        return options;
    }

    int Downloads = 0;
};

// What the session is handed decides, for every model it makes: no application object is
// asked. Neither loading it nor loading it again to look for changes downloads, in either mode;
// a run's fetch does on the command line.
TEST_F(SourceDownloadTest, SessionHandsItsRunModeToItsModels)
{
    TSettingsStore::SetDefault(
        std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
    const auto restore = qScopeGuard([] { TSettingsStore::SetDefault(nullptr); });
    WriteFileAtomic(FLocal, "ID\n1\n");
    const struct { const char *mode; TSessionContext context; } cases[] = {
        {"command line", TSessionContext{false, nullptr}},
        {"window", TSessionContext{true, nullptr}}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        TDownloadSessionFactory factory;
        TConvertSession session(TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTable")),
                                factory, c.context);
        session.SetFileSetting({QStringLiteral("SessionList"), QString(), QStringLiteral("xif"),
                                QStringLiteral("Load")});
        session.LoadFromFile(SessionFile());
        EXPECT_EQ(session.SourceSetOptions().SourceOptions().SessionContext().GUI,
                  c.context.GUI);
        EXPECT_FALSE(session.IsChanged());
        EXPECT_EQ(factory.Downloads, 0);
        session.SourceSetOptions().FetchSource();
        EXPECT_EQ(factory.Downloads, c.context.GUI ? 0 : 1); // the file is there
    }
}

// A run in the window reads the file the URL page has just fetched, and fetches only a file
// that is not there; the command line fetches afresh for every run.
TEST_F(SourceDownloadTest, TheWindowReusesTheFetchedFileTheCommandLineFetchesAfresh)
{
    const struct { const char *mode; bool gui, present; int downloads; } cases[] = {
        {"window, file there", true, true, 0},
        {"window, no file", true, false, 1},
        {"command line, file there", false, true, 1},
        {"command line, no file", false, false, 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mode);
        QFile::remove(FLocal);
        if (c.present)
            WriteFileAtomic(FLocal, "FETCHED\nby the page\n");
        auto options = Load(TSessionContext{c.gui, nullptr});
        options->FetchSource();
        EXPECT_EQ(options->Downloads.size(), c.downloads);
        EXPECT_EQ(ReadFileBytes(FLocal),
                  c.downloads ? QByteArray("ID\n1\n") : QByteArray("FETCHED\nby the page\n"));
    }
}

TEST_F(SourceDownloadTest, FailedDownloadFailsTheFetch)
{
    auto options = NewOptions();
    options->OnDownload = [](const QString &, const QString &) {
        throw Exception(QStringLiteral("Host not found"));
    };
    options->LoadFromFile(TMyIniFile(SessionFile()), Section);
    try {
        options->FetchSource();
        FAIL() << "the failed download was not raised";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Download exception: Host not found"));
    }
    EXPECT_TRUE(FLog.GetText().contains(QStringLiteral("End download")));
}

} // namespace
