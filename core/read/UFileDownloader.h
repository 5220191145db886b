#pragma once
#include "core/read/UProgressMonitor.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>
#include <memory>

class QNetworkAccessManager;
class QNetworkReply;

namespace tolvane {

// Fetches a URL over HTTP or HTTPS (TLS 1.2 or later, redirects followed) into a local file and
// reports the transfer to a progress sink. It runs a local event loop, so it works the same in
// the window and in a command-line run without a display. The file is replaced only when the
// whole body arrived and was written; a failed or stopped download leaves it as it was.
class TFileDownloader
{
public:
    TFileDownloader();
    // May run inside a download's event loop (the window that owns the downloader closed): the
    // transfer is then aborted and its Download raises EAbort without touching this object.
    ~TFileDownloader();

    // The sink (not owned) must outlive the downloads it watches.
    void SetProgressMonitor(TProgressMonitor *monitor);
    // Raises when the download fails (after "Download Failed." went to the sink), and EAbort
    // when Stop ended it or another download of this downloader is still running.
    void Download(const QString &url, const QString &fileName);
    // Ends the transfer in progress; its sink reads "Download Stopped.".
    void Stop();

    // Transfer events, fed by the network reply. Public so that their arithmetic can be
    // exercised without a server.
    void WorkBegin(qint64 contentLength, const QByteArray &transferEncoding);
    void Work(qint64 bytesSoFar);
    void WorkEnd();

private:
    struct TTransfer;

    TProgressMonitor &Monitor();
    QByteArray Fetch(const QString &url);

    // Shared with the transfer in progress, which needs the manager until its reply is gone.
    std::shared_ptr<QNetworkAccessManager> FHttp;
    QSslConfiguration FTls;
    TProgressMonitor *FMonitor = nullptr;
    TMockProgressMonitor FSilentMonitor;
    TTransfer *FTransfer = nullptr; // the transfer in progress, for Stop and the destructor
    qint64 FContentLength = 0;
    bool FLengthKnown = false;
    bool FStopped = false;
    int FPseudoProgress = 0;
};

} // namespace tolvane
