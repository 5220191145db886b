#include "core/read/UXmlReader.h"

#include "TestFiles.h"
#include "core/base/ULog.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QStringPrinter.h>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString DataFile(const char *name)
{
    return QDir(QStringLiteral(TOLVANE_READ_TEST_DATA "/xml")).filePath(QString::fromUtf8(name));
}

QStringList Columns(TXmlReader &reader)
{
    QStringList names;
    for (int i = 0; i < reader.GetFieldCount(); ++i)
        names.append(reader.GetFieldName(i));
    return names;
}

// Every row as the run reads it: from row 1 while the reader is on a row, values joined by "|".
QStringList Rows(TXmlReader &reader)
{
    QStringList rows;
    reader.GotoIndex(1);
    while (reader.HasNext() && rows.size() <= reader.GetRowCount()) {
        QStringList values;
        for (int i = 0; i < reader.GetFieldCount(); ++i)
            values.append(reader.GetValue(i));
        rows.append(values.join(u'|'));
        reader.Next();
    }
    return rows;
}

class TXmlReaderTest : public TTempFolderTest
{
protected:
    void TearDown() override { TXmlDocCache::Clear(); }

    void OpenReader(const QString &fileName, const QString &dataItem, int sublevel = 1,
                    const QString &recordOn = QString())
    {
        Reader.SetFileName(fileName);
        Reader.SetDataItem(dataItem);
        Reader.SetSublevel(sublevel);
        Reader.SetRecordOn(recordOn);
        Reader.Open();
    }

    TXmlReader Reader;
};

} // namespace

TEST_F(TXmlReaderTest, RecordPathSublevelAndSubRecordsGiveTheirRows)
{
    const struct
    {
        const char *dataItem;
        int sublevel;
        const char *recordOn;
        QStringList columns;
        QStringList rows;
    } cases[] = {
        {"<orders>|<order>", 1, "", {"id", "status", "date"},
         {"1|new|2024-01-02", "2||2024-01-03"}},
        {"<orders>|<order>", 2, "", {"id", "status", "customer.name", "customer.city", "date"},
         {"1|new|Ann|Oslo|2024-01-02", "2||Bob||2024-01-03"}},
        {"<orders>|<order>", 2, "lines.line",
         {"id", "status", "customer.name", "customer.city", "date", "lines.line.sku",
          "lines.line.qty"},
         {"1|new|Ann|Oslo|2024-01-02|A1|2", "1|new|Ann|Oslo|2024-01-02|B2|1",
          "2||Bob||2024-01-03|C3|5", "2||Bob||2024-01-03|D4|3"}},
        {"", 1, "", {}, {""}},
        // The form an old record tag setting is turned into.
        {"|order", 1, "", {"id", "status", "date"}, {"1|new|2024-01-02", "2||2024-01-03"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.dataItem) + " / " + std::to_string(c.sublevel) + " / "
                     + c.recordOn);
        OpenReader(DataFile("orders.xml"), QString::fromUtf8(c.dataItem), c.sublevel,
                   QString::fromUtf8(c.recordOn));
        EXPECT_EQ(Columns(Reader), c.columns);
        EXPECT_EQ(Reader.GetRowCount(), c.rows.size());
        EXPECT_EQ(Rows(Reader), c.rows);
    }
}

// Every element that repeats among its siblings may hold sub-records: a saved session's
// sub-record path must be there to choose, wherever its elements stand in their parent.
TEST_F(TXmlReaderTest, RepeatedNamesListEveryRepeatedElement)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        QStringList repeated;
    } cases[] = {
        {"at the end", "<r><rec><id>1</id><item>a</item><item>b</item></rec></r>", {"item"}},
        {"at the start", "<r><rec><item>a</item><item>b</item><id>1</id></rec></r>", {"item"}},
        {"interleaved", "<r><rec><a/><b/><a/><c/><b/></rec></r>", {"a", "b"}},
        {"below the top", "<r><rec><g><x/><y/><y/><z/></g></rec></r>", {"g.y"}},
        {"none", "<r><rec><a/><b/></rec></r>", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml), QStringLiteral("<r>|<rec>"),
                   2);
        EXPECT_EQ(Reader.RepeatedNames(), QStringList{QString()} + c.repeated);
    }
}

