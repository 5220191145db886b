/*
 * Tests the convert wizard without its real dialogs, its real controllers or a target database.
 * Fake controllers, packages, pages, a save dialog and a table destination take the place of the
 * product's classes: most are registered under the real class names, while the pages come from a
 * fake page factory. A wizard is then built from a convert type, and its pages' handlers are
 * called as button clicks would. The fakes write their calls to one shared log, so many tests
 * clear it just before the step under test and compare the entries that follow, order included.
 * The last test checks the page class lookup alone.
 */
#include "ui/workbench/pages/wizard/data/UConvertWizard.h"

#include "core/app/UTolvaneSessionObjectFactory.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertSession.h"
#include "core/model/UConvertTypeOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UDestSetOptions.h"
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/wizard/data/U1To1Wizard.h"
#include "ui/workbench/pages/wizard/data/UNTo1Wizard.h"
#include "ui/workbench/pages/wizard/data/UConvertSessionViewConfiguration.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"
#include "ui/workbench/pages/wizard/data/USessionWindowFactory.h"
#include "ui/workbench/pages/wizard/data/UWizardPage.h"
#include "ui/workbench/pages/wizard/data/UWizardPageClasses.h"

#include "core/model/USourceOptions.h"
#include "core/model/USourceSetOptions.h"
#include "core/app/USessionManager.h"
#include "platform/USettingsStore.h"
#include "tests/support/ScriptedPrompter.h"
#include "ui/workbench/pages/session/data/UConvertSessionSaveLoadAgent.h"
#include "ui/workbench/pages/session/data/USessionSaveController.h"
#include "ui/workbench/pages/session/data/USessionSaver.h"

#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// What the fakes did, in order.
QStringList Log;

// Stands in for the table destination, which needs a logged-on target database.
class TNoTableDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    // Saving and loading do nothing here, so DestName never travels through a session file. A
    // session that is saved and read back compares equal as far as this class is concerned.
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    void CreateWriters() override {}
    void PrepareDataWriter() override {}
    QString GetDestDescription() const override { return QString(); }
    QString GetDestName() const override { return DestName; }
    void InitDefaultItems() override {}

    // The table the sessions of a test write into.
    static inline QString DestName = QStringLiteral("ORDERS");
};

// Every controller of a session: records the calls of its roles under its class name.
class TFakeController : public TDataConvertController,
                        public ITypedPart,
                        public ISourceSetControllerRole,
                        public INItemSourceSetControllerRole,
                        public IDestSetControllerRole,
                        public IItemMapControllerRole,
                        public IFieldMapControllerRole,
                        public IPreviewControllerRole,
                        public IExecuteControllerRole
{
public:
    explicit TFakeController(QString name) : FName(std::move(name)) {}
    // Class name of the fake whose Validate returns false, for instance "1ItemDestSetController".
    // After clear() it matches no fake, so the checks pass again. Static, because the wizard makes
    // the controllers itself and a test holds no pointer to hand the setting to.
    static inline QString FailingCheck;
    // A check that raises instead (a file read again that is gone, or a read the user cancels).
    static inline QString RaisingCheck;
    // Chooses what RaisingCheck throws: EAbort when true, a plain Exception with a message when
    // false. It has no effect while RaisingCheck matches no controller.
    static inline bool RaisesAbort = false;

    void SetPartTypes(const TSessionWindowFactory &, const QString &type,
                      const QString &setType) override
    {
        Note(QStringLiteral("types ") + type + u' ' + setType);
    }
    // The call is logged before the outcome is decided, so a check that fails or raises still
    // leaves its entry. RaisingCheck is looked at first and therefore wins when both settings name
    // the same controller, as they do in the raising rows of the close test.
    bool Validate() override
    {
        Note(QStringLiteral("Validate"));
        if (FName == RaisingCheck) {
            if (RaisesAbort)
                throw EAbort();
            // The close test looks for "gone.xml" from this text in the message shown to the user,
            // so the two must be changed together.
            throw Exception(QStringLiteral("Can not find file: gone.xml"));
        }
        return FName != FailingCheck;
    }
    void SetSourceDataFile(const QString &file) override { Note(QStringLiteral("SetSourceDataFile ") + file); }
    void SaveFolderAndNotify() override { Note(QStringLiteral("SaveFolderAndNotify")); }
    void SetSourceSetOptions(TSourceSetOptions *) override { Note(QStringLiteral("SetSourceSetOptions")); }
    void SourceSetChanged() override { Note(QStringLiteral("SourceSetChanged")); }
    void ShowResult() override { Note(QStringLiteral("ShowResult")); }
    void DestSetChanged() override { Note(QStringLiteral("DestSetChanged")); }
    void AfterRun() override { Note(QStringLiteral("AfterRun")); }
    // The setters with empty bodies leave no entry on purpose of the comparison: tests that match
    // the whole log would otherwise have to list them too.
    void SetSourceOptions(TSourceOptions *) override {}
    void SetDestOptions(TDestOptions *) override {}
    void FieldMapChanged() override { Note(QStringLiteral("FieldMapChanged")); }
    void SetSession(TConvertSession *) override {}
    bool Run() override
    {
        Note(QStringLiteral("Run"));
        return true;
    }
    void Stop() override { Note(QStringLiteral("Stop")); }

    // An entry is the class name, a space and the call, such as "ConvertSessionExecuteController
    // Run". The tests compare these strings literally, so a change of the format breaks their
    // expected lists.
    void Note(const QString &what) { Log << FName + u' ' + what; }

private:
    QString FName;
};

