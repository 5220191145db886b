/*
 * Checks the options of an XML source: how they are saved, loaded and compared, how a record path
 * and a depth turn into columns and rows, and when the sample is read. DataItem names the path to
 * the records, RecordOn an element below them that gives a row of its own, and Sublevel how deep
 * nested elements become columns. A test sets these, calls PrepareConvert or Refresh to find the
 * columns and the sample, and then reads the rows through the options' own reader. Two derived
 * classes open up what the tests need: one sets the column names by hand, the other counts the
 * samples read.
 */
#include "core/model/UXmlSourceOptions.h"

#include "OpenCounter.h"
#include "QStringPrinter.h"
#include "core/model/USourceSetOptions.h"
#include "core/read/UXmlDocCache.h"
#include "core/read/UXmlReader.h"
#include "platform/UIniFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <functional>
#include <limits>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Has to match the "[Source]" header in the sessions that the tests write by hand.
const QString Section = QStringLiteral("Source");

// Two orders with three lines in all: three rows when a row is made for each line, two when one is
// made for each order. The second order has no status, which gives an empty value in its row.
const QByteArray OrdersXml =
    "<?xml version=\"1.0\"?>\n<orders>\n"
    "<order id=\"1\" status=\"new\"><customer><name>Ann</name></customer>"
    "<lines><line sku=\"A1\" qty=\"2\"/><line sku=\"B2\" qty=\"1\"/></lines></order>\n"
    "<order id=\"2\"><customer><name>Bob</name></customer>"
    "<lines><line sku=\"C3\" qty=\"5\"/></lines></order>\n</orders>\n";

// Lets a test give the options the column names a refresh would have found.
class TTestXmlSourceOptions : public TXmlSourceOptions
{
    // Create makes the object inside TSourceOptions, so that class needs access to the protected
    // constructor.
    friend class TSourceOptions;

public:
    void SetOriginColumnNames(const QStringList &names) { FOriginColumnNames = names; }

protected:
    TTestXmlSourceOptions() = default;
};

// Counts the samples read, each being one OpenFirst of the options' reader.
class TCountingXmlSourceOptions : public TXmlSourceOptions
{
    friend class TSourceOptions;

public:
    class TReader : public TXmlReader
    {
    public:
        void OpenFirst(int rowCount) override
        {
            ++SampleReads;
            TXmlReader::OpenFirst(rowCount);
        }
        int SampleReads = 0;
    };
    // The options make their reader through this method, so the counting one takes the place of
    // the usual one. The static_cast in SampleReads relies on it.
    std::unique_ptr<TDataReader> CreateDataReader() override { return std::make_unique<TReader>(); }
    int SampleReads() const { return static_cast<TReader &>(DataReader()).SampleReads; }

protected:
    TCountingXmlSourceOptions() = default;
};

// Each test writes its documents and its session into a temporary folder of its own.
class XmlSourceOptionsTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FDir.isValid()); }
    // The cache is static and so outlives a test; clearing it keeps one test's documents from the
    // next.
    void TearDown() override { TXmlDocCache::Clear(); }

    // Overwrites an existing file and returns its path. The file is closed when the local goes out
    // of scope, so the content is written by the time the caller has the path.
    QString WriteFile(const QString &name, const QByteArray &content) const
    {
        const QString path = FDir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
        return path;
    }
    QString SessionFile() const { return FDir.filePath(QStringLiteral("session.xif")); }

    static std::unique_ptr<TXmlSourceOptions> NewOptions()
    {
        return TSourceOptions::Create<TXmlSourceOptions>();
    }

    // The rows the run reads: the options' reader from row 1, values joined by "|".
    static QStringList ReadRows(TSourceOptions &options)
    {
        TDataReader *reader = options.GetDataReader();
        reader->Open();
        QStringList rows;
        reader->GotoIndex(1);
        // Stops at the row count or when there is no next record, whichever comes first.
        for (int row = 0; row < reader->GetRowCount() && reader->HasNext(); ++row) {
            QStringList values;
            for (int i = 0; i < reader->GetFieldCount(); ++i)
                values.append(reader->FilteredValue(i));
            rows.append(values.join(u'|'));
            reader->Next();
        }
        reader->Close();
        return rows;
    }

    QTemporaryDir FDir;
};

} // namespace

