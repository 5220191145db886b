#pragma once
// The SSH fuzz targets' view of their input: a run of server messages, each a 2-byte big-endian
// length and that many payload bytes (the last one takes what is left), and the packet a
// message arrives in once its framing has been taken off.
#include "ssh/ShSSH2Packet.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane::fuzz {

inline std::vector<TBytes> SplitMessages(const std::uint8_t *data, std::size_t size)
{
    std::vector<TBytes> messages;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::size_t length = std::size_t(data[at]) << 8 | data[at + 1];
        at += 2;
        const std::size_t count = std::min(length, size - at);
        messages.emplace_back(data + at, data + at + count);
        at += count;
    }
    return messages;
}

// The packet the receive side hands on for this payload.
inline std::unique_ptr<TSsh2Packet> Arrived(const TBytes &payload)
{
    TSsh2Packet wire;
    wire.Build(payload, 0, int(payload.size()), nullptr, nullptr, 0, 8);
    auto packet = std::make_unique<TSsh2Packet>();
    packet->Parse(wire.Bytes(), 4, wire.PacketLength());
    return packet;
}

// The same payload framed in clear as it travels on the wire.
inline TBytes Wire(const TBytes &payload)
{
    TSsh2Packet wire;
    wire.Build(payload, 0, int(payload.size()), nullptr, nullptr, 0, 8);
    return TBytes(wire.Bytes().begin() + 4, wire.Bytes().begin() + 4 + wire.WireLength());
}

} // namespace tolvane::fuzz