// A package that records the form it is bound to.
class TFakePackage : public TPartUIPackage, public ITypedPart, public ISourceSetUIPackageRole
{
public:
    // The parts have fixed names, whatever the package itself is called, and log their own Bind
    // under those names. That is how "XmlSourceUIPackage" can turn up in the log for a set package
    // as well.
    TPartUIPackage *ChoicePart() const override { return &Part(FChoice, "FolderChoiceUIPackage"); }
    TPartUIPackage *SourcePart() const override { return &Part(FSource, "XmlSourceUIPackage"); }
    explicit TFakePackage(QString name) : FName(std::move(name)) {}
    void SetPartTypes(const TSessionWindowFactory &, const QString &, const QString &) override {}
    // The owner is the form of a fake page, whose object name is the page's role. Binding the
    // source package to the first page of a file wizard thus gives "XmlSourceUIPackage on Source".
    void Bind(QObject *owner) override { Log << FName + QStringLiteral(" on ") + owner->objectName(); }

private:
    // Makes the part on the first call and returns the same object afterwards. The package keeps
    // ownership, so the pointers given out by ChoicePart and SourcePart are valid only as long as
    // the package lives.
    static TFakePackage &Part(std::unique_ptr<TFakePackage> &part, const char *name)
    {
        if (!part)
            part = std::make_unique<TFakePackage>(QLatin1String(name));
        return *part;
    }
    QString FName;
    // Mutable because the const getters fill them on first use.
    mutable std::unique_ptr<TFakePackage> FChoice, FSource;
};

// One class plays the ordinary, run, summary and URL pages, so a test can cast any page of a
// wizard to it. What the wizard did to a page is read from the public fields or from the log.
class TFakePage : public IRunPage, public ISummaryPage, public IUrlPage
{
public:
    // The role is kept as the object name of the form, so Role() and the entries written by
    // TFakePackage::Bind draw on the same string.
    explicit TFakePage(QString role) { FForm.setObjectName(role); }
    QString Role() const { return FForm.objectName(); }
    QObject *Form() override { return &FForm; }
    void Show() override { Visible = true; }
    void Hide() override { Visible = false; }
    void BringToFront() override {}
    // Counts every attempt, also a refused one. A page with StaysOpen set refuses at once and
    // never calls OnClose; otherwise the handler may turn canClose to false and so keep the page.
    // With a stubborn run page, closing the summary gives Closed = 1, a page that is still visible
    // and a result of false.
    bool Close() override
    {
        ++Closed;
        bool canClose = !StaysOpen;
        if (canClose && OnClose)
            OnClose(*this, canClose);
        if (canClose)
            Visible = false;
        return canClose;
    }
    // Returns at once instead of running an event loop, so a test goes on straight after the
    // wizard opened a page. The entry shows which page got the modal loop.
    void ShowModal() override { Log << Role() + QStringLiteral(" modal"); }
    void ShowSteps(const QStringList &steps, int index) override
    {
        Steps = steps;
        Index = index;
    }
    void HideBackButton() override { BackHidden = true; }
    void ShowSummary(TConvertSession &) override { Log << Role() + QStringLiteral(" ShowSummary"); }
    void SetRunningState() override { Log << QStringLiteral("running"); }
    void SetFinishedState() override { Log << QStringLiteral("finished"); }
    // The page itself never holds the user back, so whether Next goes on depends on the
    // controllers' Validate.
    bool CheckNext() override { return true; }
    QString Url() const override { return FUrl; }
    QString SaveToFile() const override { return FSaveTo; }
    void SetUrl(const QString &url) override { FUrl = url; }
    void SetSaveToFile(const QString &file) override { FSaveTo = file; }

    bool Visible = false;
    bool BackHidden = false;
    // As a run page whose close query keeps it.
    bool StaysOpen = false;
    int Closed = 0;
    // Stays -1 until ShowSteps is called, which tells a page that never got its steps from one at
    // position 0.
    int Index = -1;
    QStringList Steps;

private:
    QObject FForm;
    QString FUrl, FSaveTo;
};

