#include "core/read/UFileDownloader.h"

#include "TestFiles.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHostAddress>
#include <QMap>
#include <QPointer>
#include <QScopeGuard>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>
#include <QTimer>

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace tolvane;

namespace {

// An HTTP/1.1 server on 127.0.0.1 that answers each path with a canned response. The body goes
// out in pieces, one every few milliseconds, so that the client sees the transfer progress.
class TLoopbackHttpServer
{
public:
    // What the server sends for one path: Head in one write, then the Pieces one by one. With Head
    // and Pieces both empty and KeepOpen set, the server takes the request and stays silent. An
    // EndlessHeadMs of 0 or more overrides Head, Pieces and KeepOpen.
    struct TResponse
    {
        QByteArray Head;
        QList<QByteArray> Pieces;
        bool KeepOpen = false; // leaves the connection hanging after the last piece
        QByteArray CompressibleBody; // sent deflated instead when the request allows it
        // At 0 or more the head never ends: after the status line comes a header line at that
        // interval in milliseconds, or as fast as the server can send them at 0.
        int EndlessHeadMs = -1;
    };

    // Takes a server so that a QSslServer can stand in for the plain one; null gives a QTcpServer.
    // The scheme is kept as written, because a test passes it in upper case to see that the
    // downloader copes.
    explicit TLoopbackHttpServer(std::unique_ptr<QTcpServer> server = nullptr,
                                 QString scheme = QStringLiteral("http"))
        : FServer(server ? std::move(server) : std::make_unique<QTcpServer>()),
          FScheme(std::move(scheme))
    {
        // pendingConnectionAvailable comes once a socket is in the queue that Accept empties.
        // newConnection does not promise that: a TLS server can announce a connection before its
        // handshake is done and the socket is queued.
        QObject::connect(FServer.get(), &QTcpServer::pendingConnectionAvailable,
                         [this] { Accept(); });
        // No port is given, so the system picks a free one and several servers can run side by
        // side. Url asks the server for that number.
        FServer->listen(QHostAddress::LocalHost);
    }

    // The path must be written exactly as it stands in the request line, with its leading slash. A
    // second Route for the same path replaces the first.
    void Route(const QByteArray &path, TResponse response) { FRoutes[path] = std::move(response); }
    QString Url(const QString &path) const
    {
        return QStringLiteral("%1://127.0.0.1:%2%3")
            .arg(FScheme)
            .arg(FServer->serverPort())
            .arg(path);
    }
    // Stays empty until a whole request head has arrived, so an empty value shows that nothing was
    // asked of this server.
    const QByteArray &LastRequest() const { return FLastRequest; }
    // The connections that ended, closed by either side.
    int Ended() const { return FEnded; }
    QSsl::SslProtocol LastProtocol() const { return FLastProtocol; }

    // Content-Length states the whole body whatever happens to Pieces later. A test can therefore
    // remove a piece to get a server that closes before it has sent what it promised.
    static TResponse Fixed(const QByteArray &body, int pieces = 3)
    {
        TResponse response;
        response.Head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
            + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n";
        // Rounds up, so that no more than the wanted number of pieces results. 62 bytes in 3
        // pieces give a step of (62 + 2) / 3 = 21 and pieces of 21, 21 and 20 bytes. A short body
        // can give fewer: 4 bytes have a step of 2 and make 2 pieces.
        const qsizetype step = (body.size() + pieces - 1) / pieces;
        for (qsizetype at = 0; at < body.size(); at += step)
            response.Pieces.append(body.mid(at, step));
        return response;
    }
    // Gives no Content-Length, so the client cannot know the total. Each chunk carries its size in
    // hexadecimal, 100 bytes being "64", and the chunk of size 0 ends the body. For that reason
    // the given chunks must not be empty: an empty one would end the body early.
    static TResponse Chunked(const QList<QByteArray> &chunks)
    {
        TResponse response;
        response.Head = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\n"
                        "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n";
        for (const QByteArray &chunk : chunks)
            response.Pieces.append(QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n");
        response.Pieces.append("0\r\n\r\n");
        return response;
    }
    // The body as it is, or deflated when the request allows compression, as many servers do.
    static TResponse Compressible(const QByteArray &body)
    {
        TResponse response = Fixed(body);
        response.CompressibleBody = body;
        return response;
    }
    // Sends the head and a first piece of a long body, then hangs: only Stop or the loss of
    // the client ends the transfer.
    static TResponse Stalled()
    {
        TResponse response;
        response.Head = "HTTP/1.1 200 OK\r\nContent-Length: 100000\r\n\r\n";
        response.Pieces = {QByteArray(1000, 'x')};
        response.KeepOpen = true;
        return response;
    }
    static TResponse EndlessHead(int lineMs)
    {
        TResponse response;
        response.EndlessHeadMs = lineMs;
        return response;
    }
    // The extra headers are put straight before Content-Length, so each of them must bring its own
    // line end.
    static TResponse Status(const QByteArray &statusLine, const QByteArray &headers = {})
    {
        TResponse response;
        response.Head = "HTTP/1.1 " + statusLine + "\r\n" + headers
            + "Content-Length: 0\r\nConnection: close\r\n\r\n";
        return response;
    }

private:
    void Accept()
    {
        // Empties the whole queue, since several connections may be waiting by the time the signal
        // is handled. The sockets belong to the server object and go when it does.
        while (QTcpSocket *socket = FServer->nextPendingConnection()) {
            // A broken connection can report both an error and a disconnect. The property on the
            // socket makes the two count once, which a test that waits for exactly one ended
            // connection needs.
            const auto ended = [this, socket] {
                if (!socket->property("ended").toBool())
                    ++FEnded;
                socket->setProperty("ended", true);
            };
            QObject::connect(socket, &QTcpSocket::disconnected, socket, ended);
            QObject::connect(socket, &QTcpSocket::errorOccurred, socket, ended);
            // A request may arrive in several parts. The buffer is shared with the handler so that
            // it lasts from one readyRead to the next and goes with the connection.
            auto request = std::make_shared<QByteArray>();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request] {
                request->append(socket->readAll());
                // Waits for the blank line that ends the request head. A connection gets one
                // answer, so whatever arrives after it is read and dropped.
                if (!request->contains("\r\n\r\n") || socket->property("answered").toBool())
                    return;
                socket->setProperty("answered", true);
                FLastRequest = *request;
                // The cast gives null for a plain socket, and FLastProtocol then keeps its value.
                // The protocol is known here because a request can be read only after the
                // handshake.
                if (auto *tls = qobject_cast<QSslSocket *>(socket))
                    FLastProtocol = tls->sessionProtocol();
                // The request line is "GET /orders.xml HTTP/1.1", so the second part between
                // blanks is the path. value() gives an empty path for a malformed line, where at()
                // would assert, and a path without a route gets the 404.
                const QByteArray path = request->split(' ').value(1);
                TResponse response = FRoutes.value(path, Status("404 Not Found"));
                if (!response.CompressibleBody.isEmpty() && AcceptsDeflate(*request))
                    response = Deflated(response.CompressibleBody);
                Answer(socket, response);
            });
        }
    }