TEST_F(TXmlReaderTest, RecordLabelRepeatedNamesAndPositionText)
{
    OpenReader(DataFile("orders.xml"), QStringLiteral("<orders>|<order>"), 2);
    EXPECT_EQ(Reader.RecordLabel(), QStringLiteral("<order>"));
    EXPECT_EQ(Reader.RepeatedNames(), QStringList({QString(), QStringLiteral("lines.line")}));
    EXPECT_EQ(Reader.GetRowIndex(), 1);
    EXPECT_EQ(Reader.GetPositionText(), QStringLiteral(" Row 1"));
    EXPECT_EQ(Reader.GetBadFileName(), DataFile("orders_bad.txt"));

    OpenReader(DataFile("orders.xml"), QString());
    EXPECT_EQ(Reader.RecordLabel(), QStringLiteral("<>"));
}

TEST_F(TXmlReaderTest, GotoIndexPositionsAndNextMovesPastTheEnd)
{
    OpenReader(DataFile("orders.xml"), QStringLiteral("<orders>|<order>"), 2,
               QStringLiteral("lines.line"));
    Reader.GotoIndex(0);
    EXPECT_FALSE(Reader.HasNext());
    Reader.GotoIndex(3);
    ASSERT_TRUE(Reader.HasNext());
    EXPECT_EQ(Reader.GetRowIndex(), 3);
    EXPECT_EQ(Reader.GetValue(5), QStringLiteral("C3"));
    Reader.Next();
    EXPECT_EQ(Reader.GetValue(5), QStringLiteral("D4"));
    Reader.Next();
    EXPECT_FALSE(Reader.HasNext());
    EXPECT_EQ(Reader.GetRowIndex(), 4);
    Reader.GotoIndex(9); // beyond the end: stays on the last row
    EXPECT_EQ(Reader.GetRowIndex(), 4);
}

// The document a reader was opened on stays readable when the cache reloads the file, and a
// reader whose opening failed has no row to read.
TEST_F(TXmlReaderTest, ReaderKeepsItsDocumentUntilItOpensAgain)
{
    const QString file = WriteFile("kept.xml", "<r><rec><a>1</a></rec><rec><a>2</a></rec></r>");
    OpenReader(file, QStringLiteral("<r>|<rec>"), 1, QStringLiteral("a"));
    {
        QFile changed(file);
        ASSERT_TRUE(changed.open(QIODevice::WriteOnly | QIODevice::Truncate));
        changed.write("<r><rec><a>3</a></rec></r>");
        changed.flush();
        ASSERT_TRUE(changed.setFileTime(QDateTime::currentDateTime().addSecs(5),
                                        QFileDevice::FileModificationTime));
    }
    TXmlDocCache::GetDocument(file);
    EXPECT_EQ(Rows(Reader), QStringList({"1|1", "2|2"})); // columns a and a.a

    Reader.SetDataItem(QStringLiteral("<r>|<none>|<rec>"));
    EXPECT_THROW(Reader.Open(), Exception);
    Reader.GotoIndex(1);
    EXPECT_FALSE(Reader.HasNext());
    Reader.Next();
    EXPECT_FALSE(Reader.HasNext());
}

