/*
 * Translates between the list texts of the task properties window, such as "3 days", and stored
 * ISO 8601 durations, and answers which settings are enabled or cannot be kept. TimeChoice goes
 * through GetTimeIndex, which turns each item into a duration with ComboTextToDuration and
 * compares seconds. The functions keep no state, so they can be called in any order.
 */
#include "ui/scheduler/data/PropsRules.h"

#include "scheduler/saTaskTypes.h"
#include "scheduler/saTaskUtils.h"

#include <optional>

namespace tolvane {

// ComboTextToDuration parses these texts, here and in the lists below: a number, one blank, then a
// unit told by its first letter. An item in weeks would be read as minutes.
QStringList IdleItems()
{
    return {"1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour"};
}

QStringList IdleWaitItems()
{
    return {"0 minutes", "1 minute", "5 minutes", "10 minutes", "15 minutes", "30 minutes", "1 hour", "2 hours"};
}

QStringList StopRunningItems()
{
    return {"1 hour", "2 hours", "4 hours", "8 hours", "12 hours", "1 day", "3 days"};
}

QStringList DeleteAfterItems()
{
    return {"Immediately", "30 days", "90 days", "180 days", "365 days"};
}

namespace {

// The seconds an ISO 8601 duration holds; none for a text that is no duration (empty,
// "Immediately").
std::optional<qint64> PropsDurationSeconds(const QString &text)
{
    if (!text.startsWith(u'P'))
        return std::nullopt;
    return DurationToSeconds(text);
}

} // namespace

int GetTimeIndex(const QStringList &strings, const QString &text)
{
    // The item whose own duration is the text's: matching on a digit or two of the text picks
    // "30 days" for P90D and "10 minutes" for PT1M, and the texts of one duration differ (PT72H
    // and P3D), so a saved choice would not read back.
    const auto wanted = PropsDurationSeconds(text);
    if (!wanted)
        return -1;
    // Starts at 1 to pass over the first entry. For P90D in DeleteAfterItems, "30 days" differs
    // and "90 days" has the same seconds, so the answer is 2.
    for (int i = 1; i < strings.size(); ++i)
        if (PropsDurationSeconds(ComboTextToDuration(strings[i])) == wanted)
            return i;
    return -1;
}

// PT45M fits none of the six IdleItems, so it becomes a seventh item and index 6 is selected. An
// empty stored value adds nothing and leaves the index at -1.
TTimeChoice TimeChoice(const QStringList &items, const QString &stored)
{
    TTimeChoice choice{items, GetTimeIndex(items, stored)};
    if (choice.Index < 0 && !stored.isEmpty()) {
        choice.Items.append(stored);
        choice.Index = int(choice.Items.size()) - 1;
    }
    return choice;
}

// "12 hours" splits into "12" and the letter h and gives PT12H. Hours and minutes need the T,
// because an M without it means months in ISO 8601.
QString ComboTextToDuration(const QString &text)
{
    if (text.isEmpty())
        return {};
    const qsizetype blank = text.indexOf(u' ');
    if (blank < 0)
        return text;
    const QString number = text.left(blank);
    // The bounds check covers a text that ends in its blank: the unit is then a null character and
    // the number counts as minutes.
    const QChar unit = blank + 1 < text.size() ? text[blank + 1] : QChar();
    if (unit == u'd')
        return "P" + number + "D";
    if (unit == u'h')
        return "PT" + number + "H";
    return "PT" + number + "M";
}

// Both -1, nothing selected, and 0, the first entry, count as switched off.
TPropsSettingsEnabling PropsSettingsEnabling(const TPropsSettingsState &state)
{
    TPropsSettingsEnabling e;
    e.RestartEnabled = state.RestartTimeIndex > 0;
    e.StopRunningEnabled = state.StopRunningIndex > 0;
    e.DeleteAfterEnabled = state.DeleteAfterIndex > 0;
    e.IdleEnabled = state.StartIfIdle;
    return e;
}

// The idle flags are refused whatever the backend is; waking depends on it. Flags not listed give
// an empty text, which means that they are kept.
QString UnavailableFlagReason(int flag, const QString &backend)
{
    switch (flag) {
    case tfvRunOnlyIfIdle:
    case tfvStopOnIdleEnd:
    case tfvRestartOnIdle:
        return QStringLiteral("Not available on this system: the desktop's scheduler cannot tell "
                              "when the computer is idle.");
    case tfvWakeToRun:
        if (backend == QLatin1String("systemd"))
            return {};
        return QStringLiteral("Not available on this system: only systemd timers can wake the "
                              "computer, and tasks are scheduled with %1 here.")
            .arg(backend == QLatin1String("cron") ? QStringLiteral("cron") : QStringLiteral("no scheduler"));
    default:
        return {};
    }
}

// Compares whole texts, so these must stay identical to the kinds the actions grid shows.
QString UnavailableActionReason(const QString &kind)
{
    if (kind == QLatin1String("Send e-mail"))
        return QStringLiteral("Not available on this system: a task here can only start programs; "
                              "it cannot send e-mail.");
    if (kind == QLatin1String("Display message"))
        return QStringLiteral("Not available on this system: a task here can only start programs; "
                              "it cannot display a message.");
    return {};
}

} // namespace tolvane
