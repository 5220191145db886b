#pragma once
#include "platform/UDateTime.h"
#include "scheduler/platform/UTaskDefinition.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace tolvane {

// The schedule arithmetic of time triggers (once, daily, weekly, monthly by date, monthly by
// day of week), in local time, to the minute. The system scheduler is made to call the runner
// at a superset of the right times (OnCalendar / cron lines); the runner's guard then decides
// exactly; the next run times the task list shows come from here, without any daemon.

// The first start of the trigger strictly after `after` (to the minute), honouring the start
// boundary (the first day and the time of day), every N days or weeks counted from the start
// day, the day masks, the weeks of the month (with the last week), the end boundary and the
// trigger's Enabled flag; nullopt when there is none (an event trigger, a passed one-time
// trigger, an end boundary passed, an empty mask).
std::optional<TDateTime> NextTriggerRun(const ITrigger &trigger, TDateTime after);
// The first start or repeat of the trigger strictly after `after` (to the minute): its calendar
// starts as NextTriggerRun gives them and, for a repeating trigger, every repetition interval
// after each start while the repetition duration lasts (without a duration, until the next
// start). The runner's guard takes a scheduled call for these.
std::optional<TDateTime> NextTriggerOccurrence(const ITrigger &trigger, TDateTime after);
// The end of the repetition duration that `moment` falls in, for a trigger that repeats for a
// duration; nullopt when it does not or `moment` is outside every duration.
std::optional<TDateTime> RepetitionEnd(const ITrigger &trigger, TDateTime moment);
// The moment from which the task has no further run, for deleting an expired task: the latest
// end of its triggers (the end boundary, or for a one-time trigger without one its start and
// repetition duration); nullopt when a trigger has a start after `now` or never ends (no end
// boundary, an unreadable one, an event trigger without one), or the task has no trigger.
std::optional<TDateTime> TaskExpiry(const ITaskDefinition &definition, TDateTime now);
// The earliest NextTriggerRun of the definition's triggers; nullopt when none (or the task is
// disabled).
std::optional<TDateTime> NextTaskRun(const ITaskDefinition &definition, TDateTime after);
// True when `moment` (taken to the minute) is a start time of the trigger: the runner's guard.
bool IsTriggerDue(const ITrigger &trigger, TDateTime moment);

// The systemd OnCalendar= expressions whose union holds every start and repeat of the trigger (a superset
// is allowed: the guard filters); empty for a trigger that has no calendar (an event trigger).
QStringList OnCalendarLines(const ITrigger &trigger);
// The same as the five time fields of crontab lines ("30 7 * * *"); "@reboot" for an
// at-startup trigger.
QStringList CronTimeFields(const ITrigger &trigger);

} // namespace tolvane
