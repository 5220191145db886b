#include "ui/workbench/report/UWebRoutines.h"

#include "core/read/UHttpTransfer.h"
#include "platform/UException.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace tolvane {

namespace {

// How often a running request looks whether it was cancelled.
constexpr int CancelPollMs = 100;

// Runs the request and answers the body of its answer, taken as it arrives under the web site's
// limits (those of the file downloader, with a cap fit for an answer). Raises a passed limit,
// and EAbort once cancel is set; the status is left to the caller.
QByteArray Exchange(THttpTransfer &request, const QString &url, const std::atomic_bool *cancel)
{
    QByteArray body;
    request.BodyArrived = [&](const QByteArray &piece) { body += piece; };
    QTimer cancelPoll;
    if (cancel) {
        QObject::connect(&cancelPoll, &QTimer::timeout, [&] {
            if (cancel->load())
                request.Abort();
        });
        cancelPoll.start(CancelPollMs);
    }
    request.Run(QUrl(url), QEventLoop::ExcludeUserInputEvents);
    return body;
}

TTransferLimits WebLimits(const TWebTimeouts &timeouts)
{
    return {MaxWebAnswerSize, timeouts.StallMs, timeouts.DeadlineMs,
            QStringLiteral("The web site's answer"), QStringLiteral("the limit"), QString()};
}

// A multipart form's boundary: random, so that no field holds it.
QByteArray NewBoundary()
{
    QByteArray random(16, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(random.data()),
                                          random.size() / int(sizeof(quint32)));
    return "tolvane-" + random.toHex();
}

// The part of a multipart form for one field.
QByteArray FormPart(const QString &name, const QString &value)
{
    QByteArray headers = "Content-Disposition: form-data; name=\"" + name.toUtf8() + '"';
    QByteArray body;
    if (name.toLower().contains(QLatin1String("screenshot"))) {
        QFile file(value);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception(QStringLiteral("Cannot open file \"%1\". %2")
                                .arg(value, file.errorString()));
        headers += "; filename=\"" + ExtractUrlFileName(value).toUtf8() + "\"\r\n";
        if (const QString type = FilePartContentType(value); !type.isEmpty())
            headers += "Content-Type: " + type.toLatin1() + "\r\n";
        body = file.readAll();
    } else {
        headers += "\r\nContent-Type: text/plain; charset=UTF-8\r\n"
                   "Content-Transfer-Encoding: 8bit\r\n";
        body = value.toUtf8();
    }
    return headers + "\r\n" + body;
}

} // namespace

QString HttpGetText(const QString &url, const TWebTimeouts &timeouts)
{
    THttpTransfer request(WebLimits(timeouts));
    const QByteArray body = Exchange(request, url, nullptr);
    // Only an answer of 200 carries a version; any other one is why there is none.
    if (request.Status() != 200)
        throw Exception(request.StatusError());
    return QString::fromUtf8(body);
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
    const QByteArray boundary = NewBoundary();
    QByteArray form;
    for (const auto &[name, value] : fields)
        form += "--" + boundary + "\r\n" + FormPart(name, value) + "\r\n";
    form += "--" + boundary + "--\r\n";
    THttpTransfer request(WebLimits(timeouts));
    request.SetBody("multipart/form-data; boundary=" + boundary, form);
    const QByteArray body = Exchange(request, url, cancel);
    // Only a 2xx answer took the report; a redirect or an error did not.
    if (request.Status() < 200 || request.Status() >= 300)
        throw Exception(request.StatusError());
    return body;
}

QString ExtractUrlFileName(const QString &url)
{
    return url.mid(url.lastIndexOf(u'/') + 1);
}

} // namespace tolvane
