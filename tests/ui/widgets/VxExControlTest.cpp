/*
 * Tests the behaviour that a family of widgets shares: notifications that arrive as virtual
 * operations, hints and their colour, the highlight frame, dialog codes and the filter on
 * clipboard commands. A recording control counts operations in Calls and writes raw events, in
 * order, to Log; the fixture puts it into a shown window beside a line edit and clears the counts
 * that the set-up caused. Tests of operations clear or read these records around one act, while
 * the others build their own widgets, send events to them directly and look at the text,
 * clipboard, pixels or hint that results.
 */
#include "ui/widgets/UVxExCustomControl.h"
#include "ui/widgets/UVxExCustomEdit.h"
#include "ui/widgets/UVxExCustomMaskEdit.h"
#include "ui/widgets/UVxExGraphicControl.h"
#include "ui/widgets/UVxExRadioGroup.h"

#include "tests/support/UiTestSupport.h"

#include "WidgetTestSupport.h"

#include <QClipboard>
#include <QEnterEvent>
#include <QGuiApplication>
#include <QMenu>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <map>
#include <string>

using namespace tolvane;
using test::Paint;
using test::Enter;
using test::Leave;

namespace {

// Counts each operation and runs the base behaviour.
class TRecorder : public TVxExCustomControl
{
public:
    using TVxExCustomControl::TVxExCustomControl;
    // Read with operator[], which gives 0 for an operation that never ran, so a test can expect 0
    // without looking the name up first.
    std::map<std::string, int> Calls;
    // Keeps the order of events, which the counts lose; a test may push its own entries in between
    // to see where a signal falls.
    std::vector<std::string> Log;
    // Bits that HandleGetDlgCode adds to the set. They have an effect on DlgCode() only once
    // KeepUnchanged is false, because a set that still holds Unchanged leaves the inherited code
    // as it is.
    TVxDlgCodes DlgCodeChange;
    bool KeepUnchanged = true;

protected:
    void Count(const char *name) { ++Calls[name]; }
    void HandleTextChanged() override { Count("TextChanged"); TVxExCustomControl::HandleTextChanged(); }
    bool HandleDialogChar(int key, Qt::KeyboardModifiers shift) override
    {
        Count("DialogChar");
        return TVxExCustomControl::HandleDialogChar(key, shift);
    }
    // Decides by itself, without the base: the columns 0 to 9 are a miss, the rest a hit. Tests
    // click at x = 5 and x = 20 to get one of each.
    bool HandleHitTest(int x, int) override { Count("HitTest"); return x >= 10; }
    void HandleFocusChanged(QWidget *control) override { Count("FocusChanged"); TVxExCustomControl::HandleFocusChanged(control); }
    void HandleVisibleChanged() override { Count("VisibleChanged"); TVxExCustomControl::HandleVisibleChanged(); }
    void HandleEnabledChanged() override { Count("EnabledChanged"); TVxExCustomControl::HandleEnabledChanged(); }
    void HandleColorChanged() override { Count("ColorChanged"); TVxExCustomControl::HandleColorChanged(); }
    void HandleFontChanged() override { Count("FontChanged"); TVxExCustomControl::HandleFontChanged(); }
    void HandleParentFontChanged() override { Count("ParentFontChanged"); TVxExCustomControl::HandleParentFontChanged(); }
    void HandleParentColorChanged() override { Count("ParentColorChanged"); TVxExCustomControl::HandleParentColorChanged(); }
    bool HandleHintShow(TVxHintInfo &info) override { Count("HintShow"); return TVxExCustomControl::HandleHintShow(info); }
    void HandleMouseEnter(QWidget *control) override { Count("MouseEnter"); TVxExCustomControl::HandleMouseEnter(control); }
    void HandleMouseLeave(QWidget *control) override { Count("MouseLeave"); TVxExCustomControl::HandleMouseLeave(control); }
    void HandleBoundsChanged() override { Count("BoundsChanged"); }
    void HandleGetDlgCode(TVxDlgCodes &codes) override
    {
        Count("GetDlgCode");
        codes |= DlgCodeChange;
        // Unchanged comes in already set, so taking it out is what makes the other bits count.
        // With WantTab added the code stays 0 while it is kept and becomes DLGC_WANTTAB when it is
        // removed.
        if (!KeepUnchanged)
            codes &= ~TVxDlgCodes(TVxDlgCode::Unchanged);
    }
    void HandleSetFocus(QWidget *previous) override { Count("SetFocus"); TVxExCustomControl::HandleSetFocus(previous); }
    void HandleKillFocus(QWidget *next) override { Count("KillFocus"); TVxExCustomControl::HandleKillFocus(next); }
    bool HandleEraseBackground(QPainter &canvas, int param) override
    {
        Count("EraseBackground");
        return TVxExCustomControl::HandleEraseBackground(canvas, param);
    }
    void HandleShowHintChanged() override { Count("ShowHintChanged"); TVxExCustomControl::HandleShowHintChanged(); }
    void HandleParentShowHintChanged() override
    {
        Count("ParentShowHintChanged");
        TVxExCustomControl::HandleParentShowHintChanged();
    }
    void HandleCursorChanged() override { Count("CursorChanged"); TVxExCustomControl::HandleCursorChanged(); }
    void HandleShowingChanged() override { Count("ShowingChanged"); TVxExCustomControl::HandleShowingChanged(); }
    void HandleControlsListChanging(QWidget *control, bool inserting) override
    {
        // One operation serves both directions, so the sign in the key keeps a child's arrival and
        // its departure as separate counts.
        Count(inserting ? "ControlsListChanging+" : "ControlsListChanging-");
        TVxExCustomControl::HandleControlsListChanging(control, inserting);
    }
    void HandleControlsListChanged(QWidget *control, bool inserting) override
    {
        Count(inserting ? "ControlsListChanged+" : "ControlsListChanged-");
        TVxExCustomControl::HandleControlsListChanged(control, inserting);
    }
    // These four handlers only log and do not call the base. MouseEnter and MouseLeave are counted
    // all the same, so the base raises them outside the handlers replaced here.
    void enterEvent(QEnterEvent *) override { Log.push_back("enterEvent"); }
    void leaveEvent(QEvent *) override { Log.push_back("leaveEvent"); }
    void keyPressEvent(QKeyEvent *event) override { Log.push_back("key " + std::to_string(event->key())); }
    void mousePressEvent(QMouseEvent *) override { Log.push_back("press"); }
};

// A shown window holding the recorder and a line edit after it.
struct TControlFixture : testing::Test
{
    TControlFixture()
    {
        window.resize(200, 120);
        // The window owns the control and the line edit as their parent; the fixture's pointers
        // stay good until the window goes with the fixture, as long as a test leaves both in it.
        control = new TRecorder(&window);
        control->setGeometry(10, 10, 100, 40);
        control->setFocusPolicy(Qt::StrongFocus);
        other = new QLineEdit(&window);
        other->setGeometry(10, 60, 100, 24);
        window.show();
        window.activateWindow();
        QApplication::setActiveWindow(&window);
        control->Calls.clear();
    }
    QWidget window;
    TRecorder *control;
    QLineEdit *other;
};

} // namespace

