/*
 * Checks the reference-counted blob classes: storage in linked pieces, rollback copies, conversion
 * between ANSI and Unicode text, and content kept in compressed form. Content goes in through
 * Write or the text setters and is compared after being read back. The compression tests build a
 * tagged form with CompressedForm and pass it to Write like ordinary bytes; IsCompressed then
 * shows which later operations inflate the stored data and which leave it alone. The last test
 * covers the reference counting that the blobs share with other objects.
 */
#include "data/memory/UBlob.h"
#include "data/memory/UMemUtils.h"
#include "platform/UException.h"

#include <QBuffer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <random>

using namespace tolvane;

namespace {
// Lets a unique_ptr hold a counted object: leaving scope gives back one reference instead of
// deleting an object that others may still hold.
struct TReleaser
{
    void operator()(TSharedObject *object) const { ReleaseShared(object); }
};
template<typename T>
using TRef = std::unique_ptr<T, TReleaser>;

// Walks the linked pieces and collects the bytes used in each, so a test can see where the content
// is split.
std::vector<int> PieceSizes(const TDlBlobData &data)
{
    std::vector<int> sizes;
    for (TBlobPiece *p = data.FirstPiece(); p; p = p->Next)
        sizes.push_back(p->Used);
    return sizes;
}

// The compressed form of some bytes: the tag, the size and the zlib stream.
QByteArray CompressedForm(const QByteArray &content)
{
    // Twice the content plus 64 bytes leaves room for input that grows when packed, as random
    // bytes do.
    std::vector<char> packed(size_t(content.size()) * 2 + 64);
    // Passed in as the room available and changed by CompressBlock to the packed length, which the
    // last append relies on.
    qsizetype size = qsizetype(packed.size());
    CompressBlock(packed.data(), size, content.constData(), content.size());
    QByteArray form("\x39\x8C\x9D\xF1\x58\x55\x38\x49\xA6\x52\x87\xCE\xE0\xC6\xDA\x7E", 16);
    const quint32 length = quint32(content.size());
    // The length is copied in the machine's byte order and fills bytes 16 to 19, after the 16-byte
    // tag, so the packed data starts at offset 20.
    form.append(reinterpret_cast<const char *>(&length), 4);
    form.append(packed.data(), size);
    return form;
}

QByteArray Incompressible(int n)
{
    // The fixed seed gives the same bytes on every run, and random bytes offer zlib no repetition
    // to shorten.
    std::mt19937 random(42);
    QByteArray bytes(n, 0);
    for (char &c : bytes)
        c = char(random());
    return bytes;
}
} // namespace

TEST(TDlBlobData, PiecesWritesAndTruncation)
{
    TRef<TDlBlobData> data(new TDlBlobData);
    // Position 100 lies beyond the empty content. The write lands at 0, so the size becomes 10,
    // not 110.
    data->Write(100, 10, "0123456789");
    EXPECT_EQ(data->GetSize(), 10);
    char buffer[16] = {};
    // A count of 0 means everything from the position to the end.
    EXPECT_EQ(data->Read(0, 0, buffer), 10);
    EXPECT_EQ(QByteArray(buffer, 10), "0123456789");
    EXPECT_EQ(data->Read(10, 5, buffer), 0);

    TRef<TDlBlobData> pieces(new TDlBlobData);
    // Set before the first write, so that the eight bytes are split into two pieces of four.
    pieces->PieceSize = 4;
    pieces->Write(0, 8, "abcdefgh");
    EXPECT_EQ(PieceSizes(*pieces), (std::vector<int>{4, 4}));
    pieces->Write(2, 4, "WXYZ"); // across the piece boundary
    EXPECT_EQ(data->Read(3, 2, buffer), 2);
    // The content is abWXYZgh by now. Cutting it to five bytes keeps the first piece whole and one
    // byte of the second.
    EXPECT_EQ(pieces->Truncate(5), 5);
    EXPECT_EQ(PieceSizes(*pieces), (std::vector<int>{4, 1}));
    EXPECT_EQ(pieces->Read(0, 0, buffer), 5);
    EXPECT_EQ(QByteArray(buffer, 5), "abWXY");
    // Growing by SetSize fills the new bytes with zeros.
    pieces->SetSize(7);
    EXPECT_EQ(pieces->Read(0, 0, buffer), 7);
    EXPECT_EQ(QByteArray(buffer, 7), QByteArray("abWXY\0\0", 7));

    pieces->Write(7, 9, "123456789");
    // 7 + 9 = 16 bytes are laid out again as 6, 6 and 4. The size of 0 used afterwards joins
    // everything into a single piece.
    pieces->MergePieces(6);
    EXPECT_EQ(PieceSizes(*pieces), (std::vector<int>{6, 6, 4}));
    pieces->MergePieces(0);
    EXPECT_EQ(PieceSizes(*pieces), (std::vector<int>{16}));
    pieces->Clear();
    EXPECT_TRUE(pieces->IsNull());
}

