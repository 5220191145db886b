// The updater's batches on the recording fake: while the cache is applied the statements of
// UpdateBatchSize records go to the server as one, with the markers of each statement named
// after its place in the batch; and an update statement kept prepared from record to record.
#include "data/access/components/UDADataSetUpdater.h"

#include "CliTestSupport.h"
#include "ErrorMessage.h"
#include "Utf8Text.h"
#include "data/access/components/UDADataSetService.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "platform/dataset/UFields.h"

#include <gtest/gtest.h>
#include <utility>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// One run of a batch as the dataset's BeforeUpdateExecute sees it: "name=value" per marker.
using TBatchRun = QStringList;

class TUpdateBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FFake.Result("SELECT T.C1 FROM T", "1\n2");
        SetFakeLogon(FConnection);
        FConnection.Connect();
        FQuery.SetConnection(&FConnection);
        FQuery.SQL().SetText(Q("SELECT T.C1 FROM T"));
        FQuery.SetKeyFields(Q("C1"));
        FQuery.Options().SetSetFieldsReadOnly(false);
        FQuery.BeforeUpdateExecute = [this](TDataSet &, TStatementTypes types,
                                            TDAParams &params) {
            if (!(types & StatementTypeBit(stBatchUpdate)))
                return;
            TBatchRun run;
            for (int i = 0; i < params.Count(); ++i)
                run << params.Items(i)->Name + u'=' + params.Items(i)->AsString();
            FBatches << run;
        };
    }

    // The base updater batches; the CLI providers' updaters send statement by statement.
    void Open(bool cached, bool batching, int batchSize)
    {
        FQuery.Close();
        FQuery.SetCachedUpdates(cached);
        FQuery.Open();
        if (batching)
            ServiceOf(FQuery)->ReplaceUpdater(
                std::make_unique<TDADataSetUpdater>(ServiceOf(FQuery)));
        FQuery.Options().UpdateBatchSize = batchSize;
    }

    void Insert(int count)
    {
        for (int i = 0; i < count; ++i) {
            FQuery.Append();
            FQuery.FieldByName(Q("C1"))->SetAsInteger(10 + i);
            FQuery.Post();
        }
    }

    // The texts of the calls of a function that takes a statement, whose lines the log splits.
    QStringList Texts(const QString &function) const
    {
        QStringList texts;
        const QStringList calls = FFake.Log().join(u'\n').split(function + u'(');
        for (const QString &call : calls.mid(1)) {
            const QString text = call.mid(call.indexOf(u'"') + 1);
            texts << text.left(text.indexOf(Q("\")")));
        }
        return texts;
    }

    // The statements sent for execution, with the number of INSERTs each holds.
    QList<int> StatementsSent() const
    {
        QList<int> counts;
        for (const QString &text : Texts(Q("SQLExecDirectW")))
            counts << int(text.count(Q("INSERT INTO T")));
        return counts;
    }

    TFakeCli FFake;
    TUniConnection FConnection;
    TUniQuery FQuery;
    QList<TBatchRun> FBatches;
};

} // namespace

TEST_F(TUpdateBatchTest, FiveCachedInsertsGoAsABatchOfThreeAndOneOfTwo)
{
    Open(true, true, 3);
    Insert(5);
    FFake.ClearLog();
    FQuery.ApplyUpdates();
    EXPECT_EQ(StatementsSent(), (QList<int>{3, 2}));
    // The generator names the markers after the statement's place in the batch.
    ASSERT_EQ(FBatches.size(), 2);
    EXPECT_EQ(FBatches[0], (TBatchRun{Q("P_0_C1=10"), Q("P_1_C1=11"), Q("P_2_C1=12")}));
    EXPECT_EQ(FBatches[1], (TBatchRun{Q("P_0_C1=13"), Q("P_1_C1=14")}));
    EXPECT_EQ(FFake.Sent(0, 1), Q("13"));
    EXPECT_EQ(FFake.Sent(0, 2), Q("14"));
    EXPECT_FALSE(FFake.Sent(0, 3).has_value());
    FQuery.CommitUpdates();
    EXPECT_FALSE(FQuery.UpdatesPending());
}

TEST_F(TUpdateBatchTest, TheUsersStatementTakesTheNamesOfItsPlaceInTheBatch)
{
    FQuery.SQLInsert().SetText(Q("INSERT INTO T (C1) VALUES (:C1 + :C1)"));
    Open(true, true, 2);
    Insert(2);
    FFake.ClearLog();
    FQuery.ApplyUpdates();
    ASSERT_EQ(FBatches.size(), 1);
    EXPECT_EQ(FBatches[0], (TBatchRun{Q("P_0_C1=10"), Q("P_0_C1=10"), Q("P_1_C1=11"),
                                      Q("P_1_C1=11")}));
    const QStringList sent = Texts(Q("SQLExecDirectW"));
    ASSERT_EQ(sent.size(), 1);
    // The statements are sent one a line; the SQL text keeps lines, not their ends.
    EXPECT_EQ(sent[0], Q("INSERT INTO T (C1) VALUES (? + ?);\nINSERT INTO T (C1) VALUES (? + ?);"));
    EXPECT_EQ(FFake.Sent(0, 4), Q("11"));
}

