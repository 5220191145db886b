/*
 * Demangles a type's run-time name and keeps what follows the last "::".
 */
#include "core/read/UClassName.h"

#include <cxxabi.h>
#include <cstdlib>
#include <memory>

namespace tolvane {

QString ShortClassName(const std::type_info &type)
{
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    // If demangling fails, the raw name serves.
    const QString name =
        QString::fromLatin1(status == 0 && demangled ? demangled.get() : type.name());
    const qsizetype scope = name.lastIndexOf(QLatin1String("::"));
    return scope < 0 ? name : name.mid(scope + 2);
}

} // namespace tolvane