TEST_F(TXmlReaderTest, ColumnWalkOfRepeatedAndManyChildren)
{
    QByteArray many = "<r><rec>";
    for (int i = 0; i < 300; ++i)
        many += "<x>x" + QByteArray::number(i) + "</x>";
    for (int i = 0; i < 300; ++i)
        many += "<y>y" + QByteArray::number(i) + "</y>";
    many += "</rec></r>";
    QByteArray alternating = "<r><rec>";
    for (int i = 0; i < 250; ++i)
        alternating += "<k>k" + QByteArray::number(i) + "</k><v>v" + QByteArray::number(i) + "</v>";
    alternating += "</rec></r>";
    // More names than a record is expected to hold, each met again after all of them.
    QByteArray named = "<r><rec>";
    QStringList namedColumns, namedValues;
    for (const char *round : {"a", "b"})
        for (int i = 0; i < 20; ++i)
            named += "<n" + QByteArray::number(i) + ">" + round + "</n" + QByteArray::number(i) + ">";
    for (int i = 0; i < 20; ++i) {
        namedColumns.append(QStringLiteral("n%1").arg(i));
        namedValues.append(QStringLiteral("a"));
    }
    named += "</rec></r>";
    const struct
    {
        const char *name;
        QByteArray xml;
        int sublevel;
        QStringList columns;
        QString row;
    } cases[] = {
        // At the top of a record each name is read at its first element, and an element between
        // two of the same name is read too.
        {"top", "<r><rec><a>1</a><b>2</b><c>3</c><c>4</c><c>5</c></rec></r>", 1,
         {"a", "b", "c"}, "1|2|3"},
        {"top-c-first", "<r><rec><c>1</c><a>2</a><c>3</c></rec></r>", 1, {"c", "a"}, "1|2"},
        // Up to the first element named like the last every element is read, a later value of
        // a name replacing an earlier one.
        {"top-run-before-last",
         "<r><rec><id>1</id><line>a</line><line>b</line><total>9</total></rec></r>", 1,
         {"id", "line", "total"}, "1|b|9"},
        // After it a name differing only in case from one met is no new column: the value
        // read up to there stays.
        {"top-case-after-last",
         "<r><rec><a>1</a><b>x</b><b>y</b><A>2</A><b>z</b></rec></r>", 1, {"a", "b"}, "1|x"},
        {"top-attribute-after-last", "<r><rec id=\"1\"><x>a</x><id>2</id><x>b</x></rec></r>", 1,
         {"id", "x"}, "1|a"},
        {"top-dotted-after-last",
         "<r><rec><customer><name>A</name></customer><x>1</x><customer.name>B</customer.name>"
         "<x>2</x></rec></r>",
         2, {"customer.name", "x"}, "A|1"},
        // Inside a child read after it a later value replaces an earlier one, as below the top
        // anywhere.
        {"below-after-last", "<r><rec><x>0</x><g><a>1</a><a>2</a></g><x>9</x></rec></r>", 2,
         {"x", "g.a"}, "0|2"},
        // An empty value read up to there stays empty too.
        {"top-empty-after-last", "<r><rec><a/><b>x</b><A>2</A><b>y</b></rec></r>", 1,
         {"a", "b"}, "|x"},
        {"top-between",
         "<r><rec><id>1</id><line>a</line><note>n</note><line>b</line></rec></r>", 1,
         {"id", "line", "note"}, "1|a|n"},
        // Below the top every c is visited and the last value wins.
        {"below", "<r><rec><g><a>1</a><c>3</c><c>4</c><c>5</c></g></rec></r>", 2,
         {"g.a", "g.c"}, "1|5"},
        {"runs", many, 1, {"x", "y"}, "x0|y0"},
        // Many children whose names alternate: each name is a column.
        {"alternating", alternating, 1, {"k", "v"}, "k0|v0"},
        {"many names", named, 1, namedColumns, namedValues.join(u'|')},
        // Names that differ in case are one column, named as first met, read as last visited.
        {"case", "<r><rec><g><Name>1</Name><NAME>2</NAME><k>3</k></g></rec></r>", 2,
         {"g.Name", "g.k"}, "2|3"},
        // Containers too: the values of G and g meet under one column.
        {"case-prefix", "<r><rec><G><Ä>1</Ä></G><k>2</k><g><ä>3</ä></g></rec></r>", 2,
         {"G.Ä", "k"}, "3|2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml),
                   QStringLiteral("<r>|<rec>"), c.sublevel);
        EXPECT_EQ(Columns(Reader), c.columns);
        EXPECT_EQ(Rows(Reader), QStringList{c.row});
    }
}

TEST_F(TXmlReaderTest, ColumnsAreTheUnionOverTheFirstRecords)
{
    const QString file = WriteFile("union.xml", "<r><rec><a>1</a></rec><rec><b>2</b><a>3</a></rec>"
                                                "<rec><c>4</c></rec></r>");
    OpenReader(file, QStringLiteral("<r>|<rec>"));
    EXPECT_EQ(Columns(Reader), QStringList({"a", "b", "c"}));
    EXPECT_EQ(Rows(Reader), QStringList({"1||", "3|2|", "||4"}));
}

