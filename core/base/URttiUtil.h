#pragma once
#include "platform/UException.h"
#include "platform/UObject.h"

#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

namespace tolvane {

// A class name asked for was never made known, or an object is not of the type asked for.
class ERttiError : public Exception
{
public:
    using Exception::Exception;
};

// Creates objects from the qualified class name that configuration names ("UDB2Writer.TDB2Writer").
// A class must be made known with KeepClass first. Plain classes derive from TObject and are
// built without arguments; components derive from QObject and are built with their owner.
class TRttiUtil
{
public:
    using TObjectCreator = std::function<std::unique_ptr<TObject>()>;
    using TComponentCreator = std::function<QObject *(QObject *owner)>;

    // Makes T known under the qualified name; again for the same name has no further effect.
    template <class T> static void KeepClass(const QString &qualifiedName)
    {
        static_assert(std::is_base_of_v<TObject, T> || std::is_base_of_v<QObject, T>,
                      "a class created by name derives from TObject or QObject");
        if constexpr (std::is_base_of_v<QObject, T>)
            KeepComponentClass(qualifiedName,
                               [](QObject *owner) -> QObject * { return new T(owner); });
        else
            KeepObjectClass(qualifiedName,
                            []() -> std::unique_ptr<TObject> { return std::make_unique<T>(); });
    }

    // The same with an explicit creator, for classes built another way (a form whose owner
    // is a widget).
    static void KeepObjectClass(const QString &qualifiedName, TObjectCreator creator);
    static void KeepComponentClass(const QString &qualifiedName, TComponentCreator creator);

    // Forgets the class of the name, so that another can be made known under it (tests put
    // their stand-ins under the names the program makes its classes by).
    static void ForgetClass(const QString &qualifiedName);

    // Raise "Can not find class type: " + the name, logged at error level on "Global", for a
    // name that was not made known.
    static std::unique_ptr<TObject> CreateObject(const QString &qualifiedName);
    // The new component belongs to the owner when one is given, else to the caller.
    static QObject *CreateComponent(const QString &qualifiedName, QObject *owner);

    template <class T> static std::unique_ptr<T> CreateTyped(const QString &qualifiedName)
    {
        std::unique_ptr<TObject> object = CreateObject(qualifiedName);
        T *typed = CastTo<T>(object.get());
        object.release();
        return std::unique_ptr<T>(typed);
    }

    // The object as T when it is a T or derives from it; else raises "Cast Error: ".
    template <class T> static T *CastTo(TObject *object)
    {
        if (auto *typed = dynamic_cast<T *>(object))
            return typed;
        RaiseCastError(typeid(T), object ? &typeid(*object) : nullptr);
    }
    // The same for a component made by name (a logon form, a page form): its cast error speaks of
    // "TComponent" where the one above says "TObject".
    template <class T> static T *CastTo(QObject *object)
    {
        if (auto *typed = dynamic_cast<T *>(object))
            return typed;
        RaiseCastError(QStringLiteral("TComponent"), typeid(T), object ? &typeid(*object) : nullptr);
    }

    // The object, known by its declared type, as TExpected; else raises "Cast Error: " + the
    // declared type's name + " to " + TExpected's + ", Real type: " + the object's.
    template <class TExpected, class TDeclared> static TExpected *Cast(TDeclared *object)
    {
        if (auto *typed = dynamic_cast<TExpected *>(object))
            return typed;
        RaiseCastError(typeid(TDeclared), typeid(TExpected), object ? &typeid(*object) : nullptr);
    }

    // A class's name without its namespace ("TDB2Writer").
    static QString ClassName(const std::type_info &type);

private:
    [[noreturn]] static void RaiseCastError(const std::type_info &expected,
                                            const std::type_info *actual);
    [[noreturn]] static void RaiseCastError(const std::type_info &declared,
                                            const std::type_info &expected,
                                            const std::type_info *actual);
    [[noreturn]] static void RaiseCastError(const QString &declared, const std::type_info &expected,
                                            const std::type_info *actual);
};

} // namespace tolvane
