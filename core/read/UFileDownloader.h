#pragma once
#include "core/read/UProgressMonitor.h"

#include <QByteArray>
#include <QSslConfiguration>
#include <QString>

namespace tolvane {

// Fetches a URL over HTTP or HTTPS (TLS 1.2 or later, redirects followed) into a local file and
// reports the transfer to a progress sink. It runs a local event loop, so it works the same in
// the window and in a command-line run without a display. The body goes straight into a new
// file beside the target, which replaces the target only when the whole body arrived; a failed
// or stopped download removes it and leaves the target as it was.
//
// Limits keep a server from filling the memory or the disk or hanging a scheduled run: headers
// beyond their fixed cap and a body larger than the size limit (announced or received) fail the
// download, and so does a transfer that receives nothing for the stall time, or that has not
// finished by its deadline (a server that sends a byte now and then never stalls); the
// connection closes with the failure. All but the headers' cap are settings of config.ini in the
// program's data folder: section [Download], MaxSizeMB (default 1024), StallSeconds (default 60)
// and DeadlineMinutes (default 10). Error messages never show the password of a URL.
class TFileDownloader
{
public:
    static constexpr int DefaultMaxSizeMB = 1024;
    static constexpr int DefaultStallSeconds = 60;
    static constexpr int DefaultDeadlineMinutes = 10;

    // Reads the limits from config.ini; a missing, unreadable or non-positive value takes the
    // default, and so does every value of a config.ini that others could have written.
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

    // The limits in effect, in bytes and milliseconds; the setters serve tests and callers
    // that know better than config.ini.
    qint64 MaxSize() const { return FMaxSize; }
    void SetMaxSize(qint64 bytes) { FMaxSize = bytes; }
    int StallTimeout() const { return FStallTimeout; }
    void SetStallTimeout(int milliseconds) { FStallTimeout = milliseconds; }
    int Deadline() const { return FDeadline; }
    void SetDeadline(int milliseconds) { FDeadline = milliseconds; }

    // Transfer events, fed by the network reply. Public so that their arithmetic can be
    // exercised without a server.
    void WorkBegin(qint64 contentLength, const QByteArray &transferEncoding);
    void Work(qint64 bytesSoFar);
    void WorkEnd();

private:
    struct TTransfer;

    TProgressMonitor &Monitor();
    void Fetch(const QString &url, const QString &fileName);

    QSslConfiguration FTls;
    TProgressMonitor *FMonitor = nullptr;
    TMockProgressMonitor FSilentMonitor;
    TTransfer *FTransfer = nullptr; // the transfer in progress, for Stop and the destructor
    qint64 FContentLength = 0;
    bool FLengthKnown = false;
    bool FStopped = false;
    int FPseudoProgress = 0;
    qint64 FMaxSize = qint64(DefaultMaxSizeMB) * 1048576;
    int FStallTimeout = DefaultStallSeconds * 1000;
    int FDeadline = DefaultDeadlineMinutes * 60000;
};

} // namespace tolvane