TEST(TBlob, RollbackCopies)
{
    TRef<TBlob> blob(new TCompressedBlob(false));
    blob->EnableRollback();
    blob->SetAsAnsiString("before");
    // Makes "before" the state that a later Cancel returns to. The next change saves a copy of it
    // first.
    blob->Commit();
    blob->SetAsAnsiString("after");
    EXPECT_TRUE(blob->CanRollback());
    // Turns reads to the saved copy without touching the current content, so it has to be switched
    // back afterwards.
    blob->SetReadsRollback(true);
    EXPECT_EQ(blob->GetAsAnsiString(), "before");
    blob->SetReadsRollback(false);
    // With true, the clone takes the saved content "before" although the blob itself holds "after"
    // at this point.
    TRef<TBlob> old(blob->Clone(true));
    EXPECT_EQ(old->GetAsAnsiString(), "before");
    blob->Cancel();
    EXPECT_EQ(blob->GetAsAnsiString(), "before");
    EXPECT_FALSE(blob->CanRollback());
    // Position 6 is the end of "before", so this appends.
    blob->Write(6, 1, "!");
    blob->Commit();
    EXPECT_EQ(blob->GetAsAnsiString(), "before!");

    TRef<TBlob> plain(new TBlob(false));
    plain->Write(0, 1, "x");
    try {
        // EnableRollback was not called on this blob, so asking for a copy raises.
        plain->SaveToRollback();
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Blob must be in cached mode"));
    }
}

TEST(TBlob, ModesAndText)
{
    TRef<TBlob> blob(new TBlob(false));
    blob->SetIsUnicode(true); // empty: allowed
    blob->SetAsWideString(QStringLiteral("\u00E4b"));
    // Two UTF-16 units take four bytes. In UTF-8 the umlaut takes two and the b one, which makes
    // three.
    EXPECT_EQ(blob->GetSize(), 4);
    EXPECT_EQ(blob->GetSizeAnsi(), 3);
    EXPECT_EQ(blob->GetAsAnsiString(), QByteArray("\xC3\xA4" "b"));
    // Positions are byte offsets in both forms. Offset 2 in UTF-8 is just after the umlaut, which
    // is also offset 2 in UTF-16.
    EXPECT_EQ(blob->AnsiPosToUni(2), 2);
    EXPECT_THROW(blob->AnsiPosToUni(1), Exception); // inside the two bytes of the umlaut
    try {
        blob->SetIsUnicode(false);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Cannot change IsUnicode if Size > 0"));
    }

    TRef<TBlob> ansi(new TBlob(false));
    // Holds the three kinds of line break: a lone LF, a CR LF pair and a lone CR. AddCR turns each
    // into a pair without doubling the existing one. RemoveCR then leaves LF everywhere, so the
    // two calls together do not restore the original text.
    ansi->SetAsAnsiString("a\nb\r\nc\r");
    ansi->AddCR();
    EXPECT_EQ(ansi->GetAsAnsiString(), "a\r\nb\r\nc\r\n");
    ansi->RemoveCR();
    EXPECT_EQ(ansi->GetAsAnsiString(), "a\nb\nc\n");
    // Six characters of two bytes each. Offset 4 therefore lies after two characters, which is
    // offset 2 in the ANSI form.
    EXPECT_EQ(ansi->GetSizeUni(), 12);
    EXPECT_EQ(ansi->UniPosToAnsi(4), 2);

    TRef<TBlob> wide(new TBlob(true));
    wide->SetAsWideString(QStringLiteral("x\ny"));
    wide->AddCR();
    EXPECT_EQ(wide->GetAsWideString(), QStringLiteral("x\r\ny"));

    QByteArray streamBytes("streamed");
    QBuffer in(&streamBytes);
    in.open(QIODevice::ReadOnly);
    // Loading ignores the position of the source: all eight bytes arrive, not just the five after
    // it.
    in.seek(3);
    ansi->LoadFromStream(in);
    EXPECT_EQ(ansi->GetAsAnsiString(), "streamed");
    QByteArray outBytes("old content that is longer");
    QBuffer out(&outBytes);
    out.open(QIODevice::ReadWrite);
    // The target held 26 bytes. Saving replaces them all, with no old tail left behind the eight
    // new ones.
    ansi->SaveToStream(out);
    EXPECT_EQ(outBytes, "streamed");
}

