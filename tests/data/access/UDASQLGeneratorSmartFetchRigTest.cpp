// The SQL generator's smart-fetch statements on the PostgreSQL rig: a record set opens with the
// key values only and reads the other values by key, the dataset's own parameters before and
// behind the key condition keep their values. The tests skip when the rig's environment is
// absent.
#include "data/access/components/UDASQLGenerator.h"
#include "data/access/providers/UODBCRecordSet.h"

#include "CliTestSupport.h"
#include "Utf8Text.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The generator's view of a bare provider record set: no updating table, no dataset.
class TBareRecordSet : public ISQLGeneratorRecordSet
{
public:
    // Only a reference is kept, so the view can be used no longer than the record set it was made
    // from.
    explicit TBareRecordSet(TDlRecordSet &recordSet) : FRecordSet(recordSet) {}

    TData &Data() override { return FRecordSet; }
    const TSQLInfo &SQLInfo() override { return FRecordSet.GetCommand()->GetSQLInfo(); }
    TSQLParserClass ParserClass() const override
    {
        return FRecordSet.GetCommand()->GetParserClass();
    }
    bool QuoteNames() const override { return false; }
    TDlTableInfo *UpdatingTable() override { return nullptr; }
    int TableCount() const override { return FRecordSet.TablesInfo().Count(); }
    // Leaves both lists as they came, so the generator gets no key or data fields from this view.
    void GetKeyAndDataFields(std::vector<TFieldDesc *> &, std::vector<TFieldDesc *> &,
                             bool) override
    {
    }
    TFieldDesc *IdentityField() override { return nullptr; }
    QString ActualNameQuoted(const TFieldDesc &field, bool quoteNames) override
    {
        // The cast is unchecked: it holds because the fields passed in come from a provider record
        // set, whose descriptions are TDlFieldDesc objects.
        return static_cast<const TDlFieldDesc &>(field).GetActualNameQuoted(SQLInfo(),
                                                                            quoteNames);
    }
    TDlTableInfo *FieldTable(const TFieldDesc &field) override
    {
        return static_cast<const TDlFieldDesc &>(field).TableInfo;
    }
    bool FullRefresh() const override { return false; }
    bool CachedUpdates() const override { return false; }
    bool ApplyingCache() const override { return false; }
    bool IsEncryptedField(const TFieldDesc &) const override { return false; }

private:
    TDlRecordSet &FRecordSet;
};

// Has no record buffers and no SQL of its own, so the statements under test come from the record
// set's command alone. Having no state, a clone is simply a new object.
class TBareService : public TSQLGeneratorService
{
public:
    std::unique_ptr<TSQLGeneratorService> Clone() const override
    {
        return std::make_unique<TBareService>();
    }
    void *GetOldRecBuf() override { return nullptr; }
    void *GetNewRecBuf() override { return nullptr; }
    QString GetBaseSQL() override { return {}; }
    QString GetFinalSQL() override { return {}; }
    QString GetFilterSQL() override { return {}; }
};

class TGeneratorSmartFetchRigTest : public TSixtyRowsRigTest
{
protected:
    void SetUp() override { OpenSixtyRows(Q("sfg")); }

    // Builds a closed record set ready for smart fetch. The view and the generator live in the
    // fixture and the record set only points at them, so it must not outlive the test. A second
    // call replaces the view, which allows one such record set at a time.
    std::unique_ptr<TDB2RecordSet> SmartRecordSet(const QString &sql)
    {
        auto recordSet = TDlRecordSet::Make<TDB2RecordSet>();
        FView = std::make_unique<TBareRecordSet>(*recordSet);
        FGenerator.SetRecordSet(FView.get());
        recordSet->SetConnection(FConnection.get());
        // The block size also fixes the length of the key condition: ten rows per block give ten
        // key comparisons and ten key parameters.
        recordSet->SetProp(prFetchRows, Variant(10));
        recordSet->SetProp(prKeyFields, Variant(Q("ID")));
        recordSet->SetSQLGenerator(&FGenerator);
        // Set before opening, as the starting state; once the record set is open the state has
        // moved on to sfDataByKey.
        recordSet->SetSmartFetchState(sfMetaInfo);
        recordSet->SetSQL(sql);
        return recordSet;
    }

    // The field NAME of the record at index, as a dataset reads it from a copy of the record.
    static QString NameAt(TDB2RecordSet &recordSet, int index)
    {
        // Walks the linked items from the first. The index has to be below the record count,
        // because the walk does not look for the end of the list.
        TItemHeader *item = recordSet.FirstItem();
        for (int i = 0; i < index; ++i)
            item = item->Next;
        recordSet.GotoItem(item);
        std::vector<char> buffer(size_t(recordSet.RecordSize()));
        recordSet.GetRecord(buffer.data());
        const Variant value =
            recordSet.GetFieldAsVariant(recordSet.FieldByName(Q("NAME")), buffer.data());
        return value.AsString();
    }

