// Feeds bytes as a filter text, a constraint text and an IndexFieldNames text to a small record
// list, with the filter options on and off, and as a LIKE pattern. Any error is fine; a crash or
// a hang is not.
#include "data/memory/UCondition.h"
#include "data/memory/UMemData.h"
#include "platform/UException.h"

#include <cstdint>
#include <memory>

using namespace tolvane;

namespace {

// An in-memory list that describes its own seven columns and fills itself with three fixed rows on
// opening, so filters have typed values to work on.
class TFuzzRecordSet : public TMemData
{
public:
    // Closed here because, once this destructor has finished, virtual calls no longer reach the
    // overrides of this class.
    ~TFuzzRecordSet() override { Close(); }

    void DescribeFields() override
    {
        const struct { const char *name; quint16 type; int length; } columns[] = {
            {"ID", dtInt32, 0}, {"Name", dtString, 20}, {"X", dtFloat, 0}, {"Flag", dtBoolean, 0},
            {"Day", dtDate, 0}, {"Full Name", dtExtString, 20}, {"W", dtWideString, 10}};
        int number = 0;
        for (const auto &c : columns) {
            std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
            field->Name = QString::fromUtf8(c.name);
            field->SetDataType(c.type);
            field->Length = quint16(c.length);
            field->Size = GetBufferSize(c.type, c.length);
            // Numbers start at 1 while positions in Fields() start at 0: ID is number 1 at index
            // 0, W is number 7 at index 6.
            field->FieldNo = quint16(++number);
            Fields().Add(std::move(field));
        }
    }

    void InternalOpen(bool disableInitFields) override
    {
        TMemData::InternalOpen(disableInitFields);
        // Values stand in the column order of DescribeFields. An empty Variant leaves its field
        // unset, which differs from the empty Name in the second row.
        const Variant rows[][7] = {
            {Variant(1), Variant(QByteArray("Anna")), Variant(1.5), Variant(true),
             Variant::FromDateTime(45000), Variant(QByteArray("A_1")), Variant(QStringLiteral("w"))},
            {Variant(2), Variant(QByteArray("")), Variant(), Variant(false), Variant(), Variant(),
             Variant()},
            {Variant(), Variant(QByteArray("it's")), Variant(-3.0), Variant(), Variant(),
             Variant(QByteArray("%")), Variant(QStringLiteral("\u00E4"))}};
        for (const auto &row : rows) {
            void *record = AllocRecBuf();
            InitRecord(record);
            CreateComplexFields(record, true);
            // The 7 must match both the row width and the number of described columns.
            for (int i = 0; i < 7; ++i)
                if (!row[i].IsEmpty())
                    PutFieldAsVariant(Fields()[i], record, row[i]);
            TItemHeader *item = BlockManager().AllocItem();
            InitItem(item);
            BlockManager().PutRecord(item, record);
            FreeRecBuf(record);
            LinkItem(item);
        }
        RenumberItems(FirstItem(), true, false);
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    // Bit 0 ignores case and bit 1 turns partial comparison off, so round 2 is case-sensitive
    // without partial comparison.
    for (int options = 0; options < 4; ++options) {
        TFuzzRecordSet records;
        records.FilterCaseInsensitive = options & 1;
        records.FilterNoPartialCompare = options & 2;
        records.Open();
        try {
            records.SetFilterText(text);
            records.FilterUpdated();
            for (records.SetToBegin(); !records.GetEOF(); records.GetNextRecord(nullptr)) {
            }
        } catch (const Exception &) {
        }
        // A separate try, so a text refused as a filter is still tried as index field names; the
        // filter is cleared first to keep it out of this step.
        try {
            records.SetFilterText(QString());
            records.SetIndexFieldNames(text);
        } catch (const Exception &) {
        }
        try {
            TConstraint constraint(&records, true, QStringLiteral("failed"), text);
            records.SetRecordNo(1);
            void *record = records.AllocRecBuf();
            records.GetRecord(record);
            // Caught here so that a failing constraint still reaches FreeRecBuf; the outer catch
            // would skip it.
            try {
                records.CheckConstraints(record, records.RecordConstraints());
            } catch (const Exception &) {
            }
            records.FreeRecBuf(record);
        } catch (const Exception &) {
        }
    }
    // The input meets a fixed text that itself holds wildcard characters, then is matched against
    // itself.
    MatchLikePattern(QStringLiteral("Anna_1%x"), text, false);
    MatchLikePattern(text, text, true);
    return 0;
}