TEST_F(TControlFixture, EachNotificationReachesItsOperationOnce)
{
    // The rows run in order on one control, and what they change, such as the bold font, stays for
    // later rows. MouseLeave thus leaves a control that the row before it entered. The SetFocus
    // row moves the focus away first, since focusing a widget that has the focus changes nothing.
    // The row that removes a child detaches it by hand, and the unique_ptr then deletes a widget
    // without a parent.
    const struct { const char *operation; std::function<void()> act; } cases[] = {
        {"TextChanged", [&] { control->setWindowTitle(QStringLiteral("caption")); }},
        {"FontChanged", [&] { QFont f = control->font(); f.setBold(true); control->setFont(f); }},
        {"ColorChanged", [&] { QPalette p; p.setColor(QPalette::Window, Qt::cyan); control->setPalette(p); }},
        {"EnabledChanged", [&] { control->setEnabled(false); }},
        {"VisibleChanged", [&] { control->hide(); }},
        {"ShowingChanged", [&] { control->hide(); }},
        {"ParentFontChanged", [&] { QFont f = window.font(); f.setItalic(true); window.setFont(f); }},
        {"ParentColorChanged", [&] { QPalette p; p.setColor(QPalette::Window, Qt::red); window.setPalette(p); }},
        {"MouseEnter", [&] { Enter(*control); }},
        {"MouseLeave", [&] { Leave(*control); }},
        {"SetFocus", [&] { other->setFocus(); control->setFocus(); }},
        {"KillFocus", [&] { control->setFocus(); other->setFocus(); }},
        {"FocusChanged", [&] { other->setFocus(); }},
        {"BoundsChanged", [&] { control->resize(120, 40); }},
        {"CursorChanged", [&] { control->setCursor(Qt::IBeamCursor); }},
        {"ControlsListChanged+", [&] { new QWidget(control); }},
        {"ControlsListChanging+", [&] { new QWidget(control); }},
        {"ControlsListChanged-", [&] { auto c = std::make_unique<QWidget>(control); c->setParent(nullptr); }},
        {"EraseBackground", [&] { Paint(*control, 1); }},
        {"GetDlgCode", [&] {
             // A ShortcutOverride is how Qt asks the focused widget whether it wants a key for
             // itself, which makes the control work out its dialog code.
             QKeyEvent tab(QEvent::ShortcutOverride, Qt::Key_Tab, Qt::NoModifier);
             QApplication::sendEvent(control, &tab);
         }},
        {"HitTest", [&] {
             // x = 20 lies in the hit area; the operation is counted for a miss as well, but a
             // miss would go on to the parent.
             QMouseEvent press(QEvent::MouseButtonPress, QPointF(20, 5), control->mapToGlobal(QPointF(20, 5)),
                               Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
             QApplication::sendEvent(control, &press);
         }},
        {"HintShow", [&] {
             control->setToolTip(QStringLiteral("tip"));
             // The handler receives the hint's data and does nothing with it, so the row counts
             // the request without looking at any window.
             control->SetHintWindowClass([](const TVxHintInfo &) {});
             QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), control->mapToGlobal(QPoint(2, 2)));
             QApplication::sendEvent(control, &help);
         }},
        {"DialogChar", [&] {
             QShortcutEvent event(QKeySequence(Qt::ALT | Qt::Key_C), 0);
             QApplication::sendEvent(control, &event);
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.operation);
        control->setFocus(); // a known start
        // Comes after setFocus, which may itself count SetFocus and FocusChanged; the other way
        // round those rows could read 2.
        control->Calls.clear();
        c.act();
        EXPECT_EQ(control->Calls[c.operation], 1);
        // Undoes the rows that disable or hide the control. A disabled widget refuses the focus,
        // so the next round would not start from the focused control.
        control->setEnabled(true);
        control->show();
    }
}

