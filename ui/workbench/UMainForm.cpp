/*
 * Builds the main window, routes its commands and runs the event loop around it. Each command is
 * one QAction, found by object name and shared by tool bar, menus and tree menu, so enabling or
 * disabling it once shows everywhere. Logon and logoff go through FFacade, and their outcome
 * drives the command states, the object tree and the caption. Query windows, the log and the task
 * list are opened through FFormManager, while imports run as modal wizards through RunWizard. The
 * installed hooks let lower layers reach the dialogs here, and RunMainForm sets up what the window
 * needs before creating it.
 */
#include "ui/workbench/UMainForm.h"

#include "core/app/UBatchFileCreator.h"
#include "platform/UGuard.h"
#include "ui/workbench/pages/UPageClasses.h"
#include "ui/workbench/run/data/URunController.h"
#include "core/app/UTolvane.h"
#include "core/app/UWebSite.h"
#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/model/UConvertTypeOptions.h"
#include "platform/UFolders.h"
#include "ui/base/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "ui/base/UScreenFit.h"
#include "ui/widgets/data/USuUnitVersioning.h"
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxHighlighters.h"
#include "ui/scheduler/TaskListClasses.h"
#include "ui/widgets/UOpenDialog.h"
#include "ui/workbench/logon/UDB2LogonForm.h"
#include "ui/workbench/report/UExceptionReportDlg.h"
#include "ui/workbench/report/UNotifyUpdateDlg.h"
#include "ui/workbench/shell/UDBFacade.h"
#include "ui/workbench/shell/UDBInfoDlg.h"
#include "ui/workbench/shell/UDBObjectTree.h"
#include "ui/workbench/shell/UDialogFactory.h"
#include "ui/workbench/shell/UHelpPages.h"
#include "ui/workbench/shell/ULoadOptionDlg.h"
#include "ui/workbench/shell/UDBConvertFormManager.h"
#include "ui/workbench/shell/UMDIArrangement.h"
#include "ui/workbench/shell/UMDIPagerRules.h"
#include "ui/workbench/shell/UMainFormRules.h"
#include "ui/workbench/shell/USelectSourceFileTypeDlg.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"

#include <QAction>
#include <QCloseEvent>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QProxyStyle>
#include <QScreen>
#include <QSplitter>
#include <QStyle>
#include <QTabBar>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QVBoxLayout>

#include <cstdio>

namespace tolvane {

namespace {

// The style's own icon is used when the desktop's icon theme has none of that name, so a button is
// not left blank. It asks the application's style, so a QApplication must exist by then.
QIcon Icon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName),
                            QApplication::style()->standardIcon(fallback));
}

// The main menu's keyboard walks every item, disabled ones too, as the desktop's menus do: a
// menu that opens on a disabled item (Database before a logon, or while logged on) then still
// puts the next item under the first Down, not the one after it.
class TMainMenuKeyStyle : public QProxyStyle
{
public:
    // QWidget::setStyle does not take ownership of a style, so the parent given here is what frees
    // it. With no base style passed, the proxy forwards to the application's style.
    explicit TMainMenuKeyStyle(QObject *parent) { setParent(parent); }
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        // Only this one hint is answered here; every other hint goes on to the base style, so the
        // menus otherwise look and behave as usual.
        if (hint == SH_Menu_AllowActiveAndDisabled)
            return 1;
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

// Used when the constructor is given no facade. The facade works on the factory of the
// application's target database, taken at the moment the window is made.
std::unique_ptr<IDBFacade> TargetFacade()
{
    auto facade = std::make_unique<TDBFacade>();
    facade->SetFactory(TDBConvertApp::GetDBConvertApp().TargetDBFactory());
    return facade;
}

} // namespace

