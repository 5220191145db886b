#include "core/base/UProcesses.h"

#include "platform/UFileIO.h"

#include <QProcess>
#include <QStringList>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace tolvane {

QString RunCommandCapture(const QString &command, const QString &folder)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setWorkingDirectory(folder);
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
    if (!process.waitForStarted())
        return QString();
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray output = process.readAll();
    return DecodeText(output);
}

bool IsPortListening(int port)
{
    // A number outside the port range would test another port after the conversion below; no
    // listener can use it, so it counts as taken.
    if (port < 1 || port > 65535)
        return true;
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return true; // no socket, no listener of ours either
    const int on = 1;
    // A port whose old connections linger in TIME_WAIT is free for a listener.
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool taken =
        ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0;
    ::close(fd);
    return taken;
}

void AddToUserPath(const QString &folder)
{
    const QString path = qEnvironmentVariable("PATH");
    // Whole entries are compared: "/opt/tool" is not in "/opt/tool/bin".
    if (path.split(u':').contains(folder))
        return;
    const QString value = path.isEmpty() ? folder : path + u':' + folder;
    qputenv("PATH", value.toLocal8Bit());
}

} // namespace tolvane
