/*
 * Checks how XML rowset documents are read, written and recognised. ReadDocument takes a document
 * through the same steps each time: the schema fills field definitions, a memory table is built
 * from them, and the rows are read into that table under the names the schema step returned. The
 * outcome is flattened to plain texts, so a case is just a document and the texts expected of it.
 * The round trip test first writes a dataset, then sends the result down the same path and
 * compares the two datasets by their row texts.
 */
#include "data/memory/URowsetXml.h"

#include "QStringPrinter.h"
#include "TestMemDataSet.h"
#include "data/memory/UDlXml.h"
#include "data/memory/UFieldTypeMap.h"
#include "platform/UBcd.h"

#include <QBuffer>
#include <QXmlStreamReader>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A memory dataset whose columns follow field definitions, as a table made from a document.
class TDefinedTable
{
public:
    explicit TDefinedTable(const TFieldDefs &defs)
    {
        std::vector<TColumn> columns;
        FNames.reserve(size_t(defs.Count())); // the columns point into it
        for (const auto &def : defs) {
            // The column is given only a bare pointer to its name. The bytes made by toUtf8()
            // would be gone at the end of the statement, so they are stored in the member first
            // and the pointer is taken from there.
            FNames.push_back(def->Name.toUtf8());
            const quint16 code = TFieldTypeMap::Instance().GetDataType(def->DataType, 0);
            // A decimal definition keeps its digit count in Precision and its scale in Size, while
            // the other types keep their length in Size. A numeric of precision 12 and scale 3
            // thus becomes a column of length 12 and scale 3, and a string of size 20 one of
            // length 20 and scale 0.
            const bool decimal = def->DataType == ftFMTBcd || def->DataType == ftBCD;
            columns.push_back({FNames.back().constData(), code,
                               decimal ? def->Precision : def->Size, decimal ? def->Size : 0});
        }
        Ds = std::make_unique<TTestMemDataSet>(std::move(columns));
    }
    std::unique_ptr<TTestMemDataSet> Ds;

private:
    std::vector<QByteArray> FNames;
};

// Gives one entry per definition: name, type, a number and the flags that are set, as in "ID
// ftSmallint 0 required". For ftFMTBcd the number is the precision, so its scale does not show in
// the text and a wrong scale would not be noticed here. Each flag brings its own leading space, so
// an absent one leaves no trace.
QString Schema(const TFieldDefs &defs)
{
    QStringList columns;
    for (const auto &def : defs)
        columns << QStringLiteral("%1 %2 %3%4%5")
                       .arg(def->Name, QString::fromLatin1(FieldTypeName(def->DataType)))
                       .arg(def->DataType == ftFMTBcd ? def->Precision : def->Size)
                       .arg(def->Required ? QStringLiteral(" required") : QString())
                       .arg(def->Attributes & faFixed ? QStringLiteral(" fixed") : QString());
    return columns.join(QStringLiteral("; "));
}

// Every visible record, values in field order; dates and floats in full.
QString Rows(TMemDataSet &ds)
{
    QStringList rows;
    // Walking the records moves the dataset's position and leaves it at the end, so a test that
    // checks the position must do so before it calls this.
    ds.First();
    for (; !ds.Eof(); ds.Next()) {
        QStringList values;
        for (const auto &field : ds.Fields()) {
            // A null has to be told from an empty text, which would add nothing between the
            // commas.
            if (field->IsNull()) {
                values << QStringLiteral("null");
                continue;
            }
            switch (field->DataType()) {
            // The full pattern shows the time part even of a plain date, so 2024-02-29 gives
            // "2024-02-29 00:00:00.000" and a stray time or a lost fraction becomes visible.
            case ftDate: case ftTime: case ftDateTime: case ftTimeStamp:
                values << FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss.zzz"),
                                         field->AsDateTime());
                break;
            // QString::number ignores the locale and 17 significant digits tell any two doubles
            // apart, so the text has a point under every format setting and hides no rounding.
            case ftFloat: case ftSingle: case ftExtended:
                values << QString::number(field->AsFloat(), 'g', 17);
                break;
            case ftBytes: case ftVarBytes: case ftBlob:
                values << QString::fromLatin1(field->GetAsBytes().toHex());
                break;
            default:
                // Other types go by the field's own text, which follows the format settings in
                // force: a currency of 3.5 reads "3,5" under a decimal comma. Texts are comparable
                // only when made under the same settings.
                values << field->AsString();
            }
        }
        rows << values.join(u',');
    }
    return rows.join(QStringLiteral("; "));
}

