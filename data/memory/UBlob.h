#pragma once
#include "platform/UVariant.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <utility>

class QIODevice;

namespace tolvane {

// A reference-counted object that record buffers refer to; each record holding it holds one
// reference. The handle of an object is its address.
class TSharedObject
{
public:
    TSharedObject() = default;
    virtual ~TSharedObject();
    TSharedObject(const TSharedObject &) = delete;
    TSharedObject &operator=(const TSharedObject &) = delete;

    void AddRef() { ++FRefCount; }
    // Drops a reference; the last one destroys the object.
    void Release();
    void Free() { Release(); }
    int RefCount() const { return FRefCount; }
    virtual void Disconnect() {}
    void *GetHandle() { return this; }

    // A by-reference Variant (varByRef) that carries the object; FromVariant gives it back, or
    // none for Null and Empty.
    Variant ToVariant();
    static TSharedObject *FromVariant(const Variant &value);

private:
    int FRefCount = 1;
};

// Releases an object that may be none.
inline void ReleaseShared(TSharedObject *object)
{
    if (object)
        object->Release();
}

// The value of a variant field.
class TVariantObject : public TSharedObject
{
public:
    Variant Value;
};

class TDlBlobData;

// A piece of BLOB data: a header, then the bytes.
struct TBlobPiece
{
    TDlBlobData *Owner; // none while detached
    qint32 Size;        // capacity in bytes
    qint32 Used;
    TBlobPiece *Prev;
    TBlobPiece *Next;
};

constexpr int BlobPieceHeaderSize = int(sizeof(TBlobPiece));
// A piece of the default capacity takes 64 KiB with its header.
constexpr int DefaultBlobPieceSize = 65536 - BlobPieceHeaderSize;

inline char *PieceData(TBlobPiece *piece)
{
    return piece ? reinterpret_cast<char *>(piece) + BlobPieceHeaderSize : nullptr;
}

// The content of a BLOB as a list of pieces.
class TDlBlobData : public TSharedObject
{
public:
    TDlBlobData() = default;
    ~TDlBlobData() override;

    virtual qint64 GetSize() const;
    virtual void SetSize(qint64 size);
    virtual void Clear();
    virtual qint64 Truncate(qint64 size);
    virtual qint64 Read(qint64 position, qint64 count, void *target);
    virtual void Write(qint64 position, qint64 count, const void *source);

    qint64 GetDataSize() const;
    void MergePieces(qint64 size);
    void MoveToRollback(TDlBlobData &target);
    void AddCRA();
    void RemoveCRA();
    void AddCRW();
    void RemoveCRW();
    // Byte positions between the content and its other text form (ANSI is UTF-8 here).
    qint64 UniPosToAnsi(qint64 position) const;
    qint64 AnsiPosToUni(qint64 position) const;
    qint64 GetAnsiSize() const;
    qint64 GetUniSize() const;

    TBlobPiece *FirstPiece() const { return FFirstPiece; }
    bool IsNull() const { return FIsNull; }
    int PieceSize = DefaultBlobPieceSize;

    static TBlobPiece *AllocPiece(qint64 size);
    void ReallocPiece(TBlobPiece *&piece, qint64 size);
    void FreePiece(TBlobPiece *piece);
    void AppendPiece(TBlobPiece *piece);
    void DetachPiece(TBlobPiece *piece);
    void CompactPiece(TBlobPiece *&piece);

protected:
    QByteArray AllBytes() const;
    void ReplaceContent(const QByteArray &bytes);
    void FreeAllPieces();

    TBlobPiece *FFirstPiece = nullptr;
    bool FIsNull = true;
};

// BLOB data that may hold its content compressed: a 16-byte tag, the uncompressed size and a
// zlib stream in one piece.
class TCompressedBlobData : public TDlBlobData
{
public:
    static constexpr int HeaderSize = 20;
    static constexpr int MinCompressSize = 50;

    bool IsCompressed() const;
    qint64 GetUncompressedSize() const;
    bool CompressPiece(const void *source, qint64 size);
    void DecompressPiece(void *target, qint64 &size);
    void SetCompressed(bool compressed);

