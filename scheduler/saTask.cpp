/*
 * Presents the tasks of a scheduler folder as a sorted list of editable items in the style of the
 * Windows Task Scheduler interfaces, over a task service that keeps the stored definitions. The
 * scheduler object opens the service, fills the list in Refresh and looks names up by binary
 * search, so whatever inserts an item has to keep the order. An item edits its definition in
 * memory, and nothing reaches the store until Deactivate(true) registers it. A trigger keeps an
 * old-style record beside the definition's own trigger: InitTriggers fills the records from the
 * definition and UpdateTriggers writes them back. A usual edit therefore runs Activate, changes,
 * UpdateTriggers, Deactivate(true).
 */
#include "scheduler/saTask.h"

#include "platform/UFormatSettings.h"
#include "scheduler/platform/UTaskBackend.h"
#include "scheduler/platform/UTaskService.h"
#include "scheduler/platform/UTaskStore.h"
#include "scheduler/saTaskUtils.h"

#include <QIODevice>

#include <algorithm>

namespace tolvane {

namespace {

const char NotRunning[] = "Task Scheduler service is not running.";

// Used both for a missing connection and for a folder the service does not find, so the message
// alone does not tell the two apart. Being noreturn, it lets the callers go on as if their check
// had passed.
[[noreturn]] void RaiseNotRunning()
{
    throw ESchedulerError(NotRunning);
}

// A property of the older generation's work items, which this scheduler does not have.
[[noreturn]] void RaiseOlderGenerationOnly()
{
    throw EInvalidCast("Invalid class typecast");
}

// Gives the date half of a boundary text; the callers add "T" and a time. A time of day in the
// value is dropped.
QString DateText(TDateTime value)
{
    int year = 0, month = 0, day = 0;
    DecodeDate(value, year, month, day);
    return QString::asprintf("%04d-%02d-%02d", year, month, day);
}

// Year, month and day that form no date, such as 31 February or three zeros, give 0, which the
// callers take as "no date", rather than an exception.
TDateTime DateOrZero(uint16_t year, uint16_t month, uint16_t day)
{
    TDateTime value = 0;
    return TryEncodeDate(year, month, day, value) ? value : 0;
}

// Goes through ints because DecodeDate fills ints while the trigger record holds 16-bit fields.
void SplitDate(TDateTime value, uint16_t &year, uint16_t &month, uint16_t &day)
{
    int y = 0, m = 0, d = 0;
    DecodeDate(value, y, m, d);
    year = uint16_t(y), month = uint16_t(m), day = uint16_t(d);
}

void SetFlag(uint32_t &flags, uint32_t flag, bool on)
{
    flags = on ? (flags | flag) : (flags & ~flag);
}

// The system's trigger kind of each trigger type, and back.
int VistaTriggerType(TTriggerType type)
{
    // The four session types share one system kind. What tells them apart is StateChange, which
    // SetSessionStateTrigger writes from the trigger's own type.
    switch (type) {
    case ttOnce: return TASK_TRIGGER_TIME;
    case ttDaily: return TASK_TRIGGER_DAILY;
    case ttWeekly: return TASK_TRIGGER_WEEKLY;
    case ttMonthlyDate: return TASK_TRIGGER_MONTHLY;
    case ttMonthlyDow: return TASK_TRIGGER_MONTHLYDOW;
    case ttOnIdle: return TASK_TRIGGER_IDLE;
    case ttAtStartup: return TASK_TRIGGER_BOOT;
    case ttAtLogon: return TASK_TRIGGER_LOGON;
    case ttOnConnect:
    case ttOnDisconnect:
    case ttOnLock:
    case ttOnUnlock: return TASK_TRIGGER_SESSION_STATE_CHANGE;
    case ttUnknown: break;
    }
    // No system kind: TTriggers::Add answers this with nullptr and creates nothing.
    return -1;
}

// Not a full inverse of VistaTriggerType: session changes, like event and registration triggers,
// come back as ttUnknown. UpdateTriggers passes over that type, so such a trigger keeps the values
// it was loaded with.
TTriggerType TriggerTypeOfVista(int type)
{
    switch (type) {
    case TASK_TRIGGER_TIME: return ttOnce;
    case TASK_TRIGGER_DAILY: return ttDaily;
    case TASK_TRIGGER_WEEKLY: return ttWeekly;
    case TASK_TRIGGER_MONTHLY: return ttMonthlyDate;
    case TASK_TRIGGER_MONTHLYDOW: return ttMonthlyDow;
    case TASK_TRIGGER_IDLE: return ttOnIdle;
    case TASK_TRIGGER_BOOT: return ttAtStartup;
    case TASK_TRIGGER_LOGON: return ttAtLogon;
    default: return ttUnknown;
    }
}

// Bit 0 is the first entry and `text` gets the bit number, not the mask: 0x05 with the week names
// gives "First, Third". Bits from `bits` upwards are ignored, and `bits` may be 32 at most because
// of the shift.
QString JoinBits(uint32_t mask, int bits, const std::function<QString(int)> &text)
{
    QStringList parts;
    for (int bit = 0; bit < bits; ++bit)
        if (mask & (1u << bit))
            parts << text(bit);
    return parts.join(", ");
}

// Counts the shifts until nothing is left, starting from -1: 0x10 takes five shifts and gives 4,
// while 0 gives -1.
int HighestBit(uint32_t value)
{
    int bit = -1;
    while (value) {
        value >>= 1;
        ++bit;
    }
    return bit;
}

} // namespace

// The order of the list. Refresh sorts by it and the binary search in Find compares in the same
// way; changing one without the other would make Find miss items.
int CompareTaskItems(const TTaskItem *a, const TTaskItem *b)
{
    return TaskCompareText(a->Name(), b->Name());
}

// ---------------------------------------------------------------------------------------------
// TTaskScheduler

TTaskScheduler::TTaskScheduler()
    : FVistaOrLater(IsVistaOrLater())
{
}

// The service is only kept here; Open connects it, and uses the same object again after a Close.
TTaskScheduler::TTaskScheduler(std::shared_ptr<ITaskService> service)
    : TTaskScheduler()
{
    FServiceToOpen = std::move(service);
}

TTaskScheduler::~TTaskScheduler()
{
    Clear();
}

bool TTaskScheduler::Active() const
{
    return FTaskService != nullptr;
}

void TTaskScheduler::SetActive(bool value)
{
    if (value)
        Open();
    else
        Close();
}

// The one switch for the whole class: with FUseTaskScheduler1Only set, Open and
// TTaskItem::Activate raise, and TTrigger::SetEnabled works on the old-style record.
bool TTaskScheduler::RunningVistaOrLater() const
{
    return FVistaOrLater && !FUseTaskScheduler1Only;
}

bool TTaskScheduler::StartScheduler()
{
    // The newer generation's store needs no service; the older generation does not exist here.
    return RunningVistaOrLater();
}

void TTaskScheduler::Open()
{
    // The old connection goes first, so an Open that fails leaves the scheduler inactive instead
    // of on its former service.
    FTaskService.reset();
    if (!StartScheduler())
        RaiseNotRunning();
    auto service = FServiceToOpen ? FServiceToOpen : std::make_shared<ITaskService>();
    // Connected before it is stored: if Connect raises, FTaskService stays null and Active() stays
    // false.
    service->Connect();
    FTaskService = std::move(service);
}

// The items stay in the list and keep their own references to their tasks and definitions; Clear
// or Refresh drops them.
void TTaskScheduler::Close()
{
    FTaskService.reset();
}

// Keeps the path, not the folder object. CurrentFolder looks the path up again at each call, so a
// path that does not exist shows up there and not here.
void TTaskScheduler::SetVistaSelectedFolder(const ITaskFolder &folder)
{
    CurrentFolderPath = folder.Path();
}

std::shared_ptr<ITaskFolder> TTaskScheduler::CurrentFolder() const
{
    if (!FTaskService)
        RaiseNotRunning();
    auto folder = FTaskService->GetFolder(CurrentFolderPath);
    if (!folder)
        RaiseNotRunning();
    return folder;
}

// Destroys the items, so pointers got from ActivateTask, CreateNewItem or GetItem are no longer
// valid. Refresh comes through here too, and with FAutoRefresh so do ActivateTask and
// CreateNewItem.
void TTaskScheduler::Clear()
{
    FItems.clear();
}

void TTaskScheduler::Refresh()
{
    // Cleared before the folder is looked up: when CurrentFolder raises, the list is left empty
    // rather than out of date.
    Clear();
    const auto folder = CurrentFolder();
    FTaskCollection = folder->GetTasks(FShowHidden ? TASK_ENUM_HIDDEN : 0);
    for (const auto &task : FTaskCollection) {
        if (!task)
            continue;
        auto item = std::make_unique<TTaskItem>(this);
        item->FTaskName = task->Name();
        item->FInterface = task;
        // One task that cannot be read keeps none of the others from the list: it is listed
        // with what is wrong, unless it was removed meanwhile.
        try {
            item->FTaskDefinition = task->Definition();
        } catch (const ETaskError &error) {
            // Asked only after a failed read: a task that is gone is left out, one that is still
            // there is listed with its problem.
            if (!folder->HasTask(task->Name()))
                continue;
            // From now on Definition() raises this text for the item, while Name() and what goes
            // through Registered() can still be used.
            item->FLoadProblem = error.Message();
        }
        // The handler sees the item before it is in the list and can keep it out by clearing
        // canAdd. The definition may be missing at that point, when reading it failed.
        bool canAdd = true;
        if (FOnBeforeTaskAdded)
            FOnBeforeTaskAdded(this, item.get(), canAdd);
        if (canAdd)
            FItems.push_back(std::move(item));
    }
    // Stable, so names that differ only in case keep the order in which the folder gave them.
    std::stable_sort(FItems.begin(), FItems.end(), [](const auto &a, const auto &b) {
        return CompareTaskItems(a.get(), b.get()) < 0;
    });
}

bool TTaskScheduler::Find(const QString &taskName, int &index) const
{
    // The list is sorted by the names without ".job" and without regard to case (items read
    // from the store carry no ".job", items made here do, and a name given here may): the name
    // is looked for in that form. A hit needs the same case within the run of names equal
    // without it.
    const QString wanted = RemoveJobExt(taskName);
    const auto first = std::lower_bound(FItems.begin(), FItems.end(), wanted,
        [](const auto &item, const QString &name) {
            return TaskCompareText(item->Name(), name) < 0;
        });
    // Set on a miss as well: it is then the place where the name belongs, and ActivateTask and
    // CreateNewItem insert there. With "Alpha", "backup", "Zeta" in the list, "BACKUP" gives false
    // and index 1.
    index = int(first - FItems.begin());
    for (auto it = first; it != FItems.end() && TaskCompareText((*it)->Name(), wanted) == 0; ++it)
        if (TaskCompareStr((*it)->Name(), wanted) == 0) {
            index = int(it - FItems.begin());
            return true;
        }
    return false;
}

// Looks in the list first and then in the folder, adding what it finds there to the list. With
// FAutoRefresh the list is rebuilt before that, which ends the life of the items handed out
// earlier.
TTaskItem *TTaskScheduler::ActivateTask(const QString &ATaskName)
{
    if (FAutoRefresh)
        Refresh();
    int index = 0;
    if (Find(ATaskName, index))
        return FItems[size_t(index)].get();
    // A task the folder does not have and a failure while it is looked up or read both end as
    // nullptr; the reason for the failure is not passed on. Errors from the Refresh above are
    // outside this block and do reach the caller.
    try {
        auto task = CurrentFolder()->GetTask(ATaskName);
        if (!task)
            return nullptr;
        auto item = std::make_unique<TTaskItem>(this);
        item->FTaskName = AddJobExt(ATaskName);
        // Read before the next line moves `task` away.
        item->FTaskDefinition = task->Definition();
        item->FInterface = std::move(task);
        // `index` still holds the place Find worked out, so the list stays sorted. The pointer
        // returned stays good when the list grows, because the list owns its items through
        // unique_ptr.
        return FItems.insert(FItems.begin() + index, std::move(item))->get();
    } catch (const std::exception &) {
        return nullptr;
    }
}

// Makes an item in memory only. It has no registered task yet, so whatever needs Registered()
// raises until Deactivate(true) has stored it.
TTaskItem *TTaskScheduler::CreateNewItem(const QString &ATaskName)
{
    if (FAutoRefresh)
        Refresh();
    int index = 0;
    if (Find(ATaskName, index)) {
        // With any other setting of FDuplicate the caller gets the item already listed, with its
        // present definition, and not an empty one.
        if (FDuplicate == tdError)
            throw ETaskError(QStringLiteral("Task with the name \"%1\" already exists.").arg(ATaskName));
        return FItems[size_t(index)].get();
    }
    // Refused here, before anything is made, so a name that cannot be a file name does not first
    // come to light when the task is saved.
    TTaskStore::CheckTaskName(ATaskName);
    // Called for its check alone: it raises when there is no connection, which the next line needs
    // because it uses FTaskService directly.
    CurrentFolder();
    auto definition = FTaskService->NewTask(0);
    definition->Settings.Enabled = true;
    definition->Settings.Hidden = false;
    // This is the logon type that VistaFlags shows as tfvNeedLogon.
    definition->Principal.LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
    auto item = std::make_unique<TTaskItem>(this);
    item->FTaskName = AddJobExt(ATaskName);
    item->FTaskDefinition = std::move(definition);
    return FItems.insert(FItems.begin() + index, std::move(item))->get();
}

// Drops the listed item, if there is one, and then deletes the task in the folder; a task that is
// not in the list is deleted as well. Pointers to the item end here.
void TTaskScheduler::DeleteTask(const QString &ATaskName)
{
    int index = 0;
    if (Find(ATaskName, index))
        FItems.erase(FItems.begin() + index);
    CurrentFolder()->DeleteTask(RemoveJobExt(ATaskName), 0);
}

TTaskItem *TTaskScheduler::GetItem(int index) const
{
    if (index < 0 || index >= GetCount())
        throw ESchedulerError(QStringLiteral("Task index out of bounds (%1)").arg(index));
    return FItems[size_t(index)].get();
}

int TTaskScheduler::GetCount() const
{
    return int(FItems.size());
}

QString TTaskScheduler::TargetComputer() const
{
    if (!FTaskService)
        RaiseNotRunning();
    return FTaskService->TargetServer();
}

// An empty text also stands for "no connection" and "no backend", so it does not prove that the
// scheduler is working.
QString TTaskScheduler::SchedulerProblem() const
{
    return FTaskService && FTaskService->Backend() ? FTaskService->Backend()->Problem() : QString();
}

void TTaskScheduler::SetTargetComputer(const QString &name)
{
    if (!FTaskService)
        RaiseNotRunning();
    // Connected first: when this raises, FTargetPC keeps the former name.
    FTaskService->Connect(name);
    FTargetPC = name;
}

// ---------------------------------------------------------------------------------------------
// TTaskItem

TTaskItem::TTaskItem(TTaskScheduler *taskManager)
    : FTaskManager(taskManager)
    , FTriggers(std::make_unique<TTriggers>(this))
{
}

TTaskItem::~TTaskItem() = default;

// The name without ".job". FTaskName may carry the extension (items made here) or not (items from
// Refresh), so comparing, registering and messages go through this form.
QString TTaskItem::Name() const
{
    return RemoveJobExt(FTaskName);
}

// The way to the definition for nearly all the properties below. Though the method is const it
// hands out a reference that can be changed: edits are seen at once by the other properties of the
// item, but are stored only by Deactivate(true).
ITaskDefinition &TTaskItem::Definition() const
{
    // Checked first, because a task that could not be read has no definition either and would
    // otherwise be reported as merely not activated.
    if (!FLoadProblem.isEmpty())
        throw ETaskError(FLoadProblem);
    if (!FTaskDefinition)
        throw ETaskError(QStringLiteral("Task \"%1\" is not activated.").arg(Name()));
    return *FTaskDefinition;
}

// Null for an item from CreateNewItem until Deactivate(true) puts the registered task in
// FInterface.
IRegisteredTask &TTaskItem::Registered() const
{
    if (!FInterface)
        throw ETaskError(QStringLiteral("Task \"%1\" is not activated.").arg(Name()));
    return *FInterface;
}

// Gives the current action for the program properties, making a program action when the task has
// no actions at all. It does not add one beside existing actions of another kind; those raise
// EInvalidCast.
IAction &TTaskItem::EnsuredExecAction()
{
    ITaskDefinition &definition = Definition();
    if (definition.Actions.Count() == 0) {
        definition.Actions.Create(TASK_ACTION_EXEC);
        // Actions are numbered from 1, so this points at the one just made; 0 means that no single
        // action is chosen.
        CurrentTask = 1;
    }
    auto action = definition.Actions.Item(CurrentTask);
    if (!action || action->Type != TASK_ACTION_EXEC)
        throw EInvalidCast("Invalid class typecast");
    return *action;
}

IAction *TTaskItem::CurrentActionOf(int type) const
{
    // Returns before Definition() is touched, so with no action chosen not even a load problem is
    // raised here. The setters made by TASK_ACTION_PROPERTY call Definition() themselves for that
    // reason.
    if (CurrentTask < 1)
        return nullptr;
    auto action = Definition().Actions.Item(CurrentTask);
    if (!action)
        return nullptr;
    if (action->Type != type)
        throw EInvalidCast("Invalid class typecast");
    return action.get();
}

QString TTaskItem::ApplicationName() const
{
    const ITaskDefinition &definition = Definition();
    std::shared_ptr<IAction> action;
    // With no action chosen the text speaks for the whole task: none gives "Empty", two or more
    // give "Multiple actions", and a single one is shown as if it had been chosen.
    if (CurrentTask == 0) {
        if (definition.Actions.Count() == 0)
            return "Empty";
        if (definition.Actions.Count() > 1)
            return "Multiple actions";
        action = definition.Actions.Item(1);
    } else {
        action = definition.Actions.Item(CurrentTask);
    }
    if (!action)
        return {};
    switch (action->Type) {
    case TASK_ACTION_EXEC: return action->Path;
    case TASK_ACTION_COM_HANDLER: return "COM Object";
    case TASK_ACTION_SEND_EMAIL: return "Send e-mail";
    case TASK_ACTION_SHOW_MESSAGE: return "Display message";
    default: return {};
    }
}

void TTaskItem::SetApplicationName(const QString &value)
{
    EnsuredExecAction().Path = value;
}

// Not a pure read: with no action chosen it makes action 1 the current one, and ApplicationName
// then names that action instead of "Multiple actions". Unlike WorkingDirectory it creates no
// action in an empty task.
QString TTaskItem::Parameters()
{
    if (CurrentTask < 1)
        CurrentTask = 1;
    auto action = Definition().Actions.Item(CurrentTask);
    if (!action)
        return {};
    if (action->Type != TASK_ACTION_EXEC)
        throw EInvalidCast("Invalid class typecast");
    return action->Arguments;
}

void TTaskItem::SetParameters(const QString &value)
{
    EnsuredExecAction().Arguments = value;
}

// Reading goes through EnsuredExecAction, so on a task without actions it adds an empty program
// action to the definition in memory and makes it the current one.
QString TTaskItem::WorkingDirectory()
{
    return EnsuredExecAction().WorkingDirectory;
}

void TTaskItem::SetWorkingDirectory(const QString &value)
{
    EnsuredExecAction().WorkingDirectory = value;
}

QString TTaskItem::Comment() const { return Definition().RegistrationInfo.Description; }
void TTaskItem::SetComment(const QString &value) { Definition().RegistrationInfo.Description = value; }
QString TTaskItem::Creator() const { return Definition().RegistrationInfo.Author; }
void TTaskItem::SetCreator(const QString &value) { Definition().RegistrationInfo.Author = value; }
QString TTaskItem::AccountName() const { return Definition().Principal.UserId; }

// The check comes first, so an item that is not registered gets the "not activated" error and a
// registered one the cast error. The calls down to CurFile work alike; MaxRunTime checks the
// definition instead.
TTaskFlags TTaskItem::Flags() const { Registered(); RaiseOlderGenerationOnly(); }
void TTaskItem::SetFlags(TTaskFlags) { Registered(); RaiseOlderGenerationOnly(); }
TTaskPriority TTaskItem::Priority() const { Registered(); RaiseOlderGenerationOnly(); }
void TTaskItem::SetPriority(TTaskPriority) { Registered(); RaiseOlderGenerationOnly(); }
TIdleTime TTaskItem::IdleTime() const { Registered(); RaiseOlderGenerationOnly(); }
void TTaskItem::SetIdleTime(TIdleTime) { Registered(); RaiseOlderGenerationOnly(); }
bool TTaskItem::IsDirty() const { Registered(); RaiseOlderGenerationOnly(); }
QString TTaskItem::CurFile() const { Registered(); RaiseOlderGenerationOnly(); }
uint32_t TTaskItem::MaxRunTime() const { Definition(); RaiseOlderGenerationOnly(); }

void TTaskItem::DisplayTaskPages(QObject *, TPageTypes, const QString &)
{
    Registered();
    RaiseOlderGenerationOnly();
}

namespace {

// The settings behind each bit of VistaFlags but the last, which is the logon type.
bool *VistaSetting(ITaskSettings &s, int bit)
{
    // The bit number is the index, so the entries must stand in the order of the TTaskVistaFlag
    // values, with one for each flag before tfvNeedLogon. A flag added to one place and not the
    // other would shift the settings or read past the end. The pointers lead into `s`, which lets
    // one table serve both reading and writing.
    bool *const settings[] = {
        &s.AllowDemandStart, &s.AllowHardTerminate, &s.DisallowStartIfOnBatteries,
        &s.StopIfGoingOnBatteries, &s.Enabled, &s.Hidden, &s.RunOnlyIfIdle,
        &s.IdleSettings.StopOnIdleEnd, &s.IdleSettings.RestartOnIdle,
        &s.RunOnlyIfNetworkAvailable, &s.StartWhenAvailable, &s.WakeToRun};
    return settings[bit];
}

} // namespace

TTaskVistaFlags TTaskItem::VistaFlags() const
{
    ITaskDefinition &definition = Definition();
    TTaskVistaFlags flags;
    for (int bit = tfvAllowDemandStart; bit < tfvNeedLogon; ++bit)
        if (*VistaSetting(definition.Settings, bit))
            flags.Include(TTaskVistaFlag(bit));
    if (definition.Principal.LogonType == TASK_LOGON_INTERACTIVE_TOKEN)
        flags.Include(tfvNeedLogon);
    return flags;
}

// Replaces the whole set: a flag missing from `value` is switched off. To change a single flag,
// start from VistaFlags().
void TTaskItem::SetVistaFlags(TTaskVistaFlags value)
{
    ITaskDefinition &definition = Definition();
    for (int bit = tfvAllowDemandStart; bit < tfvNeedLogon; ++bit)
        *VistaSetting(definition.Settings, bit) = value.Contains(TTaskVistaFlag(bit));
    // The flag has two states, so a logon type other than the interactive token is not kept:
    // without tfvNeedLogon it becomes TASK_LOGON_PASSWORD, whatever it was before.
    definition.Principal.LogonType =
        value.Contains(tfvNeedLogon) ? TASK_LOGON_INTERACTIVE_TOKEN : TASK_LOGON_PASSWORD;
}

void TTaskItem::SetMaxRunTime(uint32_t value)
{
    // Milliseconds become whole minutes, the rest cut off: 7200000 gives 120 minutes and 90000
    // gives 1. The largest 32-bit value stands for "no limit", which the Windows scheduler writes
    // as PT0S.
    Definition().Settings.ExecutionTimeLimit =
        value == 0xFFFFFFFF ? QStringLiteral("PT0S") : MinutesToDuration(value / 60000);
}

int TTaskItem::ExitCode() const { return Registered().LastTaskResult(); }

TDateTime TTaskItem::MostRecentRunTime() const
{
    // The way through the system time form and back leaves the value with the range and precision
    // of that form; NextRunTime does the same.
    return SysTimeToDateTime(DateTimeToSysTime(Registered().LastRunTime()));
}

TDateTime TTaskItem::NextRunTime() const
{
    return SysTimeToDateTime(DateTimeToSysTime(Registered().NextRunTime()));
}

TTaskStatus TTaskItem::Status() const
{
    // Relies on the ts2 values following ts2Unknown in the same order as the numbers of State().
    const auto status = TTaskStatus(Registered().State() + ts2Unknown);
    // Ready, but the system scheduler will never start it: say so rather than "Ready".
    if (status == ts2Ready && !NotScheduledReason().isEmpty())
        return tsNotScheduled;
    return status;
}

QString TTaskItem::NotScheduledReason() const
{
    return Registered().NotScheduledReason();
}

QString TTaskItem::TriggerString() const
{
    // Counts the trigger wrappers, not the triggers of the definition. An item fresh from Refresh
    // has none until Activate runs InitTriggers, and reads as "Task not scheduled" until then.
    switch (FTriggers->Count()) {
    case 0: return "Task not scheduled";
    case 1: return FTriggers->Items(0)->AsString();
    default: return "Multiple schedule times";
    }
}

TTaskInstancesPolicy TTaskItem::TaskInstancesPolicy() const
{
    const int policy = Definition().Settings.MultipleInstances;
    // A stored number outside the known policies is shown as tipIgnoreNew, but the definition
    // keeps it until the policy is set.
    return policy >= tipParallel && policy <= tipStopExisting ? TTaskInstancesPolicy(policy)
                                                              : tipIgnoreNew;
}

void TTaskItem::SetTaskInstancesPolicy(TTaskInstancesPolicy value)
{
    Definition().Settings.MultipleInstances = int(value);
}

int TTaskItem::ActionsCount() const { return Definition().Actions.Count(); }

namespace {

// Lets the getters below give an empty text when there is no current action.
QString FieldOr(const IAction *action, QString IAction::*field)
{
    return action ? action->*field : QString();
}

} // namespace

// Makes a getter and a setter for one text field of one kind of action. With no action chosen the
// getter gives an empty text and the setter changes nothing; a chosen action of another kind
// raises EInvalidCast in both. The setter's bare Definition() call raises a load problem even when
// CurrentActionOf would return before looking.
#define TASK_ACTION_PROPERTY(Getter, Setter, Kind, Field)                                          \
    QString TTaskItem::Getter() const { return FieldOr(CurrentActionOf(Kind), &IAction::Field); } \
    void TTaskItem::Setter(const QString &value)                                                  \
    {                                                                                             \
        Definition();                                                                             \
        if (IAction *action = CurrentActionOf(Kind))                                             \
            action->Field = value;                                                                \
    }
TASK_ACTION_PROPERTY(MailSendTo, SetMailSendTo, TASK_ACTION_SEND_EMAIL, To)
TASK_ACTION_PROPERTY(MailSendFrom, SetMailSendFrom, TASK_ACTION_SEND_EMAIL, From)
TASK_ACTION_PROPERTY(MailSubject, SetMailSubject, TASK_ACTION_SEND_EMAIL, Subject)
TASK_ACTION_PROPERTY(MailContent, SetMailContent, TASK_ACTION_SEND_EMAIL, Body)
TASK_ACTION_PROPERTY(MailServer, SetMailServer, TASK_ACTION_SEND_EMAIL, Server)
TASK_ACTION_PROPERTY(MessTitle, SetMessTitle, TASK_ACTION_SHOW_MESSAGE, Title)
TASK_ACTION_PROPERTY(MessText, SetMessText, TASK_ACTION_SHOW_MESSAGE, MessageBody)
#undef TASK_ACTION_PROPERTY

void TTaskItem::Activate()
{
    if (!FTaskManager->RunningVistaOrLater())
        RaiseNotRunning();
    // Builds the trigger wrappers anew from the definition: earlier TTrigger pointers become
    // invalid, and record values not yet written by UpdateTriggers are lost.
    FTriggers->InitTriggers();
}

void TTaskItem::Deactivate(bool SaveChanges)
{
    // Without saving nothing is undone either: the edits stay in the item's definition and a later
    // Deactivate(true) would store them.
    if (!SaveChanges)
        return;
    ITaskDefinition &definition = Definition();
    const int logonType = definition.Principal.LogonType;
    // UpdateTriggers is not called here, so trigger changes that are still only in the records
    // must have been written before. The result replaces FInterface, which is what makes a new
    // item registered and lets Run, Status and the like work on it.
    FInterface = FTaskManager->CurrentFolder()->RegisterTaskDefinition(
        Name(), definition, TASK_CREATE_OR_UPDATE, FTaskSched2UserID, FTaskSched2Pw, logonType, {});
}

void TTaskItem::Run()
{
    Registered().Run({});
}

void TTaskItem::SetAccountInformation(const QString &, const QString &)
{
    // Tasks run as the user who scheduled them (IsNTPlatform() is false): there is no account
    // to set and no password to keep.
}

void TTaskItem::InsertAction(int AType)
{
    Definition().Actions.Create(AType);
}

void TTaskItem::RemoveAction(int AIndex)
{
    IActionCollection &actions = Definition().Actions;
    // Numbers count from 1, and one out of range is ignored. CurrentTask is not adjusted, so a
    // caller that had chosen an action has to choose again.
    if (AIndex > 0 && AIndex <= actions.Count())
        actions.Remove(AIndex);
}

namespace {

// The kind and details of an action as the action lists show it; no kind for the kinds they
// leave out (COM handlers).
std::pair<QString, QString> ListedAction(const IAction &action)
{
    switch (action.Type) {
    case TASK_ACTION_EXEC: return {"Start a programm", action.Path};
    case TASK_ACTION_SEND_EMAIL: return {"Send e-mail", action.To + " " + action.Subject};
    case TASK_ACTION_SHOW_MESSAGE: return {"Display message", action.Title};
    default: return {};
    }
}

} // namespace

// Appends to both lists without clearing them: kinds go to AList2 and details to AList1, one entry
// each per shown action, so the rows stay in step. It goes through Registered(), so an item not
// yet registered raises.
void TTaskItem::GetTasksLists(QStringList &AList1, QStringList &AList2) const
{
    const auto definition = Registered().Definition();
    for (int i = 1; i <= definition->Actions.Count(); ++i) {
        const auto [kind, details] = ListedAction(*definition->Actions.Item(i));
        if (kind.isEmpty())
            continue;
        AList2 << kind;
        AList1 << details;
    }
}

// Turns a row of GetTasksLists into the number of its action, using the same filter. For a
// program, a COM handler and a message the lists have two rows and this gives 1, 3, so row 2
// belongs to action 3.
QList<int> TTaskItem::ListedActions() const
{
    const auto definition = Registered().Definition();
    QList<int> numbers;
    for (int i = 1; i <= definition->Actions.Count(); ++i)
        if (!ListedAction(*definition->Actions.Item(i)).first.isEmpty())
            numbers << i;
    return numbers;
}

void TTaskItem::GetTimeProperties(QStringList &values) const
{
    const ITaskSettings &s = Definition().Settings;
    // SetTimeProperties reads the values by position: this order and its slots 0 to 5 must be
    // changed together.
    values = {s.ExecutionTimeLimit, s.RestartInterval, QString::number(s.RestartCount),
              s.DeleteExpiredTaskAfter, s.IdleSettings.WaitTimeout, s.IdleSettings.IdleDuration};
}

void TTaskItem::SetTimeProperties(const QStringList &values)
{
    ITaskSettings &s = Definition().Settings;
    // A list that is too short reads as empty texts instead of going past its end.
    const auto slot = [&values](int i) { return i < values.size() ? values[i] : QString(); };
    // Converted before anything is assigned: when the text is not a number and StrToInt raises,
    // none of the six settings has changed.
    const int restartCount = StrToInt(slot(2));
    s.ExecutionTimeLimit = slot(0);
    s.RestartInterval = slot(1);
    s.RestartCount = restartCount;
    s.DeleteExpiredTaskAfter = slot(3);
    s.IdleSettings.WaitTimeout = slot(4);
    s.IdleSettings.IdleDuration = slot(5);
}

// Writes the data as UTF-16 with the low byte first, whatever the machine's byte order: U+1234
// goes out as 34 12. SetBinaryData reads the same form.
void TTaskItem::GetBinaryData(QIODevice &stream) const
{
    const QString &data = Definition().Data;
    QByteArray bytes;
    bytes.reserve(data.size() * 2);
    for (QChar c : data) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    stream.write(bytes);
}

void TTaskItem::SetBinaryData(QIODevice &stream)
{
    ITaskDefinition &definition = Definition();
    const QByteArray bytes = stream.readAll();
    QString data;
    data.reserve(bytes.size() / 2);
    // Takes two bytes at a time; a single byte left over at the end is dropped, so 5 bytes give 2
    // characters. The casts to uint8_t matter where char is signed: a low byte of 0x80 or more
    // would otherwise fill the high byte with ones.
    for (qsizetype i = 0; i + 1 < bytes.size(); i += 2)
        data.append(QChar(char16_t(uint8_t(bytes[i]) | (uint8_t(bytes[i + 1]) << 8))));
    definition.Data = data;
}

// ---------------------------------------------------------------------------------------------
// TTrigger

TTrigger::TTrigger(TTriggers *owner)
    : FTaskTriggers(owner)
{
}

TTriggerType TTrigger::TriggerType() const
{
    // The type is in the low byte alone, and a number past the known types reads as ttUnknown, so
    // the switches over the type never see a value outside the enumeration.
    const uint32_t type = FTaskTrigger.TriggerType & 0xFF;
    return type <= ttUnknown ? TTriggerType(type) : ttUnknown;
}

void TTrigger::SetTriggerType(TTriggerType value)
{
    FTaskTrigger.TriggerType = uint32_t(value);
}

TDateTime TTrigger::BeginDate() const
{
    // With a system trigger the value comes from its start boundary and can carry a time of day;
    // from the record it is a bare date.
    if (FInterfaceVista)
        return GetStartVistaDateTime();
    return DateOrZero(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay);
}

// Rewrites the whole start boundary, taking the time from the record: 5 March 2024 with 7:30 in
// the record gives "2024-03-05T07:30:00". The start time must therefore be in the record first, or
// the boundary's own time is overwritten.
void TTrigger::SetBeginDate(TDateTime value)
{
    SplitDate(value, FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay);
    if (FInterfaceVista)
        FInterfaceVista->StartBoundary = DateText(value) + "T" + StartTimeText();
}

TDateTime TTrigger::EndDate() const
{
    return DateOrZero(FTaskTrigger.wEndYear, FTaskTrigger.wEndMonth, FTaskTrigger.wEndDay);
}

// Changes the record only. The system trigger gets the date from WriteBoundaries, and there only
// when HasEndDate is set.
void TTrigger::SetEndDate(TDateTime value)
{
    SplitDate(value, FTaskTrigger.wEndYear, FTaskTrigger.wEndMonth, FTaskTrigger.wEndDay);
}

TDateTime TTrigger::StartTime() const
{
    TDateTime value = 0;
    return TryEncodeTime(FTaskTrigger.wStartHour, FTaskTrigger.wStartMinute, 0, 0, value) ? value : 0;
}

// Keeps hours and minutes and drops the seconds. The start boundary is not touched; it takes the
// new time from the next SetBeginDate or UpdateTriggers.
void TTrigger::SetStartTime(TDateTime value)
{
    int hour = 0, minute = 0, second = 0, millisecond = 0;
    DecodeTime(value, hour, minute, second, millisecond);
    FTaskTrigger.wStartHour = uint16_t(hour);
    FTaskTrigger.wStartMinute = uint16_t(minute);
}

uint32_t TTrigger::Duration() const
{
    // The system trigger's text wins over the record when there is one. The setter writes both,
    // and Interval and KillAtDurationEnd follow the same pattern.
    return FInterfaceVista ? uint32_t(DurationToMinutes(FInterfaceVista->Repetition.Duration))
                           : FTaskTrigger.MinutesDuration;
}

void TTrigger::SetDuration(uint32_t value)
{
    FTaskTrigger.MinutesDuration = value;
    if (FInterfaceVista)
        FInterfaceVista->Repetition.Duration = MinutesToDuration(value);
}

uint32_t TTrigger::Interval() const
{
    return FInterfaceVista ? uint32_t(DurationToMinutes(FInterfaceVista->Repetition.Interval))
                           : FTaskTrigger.MinutesInterval;
}

void TTrigger::SetInterval(uint32_t value)
{
    FTaskTrigger.MinutesInterval = value;
    if (FInterfaceVista)
        FInterfaceVista->Repetition.Interval = MinutesToDuration(value);
}

bool TTrigger::KillAtDurationEnd() const
{
    return FInterfaceVista ? FInterfaceVista->Repetition.StopAtDurationEnd
                           : (FTaskTrigger.rgFlags & TASK_TRIGGER_FLAG_KILL_AT_DURATION_END) != 0;
}

void TTrigger::SetKillAtDurationEnd(bool value)
{
    SetFlag(FTaskTrigger.rgFlags, TASK_TRIGGER_FLAG_KILL_AT_DURATION_END, value);
    if (FInterfaceVista)
        FInterfaceVista->Repetition.StopAtDurationEnd = value;
}

bool TTrigger::Enabled() const
{
    return (FTaskTrigger.rgFlags & TASK_TRIGGER_FLAG_DISABLED) == 0;
}

void TTrigger::SetEnabled(bool value)
{
    TTaskItem *task = FTaskTriggers->TaskItem();
    // In the newer generation this switches the setting of the task, and so affects its other
    // triggers too; the flag of the single trigger is used in the older one.
    if (task->TaskScheduler()->RunningVistaOrLater())
        task->Definition().Settings.Enabled = value;
    else
        SetFlag(FTaskTrigger.rgFlags, TASK_TRIGGER_FLAG_DISABLED, !value);
}

bool TTrigger::HasEndDate() const
{
    return (FTaskTrigger.rgFlags & TASK_TRIGGER_FLAG_HAS_END_DATE) != 0;
}

void TTrigger::SetHasEndDate(bool value)
{
    SetFlag(FTaskTrigger.rgFlags, TASK_TRIGGER_FLAG_HAS_END_DATE, value);
}

// Takes effect at once, boundaries included, without waiting for UpdateTriggers. A system trigger
// of another kind raises EInvalidCast, by which time the weeks are already kept in the object.
void TTrigger::SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks value)
{
    FVistaMDOWWeeks = value;
    if (FInterfaceVista)
        SetMonthlyDOWTrigger();
}

