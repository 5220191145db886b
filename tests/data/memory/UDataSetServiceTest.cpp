/*
 * Checks what the dataset service makes of a dataset's column descriptions: value ranges of
 * fields, columns that are written back, field classes, and the attributes and value texts of an
 * XML rowset. A test builds an in-memory dataset from a column list of name, type, length and
 * scale, and compares what the fields or the service give back, mostly after Open has made the
 * fields. Switches and hooks that shape the result, such as NumberRange and OnDescribe, are set
 * before Open.
 */
#include "data/memory/UDataSetService.h"

#include "QStringPrinter.h"
#include "TestMemDataSet.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlXml.h"
#include "platform/UBcd.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// What a writing routine adds to an open start tag "<d", or the message of its error.
template<typename F>
QString Attributes(F write)
{
    TXmlWriterState writer;
    writer.Text.Append(QStringLiteral("<d"));
    // 2 is the length of "<d", the place right behind the tag name, and mid(2) below cuts off the
    // same two characters. If write raises, its message is returned even when some attributes were
    // already written.
    writer.InsertPositions.push_back(2);
    const QString error = ErrorOf([&] { write(writer); });
    return error == u"no error" ? writer.Text.ToString().mid(2) : error;
}

} // namespace

TEST(TDataSetService, NumberRangeFollowsTheColumnsLengthAndScale)
{
    TTestMemDataSet ds{{{"SMALL", dtInt16, 3},
                        {"WIDE", dtInt16, 6},
                        {"INT", dtInt32, 0},
                        {"BIG", dtInt64, 12},
                        {"AMOUNT", dtFloat, 5, 2},
                        {"FREE", dtFloat, 0}}};
    ds.NumberRange = true;
    ds.Open();
    auto integer = [&](const char *name) {
        return dynamic_cast<TIntegerField *>(ds.FieldByName(QString::fromLatin1(name)));
    };
    // A length of n digits allows up to 10^n - 1: three digits give 999, twelve give 999999999999.
    // Six digits would give 999999, more than the 32767 of a 16-bit column, so the type's limit
    // stays.
    const struct
    {
        const char *name;
        int64_t min, max;
    } ranges[] = {
        {"SMALL", -999, 999},
        {"WIDE", INT16_MIN, INT16_MAX}, // six digits would not fit the column's type
        {"INT", INT32_MIN, INT32_MAX},  // no length: the type's range
        {"BIG", -999999999999, 999999999999},
    };
    for (const auto &r : ranges) {
        SCOPED_TRACE(r.name);
        ASSERT_NE(integer(r.name), nullptr);
        EXPECT_EQ(integer(r.name)->MinValue(), r.min);
        EXPECT_EQ(integer(r.name)->MaxValue(), r.max);
    }
    auto *amount = dynamic_cast<TFloatField *>(ds.FieldByName(QStringLiteral("AMOUNT")));
    EXPECT_EQ(amount->Precision, 5);
    // Five digits with two after the point leave three before it, hence 999.99. That number has no
    // exact binary form, so the comparison allows for rounding.
    EXPECT_DOUBLE_EQ(amount->MaxValue, 999.99);
    EXPECT_DOUBLE_EQ(amount->MinValue, -999.99);
    auto *free = dynamic_cast<TFloatField *>(ds.FieldByName(QStringLiteral("FREE")));
    // Without a length the maximum stays 0, which means no limit: 1e300 is accepted below.
    EXPECT_EQ(free->MaxValue, 0.0);

    ds.Append();
    // 1000 is the first integer outside the range; 999.99 further down shows that the limit itself
    // is allowed.
    EXPECT_EQ(ErrorOf([&] { integer("SMALL")->SetAsInteger(1000); }),
              QStringLiteral("1000 is not a valid value for field 'SMALL'. The allowed range is "
                             "-999 to 999"));
    EXPECT_EQ(ErrorOf([&] { amount->SetAsFloat(-1000); }),
              QStringLiteral("-1000 is not a valid value for field 'AMOUNT'. The allowed range "
                             "is -999.99 to 999.99"));
    EXPECT_EQ(ErrorOf([&] { amount->SetAsFloat(999.99); }), QStringLiteral("no error"));
    EXPECT_EQ(ErrorOf([&] { free->SetAsFloat(1e300); }), QStringLiteral("no error"));
    ds.Cancel();
    ds.Close();

    // Without the switch the fields keep their types' ranges.
    ds.NumberRange = false;
    ds.Open();
    EXPECT_EQ(integer("SMALL")->MaxValue(), INT16_MAX);
}

