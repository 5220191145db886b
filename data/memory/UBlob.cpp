/*
 * Stores large values as linked lists of malloc'ed pieces, optionally held compressed, behind
 * reference-counted objects that several holders can share. A TBlob prepares any rollback copy and
 * forwards the work to the TDlBlobData in FData; TCompressedBlobData overrides the size, read and
 * write steps and inflates when only part of compressed content is touched. In cached mode
 * BeforeChange moves the old content to FRollback ahead of the first change; Commit drops it and
 * Cancel puts it in place of FData. While reads are redirected, FData is the rollback and
 * FStoredData the current data, so a change has to end the redirection first. Text conversions
 * work on the stored bytes and need them inflated.
 */
#include "data/memory/UBlob.h"

#include "data/memory/UMemUtils.h"
#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>
#include <QtEndian>
#include <cstdlib>
#include <cstring>
#include <new>

namespace tolvane {

namespace {

// The tag in front of compressed content: a GUID in its memory layout.
constexpr unsigned char CompressedTag[16] = {0x39, 0x8C, 0x9D, 0xF1, 0x58, 0x55, 0x38, 0x49,
                                             0xA6, 0x52, 0x87, 0xCE, 0xE0, 0xC6, 0xDA, 0x7E};

Exception InvalidPosition() { return Exception(QStringLiteral("Invalid BLOB position")); }

} // namespace

// Shared objects ---------------------------------------------------------------------------------

TSharedObject::~TSharedObject() = default;

// The count starts at 1 for the creator, so each AddRef and the creation itself need one Release.
// The object may be gone on return and must not be touched through that reference again.
void TSharedObject::Release()
{
    Q_ASSERT(FRefCount > 0);
    if (--FRefCount == 0)
        delete this;
}

// The count is not raised here, so the object has to be kept alive by a counted reference for as
// long as the Variant is used.
Variant TSharedObject::ToVariant() { return Variant::ByRef(varEmpty, this); }

TSharedObject *TSharedObject::FromVariant(const Variant &value)
{
    if (value.IsNull() || value.IsEmpty() || !value.IsByRef())
        return nullptr;
    // Nothing checks the type behind the pointer: the Variant must come from ToVariant, which
    // stores a TSharedObject pointer, the very type restored here.
    return static_cast<TSharedObject *>(value.Reference());
}

// BLOB data -------------------------------------------------------------------------------------

TDlBlobData::~TDlBlobData() { FreeAllPieces(); }

// Header and bytes share one malloc block, which is why pieces are released with free and can be
// resized with realloc. The piece comes back detached and empty; the caller owns it until
// AppendPiece takes it over. Size is kept in 32 bits, so a larger request does not fit.
TBlobPiece *TDlBlobData::AllocPiece(qint64 size)
{
    Q_ASSERT(size > 0);
    auto *piece = static_cast<TBlobPiece *>(std::malloc(size_t(BlobPieceHeaderSize + size)));
    if (!piece)
        throw std::bad_alloc();
    piece->Owner = nullptr;
    piece->Size = qint32(size);
    piece->Used = 0;
    piece->Prev = piece->Next = nullptr;
    return piece;
}

// Changes the capacity and keeps the bytes that still fit; zero or less frees the piece. The block
// may move, so the caller's pointer is updated through the reference and other copies of it become
// stale. A linked piece must belong to this object, because FFirstPiece may be rewritten.
void TDlBlobData::ReallocPiece(TBlobPiece *&piece, qint64 size)
{
    if (size <= 0) {
        FreePiece(piece);
        piece = nullptr;
        return;
    }
    auto *moved =
        static_cast<TBlobPiece *>(std::realloc(piece, size_t(BlobPieceHeaderSize + size)));
    // A failed realloc leaves the old block as it was, so the piece and its links stay valid when
    // this throws.
    if (!moved)
        throw std::bad_alloc();
    moved->Size = qint32(size);
    moved->Used = std::min(moved->Used, moved->Size);
    // The neighbours, or the list head, still point to the old address and have to follow the
    // move. A detached piece has no such links.
    if (moved->Owner) {
        if (moved->Prev)
            moved->Prev->Next = moved;
        else
            FFirstPiece = moved;
        if (moved->Next)
            moved->Next->Prev = moved;
    }
    piece = moved;
}

// Unlinks the piece without freeing it, so ownership goes to the caller. Call it on the object
// that owns the piece, since the head of this list is moved when the first piece leaves.
void TDlBlobData::DetachPiece(TBlobPiece *piece)
{
    if (!piece->Owner)
        return;
    if (piece->Prev)
        piece->Prev->Next = piece->Next;
    else
        FFirstPiece = piece->Next;
    if (piece->Next)
        piece->Next->Prev = piece->Prev;
    piece->Prev = piece->Next = nullptr;
    piece->Owner = nullptr;
}

void TDlBlobData::FreePiece(TBlobPiece *piece)
{
    if (!piece)
        return;
    DetachPiece(piece);
    std::free(piece);
}

// Takes ownership of a detached piece. There is no tail pointer, so each call walks the whole
// list.
void TDlBlobData::AppendPiece(TBlobPiece *piece)
{
    piece->Owner = this;
    piece->Next = nullptr;
    if (!FFirstPiece) {
        piece->Prev = nullptr;
        FFirstPiece = piece;
        return;
    }
    TBlobPiece *last = FFirstPiece;
    while (last->Next)
        last = last->Next;
    last->Next = piece;
    piece->Prev = last;
}

// Gives back unused capacity. A piece without used bytes is freed and the caller's pointer becomes
// null; otherwise the pointer may change because the block may move.
void TDlBlobData::CompactPiece(TBlobPiece *&piece)
{
    if (piece->Used == 0) {
        FreePiece(piece);
        piece = nullptr;
    } else if (piece->Used < piece->Size) {
        ReallocPiece(piece, piece->Used);
    }
}

void TDlBlobData::FreeAllPieces()
{
    // FreePiece detaches the head first, which moves FFirstPiece on to the next piece and lets the
    // loop end.
    while (FFirstPiece)
        FreePiece(FFirstPiece);
}

// Counts the bytes as stored, so compressed content gives its packed length here, while the
// virtual GetSize gives the inflated one.
qint64 TDlBlobData::GetDataSize() const
{
    qint64 size = 0;
    for (TBlobPiece *p = FFirstPiece; p; p = p->Next)
        size += p->Used;
    return size;
}

qint64 TDlBlobData::GetSize() const { return GetDataSize(); }

QByteArray TDlBlobData::AllBytes() const
{
    QByteArray bytes;
    bytes.reserve(GetDataSize());
    for (TBlobPiece *p = FFirstPiece; p; p = p->Next)
        bytes.append(PieceData(p), p->Used);
    return bytes;
}

// Rebuilds the list from pieces of at most PieceSize bytes. The bytes must not lie in the present
// pieces, which are freed first; the callers pass copies. The null flag is left alone.
void TDlBlobData::ReplaceContent(const QByteArray &bytes)
{
    FreeAllPieces();
    for (qsizetype at = 0; at < bytes.size();) {
        const qsizetype n = std::min<qsizetype>(PieceSize, bytes.size() - at);
        TBlobPiece *piece = AllocPiece(n);
        std::memcpy(PieceData(piece), bytes.constData() + at, size_t(n));
        piece->Used = qint32(n);
        AppendPiece(piece);
        at += n;
    }
}

void TDlBlobData::SetSize(qint64 size)
{
    const qint64 current = GetDataSize();
    if (size < current) {
        Truncate(size);
    } else if (size > current) {
        // The growth goes into one zero-filled piece of exactly the missing size, whatever
        // PieceSize says: growing from 10 to 25 bytes appends a piece of 15.
        TBlobPiece *piece = AllocPiece(size - current);
        std::memset(PieceData(piece), 0, size_t(size - current));
        piece->Used = piece->Size;
        AppendPiece(piece);
        FIsNull = false;
    }
}

void TDlBlobData::Clear()
{
    Truncate(0);
    FIsNull = true;
}

// Returns the size left, which is below the requested one when the content was already shorter.
// Pieces past the cut stay linked with no used bytes: pieces of 10, 10 and 10 cut to 12 become 10,
// 2 and 0. The null flag does not change; Clear sets it.
qint64 TDlBlobData::Truncate(qint64 size)
{
    if (size <= 0) {
        FreeAllPieces();
        return 0;
    }
    qint64 kept = 0;
    for (TBlobPiece *p = FFirstPiece; p; p = p->Next) {
        if (kept >= size)
            p->Used = 0;
        else if (kept + p->Used > size)
            p->Used = qint32(size - kept);
        kept += p->Used;
    }
    return kept;
}

qint64 TDlBlobData::Read(qint64 position, qint64 count, void *target)
{
    if (!FFirstPiece || position < 0)
        return 0;
    const qint64 size = GetDataSize();
    if (position >= size)
        return 0;
    // A count of zero or less means the rest of the content, so the target needs room for all of
    // it. With pieces of 10 and 4 bytes, position 8 and count 0 give 6 bytes: 2 from the first
    // piece and 4 from the second.
    if (count <= 0 || count > size - position)
        count = size - position;
    auto *out = static_cast<char *>(target);
    qint64 start = 0, done = 0;
    for (TBlobPiece *p = FFirstPiece; p && done < count; p = p->Next) {
        const qint64 end = start + p->Used;
        if (position + done < end) {
            const qint64 offset = position + done - start;
            const qint64 n = std::min(count - done, end - (position + done));
            std::memcpy(out + done, PieceData(p) + offset, size_t(n));
            done += n;
        }
        start = end;
    }
    return done;
}

void TDlBlobData::Write(qint64 position, qint64 count, const void *source)
{
    // This precedes the count check so that writing zero bytes turns a null value into an empty
    // one.
    FIsNull = false;
    if (count <= 0)
        return;
    const qint64 size = GetDataSize();
    // A position outside the content appends, so a write never leaves a gap.
    if (position > size || position < 0)
        position = size;
    const auto *in = static_cast<const char *>(source);
    qint64 start = 0, done = 0;
    // Take a piece with 10 of 10 bytes used, then one with 4 of 8, and write 12 bytes at position
    // 8. Two bytes end the first piece, eight fill the second up to its capacity, and the last two
    // go to a new piece in the loop below.
    for (TBlobPiece *p = FFirstPiece; p && done < count; p = p->Next) {
        // Inner pieces are overwritten within their used bytes; the last one also fills its
        // spare capacity.
        const qint64 room = p->Next ? p->Used : p->Size;
        const qint64 at = position + done - start;
        if (at >= 0 && at < room) {
            const qint64 n = std::min(count - done, room - at);
            std::memcpy(PieceData(p) + at, in + done, size_t(n));
            p->Used = qint32(std::max<qint64>(p->Used, at + n));
            done += n;
        }
        start += p->Used;
    }
    while (done < count) {
        const qint64 n = std::min<qint64>(PieceSize, count - done);
        TBlobPiece *piece = AllocPiece(n);
        std::memcpy(PieceData(piece), in + done, size_t(n));
        piece->Used = qint32(n);
        AppendPiece(piece);
        done += n;
    }
}

// Joins neighbours until each piece but the last holds at least size bytes; zero or less, or more
// than the content, makes one piece. Pieces of 3, 4 and 5 bytes merged to 6 become 6 and 6. Larger
// pieces are not split, and pointers to pieces held elsewhere may become stale.
void TDlBlobData::MergePieces(qint64 size)
{
    if (!FFirstPiece)
        return;
    // Empty pieces left by Truncate go first; the next pointer is read before the piece holding it
    // is freed.
    for (TBlobPiece *p = FFirstPiece; p;) {
        TBlobPiece *next = p->Next;
        if (p->Used == 0)
            FreePiece(p);
        p = next;
    }
    const qint64 total = GetDataSize();
    if (size <= 0 || size > total)
        size = total;
    for (TBlobPiece *p = FFirstPiece; p && p->Next; p = p->Next) {
        if (p->Used >= size)
            continue;
        if (p->Size < size)
            ReallocPiece(p, size);
        while (p->Used < size && p->Next) {
            TBlobPiece *q = p->Next;
            const qint64 n = std::min<qint64>(size - p->Used, q->Used);
            std::memcpy(PieceData(p) + p->Used, PieceData(q), size_t(n));
            // The rest of the next piece moves to its front, because used bytes start at offset 0.
            // The ranges can overlap, hence memmove.
            std::memmove(PieceData(q), PieceData(q) + n, size_t(q->Used - n));
            q->Used -= qint32(n);
            p->Used += qint32(n);
            if (q->Used == 0)
                FreePiece(q);
        }
    }
}

// Hands the existing pieces to the target and keeps a one-piece copy here, so this object stays
// the one its holders share. The copy is made before any piece changes hands, so a failed
// allocation leaves the content in place.
void TDlBlobData::MoveToRollback(TDlBlobData &target)
{
    target.Truncate(0);
    target.FIsNull = FIsNull;
    if (!FFirstPiece)
        return;
    const qint64 size = GetDataSize();
    TBlobPiece *copy = nullptr;
    if (size > 0) {
        copy = AllocPiece(size);
        // The stored bytes as they are: a compressed form is copied, not inflated into a piece
        // of its own (smaller) size.
        TDlBlobData::Read(0, size, PieceData(copy));
        copy->Used = qint32(size);
    }
    target.FFirstPiece = FFirstPiece;
    // Each piece must name its new owner, as the link handling relies on Owner.
    for (TBlobPiece *p = FFirstPiece; p; p = p->Next)
        p->Owner = &target;
    FFirstPiece = nullptr;
    if (copy)
        AppendPiece(copy);
}

// Completes a line feed without a carriage return and a carriage return that ends the content:
// "a\nb\r" becomes "a\r\nb\r\n". Existing pairs stay, and so does a lone carriage return inside
// the text.
void TDlBlobData::AddCRA()
{
    const QByteArray in = AllBytes();
    QByteArray out;
    out.reserve(in.size() + in.size() / 8);
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in[i];
        if (c == '\n' && (i == 0 || in[i - 1] != '\r'))
            out += "\r\n";
        else if (c == '\r' && i == in.size() - 1)
            out += "\r\n";
        else
            out += c;
    }
    ReplaceContent(out);
}