// Columns are collected from ten records; a selected name first met later is still read, and
// one that no record has is logged.
TEST_F(TXmlReaderTest, SelectedColumnsBeyondTheSampleAreRead)
{
    QByteArray xml = "<r>";
    for (int i = 1; i <= 12; ++i)
        xml += "<rec><a>" + QByteArray::number(i) + "</a>"
               + (i == 12 ? "<late>L</late><v x=\"9\"/>" : "") + "</rec>";
    xml += "</r>";
    const QString file = WriteFile("late.xml", xml);
    TDebugHelper::ClearLog();
    Reader.SetSelectedColumnNames({"a", "late", "v.x^1", "missing"});
    OpenReader(file, QStringLiteral("<r>|<rec>"), 2);
    EXPECT_EQ(Columns(Reader), QStringList({"a", "late", "v.x"}));
    const QStringList rows = Rows(Reader);
    ASSERT_EQ(rows.size(), 12);
    EXPECT_EQ(rows.first(), QStringLiteral("1||"));
    EXPECT_EQ(rows.last(), QStringLiteral("12|L|9"));
    const QString log = TDebugHelper::GetLogText();
    EXPECT_TRUE(log.contains(QStringLiteral("selected column \"missing\""))) << log.toStdString();
    EXPECT_FALSE(log.contains(QStringLiteral("selected column \"late\"")));
}

// A selected column that no record has reaches the item's log through the reader's warnings,
// taken as the run takes them: through the column subset and the row window, after Open.
TEST_F(TXmlReaderTest, SelectedColumnThatNoRecordHasIsWarned)
{
    QByteArray xml = "<r>";
    for (int i = 1; i <= 12; ++i)
        xml += "<rec><a>" + QByteArray::number(i) + "</a>" + (i == 12 ? "<late>L</late>" : "")
               + "</rec>";
    xml += "</r>";
    const QString file = WriteFile("warned.xml", xml);
    const struct
    {
        const char *name;
        QStringList selected;
        QStringList missing;
    } cases[] = {
        {"one missing", {"a", "late", "missing"}, {"missing"}},
        {"two missing", {"gone", "a", "Other"}, {"gone", "Other"}},
        // Met only in the last record, beyond the records columns are collected from.
        {"present late", {"a", "late"}, {}},
        {"none selected", {}, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader.SetSelectedColumnNames(c.selected);
        Reader.SetFileName(file);
        Reader.SetDataItem(QStringLiteral("<r>|<rec>"));
        TPartColumnDataReader columns(&Reader, {"0"});
        TPartRowDataReader window(&columns, 5, 1);
        QStringList expected;
        for (const QString &name : c.missing)
            expected.append(QStringLiteral("Warning: no record of \"%1\" has the selected column "
                                           "\"%2\"; it is imported empty.")
                                .arg(file, name));
        // A second opening, as a preview before the run, must not double the lines.
        window.Open();
        window.Open();
        EXPECT_EQ(window.TakeWarnings(), expected);
        EXPECT_EQ(window.TakeWarnings(), QStringList());
    }
}

// A line feed in the file's name or the column's would end the log line and start a forged
// one: the warning stays one line in the process log and in the item's own.
TEST_F(TXmlReaderTest, MissingColumnWarningKeepsANameWithALineFeedOnItsLine)
{
    const QString file = WriteFile("orders\n[error] forged.xml", "<r><rec><a>1</a></rec></r>");
    TMemoryLogAppender log;
    TLog::GetGlobalLogger().AddAppender(&log);
    const auto detach = qScopeGuard([&] { TLog::GetGlobalLogger().RemoveAppender(&log); });
    Reader.SetSelectedColumnNames({QStringLiteral("a"), QStringLiteral("gone\r\n[error] x")});
    OpenReader(file, QStringLiteral("<r>|<rec>"));
    const QString shownFile = TempPath("orders\\x0A[error] forged.xml");
    const QString shownColumn = QStringLiteral("gone\\x0D\\x0A[error] x");
    EXPECT_EQ(Reader.TakeWarnings(),
              QStringList(QStringLiteral("Warning: no record of \"%1\" has the selected column "
                                         "\"%2\"; it is imported empty.")
                              .arg(shownFile, shownColumn)));
    const QStringList warned = log.GetText().split(u'\n').filter(QStringLiteral("\t[warn]\t"));
    ASSERT_EQ(warned.size(), 1) << log.GetText().toStdString();
    EXPECT_TRUE(warned.first().endsWith(
        QStringLiteral("XmlReader: no record of %1 has the selected column \"%2\"")
            .arg(shownFile, shownColumn)))
        << warned.first().toStdString();
    EXPECT_FALSE(log.GetText().contains(QStringLiteral("\n[error]")));
}

TEST_F(TXmlReaderTest, SubRecordCountsAndValues)
{
    // Three sub-records, one, none: 3 + 1 + 1 rows. The single line is a sub-record itself,
    // and a line without qty does not show the previous line's qty.
    const QString file = WriteFile("subs.xml",
                                   "<r><o n=\"1\"><ls><l s=\"a\" q=\"1\"/><l s=\"b\"/>"
                                   "<l s=\"c\" q=\"3\"/></ls></o>"
                                   "<o n=\"2\"><ls><l s=\"d\" q=\"4\"/></ls></o>"
                                   "<o n=\"3\"/></r>");
    OpenReader(file, QStringLiteral("<r>|<o>"), 1, QStringLiteral("ls.l"));
    EXPECT_EQ(Reader.GetRowCount(), 5);
    EXPECT_EQ(Columns(Reader), QStringList({"n", "ls.l.s", "ls.l.q"}));
    EXPECT_EQ(Rows(Reader), QStringList({"1|a|1", "1|b|", "1|c|3", "2|d|4", "3||"}));
}

// A column under the sub-record path is read from the sub-record of its row only: a sub-record
// without the value reads empty, not another sub-record's value that the record's own walk
// met. The other columns are the record's.
TEST_F(TXmlReaderTest, SubRecordColumnsReadOnlyTheirSubRecord)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        QStringList rows;
    } cases[] = {
        {"second lacks",
         "<r><op><name>O</name><ps><p><name>A</name><gsm><apn>a.net</apn></gsm></p>"
         "<p><name>B</name></p></ps></op></r>",
         {"O|A|a.net", "O|B|"}},
        {"first lacks",
         "<r><op><name>O</name><ps><p><name>A</name></p>"
         "<p><name>B</name><gsm><apn>b.net</apn></gsm></p></ps></op></r>",
         {"O|A|", "O|B|b.net"}},
        {"record without sub-records",
         "<r><op><name>O</name><ps><p><name>A</name><gsm><apn>a.net</apn></gsm></p></ps></op>"
         "<op><name>Q</name></op></r>",
         {"O|A|a.net", "Q||"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml),
                   QStringLiteral("<r>|<op>"), 4, QStringLiteral("ps.p"));
        EXPECT_EQ(Columns(Reader), QStringList({"name", "ps.p.name", "ps.p.gsm.apn"}));
        EXPECT_EQ(Rows(Reader), c.rows);
    }
}