TEST(TDataSetService, PersistentFieldsDecideWhichColumnsAreWrittenBack)
{
    TTestMemDataSet ds{{{"ID", dtInt32}, {"NAME", dtString, 10}}};
    ds.Open();
    EXPECT_TRUE(ds.RecordSet()->Fields()[1]->Updateable); // default fields: all of them
    ds.Close();
    // Once a field is added by hand, a column without one is no longer written back: NAME is still
    // in the record set but not updateable.
    ds.AddField<TIntegerField>(QStringLiteral("ID"));
    ds.Open();
    EXPECT_TRUE(ds.RecordSet()->Fields()[0]->Updateable);
    EXPECT_FALSE(ds.RecordSet()->Fields()[1]->Updateable);
}

TEST(TDataSetService, FieldClassesUpdaterAndProperties)
{
    TTestMemDataSet ds{{{"ID", dtInt32}}};
    ds.CheckDataSetService();
    TDataSetService &service = *ds.DataSetService();
    ASSERT_NE(service.Updater(), nullptr);
    EXPECT_EQ(service.Updater()->Service(), &service);
    // GetFieldClass returns a factory, and the second pair of parentheses calls it. The new field
    // is owned here and belongs to no dataset.
    const auto offset = service.GetFieldClass(ftTimeStampOffsetField, dtSQLTimeStampOffset)();
    EXPECT_NE(dynamic_cast<TSQLTimeStampOffsetField *>(offset.get()), nullptr);
    const auto text = service.GetFieldClass(ftString, dtString)();
    EXPECT_NE(dynamic_cast<TStringField *>(text.get()), nullptr);

    // The new updater is handed over with its ownership, so a pointer fetched from Updater()
    // earlier must not be kept across this call.
    service.ReplaceUpdater(std::make_unique<TDataSetUpdater>(&service));
    EXPECT_NE(service.Updater(), nullptr);
    Variant value;
    // Property 1 is unknown to this service, so setting and reading both raise instead of being
    // ignored.
    EXPECT_THROW(service.SetProp(1, Variant(1)), EAssertionFailed);
    EXPECT_THROW(service.GetProp(1, value), EAssertionFailed);
}