TDateTime TTrigger::GetStartVistaDateTime() const
{
    if (FInterfaceVista && !FInterfaceVista->StartBoundary.isEmpty())
        return ISOTimeToDateTime(FInterfaceVista->StartBoundary);
    // A sum of 0 means that no part of the date was ever set.
    if (FTaskTrigger.wBeginYear + FTaskTrigger.wBeginMonth + FTaskTrigger.wBeginDay != 0)
        return DateOrZero(FTaskTrigger.wBeginYear, FTaskTrigger.wBeginMonth, FTaskTrigger.wBeginDay);
    return 0;
}

QString TTrigger::StartTimeText() const
{
    return QString::asprintf("%02d:%02d:00", FTaskTrigger.wStartHour, FTaskTrigger.wStartMinute);
}

// Joins the day of the present boundary with the time in the record, which is how a new start time
// gets in: "2024-03-05T07:30:00" after SetStartTime with 9:15 becomes "2024-03-05T09:15:00".
QString TTrigger::StartBoundaryText() const
{
    return DateText(BeginDate()) + "T" + StartTimeText();
}

// The boundary is midnight at the beginning of the end date, not the end of that day.
QString TTrigger::EndBoundaryText() const
{
    return DateText(EndDate()) + "T00:00:00";
}

// Stands in for the interface cast: it raises when there is no system trigger or its kind differs,
// which happens when SetTriggerType has changed the record's type since the trigger was created.
// Some callers use it for this check alone.
ITrigger &TTrigger::Vista(int type) const
{
    if (!FInterfaceVista || FInterfaceVista->Type != type)
        throw EInvalidCast("Invalid class typecast");
    return *FInterfaceVista;
}

