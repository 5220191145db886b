#include "core/read/UHttpTransfer.h"

#include "common/src/xml/XmlTree.h"
#include "core/read/UUrlDocumentFetch.h"
#include "platform/UException.h"

#include <QHostAddress>
#include <QScopeGuard>
#include <QTcpServer>
#include <QTcpSocket>

#include <deque>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A server on 127.0.0.1 that answers the n-th connection with the n-th of its raw answers (the
// last one again for any later connection) once the request has arrived whole, and then closes
// the connection, unless it keeps it open. Requests keeps each request, head and body.
class TScriptedHttpServer
{
public:
    explicit TScriptedHttpServer(QList<QByteArray> answers, bool keepOpen = false)
        : FAnswers(std::move(answers)), FKeepOpen(keepOpen)
    {
        QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
        FServer.listen(QHostAddress::LocalHost);
    }
    QString Url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }
    // The userinfo goes before the host: "ann:s3cret".
    QString Url(const QString &userInfo, const QString &path) const
    {
        return QStringLiteral("http://%1@127.0.0.1:%2%3")
            .arg(userInfo)
            .arg(FServer.serverPort())
            .arg(path);
    }

    // Stays where it is while more are added: each connection fills its own.
    std::deque<QByteArray> Requests;

private:
    void Accept()
    {
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            const QByteArray answer =
                FAnswers.at(qMin(qsizetype(Requests.size()), FAnswers.size() - 1));
            QByteArray *request = &Requests.emplace_back();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, request,
                                                                      answer] {
                *request += socket->readAll();
                const qsizetype headEnd = request->indexOf("\r\n\r\n");
                if (headEnd < 0 || socket->property("answered").toBool())
                    return;
                qsizetype length = 0;
                for (const QByteArray &line : request->left(headEnd).split('\n'))
                    if (line.toLower().startsWith("content-length:"))
                        length = line.mid(15).trimmed().toLongLong();
                if (request->size() < headEnd + 4 + length)
                    return;
                socket->setProperty("answered", true);
                socket->write(answer);
                if (!FKeepOpen)
                    socket->disconnectFromHost();
            });
        }
    }

    QTcpServer FServer;
    QList<QByteArray> FAnswers;
    bool FKeepOpen;
};

TTransferLimits Limits()
{
    return {1048576, 5000, 10000, QStringLiteral("The answer"), QStringLiteral("the limit"),
            QString()};
}

struct TOutcome
{
    int Status = 0;
    QByteArray Body;
    QString Error;
};

TOutcome Exchange(THttpTransfer &http, const QString &url)
{
    TOutcome outcome;
    http.BodyArrived = [&](const QByteArray &piece) { outcome.Body += piece; };
    try {
        http.Run(QUrl(url));
    } catch (const Exception &error) {
        outcome.Error = error.Message();
    }
    outcome.Status = http.Status();
    return outcome;
}

} // namespace