TEST_F(TControlFixture, ShowHintIsPassedToChildrenThatFollowTheirParent)
{
    auto *follower = new TRecorder(control);
    auto *own = new TRecorder(control);
    // Setting the value directly also ends the link to the parent, as the next two checks show:
    // ParentShowHint turns off here and stays on for the sibling that was left alone.
    own->SetShowHint(true); // its own setting from now on
    EXPECT_FALSE(own->ParentShowHint());
    EXPECT_TRUE(follower->ParentShowHint());
    control->Calls.clear();

    control->SetShowHint(false);
    EXPECT_FALSE(control->ParentShowHint());
    EXPECT_EQ(control->Calls["ShowHintChanged"], 1);
    EXPECT_EQ(follower->Calls["ParentShowHintChanged"], 1);
    EXPECT_FALSE(follower->ShowHint());
    // Both children are told of the parent's change, whether they follow it or not. The child
    // decides what to do: the follower takes over false, this one keeps true.
    EXPECT_EQ(own->Calls["ParentShowHintChanged"], 1);
    EXPECT_TRUE(own->ShowHint());

    control->SetShowHint(false); // no change, no notification
    EXPECT_EQ(control->Calls["ShowHintChanged"], 1);

    own->SetParentShowHint(true); // follows again at once
    EXPECT_FALSE(own->ShowHint());

    // A control that shows no hint answers the hint request itself, so no hint comes up.
    follower->setToolTip(QStringLiteral("tip"));
    QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), follower->mapToGlobal(QPoint(2, 2)));
    // Returning true means the tip request was dealt with, so Qt does not pass it on to the
    // parent; the count of 0 shows that the hint operation was not asked.
    EXPECT_TRUE(QApplication::sendEvent(follower, &help));
    EXPECT_EQ(follower->Calls["HintShow"], 0);
    control->SetShowHint(true);
    EXPECT_TRUE(follower->ShowHint());
    // The same event as before. Only the parent's setting has changed in between, and the follower
    // took it over, so the request now gets through to HandleHintShow.
    QApplication::sendEvent(follower, &help);
    EXPECT_EQ(follower->Calls["HintShow"], 1);
}

