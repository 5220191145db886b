// The universal SQL command's parameters: collected from the text before any connection, and
// described to the driver in the provider's types.
#include "data/access/universal/UUniSQL.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/provider/UDlCommand.h"
#include "data/access/universal/UUniQuery.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

QStringList ParamNames(TDAParams &params)
{
    QStringList names;
    for (int i = 0; i < params.Count(); ++i)
        names << params.Items(i)->Name;
    return names;
}

} // namespace

// The table holds the scanner's edge cases. A repeated :a counts once; markers inside a literal or
// either kind of comment are skipped, and so are the cast a::text and a colon followed by a blank.
// A quoted name comes without its quotes, and :select is expected as SELECT although :a and :id
// keep their case.
TEST(TUniSQLParams, WithoutConnectionTheTextGivesOneParameterPerName)
{
    const struct
    {
        const char *Text;
        QStringList Names;
    } cases[] = {
        {"INSERT INTO t VALUES (:a, :b, :a)", {Q("a"), Q("b")}},
        {"UPDATE t SET s = ':x' WHERE id = :id -- :c\n/* :d */", {Q("id")}},
        {"SELECT a::text, :\"Quoted Name\", :@v, : blank FROM t", {Q("Quoted Name"), Q("@v")}},
        {"SELECT :1, :select FROM t", {Q("1"), Q("SELECT")}},
        {"VALUES 1", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Text);
        // A new command for each case, so no parameter can be left over from the text before.
        TUniSQL sql;
        sql.SetSQL(Q(c.Text));
        EXPECT_EQ(ParamNames(sql.Params()), c.Names);
    }
}

TEST(TUniSQLParams, ValuesGivenBeforeTheConnectionAreKept)
{
    TUniQuery query;
    query.SQL().SetText(Q("UPDATE t SET a = :a WHERE id = :id"));
    query.ParamByName(Q("id"))->SetAsInteger(7);
    // The second text inserts :b before :id, which moves id from index 1 to index 2. Its value 7
    // must follow the name and not the position.
    query.SQL().SetText(Q("UPDATE t SET a = :a, b = :b WHERE id = :id"));
    EXPECT_EQ(ParamNames(query.Params()), (QStringList{Q("a"), Q("b"), Q("id")}));
    EXPECT_EQ(query.ParamByName(Q("id"))->GetAsInteger(), 7);

    // Connect is not called here. Assigning the connection is enough to give the query a provider
    // command, and the value set earlier has to survive that step too.
    auto connection = NewUnicodeConnection(TRigLogon{});
    query.SetConnection(connection.get());
    EXPECT_EQ(query.ParamByName(Q("id"))->GetAsInteger(), 7);
    ASSERT_NE(query.ProviderCommand(), nullptr);
    EXPECT_EQ(query.ProviderCommand()->Params().Count(), 3);

    TUniSQL unchecked;
    // The switch comes before SetSQL because setting the text is what collects the parameters.
    unchecked.SetParamCheck(false);
    unchecked.SetSQL(Q("DELETE FROM t WHERE x = :x"));
    EXPECT_EQ(unchecked.ParamCount(), 0);
}

TEST(TUniSQLParams, FixedLengthTextsGoAsTheProvidersFixedTypes)
{
    TFakeCli fake;
    auto connection = NewUnicodeConnection(TRigLogon{QString(), Q("SAMPLE"), Q("u"), Q("p"), 0});
    connection->Connect();
    TUniSQL sql;
    sql.SetConnection(connection.get());
    sql.SetSQL(Q("UPDATE T SET A = :a, B = :b WHERE C = :c"));
    // a and b get an explicit type before their value. c gets only a string, so the last check
    // shows the type used when none was chosen.
    sql.ParamByName(Q("a"))->SetDataType(ftFixedChar);
    sql.ParamByName(Q("a"))->SetAsString(Q("x"));
    sql.ParamByName(Q("b"))->SetDataType(ftFixedWideChar);
    sql.ParamByName(Q("b"))->SetAsString(Q("y"));
    sql.ParamByName(Q("c"))->SetAsString(Q("z"));
    sql.Execute();
    // The descriptors are read after Execute and stand in the order of the markers: a, b, c.
    const TParamDescs &descs = sql.Command()->Params();
    ASSERT_EQ(descs.Count(), 3);
    EXPECT_EQ(descs.Items(0)->GetDataType(), 5);
    EXPECT_EQ(descs.Items(1)->GetDataType(), 6);
    EXPECT_EQ(descs.Items(2)->GetDataType(), dtWideString);
}
