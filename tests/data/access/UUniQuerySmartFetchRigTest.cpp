// A universal query in smart-fetch mode on the PostgreSQL rig: it opens with the key values
// only and reads the other values block by block as the records are visited, with the
// statements of its own SQL generator or the key statement the user gives. The tests skip when
// the rig's environment is absent.
#include "data/access/universal/UUniQuery.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/components/UDADataSetOptions.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/access/universal/UUniConnection.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "platform/dataset/UDataSource.h"
#include "platform/dataset/UFields.h"

#include <QCoreApplication>
#include <QScopeGuard>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class TUniQuerySmartFetchRigTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TRigLogon logon;
        if (!RigLogon(logon))
            GTEST_SKIP() << "the database rig is not running (tests/rig/postgres.sh)";
        FConnection = std::make_unique<TUniConnection>();
        SetRigLogon(*FConnection, logon);
        FConnection->Connect();
        FTable = Q("rig_unisf_%1").arg(QCoreApplication::applicationPid());
        Run(Q("DROP TABLE IF EXISTS %1"));
        Run(Q("CREATE TABLE %1 (id INTEGER PRIMARY KEY, name VARCHAR(20))"));
        Run(Q("INSERT INTO %1 SELECT g, 'name ' || g FROM generate_series(1, 23) g"));
    }

    void TearDown() override
    {
        if (FConnection)
            Run(Q("DROP TABLE IF EXISTS %1"));
    }

    void Run(const QString &text)
    {
        FConnection->GetIConnection()->ExecuteSQL(text.arg(FTable));
    }

    std::unique_ptr<TUniQuery> SmartQuery()
    {
        auto query = std::make_unique<TUniQuery>();
        query->SetConnection(FConnection.get());
        query->SQL().SetText(Q("SELECT id, name FROM %1 ORDER BY id").arg(FTable));
        query->SetFetchRows(5);
        query->SetKeyFields(Q("ID"));
        query->SmartFetch().SetEnabled(true);
        return query;
    }

    // Every record's name, in the order the query shows them.
    static QStringList Names(TUniQuery &query)
    {
        QStringList names;
        for (query.First(); !query.Eof(); query.Next())
            names << query.FieldByName(Q("NAME"))->AsString();
        return names;
    }

    static QStringList Expected(int count)
    {
        QStringList names;
        for (int i = 1; i <= count; ++i)
            names << Q("name %1").arg(i);
        return names;
    }

    std::unique_ptr<TUniConnection> FConnection;
    QString FTable;
};

} // namespace

TEST_F(TUniQuerySmartFetchRigTest, RecordsOpenWithTheirKeysAndShowTheirValues)
{
    auto query = SmartQuery();
    query->Open();
    auto *recordSet = dynamic_cast<TDlRecordSet *>(query->RecordSet());
    ASSERT_NE(recordSet, nullptr);
    EXPECT_EQ(recordSet->SmartFetchState(), sfDataByKey);
    EXPECT_EQ(query->RecordCount(), 23);
    EXPECT_EQ(Names(*query), Expected(23));
    query->Close();
    EXPECT_EQ(recordSet->SmartFetchState(), sfMetaInfo);

    query->SmartFetch().SetEnabled(false);
    query->Open();
    EXPECT_EQ(recordSet->SmartFetchState(), sfNone);
    EXPECT_EQ(Names(*query), Expected(23));
}

TEST_F(TUniQuerySmartFetchRigTest, TheUsersKeyStatementChoosesTheRecords)
{
    auto query = SmartQuery();
    query->SmartFetch().SQLGetKeyValues
        << Q("SELECT id FROM %1").arg(FTable) << Q("WHERE id <= 7 ORDER BY id");
    query->Open();
    EXPECT_EQ(query->RecordCount(), 7);
    EXPECT_EQ(Names(*query), Expected(7));
}