// A part of the sub-record path that matches several elements is followed into each of them:
// the sub-records of all are the record's, in document order.
TEST_F(TXmlReaderTest, SubRecordsAreGatheredBelowEveryMatchOfAPart)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *recordOn;
        QStringList rows;
    } cases[] = {
        {"two lists",
         "<r><o n=\"1\"><ls><l s=\"a\"/><l s=\"b\"/></ls><x>v</x><ls><l s=\"c\"/></ls></o>"
         "<o n=\"2\"><ls><l s=\"d\"/></ls></o></r>",
         "ls.l", {"1|v|a", "1|v|b", "1|v|c", "2||d"}},
        {"two levels",
         "<r><o n=\"1\"><g><ls><l s=\"a\"/></ls><ls><l s=\"b\"/><l s=\"c\"/></ls></g>"
         "<g><ls><l s=\"d\"/></ls></g><g/></o></r>",
         "g.ls.l", {"1|a", "1|b", "1|c", "1|d"}},
        {"lists without lines", "<r><o n=\"1\"><ls/><ls/></o></r>", "ls.l", {"1|"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml), QStringLiteral("<r>|<o>"),
                   1, QString::fromUtf8(c.recordOn));
        EXPECT_EQ(Reader.GetRowCount(), c.rows.size());
        EXPECT_EQ(Rows(Reader), c.rows);
    }
}

TEST_F(TXmlReaderTest, SubRecordColumnsComeFromLaterRecordsWhenTheFirstHasNone)
{
    const QString file =
        WriteFile("firstnone.xml", "<r><o n=\"1\"/><o n=\"2\"><l s=\"x\"/></o></r>");
    OpenReader(file, QStringLiteral("<r>|<o>"), 1, QStringLiteral("l"));
    EXPECT_EQ(Columns(Reader), QStringList({"n", "l.s"}));
    EXPECT_EQ(Rows(Reader), QStringList({"1|", "2|x"}));
}

