// The connection's one-call operations: name lists through a metadata component on the
// PostgreSQL rig, and applying the cached updates of several datasets in their transactions on
// the recording fake. The rig's cases skip when its environment is absent.
#include "CliTestSupport.h"
#include "ErrorMessage.h"

#include "data/access/provider/UDlAccess.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/dataset/UFields.h"
#include "platform/dataset/UDatabaseError.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TConnectionNamesRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        SetRigLogon(FConnection, logon);
        FConnection.Connect();
        Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FKeyed));
        Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(FLoose));
        Execute(QStringLiteral("CREATE TABLE %1 (id INTEGER NOT NULL, part INTEGER NOT NULL, "
                               "\"the name\" VARCHAR(20), PRIMARY KEY (id, part))")
                    .arg(FKeyed));
        Execute(QStringLiteral("CREATE TABLE \"%1\" (n INTEGER)").arg(FLoose));
    }

    void TearDown() override
    {
        if (!FConnection.Connected())
            return;
        Execute(QStringLiteral("DROP TABLE IF EXISTS %1").arg(FKeyed));
        Execute(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(FLoose));
    }

    void Execute(const QString &sql) { FConnection.GetIConnection()->ExecuteSQL(sql); }

    TUniConnection FConnection;
    // CTest runs the tests in parallel processes: each has tables of its own.
    const QString FKeyed = QStringLiteral("names_k_%1").arg(QCoreApplication::applicationPid());
    const QString FLoose = QStringLiteral("names l %1").arg(QCoreApplication::applicationPid());
};

} // namespace

TEST_F(TConnectionNamesRigTest, TablesAreListedAndQuotedWhereTheyNeedIt)
{
    TStringList tables;
    FConnection.GetTableNames(tables);
    const QStringList names = tables.ToQStringList();
    EXPECT_TRUE(names.contains(FKeyed.toUpper())) << names.join(u',').toStdString();
    // A name with a blank or small letters needs quotes in a statement.
    EXPECT_TRUE(names.contains(u'"' + FLoose + u'"'))
        << names.join(u',').toStdString();

    TStringList all;
    FConnection.GetTableNames(all, true);
    const QStringList qualified = all.ToQStringList().filter(u'.' + FKeyed.toUpper());
    ASSERT_EQ(qualified.size(), 1) << all.ToQStringList().join(u',').toStdString();
    EXPECT_EQ(qualified[0].count(u'.'), 2) << qualified[0].toStdString(); // catalog.schema.name
    EXPECT_EQ(FConnection.ConnectCount(), 1); // the listings gave their connects back
}

TEST_F(TConnectionNamesRigTest, ColumnsAndKeyColumnsOfATable)
{
    TStringList fields;
    FConnection.GetFieldNames(FKeyed.toUpper(), fields);
    EXPECT_EQ(fields.ToQStringList(),
              (QStringList{QStringLiteral("ID"), QStringLiteral("PART"),
                           QStringLiteral("\"the name\"")}));

    TStringList keys;
    FConnection.GetKeyFieldNames(FKeyed.toUpper(), keys);
    EXPECT_EQ(keys.ToQStringList(), (QStringList{QStringLiteral("ID"), QStringLiteral("PART")}));

    // Without a primary key the list is emptied.
    FConnection.GetKeyFieldNames(FLoose.toUpper(), keys);
    EXPECT_EQ(keys.Count(), 0);
}

