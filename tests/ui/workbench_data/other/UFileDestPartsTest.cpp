// The file and folder destinations made of parts by their type: the parts come from the classes
// registered for the type, and the changes of one part reach the other.
#include "ui/workbench/pages/other/data/UFileDestController.h"

#include "QStringPrinter.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertSession.h"
#include "core/model/UDestFileOptions.h"
#include "core/model/UFileDestOptions.h"
#include "core/model/UFileExportOptions.h"
#include "core/model/UFolderContainOptions.h"
#include "core/model/USourceOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/write/UFileWriter.h"
#include "ui/workbench/pages/other/data/UDestFileController.h"
#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFileView.h"
#include "ui/workbench/pages/other/data/UDestFolderController.h"
#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFolderView.h"
#include "ui/workbench/pages/other/data/UFileDestUIPackage.h"
#include "ui/workbench/pages/other/data/UFileExportController.h"
#include "ui/workbench/pages/other/data/UFolderContainController.h"
#include "ui/workbench/pages/other/data/UFolderContainUIPackage.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"

#include <QObject>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// An export format reduced to its format text. The text is empty until a test sets it, which
// stands for a format without a file type; CreateWriter gives null, so nothing can be written with
// these options.
class TFakeExportOptions : public TFileExportOptions
{
public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    bool SameAs(const TDataConvertModel &) const override { return true; }
    void AssignFrom(const TFileExportOptions &) override {}
    std::unique_ptr<TFileWriter> CreateWriter() override { return nullptr; }
    void ConfigWriter() override {}
    QString GetFormatText() const override { return FormatText; }
    QString FormatText;
};

// Creates export options and nothing else; the other makers return null, so a test must not rely
// on the objects they would give.
class TModelFactory : public ISessionModelFactory
{
public:
    std::unique_ptr<TDataConvertModel> NewSourceSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewDestSetOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewItemMapOptions(const TConvertTypeOptions &) override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewRowsSelectOptions() override { return nullptr; }
    std::unique_ptr<TDataConvertModel> NewMiscOptions() override { return nullptr; }
    std::unique_ptr<TConvertSession> NewSessionByType(std::unique_ptr<TConvertTypeOptions>) override
    {
        return nullptr;
    }
    QString GetConvertTypeOfExt(const QString &) const override { return QString(); }
    // The type is ignored and the result is a TFakeExportOptions each time. The test that casts
    // ExportOptions() to that class with static_cast depends on this.
    std::unique_ptr<TFileExportOptions> NewFileExportOptions(const QString &) override
    {
        return std::make_unique<TFakeExportOptions>();
    }
    std::unique_ptr<TDestOptions> NewDestOptions(const QString &) override { return nullptr; }
    std::unique_ptr<TDestSetContainOptions> NewDestSetContainOptions(const QString &) override
    {
        return nullptr;
    }
};

// Shared by the whole file because the fake parts are created by class name without arguments and
// could not be handed a list. Entries keep the order of the calls, so comparing the list also
// checks the order.
QStringList Log;

// The export format's part: records what it is told.
class TFakeExportController : public TFileExportController
{
public:
    // Only the name and the source are recorded, as these are what the other part and the
    // container pass on to the format.
    void SetFileName(const QString &name) override { Log << QStringLiteral("file ") + name; }
    void SetSourceOptions(TSourceOptions *options) override
    {
        Log << QStringLiteral("source ") + (options ? QStringLiteral("set") : QStringLiteral("none"));
    }
};

class TFakeExportUIPackage : public TPartUIPackage
{
public:
    // Reads the owner's name, so the owner must not be null; the tests pass the form named
    // frmDest.
    void Bind(QObject *owner) override { Log << QStringLiteral("export bound to ") + owner->objectName(); }
};

// The controls, made before the view that registers them.
struct TTwoControls
{
    QObject FFirst, FEncoding;
};

// Bases are built in the order they are listed, so the two controls exist before TDestFileView
// receives their addresses. As ordinary members they would be built after it. The order of
// destruction is the reverse, so they also outlive the view part.
class TFakeFileView : private TTwoControls, public TDestFileView
{
public:
    TFakeFileView() : TDestFileView(&FFirst, &FEncoding) {}
    QString FileName() const override { return FName; }
    // Stores the name without firing an event, so a test that wants a change reported has to call
    // DoChange itself.
    void SetFileName(const QString &name) override { FName = name; }
    QString DefaultExt() const override { return FExt; }
    void SetDefaultExt(const QString &ext) override { FExt = ext; }
    void SetFilter(const QString &) override {}
    QString EncodingText() const override { return QStringLiteral("UTF-8"); }
    void SetEncodingText(const QString &) override {}
    // These starting values supply the folder and extension of the expected names: /data and txt
    // turn the base name query into /data/query.txt.
    QString FName = QStringLiteral("/data/out.txt"), FExt = QStringLiteral("txt");
};