TEST_F(TUpdateBatchTest, AFailedBatchIsCollectedAfreshOnTheNextApply)
{
    Open(true, true, 3);
    Insert(4);
    FFake.ClearLog();
    FFake.Script("SQLExecDirectW", 1, SQL_ERROR, "23505", -803, "duplicate key");
    EXPECT_THROW(FQuery.ApplyUpdates(), Exception);
    EXPECT_TRUE(FQuery.UpdatesPending());

    // Nothing of the failed batch is sent twice.
    FFake.Reset();
    FBatches.clear();
    FQuery.ApplyUpdates();
    EXPECT_EQ(StatementsSent(), (QList<int>{3, 1}));
    ASSERT_EQ(FBatches.size(), 2);
    EXPECT_EQ(FBatches[0].size(), 3);
    EXPECT_EQ(FBatches[1], TBatchRun{Q("P_0_C1=13")});
}

TEST_F(TUpdateBatchTest, ARecordThatFailsBeforeTheBatchRunsLeavesNothingBehindInIt)
{
    FQuery.SQLUpdate().SetText(Q("UPDATE T SET C1 = :C1 WHERE C1 = :NOSUCH"));
    Open(true, true, 3);
    Insert(1);
    FQuery.First();
    FQuery.Edit();
    FQuery.FieldByName(Q("C1"))->SetAsInteger(7);
    FQuery.Post();
    FFake.ClearLog();
    // Without a BeforeUpdateExecute handler a parameter without a field fails at once.
    auto recordBatches = std::exchange(FQuery.BeforeUpdateExecute, nullptr);
    EXPECT_EQ(MessageOf([&] { FQuery.ApplyUpdates(); }),
              Q("Not found field corresponding parameter NOSUCH"));
    EXPECT_TRUE(StatementsSent().isEmpty());

    // Applied again, the insert collected before the failure is sent once.
    FQuery.BeforeUpdateExecute = recordBatches;
    FQuery.SQLUpdate().SetText(Q("UPDATE T SET C1 = :C1 WHERE C1 = :OLD_C1"));
    FQuery.ApplyUpdates();
    ASSERT_EQ(FBatches.size(), 1);
    EXPECT_EQ(FBatches[0], (TBatchRun{Q("P_0_C1=10"), Q("P_1_C1=7"), Q("P_1_OLD_C1=1")}));
    EXPECT_EQ(StatementsSent(), QList<int>{1});
}

TEST_F(TUpdateBatchTest, NoBatchWithoutCacheOrWithTheCliUpdater)
{
    // The DB2 updater sends each record's statement by itself.
    FFake.RowCount(1);
    Open(true, false, 3);
    Insert(2);
    FFake.ClearLog();
    FQuery.ApplyUpdates();
    EXPECT_EQ(StatementsSent(), (QList<int>{1, 1}));

    // Posted without a cache, a record is written at once.
    Open(false, true, 3);
    FFake.ClearLog();
    Insert(2);
    EXPECT_EQ(StatementsSent(), (QList<int>{1, 1}));
    EXPECT_TRUE(FBatches.isEmpty());
}

TEST_F(TUpdateBatchTest, PrepareUpdateSQLKeepsTheStatementPreparedFromRecordToRecord)
{
    for (const bool prepare : {false, true}) {
        SCOPED_TRACE(prepare);
        FQuery.Close();
        FQuery.Options().PrepareUpdateSQL = prepare;
        FFake.RowCount(1);
        FQuery.Open();
        FFake.ClearLog();
        for (FQuery.First(); !FQuery.Eof(); FQuery.Next()) {
            FQuery.Edit();
            FQuery.FieldByName(Q("C1"))->SetAsInteger(FQuery.FieldByName(Q("C1"))->AsInteger()
                                                      + 100);
            FQuery.Post();
        }
        EXPECT_EQ(Texts(Q("SQLPrepareW")).filter(Q("UPDATE T")).size(), prepare ? 1 : 0);
        EXPECT_EQ(Texts(Q("SQLExecDirectW")).filter(Q("UPDATE T")).size(), prepare ? 0 : 2);
        EXPECT_EQ(FFake.Calls(Q("SQLExecute")).size(), prepare ? 2 : 0);
        EXPECT_EQ(FFake.Sent(0, 1), Q("102"));
    }
}
