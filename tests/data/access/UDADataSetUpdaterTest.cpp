// The writing side of the SQL dataset on the rig, as the SQL window uses it: edits, inserts
// and deletes posted into the cache and applied with generated statements in a transaction,
// the user's statement lists, and the rows-affected checks.
#include "data/access/components/UDADataSetService.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/components/UDASQLGenerator.h"
#include "data/access/components/UDASQLMonitor.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/URowsetXml.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <QCoreApplication>
#include <QMap>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Modifiable whenever a field can be written, and counting the server's records when told a
// count, as the provider services answer.
class TEditableService : public TDADataSetService
{
public:
    using TDADataSetService::TDADataSetService;
    bool CanModify() const override
    {
        return TDADataSetService::CanModify()
               || (!DataSet().ReadOnly() && !DataSet().UniDirectional() && AnyFieldModifiable());
    }
    int GetRecCount() override;
};

class TEditableQuery : public TUniQuery
{
public:
    int ServerRecordCount = 0;

protected:
    std::unique_ptr<TDataSetService> CreateDataSetService() override
    {
        return std::make_unique<TEditableService>(this);
    }
};

int TEditableService::GetRecCount()
{
    return static_cast<TEditableQuery &>(DataSet()).ServerRecordCount;
}

// A server whose lock reads the record it locks: the refresh's select with FOR UPDATE.
class TSelectingLockGenerator : public TDASQLGenerator
{
public:
    using TDASQLGenerator::TDASQLGenerator;

protected:
    void GenerateLockSQL(TDAParamsInfo &paramsInfo, int) override
    {
        GenerateRefreshSQL(paramsInfo);
        FFooter = QStringLiteral(" FOR UPDATE");
    }
};

class TSelectingLockQuery : public TEditableQuery
{
    class TService : public TEditableService
    {
    public:
        using TEditableService::TEditableService;
        void CreateSQLGenerator() override
        {
            SetSQLGenerator(std::make_unique<TSelectingLockGenerator>(
                std::make_unique<TDASQLGeneratorService>(DataSet())));
        }
    };

protected:
    std::unique_ptr<TDataSetService> CreateDataSetService() override
    {
        return std::make_unique<TService>(this);
    }
};

// A provider whose update statements give the value of D back in a BLOB of the parameter's
// own, as an output parameter brings it.
class TBlobReturningUpdater : public TDADataSetUpdater
{
public:
    using TDADataSetUpdater::TDADataSetUpdater;
    ~TBlobReturningUpdater() override { ReleaseShared(Returned); }

    TBlob *Returned = new TBlob;

protected:
    bool IsReturnParam(const TDAParam &param) const override { return param.Name == Q("D"); }
    void UpdateExecute(TStatementTypes types) override
    {
        TDADataSetUpdater::UpdateExecute(types);
        UpdateQuery().Params().ParamByName(Q("D"))->SetParamObject(Returned);
    }
};

class TDADataSetUpdaterRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        SetRigLogon(FConnection, logon);
        FConnection.SpecificOptions().SetValue(Q("UseUnicode"), Q("True"));
        FConnection.Connect();
        Run(Q("DROP TABLE IF EXISTS %1"));
        Run(Q("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20), "
              "AMOUNT DECIMAL(9,2))"));
        Run(Q("INSERT INTO %1 VALUES (1, 'one', 1.5), (2, 'two', 2.5)"));
    }

    void TearDown() override
    {
        if (FConnection.Connected())
            Run(Q("DROP TABLE IF EXISTS %1"));
    }

    void Run(const QString &sql) { FConnection.GetIConnection()->ExecuteSQL(sql.arg(FTable)); }

    // The rows of a select of one text column, joined by blanks.
    QString RowsOf(const QString &select)
    {
        auto recordSet = OpenAsText(*FConnection.GetIConnection(), select);
        QStringList rows;
        for (int i = 0; i < RecordCount(*recordSet); ++i)
            rows << FieldText(*recordSet, i, 0);
        return rows.join(u' ');
    }
    QString Rows()
    {
        return RowsOf(Q("SELECT ID || ':' || coalesce(NAME, '-') FROM %1 ORDER BY ID").arg(FTable));
    }

    // A query of the table (%1 in the text), open.
    std::unique_ptr<TUniQuery> OpenQuery(const QString &sql)
    {
        auto query = std::make_unique<TUniQuery>();
        query->SetConnection(&FConnection);
        query->SQL().SetText(sql.arg(FTable));
        query->Open();
        return query;
    }

    // A query on the test table whose fields can be edited, keyed by ID; not opened yet.
    template <class T = TEditableQuery> std::unique_ptr<T> EditableQuery(const QString &sql)
    {
        auto query = std::make_unique<T>();
        query->SetConnection(&FConnection);
        query->SQL().SetText(sql);
        query->Options().SetSetFieldsReadOnly(false);
        query->SetKeyFields(Q("ID"));
        return query;
    }

    // A query as the SQL window opens a result set for editing.
    std::unique_ptr<TEditableQuery> OpenForEditing()
    {
        auto query = EditableQuery(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
        query->SetCachedUpdates(true);
        query->Open();
        return query;
    }

    TUniConnection FConnection;
    const QString FTable = Q("ds_update_%1").arg(QCoreApplication::applicationPid());
};

} // namespace

TEST_F(TDADataSetUpdaterRigTest, CachedEditsAreAppliedAndCommitted)
{
    auto query = OpenForEditing();
    ASSERT_TRUE(query->GetCanModify());
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("uno"));
    query->Post();
    query->Next();
    query->Delete();
    query->Append();
    query->FieldByName(Q("ID"))->SetAsInteger(3);
    query->FieldByName(Q("NAME"))->SetAsString(Q("three"));
    query->Post();
    EXPECT_TRUE(query->UpdatesPending());
    EXPECT_EQ(Rows(), Q("1:one 2:two")); // nothing written yet

    query->ApplyUpdates();
    query->CommitUpdates();
    EXPECT_FALSE(query->UpdatesPending());
    EXPECT_FALSE(FConnection.GetInTransaction());
    EXPECT_EQ(Rows(), Q("1:uno 3:three"));
}

TEST_F(TDADataSetUpdaterRigTest, ARecordGoneFromTheServerFailsTheUpdate)
{
    auto query = OpenForEditing();
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("late"));
    query->Post();
    Run(Q("DELETE FROM %1 WHERE ID = 1"));
    try {
        query->ApplyUpdates();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("Update failed. Found 0 records"));
    }
    EXPECT_TRUE(query->UpdatesPending());

    // Without StrictUpdate the statement passes and tells that it found nothing.
    query->Options().StrictUpdate = false;
    query->ApplyUpdates();
    EXPECT_EQ(query->GetRowsAffected(), 0);
    query->CommitUpdates();
    EXPECT_EQ(Rows(), Q("2:two"));
}