    static bool AcceptsDeflate(const QByteArray &request)
    {
        // Header names do not depend on case, so the whole request is compared in lower case.
        for (const QByteArray &line : request.toLower().split('\n'))
            if (line.startsWith("accept-encoding:") && line.contains("deflate"))
                return true;
        return false;
    }
    static TResponse Deflated(const QByteArray &body)
    {
        TResponse response = Fixed(qCompress(body).mid(4)); // a zlib stream without Qt's length
        // Fixed has already put the packed size into Content-Length. A client that lets the server
        // compress would thus be told a length that differs from the size of the file it ends up
        // with.
        response.Head.replace("\r\n\r\n", "\r\nContent-Encoding: deflate\r\n\r\n");
        return response;
    }

    void Answer(QTcpSocket *socket, const TResponse &response)
    {
        if (response.EndlessHeadMs >= 0) {
            SendEndlessHead(socket, response.EndlessHeadMs);
            return;
        }
        socket->write(response.Head);
        SendPieces(socket, response, 0);
    }

    // Sends lines of 72 bytes (10 for the name, 60 of filler, 2 for the line end) and never the
    // blank line that would end the head. 911 of them pass 65536 bytes.
    static void SendEndlessHead(QTcpSocket *socket, int lineMs)
    {
        static const QByteArray line = "X-Filler: " + QByteArray(60, 'a') + "\r\n";
        socket->write("HTTP/1.1 200 OK\r\n");
        if (lineMs > 0) {
            // The timer is a child of the socket and stops with it. Its first line leaves after a
            // full interval, not at once, so at 1000 ms the client gets nothing but the status
            // line for the first second.
            auto *timer = new QTimer(socket);
            QObject::connect(timer, &QTimer::timeout, socket, [socket] { socket->write(line); });
            timer->start(lineMs);
            return;
        }
        // Writes until about 64 KB wait in the socket and is called again when some of them have
        // left. Without that bound the loop would not return while the client is connected, and
        // the event loop it shares with the client would stand still.
        const auto flood = [socket] {
            while (socket->state() == QAbstractSocket::ConnectedState
                   && socket->bytesToWrite() < 65536)
                socket->write(line.repeated(100));
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, flood);
        flood();
    }

    // Sends one piece and leaves the next to a timer, so the event loop runs in between and the
    // client can read and report. The QPointer turns null when the socket is deleted, which ends
    // the sequence.
    void SendPieces(QPointer<QTcpSocket> socket, const TResponse &response, qsizetype next)
    {
        if (!socket)
            return;
        if (next >= response.Pieces.size()) {
            // disconnectFromHost first sends what is still waiting in the socket, so the last
            // piece is not lost.
            if (!response.KeepOpen)
                socket->disconnectFromHost();
            return;
        }
        socket->write(response.Pieces.at(next));
        socket->flush();
        // The socket is also the timer's context: if it is deleted within the 15 ms, the call is
        // dropped. The lambda holds its own copy of the response, because the caller's may be gone
        // by then.
        QTimer::singleShot(15, socket, [this, socket, response, next] {
            SendPieces(socket, response, next + 1);
        });
    }

    std::unique_ptr<QTcpServer> FServer;
    QString FScheme;
    QMap<QByteArray, TResponse> FRoutes;
    QByteArray FLastRequest;
    QSsl::SslProtocol FLastProtocol = QSsl::UnknownProtocol;
    int FEnded = 0;
};

