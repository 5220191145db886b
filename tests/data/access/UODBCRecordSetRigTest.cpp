// The CLI record set and catalog against the PostgreSQL rig: values of every kind read back,
// block and row-by-row fetch, long values in pieces, further result sets, the catalog's kinds,
// and the tables and keys of a join. The tests skip when the rig's environment is absent.
#include "data/access/providers/UODBCRecordSet.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/provider/UDataHelper.h"
#include "data/access/provider/UDlLoader.h"
#include "data/access/providers/UODBCMetaData.h"
#include "data/memory/UBlob.h"
#include "data/memory/UMemData.h"
#include "platform/UBcd.h"
#include "platform/UDateTime.h"
#include "platform/UFormatSettings.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Fixture for tests against a live server. Each test logs on for itself and works in tables named
// after this process, so two test processes on one database do not meet in the same table. The
// tables are dropped both before and after a test: a run that was broken off may have left some
// behind under a process number that comes up again.
class TODBCRecordSetRigTest : public ::testing::Test
{
protected:
    // The order matters. DropTables needs both the connection and the suffix, so it comes last,
    // and it clears the names before the test body creates them.
    void SetUp() override
    {
        TRigLogon logon;
        // The skip returns from SetUp with FConnection still null. The test body is then left out,
        // but GoogleTest calls TearDown all the same.
        if (!RigLogon(logon))
            GTEST_SKIP() << RigAbsent;
        FConnection = NewConnection(logon);
        FConnection->Connect(QString());
        FSuffix = QString::number(QCoreApplication::applicationPid());
        DropTables();
    }

    void TearDown() override
    {
        // The connection is null after a skipped SetUp, and there is nothing to drop then.
        if (FConnection)
            DropTables();
    }

    // A test creates just some of these objects, hence IF EXISTS throughout. A test that creates a
    // table or function under a new prefix must add the prefix here, or a second test of the same
    // process finds the name taken. Indexes go with their table.
    void DropTables()
    {
        // For process 4242 the entry "rs_v" gives rs_v_4242 and "rs_t_1" gives rs_t_1_4242, the
        // names that Sql() makes of "rs_v_%1" and "rs_t_1_%1".
        for (const char *table : {"rs_v", "rs_b", "rs_a", "rs_t_1", "rs_tx1"})
            FConnection->ExecuteSQL(Q("DROP TABLE IF EXISTS %1_%2").arg(Q(table), FSuffix));
        // The argument type belongs to the name of a PostgreSQL function, so it has to match the
        // CREATE FUNCTION of the catalog test.
        FConnection->ExecuteSQL(Q("DROP FUNCTION IF EXISTS rs_f_%1(INTEGER)").arg(FSuffix));
    }

    // The statement with "%1" standing for the suffix of this process's tables.
    QString Sql(const char *text) const { return Q(text).arg(FSuffix); }

    // Opens a query with the two fetch settings in place before Open, since the first fetch
    // already depends on them. The record set is given a bare pointer to the connection; it must
    // be gone before FConnection is, which holds for a local of a test body.
    std::unique_ptr<TDB2RecordSet> Open(const QString &sql, int fetchRows = 25,
                                        bool fetchAll = true)
    {
        auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
        recordSet->SetConnection(FConnection.get());
        recordSet->SetProp(prFetchRows, Variant(fetchRows));
        recordSet->SetProp(prFetchAll, Variant(fetchAll));
        recordSet->SetSQL(sql);
        recordSet->Open();
        return recordSet;
    }

    // Every record's values, in order.
    static std::vector<std::vector<Variant>> Rows(TMemData &recordSet)
    {
        std::vector<std::vector<Variant>> rows;
        TDataHelper row(recordSet);
        // Starts before the first record, so the rows can be collected from a record set that has
        // been read already. A unidirectional one is read without this helper.
        recordSet.SetToBegin();
        while (row.NextRecord()) {
            std::vector<Variant> values;
            // Field numbers of TDataHelper count from one, while the collected vectors count from
            // zero: field 1 of a record is rows[n][0].
            for (int i = 1; i <= int(recordSet.Fields().Count()); ++i)
                values.push_back(row.GetFieldValue(i));
            rows.push_back(values);
        }
        return rows;
    }

    std::unique_ptr<TDB2Connection> FConnection;
    QString FSuffix;
};

} // namespace