// A change the server refuses goes to OnUpdateError with the server's message, and the
// handler's action decides: abort ends the apply quietly before the next change, skip leaves
// the refused change out and applies the next one.
TEST_F(TDADataSetUpdaterRigTest, AChangeTheServerRefusesGoesToOnUpdateError)
{
    const struct
    {
        TUpdateAction action;
        bool aborted;
        const char *rows;
    } cases[] = {{uaAbort, true, "1:one 2:two"}, {uaSkip, false, "1:one 2:deux"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.action));
        Run(Q("UPDATE %1 SET NAME = 'two' WHERE ID = 2"));
        auto query = OpenForEditing();
        QStringList errors;
        query->OnUpdateError = [&](TDataSet &, const EDatabaseError &error, TUpdateKind kind,
                                   int &action) {
            errors << QString::fromUtf8(error.what());
            EXPECT_EQ(kind, ukInsert);
            action = c.action;
        };
        query->Append();
        query->FieldByName(Q("ID"))->SetAsInteger(1); // a key the table holds already
        query->FieldByName(Q("NAME"))->SetAsString(Q("dup"));
        query->Post();
        query->Locate(Q("ID"), Variant(2), {});
        query->Edit();
        query->FieldByName(Q("NAME"))->SetAsString(Q("deux"));
        query->Post();
        bool aborted = false;
        try {
            query->ApplyUpdates();
        } catch (const EAbort &) {
            aborted = true;
        }
        EXPECT_EQ(aborted, c.aborted);
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].contains(Q("duplicate key"))) << errors[0].toStdString();
        EXPECT_EQ(Rows(), Q(c.rows));
    }
}

// An edit or a delete of one of several identical records of a table without a key reaches
// them all: under StrictUpdate it changes none of them and says so, whether the apply ran in a
// transaction of its own or in the caller's (where only that statement is taken back). A
// statement that reaches one record is applied and committed as before.
TEST_F(TDADataSetUpdaterRigTest, AStatementReachingSeveralRecordsChangesNone)
{
    const QString table = FTable + Q("_NOKEY");
    Run(Q("DROP TABLE IF EXISTS %1").arg(table));
    Run(Q("CREATE TABLE %1 (A INTEGER, B VARCHAR(20))").arg(table));
    const auto rows = [&] { return RowsOf(Q("SELECT A || ':' || B FROM %1 ORDER BY A, B").arg(table)); };
    const struct
    {
        bool remove; // a delete rather than an edit
        bool inTransaction; // the caller's transaction is open
    } cases[] = {{false, false}, {true, false}, {false, true}, {true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "remove " << c.remove << ", in transaction "
                                        << c.inTransaction);
        Run(Q("DELETE FROM %1").arg(table));
        Run(Q("INSERT INTO %1 VALUES (7, 'dup'), (7, 'dup'), (8, 'one')").arg(table));
        auto query = std::make_unique<TEditableQuery>();
        query->SetConnection(&FConnection);
        query->SQL().SetText(Q("SELECT * FROM %1 ORDER BY A").arg(table));
        query->Options().SetSetFieldsReadOnly(false);
        query->SetCachedUpdates(true);
        query->Open();
        if (c.remove) {
            query->Delete();
        } else {
            query->Edit();
            query->FieldByName(Q("B"))->SetAsString(Q("dup2"));
            query->Post();
        }
        if (c.inTransaction)
            FConnection.StartTransaction();
        try {
            query->ApplyUpdates();
            ADD_FAILURE() << "no error";
        } catch (const EDatabaseError &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()),
                      Q("Update failed. Found 2 records"));
        }
        EXPECT_EQ(FConnection.GetInTransaction(), c.inTransaction);
        if (c.inTransaction)
            FConnection.Commit();
        EXPECT_EQ(rows(), Q("7:dup 7:dup 8:one"));

        query->CancelUpdates();
        query->Last();
        query->Edit();
        query->FieldByName(Q("B"))->SetAsString(Q("uno"));
        query->Post();
        query->ApplyUpdates();
        query->CommitUpdates();
        EXPECT_FALSE(FConnection.GetInTransaction());
        EXPECT_EQ(rows(), Q("7:dup 7:dup 8:uno"));
    }
    Run(Q("DROP TABLE %1").arg(table));
}

TEST_F(TDADataSetUpdaterRigTest, PostedEditsWithoutCacheAndTheUsersStatements)
{
    auto query = EditableQuery(Q("SELECT ID, NAME FROM %1 ORDER BY ID").arg(FTable));
    query->SQLUpdate().SetText(
        Q("UPDATE %1 SET NAME = upper(:NAME) WHERE ID = :OLD_ID").arg(FTable));
    query->Open();
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("eins"));
    query->Post(); // written at once
    EXPECT_EQ(Rows(), Q("1:EINS 2:two"));
    query->Last();
    query->Delete(); // the generated statement
    EXPECT_EQ(Rows(), Q("1:EINS"));

    // A user statement naming no field is refused before it is sent.
    query->SQLDelete().SetText(Q("DELETE FROM %1 WHERE ID = :NOSUCH").arg(FTable));
    query->First();
    try {
        query->Delete();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()),
                  Q("Not found field corresponding parameter NOSUCH"));
    }
    EXPECT_EQ(Rows(), Q("1:EINS"));
}

// A column the dataset has no field object for still gives a user statement's parameters its
// value, the old one for "OLD_".
TEST_F(TDADataSetUpdaterRigTest, AParameterOfAColumnWithoutAFieldTakesTheColumnsValue)
{
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT ID, NAME, AMOUNT FROM %1 ORDER BY ID").arg(FTable));
    query->AddField<TIntegerField>(Q("ID"));
    query->AddField<TWideStringField>(Q("NAME"), 20); // AMOUNT gets no field
    query->Options().SetSetFieldsReadOnly(false);
    query->SetKeyFields(Q("ID"));
    query->SQLUpdate().SetText(Q("UPDATE %1 SET NAME = :NAME, AMOUNT = :AMOUNT + 1.0 "
                                 "WHERE ID = :OLD_ID AND AMOUNT = :OLD_AMOUNT")
                                   .arg(FTable));
    query->Open();
    ASSERT_EQ(query->FindField(Q("AMOUNT")), nullptr);
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("eins"));
    query->Post();
    EXPECT_EQ(Rows(), Q("1:eins 2:two"));
    auto amount = OpenAsText(*FConnection.GetIConnection(),
                             Q("SELECT AMOUNT FROM %1 WHERE ID = 1").arg(FTable));
    EXPECT_EQ(FieldText(*amount, 0, 0), Q("2.50"));
}

TEST_F(TDADataSetUpdaterRigTest, RecordsAreReadAgainAfterAnInsertAndBeforeAnEdit)
{
    Run(Q("ALTER TABLE %1 ADD COLUMN ORIGIN VARCHAR(10) DEFAULT 'server'"));
    auto query = EditableQuery(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->SetRefreshOptions(roAfterInsert | roBeforeEdit);
    query->Open();

    query->Append();
    query->FieldByName(Q("ID"))->SetAsInteger(3);
    query->Post();
    EXPECT_EQ(query->FieldByName(Q("ORIGIN"))->AsString(), Q("server"));

    // Changed on the server meanwhile: the edit starts from the server's record, which the
    // user's refresh statement (a condition on the dataset's own statement) reads.
    query->SQLRefresh().SetText(Q("WHERE ID = :ID"));
    Run(Q("UPDATE %1 SET NAME = 'changed' WHERE ID = 1"));
    query->First();
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("one"));
    query->Edit();
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("changed"));
    query->Cancel();
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("changed"));
}

