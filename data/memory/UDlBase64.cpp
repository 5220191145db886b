/*
 * Turns bytes into Base64 text: the one-argument form hands its whole array to the ranged form,
 * which takes three bytes at a time and appends four characters. The caller must keep offset and
 * count inside the array.
 */
#include "data/memory/UDlBase64.h"

namespace tolvane {

QByteArray TBase64::Encode(const QByteArray &bytes)
{
    return Encode(bytes, 0, int(bytes.size()));
}

QByteArray TBase64::Encode(const QByteArray &bytes, int offset, int count)
{
    static constexpr char Alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    QByteArray out;
    out.reserve((count + 2) / 3 * 4);
    const auto *in = reinterpret_cast<const unsigned char *>(bytes.constData()) + offset;
    for (int i = 0; i < count; i += 3) {
        const int left = count - i;
        const unsigned triple = (unsigned(in[i]) << 16) | (left > 1 ? unsigned(in[i + 1]) << 8 : 0)
                                | (left > 2 ? unsigned(in[i + 2]) : 0);
        out.append(Alphabet[(triple >> 18) & 63]);
        out.append(Alphabet[(triple >> 12) & 63]);
        // An absent byte counts as zero bits and its character becomes a pad: "Ma" gives "TWE=",
        // and a single last byte ends in two pads.
        out.append(left > 1 ? Alphabet[(triple >> 6) & 63] : '=');
        out.append(left > 2 ? Alphabet[triple & 63] : '=');
    }
    return out;
}

} // namespace tolvane
