// The provider command contract: named parameters turned into markers, the parsed kind of a
// statement, parameter descriptors with one value or one per row, and batch runs with their
// savepoints.
#include "data/access/provider/UDlCommand.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/providers/UDB2Classes.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"

#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The names come back in descriptor order, one entry per descriptor, so a parameter used twice is
// listed twice: ":a, :a" gives "a,a" once the caller joins the list.
QStringList ParamNames(TDlCommand &command)
{
    QStringList names;
    for (int i = 0; i < command.Params().Count(); ++i)
        names.append(command.Params().Items(i)->GetName());
    return names;
}

} // namespace

TEST(DlCommandParse, NamedParametersBecomeMarkers)
{
    // The sent column is the text after parsing, and names holds the descriptor names joined by
    // commas, empty when there are none. "SELECT 1" stays qtUnparsed here, while the batch test
    // below gets qtSelectProc for the same text after asking IsValidBatchSQL.
    const struct { const char *sql, *sent, *names; int kind; } cases[] = {
        {"SELECT 1", "SELECT 1", "", qtUnparsed},
        {"INSERT INTO t VALUES (:a, :a)", "INSERT INTO t VALUES (?, ?)", "a,a", qtInsert},
        {"update t set x = :x where y = :Y", "update t set x = ? where y = ?", "x,Y", qtUpdate},
        {"DELETE FROM t WHERE a = :a", "DELETE FROM t WHERE a = ?", "a", qtDelete},
        // A colon before "=", a second colon or a blank starts no parameter.
        {"SELECT a::int FROM t WHERE b := 1 AND c = : d", "SELECT a::int FROM t WHERE b := 1 "
                                                          "AND c = : d", "", qtSelect},
        {"SELECT * FROM t WHERE x = :\"x y\"", "SELECT * FROM t WHERE x = ?", "x y", qtSelect},
        {"SELECT * FROM t WHERE x = :1abc", "SELECT * FROM t WHERE x = ?", "1abc", qtSelect},
        {"SELECT * FROM t WHERE x = :@p", "SELECT * FROM t WHERE x = ?", "@p", qtSelect},
        // Strings and comments hold no parameters.
        {"SELECT ':a' FROM t /* :b */ WHERE c = :c -- :d", "SELECT ':a' FROM t /* :b */ WHERE "
                                                           "c = ? -- :d", "c", qtSelect},
        // Until a keyword tells the kind, each word may: the MERGE updates.
        {"MERGE INTO t USING s ON t.k = :k WHEN MATCHED THEN UPDATE SET v = :v",
         "MERGE INTO t USING s ON t.k = ? WHEN MATCHED THEN UPDATE SET v = ?", "k,v",
         qtUpdate},
        {"CALL p(:a)", "CALL p(?)", "a", qtUnknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TDB2Command command;
        // SetSQL does the parsing by itself: the command has no connection here, and the checks
        // below only read what this call left behind.
        command.SetSQL(Q(c.sql));
        EXPECT_EQ(command.SQL(), Q(c.sent));
        EXPECT_EQ(command.UserSQL(), Q(c.sql));
        EXPECT_EQ(ParamNames(command).join(QLatin1Char(',')), Q(c.names));
        EXPECT_EQ(command.ParsedSQLType(), c.kind);
        // Markers and descriptors pair one to one, also for a repeated name: "VALUES (:a, :a)"
        // yields two of each.
        ASSERT_EQ(static_cast<int>(command.ParamsInfo().size()), command.Params().Count());
        // Each marker's positions point at its "?" in the sent text.
        for (const TDAParamInfo &info : command.ParamsInfo()) {
            // StartPosition counts from 1 and EndPosition is the position after the marker. In
            // "DELETE FROM t WHERE a = ?" the marker has index 24, so the two are 25 and 26.
            EXPECT_EQ(command.SQL().at(info.StartPosition - 1), QLatin1Char('?'));
            EXPECT_EQ(info.EndPosition, info.StartPosition + 1);
            EXPECT_NE(info.ParamRef, nullptr);
        }
    }
}

TEST(DlCommandParse, WithoutParamCheckMarkersFindTheDescriptorsThatExist)
{
    TDB2Command command;
    // With the check off SetSQL makes no descriptors and only looks for existing ones by name, so
    // they must be added before the text is set.
    command.SetProp(prParamCheck, false);
    TParamDesc *a = command.AddParam();
    a->SetName(Q("A"));
    command.SetSQL(Q("INSERT INTO t VALUES (:a, :a)"));
    EXPECT_EQ(command.Params().Count(), 1);
    ASSERT_EQ(command.ParamsInfo().size(), 2u);
    // The descriptor is called "A" and the marker ":a", so the lookup ignores case.
    EXPECT_EQ(command.ParamsInfo()[0].ParamRef, a);
    // A descriptor serves one marker. The second ":a" finds its name already used and keeps a null
    // ParamRef without an error, so code that walks ParamsInfo with the check off has to expect
    // null.
    EXPECT_EQ(command.ParamsInfo()[1].ParamRef, nullptr);

    // A marker that names no descriptor is a programming error.
    EXPECT_THROW(command.SetSQL(Q("INSERT INTO t VALUES (:zzz)")), EAssertionFailed);

    // Switching the check on again parses the text anew and makes the descriptors.
    command.SetSQL(Q("INSERT INTO t VALUES (:a)"));
    // SetProp alone triggers the new parse, with no further SetSQL. The name read next is "a" as
    // the text spells it, no longer the "A" given by hand, so the pointer taken above is not used
    // after this.
    command.SetProp(prParamCheck, true);
    EXPECT_EQ(ParamNames(command), QStringList({"a"}));

    // With the scan disabled the text passes through as given and ":x" is not replaced, even
    // though the parameter check is still on.
    command.SetProp(prDisableParamScan, true);
    command.SetSQL(Q("SELECT :x"));
    EXPECT_EQ(command.SQL(), Q("SELECT :x"));
}

TEST(DlCommandParse, StatementKindDecidesWhatMayRunAsABatch)
{
    // Of these kinds INSERT, UPDATE and DELETE may run as a batch. A SELECT without FROM counts as
    // qtSelectProc, one with INTO as qtSelectInto, and a leading comment is skipped before the
    // keyword is read.
    const struct { const char *sql; int kind; bool batch; } cases[] = {
        {"SELECT 1", qtSelectProc, false},
        {"SELECT a INTO :x FROM t", qtSelectInto, false},
        {"select (select 1 from u) from t", qtSelect, false},
        {"WITH w AS (SELECT 1 FROM t) SELECT * FROM w", qtSelect, false},
        {"/* note */ INSERT INTO t VALUES (1)", qtInsert, true},
        {"UPDATE t SET a = 1", qtUpdate, true},
        {"DELETE FROM t", qtDelete, true},
        {"MERGE INTO t USING s ON 1 = 1 WHEN MATCHED THEN DELETE", qtUnknown, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        TDB2Command command;
        // Without the scan the ":x" in the INTO row stays in the text, and the kind has to be
        // found without any parameter parsing.
        command.SetProp(prDisableParamScan, true);
        command.SetSQL(Q(c.sql));
        // The kind is read after this call on purpose. Setting a text need not settle the kind, as
        // the qtUnparsed row of the first test shows, so the two checks should keep their order.
        EXPECT_EQ(command.IsValidBatchSQL(), c.batch);
        EXPECT_EQ(command.ParsedSQLType(), c.kind);
    }
}

TEST(ParamDesc, HoldsOneValueOrOnePerRow)
{
    TODBCParamDesc param;
    param.SetValue(Variant(7));
    EXPECT_FALSE(param.GetNull());
    EXPECT_EQ(param.GetItemValue(0).AsInteger(), 7);
    // A single value answers for index 0 alone. Any other index is an error rather than a repeat
    // of the value.
    EXPECT_THROW(param.GetItemValue(1), ERangeError);

    // An array value sizes the descriptor by itself: no SetArraySize call comes before it, yet
    // three rows are reported. Null is kept per row.
    param.SetValue(Variant::ArrayOf({Variant(1), Variant::Null(), Variant(3)}));
    EXPECT_EQ(param.GetArraySize(), 3);
    EXPECT_FALSE(param.GetItemNull(0));
    EXPECT_TRUE(param.GetItemNull(1));
    // Writing to a null row turns it into an ordinary value and leaves the row count alone.
    param.SetItemValue(1, Variant(20));
    EXPECT_EQ(param.GetItemValue(1).AsInteger(), 20);
    // Three rows have the indexes 0 to 2, so -1 and 3 are the nearest values outside on either
    // side.
    for (int index : {-1, 3}) {
        try {
            param.GetItemValue(index);
            FAIL() << index;
        } catch (const ERangeError &error) {
            EXPECT_EQ(error.Message(), Q("Array index out of range"));
        }
    }
    // A single value replaces the rows.
    param.SetValue(Variant(5));
    // The row count falls back from 3 to 1, so nothing of the earlier array remains visible.
    EXPECT_EQ(param.GetArraySize(), 1);
    EXPECT_EQ(param.GetValue().AsInteger(), 5);
    param.SetNull(true);
    EXPECT_TRUE(param.GetValue().IsNull());
    // Bytes are one value too.
    param.SetValue(Variant::FromBytes(QByteArray("\x01", 1)));
    // A byte array is also a sequence of elements, so this guards against SetNull taking it for
    // rows and nulling its items instead of the whole value.
    param.SetNull(true);
    EXPECT_TRUE(param.GetValue().IsNull());
}

// The mark lets a component skip reading the value back after an execution: a change that
// leaves it standing would hide what the provider put there.
TEST(ParamDesc, AnyChangeOfTheValueTakesAwayTheWrittenMark)
{
    // Each row names one way to change a descriptor. A new method that changes the value belongs
    // in this table, since a missed one would let a stale mark stand unnoticed.
    const struct
    {
        const char *change;
        std::function<void(TParamDesc &)> apply;
    } changes[] = {
        {"SetValue", [](TParamDesc &desc) { desc.SetValue(Variant(2)); }},
        {"SetItemValue", [](TParamDesc &desc) { desc.SetItemValue(0, Variant(2)); }},
        {"SetNull", [](TParamDesc &desc) { desc.SetNull(true); }},
        {"SetItemNull", [](TParamDesc &desc) { desc.SetItemNull(0, true); }},
        {"SetObject", [](TParamDesc &desc) { desc.SetObject(nullptr); }},
        {"SetItemObject", [](TParamDesc &desc) { desc.SetItemObject(0, nullptr); }},
        {"ClearValue", [](TParamDesc &desc) { desc.ClearValue(); }},
        {"SetArraySize", [](TParamDesc &desc) { desc.SetArraySize(3); }},
    };
    for (const auto &change : changes) {
        SCOPED_TRACE(change.change);
        // Every change gets a fresh descriptor, so a mark cleared by one row cannot make the next
        // row pass.
        TODBCParamDesc desc;
        desc.SetValue(Variant(1));
        desc.MarkWrittenValue();
        // Without this precondition the final check would also pass if the mark had never been
        // set.
        ASSERT_TRUE(desc.HoldsWrittenValue());
        change.apply(desc);
        EXPECT_FALSE(desc.HoldsWrittenValue());
    }
    // An encrypted value or rows of values are not the parameter's own value.
    TODBCParamDesc encrypted;
    // This encryptor returns the value unchanged, so it is the presence of an encryptor that
    // refuses the mark and not a difference between the two values.
    encrypted.SetEncryptor([](const Variant &value, std::uint16_t) { return value; });
    encrypted.SetValue(Variant(1));
    encrypted.MarkWrittenValue();
    EXPECT_FALSE(encrypted.HoldsWrittenValue());
    TODBCParamDesc rows;
    rows.SetValue(Variant::ArrayOf({Variant(1), Variant(2)}));
    // Marking rows is accepted without an exception and simply has no effect, so callers need no
    // test of their own before the call.
    rows.MarkWrittenValue();
    EXPECT_FALSE(rows.HoldsWrittenValue());
}

TEST(ParamDesc, KeepsItsOwnReferenceToABlob)
{
    // The new BLOB carries one reference that belongs to the test. The counts below are that one
    // plus whatever the descriptor holds: 2 while it is set, 1 again after it is nulled or
    // destroyed.
    auto *blob = new TBlob(false);
    blob->SetAsAnsiString("data");
    {
        TODBCParamDesc param;
        param.SetDataType(30);
        param.SetObject(blob);
        EXPECT_EQ(blob->RefCount(), 2);
        EXPECT_EQ(param.GetObject(), blob);
        param.SetObject(blob); // the same object again takes no second reference
        EXPECT_EQ(blob->RefCount(), 2);
        param.SetNull(true);
        EXPECT_EQ(blob->RefCount(), 1);
        EXPECT_EQ(param.GetObject(), nullptr);

        // Both rows start as null, then one row receives the object. That takes one reference and
        // clears the null state of row 1 only.
        param.SetArraySize(2);
        param.SetValue(Variant::ArrayOf({Variant::Null(), Variant::Null()}));
        param.SetItemObject(1, blob);
        EXPECT_EQ(blob->RefCount(), 2);
        EXPECT_TRUE(param.GetItemNull(0));
        EXPECT_FALSE(param.GetItemNull(1));
    }
    EXPECT_EQ(blob->RefCount(), 1); // the descriptor's reference went with it
    // This gives up the test's own reference, the last one left once the descriptor is gone.
    blob->Release();
}

// With an encryptor the descriptor sends an encrypted copy of a BLOB and leaves the field's own
// BLOB as it is.
TEST(ParamDesc, SendsAnEncryptedCopyOfABlob)
{
    // The passed column is the type the encryptor is handed. It is not simply the descriptor's
    // type: 30 arrives as 27, while 31 and 32 arrive unchanged.
    const struct { const char *name; std::uint16_t dataType; bool unicode; std::uint16_t passed; }
        cases[] = {
            {"BLOB", 30, false, 27},
            {"memo", 31, false, 31},
            {"wide memo", 32, true, 32},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        auto *blob = new TBlob(c.unicode);
        blob->SetAsBytes("plain");
        std::uint16_t passed = 0;
        // The prefix makes an encrypted value recognizable, and the captured variable records the
        // type. Both descriptors below keep this function, so the variable is declared outside
        // their scopes.
        const auto encryptor = [&passed](const Variant &value, std::uint16_t type) {
            passed = type;
            return Variant::FromBytes("enc:" + value.Bytes());
        };
        {
            TODBCParamDesc param;
            param.SetDataType(c.dataType);
            param.SetEncryptor(encryptor);
            param.SetObject(blob);
            auto *sent = dynamic_cast<TBlob *>(param.GetObject());
            ASSERT_NE(sent, nullptr);
            // The descriptor holds a second object, so writing the encrypted bytes cannot touch
            // the field's BLOB. The copy also has to keep the Unicode setting of its source.
            EXPECT_NE(sent, blob);
            EXPECT_EQ(sent->GetAsBytes(), QByteArray("enc:plain"));
            EXPECT_EQ(sent->IsUnicode(), c.unicode);
            EXPECT_EQ(passed, c.passed);
            EXPECT_EQ(blob->GetAsBytes(), QByteArray("plain"));
        }
        // The inner scope has destroyed the descriptor, and no reference to the source BLOB may be
        // left over from making the copy.
        EXPECT_EQ(blob->RefCount(), 1);
        // A null BLOB is no value to encrypt: it is held as it is and goes as NULL.
        blob->Clear();
        ASSERT_TRUE(blob->IsNull());
        // The variable still holds the type from the first half. Once it is reset, a value that
        // stays 0 proves that the encryptor was not called for the null BLOB.
        passed = 0;
        {
            TODBCParamDesc param;
            param.SetDataType(c.dataType);
            param.SetEncryptor(encryptor);
            param.SetObject(blob);
            EXPECT_EQ(param.GetObject(), blob);
            EXPECT_EQ(passed, 0);
        }
        blob->Release();
    }
}

namespace {

// A command whose batch fails, inside or outside a transaction it may need.
class TFailingBatchCommand : public TDB2Command
{
public:
    // Tests choose the transaction need through the field, while a savepoint is wanted in either
    // case. Which of the two takes effect then depends on whether a transaction is already active.
    bool NeedBatchTransaction() const override { return FNeedTransaction; }
    bool NeedBatchSavepoint() const override { return true; }
    // The failure comes before any row is sent, so the statements found in the log stem from the
    // transaction handling around the batch and not from the batch itself.
    void InternalExecuteBatch(int, int) override
    {
        throw Exception(QStringLiteral("batch failed"));
    }
    bool FNeedTransaction = false;
};

// Each test gets a connected DB2 connection that talks to a fake CLI. The log is cleared after
// connecting, so the expected call lists begin with the calls of the test.
class TDlCommandBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FConnection = NewConnection(Q("SAMPLE"), QString(), 0, Q("u"), Q("p"));
        FConnection->Connect(QString());
        FFake.ClearLog();
    }

    // Members are destroyed in reverse order, so the fake has to be declared before the
    // connection: it must still be there when the connection closes.
    TFakeCli FFake;
    std::unique_ptr<TDB2Connection> FConnection;
};

} // namespace

