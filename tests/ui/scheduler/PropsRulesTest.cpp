/*
 * Checks the rules that link stored ISO 8601 durations to the choices in the properties window's
 * time lists, without building a window. Tables of cases feed GetTimeIndex, TimeChoice and
 * ComboTextToDuration, and a round trip over the four lists ties the first and last of these
 * together. A separate table covers PropsSettingsEnabling, which turns selected indexes and the
 * idle flag into enabled states. An index of -1 stands for no selection throughout.
 */
#include "ui/scheduler/data/PropsRules.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(PropsRules, GetTimeIndexFindsTheItemOfAStoredDuration)
{
    struct Case { QStringList Items; const char *Text; int Index; };
    // Matching goes by length of time, not by text: PT72H is 72 * 3600 = 259200 seconds, the same
    // as P3D, so both give index 6. Text that is no duration, or a duration that no item has,
    // gives -1.
    const Case cases[] = {
        {StopRunningItems(), "PT8H", 3},
        {StopRunningItems(), "PT12H", 4},
        {StopRunningItems(), "P3D", 6},
        {StopRunningItems(), "P1D", 5},
        {StopRunningItems(), "PT72H", 6},    // the store's default limit: "3 days" by duration
        {StopRunningItems(), "P1DT0H0M", 5},
        {StopRunningItems(), "PT90M", -1},
        {StopRunningItems(), "PT1H", -1},    // index 0 is never answered
        {StopRunningItems(), "", -1},
        {DeleteAfterItems(), "P90D", 2},     // not "30 days"
        {DeleteAfterItems(), "P365D", 4},
        {IdleItems(), "PT15M", 3},
        {IdleItems(), "PT1H", 5},
        {IdleItems(), "PT10M", 2},
        {IdleWaitItems(), "PT1M", 1},        // not "10 minutes"
        {IdleWaitItems(), "PT2H", 7},
        {IdleWaitItems(), "PT0M", -1},
        {IdleItems(), "PT1H0M", 5},
        {IdleItems(), "PT3600S", 5},
        {DeleteAfterItems(), "PT0S", -1},    // "Immediately" is index 0
        {DeleteAfterItems(), "Immediately", -1},
    };
    for (const Case &c : cases)
        EXPECT_EQ(GetTimeIndex(c.Items, c.Text), c.Index) << c.Text;
}

// A stored value that fits an item selects it; one that fits none is kept as its own item, which
// reads back as the value itself.
TEST(PropsRules, TimeChoiceKeepsAStoredValueThatFitsNoItem)
{
    // Index 7 is the item added behind the seven of the stop list, which are 0 to 6. An empty
    // value adds nothing and leaves no item selected.
    const struct { const char *Stored; int Index; bool Added; } cases[] = {
        {"PT72H", 6, false}, {"P3D", 6, false}, {"PT90M", 7, true},
        {"PT1H", 7, true},   {"PT0S", 7, true}, {"", -1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Stored);
        const TTimeChoice choice = TimeChoice(StopRunningItems(), c.Stored);
        EXPECT_EQ(choice.Index, c.Index);
        EXPECT_EQ(choice.Items.size(), StopRunningItems().size() + (c.Added ? 1 : 0));
        if (c.Added) {
            EXPECT_EQ(ComboTextToDuration(choice.Items[choice.Index]), c.Stored);
        }
    }
}

TEST(PropsRules, ComboTextToDurationReadsNumberAndUnit)
{
    // Text that lacks a number or a unit comes back unchanged.
    const std::pair<const char *, const char *> cases[] = {
        {"5 minutes", "PT5M"}, {"1 hour", "PT1H"}, {"3 days", "P3D"}, {"8 hours", "PT8H"},
        {"1 minute", "PT1M"}, {"", ""}, {"7", "7"}, {"Immediately", "Immediately"},
    };
    for (const auto &[text, duration] : cases)
        EXPECT_EQ(ComboTextToDuration(text), duration) << text;
}

TEST(PropsRules, EveryItemAfterTheFirstReadsBackAsItself)
{
    // Starts at 1 because GetTimeIndex does not answer index 0, so a first item could not come
    // back as itself.
    for (const QStringList &items : {IdleItems(), IdleWaitItems(), StopRunningItems(), DeleteAfterItems()})
        for (int i = 1; i < items.size(); ++i)
            EXPECT_EQ(GetTimeIndex(items, ComboTextToDuration(items[i])), i) << items[i].toStdString();
}

TEST(PropsRules, SettingsEnablingFollowsTheSelectedItemsAndTheIdleFlag)
{
    struct Case { TPropsSettingsState In; bool Restart, Stop, Delete, Idle; };
    const Case cases[] = {
        {{-1, -1, -1, false}, false, false, false, false},
        {{0, 0, 0, true}, false, false, false, true},   // the first item counts as none
        {{3, 4, 2, false}, true, true, true, false},
        {{1, -1, 5, true}, true, false, true, true},
    };
    for (const Case &c : cases) {
        const TPropsSettingsEnabling e = PropsSettingsEnabling(c.In);
        EXPECT_EQ(e.RestartEnabled, c.Restart);
        EXPECT_EQ(e.StopRunningEnabled, c.Stop);
        EXPECT_EQ(e.DeleteAfterEnabled, c.Delete);
        EXPECT_EQ(e.IdleEnabled, c.Idle);
    }
}
