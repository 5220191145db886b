#pragma once
// The task properties window: one task's actions, schedule, settings and comments on four
// pages; OK saves them into the task and registers it.
#include "ui/scheduler/saDialogs.h"

#include <QDialog>

#include <memory>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QListWidget;

namespace Ui {
class TPropsDlg;
}

namespace tolvane {

class TTaskItem;

class TPropsDlg : public QDialog
{
    Q_OBJECT
public:
    explicit TPropsDlg(QWidget *parent = nullptr);
    ~TPropsDlg() override;

    void SetTask(TTaskItem *task) { FTask = task; }
    // The older generation's schedule and settings pages behind "&Edit...".
    TTaskPropertiesDialog TaskPropertiesDialog1;
    // Shows the newer generation's pages (the older ones stay in the form, hidden) or the older.
    void ShowLayouts(bool vista);
    bool Vista() const { return FVista; }

    void LoadVistaProperties();
    void SaveVistaProperties();
    // The older generation's properties: they raise through the task here, where that
    // generation does not exist (the window never takes this path on this system).
    void LoadXPProperties();
    void SaveXPProperties();

    void RefreshStates();
    void ShowActionPanel(int row);
    void ShowActionRow(int row);
    void SaveActionRow(int row);
    void ShowSchedule();
    void ShowTriggerPanel();
    void SaveSchedule();

private:
    QString ActionKind(int row) const;
    // The name of the desktop scheduler's backend the task's service uses.
    QString BackendName() const;
    // Disables, with a tooltip saying why, the settings this system cannot keep.
    void ShowUnavailableSettings();
    void ActionCellSelected(int row, int previousRow);
    void DurationCheckClick(QComboBox &list, bool checked);
    void VistaFlagClick();
    void XPFlagClick();
    void DailyChoiceClick();
    void MonthlyChoiceClick();
    void BrowseClick(QLineEdit &application);
    void EditClick();
    void ShowAppIcon();

    // The task's action a grid row (from 1) edits: the rows leave out the actions they cannot
    // show, so row and action numbers can differ.
    int RowAction(int row) const { return FRowActions.value(row - 1); }

    std::unique_ptr<Ui::TPropsDlg> FUi;
    TTaskItem *FTask = nullptr;
    QList<int> FRowActions;
    // True while RefreshStates sets the check boxes and flags: their handlers do nothing then.
    bool FUpdating = false;
    // True while the action grid is filled: selecting its cells then loads no row.
    bool FFillingGrid = false;
    bool FVista = true;
};

// Shows the task's properties; true when the user saved them (the task is then registered).
bool ShowTaskProperties(TTaskItem *ATask);

} // namespace tolvane