TEST_F(TODBCRecordSetRigTest, ValuesOfEveryKindAreReadBackWhole)
{
    // Decimals are to arrive as BCD values. The test value has 22 digits before the point and 9
    // after it, 31 in all, far more than a double can hold.
    FConnection->SetProp(prEnableFMTBCD, Variant(true));
    FConnection->ExecuteSQL(
        Sql("CREATE TABLE rs_v_%1 (id INTEGER, s VARCHAR(50), e VARCHAR(10), w VARCHAR(20000), "
            "n DECIMAL(31,9), ts TIMESTAMP, dt DATE, b BIGINT, d DOUBLE, bl BLOB, cl CLOB)"));
    // 10,000 characters, of which 9,999 take two bytes in UTF-8: 19,999 bytes. A buffer sized by
    // characters where bytes are meant would cut the tail, and the different last character shows
    // it.
    const QString wide = QString(9999, QChar(u'\u00e9')) + QLatin1Char('z');
    // 200,003 characters, meant to need several pieces. The accented character near the end shows
    // whether the encoding survives the joins.
    const QString clob = QString(200000, QLatin1Char('c')) + Q("\u00e9nd");
    auto insert = std::make_unique<TDB2Command>();
    insert->SetConnection(FConnection.get());
    // The literals sit on the edges: an empty string beside a NULL, a time with milliseconds, and
    // 9007199254740993, which is 2^53 + 1 and the first whole number a double cannot hold.
    insert->SetSQL(Sql("INSERT INTO rs_v_%1 VALUES (1, '', NULL, :w, "
                       "1234567890123456789012.123456789, '2024-02-29 13:45:06.123', "
                       "'2024-02-29', 9007199254740993, 0.5, :bl, :cl)"));
    // Setting the SQL has created the parameters, so they can be looked up by name here. Their
    // types are set by hand before the values.
    TParamDesc *w = insert->Params().FindParam(Q("w"));
    w->SetDataType(dtWideString);
    w->SetValue(Variant(wide));
    TParamDesc *bl = insert->Params().FindParam(Q("bl"));
    bl->SetDataType(dtBytes);
    // The length 2 is given because the literal begins with a zero byte, which would otherwise end
    // it at once. The value is 100,002 bytes long, and its last two bytes show that it is not
    // handled as text.
    bl->SetValue(Variant::FromBytes(QByteArray(100000, '\x7f') + QByteArray("\x00\xff", 2)));
    TParamDesc *cl = insert->Params().FindParam(Q("cl"));
    cl->SetDataType(dtWideString);
    cl->SetValue(Variant(clob));
    insert->Execute();

    auto recordSet = Open(Sql("SELECT id, s, e, w, n, ts, dt, b, d, bl, cl FROM rs_v_%1"));
    const auto rows = Rows(*recordSet);
    ASSERT_EQ(rows.size(), 1u);
    const auto &v = rows[0];
    EXPECT_EQ(v[0].AsInteger(), 1);
    EXPECT_FALSE(v[1].IsNull()); // an empty string is not NULL
    EXPECT_EQ(v[1].AsString(), QString());
    EXPECT_TRUE(v[2].IsNull());
    EXPECT_EQ(v[3].AsString(), wide); // not cut
    EXPECT_EQ(BcdToStr(v[4].AsBcd(), CliDecimalSettings()),
              Q("1234567890123456789012.123456789"));
    const TDateTime stamp = v[5].AsDateTime();
    // A TDateTime counts days, so the difference from midnight times 86,400,000 gives
    // milliseconds: 13:45:06.123 is 49,506,123. It is rounded because a fraction of a day is
    // seldom exact in binary.
    EXPECT_EQ(qRound64((stamp - EncodeDate(2024, 2, 29)) * 86400000.0),
              qint64(((13 * 60 + 45) * 60 + 6) * 1000 + 123));
    EXPECT_DOUBLE_EQ(v[6].AsDateTime(), EncodeDate(2024, 2, 29));
    // Had the value passed through a double on its way, it would end in 992.
    EXPECT_EQ(v[7].AsInt64(), 9007199254740993LL);
    EXPECT_DOUBLE_EQ(v[8].AsDouble(), 0.5);
    EXPECT_EQ(v[9].Bytes(), QByteArray(100000, '\x7f') + QByteArray("\x00\xff", 2));
    EXPECT_EQ(v[10].AsString(), clob);
    // The long columns were read with SQLGetData, one row per fetch.
    EXPECT_TRUE(recordSet->RowByRow());
}

