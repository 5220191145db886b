#include "core/read/UTableStruct.h"

#include "core/base/URttiUtil.h"
#include "core/read/UDB2DateFormatParser.h"
#include "platform/UFormatSettings.h"

#include <functional>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TTableStructTest : public testing::Test
{
protected:
    void SetUp() override { TDB2DateFormatParser::KeepClass(); }

    TFormatSettingsOverride FLocale{TFormatSettings::FromLocaleName(QStringLiteral("C.UTF-8"))};
    TTableStruct FTable;
};

// Columns of a sample and the field type each should be given.
const struct
{
    const char *name;
    TFieldType type;
    const char *typeName; // as GetFieldTypeNames gives it
} FieldTypeColumns[] = {
    {"counts", ftInteger, "ftInteger"},       // 12, 7 and N/A
    {"prices", ftFloat, "ftFloat"},           // 12 and 7.5: a float keeps every digit
    {"sparse", ftInteger, "ftInteger"},       // 12 and an empty value
    {"missing", ftString, "ftString"},        // only N/A and empty values
    {"notes", ftMemo, "ftMemo"},              // one value of 300 characters among numbers
    {"stamps", ftTimeStamp, "ftTimeStamp"},   // fractions of seconds
    {"days", ftDateTime, "ftDateTime"},       // no time of day: midnight holds the day
    {"dotted", ftDateTime, "ftDateTime"},     // dd.mm.yyyy
    {"moments", ftDateTime, "ftDateTime"},    // a date with its time of day
    {"clock", ftTime, "ftTime"},              // a time of day alone
    {"months", ftInteger, "ftInteger"},       // yyyymm is not taken as a date
    {"words", ftString, "ftString"},
    {"big", ftLargeint, "ftLargeint"},        // beyond 32 bits
    {"long", ftBCD, "ftBCD(31,2)"},           // 17 digits before the point, 2 after
    {"huge", ftBCD, "ftBCD(31,0)"},           // beyond 64 bits: the widest decimal
    {"wider", ftString, "ftString"},          // beyond a decimal's 31 digits: text keeps them
    {"small", ftFloat, "ftFloat"},            // leading zeros and signs take no digits
    {"places", ftBCD, "ftBCD(31,16)"},        // sixteen places: more than a float gives back
    {"exponents", ftFloat, "ftFloat"},        // only a floating-point type reads 1e300
};

TSampleRows FieldTypeSample()
{
    return {
        {"12", "12", "12", "N/A", "1", "2020-06-05 13:45:10.123", "2020-06-05", "05.03.2024",
         "2020-06-05 13:45", "13:45:10", "202006", "abc", "5000000000",
         "99999999999999999.99", QString(31, u'9'), QString(32, u'9'), "-0.0005",
         "0.1234567890123456", "1e300"},
        {"7", "7.5", "", "", QString(300, u'x'), "2020-06-06 08:00:00.500", "2020-06-06",
         "31.12.2024", "2020-06-06 08:00", "08:00:00", "202007", "1", "1", "-0.05", "1",
         "1", "+.5", "1.5", "2.5"},
        {"N/A", "", "", "n/a", "3", "", "", "", "", "", "", "", "", "", "", "", "00.1234", "", ""},
    };
}

QStringList FieldTypeNames()
{
    QStringList names;
    for (const auto &column : FieldTypeColumns)
        names << QString::fromUtf8(column.name);
    return names;
}

} // namespace

TEST_F(TTableStructTest, FieldTypesAreProposedFromTheSample)
{
    // The fraction is found in the plain parser's "fff" and in DB2's "FF3" alike.
    for (const char *kind : {"", "DB2"}) {
        SCOPED_TRACE(kind);
        FTable.SetDBType(QString::fromUtf8(kind));
        FTable.SetFieldNames(FieldTypeNames());
        FTable.ReadSourceSampleForFieldTypes(FieldTypeSample());
        for (const auto &column : FieldTypeColumns) {
            SCOPED_TRACE(column.name);
            EXPECT_EQ(FieldTypeName(FTable.FieldTypes().Get(QString::fromUtf8(column.name))),
                      std::string(FieldTypeName(column.type)));
        }
    }
    const TStringList names = FTable.GetFieldTypeNames();
    for (const auto &column : FieldTypeColumns)
        EXPECT_EQ(names.Values(QString::fromUtf8(column.name)), QString::fromUtf8(column.typeName));
}

