/*
 * Feeds numbers in their record-buffer form to the converters that make text of them and compares
 * the status and the stored text. One table drives the main test: each row runs against four text
 * destinations, with and without clipping, so the destinations must agree on what is refused and
 * where a text is cut. Inline destinations receive the characters in a local array, heap
 * destinations receive a pointer to a block of the string heap in a slot. A second test checks for
 * which pairs of codes a converter can be had.
 */
#include "data/memory/converters/UNumberTextConverters.h"

#include "data/memory/UBlockManager.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UBcd.h"

#include <gtest/gtest.h>

#include <cstring>
#include <optional>

namespace tolvane {
namespace {

// Copies the bytes of the value as they lie in memory, so T must have the width the source code
// reads. That is why integer rows name their type, while a plain 3.14159 becomes an eight-byte
// double and 0.5f a four-byte float.
template <class T>
QByteArray Form(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

struct TCase
{
    // Also selects the converter, so it must match the width of the bytes in value.
    std::uint16_t source;
    QByteArray value; // the record-buffer form
    // Counted in characters without the terminator, for narrow and wide text alike: the 20 digits
    // of the largest quint64 fit a capacity of 20.
    int capacity;
    ConverterStatus status;
    std::optional<QString> text;    // without clipping; none: nothing stored
    std::optional<QString> clipped; // with clipping
};

QString Sep(const char *text)
{
    // Expected decimals are written with a point and changed to the separator in force, so the
    // rows hold under other regional settings.
    return QString::fromLatin1(text).replace(u'.', ConverterFormatSettings().DecimalSeparator);
}

TEST(NumberTextConverters, TextsAndTheStatusOfTextsThatDoNotFit)
{
    // The status tells what was lost. 3.14159 in four characters keeps its integer part and gives
    // csFractionTruncated; 31415.9 in three loses integer digits and gives csValueTooLong. The
    // sign takes a place too: -12345678901234567890 needs 21, so at 21 just the fraction goes and
    // at 20 a digit goes as well. dtBCD rows hold the value times 10000, so 12500 reads 1.25 and 5
    // reads 0.0005.
    const TCase cases[] = {
        {dtInt32, Form<qint32>(-42), 20, csSuccess, QStringLiteral("-42"), QStringLiteral("-42")},
        {dtInt32, Form<qint32>(987), 2, csValueTooLong, std::nullopt, QStringLiteral("98")},
        {dtUInt64, Form<quint64>(18446744073709551615ull), 20, csSuccess,
         QStringLiteral("18446744073709551615"), QStringLiteral("18446744073709551615")},
        {dtFloat, Form(3.14159), 4, csFractionTruncated, std::nullopt, Sep("3.14")},
        {dtFloat, Form(31415.9), 3, csValueTooLong, std::nullopt, QStringLiteral("314")},
        {dtFloat, Form(1e20), 3, csValueTooLong, std::nullopt, QStringLiteral("1E2")},
        {dtSingle, Form(0.5f), 20, csSuccess, Sep("0.5"), Sep("0.5")},
        {dtBCD, Form<qint64>(12500), 20, csSuccess, Sep("1.25"), Sep("1.25")},
        {dtBCD, Form<qint64>(10000), 20, csSuccess, QStringLiteral("1"), QStringLiteral("1")},
        {dtBCD, Form<qint64>(-2500), 20, csSuccess, Sep("-0.25"), Sep("-0.25")},
        {dtBCD, Form<qint64>(5), 20, csSuccess, Sep("0.0005"), Sep("0.0005")},
        {dtFMTBCD, Form(StrToBcd(QStringLiteral("-12345678901234567890.5"))), 21,
         csFractionTruncated, std::nullopt, QStringLiteral("-12345678901234567890")},
        {dtFMTBCD, Form(StrToBcd(QStringLiteral("-12345678901234567890.5"))), 20,
         csValueTooLong, std::nullopt, QStringLiteral("-1234567890123456789")},
        {dtBoolean, Form<qint16>(-1), 3, csValueTooLong, std::nullopt, QStringLiteral("Tru")},
        {dtBoolean, Form<qint16>(0), 5, csSuccess, QStringLiteral("False"),
         QStringLiteral("False")},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.source);
        SCOPED_TRACE(c.capacity);
        for (const std::uint16_t dest : {dtString, dtExtString, dtWideString, dtExtWideString})
            for (const bool clip : {false, true}) {
                SCOPED_TRACE(dest);
                SCOPED_TRACE(clip);
                TStringHeap heap;
                alignas(8) char16_t target[32];
                // The filler shows whether an inline converter wrote anything before it refused.
                std::fill(std::begin(target), std::end(target), u'#');
                void *slot = nullptr;
                const bool heapCode = dest == dtExtString || dest == dtExtWideString;
                const bool wide = dest == dtWideString || dest == dtExtWideString;
                TConvertInfo info;
                info.TextHeap = &heap;
                info.SrcBuf = c.value.constData();
                // A heap code gets the address of the slot, not of a character buffer, and puts
                // its block's pointer there.
                info.DstBuf = heapCode ? static_cast<void *>(&slot) : target;
                info.DstSize = c.capacity;
                info.AllowClip = clip;
                EXPECT_EQ(NumberTextConverter(c.source, dest)(info), c.status);
                const std::optional<QString> &expected = clip ? c.clipped : c.text;
                const void *stored = heapCode ? slot : target;
                if (!expected) {
                    // For a heap code the slot must still be null after a refusal; for an inline
                    // code the filler checked next carries the proof.
                    EXPECT_EQ(stored, heapCode ? nullptr : static_cast<void *>(target));
                    EXPECT_EQ(target[0], u'#');
                    continue;
                }
                ASSERT_NE(stored, nullptr);
                const QString text = wide
                    ? QString::fromUtf16(static_cast<const char16_t *>(stored))
                    : QString::fromUtf8(static_cast<const char *>(stored));
                EXPECT_EQ(text, *expected);
                // Set for heap codes alone; the block goes back to the heap it came from before
                // that heap is destroyed.
                if (slot)
                    heap.DisposeBuf(slot);
            }
    }
}

TEST(NumberTextConverters, OnlyNumbersToText)
{
    // The lookup answers an unserved pair with null, so a caller has to test the result before
    // calling it.
    EXPECT_EQ(NumberTextConverter(dtDate, dtString), nullptr);
    EXPECT_EQ(NumberTextConverter(dtInt8, dtMemo), nullptr);
    EXPECT_NE(NumberTextConverter(dtFMTBCD, dtExtWideString), nullptr);
}

} // namespace
} // namespace tolvane