class TFakePageFactory : public IWizardPageFactory
{
public:
    // The real lookup is run for its exception only, and its result is dropped. A wizard that asks
    // for a pair such as "Xml" with "Dest" therefore fails here as well, although the fake page
    // could be made for any role.
    std::unique_ptr<IWizardPage> NewWizardDlg(const QString &itemType, const QString &role) override
    {
        if (CheckPairs)
            WizardPageClass(itemType, role); // raises for a pair without a page
        return std::make_unique<TFakePage>(role);
    }
    std::unique_ptr<IUrlPage> NewUrlPage(const QString &) override
    {
        return std::make_unique<TFakePage>(QStringLiteral("Url"));
    }
    // Off for a source type whose pages this product does not have.
    bool CheckPairs = true;
};

// The "Save Session" dialog: the user's answer is scripted.
class TFakeSaveDialog : public QObject, public ISessionSaveDialog
{
public:
    // Static because the dialog is created through the class registry, where a test can't reach
    // the object. The function gets the dialog's controller, may set the file name on it, and its
    // result becomes that of Execute: true for a confirmed dialog, false for a cancelled one.
    static inline std::function<bool(TSessionSaveController &)> Answer;
    TSessionSaveController &Controller() override { return FController; }
    bool Execute() override
    {
        Log << QStringLiteral("save dialog");
        // With no function set the dialog counts as cancelled.
        return Answer && Answer(FController);
    }

private:
    TSessionSaveController FController;
};

// Names without their unit; GetQualifiedClassName turns them into the names used for registration.
// A controller added here is registered, logged under this name and forgotten again without
// further code.
const char *const FakeControllers[] = {
    "1ItemSourceSetController", "NItemSourceSetController", "1ItemDestSetController",
    "NullItemMapController", "TableFieldMapController", "GridPreviewController",
    "ConvertRowsSelectController", "ConvertSessionExecuteController",
    "NItemConvertSessionExecuteController", "ConvertMiscController"};
const char *const FakePackages[] = {
    "XmlSourceUIPackage", "NItemSourceSetUIPackage", "TableDestUIPackage", "NullItemMapUIPackage",
    "FieldMapUIPackage", "GridPreviewUIPackage", "ConvertRowsSelectUIPackage",
    "ConvertExecuteUIPackage", "NItemConvertExecuteUIPackage", "ConvertMiscUIPackage"};

// Every name the fakes take; the real classes (other tests of this binary make them known)
// are forgotten while a wizard test runs.
QStringList FakeClassNames()
{
    // These two are not in the arrays because they are registered by separate calls in
    // KeepFakeClasses. A class registered there by hand has to be listed here too, or
    // ForgetFakeClasses leaves it behind for the tests that run later.
    QStringList names{ISessionSaveDialog::ClassName, QStringLiteral("UTableDestOptions.TTableDestOptions")};
    for (const char *name : FakeControllers)
        names << TConvertSessionObjectFactory::GetQualifiedClassName(QLatin1String(name));
    for (const char *name : FakePackages)
        names << TConvertSessionObjectFactory::GetQualifiedClassName(QLatin1String(name));
    return names;
}

// Removes whatever is registered under the names, real class or fake. It runs before the fakes are
// registered and again in TearDown, so no fake outlives its test.
void ForgetFakeClasses()
{
    for (const QString &name : FakeClassNames())
        TRttiUtil::ForgetClass(name);
}

void KeepFakeClasses()
{
    // Has to come first: a name that is already taken keeps its first class, so a real class made
    // known by another test would be used in place of the fake.
    ForgetFakeClasses();
    TRttiUtil::KeepComponentClass(ISessionSaveDialog::ClassName,
                                  [](QObject *) -> QObject * { return new TFakeSaveDialog; });
    // The creator captures the pointer by value. That is enough, since it points to a string
    // literal, which lives as long as the program, while the loop variable is gone when the
    // creator is called.
    for (const char *name : FakeControllers)
        TRttiUtil::KeepObjectClass(TConvertSessionObjectFactory::GetQualifiedClassName(QLatin1String(name)),
                                   [name]() -> std::unique_ptr<TObject> {
                                       return std::make_unique<TFakeController>(QLatin1String(name));
                                   });
    for (const char *name : FakePackages)
        TRttiUtil::KeepObjectClass(TConvertSessionObjectFactory::GetQualifiedClassName(QLatin1String(name)),
                                   [name]() -> std::unique_ptr<TObject> {
                                       return std::make_unique<TFakePackage>(QLatin1String(name));
                                   });
    TRttiUtil::KeepObjectClass(QStringLiteral("UTableDestOptions.TTableDestOptions"),
                               []() -> std::unique_ptr<TObject> {
                                   return TDestOptions::Create<TNoTableDestOptions>();
                               });
}

