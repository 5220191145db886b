#pragma once
#include "platform/UDateTime.h"
#include "platform/UException.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace tolvane {

class TObject;
class TTaskItem;

// What the task scheduler's component, its items and its windows share: the enumerations and
// sets, the trigger record a trigger keeps, the errors and the events.

enum TTaskPriority { tpIdle, tpNormal, tpHigh, tpRealTime };
enum TTaskStatus {
    tsReady, tsRunning, tsDisabled, tsHasNotRun, tsNoMoreRuns, tsNotScheduled, tsTerminated,
    tsNoValidTriggers, ts2Unknown, ts2Disabled, ts2Queued, ts2Ready, ts2Running
};
enum TTaskDuplicate { tdError, tdActivateFirst };
enum TTaskFlag {
    tfInteractive, tfDeleteWhenDone, tfDisabled, tfHidden, tfRunOnlyIfLoggedOn,
    tfStartOnlyIfIdle, tfSystemRequired, tfKillOnIdleEnd, tfRestartOnIdleResume,
    tfDontStartIfOnBatteries, tfKillIfGoingOnBatteries, tfRunIfConnectedToInternet
};
enum TTaskVistaFlag {
    tfvAllowDemandStart, tfvAllowHardTerminate, tfvDisallowStartIfOnBatteries,
    tfvStopIfGoingOnBatteries, tfvEnabled, tfvHidden, tfvRunOnlyIfIdle, tfvStopOnIdleEnd,
    tfvRestartOnIdle, tfvRunOnlyIfNetworkAvailable, tfvStartWhenAvailable, tfvWakeToRun,
    tfvNeedLogon
};
enum TTaskInstancesPolicy { tipParallel, tipQueue, tipIgnoreNew, tipStopExisting };
enum TPageType { ptTask, ptSchedule, ptSettings };
enum TVistaMDOWWeek { tvmdowFirst, tvmdowSecond, tvmdowThird, tvmdowFourth, tvmdowLast };
enum TTriggerType {
    ttOnce, ttDaily, ttWeekly, ttMonthlyDate, ttMonthlyDow, ttOnIdle, ttAtStartup, ttAtLogon,
    ttOnConnect, ttOnDisconnect, ttOnLock, ttOnUnlock, ttUnknown
};
enum TTaskPropDlgOption { otNoApplyNow, otNoContextHelp, otDisplayIcon };
// The first-generation trigger kinds; the first eight TTriggerType values equal them, so a
// trigger record stores a TTriggerType ordinal directly.
enum _TASK_TRIGGER_TYPE {
    TASK_TIME_TRIGGER_ONCE, TASK_TIME_TRIGGER_DAILY, TASK_TIME_TRIGGER_WEEKLY,
    TASK_TIME_TRIGGER_MONTHLYDATE, TASK_TIME_TRIGGER_MONTHLYDOW, TASK_EVENT_TRIGGER_ON_IDLE,
    TASK_EVENT_TRIGGER_AT_SYSTEMSTART, TASK_EVENT_TRIGGER_AT_LOGON
};

// A set of enumeration members, one bit per member at the member's ordinal.
template <class E, class Bits>
class TEnumSet
{
public:
    constexpr TEnumSet() = default;
    constexpr TEnumSet(std::initializer_list<E> members)
    {
        for (E m : members)
            Include(m);
    }
    static constexpr TEnumSet FromBits(Bits bits)
    {
        TEnumSet s;
        s.FBits = bits;
        return s;
    }
    constexpr Bits ToBits() const { return FBits; }
    constexpr bool Contains(E m) const { return (FBits >> int(m)) & 1; }
    constexpr void Include(E m) { FBits = Bits(FBits | (Bits(1) << int(m))); }
    constexpr void Exclude(E m) { FBits = Bits(FBits & ~(Bits(1) << int(m))); }
    constexpr bool Empty() const { return FBits == 0; }
    constexpr bool operator==(const TEnumSet &) const = default;

private:
    Bits FBits = 0;
};

