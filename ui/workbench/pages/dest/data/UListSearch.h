#pragma once
#include <QString>
#include <QStringList>

namespace tolvane {

// The position of the name in the list: the item named exactly so, else the first equal to it
// with letter case ignored (lists hold names that differ in letter case alone); -1 when absent.
inline int IndexOfName(const QStringList &list, const QString &name)
{
    const int exact = int(list.indexOf(name));
    if (exact >= 0)
        return exact;
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace tolvane