// Only whole pairs shrink; a carriage return without a line feed after it is kept.
void TDlBlobData::RemoveCRA()
{
    QByteArray bytes = AllBytes();
    bytes.replace("\r\n", "\n");
    ReplaceContent(bytes);
}

// Applies the rule of AddCRA to UTF-16 units in the machine's byte order.
void TDlBlobData::AddCRW()
{
    const QByteArray bytes = AllBytes();
    const QString in = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    QString out;
    for (qsizetype i = 0; i < in.size(); ++i) {
        const QChar c = in[i];
        if (c == u'\n' && (i == 0 || in[i - 1] != u'\r'))
            out += QStringLiteral("\r\n");
        else if (c == u'\r' && i == in.size() - 1)
            out += QStringLiteral("\r\n");
        else
            out += c;
    }
    QByteArray result(reinterpret_cast<const char *>(out.utf16()), out.size() * 2);
    // An odd last byte is no whole unit, so it is carried over unchanged: 7 bytes are converted as
    // 3 units plus that byte.
    if (bytes.size() % 2)
        result += bytes.back();
    ReplaceContent(result);
}

void TDlBlobData::RemoveCRW()
{
    const QByteArray bytes = AllBytes();
    QString text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    QByteArray result(reinterpret_cast<const char *>(text.utf16()), text.size() * 2);
    if (bytes.size() % 2)
        result += bytes.back();
    ReplaceContent(result);
}