TEST_F(TDADataSetUpdaterRigTest, APessimisticLockOfAVanishedRecordRefusesTheEdit)
{
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->Name = Q("Q1");
    query->SQL().SetText(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->Options().SetSetFieldsReadOnly(false);
    query->SetKeyFields(Q("ID"));
    query->LockMode = lmPessimistic;
    query->SQLLock().SetText(Q("UPDATE %1 SET NAME = NAME WHERE ID = :OLD_ID").arg(FTable));
    query->Open();

    query->Edit(); // locked: the lock holds a transaction until the post
    EXPECT_TRUE(FConnection.GetInTransaction());
    query->FieldByName(Q("NAME"))->SetAsString(Q("locked"));
    query->Post();
    EXPECT_FALSE(FConnection.GetInTransaction());
    EXPECT_EQ(Rows(), Q("1:locked 2:two"));

    Run(Q("DELETE FROM %1 WHERE ID = 2"));
    query->Next();
    try {
        query->Edit();
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("Q1: Record was changed by another user"));
    }
    EXPECT_EQ(query->State(), dsBrowse);
    EXPECT_FALSE(FConnection.GetInTransaction());
}

// With roBeforeEdit the lock that reads the record carries the refresh: the edit starts from
// the server's values.
TEST_F(TDADataSetUpdaterRigTest, ALockThatCarriesTheRefreshReadsTheRecordBeforeAnEdit)
{
    auto query = EditableQuery<TSelectingLockQuery>(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->LockMode = lmPessimistic;
    query->SetRefreshOptions(roBeforeEdit);
    query->Open();
    Run(Q("UPDATE %1 SET NAME = 'uno' WHERE ID = 1"));
    query->Edit();
    EXPECT_TRUE(FConnection.GetInTransaction()); // locked
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("uno"));
    query->Cancel();
    EXPECT_FALSE(FConnection.GetInTransaction());
}

// Where a connection runs several transactions, the lock's statement leaves nothing to commit
// in the transaction it holds.
TEST_F(TDADataSetUpdaterRigTest, ALockIsNoUncommittedStatement)
{
    class TMultiTransactionConnection : public TUniConnection
    {
    public:
        bool IsMultipleTransactionsSupported() override { return true; }
    };
    TRigLogon logon;
    ASSERT_TRUE(RigLogon(logon));
    TMultiTransactionConnection connection;
    SetRigLogon(connection, logon);
    connection.Connect();
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&connection);
    query->SQL().SetText(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->Options().SetSetFieldsReadOnly(false);
    query->SetKeyFields(Q("ID"));
    query->LockMode = lmPessimistic;
    query->SQLLock().SetText(Q("UPDATE %1 SET NAME = NAME WHERE ID = :OLD_ID").arg(FTable));
    query->Open();
    TDATransaction &transaction = *connection.GetDefaultTransaction();
    query->Edit();
    EXPECT_TRUE(transaction.GetActive());
    EXPECT_EQ(transaction.UncommittedStatements(), 0);
    query->Cancel();
}

// With cached updates a pessimistic lock holds a transaction of the cache's own, which
// outlives the edit; an insert waiting in the cache locks no server record and changes
// nothing about it.
TEST_F(TDADataSetUpdaterRigTest, ACachedInsertLeavesTheCachesLockAsItIs)
{
    for (const bool insertPending : {false, true}) {
        SCOPED_TRACE(insertPending);
        auto query = OpenForEditing();
        query->LockMode = lmPessimistic;
        query->SQLLock().SetText(Q("UPDATE %1 SET NAME = NAME WHERE ID = :OLD_ID").arg(FTable));
        if (insertPending) {
            query->Append();
            query->FieldByName(Q("ID"))->SetAsInteger(3);
            query->Post();
        }
        query->First();
        query->Edit();
        query->Cancel();
        EXPECT_TRUE(FConnection.GetInTransaction());
        FConnection.Rollback();
    }
}

// A value read again for a lock is the same as the record's when it differs only by what the
// round trip through the server loses: part of a millisecond, or the last bits of a double.
TEST(TDADataSetUpdater, ComparedValuesAllowTheRoundTripsLoss)
{
    const TSQLTimeStamp stamp{2024, 3, 5, 10, 20, 30, 400};
    TSQLTimeStamp later = stamp;
    later.Fractions = 401;
    const double third = 1.0 / 3.0;
    const struct { const char *name; Variant a, b; bool equal; } cases[] = {
        {"same timestamp", Variant(stamp), Variant(stamp), true},
        {"timestamps a millisecond apart", Variant(stamp), Variant(later), false},
        {"dates within the tolerance", Variant::FromDateTime(45000.5),
         Variant::FromDateTime(45000.5 + 1e-9), true},
        {"doubles in the last bits", Variant(third), Variant(third * (1 + 1e-14)), true},
        {"doubles apart", Variant(third), Variant(0.3334), false},
        {"zero and a tiny double", Variant(0.0), Variant(1e-13), true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDADataSetUpdater::CompareValues(c.a, c.b), c.equal);
    }
}

TEST(TUniUpdateSQL, SlotsTakeUniversalComponentsOfAnotherDataSetOnly)
{
    TUniQuery served, other;
    TUniSQL command;
    TCustomDADataSet plain;
    auto update = std::make_unique<TUniUpdateSQL>();
    update->SetObject(stUpdate, &other);
    update->SetObject(stDelete, &command);
    served.SetUpdateObject(update.get());
    EXPECT_EQ(update->GetDataSet(), &served);
    const struct
    {
        TObject *Object;
        const char *Message;
    } refused[] = {
        {&plain, "Only TCustomUniDataSet and TUniSQL objects are allowed in update properties"},
        {&served, "Circular references are not allowed between TCustomDADataset and "
                  "TCustomDAUpdateSQL objects"},
    };
    for (const auto &c : refused) {
        SCOPED_TRACE(c.Message);
        try {
            update->SetObject(stInsert, c.Object);
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(QString::fromUtf8(error.what()), Q(c.Message));
        }
        EXPECT_EQ(update->StatementObject(stInsert), nullptr);
    }

    // Taken by another dataset, the object leaves the first; freed, it leaves the second.
    other.SetUpdateObject(nullptr);
    update->SetObject(stUpdate, nullptr);
    other.SetUpdateObject(update.get());
    EXPECT_EQ(served.UpdateObject(), nullptr);
    update.reset();
    EXPECT_EQ(other.UpdateObject(), nullptr);

    TUniUpdateSQL alone;
    try {
        alone.ExecSQL(ukModify);
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("DataSet must be defined"));
    }
}

// A command or dataset in the slots of update objects may go first: it leaves every slot, also
// those of a copy, and an update object that goes first stops listening.
TEST(TUniUpdateSQL, AnObjectThatIsDestroyedLeavesEverySlot)
{
    TUniUpdateSQL first, copy;
    auto command = std::make_unique<TUniSQL>();
    auto query = std::make_unique<TUniQuery>();
    first.SetObject(stInsert, command.get());
    first.SetObject(stUpdate, command.get());
    first.SetObject(stDelete, query.get());
    first.AssignTo(copy);
    {
        TUniUpdateSQL goesFirst;
        goesFirst.SetObject(stRefresh, query.get());
    }
    command.reset();
    for (TUniUpdateSQL *update : {&first, &copy}) {
        EXPECT_EQ(update->StatementObject(stInsert), nullptr);
        EXPECT_EQ(update->StatementObject(stUpdate), nullptr);
        EXPECT_EQ(update->StatementObject(stDelete), query.get());
    }
    first.SetObject(stDelete, nullptr); // no longer listening: the copy still is
    query.reset();
    EXPECT_EQ(copy.StatementObject(stDelete), nullptr);
}