// The head of the answer says how its body ends: at the announced length (the connection may
// stay open), after the last chunk and its trailer, or with the closed connection; an interim
// answer goes before the real one, and some answers have no body at all. What is not HTTP, or
// ends early, fails the transfer.
TEST(HttpTransfer, TheHeadSaysWhereTheAnswerEnds)
{
    const struct {
        const char *name; QByteArray answer; bool keepOpen; int status; QByteArray body;
        const char *error;
    } cases[] = {
        {"a length, the connection kept open",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true, 200, "hello", nullptr},
        {"chunks with an extension and a trailer",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3;x=1\r\nhel\r\n2\r\nlo\r\n"
         "0\r\nX-Sum: 5\r\n\r\n",
         true, 200, "hello", nullptr},
        {"up to the closed connection", "HTTP/1.0 200 OK\r\n\r\nhello", false, 200, "hello",
         nullptr},
        {"an interim answer first",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok", true,
         200, "ok", nullptr},
        {"no content", "HTTP/1.1 204 No Content\r\n\r\n", true, 204, "", nullptr},
        {"an error with its page",
         "HTTP/1.1 404 Not Found\r\nContent-Length: 4\r\n\r\ngone", true, 404, "gone", nullptr},
        {"not HTTP", "SSH-2.0-OpenSSH_9.2\r\n", true, 0, "",
         "The server's answer is not valid HTTP."},
        {"a header line without a name", "HTTP/1.1 200 OK\r\nno colon\r\n\r\n", true, 200, "",
         "The server's answer is not valid HTTP."},
        {"a chunk size that is no number",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\nzz\r\n", true, 200, "",
         "The server's answer is not valid HTTP."},
        {"cut short", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", false, 200, "hello",
         "The server closed the connection before the whole answer arrived."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHttpServer server({c.answer}, c.keepOpen);
        THttpTransfer http(Limits());
        const TOutcome outcome = Exchange(http, server.Url(QStringLiteral("/x?a=1")));
        EXPECT_EQ(outcome.Error, c.error ? QString::fromUtf8(c.error) : QString());
        EXPECT_EQ(outcome.Status, c.status);
        EXPECT_EQ(outcome.Body, c.body);
        ASSERT_EQ(server.Requests.size(), 1);
        EXPECT_TRUE(server.Requests[0].startsWith("GET /x?a=1 HTTP/1.1\r\n"))
            << server.Requests[0].constData();
        EXPECT_TRUE(server.Requests[0].contains("\r\nAccept-Encoding: identity\r\n"));
    }
    TScriptedHttpServer server({"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"});
    THttpTransfer http(Limits());
    Exchange(http, server.Url(QStringLiteral("ann:s3cret"), QStringLiteral("/x")));
    EXPECT_EQ(http.StatusError(),
              QStringLiteral("Error transferring %1 - server replied: Not Found")
                  .arg(server.Url(QStringLiteral("ann"), QStringLiteral("/x"))));
}

// What HTTP/1.1 does not allow is refused, not guessed at: a status or a length with a sign, a
// chunk size in C's notation, lengths that disagree. What it allows in those places still reads.
TEST(HttpTransfer, WhatHttpDoesNotAllowIsRefused)
{
    const QByteArray chunked = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    const struct {
        const char *name; QByteArray answer; QByteArray body;
    } cases[] = {
        {"a status with a sign", "HTTP/1.1 +200 OK\r\nContent-Length: 2\r\n\r\nok", ""},
        {"a status of four digits", "HTTP/1.1 2000 OK\r\nContent-Length: 2\r\n\r\nok", ""},
        {"a chunk size in C's hex", chunked + "0x3\r\nabc\r\n0\r\n\r\n", ""},
        {"a chunk size with a sign", chunked + "+3\r\nabc\r\n0\r\n\r\n", ""},
        {"a chunk size after a blank", chunked + " 3\r\nabc\r\n0\r\n\r\n", ""},
        {"two lengths that differ",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nabc", ""},
        {"a list of lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 2, 3\r\n\r\nabc",
         ""},
        {"a length with a sign", "HTTP/1.1 200 OK\r\nContent-Length: +2\r\n\r\nok", ""},
        {"two lengths that agree",
         "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"a list of lengths that agree", "HTTP/1.1 200 OK\r\nContent-Length: 2 , 2\r\n\r\nok",
         "ok"},
        {"a status without reason", "HTTP/1.1 200\r\nContent-Length: 2\r\n\r\nok", "ok"},
        {"upper-case hex and blanks before an extension",
         chunked + "A ;x=1\r\n0123456789\r\n0000\r\n\r\n", "0123456789"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHttpServer server({c.answer}, true);
        THttpTransfer http(Limits());
        const TOutcome outcome = Exchange(http, server.Url(QStringLiteral("/x")));
        EXPECT_EQ(outcome.Error, c.body.isEmpty()
                                     ? QStringLiteral("The server's answer is not valid HTTP.")
                                     : QString());
        EXPECT_EQ(outcome.Body, c.body);
    }
}

// A chunked body's size lines count against the size cap as its data does: a server that sends
// a long size line for each byte of data meets the cap, and does not make the client read on
// until the deadline.
TEST(HttpTransfer, ChunkSizeLinesCountAgainstTheSizeCap)
{
    QByteArray answer = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";
    for (int i = 0; i < 20; ++i)
        answer += "1;pad=" + QByteArray(2000, 'p') + "\r\nx\r\n";
    answer += "0\r\n\r\n";
    TScriptedHttpServer server({answer}, true);
    TTransferLimits limits = Limits();
    limits.MaxSize = 10000;
    THttpTransfer http(limits);
    const TOutcome outcome = Exchange(http, server.Url(QStringLiteral("/x")));
    EXPECT_EQ(outcome.Error, QStringLiteral("The answer is larger than the limit of 10000 bytes."));
    EXPECT_LT(outcome.Body.size(), 5);
}

// A redirect is asked at its address, a POST going on as a GET after a 303 (or a 301 or 302)
// and as itself after a 307; an endless chain of them ends. A 401 that asks for Basic is asked
// once more with the URL's user and password, and only once.
TEST(HttpTransfer, RedirectsAreFollowedAndBasicIsAnsweredOnce)
{
    const QByteArray ok = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nok";
    const QByteArray basic =
        "HTTP/1.1 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"x\"\r\n"
        "Content-Length: 0\r\n\r\n";
    const auto moved = [](const char *status) {
        return "HTTP/1.1 " + QByteArray(status)
               + "\r\nLocation: /b\r\nContent-Length: 3\r\n\r\nold";
    };
    const struct {
        const char *name; bool post; const char *userInfo; QList<QByteArray> answers;
        QList<QByteArray> requests; int status; const char *error;
    } cases[] = {
        {"a GET moved", false, nullptr, {moved("302 Found"), ok},
         {"GET /a HTTP/1.1", "GET /b HTTP/1.1"}, 200, nullptr},
        {"a POST seen other", true, nullptr, {moved("303 See Other"), ok},
         {"POST /a HTTP/1.1", "GET /b HTTP/1.1"}, 200, nullptr},
        {"a POST moved", true, nullptr, {moved("301 Moved Permanently"), ok},
         {"POST /a HTTP/1.1", "GET /b HTTP/1.1"}, 200, nullptr},
        {"a POST redirected as it is", true, nullptr, {moved("307 Temporary Redirect"), ok},
         {"POST /a HTTP/1.1", "POST /b HTTP/1.1"}, 200, nullptr},
        {"without end", false, nullptr, {moved("302 Found")},
         QList<QByteArray>(THttpTransfer::MaxRedirects + 1, "GET"), 302,
         "The answer was redirected more than 20 times."},
        {"Basic with credentials", false, "ann:s3cret", {basic, ok},
         {"GET /a HTTP/1.1", "GET /a HTTP/1.1"}, 200, nullptr},
        {"Basic with credentials refused", false, "ann:s3cret", {basic},
         {"GET /a HTTP/1.1", "GET /a HTTP/1.1"}, 401, nullptr},
        {"Basic without credentials", false, nullptr, {basic}, {"GET /a HTTP/1.1"}, 401,
         nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHttpServer server(c.answers);
        THttpTransfer http(Limits());
        if (c.post)
            http.SetBody("text/plain", "the body");
        const QString url = c.userInfo
                                ? server.Url(QLatin1String(c.userInfo), QStringLiteral("/a"))
                                : server.Url(QStringLiteral("/a"));
        const TOutcome outcome = Exchange(http, url);
        EXPECT_EQ(outcome.Error, c.error ? QString::fromUtf8(c.error) : QString());
        EXPECT_EQ(outcome.Status, c.status);
        ASSERT_EQ(qsizetype(server.Requests.size()), c.requests.size());
        for (qsizetype i = 0; i < c.requests.size(); ++i) {
            const QByteArray &request = server.Requests[i];
            EXPECT_TRUE(request.startsWith(c.requests[i])) << i << ": " << request.constData();
            EXPECT_EQ(request.endsWith("\r\n\r\nthe body"), request.startsWith("POST")) << i;
            EXPECT_EQ(request.contains("\r\nAuthorization: Basic YW5uOnMzY3JldA==\r\n"),
                      c.userInfo && i == 1)
                << i;
        }
    }
}

// A document loaded from a URL is asked of its server afresh under the agent name "xmltree";
// only a success is the document, anything else leaves the tree as it was.
TEST(UrlDocumentFetch, ADocumentLoadsFromItsServerOverTheTransfer)
{
    const QByteArray xml = "<?xml version=\"1.0\"?><orders><order id=\"1\"/></orders>";
    TXmlTree::SetUrlFetcher(FetchUrlDocument);
    const auto noFetcher = qScopeGuard([] { TXmlTree::SetUrlFetcher({}); });
    const struct {
        const char *name; QByteArray answer; int64_t size; const char *root; const char *message;
    } cases[] = {
        {"a success",
         "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(xml.size()) + "\r\n\r\n"
             + xml,
         xml.size(), "orders", nullptr},
        {"an error page", "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\n<gone/>", 0,
         "kept", "Cannot open URL "},
        {"a redirect to nowhere", "HTTP/1.1 302 Found\r\nContent-Length: 5\r\n\r\n<old/>", 0,
         "kept", "Cannot open URL "},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TScriptedHttpServer server({c.answer});
        TXmlTree doc;
        doc.LoadFromText("<kept/>");
        QByteArrayList messages;
        doc.OnDebugOut = [&](TxdObject *, TxdDebugLevel level, const QByteArray &text) {
            if (level == dlFail)
                messages.append(text);
        };
        const QString url = server.Url(QStringLiteral("/orders.xml"));
        EXPECT_EQ(doc.LoadFromUrl(url), c.size);
        EXPECT_EQ(doc.GetRoot()->GetName(), QByteArray(c.root));
        EXPECT_EQ(messages, c.message ? QByteArrayList{c.message + url.toUtf8()}
                                      : QByteArrayList());
        ASSERT_EQ(server.Requests.size(), 1u);
        const QByteArray &request = server.Requests[0];
        EXPECT_TRUE(request.startsWith("GET /orders.xml HTTP/1.1\r\n"));
        EXPECT_TRUE(request.contains("\r\nUser-Agent: xmltree\r\n"));
        EXPECT_TRUE(request.contains("\r\nCache-Control: no-cache\r\n"));
    }
}
