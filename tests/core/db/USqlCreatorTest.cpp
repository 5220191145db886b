#include "core/db/sql/USqlCreator.h"

#include "core/db/dialect/UDBObjectFactory.h"
#include "core/read/UTableStruct.h"
#include "platform/UFormatSettings.h"

#include <QStringPrinter.h>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TSqlCreatorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        TDBObjectFactory::KeepDB2Classes();
        FTable.SetDBType(QStringLiteral("DB2"));
        FTable.Schema = QStringLiteral("S");
        FTable.TableName = QStringLiteral("T");
    }

    // Columns with their field types; an empty type list leaves the structure without types.
    void SetColumns(const QStringList &names, const QList<TFieldType> &types = {})
    {
        FTable.SetFieldNames(names);
        for (qsizetype i = 0; i < types.size(); ++i)
            FTable.FieldTypes().Add(names.at(i), types.at(i));
        FCreator.SetTableStruct(FTable);
    }

    QString WriteSql(const QString &loadType, const QString &key = QString())
    {
        FTable.LoadType = loadType;
        FTable.UpdateKey = key;
        return FCreator.BuildWriteSql();
    }

    TTableStruct FTable;
    TSqlCreator FCreator;
};

} // namespace

TEST_F(TSqlCreatorTest, WriteStatementFollowsTheLoadType)
{
    SetColumns({QStringLiteral("ID"), QStringLiteral("NAME")});
    const QString insert = QStringLiteral("insert into \"S\".\"T\" (\"ID\",\"NAME\") \r\n"
                                          "  values (:p_ID_0,:p_NAME_0) ");
    EXPECT_EQ(WriteSql(QStringLiteral("Append")), insert);
    EXPECT_EQ(WriteSql(QStringLiteral("Replace")), insert);
    EXPECT_EQ(WriteSql(QString()), insert);
    // The key is matched without regard to case and stays out of the set part.
    EXPECT_EQ(WriteSql(QStringLiteral("Update"), QStringLiteral("id")),
              QStringLiteral("update \"S\".\"T\" set \"NAME\"=:p_NAME_0\r\n"
                             "where \"ID\"=:p_ID_0 "));
    EXPECT_EQ(WriteSql(QStringLiteral("UPSERT"), QStringLiteral("id")),
              QStringLiteral("MERGE INTO \"S\".\"T\" AS tab\r\n"
                             "USING (VALUES\r\n"
                             "\t(:p_ID_0,:p_NAME_0)\r\n"
                             ") AS merge (\"ID\",\"NAME\")\r\n"
                             "ON tab.\"ID\" = merge.\"ID\"\r\n"
                             "WHEN MATCHED THEN\r\n"
                             "\tUPDATE SET tab.\"ID\"=merge.\"ID\",tab.\"NAME\"=merge.\"NAME\"\r\n"
                             "WHEN NOT MATCHED THEN\r\n"
                             "\tINSERT (\"ID\",\"NAME\")\r\n"
                             "\tVALUES (merge.\"ID\",merge.\"NAME\")"));
    EXPECT_EQ(FCreator.GetDeleteSql(), QStringLiteral("delete from \"S\".\"T\""));
    EXPECT_EQ(FCreator.GetTruncateSql(), QStringLiteral("truncate table \"S\".\"T\""));
}

// Without its key an UPDATE would change every row of the table, and a MERGE would not form.
TEST_F(TSqlCreatorTest, KeyOutsideTheMappedColumnsFailsBeforeAnyStatement)
{
    SetColumns({QStringLiteral("ID"), QStringLiteral("NAME")});
    const struct { const char *loadType, *key; } cases[] = {
        {"Update", ""}, {"Update", "  "}, {"Update", "CODE"}, {"Upsert", ""}, {"Upsert", "CODE"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.loadType) + " key '" + c.key + "'");
        try {
            const QString sql = WriteSql(QString::fromUtf8(c.loadType), QString::fromUtf8(c.key));
            ADD_FAILURE() << "built " << sql.toStdString();
        } catch (const ESqlCreatorError &error) {
            EXPECT_EQ(error.Message(), QStringLiteral("Update key \"") + QString::fromUtf8(c.key)
                                           + QStringLiteral("\" is not one of the mapped columns"));
        }
    }
}