// Registers the fakes, builds the factories on top of them and offers helpers to make a wizard and
// look at its pages. The wizards are locals of the test bodies, so they are destroyed before
// TearDown and before the factories.
class ConvertWizardTest : public testing::Test
{
protected:
    void SetUp() override
    {
        KeepFakeClasses();
        FFactory = TConvertSessionObjectFactory::Create<TTolvaneSessionObjectFactory>();
        FWindowFactory = std::make_unique<TSessionWindowFactory>(*FFactory);
        // Drops anything logged while the factories were made, so a test that doesn't clear the
        // log itself sees what building its wizard did.
        Log.clear();
        // Static, so a value set by a test that ended early would otherwise make checks fail in
        // the next one.
        TFakeController::FailingCheck.clear();
    }
    void TearDown() override { ForgetFakeClasses(); }
    // The store type is set before the options are moved into the wizard because the list of pages
    // depends on it: "XmlToTable" gives four pages, and with the store "Url" a fifth comes in
    // front. The options belong to the wizard afterwards.
    template <class T> std::unique_ptr<T> NewWizard(const char *convertType, const char *store = "")
    {
        auto options = TConvertTypeOptions::CreateFromType(QLatin1String(convertType));
        options->SetSourceStoreType(QLatin1String(store));
        return TConvertWizard::Create<T>(FPages, *FWindowFactory, std::move(options));
    }
    // The index is not checked and must be below the number of pages. For a plain "XmlToTable"
    // wizard 0 is Source, 1 Dest, 2 Summary and 3 Convert; with a URL page in front each of them
    // moves up by one.
    static TFakePage &Page(const TConvertWizard &wizard, int index)
    {
        return dynamic_cast<TFakePage &>(*wizard.Pages()[index]);
    }
    static QStringList Roles(const TConvertWizard &wizard)
    {
        QStringList roles;
        for (const auto &page : wizard.Pages())
            roles << dynamic_cast<TFakePage &>(*page).Role();
        return roles;
    }

    // Made after the fakes: the first class made known under a name stays.
    std::unique_ptr<TTolvaneSessionObjectFactory> FFactory;
    std::unique_ptr<TSessionWindowFactory> FWindowFactory;
    TFakePageFactory FPages;
};

} // namespace

// Compares three kinds of session: one file, one file behind a URL, and a folder of files. The
// first page hides its Back button in the two single-item wizards but not in the folder wizard.
TEST_F(ConvertWizardTest, PagesAndStepsFollowTheSessionKind)
{
    const auto file = NewWizard<T1To1Wizard>("XmlToTable");
    const auto url = NewWizard<T1To1Wizard>("XmlToTable", "Url");
    const auto folder = NewWizard<TNTo1Wizard>("XmlSetToTable");
    const struct
    {
        const TConvertWizard *wizard;
        QStringList roles, steps;
        QList<bool> backHidden;
    } cases[] = {
        {file.get(),
         {"Source", "Dest", "Summary", "Convert"},
         {"Source=Open Source", "Target=Set Target", "Summary=Summary", "Convert=Convert Data"},
         {true, false, false, false}},
        {url.get(),
         {"Url", "Source", "Dest", "Summary", "Convert"},
         {"Url=Open Url", "Source=Config Source", "Target=Set Target", "Summary=Summary",
          "Convert=Convert Data"},
         {true, false, false, false, false}},
        {folder.get(),
         {"SourceSet", "SourceFirst", "Dest", "Summary", "Convert"},
         {"Open Source=Open Source Set", "Source Config=Config Source", "Target=Set Target",
          "Summary=Summary", "Convert=Convert Data"},
         {false, false, false, false, false}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.roles.join(u' ').toStdString());
        EXPECT_EQ(Roles(*c.wizard), c.roles);
        EXPECT_EQ(c.wizard->Steps(), c.steps);
        for (int i = 0; i < c.roles.size(); ++i) {
            // A page is given the full list of steps and its own position in it, so the steps must
            // match the pages one to one and in the same order.
            EXPECT_EQ(Page(*c.wizard, i).Index, i);
            EXPECT_EQ(Page(*c.wizard, i).Steps, c.steps);
            EXPECT_EQ(Page(*c.wizard, i).BackHidden, c.backHidden[i]);
        }
    }
    // A set of sources written to one table makes the destination multi-item; a single file
    // doesn't. The wizard has to set this while it is built, as the test takes no further step.
    EXPECT_TRUE(folder->Session().DestSetOptions().DestOptions().MultiItem);
    EXPECT_FALSE(file->Session().DestSetOptions().DestOptions().MultiItem);
}

