/*
 * Checks the statement texts a generator builds for updating, inserting, deleting, refreshing,
 * counting and locking records, comparing whole strings down to their line breaks. A fake record
 * set supplies fields, key names and table; a fake service supplies the old and new record
 * buffers, the base SQL and the lock mode. The generator reads both and fills the fixture's
 * parameter list, which the tests read next to the text. Tests alter the public members of the
 * fakes between calls, and an alteration stays until it is set again, so the order of steps inside
 * a test matters.
 */
#include "data/access/components/UDASQLGenerator.h"

#include "data/access/provider/USQLInfo.h"
#include "data/access/providers/UODBCServices.h"
#include "data/memory/UDlAssert.h"
#include "tests/data/memory/TestRecordSet.h"

#include "QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;
using test::TTestRecordSet;

namespace {

// A record store of the columns K, A and B over table T keyed by K.
class TGeneratorRecordSet : public ISQLGeneratorRecordSet
{
public:
    // The column order here is also the order of the values given to SetRecords and the order in
    // which fields come out in the generated lists.
    TGeneratorRecordSet() : Store({{"K", dtInt32}, {"A", dtInt32}, {"B", dtInt32}})
    {
        Store.Open();
        // UpdatingTable and FieldTable both hand out item 0, so this entry has to exist before the
        // first statement is generated.
        Tables.AddNew()->SetTableName(QStringLiteral("T"));
    }

    TTestRecordSet Store;
    TSQLInfo Info;
    TDlTablesInfo Tables;
    // Decides the split in GetKeyAndDataFields: clearing the list turns K into a data field, and
    // adding B takes B away from the data fields.
    QStringList KeyNames{QStringLiteral("K")};
    // Fields of another table: neither key nor written.
    QStringList OtherTableNames;
    // When false, UpdatingTable gives null, and an update then comes back as an empty text instead
    // of an error.
    bool HasTable = true;
    // When true, both field lists stay empty, which a delete reports as "Key fields not found".
    bool NoFields = false;
    bool Full = false;
    bool Cached = false;

    TData &Data() override { return Store; }
    const TSQLInfo &SQLInfo() override { return Info; }
    TSQLParserClass ParserClass() const override { return CreateSQLParser; }
    bool QuoteNames() const override { return false; }
    TDlTableInfo *UpdatingTable() override { return HasTable ? Tables.GetItem(0) : nullptr; }
    int TableCount() const override { return Tables.Count(); }
    // Appends the store's own field pointers in column order: by default keys becomes K and data
    // becomes A, B. A field named in OtherTableNames lands in neither list. The flag argument is
    // ignored.
    void GetKeyAndDataFields(std::vector<TFieldDesc *> &keys, std::vector<TFieldDesc *> &data,
                             bool) override
    {
        if (NoFields)
            return;
        for (const auto &field : Store.Fields())
            if (!OtherTableNames.contains(field->Name))
                (KeyNames.contains(field->Name) ? keys : data).push_back(field.get());
    }
    TFieldDesc *IdentityField() override { return nullptr; }
    QString ActualNameQuoted(const TFieldDesc &field, bool quote) override
    {
        // The || binds tighter than the conditional, so a name is quoted when the caller asks for
        // it or when the name itself needs it.
        return quote || Info.QuotesNeeded(field.Name) ? Info.QuoteName(field.Name) : field.Name;
    }
    TDlTableInfo *FieldTable(const TFieldDesc &) override { return Tables.GetItem(0); }
    bool FullRefresh() const override { return Full; }
    bool CachedUpdates() const override { return Cached; }
    bool ApplyingCache() const override { return false; }
    // B stands for an encrypted column, so that a refresh has one to report by its alias.
    bool IsEncryptedField(const TFieldDesc &field) const override { return field.Name == "B"; }
};

// The buffers are plain pointers that this class never frees; the fixture allocates and releases
// them.
class TTestService : public TSQLGeneratorService
{
public:
    void *Old = nullptr;
    void *New = nullptr;
    QString Base = QStringLiteral("SELECT * FROM T");
    QStringList OwnParams;
    TLockMode Lock = lmNone;

