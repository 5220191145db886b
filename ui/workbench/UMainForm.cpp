#include "ui/workbench/UMainForm.h"

#include "core/app/UDBConvertApp.h"
#include "platform/UFolders.h"
#include "ui/base/UPrompter.h"
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxHighlighters.h"
#include "ui/workbench/logon/UDB2LogonForm.h"
#include "ui/workbench/report/UNotifyUpdateDlg.h"
#include "ui/workbench/shell/UDBFacade.h"
#include "ui/workbench/shell/UDBInfoDlg.h"
#include "ui/workbench/shell/UDBObjectTree.h"
#include "ui/workbench/shell/UDialogFactory.h"
#include "ui/workbench/shell/ULoadOptionDlg.h"
#include "ui/workbench/shell/UMDIFormManager.h"
#include "ui/workbench/shell/UMDIPagerRules.h"
#include "ui/workbench/shell/UMainFormRules.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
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

QIcon Icon(const char *themeName, QStyle::StandardPixmap fallback)
{
    return QIcon::fromTheme(QLatin1String(themeName),
                            QApplication::style()->standardIcon(fallback));
}

std::unique_ptr<IDBFacade> TargetFacade()
{
    auto facade = std::make_unique<TDBFacade>();
    facade->SetFactory(TDBConvertApp::GetDBConvertApp().TargetDBFactory());
    return facade;
}

} // namespace