TEST(TCompressedBlob, CompressedForm)
{
    // One byte more than 50, the largest size that is not stored compressed, so both sides of that
    // limit are covered here.
    const QByteArray letters(51, 'a');
    TRef<TCompressedBlob> blob(new TCompressedBlob(false));
    const QByteArray form = CompressedForm(letters);
    blob->Write(0, form.size(), form.constData());
    auto *data = static_cast<TCompressedBlobData *>(blob->GetData());
    ASSERT_TRUE(data->IsCompressed());
    // The size is that of the content, not of the shorter stored form.
    EXPECT_EQ(blob->GetSize(), 51);

    // A whole read inflates and leaves the stored form compressed.
    EXPECT_EQ(blob->GetAsBytes(), letters);
    EXPECT_TRUE(data->IsCompressed());
    // Rewriting the whole content: compressible stays compressed, incompressible turns plain.
    const QByteArray others(51, 'b');
    blob->Write(0, 51, others.constData());
    EXPECT_TRUE(data->IsCompressed());
    EXPECT_EQ(blob->GetAsBytes(), others);
    const QByteArray noise = Incompressible(51);
    blob->Write(0, 51, noise.constData());
    EXPECT_FALSE(data->IsCompressed());
    EXPECT_EQ(blob->GetAsBytes(), noise);

    // 50 bytes are never stored compressed.
    TRef<TCompressedBlob> small(new TCompressedBlob(false));
    const QByteArray fifty = CompressedForm(QByteArray(50, 'c'));
    small->Write(0, fifty.size(), fifty.constData());
    auto *smallData = static_cast<TCompressedBlobData *>(small->GetData());
    // A compressed form handed in from outside is kept even for 50 bytes. The limit applies when
    // the blob packs rewritten content itself, as the next write shows.
    ASSERT_TRUE(smallData->IsCompressed());
    small->Write(0, 50, QByteArray(50, 'd').constData());
    EXPECT_FALSE(smallData->IsCompressed());

    // A partial read decompresses.
    TRef<TCompressedBlob> partial(new TCompressedBlob(false));
    partial->Write(0, form.size(), form.constData());
    char one = 0;
    EXPECT_EQ(partial->Read(5, 1, &one), 1);
    EXPECT_EQ(one, 'a');
    EXPECT_FALSE(static_cast<TCompressedBlobData *>(partial->GetData())->IsCompressed());

    // A partial write to compressed content in cached mode keeps the whole content, and the
    // rollback copy gives it back.
    TRef<TCompressedBlob> cached(new TCompressedBlob(false));
    cached->Write(0, form.size(), form.constData());
    cached->EnableRollback();
    // The stored bytes are packed, so offset 5 only has a meaning after inflating. The result
    // keeps the 48 other letters around xyz.
    cached->Write(5, 3, "xyz");
    EXPECT_EQ(cached->GetAsBytes(), QByteArray(letters).replace(5, 3, "xyz"));
    cached->Cancel();
    EXPECT_EQ(cached->GetAsBytes(), letters);

    // Line breaks are converted in the content, not in its compressed form.
    QByteArray lines;
    // 40 lines of five bytes make 200 repetitive bytes, which AddCR turns into 240.
    for (int i = 0; i < 40; ++i)
        lines += "line\n";
    TRef<TCompressedBlob> text(new TCompressedBlob(false));
    const QByteArray packed = CompressedForm(lines);
    text->Write(0, packed.size(), packed.constData());
    ASSERT_TRUE(static_cast<TCompressedBlobData *>(text->GetData())->IsCompressed());
    text->AddCR();
    EXPECT_EQ(text->GetAsBytes(), QByteArray(lines).replace("\n", "\r\n"));
    text->RemoveCR();
    EXPECT_EQ(text->GetAsBytes(), lines);

    // A tag with nothing after it is plain content.
    TRef<TCompressedBlob> tagOnly(new TCompressedBlob(false));
    // The first 20 bytes of the form are just the tag and the length, with no packed data behind
    // them.
    tagOnly->Write(0, 20, form.constData());
    EXPECT_FALSE(static_cast<TCompressedBlobData *>(tagOnly->GetData())->IsCompressed());
    EXPECT_EQ(tagOnly->GetSize(), 20);
}

