#include "core/app/UTolvaneSessionObjectFactory.h"

#include "OpenCounter.h"
#include "QStringPrinter.h"
#include "core/base/URttiUtil.h"
#include "core/model/UFileDestOptions.h"
#include "core/model/UFileExportOptions.h"
#include "core/model/UFolderContainOptions.h"
#include "core/write/UTxtWriter.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/run/UOutputer.h"
#include "core/run/USessionExecutor.h"
#include "platform/UFileIO.h"
#include "platform/USettingsStore.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Stands in for the table destination, which needs a logged-on target database.
class TNoTableDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    // The overrides do nothing, so a session with this destination can be created, loaded,
    // compared and saved without a database; it contributes no keys to a saved file and makes no
    // writers.
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    void CreateWriters() override {}
    void PrepareDataWriter() override {}
    QString GetDestDescription() const override { return QString(); }
    QString GetDestName() const override { return QString(); }
    void InitDefaultItems() override {}
};

// Made known before any factory registers the real class under the same name: the first
// registration of a name stays.
class TFakeTableEnvironment : public testing::Environment
{
public:
    void SetUp() override
    {
        // The registry keeps a function, not an object: each call builds a new destination, so
        // sessions never share one.
        TRttiUtil::KeepObjectClass(QStringLiteral("UTableDestOptions.TTableDestOptions"),
                                   []() -> std::unique_ptr<TObject> {
                                       return TDestOptions::Create<TNoTableDestOptions>();
                                   });
    }
};
// Initialising this variable registers the environment before the tests are run, and GoogleTest
// calls its SetUp ahead of the first test. GoogleTest also takes ownership of the object, so it
// must not be deleted here.
[[maybe_unused]] testing::Environment *const FakeTable =
    testing::AddGlobalTestEnvironment(new TFakeTableEnvironment);

class TolvaneSessionObjectFactoryTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // Points the process-wide default store at a file in the temporary folder, so what a test
        // stores stays out of the user's own settings.
        TSettingsStore::SetDefault(
            std::make_unique<TSettingsStore>(FDir.filePath(QStringLiteral("registry.ini"))));
    }
    // Runs before the members are destroyed, so the default store is gone while its folder still
    // exists.
    void TearDown() override { TSettingsStore::SetDefault(nullptr); }

    // Returns the full path. Writing a name again replaces the file, which the test of files read
    // once relies on to edit a session behind its object.
    QString WriteSession(const char *name, const QByteArray &content)
    {
        const QString path = FDir.filePath(QString::fromUtf8(name));
        WriteFileAtomic(path, content);
        return path;
    }
    // Gives the message of the Exception thrown, or an empty string when nothing is thrown, so a
    // call that wrongly succeeds fails the comparison with the expected text. Exceptions of other
    // types pass through and fail the test.
    template <class F> static QString ErrorOf(F &&action)
    {
        try {
            action();
        } catch (const Exception &error) {
            return error.Message();
        }
        return QString();
    }

    // Declared before the factory, so the folder is removed after the factory is destroyed.
    QTemporaryDir FDir;
    std::unique_ptr<TConvertSessionObjectFactory> FFactory =
        TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
};

TEST_F(TolvaneSessionObjectFactoryTest, SessionFilesAreKnownByTheirExactExtension)
{
    // The two lookups treat case differently: "a.XIF" is no session file, yet its extension still
    // gives XmlToTable.
    const struct
    {
        const char *name;
        bool sessionFile;
        const char *convertType;
    } cases[] = {{"a.xif", true, "XmlToTable"}, {"a.xin", true, "XmlSetToTable"},
                 {"a.XIF", false, "XmlToTable"}, {"a.xml", false, ""}, {"xif", false, ""}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString name = QString::fromUtf8(c.name);
        EXPECT_EQ(FFactory->IsSessionFile(name), c.sessionFile);
        // The extension is passed with its dot: "a.xif" has it at index 1 and gives ".xif". "xif"
        // has none, so lastIndexOf returns -1 and an empty text is passed.
        const int dot = name.lastIndexOf(u'.');
        EXPECT_EQ(FFactory->GetConvertTypeOfExt(dot < 0 ? QString() : name.mid(dot)),
                  QString::fromUtf8(c.convertType));
    }
    EXPECT_EQ(FFactory->GetSessionFileSetting(QStringLiteral("XmlSetToTable")).RecentListName,
              QStringLiteral("NTo1SessionList"));
    // An unknown convert type gives a setting with an empty section instead of an exception,
    // unlike the class lookups, which throw.
    EXPECT_TRUE(FFactory->GetSessionFileSetting(QStringLiteral("Other")).Section.isEmpty());
}

