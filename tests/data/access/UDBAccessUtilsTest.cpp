// The access utilities: each operation on an SQL command and on a dataset of the fake CLI
// library, the assertions for an object of the wrong class and for none, and the two locks of
// SetSQLText cleared when the assignment fails.
#include "data/access/components/UDBAccessUtils.h"

#include "CliTestSupport.h"
#include "data/access/components/UDAParams.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniSQL.h"
#include "data/memory/UDlAssert.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QString Q(const char *text)
{
    return QString::fromUtf8(text);
}

// A monitor that counts the statement notices it gets; the TCP output is off.
class TCountingMonitor : public TUniSQLMonitor
{
public:
    // The handler captures this, so the monitor has to stay where it was built. Loaded comes last,
    // once the options and the handler are in place.
    TCountingMonitor() : TUniSQLMonitor(true)
    {
        // Only the moDBMonitor bit is cleared; the other default options stay.
        SetOptions(Options() & ~OptionBit(moDBMonitor));
        OnSQL = [this](const TObject *, const QString &, TDATraceFlag flag) {
            // The comparison adds 1 for a prepare or an execute notice and 0 for the other flags.
            Notices += flag == tfQPrepare || flag == tfQExecute;
        };
        Loaded();
    }
    int Notices = 0;
};

// A command whose new texts fail while Fail is set.
class TFailingSQL : public TUniSQL
{
public:
    bool Fail = false;

protected:
    void SQLParamsChanged() override
    {
        // The throw comes before the base class sees the change, so its own handling of the new
        // text does not run.
        if (Fail)
            throw Exception(QStringLiteral("refused"));
        TUniSQL::SQLParamsChanged();
    }
};

// A connected set of components on the fake library. The connection is opened first, and the
// command and the query are then bound to it.
struct TConnected
{
    TConnected()
    {
        SetFakeUserLogon(connection);
        connection.Connect();
        sql.SetConnection(&connection);
        query.SetConnection(&connection);
    }
    // The order of the members matters: the fake is constructed first and destroyed last, so it is
    // there for the whole life of the connection and its components.
    TFakeCli fake;
    TUniConnection connection;
    TUniSQL sql;
    TUniQuery query;
};

} // namespace

TEST(TDBAccessUtils, OperationsOfCommandsAndDataSetsReachTheComponent)
{
    // Declared before db, so the monitor outlives the components it listens to.
    TCountingMonitor monitor;
    TConnected db;
    // The same steps run on a command and on a dataset. The reference members point into the
    // components, so they show later changes of the text and the parameters without being fetched
    // again.
    const struct
    {
        const char *name;
        TObject *obj;
        TStringList &sqlOf;
        TDAParams &paramsOf;
    } cases[] = {{"command", &db.sql, db.sql.SQL(), db.sql.Params()},
                 {"dataset", &db.query, db.query.SQL(), db.query.Params()}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TDBAccessUtils::UsedConnection(c.obj), &db.connection);
        // Addresses are compared here and below: the utilities must hand out the component's own
        // objects and not copies.
        EXPECT_EQ(&TDBAccessUtils::GetSQL(c.obj), &c.sqlOf);
        EXPECT_EQ(&TDBAccessUtils::GetParams(c.obj), &c.paramsOf);

        // With both locks off the text is scanned: &C becomes the one macro and :ID the one
        // parameter.
        TDBAccessUtils::SetSQLText(c.obj, Q("SELECT &C FROM T WHERE ID = :ID"), false, false);
        EXPECT_EQ(c.sqlOf.Text().trimmed(), Q("SELECT &C FROM T WHERE ID = :ID"));
        EXPECT_EQ(c.paramsOf.Count(), 1);
        // The case holds only a TObject pointer, so the address decides whose macros are taken.
        auto *macros = c.obj == &db.sql ? &db.sql.Macros() : &db.query.Macros();
        ASSERT_EQ(macros->Count(), 1);
        macros->GetItem(0)->SetValue(Q("NAME"));
        // The macro's value replaces &C, while the parameter :ID stays in the text.
        EXPECT_EQ(TDBAccessUtils::GetFinalSQL(c.obj).trimmed(),
                  Q("SELECT NAME FROM T WHERE ID = :ID"));
        // Locked scans leave the macros and parameters of the text before.
        TDBAccessUtils::SetSQLText(c.obj, Q("SELECT &D FROM U WHERE A = :A AND B = :B"), true,
                                   true);
        EXPECT_EQ(macros->Count(), 1);
        // The new text names two parameters, :A and :B, so a count of one shows that it was not
        // scanned.
        EXPECT_EQ(c.paramsOf.Count(), 1);
        const TDlCommand *command = TDBAccessUtils::GetICommand(c.obj);
        ASSERT_NE(command, nullptr);
        // The command must have received the new text in spite of the locks. Only the tail is
        // compared, which leaves out the part with the macro.
        EXPECT_TRUE(command->SQL().trimmed().endsWith(Q("WHERE A = :A AND B = :B")))
            << command->SQL().toStdString();
        // The command scans the texts after the lock again.
        Variant suppressed;
        TDBAccessUtils::GetICommand(c.obj)->GetProp(prDisableParamScan, suppressed);
        EXPECT_FALSE(suppressed.AsBoolean());

        // This text has neither macros nor parameters, so it can be executed without setting
        // values.
        TDBAccessUtils::SetSQLText(c.obj, Q("DELETE FROM T"), false, false);
        TDBAccessUtils::SetAutoCommit(c.obj, false);
        // The first Execute runs under the lock and must give no notice. The second runs without
        // it and must give at least one, which shows that the silence came from the lock.
        TDBAccessUtils::SetMonitorLock(c.obj, true);
        TDBAccessUtils::Execute(c.obj);
        EXPECT_EQ(monitor.Notices, 0);
        EXPECT_NE(TDBAccessUtils::GetICommand(c.obj), nullptr);
        TDBAccessUtils::SetMonitorLock(c.obj, false);
        TDBAccessUtils::Execute(c.obj);
        EXPECT_GT(monitor.Notices, 0);
        // The counter goes back to zero because the next case again expects none under its lock.
        monitor.Notices = 0;
        EXPECT_EQ(TDBAccessUtils::GetRowsAffected(c.obj),
                  c.obj == &db.sql ? db.sql.RowsAffected() : db.query.GetRowsAffected());
    }
    // Both were switched off through the utilities inside the loop; here the components themselves
    // are asked.
    EXPECT_FALSE(db.sql.AutoCommit());
    EXPECT_FALSE(db.query.AutoCommit());
    EXPECT_EQ(TDBAccessUtils::GetICommand(&db.sql), db.sql.Command());
    EXPECT_EQ(TDBAccessUtils::GetICommand(&db.query), db.query.ProviderCommand());
}