void TTrigger::WriteBoundaries(bool withEnd)
{
    // Uses FInterfaceVista unchecked, so the caller must have gone through Vista() first.
    FInterfaceVista->StartBoundary = StartBoundaryText();
    if (withEnd && HasEndDate())
        FInterfaceVista->EndBoundary = EndBoundaryText();
}

void TTrigger::SetTimeTrigger()
{
    Vista(TASK_TRIGGER_TIME);
    WriteBoundaries(true);
}

void TTrigger::SetDailyTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_DAILY);
    const uint16_t interval = FTaskTrigger.Type.Daily.DaysInterval;
    // An interval of 0, as in a record nobody filled, becomes every day; SetWeeklyTrigger does the
    // same for weeks.
    t.DaysInterval = int16_t(interval == 0 ? 1 : interval);
    WriteBoundaries(true);
}

void TTrigger::SetWeeklyTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_WEEKLY);
    const uint16_t interval = FTaskTrigger.Type.Weekly.WeeksInterval;
    t.WeeksInterval = int16_t(interval == 0 ? 1 : interval);
    t.DaysOfWeek = int16_t(FTaskTrigger.Type.Weekly.rgfDaysOfTheWeek);
    WriteBoundaries(true);
}

void TTrigger::SetMonthlyTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_MONTHLY);
    // The masks are copied bit for bit, bit 0 being day 1. The casts change the sign at most, and
    // GetMonthlyTrigger casts back.
    t.DaysOfMonth = int32_t(FTaskTrigger.Type.MonthlyDate.rgfDays);
    t.MonthsOfYear = int16_t(FTaskTrigger.Type.MonthlyDate.rgfMonths);
    WriteBoundaries(true);
}

