#pragma once
#include "platform/UFreeNotifier.h"
#include "platform/UObject.h"
#include "scheduler/saTaskTypes.h"
#include "scheduler/platform/UTaskDefinition.h"
#include "scheduler/platform/UTaskService.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class QIODevice;
class QObject;

namespace tolvane {

class TTaskItem;
class TTriggers;

// The connection to the system's task scheduler and the owner of a sorted list of task items,
// one per scheduled task. This system's scheduler answers as the newer generation; the older
// one does not exist here, so with UseTaskScheduler1Only set Open fails as a scheduler that
// cannot be started does ("Task Scheduler service is not running.").
// Tells the dialogs that refer to it when it goes.
class TTaskScheduler : public TObject, public TFreeNotifier
{
public:
    TTaskScheduler();
    // Tests pass their own service (a store in a temporary folder, a fake backend).
    explicit TTaskScheduler(std::shared_ptr<ITaskService> service);
    ~TTaskScheduler() override;

    bool Active() const;
    void SetActive(bool value);
    bool AutoRefresh() const { return FAutoRefresh; }
    void SetAutoRefresh(bool value) { FAutoRefresh = value; }
    TTaskDuplicate Duplicate() const { return FDuplicate; }
    void SetDuplicate(TTaskDuplicate value) { FDuplicate = value; }
    const TOnBeforeTaskAddedEvent &OnBeforeTaskAdded() const { return FOnBeforeTaskAdded; }
    void SetOnBeforeTaskAdded(TOnBeforeTaskAddedEvent value) { FOnBeforeTaskAdded = std::move(value); }
    bool UseTaskScheduler1Only() const { return FUseTaskScheduler1Only; }
    void SetUseTaskScheduler1Only(bool value) { FUseTaskScheduler1Only = value; }
    // Always "2.0.9".
    QString Version() const { return "2.0.9"; }
    bool ShowHidden() const { return FShowHidden; }
    void SetShowHidden(bool value) { FShowHidden = value; }

    int Count() const { return GetCount(); }
    TTaskItem *Items(int index) const { return GetItem(index); }
    TTaskItem *GetItem(int index) const;
    int GetCount() const;
    QString TargetComputer() const;
    void SetTargetComputer(const QString &name);
    // The folder every folder operation uses; only the root exists here.
    QString CurrentFolderPath;
    void SetVistaSelectedFolder(const ITaskFolder &folder);
    // The folders of a folder browser; nothing browses folders in this program.
    QStringList ListFolders;

    bool RunningVistaOrLater() const;
    void Open();
    void Close();
    bool StartScheduler();
    void Refresh();
    void Clear();
    TTaskItem *ActivateTask(const QString &ATaskName);
    TTaskItem *CreateNewItem(const QString &ATaskName);
    void DeleteTask(const QString &ATaskName);

    // The service in use while active (nullptr when closed).
    ITaskService *TaskService() const { return FTaskService.get(); }
    // Why the tasks it schedules will not start (the desktop's scheduler does not run); empty
    // when nothing is known to be wrong or the scheduler is closed.
    QString SchedulerProblem() const;
    std::shared_ptr<ITaskFolder> CurrentFolder() const;

private:
    // Binary search of the names without ".job" for RemoveJobExt(name), the same case within
    // the names equal without it: true and the index on a hit, false and the insertion position
    // on a miss.
    bool Find(const QString &taskName, int &index) const;

    std::shared_ptr<ITaskService> FTaskService;
    std::shared_ptr<ITaskService> FServiceToOpen;
    // The tasks the last Refresh read.
    IRegisteredTaskCollection FTaskCollection;
    TOnBeforeTaskAddedEvent FOnBeforeTaskAdded;
    QString FTargetPC;
    std::vector<std::unique_ptr<TTaskItem>> FItems;
    bool FAutoRefresh = false;
    TTaskDuplicate FDuplicate = tdError;
    bool FUseTaskScheduler1Only = false;
    bool FShowHidden = false;
    bool FVistaOrLater = false;
};

// One scheduled task of a scheduler's list: its action, account, settings and schedule, read
// and written straight through to the task's definition; registered (saved) by Deactivate(true).
class TTaskItem : public TObject
{
public:
    explicit TTaskItem(TTaskScheduler *taskManager);
    ~TTaskItem() override;

