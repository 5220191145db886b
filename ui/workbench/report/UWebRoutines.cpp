#include "ui/workbench/report/UWebRoutines.h"

#include "core/base/ULog.h"
#include "platform/UException.h"

#include <QEventLoop>
#include <QFile>
#include <QHttpMultiPart>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>
#include <utility>

namespace tolvane {

namespace {

QNetworkRequest MakeRequest(const QString &url, int timeoutMs)
{
    QNetworkRequest request{QUrl(url)};
    request.setTransferTimeout(timeoutMs);
    return request;
}

// Waits for the reply in a local loop and raises its error; the URL's password is kept out of
// the message.
void WaitFor(QNetworkReply &reply)
{
    QEventLoop loop;
    QObject::connect(&reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (!reply.isFinished())
        loop.exec(QEventLoop::ExcludeUserInputEvents);
}

[[noreturn]] void RaiseReplyError(const QNetworkReply &reply)
{
    const QString reason = reply.error() == QNetworkReply::OperationCanceledError
                               ? QStringLiteral("The server did not answer in time")
                               : reply.errorString();
    throw Exception(MaskUrlPasswords(reason));
}

} // namespace

QString HttpGetText(const QString &url, int timeoutMs)
{
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(manager.get(MakeRequest(url, timeoutMs)));
    WaitFor(*reply);
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // A status other than 200 is an answer too, only not one with a version in it.
    if (reply->error() != QNetworkReply::NoError && status == 0)
        RaiseReplyError(*reply);
    return status == 200 ? QString::fromUtf8(reply->readAll()) : QString();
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

QByteArray HttpPostForm(const QString &url, const TFormFields &fields, int timeoutMs)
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
    const std::unique_ptr<QNetworkReply> reply(manager.post(MakeRequest(url, timeoutMs), form.get()));
    WaitFor(*reply);
    if (reply->error() != QNetworkReply::NoError)
        RaiseReplyError(*reply);
    return reply->readAll();
}

QString ExtractUrlFileName(const QString &url)
{
    return url.mid(url.lastIndexOf(u'/') + 1);
}

} // namespace tolvane