void TTrigger::SetMonthlyDOWTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_MONTHLYDOW);
    const MONTHLYDOW &dow = FTaskTrigger.Type.MonthlyDOW;
    t.DaysOfWeek = int16_t(dow.rgfDaysOfTheWeek);
    // The week set can name several weeks and wins when it is not empty; the record's wWhichWeek
    // can name just one.
    if (!FVistaMDOWWeeks.Empty()) {
        const bool last = FVistaMDOWWeeks.Contains(tvmdowLast);
        t.RunOnLastWeekOfMonth = last;
        // The first four weeks are the low bits and "last" is 0x10, given in the flag above as
        // well. First and last together make 0x01 | 0x10 = 0x11.
        t.WeeksOfMonth = int16_t((FVistaMDOWWeeks.ToBits() & 0x0F) | (last ? 0x10 : 0));
    } else {
        // Week 0, and a week past the 16 bits of the value, name no week.
        const uint16_t week = dow.wWhichWeek;
        // The week number becomes a bit: week 3 gives 1 << 2 = 4, and week 5 gives 0x10, for which
        // the next line also sets the "last week" flag.
        t.WeeksOfMonth = week >= 1 && week <= 16 ? int16_t(uint16_t(1u << (week - 1))) : 0;
        t.RunOnLastWeekOfMonth = dow.wWhichWeek == 5;
    }
    t.MonthsOfYear = int16_t(dow.rgfMonths);
    WriteBoundaries(true);
}

