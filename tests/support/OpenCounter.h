#pragma once
// Counts opens of a file through inotify, for tests that a file is read no more than needed.
#include <QFile>
#include <QString>

#include <sys/inotify.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace tolvane::test {

// Counts the times a file is opened, by anyone, from construction on. The closes are watched
// too: the kernel merges an event with an identical one still unread, so opens one after
// the other would count as one.
class TOpenCounter
{
public:
    explicit TOpenCounter(const QString &path)
        : FFd(inotify_init1(IN_NONBLOCK | IN_CLOEXEC))
    {
        EXPECT_GE(FFd, 0);
        EXPECT_GE(inotify_add_watch(FFd, QFile::encodeName(path).constData(), IN_OPEN | IN_CLOSE),
                  0);
    }
    ~TOpenCounter() { close(FFd); }
    int Opens()
    {
        alignas(inotify_event) char buffer[4096];
        for (ssize_t n; (n = read(FFd, buffer, sizeof buffer)) > 0;)
            for (ssize_t at = 0; at < n;) {
                const auto *event = reinterpret_cast<const inotify_event *>(buffer + at);
                FOpens += (event->mask & IN_OPEN) != 0;
                at += ssize_t(sizeof(inotify_event)) + event->len;
            }
        return FOpens;
    }

private:
    int FFd;
    int FOpens = 0;
};

} // namespace tolvane::test
