/*
 * Moves field values between a record store and a single record buffer that the helper owns. For
 * writing, NewRecord prepares the buffer, the setters fill it and AppendRecord hands it to the
 * store; for reading, NextRecord loads it and the getters look into it. Both starting methods
 * allocate the buffer on first use, and the field methods rely on one of them, or AllocBuffer,
 * having run. Text has a shorter way: StoredText finds the characters in place, and its callers
 * fall back to a Variant when it cannot.
 */
#include "data/access/provider/UDataHelper.h"

#include "data/memory/UData.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

TDataHelper::~TDataHelper()
{
    // The buffer goes back to the store it came from, so the store has to outlive the helper.
    FreeBuffer();
}

void TDataHelper::AllocBuffer()
{
    // Returns an earlier buffer first, so repeated calls do not leak one.
    FreeBuffer();
    FBuffer = FData.AllocRecBuf();
}

void TDataHelper::FreeBuffer()
{
    if (FBuffer)
        FData.FreeRecBuf(FBuffer);
    FBuffer = nullptr;
}

void TDataHelper::NewRecord()
{
    if (!FBuffer)
        AllocBuffer();
    FData.InitRecord(FBuffer);
    FData.CreateComplexFields(FBuffer, true);
}

void TDataHelper::AppendRecord()
{
    FData.AppendRecord(FBuffer);
}

bool TDataHelper::NextRecord()
{
    if (!FBuffer)
        AllocBuffer();
    // The end shows only after an attempt to read past the last record, so the test follows the
    // read and a loop can be written as while (NextRecord()).
    FData.GetNextRecord(FBuffer);
    return !FData.GetEOF();
}

Variant TDataHelper::GetFieldValue(int fieldNo) const
{
    // Field number 1 is item 0 of the field list.
    const TFieldDesc *field = FData.Fields().Items(fieldNo - 1);
    if (FData.GetNull(field, FBuffer))
        return Variant::Null();
    return FData.GetFieldAsVariant(field, FBuffer);
}

void TDataHelper::SetFieldValue(int fieldNo, const Variant &value)
{
    TFieldDesc *field = FData.Fields().Items(fieldNo - 1);
    if (value.IsNull() || value.IsEmpty())
        FData.SetNull(field, FBuffer, true);
    else
        FData.PutFieldAsVariant(field, FBuffer, value);
}

QString TDataHelper::GetFieldText(int fieldNo) const
{
    const TFieldDesc *field = FData.Fields().Items(fieldNo - 1);
    bool wide = false;
    size_t length = 0;
    const void *text = StoredText(field, wide, length);
    if (text && !wide)
        return QString::fromUtf8(static_cast<const char *>(text), qsizetype(length));
    if (text) {
        // Copied bytewise: the text may sit unaligned in the record.
        QString wideText(qsizetype(length), Qt::Uninitialized);
        std::memcpy(wideText.data(), text, length * sizeof(char16_t));
        return wideText;
    }
    const Variant value = GetFieldValue(fieldNo);
    return value.IsNull() ? QString() : value.AsString();
}

const void *TDataHelper::StoredText(const TFieldDesc *field, bool &wide, size_t &length) const
{
    // Trimming is left to the Variant way, since this method returns the characters untouched.
    // Fixed-length and variable-length fields each have their own trim setting.
    if (field->HasParent || (field->Fixed ? FData.TrimFixedChar() : FData.TrimVarChar()))
        return nullptr;
    bool isNull = false;
    quint16 dataType = 0;
    const void *value = FData.GetFieldBuf(FBuffer, field, isNull, dataType);
    if (isNull || !value)
        return nullptr;
    // Inline text lies in the record itself; the two dtExt types hold a pointer there instead,
    // which LoadPtr reads below.
    const bool inlineText = dataType == dtString || dataType == dtWideString;
    if (!inlineText && dataType != dtExtString && dataType != dtExtWideString)
        return nullptr;
    const void *text = inlineText ? value : LoadPtr(value);
    if (!text)
        return nullptr;
    // Zero means no limit, and the terminator alone ends the text. With a shown length of 5,
    // inline "abcdefg" counts 5 characters and "abc" counts 3.
    const size_t shown = inlineText ? size_t(std::max(field->ShownLength(), 0)) : 0;
    wide = dataType == dtWideString || dataType == dtExtWideString;
    length = 0;
    if (!wide) {
        const auto *chars = static_cast<const char *>(text);
        length = shown > 0 ? strnlen(chars, shown) : std::strlen(chars);
    } else {
        // The text may sit unaligned in the record.
        const auto *chars = static_cast<const char16_t *>(text);
        while ((shown == 0 || length < shown) && Load<char16_t>(chars + length))
            ++length;
    }
    return text;
}

void TDataHelper::CopyFieldValue(int fieldNo, const TDataHelper &source, int sourceFieldNo)
{
    TFieldDesc *field = FData.Fields().Items(fieldNo - 1);
    const TFieldDesc *from = source.FData.Fields().Items(sourceFieldNo - 1);
    if (!CopyText(field, source, from))
        SetFieldValue(fieldNo, source.GetFieldValue(sourceFieldNo));
}

// Text without trimming into a text field, where the Variant way would only copy the
// characters: narrow text as it is, wide text when all of it is ASCII (its UTF-8 is the same
// bytes). Cut to the field's size as the Variant way cuts it.
bool TDataHelper::CopyText(TFieldDesc *field, const TDataHelper &source, const TFieldDesc *from)
{
    if (field->GetDataType() != dtString || field->HasParent)
        return false;
    bool wide = false;
    size_t length = 0;
    const void *text = source.StoredText(from, wide, length);
    if (!text)
        return false;
    // One byte is kept for the terminator: a Size of 11 leaves room for 10 bytes.
    const size_t room = size_t(std::max(field->Size - 1, 0));
    char *target = TData::FieldPtr(FBuffer, field);
    size_t n = 0;
    if (!wide) {
        const auto *chars = static_cast<const char *>(text);
        n = size_t(FitUtf8(chars, qsizetype(length), qsizetype(room)));
        std::memcpy(target, chars, n);
    } else {
        // Checked whole before a byte is written.
        const auto *chars = static_cast<const char16_t *>(text);
        // A single character such as U+00E9 sends the whole text the Variant way. The target is
        // still untouched then, so CopyFieldValue can simply start over.
        for (size_t i = 0; i < length; ++i)
            if (Load<char16_t>(chars + i) >= 0x80)
                return false;
        n = std::min(length, room);
        for (size_t i = 0; i < n; ++i)
            target[i] = char(Load<char16_t>(chars + i));
    }
    target[n] = 0;
    // The bytes were written past PutFieldAsVariant, so the flags are kept up by hand: without
    // this a field that was null would still read as null, and the change would go unrecorded.
    FData.WriteNullFlag(FBuffer, field, false);
    FData.SetChanged(field, FBuffer, true);
    return true;
}

} // namespace tolvane
