/*
 * Grows the receive buffer when space runs short and moves unread bytes back behind the reserved
 * ones, so that space already parsed is reused.
 */
#include "ssh/ShSSH2PacketHandler.h"

#include <algorithm>
#include <cstring>

namespace tolvane {

void TDataPacket::EnsureRoom(int n)
{
    if (n > Free())
        Buffer.resize(static_cast<std::size_t>(WritePos) + n);
}

void TDataPacket::Compact()
{
    const int unread = WritePos - ReadPos;
    if (unread > 0 && ReadPos != Reserved)
        std::memmove(Buffer.data() + Reserved, Buffer.data() + ReadPos, unread);
    ReadPos = Reserved;
    WritePos = Reserved + std::max(unread, 0);
}

} // namespace tolvane
