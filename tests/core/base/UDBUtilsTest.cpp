#include "core/base/UDBUtils.h"

#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "platform/UStringList.h"

#include <QObject>

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(ParameterNames, ColumnToParamName)
{
    const QString punctuation = Q(".-:\"\\?|`~!@#$%^&*()[]<>'");
    ASSERT_EQ(punctuation.size(), 24);
    const struct { QString column; QString expected; } cases[] = {
        {Q("Order Date (local)"), Q("p_Order_Date__local__0")},
        {Q("a/b"), Q("p_a_0")},
        {QString(40, u'x'), Q("p_xxxxxxxxxxxxxxxxxxxxxxxxxx_0")},
        {punctuation, Q("p_") + QString(24, u'_') + Q("_0")},
        {Q("line\r\nbreak"), Q("p_linebreak_0")},
        {Q("Größe"), Q("p_Größe_0")},
        // Every character that would end the parameter's name in the statement becomes "_".
        {Q("x,y;z"), Q("p_x_y_z_0")},
        {Q("A=B"), Q("p_A_B_0")},
        {Q("{a}+b\tc"), Q("p__a__b_c_0")},
        {QString(), Q("p__0")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        EXPECT_EQ(ColumnToParamName(c.column), c.expected);
        EXPECT_LE(ColumnToParamName(c.column).size(), 30);
    }
}

TEST(ParameterNames, MakeNumberedName)
{
    const QString base26 = Q("p_abcdefghijklmnopqrstuvwx");
    ASSERT_EQ(base26.size(), 26);
    const struct { QString name; int maximum, suffix; QString expected; } cases[] = {
        {Q("p_NAME_0"), 30, 4, Q("p_NAME_0_001")},
        {base26 + Q("_001"), 30, 4, base26 + Q("_002")},
        {base26 + Q("_009"), 30, 4, base26 + Q("_010")},
        {base26 + Q("_999"), 30, 4, base26 + Q("_1000")},
        {base26 + Q("xyz1"), 30, 4, base26 + Q("_001")}, // no "_" after the cut
        {base26 + Q("_ab"), 30, 4, base26 + Q("_001")},  // no number after it
        {Q("NAME"), 10, 3, Q("NAME_01")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        EXPECT_EQ(MakeNumberedName(c.name, c.maximum, c.suffix), c.expected);
    }
}

TEST(DateMacros, ExpandDateMacros)
{
    const QDateTime now(QDate(2024, 3, 7), QTime(9, 5, 4));
    const struct { const char *text, *expected; } cases[] = {
        {"log_#yyyy##mm##dd#.txt", "log_20240307.txt"},
        {"#HH#-#Mi#-#sS#", "09-05-04"},
        {"#yyyy#/#yyyy#", "2024/2024"},
        {"#yy# #m# #", "#yy# #m# #"},
        {"no macro", "no macro"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ExpandDateMacros(Q(c.text), now), Q(c.expected));
    }
}

TEST(DatabaseKinds, NamesAndQualifiedClassNames)
{
    const struct { const char *text, *kind, *provider; } cases[] = {
        {"Microsoft SQL Server", "MsSql", "SQL Server"},
        {"PostgreSQL 15", "Postgres", "PostgreSQL"},
        {"MySQL", "Mysql", "MySQL"},
        {"sqlite3", "Sqlite", "SQLite"},
        {"dBase DBF", "DBF", "DBF"},
        {"IBM DB2", "IBM DB2", "IBM DB2"},
        {"DB2", "DB2", "DB2"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(NormalizeDBTypeName(Q(c.text)), Q(c.kind));
        EXPECT_EQ(ProviderNameOf(NormalizeDBTypeName(Q(c.text))), Q(c.provider));
    }
    EXPECT_EQ(MakeQualifiedClassName(Q("DB2"), Q("Writer")), Q("UDB2Writer.TDB2Writer"));
    EXPECT_EQ(MakeQualifiedClassName(Q("postgres"), Q("DBHelper")), Q("UPostgresDBHelper.TPostgresDBHelper"));
    const struct { const char *code, *kind; } codes[] = {
        {"My", "Mysql"}, {"Ora", "Oracle"}, {"PG", "Postgres"}, {"Sql", "MsSql"},
        {"Mdb", "Access"}, {"DB2", "DB2"}, {"my", "my"}};
    for (const auto &c : codes)
        EXPECT_EQ(DBTypeFromCode(Q(c.code)), Q(c.kind)) << c.code;
    EXPECT_TRUE(IsSizedVarcharType(Q("varchar(20)")));
    EXPECT_FALSE(IsSizedVarcharType(Q("varchar")));
}

TEST(FieldTypeClasses, EachTypeBelongsToItsClasses)
{
    // Expected classes per field type: D date-time, N numeric, B binary LOB, C character LOB.
    const struct { TFieldType type; const char *classes; } cases[] = {
        {ftDate, "D"}, {ftTime, "D"}, {ftDateTime, "D"}, {ftTimeStamp, "D"}, {ftTimeStampOffset, "D"},
        {ftSmallint, "N"}, {ftInteger, "N"}, {ftWord, "N"}, {ftFloat, "N"}, {ftCurrency, "N"},
        {ftBCD, "N"}, {ftAutoInc, "N"}, {ftLargeint, "N"}, {ftShortint, "N"},
        {ftVarBytes, "B"}, {ftBlob, "B"}, {ftGraphic, "B"}, {ftOraBlob, "B"},
        {ftMemo, "C"}, {ftFmtMemo, "C"}, {ftOraClob, "C"}, {ftWideMemo, "C"},
        {ftFMTBcd, ""}, {ftLongWord, ""}, {ftByte, ""}, {ftExtended, ""}, {ftSingle, ""},
        {ftBytes, ""}, {ftString, ""}, {ftWideString, ""}, {ftUnknown, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type));
        const QString classes = Q(c.classes);
        EXPECT_EQ(IsDateTimeFieldType(c.type), classes.contains(u'D'));
        EXPECT_EQ(IsNumericFieldType(c.type), classes.contains(u'N'));
        EXPECT_EQ(IsBinaryLobFieldType(c.type), classes.contains(u'B'));
        EXPECT_EQ(IsCharLobFieldType(c.type), classes.contains(u'C'));
        EXPECT_EQ(IsLobFieldType(c.type), classes.contains(u'B') || classes.contains(u'C'));
    }
}

TEST(DateTexts, FixedFormsWithTheProgramsSeparators)
{
    TFormatSettings settings = TFormatSettings::FromLocaleName(Q("de_DE"));
    settings.TimeSeparator = u'.';
    settings.DateSeparator = u'.';
    const TFormatSettingsOverride local(settings);
    const TDateTime value = EncodeDateTime(2024, 3, 7, 9, 5, 4, 250);

    TFieldDateValue field;
    field.DateTime = value;
    field.TimeStamp = {2024, 3, 7, 9, 5, 4, 250};
    field.TimeStampOffset = {2024, 3, 7, 9, 5, 4, 0, -5, 30};
    field.Text = Q("7.3.2024");
    const struct { TFieldType type; const char *expected; } cases[] = {
        {ftDate, "2024-03-07"},
        {ftTime, "09.05.04"},
        {ftDateTime, "2024-03-07 09.05.04"},
        {ftTimeStamp, "2024-03-07 09:05:04.250"},
        {ftTimeStampOffset, "2024-03-07 09:05:04.0 -05:30"},
        {ftString, "7.3.2024"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(FieldTypeName(c.type));
        field.DataType = c.type;
        EXPECT_EQ(FieldToDateText(field), Q(c.expected));
    }
    // An offset below an hour keeps its sign.
    field.DataType = ftTimeStampOffset;
    field.TimeStampOffset = {2024, 3, 7, 9, 5, 4, 0, 0, -30};
    EXPECT_EQ(FieldToDateText(field), Q("2024-03-07 09:05:04.0 -00:30"));
}

TEST(ValueTexts, NullAndEmptyMarkers)
{
    const struct { const char *text; bool isNull, isEmpty; } cases[] = {
        {"null", true, false}, {"(null)", true, false}, {"NULL", false, false},
        {"", false, true}, {"-", false, true}, {"--", false, true}, {"---", false, false},
        {"n/a", false, true}, {"N/A", false, true}, {" N/A", false, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(IsNullText(Q(c.text)), c.isNull);
        EXPECT_EQ(IsEmptyValueText(Q(c.text)), c.isEmpty);
    }
}

// Read as QString::toInt reads them where taken; every other text is left to toInt.
TEST(ValueTexts, RunsOfDigitsReadAsToIntReadsThem)
{
    const struct { const char16_t *text; bool taken; } cases[] = {
        {u"0", true},          {u"7", true},          {u"007", true},
        {u"2024", true},       {u"123456789", true},  {u"999999999", true},
        {u"000000000", true},  {u"1234567890", false}, {u"", false},
        {u"-5", false},        {u"+5", false},         {u" 5", false},
        {u"5 ", false},        {u"12a", false},        {u"1.5", false},
        {u"\u0661\u0662", false}, // digits of another script
        {u"\uFF15", false},    // a full-width digit
    };
    for (const auto &c : cases) {
        const QString text = QString::fromUtf16(c.text);
        SCOPED_TRACE(text.toStdString());
        int value = -1;
        EXPECT_EQ(TryReadDigits(text, value), c.taken);
        if (c.taken)
            EXPECT_EQ(value, text.toInt());
        else
            EXPECT_EQ(value, -1);
    }
}

TEST(Connections, DescriptorLeavesOutEmptyParts)
{
    const struct { TConnectionFacts facts; const char *expected; } cases[] = {
        {{Q("U"), Q("H"), 50000, Q("D")}, "U@H:50000:D"},
        {{Q("U"), Q("H"), 50000, QString()}, "U@H:50000"},
        {{QString(), Q("srv"), 0, Q("db")}, "srv:db"},
        {{Q("U"), QString(), 0, Q("D")}, "U@D"},
        {{QString(), QString(), 0, QString()}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(GetConnectionDescriptor(c.facts), Q(c.expected));
    }
}

TEST(Connections, OnlyDbfConnectionsAreReopened)
{
    struct TFakeConnection
    {
        QString Provider;
        QStringList Calls;
        QString ProviderName() const { return Provider; }
        void Close() { Calls.append(Q("Close")); }
        void Open() { Calls.append(Q("Open")); }
    };
    TFakeConnection dbf{Q("DBF"), {}};
    TFakeConnection db2{Q("DB2"), {}};
    ReopenDBFConnection(dbf);
    ReopenDBFConnection(db2);
    EXPECT_EQ(dbf.Calls, (QStringList{Q("Close"), Q("Open")}));
    EXPECT_TRUE(db2.Calls.isEmpty());
}

TEST(ComponentLookup, FindsOwnedObjectsByNameAndNamesBothInTheError)
{
    QObject form;
    form.setObjectName(Q("frmLogon"));
    auto *panel = new QObject(&form);
    auto *button = new QObject(panel);
    button->setObjectName(Q("btnConnect"));
    EXPECT_EQ(FindRequiredComponent(&form, Q("BTNCONNECT")), button);
    EXPECT_EQ(FindComponentByName(&form, Q("grdTables")), nullptr);
    try {
        FindRequiredComponent(&form, Q("btnHelp"));
        FAIL() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Can not find 'btnHelp' in 'frmLogon'"));
    }
}

TEST(ParameterNames, DequoteStringsTakesOnePairPerLine)
{
    TStringList list;
    list.SetText(Q("\"a\"\n'b'\n\"c\"\"d\"\n"));
    DequoteStrings(list, u'"');
    EXPECT_EQ(list.Text(), Q("a\n'b'\nc\"d\n"));
}