TMainForm::TMainForm(std::unique_ptr<IDBFacade> facade, QWidget *parent)
    : QMainWindow(parent), FFacade(facade ? std::move(facade) : TargetFacade())
{
    // The logon form is made by its class name; this keeps the class in the program.
    TDB2LogonForm::KeepClass();
    FDialogFactory = std::make_unique<TDialogFactory>(*this, this);
    CreateActions();
    CreateClient();
    FFormManager = std::make_unique<TMDIFormManager>(*FMdiArea, *FPages);
    CreateToolBar();
    CreateMenus();
    // The object tree's controller works on tvDB, lblSchema, cbbSchema and pmTree; the binding
    // belongs to the window, which frees it with its children.
    new TDBObjectTree(FDBObjectView, *FTree, *FSchemaLabel, *FSchema, *FTreeMenu, this);
    UpdateActions(false);
    UpdateWindowActions();
    setWindowTitle(TMainFormRules::LoggedOnCaption());
    resize(952, 666);
    if (const QScreen *screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TMainForm::~TMainForm()
{
    // The children go before the manager that keeps their tabs.
    FMdiArea->closeAllSubWindows();
}

QAction *TMainForm::MakeAction(const QString &name, const QString &caption, const QString &hint)
{
    auto *action = new QAction(caption, this);
    action->setObjectName(name);
    if (!hint.isEmpty())
        action->setToolTip(hint);
    return action;
}

QAction *TMainForm::Action(const QString &name) const
{
    return findChild<QAction *>(name, Qt::FindDirectChildrenOnly);
}

void TMainForm::CreateActions()
{
    for (const TMainAction &row : TMainFormRules::Actions()) {
        MakeAction(QLatin1String(row.Name), QLatin1String(row.Caption), QLatin1String(row.Hint));
    }
    connect(Action(u"actLogon"_qs), &QAction::triggered, this, &TMainForm::actLogonExecute);
    connect(Action(u"actLogoff"_qs), &QAction::triggered, this, &TMainForm::actLogoffExecute);
    connect(Action(u"actExit"_qs), &QAction::triggered, this, &TMainForm::actExitExecute);
    connect(Action(u"btnTaskList"_qs), &QAction::triggered, this, &TMainForm::btnTaskListClick);
    connect(Action(u"DatabaseInformation1"_qs), &QAction::triggered, this,
            [this] { TDBInfoDlg::Execute(this); });
    connect(Action(u"SupportEmail1"_qs), &QAction::triggered, this,
            &TMainForm::SupportEmail1Click);
    connect(MakeAction(u"mniSettings"_qs, u"Settings"_qs), &QAction::triggered, this,
            &TMainForm::mniSettingsClick);
    connect(MakeAction(u"Content1"_qs, u"Content"_qs), &QAction::triggered, this,
            &TMainForm::Content1Click);
    connect(MakeAction(u"OpenExceptionFile1"_qs, u"Open Exception File"_qs), &QAction::triggered,
            this, &TMainForm::OpenExceptionFile1Click);
    QAction *check = MakeAction(u"mniCheckUpdate1"_qs, TNotifyUpdateDlg::MenuText());
    check->setEnabled(TNotifyUpdateDlg::CanCheck());
    connect(check, &QAction::triggered, this, &TMainForm::mniCheckUpdate1Click);
    connect(MakeAction(u"About1"_qs, u"About Tolvane2"_qs), &QAction::triggered, this,
            &TMainForm::About1Click);

    Action(u"actLogon"_qs)->setIcon(Icon("network-connect", QStyle::SP_DialogYesButton));
    Action(u"actLogoff"_qs)->setIcon(Icon("network-disconnect", QStyle::SP_DialogNoButton));
    Action(u"actQuery"_qs)->setIcon(Icon("document-new", QStyle::SP_FileIcon));
    Action(u"btnTaskList"_qs)->setIcon(Icon("view-list-details", QStyle::SP_FileDialogListView));
}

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
    FPages->hide();
    rightLayout->addWidget(FPages);
    FMdiArea = new QMdiArea(right);
    FMdiArea->setObjectName(u"mdiClient"_qs);
    FMdiArea->setAccessibleName(u"Windows"_qs);
    rightLayout->addWidget(FMdiArea, 1);

    splitter->addWidget(FBg);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({233, 952 - 233});
    setCentralWidget(splitter);
}

void TMainForm::CreateToolBar()
{
    QToolBar *bar = addToolBar(u"Main"_qs);
    bar->setObjectName(u"tlbMain"_qs);
    bar->setMovable(false);
    bar->addAction(Action(u"actLogon"_qs));
    bar->addAction(Action(u"actLogoff"_qs));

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
    bar->addAction(Action(u"actQuery"_qs));
    dropDown(u"btnOpenSession"_qs, u"Open 1 To 1 Session"_qs, FSessionMenu,
             Icon("document-open", QStyle::SP_DialogOpenButton));
    bar->addAction(Action(u"btnTaskList"_qs));
}

void TMainForm::CreateMenus()
{
    QMenuBar *bar = menuBar();
    bar->setObjectName(u"mmMain"_qs);
    const auto fill = [this](QMenu *menu, std::initializer_list<const char *> names) {
        for (const char *name : names) {
            if (*name)
                menu->addAction(Action(QLatin1String(name)));
            else
                menu->addSeparator();
        }
    };
    fill(bar->addMenu(u"&File"_qs), {"act1To1", "actNTo1", "actQuery", "actOpenSql",
                                     "actOpen1To1Session", "actOpenNTo1Session", "actExit"});
    fill(bar->addMenu(u"&Database"_qs), {"actLogon", "actLogoff", "DatabaseInformation1"});
    fill(bar->addMenu(u"&Tools"_qs), {"actCreateBatchFile", "ScheduledTasks1"});
    fill(bar->addMenu(u"&Options"_qs), {"mniSettings"});

    FWindowMenu = bar->addMenu(u"&Window"_qs);
    const auto windowAction = [this](const QString &caption, auto slot) {
        QAction *action = FWindowMenu->addAction(caption, FMdiArea, slot);
        FWindowActions << action;
    };
    // Qt's area arranges its windows in one way only: a grid, which serves for arranging and
    // both tilings.
    windowAction(u"&Arrange"_qs, &QMdiArea::tileSubWindows);
    windowAction(u"&Cascade"_qs, &QMdiArea::cascadeSubWindows);
    windowAction(u"C&lose"_qs, &QMdiArea::closeActiveSubWindow);
    windowAction(u"&Minimize All"_qs, [this] {
        for (QMdiSubWindow *child : FMdiArea->subWindowList())
            child->showMinimized();
    });
    windowAction(u"Tile &Horizontally"_qs, &QMdiArea::tileSubWindows);
    windowAction(u"&Tile Vertically"_qs, &QMdiArea::tileSubWindows);
    connect(FWindowMenu, &QMenu::aboutToShow, this, &TMainForm::FillWindowMenu);

    fill(bar->addMenu(u"&Help"_qs), {"Content1", "", "ShowLog1", "OpenExceptionFile1", "",
                                     "Home1", "SupportEmail1", "", "mniCheckUpdate1", "About1"});
}

void TMainForm::FillWindowMenu()
{
    UpdateWindowActions();
    // The fixed commands first, then one checkable item per child window.
    const QList<QAction *> items = FWindowMenu->actions();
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
        QAction *item = FWindowMenu->addAction(child->windowTitle());
        item->setCheckable(true);
        item->setChecked(child == FMdiArea->activeSubWindow());
        connect(item, &QAction::triggered, FMdiArea,
                [area = FMdiArea, child] { area->setActiveSubWindow(child); });
    }
}