// Keeps every call as a line, and can act on a Progress call (to press Stop).
class TRecordingMonitor : public TProgressMonitor
{
public:
    void SetTotal(qint64 total) override { Calls << QStringLiteral("SetTotal %1").arg(total); }
    // Records first and calls the hook last, so a hook that looks at Positions.last() sees the
    // position being reported. The hook runs inside the downloader's own call, with the transfer
    // still under way.
    void Progress(qint64 position) override
    {
        Calls << QStringLiteral("Progress %1").arg(position);
        Positions << position;
        if (OnProgress)
            OnProgress();
    }
    void SetPosition(qint64 position) override
    {
        Calls << QStringLiteral("SetPosition %1").arg(position);
    }
    void Reset() override { Calls << QStringLiteral("Reset"); }
    void SetNotice(const QString &text) override { Calls << QStringLiteral("SetNotice ") + text; }
    void SetMessage(const QString &text) override
    {
        Calls << QStringLiteral("SetMessage ") + text;
    }

    QStringList Calls;
    QList<qint64> Positions;
    std::function<void()> OnProgress;
};

// A missing file gives a text of its own, so that a test can tell it from an empty one.
QByteArray ReadFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

class TFileDownloaderTest : public TTempFolderTest
{
protected:
    void SetUp() override
    {
        TTempFolderTest::SetUp();
        FDownloader.SetProgressMonitor(&FMonitor);
    }

    // Members are destroyed in reverse order, so the downloader goes before the monitor it points
    // to and the server it talks to. It is also built before the test body starts, so a test that
    // changes what a downloader picks up at its creation has to make another one.
    TLoopbackHttpServer FServer;
    TRecordingMonitor FMonitor;
    TFileDownloader FDownloader;
};

// 62 bytes, which Fixed splits into pieces of 21, 21 and 20.
const QByteArray Orders = "<orders><order id=\"1\"/><order id=\"2\"/><order id=\"3\"/></orders>";

} // namespace

TEST_F(TFileDownloaderTest, KnownLengthReportsBytesAndReplacesTheFile)
{
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    const QString target = WriteFile("orders.xml", "old content");

    FDownloader.Download(FServer.Url("/orders.xml"), target);

    EXPECT_EQ(ReadFile(target), Orders);
    const QString length = QString::number(Orders.size());
    // The network may join pieces, so the number of Progress calls is not fixed. Five is the
    // least: Reset, SetTotal, one Progress, SetPosition and SetMessage. The test compares the two
    // ends of the list and asks of the positions between them that they do not fall.
    ASSERT_GE(FMonitor.Calls.size(), 5);
    EXPECT_EQ(FMonitor.Calls.mid(0, 2), QStringList({"Reset", "SetTotal " + length}));
    EXPECT_EQ(FMonitor.Calls.mid(FMonitor.Calls.size() - 3),
              QStringList({"Progress " + length, "SetPosition " + length,
                           "SetMessage Download Complete."}));
    EXPECT_TRUE(std::is_sorted(FMonitor.Positions.begin(), FMonitor.Positions.end()));
    EXPECT_TRUE(FServer.LastRequest().contains(
        "Mozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0"));
}

// Many servers compress when the client allows it; a body unpacked on the way loses the length
// it was announced with, and the progress would fall back to guessing.
TEST_F(TFileDownloaderTest, ProgressCountsTheBytesTheServerAnnounced)
{
    const QByteArray body = Orders.repeated(100);
    FServer.Route("/orders.xml", TLoopbackHttpServer::Compressible(body));
    const QString target = TempPath("orders.xml");

    FDownloader.Download(FServer.Url("/orders.xml"), target);

    EXPECT_EQ(ReadFile(target), body);
    const QString length = QString::number(body.size());
    // The file has 6200 bytes. Had the request allowed deflate, the server would have announced
    // the much smaller packed size, and the total would not match.
    EXPECT_EQ(FMonitor.Calls.mid(0, 2), QStringList({"Reset", "SetTotal " + length}));
    EXPECT_EQ(FMonitor.Positions.last(), body.size());
}

TEST_F(TFileDownloaderTest, ChunkedTransferShowsPseudoProgressAndEndsFull)
{
    QList<QByteArray> chunks;
    for (int i = 0; i < 6; ++i)
        chunks << QByteArray(100, char('a' + i));
    FServer.Route("/chunked", TLoopbackHttpServer::Chunked(chunks));
    const QString target = TempPath("chunked.xml");

    FDownloader.Download(FServer.Url("/chunked"), target);

    EXPECT_EQ(ReadFile(target), chunks.join());
    EXPECT_EQ(FMonitor.Calls.mid(0, 2), QStringList({"Reset", "SetTotal 100"}));
    EXPECT_EQ(FMonitor.Calls.mid(FMonitor.Calls.size() - 2),
              QStringList({"SetPosition 100", "SetMessage Download Complete."}));
    ASSERT_FALSE(FMonitor.Positions.isEmpty());
    // Replays the rule for an unknown length, since the number of reads is not fixed. Positions
    // rise by 5 up to 95; as 95 is above 90, the next one is 80 + 5 = 85.
    qint64 expected = 0;
    for (const qint64 position : FMonitor.Positions) {
        expected = (expected > 90 ? 80 : expected) + 5;
        EXPECT_EQ(position, expected);
    }
}

