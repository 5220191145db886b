/*
 * Turns a session file into a session object and supplies the option models, executor and outputer
 * that go with it. Construction ends with the product's Register operations, which fill the
 * extension, setting and type-class registries that the lookups read later. A file goes through
 * NewSessionOfFile, which settles the convert-type options from its content or its extension, and
 * then NewSessionByType, which builds the session with this factory as its source of models.
 * Models that depend on the session kind are chosen by 1 to 1, N to 1 or N to N; those that depend
 * on a source or destination type are found through the registered class names.
 */
#include "core/app/UConvertSessionObjectFactory.h"

#include "core/base/URttiUtil.h"
#include "core/model/UFileDestOptions.h"
#include "core/model/UFileExportOptions.h"
#include "core/model/UFolderContainOptions.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/UItemMapOptions.h"
#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UIniFile.h"

#include <QFileInfo>

namespace tolvane {

namespace {

// The extension with its point, "" when the name has none.
QString ExtensionOf(const QString &fileName)
{
    // The directory is stripped first, so a point in a folder name does not count: "a.b/load"
    // gives "". The last point decides: "load.old.txt" gives ".txt".
    const QString name = QFileInfo(fileName).fileName();
    const int dot = name.lastIndexOf(u'.');
    return dot < 0 ? QString() : name.mid(dot);
}

// Does not return, which lets the methods that choose by kind end with this call instead of a
// return value.
[[noreturn]] void RaiseKindError(const char *operation, const TConvertTypeOptions &options)
{
    throw Exception(QStringLiteral("TConvertSessionObjectFactory.") + QLatin1String(operation)
                    + QStringLiteral(" Error ConvertTypeOptions: ") + options.GetTypesText());
}

} // namespace

TConvertSessionObjectFactory::TConvertSessionObjectFactory() = default;

TConvertSessionObjectFactory::~TConvertSessionObjectFactory() = default;

// The Register operations are pure virtual, and a call from the constructor would not reach the
// product's overrides, so Create calls this once the derived object stands.
void TConvertSessionObjectFactory::AfterConstruction()
{
    RegisterSessionFileExts();
    RegisterSessionFileSettings();
    RegisterFormClasses();
    RegisterTypeClasses();
}

void TConvertSessionObjectFactory::RegisterSessionFileExt(const QString &extension,
                                                          const QString &convertType)
{
    // Duplicates are not looked for. GetConvertTypeOfExt takes the first match, so of two entries
    // for one extension the earlier one gives the convert type.
    FSessionFileExts.append({extension, convertType});
}

void TConvertSessionObjectFactory::RegisterSessionFileSetting(const QString &convertType,
                                                              const TSessionFileSetting &setting)
{
    // A second registration of the same convert type replaces the first.
    FSessionFileSettings.insert(convertType, setting);
}

bool TConvertSessionObjectFactory::IsSessionFile(const QString &fileName) const
{
    const QString extension = ExtensionOf(fileName);
    for (const auto &entry : FSessionFileExts)
        if (entry.first == extension)
            return true;
    return false;
}

// Expects the point included, as ExtensionOf returns it, and ignores case, unlike IsSessionFile.
// An empty result means that no kind has the extension.
QString TConvertSessionObjectFactory::GetConvertTypeOfExt(const QString &extension) const
{
    for (const auto &entry : FSessionFileExts)
        if (entry.first.compare(extension, Qt::CaseInsensitive) == 0)
            return entry.second;
    return QString();
}

TSessionFileSetting TConvertSessionObjectFactory::GetSessionFileSetting(const QString &convertType) const
{
    // A convert type without a registration gets a default-constructed setting, not an error.
    return FSessionFileSettings.value(convertType);
}

// The kind must be known before the models can load, so the work has two steps: NewSessionOfFile
// makes the session and reports in typeOptions how its type options stand, and LoadFromFile then
// fills the models from the same open ini.
std::unique_ptr<TTaskSession> TConvertSessionObjectFactory::NewSession(const QString &fileName)
{
    // One read of the file serves the session's kind and all its models.
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    ini.BeginRead();
    TConvertSession::TTypeOptions typeOptions{};
    auto session = NewSessionOfFile(fileName, ini, typeOptions);
    session->LoadFromFile(fileName, ini, typeOptions);
    ini.EndUpdate();
    return session;
}

// Finds the session's kind as NewSession does but leaves out LoadFromFile: the session takes the
// names straight from the ini. The typeOptions result is dropped, since it only matters for
// loading.
QStringList TConvertSessionObjectFactory::SourceFileNamesOf(const QString &fileName)
{
    TMyIniFile ini(QFileInfo(fileName).absoluteFilePath());
    ini.BeginRead();
    TConvertSession::TTypeOptions typeOptions{};
    const auto session = NewSessionOfFile(fileName, ini, typeOptions);
    QStringList names = session->SavedSourceFileNames(ini);
    ini.EndUpdate();
    return names;
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSessionOfFile(const QString &fileName, const TMyIniFile &ini,
                                               TConvertSession::TTypeOptions &typeOptions)
{
    auto options = TConvertTypeOptions::CreateFromSessionFile(ini);
    // True while the options are those the file's kind texts gave, with no destination type put in
    // from elsewhere. It is one of the two conditions for AlreadyLoaded below.
    bool asRead = options != nullptr;
    bool fromExtension = false;
    if (!options) {
        // Without kind texts the extension tells the kind; an extension of no kind makes no
        // session of any.
        const QString convertType = GetConvertTypeOfExt(ExtensionOf(fileName));
        if (convertType.isEmpty())
            throw Exception(NotSessionFileText(fileName));
        options = TConvertTypeOptions::CreateFromType(convertType);
        fromExtension = true;
    } else if (options->ConvertType().isEmpty()) {
        // Types without a convert type: the extension tells the convert type, the types stay.
        options->SetConvertType(GetConvertTypeOfExt(ExtensionOf(fileName)));
    }
    // These two destination types are placeholders, and the actual file type is read from the ini
    // separately. It has to be in place before the session is built, as the models are looked up
    // by destination type. If the selected type is "Excel", "SelectFileSet" becomes "ExcelSet".
    // The options then no longer match what was read, so asRead is cleared.
    if (options->DestType() == QLatin1String("SelectFile")) {
        options->SetDestType(TConvertTypeOptions::ReadSelectedFileType(ini));
        asRead = false;
    } else if (options->DestType() == QLatin1String("SelectFileSet")) {
        options->SetDestType(TConvertTypeOptions::ReadSelectedFileType(ini) + QStringLiteral("Set"));
        asRead = false;
    }
    auto session = NewSessionByType(std::move(options));
    // The session loads its models from its own section; options found in another one (or
    // changed since) load again from there, as every model does.
    const bool loaded =
        asRead && GetSessionSectionName(ini).compare(session->Section(), Qt::CaseInsensitive) == 0;
    // A kind taken from the extension has asRead false, so it ends as FromExtension even if its
    // destination type was resolved above. Load is left for options that did come from the file
    // but from another section, or with a resolved destination type.
    typeOptions = loaded          ? TConvertSession::TTypeOptions::AlreadyLoaded
                  : fromExtension ? TConvertSession::TTypeOptions::FromExtension
                                  : TConvertSession::TTypeOptions::Load;
    return session;
}

std::unique_ptr<TConvertSession>
TConvertSessionObjectFactory::NewSessionByType(std::unique_ptr<TConvertTypeOptions> options)
{
    // Copied before the options move into the session, since the pointer is null here afterwards.
    const QString convertType = options->ConvertType();
    // Calling an empty std::function throws, so a factory without a context source hands over a
    // default context.
    const TSessionContext context = FContextSource ? FContextSource() : TSessionContext();
    auto session = std::make_unique<TConvertSession>(std::move(options), *this, context);
    session->SetFileSetting(GetSessionFileSetting(convertType));
    return session;
}

// The same executor class serves whatever the file, so the name is not used.
std::unique_ptr<TSessionExecutor> TConvertSessionObjectFactory::NewExecutor(const QString &)
{
    return std::make_unique<TConvertSessionExecutor>();
}

std::unique_ptr<TOutputer> TConvertSessionObjectFactory::NewOutputer(const QString &,
                                                                     const QString &logFileName)
{
    auto outputer = std::make_unique<TLogConvertOutputer>();
    outputer->SetLogFileName(logFileName);
    return outputer;
}

std::unique_ptr<TDataConvertModel>
TConvertSessionObjectFactory::NewSourceSetOptions(const TConvertTypeOptions &options)
{
    // A 1 to 1 session uses the source type as it stands. The N kinds hold a set type, from which
    // GetSetItemType takes the type of the single items; they share one class and differ in the
    // set type text passed to it.
    if (options.Is1To1())
        return std::make_unique<T1ItemSourceSetOptions>(*this, options.SourceType());
    const QString itemType = GetSetItemType(options.SourceType());
    if (options.IsNTo1())
        return std::make_unique<TNItemSourceSetOptions>(*this, itemType,
                                                        QString::fromLatin1(SetTypeNTo1));
    if (options.IsNToN())
        return std::make_unique<TNItemSourceSetOptions>(*this, itemType,
                                                        QString::fromLatin1(SetTypeNToN));
    RaiseKindError("NewSourceSetOptions", options);
}

std::unique_ptr<TDataConvertModel>
TConvertSessionObjectFactory::NewDestSetOptions(const TConvertTypeOptions &options)
{
    // N to 1 joins 1 to 1 here because both have a single destination, whose type needs no
    // unwrapping.
    if (options.Is1To1() || options.IsNTo1())
        return std::make_unique<T1ItemDestSetOptions>(*this, options.DestType());
    if (options.IsNToN())
        return std::make_unique<TNItemDestSetOptions>(*this, GetSetItemType(options.DestType()));
    RaiseKindError("NewDestSetOptions", options);
}

std::unique_ptr<TDataConvertModel>
TConvertSessionObjectFactory::NewItemMapOptions(const TConvertTypeOptions &options)
{
    if (options.Is1To1())
        return std::make_unique<T1To1ItemMapOptions>();
    if (options.IsNTo1())
        return std::make_unique<TNTo1ItemMapOptions>();
    if (options.IsNToN())
        return std::make_unique<TNToNItemMapOptions>(*this, options);
    RaiseKindError("NewItemMapOptions", options);
}

std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewRowsSelectOptions()
{
    return std::make_unique<TConvertRowsSelectOptions>();
}

std::unique_ptr<TDataConvertModel> TConvertSessionObjectFactory::NewMiscOptions()
{
    return std::make_unique<TConvertMiscOptions>();
}

// The registry gives the class name for the type, and TRttiUtil creates the object from the
// qualified form of that name. An unregistered type raises in GetSourceTypeClass, before anything
// is created.
std::unique_ptr<TSourceOptions> TConvertSessionObjectFactory::NewSourceOptions(const QString &sourceType)
{
    return TRttiUtil::CreateTyped<TSourceOptions>(
        GetQualifiedClassName(GetSourceTypeClass(sourceType, QStringLiteral("SourceOptions"))));
}

std::unique_ptr<TSourceSetChoiceOptions>
TConvertSessionObjectFactory::NewSourceSetChoiceOptions(const QString &sourceType)
{
    return TRttiUtil::CreateTyped<TSourceSetChoiceOptions>(GetQualifiedClassName(
        GetSourceTypeClass(sourceType, QStringLiteral("SourceSetChoiceOptions"))));
}

std::unique_ptr<TDestOptions> TConvertSessionObjectFactory::NewDestOptions(const QString &destType)
{
    const QString className = GetDestTypeClass(destType, QStringLiteral("DestOptions"));
    // This class is built with the factory and the destination type, which creation by name does
    // not pass, so it is made directly.
    if (className == QLatin1String("FileDestOptions"))
        return TDestOptions::Create<TFileDestOptions>(*this, destType);
    return TRttiUtil::CreateTyped<TDestOptions>(GetQualifiedClassName(className));
}

std::unique_ptr<TFileExportOptions>
TConvertSessionObjectFactory::NewFileExportOptions(const QString &fileType)
{
    return TRttiUtil::CreateTyped<TFileExportOptions>(
        GetQualifiedClassName(GetDestTypeClass(fileType, QStringLiteral("FileExportOptions"))));
}

std::unique_ptr<TDestSetContainOptions>
TConvertSessionObjectFactory::NewDestSetContainOptions(const QString &destType)
{
    const QString className = GetDestTypeClass(destType, QStringLiteral("DestSetContainOptions"));
    // Made directly for the same reason as FileDestOptions in NewDestOptions: it takes the factory
    // and the type.
    if (className == QLatin1String("FolderContainOptions"))
        return std::make_unique<TFolderContainOptions>(*this, destType);
    return TRttiUtil::CreateTyped<TDestSetContainOptions>(GetQualifiedClassName(className));
}

// Types are matched without regard to case: registering "txt" after "Txt" changes the class of the
// existing entry and keeps its spelling. A category therefore holds a type at most once, and a
// later registration wins.
void TConvertSessionObjectFactory::RegisterTypeClass(TTypeRegistry &registry, const QString &type,
                                                     const QString &category,
                                                     const QString &className)
{
    auto &entries = registry[category];
    for (auto &entry : entries) {
        if (entry.first.compare(type, Qt::CaseInsensitive) == 0) {
            entry.second = className;
            return;
        }
    }
    entries.append({type, className});
}

void TConvertSessionObjectFactory::RegisterSourceTypeClass(const QString &type,
                                                           const QString &category,
                                                           const QString &className)
{
    RegisterTypeClass(FSourceTypes, type, category, className);
}

void TConvertSessionObjectFactory::RegisterDestTypeClass(const QString &type,
                                                         const QString &category,
                                                         const QString &className)
{
    RegisterTypeClass(FDestTypes, type, category, className);
}

// Raises in two cases, told apart by the text: the category is unknown, or it has no class for the
// type. "Excel" in an unknown category "SourceOptions" gives
// "TConvertSessionObjectFactory.GetSourceTypeClass TryGetValue False Error SourceType/ClassType:
// Excel/SourceOptions".
QString TConvertSessionObjectFactory::GetTypeClass(const TTypeRegistry &registry,
                                                   const QString &type, const QString &category,
                                                   const char *side)
{
    const QString where = QStringLiteral("TConvertSessionObjectFactory.Get") + QLatin1String(side)
                          + QStringLiteral("TypeClass ");
    const QString what = QStringLiteral(" Error ") + QLatin1String(side)
                         + QStringLiteral("Type/ClassType: ") + type + u'/' + category;
    const auto list = registry.constFind(category);
    if (list == registry.constEnd())
        throw Exception(where + QStringLiteral("TryGetValue False") + what);
    // Only the lookup key changes to "Txt"; the error text was built from the type as asked for
    // and still names "Csv" or "Tsv".
    const bool text = type == QLatin1String("Csv") || type == QLatin1String("Tsv");
    const QString key = text ? QStringLiteral("Txt") : type;
    QString className;
    for (const auto &entry : *list)
        if (entry.first.compare(key, Qt::CaseInsensitive) == 0)
            className = entry.second;
    // An entry registered with an empty class name ends here too, just like a missing one.
    if (className.isEmpty())
        throw Exception(where + QStringLiteral("Result Empty") + what);
    return className;
}

QString TConvertSessionObjectFactory::GetSourceTypeClass(const QString &type,
                                                         const QString &category) const
{
    return GetTypeClass(FSourceTypes, type, category, "Source");
}

QString TConvertSessionObjectFactory::GetDestTypeClass(const QString &type,
                                                       const QString &category) const
{
    return GetTypeClass(FDestTypes, type, category, "Dest");
}

// Unit and class share the name and differ in the prefix: "FileDestOptions" gives
// "UFileDestOptions.TFileDestOptions".
QString TConvertSessionObjectFactory::GetQualifiedClassName(const QString &name)
{
    return u'U' + name + QStringLiteral(".T") + name;
}

QString TConvertSessionObjectFactory::GetOriginTypeName(const QString &type)
{
    return type + QStringLiteral("_Origin");
}

// The match is exact, so a set type such as "ExcelSet" gives false.
bool TConvertSessionObjectFactory::IsFileSourceType(const QString &type)
{
    static const QStringList fileTypes{"Txt", "Csv", "Tsv", "Ini", "Excel", "Xml", "Json", "Rdf"};
    return fileTypes.contains(type);
}

// The default; a product whose field map has no NULL-if texts overrides it.
bool TConvertSessionObjectFactory::SupportsNullIf() const
{
    return true;
}

} // namespace tolvane
