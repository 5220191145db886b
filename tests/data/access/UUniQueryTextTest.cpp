// Texts through the universal query on a connection without UseUnicode: narrow strings, memos
// and wide memos of every length the buffers treat apart, with and without characters beyond
// ASCII, arrive as they were given on the recording fake and on the database rig.
#include "data/access/universal/UUniQuery.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/universal/UUniConnection.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <optional>

using namespace tolvane;
using namespace tolvane::test;

namespace {

enum TBackend { bkFake, bkRig };

// Runs each test body once per backend. FFake holds a value only for bkFake, and the other methods
// test it to tell the two backends apart.
class TUniQueryTextTest : public ::testing::TestWithParam<TBackend>
{
protected:
    void SetUp() override
    {
        TRigLogon logon{QString(), Q("SAMPLE"), Q("db2inst1"), Q("secret"), 0};
        if (GetParam() == bkFake)
            FFake.emplace();
        else if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        // Created only after the skip above, so a run without the rig leaves FConnection null,
        // which TearDown relies on.
        FConnection = std::make_unique<TUniConnection>();
        SetRigLogon(*FConnection, logon);
        FConnection->SpecificOptions().SetValue(Q("UseUnicode"), Q("False"));
        FConnection->Connect();
        // The process id keeps test processes running side by side on one machine from dropping
        // each other's table.
        FTable = Q("rig_text_%1").arg(QCoreApplication::applicationPid());
        Run(Q("DROP TABLE IF EXISTS %1"));
        Run(Q("CREATE TABLE %1 (\"ID\" INTEGER, \"S\" VARCHAR(20000), \"M\" CLOB, "
              "\"W\" CLOB)"));
    }

    void TearDown() override
    {
        // TearDown runs even when SetUp has skipped, and then there is no connection to drop the
        // table through.
        if (FConnection)
            Run(Q("DROP TABLE IF EXISTS %1"));
    }

    // Puts FTable in place of %1 in the text. On the fake it does nothing, so no table is created
    // or dropped there.
    void Run(const QString &text)
    {
        if (!FFake)
            FConnection->GetIConnection()->ExecuteSQL(text.arg(FTable));
    }

    QString Value(const QString &sql)
    {
        auto recordSet = OpenAsText(*FConnection->GetIConnection(), sql);
        // The marker keeps a missing row distinct from an empty field, and field 0, 0 is read only
        // when a row exists.
        return RecordCount(*recordSet) == 0 ? Q("<no row>") : FieldText(*recordSet, 0, 0);
    }

    // Declared before FConnection so that it is destroyed after it: the fake outlives the
    // connection made on it.
    std::optional<TFakeCli> FFake;
    std::unique_ptr<TUniConnection> FConnection;
    QString FTable;
};

} // namespace

INSTANTIATE_TEST_SUITE_P(Backends, TUniQueryTextTest, ::testing::Values(bkFake, bkRig));

TEST_P(TUniQueryTextTest, NarrowStringsAndMemosArriveExact)
{
    TUniQuery insert;
    insert.SetConnection(FConnection.get());
    insert.SQL().SetText(
        Q("INSERT INTO %1 (\"ID\", \"S\", \"M\", \"W\") VALUES (:ID, :S, :M, :W)").arg(FTable));
    // Prepared once; the loop then only changes parameter values and executes again.
    insert.Prepare();
    const QStringList texts = SampleTexts();
    for (int id = 0; id < texts.size(); ++id) {
        const QString &text = texts[id];
        SCOPED_TRACE(testing::Message() << text.size() << " characters, row " << id);
        insert.ParamByName(Q("ID"))->SetAsInteger(id);
        for (const auto &[name, type] : {std::pair{"S", ftString}, std::pair{"M", ftMemo},
                                         std::pair{"W", ftWideMemo}}) {
            TDAParam &param = *insert.ParamByName(Q(name));
            param.SetDataType(type);
            param.SetAsString(text);
        }
        insert.Execute();
        if (FFake) {
            // Parameter 1 is the ID, so 2 to 4 are S, M and W in the order of the INSERT.
            for (int number = 2; number <= 4; ++number)
                EXPECT_EQ(FFake->Sent(0, number), text) << "parameter " << number;
            continue;
        }
        // The database computes length and hash itself, so what comes back is plain ASCII and a
        // fault in reading long or non-ASCII text cannot hide or imitate one in writing. The first
        // arg call fills %1 and both %2 in one pass, the second puts the row number into %3.
        for (const char *column : {"\"S\"", "\"M\"", "\"W\""})
            EXPECT_EQ(Value(Q("SELECT length(%2) || ' ' || md5(%2) FROM %1 WHERE \"ID\" = %3")
                                .arg(FTable, Q(column))
                                .arg(id)),
                      LengthAndMd5(text))
                << column;
    }
}
