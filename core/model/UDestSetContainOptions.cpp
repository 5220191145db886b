/*
 * Supplies a destination container's defaults: no items, and names turned into single path parts,
 * "a/b" becoming "a_b".
 */
#include "core/model/UDestSetContainOptions.h"

namespace tolvane {

int TDestSetContainOptions::GetItemCount() const
{
    return 0;
}

QString TDestSetContainOptions::MakeSafeName(const QString &name) const
{
    QString result = name;
    result.replace(u'\\', u'_');
    result.replace(u'/', u'_');
    return result;
}

} // namespace tolvane
