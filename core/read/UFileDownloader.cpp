#include "core/read/UFileDownloader.h"

#include "core/read/UHttpTransfer.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"
#include "platform/UScopeGuard.h"
#include "platform/UTicks.h"

#include <QUrl>

#include <climits>
#include <exception>

namespace tolvane {

namespace {

// The leading TAB belongs to the value: servers have always received it this way.
constexpr char UserAgent[] =
    "\tMozilla/5.0 (Windows NT 10.0; Win64; x64; rv:60.0) Gecko/20100101 Firefox/60.0";

constexpr qint64 MegaByte = 1048576;

// A pseudo position for transfers without a known length: it climbs by 5 and falls back to 85
// once it passed 90, so the bar moves without ever claiming to be done.
int NextPseudoProgress(int value)
{
    if (value > 90)
        value = 80;
    return value + 5;
}

// A setting of config.ini in milliseconds; missing or not above 0 keeps the value given.
void ReadDuration(const TIniFile &config, const QString &key, qint64 unit, int &milliseconds)
{
    const int count = config.ReadInteger(QStringLiteral("Download"), key, 0);
    if (count > 0)
        milliseconds = int(qMin<qint64>(qint64(count) * unit, INT_MAX));
}

// The limits of config.ini; any value that is missing or not above 0 keeps the default. A
// config.ini that others could have written is ignored, as for the CLI library: it could lift
// the limits that protect this user's disk.
void ReadLimits(qint64 &maxSize, int &stallTimeout, int &deadline)
{
    try {
        const QString fileName = AppDataFolder() + QStringLiteral("/config.ini");
        if (!IsTrustedFile(fileName))
            return;
        const TIniFile config(fileName);
        const QString section = QStringLiteral("Download");
        const int megaBytes = config.ReadInteger(section, QStringLiteral("MaxSizeMB"), 0);
        if (megaBytes > 0)
            maxSize = qint64(megaBytes) * MegaByte;
        ReadDuration(config, QStringLiteral("StallSeconds"), 1000, stallTimeout);
        ReadDuration(config, QStringLiteral("DeadlineMinutes"), 60000, deadline);
    } catch (const Exception &) {
        // No data folder: the defaults serve.
    }
}

// A 3xx the transfer did not follow (no Location, or a 304) has no file to give either.
bool IsSuccess(int status)
{
    return status >= 200 && status <= 299;
}

} // namespace

// The download in progress, on the stack of Fetch. The downloader can be freed from inside the
// local event loop; it then marks the transfer orphaned, and Fetch ends without touching it.
struct TFileDownloader::TTransfer
{
    THttpTransfer *Http = nullptr;
    bool Orphaned = false;
};

TFileDownloader::TFileDownloader()
    : FTls(QSslConfiguration::defaultConfiguration())
{
    FTls.setProtocol(QSsl::TlsV1_2OrLater);
    ReadLimits(FMaxSize, FStallTimeout, FDeadline);
}

TFileDownloader::~TFileDownloader()
{
    if (!FTransfer)
        return;
    FTransfer->Orphaned = true;
    FTransfer->Http->Abort();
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
        FTransfer->Http->Abort();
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
        Fetch(url, fileName);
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

void TFileDownloader::Fetch(const QString &url, const QString &fileName)
{
    const QUrl target(url.trimmed());
    const QString scheme = target.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        throw Exception(QStringLiteral("Protocol \"%1\" is unknown").arg(target.scheme()));
    // Taken now: the downloader may be freed during the transfer.
    const TTransferLimits limits{FMaxSize,
                                 FStallTimeout,
                                 FDeadline,
                                 QStringLiteral("The download"),
                                 QStringLiteral("the download limit"),
                                 QStringLiteral("in the section [Download] of config.ini")};
    // The body goes into a new file beside the target, which replaces the target only when the
    // whole body arrived; it has the target's mode before the first byte is written, so a
    // private file's content is never readable by others on the way.
    TAtomicFileWriter part(fileName);

    THttpTransfer http(limits);
    http.SetHeader("User-Agent", UserAgent);
    // Also for a plain HTTP address, so that a redirect to HTTPS keeps the TLS floor.
    http.SetTlsConfiguration(FTls);
    TTransfer transfer{&http};
    FTransfer = &transfer;
    const TScopeExit forgetTransfer([this, &transfer] {
        if (!transfer.Orphaned)
            FTransfer = nullptr;
    });
    bool begun = false;
    qint64 received = 0;
    const auto begin = [&] {
        if (begun)
            return;
        begun = true;
        WorkBegin(http.ContentLength(), http.Header("Transfer-Encoding"));
    };
    // The body is taken as it arrives, so that every block received is reported at once. Only
    // the body of a success is the file: that of an error page, or of a redirect without
    // Location, is no part of it.
    http.BodyArrived = [&](const QByteArray &piece) {
        if (!IsSuccess(http.Status()))
            return;
        part.Write(piece.constData(), piece.size());
        received += piece.size();
        if (transfer.Orphaned || FStopped)
            return;
        begin();
        if (!transfer.Orphaned) // the sink may have closed the downloader's window
            Work(received);
    };
    try {
        http.Run(target);
    } catch (...) {
        if (transfer.Orphaned)
            throw EAbort();
        if (FStopped) {
            WorkEnd();
            throw EAbort();
        }
        throw;
    }
    if (!IsSuccess(http.Status()))
        throw Exception(http.StatusError());
    begin();
    // In place before the sink hears that the download is complete.
    part.Commit();
    WorkEnd();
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
