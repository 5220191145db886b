/*
 * Builds each error's text once, at construction, and gets the text back from any caught
 * std::exception.
 */
#include "platform/UException.h"

namespace tolvane {

// FMessage must stay declared before FUtf8, which is encoded from it once message has been moved
// away.
Exception::Exception(QString message)
    : FMessage(std::move(message)), FUtf8(FMessage.toUtf8())
{
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted"))
{
}

EAbstractError::EAbstractError() : Exception(QStringLiteral("Abstract Error"))
{
}

EInOutError::EInOutError(int errorCode)
    : Exception(QStringLiteral("I/O error %1").arg(errorCode)), FErrorCode(errorCode)
{
}

void Abort()
{
    throw EAbort();
}

QString ErrorMessage(const std::exception &error)
{
    if (const auto *own = dynamic_cast<const Exception *>(&error))
        return own->Message();
    return QString::fromLocal8Bit(error.what());
}

} // namespace tolvane
