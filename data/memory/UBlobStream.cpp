/*
 * Streams the bytes of one BLOB field straight from and to the record set behind a memory dataset.
 * The constructor looks up the field's description and the active record buffer, which together
 * locate the value in the later record set calls. Reading, writing and seeking share one position,
 * and a change raises a flag that the destructor turns into a field change event.
 */
#include "data/memory/UBlobStream.h"

#include "data/memory/UMemDS.h"
#include "platform/UCleanupLog.h"

#include <algorithm>

namespace tolvane {

TBlobStream::TBlobStream(TField *field, TBlobStreamMode mode)
    : FField(field), FMode(mode), FDataSet(dynamic_cast<TMemDataSet *>(field->DataSet()))
{
    if (!FDataSet)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    FFieldDesc = FDataSet->GetFieldDesc(field);
    if (!FFieldDesc || !FFieldDesc->IsBlob || !FDataSet->GetActiveRecBuf(FBuffer))
        return;
    if (!field->Modified && mode != bmRead) {
        if (field->ReadOnly)
            DatabaseError(
                QStringLiteral("Field '%1' cannot be modified").arg(field->DisplayName()),
                FDataSet->Name);
        const TDataSetState state = FDataSet->State();
        if (state != dsEdit && state != dsInsert && state != dsNewValue)
            DatabaseError(QStringLiteral("Dataset not in edit or insert mode"), FDataSet->Name);
    }
    FOpened = true;
    // The rollback has to be enabled before Truncate below changes the value.
    if (mode != bmRead) // a cancelled edit gets the value back
        FDataSet->RecordSet()->GetBlob(FFieldDesc, FBuffer)->EnableRollback();
    // The position is still 0, so the whole value is cut. This also sets FModified, so a stream
    // opened with bmWrite reports a change even if nothing is written.
    if (mode == bmWrite)
        Truncate();
}

TBlobStream::~TBlobStream()
{
    if (!FModified)
        return;
    // An exception that leaves a destructor ends the program, so a failure in the event is logged
    // instead.
    try {
        if (FOpened)
            FField->Modified = true;
        FDataSet->DataEvent(deFieldChange, reinterpret_cast<std::intptr_t>(FField));
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing the stream of field %1").arg(FField->FieldName));
    }
}

bool TBlobStream::Wide() const { return dynamic_cast<const TWideMemoField *>(FField) != nullptr; }

bool TBlobStream::OldValue() const { return FDataSet->State() == dsOldValue; }

qint64 TBlobStream::BlobSize() const
{
    if (!FOpened)
        return 0;
    return FDataSet->RecordSet()->GetBlobSize(FFieldDesc, FBuffer, Wide(), OldValue());
}

qint64 TBlobStream::Read(void *buffer, qint64 count)
{
    if (!FOpened)
        return 0;
    // With 100 bytes and the position at 90, a request for 40 is cut to 10. A negative position
    // would raise this limit, hence its own test below.
    count = std::min(count, BlobSize() - FPosition);
    if (count <= 0 || FPosition < 0)
        return 0;
    const qint64 read = FDataSet->RecordSet()->ReadBlob(FFieldDesc, FBuffer, FPosition, count,
                                                        buffer, Wide(), OldValue());
    FPosition += read;
    return read;
}

qint64 TBlobStream::Write(const void *buffer, qint64 count)
{
    if (!FOpened || count <= 0)
        return 0;
    FDataSet->RecordSet()->WriteBlob(FFieldDesc, FBuffer, FPosition, count, buffer, Wide());
    FPosition += count;
    FModified = true;
    return count;
}

qint64 TBlobStream::Seek(qint64 offset, TSeekOrigin origin)
{
    switch (origin) {
    case soBeginning: FPosition = offset; break;
    case soCurrent: FPosition += offset; break;
    // The offset is added, so -10 on a value of 100 bytes gives 90.
    case soEnd: FPosition = BlobSize() + offset; break;
    }
    return FPosition;
}

void TBlobStream::SetSize(qint64 size)
{
    if (!FOpened)
        return;
    // The position stays where it was, even when the value now ends before it.
    FDataSet->RecordSet()->SetBlobSize(FFieldDesc, FBuffer, std::max<qint64>(size, 0), Wide(),
                                       OldValue());
    FModified = true;
}

void TBlobStream::Truncate()
{
    if (!FOpened)
        return;
    FDataSet->RecordSet()->TruncateBlob(FFieldDesc, FBuffer, std::max<qint64>(FPosition, 0),
                                        Wide());
    FModified = true;
}

} // namespace tolvane
