#pragma once
// The start-a-task dialog: links to the two import wizards and to opening saved sessions, with
// menus of the recent sessions on the arrow buttons, and the choice not to show it on start.
#include "ui/workbench/shell/UStartTaskController.h"

#include <QDialog>

#include <memory>

class QLabel;
class QMenu;

namespace Ui {
class TStartTaskDlg;
}

namespace tolvane {

class TStartTaskDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TStartTaskDlg(IStartTaskHost &host, QWidget *parent = nullptr);
    ~TStartTaskDlg() override;

    // Creates the dialog, shows it modally through the prompter and frees it: what the main
    // window's "Select Task" button and its first logon of a run call.
    static void Execute(IStartTaskHost &host, QWidget *parent = nullptr);

    TStartTaskController &Controller() { return FController; }
    QMenu *pmFileSessions() const { return FFileSessions; }
    QMenu *pmFolderSessions() const { return FFolderSessions; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void ConnectLinks();
    void ShowPictures();
    // Fills a recent-session menu, each item opening its file through the handler.
    void FillMenu(QMenu &menu, const QStringList &files,
                  void (TStartTaskController::*handler)(const QString &));

    std::unique_ptr<Ui::TStartTaskDlg> FUi;
    TStartTaskController FController;
    QMenu *FFileSessions;
    QMenu *FFolderSessions;
};

} // namespace tolvane