TEST_F(XmlSourceOptionsTest, SaveAndLoadKeepTheReaderSettings)
{
    auto options = NewOptions();
    // Nothing creates this file: saving, loading and comparing the settings work without it.
    options->SetSourceFile(QStringLiteral("/data/orders.xml"));
    options->SetDataItem(QStringLiteral("<orders>|<order>"));
    options->SetSublevel(3);
    options->SetRecordOn(QStringLiteral("lines.line"));
    TIniFile ini(SessionFile());
    options->SaveToFile(ini, Section);

    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("DataItem"), {}),
              QStringLiteral("<orders>|<order>"));
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("Sublevel"), {}), QStringLiteral("3"));
    EXPECT_EQ(ini.ReadString(Section, QStringLiteral("RecordOn"), {}),
              QStringLiteral("lines.line"));

    auto loaded = NewOptions();
    loaded->LoadFromFile(TMyIniFile(SessionFile()), Section);
    EXPECT_TRUE(loaded->SameAs(*options));
    // The name proposed for the target is the file name without folder and extension.
    EXPECT_EQ(loaded->ProposedDestName(), QStringLiteral("orders"));

    // Each entry changes one setting of a freshly loaded copy, so a failure names the setting that
    // the comparison misses.
    const struct
    {
        const char *name;
        std::function<void(TXmlSourceOptions &)> change;
    } changes[] = {
        {"DataItem", [](TXmlSourceOptions &o) { o.SetDataItem(QStringLiteral("<orders>")); }},
        {"Sublevel", [](TXmlSourceOptions &o) { o.SetSublevel(1); }},
        {"RecordOn", [](TXmlSourceOptions &o) { o.SetRecordOn(QString()); }},
        {"SourceFile", [](TXmlSourceOptions &o) { o.SetSourceFile(QStringLiteral("/x.xml")); }},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.name);
        auto changed = NewOptions();
        changed->LoadFromFile(TMyIniFile(SessionFile()), Section);
        c.change(*changed);
        EXPECT_FALSE(changed->SameAs(*options));
    }
}