namespace {

// The event kinds start as soon as they can after a missed start.
void StartWhenAvailable(TTaskItem *task)
{
    // A setting of the task, not of the trigger: the task's other triggers get it too, and these
    // methods do not switch it off again.
    task->TaskDefinition()->Settings.StartWhenAvailable = true;
}

} // namespace

void TTrigger::SetIdleTrigger()
{
    Vista(TASK_TRIGGER_IDLE);
    StartWhenAvailable(FTaskTriggers->TaskItem());
    // An idle trigger gets no end boundary, even when HasEndDate is set.
    WriteBoundaries(false);
}

void TTrigger::SetBootTrigger()
{
    Vista(TASK_TRIGGER_BOOT);
    StartWhenAvailable(FTaskTriggers->TaskItem());
    WriteBoundaries(true);
}

void TTrigger::SetLogonTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_LOGON);
    StartWhenAvailable(FTaskTriggers->TaskItem());
    // Without a name the trigger keeps the user it already has.
    if (!FUserName.isEmpty())
        t.UserId = FUserName;
    WriteBoundaries(true);
}

void TTrigger::SetSessionStateTrigger()
{
    ITrigger &t = Vista(TASK_TRIGGER_SESSION_STATE_CHANGE);
    StartWhenAvailable(FTaskTriggers->TaskItem());
    if (!FUserName.isEmpty())
        t.UserId = FUserName;
    // Puts back the difference that VistaTriggerType drops when it maps the four types to one
    // kind.
    switch (TriggerType()) {
    case ttOnConnect: t.StateChange = TASK_REMOTE_CONNECT; break;
    case ttOnDisconnect: t.StateChange = TASK_REMOTE_DISCONNECT; break;
    case ttOnLock: t.StateChange = TASK_SESSION_LOCK; break;
    case ttOnUnlock: t.StateChange = TASK_SESSION_UNLOCK; break;
    default: break;
    }
    WriteBoundaries(true);
}

