/*
 * Supplies the fallback bodies for the factory's optional makers, so a concrete factory overrides
 * just the kinds it builds. None of them returns a null model: a kind left without an override
 * ends in an exception at the call. The single-model makers name the missing type and category,
 * while the two map sides raise a plain abstract error.
 */
#include "core/model/USessionModelFactory.h"

#include "core/model/UDestOptions.h"
#include "core/model/UDestSetContainOptions.h"
#include "core/model/UItemMapColumnOptions.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"

namespace tolvane {

namespace {

// "Xml" with "SourceOptions" gives "No class is registered for the source type Xml/SourceOptions".
// Being noreturn, it lets the makers end without a return value.
[[noreturn]] void RaiseNoClass(const QString &typeText, const char *category,
                          const char *side = "source")
{
    throw Exception(QStringLiteral("No class is registered for the ") + QLatin1String(side)
                    + QStringLiteral(" type ") + typeText + u'/' + QLatin1String(category));
}

} // namespace

ISessionModelFactory::~ISessionModelFactory() = default;

std::unique_ptr<TSourceOptions> ISessionModelFactory::NewSourceOptions(const QString &sourceType)
{
    RaiseNoClass(sourceType, "SourceOptions");
}

std::unique_ptr<TSourceSetChoiceOptions>
ISessionModelFactory::NewSourceSetChoiceOptions(const QString &sourceType)
{
    RaiseNoClass(sourceType, "SourceSetChoiceOptions");
}

std::unique_ptr<TDestOptions> ISessionModelFactory::NewDestOptions(const QString &destType)
{
    RaiseNoClass(destType, "DestOptions", "destination");
}

std::unique_ptr<TFileExportOptions>
ISessionModelFactory::NewFileExportOptions(const QString &fileType)
{
    // A file kind is reported as a destination type, since the default side would say "source".
    RaiseNoClass(fileType, "FileExportOptions", "destination");
}

std::unique_ptr<TDestSetContainOptions>
ISessionModelFactory::NewDestSetContainOptions(const QString &destType)
{
    RaiseNoClass(destType, "DestSetContainOptions", "destination");
}

// The type stays unnamed because the error raised doesn't mention it.
std::unique_ptr<TItemMapColumnOptions>
ISessionModelFactory::NewItemMapSourceColumnOptions(const QString &)
{
    throw EAbstractError(); // left to a product with sessions of N sources to N destinations
}

std::unique_ptr<TItemMapColumnOptions>
ISessionModelFactory::NewItemMapDestColumnOptions(const QString &)
{
    throw EAbstractError();
}

} // namespace tolvane