// The bindings are made while the wizard is built. Filtering by " on " leaves out the other
// entries of that phase, and the list fixes both the page of each part and the order: two parts
// share Dest, and three share Summary.
TEST_F(ConvertWizardTest, EachPartIsBoundToThePageThatShowsIt)
{
    const auto file = NewWizard<T1To1Wizard>("XmlToTable");
    EXPECT_EQ(Log.filter(QStringLiteral(" on ")),
              (QStringList{"XmlSourceUIPackage on Source", "TableDestUIPackage on Dest",
                           "FieldMapUIPackage on Dest", "ConvertRowsSelectUIPackage on Summary",
                           "ConvertMiscUIPackage on Summary", "GridPreviewUIPackage on Summary",
                           "ConvertExecuteUIPackage on Convert"}));
}

TEST_F(ConvertWizardTest, BackShowsThePreviousPageAndCloseClosesAllOnce)
{
    const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
    TFakePage &dest = Page(*wizard, 1);
    dest.Show();
    // Calls the handler the way the page's Back button would, with the page itself as the sender.
    dest.OnBack(dest);
    EXPECT_TRUE(Page(*wizard, 0).Visible);
    EXPECT_FALSE(dest.Visible);

    // Closing one page makes its OnClose close the others. A count of 1 everywhere also proves
    // that the page that started it isn't closed a second time by the wizard.
    Page(*wizard, 2).Close(); // the summary page's close box
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(Page(*wizard, i).Closed, 1) << i;
}

// A run page that stays open (the session it offered to save fails a check) keeps the whole
// wizard, whichever page was closed: the first page, whose modal loop is the wizard's, is not
// closed before it.
TEST_F(ConvertWizardTest, ARunPageThatStaysOpenKeepsEveryPage)
{
    // The senders are the three pages before the run page, which sits at index 3.
    for (const int sender : {0, 1, 2}) {
        SCOPED_TRACE(sender);
        const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
        Page(*wizard, sender).Show();
        Page(*wizard, 3).StaysOpen = true;
        // The sender counts its own attempt and calls OnClose, the wizard asks the run page, and
        // its refusal comes back through canClose. The remaining pages must not have been touched
        // by then, hence their count of 0.
        EXPECT_FALSE(Page(*wizard, sender).Close());
        EXPECT_TRUE(Page(*wizard, sender).Visible);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(Page(*wizard, i).Closed, i == sender ? 1 : 0) << i;
        EXPECT_EQ(Page(*wizard, 3).Closed, 1);

        // Once it lets go, the next close closes every page.
        Page(*wizard, 3).StaysOpen = false;
        EXPECT_TRUE(Page(*wizard, sender).Close());
        for (int i = 0; i < 4; ++i)
            EXPECT_FALSE(Page(*wizard, i).Visible) << i;
    }
}

// Each case triggers one controller and lists which others hear of it, in order. The controller
// that changed isn't told about its own change, and a change of the preview reaches nobody.
TEST_F(ConvertWizardTest, ChangesFanOutInTheirOrder)
{
    const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
    TConvertSessionViewConfiguration &views = wizard->ViewConfiguration();
    const struct
    {
        TDataConvertController *source;
        QStringList calls;
    } cases[] = {
        {&views.SourceSetController(),
         {"1ItemDestSetController SourceSetChanged", "NullItemMapController SourceSetChanged",
          "TableFieldMapController SourceSetChanged", "GridPreviewController SourceSetChanged"}},
        {&views.DestSetController(),
         {"NullItemMapController DestSetChanged", "TableFieldMapController DestSetChanged"}},
        {&views.FieldMapController(), {"GridPreviewController FieldMapChanged"}},
        {&views.PreviewController(), {}},
    };
    for (const auto &c : cases) {
        // Needed in every round: the first time it drops the entries from building the wizard,
        // later those of the case before.
        Log.clear();
        c.source->NotifyChange(nullptr);
        EXPECT_EQ(Log, c.calls);
    }
}

TEST_F(ConvertWizardTest, DestNextStopsAtTheFirstFailingCheck)
{
    const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
    TFakePage &dest = Page(*wizard, 1);
    dest.Show();
    TFakeController::FailingCheck = QStringLiteral("1ItemDestSetController");
    Log.clear();
    dest.OnNext(dest);
    // Comparing the whole log shows that the checks after the failing one were not called and that
    // the summary was not filled.
    EXPECT_EQ(Log, QStringList{"1ItemDestSetController Validate"});
    EXPECT_TRUE(dest.Visible);

    // The same page must go on when the cause is gone, so a failed check may leave nothing behind
    // that blocks the next attempt.
    TFakeController::FailingCheck.clear();
    Log.clear();
    dest.OnNext(dest);
    EXPECT_FALSE(dest.Visible);
    EXPECT_TRUE(Page(*wizard, 2).Visible);
    EXPECT_TRUE(Log.contains(QStringLiteral("Summary ShowSummary")));
}

