/*
 * Builds a dotted name path by climbing the owners: GetNamePath asks NamePathOf for the owner's
 * path, and that calls back into GetNamePath for as long as the owner is a sub-object too.
 */
#include "ui/widgets/data/UVxPersistent.h"

namespace tolvane {

TVxPersistent::TVxPersistent(QObject *owner) : QObject(owner), FOwner(owner)
{
}

TVxPersistent::~TVxPersistent() = default;

QString TVxPersistent::GetNamePath() const
{
    const QString own = objectName();
    if (!FOwner)
        return own;
    const bool ownerIsSubObject = dynamic_cast<const TVxPersistent *>(FOwner) != nullptr;
    // A plain owner without a parent adds no prefix: a sub-object named Font directly in a
    // top-level window is just Font.
    if (!ownerIsSubObject && !FOwner->parent())
        return own;
    const QString ownerPath = NamePathOf(FOwner);
    return ownerPath.isEmpty() ? own : ownerPath + u'.' + own;
}

QString NamePathOf(const QObject *object)
{
    if (const auto *persistent = dynamic_cast<const TVxPersistent *>(object))
        return persistent->GetNamePath();
    return object ? object->objectName() : QString();
}

} // namespace tolvane