// UTF-16 content: a byte position of its UTF-8 form to the matching UTF-16 byte position.
qint64 TDlBlobData::AnsiPosToUni(qint64 position) const
{
    if (position == 0)
        return 0;
    const QByteArray bytes = AllBytes();
    const QString text = QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2);
    qint64 ansi = 0;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is measured as one character of 4 UTF-8 bytes, so no position between
        // its halves is accepted. For the text "é€", position 2 gives 2 and 5 gives 4, while 3
        // falls inside the euro sign and raises.
        const qsizetype units = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        ansi += QStringView(text).mid(i, units).toUtf8().size();
        i += units;
        if (ansi == position)
            return qint64(i) * 2;
        if (ansi > position)
            throw InvalidPosition();
    }
    throw InvalidPosition();
}

// UTF-8 content: a byte position of its UTF-16 form to the matching UTF-8 byte position.
qint64 TDlBlobData::UniPosToAnsi(qint64 position) const
{
    if (position == 0)
        return 0;
    const QByteArray bytes = AllBytes();
    qint64 uni = 0;
    for (qsizetype i = 0; i < bytes.size();) {
        // The lead byte gives the length of the sequence. For "é€" the steps are 2 and 3 bytes,
        // each one UTF-16 unit, so position 4 gives 5; an odd position raises.
        qsizetype length = 1;
        const quint8 lead = quint8(bytes[i]);
        if (lead >= 0xF0)
            length = 4;
        else if (lead >= 0xE0)
            length = 3;
        else if (lead >= 0xC0)
            length = 2;
        // A sequence cut off by the end of the content must not be read beyond it.
        length = std::min<qsizetype>(length, bytes.size() - i);
        uni += QString::fromUtf8(bytes.constData() + i, length).size() * 2;
        i += length;
        if (uni == position)
            return i;
        if (uni > position)
            throw InvalidPosition();
    }
    throw InvalidPosition();
}