    TDASQLGenerator FGenerator{std::make_unique<TBareService>()};
    std::unique_ptr<TBareRecordSet> FView;
};

} // namespace

TEST_F(TGeneratorSmartFetchRigTest, RowsAreReadByTheirKeysBlockByBlock)
{
    auto recordSet = SmartRecordSet(Q("SELECT id, name, n FROM %1 ORDER BY id").arg(FTable));
    recordSet->Open();
    ASSERT_EQ(recordSet->SmartFetchState(), sfDataByKey);
    // Opening reads the keys of all 60 rows, so the count is complete before any name has been
    // read.
    EXPECT_EQ(recordSet->GetRecordCount(), 60);
    EXPECT_EQ(NameAt(*recordSet, 0), Q("name 1"));
    const QString sent = recordSet->GetCommand()->SQL();
    EXPECT_TRUE(sent.contains(Q("WHERE ((ID=?) OR (ID=?) OR"))) << sent.toStdString();
    EXPECT_EQ(recordSet->GetCommand()->Params().Count(), 10);
    // Records 44 and 59 lie outside the first block of ten, so their names need further statements
    // with other key values.
    EXPECT_EQ(NameAt(*recordSet, 44), Q("name 45"));
    EXPECT_EQ(NameAt(*recordSet, 59), Q("name 60"));
}

TEST_F(TGeneratorSmartFetchRigTest, TheDatasetsParametersKeepTheirValuesBeforeTheKeyCondition)
{
    auto recordSet = SmartRecordSet(
        Q("SELECT id, name, n FROM %1 WHERE n >= :low AND n <= :high ORDER BY id").arg(FTable));
    TParamDescs &params = recordSet->GetCommand()->Params();
    ASSERT_EQ(params.Count(), 2);
    // Type and value are set before opening, and both must still apply when the rows are read by
    // key later.
    params.Items(0)->SetDataType(dtInt32);
    params.Items(0)->SetValue(Variant(200));
    params.Items(1)->SetDataType(dtInt32);
    params.Items(1)->SetValue(Variant(400));
    recordSet->Open();
    // The bounds 200 and 400 select names 20 to 40, both ends included: 40 - 20 + 1 = 21 rows.
    EXPECT_EQ(recordSet->GetRecordCount(), 21);
    EXPECT_EQ(NameAt(*recordSet, 0), Q("name 20"));
    const QString sent = recordSet->GetCommand()->SQL();
    // The original condition is put in parentheses before the key condition is added with AND, so
    // an OR inside it could not change the meaning of the whole.
    EXPECT_TRUE(sent.contains(Q("WHERE (n >= ? AND n <= ?) AND ((ID=?) OR"))) << sent.toStdString();
    EXPECT_EQ(NameAt(*recordSet, 20), Q("name 40"));
    recordSet->Close();
    // The key parameters exist only while the record set is open; closing leaves the dataset's own
    // two.
    EXPECT_EQ(recordSet->GetCommand()->Params().Count(), 2);
}

TEST_F(TGeneratorSmartFetchRigTest, AParameterBehindTheKeyConditionIsBoundLast)
{
    // HAVING follows WHERE, so the key condition lands between the two parameters. The markers are
    // bound by position, so the key values have to be inserted after low and before high.
    auto recordSet = SmartRecordSet(Q("SELECT id, name, n FROM %1 WHERE n >= :low "
                                      "GROUP BY id, name, n HAVING n <= :high ORDER BY id")
                                        .arg(FTable));
    // This reference is used again after opening and closing, so the command has to change this
    // list in place and not replace it.
    TParamDescs &params = recordSet->GetCommand()->Params();
    ASSERT_EQ(params.Count(), 2);
    params.Items(0)->SetDataType(dtInt32);
    params.Items(0)->SetValue(Variant(200));
    params.Items(1)->SetDataType(dtInt32);
    params.Items(1)->SetValue(Variant(400));
    recordSet->Open();
    EXPECT_EQ(recordSet->GetRecordCount(), 21);
    EXPECT_EQ(NameAt(*recordSet, 0), Q("name 20"));
    EXPECT_EQ(params.Items(params.Count() - 1)->GetName(), Q("high"));
    EXPECT_EQ(NameAt(*recordSet, 20), Q("name 40"));
    recordSet->Close();
    // Closing takes the key parameters out of the middle: low and high are neighbours again, in
    // their old order, and high still holds 400.
    ASSERT_EQ(params.Count(), 2);
    EXPECT_EQ(params.Items(0)->GetName(), Q("low"));
    EXPECT_EQ(params.Items(1)->GetValue().AsInteger(), 400);
}
