/*
 * Downloads one document into memory. The limits, headers, TLS settings and body callback are all
 * in place before Run, and the status decides afterwards whether the gathered body is returned.
 */
#include "core/read/UUrlDocumentFetch.h"

#include "core/read/UFileDownloader.h"
#include "core/read/UHttpTransfer.h"
#include "platform/UException.h"

#include <QSslConfiguration>
#include <QUrl>

namespace tolvane {

QByteArray FetchUrlDocument(const QString &url)
{
    const QUrl target(url.trimmed());
    // Megabytes become bytes, seconds and minutes become milliseconds. The empty hint keeps the
    // messages from naming a setting.
    const TTransferLimits limits{qint64(TFileDownloader::DefaultMaxSizeMB) * 1048576,
                                 TFileDownloader::DefaultStallSeconds * 1000,
                                 TFileDownloader::DefaultDeadlineMinutes * 60000,
                                 QStringLiteral("The document"),
                                 QStringLiteral("the download limit"),
                                 QString()};
    THttpTransfer http(limits);
    http.SetHeader("User-Agent", "xmltree");
    http.SetHeader("Cache-Control", "no-cache");
    http.SetHeader("Pragma", "no-cache");
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setProtocol(QSsl::TlsV1_2OrLater);
    http.SetTlsConfiguration(tls);
    const auto success = [&http] { return http.Status() >= 200 && http.Status() <= 299; };
    QByteArray body;
    // The status is tested for each piece, so the body of an error answer takes no memory here.
    http.BodyArrived = [&](const QByteArray &piece) {
        if (success())
            body += piece;
    };
    http.Run(target);
    if (!success())
        throw Exception(http.StatusError());
    return body;
}

} // namespace tolvane
