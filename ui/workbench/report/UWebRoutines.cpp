#include "ui/workbench/report/UWebRoutines.h"

#include "core/base/ULog.h"
#include "core/read/UTransferWatch.h"
#include "platform/UException.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>
#include <QUrl>

#include <memory>
#include <utility>

namespace tolvane {

namespace {

// How often a running request looks whether it was cancelled.
constexpr int CancelPollMs = 100;
// The piece of the answer taken at a time.
constexpr qint64 AnswerPieceSize = 65536;

QNetworkRequest MakeRequest(const QString &url)
{
    QNetworkRequest request{QUrl(url)};
    return request;
}

// Waits for the reply in a local loop and answers its body, taken as it arrives under the web
// site's limits (those of the file downloader, with a cap fit for an answer). Raises a passed
// limit, and EAbort once cancel is set; the reply's own error is left to the caller.
QByteArray ReceiveAnswer(QNetworkReply &reply, const TWebTimeouts &timeouts,
                         const std::atomic_bool *cancel)
{
    const TTransferLimits limits{MaxWebAnswerSize, timeouts.StallMs, timeouts.DeadlineMs,
                                 QStringLiteral("The web site's answer"),
                                 QStringLiteral("the limit"), QString()};
    TTransferWatch watch(reply, limits);
    reply.setReadBufferSize(AnswerPieceSize);
    QByteArray body;
    bool cancelled = false;
    const auto take = [&] {
        while (reply.bytesAvailable() > 0) {
            const QByteArray piece = reply.read(AnswerPieceSize);
            watch.CheckReceived(body.size(), piece.size());
            body += piece;
        }
    };
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::metaDataChanged, &loop, [&] {
        watch.Alive();
        watch.Guarded([&] {
            watch.CheckAnnounced(reply.header(QNetworkRequest::ContentLengthHeader).toLongLong());
        });
    });
    QObject::connect(&reply, &QNetworkReply::readyRead, &loop, [&] {
        watch.Alive();
        watch.Guarded(take);
    });
    // A report's upload is a sign of life as much as the answer.
    QObject::connect(&reply, &QNetworkReply::uploadProgress, &loop, [&] { watch.Alive(); });
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    QTimer cancelPoll;
    if (cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
            if (!cancel->load())
                return;
            cancelled = true;
            reply.abort();
        });
        cancelPoll.start(CancelPollMs);
    }
    watch.Start();
    if (!reply.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    watch.Stop();
    cancelPoll.stop();
    watch.RaiseFailure();
    if (cancelled)
        throw EAbort();
    watch.RaiseExpired();
    take();
    return body;
}

[[noreturn]] void RaiseReplyError(const QNetworkReply &reply)
{
    throw Exception(MaskUrlPasswords(reply.errorString()));
}

} // namespace

QString HttpGetText(const QString &url, const TWebTimeouts &timeouts)
{
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(MakeRequest(url)));
    const QByteArray body = ReceiveAnswer(*reply, timeouts, nullptr);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status other than 200 is an answer too, only not one with a version in it.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        RaiseReplyError(*reply);
    return status == 200 ? QString::fromUtf8(body) : QString();
}

QString FilePartContentType(const QString &fileName)
{
    static const std::pair<const char *, const char *> types[] = {
        {"jpg", "mime/jpeg"}, {"gif", "mime/gif"}, {"png", "mime/png"}};
    const QString lower = fileName.toLower();
    for (const auto &[mark, type] : types)
        if (lower.contains(QLatin1String(mark)))
            return QLatin1String(type);
    return QString();
}

QByteArray HttpPostForm(const QString &url, const TFormFields &fields,
                        const TWebTimeouts &timeouts, const std::atomic_bool *cancel)
{
    auto form = std::make_unique<QHttpMultiPart>(QHttpMultiPart::FormDataType);
    for (const auto &[name, value] : fields) {
        QHttpPart part;
        QString disposition = QStringLiteral("form-data; name=\"%1\"").arg(name);
        if (name.toLower().contains(QLatin1String("screenshot"))) {
            auto *file = new QFile(value, form.get());
            if (!file->open(QIODevice::ReadOnly))
                throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                    .arg(value, file->errorString()));
            disposition += QStringLiteral("; filename=\"%1\"").arg(ExtractUrlFileName(value));
            if (const QString type = FilePartContentType(value); !type.isEmpty())
                part.setHeader(QNetworkRequest::ContentTypeHeader, type);
            part.setBodyDevice(file);
        } else {
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                           QStringLiteral("text/plain; charset=UTF-8"));
            part.setRawHeader("Content-Transfer-Encoding", "8bit");
            part.setBody(value.toUtf8());
        }
        part.setHeader(QNetworkRequest::ContentDispositionHeader, disposition);
        form->append(part);
    }
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.post(MakeRequest(url), form.get()));
    const QByteArray body = ReceiveAnswer(*reply, timeouts, cancel);
    if (reply->error() != QNetworkReply::NoError)
        RaiseReplyError(*reply);
    return body;
}

QString ExtractUrlFileName(const QString &url)
{
    return url.mid(url.lastIndexOf(u'/') + 1);
}

} // namespace tolvane