TEST(TDataSetService, WritesTheRowsetDataTypeOfEachColumn)
{
    const std::vector<TColumn> columns{
        {"S", dtString, 10},       {"W", dtWideString, 8}, {"M", dtMemo},
        {"WM", dtWideMemo},        {"I1", dtInt8, 3},      {"I", dtInt32},
        {"R", dtSingle, 7},        {"F", dtFloat, 15},     {"C", dtCurrency, 19},
        {"N", dtFMTBCD, 12, 3},    {"TS", dtSQLTimeStamp}, {"B", dtBoolean},
        {"VB", dtVarBytes, 16},    {"BL", dtBlob},         {"G", dtGuid},
        {"V", dtVariant},          {"FX", dtString, 4},    {"TZ", dtSQLTimeStampOffset}};
    TTestMemDataSet ds{columns};
    // Has to be in place before Open, which fills the descriptions. Only FX becomes fixed, which
    // later yields rs:fixedlength.
    ds.Data->OnDescribe = [](TFieldDesc &desc) { desc.Fixed = desc.Name == u"FX"; };
    ds.Open();
    ds.FieldByName(QStringLiteral("FX"))->Required = true;
    // A mark for lengths that equal the storage size: the check puts in desc->Size, so the table
    // need not repeat it.
    const QString size = QStringLiteral("%size");
    // rs:dbtype="str" marks the narrow texts S, M and FX; the wide W and WM lack it. Memos and
    // BLOBs have no length and get 2147483647, the largest signed 32-bit number, plus rs:long. The
    // 38 of G is the 36 characters of a GUID and two braces. TZ raises, so its entry is the
    // message.
    const struct
    {
        const char *name, *expected;
    } cases[] = {
        {"S", R"( dt:type="string" dt:maxLength="10" rs:dbtype="str")"},
        {"W", R"( dt:type="string" dt:maxLength="8")"},
        {"M", R"( dt:type="string" dt:maxLength="2147483647" rs:dbtype="str" rs:long="true")"},
        {"WM", R"( dt:type="string" dt:maxLength="2147483647" rs:long="true")"},
        {"I1", R"( dt:type="i1" dt:maxLength="%size" rs:precision="3")"},
        {"I", R"( dt:type="int" dt:maxLength="%size" rs:precision="10")"},
        {"R", R"( dt:type="r4" dt:maxLength="4" rs:precision="7")"},
        {"F", R"( dt:type="float" dt:maxLength="%size" rs:precision="15")"},
        {"C", R"( dt:type="number" rs:dbtype="currency" dt:maxLength="%size" rs:precision="19")"},
        {"N", R"( dt:type="number" rs:dbtype="numeric" dt:maxLength="%size" rs:scale="3" )"
              R"(rs:precision="12")"},
        {"TS", R"( dt:type="datetime" rs:dbtype="timestamp" dt:maxLength="%size" rs:scale="0" )"
               R"(rs:precision="0")"},
        {"B", R"( dt:type="boolean" dt:maxLength="%size")"},
        {"VB", R"( dt:type="bin.hex" dt:maxLength="16")"},
        {"BL", R"( dt:type="bin.hex" dt:maxLength="2147483647" rs:long="true")"},
        {"G", R"( dt:type="uuid" dt:maxLength="38")"},
        {"V", R"( dt:type="string")"},
        {"FX", R"( dt:type="string" dt:maxLength="4" rs:dbtype="str" rs:fixedlength="true" )"
               R"(rs:maybenull="false")"},
        {"TZ", "Test: Data type is not supported"},
    };
    TDataSetService &service = *ds.DataSetService();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TField *field = ds.FieldByName(QString::fromLatin1(c.name));
        const TFieldDesc *desc = ds.GetFieldDesc(field);
        const QString written = Attributes(
            [&](TXmlWriterState &w) { service.WriteFieldXmlDataType(field, desc, w); });
        EXPECT_EQ(written, QString::fromLatin1(c.expected).replace(size,
                                                                   QString::number(desc->Size)));
    }
}

TEST(TDataSetService, WritesTheRowsetColumnAttributes)
{
    TTestMemDataSet ds{{{"ID", dtInt32}, {"NAME", dtString, 10}, {"X", dtInt32}}};
    // Makes ID an auto-increment key whose actual name differs; these facts turn into
    // rs:keycolumn, rs:autoincrement and rs:basecolumn.
    ds.Data->OnDescribe = [](TFieldDesc &desc) {
        if (desc.Name == u"ID") {
            desc.IsKey = true;
            desc.IsAutoIncrement = true;
            desc.ActualName = QStringLiteral("ID_BASE");
        }
    };
    ds.Open();
    // Required takes rs:nullable away from ID. The read-only NAME shows neither rs:nullable nor
    // rs:writeunknown, while X, with neither flag, shows both.
    ds.FieldByName(QStringLiteral("ID"))->Required = true;
    ds.FieldByName(QStringLiteral("NAME"))->ReadOnly = true;
    TDataSetService &service = *ds.DataSetService();
    auto attributes = [&](const char *name, const QString &xmlName) {
        TField *field = ds.FieldByName(QString::fromLatin1(name));
        return Attributes([&](TXmlWriterState &w) {
            service.WriteFieldXmlAttributes(field, ds.GetFieldDesc(field), w, xmlName);
        });
    };
    EXPECT_EQ(attributes("ID", QString()),
              QStringLiteral(R"( name="ID" rs:number="1" rs:writeunknown="true" )"
                             R"(rs:basecolumn="ID_BASE" rs:keycolumn="true" )"
                             R"(rs:autoincrement="true")"));
    // A given XML name takes the place of name, and the field's own name moves to rs:name.
    // rs:number counts from 1, so the second column has 2.
    EXPECT_EQ(attributes("NAME", QStringLiteral("c2")),
              QStringLiteral(R"( name="c2" rs:name="NAME" rs:number="2")"));
    EXPECT_EQ(attributes("X", QString()),
              QStringLiteral(R"( name="X" rs:number="3" rs:nullable="true" )"
                             R"(rs:writeunknown="true")"));
}