// With prEnableBCD a decimal is read into a type of narrower range than DECIMAL(31,2). The 12.5 in
// the first column fits, so the error has to name the second column, and its text gives the value
// with the column's two decimals.
TEST_F(TODBCRecordSetRigTest, ADecimalBeyondCurrencyRaisesNamingTheField)
{
    FConnection->SetProp(prEnableBCD, Variant(true));
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    recordSet->SetSQL(Q("SELECT CAST(12.5 AS DECIMAL(31,2)) AS fits, "
                        "CAST(123456789012345678901.5 AS DECIMAL(31,2)) AS big"));
    try {
        recordSet->Open();
        // FAIL records the failure and returns from the test; it throws nothing, so the handler
        // below does not take it for the expected error.
        FAIL() << "opened";
    } catch (const EDataMappingError &error) {
        EXPECT_EQ(error.Message(),
                  Q("Field: BIG\nValue is out of range: 123456789012345678901.50"));
    }
}

// The driver delivers decimals as text with a point. Were they parsed by the current locale, the
// point would count here as a thousand separator and -12345.678 would be refused or read as
// another number.
TEST_F(TODBCRecordSetRigTest, DecimalsParseWhateverTheLocaleSeparator)
{
    FConnection->SetProp(prEnableFMTBCD, Variant(true));
    TFormatSettings comma = FormatSettings();
    comma.DecimalSeparator = u',';
    comma.ThousandSeparator = u'.';
    // The swapped separators are in force as long as this object lives, so it has to be a named
    // local that outlasts both the fetch and the comparison.
    const TFormatSettingsOverride locale(comma);
    auto recordSet = Open(Q("SELECT CAST(-12345.678 AS DECIMAL(12,3)) AS n"));
    // The settings are passed explicitly so that the expected text keeps its point in spite of the
    // override.
    EXPECT_EQ(BcdToStr(Rows(*recordSet).at(0).at(0).AsBcd(), CliDecimalSettings()),
              Q("-12345.678"));
}

TEST_F(TODBCRecordSetRigTest, EncryptedFieldsAreDecryptedAsTheyAreFetched)
{
    TDlEncryptor encryptor;
    encryptor.SetPassword(Q("secret"));
    // The rig's text columns are wide strings: the value was encrypted as one.
    const QString plain = Q("the value");
    Variant cipher;
    // EncryptValue takes the length in bytes, and a UTF-16 character has two: the 9 characters of
    // the text give 18. For the byte value below, the length is its plain size of 9.
    qsizetype length = plain.size() * 2;
    encryptor.EncryptValue(plain.utf16(), dtWideString, cipher, length);
    const QByteArray bytes("\x01\x00\x02 bytes", 9);
    Variant cipherBytes;
    length = bytes.size();
    encryptor.EncryptValue(bytes.constData(), dtBytes, cipherBytes, length);
    FConnection->ExecuteSQL(
        Sql("CREATE TABLE rs_v_%1 (id INTEGER, secret VARCHAR(200), data BYTEA)"));
    // Row 1 holds ciphertext, row 2 plain values in the same columns, row 3 NULLs. The ciphertext
    // is appended after Sql() has put in the suffix, so the placeholder search does not run over
    // it. The binary one travels as hex digits that decode() turns back into bytes.
    FConnection->ExecuteSQL(Sql("INSERT INTO rs_v_%1 VALUES (1, '") + cipher.AsString()
                            + Q("', decode('") + QString::fromLatin1(cipherBytes.Bytes().toHex())
                            + Q("', 'hex')), (2, 'kept as it is', 'x'), (3, NULL, NULL)"));

    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    // The record set works with the caller's encryptor. It is declared earlier in the test and
    // therefore destroyed after the record set.
    recordSet->SetEncryptor(&encryptor);
    // The names differ in case and a blank follows the semicolon; both columns have to be found
    // nevertheless.
    recordSet->SetProp(prEncryptedFields, Variant(Q("secret; DATA")));
    recordSet->SetSQL(Sql("SELECT id, secret, data FROM rs_v_%1 ORDER BY id"));
    recordSet->Open();
    const auto rows = Rows(*recordSet);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][1].AsString(), Q("the value"));
    EXPECT_EQ(rows[0][2].Bytes(), bytes);
    // A value that is no ciphertext comes back unchanged instead of failing, so a column may hold
    // encrypted and plain rows side by side.
    EXPECT_EQ(rows[1][1].AsString(), Q("kept as it is"));
    EXPECT_EQ(rows[1][2].Bytes(), QByteArray("x"));
    EXPECT_TRUE(rows[2][1].IsNull());
    EXPECT_TRUE(rows[2][2].IsNull());
    // Items counts from zero, so 1 is the column "secret". The cast is needed because IsEncrypted
    // takes the provider's own kind of field.
    const auto &field = static_cast<const TDlFieldDesc &>(*recordSet->Fields().Items(1));
    std::vector<bool> encrypted;
    // Walks the stored records directly, since the mark belongs to the record and not to the value
    // read from it. GetRecordPtr gives the record's data that goes with a list item. The plain row
    // and the NULL row are both expected without the mark.
    for (TItemHeader *item = recordSet->FirstItem(); item; item = item->Next)
        encrypted.push_back(recordSet->IsEncrypted(field, TBlockManager::GetRecordPtr(item)));
    EXPECT_EQ(encrypted, std::vector<bool>({true, false, false}));

    recordSet->Close();
    // The name of an integer column is accepted here, outside the try block. The refusal comes
    // from Open, where the type of the column is known.
    recordSet->SetProp(prEncryptedFields, Variant(Q("ID")));
    try {
        recordSet->Open();
        FAIL() << "opened";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Data type cannot be encrypted: Integer"));
    }
}