// The order of the steps matters. CreateClient puts actions into the tree's menu, so the actions
// come first; FFormManager needs the MDI area and tab strip that CreateClient makes; the Window
// menu's commands use the MDI area as their context. UpdateWindowActions asks FFormManager for its
// form count, so it runs after both. FFacade is filled in the initialiser list, either way with an
// object.
TMainForm::TMainForm(std::unique_ptr<IDBFacade> facade, QWidget *parent)
    : QMainWindow(parent), FFacade(facade ? std::move(facade) : TargetFacade())
{
    // The logon form is made by its class name; this keeps the class in the program.
    TDB2LogonForm::KeepClass();
    FDialogFactory = std::make_unique<TDialogFactory>(*this, this);
    CreateActions();
    CreateClient();
    FFormManager = std::make_unique<TDBConvertFormManager>(*FMdiArea, *FPages);
    CreateToolBar();
    CreateMenus();
    FDBObjectView.OnViewTableData = [this] { actViewTableDataExecute(); };
    // Tables made or dropped in an SQL window show in the tree at once.
    FFormManager->OnCatalogChanged = [this] { FDBObjectView.Refresh(); };
    // The object tree's controller works on tvDB, lblSchema, cbbSchema and pmTree; the binding
    // belongs to the window, which frees it with its children.
    new TDBObjectTree(FDBObjectView, *FTree, *FSchemaLabel, *FSchema, *FTreeMenu, this);
    FOpenDialog = new TOpenDialog(this);
    FOpenDialog->setObjectName(u"dlgOpenForm"_qs);
    // Made once and reused; no owner, so it is centred on the screen.
    FConvertTypeDlg = std::make_unique<TSelectSourceFileTypeDlg>();
    // The commands start in the logged-off state; a successful logon enables the others through
    // EnableDBActions.
    UpdateActions(false);
    UpdateWindowActions();
    setWindowTitle(TMainFormRules::LoggedOnCaption());
    resize(952, 666);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Members are destroyed before QMainWindow deletes its child widgets. Without this body
// FFormManager would be gone while child windows were still open.
TMainForm::~TMainForm()
{
    // The children go before the manager that keeps their tabs.
    FMdiArea->closeAllSubWindows();
}

// Reads the state that UpdateActions last set. The name must be one that CreateActions has made,
// since the lookup's result is used without a test.
bool TMainForm::CommandEnabled(const QString &name) const
{
    return Action(name)->isEnabled();
}

// The object name is the key that Action() searches by, and the window as parent is what makes the
// action a direct child it can find. Without a hint Qt derives the tool tip from the caption.
QAction *TMainForm::MakeAction(const QString &name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    return action;
}

// Searches the window's own children only, so an equally named object inside a child window is not
// returned. The type counts too: "btnTaskList" names both an action and its tool button, and only
// the action matches. An unknown name gives null.
QAction *TMainForm::Action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

// Holds the items that CreateMenus adds through its fill helper; the Window menu's commands are
// not among them. An unknown name gives null.
QAction *TMainForm::MenuItem(const QString &name) const
{
    return FMenuItems.value(name);
}

void TMainForm::CreateActions()
{
    // The table's actions must exist before the bind calls below, which look them up by name; a
    // name missing from the table would leave its handler unconnected.
    for (const TMainAction &row : TMainFormRules::Actions()) {
        MakeAction(QLatin1String(row.Name), QLatin1String(row.Caption), QLatin1String(row.Hint));
    }
    // Runs the handler inside Guarded. The window is the connection's context, so the connection
    // ends with it. The handler pointer is captured by value because the lambda outlives this
    // call.
    const auto bind = [this](const char *name, void (TMainForm::*handler)()) {
        connect(Action(QLatin1String(name)), &QAction::triggered, this,
                [this, handler] { Guarded([&] { (this->*handler)(); }); });
    };
    bind("actLogon", &TMainForm::actLogonExecute);
    bind("actLogoff", &TMainForm::actLogoffExecute);
    bind("actQuery", &TMainForm::actQueryExecute);
    bind("actOpenSql", &TMainForm::actOpenSqlExecute);
    bind("act1To1", &TMainForm::act1To1Execute);
    bind("actNTo1", &TMainForm::actNTo1Execute);
    bind("actOpen1To1Session", &TMainForm::actOpen1To1SessionExecute);
    bind("actOpenNTo1Session", &TMainForm::actOpenNTo1SessionExecute);
    bind("actCreateBatchFile", &TMainForm::actCreateBatchFileExecute);
    bind("actExit", &TMainForm::actExitExecute);
    bind("actViewTableData", &TMainForm::actViewTableDataExecute);
    bind("btnTaskList", &TMainForm::btnTaskListClick);
    bind("DatabaseInformation1", &TMainForm::DatabaseInformation1Click);
    bind("ScheduledTasks1", &TMainForm::ScheduledTasks1Click);
    bind("ShowLog1", &TMainForm::ShowLog1Click);
    bind("Home1", &TMainForm::Home1Click);
    bind("SupportEmail1", &TMainForm::SupportEmail1Click);
    connect(MakeAction(u"mniSettings"_qs, u"Settings"_qs), &QAction::triggered, this,
            &TMainForm::mniSettingsClick);
    connect(MakeAction(u"Content1"_qs, u"Content"_qs), &QAction::triggered, this,
            &TMainForm::Content1Click);
    connect(MakeAction(u"OpenExceptionFile1"_qs, u"Open Exception File"_qs), &QAction::triggered,
            this, &TMainForm::OpenExceptionFile1Click);
    QAction *check = MakeAction(u"mniCheckUpdate1"_qs, TNotifyUpdateDlg::MenuText());
    // The state is settled once, when the window is made, and does not depend on the logon.
    check->setEnabled(TNotifyUpdateDlg::CanCheck());
    connect(check, &QAction::triggered, this, &TMainForm::mniCheckUpdate1Click);
    connect(MakeAction(u"About1"_qs, u"About Tolvane2"_qs), &QAction::triggered, this,
            &TMainForm::About1Click);

    Action(u"actLogon"_qs)->setIcon(Icon("network-connect", QStyle::SP_DialogYesButton));
    Action(u"actLogoff"_qs)->setIcon(Icon("network-disconnect", QStyle::SP_DialogNoButton));
    Action(u"actQuery"_qs)->setIcon(Icon("document-new", QStyle::SP_FileIcon));
    Action(u"btnTaskList"_qs)->setIcon(Icon("view-list-details", QStyle::SP_FileDialogListView));
}

// Needs the actions to exist, as the tree's menu shows two of them. It only creates and lays out
// the widgets; the tree's controller and the form manager are attached to them afterwards by the
// constructor.
void TMainForm::CreateClient()
{
    auto *splitter = new QSplitter(Qt::Horizontal, this);
    splitter->setObjectName(u"splBg"_qs);
    splitter->setChildrenCollapsible(false);

    FBg = new QWidget(splitter);
    FBg->setObjectName(u"pnlBg"_qs);
    auto *bgLayout = new QVBoxLayout(FBg);
    bgLayout->setContentsMargins(0, 0, 0, 0);
    bgLayout->setSpacing(2);
    auto *schemaPanel = new QWidget(FBg);
    schemaPanel->setObjectName(u"pnlSchema"_qs);
    auto *schemaLayout = new QHBoxLayout(schemaPanel);
    schemaLayout->setContentsMargins(4, 2, 2, 2);
    FSchemaLabel = new QLabel(u"Schema"_qs, schemaPanel);
    FSchemaLabel->setObjectName(u"lblSchema"_qs);
    FSchema = new QComboBox(schemaPanel);
    FSchema->setObjectName(u"cbbSchema"_qs);
    FSchema->setAccessibleName(u"Schema"_qs);
    FSchema->setEnabled(false);
    FSchemaLabel->setBuddy(FSchema);
    schemaLayout->addWidget(FSchemaLabel);
    schemaLayout->addWidget(FSchema, 1);
    bgLayout->addWidget(schemaPanel);
    // The database object tree; its controller fills it at logon and clears it at logoff.
    FTree = new QTreeView(FBg);
    FTree->setObjectName(u"tvDB"_qs);
    FTree->setAccessibleName(u"Database objects"_qs);
    FTree->setHeaderHidden(true);
    FTree->setIndentation(19);
    bgLayout->addWidget(FTree, 1);
    FTreeMenu = new QMenu(this);
    FTreeMenu->setObjectName(u"pmTree"_qs);
    // These are the same actions the File menu shows, so the tree's menu is greyed out with them
    // when logged off.
    FTreeMenu->addAction(Action(u"act1To1"_qs));
    FTreeMenu->addAction(Action(u"actNTo1"_qs));

    auto *right = new QWidget(splitter);
    right->setObjectName(u"pnlClient"_qs);
    auto *rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(0);
    FPages = new QTabBar(right);
    FPages->setObjectName(u"pgcChild"_qs);
    FPages->setAccessibleName(u"Open windows"_qs);
    FPages->setExpanding(false);
    FPages->setDocumentMode(true);
    // There are no child windows yet, so an empty strip would only take up room above the MDI
    // area.
    FPages->hide();
    rightLayout->addWidget(FPages);
    FMdiArea = new QMdiArea(right);
    FMdiArea->setObjectName(u"mdiClient"_qs);
    FMdiArea->setAccessibleName(u"Windows"_qs);
    rightLayout->addWidget(FMdiArea, 1);

    // Adding the widgets explicitly fixes their order: index 0 is the tree's side, index 1 the
    // client side. The stretch factor below relies on it, giving extra width to the child windows
    // while the tree keeps its own.
    splitter->addWidget(FBg);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    // The sizes add up to the width of 952 that the constructor gives the window: 233 for the tree
    // and 719 for the client side. Change the two places together.
    splitter->setSizes({233, 952 - 233});
    setCentralWidget(splitter);
}

void TMainForm::CreateToolBar()
{
    QToolBar *bar = addToolBar(u"Main"_qs);
    bar->setObjectName(u"tlbMain"_qs);
    bar->setMovable(false);
    // The bar makes the button itself when the action is added, so its widget can be fetched and
    // named only after that.
    const auto button = [bar, this](const QString &name, const QString &command) {
        bar->addAction(Action(command));
        bar->widgetForAction(Action(command))->setObjectName(name);
    };
    button(u"btnLogon"_qs, u"actLogon"_qs);
    button(u"btnLogoff"_qs, u"actLogoff"_qs);

    FImportMenu = new QMenu(this);
    FImportMenu->setObjectName(u"pmImport"_qs);
    FImportMenu->addAction(Action(u"act1To1"_qs));
    FImportMenu->addAction(Action(u"actNTo1"_qs));
    FSessionMenu = new QMenu(this);
    FSessionMenu->setObjectName(u"pmSession"_qs);
    FSessionMenu->addAction(Action(u"actOpen1To1Session"_qs));
    FSessionMenu->addAction(Action(u"actOpenNTo1Session"_qs));
    // The drop-down buttons only open their menus.
    const auto dropDown = [bar](const QString &name, const QString &hint, QMenu *menu,
                                const QIcon &icon) {
        auto *button = new QToolButton(bar);
        button->setObjectName(name);
        button->setToolTip(hint);
        // The button shows only an icon, so the hint also serves as the name that assistive tools
        // read out.
        button->setAccessibleName(hint);
        button->setIcon(icon);
        button->setMenu(menu);
        button->setPopupMode(QToolButton::InstantPopup);
        // Like the tool bar's other buttons, out of the tab chain: the menus reach every command.
        button->setFocusPolicy(Qt::NoFocus);
        bar->addWidget(button);
    };
    dropDown(u"btnImport"_qs, u"Import 1 File To 1 Table"_qs, FImportMenu,
             Icon("document-import", QStyle::SP_ArrowDown));
    button(u"btnQuery"_qs, u"actQuery"_qs);
    dropDown(u"btnOpenSession"_qs, u"Open 1 To 1 Session"_qs, FSessionMenu,
             Icon("document-open", QStyle::SP_DialogOpenButton));
    button(u"btnTaskList"_qs, u"btnTaskList"_qs);
}

void TMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(u"mmMain"_qs);
    // Each menu item by its name and the command it shows (a separator has neither).
    struct TItem
    {
        const char *Name;
        const char *Command;
    };
    // Puts the shared action into the menu and records it under the item's own name. For
    // {"Logon1", "actLogon"} the menu shows actLogon, and MenuItem("Logon1") returns that same
    // action. Each command must already have been made by CreateActions.
    const auto fill = [this](QMenu *menu, std::initializer_list<TItem> items) {
        for (const TItem &item : items) {
            if (!*item.Name) {
                menu->addSeparator();
                continue;
            }
            QAction *command = Action(QLatin1String(item.Command));
            menu->addAction(command);
            FMenuItems.insert(QLatin1String(item.Name), command);
        }
    };
    fill(bar->addMenu(u"&File"_qs),
         {{"Import1", "act1To1"}, {"ImportNFilesTo1Table1", "actNTo1"}, {"Query1", "actQuery"},
          {"mniOpenSql", "actOpenSql"}, {"mniOpenXlsLoad", "actOpen1To1Session"},
          {"Open1To1Session1", "actOpenNTo1Session"}, {"Exit1", "actExit"}});
    fill(bar->addMenu(u"&Database"_qs),
         {{"Logon1", "actLogon"}, {"Logoff1", "actLogoff"},
          {"DatabaseInformation1", "DatabaseInformation1"}});
    fill(bar->addMenu(u"&Tools"_qs),
         {{"mniCreateBatchFile", "actCreateBatchFile"}, {"ScheduledTasks1", "ScheduledTasks1"}});
    fill(bar->addMenu(u"&Options"_qs), {{"mniSettings", "mniSettings"}});

    FWindowMenu = bar->addMenu(u"&Window"_qs);
    // Takes either a lambda or a QMdiArea member function. The list it builds has two uses:
    // UpdateWindowActions switches these commands on and off together, and FillWindowMenu
    // recognises by it which entries to keep.
    const auto windowAction = [this](const QString &caption, auto slot) {
        QAction *action = FWindowMenu->addAction(caption, FMdiArea, slot);
        FWindowActions << action;
    };
    windowAction(u"&Arrange"_qs, [this] { MDIArrangeIcons(*FMdiArea); });
    windowAction(u"&Cascade"_qs, &QMdiArea::cascadeSubWindows);
    windowAction(u"C&lose"_qs, &QMdiArea::closeActiveSubWindow);
    windowAction(u"&Minimize All"_qs, [this] { FFormManager->Pager().MinimizeAll(); });
    windowAction(u"Tile &Horizontally"_qs, [this] { MDITile(*FMdiArea, Qt::Vertical); });
    windowAction(u"&Tile Vertically"_qs, [this] { MDITile(*FMdiArea, Qt::Horizontal); });
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);

    fill(bar->addMenu(u"&Help"_qs),
         {{"Content1", "Content1"}, {"", ""}, {"ShowLog1", "ShowLog1"},
          {"OpenExceptionFile1", "OpenExceptionFile1"}, {"", ""}, {"Home1", "Home1"},
          {"SupportEmail1", "SupportEmail1"}, {"", ""}, {"mniCheckUpdate1", "mniCheckUpdate1"},
          {"About1", "About1"}});
    // Made after the menus, so freed after them.
    auto *keyStyle = new TMainMenuKeyStyle(bar);
    // A style set on a widget is not passed on to its children, so each menu gets it separately.
    // Every entry of the bar was made by addMenu and therefore has a menu. The tool bar's and the
    // tree's menus are not touched.
    for (QAction *menu : bar->actions())
        menu->menu()->setStyle(keyStyle);
}

