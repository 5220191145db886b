// How the SQL dataset hears the end of its statements: an opened statement reports its end once,
// after the fetch; a statement that goes on in the background is not run again until its end
// arrives, a fetch that failed there closes the dataset, and only the controls the dataset
// disabled for it are enabled again.
// The dataset's own data type rules type its columns. On the recording fake and on the rig.
#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "FakeDataSet.h"
#include "Utf8Text.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDADataSetService.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/components/UDASQL.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCRecordSet.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlStartup.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UFields.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A DB2 command that says it runs its statements in the background.
class TBackgroundCommand : public TDB2Command
{
public:
    bool Executing = false;
    bool GetExecuting() const override { return Executing; }
    bool GetProp(int prop, Variant &value) override
    {
        if (prop != prNonBlocking)
            return TDB2Command::GetProp(prop, value);
        value = true;
        return true;
    }
};

// A record set whose execute-and-fetch goes on in the background: the rows arrive as usual,
// the end is reported when the test says the background work ended.
class TBackgroundRecordSet : public TDB2RecordSet
{
public:
    void CreateCommand() override { SetCommand(std::make_unique<TBackgroundCommand>()); }
    TBackgroundCommand &Background() { return static_cast<TBackgroundCommand &>(*GetCommand()); }

    void ExecFetch(bool reexecute) override
    {
        // The real reports come with Finish.
        std::function<void(bool)> notify = std::move(OnAfterExecFetch);
        std::function<void()> fetchedAll = std::move(OnAfterFetchAll);
        OnAfterExecFetch = [](bool) {};
        FFetchedAll = false;
        OnAfterFetchAll = [this] { FFetchedAll = true; };
        TScopeExit restore([&] {
            OnAfterExecFetch = std::move(notify);
            OnAfterFetchAll = std::move(fetchedAll);
        });
        TDB2RecordSet::ExecFetch(reexecute);
        Background().Executing = true;
    }

    void Finish(bool success)
    {
        Background().Executing = false;
        OnAfterExecFetch(success);
        if (success && FFetchedAll)
            OnAfterFetchAll();
    }

private:
    bool FFetchedAll = false;
};

// Counts the questions for the server's record count instead of asking the server.
class TCountingService : public TDADataSetService
{
public:
    using TDADataSetService::TDADataSetService;
    int GetRecCount() override { return ++Questions; }
    int Questions = 0;
};

class TBackgroundDataSet : public TCustomDADataSet
{
public:
    TBackgroundRecordSet &Background()
    {
        return static_cast<TBackgroundRecordSet &>(*GetIRecordSet());
    }
    int CountQuestions() const { return dynamic_cast<TCountingService &>(*Service()).Questions; }

protected:
    std::unique_ptr<TDataSetService> CreateDataSetService() override
    {
        return std::make_unique<TCountingService>(this);
    }
    void CreateRecordSet() override
    {
        auto recordSet = TDlRecordSet::Make<TBackgroundRecordSet>();
        recordSet->SetConnection(Connection()->GetIConnection());
        SetRecordSet(std::move(recordSet));
    }
};

QStringList HostCalls;

// A dataset on the recording fake whose statements run in the background; the host's cursor
// changes and stopped waits are noted in HostCalls.
class TCustomDADataSetBackground : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFake.Result("SELECT C1 FROM T", "1\n2\n3");
        SetFakeLogon(FConnection);
        FConnection.Connect();
        InitializeDataLayer(); // its start-up clears the hooks
        ChangeCursorHook() = [](int cursor) { HostCalls << Q("cursor %1").arg(cursor); };
        StopWaitHook() = [] { HostCalls << Q("stop wait"); };
        FDataSet.SetConnection(&FConnection);
        FDataSet.SQL().SetText(Q("SELECT C1 FROM T"));
        FDataSet.SetNonBlocking(true);
        HostCalls.clear();
    }

    void TearDown() override
    {
        ChangeCursorHook() = nullptr;
        StopWaitHook() = nullptr;
    }

    TFakeCli FFake;
    TUniConnection FConnection;
    TBackgroundDataSet FDataSet;
};

} // namespace

