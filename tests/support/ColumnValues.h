#pragma once
// Column lists of a table description written in tests as "name=value" texts.
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>

namespace tolvane::test {

// One line a text, its name what comes before the first "=": for names that hold none.
inline TColumnValueList ColumnValues(const QStringList &texts)
{
    TColumnValueList list;
    for (const QString &text : texts) {
        const qsizetype at = text.indexOf(u'=');
        list.SetExactValue(text.left(at), text.mid(at + 1));
    }
    return list;
}

// The lines as "name=value" texts.
inline QStringList DisplayLines(const TColumnValueList &list)
{
    return list.DisplayText().split(u'\n', Qt::SkipEmptyParts);
}

} // namespace tolvane::test