TEST_F(TODBCRecordSetRigTest, LoaderColumnsComeFromTheTable)
{
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_a_%1 (id INTEGER, name VARCHAR(20), "
                                "amount DECIMAL(9,2))"));
    // The loader leaves it to its descendant to create the command, which ties the generic row
    // handling to this provider.
    class TLoader : public TDlSimpleLoader
    {
    public:
        std::unique_ptr<TDlCommand> CreateCommand() override
        {
            return std::make_unique<TDB2Command>();
        }
    } loader;
    loader.Setup();
    loader.SetConnection(FConnection.get());
    loader.TableName = Sql("rs_a_%1");
    // Reads the columns from the catalog, so it needs the connection and the table name set above.
    // The name was written in lower case in CREATE TABLE and is expected back as NAME, the size 20
    // from VARCHAR(20).
    loader.CreateColumnsFromTable();
    ASSERT_EQ(loader.Columns().Count(), 3);
    EXPECT_EQ(loader.Columns()[1]->Name, Q("NAME"));
    EXPECT_EQ(loader.Columns()[1]->Size, 20);
    loader.Prepare();
    // Rows count from one and go up by one, columns count from zero. The amounts are 1.5, 3.0 and
    // 4.5, which gives the sum 9.0 checked below, as the ids give 6.
    for (int row = 1; row <= 3; ++row) {
        loader.PutColumnData(0, row, Variant(row));
        loader.PutColumnData(1, row, Variant(Q("n%1").arg(row)));
        loader.PutColumnData(2, row, Variant(row * 1.5));
    }
    // Beginning a row sends the one before it, so the third row is still waiting after the loop.
    // Flush sends it, and without it the sums would lack that row.
    loader.Flush();
    loader.Finish();
    auto recordSet = Open(Sql("SELECT SUM(id), MAX(name), SUM(amount) FROM rs_a_%1"));
    const auto values = Rows(*recordSet).at(0);
    EXPECT_EQ(values[0].AsInteger(), 6);
    EXPECT_EQ(values[1].AsString(), Q("n3"));
    EXPECT_DOUBLE_EQ(values[2].AsDouble(), 9.0);
}