TEST(VxExControl, RadioGroupTitleChangeReachesTextChanged)
{
    struct TGroup : TVxExRadioGroup
    {
        int Changes = 0;
        void HandleTextChanged() override
        {
            ++Changes;
            TVxExRadioGroup::HandleTextChanged();
        }
    } group;
    group.setTitle(QStringLiteral("Protocol"));
    EXPECT_EQ(group.Changes, 1);
    EXPECT_EQ(group.title(), QStringLiteral("Protocol"));
    // A title equal to the present one is no change: the count stays at 1, so a handler may set
    // the title again without starting a loop.
    group.setTitle(QStringLiteral("Protocol"));
    EXPECT_EQ(group.Changes, 1);
}

TEST_F(TControlFixture, MouseEnterSignalsBeforeAndLeaveAfterTheInheritedHandling)
{
    QSignalSpy entered(control, &TVxExCustomControl::OnMouseEnter);
    // The signal handlers write to the same Log as the event handlers, which is what makes the two
    // kinds comparable. On entering, the signal comes before enterEvent; on leaving, leaveEvent
    // comes before the signal.
    QObject::connect(control, &TVxExCustomControl::OnMouseEnter, [&] { control->Log.push_back("OnMouseEnter"); });
    QObject::connect(control, &TVxExCustomControl::OnMouseLeave, [&] { control->Log.push_back("OnMouseLeave"); });
    Enter(*control);
    EXPECT_TRUE(control->MouseOver());
    Leave(*control);
    EXPECT_FALSE(control->MouseOver());
    EXPECT_EQ(control->Log, (std::vector<std::string>{"OnMouseEnter", "enterEvent", "leaveEvent",
                                                      "OnMouseLeave"}));
    EXPECT_EQ(entered.count(), 1);
}

TEST_F(TControlFixture, ParentColourChangeIsSignalled)
{
    QSignalSpy spy(control, &TVxExCustomControl::OnParentColorChange);
    QPalette p;
    p.setColor(QPalette::Window, Qt::red);
    window.setPalette(p);
    EXPECT_EQ(spy.count(), 1);
    // After moving to another parent the old one is no longer watched.
    QWidget other;
    control->setParent(&other);
    // A real colour change, red back to the default, in the parent that was left. The count stays
    // at 1, so neither this nor the move itself gives a signal.
    window.setPalette(QPalette());
    EXPECT_EQ(spy.count(), 1);
    other.setPalette(p);
    EXPECT_EQ(spy.count(), 2);
    // The local parent would delete the control at the end of this test. Back in the window, it
    // belongs to the fixture again.
    control->setParent(&window);
}

TEST_F(TControlFixture, HitTestSendsMissedClicksToTheParent)
{
    // x = 5 is a miss, so the control's press handler does not run and Log stays empty. At x = 20
    // it runs once; the release leaves no entry, as only presses are logged.
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_TRUE(control->Log.empty());
    QTest::mouseClick(control, Qt::LeftButton, {}, QPoint(20, 5));
    EXPECT_EQ(control->Log, std::vector<std::string>{"press"});
}