// Rebuilds the changing part of the menu each time it is about to show. With two open children it
// ends up with the six fixed commands, a separator and two window items, nine entries in all; with
// none, just the six.
void TMainForm::FillWindowMenu()
{
    UpdateWindowActions();
    // The fixed commands first, then one checkable item per child window.
    const QList<QAction *> items = FWindowMenu->actions();
    // The loop walks a copy of the action list, so removing entries on the way is harmless. The
    // separator of the previous opening is not in FWindowActions either and goes with the old
    // window items; otherwise one more would pile up at every opening.
    for (QAction *item : items) {
        if (!FWindowActions.contains(item)) {
            FWindowMenu->removeAction(item);
            item->deleteLater();
        }
    }
    // The strip's tabs are the open children (a closed one may still await deletion).
    const TMDIPager &pager = FFormManager->Pager();
    if (pager.PageCount() > 0)
        FWindowMenu->addSeparator();
    for (int i = 0; i < pager.PageCount(); ++i) {
        TMDIChild *child = pager.ChildOfPage(i);
        QAction *item = FWindowMenu->addAction(CaptionText(child->windowTitle()));
        item->setCheckable(true);
        // The check mark shows which child was active when the menu opened. Choosing an item
        // activates its child, and the mark is worked out afresh at the next opening.
        item->setChecked(child == FMdiArea->activeSubWindow());
        connect(item, &QAction::triggered, FMdiArea,
                [area = FMdiArea, child] { area->setActiveSubWindow(child); });
    }
}

