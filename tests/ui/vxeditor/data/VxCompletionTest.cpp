#include "ui/vxeditor/data/VxCompletion.h"
#include "VxEditorTestHost.h"
#include "ui/vxeditor/data/VxEditorCommonUndo.h"

#include <gtest/gtest.h>

#include <utility>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// A view that reports the focus, because completion without it is cancelled before any handler is
// asked. It can also be told to fail one repaint.
class TFocusedView : public TVxTestView
{
public:
    using TVxTestView::TVxTestView;
    bool Focused() const override { return true; }
    // The next repaint request raises, as a failing paint would.
    void Invalidate() override
    {
        // The exchange clears the flag before the throw, so exactly one request fails and later
        // edits repaint normally.
        if (std::exchange(FailNextInvalidate, false))
            throw EVxEditorError(QStringLiteral("paint failed"));
        TVxTestView::Invalidate();
    }
    bool FailNextInvalidate = false;
};

// Joins editor, view and completion, and acts as the list window itself. Only the showing of the
// list is counted; the other notifications are ignored, as the tests read the completion object
// directly. The editor is declared before the view because the view is constructed from it.
class TCompletionHost : public IVxCompletionListView
{
public:
    TCompletionHost()
    {
        Editor.SetView(&View);
        View.RecalcCellLayout();
        Completion().SetListView(this);
    }
    TVxCompletion &Completion() { return Editor.Completion(); }
    void Key(TKey key)
    {
        // A key-down is sent here without its character message, so the ignore flag is reset by
        // hand and cannot carry over to the next Type call.
        Editor.KeyDown(key, 0, false);
        Editor.IgnoreKeyPress = false;
    }
    void Type(const QString &text)
    {
        for (QChar c : text)
            Editor.KeyPress(c);
    }
    void ShowList() override { ++Shown; }
    void HideList() override {}
    void CurrentChanged() override {}
    TVxCustomEditorState Editor;
    TFocusedView View{Editor};
    int Shown = 0;
};

} // namespace

TEST(VxCompletion, IdentifiersDropDownFollowTypingAndApply)
{
    TCompletionHost host;
    host.Completion().Identifiers = {QStringLiteral("select=SELECT statement"), QStringLiteral("set=SET statement")};
    host.Editor.Lines().SetText(QString());
    host.Type(QStringLiteral("se"));
    host.Editor.Command(edcCompleteIdentifier);
    ASSERT_TRUE(host.Completion().Visible());
    EXPECT_EQ(host.Completion().Items().size(), 2);
    EXPECT_EQ(host.Completion().ItemIndex(), 0);
    // Typing goes into the text while the list stays open, so the line is now "sel" and the first
    // entry is still current.
    host.Type(QStringLiteral("l"));
    EXPECT_TRUE(host.Completion().Visible());
    EXPECT_EQ(host.Completion().ItemIndex(), 0);
    // Return replaces the word "sel" with the part before the separator, "select", which leaves
    // the caret at 6. A single Undo brings "sel" back, so the replacement counts as one step.
    host.Key(VK_RETURN);
    EXPECT_FALSE(host.Completion().Visible());
    EXPECT_EQ(host.Editor.Lines()[0], u"select");
    EXPECT_EQ(host.Editor.CaretX(), 6);
    host.Editor.Undo();
    EXPECT_EQ(host.Editor.Lines()[0], u"sel");

    // Escape closes without a change; a blank applies the current item first.
    host.Editor.Command(edcCompleteIdentifier);
    // The second entry can still be reached although "set" does not begin with "sel": typing moves
    // the current item but does not remove entries.
    host.Key(VK_DOWN);
    EXPECT_EQ(host.Completion().ItemIndex(), 1);
    host.Key(VK_ESCAPE);
    EXPECT_FALSE(host.Completion().Visible());
    EXPECT_EQ(host.Editor.Lines()[0], u"sel");
    host.Editor.Command(edcCompleteIdentifier);
    // The blank applies "select" and is then inserted itself, followed by the x, which gives
    // "select x".
    host.Type(QStringLiteral(" x"));
    EXPECT_EQ(host.Editor.Lines()[0], u"select x");
}