TEST_F(TDADataSetUpdaterRigTest, AnUpdateObjectsStatementsAndCommandsWriteTheCache)
{
    TUniSQL deleteCommand;
    deleteCommand.SetConnection(&FConnection);
    deleteCommand.SetSQL(Q("DELETE FROM %1 WHERE ID = :OLD_ID").arg(FTable));
    TUniUpdateSQL update;
    update.SetSQL(stUpdate, Q("UPDATE %1 SET NAME = 'by object' WHERE ID = :OLD_ID").arg(FTable));
    update.SetObject(stDelete, &deleteCommand);

    auto query = OpenForEditing();
    query->SetUpdateObject(&update);
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("ignored"));
    query->Post();
    query->Next();
    query->Delete();
    query->ApplyUpdates();
    query->CommitUpdates();
    EXPECT_EQ(Rows(), Q("1:by object"));

    // The object runs its statement for the current record on request.
    update.SetSQL(stUpdate, Q("UPDATE %1 SET NAME = :NAME WHERE ID = :ID").arg(FTable));
    query->First();
    update.ExecSQL(ukModify);
    EXPECT_EQ(Rows(), Q("1:ignored"));
}

TEST_F(TDADataSetUpdaterRigTest, AResolversStatementsWithQuestionMarks)
{
    auto query = OpenForEditing();
    EXPECT_EQ(query->PSGetTableName(), FTable.toUpper());
    TParams params;
    params.CreateParam(ftString, Q("name"), ptUnknown)->SetValue(Variant(Q("x")));
    params.CreateParam(ftInteger, Q("id"), ptUnknown)->SetValue(Variant(1));
    // The "?" in the string is text, not a marker. The statement is the caller's own: a
    // monitor sees it.
    QStringList traced;
    {
        TUniSQLMonitor monitor(true);
        monitor.SetOptions(monitor.Options() & ~OptionBit(moDBMonitor));
        monitor.OnSQL = [&traced](const TObject *, const QString &text, TDATraceFlag) {
            traced << text;
        };
        monitor.Loaded();
        EXPECT_EQ(query->PSExecuteStatement(
                      Q("UPDATE %1 SET NAME = ? WHERE ID = ? AND NAME <> '?'").arg(FTable),
                      params),
                  1);
    }
    EXPECT_TRUE(traced.join(Q("\n")).contains(Q("UPDATE %1 SET NAME = :1").arg(FTable)))
        << traced.join(Q("\n")).toStdString();
    EXPECT_EQ(Rows(), Q("1:x 2:two"));

    TParams key;
    key.CreateParam(ftInteger, Q("id"), ptUnknown)->SetValue(Variant(2));
    std::unique_ptr<TCustomDADataSet> result;
    query->PSExecuteStatement(Q("SELECT NAME FROM %1 WHERE ID = ?").arg(FTable), key, &result);
    ASSERT_TRUE(result && result->Active());
    EXPECT_EQ(result->Fields()[0]->AsString(), Q("two"));

    // Values for the dataset's own parameters: by name, or replacing a shorter list.
    TUniQuery withParams;
    withParams.SetConnection(&FConnection);
    withParams.SQL().SetText(Q("SELECT * FROM %1 WHERE ID = :ID AND NAME = :NAME").arg(FTable));
    TParams one;
    one.CreateParam(ftString, Q("NAME"), ptInput)->SetValue(Variant(Q("two")));
    withParams.PSSetParams(one);
    EXPECT_EQ(withParams.ParamByName(Q("NAME"))->AsString(), Q("two"));
    EXPECT_TRUE(withParams.ParamByName(Q("ID"))->IsNull());
}

TEST_F(TDADataSetUpdaterRigTest, ARecordPostedOutsideItsMasterLeavesTheDetail)
{
    auto master = std::make_unique<TUniQuery>();
    master->SetConnection(&FConnection);
    master->SQL().SetText(Q("SELECT ID FROM %1 ORDER BY ID").arg(FTable));
    TDataSource source(master.get());
    auto detail = EditableQuery(Q("SELECT * FROM %1").arg(FTable));
    detail->SetMasterSource(&source);
    detail->SetMasterFields(Q("ID"));
    detail->SetDetailFields(Q("ID"));
    master->Open();
    detail->Open();
    ASSERT_EQ(detail->RecordCount(), 1);
    detail->Append();
    detail->FieldByName(Q("ID"))->SetAsInteger(3);
    detail->FieldByName(Q("NAME"))->SetAsString(Q("three"));
    detail->Post();
    EXPECT_EQ(detail->RecordCount(), 1); // written, but not the master's
    EXPECT_EQ(Rows(), Q("1:one 2:two 3:three"));

    detail->Close();
    detail->SetCachedUpdates(true);
    detail->Open();
    detail->Append();
    detail->FieldByName(Q("ID"))->SetAsInteger(4);
    EXPECT_THROW(detail->Post(), EAssertionFailed);
    detail->Cancel();
}

TEST_F(TDADataSetUpdaterRigTest, TheServersRecordCountHoldsUntilEveryRowIsFetched)
{
    Run(Q("INSERT INTO %1 (ID) VALUES (3), (4)"));
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->SetFetchRows(1);
    query->ServerRecordCount = 1000;
    query->Open();
    EXPECT_EQ(query->RecordCount(), 1); // without QueryRecCount: the records fetched
    query->Close();
    query->Options().QueryRecCount = true;
    query->Open();
    EXPECT_EQ(query->RecordCount(), 1000);
    query->Last();
    EXPECT_EQ(query->RecordCount(), 4);
}

TEST_F(TDADataSetUpdaterRigTest, UpdateParametersTakeTheColumnsTypes)
{
    Run(Q("ALTER TABLE %1 ADD COLUMN CODE CHAR(5), ADD COLUMN NOTE VARCHAR(300)"));
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT ID, CODE, NOTE FROM %1 ORDER BY ID").arg(FTable));
    query->Options().SetSetFieldsReadOnly(false);
    query->Options().SetLongStrings(false); // the long string column arrives as a memo
    query->SetKeyFields(Q("ID"));
    QMap<QString, TFieldType> types;
    query->BeforeUpdateExecute = [&](TCustomDADataSet &, TStatementTypes, TDAParams &params) {
        for (int i = 0; i < params.Count(); ++i)
            types[params.Items(i)->Name] = params.Items(i)->GetDataType();
    };
    query->Open();
    ASSERT_EQ(query->FieldByName(Q("NOTE"))->DataType(), ftWideMemo);
    query->Edit();
    query->FieldByName(Q("CODE"))->SetAsString(Q("ab"));
    query->FieldByName(Q("NOTE"))->SetAsString(QString(280, QLatin1Char('n')));
    query->Post();
    EXPECT_EQ(types.value(Q("CODE")), ftFixedWideChar);
    EXPECT_EQ(types.value(Q("NOTE")), ftWideString);
    EXPECT_EQ(types.value(Q("Old_ID")), ftInteger);
    auto length = OpenAsText(*FConnection.GetIConnection(),
                             Q("SELECT length(NOTE) FROM %1 WHERE ID = 1").arg(FTable));
    EXPECT_EQ(FieldText(*length, 0, 0), Q("280"));
}

