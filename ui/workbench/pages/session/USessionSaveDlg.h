#pragma once
// The "Save Session" dialog: the session file's name, completed and checked by its controller
// before the dialog closes; OK saves, "Save && Make Batch File" saves and asks for the batch
// file afterwards.
#include "ui/workbench/pages/session/data/USessionSaveController.h"
#include "ui/workbench/pages/session/data/USessionSaver.h"

#include <QDialog>

#include <memory>

namespace Ui {
class TSessionSaveDlg;
}

namespace tolvane {

class TSessionSaveDlg : public QDialog, public ISessionSaveDialog
{
    Q_OBJECT

public:
    explicit TSessionSaveDlg(QWidget *parent = nullptr);
    ~TSessionSaveDlg() override;

    TSessionSaveController &Controller() override { return FController; }
    // Through the prompter; the controller's settings are shown first.
    bool Execute() override;

    bool Saved() const { return FController.Saved; }
    bool MakeBatch() const { return FController.MakeBatch; }

private:
    // The edit's name through the controller's check, its completed name back into the edit.
    bool Check(bool (TSessionSaveController::*click)());

    std::unique_ptr<Ui::TSessionSaveDlg> FUi;
    TSessionSaveController FController;
};

} // namespace tolvane
