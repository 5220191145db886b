// Smart fetch on the PostgreSQL rig: opening fetches the key values only, reading a record
// fetches the block around it by key, a row gone from the server leaves the record store, and a
// key result that does not match the dataset's fields is refused. The statements come from a
// small generator of the test's own. The tests skip when the rig's environment is absent.
#include "data/access/providers/UODBCRecordSet.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"
#include "data/access/provider/UDataHelper.h"
#include "data/memory/UMemData.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Wraps the dataset's statement; the rows fetched by key are chosen by an IN list of the key
// values, and each such list is kept for the test to look at.
class TTestGenerator : public TSQLGenerator
{
public:
    // The copy shares the Fetched list with its source, since the pointer is copied and not the
    // list, so key lists written by a clone show up in the fixture's generator too. FSQL is copied
    // by value and goes its own way afterwards.
    std::unique_ptr<TSQLGenerator> Clone() const override
    {
        return std::make_unique<TTestGenerator>(*this);
    }
    // The condition 1=0 is false for each row, so the server describes the columns and sends no
    // records.
    QString GenerateSmartFetchMetaInfoSQL(const QString &sql) override
    {
        return Q("SELECT * FROM (") + sql + Q(") q WHERE 1=0");
    }
    // Key names go before prefetched ones, whatever their place in the dataset, so the result's
    // columns must be matched to the fields by more than position. ORDER BY 1 sorts by the first
    // key, and the tests' indexes rely on it: index 59 is id 60.
    QString GenerateSmartFetchKeyOnlySQL(const QString &sql, const TFieldDescArray &keys,
                                         const TFieldDescArray &prefetched) override
    {
        QStringList names;
        for (const TFieldDescArray *list : {&keys, &prefetched})
            for (const TFieldDesc *field : *list)
                names << field->ActualName;
        return Q("SELECT ") + names.join(Q(", ")) + Q(" FROM (") + sql + Q(") q ORDER BY 1");
    }
    // The statement is kept for GenerateSmartFetchDataByKeySQL, which is not given it and would
    // wrap an empty one if this had not run first.
    void PrepareSmartFetchDataByKeySQL(const QString &sql, TSmartFetchInfo &) override
    {
        FSQL = sql;
    }
    // Walks forward from the first item and stops at the count or at the end of the list,
    // whichever comes first. At least one item is needed, as front and back are taken from the
    // list. Just the first key field is used and its values go in unquoted, which suits a numeric
    // key such as ID.
    QString GenerateSmartFetchDataByKeySQL(TSmartFetchInfo &info, TDlRecordSet &recordSet,
                                           TItemHeader *first, int count) override
    {
        QStringList keys;
        for (TItemHeader *item = first; item && keys.size() < count; item = item->Next)
            keys << recordSet
                        .GetFieldAsVariant(info.KeyFields.front(),
                                           TBlockManager::GetRecordPtr(item))
                        .AsString();
        // Notes the two ends of the list: 25 keys from 36 on are kept as "36-60".
        Fetched->push_back(keys.front() + u'-' + keys.back());
        return Q("SELECT * FROM (") + FSQL + Q(") q WHERE ") + info.KeyFields.front()->ActualName
             + Q(" IN (") + keys.join(Q(", ")) + Q(")");
    }

    std::shared_ptr<QStringList> Fetched = std::make_shared<QStringList>();

private:
    QString FSQL;
};

class TSmartFetchRigTest : public TSixtyRowsRigTest
{
protected:
    void SetUp() override { OpenSixtyRows(Q("sf")); }

    // The record set comes back unopened, so a test can still set properties, handlers or mapping
    // rules that must be in place before Open. The generator is passed by address; being a member
    // of the fixture, it outlives the record sets local to a test.
    std::unique_ptr<TDB2RecordSet> SmartRecordSet()
    {
        auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
        recordSet->SetConnection(FConnection.get());
        // This is the block size behind the ranges the tests expect, such as 36-60 and 10-34, each
        // 25 keys long.
        recordSet->SetProp(prFetchRows, Variant(25));
        recordSet->SetProp(prKeyFields, Variant(Q("ID")));
        recordSet->SetSQLGenerator(&FGenerator);
        recordSet->SetSmartFetchState(sfMetaInfo);
        recordSet->SetSQL(Q("SELECT id, name, n FROM ") + FTable);
        return recordSet;
    }

    // The vector is a snapshot of the linked list, so the tests take a new one after records may
    // have come or gone. While no row is missing, index i holds id i + 1.
    static std::vector<TItemHeader *> Items(TMemData &recordSet)
    {
        std::vector<TItemHeader *> items;
        for (TItemHeader *item = recordSet.FirstItem(); item; item = item->Next)
            items.push_back(item);
        return items;
    }