TEST_F(TDADataSetUpdaterRigTest, ReturnedParametersGoBackIntoTheRecord)
{
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT ID, NAME FROM %1 ORDER BY ID").arg(FTable));
    query->Options().SetSetFieldsReadOnly(false);
    query->Options().ReturnParams = true;
    query->SQLUpdate().SetText(Q("UPDATE %1 SET NAME = :NAME WHERE ID = :OLD_ID").arg(FTable));
    query->BeforeUpdateExecute = [](TCustomDADataSet &, TStatementTypes, TDAParams &params) {
        TDAParam *name = params.FindParam(Q("NAME"));
        name->ParamType = ptInputOutput;
        name->SetAsString(Q("returned"));
    };
    query->Open();
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("typed"));
    query->Post();
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("returned"));
    EXPECT_EQ(Rows(), Q("1:returned 2:two"));
}

// A value a statement gives back goes into its field as the field's new value, even into a
// read-only field: the field's events see it, and an equal value is not written again.
TEST_F(TDADataSetUpdaterRigTest, AReturnedValueGoesThroughItsField)
{
    const struct
    {
        Variant returned; // Empty: the value the parameter was given
        QString amount;
        int changes;
    } cases[] = {{Variant(9.75), Q("9.75"), 1}, {Variant(), Q("1.5"), 0},
                 {Variant::Null(), QString(), 1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.amount.toStdString());
        Run(Q("UPDATE %1 SET AMOUNT = 1.5 WHERE ID = 1"));
        auto query = EditableQuery(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
        query->Options().ReturnParams = true;
        query->SQLUpdate().SetText(
            Q("UPDATE %1 SET NAME = :NAME, AMOUNT = :AMOUNT WHERE ID = :OLD_ID").arg(FTable));
        query->BeforeUpdateExecute = [&c](TCustomDADataSet &, TStatementTypes,
                                          TDAParams &params) {
            TDAParam *amount = params.FindParam(Q("AMOUNT"));
            amount->ParamType = ptInputOutput;
            if (c.returned.IsNull())
                amount->Clear();
            else if (!c.returned.IsEmpty())
                amount->SetValue(c.returned);
        };
        query->Open();
        TField *amount = query->FieldByName(Q("AMOUNT"));
        amount->ReadOnly = true;
        int changes = 0;
        amount->OnChange = [&](TField &) { ++changes; };
        query->Edit();
        query->FieldByName(Q("NAME"))->SetAsString(Q("typed"));
        query->Post();
        EXPECT_EQ(amount->AsString(), c.amount);
        EXPECT_EQ(changes, c.changes);
        EXPECT_TRUE(amount->ReadOnly);
    }
}

// A BLOB a statement gives back becomes the record's content without a copy of it; an edit
// that fails after the statement still cancels back to the content before.
TEST_F(TDADataSetUpdaterRigTest, AReturnedLargeObjectIsSharedByTheRecord)
{
    Run(Q("ALTER TABLE %1 ADD COLUMN D BYTEA"));
    Run(Q("UPDATE %1 SET D = 'old bytes'"));
    auto query = EditableQuery(Q("SELECT ID, NAME, D FROM %1 ORDER BY ID").arg(FTable));
    query->Options().ReturnParams = true;
    query->SQLUpdate().SetText(Q("UPDATE %1 SET NAME = :NAME, D = :D WHERE ID = :OLD_ID").arg(FTable));
    query->Open();
    auto updater = std::make_unique<TBlobReturningUpdater>(ServiceOf(*query));
    TBlob &returned = *updater->Returned;
    ServiceOf(*query)->ReplaceUpdater(std::move(updater));
    const QByteArray bytes("\xff\x00\x80 no text", 11);
    returned.SetAsBytes(bytes);
    TField *d = query->FieldByName(Q("D"));

    query->AfterUpdateExecute = [](TCustomDADataSet &, TStatementTypes, TDAParams &) {
        throw Exception(Q("refused"));
    };
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("typed"));
    EXPECT_THROW(query->Post(), Exception);
    query->Cancel();
    EXPECT_EQ(d->GetAsBytes(), QByteArray("old bytes"));

    query->AfterUpdateExecute = nullptr;
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("typed"));
    query->Post();
    EXPECT_EQ(d->GetAsBytes(), bytes);
    EXPECT_EQ(query->GetBlobByField(d)->GetData(), returned.GetData());
}

// The parameters of a statement are cleared after it; a BLOB a parameter took from the record
// keeps its content in the record.
TEST_F(TDADataSetUpdaterRigTest, AnEditedLargeObjectKeepsItsContentAfterThePost)
{
    Run(Q("ALTER TABLE %1 ADD COLUMN D BYTEA"));
    for (const bool cached : {false, true}) {
        SCOPED_TRACE(cached);
        Run(Q("UPDATE %1 SET D = 'old bytes'"));
        auto query = EditableQuery(Q("SELECT ID, D FROM %1 ORDER BY ID").arg(FTable));
        query->SetCachedUpdates(cached);
        query->Open();
        query->Edit();
        query->FieldByName(Q("D"))->SetAsBytes("new bytes");
        query->Post();
        if (cached)
            query->ApplyUpdates();
        EXPECT_EQ(query->FieldByName(Q("D"))->GetAsBytes(), QByteArray("new bytes"));
        auto stored = OpenAsText(*FConnection.GetIConnection(),
                                 Q("SELECT encode(D, 'escape') FROM %1 WHERE ID = 1").arg(FTable));
        EXPECT_EQ(FieldText(*stored, 0, 0), Q("new bytes"));
    }
}

// With ConvertEOL a memo read through its stream shows CR LF line ends; the read is no edit,
// so a Post of another field leaves the stored line ends (CR LF and lone LF) as they are.
TEST_F(TDADataSetUpdaterRigTest, AMemoReadWithConvertedLineEndsIsNotWrittenBack)
{
    Run(Q("ALTER TABLE %1 ADD COLUMN C CLOB"));
    FConnection.SetConvertEOL(true);
    const QString stored = Q("SELECT replace(replace(C, chr(13), '<CR>'), chr(10), '<LF>') "
                             "FROM %1 WHERE ID = 1").arg(FTable);
    const struct
    {
        TBlobStreamMode mode;
        bool cached;
    } cases[] = {{bmRead, false}, {bmRead, true}, {bmReadWrite, false}, {bmReadWrite, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "mode " << int(c.mode) << ", cached " << c.cached);
        Run(Q("UPDATE %1 SET NAME = 'one' WHERE ID = 1"));
        Run(Q("UPDATE %1 SET C = 'a' || chr(13) || chr(10) || 'b' || chr(10) || 'c'"));
        auto query = EditableQuery(Q("SELECT ID, NAME, C FROM %1 ORDER BY ID").arg(FTable));
        query->SetCachedUpdates(c.cached);
        query->Open();
        TField *memo = query->FieldByName(Q("C"));
        query->Edit();
        query->CreateBlobStream(memo, c.mode);
        EXPECT_EQ(memo->AsString(), Q("a\r\nb\r\nc"));
        query->FieldByName(Q("NAME"))->SetAsString(Q("typed"));
        query->Post();
        EXPECT_FALSE(memo->Modified);
        if (c.cached)
            query->ApplyUpdates();
        EXPECT_EQ(Rows(), Q("1:typed 2:two"));
        EXPECT_EQ(RowsOf(stored), Q("a<CR><LF>b<LF>c"));
    }
}