// Takes the content to be UTF-16, whereas GetUniSize takes it to be UTF-8.
qint64 TDlBlobData::GetAnsiSize() const
{
    const QByteArray bytes = AllBytes();
    return QString(reinterpret_cast<const QChar *>(bytes.constData()), bytes.size() / 2)
        .toUtf8()
        .size();
}

qint64 TDlBlobData::GetUniSize() const { return QString::fromUtf8(AllBytes()).size() * 2; }

// Compressed BLOB data ---------------------------------------------------------------------------

bool TCompressedBlobData::IsCompressed() const
{
    return FFirstPiece && FFirstPiece->Used > HeaderSize
        && std::memcmp(PieceData(FFirstPiece), CompressedTag, sizeof CompressedTag) == 0;
}

// Valid only after IsCompressed has answered true, since it reads the header without checking that
// a piece exists. The size follows the 16-byte tag in little-endian order.
qint64 TCompressedBlobData::GetUncompressedSize() const
{
    quint32 size;
    std::memcpy(&size, PieceData(FFirstPiece) + 16, sizeof size);
    return qFromLittleEndian(size);
}

// Replaces the content by its compressed form only when that is smaller with its header; otherwise
// it returns false and leaves the content untouched. For 1000 bytes the work piece has 1232, of
// which 1212 are for the stream, and the result is kept up to 979 packed bytes.
bool TCompressedBlobData::CompressPiece(const void *source, qint64 size)
{
    CheckCompressionLinked();
    TBlobPiece *piece = AllocPiece(size / 5 + size + 32);
    qsizetype packed = piece->Size - HeaderSize;
    bool ok = true;
    try {
        CompressBlock(PieceData(piece) + HeaderSize, packed, source, qsizetype(size));
    } catch (const Exception &) {
        // A failed compression counts as no gain, so the content just stays plain.
        ok = false;
    }
    if (!ok || packed + HeaderSize >= size) {
        FreePiece(piece);
        return false;
    }
    std::memcpy(PieceData(piece), CompressedTag, sizeof CompressedTag);
    const quint32 length = qToLittleEndian(quint32(size));
    std::memcpy(PieceData(piece) + 16, &length, sizeof length);
    piece->Used = qint32(packed + HeaderSize);
    CompactPiece(piece);
    // The source may lie in the present pieces, as it does when SetCompressed calls, so they are
    // freed only after compression is done.
    FreeAllPieces();
    AppendPiece(piece);
    return true;
}