TEST_F(TTableStructTest, WithoutRowsEveryFieldIsString)
{
    FTable.SetFieldNames({QStringLiteral("a"), QStringLiteral("b")});
    FTable.ReadSourceSampleForFieldTypes({});
    EXPECT_EQ(FTable.GetFieldTypeNames().Text(), QStringLiteral("a=ftString\nb=ftString\n"));
}

namespace {

// One column of a sample, proposed in the given locale under DB2.
QString ProposedType(TTableStruct &table, const char *locale, const QStringList &values)
{
    const TFormatSettingsOverride settings(
        TFormatSettings::FromLocaleName(QString::fromUtf8(locale)));
    table.SetDBType(QStringLiteral("DB2"));
    table.SetFieldNames({QStringLiteral("c")});
    TSampleRows rows;
    for (const QString &value : values)
        rows.append({value});
    table.ReadSourceSampleForFieldTypes(rows);
    return table.GetFieldTypeNames().Values(QStringLiteral("c"));
}

} // namespace

// A column whose detected format is a date format gets that format's date type, also when the
// format leaves a sampled value unread (a day that does not exist, dates with and without a
// time of day): the run refuses and reports that value's row, where text would give up the date
// type of every row.
TEST_F(TTableStructTest, DateColumnsTakeTheTypeOfTheirDetectedFormat)
{
    const struct
    {
        QStringList values;
        const char *typeName;
    } cases[] = {
        {{"2024-03-05 13:45:30", "2024-03-06 08:00:00", "2024-03-07"}, "ftDateTime"},
        {{"2024-03-07", "2024-03-05 13:45:30"}, "ftDateTime"},
        {{"05.03.2024 13:45", "05.03.2024"}, "ftDateTime"},
        {{"2020-06-05", "2020-02-30", "2020-06-07"}, "ftDateTime"},
        {{"2024-03-07", "2024-03-05 13:45:30.123"}, "ftTimeStamp"},
        {{"2024-03-05", "N/A", "2024-03-07"}, "ftDateTime"},
        {{"2024-03-05", "abc"}, "ftString"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values.join(u'|').toStdString());
        EXPECT_EQ(ProposedType(FTable, "C.UTF-8", c.values), QString::fromUtf8(c.typeName));
    }
}

// A number column is proposed a type that takes every sampled value as the run will read it: a
// decimal written in the user's locale is measured as the run reads it, and one of more
// significant digits than a double gives back is not handed to a double that rounds it.
TEST_F(TTableStructTest, ProposedTypesTakeEverySampledValue)
{
    const struct
    {
        const char *locale;
        QStringList values;
        const char *typeName;
    } cases[] = {
        {"C.UTF-8", {" 99999999999999999.99 ", "-0.05"}, "ftBCD(31,2)"},
        {"C.UTF-8", {"1,5", "2"}, "ftString"}, // no decimal comma in this locale
        {"de_DE.UTF-8", {"99999999999999999,99", "-0,05"}, "ftBCD(31,2)"},
        {"de_DE.UTF-8", {"12345678901234,123456", "-0,5"}, "ftBCD(31,6)"},
        {"de_DE.UTF-8", {"7,5", "12"}, "ftFloat"},
        {"de_DE.UTF-8", {"1,5e3", "2"}, "ftFloat"},
        // Few significant digits make a double however far apart the column's values are.
        {"C.UTF-8", {"123456789", "0.1234567"}, "ftFloat"},
        {"C.UTF-8", {"0.00000000000000000000000000000001", "1"}, "ftFloat"},
        // A value written with an exponent that a decimal holds joins the long decimals'
        // decimal; one no decimal holds leaves them as text, which keeps every digit; short
        // decimals go to a float.
        {"C.UTF-8", {"123456789012345678901.1234567891", "1E+5", "0"}, "ftBCD(31,10)"},
        {"C.UTF-8", {"3.14159265358979323846264338327", "-1.5e-3"}, "ftBCD(31,29)"},
        {"C.UTF-8", {"12345678901234567.5", "2.5E-12"}, "ftBCD(31,13)"},
        {"de_DE.UTF-8", {"12345678901234,123456", "1,5E2"}, "ftBCD(31,6)"},
        {"C.UTF-8", {"123456789012345678901.1234567891", "1E+40"}, "ftString"},
        {"C.UTF-8", {"0.1234567890123456", "1E-40"}, "ftString"},
        {"C.UTF-8", {"1234567890123456789012345.5", "1.25E-6"}, "ftString"},
        {"C.UTF-8", {QString(32, u'9'), "1E+5"}, "ftString"},
        {"C.UTF-8", {"1E+20", "1.5"}, "ftFloat"},
        {"C.UTF-8", {QString(32, u'9'), "1"}, "ftString"},
        // Values written with an exponent alone: a float keeps up to 15 significant digits
        // wherever the point is; more go to the decimal that holds them all, else to text.
        {"C.UTF-8", {"1E+40", "2.5E-40", "-1.23456789012345E+300"}, "ftFloat"},
        {"C.UTF-8", {"0.000123456789012345E+7", "1e0"}, "ftFloat"},
        {"C.UTF-8", {"1.234567890123456789E+2", "2E+1", "-9.87654321098765432109E-3"},
         "ftBCD(31,23)"},
        {"de_DE.UTF-8", {"1,234567890123456789E+2", "-7,5"}, "ftBCD(31,16)"},
        {"C.UTF-8", {"1E+40", "2.5E-40", "1.23456789012345678901234567890123E+2"}, "ftString"},
        {"C.UTF-8", {"1.2345678901234567E+30"}, "ftBCD(31,0)"},
        {"C.UTF-8", {"1.2345678901234567E+31"}, "ftString"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.locale) + ": " + c.values.join(u'|').toStdString());
        EXPECT_EQ(ProposedType(FTable, c.locale, c.values), QString::fromUtf8(c.typeName));
    }
}

