/*
 * Checks the rules behind the new-task wizard without opening a window. Tables of inputs go
 * through the functions that turn a kind index into a trigger type, decide whether Next is
 * enabled, choose the page after Next or Back, judge a one-time start and a logon user, and fill
 * the trigger details. The functions get the current time, the account and the `nt` flag as
 * arguments, so the results do not depend on the clock or the computer. The two checks that can
 * refuse an input return a message, and an empty message means accepted.
 */
#include "ui/scheduler/data/TaskWizardRules.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TaskWizardRules, KindIndexesMapToTriggerTypes)
{
    // An index outside 0 to 10 falls back to ttOnce, as -1 and 11 show. The weekday flag matters
    // for index 3, where it picks ttMonthlyDow over ttMonthlyDate; index 2 stays weekly with it.
    const struct { int index; bool byWeekday; TTriggerType expected; } cases[] = {
        {-1, false, ttOnce}, {0, false, ttOnce}, {1, false, ttDaily}, {2, false, ttWeekly},
        {3, false, ttMonthlyDate}, {3, true, ttMonthlyDow}, {2, true, ttWeekly},
        {4, false, ttAtStartup}, {5, false, ttAtLogon}, {6, false, ttOnIdle},
        {7, false, ttOnConnect}, {8, false, ttOnDisconnect}, {9, false, ttOnLock},
        {10, false, ttOnUnlock}, {11, false, ttOnce}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(SelectedTriggerType(c.index, c.byWeekday), c.expected);
    }
    // The mapping knows more kinds than the list offers: six entries end at index 5, the logon
    // kind, so indexes 6 to 10 have a type but no entry.
    EXPECT_EQ(OfferedWizardKinds().size(), 6);
    EXPECT_EQ(OfferedWizardKinds().last(), "When I log on");
}

TEST(TaskWizardRules, NextIsEnabledByThePageInputs)
{
    const auto inputs = [](TWizardPage page, int kind, const char *name, TTriggerType type,
                           bool day, bool month, const char *account) {
        return TWizardInputs{page, kind, name, type, day, month, account};
    };
    // Each page looks at its own inputs. The name page needs a kind and a name, a weekly schedule
    // a day, both monthly types a month, and the account page an account. A daily schedule needs
    // no box, and a kind of -1 does not hold up the first page.
    const struct { TWizardInputs in; bool expected; } cases[] = {
        {inputs(wpTaskName, 0, "Nightly", ttOnce, false, false, ""), true},
        {inputs(wpTaskName, -1, "Nightly", ttOnce, false, false, ""), false},
        {inputs(wpTaskName, 0, "", ttOnce, false, false, ""), false},
        {inputs(wpTriggerDetails, 2, "", ttWeekly, false, true, ""), false},
        {inputs(wpTriggerDetails, 2, "", ttWeekly, true, false, ""), true},
        {inputs(wpTriggerDetails, 3, "", ttMonthlyDate, true, false, ""), false},
        {inputs(wpTriggerDetails, 3, "", ttMonthlyDow, false, true, ""), true},
        {inputs(wpTriggerDetails, 1, "", ttDaily, false, false, ""), true},
        {inputs(wpAccountInfo, 0, "", ttOnce, false, false, ""), false},
        {inputs(wpAccountInfo, 0, "", ttOnce, false, false, "ann"), true},
        {inputs(wpCustomData, -1, "", ttWeekly, false, false, ""), true},
        {inputs(wpFinished, -1, "", ttWeekly, false, false, ""), true}};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(WizardNextEnabled(cases[i].in), cases[i].expected);
    }
}