// On entry size is the room in the target, on return the bytes produced. The pieces are merged
// first because the tag, the size and the stream are read from the first one.
void TCompressedBlobData::DecompressPiece(void *target, qint64 &size)
{
    MergePieces(0);
    if (!FFirstPiece || FFirstPiece->Used <= HeaderSize)
        throw Exception(QStringLiteral("Invalid compressed blob size"));
    if (std::memcmp(PieceData(FFirstPiece), CompressedTag, sizeof CompressedTag) != 0)
        throw Exception(QStringLiteral("Invalid compressed blob header"));
    CheckCompressionLinked();
    qsizetype unpacked = qsizetype(size);
    try {
        UncompressBlock(target, unpacked, PieceData(FFirstPiece) + HeaderSize,
                        FFirstPiece->Used - HeaderSize);
    } catch (const Exception &) {
        throw Exception(QStringLiteral("Invalid compressed blob data"));
    }
    size = unpacked; // the callers hold it against the size the header claims
}

void TCompressedBlobData::SetCompressed(bool compressed)
{
    if (!FFirstPiece || compressed == IsCompressed())
        return;
    if (compressed) {
        const qint64 size = GetDataSize();
        // Content of up to 50 bytes stays plain, and so does content that CompressPiece cannot
        // shrink; a caller that needs to know has to ask IsCompressed afterwards.
        if (size <= MinCompressSize)
            return;
        MergePieces(0);
        CompressPiece(PieceData(FFirstPiece), FFirstPiece->Used);
        return;
    }
    const qint64 size = GetUncompressedSize();
    // AllocPiece needs a positive size, so a claimed size of 0 still gets one byte; that piece is
    // freed below rather than linked.
    TBlobPiece *piece = AllocPiece(std::max<qint64>(size, 1));
    {
        // Until it is appended, the piece belongs to this function alone and has to be freed on an
        // error. The compressed content is dropped only after the sizes agree.
        TScopeFail release([&] { std::free(piece); });
        qint64 unpacked = size;
        DecompressPiece(PieceData(piece), unpacked);
        if (unpacked != size)
            throw Exception(QStringLiteral("Invalid uncompressed blob size"));
    }
    FreeAllPieces();
    piece->Used = qint32(size);
    if (size > 0)
        AppendPiece(piece);
    else
        std::free(piece);
}

