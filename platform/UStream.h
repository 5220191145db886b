#pragma once
// A byte stream with a position: read, write, seek and size. Streams over something other than
// a file (a large value of a record) implement it.
#include <QtGlobal>

namespace tolvane {

enum TSeekOrigin : int { soBeginning = 0, soCurrent = 1, soEnd = 2 };

class TStream
{
public:
    virtual ~TStream() = default;

    // Reads at most count bytes at the position and answers how many it read.
    virtual qint64 Read(void *buffer, qint64 count) = 0;
    // Writes count bytes at the position and answers how many it wrote.
    virtual qint64 Write(const void *buffer, qint64 count) = 0;
    // Moves the position and answers it.
    virtual qint64 Seek(qint64 offset, TSeekOrigin origin) = 0;
    virtual void SetSize(qint64 size) = 0;

    qint64 Position() { return Seek(0, soCurrent); }
    void SetPosition(qint64 position) { Seek(position, soBeginning); }
    qint64 Size()
    {
        const qint64 position = Seek(0, soCurrent);
        const qint64 size = Seek(0, soEnd);
        Seek(position, soBeginning);
        return size;
    }
};

} // namespace tolvane