TEST_F(TODBCRecordSetRigTest, AConnectionRuleTypesTheColumnsItNames)
{
    int changes = 0;
    // The callback counts the changes reported by the rule list. It refers to the local counter,
    // which is declared first and so outlives the list.
    TDAConnectionMapRules rules(&TDAFieldTypeMap::Instance, [&] { ++changes; });
    TDAMapRule rule;
    rule.FieldName = Q("N"); // by name: the rig's driver reports texts as wide types
    rule.FieldType = ftInteger;
    rules.Add(rule);
    EXPECT_EQ(changes, 1);
    TDB2MapRules dlRules;
    // Translates the rule from field types into the provider's data types: ftInteger has to arrive
    // as dtInt32 in the opened record set.
    rules.WriteToDlMapRules(dlRules);
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    // A pointer to the local rules is handed over, so they are declared before the record set and
    // outlive it.
    recordSet->SetConnectionMapRules(&dlRules);
    recordSet->SetSQL(Q("SELECT CAST('42' AS VARCHAR(10)) AS n, CAST('x' AS CHAR(1)) AS c"));
    recordSet->Open();
    EXPECT_EQ(recordSet->Fields()[0]->GetDataType(), dtInt32);
    // The rule names N alone; the second column keeps the type it was described with.
    EXPECT_NE(recordSet->Fields()[1]->GetDataType(), dtInt32);
    EXPECT_EQ(Rows(*recordSet).at(0).at(0).AsInteger(), 42);
}

TEST_F(TODBCRecordSetRigTest, RuledColumnsAreFetchedInTheirOwnTypesAndConvertedOnDemand)
{
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    // The first row has a value for each rule. In the second, the bare literals take the column
    // types set by the casts above them: 'abc' is valid as text but not as a number, and the NULLs
    // have nothing to convert. -2147483648 is the lowest 32-bit integer and needs 11 characters as
    // text.
    recordSet->SetSQL(Q("SELECT * FROM (VALUES (CAST('42' AS VARCHAR(10)), "
                        "CAST(-2147483648 AS INTEGER), CAST('12.03.2024' AS VARCHAR(10)), "
                        "TIMESTAMP '2024-03-05 14:30:15.25', CAST(1234567.89 AS DECIMAL(9,2))), "
                        "('abc', 7, NULL, NULL, NULL)) AS v(n, i, d, s, m)"));
    // By name: the rig's driver reports texts as wide types the DB2 catalogue does not name.
    const struct { const char *Name; quint16 DataType; const char *Format; int Length; } rules[] = {
        {"N", dtInt32, "", -1},                  // text to number
        {"I", dtString, "", 20},                 // number to text
        {"D", dtDate, "dd.mm.yyyy", -1},         // text to date by the rule's format
        {"S", dtString, "yyyy-mm-dd hh:nn", 16}, // timestamp to text by the rule's format
        {"M", dtString, "", 20}};                // decimal to text
    // The rules have to be in the map before Open, where the stored type and the shown type of a
    // column are settled.
    for (const auto &r : rules) {
        TDlMapRule rule;
        rule.FieldName = Q(r.Name);
        rule.DataType = r.DataType;
        rule.Format = Q(r.Format);
        rule.FieldLength = r.Length;
        AddMapRule(recordSet->DataTypeMap(), rule);
    }
    recordSet->Open();
    // The two types must differ for all five columns; if they were equal, the driver would be
    // doing the conversion and the checks below would prove nothing about ours.
    for (int i = 0; i < 5; ++i)
        EXPECT_NE(recordSet->Fields()[i]->StoredDataType(), recordSet->Fields()[i]->GetDataType())
            << i;
    EXPECT_EQ(FieldText(*recordSet, 0, 0), Q("42"));
    EXPECT_EQ(FieldText(*recordSet, 0, 1), Q("-2147483648"));
    // Compared with the text of a date value made here, so the result does not depend on the date
    // format of the machine. Read as dd.mm.yyyy, 12.03.2024 is the 12th of March.
    EXPECT_EQ(FieldText(*recordSet, 0, 2),
              Variant::FromDateTime(EncodeDate(2024, 3, 12)).AsString());
    // The text fills the rule's length of 16 exactly; the seconds are left out because the format
    // has no place for them.
    EXPECT_EQ(FieldText(*recordSet, 0, 3), Q("2024-03-05 14:30"));
    // The decimal separator of the text follows the locale, so a comma is accepted as well.
    EXPECT_EQ(FieldText(*recordSet, 0, 4).replace(u',', u'.'), Q("1234567.89"));
    EXPECT_EQ(FieldText(*recordSet, 1, 1), Q("7"));
    // Opening succeeded although this row held a text that is no number. The error is raised when
    // the field itself is read, and the other column of the row was readable above.
    try {
        FieldText(*recordSet, 1, 0);
        FAIL() << "a text that is no number was read";
    } catch (const EDataMappingError &e) {
        EXPECT_EQ(e.Message(), Q("Field: N\nabc is an invalid integer value"));
    }
}

