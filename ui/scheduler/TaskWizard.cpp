/*
 * Leads the user through the pages of a dialog and turns the entries into one task item with one
 * exec action and one trigger. Next runs the step of the page shown: the name page creates the
 * item or takes over an existing one, the schedule page fills its trigger, the account page stores
 * the account, and the last page closes the item and accepts the dialog. FTask holds the item
 * between steps and is let go on Back from the schedule page or on cancel. Page order and Next's
 * enabling come from the widget-free rules. The scheduler must be set before the name page is
 * left.
 */
#include "ui/scheduler/TaskWizard.h"

#include "platform/UDateTime.h"
#include "platform/UPrompter.h"
#include "scheduler/saTask.h"
#include "scheduler/saTaskUtils.h"
#include "ui/scheduler/UDateTimeTyping.h"
#include "ui/widgets/UOpenDialog.h"

#include "ui_TaskWizard.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace tolvane {

namespace {

constexpr int PictureWidth = 118;
// The comments box takes the place of the hidden check box: its height plus the gap above it.
constexpr int PrivilegesBoxPlace = 27;

// Seconds are dropped, so a picker opened at 14:30:45 gives 14:30:00. The result is the fraction
// of a day that OneTimeStart adds to the whole days of DateOf.
TDateTime TimeOf(const QTimeEdit &edit)
{
    return EncodeTime(edit.time().hour(), edit.time().minute(), 0, 0);
}

TDateTime DateOf(const QDateEdit &edit)
{
    return EncodeDate(edit.date().year(), edit.date().month(), edit.date().day());
}

} // namespace

TWizardPicture::TWizardPicture(QWidget *parent)
    : QWidget(parent)
{
    setFixedWidth(PictureWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Expanding);
}

// Sizes are multiples of a tenth of the width, 11.8 at the fixed 118, so a taller dialog lengthens
// the band but leaves the page and clock at their size and place. Later shapes cover earlier ones,
// so the order of drawing matters.
void TWizardPicture::paintEvent(QPaintEvent *)
{
    // A calendar page with a clock over a blue band: what the wizard schedules.
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QLinearGradient band(0, 0, 0, height());
    band.setColorAt(0, QColor(0x2a, 0x5d, 0xa8));
    band.setColorAt(1, QColor(0x9c, 0xc3, 0xf0));
    painter.fillRect(rect(), band);
    const qreal unit = width() / 10.0;
    const QRectF sheet(unit * 2, unit * 2.5, unit * 6, unit * 6);
    painter.setPen(QPen(QColor(0x1f, 0x3c, 0x6e), unit * 0.15));
    painter.setBrush(Qt::white);
    painter.drawRoundedRect(sheet, unit * 0.5, unit * 0.5);
    painter.setBrush(QColor(0xc8, 0x3a, 0x3a));
    painter.drawRect(QRectF(sheet.left(), sheet.top(), sheet.width(), unit * 1.4));
    // The last column ends at 0.6 + 3 * 1.3 + 0.8 = 5.3 units and the last row at 2.0 + 2 * 1.2 +
    // 0.7 = 5.1, both inside the sheet's 6 units.
    for (int row = 0; row < 3; ++row)
        for (int col = 0; col < 4; ++col)
            painter.fillRect(QRectF(sheet.left() + unit * (0.6 + col * 1.3),
                                    sheet.top() + unit * (2.0 + row * 1.2), unit * 0.8, unit * 0.7),
                             QColor(0x9c, 0xb4, 0xd8));
    const QPointF centre(unit * 7.2, unit * 8.2);
    painter.setBrush(QColor(0xff, 0xf4, 0xd0));
    painter.drawEllipse(centre, unit * 1.8, unit * 1.8);
    painter.drawLine(centre, centre + QPointF(0, -unit * 1.2));
    painter.drawLine(centre, centre + QPointF(unit * 0.9, 0));
}

