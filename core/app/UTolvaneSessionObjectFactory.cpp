/*
 * Fills the registries of the session object factory for XML imports. File extensions lead to a
 * session kind, kinds to their file settings, and the source and destination types to class names
 * by category. The option classes are also registered with a creator each, so that they can be
 * made from a qualified name; the one for table destinations depends on the running application.
 */
#include "core/app/UTolvaneSessionObjectFactory.h"

#include "core/app/UDBConvertApp.h"
#include "core/base/URttiUtil.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/UXmlSourceOptions.h"

namespace tolvane {

namespace {

// These keys tie an extension to its settings: both registrations below must use the same one, or
// a file's kind would have no settings.
const QString XmlToTable = QStringLiteral("XmlToTable");
const QString XmlSetToTable = QStringLiteral("XmlSetToTable");

// The option classes the registrations name. A table destination goes to the target database of
// the running program.
void KeepOptionClasses()
{
    TRttiUtil::KeepObjectClass(QStringLiteral("UXmlSourceOptions.TXmlSourceOptions"),
                               []() -> std::unique_ptr<TObject> {
                                   return TSourceOptions::Create<TXmlSourceOptions>();
                               });
    TRttiUtil::KeepClass<TFolderChoiceOptions>(QStringLiteral("UFolderChoiceOptions.TFolderChoiceOptions"));
    TRttiUtil::KeepObjectClass(QStringLiteral("UTableDestOptions.TTableDestOptions"),
                               []() -> std::unique_ptr<TObject> {
                                   // The application is asked when the options are created, not
                                   // when the class is registered. Registration therefore works
                                   // before a target database is chosen, while creation without
                                   // one raises.
                                   TDBConvertApp &app = TDBConvertApp::GetDBConvertApp();
                                   if (!app.TargetDBFactory())
                                       throw Exception(QStringLiteral("No target database."));
                                   return TDestOptions::Create<TTableDestOptions>(
                                       *app.TargetDBFactory(), app.TargetConvertFactory());
                               });
}

} // namespace

TTolvaneSessionObjectFactory::TTolvaneSessionObjectFactory() = default;

void TTolvaneSessionObjectFactory::RegisterSessionFileExts()
{
    RegisterSessionFileExt(QStringLiteral(".xif"), XmlToTable);
    RegisterSessionFileExt(QStringLiteral(".xin"), XmlSetToTable);
}

void TTolvaneSessionObjectFactory::RegisterSessionFileSettings()
{
    // The extension appears three times, in the filter's text, in its pattern and alone without
    // the dot. All must agree with RegisterSessionFileExts.
    RegisterSessionFileSetting(XmlToTable,
                               {QStringLiteral("SessionList"),
                                QStringLiteral("1 To 1 Xml Import Session (*.xif)|*.xif"),
                                QStringLiteral("xif"), QStringLiteral("Load")});
    RegisterSessionFileSetting(XmlSetToTable,
                               {QStringLiteral("NTo1SessionList"),
                                QStringLiteral("N To 1 Xml Import Session (*.xin)|*.xin"),
                                QStringLiteral("xin"), QStringLiteral("Load")});
}

// Registers nothing: these session kinds add no form classes.
void TTolvaneSessionObjectFactory::RegisterFormClasses()
{
}

void TTolvaneSessionObjectFactory::RegisterTypeClasses()
{
    const QString xml = QStringLiteral("Xml");
    const QString table = QStringLiteral("Table");
    // One unnamed struct serves both tables. The "SourceSetChoice" rows belong to choosing a
    // folder of files, yet are registered under "Xml" like the single-file rows. A new options
    // class needs a row here and a creator in KeepOptionClasses.
    const struct
    {
        const char *category, *className;
    } sources[] = {{"SourceUIPackage", "XmlSourceUIPackage"},
                   {"SourceOptions", "XmlSourceOptions"},
                   {"SourceController", "XmlSourceController"},
                   {"SourceSetChoiceUIPackage", "FolderChoiceUIPackage"},
                   {"SourceSetChoiceOptions", "FolderChoiceOptions"},
                   {"SourceSetChoiceController", "FolderChoiceController"}},
      dests[] = {{"DestUIPackage", "TableDestUIPackage"},
                 {"DestOptions", "TableDestOptions"},
                 {"DestController", "TableDestController"}};
    for (const auto &entry : sources)
        RegisterSourceTypeClass(xml, QLatin1String(entry.category), QLatin1String(entry.className));
    for (const auto &entry : dests)
        RegisterDestTypeClass(table, QLatin1String(entry.category), QLatin1String(entry.className));
    KeepOptionClasses();
}

} // namespace tolvane