    std::unique_ptr<TSQLGeneratorService> Clone() const override
    {
        // The copy shares the record buffers with the original but has its own Base, OwnParams and
        // Lock, so later changes to those in one do not show in the other.
        return std::make_unique<TTestService>(*this);
    }
    void *GetOldRecBuf() override { return Old; }
    void *GetNewRecBuf() override { return New; }
    bool ParamExists(const QString &name) override { return OwnParams.contains(name); }
    TLockMode LockMode() override { return Lock; }
    // The base and the final SQL are the same text here, so clearing Base leaves a count with no
    // statement to wrap.
    QString GetBaseSQL() override { return Base; }
    QString GetFinalSQL() override { return Base; }
    QString GetFilterSQL() override { return {}; }
};

class TDASQLGeneratorTest : public ::testing::Test
{
protected:
    TDASQLGeneratorTest()
    {
        auto service = std::make_unique<TTestService>();
        // The plain pointer has to be taken before the service moves into the generator, which
        // owns it from then on.
        FService = service.get();
        FGenerator = std::make_unique<TDASQLGenerator>(std::move(service));
        FGenerator->SetRecordSet(&FRecordSet);
        // Comes last because it needs the service pointer. Old and new values are equal, so a test
        // starts with an unmodified record.
        SetRecords({1, 2, 3}, {1, 2, 3});
    }
    // The destructor's body runs before the members are destroyed, so the store and the service
    // still exist while the buffers are given back.
    ~TDASQLGeneratorTest() override { FreeRecords(); }

    // Replaces both buffers, releasing the earlier pair first, so a test may call it repeatedly.
    // The values are in the order K, A, B.
    void SetRecords(const std::vector<Variant> &oldValues, const std::vector<Variant> &newValues)
    {
        FreeRecords();
        FService->Old = FRecordSet.Store.MakeRecord(oldValues);
        FService->New = FRecordSet.Store.MakeRecord(newValues);
    }
    void FreeRecords()
    {
        // Null buffers are skipped and both pointers are reset afterwards, so a second call, such
        // as the destructor's, frees nothing twice.
        for (void *record : {FService->Old, FService->New})
            if (record)
                FRecordSet.Store.FreeRecBuf(record);
        FService->Old = FService->New = nullptr;
    }
    // Each call replaces the contents of FInfo, so Names describes the latest statement. An index
    // of -1 gives marker names without a batch prefix; modifiedOnly leaves out fields whose old
    // and new values agree.
    QString Generate(TStatementType type, int index = -1, bool modifiedOnly = false)
    {
        return FGenerator->GenerateSQL(FInfo, type, index, modifiedOnly);
    }
    // Puts "old:" before parameters flagged Old. The flag and the "Old_" in a marker name are
    // separate things, so the old key shows as "old:Old_K".
    QStringList Names() const
    {
        QStringList names;
        for (const TDAParamInfo &info : FInfo)
            names << (info.Old ? QStringLiteral("old:") : QString()) + info.ParamName;
        return names;
    }

    // Declared before the generator and therefore destroyed after it, as the generator keeps a
    // pointer to it.
    TGeneratorRecordSet FRecordSet;
    // Not owned: it points into the current generator's service and has to be set again when the
    // generator is replaced.
    TTestService *FService;
    std::unique_ptr<TDASQLGenerator> FGenerator;
    TDAParamsInfo FInfo;
};

} // namespace