// Sizes and positions in the other text form are those of the content, however it is stored.
TEST(TCompressedBlob, OtherFormMeasuresTheContent)
{
    const QString letters(300, u'a');
    const QByteArray ansi = letters.toUtf8();
    const QByteArray uni(reinterpret_cast<const char *>(letters.utf16()), letters.size() * 2);
    for (const bool isUnicode : {false, true}) {
        SCOPED_TRACE(isUnicode ? "Unicode" : "ANSI");
        TRef<TCompressedBlob> blob(new TCompressedBlob(isUnicode));
        // The packed form of 300 equal letters is far shorter than the content, so a size taken
        // from the stored bytes would show up as wrong below.
        const QByteArray form = CompressedForm(isUnicode ? uni : ansi);
        blob->Write(0, form.size(), form.constData());
        ASSERT_TRUE(static_cast<TCompressedBlobData *>(blob->GetData())->IsCompressed());
        if (isUnicode) {
            EXPECT_EQ(blob->GetSizeAnsi(), 300);
            // Five one-byte letters become five two-byte units, hence 10. The other branch makes
            // the same step in reverse.
            EXPECT_EQ(blob->AnsiPosToUni(5), 10);
        } else {
            EXPECT_EQ(blob->GetSizeUni(), 600);
            EXPECT_EQ(blob->UniPosToAnsi(10), 5);
        }
        EXPECT_EQ(blob->GetAsBytes(), isUnicode ? uni : ansi);
    }
}

TEST(TCompressedBlob, BrokenCompressedContentRaises)
{
    const QByteArray form = CompressedForm(QByteArray(200, 'z'));
    QByteArray wrongSize = form;
    // The content length of 200 fits in the lowest byte of the length field, so changing byte 16
    // alone makes it 100.
    wrongSize[16] = char(100); // claims 100 bytes, holds 200
    QByteArray tooBig = form;
    // 300 needs two bytes, low byte first: 44 in byte 16 and 1 in byte 17.
    tooBig[16] = char(300 & 0xFF); // claims 300 bytes, holds 200
    tooBig[17] = char(300 >> 8);
    // Keeps the tag, the length and the first ten packed bytes, then spoils the rest.
    QByteArray broken = form.left(30) + QByteArray(10, 'x');
    const struct { QByteArray bytes; const char *message; } cases[] = {
        {wrongSize, "Invalid compressed blob data"},
        {tooBig, "Invalid uncompressed blob size"},
        {broken, "Invalid compressed blob data"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        TRef<TCompressedBlob> blob(new TCompressedBlob(false));
        blob->Write(0, c.bytes.size(), c.bytes.constData());
        // Tries both ways to inflate, reading the whole content and switching compression off. The
        // same blob serves both, so the first failure must leave the stored form as it was for the
        // second to meet the same bytes.
        for (const auto &inflate : std::initializer_list<std::function<void()>>{
                 [&] { blob->GetAsBytes(); },
                 [&] { static_cast<TCompressedBlobData *>(blob->GetData())->SetCompressed(false); }}) {
            try {
                inflate();
                FAIL();
            } catch (const Exception &e) {
                EXPECT_EQ(e.Message(), QString::fromUtf8(c.message));
            }
            EXPECT_TRUE(static_cast<TCompressedBlobData *>(blob->GetData())->IsCompressed());
        }
    }
    TRef<TCompressedBlobData> data(new TCompressedBlobData);
    // One byte more than the tag and length take up, but without the tag, so DecompressPiece stops
    // at the header.
    data->Write(0, 21, QByteArray(21, 'q').constData());
    qint64 size = 10;
    char target[10];
    try {
        data->DecompressPiece(target, size);
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid compressed blob header"));
    }
}

TEST(TSharedObject, SharedUntilTheLastRelease)
{
    // A new object starts with one reference, and AddRef makes two. The count of 1 after the first
    // Release also shows that the trip through a variant left no reference behind.
    auto *object = new TVariantObject;
    object->AddRef();
    EXPECT_EQ(TSharedObject::FromVariant(object->ToVariant()), object);
    EXPECT_EQ(TSharedObject::FromVariant(Variant::Null()), nullptr);
    object->Release();
    EXPECT_EQ(object->RefCount(), 1);
    object->Release(); // destroyed; the sanitizer would report a leak otherwise
}