struct TReadResult
{
    QString Schema, Rows, Error;
};

// Never lets a tolvane Exception out: its message goes to Error, and what was read before it is
// still returned. A document whose second row names an unknown column gives its schema, the first
// row "1,null" and the error together, so the cases can check how far the reading got.
TReadResult ReadDocument(const QByteArray &document, bool namedEntities = false)
{
    QBuffer buffer;
    buffer.setData(document);
    buffer.open(QIODevice::ReadOnly);
    XmlTextReader reader(&buffer, namedEntities);
    TFieldDefs defs(nullptr);
    // Declared outside the try block so that the records read before a failure can still be listed
    // after it.
    std::unique_ptr<TDefinedTable> table;
    TReadResult result;
    try {
        // The schema has to come first: the same reader goes on into the rows, and the returned
        // names are needed to match a row's attributes to columns, as where attribute c1 stands
        // for the column "first name".
        const TRowsetXmlNames names =
            ReadRowsetXmlSchema(reader, defs, TFieldTypeMap::Instance());
        // Taken before the table is built, so that a failure in the rows does not lose it.
        result.Schema = Schema(defs);
        table = std::make_unique<TDefinedTable>(defs);
        table->Ds->Open();
        ReadRowsetXmlRows(reader, *table->Ds, names);
    } catch (const Exception &e) {
        result.Error = e.Message();
    }
    // After a failure in the schema there is no table, and the row text stays empty.
    if (table && table->Ds->Active())
        result.Rows = Rows(*table->Ds);
    return result;
}

// Puts both parts into a fixed frame as they are, so the caller must escape values itself. The
// prefixes s, rs, dt and z are left undeclared: the reader under test works without the
// declarations that a namespace-aware parser would demand.
QByteArray Document(const QByteArray &columns, const QByteArray &rows)
{
    return QByteArray("<?xml version=\"1.0\"?>\n<xml><s:Schema id=\"RowsetSchema\">") + columns
         + "</s:Schema>\n<rs:data>" + rows + "</rs:data></xml>";
}

} // namespace