// Called at construction and whenever the Window menu is about to open, not when a child opens or
// closes. The states are therefore current while the menu is on screen, but may lag behind between
// openings.
void TMainForm::UpdateWindowActions()
{
    const bool any = FFormManager->FormCount() > 0;
    for (QAction *action : FWindowActions)
        action->setEnabled(any);
}

// Goes through the same table that CreateActions made the actions from, so every row has its
// action. A new command placed in the table follows the logon state without further code here.
void TMainForm::UpdateActions(bool connected)
{
    for (const TMainAction &row : TMainFormRules::Actions()) {
        const QString name = QLatin1String(row.Name);
        Action(name)->setEnabled(TMainFormRules::Enabled(name, connected));
    }
}

// Triggering the action runs the logon handler before trigger() returns, so the second test
// already sees its result. If the user gives up the logon, the start-task dialog is not shown.
void TMainForm::FormShow()
{
    if (!FFacade->IsConnected())
        Action(u"actLogon"_qs)->trigger();
    if (FFacade->IsConnected())
        FDialogFactory->ShowStartTaskOnce();
}

// A true result means the user has already been told, so callers simply stop. Logon, logoff and
// closing the window all ask this before anything else.
bool TMainForm::RefusedWhileRunning() const
{
    if (!TRunController::RunInProgress())
        return false;
    Prompter().MessageDlg(TRunController::InProgressText(), mtInformation, mbOK);
    return true;
}