TEST_F(TDASQLGeneratorTest, UpdateInsertAndDeleteStatements)
{
    EXPECT_EQ(Generate(stUpdate),
              QStringLiteral("UPDATE T\r\nSET\r\n  A = ?, B = ?\r\nWHERE\r\n  K = ?"));
    EXPECT_EQ(Names(), QStringList({"A", "B", "old:Old_K"}));
    EXPECT_EQ(Generate(stInsert),
              QStringLiteral("INSERT INTO T\r\n  (A, B)\r\nVALUES\r\n  (?, ?)"));
    EXPECT_EQ(Names(), QStringList({"A", "B"}));
    EXPECT_EQ(Generate(stDelete), QStringLiteral("DELETE FROM T\r\nWHERE\r\n  K = ?"));

    // Up to here the text held question marks although FInfo already carried names; from here the
    // same names appear in the text.
    FGenerator->PositionalMarkers = false;
    EXPECT_EQ(Generate(stUpdate),
              QStringLiteral("UPDATE T\r\nSET\r\n  A = :A, B = :B\r\nWHERE\r\n  K = :Old_K"));
    // Each marker knows where it stands in the whole text.
    ASSERT_EQ(FInfo.size(), 3u);
    // Generated again for the text itself; the call refills FInfo, so the positions below belong
    // to exactly this string.
    const QString sql = Generate(stUpdate);
    for (const TDAParamInfo &info : FInfo) {
        // StartPosition counts from 1 within its part of the statement, and GetParamsPosition adds
        // where that part begins. For the update, ":A" has 21 characters before it, so start is
        // 21; EndPosition lies one past the marker, giving the length 2.
        const int start = FGenerator->GetParamsPosition(info) + info.StartPosition - 1;
        EXPECT_EQ(sql.mid(start, info.EndPosition - info.StartPosition),
                  u':' + info.ParamName);
    }
}

TEST_F(TDASQLGeneratorTest, ConditionsAndModifiedFields)
{
    SetRecords({Variant(), 2, 3}, {Variant(), 5, 3}); // K null, A changed
    EXPECT_EQ(Generate(stUpdate, -1, true),
              QStringLiteral("UPDATE T\r\nSET\r\n  A = ?\r\nWHERE\r\n  K IS NULL"));
    // The null key became IS NULL and takes no parameter, and B stayed at 3, so A is the one entry
    // left.
    EXPECT_EQ(Names(), QStringList({"A"}));

    SetRecords({1, 2, 3}, {1, 2, 3});
    EXPECT_EQ(Generate(stUpdate, -1, true), QString()); // nothing modified: no statement

    SetRecords({}, {Variant(), 7, Variant()}); // an insert writes the fields that got a value
    EXPECT_EQ(Generate(stInsert, -1, true),
              QStringLiteral("INSERT INTO T\r\n  (A)\r\nVALUES\r\n  (?)"));

    // The key needs a value again, otherwise its condition would read IS NULL instead of taking a
    // marker.
    SetRecords({1, 2, 3}, {1, 2, 3});
    FRecordSet.KeyNames.clear(); // without keys every data field identifies the record
    EXPECT_EQ(Generate(stDelete),
              QStringLiteral("DELETE FROM T\r\nWHERE\r\n  K = ? AND A = ? AND B = ?"));
}

TEST_F(TDASQLGeneratorTest, BatchAndRefreshMarkerNames)
{
    FGenerator->PositionalMarkers = false;
    // The index becomes a prefix of the marker name, placed before "Old_": index 3 turns Old_K
    // into P_3_Old_K.
    Generate(stUpdate, 3);
    EXPECT_EQ(Names(), QStringList({"P_3_A", "P_3_B", "old:P_3_Old_K"}));

    // Stays in force for the refresh with cached updates further down as well.
    FService->OwnParams << QStringLiteral("K");
    EXPECT_EQ(Generate(stRefresh),
              QStringLiteral("SELECT A AS _1, B AS _2 FROM T\r\nWHERE\r\n  K = :P_1_K"));
    // The aliases number the selected data fields from 1: A is _1 and B, the encrypted one, is _2.
    // The list has a separator before its entry.
    EXPECT_EQ(FGenerator->RefreshedEncryptedFields(), QStringLiteral(";_2"));
    EXPECT_TRUE(FGenerator->RefreshByFieldIndex());
    // A refresh looks for the current key; with cached updates, for the key as it was read.
    FRecordSet.Cached = true;
    Generate(stRefresh);
    EXPECT_EQ(Names(), QStringList({"old:P_1_Old_K"}));
}

