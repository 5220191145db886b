#pragma once
// The program's main window: tool bar and menus with one action per command, on the left the
// database object tree under its schema chooser, on the right the child windows with a tab
// strip above them. Every command that needs the database follows the logon state. The edit
// keys (copy, cut, paste, select all, undo, delete) are the focused control's own: the window
// has no command for them, so a key a control does not take does nothing.
#include "ui/workbench/shell/UDBFacade.h"
#include "ui/workbench/shell/UDBObjectView.h"
#include "ui/workbench/shell/UStartTaskController.h"

#include <QHash>
#include <QMainWindow>

#include <memory>

class QAction;
class QComboBox;
class QLabel;
class QMdiArea;
class QMenu;
class QTabBar;
class QToolBar;
class QTreeView;

namespace tolvane {

class TConvertTypeOptions;
class TDBConvertFormManager;
class TDialogFactory;
class TOpenDialog;
class TSelectSourceFileTypeDlg;

class TMainForm : public QMainWindow, public IStartTaskHost
{
    Q_OBJECT

public:
    // Logs on and off through the facade; without one, through the application's target
    // database.
    explicit TMainForm(std::unique_ptr<IDBFacade> facade = nullptr, QWidget *parent = nullptr);
    ~TMainForm() override;

    // What the window does once it is shown: the logon form when not connected, then the
    // start-task dialog once per run when connected.
    void FormShow();

    // Sets every command to its state in the logon state.
    void UpdateActions(bool connected);
    void EnableDBActions() { UpdateActions(true); }
    void DisableDBActions() { UpdateActions(false); }

    // Neither closes the connection while a run serves the event loop: the user is told. A
    // failed logon while logged on has closed the connection: the window shows itself logged
    // off, as after a logoff.
    void actLogonExecute();
    void actLogoffExecute();
    void actQueryExecute();
    void actOpenSqlExecute();
    void actCreateBatchFileExecute();
    void actExitExecute();
    void actViewTableDataExecute();
    void DatabaseInformation1Click();
    void ScheduledTasks1Click();
    void mniSettingsClick();
    void ShowLog1Click();
    void OpenExceptionFile1Click();
    void Content1Click();
    void Home1Click();
    void SupportEmail1Click();
    void mniCheckUpdate1Click();
    void About1Click();
    void btnTaskListClick();

protected:
    // Waits while a run goes on (an import, a query window's script or fetch): the run serves
    // the event loop, and the window must outlive it. Then asks about the changed scripts of the
    // query windows, and stays open with every child window when the user keeps one.
    void closeEvent(QCloseEvent *event) override;

public:

    // The import commands; the start-task dialog calls them too. Each does nothing while its
    // command is disabled (its wizard is not part of the program, or no database is logged on).
    void act1To1Execute() override;
    void actNTo1Execute() override;
    void actOpen1To1SessionExecute() override;
    void actOpenNTo1SessionExecute() override;
    void Open1To1Session(const QString &fileName) override;
    void OpenNTo1Session(const QString &fileName) override;

    // A query window that shows and runs the statement.
    void OpenSqlStatement(const QString &sql);
    // A query window loaded from the file.
    void OpenSqlFile(const QString &fileName);

    // A command by its name ("actLogon", "btnTaskList", "About1"...).
    QAction *Action(const QString &name) const;
    // The command a menu item shows, by the item's name ("Import1", "Logon1"...).
    QAction *MenuItem(const QString &name) const;
    TDBConvertFormManager &FormManager() const { return *FFormManager; }
    TSelectSourceFileTypeDlg &ConvertTypeDlg() const { return *FConvertTypeDlg; }
    TOpenDialog &dlgOpenForm() const { return *FOpenDialog; }
    QTabBar *pgcChild() const { return FPages; }
    QWidget *pnlBg() const { return FBg; }
    QMdiArea *MdiArea() const { return FMdiArea; }

private:
    void CreateActions();
    // The file chosen in dlgOpenForm for the extension and filter; empty when cancelled.
    QString PickFile(const QString &defaultExt, const QString &filter);
    // Runs the wizard of the convert type on its options, from the start or on a session file,
    // then brings the window to the front.
    void RunWizard(const QString &wizardClass, std::unique_ptr<TConvertTypeOptions> options,
                   const QString &sessionFile = {});
    bool CommandEnabled(const QString &name) const;
    void CreateToolBar();
    void CreateMenus();
    void CreateClient();
    void FillWindowMenu();
    void UpdateWindowActions();
    // The window after its connection closed: commands, tree, child windows and caption.
    void ShowLoggedOff();
    // True, with the user told, while a run goes on that needs the connection.
    bool RefusedWhileRunning() const;
    QAction *MakeAction(const QString &name, const QString &caption, const QString &hint = {});

    std::unique_ptr<IDBFacade> FFacade;
    TDBObjectView FDBObjectView;
    QWidget *FBg = nullptr;
    QLabel *FSchemaLabel = nullptr;
    QComboBox *FSchema = nullptr;
    QTreeView *FTree = nullptr;
    QTabBar *FPages = nullptr;
    QMdiArea *FMdiArea = nullptr;
    QMenu *FWindowMenu = nullptr;
    QMenu *FImportMenu = nullptr;
    QMenu *FSessionMenu = nullptr;
    QMenu *FTreeMenu = nullptr;
    QList<QAction *> FWindowActions;
    QHash<QString, QAction *> FMenuItems;
    std::unique_ptr<TDialogFactory> FDialogFactory;
    std::unique_ptr<TDBConvertFormManager> FFormManager;
    std::unique_ptr<TSelectSourceFileTypeDlg> FConvertTypeDlg;
    TOpenDialog *FOpenDialog = nullptr;
};

// The window's side of the program's start, before the application object runs: the exception
// report for both report hooks, the automatic update check, and the options dialog.
void InstallGUIHooks();

// Shows the main window and runs the event loop until it closes. With the environment
// variable TOLVANE_CLOSE_WHEN_SHOWN set, the window prints its caption to stdout and closes
// as soon as it is shown (without the logon form), so that a test can see the program start
// its window.
void RunMainForm();

} // namespace tolvane
