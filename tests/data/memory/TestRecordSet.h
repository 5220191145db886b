/*
 * Feeds an in-memory record list from plain C++ values, so that its behaviour can be tested
 * without a server. Opening it turns the column list into field descriptors, then builds a record
 * for each row and links it into the list. The editing helpers go through the same record buffers:
 * allocate, fill, hand over, free. Columns, rows and the describe hook therefore have to be set
 * before the open to have an effect on it.
 */
#pragma once
// A record list over rows given as Variants: its open describes the columns and "fetches" the
// rows as a provider record set would.
#include "data/memory/UMemData.h"

#include <functional>
#include <memory>
#include <vector>

namespace tolvane::test {

struct TColumn
{
    const char *Name;
    quint16 DataType;
    int Length = 0;
    int Scale = 0;
};

class TTestRecordSet : public TMemData
{
public:
    TTestRecordSet(std::vector<TColumn> columns, std::vector<std::vector<Variant>> rows = {})
        : Columns(std::move(columns)), Rows(std::move(rows))
    {
    }
    // Closes while this part of the object still exists; from the base destructor, virtual calls
    // would no longer reach the overrides here.
    ~TTestRecordSet() override { Close(); }

    std::vector<TColumn> Columns;
    std::vector<std::vector<Variant>> Rows;
    // Counts the calls of Fetch, whether or not they bring any records.
    int Fetches = 0;
    // Adjusts each descriptor as it is described.
    std::function<void(TFieldDesc &)> OnDescribe;

    void DescribeFields() override
    {
        int number = 0;
        for (const TColumn &c : Columns) {
            std::unique_ptr<TFieldDesc> field(CreateFieldDesc());
            field->Name = QString::fromUtf8(c.Name);
            field->SetDataType(c.DataType);
            field->Length = quint16(c.Length);
            field->Scale = quint16(c.Scale);
            field->Size = GetBufferSize(c.DataType, c.Length);
            field->FieldNo = quint16(++number);
            // The hook runs last, so it can override what was set above, and before Add, which
            // takes the ownership of the descriptor.
            if (OnDescribe)
                OnDescribe(*field);
            Fields().Add(std::move(field));
        }
    }

    void InternalOpen(bool disableInitFields) override
    {
        // Comes first because MakeRecord below works on the fields.
        TMemData::InternalOpen(disableInitFields);
        TItemHeader *first = nullptr;
        for (const auto &row : Rows) {
            void *record = MakeRecord(row);
            // Fetched BLOBs hold no rollback copy.
            for (const auto &f : Fields())
                if (f->IsBlob)
                    GetBlob(f.get(), record)->Commit();
            TItemHeader *item = BlockManager().AllocItem();
            InitItem(item);
            BlockManager().PutRecord(item, record);
            FreeRecBuf(record);
            LinkItem(item);
            if (!first)
                first = item;
        }
        // Numbers the items once, after all are linked. Without rows there is no first item and
        // nothing to number.
        if (first)
            RenumberItems(first, true, false);
    }

    bool Fetch(bool backwards) override
    {
        ++Fetches;
        return TMemData::Fetch(backwards);
    }

    // A record buffer holding the values (Empty leaves a field null); the caller owns it.
    void *MakeRecord(const std::vector<Variant> &values)
    {
        void *record = AllocRecBuf();
        InitRecord(record);
        CreateComplexFields(record, true);
        // Stops at the shorter of the two lists: with three fields and one value the other two
        // stay null, and surplus values are ignored.
        for (size_t i = 0; i < values.size() && i < size_t(Fields().Count()); ++i)
            if (!values[i].IsEmpty())
                PutFieldAsVariant(Fields()[qsizetype(i)], record, values[i]);
        return record;
    }

    void Append(const std::vector<Variant> &values)
    {
        void *record = MakeRecord(values);
        AppendRecord(record);
        FreeRecBuf(record);
    }

    void Insert(const std::vector<Variant> &values)
    {
        void *record = MakeRecord(values);
        InsertRecord(record);
        FreeRecBuf(record);
    }

    // Edits the current record as the dataset does: edit, change, post.
    void Edit(const char *name, const Variant &value)
    {
        void *buffer = AllocRecBuf();
        // The buffer starts as a copy of the current record, so the fields that are not changed
        // keep their values when it is posted.
        GetRecord(buffer);
        EditRecord(buffer);
        PutFieldAsVariant(FieldByName(QString::fromUtf8(name)), buffer, value);
        PostRecord(buffer);
        FreeRecBuf(buffer);
    }

    // Reads from the stored record of the current item, so the list must stand on a record.
    Variant Value(const char *name)
    {
        return GetFieldAsVariant(FieldByName(QString::fromUtf8(name)),
                                 TBlockManager::GetRecordPtr(CurrentItem()));
    }

    // The values of a column over the visible records, in list order.
    std::vector<QString> Column(const char *name)
    {
        std::vector<QString> values;
        // The walk moves the current position and leaves it at the end; a caller that needs a
        // current record has to set it again.
        SetToBegin();
        for (GetNextRecord(nullptr); !GetEOF(); GetNextRecord(nullptr)) {
            const Variant v = Value(name);
            values.push_back(v.IsNull() ? QStringLiteral("null") : v.AsString());
        }
        return values;
    }
};

// Builds the expected side for a comparison with Column, where a null field is written as "null".
inline std::vector<QString> Texts(std::initializer_list<const char *> values)
{
    std::vector<QString> result;
    for (const char *v : values)
        result.push_back(QString::fromUtf8(v));
    return result;
}

} // namespace tolvane::test
