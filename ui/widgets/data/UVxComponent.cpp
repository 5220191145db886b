/*
 * Hands the owner to QObject as parent; null leaves the component unowned.
 */
#include "ui/widgets/data/UVxComponent.h"

namespace tolvane {

TVxComponent::TVxComponent(QObject *owner) : QObject(owner)
{
}

TVxComponent::~TVxComponent() = default;

} // namespace tolvane