TEST_F(TDADataSetUpdaterRigTest, EncryptAllStoresEveryRecordAgainOnce)
{
    // Room for the encrypted text.
    Run(Q("ALTER TABLE %1 ALTER COLUMN NAME TYPE VARCHAR(400)"));
    TDlEncryptor encryptor;
    encryptor.SetPassword(Q("record key"));
    auto query = EditableQuery(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->Encryption().SetFields(Q("NAME"));
    query->Open();
    auto message = [&] {
        try {
            query->Encryption().EncryptAll(false);
        } catch (const EDatabaseError &error) {
            return QString::fromUtf8(error.what());
        }
        return QString();
    };
    EXPECT_EQ(message(), Q("Encryptor is not defined"));
    query->Encryption().SetEncryptor(&encryptor); // closes the dataset
    query->Open();
    query->Edit();
    EXPECT_EQ(message(), Q("DataSet must be in the dsBrowse state"));
    query->Cancel();

    int updates = 0;
    query->AfterUpdateExecute = [&](TCustomDADataSet &, TStatementTypes, TDAParams &) {
        ++updates;
    };
    query->Next();
    query->Encryption().EncryptAll(false);
    EXPECT_EQ(updates, 2);
    EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 2); // back on its record
    EXPECT_FALSE(FConnection.GetInTransaction());
    // The server holds the encrypted texts; the dataset keeps showing the plain ones.
    EXPECT_FALSE(Rows().contains(Q("one")));
    query->First();
    EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("one"));
}

TEST_F(TDADataSetUpdaterRigTest, FilteringKeepsTheCurrentRecordWhenItStaysVisible)
{
    Run(Q("INSERT INTO %1 (ID, NAME) VALUES (3, 'three')"));
    auto query = std::make_unique<TUniQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT * FROM %1 ORDER BY ID").arg(FTable));
    query->SetKeyFields(Q("ID"));
    query->Open();
    query->Last();
    query->SetFilter(Q("ID > 1"));
    query->SetFiltered(true);
    EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 3);
    query->SetFilter(Q("ID < 3"));
    query->SetFiltered(false);
    query->SetFiltered(true); // the record is filtered out: the first one is current
    EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 1);
}

TEST_F(TDADataSetUpdaterRigTest, RowsetXmlColumnsNameTheirBaseTable)
{
    auto query = OpenForEditing();
    const QString xml = QString::fromUtf8(WriteRowsetXml(*query));
    EXPECT_TRUE(xml.contains(Q("rs:basetable=\"%1\"").arg(FTable.toUpper()))) << qPrintable(xml);
}

TEST_F(TDADataSetUpdaterRigTest, MasParametersTakeTheFieldsOfTheMaster)
{
    auto master = OpenQuery(Q("SELECT ID, NAME FROM %1 WHERE ID = 1"));
    TDataSource source(master.get());
    auto detail = EditableQuery(Q("SELECT ID, NAME FROM %1 WHERE ID = 2").arg(FTable));
    detail->SetMasterSource(&source);
    detail->SQLUpdate().SetText(
        Q("UPDATE %1 SET NAME = :MAS_NAME || '-' || :NAME WHERE ID = :OLD_ID").arg(FTable));
    detail->Open();
    detail->Edit();
    detail->FieldByName(Q("NAME"))->SetAsString(Q("zwei"));
    detail->Post();
    EXPECT_EQ(Rows(), Q("1:one 2:one-zwei"));
}

// A detail bound to its master by parameters reads a record again with the values it was
// opened with, not with its fields of the same names.
TEST_F(TDADataSetUpdaterRigTest, ADetailBoundByParametersRefreshesWithThem)
{
    auto master = OpenQuery(Q("SELECT ID FROM %1 WHERE ID = 1"));
    TDataSource source(master.get());
    auto detail = std::make_unique<TEditableQuery>();
    detail->SetConnection(&FConnection);
    const QString sql = Q("SELECT ID, NAME FROM %1 WHERE ID = :ID + 1").arg(FTable);
    detail->SQL().SetText(sql);
    detail->SQLRefresh().SetText(sql);
    detail->SetKeyFields(Q("ID"));
    detail->SetMasterSource(&source);
    detail->Options().SetSetFieldsReadOnly(false);
    detail->SetRefreshOptions(roBeforeEdit);
    detail->Open();
    ASSERT_EQ(detail->FieldByName(Q("ID"))->AsInteger(), 2);
    Run(Q("UPDATE %1 SET NAME = 'deux' WHERE ID = 2"));
    detail->Edit(); // reads the record again
    EXPECT_EQ(detail->FieldByName(Q("NAME"))->AsString(), Q("deux"));
    detail->Cancel();
}

TEST_F(TDADataSetUpdaterRigTest, AQuickRefreshReadsTheRecordAgainAndDropsTheGoneOnes)
{
    Run(Q("INSERT INTO %1 (ID, NAME) VALUES (3, 'three')"));
    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT ID, NAME FROM %1 ORDER BY ID").arg(FTable));
    query->Open();
    auto names = [&] {
        QStringList list;
        for (query->First(); !query->Eof(); query->Next())
            list << query->FieldByName(Q("ID"))->AsString() + u':'
                        + query->FieldByName(Q("NAME"))->AsString();
        return list.join(u' ');
    };
    EXPECT_EQ(names(), Q("1:one 2:two 3:three"));

    Run(Q("UPDATE %1 SET NAME = 'uno' WHERE ID = 1"));
    Run(Q("UPDATE %1 SET NAME = 'tres' WHERE ID = 3"));
    Run(Q("DELETE FROM %1 WHERE ID = 2"));
    query->First();
    query->RefreshQuick(true);
    EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 1); // still on its record
    EXPECT_EQ(query->GetRowsAffected(), 1);                 // one record dropped
    // Only the current record is read again; the one gone is dropped.
    EXPECT_EQ(names(), Q("1:uno 3:three"));

    // Without the key among its columns a query cannot be refreshed by key.
    auto keyless = std::make_unique<TEditableQuery>();
    keyless->SetConnection(&FConnection);
    keyless->SQL().SetText(Q("SELECT NAME FROM %1").arg(FTable));
    keyless->Open();
    try {
        keyless->RefreshQuick(false);
        ADD_FAILURE() << "no error";
    } catch (const EDatabaseError &error) {
        EXPECT_EQ(QString::fromUtf8(error.what()), Q("Unique key fields required"));
    }
}