void TMainForm::actLogonExecute()
{
    if (RefusedWhileRunning())
        return;
    // The state is noted beforehand because a failed logon alone does not tell what happened. If
    // the window was logged off before, nothing has changed; if it was connected and no longer is,
    // it must be shown as logged off.
    const bool wasConnected = FFacade->IsConnected();
    if (!FFacade->Logon()) {
        // The logon closed the open connection first.
        if (wasConnected && !FFacade->IsConnected())
            ShowLoggedOff();
        return;
    }
    EnableDBActions();
    // The tree is bound to the factory of the new connection, which the facade offers only after a
    // successful logon; without a factory the tree is left as it is.
    if (TDBObjectFactory *factory = FFacade->Factory())
        FDBObjectView.Bind(*factory);
    setWindowTitle(TMainFormRules::LoggedOnCaption());
}

void TMainForm::actLogoffExecute()
{
    // The scripts are asked about before the connection goes: a script the user keeps keeps its
    // window and the connection it runs on.
    if (RefusedWhileRunning() || !FFormManager->MayDiscardScripts() || !FFacade->Logoff())
        return;
    ShowLoggedOff();
}

// Shared by a successful logoff and by a logon that failed after closing the earlier connection.
// It does not ask about changed scripts; actLogoffExecute does that beforehand.
void TMainForm::ShowLoggedOff()
{
    DisableDBActions();
    FDBObjectView.Clear();
    // The caption last: a maximised child puts back the caption it found when it closes.
    FFormManager->CloseAll();
    setWindowTitle(TMainFormRules::LoggedOffCaption());
}