    // The stored name without ".job".
    QString Name() const;
    QString ApplicationName() const;
    void SetApplicationName(const QString &value);
    QString Parameters();
    void SetParameters(const QString &value);
    QString WorkingDirectory();
    void SetWorkingDirectory(const QString &value);
    QString Comment() const;
    void SetComment(const QString &value);
    QString Creator() const;
    void SetCreator(const QString &value);
    QString AccountName() const;
    // Older-generation properties: they raise EInvalidCast here.
    TTaskFlags Flags() const;
    void SetFlags(TTaskFlags value);
    TTaskPriority Priority() const;
    void SetPriority(TTaskPriority value);
    TIdleTime IdleTime() const;
    void SetIdleTime(TIdleTime value);
    bool IsDirty() const;
    QString CurFile() const;
    TTaskVistaFlags VistaFlags() const;
    void SetVistaFlags(TTaskVistaFlags value);
    // Milliseconds; write only here.
    void SetMaxRunTime(uint32_t value);
    uint32_t MaxRunTime() const;
    int ExitCode() const;
    TDateTime MostRecentRunTime() const;
    TDateTime NextRunTime() const;
    // tsNotScheduled for a ready task that the system scheduler does not hold.
    TTaskStatus Status() const;
    // Why the system scheduler will not start the task (IRegisteredTask::NotScheduledReason).
    QString NotScheduledReason() const;
    TTriggers *Triggers() const { return FTriggers.get(); }
    QString TriggerString() const;
    TTaskInstancesPolicy TaskInstancesPolicy() const;
    void SetTaskInstancesPolicy(TTaskInstancesPolicy value);
    int ActionsCount() const;
    int CurrentAction() const { return CurrentTask; }
    void SetCurrentAction(int value) { CurrentTask = value; }
    QString MailSendTo() const;
    void SetMailSendTo(const QString &value);
    QString MailSendFrom() const;
    void SetMailSendFrom(const QString &value);
    QString MailSubject() const;
    void SetMailSubject(const QString &value);
    QString MailContent() const;
    void SetMailContent(const QString &value);
    QString MailServer() const;
    void SetMailServer(const QString &value);
    QString MessTitle() const;
    void SetMessTitle(const QString &value);
    QString MessText() const;
    void SetMessText(const QString &value);
    ITaskDefinition *TaskDefinition() const { return FTaskDefinition.get(); }
    IRegisteredTask *TaskInterface() const { return FInterface.get(); }
    TTaskScheduler *TaskScheduler() const { return FTaskManager; }

    void Activate();
    void Deactivate(bool SaveChanges);
    void Run();
    void SetAccountInformation(const QString &AAccountName, const QString &APassword);
    void InsertAction(int AType);
    void RemoveAction(int AIndex);
    // Details to list1, kind names to list2, one line per action (COM handlers add none).
    void GetTasksLists(QStringList &AList1, QStringList &AList2) const;
    // The action numbers (from 1) of the lines GetTasksLists gives, in the same order.
    QList<int> ListedActions() const;
    // The six time properties: execution time limit, restart interval, restart count, delete
    // expired task after, idle wait timeout, idle duration.
    void GetTimeProperties(QStringList &values) const;
    void SetTimeProperties(const QStringList &values);
    void GetBinaryData(QIODevice &stream) const;
    void SetBinaryData(QIODevice &stream);
    // The older generation's property pages: raises EInvalidCast here.
    void DisplayTaskPages(QObject *AParentWnd, TPageTypes APages, const QString &ACaption);

private:
    friend class TTaskScheduler;
    friend class TTriggers;
    friend class TTrigger;
    // Raises the load problem, or "Task \"%s\" is not activated." when the definition / the
    // registered task is missing.
    ITaskDefinition &Definition() const;
    IRegisteredTask &Registered() const;
    // The exec action at CurrentAction, made first when there is no action.
    IAction &EnsuredExecAction();
    IAction *CurrentActionOf(int type) const;

