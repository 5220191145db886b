#include "core/read/UHttpTransfer.h"

#include "platform/UException.h"
#include "platform/UScopeGuard.h"

#include <QSslSocket>

#include <algorithm>
#include <utility>

namespace tolvane {

namespace {

// What the connection holds of the answer before it is taken, and the piece taken at a time.
constexpr qint64 PieceSize = 65536;
// A chunk's size line: a number and perhaps an extension.
constexpr qsizetype MaxChunkLine = 4096;
constexpr char DefaultAgent[] = "Mozilla/5.0";

bool IsHttps(const QUrl &url)
{
    return url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
}

// The Host header: the host as it goes over the wire, with the port when it is not the
// scheme's own.
QByteArray HostHeader(const QUrl &url)
{
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    const int port = url.port();
    if (port >= 0 && port != (IsHttps(url) ? 443 : 80))
        host += ':' + QByteArray::number(port);
    return host;
}

[[noreturn]] void RaiseBroken()
{
    throw Exception(QStringLiteral("The server's answer is not valid HTTP."));
}

// A number as HTTP/1.1 writes it (a status, a length, a chunk's size): digits of the base only,
// without sign, blank or "0x"; -1 when the text is none or too large to be meant.
qint64 HttpNumber(const QByteArray &text, int base)
{
    qsizetype first = 0;
    while (first < text.size() - 1 && text[first] == '0')
        ++first;
    if (text.isEmpty() || text.size() - first > 15)
        return -1;
    qint64 value = 0;
    for (qsizetype i = first; i < text.size(); ++i) {
        const char c = text[i];
        int digit = -1;
        if (c >= '0' && c <= '9')
            digit = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            digit = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            digit = c - 'A' + 10;
        if (digit < 0)
            return -1;
        value = value * base + digit;
    }
    return value;
}

} // namespace

THttpTransfer::THttpTransfer(const TTransferLimits &limits)
    : FWatch(limits, [this] { End(); }), FTls(QSslConfiguration::defaultConfiguration())
{
}

THttpTransfer::~THttpTransfer()
{
    Close();
}

void THttpTransfer::SetHeader(const QByteArray &name, const QByteArray &value)
{
    FHeaders.append({name, value});
}

void THttpTransfer::SetBody(const QByteArray &contentType, const QByteArray &body)
{
    FMethod = "POST";
    FContentType = contentType;
    FBody = body;
}

QByteArray THttpTransfer::Header(const QByteArray &name) const
{
    for (const auto &[key, value] : FAnswerHeaders)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return QByteArray();
}

bool THttpTransfer::IsChunked() const
{
    return Header("Transfer-Encoding").toLower().contains("chunked");
}

qint64 THttpTransfer::AnnouncedLength() const
{
    // Several Content-Length fields, or one with a list, are allowed only when they agree: which
    // one to believe is not to be guessed.
    qint64 length = -1;
    for (const auto &[name, value] : FAnswerHeaders) {
        if (name.compare("Content-Length", Qt::CaseInsensitive) != 0)
            continue;
        for (const QByteArray &item : value.split(',')) {
            const qint64 each = HttpNumber(item.trimmed(), 10);
            if (each < 0 || (length >= 0 && each != length))
                RaiseBroken();
            length = each;
        }
    }
    return length;
}

QString THttpTransfer::StatusError() const
{
    const QString reason =
        FReason.isEmpty() ? QString::number(FStatus) : QString::fromLatin1(FReason);
    return QStringLiteral("Error transferring %1 - server replied: %2")
        .arg(FUrl.toDisplayString(), reason);
}

void THttpTransfer::Run(const QUrl &url, QEventLoop::ProcessEventsFlags flags)
{
    FUrl = url;
    QEventLoop loop;
    FLoop = &loop;
    const TScopeExit leave([this] {
        FLoop = nullptr;
        FWatch.Stop();
        Close();
        FSocket.reset();
        FSpent.clear();
    });
    FWatch.Start();
    FWatch.Guarded([this] { Connect(); });
    if (!FEnded)
        loop.exec(flags);
    // The loop also ends when the program quits during the transfer.
    End();
    FWatch.RaiseFailure();
    if (FAborted)
        throw EAbort();
    FWatch.RaiseExpired();
    if (FStage != TStage::Done)
        throw Exception(QStringLiteral("%1 did not finish.").arg(FWatch.Limits().Subject));
}

void THttpTransfer::Abort()
{
    if (FEnded)
        return;
    FAborted = true;
    End();
}

void THttpTransfer::End()
{
    FEnded = true;
    Close();
    if (FLoop)
        FLoop->quit();
}

// Closes the connection at once; its signals no longer reach the transfer.
void THttpTransfer::Close()
{
    if (!FSocket)
        return;
    QObject::disconnect(FSocket.get(), nullptr, &FReceiver, nullptr);
    FSocket->abort();
}

void THttpTransfer::Connect()
{
    const QString scheme = FUrl.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw Exception(QStringLiteral("Protocol \"%1\" is unknown").arg(FUrl.scheme()));
    if (FSocket) {
        Close();
        FSpent.push_back(std::move(FSocket));
    }
    FStage = TStage::Head;
    FPending.clear();
    FHeaderBytes = 0;
    FStatus = 0;
    FReason.clear();
    FAnswerHeaders.clear();
    FContentLength = -1;
    FBodyBytes = 0;
    FRemaining = -1;

    FSocket = std::make_unique<QSslSocket>();
    QSslSocket *socket = FSocket.get();
    socket->setReadBufferSize(PieceSize);
    const bool tls = scheme == QLatin1String("https");
    QObject::connect(socket, tls ? &QSslSocket::encrypted : &QSslSocket::connected, &FReceiver,
                     [this] { FWatch.Guarded([this] { SendRequest(); }); });
    QObject::connect(socket, &QSslSocket::bytesWritten, &FReceiver, [this] { FWatch.Alive(); });
    QObject::connect(socket, &QSslSocket::readyRead, &FReceiver, [this] { Received(); });
    QObject::connect(socket, &QSslSocket::disconnected, &FReceiver, [this] { Disconnected(); });
    QObject::connect(socket, &QSslSocket::errorOccurred, &FReceiver,
                     [this](QAbstractSocket::SocketError error) {
                         if (error == QAbstractSocket::RemoteHostClosedError) {
                             Disconnected();
                             return;
                         }
                         FWatch.Guarded([this] { throw Exception(FSocket->errorString()); });
                     });
    const QString host = FUrl.host(QUrl::FullyEncoded);
    const quint16 port = quint16(FUrl.port(tls ? 443 : 80));
    if (tls) {
        socket->setSslConfiguration(FTls);
        socket->connectToHostEncrypted(host, port);
    } else {
        socket->connectToHost(host, port);
    }
}

void THttpTransfer::SendRequest()
{
    FWatch.Alive();
    QByteArray target =
        FUrl.toEncoded(QUrl::RemoveScheme | QUrl::RemoveAuthority | QUrl::RemoveFragment);
    if (!target.startsWith('/'))
        target.prepend('/');
    QByteArray request = FMethod + ' ' + target + " HTTP/1.1\r\nHost: " + HostHeader(FUrl)
                         + "\r\n";
    bool agent = false;
    for (const auto &[name, value] : FHeaders) {
        request += name + ": " + value + "\r\n";
        agent = agent || name.compare("User-Agent", Qt::CaseInsensitive) == 0;
    }
    if (!agent)
        request += QByteArray("User-Agent: ") + DefaultAgent + "\r\n";
    // Without the header a server may send any coding it likes.
    request += "Accept-Encoding: identity\r\n";
    if (FCredentialsSent)
        request += "Authorization: Basic "
                   + (FUrl.userName(QUrl::FullyDecoded) + u':' + FUrl.password(QUrl::FullyDecoded))
                         .toUtf8()
                         .toBase64()
                   + "\r\n";
    if (FMethod == "POST")
        request += "Content-Type: " + FContentType + "\r\nContent-Length: "
                   + QByteArray::number(FBody.size()) + "\r\n";
    request += "Connection: close\r\n\r\n";
    FSocket->write(request);
    if (FMethod == "POST")
        FSocket->write(FBody);
}

void THttpTransfer::Received()
{
    FWatch.Alive();
    FWatch.Guarded([this] {
        // The socket holds at most PieceSize: the loop ends with what arrived so far. A redirect
        // goes on over a new, still empty socket.
        while (!FEnded && FSocket->bytesAvailable() > 0) {
            FPending += FSocket->read(PieceSize);
            Feed();
        }
    });
}

void THttpTransfer::Disconnected()
{
    if (FEnded)
        return;
    FWatch.Guarded([this] {
        // What arrived before the end is the answer's too.
        while (!FEnded && FSocket->bytesAvailable() > 0) {
            FPending += FSocket->read(PieceSize);
            Feed();
        }
        if (FEnded)
            return;
        if (FStage == TStage::Body && FRemaining < 0) {
            Complete();
            return;
        }
        throw Exception(QStringLiteral("The server closed the connection before the whole "
                                       "answer arrived."));
    });
}

bool THttpTransfer::TakeLine(QByteArray &line, qint64 cap)
{
    const qsizetype end = FPending.indexOf('\n');
    if (end < 0) {
        if (FPending.size() > cap)
            RaiseBroken();
        return false;
    }
    line = FPending.left(end);
    FPending.remove(0, end + 1);
    if (line.endsWith('\r'))
        line.chop(1);
    return true;
}

void THttpTransfer::Feed()
{
    QByteArray line;
    while (!FEnded) {
        switch (FStage) {
        case TStage::Head:
        case TStage::Trailer: {
            // The headers count as they arrive, a line not yet ended included: a server that
            // sends header lines without end meets the cap, not the memory's end.
            const qsizetype before = FPending.size();
            const bool whole = TakeLine(line, FWatch.Limits().MaxHeaderSize);
            FHeaderBytes += before - FPending.size();
            FWatch.CheckHeaders(whole ? FHeaderBytes : FHeaderBytes + FPending.size());
            if (!whole)
                return;
            if (FStage == TStage::Head)
                HeadLine(line);
            else if (line.isEmpty())
                Complete();
            break;
        }
        case TStage::Body:
        case TStage::ChunkData:
            if (FPending.isEmpty())
                return;
            TakeBody(FRemaining < 0 ? FPending.size()
                                    : std::min<qint64>(FRemaining, FPending.size()));
            if (FEnded)
                return;
            if (FRemaining == 0 && FStage == TStage::Body)
                Complete();
            else if (FRemaining == 0)
                FStage = TStage::ChunkEnd;
            break;
        case TStage::Chunk:
            if (!TakeChunkLine(line))
                return;
            ChunkLine(line);
            break;
        case TStage::ChunkEnd:
            if (!TakeChunkLine(line))
                return;
            if (!line.isEmpty())
                RaiseBroken();
            FStage = TStage::Chunk;
            break;
        case TStage::Done:
            return;
        }
    }
}

bool THttpTransfer::TakeChunkLine(QByteArray &line)
{
    // The lines around the chunks count with the body, a line not yet ended included: a server
    // that sends long size lines for a byte of data each meets the cap, not the deadline.
    const qsizetype before = FPending.size();
    const bool whole = TakeLine(line, MaxChunkLine);
    const qint64 taken = before - FPending.size();
    FWatch.CheckReceived(FBodyBytes, whole ? taken : FPending.size());
    FBodyBytes += taken;
    return whole;
}

void THttpTransfer::HeadLine(const QByteArray &line)
{
    if (FStatus == 0) {
        // "HTTP/1.1 200 OK": the version, a blank, three digits, and a blank before the reason.
        constexpr qsizetype StatusAt = 9;
        const QByteArray code = line.mid(StatusAt, 3);
        const qint64 status = code.size() == 3 ? HttpNumber(code, 10) : -1;
        if (!line.startsWith("HTTP/1.") || line.size() < StatusAt || line[7] < '0'
            || line[7] > '9' || line[8] != ' ' || status < 100
            || (line.size() > StatusAt + 3 && line[StatusAt + 3] != ' '))
            RaiseBroken();
        FStatus = int(status);
        FReason = line.mid(StatusAt + 4).trimmed();
        return;
    }
    if (line.isEmpty()) {
        HeadEnded();
        return;
    }
    // A line that goes on the header before it.
    if (line.startsWith(' ') || line.startsWith('\t')) {
        if (!FAnswerHeaders.isEmpty())
            FAnswerHeaders.last().second += ' ' + line.trimmed();
        return;
    }
    const qsizetype colon = line.indexOf(':');
    if (colon <= 0)
        RaiseBroken();
    FAnswerHeaders.append({line.left(colon).trimmed(), line.mid(colon + 1).trimmed()});
}

void THttpTransfer::HeadEnded()
{
    // An interim answer ("100 Continue"): the real one follows on the same connection, and its
    // head counts on top of this one's.
    if (FStatus < 200) {
        FStatus = 0;
        FReason.clear();
        FAnswerHeaders.clear();
        return;
    }
    if (FollowRedirect() || RetryWithCredentials())
        return;
    BodyStarts();
}

bool THttpTransfer::FollowRedirect()
{
    static constexpr int Redirects[] = {301, 302, 303, 307, 308};
    const QByteArray location = Header("Location");
    if (location.isEmpty() || std::find(std::begin(Redirects), std::end(Redirects), FStatus)
                                  == std::end(Redirects))
        return false;
    const QString subject = FWatch.Limits().Subject;
    if (FRedirects == MaxRedirects)
        throw Exception(QStringLiteral("%1 was redirected more than %2 times.")
                            .arg(subject)
                            .arg(MaxRedirects));
    const QUrl next = FUrl.resolved(QUrl::fromEncoded(location));
    if (IsHttps(FUrl) && next.scheme().compare(QLatin1String("http"), Qt::CaseInsensitive) == 0)
        throw Exception(
            QStringLiteral("%1 was redirected from HTTPS to plain HTTP, which is refused.")
                .arg(subject));
    ++FRedirects;
    if (FStatus == 303 || (FMethod == "POST" && (FStatus == 301 || FStatus == 302))) {
        FMethod = "GET";
        FBody.clear();
        FContentType.clear();
    }
    FUrl = next;
    FCredentialsSent = false;
    Connect();
    return true;
}

bool THttpTransfer::RetryWithCredentials()
{
    if (FStatus != 401 || FCredentialsSent
        || (FUrl.userName().isEmpty() && FUrl.password().isEmpty()))
        return false;
    bool basic = false;
    for (const auto &[name, value] : FAnswerHeaders)
        basic = basic
                || (name.compare("WWW-Authenticate", Qt::CaseInsensitive) == 0
                    && value.trimmed().toLower().startsWith("basic"));
    if (!basic)
        return false;
    FCredentialsSent = true;
    Connect();
    return true;
}

void THttpTransfer::BodyStarts()
{
    FStage = TStage::Body;
    if (FStatus == 204 || FStatus == 304) {
        Complete();
        return;
    }
    if (IsChunked()) {
        FStage = TStage::Chunk;
        return;
    }
    FContentLength = AnnouncedLength();
    FRemaining = FContentLength;
    if (FRemaining >= 0)
        FWatch.CheckAnnounced(FRemaining);
    if (FRemaining == 0)
        Complete();
}

void THttpTransfer::TakeBody(qint64 most)
{
    QByteArray piece;
    if (most == FPending.size()) {
        piece = std::exchange(FPending, QByteArray());
    } else {
        piece = FPending.left(most);
        FPending.remove(0, most);
    }
    FWatch.CheckReceived(FBodyBytes, piece.size());
    FBodyBytes += piece.size();
    if (FRemaining > 0)
        FRemaining -= piece.size();
    if (BodyArrived)
        BodyArrived(piece);
}

void THttpTransfer::ChunkLine(const QByteArray &line)
{
    // The size in hex digits, then perhaps blanks and an extension after ";".
    const qsizetype extension = line.indexOf(';');
    QByteArray digits = extension < 0 ? line : line.left(extension);
    while (digits.endsWith(' ') || digits.endsWith('\t'))
        digits.chop(1);
    const qint64 size = HttpNumber(digits, 16);
    if (size < 0)
        RaiseBroken();
    FRemaining = size;
    FStage = size == 0 ? TStage::Trailer : TStage::ChunkData;
}

void THttpTransfer::Complete()
{
    FStage = TStage::Done;
    End();
}

} // namespace tolvane
