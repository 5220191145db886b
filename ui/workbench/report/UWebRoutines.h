#pragma once
// The two requests the program makes of the maker's web site, and the file name at the end of
// a URL. The requests wait for their answer in a local event loop that serves no user input,
// so they belong on a thread of their own (the update check, the exception report's upload).
#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <atomic>

namespace tolvane {

// How long a request may go without receiving or sending anything, and how long it may take in
// all, before it is given up; a trickle of bytes keeps the first quiet, not the second.
struct TWebTimeouts
{
    int StallMs = 30000;
    int DeadlineMs = 120000;
};

// The most of an answer the web site may send: a version number or a short page. A longer one
// ends the request as it arrives, before it fills the memory.
inline constexpr qint64 MaxWebAnswerSize = 1048576;

// A GET of the URL: the body as UTF-8 text when the status is 200. Any other status raises it,
// and so does a request that cannot be made (no server, a timeout, an answer beyond
// MaxWebAnswerSize or headers beyond their cap); its connection is closed by then.
QString HttpGetText(const QString &url, const TWebTimeouts &timeouts = {});

// The fields of a multipart form, in order: name and value.
using TFormFields = QList<QPair<QString, QString>>;

// Posts the fields as a multipart form and answers the body of the response. A field whose
// name holds "screenshot" (in any case) is a file part of the file its value names; every
// other field is a UTF-8 text part. Raises when the file cannot be read or the post fails (an
// answer whose status is not 2xx is a failure too), and
// EAbort once cancel is set (it is looked at while the request runs, from any thread).
QByteArray HttpPostForm(const QString &url, const TFormFields &fields,
                        const TWebTimeouts &timeouts = {},
                        const std::atomic_bool *cancel = nullptr);

// The content type of a file part after the file's name: "mime/jpeg", "mime/gif",
// "mime/png", or empty.
QString FilePartContentType(const QString &fileName);

// The text after the last "/"; all of it when there is none.
QString ExtractUrlFileName(const QString &url);

} // namespace tolvane