    qint64 GetSize() const override;
    void SetSize(qint64 size) override;
    qint64 Truncate(qint64 size) override;
    qint64 Read(qint64 position, qint64 count, void *target) override;
    void Write(qint64 position, qint64 count, const void *source) override;
};

// A large value (codes 30 to 32) in ANSI or Unicode mode; in cached mode the first change
// keeps a rollback copy that Cancel brings back.
class TBlob : public TSharedObject
{
public:
    explicit TBlob(bool isUnicode = false);
    ~TBlob() override;

    virtual TBlob *CreateEmptyCopy() const;
    virtual TDlBlobData *CreateBlobData() const;
    virtual void CheckValue() {}
    virtual void SaveToRollback();
    virtual qint64 GetSize();
    virtual void SetSize(qint64 size);
    virtual void SetIsUnicode(bool isUnicode);
    virtual qint64 GetSizeAnsi();
    virtual qint64 GetSizeUni();
    virtual qint64 Read(qint64 position, qint64 count, void *target);
    virtual void Write(qint64 position, qint64 count, const void *source);
    virtual void Clear();
    virtual void Truncate(qint64 size);
    virtual void MergePieces(qint64 size);
    virtual void LoadFromStream(QIODevice &stream);
    virtual void SaveToStream(QIODevice &stream);
    virtual void Commit();
    virtual void Cancel();

    // A new BLOB sharing the rollback data (fromRollback) or the current data (withData).
    TBlob *Clone(bool fromRollback = false, bool withData = true);
    void AssignData(TBlob &other) { SetData(other.FData); }
    void SetData(TDlBlobData *data);
    TDlBlobData *GetData() const { return FData; }
    void CheckValid() const;
    bool IsNull();
    bool IsEmpty();
    bool IsUnicode() const { return FIsUnicode; }
    void EnableRollback() { FNeedRollback = true; }
    // Leaves cached mode for a change that is no edit of the value (no roll-back copy is made
    // for it); answers whether the BLOB was in cached mode, for EnableRollback to resume it.
    bool SuspendRollback() { return std::exchange(FNeedRollback, false); }
    // Line ends converted as the value is handed on, no edit of it: no roll-back copy is made.
    void AddCRUnedited();
    void RemoveCRUnedited();
    // The value replaced by the form it is read in (a decrypted value, say), no edit of it: no
    // roll-back copy is made.
    void SetAsBytesUnedited(const QByteArray &value);
    bool CanRollback() const { return FRollback != nullptr; }
    bool GetReadsRollback() const { return FStoredData != nullptr; }
    void SetReadsRollback(bool value);

    QString GetAsWideString();
    QString GetAsString() { return GetAsWideString(); }
    QByteArray GetAsAnsiString();
    QByteArray GetAsBytes();
    void SetAsWideString(const QString &value);
    void SetAsString(const QString &value) { SetAsWideString(value); }
    void SetAsAnsiString(const QByteArray &value);
    void SetAsBytes(const QByteArray &value);

    int GetPieceSize() const { return FData->PieceSize; }
    qint64 AnsiPosToUni(qint64 position);
    qint64 UniPosToAnsi(qint64 position);
    void AddCR();
    void RemoveCR();

    TBlobPiece *GetFirstPiece() const { return FData->FirstPiece(); }
    static TBlobPiece *AllocPiece(qint64 size) { return TDlBlobData::AllocPiece(size); }
    void ReallocPiece(TBlobPiece *&piece, qint64 size) { FData->ReallocPiece(piece, size); }
    void AppendPiece(TBlobPiece *piece) { FData->AppendPiece(piece); }
    void CompactPiece(TBlobPiece *&piece) { FData->CompactPiece(piece); }

protected:
    void BeforeChange();
    void ChangeUnedited(const std::function<void()> &change);
    // Compressed content is inflated before its line breaks are converted.
    void InflateForConversion();

    TDlBlobData *FData = nullptr;
    TDlBlobData *FRollback = nullptr;
    TDlBlobData *FStoredData = nullptr;
    bool FIsUnicode;
    bool FNeedRollback = false;
    quint8 FValid = 0xDD;
};

class TCompressedBlob : public TBlob
{
public:
    explicit TCompressedBlob(bool isUnicode = false);
    TBlob *CreateEmptyCopy() const override;
    TDlBlobData *CreateBlobData() const override;
};

} // namespace tolvane
