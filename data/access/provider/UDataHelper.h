#pragma once
// Reads and writes whole records of a record store through a record buffer of its own.
#include "platform/UVariant.h"

namespace tolvane {

class TData;
class TFieldDesc;

class TDataHelper
{
public:
    explicit TDataHelper(TData &data) : FData(data) {}
    ~TDataHelper();
    TDataHelper(const TDataHelper &) = delete;
    TDataHelper &operator=(const TDataHelper &) = delete;

    void AllocBuffer();
    void FreeBuffer();
    // Starts a new record in the buffer, with the objects of its complex fields.
    void NewRecord();
    // Appends the buffer to the store, which takes over its objects.
    void AppendRecord();
    // Reads the next record into the buffer; false after the last.
    bool NextRecord();
    // Field numbers count from 1; a null field reads as Null, and Null or Empty set it null.
    Variant GetFieldValue(int fieldNo) const;
    void SetFieldValue(int fieldNo, const Variant &value);
    // The field's value as text, as a dataset field's AsString gives it (empty for null);
    // plain text, narrow or wide, is read straight from the record, without a Variant.
    QString GetFieldText(int fieldNo) const;
    // Sets a field to the value of a field of another helper's record, as SetFieldValue with
    // that field's GetFieldValue would. Plain text goes straight from record to record: a
    // catalog listing copies tens of thousands of names.
    void CopyFieldValue(int fieldNo, const TDataHelper &source, int sourceFieldNo);

private:
    // The characters of a text field as they are stored, where nothing trims them: narrow
    // (UTF-8) or wide (UTF-16, perhaps unaligned), and their count. Null where the value is null
    // or not such text.
    const void *StoredText(const TFieldDesc *field, bool &wide, size_t &length) const;
    // The direct copy of CopyFieldValue; false where it takes the Variant way.
    bool CopyText(TFieldDesc *field, const TDataHelper &source, const TFieldDesc *from);

    TData &FData;
    void *FBuffer = nullptr;
};

} // namespace tolvane