// The texts do not depend on the locale: "." is the decimal separator everywhere.
TEST(TDataSetService, WritesValueTextsWithAPointAndFullTimestamps)
{
    // A named object, so that the German settings last to the end of the test. With them a number
    // formatted by locale would read 1,5.
    TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
    TTestMemDataSet ds{{{"INT", dtInt32},
                        {"DBL", dtFloat},
                        {"FIXED", dtFloat, 10, 2},
                        {"SGL", dtSingle, 7},
                        {"CUR", dtCurrency},
                        {"NUM", dtFMTBCD, 10, 2},
                        {"D", dtDate},
                        {"T", dtTime},
                        {"DT", dtDateTime},
                        {"TS", dtSQLTimeStamp},
                        {"BOOL", dtBoolean},
                        {"VB", dtVarBytes, 8},
                        {"BL", dtBlob},
                        {"WS", dtWideString, 10}}};
    ds.Open();
    ds.Append();
    auto field = [&](const char *name) { return ds.FieldByName(QString::fromLatin1(name)); };
    const TDateTime day = EncodeDate(2024, 2, 29);
    field("INT")->SetAsInteger(-42);
    field("DBL")->SetAsFloat(1.5);
    field("FIXED")->SetAsFloat(2.5);
    field("SGL")->SetAsFloat(0.25);
    field("CUR")->SetAsFloat(12.3456);
    // StrToBcd gets the C settings explicitly, as under the German ones "." is not the decimal
    // separator.
    field("NUM")->SetAsVariant(Variant(StrToBcd(QStringLiteral("123.45"),
                                                TFormatSettings::FromLocaleName(QStringLiteral("C")))));
    field("D")->SetAsDateTime(day);
    // The 250 milliseconds must show up as .250. DT gets none and is written without a fraction,
    // while TS keeps its 123.
    field("T")->SetAsDateTime(EncodeTime(13, 14, 15, 250));
    field("DT")->SetAsDateTime(CombineDateTime(day, EncodeTime(13, 14, 15, 0)));
    field("TS")->SetAsDateTime(CombineDateTime(day, EncodeTime(13, 14, 15, 123)));
    field("BOOL")->SetAsBoolean(true);
    field("VB")->SetAsBytes(QByteArray("\x01\xab", 2));
    field("BL")->SetAsBytes(QByteArray("\x0a\x0b", 2));
    field("WS")->SetAsString(QStringLiteral("h\u00e9llo"));
    // FIXED has scale 2, so 2.5 is padded to 2.50; DBL has no scale and stays 1.5. Bytes come out
    // as upper-case hex digits, two a byte: 0x01 0xAB is 01AB.
    const struct
    {
        const char *name, *text;
    } cases[] = {
        {"INT", "-42"},        {"DBL", "1.5"},
        {"FIXED", "2.50"},     {"SGL", "0.25"},
        {"CUR", "12.3456"},    {"NUM", "123.45"},
        {"D", "2024-02-29"},   {"T", "13:14:15.250"},
        {"DT", "2024-02-29T13:14:15"},
        {"TS", "2024-02-29T13:14:15.123"},
        {"BOOL", "True"},      {"VB", "01AB"},
        {"BL", "0A0B"},        {"WS", "h\u00e9llo"},
    };
    TDataSetService &service = *ds.DataSetService();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TField *f = field(c.name);
        EXPECT_EQ(service.GetFieldXmlValue(f, ds.GetFieldDesc(f)), QString::fromUtf8(c.text));
    }
    ds.Cancel();
}