TEST_F(TolvaneSessionObjectFactoryTest, TypeClassesAreLookedUpByCategory)
{
    // The lower-case "xml" finds the entry that session files name as "Xml". The result is a class
    // name without the leading T.
    EXPECT_EQ(FFactory->GetSourceTypeClass(QStringLiteral("xml"), QStringLiteral("SourceOptions")),
              QStringLiteral("XmlSourceOptions"));
    EXPECT_EQ(FFactory->GetDestTypeClass(QStringLiteral("Table"), QStringLiteral("DestController")),
              QStringLiteral("TableDestController"));
    EXPECT_EQ(ErrorOf([&] {
                  FFactory->GetSourceTypeClass(QStringLiteral("Csv"), QStringLiteral("SourceOptions"));
              }),
              QStringLiteral("TConvertSessionObjectFactory.GetSourceTypeClass Result Empty Error "
                             "SourceType/ClassType: Csv/SourceOptions"));
    // Table is a known destination, but has no class in this category. The message carries both
    // the type and the category, so a missing registration can be traced.
    EXPECT_EQ(ErrorOf([&] {
                  FFactory->GetDestTypeClass(QStringLiteral("Table"), QStringLiteral("FileExportOptions"));
              }),
              QStringLiteral("TConvertSessionObjectFactory.GetDestTypeClass TryGetValue False Error "
                             "DestType/ClassType: Table/FileExportOptions"));
}

TEST_F(TolvaneSessionObjectFactoryTest, SessionsAreBuiltFromTheFileOrItsExtension)
{
    const QString xml = WriteSession("orders.xml", "<orders><order id=\"1\"/></orders>");
    const QString one = WriteSession("orders.xif",
                                     "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\n"
                                     "DataItem=<orders>|<order>\nSourceFile=" + xml.toUtf8() + "\n");
    auto session = FFactory->NewSession(one);
    auto &convert = dynamic_cast<TConvertSession &>(*session);
    EXPECT_EQ(convert.ConvertTypeOptions().ConvertType(), QStringLiteral("XmlToTable"));
    // A cast to a reference throws std::bad_cast on the wrong class, which ends the test here
    // rather than letting it go on with a wrong object.
    auto &source = dynamic_cast<TXmlSourceOptions &>(convert.SourceSetOptions().SourceOptions());
    EXPECT_EQ(source.DataItem(), QStringLiteral("<orders>|<order>"));
    // The name comes from the id attribute of the one order element, so building the session has
    // already read the XML file, not just the session's keys.
    EXPECT_EQ(source.OriginColumnNames(), QStringList{QStringLiteral("id")});
    EXPECT_EQ(convert.GetItemCount(), 1);
    EXPECT_EQ(convert.Section(), QStringLiteral("Load"));

    // Without type texts, in a session section, another section or none at all, the kind and
    // its types come from the extension.
    for (const QString &set : {WriteSession("folder.xin", "[Load]\nErrorsToAllow=1\n"),
                               WriteSession("other.xin", "[Other]\nDataFolder=/tmp\n"),
                               WriteSession("empty.xin", "")}) {
        SCOPED_TRACE(set.toStdString());
        auto setSession = FFactory->NewSession(set);
        auto &setConvert = dynamic_cast<TConvertSession &>(*setSession);
        EXPECT_EQ(setConvert.ConvertTypeOptions().ConvertType(), QStringLiteral("XmlSetToTable"));
        EXPECT_EQ(setConvert.ConvertTypeOptions().SourceType(), QStringLiteral("XmlSet"));
        EXPECT_EQ(setConvert.ConvertTypeOptions().DestType(), QStringLiteral("Table"));
        // The folder kind needs a source set of many items; the pointer cast gives null for any
        // other class, so a wrong one is reported as a failed check.
        EXPECT_NE(dynamic_cast<TNItemSourceSetOptions *>(&setConvert.SourceSetOptions()), nullptr);
        // Unedited, it is not changed (closing would ask to save it).
        EXPECT_FALSE(setSession->IsChanged());
    }
    // Saved, it names its kind and is still unchanged.
    const QString folder = FDir.filePath(QStringLiteral("folder.xin"));
    // This is the first file of the loop above, which held only ErrorsToAllow. The save has to add
    // the type texts for the lookup below to find a kind.
    auto saved = FFactory->NewSession(folder);
    saved->SaveToFile(folder);
    EXPECT_NE(TConvertTypeOptions::CreateFromSessionFile(folder), nullptr);
    EXPECT_FALSE(saved->IsChanged());

    // Types without a convert type: the extension tells the convert type, the types and the
    // settings are read.
    auto typed = FFactory->NewSession(WriteSession(
        "typed.xif", "[Load]\nSourceType=Xml\nDestType=Table\nDataItem=<orders>|<order>\nSourceFile="
                         + xml.toUtf8() + "\n"));
    auto &typedConvert = dynamic_cast<TConvertSession &>(*typed);
    EXPECT_EQ(typedConvert.ConvertTypeOptions().ConvertType(), QStringLiteral("XmlToTable"));
    EXPECT_EQ(typedConvert.ConvertTypeOptions().SourceType(), QStringLiteral("Xml"));
    // The path can only come from the SourceFile key, so this shows that the settings were loaded
    // as well as the types.
    EXPECT_EQ(dynamic_cast<TXmlSourceOptions &>(typedConvert.SourceSetOptions().SourceOptions())
                  .GetSourceFile(),
              xml);
    EXPECT_FALSE(typed->IsChanged());

    // An extension of no kind (the XML itself) makes no session of any.
    try {
        FFactory->NewSession(xml);
        // Reached only when no exception came, so a session wrongly made from the XML does not
        // pass unnoticed.
        ADD_FAILURE() << "opened " << xml.toStdString();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), xml + QStringLiteral(" is not a session file"));
    }
}

