#pragma once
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

} // namespace tolvane::fuzz