TEST_F(TControlFixture, DialogCodeKeepsTheInheritedBitsUnlessChanged)
{
    auto edit = std::make_unique<TVxExCustomEdit>();
    EXPECT_EQ(edit->DlgCode(), DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS);
    EXPECT_EQ(control->DlgCode(), 0);
    // A set that counts replaces the code; the tab key then stays with the control.
    control->DlgCodeChange = TVxDlgCode::WantTab;
    EXPECT_EQ(control->DlgCode(), 0);
    control->KeepUnchanged = false;
    EXPECT_EQ(control->DlgCode(), DLGC_WANTTAB);
    control->setFocus();
    QTest::keyClick(control, Qt::Key_Tab);
    EXPECT_TRUE(control->hasFocus());
    EXPECT_EQ(control->Log, std::vector<std::string>{"key " + std::to_string(Qt::Key_Tab)});
    // Unchanged is still being removed, so an empty set now replaces the code with 0. The code is
    // asked for anew with the next key, and Tab moves the focus to the line edit.
    control->DlgCodeChange = {};
    QTest::keyClick(control, Qt::Key_Tab);
    EXPECT_TRUE(other->hasFocus());
}

TEST(VxExControl, HintColourIsResolved)
{
    const QColor application = ApplicationHintColor();
    // clNone takes the application's colour at once, even below a red parent. clDefault hands the
    // question to the parent: a blue parent gives blue, a parent with clNone gives the
    // application's colour, and without a parent the application's colour is used too.
    const struct { const char *name; TColor colour; bool withParent; TColor parentColour; QColor expected; } cases[] = {
        {"the application's", clNone, true, clRed, application},
        {"its own", clRed, true, clBlue, QColor(Qt::red)},
        {"the parent's", clDefault, true, clBlue, QColor(Qt::blue)},
        {"the parent's, which is the application's", clDefault, true, clNone, application},
        {"none without a parent", clDefault, false, clBlue, application},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TVxExCustomControl parent;
        parent.SetHintColor(c.parentColour);
        // Declared after the parent and so destroyed before it, which takes the control out of the
        // parent's children before the parent could delete it a second time.
        auto control = std::make_unique<TVxExGraphicControl>(c.withParent ? &parent : nullptr);
        control->SetHintColor(c.colour);
        control->setToolTip(QStringLiteral("tip"));
        std::vector<TVxHintInfo> shown;
        control->SetHintWindowClass([&](const TVxHintInfo &info) { shown.push_back(info); });
        QHelpEvent help(QEvent::ToolTip, QPoint(2, 2), QPoint(50, 50));
        QApplication::sendEvent(control.get(), &help);
        // An assertion and not an expectation, because the lines below index the first hint and
        // must not run on an empty list.
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_EQ(shown[0].HintColor.rgb(), c.expected.rgb());
        EXPECT_EQ(shown[0].HintStr, QStringLiteral("tip"));
        EXPECT_EQ(shown[0].HintControl, control.get());
    }
}

TEST(VxExControl, HighlightFrameFollowsFocusAndHover)
{
    const QColor highlight(0, 0x38, 0x73);
    for (const qreal ratio : {1.0, 2.0}) {
        SCOPED_TRACE(ratio);
        TVxExCustomControl control;
        control.resize(40, 20);
        QPalette p;
        p.setColor(QPalette::Window, Qt::yellow);
        control.setPalette(p);
        control.setAutoFillBackground(true);
        // Takes logical coordinates and paints afresh on every call, so each check sees the
        // present state. At ratio 2 the logical pixel (39, 19), the last one of the 40 x 20
        // control, is read at device pixel (78, 38).
        const auto pixel = [&](int x, int y) {
            return Paint(control, ratio).pixelColor(QPoint(x, y) * ratio).rgb();
        };
        EXPECT_EQ(pixel(0, 0), QColor(Qt::yellow).rgb()); // off: no frame
        Enter(control);
        EXPECT_EQ(pixel(0, 0), QColor(Qt::yellow).rgb());
        // Switched on while the mouse is already inside: the frame appears without a second Enter,
        // so the hover state is tracked while highlighting is off.
        control.SetDotNetHighlighting(true);
        EXPECT_EQ(pixel(0, 0), highlight.rgb());
        EXPECT_EQ(pixel(1, 1), highlight.rgb());
        EXPECT_EQ(pixel(39, 19), highlight.rgb());
        // With (1, 1) still highlighted and (2, 2) back to yellow, the hover frame is two logical
        // pixels wide at both ratios. After Leave it is grey and only one wide.
        EXPECT_EQ(pixel(2, 2), QColor(Qt::yellow).rgb());
        Leave(control);
        EXPECT_EQ(pixel(0, 0), QColor(0x80, 0x80, 0x80).rgb());
        EXPECT_EQ(pixel(1, 1), QColor(Qt::yellow).rgb());
    }
}