TEST_F(TCustomDADataSetBackground, ABackgroundOpenRunsOnceUntilItsEndAndAFailedFetchCloses)
{
    QList<bool> results;
    FDataSet.AfterExecute = [&](TCustomDADataSet &, bool result) { results << result; };
    const int idle = FConnection.ConnectCount();

    for (const bool success : {true, false}) {
        SCOPED_TRACE(success ? "ends well" : "fetch fails");
        HostCalls.clear();
        results.clear();
        FDataSet.Open();
        // The execution ended (its wait with it); the fetch goes on.
        EXPECT_EQ(HostCalls, (QStringList{Q("cursor -30"), Q("stop wait")}));
        EXPECT_FALSE(FDataSet.ControlsDisabled());
        EXPECT_TRUE(FDataSet.IsExecuting());
        EXPECT_TRUE(results.isEmpty());
        FDataSet.Execute(); // a running statement is not run again
        EXPECT_TRUE(FDataSet.Active());

        FDataSet.Background().Finish(success);
        EXPECT_FALSE(FDataSet.IsExecuting());
        EXPECT_EQ(results, QList<bool>{success});
        EXPECT_EQ(HostCalls, (QStringList{Q("cursor -30"), Q("stop wait"), Q("stop wait")}));
        EXPECT_EQ(FDataSet.Active(), success); // a failed fetch closes the dataset
        if (success) {
            EXPECT_EQ(FDataSet.FieldByName(Q("C1"))->AsInteger(), 1);
        }
        FDataSet.Close();
        EXPECT_EQ(FConnection.ConnectCount(), idle);
    }

    // Controls disabled by the application stay disabled.
    FDataSet.DisableControls();
    FDataSet.Open();
    FDataSet.Background().Finish(true);
    EXPECT_TRUE(FDataSet.ControlsDisabled());
    FDataSet.EnableControls();
}

TEST_F(TCustomDADataSetBackground, ABackgroundFetchOfEveryRowWaitsUntilTheLastRow)
{
    FDataSet.SetFetchAll(true);

    FDataSet.Open();
    EXPECT_EQ(HostCalls, (QStringList{Q("cursor -30"), Q("stop wait")})); // the execution's wait
    FDataSet.Background().Finish(true);
    // The fetch's wait ends with the last row, not with the first block.
    EXPECT_EQ(HostCalls, (QStringList{Q("cursor -30"), Q("stop wait"), Q("stop wait")}));
    EXPECT_EQ(FDataSet.RecordCount(), 3);
}

// Rows fetched all at once are counted as they come; a fetch of all of them in the background
// still asks for the server's count.
TEST_F(TCustomDADataSetBackground, AFetchOfEveryRowAsksForTheServersCountOnlyInTheBackground)
{
    FDataSet.Options().QueryRecCount = true;
    FDataSet.SetFetchAll(true);
    for (const bool background : {true, false}) {
        SCOPED_TRACE(background ? "in the background" : "blocking");
        FDataSet.SetNonBlocking(background);
        FDataSet.Open();
        const int asked = FDataSet.CountQuestions();
        FDataSet.Background().Finish(true);
        FDataSet.Close();
        FDataSet.Open();
        FDataSet.Background().Finish(true);
        FDataSet.Close();
        EXPECT_EQ(FDataSet.CountQuestions() - asked, background ? 1 : 0);
    }
}

// An open of a prepared statement executes it: BeforeExecute comes every time, also when
// AutoPrepare keeps the statement prepared from one open to the next.
TEST(TCustomDADataSetRunning, EveryOpenOfAPreparedStatementComesWithBeforeExecute)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T", "1\n2");
    TUniConnection connection;
    SetFakeLogon(connection);
    for (const bool autoPrepare : {true, false}) {
        SCOPED_TRACE(autoPrepare ? "AutoPrepare" : "Prepare");
        TCustomDADataSet dataSet;
        dataSet.SetConnection(&connection);
        dataSet.SQL().SetText(Q("SELECT C1 FROM T"));
        dataSet.Options().SetAutoPrepare(autoPrepare);
        int executions = 0;
        dataSet.BeforeExecute = [&](TCustomDADataSet &) { ++executions; };
        if (!autoPrepare)
            dataSet.Prepare();
        for (int open = 1; open <= 3; ++open) {
            dataSet.Open();
            dataSet.Close();
            EXPECT_EQ(executions, open);
        }
        EXPECT_TRUE(dataSet.Prepared());
    }
}