TEST(FileDownloader, PseudoProgressClimbsBy5AndFallsBackAfter95)
{
    TRecordingMonitor monitor;
    TFileDownloader downloader;
    downloader.SetProgressMonitor(&monitor);
    // Calls the three steps of a transfer directly, without a server, so the number of Work calls
    // is exact. The first 19 calls climb from 5 to 95 and the other 6 run twice through 85, 90,
    // 95. The byte counts passed in have no effect on the positions.
    downloader.WorkBegin(0, "chunked");
    for (int i = 0; i < 25; ++i)
        downloader.Work(1000 * i);
    downloader.WorkEnd();

    const QList<qint64> expected = {5,  10, 15, 20, 25, 30, 35, 40, 45, 50, 55, 60, 65,
                                    70, 75, 80, 85, 90, 95, 85, 90, 95, 85, 90, 95};
    EXPECT_EQ(monitor.Positions, expected);
    EXPECT_EQ(monitor.Calls.mid(monitor.Calls.size() - 2),
              QStringList({"SetPosition 100", "SetMessage Download Complete."}));
}

TEST(FileDownloader, LengthCountsOnlyWhenGivenAndNotChunked)
{
    const struct { qint64 length; const char *encoding; const char *total; } cases[] = {
        {2048, "", "SetTotal 2048"},
        {2048, "Chunked", "SetTotal 100"},
        {2048, "gzip, chunked", "SetTotal 100"},
        {0, "", "SetTotal 100"},
        {-1, "", "SetTotal 100"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.encoding);
        TRecordingMonitor monitor;
        TFileDownloader downloader;
        downloader.SetProgressMonitor(&monitor);
        // A length of 0 or -1 counts as unknown, and "chunked" overrides a given length in any
        // case and anywhere in the list of encodings. The whole list of calls is compared, so
        // WorkBegin must do nothing but set the total; the Reset seen in full downloads comes from
        // elsewhere.
        downloader.WorkBegin(c.length, c.encoding);
        EXPECT_EQ(monitor.Calls, QStringList({c.total}));
    }
}

TEST_F(TFileDownloaderTest, RedirectsAndUpperCaseSchemesAreFollowed)
{
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    // The Location is relative, so the downloader has to resolve it against the address it asked
    // first.
    FServer.Route("/moved", TLoopbackHttpServer::Status("302 Found", "Location: /orders.xml\r\n"));
    const QString target = TempPath("moved.xml");

    FDownloader.Download(FServer.Url("/moved").replace("http://", "HTTP://"), target);

    EXPECT_EQ(ReadFile(target), Orders);
    EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Complete.");
}

TEST_F(TFileDownloaderTest, FailedDownloadLeavesTheOldFile)
{
    TLoopbackHttpServer::TResponse truncated = TLoopbackHttpServer::Fixed(Orders);
    // Leaves 42 of the 62 promised bytes.
    truncated.Pieces.removeLast(); // the server closes before the promised length
    FServer.Route("/truncated", truncated);
    FServer.Route("/error", TLoopbackHttpServer::Status("500 Internal Server Error"));
    // Only a success is the file: a redirect the transfer cannot follow is none.
    FServer.Route("/nowhere", TLoopbackHttpServer::Status("302 Found"));
    FServer.Route("/unchanged", TLoopbackHttpServer::Status("304 Not Modified"));
    QString closedPort;
    {
        // Listens just to learn a free port and closes at the end of the block, so that connecting
        // to the port is refused.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        closedPort = QStringLiteral("http://127.0.0.1:%1/orders.xml").arg(probe.serverPort());
    }
    const QString urls[] = {FServer.Url("/missing"), FServer.Url("/error"),
                            FServer.Url("/nowhere"), FServer.Url("/unchanged"),
                            FServer.Url("/truncated"), closedPort,
                            QStringLiteral("ftp://127.0.0.1/orders.xml"),
                            QStringLiteral("not a url")};
    const QString target = TempPath("orders.xml");
    for (const QString &url : urls) {
        SCOPED_TRACE(url.toStdString());
        WriteFile("orders.xml", "old content");
        FMonitor.Calls.clear();

        EXPECT_THROW(FDownloader.Download(url, target), Exception);

        EXPECT_EQ(ReadFile(target), "old content");
        ASSERT_GE(FMonitor.Calls.size(), 2);
        // Holds for the last two URLs as well, which are no HTTP addresses: the monitor is set
        // back to 0 and told of the failure whatever the cause.
        EXPECT_EQ(FMonitor.Calls.mid(FMonitor.Calls.size() - 2),
                  QStringList({"Progress 0", "SetMessage Download Failed."}));
    }
}

TEST_F(TFileDownloaderTest, UnwritableTargetFailsAndRaises)
{
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    // A regular file in the place of a folder makes the creation fail for every user. Taking away
    // write permission would not stop root.
    WriteFile("blocker", ""); // a file where the folder should be

    try {
        FDownloader.Download(FServer.Url("/orders.xml"), TempPath("blocker/orders.xml"));
        ADD_FAILURE() << "no error raised";
    } catch (const Exception &error) {
        EXPECT_TRUE(error.Message().startsWith("Cannot create file ")) << error.what();
    }
    EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Failed.");
}

TEST_F(TFileDownloaderTest, StopEndsAStalledTransferAndKeepsTheOldFile)
{
    FServer.Route("/stalled", TLoopbackHttpServer::Stalled());
    const QString target = WriteFile("stalled.xml", "old content");
    // The first piece of the stalled body brings the Progress call that presses Stop. Nothing more
    // would arrive after it, so Stop itself has to wake the waiting download.
    FMonitor.OnProgress = [this] { FDownloader.Stop(); };

    EXPECT_THROW(FDownloader.Download(FServer.Url("/stalled"), target), EAbort);

    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(FMonitor.Calls.mid(FMonitor.Calls.size() - 2),
              QStringList({"Progress 0", "SetMessage Download Stopped."}));
}