void TMainForm::actQueryExecute()
{
    FFormManager->NewQuery();
}

// The one dialog serves every kind of file, so the extension and filter are set afresh on each
// call and nothing carries over from the last one. Callers take an empty result as a cancel and do
// nothing.
QString TMainForm::PickFile(const QString &defaultExt, const QString &filter)
{
    FOpenDialog->DefaultExt = defaultExt;
    FOpenDialog->Filter = filter;
    return FOpenDialog->Execute(this) ? FOpenDialog->FileName : QString();
}

void TMainForm::actOpenSqlExecute()
{
    if (const QString file = PickFile(u"sql"_qs, u"Sql File (*.sql)|*.sql"_qs); !file.isEmpty())
        OpenSqlFile(file);
}

void TMainForm::OpenSqlFile(const QString &fileName)
{
    FFormManager->OpenSqlFile(fileName);
}

void TMainForm::OpenSqlStatement(const QString &sql)
{
    FFormManager->OpenSqlStatement(sql);
}

// Takes over the options and passes them to the wizard. An empty session file starts the wizard
// from its first step, any other is loaded into it. The wizard is used without a null test, so
// callers must first check that its command is enabled, as all four do here.
void TMainForm::RunWizard(const QString &wizardClass, std::unique_ptr<TConvertTypeOptions> options,
                          const QString &sessionFile)
{
    // However the wizard ends, closed or its session's load cancelled, the keyboard comes back
    // here.
    const TScopeExit back([this] {
        activateWindow();
        raise();
    });
    const std::unique_ptr<IConvertWizard> wizard =
        TWorkbenchClasses::CreateWizard(wizardClass, std::move(options), this);
    if (sessionFile.isEmpty())
        wizard->ShowModal();
    else
        wizard->LoadSessionFile(sessionFile);
}