// Asking an open dataset for its field definitions neither runs its statement's execution steps
// again nor keeps the connection.
TEST(TCustomDADataSetRunning, FieldDefinitionsOfAnOpenDataSetRunNothingAgain)
{
    TFakeDataSet f(Q("SELECT C1 FROM T"));
    f.fake.Result("SELECT C1 FROM T", "1\n2");
    int executions = 0;
    f.dataSet.BeforeExecute = [&](TCustomDADataSet &) { ++executions; };
    f.dataSet.Prepare();
    f.dataSet.Open();
    f.dataSet.Next();
    const int connects = f.connection.ConnectCount();
    f.dataSet.UpdateFieldDefs();
    EXPECT_EQ(executions, 1);
    EXPECT_EQ(f.connection.ConnectCount(), connects);
    EXPECT_TRUE(f.dataSet.Active());
    EXPECT_EQ(f.dataSet.FieldByName(Q("C1"))->AsInteger(), 2);
}

namespace {

// Notes the property changes the dataset announces.
class TPropertyWatchedDataSet : public TCustomDADataSet
{
public:
    int PropertyChanges = 0;

protected:
    void HandleDataEvent(TDataEvent event, std::intptr_t info) override
    {
        PropertyChanges += event == dePropertyChange;
        TCustomDADataSet::HandleDataEvent(event, info);
    }
};

} // namespace

TEST(TCustomDADataSetRunning, ANewConnectionIsAnnouncedAsAPropertyChange)
{
    TUniConnection first;
    TUniConnection second;
    TPropertyWatchedDataSet dataSet;
    dataSet.SetConnection(&first);
    EXPECT_EQ(dataSet.PropertyChanges, 1);
    dataSet.SetConnection(&first); // the same one: nothing changes
    EXPECT_EQ(dataSet.PropertyChanges, 1);
    dataSet.SetConnection(&second);
    dataSet.SetConnection(nullptr);
    EXPECT_EQ(dataSet.PropertyChanges, 3);
}

namespace {

// Counts the times the dataset told its links to read the whole window again.
class TWindowLink : public TDataLink
{
public:
    int Changes = 0;

protected:
    void DataSetChanged() override { ++Changes; }
    void DataSetScrolled(int) override {}
};

} // namespace

TEST(TCustomDADataSetRunning, AFetchCancelledByBeforeFetchReadsTheWindowAgainOnce)
{
    TFakeDataSet f(Q("SELECT C1 FROM T"));
    f.fake.Result("SELECT C1 FROM T", "1\n2\n3");
    TCustomDADataSet &dataSet = f.dataSet;
    dataSet.SetFetchRows(1);
    int fetches = 0;
    dataSet.BeforeFetch = [&](TCustomDADataSet &, bool &cancel) { cancel = ++fetches == 2; };
    int scrolls = 0;
    dataSet.AfterScroll = [&](TDataSet &) { ++scrolls; };
    TDataSource source(&dataSet);
    TWindowLink link;
    link.SetDataSource(&source);
    dataSet.Open();
    const int opened = link.Changes;
    const int scrolled = scrolls;

    dataSet.Next(); // the second fetch is cancelled: no more rows come
    EXPECT_EQ(link.Changes, opened + 1);
    EXPECT_EQ(scrolls, scrolled + 1);
    EXPECT_EQ(dataSet.FieldByName(Q("C1"))->AsInteger(), 1);
    dataSet.Next();
    EXPECT_TRUE(dataSet.Eof());
    EXPECT_EQ(link.Changes, opened + 1); // once only
    EXPECT_EQ(scrolls, scrolled + 2);
    EXPECT_EQ(dataSet.RecordCount(), 1);
}

namespace {

QStringList OpenSteps;

// Notes the parameters a detail of an inactive master hands to its service.
class TDetailParamsService : public TDADataSetService
{
public:
    using TDADataSetService::TDADataSetService;
    void SetDetailParams(TDAParams &params) override
    {
        OpenSteps << Q("detail params %1").arg(params.Items(0)->Name);
    }
};

// Notes the steps of an open around the execution.
class TOpenStepsDataSet : public TCustomDADataSet
{
protected:
    std::unique_ptr<TDataSetService> CreateDataSetService() override
    {
        return std::make_unique<TDetailParamsService>(this);
    }
    void BeforeOpenCursor(bool) override { OpenSteps << Q("before open"); }
    void AfterOpenCursor(bool) override { OpenSteps << Q("after open"); }
};

} // namespace