// A row the quick refresh answers under a key no record holds (here the old key of a record
// whose key was changed in the cache) joins the records as the server holds it: it is no
// change of the user's, and applying the cache does not insert it again.
TEST_F(TDADataSetUpdaterRigTest, ARowAQuickRefreshAddsIsNoPendingInsert)
{
    auto query = OpenForEditing();
    query->Edit();
    query->FieldByName(Q("ID"))->SetAsInteger(10);
    query->Post();
    query->RefreshQuick(false);
    EXPECT_EQ(query->RecordCount(), 3);
    EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 10); // still on its record

    query->ApplyUpdates();
    query->CommitUpdates();
    EXPECT_EQ(Rows(), Q("2:two 10:one"));
}

// A record whose refreshed value moves it in the order of IndexFieldNames takes its new place;
// the handlers hear of the refresh before it and after it, when the controls show it again.
TEST_F(TDADataSetUpdaterRigTest, AQuickRefreshSortsTheRecordsAgain)
{
    auto query = OpenForEditing();
    query->SetIndexFieldNames(Q("NAME"));
    query->First();
    ASSERT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("one"));
    Run(Q("UPDATE %1 SET NAME = 'zzz' WHERE ID = 1"));
    QStringList told;
    query->BeforeRefresh = [&](TDataSet &) { told << Q("before"); };
    query->AfterRefresh = [&](TDataSet &set) {
        told << (set.ControlsDisabled() ? Q("after, controls off") : Q("after"));
    };
    query->RefreshQuick(false);
    EXPECT_EQ(told, QStringList({"before", "after"}));
    QStringList names;
    for (query->First(); !query->Eof(); query->Next())
        names << query->FieldByName(Q("NAME"))->AsString();
    EXPECT_EQ(names.join(u' '), Q("two zzz"));
}

// Calculated fields that the records keep are computed again from the values a refresh reads,
// and for a row that the quick refresh adds.
TEST_F(TDADataSetUpdaterRigTest, KeptCalculatedFieldsFollowTheRefreshedValues)
{
    auto query = EditableQuery(Q("SELECT ID, NAME FROM %1 ORDER BY ID").arg(FTable));
    query->SetCachedUpdates(true);
    query->SetRefreshOptions(roBeforeEdit);
    query->Options().SetCacheCalcFields(true);
    auto *id = query->AddField<TIntegerField>(Q("ID"));
    auto *name = query->AddField<TWideStringField>(Q("NAME"), 20);
    auto *label = query->AddField<TWideStringField>(Q("LABEL"), 24, fkCalculated);
    query->OnCalcFields = [&](TDataSet &) { label->SetAsString(u'#' + name->AsString()); };
    query->Open();
    Run(Q("UPDATE %1 SET NAME = 'uno' WHERE ID = 1"));
    Run(Q("UPDATE %1 SET NAME = 'dos' WHERE ID = 2"));

    query->RefreshQuick(false);
    EXPECT_EQ(label->AsString(), Q("#uno"));
    // The record read again before an edit is kept as read, also when the edit is cancelled.
    query->Next();
    query->Edit();
    query->Cancel();
    EXPECT_EQ(label->AsString(), Q("#dos"));

    // A key changed in the cache: the server's row of the old key joins the records.
    query->First();
    query->Edit();
    id->SetAsInteger(10);
    query->Post();
    query->RefreshQuick(false);
    ASSERT_TRUE(query->Locate(Q("ID"), Variant(1), {}));
    EXPECT_EQ(label->AsString(), Q("#uno"));
}

// A detail bound by parameters is refreshed quickly with its master's values, not with its
// fields of the same names: no record of the master's is taken for gone.
TEST_F(TDADataSetUpdaterRigTest, AQuickRefreshOfADetailBindsTheMastersValues)
{
    Run(Q("INSERT INTO %1 (ID, NAME) VALUES (3, 'three')"));
    auto master = OpenQuery(Q("SELECT ID FROM %1 WHERE ID = 1"));
    TDataSource source(master.get());
    auto detail = std::make_unique<TEditableQuery>();
    detail->SetConnection(&FConnection);
    detail->SQL().SetText(Q("SELECT ID, NAME FROM %1 WHERE ID >= :ID + 1 ORDER BY ID").arg(FTable));
    detail->SetKeyFields(Q("ID"));
    detail->SetMasterSource(&source);
    detail->Open();
    ASSERT_EQ(detail->RecordCount(), 2);
    Run(Q("UPDATE %1 SET NAME = 'deux' WHERE ID = 2"));
    detail->First();
    detail->RefreshQuick(true);
    EXPECT_EQ(detail->GetRowsAffected(), 0);
    QStringList names;
    for (detail->First(); !detail->Eof(); detail->Next())
        names << detail->FieldByName(Q("NAME"))->AsString();
    EXPECT_EQ(names.join(u' '), Q("deux three"));
}

// A query with parameters of its own is read again with them bound: quickly, and record by
// record after a post, with and without full refresh.
TEST_F(TDADataSetUpdaterRigTest, ARefreshOfAQueryWithItsOwnParametersBindsThem)
{
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full);
        Run(Q("UPDATE %1 SET NAME = 'one' WHERE ID = 1"));
        auto query = std::make_unique<TEditableQuery>();
        query->SetConnection(&FConnection);
        query->SQL().SetText(Q("SELECT ID, NAME FROM %1 WHERE ID >= :LOW ORDER BY ID").arg(FTable));
        query->Params().ParamByName(Q("LOW"))->SetAsInteger(1);
        query->Options().SetSetFieldsReadOnly(false);
        query->Options().SetFullRefresh(full);
        query->SetKeyFields(Q("ID"));
        query->SetRefreshOptions(roAfterUpdate);
        query->Open();
        Run(Q("UPDATE %1 SET NAME = 'uno' WHERE ID = 1"));
        query->RefreshQuick(false);
        query->First();
        EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("uno"));
        query->Edit();
        query->FieldByName(Q("NAME"))->SetAsString(Q("eins"));
        query->Post();
        EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("eins"));
    }
}

TEST_F(TDADataSetUpdaterRigTest, AProviderUpdateTakesTheDeltasValuesOrFindsTheKeyFields)
{
    // The delta: a record being edited, whose old and new values the provider hands over.
    auto delta = EditableQuery(Q("SELECT ID, NAME FROM %1 WHERE ID = 2").arg(FTable));
    delta->Open();
    delta->Edit();
    delta->FieldByName(Q("NAME"))->SetAsString(Q("deux"));

    auto query = std::make_unique<TEditableQuery>();
    query->SetConnection(&FConnection);
    query->SQL().SetText(Q("SELECT ID, NAME FROM %1").arg(FTable));
    // Without a statement of its own nothing is applied, and the key fields are found.
    EXPECT_FALSE(query->PSUpdateRecord(ukModify, delta.get()));
    EXPECT_TRUE(delta->FieldByName(Q("ID"))->ProviderFlags & pfInKey);
    EXPECT_EQ(query->PSGetKeyFields(), Q("ID"));
    EXPECT_EQ(Rows(), Q("1:one 2:two"));

    query->SQLUpdate().SetText(Q("UPDATE %1 SET NAME = :NAME WHERE ID = :OLD_ID").arg(FTable));
    EXPECT_TRUE(query->PSUpdateRecord(ukModify, delta.get()));
    EXPECT_EQ(Rows(), Q("1:one 2:deux"));
    delta->Cancel();
}

