/*
 * Builds the UI packages and controllers of a conversion session, mostly by turning a class name
 * into an object through run-time type information. Methods that take a type string look the name
 * up in the object factory, while those that take the convert options choose it from the session
 * kind or the destination type. Both routes end in CreatePart, which also tells a part its type
 * when one is given. A package and its controller are made by separate methods with parallel
 * choices, so a change to one usually needs the same change in the other.
 */
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

#include "core/app/UConvertApp.h"
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/other/data/UBatchConvertUIPackage.h"
#include "ui/workbench/pages/other/data/UNToNItemMapController.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"
#include "ui/workbench/pages/wizard/data/UConvertUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

namespace tolvane {

namespace {

enum TSessionKind { sk1To1, skNTo1, skNToN, skNone };

// The tests run in a fixed order and the first match wins. Options that match none give skNone,
// which most callers turn into an exception.
TSessionKind KindOf(const TConvertTypeOptions &options)
{
    if (options.Is1To1())
        return sk1To1;
    if (options.IsNTo1())
        return skNTo1;
    return options.IsNToN() ? skNToN : skNone;
}

// Being noreturn, it can end a function that returns a pointer, after a switch whose other cases
// have all returned. The text names the operation and the types, so the failing call can be told
// from the message alone.
[[noreturn]] void RaiseKindError(const char *operation, const TConvertTypeOptions &options)
{
    throw Exception(QStringLiteral("TConvertSessionObjectFactory.") + QLatin1String(operation)
                    + QStringLiteral(" Error ConvertTypeOptions: ") + options.GetTypesText());
}

// A part by its short class name ("TableDestUIPackage"); a part made for a type is told it.
template <class T>
std::unique_ptr<T> CreatePart(const TSessionWindowFactory &factory, const QString &name,
                              const QString &type = QString(), const QString &setType = QString())
{
    // The short name is expanded to the qualified one before creation, so callers pass names such
    // as "FieldMapUIPackage".
    auto part = TRttiUtil::CreateTyped<T>(TConvertSessionObjectFactory::GetQualifiedClassName(name));
    // An empty type means the part takes none, and the ITypedPart cast is skipped. With a type
    // given, the class must implement ITypedPart or the cast raises; the unique_ptr then frees the
    // new part. The set type may be empty even when the type is not.
    if (!type.isEmpty())
        TRttiUtil::CastTo<ITypedPart>(static_cast<TObject *>(part.get()))
            ->SetPartTypes(factory, type, setType);
    return part;
}

// A registered name that stands for a class every product has, made for the type, or the
// registered class itself.
template <class T>
std::unique_ptr<T> CreateRegistered(const TSessionWindowFactory &factory, const QString &name,
                                    const QString &type)
{
    // Names listed here are shared by several types, so the part has to be told which one it
    // serves. With origin true it gets the result of GetOriginTypeName instead of the type itself.
    // For example, "FileDestController" registered for "Xml" is told "Xml", while
    // "ShowDataSourceController" is told the origin name of its type.
    static const struct
    {
        const char *name;
        bool origin;
    } builtIns[] = {{"ShowDataSourceUIPackage", true},  {"ShowDataSourceController", true},
                    {"FileDestUIPackage", false},       {"FileDestController", false},
                    {"FolderContainUIPackage", false},  {"FolderContainController", false}};
    for (const auto &builtIn : builtIns)
        if (name == QLatin1String(builtIn.name))
            return CreatePart<T>(factory, name, builtIn.origin
                                           ? TConvertSessionObjectFactory::GetOriginTypeName(type)
                                           : type);
    // A name outside the table belongs to a class of its own, so it is created without a type and
    // SetPartTypes is not called. A new shared class must be added to the table, or it will never
    // learn its type.
    return CreatePart<T>(factory, name);
}

// The part registered for the destination type in the category.
template <class T>
std::unique_ptr<T> CreateForDestType(const TSessionWindowFactory &factory, const QString &destType,
                                     const char *category)
{
    // The category picks which of the classes registered for the type is wanted: "DestUIPackage"
    // and "DestController" for the same type give the two halves of one destination part.
    return CreateRegistered<T>(
        factory, factory.ObjectFactory().GetDestTypeClass(destType, QLatin1String(category)),
        destType);
}

// These destination types are sets of tables or collections. The field map methods below give them
// an empty package and a null controller.
bool IsCollectionSet(const QString &destType)
{
    return destType == QLatin1String("MongoCollectionSet") || destType == QLatin1String("TableSet");
}


} // namespace

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewSourceUIPackage(const QString &sourceType) const
{
    return CreateRegistered<TPartUIPackage>(
        *this, FFactory.GetSourceTypeClass(sourceType, QStringLiteral("SourceUIPackage")), sourceType);
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewSourceController(const QString &sourceType) const
{
    return CreateRegistered<TDataConvertController>(
        *this, FFactory.GetSourceTypeClass(sourceType, QStringLiteral("SourceController")), sourceType);
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewSourceSetChoiceUIPackage(const QString &sourceType) const
{
    // Goes to CreatePart directly, not through CreateRegistered, so a choice part is not told its
    // type even if its name is in the table of shared classes.
    return CreatePart<TPartUIPackage>(*this, 
        FFactory.GetSourceTypeClass(sourceType, QStringLiteral("SourceSetChoiceUIPackage")));
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewSourceSetChoiceController(const QString &sourceType) const
{
    return CreatePart<TDataConvertController>(*this, 
        FFactory.GetSourceTypeClass(sourceType, QStringLiteral("SourceSetChoiceController")));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewDestUIPackage(const QString &destType) const
{
    return CreateForDestType<TPartUIPackage>(*this, destType, "DestUIPackage");
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewDestController(const QString &destType) const
{
    return CreateForDestType<TDataConvertController>(*this, destType, "DestController");
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewDestSetContainUIPackage(const QString &destType) const
{
    return CreateForDestType<TPartUIPackage>(*this, destType, "DestSetContainUIPackage");
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewDestSetContainController(const QString &destType) const
{
    return CreateForDestType<TDataConvertController>(*this, destType, "DestSetContainController");
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewFileExportUIPackage(const QString &destType) const
{
    return CreateForDestType<TPartUIPackage>(*this, destType, "FileExportUIPackage");
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewFileExportController(const QString &destType) const
{
    return CreateForDestType<TDataConvertController>(*this, destType, "FileExportController");
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewSourceAreaUIPackage(const TConvertTypeOptions &options) const
{
    // The N-item cases need the type of one item, while the 1 to 1 case uses the source type as it
    // stands.
    const QString itemType = GetSetItemType(options.SourceType());
    switch (KindOf(options)) {
    case sk1To1:
        return NewSourceUIPackage(options.SourceType());
    case skNTo1:
        // N to 1 and N to N share one package class; the set type passed last is what tells the
        // two apart.
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("NItemSourceSetUIPackage"), itemType, QString::fromLatin1(SetTypeNTo1));
    case skNToN:
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("NItemSourceSetUIPackage"), itemType, QString::fromLatin1(SetTypeNToN));
    case skNone:
        break;
    }
    RaiseKindError("NewSourceAreaUIPackage", options);
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewDestAreaUIPackage(const TConvertTypeOptions &options) const
{
    // N to 1 still writes to a single destination, so it shares the 1 to 1 branch and gets the
    // package registered for the destination type.
    switch (KindOf(options)) {
    case sk1To1:
    case skNTo1:
        return NewDestUIPackage(options.DestType());
    case skNToN:
        // No set type is passed, so SetPartTypes receives an empty one here, unlike the N-item
        // source area.
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("NItemDestSetUIPackage"),
                                          GetSetItemType(options.DestType()));
    case skNone:
        break;
    }
    RaiseKindError("NewDestAreaUIPackage", options);
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewItemMapUIPackage(const TConvertTypeOptions &options) const
{
    // Only N to N pairs several sources with several destinations. The other kinds get a null
    // package, so their owner still has an object to work with.
    switch (KindOf(options)) {
    case sk1To1:
    case skNTo1:
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("NullItemMapUIPackage"));
    case skNToN:
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("ItemMapUIPackage"));
    case skNone:
        break;
    }
    RaiseKindError("NewItemMapUIPackage", options);
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewExecuteUIPackage(const TConvertTypeOptions &options) const
{
    // Here N to 1 goes with N to N, not with 1 to 1 as in the destination methods, because running
    // it also covers several source items.
    switch (KindOf(options)) {
    case sk1To1:
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("ConvertExecuteUIPackage"));
    case skNTo1:
    case skNToN:
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("NItemConvertExecuteUIPackage"));
    case skNone:
        break;
    }
    RaiseKindError("NewExecuteUIPackage", options);
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewSourceSetController(const TConvertTypeOptions &options) const
{
    // Mirrors NewSourceAreaUIPackage: the kinds and the types passed must stay the same in both,
    // or the controller would be set up for another type than its package.
    const QString itemType = GetSetItemType(options.SourceType());
    switch (KindOf(options)) {
    case sk1To1:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("1ItemSourceSetController"),
                                                  options.SourceType());
    case skNTo1:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("NItemSourceSetController"),
                                                  itemType, QString::fromLatin1(SetTypeNTo1));
    case skNToN:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("NItemSourceSetController"),
                                                  itemType, QString::fromLatin1(SetTypeNToN));
    case skNone:
        break;
    }
    RaiseKindError("NewSourceSetController", options);
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewDestSetController(const TConvertTypeOptions &options) const
{
    // The split matches NewDestAreaUIPackage. Both controllers are told a type: the destination
    // type itself for one item, the item type of the set for N.
    switch (KindOf(options)) {
    case sk1To1:
    case skNTo1:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("1ItemDestSetController"),
                                                  options.DestType());
    case skNToN:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("NItemDestSetController"),
                                                  GetSetItemType(options.DestType()));
    case skNone:
        break;
    }
    RaiseKindError("NewDestSetController", options);
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewItemMapController(const TConvertTypeOptions &options) const
{
    switch (KindOf(options)) {
    case sk1To1:
    case skNTo1:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("NullItemMapController"));
    case skNToN: {
        // CreatePart returns the base controller type, and CastPart moves ownership to the derived
        // pointer that SetColumnControllers needs. A class of another kind raises.
        auto controller = CastPart<TNToNItemMapController>(
            CreatePart<TDataConvertController>(*this, QStringLiteral("NToNItemMapController")));
        // The source column depends on the source type, the other two on the destination type. All
        // three come from virtual methods whose versions here throw EAbstractError, so an N to N
        // map can be made only by a subclass that overrides them. When one throws, the controller
        // made above is freed.
        controller->SetColumnControllers(NewItemMapSourceColumnController(options.SourceType()),
                                         NewItemMapDestColumnController(options.DestType()),
                                         NewItemMapFieldsConfigColumnController(options.DestType()));
        return controller;
    }
    case skNone:
        break;
    }
    // Unlike its neighbours this returns null for an unknown kind instead of raising, so a caller
    // has to allow for that.
    return nullptr;
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewItemMapSourceColumnController(const QString &) const
{
    // Throwing keeps the class itself usable for sessions of the other kinds, which never reach
    // the column controllers.
    throw EAbstractError();
}

std::unique_ptr<TItemMapDestColumnController>
TSessionWindowFactory::NewItemMapDestColumnController(const QString &) const
{
    throw EAbstractError();
}

std::unique_ptr<TItemMapFieldsConfigColumnController>
TSessionWindowFactory::NewItemMapFieldsConfigColumnController(const QString &) const
{
    throw EAbstractError();
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewExcuteController(const TConvertTypeOptions &options) const
{
    // The same grouping as NewExecuteUIPackage, so an N-item run page is matched with an N-item
    // controller.
    switch (KindOf(options)) {
    case sk1To1:
        return CreatePart<TDataConvertController>(*this, QStringLiteral("ConvertSessionExecuteController"));
    case skNTo1:
    case skNToN:
        return CreatePart<TDataConvertController>(*this, 
            QStringLiteral("NItemConvertSessionExecuteController"));
    case skNone:
        break;
    }
    RaiseKindError("NewExcuteController", options);
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewFieldMapUIPackage(const TConvertTypeOptions &options) const
{
    // A set has no single field list to map, so it gets a bare TPartUIPackage. Any other
    // destination type gets the field map page, although NewFieldMapController accepts only
    // "Table" beyond the sets.
    if (IsCollectionSet(options.DestType()))
        return std::make_unique<TPartUIPackage>();
    return CreatePart<TPartUIPackage>(*this, QStringLiteral("FieldMapUIPackage"));
}

std::unique_ptr<TPartUIPackage>
TSessionWindowFactory::NewPreviewUIPackage(const TConvertTypeOptions &options) const
{
    // The grid is made only for a "Table" destination. The bare package in other cases goes with
    // the null controller from NewPreviewController.
    if (options.DestType() == QLatin1String("Table"))
        return CreatePart<TPartUIPackage>(*this, QStringLiteral("GridPreviewUIPackage"));
    return std::make_unique<TPartUIPackage>();
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewFieldMapController(const TConvertTypeOptions &options) const
{
    // The type has to match exactly: "Table" gets the real map, "TableSet" falls to the next test
    // and gets the null one, and a type that is neither raises.
    if (options.DestType() == QLatin1String("Table"))
        return CreatePart<TDataConvertController>(*this, QStringLiteral("TableFieldMapController"));
    if (IsCollectionSet(options.DestType()))
        return CreatePart<TDataConvertController>(*this, QStringLiteral("NullFieldMapController"));
    RaiseKindError("NewFieldMapController", options);
}

std::unique_ptr<TDataConvertController>
TSessionWindowFactory::NewPreviewController(const TConvertTypeOptions &options) const
{
    // Every type other than "Table" gets the null controller, so an unknown destination type does
    // not raise here as it does for the field map.
    return CreatePart<TDataConvertController>(*this, options.DestType() == QLatin1String("Table")
                                                  ? QStringLiteral("GridPreviewController")
                                                  : QStringLiteral("NullPreviewController"));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewRowsSelectUIPackage() const
{
    return CreatePart<TPartUIPackage>(*this, QStringLiteral("ConvertRowsSelectUIPackage"));
}

std::unique_ptr<TPartUIPackage> TSessionWindowFactory::NewMiscUIPackage() const
{
    return CreatePart<TPartUIPackage>(*this, QStringLiteral("ConvertMiscUIPackage"));
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewRowsSelectController() const
{
    return CreatePart<TDataConvertController>(*this, QStringLiteral("ConvertRowsSelectController"));
}

std::unique_ptr<TDataConvertController> TSessionWindowFactory::NewMiscController() const
{
    return CreatePart<TDataConvertController>(*this, QStringLiteral("ConvertMiscController"));
}

std::unique_ptr<TConvertUIPackage>
TSessionWindowFactory::NewConvertUIPackage(const TConvertTypeOptions &options) const
{
    // KindOf does not raise, so options of no known kind also get the plain package at this point.
    if (KindOf(options) == skNToN)
        return std::make_unique<TBatchConvertUIPackage>(*this, options);
    return std::make_unique<TConvertUIPackage>(*this, options);
}

std::unique_ptr<TConvertSessionViewConfiguration>
TSessionWindowFactory::NewViewConfiguration(TConvertSession &session,
                                            TConvertUIPackage &package) const
{
    return std::make_unique<TConvertSessionViewConfiguration>(*this, session, package);
}

TSessionWindowFactory &TSessionWindowFactory::Global()
{
    // Made again for an application made after the one it was made for.
    static std::unique_ptr<TSessionWindowFactory> factory;
    // Looked up again on each call, since the application and its object factory can change
    // between calls. The cast raises when the object is of another class.
    auto &objects = *TRttiUtil::CastTo<TConvertSessionObjectFactory>(
        static_cast<TObject *>(TConvertApp::GetConvertApp().SessionObjectFactory()));
    // The comparison is by address: the cached factory is kept while it refers to the current
    // object factory, and replaced otherwise. Replacing it destroys the old one, so a reference
    // returned earlier must not be held across a change of application.
    if (!factory || &factory->ObjectFactory() != &objects)
        factory = std::make_unique<TSessionWindowFactory>(objects);
    return *factory;
}

} // namespace tolvane
