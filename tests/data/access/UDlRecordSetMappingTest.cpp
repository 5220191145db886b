// A column that a rule maps to another data type reaches the record set's users converted by
// the converter of the pair, and written values go back into the column's own form; a value
// the converter refuses raises its message naming the field.
#include "data/access/provider/UDlRecordSet.h"

#include "Utf8Text.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/memory/UBlob.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/crypto/UDlEncryption.h"
#include "data/memory/UMemDS.h"
#include "platform/UDateTime.h"
#include "platform/USqlTimeStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace tolvane;
using tolvane::test::Q;

namespace {

// One column "AMOUNT" (text of up to 10 characters unless a test says otherwise) with the
// given rows; the rows of a memo column arrive in its BLOB as the CLI record set puts them.
class TTextRecordSet : public TDlRecordSet
{
public:
    QList<QByteArray> Rows;
    quint16 DataType = dtString;
    int Length = 10;
    // Rows of another type than text, written in the column's stored form.
    std::vector<Variant> Values;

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
        field->SetDataType(DataType);
        field->Length = quint16(Length);
        field->Size = GetBufferSize(DataType, Length);
        field->FieldNo = 1;
        FFields.Add(std::move(field));
    }

    int FetchRowsIntoBlock(TBlockHeader *block, bool) override
    {
        const qsizetype count = Values.empty() ? Rows.size() : qsizetype(Values.size());
        int rows = 0;
        for (; rows < block->ItemCount && FNext < count; ++rows, ++FNext) {
            char *record = TBlockManager::GetRecordPtr(BlockManager().BlockItem(block, rows));
            const TFieldDesc *field = FFields.Items(0);
            const bool isNull = !Values.empty() && Values[size_t(FNext)].IsNull();
            if (DataType == dtMemo || DataType == dtWideMemo)
                AppendToBlob(record, Rows[FNext]);
            else if (Values.empty())
                std::memcpy(FieldPtr(record, field), Rows[FNext].constData(),
                            size_t(Rows[FNext].size()) + 1);
            else if (!isNull)
                PutDataAsVariant(FieldPtr(record, field), DataType, false,
                                 Values[size_t(FNext)], false, 0, Length, field->Size);
            SetNull(field, record, isNull);
        }
        return rows;
    }

private:
    void AppendToBlob(char *record, const QByteArray &bytes)
    {
        const TFieldDesc *field = FFields.Items(0);
        if (!GetBlob(field, record))
            CreateComplexField(record, field);
        TBlobPiece *piece = TBlob::AllocPiece(bytes.size());
        std::memcpy(PieceData(piece), bytes.constData(), size_t(bytes.size()));
        piece->Used = qint32(bytes.size());
        GetBlob(field, record)->AppendPiece(piece);
    }

    qsizetype FNext = 0;
};

TDlMapRule AmountRule(std::uint16_t dataType, bool ignoreErrors = false)
{
    TDlMapRule rule;
    rule.FieldName = QStringLiteral("amount");
    rule.DataType = dataType;
    rule.IgnoreErrors = ignoreErrors;
    return rule;
}

std::unique_ptr<TTextRecordSet> OpenMapped(const QList<QByteArray> &rows, std::uint16_t dataType,
                                           bool ignoreErrors = false)
{
    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->Rows = rows;
    AddMapRule(recordSet->DataTypeMap(), AmountRule(dataType, ignoreErrors));
    recordSet->Open();
    return recordSet;
}