    // The field "NAME" as a dataset reads it: from a buffer holding a copy of the record.
    static QString NameOf(TDB2RecordSet &recordSet, TItemHeader *item)
    {
        // GetRecord copies the current record, so the move has to come first. The name returned
        // may belong to another record than the item passed in, when that item's row turns out to
        // be gone.
        recordSet.GotoItem(item);
        std::vector<char> buffer(size_t(recordSet.RecordSize()));
        recordSet.GetRecord(buffer.data());
        const Variant value =
            recordSet.GetFieldAsVariant(recordSet.FieldByName(Q("NAME")), buffer.data());
        return value.AsString();
    }

    // Checking for completeness walks the items without moving the current record.
    static int CompleteCount(TDB2RecordSet &recordSet)
    {
        int count = 0;
        for (TItemHeader *item : Items(recordSet))
            count += recordSet.IsRecordComplete(TBlockManager::GetRecordPtr(item)) ? 1 : 0;
        return count;
    }

    TTestGenerator FGenerator;
};

} // namespace

TEST_F(TSmartFetchRigTest, OpeningFetchesKeysAndReadingFetchesTheBlockAroundARecord)
{
    auto recordSet = SmartRecordSet();
    recordSet->Open();
    EXPECT_EQ(recordSet->SmartFetchState(), sfDataByKey);
    EXPECT_EQ(recordSet->GetRecordCount(), 60);
    EXPECT_EQ(CompleteCount(*recordSet), 0);
    EXPECT_TRUE(recordSet->FieldByName(Q("ID"))->IsKey);

    // The last record: the block reaches back from it.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(59)), Q("name 60"));
    // Fewer than 25 records follow id 60, so the block starts at 60 - 25 + 1 = 36.
    EXPECT_EQ(*FGenerator.Fetched, QStringList({Q("36-60")}));
    EXPECT_EQ(CompleteCount(*recordSet), 25);

    // A record further up: the live block before goes back to its keys.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(9)), Q("name 10"));
    // Id 10 lies outside 36-60, and enough records follow it, so the block runs forward to 10 + 25
    // - 1 = 34.
    EXPECT_EQ(FGenerator.Fetched->back(), Q("10-34"));
    EXPECT_EQ(CompleteCount(*recordSet), 25);
    EXPECT_FALSE(recordSet->IsRecordComplete(TBlockManager::GetRecordPtr(Items(*recordSet)[59])));
    // Index 33 is id 34, the last of the block just fetched, and its n is ten times the id.
    EXPECT_EQ(recordSet->GetFieldAsVariant(recordSet->FieldByName(Q("N")),
                                           TBlockManager::GetRecordPtr(Items(*recordSet)[33]))
                  .AsInteger(),
              340);

    // Ids 51 to 60 go, and reopening reads the keys anew: 50 records, with none of the earlier
    // blocks still complete.
    FConnection->ExecuteSQL(Q("DELETE FROM ") + FTable + Q(" WHERE id > 50"));
    recordSet->Reopen();
    EXPECT_EQ(recordSet->SmartFetchState(), sfDataByKey);
    EXPECT_EQ(recordSet->GetRecordCount(), 50);
    EXPECT_EQ(CompleteCount(*recordSet), 0);
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(49)), Q("name 50"));

    recordSet->Close();
    EXPECT_EQ(recordSet->SmartFetchState(), sfMetaInfo);
    // The command must hold the user's own statement again, not one of the wrapped ones, or the
    // next opening would wrap it twice.
    EXPECT_EQ(recordSet->GetCommand()->UserSQL(), Q("SELECT id, name, n FROM ") + FTable);
}

TEST_F(TSmartFetchRigTest, PrefetchedFieldsComeWithTheKeysAndAGoneRowIsThenNotFound)
{
    auto recordSet = SmartRecordSet();
    recordSet->SetProp(prPrefetchedFields, Variant(Q("N")));
    recordSet->Open();
    // N is the dataset's third column and the key result's second.
    auto *record = TBlockManager::GetRecordPtr(Items(*recordSet).at(41));
    // Index 41 is id 42, so n is 420. The Fetched list is still empty afterwards, which shows that
    // the value came with the keys.
    EXPECT_EQ(recordSet->GetFieldAsVariant(recordSet->FieldByName(Q("N")), record).AsInteger(),
              420);
    EXPECT_TRUE(FGenerator.Fetched->isEmpty());
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(41)), Q("name 42"));
    // From id 42 only 19 records remain, so the block reaches back to 36 to make up 25.
    EXPECT_EQ(*FGenerator.Fetched, QStringList({Q("36-60")}));

    // Id 3 lies outside the live block 36-60, so reading it needs a fetch, and that fetch finds no
    // row.
    FConnection->ExecuteSQL(Q("DELETE FROM ") + FTable + Q(" WHERE id = 3"));
    try {
        NameOf(*recordSet, Items(*recordSet).at(2));
        FAIL() << "read";
    } catch (const ESmartFetchError &error) {
        EXPECT_EQ(error.Message(), Q("Record is not found"));
    }
}