TEST_F(TODBCRecordSetRigTest, BlocksAndRowByRowFetchTheSameRows)
{
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_a_%1 (id INTEGER, name VARCHAR(20), "
                                "amount DECIMAL(9,2))"));
    FConnection->ExecuteSQL(Sql("INSERT INTO rs_a_%1 SELECT g, 'n' || g, g / 4.0 "
                                "FROM generate_series(1, 53) g"));
    std::vector<std::vector<Variant>> expected;
    // The first two members and ColumnWise are settings; RowByRow is what the record set is
    // expected to report.
    struct TCase
    {
        int FetchRows;
        bool FetchAll;
        bool RowByRow;
        bool ColumnWise;
    };
    // 53 rows split differently each time: 25, 25 and 3; seven blocks of 7 and one of 4; single
    // rows; one block filled exactly, where the count alone does not tell that the rows have
    // ended; and five blocks of 10 and one of 3, bound by column.
    for (const TCase &c : {TCase{25, true, false, false}, TCase{7, false, false, false},
                           TCase{1, true, true, false}, TCase{53, true, false, false},
                           TCase{10, true, false, true}}) {
        // Set for each case, even when false, so that a case does not inherit the binding of the
        // one before it.
        FConnection->SetProp(prColumnWiseBinding, Variant(c.ColumnWise));
        auto recordSet = Open(Sql("SELECT id, name, amount FROM rs_a_%1 ORDER BY id"),
                              c.FetchRows, c.FetchAll);
        const auto rows = Rows(*recordSet);
        ASSERT_EQ(rows.size(), 53u) << c.FetchRows;
        EXPECT_EQ(recordSet->RowByRow(), c.RowByRow) << c.FetchRows;
        EXPECT_EQ(rows[52][1].AsString(), Q("n53"));
        // 53 / 4.0 is 13.25, which the two decimals of the column hold without rounding.
        EXPECT_DOUBLE_EQ(rows[52][2].AsDouble(), 13.25);
        // The first case supplies the rows that the later ones are compared with.
        if (expected.empty())
            expected = rows;
        for (size_t i = 0; i < rows.size(); ++i)
            EXPECT_EQ(rows[i][0].AsInteger(), expected[i][0].AsInteger());
        // This holds for the case without FetchAll too, because reading to the end has fetched the
        // remaining blocks.
        EXPECT_TRUE(recordSet->IsAllFetched());
    }
}

// Five rows in blocks of two come as 2, 2 and 1, and the memory held must not grow with them.
TEST_F(TODBCRecordSetRigTest, UnidirectionalReadsAllRowsHoldingOneBlock)
{
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_a_%1 (id INTEGER)"));
    FConnection->ExecuteSQL(Sql("INSERT INTO rs_a_%1 SELECT g FROM generate_series(1, 5) g"));
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    recordSet->SetProp(prUniDirectional, Variant(true));
    recordSet->SetProp(prFetchAll, Variant(true)); // refused: unidirectional
    recordSet->SetProp(prFetchRows, Variant(2));
    recordSet->SetSQL(Sql("SELECT id FROM rs_a_%1 ORDER BY id"));
    recordSet->Open();
    EXPECT_FALSE(recordSet->FetchAll());
    // Read in one pass without returning to the beginning, as the earlier blocks are no longer
    // held.
    TDataHelper row(*recordSet);
    int expected = 0;
    while (row.NextRecord()) {
        // The counter is raised within the check, so a row that is lost, repeated or out of order
        // fails here.
        EXPECT_EQ(row.GetFieldValue(1).AsInteger(), ++expected);
        EXPECT_LE(recordSet->BlockManager().BlockCount(), 1);
    }
    EXPECT_EQ(expected, 5);
    // Stepping back from the end lands before the first record instead of on the fifth row.
    recordSet->GetPriorRecord(nullptr);
    EXPECT_TRUE(recordSet->GetBOF());
}

