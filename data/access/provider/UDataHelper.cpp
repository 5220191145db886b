#include "data/access/provider/UDataHelper.h"

#include "data/memory/UData.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

TDataHelper::~TDataHelper()
{
    FreeBuffer();
}

void TDataHelper::AllocBuffer()
{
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
    FData.GetNextRecord(FBuffer);
    return !FData.GetEOF();
}

Variant TDataHelper::GetFieldValue(int fieldNo) const
{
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
    if (field->GetDataType() != dtString || field->HasParent || from->HasParent
        || (from->Fixed ? source.FData.TrimFixedChar() : source.FData.TrimVarChar()))
        return false;
    bool isNull = false;
    quint16 dataType = 0;
    const void *value = source.FData.GetFieldBuf(source.FBuffer, from, isNull, dataType);
    if (isNull || !value)
        return false;
    const bool inlineText = dataType == dtString || dataType == dtWideString;
    if (!inlineText && dataType != dtExtString && dataType != dtExtWideString)
        return false;
    const void *text = inlineText ? value : LoadPtr(value);
    if (!text)
        return false;
    const int shown = inlineText ? from->ShownLength() : 0;
    const size_t room = size_t(std::max(field->Size - 1, 0));
    char *target = TData::FieldPtr(FBuffer, field);
    size_t n = 0;
    if (dataType == dtString || dataType == dtExtString) {
        const auto *chars = static_cast<const char *>(text);
        const size_t length = shown > 0 ? strnlen(chars, size_t(shown)) : std::strlen(chars);
        n = size_t(FitUtf8(chars, qsizetype(length), qsizetype(room)));
        std::memcpy(target, chars, n);
    } else {
        // The text may sit unaligned in the record; checked whole before a byte is written.
        const auto *chars = static_cast<const char16_t *>(text);
        size_t length = 0;
        for (;; ++length) {
            const char16_t c = Load<char16_t>(chars + length);
            if (!c || (shown > 0 && length >= size_t(shown)))
                break;
            if (c >= 0x80)
                return false;
        }
        n = std::min(length, room);
        for (size_t i = 0; i < n; ++i)
            target[i] = char(Load<char16_t>(chars + i));
    }
    target[n] = 0;
    FData.WriteNullFlag(FBuffer, field, false);
    FData.SetChanged(field, FBuffer, true);
    return true;
}

} // namespace tolvane