TEST_F(TFileDownloaderTest, ASecondDownloadDuringATransferEndsSilently)
{
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    const QString target = TempPath("orders.xml");
    bool refused = false;
    FMonitor.OnProgress = [&] {
        FMonitor.OnProgress = nullptr;
        try {
            FDownloader.Download(FServer.Url("/orders.xml"), TempPath("other.xml"));
        } catch (const EAbort &) {
            refused = true;
        }
    };

    // The second call raises EAbort and leaves no file, while the first goes on to its normal end.
    // Its "Download Complete." must be the last message, so the refused call may not report a
    // failure after it.
    FDownloader.Download(FServer.Url("/orders.xml"), target);

    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadFile(target), Orders);
    EXPECT_FALSE(QFile::exists(TempPath("other.xml")));
    EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Complete.");
}

// The window that owns a downloader may close, and free it, while the download's event loop
// serves that window's events.
TEST_F(TFileDownloaderTest, FreeingTheDownloaderDuringATransferEndsItQuietly)
{
    FServer.Route("/stalled", TLoopbackHttpServer::Stalled());
    const QString target = WriteFile("stalled.xml", "old content");
    auto downloader = std::make_unique<TFileDownloader>();
    downloader->SetProgressMonitor(&FMonitor);
    FMonitor.OnProgress = [&] {
        FMonitor.OnProgress = nullptr;
        QTimer::singleShot(0, [&] { downloader.reset(); });
    };

    // The object is freed while this call on it is still running. Once its event loop returns,
    // Download may not touch a member any more, and leaves by EAbort.
    EXPECT_THROW(downloader->Download(FServer.Url("/stalled"), target), EAbort);

    EXPECT_FALSE(downloader);
    EXPECT_EQ(ReadFile(target), "old content");
}

// Closing the last window quits the program, which also ends the download's local event loop
// before the transfer is done.
TEST_F(TFileDownloaderTest, QuittingTheProgramDuringATransferFailsTheDownload)
{
    FServer.Route("/stalled", TLoopbackHttpServer::Stalled());
    const QString target = WriteFile("stalled.xml", "old content");
    FMonitor.OnProgress = [] { QCoreApplication::exit(0); };
    QString error;
    // Starts the download from inside exec, so that exit finds the main loop running, with the
    // download's loop nested in it, and ends both. The error is caught within the lambda because
    // an exception must not pass through Qt's event loop.
    QTimer::singleShot(0, [&] {
        try {
            FDownloader.Download(FServer.Url("/stalled"), target);
        } catch (const Exception &raised) {
            error = raised.Message();
        }
    });

    QCoreApplication::exec();

    EXPECT_EQ(error, QStringLiteral("The download did not finish."));
    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(FMonitor.Calls.mid(FMonitor.Calls.size() - 2),
              QStringList({"Progress 0", "SetMessage Download Failed."}));
}

namespace {

// Keeps the permission bits with the set-id and sticky bits. A failed stat gives -1, which equals
// no mode.
int ModeOf(const QString &path)
{
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 07777) : -1;
}

// The error message of a download that must fail, or "<no error>".
QString FailureOf(TFileDownloader &downloader, const QString &url, const QString &target)
{
    // Handlers are tried in order, so an abort is told apart before the general handler can take
    // it.
    try {
        downloader.Download(url, target);
    } catch (const EAbort &) {
        return QStringLiteral("<aborted>");
    } catch (const Exception &error) {
        return error.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// A body of a gigabyte was held in memory whole before it was written. It goes into a file
// beside the target as it arrives, with the target's mode from the first byte on, and only the
// whole body replaces the target.
TEST_F(TFileDownloaderTest, TheBodyGoesBesideTheTargetAsItArrives)
{
    const QByteArray body = Orders.repeated(40);
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(body, 4));
    const QString target = WriteFile("orders.xml", "old content");
    ASSERT_TRUE(QFile::setPermissions(target, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
    int looks = 0;
    FMonitor.OnProgress = [&] {
        const QStringList files = QDir(FDir.path()).entryList(QDir::Files);
        // An ASSERT in a lambda leaves the lambda alone, not the test. The look then goes
        // uncounted, and the check of looks after the download also notices when too few calls
        // came.
        ASSERT_EQ(files.size(), 2) << files.join(u' ').toStdString();
        const QString part = FDir.filePath(files.at(files.at(0) == "orders.xml" ? 1 : 0));
        EXPECT_TRUE(part.startsWith(target + u'.'));
        // The size on disk must equal the position just reported, so the bytes have to be written
        // out, not held in a buffer, before Progress is called.
        EXPECT_EQ(QFileInfo(part).size(), FMonitor.Positions.last());
        EXPECT_EQ(ModeOf(part), 0600);
        EXPECT_EQ(ReadFile(target), "old content");
        ++looks;
    };

    FDownloader.Download(FServer.Url("/orders.xml"), target);

    EXPECT_GE(looks, 2);
    EXPECT_EQ(ReadFile(target), body);
    EXPECT_EQ(ModeOf(target), 0600);
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList({"orders.xml"}));
}

// An endless body filled the memory, and would fill a disk. A length announced beyond the limit
// fails before the body, and a body that grows beyond it fails when it does.
TEST_F(TFileDownloaderTest, BodiesBeyondTheSizeLimitFail)
{
    // The limit is in bytes and may be reached but not passed: 1000 bytes go through and 1001
    // fail. The growing body passes it with its second chunk, at 1200 bytes.
    FDownloader.SetMaxSize(1000);
    FServer.Route("/announced", TLoopbackHttpServer::Fixed(QByteArray(1001, 'a')));
    FServer.Route("/growing", TLoopbackHttpServer::Chunked({QByteArray(600, 'a'),
                                                            QByteArray(600, 'b'),
                                                            QByteArray(600, 'c')}));
    FServer.Route("/exact", TLoopbackHttpServer::Fixed(QByteArray(1000, 'e')));
    const struct { const char *path, *message; } cases[] = {
        {"/announced", "The server announces 1001 bytes, more than the download limit of 1000 "
                       "bytes (MaxSizeMB in the section [Download] of config.ini)."},
        {"/growing", "The download is larger than the limit of 1000 bytes (MaxSizeMB in the "
                     "section [Download] of config.ini)."}};
    const QString target = TempPath("orders.xml");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        WriteFile("orders.xml", "old content");
        FMonitor.Calls.clear();

        EXPECT_EQ(FailureOf(FDownloader, FServer.Url(c.path), target), c.message);

        EXPECT_EQ(ReadFile(target), "old content");
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList({"orders.xml"}));
        EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Failed.");
    }
    FDownloader.Download(FServer.Url("/exact"), target);
    EXPECT_EQ(ReadFile(target), QByteArray(1000, 'e'));
}