// A column of the stored type with the rows, shown as the rule says.
std::unique_ptr<TTextRecordSet> OpenMapped(quint16 storedType, std::vector<Variant> values,
                                           const TDlMapRule &rule)
{
    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->DataType = storedType;
    recordSet->Length = 0;
    recordSet->Values = std::move(values);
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

// An encrypted column is fetched as it is stored and decrypted so; its rule then shows the plain
// value in the rule's type.
TEST(TDlRecordSetMapping, AnEncryptedColumnIsDecryptedAndThenMapped)
{
    TDlEncryptor encryptor;
    encryptor.SetPassword(QStringLiteral("key"));
    const QByteArray plain = "12";
    Variant encrypted;
    qsizetype length = plain.size();
    encryptor.EncryptValue(plain.constData(), dtString, encrypted, length);

    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->Length = 200;
    recordSet->Rows = {encrypted.AsString().toLatin1(), "7"};
    AddMapRule(recordSet->DataTypeMap(), AmountRule(dtInt32));
    recordSet->SetEncryptor(&encryptor);
    recordSet->SetProp(prEncryptedFields, Variant(QStringLiteral("AMOUNT")));
    recordSet->Open();
    const auto *field = static_cast<const TDlFieldDesc *>(recordSet->Fields().Items(0));
    EXPECT_EQ(field->GetDataType(), dtInt32);
    EXPECT_NE(field->EncryptionState, -1);
    EXPECT_EQ(ValueOfRow(*recordSet, 0).AsInt64(), 12);
    EXPECT_EQ(ValueOfRow(*recordSet, 1).AsInt64(), 7); // stored plain

    // Described by the provider, the column keeps its own type.
    const TDlMapRule before = AmountRule(dtInt32);
    const TDlMapRule *rule = &before;
    EXPECT_EQ(recordSet->GetColumnConverter(*field, rule), nullptr);
    EXPECT_EQ(rule, nullptr);
}

// A memo is decrypted as it is fetched: the plain text is its value as the server gave it, so
// it is its old value too, and an edit cancelled brings it back.
TEST(TDlRecordSetMapping, AnEncryptedMemoIsFetchedAsItsPlainText)
{
    const QString plain = Q("a secret note");
    for (const quint16 type : {dtMemo, dtWideMemo}) {
        SCOPED_TRACE(type);
        TDlEncryptor encryptor;
        encryptor.SetPassword(QStringLiteral("key"));
        const QByteArray bytes =
            type == dtMemo ? plain.toUtf8()
                           : QByteArray(reinterpret_cast<const char *>(plain.utf16()),
                                        plain.size() * 2);
        Variant encrypted;
        qsizetype length = bytes.size();
        encryptor.EncryptValue(bytes.constData(), type, encrypted, length);

        auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
        recordSet->DataType = type;
        recordSet->Length = 0;
        recordSet->Rows = {encrypted.Bytes()};
        recordSet->SetEncryptor(&encryptor);
        recordSet->SetProp(prEncryptedFields, Variant(QStringLiteral("AMOUNT")));
        recordSet->Open();
        const TFieldDesc *field = recordSet->Fields().Items(0);
        std::vector<char> record(size_t(recordSet->RecordSize()));
        recordSet->SetToBegin();
        recordSet->GetNextRecord(record.data());
        TBlob *blob = recordSet->GetBlob(field, record.data());
        EXPECT_EQ(blob->GetAsString(), plain);
        EXPECT_FALSE(blob->CanRollback());
        EXPECT_EQ(recordSet->GetFieldAsVariant(field, record.data(), true).AsString(), plain);

        blob->SetAsString(Q("edited"));
        blob->Cancel();
        EXPECT_EQ(blob->GetAsString(), plain);
    }
}

TEST(TDlRecordSetMapping, ARuleForTheFieldsOwnTypeConvertsNothing)
{
    auto recordSet = OpenMapped({"12"}, dtString);
    EXPECT_EQ(recordSet->Fields().Items(0)->GetDataType(), dtString);
    EXPECT_EQ(ValueOfRow(*recordSet, 0).AsString(), QStringLiteral("12"));
}

TEST(TDlRecordSetMapping, ARuleWithoutAConverterLeavesTheDatasetFieldAsItIsStored)
{
    // No converter joins a text and a memo: the column stays a text of its own length, and so
    // does the dataset's field.
    auto mapped = OpenMapped({"12"}, dtMemo);
    auto plain = TDlRecordSet::Make<TTextRecordSet>();
    plain->Rows = {"12"};
    plain->Open();
    ASSERT_EQ(mapped->Fields().Items(0)->GetDataType(), dtString);
    const TCustomDADataSet dataSet;
    int size = 0, scale = 0, length = 0;
    EXPECT_EQ(dataSet.GetFieldTypeInfo(mapped->Fields().Items(0), size, scale, length), ftString);
    int plainSize = 0, plainScale = 0, plainLength = 0;
    dataSet.GetFieldTypeInfo(plain->Fields().Items(0), plainSize, plainScale, plainLength);
    EXPECT_EQ(length, plainLength);
    EXPECT_EQ(length, 10);
    EXPECT_EQ(size, plainSize);
    EXPECT_EQ(scale, plainScale);
}

} // namespace