TEST_F(TDASQLGeneratorTest, OtherStatementsAndFailures)
{
    EXPECT_EQ(FGenerator->GenerateRecCountSQL(true),
              QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM T)"));
    EXPECT_EQ(Generate(stRecCount), QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM T)"));
    // The order text is put in as given, with its own blanks, which is why two spaces follow ORDER
    // BY.
    EXPECT_EQ(FGenerator->GenerateTableSQL(QStringLiteral("T"), QStringLiteral(" A ")),
              QStringLiteral("SELECT * FROM T\r\nORDER BY  A \r\n"));
    EXPECT_EQ(FGenerator->GenerateEmptyTableSQL(QStringLiteral("T")),
              QStringLiteral("DELETE FROM T"));
    EXPECT_EQ(FGenerator->GenerateSelectValues(QStringLiteral("1")), QStringLiteral("SELECT 1"));
    // This generator has no lock statement and answers with an empty text; the CLI generator in
    // the last test of the file does have one.
    EXPECT_EQ(Generate(stLock), QString());
    EXPECT_EQ(Generate(stRefreshQuick), QStringLiteral("SELECT * FROM T\nWHERE K = ? "));
    EXPECT_EQ(Generate(stRefreshCheckDeleted), QStringLiteral("SELECT K FROM T ORDER BY K"));

    // The arrangements add up, as nothing is undone between cases: the update at the end still
    // runs with no fields and an empty base SQL, yet the missing table name is what it reports.
    // Moving a case can therefore change its message.
    const struct
    {
        const char *name;
        std::function<void()> arrange;
        TStatementType type;
        const char *message;
    } failures[] = {
        {"query", [] {}, stQuery, "Bad statement type"},
        {"no fields", [&] { FRecordSet.NoFields = true; }, stDelete, "Key fields not found"},
        {"no statement", [&] { FService->Base.clear(); }, stRecCount,
         "No SQL statement provided"},
        {"no table name", [&] { FRecordSet.Tables.GetItem(0)->SetTableName(QString()); },
         stUpdate, "TableInfo name must be provided"},
    };
    for (const auto &f : failures) {
        SCOPED_TRACE(f.name);
        f.arrange();
        try {
            Generate(f.type);
            // Reached only if Generate raised nothing.
            ADD_FAILURE();
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(f.message));
        }
    }
    FRecordSet.HasTable = false;
    // The table name is still empty from the last case, but without a table the generator returns
    // before it looks at the name.
    EXPECT_EQ(Generate(stUpdate), QString());
}