// Smart fetch knows the table it updates as a plain query does: with SetFieldsReadOnly its
// fields can be edited, and an edit reaches the server, posted at once or cached and applied,
// also when the dataset's own statement, which lists only the keys, chooses the records.
TEST_F(TUniQuerySmartFetchRigTest, EditsReachTheServer)
{
    const struct
    {
        bool setFieldsReadOnly;
        bool cached;
        bool ownKeyStatement;
    } cases[] = {{true, false, false}, {true, true, false}, {false, false, false},
                 {false, true, false}, {true, false, true},  {false, false, true},
                 {false, true, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << "SetFieldsReadOnly " << c.setFieldsReadOnly
                                        << ", cached " << c.cached << ", own key statement "
                                        << c.ownKeyStatement);
        auto query = SmartQuery();
        if (c.ownKeyStatement)
            query->SmartFetch().SQLGetKeyValues << Q("SELECT id FROM %1 ORDER BY id").arg(FTable);
        query->Options().SetSetFieldsReadOnly(c.setFieldsReadOnly);
        query->SetCachedUpdates(c.cached);
        query->Open();
        ASSERT_TRUE(query->GetCanModify());
        EXPECT_FALSE(query->FieldByName(Q("NAME"))->ReadOnly);
        const QString name =
            Q("edited %1%2%3").arg(c.setFieldsReadOnly).arg(c.cached).arg(c.ownKeyStatement);
        query->Edit();
        query->FieldByName(Q("NAME"))->SetAsString(name);
        query->Post();
        if (c.cached) {
            query->ApplyUpdates();
            query->CommitUpdates();
        }
        auto row = OpenAsText(*FConnection->GetIConnection(),
                              Q("SELECT name FROM %1 WHERE id = 1").arg(FTable));
        EXPECT_EQ(FieldText(*row, 0, 0), name);
    }
}