TEST(VxCompletion, TemplatesInsertAtTheWordWithTheCaretAtTheBar)
{
    TCompletionHost host;
    host.Completion().Templates = {QStringLiteral("if=if block=if | then/nend if"),
                                   QStringLiteral("while=while loop=while | do")};
    host.Editor.Lines().SetText(QStringLiteral("  if"));
    host.Editor.MoveCaret(4, 0);
    // The word is exactly a template's name: inserted without the list.
    host.Editor.Command(edcCompleteTemplate);
    EXPECT_EQ(host.Shown, 0);
    // The body "if | then/nend if" replaces the word at column 2. Removing the bar leaves two
    // blanks before "then", the break mark starts a second line, and that line takes over the
    // indent of two. The caret goes where the bar stood: 2 + 3 = 5.
    EXPECT_EQ(host.Editor.Lines().List(), (QStringList{QStringLiteral("  if  then"), QStringLiteral("  end if")}));
    EXPECT_EQ(host.Editor.CaretX(), 5);
    EXPECT_EQ(host.Editor.CaretY(), 0);
}

// An empty line-break mark or separator marks nothing: a template stays on its line and an
// entry stays whole.
TEST(VxCompletion, EmptyLineBreakMarkOrSeparatorReplacesOrSplitsNothing)
{
    // Each case gives the marks, one entry, the starting line and the expected text and caret. The
    // first keeps its separator, so the template's name is still found while "/n" stays as plain
    // text; the other two have no separator, so even "a=b" is a single part.
    const struct
    {
        const char *name;
        QString crlf, separator;
        bool templates;
        QStringList entries;
        QString line;
        QStringList lines;
        int caretX;
    } cases[] = {
        {"template without a line-break mark", QString(), QStringLiteral("="), true,
         {QStringLiteral("if=if block=if | then/nend if")}, QStringLiteral("  if"),
         {QStringLiteral("  if  then/nend if")}, 5},
        {"identifier without a separator", QStringLiteral("/n"), QString(), false,
         {QStringLiteral("select")}, QStringLiteral("se"), {QStringLiteral("select")}, 6},
        {"identifier holding the usual separator", QStringLiteral("/n"), QString(), false,
         {QStringLiteral("a=b")}, QStringLiteral("a"), {QStringLiteral("a=b")}, 3},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TCompletionHost host;
        TVxCompletion &completion = host.Completion();
        completion.CRLF = c.crlf;
        completion.Separator = c.separator;
        (c.templates ? completion.Templates : completion.Identifiers) = c.entries;
        host.Editor.Lines().SetText(c.line);
        host.Editor.MoveCaret(int(c.line.size()), 0);
        host.Editor.Command(c.templates ? edcCompleteTemplate : edcCompleteIdentifier);
        // A template whose name matches exactly goes in without a list, so Return is sent only
        // when a list is open; otherwise it would act on the text itself.
        if (completion.Visible()) {
            EXPECT_EQ(completion.ItemPart(0, 0), c.entries[0]);
            host.Key(VK_RETURN);
        }
        EXPECT_EQ(host.Editor.Lines().List(), c.lines);
        EXPECT_EQ(host.Editor.CaretX(), c.caretX);
    }
}

TEST(VxCompletion, AutomaticDropDownOnlyWhenEnabled)
{
    TCompletionHost host;
    host.Completion().Identifiers = {QStringLiteral("select=SELECT")};
    host.Editor.Lines().SetText(QString());
    host.Type(QStringLiteral("se"));
    // Completion is not enabled yet, so typing starts no delay.
    EXPECT_FALSE(host.Completion().Timer().isActive());
    host.Completion().Enabled = true;
    host.Type(QStringLiteral("l"));
    EXPECT_TRUE(host.Completion().Timer().isActive());
    EXPECT_EQ(host.Completion().Interval(), 800u);
    host.Key(VK_LEFT);
    EXPECT_FALSE(host.Completion().Timer().isActive()) << "a key-down stops the delay";
    // The caret goes back to the end of "sel" after the Left key. The tick is then called
    // directly, which spares the test the 800 ms wait.
    host.Editor.MoveCaret(3, 0);
    host.Completion().TimerTick();
    EXPECT_TRUE(host.Completion().Visible());
}

// A read-only editor's text never changes through completion: its keys start no delay, and a
// list shown before it turned read-only applies nothing.
TEST(VxCompletion, ReadOnlyEditorKeepsItsText)
{
    // The two passes differ in when the editor becomes read-only: before any key, or with the list
    // already open. Both end with Return, which must neither apply the entry nor break the line.
    for (const bool listShownFirst : {false, true}) {
        SCOPED_TRACE(listShownFirst);
        TCompletionHost host;
        host.Completion().Enabled = true;
        host.Completion().Identifiers = {QStringLiteral("select=SELECT")};
        host.Editor.Lines().SetText(QStringLiteral("se"));
        host.Editor.MoveCaret(2, 0);
        if (listShownFirst) {
            host.Editor.Command(edcCompleteIdentifier);
            ASSERT_TRUE(host.Completion().Visible());
            host.Editor.SetReadOnly(true);
        } else {
            host.Editor.SetReadOnly(true);
            host.Key(VK_BACK);
            // Character 8 is the backspace character that follows the key-down, so both halves of
            // the keystroke are tried.
            host.Type(QString(QChar(8)));
            EXPECT_FALSE(host.Completion().Timer().isActive());
            // Even a tick that arrives without a running delay must leave the text alone.
            host.Completion().TimerTick();
        }
        host.Key(VK_RETURN);
        EXPECT_EQ(host.Editor.Lines()[0], u"se");
        EXPECT_EQ(host.Editor.CaretX(), 2);
    }
}