TNewTaskWizard::TNewTaskWizard(QWidget *parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TNewTaskWizard>())
{
    FUi->setupUi(this);
    // Has to follow setupUi: it looks up the date and time boxes among the form's children, which
    // do not exist before.
    TypeOverDateTimeSections(*this);
    // Read once here, because UpdateButtons changes the minimum height later and needs the design
    // value to start from each time.
    FCommentsDesignHeight = FUi->memComments->minimumHeight() > 0 ? FUi->memComments->minimumHeight() : 34;
    FUi->ComboBox1->addItems(OfferedWizardKinds());
    // An auto-default button that has the focus takes the Enter key, so Enter could cancel the
    // wizard or go back a page.
    FUi->btnCancel->setAutoDefault(false);
    FUi->btnBack->setAutoDefault(false);
    connect(FUi->btnNext, &QPushButton::clicked, this, &TNewTaskWizard::NextClick);
    connect(FUi->btnBack, &QPushButton::clicked, this, &TNewTaskWizard::BackClick);
    connect(FUi->btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(FUi->btnBrowse, &QPushButton::clicked, this, &TNewTaskWizard::BrowseClick);
    // The activated signal comes from the user's choice only, not from setCurrentIndex, which is
    // why FormCreate calls KindClick itself.
    connect(FUi->ComboBox1, &QComboBox::activated, this, &TNewTaskWizard::KindClick);
    for (QAbstractButton *choice :
         {static_cast<QAbstractButton *>(FUi->rbAnyUser), static_cast<QAbstractButton *>(FUi->rbSpecificUser),
          static_cast<QAbstractButton *>(FUi->rbEveryDay), static_cast<QAbstractButton *>(FUi->rbEveryNDays),
          static_cast<QAbstractButton *>(FUi->rbDay), static_cast<QAbstractButton *>(FUi->rbThe)})
        connect(choice, &QAbstractButton::toggled, this, &TNewTaskWizard::UpdateChoiceEnabling);
    // Next's enabling follows every input it depends on.
    connect(FUi->edtTaskName, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateActions);
    connect(FUi->edtAccount, &QLineEdit::textChanged, this, &TNewTaskWizard::UpdateActions);
    connect(FUi->ComboBox1, &QComboBox::currentIndexChanged, this, &TNewTaskWizard::UpdateActions);
    for (QCheckBox *box : FUi->pnlTriggerPanels->findChildren<QCheckBox *>())
        connect(box, &QCheckBox::toggled, this, &TNewTaskWizard::UpdateActions);
    FormCreate();
}

// Defaulted here and not in the header, because unique_ptr needs the complete Ui::TNewTaskWizard
// to delete it.
TNewTaskWizard::~TNewTaskWizard() = default;

// Runs at the end of the constructor, when no scheduler is set yet: KindClick therefore keeps both
// group boxes hidden, and UpdateButtons leaves the privileges box as the form has it.
// RunNewTaskWizard calls UpdateButtons again once the scheduler is known.
void TNewTaskWizard::FormCreate()
{
    // Taken once so that all pickers agree, even when the minute or the day changes during the
    // loop. QDateEdit and QTimeEdit derive from QDateTimeEdit, so the search finds them too.
    const QDateTime now = QDateTime::currentDateTime();
    for (QDateTimeEdit *picker : findChildren<QDateTimeEdit *>())
        picker->setDateTime(now);
    FUi->PageControl->setCurrentWidget(FUi->tsCustomData);
    const QString user = CurrentUserName();
    FUi->edtAccount->setText(user);
    FUi->edtCreator->setText(user);
    FUi->edtApplicationName->setText(QCoreApplication::applicationFilePath());
    FUi->ComboBox1->setCurrentIndex(0);
    FUi->lblSchedulerProblem->hide();
    KindClick();
    UpdateChoiceEnabling();
    UpdateButtons();
}

// An empty text keeps the path FormCreate has put there, that of the running program.
void TNewTaskWizard::SetApplication(const QString &application)
{
    if (!application.isEmpty())
        FUi->edtApplicationName->setText(application);
}

TTriggerType TNewTaskWizard::SelectedTriggerType() const
{
    // Qualified, because the member of the same name hides the free function.
    return tolvane::SelectedTriggerType(FUi->ComboBox1->currentIndex(), FUi->rbThe->isChecked());
}

TWizardPage TNewTaskWizard::CurrentPage() const
{
    // The tab index is the page value, so the order of the tabs in the form must match the values
    // of TWizardPage; ShowPage relies on the same match.
    return TWizardPage(FUi->PageControl->currentIndex());
}

// Gathers the inputs of all pages, whichever is shown, and lets WizardNextEnabled pick those that
// count for the current one.
void TNewTaskWizard::UpdateActions()
{
    TWizardInputs inputs;
    inputs.Page = CurrentPage();
    inputs.KindIndex = FUi->ComboBox1->currentIndex();
    inputs.TaskName = FUi->edtTaskName->text();
    inputs.Kind = SelectedTriggerType();
    inputs.AnyDayChecked = CheckedTags(*FUi->WeekDays) != 0;
    inputs.AnyMonthChecked = CheckedTags(*FUi->Months) != 0;
    inputs.Account = FUi->edtAccount->text();
    FUi->btnNext->setEnabled(WizardNextEnabled(inputs));
}

// Has to run after each change of page and after the scheduler is set. It ends in UpdateActions,
// so Next's enabling is settled together with its text.
void TNewTaskWizard::UpdateButtons()
{
    if (FScheduler) {
        const bool shown = FScheduler->RunningVistaOrLater();
        FUi->ckbVistaHighestPrivileges->setVisible(shown);
        if (shown) {
            // Without administrator rights the box is cleared as well as disabled, so that it
            // never shows a choice that BuildTask would pass over.
            FUi->ckbVistaHighestPrivileges->setEnabled(IsUserAdmin());
            if (!FUi->ckbVistaHighestPrivileges->isEnabled())
                FUi->ckbVistaHighestPrivileges->setChecked(false);
        }
    }
    // isHidden and not isVisible: a box on a page that is not in front is invisible without being
    // hidden, and would wrongly count as gone here. With the fallback height of 34 the comments
    // box gets 34 + 27 = 61 when the check box is hidden.
    const bool privilegesShown = !FUi->ckbVistaHighestPrivileges->isHidden();
    FUi->memComments->setMinimumHeight(FCommentsDesignHeight + (privilegesShown ? 0 : PrivilegesBoxPlace));
    FUi->btnBack->setEnabled(CurrentPage() != wpCustomData);
    FUi->btnNext->setText(CurrentPage() == wpFinished ? QStringLiteral("&Finish") : QStringLiteral("&Next >"));
    UpdateActions();
}

void TNewTaskWizard::ShowPage(TWizardPage page)
{
    FUi->PageControl->setCurrentIndex(int(page));
    UpdateButtons();
}

void TNewTaskWizard::KindClick()
{
    FUi->GroupBox1->hide();
    FUi->GroupBox2->hide();
    const int kind = FUi->ComboBox1->currentIndex();
    if (FScheduler && FScheduler->RunningVistaOrLater()) {
        FUi->GroupBox1->setVisible(kind == 5 || (kind >= 7 && kind <= 10));
        FUi->GroupBox2->setVisible(kind == 7 || kind == 8);
    }
    UpdateChoiceEnabling();
}

// Ties each input to the radio button it belongs to. Called on every toggle of those buttons and
// from KindClick, so it must only read the buttons and never change them.
void TNewTaskWizard::UpdateChoiceEnabling()
{
    FUi->edUser->setEnabled(FUi->rbSpecificUser->isChecked());
    FUi->seIntervalDaily->setEnabled(FUi->rbEveryNDays->isChecked());
    FUi->lblDays->setEnabled(FUi->rbEveryNDays->isChecked());
    FUi->seMonthDay->setEnabled(FUi->rbDay->isChecked());
    FUi->cbWhichWeek->setEnabled(FUi->rbThe->isChecked());
    FUi->cbDaysOfTheWeek->setEnabled(FUi->rbThe->isChecked());
}

// The dialog opens with the current path, and cancelling it leaves the field as it was.
void TNewTaskWizard::BrowseClick()
{
    TOpenDialog dialog;
    dialog.Filter = QStringLiteral("Applications (*.exe)|*.exe|All Files (*.*)|*.*");
    dialog.FileName = FUi->edtApplicationName->text();
    if (dialog.Execute(this))
        FUi->edtApplicationName->setText(dialog.FileName);
}

// Joins the "Tag" properties of the checked boxes bit by bit: boxes tagged 2 and 8 give 10. Each
// tag must be a bit of its own that fits 16 bits; a box without the property adds 0 and so counts
// as unchecked.
uint16_t TNewTaskWizard::CheckedTags(const QWidget &boxes) const
{
    uint16_t tags = 0;
    for (const QCheckBox *box : boxes.findChildren<QCheckBox *>())
        if (box->isChecked())
            tags = uint16_t(tags | box->property("Tag").toUInt());
    return tags;
}

// Reads the inputs of every kind of schedule; WizardTriggerDetails takes the ones its kind needs.
// WhichWeek and WeekDayIndex are list positions from 0 and are converted there.
TWizardSchedule TNewTaskWizard::Schedule() const
{
    TWizardSchedule schedule;
    schedule.EveryDay = FUi->rbEveryDay->isChecked();
    schedule.DaysInterval = FUi->seIntervalDaily->value();
    schedule.WeeksInterval = FUi->seWeekInterval->value();
    schedule.WeekDays = CheckedTags(*FUi->WeekDays);
    schedule.MonthDay = FUi->seMonthDay->value();
    schedule.WhichWeek = FUi->cbWhichWeek->currentIndex();
    schedule.WeekDayIndex = FUi->cbDaysOfTheWeek->currentIndex();
    schedule.Months = CheckedTags(*FUi->Months);
    return schedule;
}

// Each step moves to the next page itself and only after its work is done, so one that throws or
// returns early stays where it is.
void TNewTaskWizard::NextClick()
{
    // Errors of the scheduler or the task are shown and leave the wizard on its page.
    try {
        switch (CurrentPage()) {
        case wpTaskName: NextFromTaskName(); break;
        case wpTriggerDetails: NextFromTriggerDetails(); break;
        case wpAccountInfo: NextFromAccountInfo(); break;
        case wpFinished: Finish(); break;
        case wpCustomData:
            ShowPage(wpTaskName);
            UpdateFinishTexts();
            break;
        }
    } catch (const Exception &e) {
        Prompter().MessageDlg(e.Message(), mtError, mbOK);
    }
}

bool TNewTaskWizard::BuildTask()
{
    const QString name = FUi->edtTaskName->text();
    // Null means that the name is free. When the user declines the replacement, FTask stays null,
    // so the next press of Next asks again.
    if (TTaskItem *existing = FScheduler->ActivateTask(name)) {
        if (!Confirm(QStringLiteral("A task with the name %1 already exists.  Do you want to replace it?").arg(name)))
            return false;
        existing->Activate();
        FTask = existing;
        // The replaced task runs what this wizard shows: its one exec action, made below.
        while (FTask->ActionsCount() > 0)
            FTask->RemoveAction(1);
    } else {
        FTask = FScheduler->CreateNewItem(name);
    }
    FTask->SetCurrentAction(1);
    FTask->InsertAction(TASK_ACTION_EXEC);
    const QString application = FUi->edtApplicationName->text();
    FTask->SetApplicationName(application);
    // As typed: the program takes name=value items only, so nothing is added for it.
    FTask->SetParameters(FUi->edtParameters->text());
    FTask->SetWorkingDirectory(FUi->edtWorkDir->text());
    if (FUi->ckbVistaHighestPrivileges->isChecked() && IsUserAdmin())
        FTask->TaskDefinition()->Principal.RunLevel = TASK_RUNLEVEL_HIGHEST;
    FTask->SetComment(FUi->memComments->toPlainText());
    FTask->SetCreator(FUi->edtCreator->text());
    return true;
}

// FTriggerType is set first because CheckLogonUser reads it, and that check precedes BuildTask so
// that a refused user name leaves no item behind. The trigger made here is only a start for kinds
// with a schedule page, where NextFromTriggerDetails makes it anew; an event kind skips that page
// and gets its trigger filled here.
void TNewTaskWizard::NextFromTaskName()
{
    FTriggerType = SelectedTriggerType();
    CheckLogonUser();
    if (!FTask && !BuildTask())
        return;
    // Also a task still held gets a trigger made for the kind chosen now: a trigger of another
    // kind cannot take this kind's details.
    TTriggers &triggers = *FTask->Triggers();
    triggers.Clear();
    TTrigger &trigger = *triggers.Add(FTriggerType);
    trigger.SetBeginDate(Date());
    switch (FTriggerType) {
    case ttOnce:
        // Done before the panel comes up, so that the user never sees a proposed start that would
        // be refused.
        OpenOneTimeStart();
        FUi->pnlTriggerPanels->setCurrentWidget(FUi->pnlOneTimeOnly);
        break;
    case ttDaily: FUi->pnlTriggerPanels->setCurrentWidget(FUi->pnlDaily); break;
    case ttWeekly: FUi->pnlTriggerPanels->setCurrentWidget(FUi->pnlWeekly); break;
    case ttMonthlyDate:
    case ttMonthlyDow: FUi->pnlTriggerPanels->setCurrentWidget(FUi->pnlMonthly); break;
    default: break;
    }
    // Back from the last page leads to the schedule page also for an event kind, which has no
    // schedule to show there.
    FUi->pnlTriggerPanels->setVisible(!IsEventKind(FTriggerType));
    if (IsEventKind(FTriggerType)) {
        SetEventTrigger(trigger);
        triggers.UpdateTriggers();
    }
    ShowPage(PageAfterNext(wpTaskName, FTriggerType, IsNTPlatform()));
    UpdateFinishTexts();
}

void TNewTaskWizard::NextFromTriggerDetails()
{
    // Read again, because the choice between a day of the month and a weekday is made on this
    // page: ttMonthlyDate may have become ttMonthlyDow since the name page.
    FTriggerType = SelectedTriggerType();
    TTriggers &triggers = *FTask->Triggers();
    // The user can come back from the account page and press Next again; without this each pass
    // would add one more trigger.
    triggers.Clear();
    TTrigger &trigger = *triggers.Add(FTriggerType);
    // Today stands for the weekly and monthly kinds, which have no start date of their own;
    // one-time and daily replace it below.
    trigger.SetBeginDate(Date());
    trigger.SetTriggerType(FTriggerType);
    if (FTriggerType == ttOnce)
        CheckOneTimeStart();
    switch (FTriggerType) {
    case ttOnce:
        trigger.SetStartTime(TimeOf(*FUi->dtStartTimeOnce));
        trigger.SetBeginDate(DateOf(*FUi->dtStartDateOnce));
        break;
    case ttDaily:
        trigger.SetStartTime(TimeOf(*FUi->dtStartTimeDaily));
        trigger.SetBeginDate(DateOf(*FUi->dtStartDateDaily));
        break;
    case ttWeekly: trigger.SetStartTime(TimeOf(*FUi->dtStartTimeWeekly)); break;
    case ttMonthlyDate:
    case ttMonthlyDow: trigger.SetStartTime(TimeOf(*FUi->dtStartTimeMonthly)); break;
    default: break;
    }
    // Follows SetTriggerType, since the details are a union and the type tells which member
    // counts.
    trigger.SetDetails(WizardTriggerDetails(FTriggerType, Schedule()));
    if (IsEventKind(FTriggerType))
        SetEventTrigger(trigger);
    triggers.UpdateTriggers();
    ShowPage(PageAfterNext(wpTriggerDetails, FTriggerType, IsNTPlatform()));
    UpdateFinishTexts();
}

// "Any User" is passed on as a null string, and a specific name of blanks only comes out empty by
// the trimming. The connection type is 1 for a local connection and 2 otherwise.
void TNewTaskWizard::SetEventTrigger(TTrigger &trigger) const
{
    trigger.SetStartTime(Now());
    trigger.SetBeginDate(Date());
    trigger.SetUserName(FUi->rbSpecificUser->isChecked() ? FUi->edUser->text().trimmed() : QString());
    trigger.SetConnectionType(FUi->rbLocalConnection->isChecked() ? 1 : 2);
}

// Only a logon trigger with "Specific User" chosen is checked. Throwing ends the step before the
// item is built or the page changes.
void TNewTaskWizard::CheckLogonUser() const
{
    if (FTriggerType != ttAtLogon || !FUi->rbSpecificUser->isChecked())
        return;
    const QString problem = LogonUserProblem(FUi->edUser->text(), CurrentUserName());
    if (!problem.isEmpty())
        throw ETaskError(problem);
}

void TNewTaskWizard::NextFromAccountInfo()
{
    // Next is enabled for any text that is not empty, so a name of blanks gets this far; trimmed
    // it is empty, and the wizard stays on the page.
    const QString account = FUi->edtAccount->text().trimmed();
    if (account.isEmpty())
        return;
    FTask->SetAccountInformation(account, FUi->edtPassword1->text());
    ShowPage(wpFinished);
    UpdateFinishTexts();
}

// Only Back from the schedule page lets the item go. Back from a later page keeps it, and the
// schedule page then refills its trigger.
void TNewTaskWizard::BackClick()
{
    const TWizardPage page = CurrentPage();
    if (page == wpTriggerDetails) {
        // A refresh that fails has let the task go all the same: the page that builds it comes
        // back, or Next would schedule a task the wizard no longer holds.
        try {
            DropTask();
        } catch (const Exception &e) {
            Prompter().MessageDlg(e.Message(), mtError, mbOK);
        }
    }
    ShowPage(PageAfterBack(page, FTriggerType, IsNTPlatform()));
}

TDateTime TNewTaskWizard::OneTimeStart() const
{
    // Whole days plus a fraction of a day: 06:00 adds 0.25 to the date.
    return DateOf(*FUi->dtStartDateOnce) + TimeOf(*FUi->dtStartTimeOnce);
}

void TNewTaskWizard::OpenOneTimeStart()
{
    // A start the user chose that is still ahead stays.
    if (OneTimeStartProblem(OneTimeStart(), Now()).isEmpty())
        return;
    // Date and time are both set, since the next start may be tomorrow: at 23:59:30 it is 00:01 of
    // the following day.
    const QDateTime start = DateTimeToQDateTime(FirstOneTimeStart(Now()));
    FUi->dtStartDateOnce->setDate(start.date());
    FUi->dtStartTimeOnce->setTime(start.time());
}

void TNewTaskWizard::CheckOneTimeStart() const
{
    // the pickers are checked, not the task: they are what the user sees
    const QString problem = OneTimeStartProblem(OneTimeStart(), Now());
    if (!problem.isEmpty())
        throw ETaskError(problem);
}

// The start accepted on the schedule page may have passed by now. A throw here, or from
// Deactivate, comes before accept, so the dialog stays open and the user can go back.
void TNewTaskWizard::Finish()
{
    // time passes while the wizard is open
    if (FTask && FTriggerType == ttOnce)
        CheckOneTimeStart();
    if (FTask)
        FTask->Deactivate(true);
    // a scheduler that will not start the task was said on this page already
    accept();
}

void TNewTaskWizard::DropTask()
{
    if (!FTask)
        return;
    // Cleared before the refresh, so that no pointer to the old item is kept even when Refresh
    // throws.
    FTask = nullptr;
    FScheduler->Refresh();
}

// Takes the texts from the item and not from the inputs, so it has to run after the trigger is
// filled. It is also called when leaving the first page, where no item exists yet.
void TNewTaskWizard::UpdateFinishTexts()
{
    if (!FTask)
        return;
    FUi->lblTaskResult->setText(FTask->Name());
    FUi->lblTaskNextTime->setText(FTask->TriggerString());
    // A task the desktop's scheduler will not start is said before Finish, and only here.
    const QString problem = FScheduler->SchedulerProblem();
    FUi->lblSchedulerProblem->setText(problem);
    FUi->lblSchedulerProblem->setVisible(!problem.isEmpty());
}

bool RunNewTaskWizard(TTaskScheduler &scheduler, TTaskItem *&task, const QString &application)
{
    TNewTaskWizard wizard;
    wizard.SetApplication(application);
    wizard.SetScheduler(&scheduler);
    // The older generation's property pages do not exist here.
    wizard.findChild<QWidget *>(QStringLiteral("btnAdvanced"))->hide();
    // Repeats what the constructor did without a scheduler; only now can the privileges box be
    // shown or hidden by the system's version.
    wizard.UpdateButtons();
    const bool finished = Prompter().ShowModal(wizard) == mrOk;
    if (!finished)
        wizard.DropTask();
    // Null after a cancelled run, because DropTask has cleared it.
    task = wizard.Task();
    return finished;
}

} // namespace tolvane