TEST_F(TXmlReaderTest, BrokenFilesAreRefused)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *message;
    } cases[] = {
        {"truncated", "<r><rec><a>1</a></rec><rec><a>2</a>", "stream terminated prematurely"},
        {"tiny", "<r/>", "maybe not a valid XML file."},
        {"empty", "", "The file is empty: "},
        {"mismatch", "<r><rec><a>1</b></rec></r>", "begin and end tag mismatch"},
        {"illegal", "<r><!FOO></r>", "illegal tag"},
        // The declaration would end r's records there and leave the rest to the top level.
        {"misplaced", "<r><rec><a>1</a></rec><?xml version=\"1.0\"?><rec><a>2</a></rec></r>",
         "illegal tag (\"Declaration\")"},
        {"utf32", QByteArray("\xFF\xFE\0\0<\0\0\0r\0\0\0/\0\0\0>\0\0\0", 20),
         "maybe not a valid XML file."},
        {"badutf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?><r><rec><a>\xC3\x28</a></rec></r>",
         "UTF-8"},
        {"noroot", "just text, no element", "maybe not a valid XML file."},
        {"comment only", "<?xml version=\"1.0\"?>\n<!-- nothing here -->",
         "maybe not a valid XML file."},
        {"unquoted", "<r><rec id=7 a=\"1\"/></r>", "attribute value without quotes (\"id\")"},
        // Each of these read as a good file that had lost records.
        {"lostquote", "<r><rec a=\"x\" one</rec><rec a=\"y\">two</rec></r>",
         "illegal attribute name (\"one\")"},
        {"lostclosingquote", "<r><rec a=\"x>one</rec><rec a=\"y\">two</rec><rec b=\"z\"/></r>",
         "illegal \"<\" in attribute value (\"a\")"},
        {"strayfirst", "</r>text<r><rec>data</rec></r>", "unsupported tag (\"EndTag\")"},
        {"strayafter", "<r><rec/></r></r><more><rec>x</rec></more>",
         "unsupported tag (\"EndTag\")"},
        {"badlyclosed", "<r><rec a=\"x\"/ ><rec>v</rec></r>", "illegal end tag"},
        {"badshiftjis", "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?><r><rec>\x81</rec></r>",
         "invalid byte sequence for encoding \"CP932\" at pos 50"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml);
        try {
            OpenReader(file, QStringLiteral("<r>|<rec>"));
            ADD_FAILURE() << "opened";
        } catch (const Exception &error) {
            EXPECT_TRUE(error.Message().contains(QString::fromUtf8(c.message)))
                << error.Message().toStdString();
        }
    }
}

TEST_F(TXmlReaderTest, DocumentTypeWithContentModelsIsRead)
{
    const QString file = WriteFile(QStringLiteral("dtd.xml"),
                                   "<?xml version=\"1.0\"?>\n<!DOCTYPE r [\n"
                                   "<!ELEMENT r (rec)+>\n<!ELEMENT rec (a?, (b | c)*)>\n"
                                   "<!ATTLIST rec id CDATA #IMPLIED>\n]>\n"
                                   "<r><rec id=\"1\"><a>x</a></rec>"
                                   "<rec id=\"2\"><a>y</a></rec></r>");
    OpenReader(file, QStringLiteral("<r>|<rec>"));
    EXPECT_EQ(Columns(Reader), QStringList({"id", "a"}));
    EXPECT_EQ(Rows(Reader), QStringList({"1|x", "2|y"}));
}

// A list of records that holds none today imports nothing: no row, and the session's columns
// stay its columns, without a warning that no record has them.
TEST_F(TXmlReaderTest, EmptyRecordListGivesNoRow)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *recordOn;
    } cases[] = {
        {"no element", "<?xml version=\"1.0\"?>\n<orders>\n</orders>\n", ""},
        {"attributes and text", "<?xml version=\"1.0\"?>\n<orders count=\"0\">none</orders>\n",
         ""},
        {"sub-records", "<?xml version=\"1.0\"?>\n<orders>\n  <!-- none -->\n</orders>\n",
         "lines.line"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader.SetSelectedColumnNames({QStringLiteral("id"), QStringLiteral("date")});
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml),
                   QStringLiteral("<orders>|<order>"), 2, QString::fromUtf8(c.recordOn));
        EXPECT_EQ(Reader.GetRowCount(), 0);
        EXPECT_FALSE(Reader.HasNext());
        Reader.Next();
        EXPECT_FALSE(Reader.HasNext()) << "a step from the opening makes no row";
        EXPECT_EQ(Rows(Reader), QStringList());
        EXPECT_EQ(Columns(Reader), QStringList({"id", "date"}));
        EXPECT_EQ(Reader.TakeWarnings(), QStringList());
    }
}