_TASK_TRIGGER TTrigger::GetDailyTrigger()
{
    const ITrigger &t = Vista(TASK_TRIGGER_DAILY);
    // Copies the date into the record, but SetBeginDate also writes the start boundary again with
    // the record's time. InitTriggers sets the start time before calling this; otherwise reading a
    // trigger would change when it starts. The other Get...Trigger methods depend on the same
    // order.
    SetBeginDate(GetStartVistaDateTime());
    FTaskTrigger.Type.Daily.DaysInterval = uint16_t(t.DaysInterval);
    return FTaskTrigger;
}

_TASK_TRIGGER TTrigger::GetWeeklyTrigger()
{
    const ITrigger &t = Vista(TASK_TRIGGER_WEEKLY);
    SetBeginDate(GetStartVistaDateTime());
    FTaskTrigger.Type.Weekly.WeeksInterval = uint16_t(t.WeeksInterval);
    FTaskTrigger.Type.Weekly.rgfDaysOfTheWeek = uint16_t(t.DaysOfWeek);
    return FTaskTrigger;
}

_TASK_TRIGGER TTrigger::GetMonthlyTrigger()
{
    const ITrigger &t = Vista(TASK_TRIGGER_MONTHLY);
    SetBeginDate(GetStartVistaDateTime());
    FTaskTrigger.Type.MonthlyDate.rgfDays = uint32_t(t.DaysOfMonth);
    FTaskTrigger.Type.MonthlyDate.rgfMonths = uint16_t(t.MonthsOfYear);
    return FTaskTrigger;
}

