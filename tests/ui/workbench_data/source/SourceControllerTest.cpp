// The source page controllers over fake views and a real XML file: loading and saving the
// session options, the checks and messages, and the changes they report.
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/app/UTolvaneSessionObjectFactory.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UFolderChoiceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UException.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "tests/support/QStringPrinter.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/ui/workbench_data/source/SourceTestSupport.h"
#include "ui/workbench/pages/source/data/U1ItemSourceSetController.h"
#include "ui/workbench/pages/source/data/UFolderChoiceController.h"
#include "ui/workbench/pages/source/data/UNItemSourceSetController.h"
#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>

namespace tolvane {
namespace {

using test::TFakeFolderPackage;
using test::TFakeXmlPackage;
using test::TFakeXmlSourceView;

// Orders under a single container, each holding only its items (repeated in the first).
constexpr char OrdersXml[] =
    "<root><orders>"
    "<order id=\"1\"><item><sku>a</sku></item><item><sku>b</sku></item></order>"
    "<order id=\"2\"><item><sku>c</sku></item></order>"
    "</orders></root>";

void WriteFile(const QString &fileName, const QByteArray &content)
{
    QFile file(fileName);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

// The controllers and packages the set controllers make by name.
void KeepClasses()
{
    TRttiUtil::KeepClass<TXmlSourceController>(
        QStringLiteral("UXmlSourceController.TXmlSourceController"));
    TRttiUtil::KeepClass<TFolderChoiceController>(
        QStringLiteral("UFolderChoiceController.TFolderChoiceController"));
    TRttiUtil::KeepObjectClass(QStringLiteral("UXmlSourceUIPackage.TXmlSourceUIPackage"),
                               [] { return std::make_unique<TFakeXmlPackage>(); });
    TRttiUtil::KeepObjectClass(QStringLiteral("UFolderChoiceUIPackage.TFolderChoiceUIPackage"),
                               [] { return std::make_unique<TFakeFolderPackage>(); });
}

class SourceController : public ::testing::Test
{
protected:
    SourceController()
    {
        KeepClasses();
        WriteFile(File, OrdersXml);
        PreviousFocuser =
            SetControlFocuser([this](QObject *control) { Focused << control->objectName(); });
    }
    ~SourceController() override { SetControlFocuser(PreviousFocuser); }

    // A controller of the XML part bound to its options and a fake view.
    void Bind(TXmlSourceController &controller, TXmlSourceOptions &options)
    {
        controller.SetModel(&options);
        controller.Init(&Package);
        controller.OnChange = [this](QObject *sender) {
            Changes << (sender ? sender->objectName() : QString());
        };
    }
    TFakeXmlSourceView &View() const { return *Package.View; }
    // Bound, with the file loaded and its orders chosen as the records.
    void OpenAtOrder(TXmlSourceController &controller, TXmlSourceOptions &options)
    {
        Bind(controller, options);
        controller.SetDataFile(File);
        View().NodeExpanding(View().Selected);
        View().SelectNode(View().Nodes().ChildByText(View().Selected, "<order>"));
    }

    QTemporaryDir Dir;
    const QString File = Dir.filePath(QStringLiteral("orders.xml"));
    test::TScriptedPrompterScope Prompter;
    std::unique_ptr<TConvertSessionObjectFactory> Factory =
        TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
    TFakeXmlPackage Package;
    QStringList Changes, Focused;
    TControlFocuser PreviousFocuser;
};

std::unique_ptr<TXmlSourceOptions> NewXmlOptions(TConvertSessionObjectFactory &factory)
{
    return std::unique_ptr<TXmlSourceOptions>(dynamic_cast<TXmlSourceOptions *>(
        factory.NewSourceOptions(QStringLiteral("Xml")).release()));
}

TEST_F(SourceController, ChoosingAFileOpensItsSingleContainerAndReportsChanges)
{
    TXmlSourceController controller;
    auto options = NewXmlOptions(*Factory);
    Bind(controller, *options);

    View().FireEvent(Package.Named["edtDataFile"], "OnChange"); // no file yet: nothing
    EXPECT_TRUE(Changes.isEmpty());
    controller.SetDataFile(File);

    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>"));
    EXPECT_FALSE(View().FileContent.isEmpty());
    EXPECT_TRUE(View().WasBusy);
    EXPECT_EQ(View().BusyDepth, 0);
    EXPECT_TRUE(Changes.contains(QStringLiteral("edtDataFile")));
    EXPECT_TRUE(Prompter->Messages.isEmpty());

    // The user picks the order: record-on refills with the empty name first, none selected.
    Changes.clear();
    View().NodeExpanding(View().Selected);
    const QModelIndex orders = View().Nodes().ChildByText(View().Selected, "<order>");
    ASSERT_TRUE(orders.isValid());
    View().SelectNode(orders);
    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    ASSERT_FALSE(View().RecordOnItems.isEmpty());
    EXPECT_EQ(View().RecordOnItems.first(), QString());
    EXPECT_TRUE(View().RecordOn.isEmpty());
    EXPECT_EQ(View().Rows, QStringLiteral("2 Rows"));
    EXPECT_EQ(Changes, QStringList{"tvNodes"});

    // Sublevel and record-on changes are reported by their controls.
    View().Sublevel = "2";
    View().FireEvent(Package.Named["cbbSublevel"], "OnChange");
    ASSERT_TRUE(View().SelectRecordOn(View().RecordOnItems.last()));
    View().FireEvent(Package.Named["cbbRecordOn"], "OnChange");
    EXPECT_EQ(Changes, (QStringList{"tvNodes", "cbbSublevel", "cbbRecordOn"}));
    EXPECT_EQ(View().RecordOnItems, (QStringList{"", "item"}));
    EXPECT_EQ(View().Rows, QStringLiteral("3 Rows")); // one record per item

    controller.SaveSessionOptions();
    EXPECT_EQ(options->GetSourceFile(), File);
    EXPECT_EQ(options->DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(options->Sublevel(), 2);
    EXPECT_EQ(options->RecordOn(), View().RecordOnItems.last());
}

TEST_F(SourceController, LoadingASessionFillsThePageWithoutReportingAChange)
{
    auto saved = NewXmlOptions(*Factory);
    {
        TXmlSourceController controller;
        Bind(controller, *saved);
        controller.SetDataFile(File);
        View().NodeExpanding(View().Selected);
        View().SelectNode(View().Nodes().ChildByText(View().Selected, "<order>"));
        View().Sublevel = "3";
        View().FireEvent(Package.Named["cbbSublevel"], "OnChange");
        View().SelectRecordOn(View().RecordOnItems.last());
        controller.SaveSessionOptions();
    }
    TFakeXmlPackage package;
    TXmlSourceController controller;
    controller.SetModel(saved.get());
    controller.Init(&package);
    int changes = 0;
    controller.OnChange = [&](QObject *) { ++changes; };

    controller.LoadSessionOptions();

    const TFakeXmlSourceView &view = *package.View;
    EXPECT_EQ(view.DataFile, File);
    EXPECT_EQ(view.DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(view.Sublevel, QStringLiteral("3"));
    EXPECT_EQ(view.RecordOn, saved->RecordOn());
    EXPECT_EQ(view.Rows, QStringLiteral("3 Rows"));
    EXPECT_EQ(changes, 0);
    EXPECT_TRUE(Prompter->Messages.isEmpty());
    EXPECT_FALSE(view.EventsDisabled());
}

TEST_F(SourceController, ASessionForAnotherFileGetsItsMessagesInOrder)
{
    auto options = NewXmlOptions(*Factory);
    options->SetSourceFile(File);
    options->SetDataItem(QStringLiteral("<root>|<orders>|<order>"));
    options->SetSublevel(11);
    options->SetRecordOn(QStringLiteral("line"));
    TXmlSourceController controller;
    Bind(controller, *options);

    controller.LoadSessionOptions();

    EXPECT_EQ(Prompter->Messages,
              (QStringList{"Can not set SubLevel to \"11\".", "Can not set Record On \"line\"."}));
    EXPECT_EQ(View().Sublevel, QStringLiteral("1")); // the previous choice stays
    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_TRUE(View().RecordOn.isEmpty());
    EXPECT_TRUE(Changes.isEmpty());
}

// A session whose file is gone names it as it opens, and keeps what it chose in that file:
// saved again (as a run does before it fails on the file), it loses none of it.
TEST_F(SourceController, ASessionWhoseFileIsGoneKeepsItsChoicesWhenSaved)
{
    auto options = NewXmlOptions(*Factory);
    const QString gone = Dir.filePath(QStringLiteral("gone.xml"));
    options->SetSourceFile(gone);
    options->SetDataItem(QStringLiteral("<root>|<orders>|<order>"));
    options->SetSublevel(2);
    options->SetRecordOn(QStringLiteral("line"));
    TXmlSourceController controller;
    Bind(controller, *options);

    controller.LoadSessionOptions();
    EXPECT_EQ(Prompter->Messages, QStringList{"Xml File: \"" + gone + "\" not exists."});
    EXPECT_FALSE(controller.ValidateAll()); // Next looks for the file again: still gone
    controller.SaveSessionOptions();

    EXPECT_EQ(options->GetSourceFile(), gone);
    EXPECT_EQ(options->DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(options->Sublevel(), 2);
    EXPECT_EQ(options->RecordOn(), QStringLiteral("line"));
}

// A session made for a file of another layout opens: the first part of its record path the
// file lacks is named, the tree is read as far as the path matched and the preview is empty,
// so that the user can choose the records again. Saved unchanged, the path stays the session's.
TEST_F(SourceController, ARecordPathMissingInTheFileOpensWithAnEmptyPreview)
{
    const struct
    {
        QString DataItem, Missing;
        QStringList Read; // the nodes whose children were read
    } cases[] = {
        {"<root>|<orders>|<invoice>", "<invoice>", {"<root>", "<root>|<orders>"}},
        {"<root>|<shipments>|<order>", "<shipments>", {"<root>"}},
        {"<root>|orders|invoice", "<invoice>", {"<root>", "<root>|<orders>"}},
    };
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { reported << ErrorMessage(error); });
    const TScopeExit restore([&] { SetExceptionHandler(previous); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.DataItem.toStdString());
        Prompter->Messages.clear();
        auto options = NewXmlOptions(*Factory);
        options->SetSourceFile(File);
        options->SetDataItem(c.DataItem);
        TFakeXmlPackage package;
        TXmlSourceController controller;
        controller.SetModel(options.get());
        controller.Init(&package);
        const TFakeXmlSourceView &view = *package.View;

        controller.LoadSessionOptions();

        EXPECT_EQ(Prompter->Messages, QStringList{"Node: \"" + c.Missing + "\" not exists."});
        EXPECT_EQ(reported, QStringList());
        const TXmlNodeTreeModel &tree = package.View->Nodes();
        QStringList read;
        const std::function<void(const QModelIndex &)> collect = [&](const QModelIndex &node) {
            if (!tree.IsFetched(node))
                return;
            read << tree.PathOf(node);
            for (int row = 0; row < tree.rowCount(node); ++row)
                collect(tree.index(row, 0, node));
        };
        collect(tree.Root());
        EXPECT_EQ(read, c.Read);
        EXPECT_TRUE(view.ValueNode.isEmpty());
        EXPECT_TRUE(view.Rows.isEmpty());
        EXPECT_EQ(view.Grid.Columns, 1);
        EXPECT_EQ(view.Grid.Rows, 1);
        EXPECT_EQ(view.RecordOnItems, QStringList{QString()});
        EXPECT_FALSE(view.EventsDisabled());
        EXPECT_EQ(view.BusyDepth, 0);
        controller.SaveSessionOptions();
        EXPECT_EQ(options->DataItem(), c.DataItem);

        // The user chooses the records again.
        TXmlNodeTreeModel &nodes = package.View->Nodes();
        const QModelIndex orders = nodes.ChildByText(nodes.Root(), "<orders>");
        package.View->NodeExpanding(orders);
        package.View->SelectNode(nodes.ChildByText(orders, "<order>"));
        EXPECT_EQ(view.Rows, QStringLiteral("2 Rows"));
        EXPECT_EQ(view.DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    }
}

// A missing file is named in a message with the focus on the edit (when it can take it); the
// error of a file that fails to parse goes to the program's error handler. Next checks a file
// not loaded again, so names it again, and is refused.
TEST_F(SourceController, ChecksTheFile)
{
    const QString missing = Dir.filePath(QStringLiteral("none.xml"));
    const QString broken = Dir.filePath(QStringLiteral("broken.xml"));
    WriteFile(broken, "<root><orders>");
    const QString missingText = "Xml File: \"" + missing + "\" not exists.";
    QString brokenText; // the parser's own words
    try {
        TXmlDocCache::GetDocument(broken);
    } catch (const Exception &error) {
        brokenText = error.Message();
    }
    ASSERT_FALSE(brokenText.isEmpty());
    QStringList reported;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { reported << ErrorMessage(error); });
    const TScopeExit restore([&] { SetExceptionHandler(previous); });
    const struct
    {
        QString File;
        bool Enabled;
        QStringList LoadMessages, LoadReported, LoadFocus;
        QStringList Messages, Reported, Focus; // after Next's check as well
        bool Valid;
    } cases[] = {
        {"", true, {}, {}, {}, {"Please select data file."}, {}, {"edtDataFile"}, false},
        {"", false, {}, {}, {}, {}, {}, {}, true}, // the first file of a set comes from the folder
        {missing, true, {missingText}, {}, {"edtDataFile"},
         {missingText, missingText}, {}, {"edtDataFile", "edtDataFile"}, false},
        {missing, false, {missingText}, {}, {}, {missingText}, {}, {}, true},
        {broken, true, {}, {brokenText}, {}, {}, {brokenText, brokenText}, {}, false},
        {File, true, {}, {}, {}, {}, {}, {}, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.File.toStdString() + (c.Enabled ? " enabled" : " disabled"));
        TFakeXmlPackage package;
        TXmlSourceController controller;
        auto options = NewXmlOptions(*Factory);
        controller.SetModel(options.get());
        controller.Init(&package);
        package.View->DataFileEnabled = c.Enabled;
        Prompter->Messages.clear();
        Focused.clear();
        reported.clear();
        if (!c.File.isEmpty())
            package.View->EnterDataFile(c.File);
        EXPECT_EQ(Prompter->Messages, c.LoadMessages);
        EXPECT_EQ(reported, c.LoadReported);
        EXPECT_EQ(Focused, c.LoadFocus);
        EXPECT_EQ(controller.ValidateAll(), c.Valid);
        EXPECT_EQ(Prompter->Messages, c.Messages);
        EXPECT_EQ(reported, c.Reported);
        EXPECT_EQ(Focused, c.Focus);
        EXPECT_EQ(package.View->BusyDepth, 0);
    }
}

// A name typed after a loaded file is checked by Next; a refused one empties the page of the
// loaded file (what it shows would not be of the file named) and reports no change.
TEST_F(SourceController, NextChecksANameNotYetEnteredAndEmptiesThePageForARefusedOne)
{
    TXmlSourceController controller;
    auto options = NewXmlOptions(*Factory);
    Bind(controller, *options);
    controller.SetDataFile(File);
    const QModelIndex root = View().Nodes().Root();
    ASSERT_TRUE(root.isValid());
    Changes.clear();

    const QString missing = Dir.filePath(QStringLiteral("none.xml"));
    View().DataFile = missing; // typed, not entered
    EXPECT_FALSE(controller.ValidateAll());
    EXPECT_EQ(Prompter->Messages, QStringList{"Xml File: \"" + missing + "\" not exists."});
    EXPECT_EQ(View().LoadedFile(), QString());
    EXPECT_FALSE(View().Nodes().Root().isValid());
    EXPECT_EQ(View().DataItem(), QString());
    EXPECT_EQ(View().FileContent, QString());
    EXPECT_EQ(View().ValueNode, QString());
    EXPECT_EQ(View().Rows, QString());
    EXPECT_EQ(View().RecordOnItems, QStringList());
    EXPECT_EQ(View().Grid.Columns, 1);
    EXPECT_TRUE(Changes.isEmpty());

    View().DataFile = File;
    Prompter->Messages.clear();
    EXPECT_TRUE(controller.ValidateAll());
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

TEST_F(SourceController, ChoosingAFileLoadsItOnce)
{
    TXmlSourceController controller;
    auto options = NewXmlOptions(*Factory);
    Bind(controller, *options);
    controller.SetDataFile(File);
    // Each load selects the root, then its single container.
    EXPECT_EQ(Changes, (QStringList{"tvNodes", "tvNodes", "edtDataFile"}));
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// The name cut and pasted back, or undone after a cut, names the file the page shows: the
// record path, the sublevel and the record-on the user chose stay, and nothing is reported as
// changed. Another file is loaded as before.
TEST_F(SourceController, EnteringTheShownFileAgainKeepsTheUsersChoices)
{
    TXmlSourceController controller;
    auto options = NewXmlOptions(*Factory);
    OpenAtOrder(controller, *options);
    View().Sublevel = "2";
    View().FireEvent(Package.Named["cbbSublevel"], "OnChange");
    ASSERT_TRUE(View().SelectRecordOn(QStringLiteral("item")));
    View().FireEvent(Package.Named["cbbRecordOn"], "OnChange");
    Changes.clear();

    View().EnterDataFile(QString()); // cut
    View().EnterDataFile(File);      // undone
    EXPECT_EQ(Changes, QStringList());
    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(View().RecordOn, QStringLiteral("item"));
    EXPECT_EQ(View().Rows, QStringLiteral("3 Rows"));

    const QString other = Dir.filePath(QStringLiteral("other.xml"));
    WriteFile(other, OrdersXml);
    View().EnterDataFile(other);
    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>"));
    EXPECT_TRUE(Changes.contains(QStringLiteral("edtDataFile")));
}

// The wizard hands the URL page's save-to file over at each Next. Unchanged, the file keeps
// what the user chose in it; a new download written under the same name is loaded, so the tree,
// the record path and the preview are the new document's, as the import will read.
TEST_F(SourceController, NewContentUnderTheShownNameIsLoadedWhenHandedOver)
{
    TXmlSourceController controller;
    auto options = NewXmlOptions(*Factory);
    OpenAtOrder(controller, *options);
    ASSERT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>|<order>"));

    controller.SetDataFile(File);
    EXPECT_EQ(View().DataItem(), QStringLiteral("<root>|<orders>|<order>"));

    WriteFile(File, "<feed><entries><entry><day>2</day></entry></entries></feed>");
    Changes.clear();
    controller.SetDataFile(File);
    EXPECT_EQ(View().DataItem(), QStringLiteral("<feed>|<entries>"));
    EXPECT_EQ(View().Rows, QStringLiteral("1 Rows"));
    EXPECT_TRUE(Changes.contains(QStringLiteral("edtDataFile")));
}

TEST_F(SourceController, TheModelMustBeXmlSourceOptions)
{
    T1ItemSourceSetOptions set(*Factory, QStringLiteral("Xml"));
    TXmlSourceController controller;
    EXPECT_THROW(controller.SetModel(&set), EInvalidCast);
}

TEST_F(SourceController, OneItemSetPassesTheSourceOptionsAndTheChanges)
{
    T1ItemSourceSetOptions set(*Factory, QStringLiteral("Xml"));
    T1ItemSourceSetController controller;
    controller.SetPartTypes(TSessionWindowFactory(*Factory), QStringLiteral("Xml"), QString());
    controller.SetModel(&set);
    controller.Init(&Package);
    controller.OnChange = [this](QObject *sender) { Changes << sender->objectName(); };

    controller.SetSourceDataFile(File);
    controller.SaveAllSessionOptions();

    EXPECT_EQ(controller.SourceController()->Model(), &set.SourceOptions());
    const auto &source = dynamic_cast<TXmlSourceOptions &>(set.SourceOptions());
    EXPECT_EQ(source.GetSourceFile(), File);
    EXPECT_EQ(source.DataItem(), QStringLiteral("<root>|<orders>"));
    EXPECT_TRUE(Changes.contains(QStringLiteral("edtDataFile")));
}

class ItemSetController : public SourceController
{
protected:
    ItemSetController()
    {
        QDir(Dir.path()).mkdir("in");
        WriteFile(Dir.filePath("in/a.xml"), OrdersXml);
        WriteFile(Dir.filePath("in/b.xml"), OrdersXml);
        WriteFile(Dir.filePath("in/notes.txt"), "text");
        const TSessionWindowFactory factory(*Factory);
        SetPackage.SetPartTypes(factory, QStringLiteral("Xml"), QStringLiteral("SetTypeNTo1"));
        Controller.SetPartTypes(factory, QStringLiteral("Xml"), QStringLiteral("SetTypeNTo1"));
        Controller.SetModel(&Set);
        Controller.Init(&SetPackage);
        Controller.OnChange = [this](QObject *sender) {
            Changes << (sender ? sender->objectName() : QString());
        };
    }
    TFakeXmlSourceView &SourceView() const
    {
        return *static_cast<TFakeXmlPackage *>(SetPackage.SourcePart())->View;
    }
    test::TFakeFolderView &FolderView() const
    {
        return *static_cast<TFakeFolderPackage *>(SetPackage.ChoicePart())->View;
    }
    TFolderChoiceOptions &Folder() const
    {
        return dynamic_cast<TFolderChoiceOptions &>(Set.ChoiceOptions());
    }

    const QString In = Dir.filePath(QStringLiteral("in"));
    TNItemSourceSetOptions Set{*Factory, QStringLiteral("Xml"), QStringLiteral("SetTypeNTo1")};
    TNItemSourceSetUIPackage SetPackage;
    TNItemSourceSetController Controller;
};

TEST_F(ItemSetController, TheSourcePartOfASetTakesItsFileFromTheFolder)
{
    EXPECT_EQ(SetPackage.SourcePart()->SetType(), QStringLiteral("SetTypeNTo1"));
    EXPECT_EQ(Controller.FolderController()->Model(), &Set.ChoiceOptions());
    EXPECT_EQ(Controller.SourceController()->Model(), &Set.SourceOptions());
}

TEST_F(ItemSetController, SavingTheFolderOpensItsFirstFileOnTheSourcePage)
{
    FolderView().Folder = In;
    FolderView().Filter = QStringLiteral("*.xml");
    FolderView().MoveFiles = true;
    FolderView().MoveTo = Dir.path();

    Controller.SaveFolderAndNotify();

    EXPECT_EQ(Folder().DataFolder(), In);
    EXPECT_EQ(Folder().Filter(), QStringLiteral("*.xml"));
    EXPECT_TRUE(Folder().MoveFiles());
    EXPECT_EQ(Folder().MoveToFolder(), Dir.path());
    EXPECT_EQ(Folder().GetItemCount(), 2);
    EXPECT_EQ(SourceView().DataFile, Folder().GetFirstItem());
    EXPECT_EQ(SourceView().DataItem(), QStringLiteral("<root>|<orders>"));
    // The set hears of the source page's change, not of the folder's own.
    EXPECT_TRUE(Changes.contains(QStringLiteral("edtDataFile")));
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A path typed relative to the program's folder is saved as the path the program read, so the
// session's batch file and task find the source from any folder.
TEST_F(ItemSetController, RelativePathsAreSavedAsThePathsTheProgramRead)
{
    const QString before = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(Dir.path()));
    const TScopeExit back([&] { QDir::setCurrent(before); });
    FolderView().Folder = QStringLiteral("in/../in");
    FolderView().Filter = QStringLiteral("*.xml");
    Controller.SaveFolderAndNotify();
    EXPECT_EQ(Folder().DataFolder(), QDir::current().filePath(QStringLiteral("in")));
    EXPECT_EQ(Folder().GetItemCount(), 2);

    auto *source = dynamic_cast<TXmlSourceController *>(Controller.SourceController());
    ASSERT_NE(source, nullptr);
    source->SetDataFile(QStringLiteral("in/") + QFileInfo(Folder().GetFirstItem()).fileName());
    source->SaveSessionOptions();
    EXPECT_EQ(dynamic_cast<TFileSourceOptions &>(Set.SourceOptions()).GetSourceFile(),
              QDir::current().filePath(QStringLiteral("in/"))
                  + QFileInfo(Folder().GetFirstItem()).fileName());
}

// Back on the folder page, a Preview (or Next) that finds the file the source page shows leaves
// that page as the user set it: its record path stays, and no change reaches the later pages.
TEST_F(ItemSetController, APreviewFindingTheShownFileKeepsTheSourcePage)
{
    FolderView().Folder = In;
    Controller.SaveFolderAndNotify();
    ASSERT_EQ(SourceView().DataItem(), QStringLiteral("<root>|<orders>"));
    SourceView().NodeExpanding(SourceView().Selected);
    SourceView().SelectNode(SourceView().Nodes().ChildByText(SourceView().Selected, "<order>"));
    ASSERT_EQ(SourceView().DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    Changes.clear();
    const auto preview = [this] {
        FolderView().FireEvent(static_cast<TFakeFolderPackage *>(SetPackage.ChoicePart())->Named["btnPreview"],
                               QStringLiteral("OnClick"));
    };

    preview();
    Controller.SaveFolderAndNotify();
    EXPECT_EQ(FolderView().FileCount, QStringLiteral("Files : 2"));
    EXPECT_EQ(SourceView().DataItem(), QStringLiteral("<root>|<orders>|<order>"));
    EXPECT_EQ(Changes, QStringList());

    // Another first file is opened as before.
    ASSERT_TRUE(QFile::remove(Dir.filePath("in/a.xml")));
    preview();
    EXPECT_EQ(SourceView().DataFile, Dir.filePath("in/b.xml"));
    EXPECT_EQ(SourceView().DataItem(), QStringLiteral("<root>|<orders>"));
}

TEST_F(ItemSetController, LoadingASetFillsTheFolderPart)
{
    Folder().SetDataFolder(In);
    Folder().SetFilter(QStringLiteral("*.xml"));
    Folder().SetRecursive(true);
    Folder().SetFileNameAsColumn(true);
    Folder().SetWithoutExt(true);
    Folder().Refresh();

    Controller.FolderController()->LoadAllSessionOptions();

    const test::TFakeFolderView &view = FolderView();
    EXPECT_EQ(view.Folder, In);
    EXPECT_EQ(view.Filter, QStringLiteral("*.xml"));
    EXPECT_TRUE(view.Recursive);
    EXPECT_TRUE(view.FileNameAsColumn);
    EXPECT_TRUE(view.WithoutExt);
    EXPECT_TRUE(view.WithoutExtEnabled);
    EXPECT_EQ(view.FileCount, QStringLiteral("Files : 2"));
    EXPECT_EQ(view.FirstFile, Folder().GetFirstItem()); // the bare name, no label text
    EXPECT_TRUE(view.Hint.isEmpty());                   // filling is no edit
    EXPECT_TRUE(Changes.isEmpty());
}

} // namespace
} // namespace tolvane