// A stalled server hung a scheduled run for ever: a transfer that receives nothing for the
// stall time fails, whether it stalls in the body or before any answer.
TEST_F(TFileDownloaderTest, ATransferWithoutProgressFailsAfterTheStallTime)
{
    FServer.Route("/stalled", TLoopbackHttpServer::Stalled());
    TLoopbackHttpServer::TResponse silent;
    silent.KeepOpen = true; // accepts the request and never answers
    FServer.Route("/silent", silent);
    FDownloader.SetStallTimeout(300);
    const QString target = TempPath("orders.xml");
    for (const char *path : {"/stalled", "/silent"}) {
        SCOPED_TRACE(path);
        WriteFile("orders.xml", "old content");
        // Without the stall time only Stop ends such a transfer: the test stops it after a
        // while, so that it fails instead of hanging.
        QTimer rescue;
        rescue.setSingleShot(true);
        QObject::connect(&rescue, &QTimer::timeout, [this] { FDownloader.Stop(); });
        rescue.start(20000);

        // If the rescue timer had to stop the transfer, the result would be "<aborted>" and the
        // comparison would fail. The 300 ms set above appear as 0.3 seconds in the message.
        EXPECT_EQ(FailureOf(FDownloader, FServer.Url(QString::fromLatin1(path)), target),
                  "The download received nothing for 0.3 seconds (StallSeconds in the section "
                  "[Download] of config.ini).");

        EXPECT_EQ(ReadFile(target), "old content");
        EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList({"orders.xml"}));
        EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Failed.");
    }
}

// A server that sends a byte now and then never stalls, and kept a run going for ever: the
// transfer fails when its deadline passes, however lively it is.
TEST_F(TFileDownloaderTest, ATricklingTransferFailsAtItsDeadline)
{
    // A byte every 15 ms: six seconds for the whole body.
    FServer.Route("/trickle", TLoopbackHttpServer::Fixed(QByteArray(400, 't'), 400));
    // Far above the 15 ms between two bytes, so that the deadline alone can end this transfer.
    FDownloader.SetStallTimeout(5000);
    FDownloader.SetDeadline(500);
    const QString target = WriteFile("orders.xml", "old content");

    EXPECT_EQ(FailureOf(FDownloader, FServer.Url("/trickle"), target),
              "The download did not finish within 0.5 seconds (DeadlineMinutes in the section "
              "[Download] of config.ini).");

    EXPECT_EQ(ReadFile(target), "old content");
    EXPECT_EQ(QDir(FDir.path()).entryList(QDir::Files), QStringList({"orders.xml"}));
    EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Failed.");
}