TEST_F(XmlSourceOptionsTest, OldSessionsLoadWithTheirFallbacks)
{
    // An old RecordTag=order becomes the path "|order", with nothing before the bar. If DataItem
    // is there as well, RecordTag is ignored. Without a Sublevel the depth is 1.
    const struct
    {
        const char *name;
        QByteArray section;
        const char *dataItem;
        int sublevel;
    } cases[] = {
        {"record tag", "RecordTag=order\n", "|order", 1},
        {"data item wins", "DataItem=<r>|<a>\nRecordTag=order\nSublevel=2\n", "<r>|<a>", 2},
        {"nothing", "SourceFile=/data/x.xml\n", "", 1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFile(QStringLiteral("session.xif"), "[Source]\n" + c.section);
        auto options = NewOptions();
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        EXPECT_EQ(options->DataItem(), QString::fromUtf8(c.dataItem));
        EXPECT_EQ(options->Sublevel(), c.sublevel);
        EXPECT_EQ(options->RecordOn(), QString());
    }
}

// A session file may hold any number; the reader subtracts from the depth, which overflowed
// with the smallest integer. Depths of 1 and less flatten alike, and none goes deeper than a
// document can be nested, so the clamp changes no rows.
TEST_F(XmlSourceOptionsTest, SublevelIsClampedOnLoad)
{
    const QString xml = WriteFile(QStringLiteral("orders.xml"), OrdersXml);
    // With a depth of 1 or less, the name inside customer is too deep and is left out:
    // "1|new|A1|2". The largest integer is cut to MaxSublevel, which brings the name in:
    // "1|new|Ann|A1|2". The fields of the line are there at either depth.
    const struct
    {
        const char *value;
        int sublevel;
        QStringList rows;
    } cases[] = {
        {"-2147483648", 0, {"1|new|A1|2", "1|new|B2|1", "2||C3|5"}},
        {"-1", 0, {"1|new|A1|2", "1|new|B2|1", "2||C3|5"}},
        {"1", 1, {"1|new|A1|2", "1|new|B2|1", "2||C3|5"}},
        {"2147483647", TXmlSourceOptions::MaxSublevel,
         {"1|new|Ann|A1|2", "1|new|Ann|B2|1", "2||Bob|C3|5"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        WriteFile(QStringLiteral("session.xif"),
                  "[Source]\nSourceFile=" + xml.toUtf8()
                      + "\nDataItem=<orders>|<order>\nRecordOn=lines.line\nSublevel="
                      + QByteArray(c.value) + "\n");
        auto options = NewOptions();
        options->LoadFromFile(TMyIniFile(SessionFile()), Section);
        EXPECT_EQ(options->Sublevel(), c.sublevel);
        options->PrepareConvert();
        EXPECT_EQ(ReadRows(*options), c.rows);
    }
    // The setter keeps the same lower bound, so it holds for values that do not come from a
    // session too.
    auto options = NewOptions();
    options->SetSublevel(std::numeric_limits<int>::min());
    EXPECT_EQ(options->Sublevel(), 0);
}

TEST_F(XmlSourceOptionsTest, ContainerNameFromThePath)
{
    // The last part is cut off and the last name of what is left is the container:
    // "<root>|<a>|<item>" leaves "<root>|<a>" and gives "a". A path of one part gives its own
    // name, and text without angle brackets comes back unchanged.
    const struct
    {
        const char *path, *name;
    } cases[] = {
        {"<root>|<a>|<item>", "a"}, {"<root>|<item>", "root"}, {"<root>", "root"},
        {"root|item", "root|item"}, {"root", "root"},
        // The head ends where the last part first follows a "|", here after the first part:
        // the whole path is taken, and its first name.
        {"<r>|<a>|<a>", "r"}, {"<r>|<a>|<b>|<a>", "r"}, {"<r>|<ab>|<b>", "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(TXmlSourceOptions::GetContainerName(QString::fromUtf8(c.path)),
                  QString::fromUtf8(c.name));
    }
}

TEST_F(XmlSourceOptionsTest, IndexOfColumnFindsNumberedForms)
{
    auto options = TSourceOptions::Create<TTestXmlSourceOptions>();
    // A name is found whatever its case, and a number after "^" may be missing on either side: "x"
    // finds "x^1", and "id^2" falls back to "id". A name that is not there gives -1.
    options->SetOriginColumnNames({"id", "x^1", "name"});
    EXPECT_EQ(options->IndexOfColumn(QStringLiteral("NAME")), 2);
    EXPECT_EQ(options->IndexOfColumn(QStringLiteral("x")), 1);
    EXPECT_EQ(options->IndexOfColumn(QStringLiteral("id^2")), 0);
    EXPECT_EQ(options->IndexOfColumn(QStringLiteral("other")), -1);
}

TEST_F(XmlSourceOptionsTest, PreparedSourceReadsRecordsAndSubRecords)
{
    auto options = NewOptions();
    options->SetSourceFile(WriteFile(QStringLiteral("orders.xml"), OrdersXml));
    options->SetDataItem(QStringLiteral("<orders>|<order>"));
    // The name inside customer needs a depth of 2; with 1 there would be no customer.name column.
    options->SetSublevel(2);
    options->SetRecordOn(QStringLiteral("lines.line"));
    options->PrepareConvert();
    EXPECT_EQ(options->OriginColumnNames(),
              QStringList({"id", "status", "customer.name", "lines.line.sku", "lines.line.qty"}));
    EXPECT_EQ(options->SampleRows().size(), 3);
    EXPECT_EQ(options->ProposedDestName(), QStringLiteral("orders"));
    // An order's own values are repeated for each of its lines, so Ann appears twice. Bob's order
    // has no status, hence the two bars in a row.
    EXPECT_EQ(ReadRows(*options),
              QStringList({"1|new|Ann|A1|2", "1|new|Ann|B2|1", "2||Bob|C3|5"}));
}

// A session's selection names a column by its numbered form and one that the sampled
// records lack: both are read.
TEST_F(XmlSourceOptionsTest, SelectedColumnsAreFoundBeyondTheSample)
{
    // Only the eleventh record has a "late" element, which puts it beyond the records of the
    // sample.
    QByteArray xml = "<r>";
    for (int i = 1; i <= 11; ++i)
        xml += "<rec><a>" + QByteArray::number(i) + "</a>" + (i == 11 ? "<late>L</late>" : "")
               + "</rec>";
    xml += "</r>";
    auto options = NewOptions();
    options->SetSourceFile(WriteFile(QStringLiteral("late.xml"), xml));
    options->SetDataItem(QStringLiteral("<r>|<rec>"));
    // The order of selection is the order of the values: "late" comes first, so the first row is
    // "|1" and the last one "L|11". "a^1" is read from the element "a".
    options->AddSelectedColumn(0, QStringLiteral("late"));
    options->AddSelectedColumn(1, QStringLiteral("a^1"));
    options->PrepareConvert();
    const QStringList rows = ReadRows(*options);
    ASSERT_EQ(rows.size(), 11);
    EXPECT_EQ(rows.first(), QStringLiteral("|1"));
    EXPECT_EQ(rows.last(), QStringLiteral("L|11"));
}

// A session's selection is read wherever the reader finds its names: an element's text beside
// its attributes, a sub-record's field as deep as its values are read. A name that no record of
// this file has (a file of a folder without an optional element) is read empty in its own
// place, with the warning meant for the item's log, and the run goes on.
TEST_F(XmlSourceOptionsTest, SelectedNamesAreReadWhereverTheReaderFindsThem)
{
    // A value that a record lacks stays empty in its place: the second entry has no kind and gives
    // "c||second". In the sub-record case "ls.l.y.z" lies two levels below the line and is still
    // read at depth 2, so the rows are "1|a|1" and "1|b|".
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *dataItem;
        int sublevel;
        const char *recordOn;
        QStringList selected;
        QStringList rows;
        QStringList missing;
    } cases[] = {
        {"text beside attributes",
         "<r><entry code=\"a\" kind=\"b\">first</entry><entry code=\"c\">second</entry>"
         "<entry code=\"d\" kind=\"e\"/></r>",
         "<r>|<entry>", 1, "", {"code", "kind", "entry"}, {"a|b|first", "c||second", "d|e|"}, {}},
        {"text named first",
         "<r><entry code=\"a\">first</entry></r>",
         "<r>|<entry>", 1, "", {"entry", "code"}, {"first|a"}, {}},
        {"sub-record field",
         "<r><o n=\"1\"><ls><l s=\"a\"><y><z>1</z></y></l><l s=\"b\"/></ls></o></r>",
         "<r>|<o>", 2, "ls.l", {"n", "ls.l.s", "ls.l.y.z"}, {"1|a|1", "1|b|"}, {}},
        {"optional element absent",
         "<r><rec id=\"1\"><name>n1</name></rec><rec id=\"2\"><name>n2</name></rec></r>",
         "<r>|<rec>", 2, "", {"id", "extra.note", "name", "gone"}, {"1||n1|", "2||n2|"},
         {"extra.note", "gone"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto options = NewOptions();
        // Each case has a file of its own, named after it, and the warning is expected to quote
        // that path.
        const QString file = WriteFile(QString::fromUtf8(c.name) + QStringLiteral(".xml"), c.xml);
        options->SetSourceFile(file);
        options->SetDataItem(QString::fromUtf8(c.dataItem));
        options->SetSublevel(c.sublevel);
        options->SetRecordOn(QString::fromUtf8(c.recordOn));
        for (const QString &name : c.selected)
            options->AddSelectedColumn(0, name); // stale indexes: the names decide
        options->PrepareConvert();
        TDataReader *reader = options->GetDataReader();
        // The warnings are waiting once the reader is open. They are taken here, before ReadRows
        // opens the reader again for the rows.
        reader->Open();
        QStringList warnings;
        for (const QString &name : c.missing)
            warnings.append(QStringLiteral("Warning: no record of \"%1\" has the selected column "
                                           "\"%2\"; it is imported empty.")
                                .arg(file, name));
        // The warnings come in the order of selection. For the cases without missing names this
        // also shows that there is no needless warning.
        EXPECT_EQ(reader->TakeWarnings(), warnings);
        EXPECT_EQ(ReadRows(*options), c.rows);
    }
}

TEST_F(XmlSourceOptionsTest, FileOfASetOfOwnLayoutsGetsItsPathFromItsRoot)
{
    auto options = NewOptions();
    options->SetSetType(QString::fromLatin1(SetTypeNToN));
    options->SetSourceFile(WriteFile(QStringLiteral("orders.xml"), OrdersXml));
    // This path does not fit the document, whose root is "orders". For a set in which each file
    // has its own layout, the path is made anew from the root and the records below it.
    options->SetDataItem(QStringLiteral("<catalog>|<item>"));
    options->ConfigDataReader();
    EXPECT_EQ(options->XmlReader().DataItem(), QStringLiteral("<orders>|<order>"));
    EXPECT_EQ(options->ProposedDestName(), QStringLiteral("orders"));

    // With another set type the reader gets the path that was set, so the one made from the
    // document did not overwrite the options' own.
    options->SetSetType(QStringLiteral("SetType1To1"));
    options->ConfigDataReader();
    EXPECT_EQ(options->XmlReader().DataItem(), QStringLiteral("<catalog>|<item>"));
}

// A session's load reads the sample; the run's preparation right after it neither reads it
// again nor opens the file.
TEST_F(XmlSourceOptionsTest, PreparingALoadedSourceReadsItsSampleOnce)
{
    auto options = TSourceOptions::Create<TCountingXmlSourceOptions>();
    const QString file = WriteFile(QStringLiteral("once.xml"), OrdersXml);
    options->SetSourceFile(file);
    options->SetDataItem(QStringLiteral("<orders>|<order>"));
    options->SetSublevel(2);
    options->SetRecordOn(QStringLiteral("lines.line"));
    options->Refresh();
    // Made after Refresh, so it counts just the opens that PrepareConvert causes.
    test::TOpenCounter counter(file);
    options->PrepareConvert();
    EXPECT_EQ(options->SampleReads(), 1);
    EXPECT_EQ(counter.Opens(), 0);
    EXPECT_EQ(options->SampleRows().size(), 3);
    // Comes after the counter was checked, since reading the rows may open the file.
    EXPECT_EQ(ReadRows(*options),
              QStringList({"1|new|Ann|A1|2", "1|new|Ann|B2|1", "2||Bob|C3|5"}));
}

// The window refreshes its previews after each change: a change of the file or of a setting
// that decides what is read reads the sample again.
TEST_F(XmlSourceOptionsTest, ChangedFileOrSettingsReadTheSampleAgain)
{
    // A single order without lines: it still gives one row, although RecordOn asks for lines.
    const QString other = WriteFile(QStringLiteral("other.xml"), "<orders><order id=\"9\"/></orders>");
    // The expected sizes follow from the document: the added order has one line, so 3 rows become
    // 4. With "<orders>" as the record there is one row, and without RecordOn there is one for
    // each of the two orders. The other settings change the columns and leave the 3 rows.
    const struct
    {
        const char *change;
        std::function<void(TXmlSourceOptions &)> apply;
        int sampleRows;
    } changes[] = {
        {"content", [&](TXmlSourceOptions &) {
             QByteArray more = OrdersXml;
             more.replace("</orders>", "<order id=\"3\"><lines><line sku=\"D4\"/></lines></order></orders>");
             // The path stays the same, so the options have to notice the change by the file and
             // not by its name.
             WriteFile(QStringLiteral("orders.xml"), more);
         }, 4},
        {"file", [&](TXmlSourceOptions &o) { o.SetSourceFile(other); }, 1},
        {"DataItem", [](TXmlSourceOptions &o) { o.SetDataItem(QStringLiteral("<orders>")); }, 1},
        {"Sublevel", [](TXmlSourceOptions &o) { o.SetSublevel(1); }, 3},
        {"RecordOn", [](TXmlSourceOptions &o) { o.SetRecordOn({}); }, 2},
        {"file name column", [](TXmlSourceOptions &o) { o.SetFileNameAsColumn(true); }, 3},
        {"selected columns", [](TXmlSourceOptions &o) { o.AddSelectedColumn(0, QStringLiteral("id")); }, 3},
    };
    for (const auto &c : changes) {
        SCOPED_TRACE(c.change);
        auto options = TSourceOptions::Create<TCountingXmlSourceOptions>();
        // Written anew for each case, because the first one changes this file.
        options->SetSourceFile(WriteFile(QStringLiteral("orders.xml"), OrdersXml));
        options->SetDataItem(QStringLiteral("<orders>|<order>"));
        options->SetSublevel(2);
        options->SetRecordOn(QStringLiteral("lines.line"));
        options->Refresh();
        c.apply(*options);
        options->Refresh();
        // One read for the first Refresh and one for the Refresh after the change: 1 would mean a
        // stale sample, 3 a needless read.
        EXPECT_EQ(options->SampleReads(), 2);
        EXPECT_EQ(options->SampleRows().size(), c.sampleRows);
    }
}