TEST_F(TODBCRecordSetRigTest, NextResultSetHasItsOwnColumns)
{
    auto recordSet = Open(Q("SELECT 1 AS a, 'x' AS b; SELECT 'second' AS c"));
    ASSERT_EQ(recordSet->Fields().Count(), 2);
    // Moves the open record set to the second result and describes it anew: two fields become one.
    // When no further result is left, OpenNext returns false and closes the record set, as the
    // last two checks show.
    ASSERT_TRUE(recordSet->OpenNext());
    ASSERT_EQ(recordSet->Fields().Count(), 1);
    EXPECT_EQ(recordSet->Fields()[0]->Name.toUpper(), Q("C"));
    EXPECT_EQ(Rows(*recordSet).at(0).at(0).AsString(), Q("second"));
    EXPECT_FALSE(recordSet->OpenNext());
    EXPECT_FALSE(recordSet->Active());
}

TEST_F(TODBCRecordSetRigTest, JoinFieldsKnowTheirTablesAndKeys)
{
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_a_%1 (id INTEGER PRIMARY KEY, "
                                "name VARCHAR(20) DEFAULT 'none')"));
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_b_%1 (id INTEGER PRIMARY KEY, a_id INTEGER, "
                                "label VARCHAR(20))"));
    FConnection->ExecuteSQL(Sql("INSERT INTO rs_a_%1 VALUES (1, 'one')"));
    FConnection->ExecuteSQL(Sql("INSERT INTO rs_b_%1 VALUES (10, 1, 'ten')"));
    auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
    recordSet->SetConnection(FConnection.get());
    // These settings decide what is looked up about the fields, so they are set before Open. With
    // rs_a as the updating table, fields of the other table become read-only.
    recordSet->SetProp(prFieldOrigins, Variant(int(foTableAndField)));
    recordSet->SetProp(prDefaultValues, Variant(true));
    recordSet->SetProp(prSetFieldsReadOnly, Variant(true));
    recordSet->SetProp(prUpdatingTable, Variant(Sql("rs_a_%1")));
    // Stands in for the lookup of key columns. It gives ID for either table, so the choice of a.id
    // over the field from rs_b has to come from the updating table.
    recordSet->OnGetDBKeyList = [](const QString &) { return QStringLiteral("ID"); };
    recordSet->SetSQL(Sql("SELECT a.id, a.name, b.id AS bid, label FROM rs_a_%1 a "
                          "JOIN rs_b_%1 b ON b.a_id = a.id"));
    recordSet->Open();
    const TFieldDescArray keys = recordSet->GetKeyFields();
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0]->Name.toUpper(), Q("ID"));
    // Gives "-" for a field that is missing or has no table, so that a failed comparison prints a
    // value instead of following a null pointer.
    auto table = [&](const char *name) {
        auto *field = static_cast<TDlFieldDesc *>(recordSet->FindField(Q(name)));
        return field && field->TableInfo ? field->TableInfo->TableName().toUpper() : Q("-");
    };
    const QString a = Sql("RS_A_%1");
    const QString b = Sql("RS_B_%1");
    EXPECT_EQ(table("id"), a);
    EXPECT_EQ(table("name"), a);
    EXPECT_EQ(table("bid"), b);
    EXPECT_EQ(table("label"), b); // from the catalog: the column has no qualifier
    auto *bid = recordSet->FindField(Q("bid"));
    // The alias is traced back to the column behind it: bid shows the column ID of rs_b.
    EXPECT_EQ(bid->ActualName.toUpper(), Q("ID"));
    EXPECT_TRUE(bid->ReadOnly); // another table than the updating one
    EXPECT_TRUE(static_cast<TDlFieldDesc *>(recordSet->FindField(Q("name")))
                    ->DefaultExpr.contains(Q("none")));
    // Of the four fields of the join, two belong to the updating table and can be written.
    const TFieldDescArray data = recordSet->GetCachedDataFields(false);
    ASSERT_EQ(data.size(), 2u);
}