class TFakeFileUIPackage : public TDestFileUIPackage
{
public:
    void Bind(QObject *owner) override { Log << QStringLiteral("file bound to ") + owner->objectName(); }
    std::unique_ptr<TDestFileView> NewView() override { return std::make_unique<TFakeFileView>(); }
};

// Has the same base order as the file view, for the same reason: the controls must exist before
// TDestFolderView takes their addresses.
class TFakeFolderView : private TTwoControls, public TDestFolderView
{
public:
    TFakeFolderView() : TDestFolderView(&FFirst, &FEncoding) {}
    QString Folder() const override { return FPath; }
    void SetFolder(const QString &folder) override { FPath = folder; }
    QString EncodingText() const override { return QStringLiteral("UTF-8"); }
    void SetEncodingText(const QString &) override {}
    QString FPath = QStringLiteral("/data/out");
};

class TFakeFolderUIPackage : public TDestFolderUIPackage
{
public:
    void Bind(QObject *owner) override { Log << QStringLiteral("folder bound to ") + owner->objectName(); }
    std::unique_ptr<TDestFolderView> NewView() override { return std::make_unique<TFakeFolderView>(); }
};

// Registers T under the given name, which need not be T's own. Whatever was kept under that name
// is forgotten first, so the fake is the one that gets created.
template <class T> void Keep(const char *name)
{
    TRttiUtil::ForgetClass(QLatin1String(name));
    // The lambda captures nothing, since T is fixed at compile time, and makes a new object on
    // each call that the caller then owns.
    TRttiUtil::KeepObjectClass(QLatin1String(name), []() -> std::unique_ptr<TObject> {
        return std::make_unique<T>();
    });
}

// The order matters, because SetUp picks the names by index. The first two are the fakes' own
// names; the last two are names of the file and folder packages, under which the fakes take their
// place.
const char *const FakeNames[] = {"UFakeExportController.TFakeExportController",
                                 "UFakeExportUIPackage.TFakeExportUIPackage",
                                 "UDestFileUIPackage.TDestFileUIPackage",
                                 "UDestFolderUIPackage.TDestFolderUIPackage"};

class FileDestPartsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Keep<TFakeExportController>(FakeNames[0]);
        Keep<TFakeExportUIPackage>(FakeNames[1]);
        Keep<TFakeFileUIPackage>(FakeNames[2]);
        Keep<TFakeFolderUIPackage>(FakeNames[3]);
        // The fakes are kept under their class names before any part can be asked for by type.
        FObjects = TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
        // Ties the Json type to the fake controller and, below, the fake package. The names here
        // go without the U and T prefixes that the kept names carry.
        FObjects->RegisterDestTypeClass(QStringLiteral("Json"), QStringLiteral("FileExportController"),
                                        QStringLiteral("FakeExportController"));
        FObjects->RegisterDestTypeClass(QStringLiteral("Json"), QStringLiteral("FileExportUIPackage"),
                                        QStringLiteral("FakeExportUIPackage"));
        FWindows = std::make_unique<TSessionWindowFactory>(*FObjects);
        FForm.setObjectName(QStringLiteral("frmDest"));
        // The list is global and would otherwise still hold the entries of the test before.
        Log.clear();
    }
    void TearDown() override
    {
        // The class registration is static and outlives the fixture, so the fakes are taken out
        // here and cannot turn up in later tests.
        for (const char *name : FakeNames)
            TRttiUtil::ForgetClass(QLatin1String(name));
    }

    // Declared before FWindows, so it is destroyed after the window factory that was built on it.
    std::unique_ptr<TTolvaneSessionObjectFactory> FObjects;
    std::unique_ptr<TSessionWindowFactory> FWindows;
    TModelFactory FModels;
    QObject FForm;
};