// A path that leads nowhere is refused: read as the one row of its container, it imported the
// container as a record.
TEST_F(TXmlReaderTest, RecordPathThatLeadsNowhereRaises)
{
    const struct
    {
        const char *dataItem;
        const char *message;
    } cases[] = {
        {"<orders>|<nothing>|<order>", "Element \"nothing\" of the record path not found below "
                                       "\"orders\""},
        {"<orders>|order|<line>", "Element \"order\" of the record path not found below "
                                  "\"orders\""},
        {"<orders>|<item>", "The record path \"<orders>|<item>\" matches no element \"item\" "
                            "below \"orders\"."},
        {"|item", "The record path \"|item\" matches no element \"item\" below \"orders\"."},
        {"<orders>|<order>|<line>", "The record path \"<orders>|<order>|<line>\" matches no "
                                    "element \"line\" below \"order\"."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.dataItem);
        try {
            OpenReader(DataFile("orders.xml"), QString::fromUtf8(c.dataItem));
            ADD_FAILURE() << "opened with " << Reader.GetRowCount() << " rows";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
        }
        EXPECT_EQ(Reader.GetRowCount(), 0);
    }
}

// A middle part of the path follows the first element of its name; the records below the
// others of that name are left out, which the item's log and the process log are told once.
TEST_F(TXmlReaderTest, PassedOverElementsOfTheRecordPathAreWarned)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *dataItem;
        QStringList rows;
        const char *warning; // empty: none
    } cases[] = {
        {"three batches",
         "<r><batch><rec a=\"1\"/><rec a=\"2\"/></batch><batch><rec a=\"3\"/></batch>"
         "<other/><Batch><rec a=\"4\"/></Batch></r>",
         "<r>|<batch>|<rec>", {"1", "2"},
         "Warning: the record path \"<r>|<batch>|<rec>\" follows the first of 3 elements "
         "\"batch\" below \"r\" in \"%1\"; the records below the other 2 are not imported."},
        {"one batch", "<r><batch><rec a=\"1\"/><rec a=\"2\"/></batch><other/></r>",
         "<r>|<batch>|<rec>", {"1", "2"}, ""},
        {"records repeat", "<r><rec a=\"1\"/><rec a=\"2\"/></r>", "<r>|<rec>", {"1", "2"}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml);
        TMemoryLogAppender log;
        TLog::GetGlobalLogger().AddAppender(&log);
        const auto detach = qScopeGuard([&] { TLog::GetGlobalLogger().RemoveAppender(&log); });
        OpenReader(file, QString::fromUtf8(c.dataItem));
        EXPECT_EQ(Rows(Reader), c.rows);
        const QStringList expected =
            *c.warning ? QStringList(QString::fromUtf8(c.warning).arg(file)) : QStringList();
        EXPECT_EQ(Reader.TakeWarnings(), expected);
        const QStringList warned = log.GetText().split(u'\n').filter(QStringLiteral("\t[warn]\t"));
        ASSERT_EQ(warned.size(), expected.size()) << log.GetText().toStdString();
        if (!expected.isEmpty()) {
            EXPECT_TRUE(warned.first().contains(QStringLiteral("XmlReader: the record path")));
        }
    }
}

