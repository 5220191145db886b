#pragma once
#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace tolvane::fuzz {

// The bytes of a fuzz input read one at a time; past the end every byte reads as 0.
class TSteps
{
public:
    TSteps(const uint8_t *data, size_t size) : FData(data), FSize(size) {}
    bool AtEnd() const { return FPos >= FSize; }
    uint8_t Next() { return FPos < FSize ? FData[FPos++] : 0; }

private:
    const uint8_t *FData;
    size_t FSize;
    size_t FPos = 0;
};

// The text an input starts with: its length in the first byte, then that many bytes of UTF-8.
// The data and size move past it.
inline QString LeadingText(const uint8_t *&data, size_t &size)
{
    if (size == 0)
        return QString();
    const size_t length = std::min<size_t>(data[0], size - 1);
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char *>(data + 1), qsizetype(length));
    data += 1 + length;
    size -= 1 + length;
    return text;
}

} // namespace tolvane::fuzz
