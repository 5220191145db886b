#pragma once
// The program's main window: tool bar and menus with one action per command, on the left the
// database object tree under its schema chooser, on the right the child windows with a tab
// strip above them. Every command that needs the database follows the logon state.
#include "ui/workbench/shell/UDBFacade.h"
#include "ui/workbench/shell/UDBObjectView.h"
#include "ui/workbench/shell/UStartTaskController.h"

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

class TDialogFactory;
class TMDIFormManager;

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

    void actLogonExecute();
    void actLogoffExecute();
    void mniSettingsClick();
    void OpenExceptionFile1Click();
    void Content1Click();
    void SupportEmail1Click();
    void mniCheckUpdate1Click();
    void About1Click();
    void btnTaskListClick();
    void actExitExecute();

    // The start-task dialog's links: the wizards are not part of the program yet, so their
    // commands stay disabled and these do nothing.
    void act1To1Execute() override {}
    void actNTo1Execute() override {}
    void actOpen1To1SessionExecute() override {}
    void actOpenNTo1SessionExecute() override {}
    void Open1To1Session(const QString &) override {}
    void OpenNTo1Session(const QString &) override {}

    // A command by its name ("actLogon", "btnTaskList", "About1"...).
    QAction *Action(const QString &name) const;
    TMDIFormManager &FormManager() const { return *FFormManager; }
    QTabBar *pgcChild() const { return FPages; }
    QWidget *pnlBg() const { return FBg; }
    QMdiArea *MdiArea() const { return FMdiArea; }

private:
    void CreateActions();
    void CreateToolBar();
    void CreateMenus();
    void CreateClient();
    void FillWindowMenu();
    void UpdateWindowActions();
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
    std::unique_ptr<TDialogFactory> FDialogFactory;
    std::unique_ptr<TMDIFormManager> FFormManager;
};

// Shows the main window and runs the event loop until it closes. With the environment
// variable TOLVANE_CLOSE_WHEN_SHOWN set, the window prints its caption to stdout and closes
// as soon as it is shown (without the logon form), so that a test can see the program start
// its window.
void RunMainForm();

} // namespace tolvane