TEST_F(TSqlCreatorTest, ParameterNamesStayApartWhenCleanedNamesMeet)
{
    SetColumns({QStringLiteral("A B"), QStringLiteral("A_B"), QStringLiteral("A-B")});
    FCreator.Prepare();
    EXPECT_EQ(FCreator.ParamNames(), (QStringList{QStringLiteral("p_A_B_0"),
                                                  QStringLiteral("p_A_B_0_001"),
                                                  QStringLiteral("p_A_B_0_001_001")}));
}

// Column names that hold "=", a blank or double quotes, among them one named "Q" with its quotes
// beside one named Q: each statement names each column exactly, each parameter is a plain name,
// and the date format and NULL-if text of each column stay its own.
TEST_F(TSqlCreatorTest, ColumnNamesWithEqualsSignsAndQuotesReachTheirColumns)
{
    SetColumns({QStringLiteral("A=B"), QStringLiteral("\"Q\""), QStringLiteral("C\"D"),
                QStringLiteral("A B"), QStringLiteral("Q")},
               {ftTimeStamp, ftString, ftString, ftString, ftString});
    FTable.DateFormats().SetValue(QStringLiteral("A=B"), QStringLiteral("dd.mm.yyyy"));
    FTable.NullIfs().SetValue(QStringLiteral("\"Q\""), QStringLiteral("none"));
    const QString columns = QStringLiteral("(\"A=B\",\"\"\"Q\"\"\",\"C\"\"D\",\"A B\",\"Q\")");
    const QString params = QStringLiteral(":p__Q__0,:p_C_D_0,:p_A_B_0_001,:p_Q_0");
    EXPECT_EQ(WriteSql(QStringLiteral("Append")),
              QStringLiteral("insert into \"S\".\"T\" ") + columns
                  + QStringLiteral(" \r\n  values (TIMESTAMP_FORMAT(:p_A_B_0,'DD.MM.YYYY'),")
                  + params + QStringLiteral(") "));
    EXPECT_EQ(FCreator.BuildInsertSqlWithNames(),
              QStringLiteral("insert into \"S\".\"T\" ") + columns
                  + QStringLiteral(" \r\n  values (:p_A_B_0,") + params + QStringLiteral(") "));
    EXPECT_TRUE(WriteSql(QStringLiteral("Update"), QStringLiteral("\"Q\""))
                    .endsWith(QStringLiteral("where \"\"\"Q\"\"\"=:p__Q__0 ")));
    EXPECT_TRUE(WriteSql(QStringLiteral("Upsert"), QStringLiteral("\"Q\""))
                    .contains(QStringLiteral("ON tab.\"\"\"Q\"\"\" = merge.\"\"\"Q\"\"\"")));
    EXPECT_TRUE(FCreator.IsNullIfValue(QStringLiteral("\"Q\""), QStringLiteral("NONE")));
    EXPECT_FALSE(FCreator.IsNullIfValue(QStringLiteral("Q"), QStringLiteral("none")));
}

TEST_F(TSqlCreatorTest, DateColumnsReadTheirTextThroughTheDateFunction)
{
    SetColumns({QStringLiteral("ID"), QStringLiteral("D"), QStringLiteral("TS"),
                QStringLiteral("AUTO"), QStringLiteral("NOFORMAT")},
               {ftInteger, ftDate, ftTimeStamp, ftDate, ftDate});
    FTable.DateFormats().SetValue(QStringLiteral("D"), QStringLiteral("yyyy-mm-dd"));
    FTable.DateFormats().SetValue(QStringLiteral("TS"), QStringLiteral("dd.mm.yyyy hh24:mi:ss"));
    FTable.DateFormats().SetValue(QStringLiteral("AUTO"), QStringLiteral("Auto Detect"));
    FCreator.Prepare();
    EXPECT_EQ(FCreator.ValueExprs(),
              (QStringList{QStringLiteral(":p_ID_0"),
                           QStringLiteral("TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD')"),
                           QStringLiteral("TIMESTAMP_FORMAT(:p_TS_0,'DD.MM.YYYY HH24:MI:SS')"),
                           QStringLiteral(":p_AUTO_0"), QStringLiteral(":p_NOFORMAT_0")}));
}