TEST_F(ConvertWizardTest, SummaryNextRunsBetweenTheRunningAndFinishedStates)
{
    const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
    TFakePage &summary = Page(*wizard, 2);
    Log.clear();
    summary.OnNext(summary);
    EXPECT_TRUE(Page(*wizard, 3).Visible);
    // Entries before "running" belong to the way into the run and are cut off. AfterRun has to
    // come after "finished", so the item map hears of the run when the page already shows its end.
    EXPECT_EQ(Log.mid(Log.indexOf(QStringLiteral("running"))),
              (QStringList{"running", "ConvertSessionExecuteController Run", "finished",
                           "NullItemMapController AfterRun"}));
}

TEST_F(ConvertWizardTest, ALoadedUrlSessionOpensAtTheUrlPagePrefilled)
{
    QTemporaryDir dir;
    // Settings go to a file in the temporary folder, so the test neither reads nor changes those
    // of the user who runs it.
    TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(dir.filePath(QStringLiteral("registry.ini"))));
    const QString file = dir.filePath(QStringLiteral("download.xif"));
    {
        // The block ends the first wizard before the file is loaded, so what the checks below find
        // must have come from the session file.
        const auto saved = NewWizard<T1To1Wizard>("XmlToTable", "Url");
        TSourceOptions &source = saved->Session().SourceSetOptions().SourceOptions();
        source.SetParam(QStringLiteral("Url"), QStringLiteral("http://example.org/rows.xml"));
        // The local file of the download is the source file of the session. It comes back as the
        // "save to" name on the URL page, next to the address from the "Url" parameter.
        dynamic_cast<TFileSourceOptions &>(source).SetSourceFile(dir.filePath(QStringLiteral("rows.xml")));
        saved->Session().SaveToFile(file);
    }
    // A wizard built without a URL page opens a session read from an address at its summary.
    for (const char *store : {"Url", "File"}) {
        SCOPED_TRACE(store);
        const auto wizard = NewWizard<T1To1Wizard>("XmlToTable", store);
        Log.clear();
        wizard->LoadSessionFile(file);
        // Without a URL page there is nothing to prefill, so the summary is filled and opened. The
        // trailing space in the filter picks out the summary page's own entries.
        if (QLatin1String(store) == QLatin1String("File")) {
            EXPECT_EQ(Log.filter(QStringLiteral("Summary ")),
                      (QStringList{"Summary ShowSummary", "Summary modal"}));
            TFakePage &summary = Page(*wizard, 2);
            summary.OnBack(summary); // Back on the summary leads to the destination page
            EXPECT_TRUE(Page(*wizard, 1).Visible);
            continue;
        }
        EXPECT_EQ(Log.filter(QStringLiteral(" modal")), QStringList{"Url modal"});
        EXPECT_FALSE(Log.contains(QStringLiteral("Summary ShowSummary")));
        const TFakePage &url = Page(*wizard, 0);
        EXPECT_EQ(url.Url(), QStringLiteral("http://example.org/rows.xml"));
        EXPECT_EQ(url.SaveToFile(), dir.filePath(QStringLiteral("rows.xml")));
    }
    // The store's file lies in the temporary folder, which is removed when the test returns, so
    // the store must not stay the default.
    TSettingsStore::SetDefault(nullptr);
}

// A session file that was moved or deleted (a recent entry, a typed name) is named as not
// found, and no page opens.
TEST_F(ConvertWizardTest, ASessionFileThatIsNotThereIsSaidSoAndNoPageOpens)
{
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.xin"));
    // The folder itself is the second input: the path exists but is no file, so a mere test for
    // existence would let it through.
    for (const QString &file : {missing, dir.path()}) {
        const auto wizard = NewWizard<TNTo1Wizard>("XmlSetToTable");
        // A new prompter per round starts with no messages, so the list must hold exactly the one
        // for this file.
        test::TScriptedPrompterScope prompter;
        Log.clear();
        wizard->LoadSessionFile(file);
        EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("Session file \"%1\" not found.").arg(file)});
        EXPECT_EQ(Log.filter(QStringLiteral(" modal")), QStringList());
        // The session must not take over the name of a file it couldn't load.
        EXPECT_TRUE(wizard->Session().FileName().isEmpty());
    }
}

