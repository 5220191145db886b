#pragma once
// The stream over a BLOB, memo or wide-memo field of a memory dataset's current record: it
// reads and writes the record's BLOB in place, piece by piece, without copying the whole value.
#include "platform/UStream.h"
#include "platform/dataset/UDataSetTypes.h"

namespace tolvane {

class TField;
class TFieldDesc;
class TMemDataSet;

class TBlobStream : public TStream
{
public:
    // Raises when the field may not be written: a read-only field, or a dataset outside edit,
    // insert and new-value state (unless the field already changed in this edit). Without a
    // current record the stream stays closed: it reads and writes nothing.
    TBlobStream(TField *field, TBlobStreamMode mode);
    // Marks the field modified and tells the dataset's links when the stream changed it.
    ~TBlobStream() override;
    TBlobStream(const TBlobStream &) = delete;
    TBlobStream &operator=(const TBlobStream &) = delete;

    qint64 Read(void *buffer, qint64 count) override;
    qint64 Write(const void *buffer, qint64 count) override;
    // No bound is checked: a position past the end reads nothing.
    qint64 Seek(qint64 offset, TSeekOrigin origin) override;
    void SetSize(qint64 size) override;
    // Cuts the value at the position; an emptied value becomes null.
    void Truncate();
    bool Opened() const { return FOpened; }

private:
    qint64 BlobSize() const;
    bool Wide() const;
    bool OldValue() const;

    TField *FField;
    [[maybe_unused]] TBlobStreamMode FMode; // acted on at opening; kept with the stream's state
    TMemDataSet *FDataSet;
    TFieldDesc *FFieldDesc = nullptr;
    char *FBuffer = nullptr;
    bool FOpened = false;
    bool FModified = false;
    qint64 FPosition = 0;
};

} // namespace tolvane