namespace {

// A connection that leaves open a transaction the user started, as one running several
// transactions does; the recording fake runs one.
class TKeepingConnection : public TUniConnection
{
public:
    bool KeepUserTransactionOnApply() override { return true; }
};

class TApplyUpdatesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFake.Result("SELECT T.C1 FROM T", "1\n2");
        FConnection.LoginPrompt = false;
        FConnection.Name = QStringLiteral("Conn");
        FConnection.SetProviderName(QStringLiteral("DB2"));
        FConnection.SetDatabase(QStringLiteral("SAMPLE"));
        FConnection.Connect();
        FDataSet.Name = QStringLiteral("Orders");
        FDataSet.SetConnection(&FConnection);
        FDataSet.SQL().SetText(QStringLiteral("SELECT T.C1 FROM T"));
        FDataSet.SetKeyFields(QStringLiteral("C1"));
        FDataSet.Options().SetSetFieldsReadOnly(false);
        FDataSet.SetCachedUpdates(true);
        FDataSet.Open();
        FFake.ClearLog();
    }

    // The transaction ends since the set-up: 0 commits, 1 rolls back.
    QStringList Ends() const
    {
        QStringList ends;
        for (const QString &call : FFake.Calls(QStringLiteral("SQLEndTran")))
            ends += call.right(2).left(1);
        return ends;
    }

    TFakeCli FFake;
    TKeepingConnection FConnection;
    TUniQuery FDataSet;
};

} // namespace

TEST_F(TApplyUpdatesTest, DatasetsApplyInATransactionThatIsCommitted)
{
    FConnection.ApplyUpdates();
    EXPECT_EQ(Ends(), QStringList{QStringLiteral("0")});
    EXPECT_FALSE(FConnection.GetInTransaction());
    EXPECT_TRUE(FDataSet.AutoCommit()); // switched off only while applying

    // Nothing to apply: no transaction.
    FFake.ClearLog();
    FConnection.ApplyUpdates(std::vector<TCustomDADataSet *>{});
    FDataSet.Close(); // only open datasets are applied
    FConnection.ApplyUpdates();
    EXPECT_TRUE(Ends().isEmpty());
    EXPECT_TRUE(FFake.Calls(QStringLiteral("SQLSetConnectAttrW")).isEmpty());
}

TEST_F(TApplyUpdatesTest, WithoutAutoCommitTheTransactionStaysOpen)
{
    FConnection.SetAutoCommit(false);
    FConnection.ApplyUpdates();
    EXPECT_TRUE(Ends().isEmpty());
    EXPECT_TRUE(FConnection.GetInTransaction());
    FConnection.Rollback();
}

// A lost connection ends the transactions before the failover, and the updates are applied
// again: a transaction the user had started stays the user's and is left open, one the apply
// started is committed.
TEST_F(TApplyUpdatesTest, AfterAFailoverATransactionStaysWhoseItWas)
{
    for (const bool userStarted : {true, false}) {
        SCOPED_TRACE(userStarted);
        TField *field = FDataSet.FieldByName(QStringLiteral("C1"));
        FDataSet.Edit();
        field->SetAsInteger(field->AsInteger() + 10);
        FDataSet.Post();
        if (userStarted)
            FConnection.StartTransaction();
        int passes = 0;
        FDataSet.BeforeUpdateExecute = [&](TCustomDADataSet &, TStatementTypes, TDAParams &) {
            if (++passes > 1)
                return;
            FConnection.ResetOnFatalError();
            throw EFailOver(clConnectionApply);
        };
        FFake.ClearLog();
        FFake.RowCount(1);
        FConnection.ApplyUpdates();
        EXPECT_EQ(passes, 2);
        EXPECT_EQ(FConnection.GetInTransaction(), userStarted);
        // The first pass's work was rolled back with the lost connection.
        EXPECT_EQ(Ends(), userStarted ? QStringList{QStringLiteral("1")}
                                      : QStringList({QStringLiteral("1"), QStringLiteral("0")}));
        if (userStarted)
            FConnection.Rollback();
    }
}

TEST_F(TApplyUpdatesTest, ADatasetOfAnotherConnectionIsRefusedBeforeAnythingStarts)
{
    TUniConnection other;
    other.Name = QStringLiteral("Other");
    other.SetProviderName(QStringLiteral("DB2"));
    TCustomDADataSet foreign;
    foreign.Name = QStringLiteral("Stock");
    foreign.SetConnection(&other);
    EXPECT_EQ(MessageOf([&] {
                  FConnection.ApplyUpdates(std::vector<TCustomDADataSet *>{&FDataSet, &foreign});
              }),
              QStringLiteral("Cannot update, Stock is not owned by Conn"));
    EXPECT_FALSE(FConnection.GetInTransaction());
    EXPECT_TRUE(FFake.Log().isEmpty());
}