TEST(TDBAccessUtils, DataSetConnectionAndTransactionOperations)
{
    TConnected db;
    // CheckConnection comes first, because the record set is required to exist on the next line.
    TDBAccessUtils::CheckConnection(&db.query);
    ASSERT_NE(db.query.GetIRecordSet(), nullptr);
    EXPECT_EQ(TDBAccessUtils::GetIRecordSet(&db.query), db.query.GetIRecordSet());
    EXPECT_EQ(TDBAccessUtils::GetTablesInfo(&db.query), &db.query.GetIRecordSet()->TablesInfo());
    db.query.LockMode = lmOptimistic;
    EXPECT_EQ(TDBAccessUtils::GetLockMode(&db.query), lmOptimistic);
    EXPECT_EQ(TDBAccessUtils::UsedTransaction(&db.query), db.connection.UsedTransaction());
    // A query without a connection must give a null pointer here rather than an assertion.
    TUniQuery unbound;
    EXPECT_EQ(TDBAccessUtils::GetTablesInfo(&unbound), nullptr);

    EXPECT_TRUE(TDBAccessUtils::GetAutoCommit(&db.connection));
    EXPECT_EQ(TDBAccessUtils::GetIConnection(&db.connection), db.connection.GetIConnection());
    EXPECT_FALSE(TDBAccessUtils::IsMultipleTransactionsSupported(&db.connection));
    EXPECT_EQ(TDBAccessUtils::UsedTransaction(&db.connection), db.connection.UsedTransaction());
    // SQLMonitorClass returns a function, which is called at once. It yields null while no monitor
    // exists and the live monitor inside the block below, whose end destroys that monitor again.
    EXPECT_EQ(TDBAccessUtils::SQLMonitorClass(&db.connection)(), nullptr);
    {
        TCountingMonitor monitor;
        EXPECT_EQ(TDBAccessUtils::SQLMonitorClass(&db.connection)(), &monitor);
    }
    // The count is compared with its starting value, since the connection is already open: the
    // nested connect adds one and the disconnect takes it back.
    const int connects = db.connection.ConnectCount();
    TDBAccessUtils::InternalConnect(&db.connection);
    EXPECT_EQ(db.connection.ConnectCount(), connects + 1);
    TDBAccessUtils::InternalDisconnect(&db.connection);
    EXPECT_EQ(db.connection.ConnectCount(), connects);

    TUniTransaction transaction;
    transaction.SetDefaultConnection(&db.connection);
    // Index 0 is the only connection of this transaction. An index past the end or below zero
    // gives null.
    EXPECT_EQ(TDBAccessUtils::GetConnection(&transaction, 0), &db.connection);
    EXPECT_EQ(TDBAccessUtils::GetConnection(&transaction, 1), nullptr);
    EXPECT_EQ(TDBAccessUtils::GetConnection(&transaction, -1), nullptr);
    TDBAccessUtils::SetTransaction(&db.sql, &transaction);
    EXPECT_EQ(TDBAccessUtils::GetTransaction(&db.sql), &transaction);
    EXPECT_EQ(TDBAccessUtils::GetFTransaction(&db.sql), &transaction);
    EXPECT_EQ(TDBAccessUtils::GetTransactionID(&transaction), 0);
    // Two gains and one release further down leave a use count of 1.
    TDBAccessUtils::GainTransaction(&transaction);
    TDBAccessUtils::GainTransaction(&transaction);
    EXPECT_EQ(transaction.UseCount(), 2);
    EXPECT_EQ(TDBAccessUtils::GetITransaction(&transaction), transaction.ProviderTransaction());
    // With false the call leaves the work open, which shows as one uncommitted statement.
    TDBAccessUtils::AutoCommitTransaction(&transaction, false);
    EXPECT_EQ(transaction.UncommittedStatements(), 1);
    TDBAccessUtils::ReleaseTransaction(&transaction);
    EXPECT_EQ(transaction.UseCount(), 1);
    // The transaction is destroyed before db, so the command must let go of it first.
    TDBAccessUtils::SetTransaction(&db.sql, nullptr);
}