qint64 TCompressedBlobData::GetSize() const
{
    return IsCompressed() ? GetUncompressedSize() : GetDataSize();
}

// Setting the inflated size again leaves the compressed form alone, zero drops it without
// inflating, and any other size inflates it first.
void TCompressedBlobData::SetSize(qint64 size)
{
    if (IsCompressed() && size != 0 && size != GetUncompressedSize())
        SetCompressed(false);
    if (IsCompressed() && size == 0)
        FreeAllPieces();
    else if (!IsCompressed())
        TDlBlobData::SetSize(size);
}

qint64 TCompressedBlobData::Truncate(qint64 size)
{
    // Cutting to nothing needs no inflated content, so only a positive size pays for it.
    if (size > 0 && IsCompressed())
        SetCompressed(false);
    return TDlBlobData::Truncate(size);
}

qint64 TCompressedBlobData::Read(qint64 position, qint64 count, void *target)
{
    if (!IsCompressed())
        return TDlBlobData::Read(position, count, target);
    const qint64 size = GetUncompressedSize();
    if (position == 0 && (count == 0 || count == size)) {
        // A whole read inflates straight into the target; the stored form stays compressed.
        qint64 unpacked = size;
        DecompressPiece(target, unpacked);
        if (unpacked != size)
            throw Exception(QStringLiteral("Invalid uncompressed blob size"));
        return size;
    }
    // A partial read turns the stored content plain and leaves it so, which spares later partial
    // reads another inflation.
    SetCompressed(false);
    return TDlBlobData::Read(position, count, target);
}

void TCompressedBlobData::Write(qint64 position, qint64 count, const void *source)
{
    if (!IsCompressed()) {
        TDlBlobData::Write(position, count, source);
        return;
    }
    // When all of the content is replaced by as many bytes, the old form is dropped without
    // inflating and the new bytes are compressed again if that pays. Other writes leave the
    // content plain.
    if (position == 0 && count == GetUncompressedSize()) {
        Truncate(0);
        FIsNull = false;
        if (count > MinCompressSize && CompressPiece(source, count))
            return;
        TDlBlobData::Write(0, count, source);
        return;
    }
    SetCompressed(false);
    TDlBlobData::Write(position, count, source);
}

// BLOB ------------------------------------------------------------------------------------------

TBlob::TBlob(bool isUnicode) : FData(new TDlBlobData), FIsUnicode(isUnicode) {}

TBlob::~TBlob()
{
    FValid = 0;
    // Under redirection FRollback and FData are the same object with one reference, so releasing
    // both would drop it twice.
    if (FStoredData) {
        // Reads were redirected: FData is the rollback copy.
        ReleaseShared(FStoredData);
        FStoredData = nullptr;
    } else {
        ReleaseShared(FRollback);
    }
    ReleaseShared(FData);
}

TBlob *TBlob::CreateEmptyCopy() const { return new TBlob(FIsUnicode); }

TDlBlobData *TBlob::CreateBlobData() const { return new TDlBlobData; }

void TBlob::CheckValid() const
{
    if (FValid != 0xDD)
        throw Exception(QStringLiteral("Invalid BLOB"));
}

// Replaces any earlier rollback copy. FData remains the same object with the same bytes, so BLOBs
// that share it go on seeing the current value.
void TBlob::SaveToRollback()
{
    if (!FNeedRollback)
        throw Exception(QStringLiteral("Blob must be in cached mode"));
    TDlBlobData *rollback = CreateBlobData();
    rollback->PieceSize = FData->PieceSize;
    FData->MoveToRollback(*rollback);
    ReleaseShared(FRollback);
    FRollback = rollback;
}

void TBlob::BeforeChange()
{
    CheckValid();
    // Without this a change made while reads are redirected would go into the rollback copy.
    SetReadsRollback(false);
    // Only the first change since the last Commit or Cancel makes a copy, so Cancel returns to the
    // value before all of them.
    if (FNeedRollback && !FRollback)
        SaveToRollback();
}