// Plays the close query of the run page for each combination of session state, answer and dialog
// result. The question comes only for a session that differs from its file; after Yes the checks
// run, then the save dialog, then the write, and a stop at any of these keeps the page open.
TEST_F(ConvertWizardTest, ClosingTheRunPageAsksOnlyForAChangedSessionAndStaysUnlessItWasSavedOrLetGo)
{
    QTemporaryDir dir;
    TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(dir.filePath(QStringLiteral("registry.ini"))));
    const QString rows = dir.filePath(QStringLiteral("rows.xml"));
    {
        // The block closes the file, so its content is on disk before a session reads it.
        QFile xml(rows);
        ASSERT_TRUE(xml.open(QIODevice::WriteOnly));
        xml.write("<rows><row><a>1</a></row></rows>");
    }
    enum TState { Blank, Unchanged, Changed };
    enum TDialog { Cancel, Save, Unwritable };
    // The answer is queued even in rows where no question is expected; the asked column then makes
    // sure that it was not used. The said column holds a part of the message that follows the
    // question, and an empty one means that nothing more is said.
    const struct
    {
        const char *name;
        TState state;
        int answer;           // to the question
        TDialog inDialog;     // what the user does in the save dialog
        const char *failing;  // a page check that fails
        const char *table;
        bool closes;
        bool asked, dialog, saved;
        const char *said;     // after the question
        // Rows that leave this out get Returns. The enum has no name, so the rows that need
        // another value reach it through the type of the member.
        enum { Returns, Raises, Aborts } check = Returns; // what the failing check does
    } cases[] = {
        {"blank", Blank, mrYes, Save, "", "ORDERS", true, false, false, false, ""},
        {"unchanged", Unchanged, mrYes, Save, "", "ORDERS", true, false, false, false, ""},
        {"no", Changed, mrNo, Save, "", "ORDERS", true, true, false, false, ""},
        {"yes then cancel", Changed, mrYes, Cancel, "", "ORDERS", false, true, true, false, ""},
        {"yes then save", Changed, mrYes, Save, "", "ORDERS", true, true, true, true, ""},
        {"a check fails", Changed, mrYes, Save, "1ItemDestSetController", "ORDERS", false, true,
         false, false, ""},
        {"the write fails", Changed, mrYes, Unwritable, "", "ORDERS", false, true, true, false,
         "rows.xml"},
        // A check that raises keeps the page as one that fails does; a cancel says nothing.
        {"a check raises", Changed, mrYes, Save, "1ItemDestSetController", "ORDERS", false, true,
         false, false, "gone.xml", decltype(cases[0].check)::Raises},
        {"a check is cancelled", Changed, mrYes, Save, "1ItemDestSetController", "ORDERS", false,
         true, false, false, "", decltype(cases[0].check)::Aborts},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TNoTableDestOptions::DestName = QLatin1String(c.table);
        const auto wizard = NewWizard<T1To1Wizard>("XmlToTable");
        TSessionManager manager;
        wizard->ViewConfiguration().SaveLoadAgent().Manager = &manager;
        // The file names contain the name of the case, so a file left by one round can't pass for
        // the result of another.
        const QString file = dir.filePath(QLatin1String(c.name) + QStringLiteral(".xif"));
        // A saved session is read back to compare: its source file must be there.
        dynamic_cast<TFileSourceOptions &>(wizard->Session().SourceSetOptions().SourceOptions())
            .SetSourceFile(rows);
        // A blank session is never written, so it has no file to be compared with and closes
        // without a question.
        if (c.state != Blank)
            wizard->Session().SaveToFile(file);
        // Changed after the save, so the session in memory differs from its file by this one
        // value. Doing it before the save would make this the unchanged case.
        if (c.state == Changed)
            wizard->Session().RowsSelectOptions().SkipRows = 3;

        const QString saveAs = dir.filePath(QLatin1String(c.name) + QStringLiteral(" saved.xif"));
        TFakeSaveDialog::Answer = [&](TSessionSaveController &controller) {
            // The path goes through rows.xml, which is a regular file and not a folder, so the
            // session can't be created there. btnSaveClick is passed over so that the failure
            // happens in the write and not in the dialog, and the message is expected to contain
            // "rows.xml".
            if (c.inDialog == Unwritable) {
                // A folder that went away after the dialog checked it.
                controller.FileName = rows + QStringLiteral("/session.xif");
                return true;
            }
            controller.FileName = saveAs;
            // For Cancel the left side is false, so btnSaveClick isn't called and the dialog
            // reports that nothing was chosen.
            return c.inDialog == Save && controller.btnSaveClick();
        };
        test::TScriptedPrompterScope prompter;
        prompter->Answers.push_back(c.answer);
        // A raising row sets both names to the same controller, and Validate then throws before it
        // looks at FailingCheck. For a row with Returns, RaisingCheck is emptied and the check
        // merely returns false.
        TFakeController::FailingCheck = QLatin1String(c.failing);
        TFakeController::RaisingCheck = c.check == c.Returns ? QString() : QLatin1String(c.failing);
        TFakeController::RaisesAbort = c.check == c.Aborts;
        Log.clear();
        // Starts as the opposite of the expected result, so the test passes only if the handler
        // really sets the value.
        bool canClose = !c.closes;
        wizard->ConvertPage().OnCloseQuery(wizard->ConvertPage(), canClose);
        EXPECT_EQ(canClose, c.closes);
        // The question and the later message count one each: "the write fails" expects 2, "no"
        // expects 1 and "blank" expects 0. A wrong count ends the test here, before the messages
        // are looked at by position.
        ASSERT_EQ(prompter->Messages.size(), (c.asked ? 1 : 0) + (*c.said ? 1 : 0))
            << prompter->Messages.join(u'|').toStdString();
        if (c.asked) {
            EXPECT_EQ(prompter->Messages.value(0), QStringLiteral("Save changed session now?\r\n") + file);
            EXPECT_EQ(prompter->Buttons.value(0), mbYes | mbNo);
        }
        if (*c.said) {
            EXPECT_TRUE(prompter->Messages.value(1).contains(QLatin1String(c.said)))
                << prompter->Messages.value(1).toStdString();
        }
        // Tells a page kept by a failed check, where the dialog never came up, from one kept by a
        // cancelled dialog or a failed write.
        EXPECT_EQ(Log.contains(QStringLiteral("save dialog")), c.dialog);
        EXPECT_EQ(QFileInfo::exists(saveAs), c.saved);
    }
    // These settings are static and would carry over into the tests that follow.
    TNoTableDestOptions::DestName = QStringLiteral("ORDERS");
    TFakeController::FailingCheck.clear();
    TFakeController::RaisingCheck.clear();
    TSettingsStore::SetDefault(nullptr);
}

