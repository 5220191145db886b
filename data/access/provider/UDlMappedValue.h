#pragma once
// The converted value of a mapped field, held outside the records of its record set.
#include "data/memory/UBlob.h"
#include "data/memory/UData.h"
#include "data/memory/URecordSlot.h"

#include <algorithm>
#include <vector>

namespace tolvane {

// A value in the record form of a mapped type, outside any record: the heap value, BLOB or
// variant object it references goes with it.
class TMappedValue
{
public:
    TMappedValue(TData &data, quint16 dataType, int length)
        : FHeap(data.StringHeap()), FDataType(dataType),
          FBuffer(size_t(std::max(data.GetBufferSize(dataType, length), 16)), 0)
    {
        if (dataType == dtBlob || dataType == dtMemo || dataType == dtWideMemo)
            StorePtr(Slot(), static_cast<TSharedObject *>(new TBlob(dataType == dtWideMemo)));
        else if (dataType == dtVariant)
            StorePtr(Slot(), static_cast<TSharedObject *>(new TVariantObject));
    }
    ~TMappedValue()
    {
        void *value = LoadPtr(Slot());
        if (!value)
            return;
        if (FDataType == dtExtString || FDataType == dtExtWideString
            || FDataType == dtExtVarBytes)
            FHeap.DisposeBuf(value);
        else if (FDataType >= dtBlob && FDataType <= dtVariant)
            static_cast<TSharedObject *>(value)->Release();
    }
    TMappedValue(const TMappedValue &) = delete;
    TMappedValue &operator=(const TMappedValue &) = delete;

    void *Slot() { return FBuffer.data(); }

private:
    TStringHeap &FHeap;
    quint16 FDataType;
    std::vector<char> FBuffer;
};

} // namespace tolvane
