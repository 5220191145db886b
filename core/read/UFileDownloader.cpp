#include "core/read/UFileDownloader.h"

#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UTicks.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QScopeGuard>
#include <QUrl>
#include <exception>

namespace tolvane {

namespace {

// The leading TAB belongs to the value: servers have always received it this way.
constexpr char UserAgent[] =
    "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";

// A pseudo position for transfers without a known length: it climbs by 5 and falls back to 85
// once it passed 90, so the bar moves without ever claiming to be done.
int NextPseudoProgress(int value)
{
    if (value > 90)
        value = 80;
    return value + 5;
}

} // namespace

// The download in progress, on the stack of Fetch. The downloader can be freed from inside the
// local event loop; it then marks the transfer orphaned, and Fetch ends without touching it.
struct TFileDownloader::TTransfer
{
    QNetworkReply *Reply = nullptr;
    bool Orphaned = false;
};

TFileDownloader::TFileDownloader()
    : FHttp(std::make_shared<QNetworkAccessManager>()),
      FTls(QSslConfiguration::defaultConfiguration())
{
    FTls.setProtocol(QSsl::TlsV1_2OrLater);
}

TFileDownloader::~TFileDownloader()
{
    if (!FTransfer)
        return;
    FTransfer->Orphaned = true;
    FTransfer->Reply->abort();
}

void TFileDownloader::SetProgressMonitor(TProgressMonitor *monitor)
{
    FMonitor = monitor;
}

TProgressMonitor &TFileDownloader::Monitor()
{
    return FMonitor ? *FMonitor : FSilentMonitor;
}

void TFileDownloader::Stop()
{
    FStopped = true;
    if (FTransfer)
        FTransfer->Reply->abort();
}

void TFileDownloader::Download(const QString &url, const QString &fileName)
{
    // The local event loop serves the window during a transfer, so a second click can ask for
    // another download: it ends silently and the running one goes on.
    if (FTransfer)
        throw EAbort();
    FStopped = false;
    FPseudoProgress = 0;
    FContentLength = 0;
    FLengthKnown = false;
    Monitor().Reset();
    try {
        const QByteArray data = Fetch(url);
        // Written to a temporary file and renamed: a full disk or a vanished folder must
        // leave the previous file intact.
        WriteFileAtomic(fileName, data);
    } catch (const EAbort &) {
        throw;
    } catch (const Exception &) {
        Monitor().Progress(0);
        Monitor().SetMessage(QStringLiteral("Download Failed."));
        throw;
    } catch (const std::exception &error) {
        Monitor().Progress(0);
        Monitor().SetMessage(QStringLiteral("Download Failed."));
        throw Exception(QString::fromLocal8Bit(error.what()));
    }
}

QByteArray TFileDownloader::Fetch(const QString &url)
{
    const QUrl target(url.trimmed());
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw Exception(QStringLiteral("Protocol \"%1\" is unknown").arg(target.scheme()));

    QNetworkRequest request(target);
    request.setRawHeader("User-Agent", UserAgent);
    // Qt would ask for a compressed body and unpack it itself, dropping the announced length:
    // the progress could then only guess. The body comes as it is, as the length counts it.
    request.setRawHeader("Accept-Encoding", "identity");
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    // Given to plain HTTP requests too, so that a redirect to HTTPS keeps the TLS floor.
    request.setSslConfiguration(FTls);

    // Declared before the reply, which is the manager's child: a downloader freed during the
    // transfer must not take the reply with it.
    const std::shared_ptr<QNetworkAccessManager> http = FHttp;
    const std::unique_ptr<QNetworkReply> reply(http->get(request));
    TTransfer transfer{reply.get()};
    FTransfer = &transfer;
    const auto forgetTransfer = qScopeGuard([this, &transfer] {
        if (!transfer.Orphaned)
            FTransfer = nullptr;
    });
    bool begun = false;
    std::exception_ptr failure;
    // No exception may leave a slot: a sink that raises ends the transfer and its error is
    // raised again once the event loop is left.
    const auto guarded = [&](auto action) {
        if (failure)
            return;
        try {
            action();
        } catch (...) {
            failure = std::current_exception();
            reply->abort();
        }
    };
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        WorkBegin(reply->header(QNetworkRequest::ContentLengthHeader).toLongLong(),
                  reply->rawHeader("Transfer-Encoding"));
    };

    // The body is taken as it arrives, so that every block received is reported at once.
    QByteArray data;
    QEventLoop loop;
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&] {
        guarded([&] {
            // A redirect's own body is not the download.
            if (!reply->attribute(QNetworkRequest::RedirectionTargetAttribute).isNull())
                return;
            data += reply->readAll();
            if (transfer.Orphaned || FStopped)
                return;
            begin();
            if (!transfer.Orphaned) // the sink may have closed the downloader's window
                Work(data.size());
        });
    });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply->isFinished())
        loop.exec();
    if (transfer.Orphaned)
        throw EAbort();
    // The loop also ends when the program quits (its last window closed) during the transfer,
    // and at once without an application object.
    if (!reply->isFinished()) {
        reply->abort();
        throw Exception(QStringLiteral("The download did not finish."));
    }

    if (failure)
        std::rethrow_exception(failure);
    if (FStopped) {
        WorkEnd();
        throw EAbort();
    }
    if (reply->error() != QNetworkReply::NoError)
        throw Exception(reply->errorString());
    data += reply->readAll();
    begin();
    WorkEnd();
    return data;
}

void TFileDownloader::WorkBegin(qint64 contentLength, const QByteArray &transferEncoding)
{
    FContentLength = contentLength;
    FLengthKnown = !transferEncoding.toLower().contains("chunked") && contentLength > 0;
    Monitor().SetTotal(FLengthKnown ? FContentLength : 100);
    Monitor().SetStartTick(double(GetTickCount64()));
}

void TFileDownloader::Work(qint64 bytesSoFar)
{
    if (FLengthKnown) {
        Monitor().Progress(bytesSoFar);
        return;
    }
    FPseudoProgress = NextPseudoProgress(FPseudoProgress);
    Monitor().Progress(FPseudoProgress);
}

void TFileDownloader::WorkEnd()
{
    if (FStopped) {
        Monitor().Progress(0);
        Monitor().SetMessage(QStringLiteral("Download Stopped."));
        return;
    }
    Monitor().SetPosition(FLengthKnown ? FContentLength : 100);
    Monitor().SetMessage(QStringLiteral("Download Complete."));
}

} // namespace tolvane