TEST(VxExControl, ClipboardCommandsFilterKeysAndEvents)
{
    const struct { const char *name; TVxClipboardCommand command; QKeySequence key; QString before, clipboardBefore, after, clipboardAfter; } cases[] = {
        {"paste", caPaste, QKeySequence::Paste, "", "abc", "abc", "abc"},
        {"copy", caCopy, QKeySequence::Copy, "hello", "x", "hello", "hello"},
        {"cut", caCut, QKeySequence::Cut, "hello", "x", "", "hello"},
        {"clear", caClear, QKeySequence(), "hello", "x", "", "x"},
        {"undo", caUndo, QKeySequence::Undo, "hello", "x", "", "x"},
    };
    QClipboard *clipboard = QGuiApplication::clipboard();
    for (const bool allowed : {true, false})
        for (const bool byKey : {true, false})
            for (const auto &c : cases) {
                // Clear has an empty key sequence, and indexing it below would read past its end.
                // It runs by event only, so there are 4 rows by key and 5 by event for each
                // setting.
                if (byKey && c.key.isEmpty())
                    continue;
                SCOPED_TRACE(std::string(c.name) + (allowed ? " allowed" : " filtered") + (byKey ? " by key" : " by event"));
                TVxExCustomEdit edit;
                edit.insert(c.before); // typed, so that undo takes it back out
                edit.selectAll();
                // The clipboard outlives each round's edit. Without a known text here, the "hello"
                // copied by an earlier round could pass for this round's result.
                clipboard->setText(c.clipboardBefore);
                // Takes out just the command under test and leaves the others allowed, so a
                // refusal comes from this one bit.
                edit.SetClipboardCommands(allowed ? AllClipboardCommands : TVxClipboardCommands(AllClipboardCommands & ~ClipboardCommandBit(c.command)));
                if (byKey) {
                    QKeyEvent press(QEvent::KeyPress, c.key[0].key(), c.key[0].keyboardModifiers());
                    QApplication::sendEvent(&edit, &press);
                } else {
                    TVxClipboardEvent event(c.command);
                    EXPECT_TRUE(QApplication::sendEvent(&edit, &event)); // result 1 either way
                }
                // A filtered command must leave both sides alone. A cut that was stopped halfway,
                // with the clipboard filled but the text kept, would fail on the next line.
                EXPECT_EQ(edit.text(), allowed ? c.after : c.before);
                EXPECT_EQ(clipboard->text(), allowed ? c.clipboardAfter : c.clipboardBefore);
            }
}

TEST(VxExControl, DropsAndMiddleClicksPasteOnlyWithPasteAllowed)
{
    for (const bool allowed : {true, false}) {
        SCOPED_TRACE(allowed ? "allowed" : "filtered");
        test::TMiddleClickCounter<TVxExCustomEdit> edit;
        edit.SetClipboardCommands(allowed ? AllClipboardCommands
                                          : TVxClipboardCommands(ClipboardCommandBit(caCopy) | ClipboardCommandBit(caCut)));
        // A read-only edit would refuse the drop as well; this makes sure that the command filter
        // is the reason in the filtered round.
        ASSERT_FALSE(edit.isReadOnly());
        test::DropText(edit, QStringLiteral("abc"));
        EXPECT_EQ(edit.text(), allowed ? QStringLiteral("abc") : QString());
        edit.MiddleClick();
        EXPECT_EQ(edit.MiddleReleases, allowed ? 1 : 0);
    }
}