// The date format comes from the session: a quote in it stays inside the format's literal, in
// the statement and in each literal row. A format holding "ParamName" is an expression of its
// own and is used as written, with the column's parameter in that place.
TEST_F(TSqlCreatorTest, DateFormatsFromTheSessionStayInTheirPlace)
{
    const struct { const char *format, *expression, *literal; } cases[] = {
        {"yyyy-mm-dd' || (values 1) || '",
         "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'' || (VALUES 1) || ''')",
         "TIMESTAMP_FORMAT('2020-06-05','YYYY-MM-DD'' || (VALUES 1) || ''')"},
        {"to_date(ParamName, 'yyyymmdd')", "to_date(:p_D_0, 'yyyymmdd')",
         "to_date('2020-06-05', 'yyyymmdd')"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        SetColumns({QStringLiteral("D")}, {ftDate});
        FTable.DateFormats().SetValue(QStringLiteral("D"), QString::fromUtf8(c.format));
        const QString sql = WriteSql(QStringLiteral("Append"));
        EXPECT_EQ(FCreator.ValueExprs(), QStringList{QString::fromUtf8(c.expression)});
        const QString literal = FCreator.SetLiteralValue(sql, 0, QStringLiteral("2020-06-05"));
        EXPECT_EQ(literal.mid(literal.indexOf(QLatin1String("values (")) + 8).chopped(2),
                  QString::fromUtf8(c.literal));
    }
}

TEST_F(TSqlCreatorTest, LiteralsOfDateAndTextColumns)
{
    SetColumns({QStringLiteral("D"), QStringLiteral("NAME")}, {ftDate, ftString});
    FTable.DateFormats().SetValue(QStringLiteral("D"), QStringLiteral("yyyy-mm-dd"));
    FTable.NullIfs().SetValue(QStringLiteral("NAME"), QStringLiteral("none"));
    const QString sql = WriteSql(QStringLiteral("Append"));
    const struct { int column; const char *value, *expected; } cases[] = {
        {0, "2020-06-05", "TIMESTAMP_FORMAT('2020-06-05','YYYY-MM-DD'),:p_NAME_0"},
        // A missing date takes the whole call's place.
        {0, "1900-01-01", "null,:p_NAME_0"},
        {0, " N/a ", "null,:p_NAME_0"},
        {0, "", "null,:p_NAME_0"},
        {0, "2020-06'-05", "TIMESTAMP_FORMAT('2020-06''-05','YYYY-MM-DD'),:p_NAME_0"},
        {1, "O'Brien", "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'),'O''Brien'"},
        {1, "a\r\nb", "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'),'a\r\nb'"},
        {1, "Tom '& Jerry", "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'),'Tom & Jerry'"},
        // The NULL-if text in any case.
        {1, "NONE", "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'),null"},
        {1, "", "TIMESTAMP_FORMAT(:p_D_0,'YYYY-MM-DD'),''"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString literal = FCreator.SetLiteralValue(sql, c.column, QString::fromUtf8(c.value));
        EXPECT_EQ(literal.mid(literal.indexOf(QLatin1String("values (")) + 8).chopped(2),
                  QString::fromUtf8(c.expected));
    }
}

TEST(SqlCreatorDates, TextsThatStandForAMissingDate)
{
    const struct { const char *text; bool missing; } cases[] = {
        {"", true}, {"-", true}, {"--", true}, {"null", true}, {"1899-12-31", true},
        {"1900-01-01 00:00:00", true}, {"0000-00-00 00:00:00.0", true}, {"0/0/0 0:0:0.0", true},
        {"N/A", true}, {"n/a", true}, {"n/A", true},
        // Only these texts as they are: no other case of "null", nothing around them.
        {"NULL", false}, {"N/A ", false}, {"NA", false}, {"N/AA", false}, {"2020-06-05", false},
        {"1900-01-02", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TSqlCreator::IsNullDateText(QString::fromUtf8(c.text)), c.missing);
    }
}

// Numbers go into a script exactly as the file has them, and bare only when they are numbers.
TEST_F(TSqlCreatorTest, NumberLiteralsAreExactAndNeverCarrySql)
{
    SetColumns({QStringLiteral("N")}, {ftLargeint});
    const QString sql = WriteSql(QStringLiteral("Append"));
    const struct { const char *value, *expected; } cases[] = {
        {"9007199254740993", "9007199254740993"},
        {"9223372036854775807", "9223372036854775807"},
        {"-9223372036854775808", "-9223372036854775808"},
        {"1234567890123456.78", "1234567890123456.78"},
        {"12345678901234567890123.000000001", "12345678901234567890123.000000001"},
        {"1,234,567.5", "1234567.5"},
        {"NumberLong(42)", "42"},
        {"n/a", "null"},
        {"--", "null"},
        {" ", "null"},
        {"abc", "'abc'"},
        {"1); delete from T; --", "'1); delete from T; --'"},
        {"1 or 1=1", "'1 or 1=1'"},
        {"3'4", "'3''4'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(FCreator.SetLiteralValue(sql, 0, QString::fromUtf8(c.value)),
                  QStringLiteral("insert into \"S\".\"T\" (\"N\") \r\n  values (")
                      + QString::fromUtf8(c.expected) + QStringLiteral(") "));
    }
}

TEST_F(TSqlCreatorTest, ParameterValuesKeepEveryDigit)
{
    SetColumns({QStringLiteral("N")}, {ftLargeint});
    FCreator.Prepare();
    // A parameter value is read in the program's locale: only the decimal point changes.
    const QChar separator = FormatSettings().DecimalSeparator;
    for (const char *value : {"9007199254740993", "9223372036854775807", "1234567890123456.78"}) {
        SCOPED_TRACE(value);
        EXPECT_EQ(FCreator.ParseNumber(0, QString::fromUtf8(value), QStringLiteral("DB")),
                  QString::fromUtf8(value).replace(u'.', separator));
    }
}

// Each value keeps its own decimal separator and sign, but the column's first value decides
// whether digits are hexadecimal and yes/no words truth values: a stray "B" or "no" in a column
// of numbers stays text, which the writer refuses. "<error>" marks a value that cannot be read.
TEST_F(TSqlCreatorTest, TheFirstValueDecidesHexAndTruthWordsEachValueItsSeparators)
{
    SetColumns({QStringLiteral("N")}, {ftFloat});
    const struct
    {
        QStringList values, expected;
    } cases[] = {
        {{"1,5", "2.5", "$3.25", "7", "4-"}, {"1.5", "2.5", "3.25", "7", "-4"}},
        {{"5", "B", "DE", "CAFE", "12"}, {"5", "B", "DE", "CAFE", "12"}},
        {{"2,5", "ACE", "1E5"}, {"2.5", "ACE", "1E5"}},
        {{"CAFE", "12", "ff", "2.5"}, {"51966", "18", "255", "<error>"}},
        {{"7", "no", "yes"}, {"7", "no", "yes"}},
        {{"yes", "no", "1", "B"}, {"1", "0", "1", "B"}},
        // A value whose one separator has three digits after it reads like the column's
        // values whose separator could mean one thing only.
        {{"1.234,5", "2.500", "1,250"}, {"1234.5", "2500", "1.250"}},
        {{"0,5", "1,234"}, {"0.5", "1.234"}},
        {{"3.25", "1,234", "2.500"}, {"3.25", "1234", "2.500"}},
        {{"7", "2.500", "1,5", "2.500"}, {"7", "2.500", "1.5", "2500"}},
        // More than three digits or a lone 0 before the separator make it a decimal one, and a
        // trailing minus says nothing of the column's style.
        {{"1,5", "1234.567", "0.500"}, {"1.5", "1234.567", "0.500"}},
        {{"1.5", "0,250"}, {"1.5", "0.250"}},
        {{"12.5-", "2.500"}, {"-12.5", "2.500"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.values.join(u' ').toStdString());
        FCreator.Prepare(); // a new run: the column's kind is open again
        QStringList written;
        for (const QString &value : c.values) {
            try {
                written << FCreator.ParseNumber(0, value, QStringLiteral("SQL"));
            } catch (const EConvertError &) {
                written << QStringLiteral("<error>");
            }
        }
        EXPECT_EQ(written, c.expected);
    }
    // In a script the stray text is quoted, so the database refuses it there.
    const QString sql = WriteSql(QStringLiteral("Append"));
    FCreator.SetLiteralValue(sql, 0, QStringLiteral("5"));
    EXPECT_TRUE(FCreator.SetLiteralValue(sql, 0, QStringLiteral("B")).endsWith(u"values ('B') "));
}

TEST_F(TSqlCreatorTest, BooleanLiteralsRefuseUnreadableValues)
{
    SetColumns({QStringLiteral("B")}, {ftBoolean});
    const QString sql = WriteSql(QStringLiteral("Append"));
    const struct { const char *value, *expected; } cases[] = {
        {"true", "1"}, {"No", "0"}, {"1", "1"}, {"0", "0"}, {"", "null"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        const QString literal = FCreator.SetLiteralValue(sql, 0, QString::fromUtf8(c.value));
        EXPECT_TRUE(literal.endsWith(QStringLiteral("values (") + QString::fromUtf8(c.expected)
                                     + QStringLiteral(") ")))
            << literal.toStdString();
    }
    // Written as false, these would change the data without a word.
    for (const char *value : {"maybe", "1.5", "yes please"}) {
        SCOPED_TRACE(value);
        EXPECT_THROW(FCreator.SetLiteralValue(sql, 0, QString::fromUtf8(value)), EConvertError);
    }
}

// Each reference is replaced where it stands as a whole; a longer name that begins with it, and
// a value that holds a reference, stay as they are.
TEST_F(TSqlCreatorTest, LiteralsReplaceWholeReferencesOnly)
{
    SetColumns({QStringLiteral("A"), QStringLiteral("A_0"), QStringLiteral("A B"),
                QStringLiteral("A_B")});
    QString sql = WriteSql(QStringLiteral("Append"));
    ASSERT_EQ(FCreator.ParamNames(),
              (QStringList{QStringLiteral("p_A_0"), QStringLiteral("p_A_0_0"),
                           QStringLiteral("p_A_B_0"), QStringLiteral("p_A_B_0_001")}));
    sql = FCreator.SetLiteralValue(sql, 0, QStringLiteral(":p_A_0_0 and :p_A_B_0"));
    sql = FCreator.SetLiteralValue(sql, 2, QStringLiteral("x"));
    sql = FCreator.SetLiteralValue(sql, 1, QStringLiteral("y"));
    sql = FCreator.SetLiteralValue(sql, 3, QStringLiteral("z"));
    EXPECT_EQ(sql, QStringLiteral("insert into \"S\".\"T\" (\"A\",\"A_0\",\"A B\",\"A_B\") \r\n"
                                  "  values (':p_A_0_0 and :p_A_B_0','y','x','z') "));
}

TEST(TSqlCreator, SubstitutionRunsInOnePassOverTheStatement)
{
    // The first literal looks like the second reference; it is not replaced again.
    const QString statement =
        QStringLiteral("values (:p_A_0,\":p_A_0\",':p_A_0',:p_A_0_001)");
    EXPECT_EQ(TSqlCreator::SubstituteLiterals(
                  statement, {{QStringLiteral(":p_A_0"), QStringLiteral(":p_A_0_001")},
                              {QStringLiteral(":p_A_0_001"), QStringLiteral("2")}}),
              QStringLiteral("values (:p_A_0_001,\":p_A_0\",':p_A_0',2)"));
}

// A value may be converted before any statement was built, and a column the structure lacks is
// an error, never a read past the end.
TEST_F(TSqlCreatorTest, NumbersConvertBeforeTheFirstStatement)
{
    SetColumns({QStringLiteral("N")}, {ftInteger});
    EXPECT_EQ(FCreator.ParseNumber(0, QStringLiteral("1,234"), QStringLiteral("SQL")),
              QStringLiteral("1234"));
    EXPECT_THROW(FCreator.ParseNumber(1, QStringLiteral("5"), QStringLiteral("SQL")),
                 EStringListError);
}