TEST(VxCompletion, ApplyingInAnUnknownModeFailsAndLeavesTheText)
{
    TCompletionHost host;
    host.Completion().Identifiers = {QStringLiteral("select")};
    host.Completion().Templates = {QStringLiteral("select")};
    host.Editor.Lines().SetText(QStringLiteral("se"));
    host.Editor.MoveCaret(2, 0);
    // The value 2 is cast in to stand for a mode completion does not know. Both lists hold an
    // entry that fits "se", so the unchanged text cannot be put down to a missing match.
    host.Completion().DropDown(static_cast<TCompletionList>(2), true);
    ASSERT_TRUE(host.Completion().Visible());
    // A try block is used because the message is checked as well as the type; reaching the line
    // after CloseUp counts as a failure.
    try {
        host.Completion().CloseUp(true);
        ADD_FAILURE() << "no error";
    } catch (const EVxEditorError &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Invalid VxEditor Completion Mode"));
    }
    EXPECT_EQ(host.Editor.Lines().List(), QStringList({"se"}));
}

TEST(VxCompletion, EditorIsAskedByItsHookThenItsEventAndOnlyWithTheFocus)
{
    TCompletionHost host;
    QStringList asked;
    TVxCompletion &c = host.Completion();
    c.CompletionIdentifierHook = [&](bool &) { asked << "identifier hook"; };
    c.OnCompletionIdentifier = [&](bool &) { asked << "identifier event"; };
    c.CompletionTemplateHook = [&](bool &) { asked << "template hook"; };
    // This is the only handler that sets the flag. The same variable is passed to both calls, so
    // it must still be false after the identifier pair and true after the template pair.
    c.OnCompletionTemplate = [&](bool &cancel) {
        asked << "template event";
        cancel = true;
    };
    bool cancel = false;
    c.DoCompletionIdentifier(cancel);
    EXPECT_FALSE(cancel);
    c.DoCompletionTemplate(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_EQ(asked, QStringList({"identifier hook", "identifier event", "template hook", "template event"}));

    // A cancelled template completion shows nothing.
    c.Templates = {QStringLiteral("sel=select=select |")};
    host.Editor.Lines().SetText(QStringLiteral("s"));
    host.Editor.MoveCaret(1, 0);
    host.Editor.Command(edcCompleteTemplate);
    EXPECT_FALSE(c.Visible());
    EXPECT_EQ(host.Editor.Lines().List(), QStringList({"s"}));

    // Without the focus nobody is asked and the answer is cancel.
    TVxTestView unfocused(host.Editor);
    host.Editor.SetView(&unfocused);
    asked.clear();
    // Reset to false so that the true found afterwards can only come from the call itself.
    cancel = false;
    c.DoCompletionIdentifier(cancel);
    EXPECT_TRUE(cancel);
    EXPECT_TRUE(asked.isEmpty());
}

TEST(VxCompletion, AnEditThatRaisesStillUnlocksTheEditorAndClosesTheUndoGroup)
{
    TCompletionHost host;
    host.Completion().Identifiers = {QStringLiteral("select")};
    host.Editor.Lines().SetText(QStringLiteral("se"));
    host.Editor.MoveCaret(2, 0);
    host.Completion().DropDown(TCompletionList::cmIdentifiers, true);
    ASSERT_TRUE(host.Completion().Visible());
    // Set only after the list is open, so the failure falls on the edit made by CloseUp and not on
    // the drop-down.
    host.View.FailNextInvalidate = true;
    EXPECT_THROW(host.Completion().CloseUp(true), EVxEditorError);
    // Both counters must be back at zero although the exception left the edit halfway; a leftover
    // count would keep the editor locked or the undo group open for later edits.
    EXPECT_EQ(host.Editor.UpdateLock(), 0);
    EXPECT_EQ(host.Editor.Compound(), 0);
    // Typing goes on with the editor unlocked.
    host.Type(QStringLiteral("x"));
    EXPECT_EQ(host.Editor.UpdateLock(), 0);
}