TEST(TCustomDADataSetRunning, AnOpenOfADetailWhoseMasterIsClosedHandsItsParametersToTheService)
{
    TFakeCli fake;
    fake.Result("SELECT C1 FROM T\nWHERE C1 = ? ", "1\n2");
    TUniConnection connection;
    SetFakeLogon(connection);
    TCustomDADataSet master;
    TDataSource source(&master);
    TOpenStepsDataSet detail;
    detail.SetConnection(&connection);
    detail.SQL().SetText(Q("SELECT C1 FROM T"));
    detail.SetMasterSource(&source);
    detail.SetMasterFields(Q("ID"));
    detail.SetDetailFields(Q("C1"));
    detail.BeforeExecute = [](TCustomDADataSet &) { OpenSteps << Q("execute"); };
    OpenSteps.clear();
    detail.Open();
    EXPECT_EQ(OpenSteps,
              (QStringList{Q("before open"), Q("detail params ID"), Q("execute"), Q("after open")}));
    // Without the link fields nothing goes to the service.
    detail.Close();
    detail.SetMasterFields(QString());
    OpenSteps.clear();
    fake.Result("SELECT C1 FROM T", "1");
    detail.Open();
    EXPECT_EQ(OpenSteps, (QStringList{Q("before open"), Q("execute"), Q("after open")}));
}

namespace {

class TCustomDADataSetRunningRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        SetRigLogon(FConnection, logon);
        FConnection.Connect();
        FBaseCount = FConnection.ConnectCount();
    }

    std::unique_ptr<TCustomDADataSet> NewDataSet(const QString &sql)
    {
        auto dataSet = std::make_unique<TCustomDADataSet>();
        dataSet->SetConnection(&FConnection);
        dataSet->SQL().SetText(sql);
        return dataSet;
    }

    TUniConnection FConnection;
    int FBaseCount = 0;
};

} // namespace

TEST_F(TCustomDADataSetRunningRigTest, AnOpenedStatementReportsItsEndOnceAfterTheFetch)
{
    auto dataSet = NewDataSet(Q("SELECT 1 AS N UNION ALL SELECT 2"));
    int fetchedAtEnd = -1;
    QList<bool> results;
    dataSet->AfterExecute = [&](TCustomDADataSet &sender, bool result) {
        results << result;
        fetchedAtEnd = sender.RecordSet()->GetRecordCount();
    };
    dataSet->Open();
    EXPECT_EQ(results, QList<bool>{true});
    EXPECT_EQ(fetchedAtEnd, 2);
    EXPECT_EQ(dataSet->GetRowsAffected(), -1); // the CLI command counts no rows of a query
    dataSet->Close();

    results.clear();
    auto broken = NewDataSet(Q("SELECT N FROM no_such_table_of_the_rig"));
    broken->AfterExecute = dataSet->AfterExecute;
    EXPECT_THROW(broken->Open(), Exception);
    EXPECT_EQ(results, QList<bool>{false});
    EXPECT_EQ(FConnection.ConnectCount(), FBaseCount);
}

TEST_F(TCustomDADataSetRunningRigTest, TheDataSetsOwnRulesTypeItsColumns)
{
    auto dataSet = NewDataSet(
        Q("SELECT CAST('42' AS VARCHAR(10)) AS n, CAST('x' AS CHAR(1)) AS c"));
    TDAMapRule rule;
    rule.FieldName = Q("N");
    rule.FieldType = ftInteger;
    dataSet->DataTypeMap().Add(rule);
    dataSet->Open();
    EXPECT_EQ(dataSet->FieldByName(Q("N"))->DataType(), ftInteger);
    EXPECT_EQ(dataSet->FieldByName(Q("N"))->AsInteger(), 42);
    EXPECT_NE(dataSet->FieldByName(Q("C"))->DataType(), ftInteger);
    // The connection's rules see none of them.
    EXPECT_EQ(FConnection.GetIConnection()->DataTypeMap().Count(), 0);

    // A new rule closes the dataset; the next open takes it.
    rule.FieldName = Q("C");
    rule.FieldType = ftWideString;
    dataSet->DataTypeMap().Add(rule);
    EXPECT_FALSE(dataSet->Active());

    TCustomDADataSet copy;
    dataSet->AssignTo(copy);
    copy.Open();
    EXPECT_EQ(copy.FieldByName(Q("N"))->DataType(), ftInteger);
    EXPECT_EQ(copy.FieldByName(Q("C"))->DataType(), ftWideString);
}
