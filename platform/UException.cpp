#include "platform/UException.h"

namespace tolvane {

Exception::Exception(QString message)
    : FMessage(std::move(message)), FUtf8(FMessage.toUtf8())
{
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted"))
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

} // namespace tolvane