// An edit the update would not write is refused rather than dropped.
TEST_F(TDASQLGeneratorTest, EditsTheUpdateWouldNotWriteAreRefused)
{
    const QString notWritten = QStringLiteral(
        "Column B cannot be saved: only columns of table T are written from this result");
    const struct
    {
        const char *name;
        QStringList otherTable;
        // Since the old values are 1, 2, 3, {1, 2, 9} edits B alone, {1, 5, 9} edits A and B, and
        // {1, 5, 3} leaves B as it was.
        std::vector<Variant> newValues; // over the old values 1, 2, 3
        TStatementType type;
        QString message; // empty: a statement
    } cases[] = {
        {"another table's column alone", {"B"}, {1, 2, 9}, stUpdate, notWritten},
        {"with a column of the table", {"B"}, {1, 5, 9}, stUpdate, notWritten},
        {"the table's column alone", {"B"}, {1, 5, 3}, stUpdate, {}},
        {"another table's column at delete", {"B"}, {1, 2, 9}, stDelete, {}},
        {"another table's column given to a new record", {"B"}, {1, 5, 9}, stInsert, notWritten},
        {"another table's column left empty in a new record", {"B"}, {1, 5, Variant()}, stInsert,
         {}},
        {"a new record of the table's columns", {}, {1, 5, 9}, stInsert, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Assigned in every round, so no case inherits the list of the one before.
        FRecordSet.OtherTableNames = c.otherTable;
        SetRecords({1, 2, 3}, c.newValues);
        try {
            const QString sql = Generate(c.type, -1, true);
            // Both outcomes are checked: a statement fails a case that has a message, and an
            // exception fails a case that has none, since its text differs from the empty one.
            EXPECT_TRUE(c.message.isEmpty()) << "generated " << sql.toStdString();
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

TEST(TDASQLGenerator, PositionalParameterNamesReadBack)
{
    // Turning names into indexes and back uses neither service nor record set, so none is given.
    TDASQLGenerator generator(nullptr);
    EXPECT_EQ(generator.IndexToParamName(12), QStringLiteral("_12"));
    const struct
    {
        const char *name;
        // -1 means the name is not positional: the underscore has to come first and digits have to
        // follow it, which rules out "_", "12", "_x" and "F_1".
        int index;
    } cases[] = {{"_12", 12}, {"_0", 0}, {"_", -1}, {"12", -1}, {"_x", -1}, {"F_1", -1}};
    for (const auto &c : cases)
        EXPECT_EQ(generator.ParamNameToIndex(QString::fromUtf8(c.name)), c.index) << c.name;
}

TEST_F(TDASQLGeneratorTest, CloneWritesLikeTheOriginalForTheSameRecordSet)
{
    FGenerator->PositionalMarkers = false;
    std::unique_ptr<TSQLGenerator> clone = FGenerator->Clone();
    auto *copy = dynamic_cast<TDASQLGenerator *>(clone.get());
    ASSERT_NE(copy, nullptr);
    FService->Base = QStringLiteral("SELECT * FROM U"); // the clone has a service of its own
    // No record set was given to the copy, and the named marker shows that PositionalMarkers was
    // taken over too.
    EXPECT_EQ(copy->GenerateSQL(FInfo, stDelete),
              QStringLiteral("DELETE FROM T\r\nWHERE\r\n  K = :Old_K"));
    EXPECT_EQ(copy->GenerateRecCountSQL(true),
              QStringLiteral("SELECT COUNT(*) FROM (SELECT * FROM T)"));
}

TEST_F(TDASQLGeneratorTest, SmartFetchMetaInfoAndKeyOnlyStatements)
{
    // A condition that is never true yields the columns without fetching a record.
    EXPECT_EQ(FGenerator->GenerateSmartFetchMetaInfoSQL(QStringLiteral("SELECT * FROM T")),
              QStringLiteral("SELECT * FROM T\nWHERE 1=0 "));

    TFieldDesc *k = FRecordSet.Store.FieldByName(QStringLiteral("K"));
    TFieldDesc *a = FRecordSet.Store.FieldByName(QStringLiteral("A"));
    a->ActualName = QStringLiteral("COL_A"); // the fake writes the field's name as its column
    const struct
    {
        // The outermost select list is what gets replaced: the one inside WITH keeps its star, and
        // the subquery S goes together with the list it stood in. K is in both field lists but is
        // written once. A statement that is no SELECT gives an empty text.
        const char *sql, *expected;
    } cases[] = {
        {"SELECT * FROM T WHERE B > 1", "SELECT K, A AS A FROM T WHERE B > 1"},
        {"WITH W AS (SELECT * FROM T) SELECT (SELECT 1 FROM X) AS S, W.* FROM W",
         "WITH W AS (SELECT * FROM T) SELECT K, A AS A FROM W"},
        {"UPDATE T SET A = 1", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(FGenerator->GenerateSmartFetchKeyOnlySQL(QString::fromUtf8(c.sql), {k},
                                                           {k, a}),
                  QString::fromUtf8(c.expected))
            << c.sql;
    try {
        FGenerator->GenerateSmartFetchKeyOnlySQL(QStringLiteral("SELECT * FROM T"), {}, {a});
        ADD_FAILURE();
    } catch (const ESmartFetchError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Key fields not found"));
    }
}

TEST_F(TDASQLGeneratorTest, SmartFetchByKeySplitsTheStatementAroundTheKeyCondition)
{
    const QString sql =
        QStringLiteral("SELECT * FROM T WHERE A = :A GROUP BY B HAVING COUNT(*) > :N");
    TSmartFetchInfo info;
    for (const char *name : {":A", ":N"}) {
        TDAParamInfo param;
        param.ParamName = QString::fromUtf8(name);
        // Positions count from 1 and the end lies one past the marker: ":A" is at index 26, so it
        // runs from 27 to 29. Names carry their colon in this test.
        param.StartPosition = int(sql.indexOf(param.ParamName)) + 1;
        param.EndPosition = param.StartPosition + 2;
        info.ParamsInfo.push_back(param);
    }
    FGenerator->PrepareSmartFetchDataByKeySQL(sql, info);
    // The dataset's condition is put in parentheses; the key condition goes behind it.
    EXPECT_EQ(info.Header, QStringLiteral("SELECT * FROM T WHERE (A = :A) AND "));
    EXPECT_EQ(info.Footer, QStringLiteral(" GROUP BY B HAVING COUNT(*) > :N"));
    const TDAParamInfo &a = info.ParamsInfo[0];
    // The opening parenthesis moves the marker by one, so its start goes from 27 to 28 and the
    // position has to be corrected along with the text.
    EXPECT_EQ(info.Header.mid(a.StartPosition - 1, a.EndPosition - a.StartPosition),
              QStringLiteral(":A"));
    EXPECT_EQ(a.SB, nullptr);
    const TDAParamInfo &n = info.ParamsInfo[1];
    EXPECT_EQ(info.Footer.mid(n.StartPosition - 1, n.EndPosition - n.StartPosition),
              QStringLiteral(":N"));
    // SB tells the parts apart: null for a marker in the header, set for one in the footer, whose
    // positions then count from the start of the footer.
    EXPECT_NE(n.SB, nullptr);

    TSmartFetchInfo plain;
    FGenerator->PrepareSmartFetchDataByKeySQL(QStringLiteral("SELECT * FROM T ORDER BY K"), plain);
    // Without a WHERE of its own the statement gets one at the end of the header, so the key
    // condition can be inserted the same way in both cases.
    EXPECT_EQ(plain.Header + QStringLiteral("((K=?)) ") + plain.Footer,
              QStringLiteral("SELECT * FROM T\nWHERE ((K=?))  ORDER BY K"));
    try {
        FGenerator->PrepareSmartFetchDataByKeySQL(QStringLiteral("DELETE FROM T"), plain);
        ADD_FAILURE();
    } catch (const ESmartFetchError &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Only SELECT statement is allowed"));
    }
}

TEST_F(TDASQLGeneratorTest, TheCliLockStatementSetsAFieldToItselfWhereTheRecordIsUnchanged)
{
    auto service = std::make_unique<TTestService>(*FService);
    // The copy has taken over the record buffers; the pointer must move to it now, because the
    // next assignment destroys the old generator together with its service.
    FService = service.get();
    FGenerator = std::make_unique<TCustomODBCSQLGenerator>(std::move(service));
    FGenerator->SetRecordSet(&FRecordSet);

    // The pessimistic lock writes the current value, the optimistic one the value read; both
    // find the record only while every data field holds what was read.
    const QString lock = QStringLiteral("UPDATE T\rSET\r  A = ?\rWHERE\r  A = ? AND B = ?");
    FService->Lock = lmPessimistic;
    EXPECT_EQ(Generate(stLock), lock);
    EXPECT_EQ(Names(), QStringList({"A", "old:Old_A", "old:Old_B"}));
    FService->Lock = lmOptimistic;
    EXPECT_EQ(Generate(stLock, 2), lock);
    // One parameter name serves both SET and WHERE here, so it is listed twice, once for each
    // marker.
    EXPECT_EQ(Names(), QStringList({"old:P_2_Old_A", "old:P_2_Old_A", "old:P_2_Old_B"}));
    FGenerator->DesignMode = true; // the key fields stand for the record
    EXPECT_EQ(Generate(stLock), QStringLiteral("UPDATE T\rSET\r  A = ?\rWHERE\r  K = ?"));
    FGenerator->DesignMode = false;
    // A null value is looked for as such.
    SetRecords({1, Variant::Null(), 3}, {1, 5, 3});
    EXPECT_EQ(Generate(stLock), QStringLiteral("UPDATE T\rSET\r  A = ?\rWHERE\r  A IS NULL AND B = ?"));

    // With no lock mode the statement cannot decide which value to write, and this is raised as a
    // failed assertion.
    FService->Lock = lmNone;
    try {
        Generate(stLock);
        ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed &error) {
        EXPECT_STREQ(error.what(), "Invalid lock mode");
    }
    // With one data field there is no lock statement.
    FRecordSet.KeyNames << QStringLiteral("B");
    // K and B are keys now, which leaves A alone. The lock mode is still lmNone, yet nothing is
    // raised, so the number of data fields is looked at before the mode.
    EXPECT_TRUE(Generate(stLock).isEmpty());
}