void TMainForm::act1To1Execute()
{
    if (!CommandEnabled(u"act1To1"_qs))
        return;
    auto options = TConvertTypeOptions::CreateFromType(u"XmlToTable"_qs);
    // The dialog is kept between uses. Without the reset, an OK from an earlier import would still
    // count after the user cancels this time.
    FConvertTypeDlg->ResetConfirmed();
    FConvertTypeDlg->HideFormat();
    Prompter().ShowModal(*FConvertTypeDlg);
    // Cancelling ends the command here; the options made above are freed with their owner and no
    // wizard is created.
    if (!FConvertTypeDlg->Confirmed())
        return;
    QString sourceFrom;
    FConvertTypeDlg->GetSourceFrom(sourceFrom);
    options->SetSourceStoreType(sourceFrom);
    RunWizard(TWorkbenchClasses::OneToOneWizard, std::move(options));
}

void TMainForm::actNTo1Execute()
{
    if (CommandEnabled(u"actNTo1"_qs))
        RunWizard(TWorkbenchClasses::NToOneWizard,
                  TConvertTypeOptions::CreateFromType(u"XmlSetToTable"_qs));
}

void TMainForm::actOpen1To1SessionExecute()
{
    // Tested before the file is asked for, so the user does not choose a file for a command that
    // cannot run. Open1To1Session tests again because it is also called directly, with a file name
    // already known.
    if (!CommandEnabled(u"actOpen1To1Session"_qs))
        return;
    const QString file = PickFile(u"xif"_qs, u"1 To 1 Xml Import Session (*.xif)|*.xif"_qs);
    if (!file.isEmpty())
        Open1To1Session(file);
}

void TMainForm::actOpenNTo1SessionExecute()
{
    if (!CommandEnabled(u"actOpenNTo1Session"_qs))
        return;
    const QString file = PickFile(u"xin"_qs, u"N To 1 Xml Import Session (*.xin)|*.xin"_qs);
    if (!file.isEmpty())
        OpenNTo1Session(file);
}

void TMainForm::Open1To1Session(const QString &fileName)
{
    if (!CommandEnabled(u"actOpen1To1Session"_qs))
        return;
    auto options = TConvertTypeOptions::CreateFromType(u"XmlToTable"_qs);
    // A session saved with a downloaded source opens on the address page. A recent session
    // whose file is gone has no store type to read: the wizard's loading tells the user.
    if (QFileInfo(fileName).isFile())
        options->LoadSourceStoreType(fileName);
    RunWizard(TWorkbenchClasses::OneToOneWizard, std::move(options), fileName);
}

void TMainForm::OpenNTo1Session(const QString &fileName)
{
    if (CommandEnabled(u"actOpenNTo1Session"_qs))
        RunWizard(TWorkbenchClasses::NToOneWizard,
                  TConvertTypeOptions::CreateFromType(u"XmlSetToTable"_qs), fileName);
}

// Every refusal comes before anything is closed: during a run the scripts are not even asked
// about, and a refused close leaves all child windows as they were. Exit comes through here too,
// since actExitExecute calls close().
void TMainForm::closeEvent(QCloseEvent *event)
{
    if (RefusedWhileRunning() || !FFormManager->MayDiscardScripts()) {
        event->ignore();
        return;
    }
    FFormManager->CloseAll();
    QMainWindow::closeEvent(event);
}

void TMainForm::actCreateBatchFileExecute()
{
    TConvertApp::GetConvertApp().BatchFileCreator().Execute();
}

// Needs both a selected object and a connection; the factory is null without one, and the same
// message then appears. The query takes its schema from the chooser above the tree, and the
// statement opens in a new query window.
void TMainForm::actViewTableDataExecute()
{
    const QString name = FDBObjectView.GetSelectedObjectName();
    TDBObjectFactory *factory = FFacade->Factory();
    if (name.isEmpty() || !factory) {
        Prompter().MessageDlg(u"Please select a table or view."_qs, mtInformation, mbOK);
        return;
    }
    // The tree holds the catalog's names.
    OpenSqlStatement(
        factory->GetDictionary().GetSelectAllSql(FSchema->currentText(), name, nsCatalog));
}