// A server that sent header lines without end kept the transfer reading, its memory growing and
// a core busy, past the stall time and the deadline and after the download had failed: the
// headers have a cap of their own, the stall time and the deadline end the transfer however its
// head goes, and the connection is closed when the download fails.
TEST_F(TFileDownloaderTest, HeadersWithoutEndFailTheDownloadAndCloseTheConnection)
{
    // In each row one limit is reached well before the others. The flood passes the size cap
    // within its times, a line each second is slower than the stall time of 300 ms, and a line
    // every 100 ms keeps within 5000 ms but runs into the deadline at 800 ms, after some 600
    // bytes.
    const struct {
        const char *name; int lineMs, stall, deadline; const char *message;
    } cases[] = {
        {"as fast as the server can", 0, 5000, 10000,
         "The download has headers larger than the limit of 65536 bytes."},
        {"one a second", 1000, 300, 10000,
         "The download received nothing for 0.3 seconds (StallSeconds in the section "
         "[Download] of config.ini)."},
        {"a trickle of lines", 100, 5000, 800,
         "The download did not finish within 0.8 seconds (DeadlineMinutes in the section "
         "[Download] of config.ini)."},
    };
    const QString target = TempPath("orders.xml");
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new server for each row, so that Ended counts the connection of this row alone.
        TLoopbackHttpServer server;
        server.Route("/endless", TLoopbackHttpServer::EndlessHead(c.lineMs));
        WriteFile("orders.xml", "old content");
        FDownloader.SetStallTimeout(c.stall);
        FDownloader.SetDeadline(c.deadline);
        QElapsedTimer clock;
        clock.start();

        EXPECT_EQ(FailureOf(FDownloader, server.Url("/endless"), target), c.message);

        // Allows 1.5 seconds beyond the shorter of the two times: 6500, 1800 and 2300 ms for the
        // three rows.
        EXPECT_LT(clock.elapsed(), qMin(c.stall, c.deadline) + 1500);
        // The server learns of the closed connection through an event, and no loop runs once
        // Download has returned. qWaitFor turns one for up to 2 seconds.
        EXPECT_TRUE(QTest::qWaitFor([&] { return server.Ended() == 1; }, 2000));
        EXPECT_EQ(ReadFile(target), "old content");
        EXPECT_EQ(FMonitor.Calls.last(), "SetMessage Download Failed.");
    }
}

// Error messages go to the user, stderr and exception.log.
TEST_F(TFileDownloaderTest, APasswordInTheUrlIsNeverShown)
{
    FServer.Route("/error", TLoopbackHttpServer::Status("500 Internal Server Error"));
    // Only a success is the file: a redirect the transfer cannot follow is none.
    FServer.Route("/nowhere", TLoopbackHttpServer::Status("302 Found"));
    FServer.Route("/unchanged", TLoopbackHttpServer::Status("304 Not Modified"));
    FServer.Route("/moved",
                  TLoopbackHttpServer::Status("302 Found", "Location: /error\r\n"));
    const QString hostPort = FServer.Url(QString()).mid(int(strlen("http://")));
    const struct { const char *url, *password; } cases[] = {
        {"http://ann:s3cret@%1/missing", "s3cret"},
        {"HTTP://ann:s3cret@%1/error", "s3cret"},
        {"http://ann:s3%20cr%40et@%1/moved", "s3"},
        {"http://:s3cret@%1/missing", "s3cret"}};
    for (const auto &c : cases) {
        // arg fills the marker with the lowest number, which is %1. The %20 and %40 of the encoded
        // password look like markers too but stay as they are.
        const QString url = QString::fromLatin1(c.url).arg(hostPort);
        SCOPED_TRACE(url.toStdString());
        const QString message = FailureOf(FDownloader, url, TempPath("orders.xml"));
        EXPECT_NE(message, "<no error>");
        EXPECT_FALSE(message.contains(QLatin1String(c.password))) << message.toStdString();
        // The encoded password holds an "@" as %40. A message that cut the password at that point
        // would still show its end, "et@", before the host.
        EXPECT_FALSE(message.contains(QLatin1String("et@"))) << message.toStdString();
    }
}

TEST(FileDownloader, LimitsAreReadFromConfigIni)
{
    const QString config = AppDataFolder() + QStringLiteral("/config.ini");
    // Stops before anything is written if a config.ini is already there. The guard that removes
    // the file is made after this check, so a failed check does not delete a file that the test
    // did not write.
    ASSERT_FALSE(QFile::exists(config));
    const auto removeConfig = qScopeGuard([&] { QFile::remove(config); });
    // Widened before the multiplication, so that the product is computed in 64 bits.
    const qint64 defaultSize = qint64(TFileDownloader::DefaultMaxSizeMB) * 1048576;
    const int defaultStall = TFileDownloader::DefaultStallSeconds * 1000;
    const int defaultDeadline = TFileDownloader::DefaultDeadlineMinutes * 60000;
    const struct {
        const char *name;
        QByteArray content;
        qint64 size;
        int stall, deadline;
    } cases[] = {
        {"set", "[Download]\nMaxSizeMB=3\nStallSeconds=5\nDeadlineMinutes=2\n", 3 * 1048576,
         5000, 120000},
        {"not above 0", "[Download]\nMaxSizeMB=0\nStallSeconds=-5\nDeadlineMinutes=0\n",
         defaultSize, defaultStall, defaultDeadline},
        {"not numbers", "[Download]\nMaxSizeMB=lots\nStallSeconds=\nDeadlineMinutes=x\n",
         defaultSize, defaultStall, defaultDeadline},
        {"no section", "[DB2]\nCliLibrary=x\n", defaultSize, defaultStall, defaultDeadline}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        WriteFileAtomic(config, c.content);
        // A new downloader for each row, since the settings are taken over when it is created.
        // MaxSizeMB=3 becomes 3145728 bytes, 5 seconds become 5000 ms and 2 minutes 120000 ms; a
        // value that is zero, negative, empty or no number falls back to its default.
        TFileDownloader downloader;
        EXPECT_EQ(downloader.MaxSize(), c.size);
        EXPECT_EQ(downloader.StallTimeout(), c.stall);
        EXPECT_EQ(downloader.Deadline(), c.deadline);
    }
    QFile::remove(config);
    EXPECT_EQ(TFileDownloader().MaxSize(), defaultSize);
}

