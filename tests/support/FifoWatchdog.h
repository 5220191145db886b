#pragma once
// Runs a reader against a named pipe with a watchdog. A reader that opens the pipe with a
// blocking open waits for a writer for ever; the watchdog then becomes that writer, so that the
// regression fails its test instead of hanging the suite.
#include "platform/UException.h"

#include <QFile>
#include <QString>

#include <chrono>
#include <fcntl.h>
#include <functional>
#include <future>
#include <sys/stat.h>
#include <unistd.h>

namespace tolvane::test {

// Makes a named pipe at path; false when it cannot be made.
inline bool MakeFifo(const QString &path)
{
    return ::mkfifo(QFile::encodeName(path).constData(), 0600) == 0;
}

struct TFifoRead
{
    bool Ended = false; // false: the reader still waited when the watchdog released it
    QString Message;    // of the Exception the reader raised; empty when it raised none
};

// Runs read in a thread of its own and gives it the time to end.
inline TFifoRead ReadWithWatchdog(const QString &pipe, std::function<void()> read,
                                  std::chrono::seconds limit = std::chrono::seconds(10))
{
    auto run = std::async(std::launch::async, [read = std::move(read)] {
        try {
            read();
        } catch (const Exception &error) {
            return error.Message();
        }
        return QString();
    });
    if (run.wait_for(limit) == std::future_status::ready)
        return {true, run.get()};
    // Opening for reading and writing never waits, and counts as the writer the reader waits
    // for; closed again, the reader sees the end of the data.
    const int writer = ::open(QFile::encodeName(pipe).constData(), O_RDWR | O_NONBLOCK);
    if (writer >= 0)
        ::close(writer);
    return {false, run.get()};
}

} // namespace tolvane::test