void TMainForm::DatabaseInformation1Click()
{
    TDBInfoDlg::Execute(this);
}

void TMainForm::ScheduledTasks1Click()
{
    FFormManager->ShowTaskList();
}

void TMainForm::ShowLog1Click()
{
    FFormManager->ShowLog();
}

// The dialog comes back as a plain QObject because the creator set in InstallGUIHooks is typed
// that way; the cast recovers the QDialog to show. The local owner frees it as soon as it closes.
void TMainForm::mniSettingsClick()
{
    const std::unique_ptr<QObject> dialog = TTolvane::CreateOptionsDialog(this);
    Prompter().ShowModal(*TRttiUtil::CastTo<QDialog>(dialog.get()));
}

void TMainForm::OpenExceptionFile1Click()
{
    const QString file = GetExceptionLogFileName();
    OpenOrSay(file, QStringLiteral("the exception file \"%1\"").arg(file));
}

void TMainForm::Content1Click()
{
    OpenHelpPage(u"index.html"_qs);
}

void TMainForm::Home1Click()
{
    OpenOrSay(TWebSiteSettings::BaseUrl(),
              QStringLiteral("the home page \"%1\"").arg(TWebSiteSettings::BaseUrl()));
}

void TMainForm::SupportEmail1Click()
{
    OpenOrSay(QStringLiteral("mailto:") + SupportEmail(),
              QStringLiteral("an e-mail to \"%1\"").arg(SupportEmail()));
}

void TMainForm::mniCheckUpdate1Click()
{
    FDialogFactory->CheckUpdate();
}

void TMainForm::About1Click()
{
    FDialogFactory->ShowAbout();
}

// Shows the dialog each time it is asked for, unlike FormShow, which uses the once-per-run
// variant.
void TMainForm::btnTaskListClick()
{
    FDialogFactory->ShowStartTask();
}

void TMainForm::actExitExecute()
{
    close();
}

void InstallGUIHooks()
{
    TApp::SetReportHandler(ShowExceptionReport);
    TExceptionStat::SetReportHandler(ShowExceptionReport);
    TApp::SetUpdateCheckStarter(TNotifyUpdateDlg::NotifyUpdate);
    // The creator's interface knows only QObject, so the parent is cast back to a widget. A parent
    // that is not a widget becomes null.
    TTolvane::SetOptionsDialogCreator([](QObject *parent) -> std::unique_ptr<QObject> {
        return TLoadOptionDlg::CreateOptionsDialog(qobject_cast<QWidget *>(parent));
    });
}

void RunMainForm()
{
    // The widget library's support units start with the window and end after it.
    InitializeSupportUnits();
    // Declared first so that it runs last: locals are destroyed in reverse order, so the form and
    // the clipboard are gone before the support units are finalised.
    const TScopeExit finalize([] { FinalizeSupportUnits(); });
    // At a large scale factor a form would open larger than the screen, its menus above it.
    InstallScreenFit();
    // The editors of the window colour with the registered highlighters and exchange text with
    // the desktop's clipboard.
    RegisterStandardHighlighters();
    // The wizards and their pages are made by class name.
    KeepPageClasses();
    KeepTaskListClasses(&TWorkbenchClasses::KeepForm);
    // The clipboard is registered by address, so it is declared before the form and outlives it.
    // The registration is taken back after the event loop, while the object still exists.
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    TMainForm form;
    form.show();
    // Only the variable's presence counts; even an empty value selects this branch.
    if (qEnvironmentVariableIsSet("TOLVANE_CLOSE_WHEN_SHOWN")) {
        // A zero timer fires once the event loop runs, so the window has been shown by then. The
        // caption is written as UTF-8 with a line break, counted in bytes rather than characters,
        // and flushed before the window closes. Closing goes through closeEvent like any other
        // close.
        QTimer::singleShot(0, &form, [&form] {
            const QByteArray caption = (form.windowTitle() + u'\n').toUtf8();
            std::fwrite(caption.constData(), 1, static_cast<size_t>(caption.size()), stdout);
            std::fflush(stdout);
            form.close();
        });
    } else {
        // Run from the event loop rather than called directly, so the logon form opens over a
        // window that is already shown.
        QTimer::singleShot(0, &form, &TMainForm::FormShow);
    }
    QApplication::exec();
    SetSxClipboard(nullptr);
}

} // namespace tolvane