TEST_F(TDlCommandBatchTest, FailingBatchInAnActiveTransactionRollsBackToItsOwnSavepoint)
{
    TDlTransaction *transaction = FConnection->GetInternalTransaction();
    // The transaction is the caller's and is open before the batch begins, which is why the
    // failure may undo only the work of the batch.
    transaction->StartTransaction();
    TFailingBatchCommand command;
    command.SetConnection(FConnection.get());
    command.SetSQL(Q("INSERT INTO t VALUES (:a)"));
    command.Params().Items(0)->SetValue(Variant::ArrayOf({Variant(1), Variant(2)}));
    std::vector<bool> notified;
    command.SetAfterExecute([&](bool success) { notified.push_back(success); });

    // The exception still reaches the caller after the rollback. The two values set above match
    // the two rows asked for, so the failure is the batch's own and not a refused count.
    EXPECT_THROW(command.ExecuteBatch(2, 0), Exception);
    const QString name = command.BatchSavepointName();
    EXPECT_TRUE(QRegularExpression(Q("^SAVEPOINT_BU_[0-9A-F]{8}$")).match(name).hasMatch())
        << name.toStdString();
    // The savepoint and the rollback to it are prepared on two statement handles, S1 and S2, and
    // both must carry the same name. No third statement may appear, such as a release of the
    // savepoint.
    EXPECT_EQ(FFake.Calls("SQLPrepareW"),
              QStringList({"SQLPrepareW(S1, \"SAVEPOINT " + name +
                               " ON ROLLBACK RETAIN CURSORS\")",
                           "SQLPrepareW(S2, \"ROLLBACK TO SAVEPOINT " + name + "\")"}));
    EXPECT_TRUE(transaction->GetInTransaction());
    // The handler is called exactly once, with false, although the call ends in an exception.
    EXPECT_EQ(notified, std::vector<bool>({false}));

    // The name is the command's own, not one another command could share.
    TFailingBatchCommand other;
    EXPECT_NE(other.BatchSavepointName(), name);
}