namespace {

// The shown values of the records in list order.
QStringList Shown(TTextRecordSet &recordSet)
{
    QStringList values;
    std::vector<char> record(size_t(recordSet.RecordSize()));
    recordSet.SetToBegin();
    for (recordSet.GetNextRecord(record.data()); !recordSet.GetEOF();
         recordSet.GetNextRecord(record.data()))
        values << recordSet.GetFieldAsVariant(recordSet.Fields().Items(0), record.data())
                      .AsString();
    return values;
}

// A memory dataset over a record set.
class TMappedDataSet : public TMemDataSet
{
public:
    explicit TMappedDataSet(std::unique_ptr<TData> recordSet)
    {
        SetRecordSet(std::move(recordSet));
    }
    ~TMappedDataSet() override { Close(); }
};

} // namespace

TEST(TDlRecordSetMapping, RecordsSortAndLocateByTheValuesAMappedFieldShows)
{
    // As text the order would be "-7", "10", "100", "9".
    const QList<QByteArray> rows = {"9", "100", "-7", "10"};
    for (const char *index : {"AMOUNT", "AMOUNT DESC"}) {
        SCOPED_TRACE(index);
        auto recordSet = OpenMapped(rows, dtInt32);
        recordSet->SetIndexFieldNames(QString::fromUtf8(index));
        const QStringList ascending = {Q("-7"), Q("9"), Q("10"), Q("100")};
        QStringList expected = ascending;
        if (QByteArray(index).endsWith("DESC"))
            std::reverse(expected.begin(), expected.end());
        EXPECT_EQ(Shown(*recordSet), expected);
    }

    // A located value is found by the binary search over the sorted records.
    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->Rows = rows;
    AddMapRule(recordSet->DataTypeMap(), AmountRule(dtInt32));
    TMappedDataSet dataSet(std::move(recordSet));
    dataSet.SetIndexFieldNames(Q("AMOUNT"));
    dataSet.Open();
    for (const int key : {-7, 9, 10, 100}) {
        SCOPED_TRACE(key);
        ASSERT_TRUE(dataSet.Locate(Q("AMOUNT"), Variant(key), 0));
        EXPECT_EQ(dataSet.FieldByName(Q("AMOUNT"))->AsInteger(), key);
    }
    EXPECT_FALSE(dataSet.Locate(Q("AMOUNT"), Variant(11), 0));
}

TEST(TDlRecordSetMapping, AValueWrittenAsAVariantIsStoredThroughTheConverter)
{
    auto recordSet = OpenMapped({"12"}, dtInt64);
    TFieldDesc *field = recordSet->Fields().Items(0);
    std::vector<char> record(size_t(recordSet->RecordSize()));
    recordSet->SetToBegin();
    recordSet->GetNextRecord(record.data());
    recordSet->PutFieldAsVariant(field, record.data(), Variant(-345));
    EXPECT_STREQ(record.data() + field->Offset, "-345");
    EXPECT_EQ(recordSet->GetFieldAsVariant(field, record.data()).AsInteger(), -345);
    // Too long for the column: refused, the stored value stays.
    EXPECT_THROW(recordSet->PutFieldAsVariant(field, record.data(), Variant(12345678901LL)),
                 EDataMappingError);
    EXPECT_STREQ(record.data() + field->Offset, "-345");

    // A copy of the descriptor keeps the stored type under the shown one.
    std::unique_ptr<TFieldDesc> copy(recordSet->CreateFieldDesc());
    copy->Assign(*field);
    EXPECT_EQ(copy->StoredDataType(), dtString);
    EXPECT_EQ(copy->GetDataType(), dtInt64);
}