qint64 TBlob::GetSize()
{
    CheckValue();
    return FData->GetSize();
}

void TBlob::SetSize(qint64 size)
{
    BeforeChange();
    FData->SetSize(size);
}

void TBlob::SetIsUnicode(bool isUnicode)
{
    if (isUnicode == FIsUnicode)
        return;
    // Existing bytes are not converted, so the mode may change only while there are none.
    if (GetSize() > 0)
        throw Exception(QStringLiteral("Cannot change IsUnicode if Size > 0"));
    FIsUnicode = isUnicode;
}

qint64 TBlob::GetSizeAnsi()
{
    CheckValue();
    InflateForConversion();
    return FData->GetAnsiSize();
}

qint64 TBlob::GetSizeUni()
{
    CheckValue();
    InflateForConversion();
    return FData->GetUniSize();
}

// Inflating changes the stored form but not the value, so it makes no rollback copy.
qint64 TBlob::AnsiPosToUni(qint64 position)
{
    InflateForConversion();
    return FData->AnsiPosToUni(position);
}

qint64 TBlob::UniPosToAnsi(qint64 position)
{
    InflateForConversion();
    return FData->UniPosToAnsi(position);
}

qint64 TBlob::Read(qint64 position, qint64 count, void *target)
{
    CheckValid();
    CheckValue();
    return FData->Read(position, count, target);
}

void TBlob::Write(qint64 position, qint64 count, const void *source)
{
    BeforeChange();
    FData->Write(position, count, source);
}

void TBlob::Clear()
{
    CheckValid();
    // A value that is null already is not changed by clearing, so no rollback copy is made and
    // only empty pieces are dropped.
    if (IsNull()) {
        FData->Truncate(0);
        return;
    }
    BeforeChange();
    FData->Clear();
}

void TBlob::Truncate(qint64 size)
{
    BeforeChange();
    FData->Truncate(size);
}

void TBlob::MergePieces(qint64 size) { FData->MergePieces(size); }

// Reads from the start of the stream, one piece at a time. An empty stream causes no Write, so the
// BLOB ends up null, whereas SetAsBytes with no bytes leaves it empty but not null.
void TBlob::LoadFromStream(QIODevice &stream)
{
    Clear();
    stream.seek(0);
    QByteArray chunk;
    qint64 position = 0;
    while (!(chunk = stream.read(GetPieceSize())).isEmpty()) {
        Write(position, chunk.size(), chunk.constData());
        position += chunk.size();
    }
}

void TBlob::SaveToStream(QIODevice &stream)
{
    // Files and buffers are emptied first, so a shorter value leaves no old tail. Other devices
    // are only overwritten from the start.
    if (auto *file = qobject_cast<QFileDevice *>(&stream))
        file->resize(0);
    else if (auto *buffer = qobject_cast<QBuffer *>(&stream))
        buffer->buffer().clear();
    stream.seek(0);
    const qint64 size = GetSize();
    std::vector<char> chunk(size_t(std::min<qint64>(size, GetPieceSize())) + 1);
    for (qint64 at = 0; at < size;) {
        const qint64 n = Read(at, std::min<qint64>(GetPieceSize(), size - at), chunk.data());
        if (n <= 0)
            break;
        stream.write(chunk.data(), n);
        at += n;
    }
}

void TBlob::Commit()
{
    SetReadsRollback(false);
    ReleaseShared(FRollback);
    FRollback = nullptr;
}

// Ending the redirection first makes FData the changed data, which is the one to release. The
// reference held by FRollback then passes to FData, so the count is not raised.
void TBlob::Cancel()
{
    SetReadsRollback(false);
    if (!FRollback)
        return;
    ReleaseShared(FData);
    FData = FRollback;
    FRollback = nullptr;
}

// Shares the data object and copies no bytes, so a later write through either BLOB shows in both.
// Without a rollback copy, fromRollback falls back to withData.
TBlob *TBlob::Clone(bool fromRollback, bool withData)
{
    TBlob *clone = CreateEmptyCopy();
    if (fromRollback && FRollback) {
        clone->SetData(FStoredData ? FData : FRollback);
    } else if (withData) {
        clone->SetData(FStoredData ? FStoredData : FData);
    }
    return clone;
}

