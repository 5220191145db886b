#pragma once
// The two requests the program makes of the maker's web site, and the file name at the end of
// a URL. The requests wait for their answer in a local event loop, so they belong on a thread
// of their own (the update check) or behind a modal dialog (the exception report).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

namespace tolvane {

// How long a request may go without receiving anything before it is given up.
inline constexpr int DefaultWebTimeoutMs = 30000;

// A GET of the URL: the body as UTF-8 text when the status is 200, otherwise empty. A request
// that cannot be made (no server, a timeout) raises its error.
QString HttpGetText(const QString &url, int timeoutMs = DefaultWebTimeoutMs);

// The fields of a multipart form, in order: name and value.
using TFormFields = QList<QPair<QString, QString>>;

// Posts the fields as a multipart form and answers the body of the response. A field whose
// name holds "screenshot" (in any case) is a file part of the file its value names; every
// other field is a UTF-8 text part. Raises when the file cannot be read or the post fails.
QByteArray HttpPostForm(const QString &url, const TFormFields &fields,
                        int timeoutMs = DefaultWebTimeoutMs);

// The content type of a file part after the file's name: "mime/jpeg", "mime/gif",
// "mime/png", or empty.
QString FilePartContentType(const QString &fileName);

// The text after the last "/"; all of it when there is none.
QString ExtractUrlFileName(const QString &url);

} // namespace tolvane
