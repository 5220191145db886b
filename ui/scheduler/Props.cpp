/*
 * Shows and edits the properties of one scheduled task in two layouts, a newer one and an older
 * one, chosen by the scheduler generation. ShowTaskProperties drives it: set the task, activate
 * it, pick the layout, load, run modally, save on OK, deactivate. In the newer layout one set of
 * action panels and one set of schedule panels serve all rows and triggers, so a panel's content
 * belongs to the current selection only. Bit masks of the task travel through check lists and
 * tagged check boxes. FUpdating and FFillingGrid keep the signal handlers quiet while code, not
 * the user, changes the widgets.
 */
#include "ui/scheduler/Props.h"

#include "platform/UDateTime.h"
#include "platform/UPrompter.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/saTask.h"
#include "scheduler/saTaskUtils.h"
#include "ui/scheduler/UDateTimeTyping.h"
#include "ui/scheduler/data/PropsRules.h"
#include "ui/widgets/UOpenDialog.h"

#include "ui_Props.h"

#include <QBuffer>
#include <QDateTime>
#include <QFileIconProvider>
#include <QHeaderView>
#include <QLocale>

namespace tolvane {

namespace {

// The position of a text is the bit number of its flag: "Hidden" at index 3 stands for value 8.
// Reordering or inserting texts would change which flags are loaded and saved.
const QStringList XPFlagTexts = {
    "Interactive", "Delete When Done", "Disabled", "Hidden", "Run Only If Logged On", "Start Only If Idle",
    "System Required", "Kill On Idle End", "Restart On Idle Resume", "Dont Start If On Batteries",
    "Kill If Going On Batteries", "Run If Connected To Internet"};
// Ordered by bit number as well; RefreshStates also uses flag values such as tfvRunOnlyIfIdle as
// row numbers in this list.
const QStringList VistaFlagTexts = {
    "Allow task to be run on demand", "Force stop runing task", "Start if the computer is on AC power",
    "Stop if switches to battery power", "Enabled", "Hiden", "Start if the computer is idle", "Stop on idle end",
    "Restart if the idle resume", "Start if the connection Avaible", "Start as soon as possible",
    "Wake the computer to run task", "Start Only when user logged on"};
// Sunday is bit 0, as in the scheduler's day mask, so Monday and Friday checked give 2 + 32 = 34.
const QStringList DayTexts = {"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"};

// Appends to what the list already holds, since an item built with the list as its parent is added
// at the end; the constructor relies on this to add the month days one call at a time.
void FillCheckList(QListWidget &list, const QStringList &texts)
{
    for (const QString &text : texts) {
        auto *item = new QListWidgetItem(text, &list);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(Qt::Unchecked);
    }
}

// Row i shows bit i, and bits beyond the last row are dropped. Rows whose state changes emit
// itemChanged, so a caller that must not trigger the handlers sets FUpdating first.
void SetCheckedBits(QListWidget &list, uint32_t bits)
{
    for (int i = 0; i < list.count(); ++i)
        list.item(i)->setCheckState((bits >> i) & 1 ? Qt::Checked : Qt::Unchecked);
}

// The inverse of SetCheckedBits: rows 0 and 3 checked give 1 + 8 = 9. The result has 32 bits, so a
// list may have at most 32 rows; the longest one here has the 31 month days.
uint32_t CheckedBits(const QListWidget &list)
{
    uint32_t bits = 0;
    for (int i = 0; i < list.count(); ++i)
        if (list.item(i)->checkState() == Qt::Checked)
            bits |= 1u << i;
    return bits;
}

// The day and month boxes carry their bit in the Tag property.
void SetTaggedBoxes(const QWidget &boxes, uint32_t bits)
{
    for (QCheckBox *box : boxes.findChildren<QCheckBox *>())
        box->setChecked(bits & box->property("Tag").toUInt());
}

// Joins the Tag bits of the checked boxes. The result is cut to 16 bits, which is enough for seven
// days or twelve months with one bit apiece.
uint16_t CheckedTags(const QWidget &boxes)
{
    uint16_t tags = 0;
    for (const QCheckBox *box : boxes.findChildren<QCheckBox *>())
        if (box->isChecked())
            tags = uint16_t(tags | box->property("Tag").toUInt());
    return tags;
}

QString RunTimeText(TDateTime value)
{
    // Values up to 1.0 count as no run time, so an unset 0 reads "Never" instead of being shown as
    // a date.
    if (value <= 1.0)
        return QStringLiteral("Never");
    const QDateTime at = DateTimeToQDateTime(value);
    const QLocale locale;
    return locale.toString(at.time(), QLocale::LongFormat) + ", " + locale.toString(at.date(), QLocale::LongFormat);
}

// Pass null for date where the panel has no date picker, as the weekly and monthly ones do.
void SetPickers(QTimeEdit *time, QDateEdit *date, TDateTime value)
{
    const QDateTime at = DateTimeToQDateTime(value);
    time->setTime(at.time());
    if (date)
        date->setDate(at.date());
}

// Seconds are dropped: a start at 08:30:45 is saved as 08:30:00.
TDateTime TimeOf(const QTimeEdit &edit)
{
    return EncodeTime(edit.time().hour(), edit.time().minute(), 0, 0);
}

TDateTime DateOf(const QDateEdit &edit)
{
    return EncodeDate(edit.date().year(), edit.date().month(), edit.date().day());
}

// The weekly and monthly-by-date panels show no start day: a schedule whose recurrence changed
// there starts today; otherwise (the time or, weekly, the days alone) it keeps its start day,
// from which an every-N-weeks schedule counts its weeks and before which it does not run.
void SetStartFromUndatedPanel(TTrigger &trigger, TDateTime time, bool recurrenceChanged)
{
    trigger.SetStartTime(time);
    if (recurrenceChanged)
        trigger.SetBeginDate(Date());
}

void SelectTime(QComboBox &list, const QString &value)
{
    QStringList items;
    for (int i = 0; i < list.count(); ++i)
        items << list.itemText(i);
    const TTimeChoice choice = TimeChoice(items, value);
    // The choice can hold one entry more than the combo box, for a value the box does not offer.
    // It has to be added before the index is set, because the index may point at it.
    if (choice.Items.size() > items.size())
        list.addItem(choice.Items.last());
    list.setCurrentIndex(choice.Index);
}

} // namespace

TPropsDlg::TPropsDlg(QWidget *parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TPropsDlg>())
{
    FUi->setupUi(this);
    TypeOverDateTimeSections(*this);
    TaskPropertiesDialog1.Options = {otDisplayIcon};
    // Refreshes the run times and trigger lines when the property pages apply a change, while
    // those pages may still be open.
    TaskPropertiesDialog1.OnApply = [this](TObject *, TTaskItem *) { ShowSchedule(); };
    // The spin boxes are edit and up-down in one; their edits carry the edit's name.
    FUi->udRestartCount->findChild<QLineEdit *>()->setObjectName("EditRestartCount");
    FUi->udIdleMinutes->findChild<QLineEdit *>()->setObjectName("seIdleMinutes");
    FUi->udDeadlineMinutes->findChild<QLineEdit *>()->setObjectName("seDeadlineMinutes");

    QTableWidget &grid = *FUi->StringGrid1;
    grid.setColumnCount(2);
    grid.setHorizontalHeaderLabels({"Action", "Details"});
    grid.setColumnWidth(0, 100);
    grid.setColumnWidth(1, 180);
    grid.verticalHeader()->setDefaultSectionSize(18);
    grid.verticalHeader()->hide();
    grid.setSelectionBehavior(QAbstractItemView::SelectRows);
    // Adding and removing actions is not offered by this window.
    FUi->btnAdd->hide();
    FUi->btnDelete->hide();

    FillCheckList(*FUi->clbFlags, XPFlagTexts);
    FillCheckList(*FUi->ListVistaFlags, VistaFlagTexts);
    FillCheckList(*FUi->cbDaysOfTheWeeks, DayTexts);
    // Day n lands on row n - 1 and so on bit n - 1: day 1 is bit 0 and day 31 is bit 30.
    for (int day = 1; day <= 31; ++day)
        FillCheckList(*FUi->seMonthDays, {QString::number(day)});
    // The row is the week number less one: ShowTriggerPanel subtracts 1 from wWhichWeek and
    // SaveSchedule adds it back, so "First" is week 1 and "Last" is week 5.
    FUi->cbWhichWeek->addItems({"First", "Second", "Third", "Forth", "Last"});
    // The row is cast to and from TTaskPriority, so this order has to follow the enumeration.
    FUi->cbPriority->addItems({"Idle", "Normal", "High", "Real Time"});
    FUi->EditIdle->addItems(IdleItems());
    FUi->EditIdleWait->addItems(IdleWaitItems());
    FUi->EditRestartTime->addItems(IdleItems());
    FUi->EditStopRuning->addItems(StopRunningItems());
    FUi->EditDeleteAfter->addItems(DeleteAfterItems());
    // Starting choices only; LoadVistaProperties replaces them with the task's own times through
    // SelectTime.
    FUi->EditIdle->setCurrentText("15 minutes");
    FUi->EditIdleWait->setCurrentText("15 minutes");
    FUi->EditRestartTime->setCurrentText("15 minutes");
    FUi->EditStopRuning->setCurrentText("12 hours");
    FUi->EditDeleteAfter->setCurrentText("90 days");

    QFont courier(QStringLiteral("Courier New"));
    courier.setStyleHint(QFont::TypeWriter);
    FUi->memComments->setFont(courier);
    FUi->memData->setFont(courier);
    FUi->PageControl->setCurrentIndex(0);

    // The signals are connected after the lists and combo boxes are filled, so filling them runs
    // no handler before a task is set.
    connect(FUi->OKBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(FUi->CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(&grid, &QTableWidget::currentCellChanged, this,
            [this](int row, int, int previousRow, int) { ActionCellSelected(row, previousRow); });
    connect(FUi->CheckTaskFails, &QCheckBox::toggled, this,
            [this](bool on) { DurationCheckClick(*FUi->EditRestartTime, on); });
    connect(FUi->CheckStopRuning, &QCheckBox::toggled, this,
            [this](bool on) { DurationCheckClick(*FUi->EditStopRuning, on); });
    connect(FUi->CheckDeleteAfter, &QCheckBox::toggled, this,
            [this](bool on) { DurationCheckClick(*FUi->EditDeleteAfter, on); });
    connect(FUi->ListVistaFlags, &QListWidget::itemChanged, this, &TPropsDlg::VistaFlagClick);
    connect(FUi->clbFlags, &QListWidget::itemChanged, this, &TPropsDlg::XPFlagClick);
    connect(FUi->cbSchedule, &QComboBox::currentIndexChanged, this, &TPropsDlg::ShowTriggerPanel);
    connect(FUi->rbEvery, &QRadioButton::toggled, this, &TPropsDlg::DailyChoiceClick);
    connect(FUi->rbEveryDay, &QRadioButton::toggled, this, &TPropsDlg::DailyChoiceClick);
    connect(FUi->Button1, &QPushButton::clicked, this, [this] { BrowseClick(*FUi->LabeledEditName); });
    connect(FUi->btnBrowse, &QPushButton::clicked, this, [this] { BrowseClick(*FUi->edtApplicationName); });
    connect(FUi->btnEdit, &QPushButton::clicked, this, &TPropsDlg::EditClick);
    ShowLayouts(true);
}

TPropsDlg::~TPropsDlg() = default;

// Has to run before the task is loaded: ShowTriggerPanel and VistaFlagClick do nothing while
// FVista is false, so a newer task loaded under the older layout would show no schedule panel.
void TPropsDlg::ShowLayouts(bool vista)
{
    FVista = vista;
    FUi->PanelVistaTasks->setVisible(vista);
    FUi->PanelVistaSettings->setVisible(vista);
    FUi->PanelXPTask->setVisible(!vista);
    FUi->PanelXPSettings->setVisible(!vista);
    FUi->btnEdit->setVisible(!vista);
    FUi->ckbVistaHighestPrivileges->setVisible(vista);
    if (vista) {
        FUi->ckbVistaHighestPrivileges->setEnabled(IsUserAdmin());
        if (!FUi->ckbVistaHighestPrivileges->isEnabled())
            FUi->ckbVistaHighestPrivileges->setChecked(false);
    }
}

void TPropsDlg::LoadVistaProperties()
{
    setWindowTitle(QStringLiteral("%1 Properties").arg(FTask->Name()));
    // Setting the check marks emits itemChanged row by row. The guard keeps VistaFlagClick from
    // recomputing the states from a half-loaded list; RefreshStates runs once at the end instead.
    FUpdating = true;
    SetCheckedBits(*FUi->ListVistaFlags, FTask->VistaFlags().ToBits());
    FUpdating = false;

    QStringList details, kinds;
    FTask->GetTasksLists(details, kinds);
    FRowActions = FTask->ListedActions();
    QTableWidget &grid = *FUi->StringGrid1;
    // While the rows are filled, ActionCellSelected must not react: it would save a panel that has
    // not been loaded yet over a row's action.
    FFillingGrid = true;
    grid.setRowCount(int(kinds.size()));
    for (int r = 1; r <= kinds.size(); ++r) {
        grid.setItem(r - 1, 0, new QTableWidgetItem(kinds[r - 1]));
        grid.setItem(r - 1, 1, new QTableWidgetItem(details[r - 1]));
        for (int column : {0, 1})
            grid.item(r - 1, column)->setToolTip(UnavailableActionReason(kinds[r - 1]));
    }
    // One panel serves every row of its kind and saving writes it back over the selected row's
    // action, so it must hold that row's own values.
    if (!kinds.isEmpty()) {
        // The guard also silences this selection, so the first row's panel is loaded by the direct
        // call that follows.
        grid.setCurrentCell(0, 0);
        ShowActionRow(1);
    }
    FFillingGrid = false;

    QStringList times;
    FTask->GetTimeProperties(times);
    // The six entries are, in order, stop after, restart interval, restart count, delete after,
    // idle wait and idle time. SaveVistaProperties passes them back in the same order, so the two
    // methods have to change together.
    SelectTime(*FUi->EditStopRuning, times[0]);
    SelectTime(*FUi->EditRestartTime, times[1]);
    if (!times[2].isEmpty())
        FUi->udRestartCount->setValue(times[2].toInt());
    SelectTime(*FUi->EditDeleteAfter, times[3]);
    SelectTime(*FUi->EditIdleWait, times[4]);
    SelectTime(*FUi->EditIdle, times[5]);

    ShowSchedule();
    FUi->memComments->setPlainText(FTask->Comment());
    FUi->ckbVistaHighestPrivileges->setChecked(FTask->TaskDefinition()->Principal.RunLevel == TASK_RUNLEVEL_HIGHEST);
    // Comes after the times and flags are loaded, because it derives the enabled controls from the
    // combo boxes' current rows and the idle flag.
    RefreshStates();
    ShowUnavailableSettings();
}

// Writes the newer layout back to the task. The action rows are visited one after another, since
// they share panels, and the schedule goes last.
void TPropsDlg::SaveVistaProperties()
{
    FTask->SetComment(FUi->memComments->toPlainText());
    // The box is enabled for administrators only; for other users the run level stored in the task
    // is left alone.
    if (FUi->ckbVistaHighestPrivileges->isEnabled())
        FTask->TaskDefinition()->Principal.RunLevel =
            FUi->ckbVistaHighestPrivileges->isChecked() ? TASK_RUNLEVEL_HIGHEST : TASK_RUNLEVEL_LUA;
    FTask->SetTimeProperties({ComboTextToDuration(FUi->EditStopRuning->currentText()),
                              ComboTextToDuration(FUi->EditRestartTime->currentText()),
                              ComboTextToDuration(FUi->udRestartCount->text()),
                              ComboTextToDuration(FUi->EditDeleteAfter->currentText()),
                              ComboTextToDuration(FUi->EditIdleWait->currentText()),
                              ComboTextToDuration(FUi->EditIdle->currentText())});
    QTableWidget &grid = *FUi->StringGrid1;
    for (int r = 1; r <= grid.rowCount(); ++r) {
        // Moving the selection makes ActionCellSelected save the row being left and load the new
        // one, so SaveActionRow then writes the row's own values. With two program rows and the
        // second selected, going to row 1 first stores the edits of row 2, then loads row 1; going
        // on to row 2 reloads those stored edits. If the row is already current, no signal comes
        // and the panel still holds its edits.
        grid.setCurrentCell(r - 1, 0);
        SaveActionRow(r);
    }
    // Tasks run as the current user here (IsNTPlatform() is false), so whether or not "Start
    // Only when user logged on" is checked, no run account is asked for.
    FTask->SetVistaFlags(TTaskVistaFlags::FromBits(uint16_t(CheckedBits(*FUi->ListVistaFlags))));
    // The loop leaves the action of the last row current; this makes action 1 the current one
    // again.
    FTask->SetCurrentAction(1);
    SaveSchedule();
}

void TPropsDlg::LoadXPProperties()
{
    setWindowTitle(QStringLiteral("%1 Properties").arg(FTask->Name()));
    FUi->edtTaskName->setText(FTask->Name());
    FUi->edtApplicationName->setText(FTask->ApplicationName());
    FUi->edtParameters->setText(FTask->Parameters());
    FUi->edtWorkDir->setText(FTask->WorkingDirectory());
    FUi->edtCreator->setText(FTask->Creator());
    FUi->memComments->setPlainText(FTask->Comment());
    // Reads the path from edtApplicationName, so it has to follow the setText above.
    ShowAppIcon();
    SetCheckedBits(*FUi->clbFlags, FTask->Flags().ToBits());
    // Called directly because itemChanged comes only for rows whose state changed: a task without
    // flags changes none, and the idle spin boxes would keep their old enabled state.
    XPFlagClick();
    QBuffer data;
    data.open(QIODevice::ReadWrite);
    FTask->GetBinaryData(data);
    // The task's data was written into the buffer, which leaves the position at its end; without
    // going back to the start, readAll would return nothing.
    data.seek(0);
    FUi->memData->setPlainText(QString::fromUtf8(data.readAll()));
    FUi->cbPriority->setCurrentIndex(int(FTask->Priority()));
    const TIdleTime idle = FTask->IdleTime();
    FUi->udIdleMinutes->setValue(idle.wIdleMinutes);
    FUi->udDeadlineMinutes->setValue(idle.wDeadlineMinutes);
    ShowSchedule();
}

// Writes the older layout back. The schedule is not among it, because there it is edited in the
// property pages that EditClick opens.
void TPropsDlg::SaveXPProperties()
{
    FTask->SetApplicationName(FUi->edtApplicationName->text());
    ShowAppIcon();
    FTask->SetParameters(FUi->edtParameters->text());
    FTask->SetWorkingDirectory(FUi->edtWorkDir->text());
    FTask->SetCreator(FUi->edtCreator->text());
    FTask->SetComment(FUi->memComments->toPlainText());
    FTask->SetFlags(TTaskFlags::FromBits(uint16_t(CheckedBits(*FUi->clbFlags))));
    FTask->SetPriority(TTaskPriority(FUi->cbPriority->currentIndex()));
    // An empty box writes nothing, so the task keeps the data it had.
    if (!FUi->memData->toPlainText().isEmpty()) {
        QBuffer data;
        data.open(QIODevice::ReadWrite);
        data.write(FUi->memData->toPlainText().toUtf8());
        // Rewinds the buffer so that the task reads the text from its beginning.
        data.seek(0);
        FTask->SetBinaryData(data);
    }
    FTask->SetIdleTime({uint16_t(FUi->udIdleMinutes->value()), uint16_t(FUi->udDeadlineMinutes->value())});
}

// Derives the enabled and checked state of the duration, restart and idle controls from the
// selected rows and the idle flag. The combo boxes' rows are the source and the check boxes only
// mirror them.
void TPropsDlg::RefreshStates()
{
    // Setting the check boxes and item flags below emits signals that lead back here. Without the
    // guard, a box becoming checked would also run DurationCheckClick, which would replace the
    // loaded duration by the default row. FUpdating is a plain flag and is cleared at the end, so
    // a caller cannot hold it across this call.
    FUpdating = true;
    const QListWidget &flags = *FUi->ListVistaFlags;
    // Where the backend cannot keep the idle flag, it counts as unchecked even if the task has it
    // set, and no idle setting is enabled on its account.
    const bool idleKept = UnavailableFlagReason(tfvRunOnlyIfIdle, BackendName()).isEmpty();
    const TPropsSettingsEnabling e = PropsSettingsEnabling(
        {FUi->EditRestartTime->currentIndex(), FUi->EditStopRuning->currentIndex(),
         FUi->EditDeleteAfter->currentIndex(),
         idleKept && flags.item(tfvRunOnlyIfIdle)->checkState() == Qt::Checked});
    FUi->EditRestartTime->setEnabled(e.RestartEnabled);
    FUi->udRestartCount->setEnabled(e.RestartEnabled);
    FUi->lblRestartCount->setEnabled(e.RestartEnabled);
    FUi->CheckTaskFails->setChecked(e.RestartEnabled);
    FUi->EditStopRuning->setEnabled(e.StopRunningEnabled);
    FUi->CheckStopRuning->setChecked(e.StopRunningEnabled);
    FUi->EditDeleteAfter->setEnabled(e.DeleteAfterEnabled);
    FUi->CheckDeleteAfter->setChecked(e.DeleteAfterEnabled);
    FUi->EditIdle->setEnabled(e.IdleEnabled);
    FUi->EditIdleWait->setEnabled(e.IdleEnabled);
    for (int flag : {int(tfvStopOnIdleEnd), int(tfvRestartOnIdle)}) {
        QListWidgetItem *item = flags.item(flag);
        item->setFlags(e.IdleEnabled ? item->flags() | Qt::ItemIsEnabled : item->flags() & ~Qt::ItemIsEnabled);
    }
    FUpdating = false;
}

// Empty when there is no task, no service or no backend; the result is handed to
// UnavailableFlagReason as it is.
QString TPropsDlg::BackendName() const
{
    const ITaskService *service = FTask ? FTask->TaskScheduler()->TaskService() : nullptr;
    return service && service->Backend() ? service->Backend()->Name() : QString();
}

void TPropsDlg::ShowUnavailableSettings()
{
    QListWidget &flags = *FUi->ListVistaFlags;
    for (int flag = 0; flag < flags.count(); ++flag) {
        const QString reason = UnavailableFlagReason(flag, BackendName());
        if (reason.isEmpty())
            continue;
        QListWidgetItem *item = flags.item(flag);
        // Only the ability to change the row is removed. Its check mark stays, so saving writes
        // the flag back as it was loaded.
        item->setFlags(item->flags() & ~(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable));
        item->setToolTip(reason);
    }
    // the rows of these kinds stay selectable, so what they hold can be seen
    for (const auto &[panel, kind] : {std::pair{FUi->PanelEMail, "Send e-mail"},
                                      std::pair{FUi->PanelMessageBox, "Display message"}}) {
        // Disabling the panel stops typing only; ShowActionRow still fills it and SaveActionRow
        // still writes the same values back.
        panel->setEnabled(false);
        panel->setToolTip(UnavailableActionReason(kind));
    }
}

void TPropsDlg::DurationCheckClick(QComboBox &list, bool checked)
{
    if (FUpdating)
        return;
    // Checking selects the default duration and unchecking clears the selection with -1.
    // RefreshStates then works out the enabled state from that row, so the row has to be set
    // first.
    list.setCurrentIndex(checked ? CheckedDurationIndex : -1);
    RefreshStates();
}

void TPropsDlg::VistaFlagClick()
{
    if (FUpdating || !FVista)
        return;
    RefreshStates();
    FUi->ListVistaFlags->viewport()->update();
}

void TPropsDlg::XPFlagClick()
{
    // The disabled palette greys the edits, as the button-face colour did.
    const bool idle = FUi->clbFlags->item(tfStartOnlyIfIdle)->checkState() == Qt::Checked;
    FUi->udIdleMinutes->setEnabled(idle);
    FUi->udDeadlineMinutes->setEnabled(idle);
}

// Rows are counted from 1 here and in the other action methods, while the grid counts from 0: row
// 1 is grid row 0. A missing item gives an empty kind, which matches no panel.
QString TPropsDlg::ActionKind(int row) const
{
    const QTableWidgetItem *kind = FUi->StringGrid1->item(row - 1, 0);
    return kind ? kind->text() : QString();
}

// The kind texts serve as keys. Their spelling, "Start a programm" included, has to agree with
// what GetTasksLists supplies and with the comparisons in ShowActionRow and SaveActionRow; a kind
// that differs shows no panel.
void TPropsDlg::ShowActionPanel(int row)
{
    const QString kind = ActionKind(row);
    FUi->PanelMessageBox->setVisible(kind == "Display message");
    FUi->PanelExec->setVisible(kind == "Start a programm");
    FUi->PanelEMail->setVisible(kind == "Send e-mail");
}

void TPropsDlg::ShowActionRow(int row)
{
    // Selects the action first, because the task's getters and setters for program, mail and
    // message work on the current action.
    FTask->SetCurrentAction(RowAction(row));
    FUi->PanelExec->hide();
    FUi->PanelEMail->hide();
    FUi->PanelMessageBox->hide();
    if (FUi->StringGrid1->rowCount() == 0)
        return;
    const QString kind = ActionKind(row);
    if (kind == "Start a programm") {
        FUi->LabeledEditName->setText(FTask->ApplicationName());
        FUi->LabeledEditParameters->setText(FTask->Parameters());
        FUi->LabeledEditWorkDir->setText(FTask->WorkingDirectory());
        FUi->PanelExec->show();
    } else if (kind == "Send e-mail") {
        FUi->EditFrom->setText(FTask->MailSendFrom());
        FUi->EditTo->setText(FTask->MailSendTo());
        FUi->EditSubject->setText(FTask->MailSubject());
        FUi->EditMailMessage->setText(FTask->MailContent());
        FUi->EditSMTPServer->setText(FTask->MailServer());
        FUi->PanelEMail->show();
    } else if (kind == "Display message") {
        FUi->EditMessageTitle->setText(FTask->MessTitle());
        FUi->EditMessage->setText(FTask->MessText());
        FUi->PanelMessageBox->show();
    }
}

// Copies the shared panel into the row's action, so it may be called only while the panel holds
// that row's values. A row of another kind is left unchanged.
void TPropsDlg::SaveActionRow(int row)
{
    FTask->SetCurrentAction(RowAction(row));
    const QString kind = ActionKind(row);
    if (kind == "Start a programm") {
        FTask->SetApplicationName(FUi->LabeledEditName->text());
        FTask->SetParameters(FUi->LabeledEditParameters->text());
        FTask->SetWorkingDirectory(FUi->LabeledEditWorkDir->text());
    } else if (kind == "Send e-mail") {
        FTask->SetMailSendFrom(FUi->EditFrom->text());
        FTask->SetMailSendTo(FUi->EditTo->text());
        FTask->SetMailSubject(FUi->EditSubject->text());
        FTask->SetMailContent(FUi->EditMailMessage->text());
        FTask->SetMailServer(FUi->EditSMTPServer->text());
    } else if (kind == "Display message") {
        FTask->SetMessTitle(FUi->EditMessageTitle->text());
        FTask->SetMessText(FUi->EditMessage->text());
    }
}

void TPropsDlg::ActionCellSelected(int row, int previousRow)
{
    // A negative row means that no cell is current, and equal rows mean that only the column
    // changed; in both cases there is nothing to swap.
    if (FFillingGrid || row < 0 || row == previousRow)
        return;
    // The row being left is saved before the panel is reloaded, or its edits would be lost. The
    // edits thus reach the task object before OK is pressed.
    if (previousRow >= 0)
        SaveActionRow(previousRow + 1);
    ShowActionRow(row + 1);
    ShowActionPanel(row + 1);
}

void TPropsDlg::ShowSchedule()
{
    FUi->lblLastRunTime->setText(RunTimeText(FTask->MostRecentRunTime()));
    FUi->lblNextRunTime->setText(RunTimeText(FTask->NextRunTime()));
    QStringList lines;
    FTask->Triggers()->GetTriggerStrings(lines);
    // Clearing the box and adding lines changes its current row, which would run ShowTriggerPanel
    // against a half-filled list.
    QSignalBlocker quiet(FUi->cbSchedule);
    FUi->cbSchedule->clear();
    FUi->cbSchedule->addItems(lines);
    quiet.unblock();
    // Each trigger's panel is filled once, the first trigger's last, so it is the one shown.
    for (int line = 1; line < lines.size(); ++line)
        FUi->cbSchedule->setCurrentIndex(line);
    FUi->cbSchedule->setCurrentIndex(lines.isEmpty() ? -1 : 0);
    // Called directly because the index may not have changed: with a single line, addItems has
    // already selected row 0 under the blocker, so selecting it again emits nothing and the panel
    // would stay unfilled.
    ShowTriggerPanel();
}

void TPropsDlg::ShowTriggerPanel()
{
    for (QWidget *panel : {FUi->pnlOneTimeOnly, FUi->pnlDaily, FUi->pnlWeekly, FUi->pnlMonthly})
        panel->hide();
    const int index = FUi->cbSchedule->currentIndex();
    // A line's position in the box is also the trigger's index. A line with no trigger behind it
    // leaves all the panels hidden.
    if (!FVista || !FTask || index < 0 || index >= FTask->Triggers()->Count())
        return;
    TTrigger &trigger = *FTask->Triggers()->Items(index);
    const TDateTime start = trigger.GetStartVistaDateTime();
    switch (trigger.TriggerType()) {
    case ttOnce:
        SetPickers(FUi->dtStartTimeOnce, FUi->dtStartDateOnce, start);
        FUi->pnlOneTimeOnly->show();
        break;
    case ttDaily: {
        SetPickers(FUi->dtStartTimeDaily, FUi->dtStartDateDaily, start);
        const DAILY daily = trigger.GetDailyTrigger().Type.Daily;
        // An interval of 1 is shown as "every day" and other values as "every N days", with the
        // number in the spin box.
        FUi->rbEveryDay->setChecked(daily.DaysInterval == 1);
        FUi->rbEvery->setChecked(daily.DaysInterval != 1);
        FUi->seDaysInterval->setValue(daily.DaysInterval);
        // The radio buttons signal only a change, so the spin box is brought in line here even
        // when the same choice was already set.
        DailyChoiceClick();
        FUi->pnlDaily->show();
        break;
    }
    case ttWeekly: {
        SetPickers(FUi->dtStartTimeWeekly, nullptr, start);
        const WEEKLY weekly = trigger.GetWeeklyTrigger().Type.Weekly;
        SetTaggedBoxes(*FUi->WeekDays, weekly.rgfDaysOfTheWeek);
        FUi->seWeeksInterval->setValue(weekly.WeeksInterval);
        FUi->pnlWeekly->show();
        break;
    }
    case ttMonthlyDate:
    case ttMonthlyDow: {
        const bool byDate = trigger.TriggerType() == ttMonthlyDate;
        FUi->rbDay->setChecked(byDate);
        // The choice that does not fit the trigger's type is disabled: saving goes by that type,
        // so the panel cannot turn a by-date trigger into a by-weekday one.
        FUi->rbDay->setEnabled(byDate);
        FUi->rbThe->setChecked(!byDate);
        FUi->rbThe->setEnabled(!byDate);
        MonthlyChoiceClick();
        SetPickers(FUi->dtStartTimeMonthly, nullptr, start);
        if (byDate) {
            const MONTHLYDATE monthly = trigger.GetMonthlyTrigger().Type.MonthlyDate;
            SetTaggedBoxes(*FUi->Months, monthly.rgfMonths);
            SetCheckedBits(*FUi->seMonthDays, monthly.rgfDays);
        } else {
            const MONTHLYDOW monthly = trigger.GetMonthlyDOWTrigger().Type.MonthlyDOW;
            SetTaggedBoxes(*FUi->Months, monthly.rgfMonths);
            FUi->cbWhichWeek->setCurrentIndex(monthly.wWhichWeek - 1);
            SetCheckedBits(*FUi->cbDaysOfTheWeeks, monthly.rgfDaysOfTheWeek);
        }
        FUi->pnlMonthly->show();
        break;
    }
    default:
        break;
    }
}

// Writes the visible panel to the trigger selected in cbSchedule; the other triggers get no new
// values here.
void TPropsDlg::SaveSchedule()
{
    const int index = FUi->cbSchedule->currentIndex();
    if (index < 0 || index >= FTask->Triggers()->Count())
        return;
    TTrigger &trigger = *FTask->Triggers()->Items(index);
    // Works on a copy, so members without a control keep their values, and trigger.Details() still
    // returns the old ones for the comparisons below until SetDetails is called.
    _TRIGGER_TYPE_UNION details = trigger.Details();
    bool weekChosen = false;
    switch (trigger.TriggerType()) {
    case ttOnce:
        trigger.SetStartTime(TimeOf(*FUi->dtStartTimeOnce));
        trigger.SetBeginDate(DateOf(*FUi->dtStartDateOnce));
        break;
    case ttDaily:
        trigger.SetStartTime(TimeOf(*FUi->dtStartTimeDaily));
        trigger.SetBeginDate(DateOf(*FUi->dtStartDateDaily));
        // The radio button wins over the spin box: with "every day" checked and 5 left in the box,
        // 1 is saved.
        details.Daily.DaysInterval = FUi->rbEveryDay->isChecked() ? 1 : uint16_t(FUi->seDaysInterval->value());
        break;
    case ttWeekly:
        details.Weekly.WeeksInterval = uint16_t(FUi->seWeeksInterval->value());
        details.Weekly.rgfDaysOfTheWeek = CheckedTags(*FUi->WeekDays);
        // Only the interval counts as a changed recurrence here. Going from 1 week to 2 moves the
        // start to today, while changing Monday to Tuesday keeps the start day.
        SetStartFromUndatedPanel(trigger, TimeOf(*FUi->dtStartTimeWeekly),
                                 details.Weekly.WeeksInterval != trigger.Details().Weekly.WeeksInterval);
        break;
    case ttMonthlyDate:
        details.MonthlyDate.rgfMonths = CheckedTags(*FUi->Months);
        // Days 1 and 15 checked give bits 0 and 14, that is 1 + 16384 = 16385.
        details.MonthlyDate.rgfDays = CheckedBits(*FUi->seMonthDays);
        SetStartFromUndatedPanel(trigger, TimeOf(*FUi->dtStartTimeMonthly),
                                 details.MonthlyDate != trigger.Details().MonthlyDate);
        break;
    case ttMonthlyDow: {
        trigger.SetStartTime(TimeOf(*FUi->dtStartTimeMonthly));
        details.MonthlyDOW.rgfMonths = CheckedTags(*FUi->Months);
        const auto week = uint16_t(FUi->cbWhichWeek->currentIndex() + 1);
        // Compared before the next line overwrites the old week, since this decides whether the
        // weeks read with the task are dropped.
        weekChosen = week != details.MonthlyDOW.wWhichWeek;
        details.MonthlyDOW.wWhichWeek = week;
        details.MonthlyDOW.rgfDaysOfTheWeek = uint16_t(CheckedBits(*FUi->cbDaysOfTheWeeks));
        break;
    }
    default:
        break;
    }
    trigger.SetDetails(details);
    // The weeks read with the task stand for the week shown until another one is chosen; the
    // chosen week then replaces them all.
    if (weekChosen)
        trigger.SetVistaMonthlyDOWWeeks({});
    // Comes last, once the start, the details and the weeks are all set on the trigger.
    FTask->Triggers()->UpdateTriggers();
}

// The day count can be edited only while "every N days" is the choice.
void TPropsDlg::DailyChoiceClick()
{
    FUi->seDaysInterval->setEnabled(FUi->rbEvery->isChecked());
    FUi->lblDays->setEnabled(FUi->rbEvery->isChecked());
}

// Enables either the month days or the week and weekday lists, whichever the checked radio button
// stands for.
void TPropsDlg::MonthlyChoiceClick()
{
    FUi->seMonthDays->setEnabled(FUi->rbDay->isChecked());
    FUi->cbWhichWeek->setEnabled(FUi->rbThe->isChecked());
    FUi->cbDaysOfTheWeeks->setEnabled(FUi->rbThe->isChecked());
}

void TPropsDlg::BrowseClick(QLineEdit &application)
{
    TOpenDialog dialog;
    dialog.Filter = QStringLiteral("Applications (*.exe)|*.exe|All Files (*.*)|*.*");
    dialog.FileName = application.text();
    // Cancelling leaves the path and the icon as they were.
    if (!dialog.Execute(this))
        return;
    application.setText(dialog.FileName);
    ShowAppIcon();
}

void TPropsDlg::EditClick()
{
    // The older generation's schedule and settings pages (the button is hidden under the newer
    // one, whose property pages do not exist, and Execute answers false there).
    TaskPropertiesDialog1.SetTaskScheduler(FTask->TaskScheduler());
    TaskPropertiesDialog1.SetTaskName(FTask->Name());
    // Lists the schedule anew after the pages close with a true answer, since their edits may have
    // changed triggers and run times.
    if (TaskPropertiesDialog1.Execute())
        ShowSchedule();
}

void TPropsDlg::ShowAppIcon()
{
    // The label's minimum height serves as both sides of the square icon.
    const int size = FUi->Image1->minimumHeight();
    FUi->Image1->setPixmap(QFileIconProvider().icon(QFileInfo(FUi->edtApplicationName->text())).pixmap(size, size));
}

// The task is activated before loading and deactivated after saving, so all reads and writes of
// the dialog fall between the two calls.
bool ShowTaskProperties(TTaskItem *ATask)
{
    TPropsDlg dialog;
    dialog.SetTask(ATask);
    ATask->Activate();
    const bool vista = ATask->TaskScheduler()->RunningVistaOrLater();
    // Replaces the newer layout set by the constructor, and has to come before loading, which
    // depends on the layout.
    dialog.ShowLayouts(vista);
    if (vista)
        dialog.LoadVistaProperties();
    else
        dialog.LoadXPProperties();
    const bool saved = Prompter().ShowModal(dialog) == mrOk;
    if (saved) {
        if (vista)
            dialog.SaveVistaProperties();
        else
            dialog.SaveXPProperties();
    }
    // Runs after Cancel too; the argument tells the task whether the dialog was confirmed.
    ATask->Deactivate(saved);
    return saved;
}

} // namespace tolvane