TEST(TDlRecordSetMapping, ANumberShownAsTextIsReadWhole)
{
    TDlMapRule rule = AmountRule(dtString);
    rule.FieldLength = 20;
    // The column's own length (the digits of the type) is shorter than the text of the value.
    auto recordSet = TDlRecordSet::Make<TTextRecordSet>();
    recordSet->DataType = dtInt32;
    recordSet->Length = 5;
    recordSet->Values = {Variant(-2147483647 - 1), Variant(7)};
    AddMapRule(recordSet->DataTypeMap(), rule);
    recordSet->Open();
    EXPECT_EQ(Shown(*recordSet), QStringList({Q("-2147483648"), Q("7")}));

    // A dataset's field has the mapped length.
    TMappedDataSet dataSet(std::move(recordSet));
    dataSet.Open();
    EXPECT_EQ(dataSet.FieldByName(Q("AMOUNT"))->Size(), 20);
    EXPECT_EQ(dataSet.FieldByName(Q("AMOUNT"))->AsString(), Q("-2147483648"));
}

TEST(TDlRecordSetMapping, AZeroWrittenAsTextIntoANumberIsNoEmptyText)
{
    TDlMapRule rule = AmountRule(dtString);
    rule.FieldLength = 20;
    auto recordSet = OpenMapped(dtInt32, {Variant(7)}, rule);
    // Written as text, a zero is a number, not an empty text that turns the field null.
    recordSet->EmptyStrToNull = true;
    TFieldDesc *field = recordSet->Fields().Items(0);
    std::vector<char> record(size_t(recordSet->RecordSize()));
    recordSet->SetToBegin();
    recordSet->GetNextRecord(record.data());
    recordSet->PutField(field, record.data(), false, false, "0");
    EXPECT_EQ(recordSet->GetFieldAsVariant(field, record.data()).AsString(), Q("0"));
}

TEST(TDlRecordSetMapping, AMappingErrorShowsTheValueThatFailed)
{
    const TDateTime afternoon = EncodeDateTime(2024, 3, 5, 14, 30, 0, 0);
    // Read: a date and time shown as a date loses its time.
    auto dates = OpenMapped(dtDateTime, {Variant::FromDateTime(afternoon)}, AmountRule(dtDate));
    try {
        ValueOfRow(*dates, 0);
        FAIL() << "the time was dropped silently";
    } catch (const EDataMappingError &e) {
        EXPECT_EQ(e.Message(), Q("Field: AMOUNT\nDate or time value was truncated: ")
                                   + DateTimeToStr(afternoon));
    }

    // Written: a timestamp with a time into a date column reads as the rule writes timestamps.
    TDlMapRule rule = AmountRule(dtSQLTimeStamp);
    rule.Format = Q("yyyy-mm-dd hh:nn");
    auto stamps =
        OpenMapped(dtDate, {Variant::FromDateTime(EncodeDate(2024, 3, 5))}, rule);
    TFieldDesc *field = stamps->Fields().Items(0);
    std::vector<char> record(size_t(stamps->RecordSize()));
    stamps->SetToBegin();
    stamps->GetNextRecord(record.data());
    TSQLTimeStamp value;
    value.Year = 2024;
    value.Month = 3;
    value.Day = 6;
    value.Hour = 14;
    value.Minute = 30;
    try {
        stamps->PutField(field, record.data(), false, false, &value);
        FAIL() << "the time was dropped silently";
    } catch (const EDataMappingError &e) {
        EXPECT_EQ(e.Message(), Q("Field: AMOUNT\nDate or time value was truncated: "
                                 "2024-03-06 14:30"));
    }
    value.Hour = value.Minute = 0;
    stamps->PutField(field, record.data(), false, false, &value);
    EXPECT_EQ(stamps->GetFieldAsVariant(field, record.data()).AsDateTime(),
              EncodeDate(2024, 3, 6));
}

TEST(TDlRecordSetMapping, ANullTextKeptOutOfTheRecordReadsAsNull)
{
    auto recordSet =
        OpenMapped(dtExtString, {Variant::Null(), Variant(QByteArray("5"))}, AmountRule(dtInt32));
    const TFieldDesc *field = recordSet->Fields().Items(0);
    std::vector<char> record(size_t(recordSet->RecordSize()));
    recordSet->SetToBegin();
    for (const int expected : {0, 5}) {
        recordSet->GetNextRecord(record.data());
        qint32 value = 0;
        bool isNull = false;
        recordSet->GetField(field, record.data(), isNull, false, &value);
        EXPECT_EQ(isNull, expected == 0);
        EXPECT_EQ(value, expected);
    }
}
