/*
 * Exercises the gutter settings, the bookmark options and the notify event chain through their
 * public calls. The option objects report changes through an OnChange callback, so a test stores a
 * counting lambda there and compares both the value read back and the number of notifications.
 * Where setup calls notify too, the counter is reset before the step under test. The chain tests
 * build handlers through a shared fixture that logs ids and senders, and then read the log after
 * Fire to see who ran, in which order, and whether an exception stopped the run.
 */
#include "ui/editor/data/SxEditMiscClasses.h"

#include "tests/support/QStringPrinter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A gutter that counts its change notifications.
struct TCountedGutter
{
    // The lambda captures the address of this struct, so an instance has to be used where it was
    // built. The body runs after both members are initialised, so the count starts at zero,
    // whatever the gutter does while it is constructed.
    TCountedGutter() { Gutter.OnChange = [this] { ++Changes; }; }
    TSxGutter Gutter;
    int Changes = 0;
};

} // namespace

TEST(SxEditGutter, SettersClampAndFireOnlyOnChange)
{
    using TSetter = void (*)(TSxGutter &, int);
    using TGetter = int (*)(const TSxGutter &);
    // Captureless lambdas convert to plain function pointers, which lets one table drive setters
    // of different types. Enum and colour values travel as int and are cast inside the lambda.
    const struct
    {
        const char *name;
        TSetter set;
        TGetter get;
        // The value passed in, the value expected back after clamping, and the expected number of
        // notifications. DigitCount 20 comes back as 12 and DigitCount 1 as 2, each with one
        // notification. Width 30 and DigitCount 4 match what a new gutter holds, so they expect
        // none. The BorderStyle row differs from the other unchanged rows: it expects one
        // notification.
        int value, stored, changes;
    } cases[] = {
        {"DigitCount 20", [](TSxGutter &g, int v) { g.SetDigitCount(v); },
         [](const TSxGutter &g) { return g.DigitCount(); }, 20, 12, 1},
        {"DigitCount 1", [](TSxGutter &g, int v) { g.SetDigitCount(v); },
         [](const TSxGutter &g) { return g.DigitCount(); }, 1, 2, 1},
        {"DigitCount 4", [](TSxGutter &g, int v) { g.SetDigitCount(v); },
         [](const TSxGutter &g) { return g.DigitCount(); }, 4, 4, 0},
        {"Width -5", [](TSxGutter &g, int v) { g.SetWidth(v); },
         [](const TSxGutter &g) { return g.Width(); }, -5, 0, 1},
        {"Width 30", [](TSxGutter &g, int v) { g.SetWidth(v); },
         [](const TSxGutter &g) { return g.Width(); }, 30, 30, 0},
        {"LeftOffset -1", [](TSxGutter &g, int v) { g.SetLeftOffset(v); },
         [](const TSxGutter &g) { return g.LeftOffset(); }, -1, 0, 1},
        {"RightOffset -1", [](TSxGutter &g, int v) { g.SetRightOffset(v); },
         [](const TSxGutter &g) { return g.RightOffset(); }, -1, 0, 1},
        {"GradientSteps 1", [](TSxGutter &g, int v) { g.SetGradientSteps(v); },
         [](const TSxGutter &g) { return g.GradientSteps(); }, 1, 2, 1},
        {"LineNumberStart -3", [](TSxGutter &g, int v) { g.SetLineNumberStart(v); },
         [](const TSxGutter &g) { return g.LineNumberStart(); }, -3, 0, 1},
        {"FontColor clRed", [](TSxGutter &g, int v) { g.SetFontColor(TColor(v)); },
         [](const TSxGutter &g) { return int(g.FontColor()); }, clRed, clRed, 1},
        {"FontColor unchanged", [](TSxGutter &g, int v) { g.SetFontColor(TColor(v)); },
         [](const TSxGutter &g) { return int(g.FontColor()); }, clWindowText, clWindowText, 0},
        {"BorderStyle unchanged", [](TSxGutter &g, int v) { g.SetBorderStyle(TSxGutterBorderStyle(v)); },
         [](const TSxGutter &g) { return int(g.BorderStyle()); }, gbsMiddle, gbsMiddle, 1},
        {"Color unchanged", [](TSxGutter &g, int v) { g.SetColor(v); },
         [](const TSxGutter &g) { return g.Color(); }, clBtnFace, clBtnFace, 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // A new gutter for each row keeps the defaults and the zero count independent of the rows
        // before it.
        TCountedGutter counted;
        c.set(counted.Gutter, c.value);
        EXPECT_EQ(c.get(counted.Gutter), c.stored);
        EXPECT_EQ(counted.Changes, c.changes);
    }
}

TEST(SxEditGutter, DigitCountAlsoSetsTheAutoSizeDigits)
{
    TSxGutter gutter;
    gutter.SetDigitCount(7);
    // SetDigitCount overwrites the automatic digit count as well, even though auto sizing was not
    // turned on here.
    EXPECT_EQ(gutter.AutoSizeDigitCount(), 7);
}

TEST(SxEditGutter, WidthIsZeroWhileInvisible)
{
    TSxGutter gutter;
    gutter.SetVisible(false);
    // Hiding masks the width in both getters but does not lose it: the 30 is back once the gutter
    // is visible again.
    EXPECT_EQ(gutter.Width(), 0);
    EXPECT_EQ(gutter.RealWidth(8), 0);
    gutter.SetVisible(true);
    EXPECT_EQ(gutter.Width(), 30);
}

TEST(SxEditGutter, LineNumberStartZeroStartsAtZero)
{
    TSxGutter gutter;
    gutter.SetLineNumberStart(0);
    EXPECT_TRUE(gutter.ZeroStart());
    EXPECT_EQ(gutter.FormatLineNumber(1), u"   0");
    gutter.SetLineNumberStart(5);
    EXPECT_FALSE(gutter.ZeroStart());
    EXPECT_EQ(gutter.FormatLineNumber(1), u"   5");
}

TEST(SxEditGutter, FormatLineNumberPadsWithBlanksOrZeros)
{
    // The digit count is a minimum width, not a limit: 12345 with four digits and 100 with two
    // come out whole.
    const struct { bool leadingZeros; int digits, line; const char *expected; } cases[] = {
        {false, 4, 7, "   7"}, {true, 4, 7, "0007"},     {true, 4, 12345, "12345"},
        {true, 2, 1, "01"},     {false, 2, 100, "100"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.expected);
        TSxGutter gutter;
        gutter.SetLeadingZeros(c.leadingZeros);
        gutter.SetDigitCount(c.digits);
        EXPECT_EQ(gutter.FormatLineNumber(c.line), QString::fromUtf8(c.expected));
    }
}

TEST(SxEditGutter, AutoSizeGrowsTheDigitsOnlyWhenShowingNumbers)
{
    TCountedGutter counted;
    TSxGutter &gutter = counted.Gutter;
    gutter.SetAutoSize(true);
    gutter.SetShowLineNumbers(true);
    // The two setters above may notify as well; the reset leaves only what UpdateAutoSizeDigits
    // causes.
    counted.Changes = 0;
    gutter.UpdateAutoSizeDigits(12345);
    EXPECT_EQ(gutter.AutoSizeDigitCount(), 5);
    EXPECT_EQ(counted.Changes, 1);
    // 99999 still needs five digits, so nothing changes and the count stays at 1.
    gutter.UpdateAutoSizeDigits(99999);
    EXPECT_EQ(counted.Changes, 1);
    gutter.SetLineNumberStart(2); // the last of 99,999 lines shows 100,000
    counted.Changes = 0;
    gutter.UpdateAutoSizeDigits(99999);
    EXPECT_EQ(gutter.AutoSizeDigitCount(), 6);
    // Three lines starting at 2 end with number 4, which needs one digit, but the result does not
    // drop below the configured digit count of 4.
    gutter.UpdateAutoSizeDigits(3);
    EXPECT_EQ(gutter.AutoSizeDigitCount(), 4);
    gutter.SetShowLineNumbers(false);
    counted.Changes = 0;
    // With line numbers hidden, the update for 12345 lines is ignored, and the automatic count
    // keeps the 3 set here.
    gutter.SetDigitCount(3);
    gutter.UpdateAutoSizeDigits(12345);
    EXPECT_EQ(gutter.AutoSizeDigitCount(), 3);
    EXPECT_EQ(counted.Changes, 1); // from the digit count only
}

TEST(SxEditGutter, RealWidthCountsTheDigitCells)
{
    TSxGutter gutter;
    // Without line numbers the result is the plain width, and the character width of 8 plays no
    // part.
    EXPECT_EQ(gutter.RealWidth(8), 30);
    gutter.SetShowLineNumbers(true);
    // The 32 is four digit cells of 8 each. The sum, 52, takes the place of the fixed width of 30.
    EXPECT_EQ(gutter.RealWidth(8), 16 + 2 + 32 + 2);
}

// Assign takes over the settings, including the computed digit count of 6, but leaves the target's
// cursor at 0 and its own callback in place. However many values differ, it notifies once.
TEST(SxEditGutter, AssignCopiesAllButTheCursorAndFiresOnce)
{
    TSxGutter source;
    source.SetFont(QStringLiteral("Mono,10,-1,5,700,0,0,0,0,0"));
    source.SetCursor(-4);
    source.SetFontColor(clNavy);
    source.SetShowLineNumbers(true);
    source.SetAutoSize(true);
    source.UpdateAutoSizeDigits(123456);
    TCountedGutter counted;
    counted.Gutter.Assign(source);
    EXPECT_EQ(counted.Changes, 1);
    EXPECT_EQ(counted.Gutter.Font(), source.Font());
    EXPECT_EQ(counted.Gutter.FontColor(), clNavy);
    EXPECT_EQ(counted.Gutter.AutoSizeDigitCount(), 6);
    EXPECT_EQ(counted.Gutter.Cursor(), 0);
    counted.Gutter.SetShowLineNumbers(false); // its own OnChange still fires
    EXPECT_EQ(counted.Changes, 2);
    // Assigning a gutter to itself is not skipped; it still notifies, taking the count from 2 to
    // 3.
    counted.Gutter.Assign(counted.Gutter);
    EXPECT_EQ(counted.Changes, 3);
}

TEST(SxEditGutter, FontSetterFiresWhenTheDescriptionDiffers)
{
    TCountedGutter counted;
    // The setter compares description strings, so passing the default again is no change.
    counted.Gutter.SetFont(TSxGutter::DefaultFont());
    EXPECT_EQ(counted.Changes, 0);
    counted.Gutter.SetFont(QStringLiteral("Courier New,10,-1,5,400,0,0,0,0,0"));
    EXPECT_EQ(counted.Changes, 1);
}

TEST(SxEditBookMarkOpt, ImagesAskForFreeNotificationAndEnableKeysIsSilent)
{
    TSxBookMarkOpt options;
    int changes = 0;
    TCustomImageList *notified = nullptr;
    options.OnChange = [&] { ++changes; };
    options.RequestFreeNotification = [&](TCustomImageList *list) { notified = list; };
    // Unlike the image list setter below, this one does not call OnChange.
    options.SetEnableKeys(false);
    EXPECT_EQ(changes, 0);
    auto *list = reinterpret_cast<TCustomImageList *>(&changes); // only compared, never used
    // Setting a list both passes it to RequestFreeNotification and notifies once.
    options.SetBookmarkImages(list);
    EXPECT_EQ(notified, list);
    EXPECT_EQ(changes, 1);
    // Clearing the list counts as a change too.
    options.SetBookmarkImages(nullptr);
    EXPECT_EQ(changes, 2);
    options.SetXoffset(12);
    EXPECT_EQ(changes, 2);
}

namespace {

// Supplies a chain with a known sender and handlers that record their calls. The handlers capture
// the fixture, which owns the chain, so the pointer stays valid while the chain can fire.
class TSxNotifyEventChainTest : public testing::Test
{
protected:
    TSxNotifyEvent Handler(int id, std::function<void()> action = {})
    {
        // The id and sender are logged before the action runs, so a handler that throws still
        // appears in Calls.
        return {[this, id, action](TObject *sender) {
                    Calls.push_back(id);
                    Senders.push_back(sender);
                    if (action)
                        action();
                },
                this, id};
    }

    TObject FSender;
    TSxNotifyEventChain FChain{&FSender};
    std::vector<int> Calls;
    std::vector<TObject *> Senders;
};

} // namespace

TEST_F(TSxNotifyEventChainTest, FiresInOrderAndRemovesEveryEqualPair)
{
    FChain.AddHandler(Handler(1));
    FChain.AddHandler(Handler(2));
    FChain.AddHandler(Handler(1));
    FChain.Fire();
    EXPECT_EQ(Calls, (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(Senders, std::vector<TObject *>(3, &FSender));
    // This builds a new callable, yet both earlier entries with id 1 go. Equality therefore rests
    // on the object and id stored beside the callable.
    FChain.RemoveHandler(Handler(1));
    EXPECT_EQ(FChain.EntryCount(), 1);
    Calls.clear();
    FChain.Fire();
    EXPECT_EQ(Calls, std::vector<int>{2});
}

TEST_F(TSxNotifyEventChainTest, ErrorsGoToTheHandlerWhichDecidesWhetherToGoOn)
{
    FChain.AddHandler(Handler(1, [] { throw Exception(QStringLiteral("first")); }));
    FChain.AddHandler(Handler(2, [] { throw Exception(QStringLiteral("second")); }));
    FChain.AddHandler(Handler(3));
    // With no ExceptionHandler set, the exception leaves Fire and handlers 2 and 3 are not
    // reached.
    EXPECT_THROW(FChain.Fire(), Exception);
    EXPECT_EQ(Calls, std::vector<int>{1});

    QStringList seen;
    // The handler leaves its bool argument alone, which means go on: both errors are collected and
    // handler 3 still runs.
    FChain.ExceptionHandler = [&](TSxMethodChain &, const Exception &error, bool &) {
        seen << error.Message();
    };
    Calls.clear();
    FChain.Fire();
    EXPECT_EQ(Calls, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(seen, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    FChain.ExceptionHandler = [](TSxMethodChain &, const Exception &, bool &goOn) {
        // Clearing the flag ends the run after handler 1, and Fire returns normally instead of
        // throwing.
        goOn = false;
    };
    Calls.clear();
    FChain.Fire();
    EXPECT_EQ(Calls, std::vector<int>{1});
}

TEST_F(TSxNotifyEventChainTest, AHandlerThatRaisesGivesTheChainError)
{
    FChain.AddHandler(Handler(1, [] { throw Exception(QStringLiteral("first")); }));
    FChain.ExceptionHandler = [](TSxMethodChain &, const Exception &, bool &) {
        // An exception escaping the handler does not reach the caller as it is; Fire raises
        // ESxMethodChain with a fixed message instead.
        throw std::runtime_error("in the handler");
    };
    try {
        FChain.Fire();
        FAIL() << "no error";
    } catch (const ESxMethodChain &error) {
        EXPECT_EQ(error.Message(), u"TSxNotifyEventChain.DoHandleException : MUST NOT occur any "
                                   u"kind of exception in ExceptionHandler");
    }
}

TEST_F(TSxNotifyEventChainTest, OtherErrorsPassTheHandler)
{
    bool handled = false;
    FChain.ExceptionHandler = [&](TSxMethodChain &, const Exception &, bool &) { handled = true; };
    FChain.AddHandler(Handler(1, [] { throw std::runtime_error("not ours"); }));
    // Only errors of type Exception are offered to the handler. A std::runtime_error passes
    // through Fire with its type kept, and handled stays false.
    EXPECT_THROW(FChain.Fire(), std::runtime_error);
    EXPECT_FALSE(handled);
}

TEST_F(TSxNotifyEventChainTest, AHandlerMayRemoveItselfWhileFiring)
{
    // The entry list shrinks while Fire is walking it. Handler 2 must still run exactly once in
    // that first pass, and the second pass calls only handler 2, giving 1, 2, 2.
    FChain.AddHandler(Handler(1, [this] { FChain.RemoveHandler(Handler(1)); }));
    FChain.AddHandler(Handler(2));
    FChain.Fire();
    FChain.Fire();
    EXPECT_EQ(Calls, (std::vector<int>{1, 2, 2}));
}