// Leading zeros are no significant digits, nor are zeros after the last other digit: a number
// gets the same proposal written with an exponent or without one.
TEST_F(TTableStructTest, ANumberIsProposedOneTypeInEitherNotation)
{
    const struct
    {
        const char *plain, *exponent;
        const char *typeName;
    } cases[] = {
        {"0.0000000000000001", "1E-16", "ftFloat"},
        {"0.00000000000000000000000000000001", "1e-32", "ftFloat"},
        {"100.0000000000000", "1.000000000000000E+2", "ftFloat"},
        {"1234567890123450000000", "1.23456789012345E+21", "ftFloat"},
        {"100.0000000000001", "1.000000000000001E+2", "ftBCD(31,13)"},
        {"-0.0000000000000001234567890123456", "-1.234567890123456E-16", "ftBCD(31,31)"},
        {"12345678901234560000.5", "1.23456789012345600005E+19", "ftBCD(31,1)"},
        {"1234567890123456000000000000000.5", "1.2345678901234560000000000000005E+30",
         "ftString"},
    };
    for (const auto &c : cases) {
        for (const char *value : {c.plain, c.exponent}) {
            SCOPED_TRACE(value);
            EXPECT_EQ(ProposedType(FTable, "C.UTF-8", {QString::fromUtf8(value), "-0.5"}),
                      QString::fromUtf8(c.typeName));
        }
    }
}

TEST_F(TTableStructTest, SelectedNameWithoutFieldTypeRaises)
{
    FTable.SetFieldNames({QStringLiteral("a")});
    EXPECT_THROW(FTable.GetFieldTypeNames(), ETableStructError);
}

TEST_F(TTableStructTest, NarrowSampleRaisesWithTheColumnCount)
{
    FTable.SetFieldNames({QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")});
    const TSampleRows rows = {{"1", "2"}};
    const auto messageOf = [](const std::function<void()> &action) {
        try {
            action();
        } catch (const ETableStructError &e) {
            return e.Message();
        }
        return QString();
    };
    EXPECT_EQ(messageOf([&] { FTable.ReadSourceSampleForFieldTypes(rows); }),
              QStringLiteral("TTableStruct.ReadSourceSampleForFieldTypes, FieldName: c "
                             "FieldIndex: 2 >  Source Column Count: 2 - 1"));
    EXPECT_EQ(messageOf([&] { FTable.ReadSourceSampleForToFile(rows); }),
              QStringLiteral("TTableStruct.ReadSourceSampleForToFile, FieldName: c "
                             "FieldIndex: 2 >  Source Column Count: 2 - 1"));
    FTable.DateFormats().SetValue(QStringLiteral("c"), QStringLiteral("auto detect"));
    EXPECT_EQ(messageOf([&] { FTable.ReadSourceSample(rows); }),
              QStringLiteral("TTableStruct.ReadSourceSample, FieldName: c "
                             "FieldIndex: 2 >  Source Column Count: 2 - 1"));
}

TEST_F(TTableStructTest, AutoDetectFormatsAreResolvedFromTheSample)
{
    FTable.SetDBType(QStringLiteral("DB2"));
    FTable.SetFieldNames({QStringLiteral("id"), QStringLiteral("born"), QStringLiteral("seen"),
                          QStringLiteral("left")});
    FTable.DateFormats().SetValue(QStringLiteral("born"), QStringLiteral("Auto Detect"));
    FTable.DateFormats().SetValue(QStringLiteral("seen"), QStringLiteral("auto detect"));
    FTable.DateFormats().SetValue(QStringLiteral("left"), QStringLiteral("DD.MM.YYYY"));
    FTable.DateFormats().SetValue(QStringLiteral("gone"), QStringLiteral("auto detect")); // not a selected column
    ASSERT_TRUE(FTable.HasAutoDetectFormat());

    FTable.ReadSourceSample({{"1", "2020-06-05T13:45:10.123Z", "N/A", "x"},
                             {"2", "", "", "y"}});

    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("born")),
              QStringLiteral("YYYY-MM-DDTHH24:MI:SS.FF3Z"));
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("seen")), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("left")), QStringLiteral("DD.MM.YYYY"));
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("gone")), QStringLiteral("YYYY-MM-DD HH24:MI:SS"));
    EXPECT_FALSE(FTable.HasAutoDetectFormat());
}