void TMainForm::UpdateWindowActions()
{
    const bool any = FFormManager->FormCount() > 0;
    for (QAction *action : FWindowActions)
        action->setEnabled(any);
}

void TMainForm::UpdateActions(bool connected)
{
    for (const TMainAction &row : TMainFormRules::Actions()) {
        const QString name = QLatin1String(row.Name);
        Action(name)->setEnabled(TMainFormRules::Enabled(name, connected));
    }
}

void TMainForm::FormShow()
{
    if (!FFacade->IsConnected())
        Action(u"actLogon"_qs)->trigger();
    if (FFacade->IsConnected())
        FDialogFactory->ShowStartTaskOnce();
}

void TMainForm::actLogonExecute()
{
    // A failed or cancelled logon keeps the window as it was.
    if (!FFacade->Logon())
        return;
    EnableDBActions();
    if (TDBObjectFactory *factory = FFacade->Factory())
        FDBObjectView.Bind(*factory);
    setWindowTitle(TMainFormRules::LoggedOnCaption());
}

void TMainForm::actLogoffExecute()
{
    if (!FFacade->Logoff())
        return;
    DisableDBActions();
    FDBObjectView.Clear();
    // The caption last: a maximised child puts back the caption it found when it closes.
    FFormManager->CloseAll();
    setWindowTitle(TMainFormRules::LoggedOffCaption());
}

void TMainForm::mniSettingsClick()
{
    const std::unique_ptr<TLoadOptionDlg> dialog = TLoadOptionDlg::CreateOptionsDialog(this);
    Prompter().ShowModal(*dialog);
}

void TMainForm::OpenExceptionFile1Click()
{
    Opener().Open(GetExceptionLogFileName());
}

void TMainForm::Content1Click()
{
    Opener().Open(QStringLiteral(TOLVANE_HELP_DIR "/index.html"));
}

void TMainForm::SupportEmail1Click()
{
    Opener().Open(QStringLiteral("mailto:") + SupportEmail());
}

void TMainForm::mniCheckUpdate1Click()
{
    FDialogFactory->CheckUpdate();
}

void TMainForm::About1Click()
{
    FDialogFactory->ShowAbout();
}

void TMainForm::btnTaskListClick()
{
    FDialogFactory->ShowStartTask();
}

void TMainForm::actExitExecute()
{
    close();
}

void RunMainForm()
{
    // The editors of the window colour with the registered highlighters and exchange text with
    // the desktop's clipboard.
    RegisterStandardHighlighters();
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    TMainForm form;
    form.show();
    if (qEnvironmentVariableIsSet("TOLVANE_CLOSE_WHEN_SHOWN")) {
        QTimer::singleShot(0, &form, [&form] {
            const QByteArray caption = (form.windowTitle() + u'\n').toUtf8();
            std::fwrite(caption.constData(), 1, static_cast<size_t>(caption.size()), stdout);
            std::fflush(stdout);
            form.close();
        });
    } else {
        QTimer::singleShot(0, &form, &TMainForm::FormShow);
    }
    QApplication::exec();
    SetSxClipboard(nullptr);
}

} // namespace tolvane
