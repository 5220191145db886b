// A column that a rule maps to another data type reaches the record set's users converted by
// the converter of the pair, and written values go back into the column's own form; a value
// the converter refuses raises its message naming the field.
#include "data/access/UDlRecordSet.h"

#include "data/access/providers/UODBCCommand.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace tolvane;

namespace {

// One text column "AMOUNT" of up to 10 characters with the given rows.
class TTextRecordSet : public TDlRecordSet
{
public:
    QList<QByteArray> Rows;

    void CreateCommand() override { SetCommand(std::make_unique<TODBCCommand>()); }
    void ExecCommand(int, int) override
    {
        FNext = 0;
        FCommand->SetCursorState(csExecuted);
    }

    void DescribeFields() override
    {
        std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
        field->Name = QStringLiteral("AMOUNT");
        field->SetDataType(dtString);
        field->Length = 10;
        field->Size = GetBufferSize(dtString, 10);
        field->FieldNo = 1;
        FFields.Add(std::move(field));
    }

    int FetchRowsIntoBlock(TBlockHeader *block, bool) override
    {
        int rows = 0;
        for (; rows < block->ItemCount && FNext < Rows.size(); ++rows, ++FNext) {
            char *record = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, rows));
            const TFieldDesc *field = FFields.Items(0);
            std::memcpy(FieldPtr(record, field), Rows[FNext].constData(),
                        size_t(Rows[FNext].size()) + 1);
            SetNull(field, record, false);
        }
        return rows;
    }

private:
    int FNext = 0;
};

std::unique_ptr<TTextRecordSet> OpenMapped(const QList<QByteArray> &rows, std::uint16_t dataType,
                                           bool ignoreErrors = false)
{
    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->Rows = rows;
    TDlMapRule rule;
    rule.FieldName = QStringLiteral("amount");
    rule.DataType = dataType;
    rule.IgnoreErrors = ignoreErrors;
    AddMapRule(recordSet->DataTypeMap(), rule);
    recordSet->Open();
    return recordSet;
}

Variant ValueOfRow(TTextRecordSet &recordSet, int row)
{
    std::vector<char> record(size_t(recordSet.RecordSize()));
    recordSet.SetToBegin();
    for (int i = 0; i <= row; ++i)
        recordSet.GetNextRecord(record.data());
    return recordSet.GetFieldAsVariant(recordSet.Fields().Items(0), record.data());
}

TEST(TDlRecordSetMapping, AMappedColumnIsReadAndWrittenThroughItsConverter)
{
    auto recordSet = OpenMapped({"12", "-7"}, dtInt32);
    const TFieldDesc *field = recordSet->Fields().Items(0);
    EXPECT_EQ(field->GetDataType(), dtInt32);
    EXPECT_EQ(field->StoredDataType(), dtString);
    EXPECT_EQ(ValueOfRow(*recordSet, 0).AsInt64(), 12);
    EXPECT_EQ(ValueOfRow(*recordSet, 1).AsInt64(), -7);

    // The dataset's own form of the value, as it reads and writes it.
    std::vector<char> record(size_t(recordSet->RecordSize()));
    recordSet->SetToBegin();
    recordSet->GetNextRecord(record.data());
    qint32 external = 0;
    bool isNull = true;
    recordSet->GetField(field, record.data(), isNull, false, &external);
    EXPECT_FALSE(isNull);
    EXPECT_EQ(external, 12);
    const qint32 written = 345;
    recordSet->PutField(recordSet->Fields().Items(0), record.data(), false, false, &written);
    EXPECT_STREQ(record.data() + field->Offset, "345");
}

TEST(TDlRecordSetMapping, AValueTheConverterRefusesNamesTheField)
{
    auto recordSet = OpenMapped({"12", "abc"}, dtInt32);
    try {
        ValueOfRow(*recordSet, 1);
        FAIL() << "the text was taken as a number";
    } catch (const EDataMappingError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field: AMOUNT\nabc is an invalid integer value"));
    }
    // A rule that ignores errors gives the clipped value instead.
    auto ignoring = OpenMapped({"abc"}, dtInt32, true);
    EXPECT_EQ(ValueOfRow(*ignoring, 0).AsInt64(), 0);

    // Written back, a value too long for the column raises as well.
    auto narrow = OpenMapped({"1"}, dtInt64);
    std::vector<char> record(size_t(narrow->RecordSize()));
    narrow->SetToBegin();
    narrow->GetNextRecord(record.data());
    const qint64 big = 12345678901234;
    EXPECT_THROW(narrow->PutField(narrow->Fields().Items(0), record.data(), false, false, &big),
                 EDataMappingError);
}

TEST(TDlRecordSetMapping, ARuleForTheFieldsOwnTypeConvertsNothing)
{
    auto recordSet = OpenMapped({"12"}, dtString);
    EXPECT_EQ(recordSet->Fields().Items(0)->GetDataType(), dtString);
    EXPECT_EQ(ValueOfRow(*recordSet, 0).AsString(), QStringLiteral("12"));
}

} // namespace