// A column's format is asked for every value; each kind of change of the list shows at once.
TEST_F(TTableStructTest, DateFormatOfFollowsEveryChangeOfTheList)
{
    TColumnValueList &formats = FTable.DateFormats();
    const QString born = QStringLiteral("born");
    const struct {
        const char *step;
        std::function<void()> change;
        const char *expected;
    } steps[] = {
        {"added", [&] { formats.SetValue(QStringLiteral("BORN"), QStringLiteral("YYYY-MM-DD")); },
         "YYYY-MM-DD"},
        {"set", [&] { formats.SetValue(born, QStringLiteral("DD.MM.YYYY")); }, "DD.MM.YYYY"},
        {"set by index", [&] { formats.SetValueFromIndex(0, QStringLiteral("YYYY")); }, "YYYY"},
        {"removed", [&] { formats.SetValue(born, QString()); }, ""},
        {"assigned", [&] {
             TColumnValueList other;
             other.SetValue(born, QStringLiteral("MM/DD/YYYY"));
             formats.Assign(other);
         }, "MM/DD/YYYY"},
        {"cleared", [&] { formats.Clear(); }, ""},
        {"cleared with the table", [&] {
             formats.SetValue(born, QStringLiteral("YY"));
             ASSERT_EQ(FTable.DateFormatOf(born), QStringLiteral("YY"));
             FTable.Clear();
         }, ""},
    };
    EXPECT_EQ(FTable.DateFormatOf(born), QString());
    for (const auto &step : steps) {
        SCOPED_TRACE(step.step);
        step.change();
        EXPECT_EQ(FTable.DateFormatOf(born), QString::fromUtf8(step.expected));
        EXPECT_EQ(FTable.DateFormatOf(QStringLiteral("Born")), QString::fromUtf8(step.expected));
    }
}

// A column's format is the one that reads all of its sampled values: the first value of
// [13/02/2020, 01/02/2020] is no month-first date.
TEST_F(TTableStructTest, DetectedFormatsReadEverySampledValue)
{
    FTable.SetDBType(QStringLiteral("DB2"));
    FTable.SetFieldNames({QStringLiteral("paid"), QStringLiteral("sent"), QStringLiteral("born")});
    FTable.DateFormats().SetValue(QStringLiteral("paid"), QStringLiteral("auto detect"));
    FTable.DateFormats().SetValue(QStringLiteral("sent"), QStringLiteral("auto detect"));
    FTable.DateFormats().SetValue(QStringLiteral("born"), QStringLiteral("auto detect"));
    const TSampleRows rows = {{"13/02/2020", "05/06/2020", "29.02.00"},
                              {"01/02/2020", "06/07/2020", "N/A"}};

    FTable.ReadSourceSample(rows);
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("paid")), QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("sent")), QStringLiteral("MM/DD/YYYY"));
    EXPECT_EQ(FTable.DateFormats().Values(QStringLiteral("born")), QStringLiteral("DD.MM.YY"));

    FTable.ReadSourceSampleForToFile({rows.at(0), rows.at(1), {"", "", "29.02.00"}});
    EXPECT_EQ(FTable.DateFormats().DisplayText(),
              QStringLiteral("paid=DD/MM/YYYY\nsent=MM/DD/YYYY\nborn=DD.MM.YY\n"));
}

