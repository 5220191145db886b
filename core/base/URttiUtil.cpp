#include "core/base/URttiUtil.h"

#include "core/base/ULog.h"

#include <cxxabi.h>
#include <cstdlib>
#include <map>
#include <mutex>

namespace tolvane {

namespace {

struct TClassEntry
{
    TRttiUtil::TObjectCreator Object;
    TRttiUtil::TComponentCreator Component;
};

// The one class registry, made on first use; names are exact.
struct TClassRegistry
{
    std::mutex Mutex;
    std::map<QString, TClassEntry> Classes;
};

TClassRegistry &Registry()
{
    static TClassRegistry registry;
    return registry;
}

TClassEntry Lookup(const QString &qualifiedName)
{
    TClassRegistry &registry = Registry();
    {
        std::lock_guard<std::mutex> guard(registry.Mutex);
        const auto found = registry.Classes.find(qualifiedName);
        if (found != registry.Classes.end())
            return found->second;
    }
    const QString message = QStringLiteral("Can not find class type: ") + qualifiedName;
    TLog::GetGlobalLogger().Error(message);
    throw ERttiError(message);
}

// The first class made known under a name keeps it.
void Keep(const QString &qualifiedName, TClassEntry entry)
{
    TClassRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Mutex);
    registry.Classes.try_emplace(qualifiedName, std::move(entry));
}

} // namespace

void TRttiUtil::KeepObjectClass(const QString &qualifiedName, TObjectCreator creator)
{
    Keep(qualifiedName, TClassEntry{std::move(creator), {}});
}

void TRttiUtil::KeepComponentClass(const QString &qualifiedName, TComponentCreator creator)
{
    Keep(qualifiedName, TClassEntry{{}, std::move(creator)});
}

void TRttiUtil::ForgetClass(const QString &qualifiedName)
{
    TClassRegistry &registry = Registry();
    std::lock_guard<std::mutex> guard(registry.Mutex);
    registry.Classes.erase(qualifiedName);
}

std::unique_ptr<TObject> TRttiUtil::CreateObject(const QString &qualifiedName)
{
    const TClassEntry entry = Lookup(qualifiedName);
    if (!entry.Object)
        throw ERttiError(QStringLiteral("Cast Error: TComponent to TObject, Real type: ")
                         + qualifiedName.section(u'.', -1));
    return entry.Object();
}

QObject *TRttiUtil::CreateComponent(const QString &qualifiedName, QObject *owner)
{
    const TClassEntry entry = Lookup(qualifiedName);
    if (!entry.Component)
        throw ERttiError(QStringLiteral("Cast Error: TObject to TComponent, Real type: ")
                         + qualifiedName.section(u'.', -1));
    return entry.Component(owner);
}

QString TRttiUtil::ClassName(const std::type_info &type)
{
    int status = 0;
    char *demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    QString name = status == 0 && demangled ? QString::fromUtf8(demangled)
                                            : QString::fromUtf8(type.name());
    std::free(demangled);
    // Drop namespaces, but not those inside template arguments.
    const qsizetype angle = name.indexOf(u'<');
    const qsizetype scope = name.lastIndexOf(QStringLiteral("::"), angle < 0 ? -1 : angle);
    return scope < 0 ? name : name.mid(scope + 2);
}

void TRttiUtil::RaiseCastError(const std::type_info &expected, const std::type_info *actual)
{
    RaiseCastError(typeid(TObject), expected, actual);
}

void TRttiUtil::RaiseCastError(const std::type_info &declared, const std::type_info &expected,
                               const std::type_info *actual)
{
    RaiseCastError(ClassName(declared), expected, actual);
}

void TRttiUtil::RaiseCastError(const QString &declared, const std::type_info &expected,
                               const std::type_info *actual)
{
    throw ERttiError(QStringLiteral("Cast Error: ") + declared + QStringLiteral(" to ")
                     + ClassName(expected) + QStringLiteral(", Real type: ")
                     + (actual ? ClassName(*actual) : QStringLiteral("nil")));
}

} // namespace tolvane