TEST_F(FileDestPartsTest, TheFilePartAndTheFormatPartTellEachOtherTheirChanges)
{
    TFileDestUIPackage package;
    package.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
    package.Bind(&FForm);
    // The part types are set before Bind, since the parts have to exist to be bound; the file part
    // comes first, then the format's.
    EXPECT_EQ(Log, (QStringList{QStringLiteral("file bound to frmDest"),
                                QStringLiteral("export bound to frmDest")}));

    auto options = TDestOptions::Create<TFileDestOptions>(FModels, QStringLiteral("Json"));
    TFileDestController controller;
    // The parts are chosen first, then given their model, and only then initialised with the
    // package, which makes the views.
    controller.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
    controller.SetModel(options.get());
    int changes = 0;
    controller.OnChange = [&changes](QObject *) { ++changes; };
    controller.Init(&package);
    auto *view = controller.FileController().FileView();
    EXPECT_EQ(view->FileName(), QStringLiteral("/data/query.txt")); // named before any source

    Log.clear();
    // A change in the file view goes across to the format part as its new file name, and is not
    // passed on as a change of the destination.
    view->DoChange(nullptr);
    EXPECT_EQ(Log, QStringList{QStringLiteral("file /data/query.txt")});
    EXPECT_EQ(changes, 0);

    // A format without a file type is a change of the destination; one with a type sets it.
    auto &exportOptions = static_cast<TFakeExportOptions &>(options->ExportOptions());
    // The format text is still empty, so there is no type to hand to the file part and the change
    // goes out through OnChange.
    controller.ExportController().NotifyChange(nullptr);
    EXPECT_EQ(changes, 1);
    exportOptions.FormatText = QStringLiteral("xlsx (excel 2007)");
    // Now the text names a type, so the file part takes it and query.txt becomes query.xlsx. The
    // count stays at 1, since this change is settled between the parts.
    controller.ExportController().NotifyChange(nullptr);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(view->FileName(), QStringLiteral("/data/query.xlsx"));
}

TEST_F(FileDestPartsTest, TheFileIsNamedAfterTheSourceButNeverIsTheSourceFile)
{
    // The base name comes from the source, the folder and extension from the view. My*Report.xml
    // gives my_report.txt. For /data/same.txt the result would be the source itself, so _1 is
    // added. Star*.txt needs no number, because star_.txt already differs from it.
    const struct
    {
        const char *source;
        const char *dest;
    } cases[] = {{"/in/My*Report.xml", "/data/my_report.txt"},
                 {"/data/same.txt", "/data/same_1.txt"},
                 {"/data/Star*.txt", "/data/star_.txt"}};
    for (const auto &c : cases) {
        TFileDestUIPackage package;
        package.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
        auto options = TDestOptions::Create<TFileDestOptions>(FModels, QStringLiteral("Json"));
        // Package, options and source are all declared before the controller, so they are still
        // alive when it is destroyed.
        auto source = FObjects->NewSourceOptions(QStringLiteral("Xml"));
        source->SetSourceName(QLatin1String(c.source));
        TFileDestController controller;
        controller.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
        controller.SetModel(options.get());
        controller.SetSourceOptions(source.get());
        controller.Init(&package);
        // Init has already made entries or may have; clearing here leaves only what SourceChanged
        // causes.
        Log.clear();
        controller.SourceChanged();
        EXPECT_EQ(controller.FileController().FileView()->FileName(), QLatin1String(c.dest))
            << c.source;
        // The format part is told the new file name first and the source after it.
        EXPECT_EQ(Log, (QStringList{QStringLiteral("file ") + QLatin1String(c.dest),
                                    QStringLiteral("source set")}));
    }
}

TEST_F(FileDestPartsTest, AFolderContainerGivesItsPartsTheirOptionsAndTheFormatTheSource)
{
    TFolderContainUIPackage package;
    package.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
    package.Bind(&FForm);
    EXPECT_EQ(Log, (QStringList{QStringLiteral("folder bound to frmDest"),
                                QStringLiteral("export bound to frmDest")}));

    TFolderContainOptions options(FModels, QStringLiteral("Json"));
    TFolderContainController controller;
    controller.SetPartTypes(*FWindows, QStringLiteral("Json"), QString());
    controller.SetModel(&options);
    controller.Init(&package);
    // Compares addresses: the format part must work on the container's own export options, not on
    // a copy.
    EXPECT_EQ(controller.ExportController().Model(), &options.ExportOptions());

    // Saving goes down to the folder part, which brings the view's folder and encoding into the
    // container's folder options.
    controller.SaveAllSessionOptions();
    EXPECT_EQ(options.FolderOptions().DestFolder, QStringLiteral("/data/out"));
    EXPECT_EQ(options.FolderOptions().Encoding, QStringLiteral("UTF-8"));

    Log.clear();
    // No source options were given to this controller, so the format part is told null, which the
    // fake records as none.
    controller.SourceSetChanged(nullptr);
    EXPECT_EQ(Log, QStringList{QStringLiteral("source none")});
}

TEST_F(FileDestPartsTest, AFormatTypeNobodyRegisteredIsRefused)
{
    TFileDestController controller;
    // SetUp registers parts for Json but not for Pdf, so the call throws while the parts are being
    // chosen, before any model or view is needed.
    EXPECT_ANY_THROW(controller.SetPartTypes(*FWindows, QStringLiteral("Pdf"), QString()));
}

} // namespace