TEST(TDBAccessUtils, AWrongClassOrNoObjectIsAnAssertion)
{
    TConnected db;
    TUniTransaction transaction;
    // Each case names an operation, an object of a class it does not take, and the two messages
    // expected. A wrong object is reported by its own class name, null by the class test that
    // failed.
    const struct
    {
        const char *name;
        // Lambdas without captures convert to this pointer type. Each passes its argument on as a
        // plain TObject and drops any result, so one table can hold operations of different return
        // types.
        void (*call)(TObject *);
        TObject *wrong;
        const char *wrongText, *nullText;
    } cases[] = {
        {"CheckConnection", [](TObject *o) { TDBAccessUtils::CheckConnection(o); }, &db.sql,
         "TUniSQL", "Obj is TCustomDADataSet"},
        {"Execute", [](TObject *o) { TDBAccessUtils::Execute(o); }, &db.connection,
         "TUniConnection", "Obj is TCustomDASQL"},
        {"GetAutoCommit", [](TObject *o) { TDBAccessUtils::GetAutoCommit(o); }, &db.query,
         "TUniQuery", "Obj is TCustomDAConnection"},
        {"UsedTransaction", [](TObject *o) { TDBAccessUtils::UsedTransaction(o); }, &db.sql,
         "TUniSQL", "Obj is TCustomDAConnection"},
        {"GetFTransaction", [](TObject *o) { TDBAccessUtils::GetFTransaction(o); }, &db.query,
         "TUniQuery", "Obj is TCustomDASQL"},
        {"GainTransaction", [](TObject *o) { TDBAccessUtils::GainTransaction(o); }, &db.sql,
         "TUniSQL", "Obj is TDATransaction"},
        {"UsedConnection", [](TObject *o) { TDBAccessUtils::UsedConnection(o); },
         &transaction, "TUniTransaction", "Obj is TCustomDADataSet"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // Every operation is called twice, first with the wrong object and then with null.
        for (const auto &[obj, text] : {std::pair<TObject *, const char *>{c.wrong, c.wrongText},
                                        {nullptr, c.nullText}}) {
            try {
                c.call(obj);
                // ADD_FAILURE lets the loop go on, so one missing assertion does not hide the
                // remaining cases.
                ADD_FAILURE() << "no assertion";
            } catch (const EAssertionFailed &e) {
                EXPECT_EQ(e.Message(), Q(text));
            }
        }
    }
}

TEST(TDBAccessUtils, SetSQLTextClearsItsLocksWhenTheAssignmentFails)
{
    TConnected db;
    TFailingSQL sql;
    sql.SetConnection(&db.connection);
    sql.Fail = true;
    // Both locks are requested, and the assignment throws while they are in force.
    EXPECT_THROW(TDBAccessUtils::SetSQLText(&sql, Q("SELECT 1"), true, true), Exception);
    sql.Fail = false;
    // An ordinary assignment is scanned only if both locks were cleared on the way out. A lock
    // left behind would keep its count below from reaching one.
    sql.SetSQL(Q("SELECT &C FROM T WHERE ID = :ID"));
    EXPECT_EQ(sql.Macros().Count(), 1);
    EXPECT_EQ(sql.ParamCount(), 1);
}
