#pragma once
#include "ssh/ShSSHUtil.h"

namespace tolvane {

// Base64 (RFC 4648 alphabet) for key files. Encoding adds no line breaks; decoding skips every
// character outside the alphabet (line ends included), stops at the first "=" and never fails.
class TBase64
{
public:
    TBase64() = delete;
    static TBytes Encode(const TBytes &bytes);
    static void Encode(const TBytes &bytes, int offset, int count, TBytes &result);
    static TBytes Decode(const TBytes &bytes);
    static void Decode(const TBytes &bytes, int offset, int count, TBytes &result);
};

} // namespace tolvane
