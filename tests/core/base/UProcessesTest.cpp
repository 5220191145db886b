/*
 * Exercises the process helpers on the real system: a shell command, a loopback TCP socket and the
 * PATH variable. The PATH test changes the environment of the test process itself, which later
 * tests share, so it saves the value first and puts it back at the end.
 */
#include "core/base/UProcesses.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(Processes, RunCommandCaptureJoinsOutputAndErrors)
{
    QTemporaryDir dir;
    // The shell may print its folder with symbolic links resolved, so the expected path is made
    // canonical. The two streams come back as one text, errors after output.
    EXPECT_EQ(RunCommandCapture(Q("pwd; echo oops >&2"), dir.path()),
              QFileInfo(dir.path()).canonicalFilePath() + Q("\noops\n"));
}

TEST(Processes, PortIsListeningWhileBound)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    // bind was given port 0, for which the kernel picks a free port; getsockname writes that port
    // into address, so the test depends on no fixed number.
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    const int port = ntohs(address.sin_port);
    EXPECT_TRUE(IsPortListening(port));
    ::close(fd);
    EXPECT_FALSE(IsPortListening(port));
    // Numbers outside the port range are never free, also where they wrap to a free port.
    for (const int outside : {0, -1, port + 65536, 70000})
        EXPECT_TRUE(IsPortListening(outside)) << outside;
}

TEST(Processes, AddToUserPathAppendsAFolderOnce)
{
    const QByteArray saved = qgetenv("PATH");
    const struct { const char *path, *folder, *expected; } cases[] = {
        {"/usr/bin:/bin", "/opt/tool", "/usr/bin:/bin:/opt/tool"},
        {"", "/opt/tool", "/opt/tool"},
        {"/usr/bin:/opt/tool:/bin", "/opt/tool", "/usr/bin:/opt/tool:/bin"},
        {"/opt/tool/bin", "/opt/tool", "/opt/tool/bin:/opt/tool"}, // whole entries compare
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        qputenv("PATH", c.path);
        AddToUserPath(Q(c.folder));
        EXPECT_EQ(qgetenv("PATH"), QByteArray(c.expected));
    }
    qputenv("PATH", saved);
}