TEST_F(TolvaneSessionObjectFactoryTest, ASessionFileIsReadOnceAndLoadsAsItIs)
{
    // The XML gets a folder of its own, because set.xin names that folder as its DataFolder and
    // the session files are written one level up.
    ASSERT_TRUE(QDir(FDir.path()).mkdir(QStringLiteral("xml")));
    const QString xml = WriteSession("xml/orders.xml", "<orders><order id=\"1\"/></orders>");
    const QByteArray folder = QFileInfo(xml).path().toUtf8();
    const struct
    {
        const char *name;
        QByteArray content;
        const char *convertType, *sourceType, *storeType;
    } cases[] = {
        {"one.xif",
         "[Load]\nConvertType=XmlToTable\nSourceType=Xml\nDestType=Table\nSourceStoreType=File\n"
         "DataItem=<orders>|<order>\nSourceFile=" + xml.toUtf8() + "\nLogFile=one.log\n",
         "XmlToTable", "Xml", "File"},
        {"set.xin",
         "[Load]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\n"
         "DataFolder=" + folder + "\nLogFile=set.log\n",
         "XmlSetToTable", "XmlSet", ""},
        // The kind is found in another section, but the session loads from its own, where the
        // type texts are missing: the convert type then comes from the extension.
        {"other.xin",
         "[Convert]\nConvertType=XmlSetToTable\nSourceType=XmlSet\nDestType=Table\n"
         "SourceStoreType=File\n",
         "XmlSetToTable", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = WriteSession(c.name, c.content);
        // Made after the file is written and checked before anything else reads it, so the count
        // covers NewSession alone: finding the kind and loading the settings must share one
        // opening.
        test::TOpenCounter counter(file);
        auto session = FFactory->NewSession(file);
        EXPECT_EQ(counter.Opens(), 1);
        auto &loaded = dynamic_cast<TConvertSession &>(*session);
        const TConvertTypeOptions &type = loaded.ConvertTypeOptions();
        EXPECT_EQ(type.ConvertType(), QString::fromUtf8(c.convertType));
        EXPECT_EQ(type.SourceType(), QString::fromUtf8(c.sourceType));
        EXPECT_EQ(type.SourceStoreType(), QString::fromUtf8(c.storeType));
        // Every model as a session of the same kind loads it on its own.
        auto alone = FFactory->NewSessionByType(type.Clone());
        // The session built from a copy of the types loads the file by itself, giving an
        // independent result to compare with the one NewSession loaded.
        alone->LoadFromFile(file);
        EXPECT_TRUE(loaded.SameAs(*alone));
        EXPECT_FALSE(loaded.IsChanged());
        // A changed session kind is a change like any other, in the section the session reads.
        WriteSession(c.name, QByteArray(c.content).replace("\nSourceType=", "\nSourceType=Csv"));
        // The object stays as loaded while the file now reads, for example, SourceType=CsvXml, so
        // IsChanged must compare with the file as it stands. For one.xif and set.xin the edit is
        // in [Load] and counts. In other.xin it is in [Convert], which the session does not read,
        // so the expected value is false.
        EXPECT_EQ(loaded.IsChanged(), c.sourceType[0] != 0);
    }
    // A missing file is an error of its own: the .xif extension alone does not lead to an empty
    // session.
    EXPECT_THROW(FFactory->NewSession(FDir.filePath(QStringLiteral("none.xif"))), EFOpenError);
}

TEST_F(TolvaneSessionObjectFactoryTest, AKindOfNoSessionIsRefused)
{
    // The types are taken from the name itself, split around "To": Xml and TableSet. Making the
    // options therefore succeeds, and the refusal comes only when the factory has to choose a
    // source set for them.
    auto options = TConvertTypeOptions::CreateFromType(QStringLiteral("XmlToTableSet"));
    EXPECT_EQ(ErrorOf([&] { FFactory->NewSessionByType(std::move(options)); }),
              QStringLiteral("TConvertSessionObjectFactory.NewSourceSetOptions Error "
                             "ConvertTypeOptions: ConvertType: XmlToTableSet, SourceType: Xml, "
                             "DestType: TableSet, SourceStoreType: "));
}

// A file format as a product that writes files would register one.
class TTestExportOptions : public TFileExportOptions
{
public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    // There are no settings to differ in, so any two objects count as the same.
    bool SameAs(const TDataConvertModel &) const override { return true; }
    void AssignFrom(const TFileExportOptions &) override {}
    std::unique_ptr<TFileWriter> CreateWriter() override { return std::make_unique<TTxtWriter>(); }
    void ConfigWriter() override {}
    QString GetFileExt() const override { return QStringLiteral("txt"); }
};

TEST_F(TolvaneSessionObjectFactoryTest, FileAndFolderDestinationsAreBuiltIn)
{
    // The registry name and the factory's name belong together: "TestExportOptions" is found as
    // "UTestExportOptions.TTestExportOptions", with U before the unit and T before the class.
    // Registering under another pattern would leave the class unfound.
    TRttiUtil::KeepClass<TTestExportOptions>(QStringLiteral("UTestExportOptions.TTestExportOptions"));
    const QString txt = QStringLiteral("Txt");
    // These entries go into this test's own factory, so the Txt format is unknown to the factories
    // of the other tests.
    FFactory->RegisterDestTypeClass(txt, QStringLiteral("DestOptions"), QStringLiteral("FileDestOptions"));
    FFactory->RegisterDestTypeClass(txt, QStringLiteral("FileExportOptions"),
                                    QStringLiteral("TestExportOptions"));
    FFactory->RegisterDestTypeClass(txt, QStringLiteral("DestSetContainOptions"),
                                    QStringLiteral("FolderContainOptions"));

    auto dest = FFactory->NewDestOptions(txt);
    auto *file = dynamic_cast<TFileDestOptions *>(dest.get());
    ASSERT_NE(file, nullptr);
    // One call to NewDestOptions builds two objects: the file destination and, inside it, the
    // export options registered for the same type.
    EXPECT_NE(dynamic_cast<TTestExportOptions *>(&file->ExportOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TFolderContainOptions *>(FFactory->NewDestSetContainOptions(txt).get()),
              nullptr);

    // N sources into N files: one file destination a source, kept in a folder.
    auto set = FFactory->NewDestSetOptions(
        *TConvertTypeOptions::CreateFromType(QStringLiteral("XmlSetToTxtSet")));
    // "XmlSetToTxtSet" ends in a set of Txt, so the factory combines the container and the
    // destination registered for Txt above.
    auto *items = dynamic_cast<TNItemDestSetOptions *>(set.get());
    ASSERT_NE(items, nullptr);
    EXPECT_NE(dynamic_cast<TFolderContainOptions *>(&items->ContainOptions()), nullptr);
    EXPECT_NE(dynamic_cast<TFileDestOptions *>(&items->DestOptions()), nullptr);

    // A format nobody registered is named in the error.
    FFactory->RegisterDestTypeClass(txt, QStringLiteral("FileExportOptions"), QStringLiteral("None"));
    // Registering the same type and category again replaces the earlier entry, unlike the class
    // registry, where the first stays. FileDestOptions is still found, so the failure comes from
    // the export options inside it.
    EXPECT_THROW(FFactory->NewDestOptions(txt), Exception);
}

TEST_F(TolvaneSessionObjectFactoryTest, TheCommandLineRunsWithALogOutputer)
{
    const QString log = FDir.filePath(QStringLiteral("run.log"));
    auto outputer = FFactory->NewOutputer(QStringLiteral("a.xif"), log);
    EXPECT_NE(dynamic_cast<TLogConvertOutputer *>(outputer.get()), nullptr);
    EXPECT_EQ(outputer->LogFileName(), log);
    // The temporary executor lives until the comparison is done, so the pointer taken from it is
    // valid here but must not be kept.
    EXPECT_NE(dynamic_cast<TConvertSessionExecutor *>(FFactory->NewExecutor(QString()).get()),
              nullptr);
}

} // namespace
