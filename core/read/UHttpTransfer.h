#pragma once
#include "core/read/UTransferWatch.h"

#include <QByteArray>
#include <QEventLoop>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSslConfiguration>
#include <QUrl>

#include <functional>
#include <memory>
#include <vector>

class QSslSocket;

namespace tolvane {

// One HTTP/1.1 request and its answer, over a connection of its own that the transfer alone
// reads: it runs in a local event loop of the calling thread under transfer limits, and whatever
// ends it (the answer complete, a failure, a passed limit, Abort, the loop quit from outside)
// closes the connection at once, so that nothing of the transfer reads on, holds a socket or
// keeps a thread busy afterwards. The head of the answer is counted against the headers' cap as
// it arrives, the body against the size cap, a chunked body's framing included: every byte of
// the answer counts against one of them. What HTTP/1.1 does not allow (a status that is not three
// digits, a chunk size or length that is not plain digits, lengths that disagree) fails the
// transfer instead of being guessed at.
//
// Redirects are followed up to MaxRedirects, never from HTTPS to HTTP; a 303, or a 301 or 302 of
// a POST, goes on as a GET. An answer 401 that asks for Basic authentication is asked once more
// with the user and password of the URL, when it has them. No compression is asked for, so the
// body comes as the length counts it.
class THttpTransfer
{
public:
    static constexpr int MaxRedirects = 20;

    explicit THttpTransfer(const TTransferLimits &limits);
    ~THttpTransfer();
    THttpTransfer(const THttpTransfer &) = delete;
    THttpTransfer &operator=(const THttpTransfer &) = delete;

    // A header of the request besides those of the protocol (Host, Connection, the body's).
    void SetHeader(const QByteArray &name, const QByteArray &value);
    // Makes the request a POST of the body.
    void SetBody(const QByteArray &contentType, const QByteArray &body);
    void SetTlsConfiguration(const QSslConfiguration &tls) { FTls = tls; }

    // Told of each piece of the final answer's body as it arrives, on the calling thread. What
    // it raises ends the transfer, and Run raises it.
    std::function<void(const QByteArray &)> BodyArrived;

    // Sends the request and serves the thread's events until the whole answer arrived; the
    // status, whatever it is, is the caller's to judge. Raises when no whole answer came: no
    // connection, a broken answer, a passed limit, the loop quit from outside ("... did not
    // finish."), and EAbort once Abort ended the transfer.
    void Run(const QUrl &url, QEventLoop::ProcessEventsFlags flags = QEventLoop::AllEvents);
    // Ends the transfer at once. For the thread that runs it, from a slot or a callback.
    void Abort();

    // The final answer's status (0 before its status line arrived), and its first header of
    // the name (in any case); empty when it has none.
    int Status() const { return FStatus; }
    QByteArray Header(const QByteArray &name) const;
    // The announced length of the body, once the body began; -1 when none is announced or the
    // body is chunked.
    qint64 ContentLength() const { return FContentLength; }
    // The address asked last: the request's, or the last redirect's.
    const QUrl &Url() const { return FUrl; }
    // The error a status that is no success means, the address without its password:
    // "Error transferring <url> - server replied: <reason>" (the status when there is none).
    QString StatusError() const;

private:
    enum class TStage { Head, Body, Chunk, ChunkData, ChunkEnd, Trailer, Done };

    void Connect();
    void SendRequest();
    void Received();
    void Disconnected();
    // Reads the answer on from the pending bytes, as far as they go.
    void Feed();
    // Takes the next whole line off the pending bytes, without its end; false when it has not
    // fully arrived. Raises when a line not yet ended is longer than the cap.
    bool TakeLine(QByteArray &line, qint64 cap);
    // TakeLine for the lines of a chunked body, counted against the body's cap.
    bool TakeChunkLine(QByteArray &line);
    void HeadLine(const QByteArray &line);
    void HeadEnded();
    bool IsChunked() const;
    // The length the Content-Length fields announce, -1 for none; raises when they disagree.
    qint64 AnnouncedLength() const;
    bool FollowRedirect();
    bool RetryWithCredentials();
    void BodyStarts();
    void TakeBody(qint64 most);
    void ChunkLine(const QByteArray &line);
    void Complete();
    void Close();
    void End();

    TTransferWatch FWatch;
    QSslConfiguration FTls;
    QList<QPair<QByteArray, QByteArray>> FHeaders;
    QByteArray FMethod = "GET";
    QByteArray FBody;
    QByteArray FContentType;
    QEventLoop *FLoop = nullptr;
    // The receiver of the socket's signals, so that Close can part them from the transfer.
    QObject FReceiver;
    std::unique_ptr<QSslSocket> FSocket;
    // Sockets of earlier hops, closed; freed when Run ends, not inside their own signals.
    std::vector<std::unique_ptr<QSslSocket>> FSpent;
    QUrl FUrl;
    int FRedirects = 0;
    bool FCredentialsSent = false;
    bool FEnded = false;
    bool FAborted = false;

    // The answer read so far.
    TStage FStage = TStage::Head;
    QByteArray FPending;
    qint64 FHeaderBytes = 0;
    int FStatus = 0;
    QByteArray FReason;
    QList<QPair<QByteArray, QByteArray>> FAnswerHeaders;
    qint64 FContentLength = -1;
    // Of the body as it is sent: a chunked body's size lines and line ends count too.
    qint64 FBodyBytes = 0;
    qint64 FRemaining = -1; // of the body or the chunk; -1: up to the closed connection
};

} // namespace tolvane
