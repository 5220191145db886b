/*
 * Reads and writes plain text through one process-wide clipboard pointer, which the text functions
 * test for null before each use. A read first asks which formats are offered and then fetches just
 * the bytes it will decode, cut at the first zero byte. A write hands over a single UTF-8 format.
 */
#include "ui/editor/data/SxEditClipboard.h"

#include "platform/UTextFiles.h"
#include "ui/editor/data/SxEditMiscProcs.h"

namespace tolvane {

namespace {

ISxClipboard *CurrentClipboard = nullptr;

// Clipboard text is zero-terminated for programs that put it so.
QByteArray UpToZero(QByteArray bytes)
{
    const qsizetype zero = bytes.indexOf('\0');
    // Without a zero byte indexOf gives -1 and the bytes stay whole; five bytes with a zero at
    // index 2 shrink to two.
    if (zero >= 0)
        bytes.truncate(zero);
    return bytes;
}

} // namespace

ISxClipboard *SxClipboard()
{
    return CurrentClipboard;
}

void SetSxClipboard(ISxClipboard *clipboard)
{
    CurrentClipboard = clipboard;
}

bool ClipboardHasText()
{
    if (!CurrentClipboard)
        return false;
    const QStringList formats = CurrentClipboard->Formats();
    return formats.contains(SxCfUnicodeText) || formats.contains(SxCfText);
}

QString GetClipboardText()
{
    if (!CurrentClipboard)
        return QString();
    const QStringList formats = CurrentClipboard->Formats();
    if (formats.contains(SxCfUnicodeText))
        return QString::fromUtf8(UpToZero(CurrentClipboard->Data(SxCfUnicodeText)));
    if (!formats.contains(SxCfText))
        return QString();
    // The locale matters to the 8-bit form alone, so it is fetched after the wide form has been
    // ruled out.
    const int codePage = formats.contains(SxCfLocale)
        ? CodePageFromLocale(QString::fromUtf8(UpToZero(CurrentClipboard->Data(SxCfLocale))))
        : CP_UTF8;
    return MultiByteToText(UpToZero(CurrentClipboard->Data(SxCfText)), codePage);
}

void SetClipboardText(const QString &text)
{
    if (text.isEmpty() || !CurrentClipboard)
        return;
    // Only the wide form: Linux programs read "text/plain" without a terminating zero, and
    // with LF line breaks.
    CurrentClipboard->SetData({{SxCfUnicodeText, LfLineBreaks(text).toUtf8()}});
}

} // namespace tolvane
