#include "data/access/provider/UDataHelper.h"

#include "data/memory/UData.h"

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

} // namespace tolvane