TEST_F(TSmartFetchRigTest, ARecordInsertedWhereTheLiveBlockStartedKeepsItsValues)
{
    auto recordSet = SmartRecordSet();
    recordSet->Open();
    // This makes 10-34 the live block, and the record deleted next is the one it starts with.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(9)), Q("name 10"));
    recordSet->GotoItem(Items(*recordSet).at(9));
    recordSet->DeleteRecord();
    {
        TDataHelper row(*recordSet);
        row.NewRecord();
        // Field numbers count from 1 in the order of the select list: 1 is id, 2 is name.
        row.SetFieldValue(1, Variant(100));
        row.SetFieldValue(2, Variant(Q("inserted")));
        row.AppendRecord();
    }
    // With id 10 gone, an id from 11 up stands at index id - 2, so index 50 is id 52. It lies
    // outside 10-34, so reading it replaces the live block, and the inserted record must not lose
    // its values in that change.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(50)), Q("name 52"));
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).back()), Q("inserted"));
}

TEST_F(TSmartFetchRigTest, ARowGoneFromTheServerLeavesTheRecordsAndItsNeighbourComes)
{
    auto recordSet = SmartRecordSet();
    int changes = 0;
    // Set before opening, so the count of 1 below also shows that opening itself raises no change.
    recordSet->OnDataChanged = [&] { ++changes; };
    recordSet->Open();
    FConnection->ExecuteSQL(Q("DELETE FROM ") + FTable + Q(" WHERE id = 5"));
    // Index 4 is id 5, whose row has just been deleted. Its item leaves the list and the read goes
    // on with id 6.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(4)), Q("name 6"));
    EXPECT_EQ(recordSet->GetRecordCount(), 59);
    EXPECT_EQ(Items(*recordSet).size(), 59u);
    EXPECT_EQ(changes, 1);
    // Read in place, a record whose row is gone cannot show another.
    FConnection->ExecuteSQL(Q("DELETE FROM ") + FTable + Q(" WHERE id = 50"));
    try {
        // With id 5 out of the list, index 48 is id 50. The caller holds a pointer to this one
        // record, so the read raises an error instead of moving on.
        recordSet->GetFieldAsVariant(recordSet->FieldByName(Q("NAME")),
                                     TBlockManager::GetRecordPtr(Items(*recordSet).at(48)));
        FAIL() << "read";
    } catch (const ESmartFetchError &error) {
        EXPECT_EQ(error.Message(), Q("Record is not found"));
    }
    // The record is dropped even though the read raised an error: 59 becomes 58.
    EXPECT_EQ(recordSet->GetRecordCount(), 58);
}

TEST_F(TSmartFetchRigTest, AKeyResultThatDoesNotMatchTheDatasetIsRefused)
{
    const struct
    {
        // The first statement has no ID column at all; the second has the right name but a text
        // type where the dataset's field is numeric.
        const char *keySQL, *message;
    } cases[] = {
        {"SELECT 1 AS other FROM %1", "Key fields not found"},
        {"SELECT CAST(id AS VARCHAR(10)) AS id FROM %1",
         "Fields of received result set do not correspond to fields of source dataset"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.keySQL);
        auto recordSet = SmartRecordSet();
        // The handler's statement takes the place of the generator's key statement. It refers to
        // the loop's case, which is valid because the record set lives no longer than one pass.
        recordSet->OnGetKeyValuesSQL = [&] { return Q(c.keySQL).arg(FTable); };
        try {
            recordSet->Open();
            FAIL() << "opened";
        } catch (const ESmartFetchError &error) {
            EXPECT_EQ(error.Message(), Q(c.message));
        }
        // A failed opening has to put the user's statement back as well.
        EXPECT_EQ(recordSet->GetCommand()->UserSQL(), Q("SELECT id, name, n FROM ") + FTable);
    }
}

TEST_F(TSmartFetchRigTest, AMappedFieldIsFetchedByKeyAndShownAsItsRuleSays)
{
    auto recordSet = SmartRecordSet();
    TDlMapRule rule;
    rule.FieldName = Q("N");
    rule.DataType = dtString;
    rule.FieldLength = 20;
    // The rule has to be in place before Open, where the field's type is settled.
    AddMapRule(recordSet->DataTypeMap(), rule);
    recordSet->Open();
    EXPECT_EQ(recordSet->FieldByName(Q("N"))->GetDataType(), dtString);
    // The rows fetched by key have the column's own type, as the dataset's field stores it.
    EXPECT_EQ(NameOf(*recordSet, Items(*recordSet).at(33)), Q("name 34"));
    // Index 33 is id 34, and its numeric 340 comes out as the text "340".
    EXPECT_EQ(recordSet->GetFieldAsVariant(recordSet->FieldByName(Q("N")),
                                           TBlockManager::GetRecordPtr(Items(*recordSet)[33])),
              Variant(QByteArray("340")));
}
