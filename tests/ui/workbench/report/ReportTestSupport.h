#pragma once
// What the tests of the update check and the exception report share: a local web site that
// answers with a canned response (or never), a settings store of the test's own, and the
// smoke check of a dialog.
#include "platform/USettingsStore.h"
#include "tests/support/UiTestSupport.h"

#include <QAbstractButton>
#include <QImage>
#include <QLabel>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace tolvane::test {

// Answers every request with Status and Body; with Silent it accepts the connection and never
// answers. Without a length (NoLength) the body runs to the closed connection; with a trickle
// (TrickleMs) the head goes at once and the body a byte at that interval, without end. With
// HeaderLineMs at 0 or more the head never ends: after the status line comes a header line at
// that interval, or as fast as the server can send them at 0. Requests keeps what arrived, head
// and body, one per request; Ended counts the connections that ended, closed by either side.
class TLocalWebSite : public QObject
{
public:
    TLocalWebSite()
    {
        FServer.listen(QHostAddress::LocalHost);
        connect(&FServer, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = FServer.nextPendingConnection()) {
                socket->setParent(this);
                const auto ended = [this, socket] {
                    if (!socket->property("ended").toBool())
                        ++Ended;
                    socket->setProperty("ended", true);
                };
                connect(socket, &QTcpSocket::disconnected, this, ended);
                connect(socket, &QTcpSocket::errorOccurred, this, ended);
                connect(socket, &QTcpSocket::readyRead, this, [this, socket] { Read(*socket); });
            }
        });
    }
    QString Url() const { return QStringLiteral("http://127.0.0.1:%1").arg(FServer.serverPort()); }

    int Status = 200;
    QByteArray Body;
    bool Silent = false;
    bool NoLength = false;
    int TrickleMs = 0;
    int HeaderLineMs = -1;
    QList<QByteArray> Requests;
    int Ended = 0;

private:
    void Read(QTcpSocket &socket)
    {
        QByteArray &buffer = FBuffers[&socket];
        buffer += socket.readAll();
        const qsizetype headEnd = buffer.indexOf("\r\n\r\n");
        if (headEnd < 0)
            return;
        qsizetype length = 0;
        for (const QByteArray &line : buffer.left(headEnd).split('\n'))
            if (line.toLower().startsWith("content-length:"))
                length = line.mid(15).trimmed().toLongLong();
        if (buffer.size() < headEnd + 4 + length)
            return;
        Requests.append(buffer);
        buffer.clear();
        if (Silent)
            return;
        if (HeaderLineMs >= 0) {
            SendEndlessHead(socket);
            return;
        }
        const QByteArray lengthHeader =
            NoLength || TrickleMs
                ? QByteArray()
                : "Content-Length: " + QByteArray::number(Body.size()) + "\r\n";
        socket.write("HTTP/1.1 " + QByteArray::number(Status) + " Canned\r\n" + lengthHeader
                     + "Content-Type: text/html; charset=utf-8\r\nConnection: close\r\n\r\n");
        if (TrickleMs) {
            auto *trickle = new QTimer(&socket);
            connect(trickle, &QTimer::timeout, &socket, [&socket] { socket.write("x"); });
            trickle->start(TrickleMs);
            return;
        }
        socket.write(Body);
        socket.disconnectFromHost();
    }

    void SendEndlessHead(QTcpSocket &socket)
    {
        static const QByteArray line = "X-Filler: " + QByteArray(60, 'a') + "\r\n";
        socket.write("HTTP/1.1 200 Canned\r\n");
        if (HeaderLineMs > 0) {
            auto *timer = new QTimer(&socket);
            connect(timer, &QTimer::timeout, &socket, [&socket] { socket.write(line); });
            timer->start(HeaderLineMs);
            return;
        }
        const auto flood = [&socket] {
            while (socket.state() == QAbstractSocket::ConnectedState
                   && socket.bytesToWrite() < 65536)
                socket.write(line.repeated(100));
        };
        connect(&socket, &QTcpSocket::bytesWritten, &socket, flood);
        flood();
    }

    QTcpServer FServer;
    QHash<QTcpSocket *, QByteArray> FBuffers;
};

// The process's settings store on a file of the test's own, for the test's life.
struct TSettingsFixture
{
    TSettingsFixture()
    {
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(Folder.filePath(QStringLiteral("registry.ini"))));
    }
    ~TSettingsFixture() { TSettingsStore::SetDefault(nullptr); }
    QTemporaryDir Folder;
};

// Installs a scripted prompter for the test's life.
struct TPrompterFixture
{
    TPrompterFixture()
    {
        auto prompter = std::make_unique<TScriptedPrompter>();
        Script = prompter.get();
        Previous = SetPrompter(std::move(prompter));
    }
    ~TPrompterFixture() { SetPrompter(std::move(Previous)); }
    TScriptedPrompter *Script;
    std::unique_ptr<IPrompter> Previous;
};

// Shows the dialog, checks that no label or button is cut and that the tab order visits the
// controls named, in that order, each with an accessible name; saves pictures at ratio 1 and 2.
inline void SmokeTest(QWidget &dialog, const QString &name, const QStringList &tabOrder)
{
    dialog.show();
    for (QWidget *control : dialog.findChildren<QWidget *>()) {
        if (!control->isVisible() || !(qobject_cast<QLabel *>(control)
                                       || qobject_cast<QAbstractButton *>(control)))
            continue;
        SCOPED_TRACE(control->objectName().toStdString());
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
        EXPECT_GE(control->height(), control->minimumSizeHint().height());
        EXPECT_TRUE(dialog.rect().contains(
            QRect(control->mapTo(&dialog, QPoint(0, 0)), control->size())));
    }
    QWidget *control = dialog.findChild<QWidget *>(tabOrder.first());
    ASSERT_NE(control, nullptr);
    for (const QString &next : tabOrder) {
        SCOPED_TRACE(next.toStdString());
        EXPECT_EQ(control->objectName(), next);
        EXPECT_FALSE(control->accessibleName().isEmpty());
        do
            control = control->nextInFocusChain();
        while (!(control->focusPolicy() & Qt::TabFocus) || !control->isVisible());
    }
    for (const int ratio : {1, 2}) {
        QImage image(dialog.size() * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        dialog.render(&image);
        const QString folder = QStringLiteral(TOLVANE_ARTIFACT_DIR);
        QDir().mkpath(folder);
        EXPECT_TRUE(image.save(folder + u'/' + name + QStringLiteral("-scale%1.png").arg(ratio)));
    }
}

} // namespace tolvane::test
