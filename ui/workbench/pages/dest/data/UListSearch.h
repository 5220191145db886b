#pragma once
#include <QString>
#include <QStringList>

namespace tolvane {

// The position of the name in the list, letter case ignored, as the page's lists search;
// -1 when absent.
inline int IndexOfTextIgnoringCase(const QStringList &list, const QString &name)
{
    for (int i = 0; i < list.size(); ++i)
        if (list[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace tolvane