// Every kind of key finds its records when the values are read by key: text held in the record,
// in the string heap or as a large text, bytes, and a key the server keeps encrypted (without a
// header, so that a value always gives the same cipher text).
TEST_F(TUniQuerySmartFetchRigTest, EveryKindOfKeyFindsItsRecords)
{
    const struct
    {
        const char *column;
        bool encrypted;
        std::uint16_t keyType; // how the record holds the key
    } cases[] = {{"VARCHAR(20)", false, dtWideString},   {"VARCHAR(200)", false, dtExtWideString},
                 {"VARCHAR(2000)", false, dtWideMemo},   {"VARBINARY(200)", false, dtBlob},
                 {"VARCHAR(20)", true, dtWideString},    {"VARCHAR(200)", true, dtExtWideString}};
    const QString table = FTable + Q("_keys");
    const auto run = [&](const QString &text) { FConnection->GetIConnection()->ExecuteSQL(text); };
    const auto drop = qScopeGuard([&] { run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    TDlEncryptor encryptor;
    encryptor.DataHeader = ehNone;
    encryptor.SetPassword(Q("smart fetch keys"));
    const auto stored = [&](const QString &key, bool encrypted) {
        if (!encrypted)
            return key;
        Variant result;
        qsizetype length = key.size() * 2;
        encryptor.EncryptValue(key.utf16(), dtWideString, result, length);
        return result.AsString();
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.column << (c.encrypted ? ", encrypted" : ""));
        run(Q("DROP TABLE IF EXISTS %1").arg(table));
        run(Q("CREATE TABLE %1 (k %2 PRIMARY KEY, name VARCHAR(20))").arg(table, Q(c.column)));
        for (int i = 1; i <= 3; ++i)
            run(Q("INSERT INTO %1 VALUES ('%2', 'name %3')")
                    .arg(table, stored(Q("key%1").arg(i), c.encrypted))
                    .arg(i));
        TUniQuery query;
        query.SetConnection(FConnection.get());
        query.SQL().SetText(Q("SELECT k, name FROM %1 ORDER BY name").arg(table));
        query.SetKeyFields(Q("K"));
        query.SmartFetch().SetEnabled(true);
        if (c.encrypted) {
            query.Encryption().SetEncryptor(&encryptor);
            query.Encryption().SetFields(Q("K"));
        }
        try {
            query.Open();
            auto *recordSet = dynamic_cast<TDlRecordSet *>(query.RecordSet());
            ASSERT_NE(recordSet, nullptr);
            EXPECT_EQ(recordSet->FieldByName(Q("K"))->StoredDataType(), c.keyType);
            EXPECT_EQ(Names(query), Expected(3));
            query.First();
            EXPECT_EQ(query.FieldByName(Q("K"))->AsString(), Q("key1"));
        } catch (const std::exception &error) {
            ADD_FAILURE() << error.what();
        }
    }
}

// A query over eight rows of large texts, which the records hold as objects, fetched by key two
// at a time and shown by a view of four buffers, as a grid shows them.
class TSmartFetchDocsView
{
public:
    explicit TSmartFetchDocsView(TUniConnection &connection, const QString &table)
    {
        Query.SetConnection(&connection);
        Query.SQL().SetText(Q("SELECT id, doc FROM %1 ORDER BY id").arg(table));
        Query.SetFetchRows(2);
        Query.SetKeyFields(Q("ID"));
        Query.SmartFetch().SetEnabled(true);
        View.SetDataSource(&Source);
        View.SetBufferCount(4);
        Query.Open();
    }

    // The value of a row of the view, read as a grid that paints the row reads it.
    QString Doc(int row)
    {
        View.SetActiveRecord(row - 1);
        return Query.FieldByName(Q("DOC"))->AsString();
    }

    TUniQuery Query;
    TDataSource Source{&Query};
    TDataLink View;
};

// A view's buffers that show records fetched by key keep their values while the live block
// moves on and lets those records go; a record whose values only a buffer held comes again from
// the server when it is read.
TEST_F(TUniQuerySmartFetchRigTest, BuffersKeepTheValuesTheLiveBlockLetsGo)
{
    const QString table = FTable + Q("_docs");
    const auto run = [&](const QString &text) { FConnection->GetIConnection()->ExecuteSQL(text); };
    const auto drop = qScopeGuard([&] { run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    run(Q("CREATE TABLE %1 (id INTEGER PRIMARY KEY, doc VARCHAR(2000))").arg(table));
    run(Q("INSERT INTO %1 SELECT g, 'doc ' || g FROM generate_series(1, 8) g").arg(table));
    TSmartFetchDocsView docs(*FConnection, table);
    for (int row : {1, 3, 1, 2, 4, 1, 2, 3, 4})
        EXPECT_EQ(docs.Doc(row), Q("doc %1").arg(row)) << "row " << row;
    QStringList all;
    for (docs.Query.First(); !docs.Query.Eof(); docs.Query.Next())
        all << docs.Query.FieldByName(Q("DOC"))->AsString();
    EXPECT_EQ(all.size(), 8);
    EXPECT_EQ(all.value(7), Q("doc 8"));
    docs.Query.Close();

    // A record that left the live block while the view shows it can be deleted, and its values
    // go once. Row 1 leaves the block when row 3 is read.
    TSmartFetchDocsView again(*FConnection, table);
    EXPECT_EQ(again.Doc(1), Q("doc 1"));
    EXPECT_EQ(again.Doc(3), Q("doc 3"));
    again.View.SetActiveRecord(0);
    again.Query.Delete();
    EXPECT_EQ(again.Query.RecordCount(), 7);
    EXPECT_EQ(again.Doc(1), Q("doc 2"));
    EXPECT_EQ(again.Doc(2), Q("doc 3"));
}

// Every block fetched by key brings the rows of its own keys, however the records hold the
// other values: in the record, in the string heap or as a large text. Walked forward and
// backward, each record shows its own key and value, and no record is lost on the way.
TEST_F(TUniQuerySmartFetchRigTest, EveryBlockFetchedByKeyShowsItsOwnRows)
{
    const struct
    {
        const char *column;
        std::uint16_t docType; // how the record holds the value
    } columns[] = {{"VARCHAR(20)", dtWideString},
                   {"VARCHAR(200)", dtExtWideString},
                   {"VARCHAR(2000)", dtWideMemo}};
    const struct
    {
        bool liveBlock;
        int fetchRows;
    } fetches[] = {{true, 2}, {false, 2}, {true, 3}, {false, 3}};
    constexpr int Rows = 8;
    const QString table = FTable + Q("_walk");
    const auto run = [&](const QString &text) { FConnection->GetIConnection()->ExecuteSQL(text); };
    const auto drop = qScopeGuard([&] { run(Q("DROP TABLE IF EXISTS %1").arg(table)); });
    for (const auto &column : columns) {
        run(Q("DROP TABLE IF EXISTS %1").arg(table));
        run(Q("CREATE TABLE %1 (id INTEGER PRIMARY KEY, doc %2)").arg(table, Q(column.column)));
        run(Q("INSERT INTO %1 SELECT g, 'doc ' || g FROM generate_series(1, %2) g")
                .arg(table)
                .arg(Rows));
        for (const auto &fetch : fetches) {
            for (const bool backward : {false, true}) {
                SCOPED_TRACE(testing::Message()
                             << column.column << ", LiveBlock " << fetch.liveBlock
                             << ", FetchRows " << fetch.fetchRows
                             << (backward ? ", backward" : ", forward"));
                TUniQuery query;
                query.SetConnection(FConnection.get());
                query.SQL().SetText(Q("SELECT id, doc FROM %1 ORDER BY id").arg(table));
                query.SetFetchRows(fetch.fetchRows);
                query.SetKeyFields(Q("ID"));
                query.SmartFetch().SetEnabled(true);
                query.SmartFetch().SetLiveBlock(fetch.liveBlock);
                query.Open();
                auto *recordSet = dynamic_cast<TDlRecordSet *>(query.RecordSet());
                ASSERT_NE(recordSet, nullptr);
                EXPECT_EQ(recordSet->FieldByName(Q("DOC"))->StoredDataType(), column.docType);
                const int step = backward ? -1 : 1;
                int row = backward ? Rows : 1;
                if (backward)
                    query.Last();
                else
                    query.First();
                for (; !(backward ? query.Bof() : query.Eof()); query.MoveBy(step), row += step) {
                    EXPECT_EQ(query.FieldByName(Q("ID"))->AsInteger(), row);
                    EXPECT_EQ(query.FieldByName(Q("DOC"))->AsString(), Q("doc %1").arg(row))
                        << "row " << row;
                }
                EXPECT_EQ(row, backward ? 0 : Rows + 1);
                EXPECT_EQ(query.RecordCount(), Rows);
            }
        }
    }
}

// A fetch by key that BeforeFetch cancels brings nothing and takes nothing away: the records
// stay key-only and all are there, whether or not a block was fetched by key before, and the
// values come once fetches are let through again.
TEST_F(TUniQuerySmartFetchRigTest, ACancelledFetchByKeyKeepsEveryRecord)
{
    for (const bool fetchedBefore : {false, true}) {
        SCOPED_TRACE(fetchedBefore ? "a block fetched before" : "first fetch by key");
        auto query = SmartQuery();
        query->Open();
        query->First();
        if (fetchedBefore)
            EXPECT_EQ(query->FieldByName(Q("NAME"))->AsString(), Q("name 1"));
        int cancelled = 0;
        query->BeforeFetch = [&](TCustomDADataSet &, bool &cancel) {
            cancel = true;
            ++cancelled;
        };
        query->MoveBy(14);
        EXPECT_EQ(query->FieldByName(Q("ID"))->AsInteger(), 15);
        EXPECT_TRUE(query->FieldByName(Q("NAME"))->IsNull());
        EXPECT_GT(cancelled, 0);
        EXPECT_EQ(query->RecordCount(), 23);
        query->BeforeFetch = nullptr;
        EXPECT_EQ(Names(*query), Expected(23));
        EXPECT_EQ(query->RecordCount(), 23);
    }
}