TEST_F(TDADataSetUpdaterRigTest, BatchesOfCachedChangesReachTheServer)
{
    auto query = OpenForEditing();
    // The base updater batches; the CLI providers' own send statement by statement.
    ServiceOf(*query)->ReplaceUpdater(std::make_unique<TDADataSetUpdater>(ServiceOf(*query)));
    query->Options().UpdateBatchSize = 2;
    query->Edit();
    query->FieldByName(Q("NAME"))->SetAsString(Q("uno"));
    query->Post();
    for (int id = 3; id <= 5; ++id) {
        query->Append();
        query->FieldByName(Q("ID"))->SetAsInteger(id);
        query->FieldByName(Q("NAME"))->SetAsString(Q("n%1").arg(id));
        query->Post();
    }
    query->ApplyUpdates();
    query->CommitUpdates();
    EXPECT_EQ(Rows(), Q("1:uno 2:two 3:n3 4:n4 5:n5"));
}

// A table whose columns were made quoted in lower case, edited as the SQL window edits a result
// (its key from the catalog): every column reaches the server under its exact name.
TEST_F(TDADataSetUpdaterRigTest, ColumnsNamedInLowerCaseAreWritten)
{
    const QString table = FTable + Q("_lc");
    Run(Q("DROP TABLE IF EXISTS %1").arg(table));
    Run(Q("CREATE TABLE %1 (\"id\" INTEGER NOT NULL PRIMARY KEY, \"name\" VARCHAR(20))").arg(table));
    Run(Q("INSERT INTO %1 VALUES (1, 'a')").arg(table));
    const auto drop = qScopeGuard([&] { Run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    const auto names = [&] {
        return RowsOf(Q("SELECT \"id\" || ':' || \"name\" FROM %1 ORDER BY 1").arg(table));
    };
    for (const char *select : {"SELECT * FROM %1", "SELECT \"id\", \"name\" FROM %1"}) {
        SCOPED_TRACE(select);
        TUniQuery query;
        query.SetConnection(&FConnection);
        query.Options().SetSetFieldsReadOnly(false);
        query.SetCachedUpdates(true);
        query.SQL().SetText(Q(select).arg(table));
        query.Open();
        query.Edit();
        query.FieldByName(Q("name"))->SetAsString(Q("b"));
        query.Post();
        query.Append();
        query.FieldByName(Q("id"))->SetAsInteger(2);
        query.FieldByName(Q("name"))->SetAsString(Q("c"));
        query.Post();
        query.ApplyUpdates();
        query.CommitUpdates();
        EXPECT_EQ(names(), Q("1:b 2:c"));
        Run(Q("UPDATE %1 SET \"name\" = 'a'").arg(table));
        Run(Q("DELETE FROM %1 WHERE \"id\" = 2").arg(table));
        query.Close();
    }
}

// Fields whose names look like markers with a batch prefix: a user's statement binds each
// parameter to the field of its whole name, posted at once or sent in a batch.
TEST_F(TDADataSetUpdaterRigTest, AParameterNamedLikeAPrefixedMarkerTakesTheFieldOfItsName)
{
    const QString table = FTable + Q("_px");
    const auto run = [&](const QString &sql) { FConnection.GetIConnection()->ExecuteSQL(sql); };
    const auto drop = qScopeGuard([&] { run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "posted");
        run(Q("DROP TABLE IF EXISTS %1").arg(table));
        run(Q("CREATE TABLE %1 (ID INTEGER NOT NULL PRIMARY KEY, P_X_NAME VARCHAR(20), "
              "P_1_NAME VARCHAR(20), NAME VARCHAR(20))")
                .arg(table));
        run(Q("INSERT INTO %1 VALUES (1, 'old', 'old', 'other'), (2, 'old', 'old', 'other')")
                .arg(table));
        auto query = EditableQuery(Q("SELECT * FROM %1 ORDER BY ID").arg(table));
        query->SQLUpdate().SetText(Q("UPDATE %1 SET P_X_NAME = :P_X_NAME, P_1_NAME = :P_1_NAME "
                                     "WHERE ID = :OLD_ID")
                                       .arg(table));
        query->SetCachedUpdates(batched);
        query->Open();
        if (batched) {
            // The base updater batches; the CLI providers' own send statement by statement.
            ServiceOf(*query)->ReplaceUpdater(
                std::make_unique<TDADataSetUpdater>(ServiceOf(*query)));
            query->Options().UpdateBatchSize = 2;
        }
        for (int id = 1; id <= 2; ++id) {
            query->Edit();
            query->FieldByName(Q("P_X_NAME"))->SetAsString(Q("x%1").arg(id));
            query->FieldByName(Q("P_1_NAME"))->SetAsString(Q("y%1").arg(id));
            query->Post();
            query->Next();
        }
        if (batched) {
            query->ApplyUpdates();
            query->CommitUpdates();
        }
        EXPECT_EQ(RowsOf(Q("SELECT ID || ':' || P_X_NAME || ':' || P_1_NAME || ':' || NAME "
                           "FROM %1 ORDER BY ID")
                             .arg(table)),
                  Q("1:x1:y1:other 2:x2:y2:other"));
    }
}

// A refresh after an update reads the edited record by its key: a key named like a marker with
// a batch prefix, and the markers a refresh names "P_1_" and the key because the dataset has a
// parameter of the key's name.
TEST_F(TDADataSetUpdaterRigTest, ARefreshAfterAnUpdateReadsTheEditedRecord)
{
    const QString table = FTable + Q("_pk");
    const auto run = [&](const QString &sql) { FConnection.GetIConnection()->ExecuteSQL(sql); };
    run(Q("DROP TABLE IF EXISTS %1").arg(table));
    run(Q("CREATE TABLE %1 (P_X_ID INTEGER NOT NULL PRIMARY KEY, ID INTEGER, NAME VARCHAR(20))")
            .arg(table));
    const auto drop = qScopeGuard([&] { run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    const struct
    {
        const char *where;
        bool fullRefresh;
    } cases[] = {{"", true}, {"WHERE P_X_ID >= :P_X_ID", false}, {"WHERE P_X_ID >= :P_X_ID", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.where << ", full refresh " << c.fullRefresh);
        run(Q("DELETE FROM %1").arg(table));
        run(Q("INSERT INTO %1 VALUES (1, 2, 'a'), (2, 1, 'b')").arg(table));
        auto query = EditableQuery(
            Q("SELECT P_X_ID, ID, NAME FROM %1 %2 ORDER BY P_X_ID").arg(table, Q(c.where)));
        query->SetKeyFields(Q("P_X_ID"));
        if (auto *param = query->Params().FindParam(Q("P_X_ID")))
            param->SetAsInteger(1);
        query->Options().SetFullRefresh(c.fullRefresh);
        query->SetRefreshOptions(roAfterUpdate);
        query->Open();
        query->Edit();
        query->FieldByName(Q("NAME"))->SetAsString(Q("aa"));
        query->Post();
        QStringList shown;
        for (const char *name : {"P_X_ID", "ID", "NAME"})
            shown << query->FieldByName(Q(name))->AsString();
        EXPECT_EQ(shown.join(u','), Q("1,2,aa"));
    }
}
