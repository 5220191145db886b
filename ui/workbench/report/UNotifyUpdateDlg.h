#pragma once
#include "ui/workbench/report/UUpdateCheck.h"

#include <QDialog>

#include <functional>
#include <memory>
#include <optional>

namespace Ui {
class TNotifyUpdateDlg;
}

namespace tolvane {

// The update dialog: what the check found, a link to the download or news page, and the box
// that turns the automatic check off.
class TNotifyUpdateDlg : public QDialog
{
    Q_OBJECT

public:
    explicit TNotifyUpdateDlg(const TUpdateTexts &texts, QWidget *parent = nullptr);
    ~TNotifyUpdateDlg() override;

    // The automatic check of the start-up: runs on a thread of its own and shows the dialog
    // only when an update is available and a check was due. Nothing without an address.
    static void NotifyUpdate();
    // The check the user asked for: runs on a thread of its own, then shows the dialog.
    static void CheckUpdate();
    // The caption of the menu's check, and whether it can run (an address is configured).
    static QString MenuText();
    static bool CanCheck();

private:
    // Runs the check on a thread that frees itself, and shows the texts it answers (when any)
    // modally on the main thread.
    static void StartCheck(
        std::function<std::optional<TUpdateTexts>(const TUpdateCheck &, const QDateTime &)> run);
    void NotShowClicked(bool ticked);

    std::unique_ptr<Ui::TNotifyUpdateDlg> FUi;
};

} // namespace tolvane