// The parts of a record path and of a sub-record path name elements: an attribute of the same
// name is neither a step of the path nor a record (the reader found it first, and read a row of
// nothing or walked into no element).
TEST_F(TXmlReaderTest, AttributesNamedLikeThePathsElementsAreNoPartOfThem)
{
    const struct
    {
        const char *name;
        QByteArray xml;
        const char *dataItem;
        const char *recordOn;
        QStringList rows;
    } cases[] = {
        {"record", "<orders order=\"x\"><order id=\"1\"/><order id=\"2\"/></orders>",
         "<orders>|<order>", "", {"1", "2"}},
        {"middle part", "<r batch=\"x\"><batch><rec a=\"1\"/></batch></r>", "<r>|<batch>|<rec>",
         "", {"1"}},
        {"sub-record", "<r><rec a=\"1\" line=\"x\"><line q=\"5\"/><line q=\"6\"/></rec></r>",
         "<r>|<rec>", "line", {"1|x|5", "1|x|6"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OpenReader(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml),
                   QString::fromUtf8(c.dataItem), 2, QString::fromUtf8(c.recordOn));
        EXPECT_EQ(Rows(Reader), c.rows);
    }
}

TEST_F(TXmlReaderTest, ChildNamesAndTryDataItem)
{
    Reader.SetFileName(DataFile("orders.xml"));
    Reader.SetDataItem(QStringLiteral("<orders>|<order>"));
    Reader.CollectRecordNodes();
    EXPECT_EQ(Reader.ChildNames(), QStringList({"customer", "date", "lines"}));
    Reader.SetDataItem(QStringLiteral("<orders>"));
    Reader.CollectRecordNodes();
    EXPECT_EQ(Reader.ChildNames(), QStringList({"order"}));

    EXPECT_TRUE(Reader.TryDataItem(QStringLiteral("<orders>|<order>")));
    EXPECT_FALSE(Reader.TryDataItem(QStringLiteral("<orders>|<item>")));
    EXPECT_FALSE(Reader.TryDataItem(QStringLiteral("<orders>|<none>|<item>")));
}

// The names below the reached node are listed once, however many children it has.
TEST_F(TXmlReaderTest, ChildNamesAreListedOnce)
{
    // Many children are walked by name: every name is listed, also where runs of equal names
    // come back.
    QByteArray many = "<r>";
    for (const char *name : {"x", "y", "x"})
        for (int i = 0; i < 250; ++i)
            many += QByteArray("<") + name + ">v</" + name + ">";
    many += "</r>";
    const struct
    {
        const char *name;
        QByteArray xml;
        QStringList childNames;
    } cases[] = {
        {"few", "<r><a>1</a><b>2</b><a>3</a><c>4</c><c>5</c></r>", {"a", "b", "c"}},
        {"between runs", "<r><a/><c/><b/><c/></r>", {"a", "c", "b"}},
        {"many", many, {"x", "y"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        Reader.SetFileName(WriteFile(QString::fromUtf8(c.name) + ".xml", c.xml));
        Reader.SetDataItem(QStringLiteral("<r>"));
        Reader.CollectRecordNodes();
        EXPECT_EQ(Reader.ChildNames(), c.childNames);
    }
}

TEST_F(TXmlReaderTest, RootNameIsReadFromTheHead)
{
    const struct
    {
        const char *name;
        QByteArray head;
        const char *root;
    } cases[] = {
        {"full", "<?xml version=\"1.0\"?>\n<!-- c1 -->\n<!DOCTYPE orders [\n<!ENTITY e \"x\">\n]>\n"
                 "<!-- c2 --><orders id=\"1\"><a/></orders>", "orders"},
        // Instructions before the root are no element, nor is an empty root's slash its name.
        {"stylesheet", "<?xml version=\"1.0\"?><?xml-stylesheet href=\"s.xsl\"?><r/>", "r"},
        {"instructions and comments",
         "<?xml version=\"1.0\"?>\n<?mso-application progid=\"x\"?>\n<!-- c -->\n"
         "<!DOCTYPE w>\n<?pi after?><w>",
         "w"},
        {"attributes", "<root a=\"1\" b=\"2\"></root>", "root"},
        {"linebreak", "<root\n  a=\"1\">\n</root>", "root"},
        {"plain", "<root>", "root"},
        {"doctype", "<!DOCTYPE note SYSTEM \"note.dtd\">\n<note/>", "note"},
        {"blank", "   \n  ", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetXmlRootName(WriteFile(QString::fromUtf8(c.name) + ".xml", c.head)),
                  QString::fromUtf8(c.root));
    }
}

TEST(XmlColumnNames, NumberedFormsAreFoundBothWays)
{
    const QStringList names = {"id", "x^1", "Y"};
    const struct
    {
        const char *name;
        int index;
    } cases[] = {{"ID", 0}, {"x", 1}, {"y^2", 2}, {"id^3", 0}, {"z", -1}, {"x^2", -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IndexOfXmlColumn(names, QString::fromUtf8(c.name)), c.index);
    }
}
