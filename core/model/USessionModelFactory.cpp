#include "core/model/USessionModelFactory.h"

#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"

namespace tolvane {

namespace {

[[noreturn]] void RaiseNoSourceClass(const QString &sourceType, const char *category)
{
    throw Exception(QStringLiteral("No class is registered for the source type ") + sourceType
                    + u'/' + QLatin1String(category));
}

} // namespace

ISessionModelFactory::~ISessionModelFactory() = default;

std::unique_ptr<TSourceOptions> ISessionModelFactory::NewSourceOptions(const QString &sourceType)
{
    RaiseNoSourceClass(sourceType, "SourceOptions");
}

std::unique_ptr<TSourceSetChoiceOptions>
ISessionModelFactory::NewSourceSetChoiceOptions(const QString &sourceType)
{
    RaiseNoSourceClass(sourceType, "SourceSetChoiceOptions");
}

} // namespace tolvane
