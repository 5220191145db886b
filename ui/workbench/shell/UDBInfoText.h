#pragma once
#include <QString>

namespace tolvane {

// What the database information dialog shows and copies, without its widgets.
class TDBInfoText
{
public:
    // The sides' texts ("DB Type: ..." line break "Version: ..."; empty for a side that is not
    // connected) as the memo lists them: "[Source DB]", the text and an empty line, then the
    // same for "[Target DB]", each only for a connected side. Lines end with "\n".
    static QString MemoText(const QString &sourceInfo, const QString &targetInfo);
    // The memo's whole text added as one line to the hidden memo, whose selected text is what
    // reaches the clipboard, so the copy never depends on the user's selection.
    static QString CopyText(const QString &memoText);
};

} // namespace tolvane