TEST(VxExControl, ContextMenuDisablesFilteredCommands)
{
    TVxExCustomMaskEdit edit;
    edit.setText(QStringLiteral("hello"));
    edit.selectAll();
    // With text on the clipboard and an editable field, Paste would normally be enabled, so
    // finding it disabled points to the filter. The selection does the same for Copy.
    QGuiApplication::clipboard()->setText(QStringLiteral("abc"));
    edit.SetClipboardCommands(TVxClipboardCommands(AllClipboardCommands & ~ClipboardCommandBit(caPaste)));
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(2, 2), edit.mapToGlobal(QPoint(2, 2)));
    QApplication::sendEvent(&edit, &event);
    QMenu *menu = nullptr;
    // The edit does not hand out its menu, so it is looked up among the visible top-level widgets.
    // That the code gets here with the menu open shows that it was popped up without waiting for
    // an answer.
    for (QWidget *top : QApplication::topLevelWidgets())
        if (auto *m = qobject_cast<QMenu *>(top); m && m->isVisible())
            menu = m;
    ASSERT_NE(menu, nullptr);
    std::map<QString, bool> enabled;
    // The text may carry the shortcut after a tab: "&Paste", a tab and "Ctrl+V" give the key
    // "&Paste". Reading with at() matters below, since operator[] would add false for a missing
    // entry and the Paste check would pass.
    for (QAction *action : menu->actions())
        enabled[action->text().section(u'\t', 0, 0)] = action->isEnabled();
    EXPECT_FALSE(enabled.at(QStringLiteral("&Paste")));
    EXPECT_TRUE(enabled.at(QStringLiteral("&Copy")));
    menu->close();
}

TEST(VxExControl, MarkersAndMaskEditDefaults)
{
    // The marker is an extra base class with nothing to override. The control that has it is
    // recognised and the plain group is not.
    struct TDenying : TVxExCustomControl, IVxDenySubClassing {};
    TDenying denying;
    TVxExRadioGroup group;
    EXPECT_TRUE(DeniesSubClassing(&denying));
    EXPECT_FALSE(DeniesSubClassing(&group));
    EXPECT_NE(dynamic_cast<IVxExControl *>(&group), nullptr);
    TVxExCustomMaskEdit edit;
    EXPECT_TRUE(edit.BeepOnError());
    EXPECT_EQ(edit.ClipboardCommands(), AllClipboardCommands);
    EXPECT_EQ(edit.HintColor(), clDefault);
    EXPECT_FALSE(edit.DotNetHighlighting());
}

TEST(VxExControl, SmokeAtScaleOneAndTwo)
{
    QWidget form;
    auto *layout = new QVBoxLayout(&form);
    auto *edit = new TVxExCustomEdit;
    edit->setText(QStringLiteral("Edit"));
    edit->setAccessibleName(QStringLiteral("Edit"));
    auto *mask = new TVxExCustomMaskEdit;
    mask->setInputMask(QStringLiteral("99-99"));
    mask->setAccessibleName(QStringLiteral("Mask"));
    auto *group = new TVxExRadioGroup;
    group->setTitle(QStringLiteral("Group"));
    group->setAccessibleName(QStringLiteral("Group"));
    auto *groupLayout = new QVBoxLayout(group);
    groupLayout->addWidget(new QRadioButton(QStringLiteral("One")));
    auto *custom = new TVxExCustomControl;
    custom->setFocusPolicy(Qt::StrongFocus);
    custom->setMinimumHeight(20);
    custom->setAccessibleName(QStringLiteral("Custom"));
    custom->SetDotNetHighlighting(true);
    // The widgets were made without a parent; adding them to the layout puts them into the form,
    // which then owns them and deletes them.
    for (QWidget *w : std::initializer_list<QWidget *>{edit, mask, group, custom})
        layout->addWidget(w);
    layout->addWidget(new TVxExGraphicControl);
    form.show();
    form.activateWindow();
    QApplication::setActiveWindow(&form);
    edit->setFocus();
    // The group is no Tab stop itself, its radio button is. Each key goes to whichever widget has
    // the focus by then, so one wrong stop also shows in the rounds after it.
    for (QWidget *w : std::initializer_list<QWidget *>{mask, group->findChild<QRadioButton *>(), custom}) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        EXPECT_EQ(QApplication::focusWidget(), w);
    }
    for (QWidget *w : std::initializer_list<QWidget *>{edit, mask, group, custom}) {
        EXPECT_FALSE(w->accessibleName().isEmpty());
        // All four are direct children of the form, so their geometry is already in the form's
        // coordinates.
        EXPECT_TRUE(form.rect().contains(w->geometry()));
        EXPECT_GE(w->height(), w->minimumSizeHint().height());
    }
    Paint(form, 1).save(test::SaveArtifact(form, QStringLiteral("VxExControls")));
    Paint(form, 2).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/VxExControls@2.png"));
}
