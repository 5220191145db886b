/*
 * Raises database errors by throwing EDatabaseError, with the component's name put in front of the
 * message when there is one.
 */
#include "platform/dataset/UDatabaseError.h"

namespace tolvane {

EDatabaseError::EDatabaseError(QString message) : Exception(std::move(message)) {}

void DatabaseError(const QString &message, const QString &componentName)
{
    if (componentName.isEmpty())
        throw EDatabaseError(message);
    throw EDatabaseError(componentName + QStringLiteral(": ") + message);
}

} // namespace tolvane