_TASK_TRIGGER TTrigger::GetMonthlyDOWTrigger()
{
    const ITrigger &t = Vista(TASK_TRIGGER_MONTHLYDOW);
    SetBeginDate(GetStartVistaDateTime());
    MONTHLYDOW &dow = FTaskTrigger.Type.MonthlyDOW;
    dow.rgfDaysOfTheWeek = uint16_t(t.DaysOfWeek);
    // Through uint16_t first: a negative 16-bit value would otherwise spread its sign over the
    // upper bits and spoil HighestBit.
    const uint32_t weeks = uint16_t(t.WeeksOfMonth);
    if (weeks != 0) {
        // The record has room for one week and gets the highest, while the set keeps them all:
        // 0x05 gives week 3 in the record and first and third in the set. SetMonthlyDOWTrigger
        // prefers the set, so nothing is lost on writing back.
        dow.wWhichWeek = uint16_t(HighestBit(weeks) + 1);
        FVistaMDOWWeeks = TVistaMDOWWeeks::FromBits(uint8_t(weeks & 0x1F));
    } else {
        dow.wWhichWeek = t.RunOnLastWeekOfMonth ? 5 : 0;
    }
    // The "last week" flag can be set without its bit in the mask, so it is added to the set
    // separately.
    if (t.RunOnLastWeekOfMonth)
        FVistaMDOWWeeks.Include(tvmdowLast);
    dow.rgfMonths = uint16_t(t.MonthsOfYear);
    return FTaskTrigger;
}