TEST_F(TDlCommandBatchTest, FailingBatchThatStartedTheTransactionRollsItBack)
{
    TFailingBatchCommand command;
    // No transaction is open here, so ExecuteBatch starts one itself and has to end it itself when
    // the batch fails.
    command.FNeedTransaction = true;
    command.SetConnection(FConnection.get());
    command.SetSQL(Q("DELETE FROM t"));
    EXPECT_THROW(command.ExecuteBatch(3, 0), Exception);
    // No savepoint is set although NeedBatchSavepoint answers true: rolling back the whole
    // transaction already undoes the batch.
    EXPECT_TRUE(FFake.Calls("SQLPrepareW").isEmpty());
    // The last argument 1 is the CLI's rollback code; a commit would show 0.
    EXPECT_EQ(FFake.Calls("SQLEndTran"), QStringList({"SQLEndTran(DBC, D1, 1)"}));
    EXPECT_FALSE(FConnection->GetInternalTransaction()->GetInTransaction());
}

TEST_F(TDlCommandBatchTest, BatchRefusesStatementsAndShortParameterArrays)
{
    TDB2Command command;
    command.SetConnection(FConnection.get());
    command.SetSQL(Q("SELECT * FROM t"));
    try {
        command.ExecuteBatch(2, 0);
        FAIL() << "ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("The SQL statement is not allowable for a bulk operation"));
    }
    command.SetSQL(Q("INSERT INTO t VALUES (:a)"));
    // Nine values for ten rows: the count must be refused before anything is sent, not discovered
    // at the tenth row.
    std::vector<Variant> nine(9, Variant(1));
    command.Params().Items(0)->SetValue(Variant::ArrayOf(nine));
    try {
        command.ExecuteBatch(10, 0);
        FAIL() << "ran";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), Q("Invalid batch parameters count"));
    }
    // Two equal arguments are refused as well, although nine values are present and five rows
    // alone would be covered.
    EXPECT_THROW(command.ExecuteBatch(5, 5), Exception);
    // The log covers all three refusals, so none of them got as far as executing a statement.
    EXPECT_TRUE(FFake.Calls("SQLExecute").isEmpty());
}