    std::shared_ptr<IRegisteredTask> FInterface;
    TTaskScheduler *FTaskManager;
    QString FTaskName;
    std::unique_ptr<TTriggers> FTriggers;
    std::shared_ptr<ITaskDefinition> FTaskDefinition;
    int CurrentTask = 0;
    QString FTaskSched2UserID;
    QString FTaskSched2Pw;
    // Why Refresh could not read the task (its file damaged or refused); empty when it could.
    QString FLoadProblem;
};

// One trigger of a task: its schedule in the trigger record, read from and written back to the
// definition's trigger object.
class TTrigger : public TObject
{
public:
    explicit TTrigger(TTriggers *owner);

    TTriggerType TriggerType() const;
    void SetTriggerType(TTriggerType value);
    TDateTime BeginDate() const;
    void SetBeginDate(TDateTime value);
    TDateTime EndDate() const;
    void SetEndDate(TDateTime value);
    TDateTime StartTime() const;
    void SetStartTime(TDateTime value);
    uint32_t Duration() const;
    void SetDuration(uint32_t value);
    uint32_t Interval() const;
    void SetInterval(uint32_t value);
    bool KillAtDurationEnd() const;
    void SetKillAtDurationEnd(bool value);
    bool Enabled() const;
    void SetEnabled(bool value);
    bool HasEndDate() const;
    void SetHasEndDate(bool value);
    _TRIGGER_TYPE_UNION Details() const { return FTaskTrigger.Type; }
    void SetDetails(const _TRIGGER_TYPE_UNION &value) { FTaskTrigger.Type = value; }
    QString UserName() const { return FUserName; }
    void SetUserName(const QString &value) { FUserName = value; }
    uint32_t ConnectionType() const { return FConnectionType; }
    void SetConnectionType(uint32_t value) { FConnectionType = value; }
    TVistaMDOWWeeks VistaMonthlyDOWWeeks() const { return FVistaMDOWWeeks; }
    void SetVistaMonthlyDOWWeeks(TVistaMDOWWeeks value);
    QString AsString() const;
    const _TASK_TRIGGER &TaskTrigger() const { return FTaskTrigger; }

    TDateTime GetStartVistaDateTime() const;
    void SetTimeTrigger();
    void SetDailyTrigger();
    void SetWeeklyTrigger();
    void SetMonthlyTrigger();
    void SetMonthlyDOWTrigger();
    void SetIdleTrigger();
    void SetBootTrigger();
    void SetLogonTrigger();
    void SetSessionStateTrigger();
    _TASK_TRIGGER GetDailyTrigger();
    _TASK_TRIGGER GetWeeklyTrigger();
    _TASK_TRIGGER GetMonthlyTrigger();
    _TASK_TRIGGER GetMonthlyDOWTrigger();

private:
    friend class TTriggers;
    QString StartTimeText() const;
    QString StartBoundaryText() const;
    QString EndBoundaryText() const;
    // The definition's trigger object of the expected kind; EInvalidCast when it is another.
    ITrigger &Vista(int type) const;
    void WriteBoundaries(bool withEnd);

    std::shared_ptr<ITrigger> FInterfaceVista;
    _TASK_TRIGGER FTaskTrigger;
    TTriggers *FTaskTriggers;
    uint32_t FConnectionType = 0;
    QString FUserName;
    TVistaMDOWWeeks FVistaMDOWWeeks;
};

class TTriggers : public TObject
{
public:
    explicit TTriggers(TTaskItem *owner);
    ~TTriggers() override;

    int Count() const { return int(FItems.size()); }
    TTrigger *Items(int index) const { return GetItem(index); }
    TTrigger *GetItem(int index) const;
    // nullptr for ttUnknown.
    TTrigger *Add(TTriggerType value);
    void Clear();
    void InitTriggers();
    void UpdateTriggers();
    void GetTriggerStrings(QStringList &AStrings) const;
    TTaskItem *TaskItem() const { return FTaskItem; }

private:
    TTaskItem *FTaskItem;
    std::vector<std::unique_ptr<TTrigger>> FItems;
};

} // namespace tolvane