TEST(TaskWizardRules, NextAndBackPassOverThePagesThatDoNotApply)
{
    // With `nt` false the account page is passed over in both directions. Startup and logon skip
    // the schedule page on Next, yet Back from the last page still stops there when `nt` is false.
    // Back on the first page and Next on the last one return the same page.
    const struct { TWizardPage page; TTriggerType kind; bool nt; TWizardPage next, back; } cases[] = {
        {wpCustomData, ttOnce, false, wpTaskName, wpCustomData},
        {wpTaskName, ttDaily, false, wpTriggerDetails, wpCustomData},
        {wpTaskName, ttAtStartup, false, wpFinished, wpCustomData},
        {wpTaskName, ttAtStartup, true, wpAccountInfo, wpCustomData},
        {wpTaskName, ttAtLogon, true, wpAccountInfo, wpCustomData},
        {wpTriggerDetails, ttWeekly, false, wpFinished, wpTaskName},
        {wpTriggerDetails, ttWeekly, true, wpAccountInfo, wpTaskName},
        {wpAccountInfo, ttDaily, true, wpFinished, wpTriggerDetails},
        {wpAccountInfo, ttAtStartup, true, wpFinished, wpTaskName},
        {wpFinished, ttDaily, true, wpFinished, wpAccountInfo},
        {wpFinished, ttDaily, false, wpFinished, wpTriggerDetails},
        {wpFinished, ttAtStartup, false, wpFinished, wpTriggerDetails},
        {wpFinished, ttAtLogon, false, wpFinished, wpTriggerDetails},
        {wpFinished, ttAtLogon, true, wpFinished, wpAccountInfo}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.page << " " << c.kind << " " << c.nt);
        EXPECT_EQ(PageAfterNext(c.page, c.kind, c.nt), c.next);
        EXPECT_EQ(PageAfterBack(c.page, c.kind, c.nt), c.back);
    }
}

TEST(TaskWizardRules, AOneTimeStartMustBeAhead)
{
    // The 20 seconds matter: a start at 07:30:00 lies in the current minute but is already behind,
    // while 07:31:00 is still ahead.
    const TDateTime now = EncodeDateTime(2026, 3, 2, 7, 30, 20, 0);
    const struct { TDateTime start; bool refused; } cases[] = {
        {EncodeDateTime(2026, 3, 2, 7, 30, 0, 0), true},  // the current minute: the wizard's default
        {EncodeDateTime(2026, 3, 2, 7, 29, 0, 0), true},
        {EncodeDateTime(2025, 3, 2, 9, 0, 0, 0), true},
        {EncodeDateTime(2026, 3, 2, 7, 31, 0, 0), false},
        {EncodeDateTime(2026, 3, 3, 0, 0, 0, 0), false},
    };
    for (const auto &c : cases) {
        const QString problem = OneTimeStartProblem(c.start, now);
        EXPECT_EQ(!problem.isEmpty(), c.refused) << c.start;
        if (c.refused) {
            EXPECT_TRUE(problem.contains("has passed")) << problem.toStdString();
        }
    }
}

// A logon trigger starts the task only at the logon of the account it is scheduled in.
TEST(TaskWizardRules, ALogonTriggerNamesNoUserButTheTasksOwnAccount)
{
    // The name is trimmed and then compared whole and with its case: " ann " passes, while "Ann",
    // "ann2" and "an" are refused. A blank name passes too, as it names no user.
    const struct { const char *user; bool refused; } cases[] = {
        {"", false}, {"  ", false}, {"ann", false}, {" ann ", false},
        {"bob", true}, {"Ann", true}, {"ann2", true}, {"an", true},
    };
    for (const auto &c : cases) {
        const QString problem = LogonUserProblem(c.user, "ann");
        EXPECT_EQ(!problem.isEmpty(), c.refused) << c.user;
        if (c.refused) {
            EXPECT_TRUE(problem.contains("only when ann logs on")) << problem.toStdString();
            // The message quotes the name without its surrounding blanks, so the expected text is
            // built from the trimmed name.
            EXPECT_TRUE(problem.contains(QString("never start when %1 logs on").arg(QString(c.user).trimmed())))
                << problem.toStdString();
        }
    }
}

