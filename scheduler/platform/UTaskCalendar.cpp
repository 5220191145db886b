#include "scheduler/platform/UTaskCalendar.h"

// Placeholder until the schedule calculator lands: no trigger has a start.

namespace tolvane {

std::optional<TDateTime> NextTriggerRun(const ITrigger &, TDateTime)
{
    return std::nullopt;
}

std::optional<TDateTime> NextTaskRun(const ITaskDefinition &, TDateTime)
{
    return std::nullopt;
}

bool IsTriggerDue(const ITrigger &, TDateTime)
{
    return false;
}

QStringList OnCalendarLines(const ITrigger &)
{
    return {};
}

QStringList CronTimeFields(const ITrigger &)
{
    return {};
}

} // namespace tolvane
