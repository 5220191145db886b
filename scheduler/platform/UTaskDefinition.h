#pragma once
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace tolvane {

// A task as the system scheduler keeps it: registration information, settings, the account
// (principal), the actions and the triggers. The task item and its triggers read and write
// these objects straight through; the task store writes and reads them whole. The default
// values are those of a newly made task.

// Trigger kinds.
enum TASK_TRIGGER_TYPE2 {
    TASK_TRIGGER_EVENT = 0, TASK_TRIGGER_TIME = 1, TASK_TRIGGER_DAILY = 2,
    TASK_TRIGGER_WEEKLY = 3, TASK_TRIGGER_MONTHLY = 4, TASK_TRIGGER_MONTHLYDOW = 5,
    TASK_TRIGGER_IDLE = 6, TASK_TRIGGER_REGISTRATION = 7, TASK_TRIGGER_BOOT = 8,
    TASK_TRIGGER_LOGON = 9, TASK_TRIGGER_SESSION_STATE_CHANGE = 11
};
// Session state changes of a session trigger.
enum TASK_SESSION_STATE_CHANGE_TYPE {
    TASK_CONSOLE_CONNECT = 1, TASK_CONSOLE_DISCONNECT = 2, TASK_REMOTE_CONNECT = 3,
    TASK_REMOTE_DISCONNECT = 4, TASK_SESSION_LOCK = 7, TASK_SESSION_UNLOCK = 8
};
// Action kinds.
enum TASK_ACTION_TYPE {
    TASK_ACTION_EXEC = 0, TASK_ACTION_COM_HANDLER = 5, TASK_ACTION_SEND_EMAIL = 6,
    TASK_ACTION_SHOW_MESSAGE = 7
};
enum TASK_LOGON_TYPE {
    TASK_LOGON_NONE = 0, TASK_LOGON_PASSWORD = 1, TASK_LOGON_S4U = 2,
    TASK_LOGON_INTERACTIVE_TOKEN = 3, TASK_LOGON_GROUP = 4, TASK_LOGON_SERVICE_ACCOUNT = 5
};
enum TASK_RUNLEVEL_TYPE { TASK_RUNLEVEL_LUA = 0, TASK_RUNLEVEL_HIGHEST = 1 };
// What a start does while the task is already running.
enum TASK_INSTANCES_POLICY {
    TASK_INSTANCES_PARALLEL = 0, TASK_INSTANCES_QUEUE = 1, TASK_INSTANCES_IGNORE_NEW = 2,
    TASK_INSTANCES_STOP_EXISTING = 3
};
enum TASK_STATE {
    TASK_STATE_UNKNOWN = 0, TASK_STATE_DISABLED = 1, TASK_STATE_QUEUED = 2,
    TASK_STATE_READY = 3, TASK_STATE_RUNNING = 4
};
constexpr int TASK_ENUM_HIDDEN = 1;
constexpr int TASK_CREATE_OR_UPDATE = 6;

struct IRegistrationInfo
{
    QString Description;
    QString Author;
};

struct IIdleSettings
{
    QString IdleDuration = "PT10M";
    QString WaitTimeout = "PT1H";
    bool StopOnIdleEnd = true;
    bool RestartOnIdle = false;
};

// Durations are ISO 8601 texts ("PT72H"); an empty one means no limit / not set.
struct ITaskSettings
{
    bool AllowDemandStart = true;
    bool AllowHardTerminate = true;
    bool DisallowStartIfOnBatteries = true;
    bool StopIfGoingOnBatteries = true;
    bool Enabled = true;
    bool Hidden = false;
    bool RunOnlyIfIdle = false;
    bool RunOnlyIfNetworkAvailable = false;
    bool StartWhenAvailable = false;
    bool WakeToRun = false;
    QString ExecutionTimeLimit = "PT72H";
    QString RestartInterval;
    int RestartCount = 0;
    QString DeleteExpiredTaskAfter;
    int MultipleInstances = TASK_INSTANCES_IGNORE_NEW;
    IIdleSettings IdleSettings;
};

struct IPrincipal
{
    QString UserId;
    int LogonType = TASK_LOGON_INTERACTIVE_TOKEN;
    int RunLevel = TASK_RUNLEVEL_LUA;
};

// One action; the fields of its kind are the ones used.
struct IAction
{
    int Type = TASK_ACTION_EXEC;
    // start a program
    QString Path, Arguments, WorkingDirectory;
    // send an e-mail
    QString From, To, Subject, Body, Server;
    // show a message
    QString Title, MessageBody;
    // a COM handler: kept as read, never run here
    QString ClassId, Data;
};

// Items counted from 1, as the system's collections count them.
struct IActionCollection
{
    std::vector<std::shared_ptr<IAction>> Items;
    int Count() const { return int(Items.size()); }
    // The action at 1..Count; nullptr outside.
    std::shared_ptr<IAction> Item(int index) const;
    std::shared_ptr<IAction> Create(int type);
    // Removes the action at 1..Count; an index outside does nothing.
    void Remove(int index);
};

struct IRepetitionPattern
{
    QString Interval;
    QString Duration;
    bool StopAtDurationEnd = false;
};

// One trigger; the fields of its kind are the ones used. Boundaries are
// "YYYY-MM-DDTHH:MM:SS" texts in local time.
struct ITrigger
{
    int Type = TASK_TRIGGER_TIME;
    QString Id;
    QString StartBoundary;
    QString EndBoundary;
    bool Enabled = true;
    IRepetitionPattern Repetition;
    // daily / weekly
    int16_t DaysInterval = 1;
    int16_t WeeksInterval = 1;
    int16_t DaysOfWeek = 0;
    // monthly
    int32_t DaysOfMonth = 0;
    int16_t MonthsOfYear = 0;
    // monthly by day of week
    int16_t WeeksOfMonth = 0;
    bool RunOnLastWeekOfMonth = false;
    // logon / session
    QString UserId;
    int StateChange = 0;
};

struct ITriggerCollection
{
    std::vector<std::shared_ptr<ITrigger>> Items;
    int Count() const { return int(Items.size()); }
    std::shared_ptr<ITrigger> Item(int index) const;
    std::shared_ptr<ITrigger> Create(int type);
    void Remove(int index);
};

struct ITaskDefinition
{
    IRegistrationInfo RegistrationInfo;
    ITaskSettings Settings;
    IPrincipal Principal;
    IActionCollection Actions;
    ITriggerCollection Triggers;
    // Free data of the task's owner.
    QString Data;

    // A deep copy: the actions and triggers are new objects.
    std::shared_ptr<ITaskDefinition> Clone() const;
};

} // namespace tolvane