// The start the one-time schedule opens on is accepted, also a minute later.
TEST(TaskWizardRules, TheOneTimeScheduleOpensOnAnAcceptedStart)
{
    // The start is the time rounded up to a whole minute, plus one minute. 07:30:00.000 is whole
    // already and gives 07:31, one millisecond more rounds up to 07:31 and gives 07:32, and
    // 23:59:30 runs over into the next day at 00:01.
    const struct { TDateTime now, start; } cases[] = {
        {EncodeDateTime(2026, 3, 2, 7, 30, 0, 0), EncodeDateTime(2026, 3, 2, 7, 31, 0, 0)},
        {EncodeDateTime(2026, 3, 2, 7, 30, 0, 1), EncodeDateTime(2026, 3, 2, 7, 32, 0, 0)},
        {EncodeDateTime(2026, 3, 2, 7, 30, 59, 999), EncodeDateTime(2026, 3, 2, 7, 32, 0, 0)},
        {EncodeDateTime(2026, 3, 2, 23, 59, 30, 0), EncodeDateTime(2026, 3, 3, 0, 1, 0, 0)},
    };
    for (const auto &c : cases) {
        const TDateTime start = FirstOneTimeStart(c.now);
        // Compared as text, since TDateTime holds fractions of a day and two ways of computing the
        // same minute may differ in the last bits.
        EXPECT_EQ(DateTimeToStr(start), DateTimeToStr(c.start)) << c.now;
        EXPECT_TRUE(OneTimeStartProblem(start, c.now).isEmpty()) << c.now;
        // 59 seconds keep the tightest row ahead: from 07:30:00 the clock reaches 07:30:59, just
        // short of the 07:31:00 start.
        EXPECT_TRUE(OneTimeStartProblem(start, c.now + 59.0 / SecsPerDay).isEmpty()) << c.now;
    }
}

TEST(TaskWizardRules, TriggerDetailsComeFromTheSchedulePages)
{
    // One schedule carries the values for all kinds at once; the type passed in decides which of
    // them end up in the details.
    TWizardSchedule schedule;
    schedule.EveryDay = false;
    schedule.DaysInterval = 3;
    schedule.WeeksInterval = 2;
    schedule.WeekDays = 2 | 32;
    schedule.MonthDay = 31;
    schedule.WhichWeek = 4;
    schedule.WeekDayIndex = 6;
    schedule.Months = 1 | 2048;
    EXPECT_EQ(WizardTriggerDetails(ttDaily, schedule).Daily.DaysInterval, 3);
    // EveryDay wins over the interval: DaysInterval is still 3 here, but the trigger gets 1.
    schedule.EveryDay = true;
    EXPECT_EQ(WizardTriggerDetails(ttDaily, schedule).Daily.DaysInterval, 1);
    const auto weekly = WizardTriggerDetails(ttWeekly, schedule).Weekly;
    EXPECT_EQ(weekly.WeeksInterval, 2);
    EXPECT_EQ(weekly.rgfDaysOfTheWeek, 34);
    const auto byDate = WizardTriggerDetails(ttMonthlyDate, schedule).MonthlyDate;
    // Day 31 becomes bit 30, because the mask starts with day 1 at bit 0. The month mask passes
    // unchanged: 1 | 2048 is 2049.
    EXPECT_EQ(byDate.rgfDays, 1u << 30);
    EXPECT_EQ(byDate.rgfMonths, 2049);
    const auto byWeekday = WizardTriggerDetails(ttMonthlyDow, schedule).MonthlyDOW;
    // The week is a list index counted from 0, the trigger counts from 1, so 4 becomes 5. The
    // weekday index becomes a mask bit: 6 gives 1 << 6, which is 64.
    EXPECT_EQ(byWeekday.wWhichWeek, 5);
    EXPECT_EQ(byWeekday.rgfDaysOfTheWeek, 64);
    EXPECT_EQ(byWeekday.rgfMonths, 2049);
}