TEST_F(TODBCRecordSetRigTest, CatalogKindsComeInTheirLayouts)
{
    // The name contains "_", which matches any one character in a catalog search pattern. The
    // table rs_tx1 created next differs from it in just that place and would be found too if the
    // name were not escaped.
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_t_1_%1 (k1 INTEGER NOT NULL, k2 INTEGER NOT "
                                "NULL, v VARCHAR(10) DEFAULT 'd', PRIMARY KEY (k1, k2))"));
    FConnection->ExecuteSQL(Sql("CREATE TABLE rs_tx1_%1 (other INTEGER)"));
    // A unique index over two columns, one of them descending. It must appear among the indexes
    // and, being unique, among the constraints too.
    FConnection->ExecuteSQL(Sql("CREATE UNIQUE INDEX rs_ix_%1 ON rs_t_1_%1 (v, k2 DESC)"));
    FConnection->ExecuteSQL(Sql("CREATE FUNCTION rs_f_%1(x INTEGER) RETURNS INTEGER "
                                "AS 'SELECT x + 1' LANGUAGE SQL"));
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    // Copies the rows out, because the metadata object holds one result at a time. For the same
    // reason the checks on Result() below have to follow directly on the call they belong to.
    auto get = [&](const char *kind, const QStringList &restrictions) {
        return Rows(metaData->GetMetaData(FConnection.get(), nullptr, Q(kind), restrictions));
    };
    const QString table = Sql("RS_T_1_%1");

    // Blanks around the kind and its case are ignored.
    const auto tables = get(" Tables ", {Q("TABLE_NAME=") + table});
    ASSERT_EQ(tables.size(), 1u);
    EXPECT_EQ(tables[0][2].AsString().toUpper(), table);
    EXPECT_EQ(metaData->Result().Fields().Count(), 4);

    // "_" in the name restricts to that table only, not to RS_TX1_...
    const auto columns = get("columns", {Q("TABLE_NAME=") + table});
    ASSERT_EQ(columns.size(), 3u);
    EXPECT_EQ(columns[0][3].AsString().toUpper(), Q("K1"));
    EXPECT_EQ(columns[2][4].AsInteger(), 3);
    EXPECT_TRUE(columns[2][10].AsString().contains(Q("d")));
    EXPECT_EQ(metaData->Result().Fields().Count(), 11);

    // The restrictions work together, and the column is found although it is given in lower case.
    const auto one = get("columns", {Q("TABLE_NAME=") + table, Q("COLUMN_NAME=v")});
    ASSERT_EQ(one.size(), 1u);

    const auto indexes = get("indexes", {Q("TABLE_NAME=") + table});
    const auto indexColumns = get("indexcolumns", {Q("TABLE_NAME=") + table});
    int listed = 0;
    // The primary key has an index of its own in PostgreSQL, so the list holds more than the one
    // created here and is searched by name.
    for (const auto &index : indexes)
        if (index[5].AsString().toUpper() == Sql("RS_IX_%1")) {
            ++listed;
            EXPECT_EQ(index[6].AsInteger(), 1);
        }
    EXPECT_EQ(listed, 1);
    int columnsListed = 0;
    for (const auto &column : indexColumns)
        if (column[5].AsString().toUpper() == Sql("RS_IX_%1"))
            ++columnsListed;
    EXPECT_EQ(columnsListed, 2);

    const auto constraints = get("constraints", {Q("TABLE_NAME=") + table});
    QStringList types;
    for (const auto &constraint : constraints)
        types << constraint[4].AsString();
    EXPECT_TRUE(types.contains(Q("PRIMARY KEY")));
    EXPECT_TRUE(types.contains(Q("UNIQUE")));
    EXPECT_EQ(metaData->Result().Fields().Count(), 5);
    const auto keyColumns = get("constraintcolumns", {Q("TABLE_NAME=") + table});
    // Two columns of the primary key and two of the unique index make four. It is a lower bound,
    // so further constraints of the server do no harm.
    EXPECT_GE(keyColumns.size(), 4u);

    const auto procedures = get("procedures", {Sql("PROCEDURE_NAME=rs_f_%1")});
    ASSERT_EQ(procedures.size(), 1u);
    EXPECT_EQ(metaData->Result().Fields().Count(), 4);

    const auto typeInfo = get("TypeInfo", {});
    // How many types there are is up to the server and its driver, so this is just a lower bound;
    // the number of fields is fixed.
    EXPECT_GT(typeInfo.size(), 5u);
    EXPECT_EQ(metaData->Result().Fields().Count(), 19);
}

TEST_F(TODBCRecordSetRigTest, AFailingCatalogCallRaises)
{
    auto metaData = TDlMetaData::Make<TODBCMetaData>();
    // A first call that succeeds shows that the failure below comes from the lost connection and
    // not from the arguments.
    metaData->GetMetaData(FConnection.get(), nullptr, Q("tables"), {});
    FConnection->Disconnect();
    EXPECT_THROW(metaData->GetMetaData(FConnection.get(), nullptr, Q("tables"), {}), Exception);
    // TearDown drops the tables over this connection, so it has to be open again.
    FConnection->Connect(QString());
}