TEST(RowsetXml, ReaderTakesGoodDocumentsAndRefusesBrokenOnes)
{
    const char *intColumn = R"(<s:AttributeType name="ID"><s:datatype dt:type="int" )"
                            R"(dt:maxLength="4"/></s:AttributeType>)";
    // With the dbtype "str" the column is an ftString. The cases below that give a string a length
    // but no dbtype expect the wide types instead, and the one without any length expects
    // ftVariant.
    const char *textColumn = R"(<s:AttributeType name="V"><s:datatype dt:type="string" )"
                             R"(rs:dbtype="str" dt:maxLength="20"/></s:AttributeType>)";
    // Values of this column may be a date alone or a date with hours, minutes and seconds. "10:00"
    // without seconds is refused, and so is 2023-02-29, while 2024-02-29 passes because 2024 is a
    // leap year.
    const char *dateColumn = R"(<s:AttributeType name="D"><s:datatype dt:type="datetime" )"
                             R"(rs:dbtype="variantdate" dt:maxLength="8"/></s:AttributeType>)";
    const QByteArray idAndText = QByteArray(intColumn) + textColumn;
    const struct
    {
        const char *name;
        QByteArray document;
        // An empty error means that the whole document must be read. The schema and rows are
        // compared for failing documents as well, which pins down where the reading stopped: a
        // broken schema leaves both empty, a broken row only cuts the rows short.
        const char *schema, *rows, *error;
    } cases[] = {
        {"a missing value is null", Document(idAndText, R"(<z:row ID="1" V="one"/><z:row ID="2"/>)"),
         "ID ftInteger 0; V ftString 20", "1,one; 2,null", ""},
        {"a column named otherwise in the rows",
         Document(R"(<s:AttributeType name="c1" rs:name="first name"><s:datatype )"
                  R"(dt:type="string" dt:maxLength="10"/></s:AttributeType>)",
                  R"(<z:row c1="Ann"/>)"),
         "first name ftWideString 10", "Ann", ""},
        {"names without regard to letter case",
         R"(<xml><S:SCHEMA><S:ATTRIBUTETYPE NAME="ID"><S:DATATYPE DT:TYPE="I2" )"
         R"(DT:MAXLENGTH="2" RS:MAYBENULL="false"/></S:ATTRIBUTETYPE></S:SCHEMA>)"
         R"(<Z:ROW id="7"/></xml>)",
         "ID ftSmallint 0 required", "7", ""},
        {"every numeric character reference",
         Document(textColumn, R"(<z:row V="a&#x26;b&#65;&#x263A;&#10;&amp;"/>)"),
         "V ftString 20", "a&bA\u263a\n&amp;", ""},
        {"dates keep their fraction",
         Document(dateColumn, R"(<z:row D="2024-02-29T13:14:15.5"/><z:row D="2024-02-29"/>)"),
         "D ftDateTime 0", "2024-02-29 13:14:15.500; 2024-02-29 00:00:00.000", ""},
        // A date and time holds no year before the first: read as one, the date would be wrong.
        {"a year before the common era", Document(dateColumn, R"(<z:row D="-0044-03-15"/>)"),
         "D ftDateTime 0", "", "Invalid XML document"},
        {"hexadecimal broken by line ends",
         Document(R"(<s:AttributeType name="H"><s:datatype dt:type="bin.hex" )"
                  R"(dt:maxLength="8"/></s:AttributeType>)",
                  "<z:row H=\"0A0b&#10;\tFF\"/>"),
         "H ftVarBytes 8", "0a0bff", ""},
        {"types of the schema",
         Document(R"(<s:AttributeType name="R"><s:datatype dt:type="r4" dt:maxLength="4"/>)"
                  R"(</s:AttributeType><s:AttributeType name="N"><s:datatype dt:type="number" )"
                  R"(rs:dbtype="numeric" dt:maxLength="34" rs:precision="12" rs:scale="3"/>)"
                  R"(</s:AttributeType><s:AttributeType name="HF"><s:datatype dt:type="bin.hex" )"
                  R"(dt:maxLength="4" rs:fixedlength="true"/></s:AttributeType>)"
                  R"(<s:AttributeType name="M"><s:datatype dt:type="string" rs:dbtype="str" )"
                  R"(dt:maxLength="2147483647" rs:long="true"/></s:AttributeType>)"
                  R"(<s:AttributeType name="WM"><s:datatype dt:type="string" )"
                  R"(dt:maxLength="2147483647" rs:long="true"/></s:AttributeType>)"
                  R"(<s:AttributeType name="VAR"><s:datatype dt:type="string"/>)"
                  R"(</s:AttributeType><s:AttributeType name="G"><s:datatype dt:type="uuid" )"
                  R"(dt:maxLength="38"/></s:AttributeType><s:AttributeType name="U">)"
                  R"(<s:datatype dt:type="ui4" dt:maxLength="4"/></s:AttributeType>)",
                  ""),
         "R ftSingle 0; N ftFMTBcd 12; HF ftBytes 4 fixed; M ftMemo 0; WM ftWideMemo 0; "
         "VAR ftVariant 0; G ftGuid 38; U ftLongWord 0",
         "", ""},
        {"no end of the schema", R"(<xml><s:Schema>)" + QByteArray(intColumn), "", "",
         "Invalid XML document"},
        {"a column without a data type",
         Document(R"(<s:AttributeType name="A"></s:AttributeType>)", ""), "", "",
         "Invalid XML document"},
        {"a data type without a type",
         Document(R"(<s:AttributeType name="A"><s:datatype dt:maxLength="4"/></s:AttributeType>)",
                  ""),
         "", "", "Invalid XML document"},
        {"a column without a name",
         Document(R"(<s:AttributeType><s:datatype dt:type="int"/></s:AttributeType>)", ""), "",
         "", "Invalid XML document"},
        {"an unknown type",
         Document(R"(<s:AttributeType name="A"><s:datatype dt:type="money" )"
                  R"(dt:maxLength="8"/></s:AttributeType>)",
                  ""),
         "", "", "Data type is not supported"},
        {"a value that names no column",
         Document(idAndText, R"(<z:row ID="1"/><z:row ID="2" X="3"/>)"), "ID ftInteger 0; V ftString 20",
         "1,null", "Invalid XML document"},
        {"a non-digit in a date", Document(dateColumn, R"(<z:row D="2024-0x-01"/>)"),
         "D ftDateTime 0", "", "Invalid XML document"},
        {"a short time part", Document(dateColumn, R"(<z:row D="2024-01-01T10:00"/>)"),
         "D ftDateTime 0", "", "Invalid XML document"},
        {"a date that does not exist", Document(dateColumn, R"(<z:row D="2023-02-29"/>)"),
         "D ftDateTime 0", "", "Invalid XML document"},
        {"an unclosed comment", Document(idAndText, "<!-- rows"), "ID ftInteger 0; V ftString 20",
         "", "Invalid comment tag"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Named references are off here, so in the character reference case the hexadecimal 26
        // turns into an ampersand and 65 into "A", while the named ampersand stays as its five
        // characters.
        const TReadResult result = ReadDocument(c.document);
        EXPECT_EQ(result.Error, QString::fromUtf8(c.error));
        EXPECT_EQ(result.Schema, QString::fromUtf8(c.schema));
        EXPECT_EQ(result.Rows, QString::fromUtf8(c.rows));
    }
    // The named references only when asked for.
    const TReadResult named = ReadDocument(Document(textColumn, R"(<z:row V="&lt;&amp;&gt;"/>)"),
                                           true);
    EXPECT_EQ(named.Rows, QStringLiteral("<&>"));
}

TEST(RowsetXml, RecognisesTheDocumentByItsFirstBytes)
{
    // Either opening counts, the XML declaration or the xml element, in any letter case and after
    // an optional UTF-8 byte order mark. A leading space or a head cut after "<x" does not.
    const struct
    {
        const char *head;
        bool rowset;
    } cases[] = {
        {"<?xml version=\"1.0\"?>", true}, {"<xml xmlns:s=\"x\">", true},
        {"\xEF\xBB\xBF<?XML ", true},      {"<XmL>", true},
        {" <?xml", false},                 {"<x", false},
        {"\x04\x00\x02\x00", false},       {"", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.head);
        EXPECT_EQ(IsRowsetXml(QByteArray(c.head)), c.rowset);
    }
    QBuffer buffer;
    buffer.setData("<?xml?><xml/>");
    buffer.open(QIODevice::ReadOnly);
    // The device is judged from its current position, not from its start: from offset 2 the bytes
    // begin with "xml", without the opening bracket.
    buffer.seek(2);
    EXPECT_FALSE(IsRowsetXml(buffer));
    buffer.seek(0);
    EXPECT_TRUE(IsRowsetXml(buffer));
    // Looking must not consume anything, so that a caller can pick a format and then read the
    // document from where it stood.
    EXPECT_EQ(buffer.pos(), 0);
}

// FMTBCD values read with a point, as this system writes them, or with the process's decimal
// separator, as a writer that keeps it does; every digit is kept.
TEST(RowsetXml, NumbersReadWithAPointOrTheDecimalSeparator)
{
    // The three columns cover an exact decimal, a double and a currency. The long value of N has
    // 16 digits before the separator and 4 after it, filling the precision of 20; a detour through
    // a double would lose the last ones.
    const QByteArray columns =
        R"(<s:AttributeType name="N"><s:datatype dt:type="number" )"
        R"(rs:dbtype="numeric" dt:maxLength="19" rs:precision="20" )"
        R"(rs:scale="4"/></s:AttributeType>)"
        R"(<s:AttributeType name="F"><s:datatype dt:type="float" dt:maxLength="8"/>)"
        R"(</s:AttributeType>)"
        R"(<s:AttributeType name="C"><s:datatype dt:type="number" rs:dbtype="currency"/>)"
        R"(</s:AttributeType>)";
    const QByteArray rows = R"(<z:row N="1.5" F="2.25" C="3.5"/>)"
                            R"(<z:row N="-1234567890123456,7891" F="-2,25" C="-3,5"/>)"
                            R"(<z:row N="0,0001" F="0,5" C="0,0001"/><z:row N="42" F="7" C="8"/>)";
    {
        // The block limits the decimal comma to this reading, so that it does not reach the check
        // under a point.
        TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
        const TReadResult read = ReadDocument(Document(columns, rows));
        EXPECT_EQ(read.Error, QString());
        // Values joined by commas: the BCD and currency texts in the locale's form, floats
        // with a point.
        EXPECT_EQ(read.Rows, QStringLiteral("1,5,2.25,3,5; -1234567890123456,7891,-2.25,-3,5; "
                                            "0,0001,0.5,0,0001; 42,7,8"));
    }
    // Under a point the comma is no separator.
    TFormatSettingsOverride plain(TFormatSettings::FromLocaleName(QStringLiteral("C")));
    // The first row has only points and passes. The second fails at N, its first attribute, so the
    // message names the decimal and not the float or currency after it.
    EXPECT_EQ(ReadDocument(Document(columns, rows)).Error,
              QStringLiteral("'-1234567890123456,7891' is not a valid BCD value"));
}

// A document written under a locale with a decimal comma reads back equal, with the names that
// are no XML names carried by rs:name.
TEST(RowsetXml, WrittenDocumentReadsBackEqual)
{
    TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
    // The first record has a value in each column, among them quotes, angle brackets, a zero byte
    // and a line break, which all need care in XML. The second is null but for its ID. The text
    // "-123.456" is converted under the C settings because the German ones now in force expect a
    // comma.
    TTestMemDataSet ds{{{"ID", dtInt32},
                        {"first name", dtWideString, 20},
                        {"AMOUNT", dtFloat},
                        {"PRICE", dtCurrency},
                        {"NUM", dtFMTBCD, 12, 3},
                        {"WHEN", dtDateTime},
                        {"STAMP", dtSQLTimeStamp},
                        {"OK", dtBoolean},
                        {"RAW", dtVarBytes, 8},
                        {"NOTE", dtMemo},
                        {"SMALL", dtInt8, 3}},
                       {{Variant(1), Variant(QStringLiteral("Ann \"A\" <&>")), Variant(1.5),
                         Variant(12.3456),
                         Variant(StrToBcd(QStringLiteral("-123.456"),
                                          TFormatSettings::FromLocaleName(QStringLiteral("C")))),
                         Variant::FromDateTime(
                             CombineDateTime(EncodeDate(2024, 2, 29), EncodeTime(13, 14, 15, 0))),
                         Variant::FromDateTime(CombineDateTime(EncodeDate(1999, 12, 31),
                                                               EncodeTime(23, 59, 59, 999))),
                         Variant(true), Variant::FromBytes(QByteArray("\x00\xff", 2)),
                         Variant("line 1\nline 2"), Variant(-7)},
                        {Variant(2), Variant(), Variant(), Variant(), Variant(), Variant(),
                         Variant(), Variant(), Variant(), Variant(), Variant()}}};
    ds.Open();
    // Moves off the first record, since a writer that just went back to the start would otherwise
    // pass the position check.
    ds.Next();
    const QByteArray document = WriteRowsetXml(ds);
    EXPECT_EQ(ds.RecNo(), 2); // the position is kept
    EXPECT_TRUE(IsRowsetXml(document));
    // The writer puts its element names in lower case, unlike the documents above; the reader
    // accepts both.
    EXPECT_TRUE(document.contains(R"(<s:attributetype name="c2" rs:name="first name")"));
    // The decimal comma in force must not reach the document.
    EXPECT_TRUE(document.contains(R"(AMOUNT="1.5")"));
    // A null is written by leaving its attribute out, which the reader takes as null again.
    EXPECT_TRUE(document.contains(R"(<z:row ID="2"/>)"));
    // Well-formed for any XML parser, namespaces included.
    QXmlStreamReader xml(document);
    // atEnd() is also true once an error is met, so the loop ends on a malformed document too and
    // the check after it tells the two apart.
    while (!xml.atEnd())
        xml.readNext();
    EXPECT_FALSE(xml.hasError()) << xml.errorString().toStdString();

    const TReadResult read = ReadDocument(document);
    EXPECT_EQ(read.Error, QString());
    // The types need not match those written: STAMP goes out as an SQL time stamp and comes back
    // as ftDateTime. Only the values have to be equal.
    EXPECT_EQ(read.Schema,
              QStringLiteral("ID ftInteger 0; first name ftWideString 20; AMOUNT ftFloat 0; "
                             "PRICE ftCurrency 0; NUM ftFMTBcd 12; WHEN ftDateTime 0; "
                             "STAMP ftDateTime 0; OK ftBoolean 0; RAW ftVarBytes 8; "
                             "NOTE ftMemo 0; SMALL ftShortint 0"));
    EXPECT_EQ(read.Rows, Rows(ds));
}
