#pragma once
// Plain text on the system clipboard. The clipboard itself is a platform service behind
// ISxClipboard: the program installs the desktop's at start, tests install a fake; without one
// the clipboard is empty and writes are dropped.
#include <QByteArray>
#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace tolvane {

// The formats of plain text. Wide text is what every Linux program offers: "text/plain" in
// UTF-8. A program that keeps an 8-bit code page may offer 8-bit text instead, with the locale
// name whose code page decodes it.
inline const QString SxCfUnicodeText = QStringLiteral("text/plain");
inline const QString SxCfText = QStringLiteral("text/x-8bit-text");
inline const QString SxCfLocale = QStringLiteral("text/x-locale");

using TSxClipboardFormats = std::vector<std::pair<QString, QByteArray>>;

class ISxClipboard
{
public:
    virtual ~ISxClipboard() = default;
    // The formats the clipboard offers.
    virtual QStringList Formats() const = 0;
    // The bytes of a format; empty when it is not offered.
    virtual QByteArray Data(const QString &format) const = 0;
    // Replaces the clipboard's content with these formats at once.
    virtual void SetData(const TSxClipboardFormats &formats) = 0;
};

// The process's clipboard; none until the program or a test sets one. It is referenced, not
// owned: the caller keeps it alive while it is set.
ISxClipboard *SxClipboard();
void SetSxClipboard(ISxClipboard *clipboard);

// True when the clipboard offers wide or 8-bit text.
bool ClipboardHasText();
// The wide text when offered; else the 8-bit text decoded in the code page of the clipboard's
// locale (the program's own code page without one); else empty. Text ends at a zero character.
QString GetClipboardText();
// Puts the text as wide text; the empty text is not put.
void SetClipboardText(const QString &text);

} // namespace tolvane
