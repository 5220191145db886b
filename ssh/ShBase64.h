#pragma once
#include "ssh/ShSSHUtil.h"

namespace tolvane {

// The SSH library shares this class name with the data layer: its own inline namespace keeps
// the two classes apart for the linker.
inline namespace ssh_runtime {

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

} // namespace ssh_runtime

} // namespace tolvane