// Another user who could write config.ini could lift the limits that keep a server from
// filling this user's disk: such a file is ignored, by the rule the CLI library's setting
// follows.
TEST(FileDownloader, AConfigIniOthersCanWriteIsIgnored)
{
    const QString folder = AppDataFolder();
    const QString config = folder + QStringLiteral("/config.ini");
    WriteFileAtomic(config, "[Download]\nMaxSizeMB=3\nStallSeconds=5\n", 0600);
    // Also gives the folder its mode 0700 back, because the last row leaves it open to everyone
    // and other tests use the same folder.
    const auto removeConfig = qScopeGuard([&] {
        QFile::remove(config);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    });
    const qint64 defaultSize = qint64(TFileDownloader::DefaultMaxSizeMB) * 1048576;
    // The last row keeps the file at 0600 but opens the folder: whoever may write a folder can put
    // another file in place of one they cannot write. The rule therefore has to look at both
    // modes.
    const struct { const char *name; mode_t file, folder; qint64 size; } cases[] = {
        {"the user's own", 0600, 0700, 3 * 1048576},
        {"others may write the file", 0666, 0700, defaultSize},
        {"the group may write the file", 0620, 0700, defaultSize},
        {"others may replace the file", 0600, 0777, defaultSize},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // chmod sets the mode exactly, whereas a mode given at creation is cut down by the umask.
        ASSERT_EQ(::chmod(QFile::encodeName(config).constData(), c.file), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), c.folder), 0);
        TFileDownloader downloader;
        EXPECT_EQ(downloader.MaxSize(), c.size);
        // A refused file must give both defaults, so the expected stall time follows from the
        // expected size.
        EXPECT_EQ(downloader.StallTimeout(),
                  c.size == defaultSize ? TFileDownloader::DefaultStallSeconds * 1000 : 5000);
    }
}

namespace {

QByteArray ReadTestData(const QString &name)
{
    return ReadFile(QStringLiteral(TOLVANE_READ_TEST_DATA "/") + name);
}

// A loopback HTTPS server with the test certificate (issued for localhost and 127.0.0.1).
std::unique_ptr<QTcpServer> MakeTlsServer()
{
    auto server = std::make_unique<QSslServer>();
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(QSslCertificate(ReadTestData("loopback-cert.pem")));
    tls.setPrivateKey(QSslKey(ReadTestData("loopback-key.pem"), QSsl::Rsa));
    server->setSslConfiguration(tls);
    return server;
}

// Makes the test certificate trusted for the downloaders created while it lives.
class TTrustLoopbackCertificate
{
public:
    // The default configuration belongs to the whole process. The old one is kept and put back at
    // the end of the scope, so that later tests do not trust the certificate.
    TTrustLoopbackCertificate() : FSaved(QSslConfiguration::defaultConfiguration())
    {
        QSslConfiguration trusting = FSaved;
        trusting.addCaCertificate(QSslCertificate(ReadTestData("loopback-cert.pem")));
        QSslConfiguration::setDefaultConfiguration(trusting);
    }
    ~TTrustLoopbackCertificate() { QSslConfiguration::setDefaultConfiguration(FSaved); }

private:
    QSslConfiguration FSaved;
};

} // namespace

TEST_F(TFileDownloaderTest, HttpsInUpperCaseIsFetchedOverVerifiedTls)
{
    ASSERT_TRUE(QSslSocket::supportsSsl());
    TLoopbackHttpServer server(MakeTlsServer(), QStringLiteral("HTTPS"));
    server.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    const QString target = WriteFile("orders.xml", "old content");

    // The certificate is not trusted yet: the download must fail.
    EXPECT_THROW(FDownloader.Download(server.Url("/orders.xml"), target), Exception);
    EXPECT_EQ(ReadFile(target), "old content");

    TTrustLoopbackCertificate trust;
    // The fixture's downloader was created before the certificate was trusted, so the second
    // attempt needs one created now.
    TFileDownloader downloader;
    downloader.SetProgressMonitor(&FMonitor);
    downloader.Download(server.Url("/orders.xml"), target);
    EXPECT_EQ(ReadFile(target), Orders);
    EXPECT_TRUE(server.LastProtocol() == QSsl::TlsV1_2 || server.LastProtocol() == QSsl::TlsV1_3);
}

// A download asked over HTTPS stays encrypted: a redirect to plain HTTP is refused before
// anything is asked there.
TEST_F(TFileDownloaderTest, ARedirectFromHttpsToPlainHttpIsRefused)
{
    TTrustLoopbackCertificate trust;
    TLoopbackHttpServer server(MakeTlsServer(), QStringLiteral("https"));
    FServer.Route("/orders.xml", TLoopbackHttpServer::Fixed(Orders));
    server.Route("/down", TLoopbackHttpServer::Status(
                              "302 Found", "Location: " + FServer.Url("/orders.xml").toUtf8()
                                               + "\r\n"));
    TFileDownloader downloader;
    downloader.SetProgressMonitor(&FMonitor);
    const QString target = WriteFile("orders.xml", "old content");

    EXPECT_EQ(FailureOf(downloader, server.Url("/down"), target),
              "The download was redirected from HTTPS to plain HTTP, which is refused.");

    // Shows that the redirect was really reached over TLS. Without this, the empty request on the
    // plain server could just as well come from a download that failed earlier.
    EXPECT_TRUE(server.LastRequest().startsWith("GET /down HTTP/1.1\r\n"));
    EXPECT_TRUE(FServer.LastRequest().isEmpty());
    EXPECT_EQ(ReadFile(target), "old content");
}
