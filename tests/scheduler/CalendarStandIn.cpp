// Until the schedule calculator is on this branch: weak stand-ins for the two calendar texts the
// backends write, from the trigger's start time. The calculator's own definitions replace them
// when it is linked in; delete this file then.
#include "scheduler/platform/UTaskCalendar.h"

namespace tolvane {

namespace {

bool HasCalendar(const ITrigger &trigger)
{
    return trigger.Type >= TASK_TRIGGER_TIME && trigger.Type <= TASK_TRIGGER_MONTHLYDOW;
}

} // namespace

__attribute__((weak)) QStringList OnCalendarLines(const ITrigger &trigger)
{
    if (!HasCalendar(trigger))
        return {};
    return {QStringLiteral("*-*-* %1:00").arg(trigger.StartBoundary.mid(11, 5))};
}

__attribute__((weak)) QStringList CronTimeFields(const ITrigger &trigger)
{
    if (trigger.Type == TASK_TRIGGER_BOOT)
        return {QStringLiteral("@reboot")};
    if (!HasCalendar(trigger))
        return {};
    return {QStringLiteral("%1 %2 * * *")
                .arg(trigger.StartBoundary.mid(14, 2).toInt())
                .arg(trigger.StartBoundary.mid(11, 2).toInt())};
}

} // namespace tolvane