using TTaskFlags = TEnumSet<TTaskFlag, uint16_t>;
using TTaskVistaFlags = TEnumSet<TTaskVistaFlag, uint16_t>;
using TPageTypes = TEnumSet<TPageType, uint8_t>;
// Bit 0 first week ... bit 3 fourth week, bit 4 last week.
using TVistaMDOWWeeks = TEnumSet<TVistaMDOWWeek, uint8_t>;
using TTaskPropDlgOptions = TEnumSet<TTaskPropDlgOption, uint8_t>;

// Idle minutes and deadline minutes; packed into one 32-bit value (idle minutes in the low
// half) where a property passes it.
struct TIdleTime
{
    uint16_t wIdleMinutes = 0;
    uint16_t wDeadlineMinutes = 0;
    uint32_t Packed() const { return uint32_t(wIdleMinutes) | (uint32_t(wDeadlineMinutes) << 16); }
    static TIdleTime FromPacked(uint32_t v) { return {uint16_t(v & 0xFFFF), uint16_t(v >> 16)}; }
};

using TDateTimeArray = std::vector<TDateTime>;
using TIntegerArray = std::vector<int32_t>;

// Day, week and month masks share one convention everywhere: days of the week bit 0 = Sunday
// ... bit 6 = Saturday; months bit 0 = January ... bit 11 = December; days of the month bit 0 =
// day 1 ... bit 30 = day 31; weeks of the month bit 0 = first ... bit 3 = fourth, bit 4 = last.
struct DAILY { uint16_t DaysInterval; };
struct WEEKLY
{
    uint16_t WeeksInterval;
    uint16_t rgfDaysOfTheWeek;
    bool operator==(const WEEKLY &) const = default;
};
struct MONTHLYDATE
{
    uint32_t rgfDays;
    uint16_t rgfMonths;
    bool operator==(const MONTHLYDATE &) const = default;
};
// wWhichWeek: 1 = first week ... 4 = fourth week, 5 = last week.
struct MONTHLYDOW { uint16_t wWhichWeek; uint16_t rgfDaysOfTheWeek; uint16_t rgfMonths; };
union _TRIGGER_TYPE_UNION
{
    DAILY Daily;
    WEEKLY Weekly;
    MONTHLYDATE MonthlyDate;
    MONTHLYDOW MonthlyDOW;
    uint8_t Bytes[8];
};
static_assert(sizeof(_TRIGGER_TYPE_UNION) == 8);

// The schedule of one trigger, kept in this record by every trigger.
struct _TASK_TRIGGER
{
    uint16_t cbTriggerSize = 48;
    uint16_t Reserved1 = 0;
    uint16_t wBeginYear = 0, wBeginMonth = 0, wBeginDay = 0;
    uint16_t wEndYear = 0, wEndMonth = 0, wEndDay = 0;
    uint16_t wStartHour = 0, wStartMinute = 0;
    uint32_t MinutesDuration = 0;
    uint32_t MinutesInterval = 0;
    uint32_t rgFlags = 0;
    uint32_t TriggerType = 0;
    _TRIGGER_TYPE_UNION Type{};
    uint16_t Reserved2 = 0;
    uint16_t wRandomMinutesInterval = 0;
};
static_assert(sizeof(_TASK_TRIGGER) == 48);

// rgFlags bits.
constexpr uint32_t TASK_TRIGGER_FLAG_HAS_END_DATE = 1;
constexpr uint32_t TASK_TRIGGER_FLAG_KILL_AT_DURATION_END = 2;
constexpr uint32_t TASK_TRIGGER_FLAG_DISABLED = 4;

// Called before the scheduler keeps a task it has read; clearing canAdd keeps it out.
using TOnBeforeTaskAddedEvent = std::function<void(TObject *sender, TTaskItem *task, bool &canAdd)>;
// Raised by the property-pages dialog when the user presses Apply.
using TTaskApplyEvent = std::function<void(TObject *sender, TTaskItem *task)>;

// The scheduler component: service not running, task index out of bounds.
class ESchedulerError : public Exception
{
public:
    using Exception::Exception;
};
// One task: not activated, duplicate name, could not activate, a name that cannot be used.
class ETaskError : public Exception
{
public:
    using Exception::Exception;
};
// Trigger index out of bounds.
class ETriggerError : public Exception
{
public:
    using Exception::Exception;
};
// The property-pages dialog component.
class ETaskDialogError : public Exception
{
public:
    using Exception::Exception;
};

} // namespace tolvane