TEST_F(TTableStructTest, FileSampleGivesDateFormatsAndNumericColumns)
{
    FTable.SetDBType(QStringLiteral("DB2"));
    FTable.SetFieldNames({QStringLiteral("stamp"), QStringLiteral("serial"), QStringLiteral("month"),
                          QStringLiteral("amount"), QStringLiteral("mixed"), QStringLiteral("text")});
    FTable.DateFormats().SetValue(QStringLiteral("old"), QStringLiteral("YYYY"));
    FTable.NumericColumns().Add(QStringLiteral("old"));

    FTable.ReadSourceSampleForToFile({
        {"2020-06-05 13:45:10", "43831", "202006", "1.5", "12", "abc"},
        {"2020-06-06 13:45:10", "43832", "202007", "-2E3", "x", "def"},
    });

    EXPECT_EQ(FTable.DateFormats().DisplayText(), QStringLiteral("stamp=YYYY-MM-DD HH24:MI:SS\n"));
    EXPECT_EQ(FTable.NumericColumns().Text(), QStringLiteral("serial\nmonth\namount\n"));
}

TEST_F(TTableStructTest, ColumnTestsSkipEmptyAndNotAvailableValues)
{
    const TSampleRows rows = {{"1", "", "1.5", "N/A"}, {"2", "", "x", ""}, {"3"}};
    EXPECT_TRUE(TTableStruct::AllValuesInteger(rows, 0));
    EXPECT_FALSE(TTableStruct::AllValuesInteger(rows, 1)); // nothing tested
    EXPECT_FALSE(TTableStruct::AllValuesNumeric(rows, 2));
    EXPECT_FALSE(TTableStruct::AllValuesFloat(rows, 3));
    EXPECT_FALSE(TTableStruct::AllValuesInteger(rows, 4)); // the sample lacks the column
    EXPECT_FALSE(TTableStruct::AnyValueLong({}, 0));
    EXPECT_TRUE(TTableStruct::IsNumberText(QStringLiteral("1.5")));
    EXPECT_FALSE(TTableStruct::IsNumberText(QStringLiteral("1,5")));
}

TEST(TableStruct, FloatTestFollowsTheLocale)
{
    const TFormatSettingsOverride locale(
        TFormatSettings::FromLocaleName(QStringLiteral("de_DE.UTF-8")));
    EXPECT_TRUE(TTableStruct::AllValuesFloat({{"1,5"}, {"7"}}, 0));
    EXPECT_FALSE(TTableStruct::AllValuesFloat({{"1.5"}}, 0));
    // The numeric test of file columns always reads a point.
    EXPECT_TRUE(TTableStruct::AllValuesNumeric({{"1.5"}}, 0));
}

TEST_F(TTableStructTest, ClearKeepsKindAndParser)
{
    FTable.SetDBType(QStringLiteral("DB2"));
    FTable.Schema = QStringLiteral("S");
    FTable.TableName = QStringLiteral("T");
    FTable.UpdateKey = QStringLiteral("ID");
    FTable.LoadType = QStringLiteral("Append");
    FTable.SetFieldNames({QStringLiteral("ID")});
    FTable.FieldTypes().Add(QStringLiteral("ID"), ftInteger);
    FTable.DateFormats().SetValue(QStringLiteral("D"), QStringLiteral("YYYY"));

    FTable.Clear();

    EXPECT_EQ(FTable.LoadType, QStringLiteral("Replace"));
    EXPECT_TRUE(FTable.Schema.isEmpty() && FTable.TableName.isEmpty() && FTable.UpdateKey.isEmpty());
    EXPECT_TRUE(FTable.SelectedFieldNames().IsEmpty() && FTable.DateFormats().IsEmpty());
    EXPECT_TRUE(FTable.FieldTypes().IsEmpty());
    EXPECT_EQ(FTable.DBType(), QStringLiteral("DB2"));
    EXPECT_NE(dynamic_cast<TDB2DateFormatParser *>(&FTable.DateFormatParser()), nullptr);
}

TEST_F(TTableStructTest, DatabaseKindChoosesTheParser)
{
    FTable.SetDBType(QStringLiteral("DB2"));
    EXPECT_NE(dynamic_cast<TDB2DateFormatParser *>(&FTable.DateFormatParser()), nullptr);
    // A kind without a parser class raises and leaves the structure as it was.
    EXPECT_THROW(FTable.SetDBType(QStringLiteral("Nowhere")), ERttiError);
    EXPECT_EQ(FTable.DBType(), QStringLiteral("DB2"));
    EXPECT_NE(dynamic_cast<TDB2DateFormatParser *>(&FTable.DateFormatParser()), nullptr);
    FTable.SetDBType(QString());
    EXPECT_EQ(dynamic_cast<TDB2DateFormatParser *>(&FTable.DateFormatParser()), nullptr);
    EXPECT_EQ(FTable.DateFormatParser().GetDefaultDBFormat(), QStringLiteral("yyyy-mm-dd hh24:mi:ss"));
}
