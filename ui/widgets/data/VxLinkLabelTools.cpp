#include "ui/widgets/data/VxLinkLabelTools.h"

namespace tolvane::LinkLabel {

TStaticObject::TStaticObject()
{
    throw EGenericToolsError(QStringLiteral("This class cannot be instantiated"));
}

bool TStringTools::BeginsWith(const QString &text, const QString &prefix)
{
    return text.startsWith(prefix, Qt::CaseSensitive);
}

bool TStringTools::EndsWith(const QString &text, const QString &suffix)
{
    return text.endsWith(suffix, Qt::CaseSensitive);
}

void TStringTools::RemoveCRLF(QString &text)
{
    Replace(QStringLiteral("\r\n"), QString(), text);
}

bool TStringTools::Replace(const QString &oldText, const QString &newText, QString &text)
{
    Q_ASSERT(oldText.isEmpty() || !newText.contains(oldText));
    if (oldText.isEmpty() || !text.contains(oldText))
        return false;
    // Replacing the first occurrence and searching again from the start takes quadratic time on
    // a long text. Reading the text once instead, with each replacement pushed back to be read
    // again, replaces the same occurrences in the same order: an occurrence is found as soon as
    // its last character is read, and the text before it never holds one.
    QString result;
    result.reserve(text.size());
    QString pushedBack; // read from its end
    qsizetype next = 0;
    while (!pushedBack.isEmpty() || next < text.size()) {
        if (pushedBack.isEmpty()) {
            result.append(text.at(next++));
        } else {
            result.append(pushedBack.back());
            pushedBack.chop(1);
        }
        if (result.endsWith(oldText)) {
            result.chop(oldText.size());
            for (qsizetype i = newText.size(); i-- > 0;)
                pushedBack.append(newText.at(i));
        }
    }
    text = result;
    return true;
}

bool TGraphicTools::IsPointInRect(const QRect &rect, const QPoint &point)
{
    return rect.left() <= point.x() && point.x() <= rect.right() && rect.top() <= point.y()
           && point.y() <= rect.bottom();
}

} // namespace tolvane::LinkLabel