void TBlob::SetData(TDlBlobData *data)
{
    // Replacing FData during redirection would swap out the rollback instead of the current data,
    // so the call does nothing then.
    if (data == FData || FStoredData)
        return;
    data->AddRef();
    ReleaseShared(FData);
    FData = data;
}

bool TBlob::IsNull()
{
    CheckValue();
    TBlobPiece *first = FData->FirstPiece();
    return FData->IsNull() && (!first || first->Used == 0);
}

bool TBlob::IsEmpty()
{
    CheckValue();
    TBlobPiece *first = FData->FirstPiece();
    return !first || first->Used == 0;
}

// Only pointers change places and no reference is counted. Without a rollback copy the call has no
// effect.
void TBlob::SetReadsRollback(bool value)
{
    if (value == GetReadsRollback() || !FRollback)
        return;
    if (value) {
        FStoredData = FData;
        FData = FRollback;
    } else {
        FData = FStoredData;
        FStoredData = nullptr;
    }
}

QString TBlob::GetAsWideString()
{
    const QByteArray bytes = GetAsBytes();
    if (!FIsUnicode)
        return QString::fromUtf8(bytes);
    // The length is rounded up and the units start as zero, so an odd last byte is kept: 5 bytes
    // give 3 units.
    QString text((bytes.size() + 1) / 2, QChar(0));
    std::memcpy(static_cast<void *>(text.data()), bytes.constData(), size_t(bytes.size()));
    return text;
}

QByteArray TBlob::GetAsAnsiString()
{
    return FIsUnicode ? GetAsWideString().toUtf8() : GetAsBytes();
}

QByteArray TBlob::GetAsBytes()
{
    // Asking for exactly the full size lets compressed content be read without changing its stored
    // form.
    QByteArray bytes(GetSize(), Qt::Uninitialized);
    bytes.resize(Read(0, bytes.size(), bytes.data()));
    return bytes;
}

void TBlob::SetAsWideString(const QString &value)
{
    if (FIsUnicode)
        SetAsBytes(QByteArray(reinterpret_cast<const char *>(value.utf16()), value.size() * 2));
    else
        SetAsBytes(value.toUtf8());
}

void TBlob::SetAsAnsiString(const QByteArray &value)
{
    if (FIsUnicode)
        SetAsWideString(QString::fromUtf8(value));
    else
        SetAsBytes(value);
}

void TBlob::SetAsBytes(const QByteArray &value)
{
    Clear();
    Write(0, value.size(), value.constData());
}

void TBlob::AddCR()
{
    CheckValid();
    CheckValue();
    // The rollback copy is taken before inflating, so it keeps the content in its compressed form.
    BeforeChange();
    InflateForConversion();
    FIsUnicode ? FData->AddCRW() : FData->AddCRA();
}

void TBlob::RemoveCR()
{
    CheckValid();
    CheckValue();
    BeforeChange();
    InflateForConversion();
    FIsUnicode ? FData->RemoveCRW() : FData->RemoveCRA();
}

void TBlob::InflateForConversion()
{
    // Line breaks and text positions are in the content, not in its compressed form (whose
    // bytes may hold any value, line feeds included).
    if (auto *compressed = dynamic_cast<TCompressedBlobData *>(FData))
        compressed->SetCompressed(false);
}

void TBlob::AddCRUnedited()
{
    ChangeUnedited([this] { AddCR(); });
}

void TBlob::RemoveCRUnedited()
{
    ChangeUnedited([this] { RemoveCR(); });
}

void TBlob::SetAsBytesUnedited(const QByteArray &value)
{
    ChangeUnedited([&] { SetAsBytes(value); });
}

// Runs the change with cached mode off, so BeforeChange makes no new copy, though an existing one
// stays. Cached mode resumes only if it was on, which keeps nested calls and uncached BLOBs right.
void TBlob::ChangeUnedited(const std::function<void()> &change)
{
    const bool cached = SuspendRollback();
    TScopeExit resume([&] {
        if (cached)
            EnableRollback();
    });
    change();
}

TCompressedBlob::TCompressedBlob(bool isUnicode) : TBlob(isUnicode)
{
    // The base constructor cannot reach the overridden CreateBlobData and has made plain data,
    // which is replaced here.
    ReleaseShared(FData);
    FData = new TCompressedBlobData;
}

TBlob *TCompressedBlob::CreateEmptyCopy() const { return new TCompressedBlob(FIsUnicode); }

TDlBlobData *TCompressedBlob::CreateBlobData() const { return new TCompressedBlobData; }

} // namespace tolvane