TEST_F(ConvertWizardTest, ASetOfItemsThatAreNoFilesHasNoFirstFilePage)
{
    // A set type of database items, made of this product's classes for the test.
    const struct
    {
        const char *category, *className;
    } classes[] = {{"SourceOptions", "XmlSourceOptions"},
                   {"SourceSetChoiceOptions", "FolderChoiceOptions"},
                   {"SourceSetChoiceUIPackage", "FolderChoiceUIPackage"},
                   {"SourceSetChoiceController", "FolderChoiceController"}};
    // Registers the existing XML and folder classes under the source type "Table". That gives the
    // wizard a set whose items are not files, without new classes.
    for (const auto &c : classes)
        FFactory->RegisterSourceTypeClass(QStringLiteral("Table"), QLatin1String(c.category),
                                          QLatin1String(c.className));
    FPages.CheckPairs = false;
    const auto wizard = NewWizard<TNTo1Wizard>("TableSetToTable");
    // Compared with "XmlSetToTable", the SourceFirst page is missing, and the "Source Config" step
    // goes with it. The destination page therefore moves from position 2 to 1.
    EXPECT_EQ(Roles(*wizard), (QStringList{"SourceSet", "Dest", "Summary", "Convert"}));
    EXPECT_EQ(wizard->Steps(), (QStringList{"Open Source=Open Source Set", "Target=Set Target",
                                            "Summary=Summary", "Convert=Convert Data"}));
    // The source package still exists as a part, but with no page to show it, it must not be bound
    // to any form.
    EXPECT_EQ(Log.filter(QStringLiteral("XmlSourceUIPackage on")), QStringList());
    EXPECT_EQ(Page(*wizard, 1).Index, 1);
}

// Needs no wizard and no fakes, as the lookup depends on the item type and the role alone. Both
// count: "Summary" gives a different form for "Table" than for "Xml", while two different pairs
// share the XML form.
TEST(WizardPageClass, RolesGiveTheirFormsAndOtherPairsRaise)
{
    const struct
    {
        const char *itemType, *role, *className;
    } cases[] = {{"Xml", "Source", "UOpenXmlDlg.TOpenXmlDlg"},
                 {"XmlSet", "SourceFirst", "UOpenXmlDlg.TOpenXmlDlg"},
                 {"XmlSet", "SourceSet", "UOpenFolderDlg.TOpenFolderDlg"},
                 {"Table", "Dest", "USetTableDlg.TSetTableDlg"},
                 {"Table", "Summary", "UPreviewSummaryDlg.TPreviewSummaryDlg"},
                 {"Xml", "Summary", "USimpleSummaryDlg.TSimpleSummaryDlg"},
                 {"Table", "Convert", "UOutputDlg.TOutputDlg"},
                 {"XmlSet", "Convert", "UOutputAllDlg.TOutputAllDlg"}};
    for (const auto &c : cases)
        EXPECT_EQ(WizardPageClass(QLatin1String(c.itemType), QLatin1String(c.role)).ClassName,
                  QLatin1String(c.className));
    EXPECT_EQ(WizardPageClass(QStringLiteral("XmlSet"), QStringLiteral("SourceSet")).FilterList,
              QStringLiteral("*.xml;*.*"));
    // Both halves of the pair are known, but not together: "Xml" is a source here and has no
    // destination page. FAIL ends the test if nothing is raised, and the message must name the
    // item type first and the role second.
    try {
        WizardPageClass(QStringLiteral("Xml"), QStringLiteral("Dest"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Error ItemType/DlgType: Xml/Dest"));
    }
}