// Describes the system trigger, not the record: changes waiting for UpdateTriggers do not show
// yet. Without a system trigger the text is empty.
QString TTrigger::AsString() const
{
    if (!FInterfaceVista)
        return {};
    const ITrigger &t = *FInterfaceVista;
    const TDateTime x = t.StartBoundary.isEmpty() ? 0 : ISOTimeToDateTime(t.StartBoundary);
    const QString T = TimeToStr(x), D = DateToStr(x);
    switch (t.Type) {
    case TASK_TRIGGER_EVENT:
        return "At event";
    case TASK_TRIGGER_TIME:
        return QStringLiteral("At %1 on %2").arg(T, D);
    case TASK_TRIGGER_DAILY:
        return t.DaysInterval < 2 ? QStringLiteral("At %1 every day").arg(T)
                                  : QStringLiteral("At %1 every %2 days").arg(T).arg(t.DaysInterval);
    case TASK_TRIGGER_WEEKLY: {
        const QString W = DaysOfWeekToStr(uint16_t(t.DaysOfWeek));
        // Intervals of 0 and 1 both read as every week, in line with SetWeeklyTrigger, which turns
        // 0 into 1.
        return t.WeeksInterval < 2
                   ? QStringLiteral("At %1 every %2 of every week, starting %3").arg(T, W, D)
                   : QStringLiteral("At %1 every %2 of every %3 weeks, starting %4")
                         .arg(T, W, QString::number(t.WeeksInterval), D);
    }
    case TASK_TRIGGER_MONTHLY: {
        // Bit 0 is day 1, so 0x4001 reads "1, 15".
        const QString M = JoinBits(uint32_t(t.DaysOfMonth), 31,
                                   [](int bit) { return QString::number(bit + 1); });
        return QStringLiteral("At %1 on day %2 of month %3, starting %4")
            .arg(T, M, MonthsToStr(uint16_t(t.MonthsOfYear)), D);
    }
    case TASK_TRIGGER_MONTHLYDOW: {
        static const char *const weekNames[] = {"First", "Second", "Third", "Fourth", "Last"};
        const uint32_t weeks = uint16_t(t.WeeksOfMonth);
        QString K = JoinBits(weeks, 5, [](int bit) { return QString(weekNames[bit]); });
        // Adds "Last" only when the mask did not already name it: 0x01 with the flag and 0x11 both
        // read "First, Last".
        if (!(weeks & 0x10) && t.RunOnLastWeekOfMonth)
            K += QStringLiteral(", ") + "Last";
        return QStringLiteral("Runs at %1 on the %2 %3 of month %4, starting %5")
            .arg(T, K, DaysOfWeekToStr(uint16_t(t.DaysOfWeek)),
                 MonthsToStr(uint16_t(t.MonthsOfYear)), D);
    }
    case TASK_TRIGGER_IDLE:
        return "When computer is idle";
    case TASK_TRIGGER_REGISTRATION:
        return "At task creation/modification";
    case TASK_TRIGGER_BOOT:
        return "On system startup";
    case TASK_TRIGGER_LOGON:
        return "At logon";
    case TASK_TRIGGER_SESSION_STATE_CHANGE:
        switch (t.StateChange) {
        case TASK_REMOTE_CONNECT: return "At connect to user session";
        case TASK_REMOTE_DISCONNECT: return "At disconnect from user session";
        case TASK_SESSION_LOCK: return "At session lock";
        // Every state but the three above is shown as an unlock.
        default: return "At session unlock";
        }
    default:
        return QStringLiteral("Trigger %1").arg(t.Type);
    }
}

// ---------------------------------------------------------------------------------------------
// TTriggers

TTriggers::TTriggers(TTaskItem *owner)
    : FTaskItem(owner)
{
}

TTriggers::~TTriggers() = default;

// Counts from 0, unlike the triggers of the definition, which count from 1.
TTrigger *TTriggers::GetItem(int index) const
{
    if (index < 0 || index >= Count())
        throw ETriggerError(QStringLiteral("Trigger index out of bounds (%1)").arg(index));
    return FItems[size_t(index)].get();
}

TTrigger *TTriggers::Add(TTriggerType value)
{
    const int type = VistaTriggerType(value);
    if (type < 0)
        return nullptr;
    auto trigger = std::make_unique<TTrigger>(this);
    // The trigger is in the definition from here on, not just from UpdateTriggers. The wrapper
    // shares it, so later changes through the wrapper reach the definition directly.
    trigger->FInterfaceVista = FTaskItem->Definition().Triggers.Create(type);
    trigger->SetTriggerType(value);
    FItems.push_back(std::move(trigger));
    return FItems.back().get();
}

void TTriggers::Clear()
{
    ITriggerCollection &triggers = FTaskItem->Definition().Triggers;
    // From the last to the first, so that removing one does not change the number of those still
    // to go. The wrappers go afterwards; the stored task is unchanged until Deactivate(true).
    for (int k = triggers.Count(); k >= 1; --k)
        triggers.Remove(k);
    FItems.clear();
}

void TTriggers::InitTriggers()
{
    FItems.clear();
    const ITriggerCollection &triggers = FTaskItem->Definition().Triggers;
    for (int i = 1; i <= triggers.Count(); ++i) {
        auto trigger = std::make_unique<TTrigger>(this);
        TTrigger &t = *trigger;
        // Listed before it is filled. `t` stays valid, since moving the unique_ptr does not move
        // the trigger itself.
        FItems.push_back(std::move(trigger));
        t.FInterfaceVista = triggers.Item(i);
        // Must come before the switch: the Get...Trigger methods write the start boundary again
        // with this time.
        t.SetStartTime(ISOTimeToDateTime(t.FInterfaceVista->StartBoundary));
        t.SetTriggerType(TriggerTypeOfVista(t.FInterfaceVista->Type));
        switch (t.TriggerType()) {
        case ttDaily: t.GetDailyTrigger(); break;
        case ttWeekly: t.GetWeeklyTrigger(); break;
        case ttMonthlyDate: t.GetMonthlyTrigger(); break;
        case ttMonthlyDow: t.GetMonthlyDOWTrigger(); break;
        // The other kinds have no days, weeks or months to copy; their start date is read from the
        // boundary when it is asked for.
        default: break;
        }
    }
}

// Writes the records into the triggers of the definition; call it after the last change and before
// Deactivate(true). It stops with EInvalidCast at a trigger whose type no longer fits its system
// kind, and the triggers before that one are then already written.
void TTriggers::UpdateTriggers()
{
    for (const auto &trigger : FItems) {
        switch (trigger->TriggerType()) {
        case ttOnce: trigger->SetTimeTrigger(); break;
        case ttDaily: trigger->SetDailyTrigger(); break;
        case ttWeekly: trigger->SetWeeklyTrigger(); break;
        case ttMonthlyDate: trigger->SetMonthlyTrigger(); break;
        case ttMonthlyDow: trigger->SetMonthlyDOWTrigger(); break;
        case ttOnIdle: trigger->SetIdleTrigger(); break;
        case ttAtStartup: trigger->SetBootTrigger(); break;
        case ttAtLogon: trigger->SetLogonTrigger(); break;
        case ttOnConnect:
        case ttOnDisconnect:
        case ttOnLock:
        case ttOnUnlock: trigger->SetSessionStateTrigger(); break;
        // Left as loaded: the record holds nothing that could describe these kinds.
        case ttUnknown: break;
        }
    }
}

void TTriggers::GetTriggerStrings(QStringList &AStrings) const
{
    AStrings.clear();
    if (FItems.empty()) {
        AStrings << "<Task not scheduled>";
        return;
    }
    if (FItems.size() == 1) {
        AStrings << FItems.front()->AsString();
        return;
    }
    // Numbered from 1 when there are several, as in "1. At logon"; a single trigger stands without
    // a number.
    for (size_t i = 0; i < FItems.size(); ++i)
        AStrings << QStringLiteral("%1. %2").arg(i + 1).arg(FItems[i]->AsString());
}

} // namespace tolvane
