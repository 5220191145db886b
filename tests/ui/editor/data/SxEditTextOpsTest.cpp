/*
 * Runs editing commands on a host editor and checks the text, the caret, the undo list and the
 * clipboard afterwards. Most checks are tables of cases: a case loads a text, empties the undo
 * list, sets options, caret and selection, performs its edit, and then walks back through undo and
 * forward through redo. Texts are compared with LF line breaks, whatever breaks the editor keeps.
 * The clipboard is reached through a global pointer, so a test that copies or pastes installs an
 * in-memory one first and unsets it before that object dies. A long random test at the end of the
 * trimming part applies the same undo rules to generated edits.
 */
#include "ui/editor/data/SxEdit.h"

#include "platform/UScopeGuard.h"
#include "tests/support/QStringPrinter.h"
#include "tests/ui/editor/data/SxEditTestHost.h"
#include "tests/ui/editor/data/SxEditTestSearch.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <random>
#include <string_view>

using namespace tolvane;
using tolvane::test::TSxEditTestHost;
using namespace std::string_view_literals;

namespace {

// The text with LF line breaks.
QString Plain(const TCustomSxEdit &edit)
{
    // Only CR LF pairs are turned into LF. A CR standing alone stays in the result and makes a
    // comparison with a table text fail, which is wanted: it would be a character of the text, not
    // a line break.
    return edit.Text().replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Keeps the clipboard's formats in memory, so that tests neither read nor disturb the one of the
// system and can look at the raw bytes a copy wrote.
class TFakeClipboard : public ISxClipboard
{
public:
    QStringList Formats() const override
    {
        QStringList formats;
        for (const auto &[format, data] : FData)
            formats << format;
        // The names come in the map's sorted order, not in the order in which SetData received
        // them.
        return formats;
    }
    QByteArray Data(const QString &format) const override
    {
        // The lookup uses find because the method is const and must not add an entry. An absent
        // format gives an empty array, the same as a format stored without bytes; Formats() tells
        // the two apart.
        const auto it = FData.find(format);
        return it == FData.end() ? QByteArray() : it->second;
    }
    void SetData(const TSxClipboardFormats &formats) override
    {
        // A new copy replaces the old one whole. Without this, a plain text set after a block
        // copied as lines would still carry the old block type and be pasted as lines; the line
        // mode paste test sets both kinds in turn on one clipboard.
        FData.clear();
        for (const auto &[format, data] : formats)
            FData[format] = data;
    }

private:
    std::map<QString, QByteArray> FData;
};

// GoogleTest builds a new fixture object for each test, so the clipboard starts empty. It is a
// member and so outlives TearDown, which unsets the global pointer while the object still exists.
class TClipboardFixture : public ::testing::Test
{
protected:
    void SetUp() override { SetSxClipboard(&Clipboard); }
    void TearDown() override { SetSxClipboard(nullptr); }
    TFakeClipboard Clipboard;
};

// One command run from a prepared state. Positions are {character, line}, both counted from 1, and
// the caret stands before the character it names: {3, 1} in "abcd" lies between b and c, so a
// typed x gives "abxcd" and the caret {4, 1}.
struct TEditCase
{
    const char *Name;
    const char *Text; // LF line breaks
    // May lie past the line end. In "abcdefgh" the line ends at position 9, so a caret at 12 has
    // three columns of blanks between the text and itself.
    TBufferCoord Caret;
    TBufferCoord SelFrom; // no selection when equal to SelTo
    TBufferCoord SelTo;
    // Added to the options the editor starts with; 0 adds nothing.
    TSxEditorOptions Add;
    // Taken away after Add is applied, so an option named in both ends up off.
    TSxEditorOptions Remove;
    TSxEditorCommand Command;
    // Handed to the command as it is; the rows whose command takes no character hold 0.
    char16_t Char;
    const char *Expected;
    // With tab stops at columns 1, 9 and 17, a backspace at 12 in a line of blanks goes to 9. With
    // the smart variant the line above decides: below an indent of four blanks, a caret at 9 goes
    // to 5.
    TBufferCoord ExpectedCaret;
    // Counts the recorded items, not the undo steps. A character typed past the line end records a
    // pad and an insertion, so 2, though one undo takes both away. 0 also demands that no change
    // is reported.
    int UndoItems; // -1: not checked
};

// Turns an enumerator into its bit mask, the form in which Add and Remove hold options, so that
// masks can be joined with |.
constexpr TSxEditorOptions opt(TSxEditorOption o)
{
    return EditorOption(o);
}

// Columns count as displayed. A caret at 12 on an empty line has 11 columns before it: with tabs
// allowed the pad is one tab for 8 and three blanks, so x is the fifth character and the caret
// goes to 6. In the smart tab rows the word above sets the target: "def" after "abc " starts in
// column 5, which takes four blanks, but after a glyph two columns wide and a blank it starts in
// column 4, which takes three.
const TEditCase EditCases[] = {
    {"TypeInside", "abcd", {3, 1}, {}, {}, 0, 0, ecChar, u'x', "abxcd", {4, 1}, 1},
    {"TypePastLineEndPadsAndRecordsThePad", "abcdefgh", {12, 1}, {}, {}, 0, 0, ecChar, u'x',
     "abcdefgh   x", {13, 1}, 2},
    {"TypePastEndOfEmptyLinePadsWithTabs", "", {12, 1}, {}, {}, 0, opt(eoTabsToSpaces), ecChar,
     u'x', "\t   x", {6, 1}, 2},
    {"TypeOverSelection", "hello world", {6, 1}, {1, 1}, {6, 1}, 0, 0, ecChar, u'J',
     "J world", {2, 1}, 2},
    {"ControlCharacterTypesNothing", "ab", {2, 1}, {}, {}, 0, 0, ecChar, u'\x07', "ab", {2, 1},
     0},
    {"BackspaceJoinsLines", "ab\ncd", {1, 2}, {}, {}, 0, 0, ecDeleteLastChar, 0, "abcd",
     {3, 1}, 1},
    {"BackspaceSmartTabDeleteGoesBackToIndentAbove", "    x\n        y", {9, 2}, {}, {}, 0, 0,
     ecDeleteLastChar, 0, "    x\n    y", {5, 2}, 1},
    {"BackspaceWithoutSmartTabDeleteGoesToPreviousTabStop", "x\n           y", {12, 2}, {},
     {}, 0, opt(eoSmartTabDelete), ecDeleteLastChar, 0, "x\n        y", {9, 2}, 1},
    {"BackspaceOnSelection", "abcdef", {5, 1}, {2, 1}, {5, 1}, 0, 0, ecDeleteLastChar, 0, "aef",
     {2, 1}, 1},
    {"DeleteJoinsNextLine", "ab\ncd", {3, 1}, {}, {}, 0, 0, ecDeleteChar, 0, "abcd", {3, 1}, 1},
    {"DeleteOnLastLinePastEndDoesNothing", "ab", {3, 1}, {}, {}, 0, 0, ecDeleteChar, 0, "ab",
     {3, 1}, 0},
    {"DeleteWordFromLastCharacterOfWord", "foo   bar", {3, 1}, {}, {}, 0, 0, ecDeleteWord, 0,
     "fobar", {3, 1}, 1},
    {"DeleteWordWhereTheUserMayNotSelect", "foo   bar", {3, 1}, {}, {}, opt(eoNoSelection), 0,
     ecDeleteWord, 0, "fobar", {3, 1}, 1},
    {"DeleteWordPastTheEndOfTheLastLineDoesNothing", "ab", {6, 1}, {}, {}, 0, 0, ecDeleteWord,
     0, "ab", {6, 1}, 0},
    {"DeleteWordAtTheEndOfTheLastLineDoesNothing", "ab", {3, 1}, {}, {}, 0, 0, ecDeleteWord, 0,
     "ab", {3, 1}, 0},
    {"DeleteWordPastALineEndJoinsTheNextLineAtTheCaret", "ab\n  cd", {5, 1}, {}, {}, 0, 0,
     ecDeleteWord, 0, "ab  cd", {5, 1}, 2},
    {"DeleteEol", "abc def", {3, 1}, {}, {}, 0, 0, ecDeleteEOL, 0, "ab", {3, 1}, 1},
    {"DeleteEolPastTheLineEndDoesNothing", "ab\ncd", {6, 1}, {}, {}, 0, 0, ecDeleteEOL, 0,
     "ab\ncd", {6, 1}, 0},
    {"DeleteBol", "abc def", {5, 1}, {}, {}, 0, 0, ecDeleteBOL, 0, "def", {1, 1}, 1},
    {"DeleteLine", "a\nb\nc", {1, 2}, {}, {}, 0, 0, ecDeleteLine, 0, "a\nc", {1, 2}, 1},
    {"DeleteLastLineEmptiesIt", "a\nb", {2, 2}, {}, {}, 0, 0, ecDeleteLine, 0, "a\n", {1, 2},
     1},
    {"LineBreakIndentsWithSpacesCountingTabs", "\tab", {3, 1}, {}, {}, 0, 0, ecLineBreak, 0,
     "\ta\n        b", {9, 2}, 2},
    {"LineBreakAtLineStart", "ab", {1, 1}, {}, {}, 0, 0, ecLineBreak, 0, "\nab", {1, 2}, 1},
    {"InsertLineKeepsCaret", "abcd", {3, 1}, {}, {}, 0, 0, ecInsertLine, 0, "ab\ncd", {3, 1},
     1},
    {"TabToSpacesToNextStop", "ab", {3, 1}, {}, {}, 0, 0, ecTab, 0, "ab      ", {9, 1}, 1},
    {"TabAsTabCharacter", "ab", {1, 1}, {}, {}, 0, opt(eoTabsToSpaces), ecTab, 0, "\tab",
     {2, 1}, 1},
    {"SmartTabReachesWordAbove", "abc def\nx", {1, 2}, {}, {}, 0, 0, ecTab, 0,
     "abc def\n    x", {5, 2}, 1},
    {"SmartTabReachesWordAboveAfterAWideGlyph", "\u4e2d def\nx", {1, 2}, {}, {}, 0, 0, ecTab, 0,
     "\u4e2d def\n   x", {4, 2}, 1},
    {"ShiftTabBackToTabStop", "          ab", {11, 1}, {}, {}, 0, 0, ecShiftTab, 0,
     "        ab", {9, 1}, 1},
    {"BlockIndent", "a\nb\nc", {2, 2}, {1, 1}, {2, 2}, 0, 0, ecBlockIndent, 0,
     "        a\n        b\nc", {10, 2}, -1},
    {"BlockUnindent", "        a\n  b", {2, 2}, {1, 1}, {2, 2}, 0, 0, ecBlockUnindent, 0,
     "a\nb", {1, 2}, 1},
    {"TitleCaseKeepsCaret", "hello world", {2, 1}, {}, {}, 0, 0, ecTitleCase, 0,
     "Hello world", {2, 1}, -1},
    {"UpperCaseBlock", "hello world", {6, 1}, {1, 1}, {6, 1}, 0, 0, ecUpperCaseBlock, 0,
     "HELLO world", {6, 1}, -1},
    {"ToggleCaseBlock", "aBc", {4, 1}, {1, 1}, {4, 1}, 0, 0, ecToggleCaseBlock, 0, "AbC",
     {4, 1}, -1},
};

// GoogleTest finds this function by its name and argument type and prints the case's name with a
// failure; without it the struct would appear as raw bytes.
void PrintTo(const TEditCase &c, std::ostream *os)
{
    *os << c.Name;
}

// Carries nothing but the parameter type. Both tests written for it run through the whole table,
// so a new row is checked for its result and for its undo and redo.
class SxEditTextOps : public ::testing::TestWithParam<TEditCase>
{
};

// Brings an editor to the state a case starts from. Both tests of the table call it, so they run
// the command under the same conditions.
void Prepare(TCustomSxEdit &edit, const TEditCase &c)
{
    edit.SetOptions((edit.Options() | c.Add) & ~c.Remove);
    edit.SetText(QString::fromUtf8(c.Text));
    // Emptied after the text is loaded, so that the item count covers the command alone and
    // undoing everything cannot go back behind the case's text.
    edit.UndoList().ClearList();
    {
        // Placing the caret in the virtual space needs the option for a moment.
        const TSxEditorOptions options = edit.Options();
        edit.SetOptions(options | EditorOption(eoScrollPastEol));
        edit.SetCaretXY(c.Caret);
        // Rows without a selection leave both ends at {}, which compare equal, and no block is set
        // for them.
        if (!(c.SelFrom == c.SelTo)) {
            edit.SetBlockBegin(c.SelFrom);
            edit.SetBlockEnd(c.SelTo);
        }
        // The command has to run under the options of the case itself. The caret may by now stand
        // past the line end although the case does not have the option that was lent for placing
        // it there.
        edit.SetOptions(options);
    }
}

} // namespace

TEST_P(SxEditTextOps, CommandChangesTextCaretAndUndoList)
{
    const TEditCase &c = GetParam();
    TSxEditTestHost edit;
    Prepare(edit, c);
    int changes = 0;
    // Hooked up after Prepare, so that loading the text and setting the caret are not counted,
    // just what the command reports.
    edit.OnChange = [&](TCustomSxEdit &) { ++changes; };
    edit.CommandProcessor(c.Command, QChar(c.Char), nullptr);
    EXPECT_EQ(Plain(edit), QString::fromUtf8(c.Expected));
    EXPECT_EQ(edit.CaretXY(), c.ExpectedCaret);
    if (c.UndoItems >= 0) {
        EXPECT_EQ(edit.UndoList().ItemCount(), c.UndoItems);
    }
    if (c.UndoItems == 0) {
        EXPECT_EQ(changes, 0) << "a command that records nothing changes nothing";
    }
}

// Checks the way back and forth for the same rows. The expected text of the table is not used
// here: the redone text is compared with what the command itself produced.
TEST_P(SxEditTextOps, UndoOfAllRestoresAndRedoOfAllReapplies)
{
    const TEditCase &c = GetParam();
    TSxEditTestHost edit;
    Prepare(edit, c);
    edit.CommandProcessor(c.Command, QChar(c.Char), nullptr);
    const QString edited = Plain(edit);
    // The limit of 20 steps ends the loop even if CanUndo never turned false; a test that hangs
    // would tell less than one that fails.
    for (int i = 0; i < 20 && edit.CanUndo(); ++i)
        edit.Undo();
    EXPECT_EQ(Plain(edit), QString::fromUtf8(c.Text).replace(u'\r', QString()));
    for (int i = 0; i < 20 && edit.CanRedo(); ++i)
        edit.Redo();
    EXPECT_EQ(Plain(edit), edited);
}

// Backspace leaves "a \t", which trimming stores as "a": the caret stays at the display
// column it had after the tab.
TEST(SxEditTextOpsBackspace, KeepsTheCaretsColumnWhenTrimmingTakesATab)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("a \tb"));
    edit.SetOptions(edit.Options() | EditorOption(eoTrimTrailingSpaces));
    edit.SetCaretXY(BufferCoord(5, 1));
    edit.CommandProcessor(ecDeleteLastChar, QChar(), nullptr);
    EXPECT_EQ(Plain(edit), QStringLiteral("a"));
    // The tab in column 3 reached to column 8, so the caret after it was in column 9. The stored
    // line is now just "a", one column wide, and character position 9 lies in the virtual space at
    // display column 9, so both values agree.
    EXPECT_EQ(edit.CaretXY(), BufferCoord(9, 1));
    EXPECT_EQ(edit.DisplayX(), 9);
}

// Backspace paints the transient parts once before and once after, however often it moves the
// caret: deleting a selection, joining two lines, trimming after a tab (two caret moves).
TEST(SxEditTextOpsBackspace, PaintsTheTransientPartsOnceAroundIt)
{
    struct TCase
    {
        const char *Name;
        // Equal to Caret where nothing is selected; the backspace then works on the character or
        // line break before the caret.
        TBufferCoord Begin;
        TBufferCoord Caret;
    };
    const TCase cases[] = {
        {"selection", {2, 1}, {2, 2}},
        {"line join", {1, 2}, {1, 2}},
        {"trim after a tab", {5, 1}, {5, 1}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Name);
        TSxEditTestHost edit;
        edit.SetText(QStringLiteral("a \tb\r\ncd"));
        edit.SetOptions(edit.Options() | EditorOption(eoTrimTrailingSpaces));
        edit.SetCaretAndSelection(c.Caret, c.Begin, c.Caret);
        // Setting the text, the options and the selection may have painted as well; the list must
        // hold what the one command adds.
        edit.Transients.clear();
        edit.CommandProcessor(ecDeleteLastChar, QChar(), nullptr);
        // Proves that the case did something. A backspace that left the caret alone could pass the
        // paint check without touching what it is about; the line join, for one, must leave {1, 2}
        // for the end of the line above.
        EXPECT_NE(edit.CaretXY(), c.Caret);
        EXPECT_EQ(edit.Transients, QList<TTransientType>({ttBefore, ttAfter}));
    }
}

// The names become part of the test names, so they must differ within the table and consist of
// letters, digits and underscores, as GoogleTest demands.
INSTANTIATE_TEST_SUITE_P(Cases, SxEditTextOps, ::testing::ValuesIn(EditCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// The same typing that records two items in the table above, a pad of three blanks and the x, must
// go in one call of Undo. The list is not cleared after SetText here, so the last check also fails
// if loading the text leaves something to undo.
TEST(SxEditTextOpsUndo, OnePadAndItsCharacterUndoInOneStep)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abcdefgh"));
    edit.SetOptions(edit.Options() | EditorOption(eoScrollPastEol));
    edit.SetCaretXY(BufferCoord(12, 1));
    edit.CommandProcessor(ecChar, u'x', nullptr);
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abcdefgh"));
    EXPECT_FALSE(edit.CanUndo());
}

// Grouping like changes takes in a step whole: a character typed past the line end goes with its
// pad, also when a like change after it is undone first.
TEST(SxEditTextOpsUndo, GroupUndoTakesAPaddedCharacterWithItsPad)
{
    // The first round types x at position 5 of "ab" and gives "ab  x"; the second adds y and gives
    // "ab  xy". In both, one undo must reach "ab" with nothing left, and one redo must bring back
    // the whole text.
    for (const bool another : {false, true}) {
        SCOPED_TRACE(another ? "pad, character and another one" : "pad and character");
        TSxEditTestHost edit;
        edit.SetText(QStringLiteral("ab"));
        edit.SetOptions(edit.Options() | EditorOption(eoScrollPastEol) |
                        EditorOption(eoGroupUndo));
        edit.SetCaretXY(BufferCoord(5, 1));
        edit.CommandProcessor(ecChar, u'x', nullptr);
        if (another)
            edit.CommandProcessor(ecChar, u'y', nullptr);
        const QString typed = Plain(edit);
        edit.Undo();
        EXPECT_EQ(Plain(edit), QStringLiteral("ab"));
        EXPECT_FALSE(edit.CanUndo());
        edit.Redo();
        EXPECT_EQ(Plain(edit), typed);
        EXPECT_FALSE(edit.CanRedo());
    }
}

TEST(SxEditTextOpsUndo, GroupUndoTakesLikeChangesTogetherUntilTheCaretMoves)
{
    struct
    {
        bool Group;
        bool MoveBetween;
        // What is left of "abcde" after a single undo. Grouped, all five characters go; ungrouped,
        // just the e goes and "abcd" stays; with a caret move after "ab", the group "cde" goes and
        // "ab" stays.
        const char *AfterOneUndo;
    } const cases[] = {
        {true, false, ""},
        {false, false, "abcd"},
        {true, true, "ab"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.AfterOneUndo);
        TSxEditTestHost edit;
        // Taken out first, because the editor's own options may contain it and the ungrouped row
        // has to run without it.
        TSxEditorOptions options = edit.Options() & ~EditorOption(eoGroupUndo);
        if (c.Group)
            options |= EditorOption(eoGroupUndo);
        edit.SetOptions(options);
        // A range loop over a string literal also visits its closing zero, which the test on ch
        // keeps from being typed.
        for (const char16_t ch : u"ab") {
            if (ch)
                edit.CommandProcessor(ecChar, QChar(ch), nullptr);
        }
        if (c.MoveBetween) {
            // Left and then right brings the caret back to where it was. So it is the moving that
            // must end the group, not a different position at the next character.
            edit.CommandProcessor(ecLeft, QChar(), nullptr);
            edit.CommandProcessor(ecRight, QChar(), nullptr);
        }
        for (const char16_t ch : u"cde") {
            if (ch)
                edit.CommandProcessor(ecChar, QChar(ch), nullptr);
        }
        edit.Undo();
        EXPECT_EQ(Plain(edit), QString::fromUtf8(c.AfterOneUndo));
    }
}

// Edits whose undo must give back the text exactly, blanks included, and whose redo must give
// back the edited text: each case is a rule that a sequence of edits once broke.
struct TRoundTripCase
{
    const char *Name;
    // A view with its own length, made with the sv suffix, so that a zero character does not end
    // it: u"a\0b"sv has three characters, where a plain pointer would show one.
    std::u16string_view Text; // LF line breaks; may hold a zero character
    // Code rather than a command, because the cases need several steps, their own options or a
    // change of mode after the edit.
    std::function<void(TSxEditTestHost &)> Edit;
};

// Sets the mode before the two ends. The ends may come in either order and may lie past a line's
// end; several cases select upwards, such as from {5, 2} to {8, 1}.
void Select(TSxEditTestHost &edit, TSxSelectionMode mode, TBufferCoord from, TBufferCoord to)
{
    edit.SetSelectionMode(mode);
    edit.SetBlockBegin(from);
    edit.SetBlockEnd(to);
}

// Drags the selection within the editor and drops it at a text position.
void DropAt(TSxEditTestHost &edit, TBufferCoord at, TShiftState shift)
{
    // A drop is given in pixels, so the text position goes through the display position first. The
    // point is moved one pixel right and down from the computed one.
    const QPoint pixel = edit.RowColumnToPixels(edit.BufferToDisplayPos(at));
    // The editor is both source and target, so the text being dropped is its own selection. The
    // cases that copy instead of moving pass ssCtrl as the shift state.
    edit.DragDrop(&edit, pixel.x() + 1, pixel.y() + 1, shift);
}

// Puts a text on the clipboard as copied from a selection in a mode.
void CopyAs(TFakeClipboard &clipboard, const QString &text, TSxSelectionMode mode)
{
    // The private format is one byte for the mode, the text in UTF-8 and a closing zero: "ab"
    // copied in mode 2 gives the four bytes 2, a, b, 0.
    QByteArray block(1, char(mode));
    block += text.toUtf8() + '\0';
    clipboard.SetData({{SxCfUnicodeText, text.toUtf8()},
                       {QStringLiteral("Highlight Editor Block Type"), block}});
}

// Pastes a text copied in a mode, over the selection when there is one.
void Paste(TSxEditTestHost &edit, const QString &text, TSxSelectionMode mode)
{
    TFakeClipboard clipboard;
    SetSxClipboard(&clipboard);
    // Declared after the clipboard and therefore destroyed before it, so the global pointer is
    // unset while the object still exists, on every way out of the function.
    TScopeExit unset([] { SetSxClipboard(nullptr); });
    CopyAs(clipboard, text, mode);
    edit.CommandProcessor(ecPaste, QChar(), nullptr);
}

// Pastes a text copied in a mode at a position.
void PasteAt(TSxEditTestHost &edit, TBufferCoord at, const QString &text, TSxSelectionMode mode)
{
    edit.SetCaretXY(at);
    Paste(edit, text, mode);
}

// The rows state no resulting text. They show that an edit can be taken back and repeated exactly,
// not that its result is the right one; a case about the result belongs in a table that has an
// expected text.
const TRoundTripCase RoundTripCases[] = {
    {"CharOverLineSelectionToTheLastLine", u"foo bar foo\nfoof"sv,
     [](TSxEditTestHost &edit) {
         // Runs upwards from the end of "foof" into the first line. In line mode the columns do
         // not matter: both lines are selected, the last one of the text included, which has no
         // line break after it.
         Select(edit, smLine, {5, 2}, {8, 1});
         edit.CommandProcessor(ecChar, u'a', nullptr);
     }},
    {"ComposedStringOverLineSelectionToTheLastLine", u"foo bar foo\nfoof"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smLine, {5, 2}, {8, 1});
         edit.ImeComposition(QStringLiteral("a"));
     }},
    {"ComposedStringOverLineSelectionInTheMiddle", u"one\ntwo\nthree\nfour"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smLine, {2, 2}, {3, 3});
         edit.ImeComposition(QStringLiteral("xy"));
     }},
    {"ComposedStringOverColumnSelection", u"abcdef\nab\nabcdef"sv,
     [](TSxEditTestHost &edit) {
         // The column covers characters 2 to 4 of three lines, but the middle line "ab" has just
         // one of them. Undo must not give it the blanks it never had.
         Select(edit, smColumn, {2, 1}, {5, 3});
         edit.ImeComposition(QStringLiteral("xy"));
     }},
    {"UpperCaseOfAZeroCharacter", u"a\0b"sv,
     [](TSxEditTestHost &edit) {
         // The caret stands right before the zero character. Code that took the text as ending at
         // a zero would lose the b behind it.
         edit.SetCaretXY({2, 1});
         edit.CommandProcessor(ecUpperCaseBlock, QChar(), nullptr);
     }},
    {"DeleteOfASelectionHoldingAZeroCharacter", u"a\0b\ncd"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {1, 1}, {2, 2});
         edit.CommandProcessor(ecDeleteChar, QChar(), nullptr);
     }},
    {"TypingWhereTheUserMayNotSelect", u"abc"sv,
     [](TSxEditTestHost &edit) {
         edit.SetOptions(edit.Options() | EditorOption(eoNoSelection));
         edit.SetCaretXY({4, 1});
         edit.CommandProcessor(ecChar, u'x', nullptr);
         edit.CommandProcessor(ecChar, u'y', nullptr);
         edit.CommandProcessor(ecUpperCase, QChar(), nullptr);
     }},
    {"DeleteLastWordFromVirtualSpaceInColumnMode", u"\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smColumn);
         edit.SetCaretXY({3, 2});
         edit.CommandProcessor(ecDeleteLastWord, QChar(), nullptr);
     }},
    {"SetSelTextOverLineSelection", u"one\ntwo\nthree"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smLine, {3, 1}, {2, 2});
         edit.SetSelText(QStringLiteral("x\ny"));
     }},
    {"SetSelTextKeepsTheActiveModeItRecords", u"one\ntwo\nthree"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {3, 1}, {2, 2});
         // Set after the selection is made in normal mode, so that the active mode and the one
         // given to Select differ when the text is replaced.
         edit.SetActiveSelectionMode(smLine);
         edit.SetSelText(QStringLiteral("x"));
     }},
    {"DropOfAColumnBlock", u"a  bc\nefg\n`i0\n\t"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smColumn, {3, 3}, {13, 4});
         DropAt(edit, {1, 1}, 0);
     }},
    {"CopyDropPastTheLineEnd", u"ab\ncdef"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {1, 2}, {3, 2});
         // "ab" ends at position 3, so the copied "cd" needs blanks before it to stand at 6, and
         // undo has to remove them with it.
         DropAt(edit, {6, 1}, ssCtrl);
     }},
    {"OverwritePastTheLineEnd", u"ab\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetInsertMode(false);
         edit.SetCaretXY({5, 1});
         edit.CommandProcessor(ecChar, u'x', nullptr);
         edit.SetCaretXY({1, 2});
         edit.CommandProcessor(ecChar, u'y', nullptr);
     }},
    {"ComposedStringPastTheLineEnd", u"ab"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({6, 1});
         edit.ImeComposition(QStringLiteral("xy"));
     }},
    {"TypingInLineModeWithoutScrollPastEol", u"\tb"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smLine);
         edit.SetOptions(edit.Options() & ~EditorOption(eoScrollPastEol));
         edit.ImeComposition(QStringLiteral("a"));
     }},
    {"LineBreakPastTheEndOfAnIndentedLine", u"  x"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({4, 1});
         edit.CommandProcessor(ecLineBreak, QChar(), nullptr);
     }},
    {"InsertLinePastTheEndOfAnIndentedLine", u"  x"sv,
     [](TSxEditTestHost &edit) {
         // The line "  x" ends at position 4, where the case above breaks it. This caret is one
         // further, in the virtual space.
         edit.SetCaretXY({5, 1});
         edit.CommandProcessor(ecInsertLine, QChar(), nullptr);
     }},
    {"LineBreakInAnIndentedLineThenAutoIndentOff", u"  ab"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({4, 1});
         edit.CommandProcessor(ecLineBreak, QChar(), nullptr);
         // Switched off between the edit and its undo. The redone line break must give the same
         // indent as before, so it cannot depend on the options in force at the time of the redo.
         edit.SetOptions(edit.Options() & ~EditorOption(eoAutoIndent));
     }},
    {"ColumnInsertBelowAnIndentedLastLine", u"\tx"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smColumn);
         edit.SetCaretXY({3, 1});
         // The block has two rows and the text one line, so the second row needs a new line below,
         // with room before it to reach the block's column.
         edit.SetSelText(QStringLiteral("ab\ncd"));
     }},
    {"DeleteCharPastTheLineEndJoinsTheNextLine", u"\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({5, 1});
         edit.CommandProcessor(ecDeleteChar, QChar(), nullptr);
     }},
    {"DeleteToTheLineEndFromPastIt", u"ab"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({6, 1});
         edit.CommandProcessor(ecDeleteEOL, QChar(), nullptr);
     }},
    {"DeleteWordFromPastTheEndOfTheLastLine", u" "sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({6, 1});
         edit.CommandProcessor(ecDeleteWord, QChar(), nullptr);
     }},
    {"DeleteWordFromPastTheLineEndJoinsTheNextLine", u"ab\ncd"sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({5, 1});
         edit.CommandProcessor(ecDeleteWord, QChar(), nullptr);
     }},
    {"TabPastTheLineEnd", u""sv,
     [](TSxEditTestHost &edit) {
         edit.SetCaretXY({5, 1});
         edit.CommandProcessor(ecTab, QChar(), nullptr);
     }},
    {"TabInColumnMode", u"ab"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smColumn);
         edit.SetCaretXY({2, 1});
         edit.CommandProcessor(ecTab, QChar(), nullptr);
     }},
    {"TabInLineMode", u"ab\ncd"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smLine);
         edit.SetCaretXY({2, 1});
         edit.CommandProcessor(ecTab, QChar(), nullptr);
     }},
    {"ColumnTypingIntoAnEmptyText", u""sv,
     [](TSxEditTestHost &edit) {
         // The text is empty, so the whole block lies in the virtual space and there is nothing to
         // delete before the character goes in.
         Select(edit, smColumn, {14, 1}, {16, 1});
         edit.CommandProcessor(ecChar, u'a', nullptr);
     }},
    {"LineSelectionReplacedThenNormalMode", u")"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smLine, {11, 1}, {21, 1});
         edit.CommandProcessor(ecChar, u'.', nullptr);
         // As with the indent option above, the mode is changed after the edit, and undo and redo
         // have to work by what was recorded instead.
         edit.SetSelectionMode(smNormal);
     }},
    {"LineSelectionReplacedInOverwriteMode", u"\n\n\n\n\n\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetInsertMode(false);
         Select(edit, smLine, {1, 4}, {1, 1});
         edit.ImeComposition(QStringLiteral("a"));
     }},
    {"ComposedStringOverASelectionWhereTheUserMayNotSelect", u"\t"sv,
     [](TSxEditTestHost &edit) {
         edit.SetOptions(edit.Options() & ~EditorOption(eoScrollPastEol));
         Select(edit, smNormal, {2, 1}, {1, 1});
         // Set after Select, so that the selection is made while it is still permitted.
         edit.SetOptions(edit.Options() | EditorOption(eoNoSelection));
         edit.ImeComposition(QStringLiteral("9"));
     }},
    {"BlockCaseChangeOfALineSelectionInOverwriteMode", u"\n\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetInsertMode(false);
         Select(edit, smLine, {1, 1}, {16, 1});
         edit.CommandProcessor(ecUpperCaseBlock, QChar(), nullptr);
     }},
    {"ReplaceWhereTheUserMayNotSelect", u"a b"sv,
     [](TSxEditTestHost &edit) {
         test::TSxEditTestSearch engine;
         edit.SetSearchEngine(&engine);
         edit.SetOptions(edit.Options() | EditorOption(eoNoSelection));
         edit.SearchReplace(QStringLiteral("b"), QStringLiteral("x"),
                            TSxSearchOptions(ssoReplace | ssoEntireScope));
         // The engine is local to this edit, but the editor lives on for the undo and redo that
         // follow, so it must let go of the engine before the function returns.
         edit.SetSearchEngine(nullptr);
     }},
    {"ColumnInsertWithAnEmptyRowBelowTheLastLine", u"x"sv,
     [](TSxEditTestHost &edit) {
         edit.SetSelectionMode(smColumn);
         edit.SetCaretXY({4, 1});
         // Ends in a line break, which makes a second, empty row below the last line of the text.
         edit.SetSelText(QStringLiteral("ab\n"));
     }},
    {"WordCaseChangeInLineMode", u"c\n\n"sv,
     [](TSxEditTestHost &edit) {
         edit.SetInsertMode(false);
         edit.SetSelectionMode(smLine);
         edit.CommandProcessor(ecLowerCase, QChar(), nullptr);
     }},
    {"TypingOverANormalSelectionLeftFromAColumnSelection", u"\n"sv,
     [](TSxEditTestHost &edit) {
         Select(edit, smColumn, {1, 2}, {22, 1});
         // Changes the mode while the ends of the column selection stay as they are, from {1, 2}
         // to {22, 1}, so the typed character meets a normal selection with ends that were set for
         // a column.
         edit.SetSelectionMode(smNormal);
         edit.CommandProcessor(ecChar, u'x', nullptr);
     }},
    {"PasteIntoAnEmptyTextPastTheLineEnd", u""sv,
     [](TSxEditTestHost &edit) { PasteAt(edit, {2, 1}, QStringLiteral("q\n r \n"), smNormal); }},
};

void PrintTo(const TRoundTripCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SxEditRoundTrip : public ::testing::TestWithParam<TRoundTripCase>
{
};

TEST_P(SxEditRoundTrip, UndoOfAllGivesTheTextBackExactlyAndRedoOfAllTheEdit)
{
    const TRoundTripCase &c = GetParam();
    TSxEditTestHost edit;
    // Converted by length and not up to a zero, so that the cases with a zero character reach the
    // editor whole.
    edit.SetText(QStringView(c.Text).toString());
    edit.UndoList().ClearList();
    // Read back from the editor, so that original and result have passed through the same
    // conversion.
    const QString original = Plain(edit);
    c.Edit(edit);
    const QString edited = Plain(edit);
    // An edit may consist of several commands and so of several steps; the text has to match after
    // the last of them, and the steps between are not compared.
    while (edit.CanUndo())
        edit.Undo();
    EXPECT_EQ(Plain(edit), original);
    while (edit.CanRedo())
        edit.Redo();
    EXPECT_EQ(Plain(edit), edited);
}

INSTANTIATE_TEST_SUITE_P(Cases, SxEditRoundTrip, ::testing::ValuesIn(RoundTripCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// With trailing blanks trimmed, an edit keeps the tabs inside the text, one undo gives back the
// text before it, blanks at the line end included, and one redo the edited text again.
struct TTrimmingCase
{
    const char *Name;
    // May hold blanks at a line end. Loading keeps them, and it is an edit that trims the line it
    // touches, so undo has to bring them back.
    const char *Text; // LF line breaks
    std::function<void(TSxEditTestHost &)> Edit;
    // The text as stored after trimming. "ab \t" with its a deleted becomes "b", not "b \t".
    const char *Edited;
};

void Command(TSxEditTestHost &edit, TBufferCoord caret, TSxEditorCommand command,
             QChar ch = QChar())
{
    edit.SetCaretXY(caret);
    edit.CommandProcessor(command, ch, nullptr);
}

const TTrimmingCase TrimmingCases[] = {
    {"WordCaseChangeAfterATab", "select a,\tB\nx",
     [](TSxEditTestHost &edit) { Command(edit, {11, 1}, ecLowerCase); }, "select a,\tb\nx"},
    {"BlockCaseChangeAfterATab", "select a,\tb",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {11, 1}, {12, 1});
         edit.CommandProcessor(ecUpperCaseBlock, QChar(), nullptr);
     },
     "select a,\tB"},
    {"TypingOverAWordAfterATab", "select a,\tB",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {11, 1}, {12, 1});
         edit.CommandProcessor(ecChar, u'c', nullptr);
     },
     "select a,\tc"},
    {"BackspaceLeavingATabAtTheEnd", "select a,\tB\nx",
     [](TSxEditTestHost &edit) { Command(edit, {12, 1}, ecDeleteLastChar); }, "select a,\nx"},
    {"BackspaceJoiningALineOfBlanks", "ab\n\t \ncd",
     [](TSxEditTestHost &edit) { Command(edit, {1, 2}, ecDeleteLastChar); }, "ab\ncd"},
    {"BackspaceInALineLoadedWithBlanksAtTheEnd", "ab \t",
     [](TSxEditTestHost &edit) { Command(edit, {2, 1}, ecDeleteLastChar); }, "b"},
    {"DeleteLeavingATabAtTheEnd", "a\tb",
     [](TSxEditTestHost &edit) { Command(edit, {3, 1}, ecDeleteChar); }, "a"},
    {"DeleteOfASelectionLeavingATabAtTheEnd", "a\tbc\nd",
     [](TSxEditTestHost &edit) {
         // Takes "bc", the break and the d, which leaves "a" and a tab. The tab is now at the line
         // end and is trimmed as well.
         Select(edit, smNormal, {3, 1}, {2, 2});
         edit.CommandProcessor(ecDeleteChar, QChar(), nullptr);
     },
     "a"},
    {"DeleteLastWordAfterATab", "a\tbc",
     [](TSxEditTestHost &edit) { Command(edit, {5, 1}, ecDeleteLastWord); }, "a"},
    {"DeleteToTheLineEndAfterATab", "a\t bc",
     [](TSxEditTestHost &edit) { Command(edit, {4, 1}, ecDeleteEOL); }, "a"},
    {"LineBreakAfterABlank", "  from t",
     [](TSxEditTestHost &edit) { Command(edit, {8, 1}, ecLineBreak); }, "  from\n  t"},
    {"LineBreakOverASelectionAfterATab", "a\tbc d",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {3, 1}, {5, 1});
         edit.CommandProcessor(ecLineBreak, QChar(), nullptr);
     },
     "a\n d"},
    {"TypingABlankAtTheEnd", "ab",
     [](TSxEditTestHost &edit) { Command(edit, {3, 1}, ecChar, u' '); }, "ab"},
    {"TypingInALineLoadedWithBlanksAtTheEnd", "ab\t",
     [](TSxEditTestHost &edit) { Command(edit, {1, 1}, ecChar, u'x'); }, "xab"},
    {"UnindentOfALineOfBlanks", "\t \t\nx",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {1, 1}, {2, 2});
         edit.CommandProcessor(ecBlockUnindent, QChar(), nullptr);
     },
     "\nx"},
    {"ColumnDeletionBeforeATab", "ab\tc\nde\tf",
     [](TSxEditTestHost &edit) {
         Select(edit, smColumn, {4, 1}, {5, 2});
         edit.CommandProcessor(ecDeleteChar, QChar(), nullptr);
     },
     "ab\nde"},
    {"ColumnPasteEndingInBlanksIntoAnEmptyText", "",
     [](TSxEditTestHost &edit) {
         PasteAt(edit, {1, 1}, QStringLiteral("q\n r \n"), smColumn);
     },
     "q\n r\n"},
    {"ColumnPasteOverBlanksAfterATab", "\tX\n\t ",
     [](TSxEditTestHost &edit) {
         // The three rows are "q", " r " and an empty one. The first goes before the tab and X,
         // where the tab is kept; the second goes before a tab and a blank that then end the line,
         // so " r" stays; the third adds an empty line.
         PasteAt(edit, {1, 1}, QStringLiteral("q\n r \n"), smColumn);
     },
     "q\tX\n r\n"},
    {"LinePasteOfBlanksWhereTheCaretStopsAtTheLineEnd", "ab\n",
     [](TSxEditTestHost &edit) {
         edit.SetOptions(edit.Options() & ~EditorOption(eoScrollPastEol));
         PasteAt(edit, {1, 2}, QStringLiteral("\t"), smLine);
     },
     "ab\n"},
    {"TabOnALineOfOneBlank", " ",
     [](TSxEditTestHost &edit) {
         edit.SetOptions(edit.Options() & ~EditorOption(eoTabsToSpaces));
         Command(edit, {1, 1}, ecTab);
     },
     ""},
    {"BlankTypedBeforeATab", "\t",
     [](TSxEditTestHost &edit) { Command(edit, {1, 1}, ecChar, u' '); }, ""},
    {"TypingOverAColumnSelectionTrimsTheLinesAboveTheText", "a  bc\na  bc\na  bc",
     [](TSxEditTestHost &edit) {
         // Removing "bc" leaves "a  " in three lines. The X goes in on the last one, where the two
         // blanks now lie inside the text and are kept, while the two lines above are trimmed to
         // "a".
         Select(edit, smColumn, {4, 1}, {6, 3});
         edit.CommandProcessor(ecChar, u'X', nullptr);
     },
     "a\na\na  X"},
    {"ColumnPasteOfTwoLinesOverThreeAfterATab", "a\tbc\na\tbc\na\tbc",
     [](TSxEditTestHost &edit) {
         // Three lines lose "bc" but two rows come in: P on the selection's last line after the
         // tab, Q on a new line below. Q gets two blanks, which matches the character position 3
         // of P and not its display column 9.
         Select(edit, smColumn, {3, 1}, {5, 3});
         Paste(edit, QStringLiteral("P\nQ"), smColumn);
     },
     "a\na\na\tP\n  Q"},
    {"ColumnPasteStartingWithABreakOverAColumnSelection", "a  bc\na  bc",
     [](TSxEditTestHost &edit) {
         // The first row is empty, so nothing holds the blanks of the selection's last line and
         // they are trimmed. Q comes on a new line at position 4, behind three blanks.
         Select(edit, smColumn, {4, 1}, {6, 2});
         Paste(edit, QStringLiteral("\nQ"), smColumn);
     },
     "a\na\n   Q"},
    {"PasteOverAWordAfterATab", "a\tbc",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {3, 1}, {5, 1});
         Paste(edit, QStringLiteral("x"), smNormal);
     },
     "a\tx"},
    {"CopyDropOfBlanksAtTheLineEnd", "ab  ",
     [](TSxEditTestHost &edit) {
         Select(edit, smNormal, {3, 1}, {5, 1});
         DropAt(edit, {5, 1}, ssCtrl);
     },
     "ab"},
    {"TypingAfterTextInsertedBehindATab", "\tab",
     [](TSxEditTestHost &edit) {
         edit.SetTabWidth(8);
         edit.SetCaretXY({4, 1});
         // The character typed next must come right behind the z, although a tab makes positions
         // and columns differ. The test undoes once, so this insertion and the Q have to form one
         // step.
         edit.SetSelText(QStringLiteral("xyz"));
         edit.CommandProcessor(ecChar, u'Q', nullptr);
     },
     "\tabxyzQ"},
};

void PrintTo(const TTrimmingCase &c, std::ostream *os)
{
    *os << c.Name;
}

class SxEditTrimming : public ::testing::TestWithParam<TTrimmingCase>
{
};

TEST_P(SxEditTrimming, EditKeepsTabsAndOneUndoAndRedoGiveTheTextsBackExactly)
{
    const TTrimmingCase &c = GetParam();
    TSxEditTestHost edit;
    // Set before the text is loaded, so the rows with blanks at a line end also show that loading
    // leaves them alone.
    edit.SetOptions(edit.Options() | EditorOption(eoTrimTrailingSpaces));
    edit.SetText(QString::fromUtf8(c.Text));
    edit.UndoList().ClearList();
    c.Edit(edit);
    const QString edited = QString::fromUtf8(c.Edited);
    EXPECT_EQ(Plain(edit), edited);
    // One undo, not a loop: the edit together with its trimming must form a single step.
    edit.Undo();
    EXPECT_EQ(Plain(edit), QString::fromUtf8(c.Text));
    edit.Redo();
    EXPECT_EQ(Plain(edit), edited);
    // A redo has to record the step anew for a later undo. Blanks trimmed by the redo would be
    // lost here if it did not note them.
    edit.Undo();
    EXPECT_EQ(Plain(edit), QString::fromUtf8(c.Text)) << "undo of the redone edit";
}

INSTANTIATE_TEST_SUITE_P(Cases, SxEditTrimming, ::testing::ValuesIn(TrimmingCases),
                         [](const auto &info) { return std::string(info.param.Name); });

// Makes breaks and tabs visible in a failure message. The text is taken by value because replace
// changes it in place.
QString Shown(QString text)
{
    return text.replace(u'\n', QStringLiteral("\\n")).replace(u'\t', QStringLiteral("\\t"));
}

// Random edits of texts with tabs and blanks, trailing blanks trimmed: every undo step gives a
// text the edits went through, in reverse order, undo of all the text before them and redo of
// all the edited one.
TEST(SxEditTrimming, RandomEditsUndoAndRedoToTheirTexts)
{
    TFakeClipboard clipboard;
    SetSxClipboard(&clipboard);
    // Comes after the clipboard, so it unsets the global pointer before the clipboard is
    // destroyed.
    TScopeExit unset([] { SetSxClipboard(nullptr); });
    const QString pieces[] = {QStringLiteral("ab"), QStringLiteral("\t"), QStringLiteral(" "),
                              QStringLiteral("X"), QStringLiteral("cd")};
    const QString copied[] = {QStringLiteral("p \t"), QStringLiteral("q\n r \n"),
                              QStringLiteral(" \tz\ny "), QStringLiteral("\t")};
    const TSxEditorCommand commands[] = {
        ecChar,           ecTab,         ecShiftTab,       ecDeleteLastChar, ecDeleteChar,
        ecDeleteWord,     ecDeleteLastWord, ecDeleteEOL,   ecDeleteBOL,      ecDeleteLine,
        ecLineBreak,      ecInsertLine,  ecUpperCase,      ecLowerCase,      ecUpperCaseBlock,
        ecToggleCaseBlock, ecBlockIndent, ecBlockUnindent, ecPaste,          ecCut,
        ecImeStr,         ecToggleMode};
    const char16_t typed[] = {u'a', u'B', u' ', u'\t'};
    const QString composed = QStringLiteral("i \t");
    for (unsigned seed = 1; seed <= 400; ++seed) {
        // A seed gives the same run each time with one standard library. Another library may turn
        // the same random numbers into other picks, because the standard does not fix how the
        // distribution does it.
        std::mt19937 random(seed);
        // Gives a number from 0 to count - 1. The count must be at least 1, because the
        // distribution's upper bound may not lie below its lower one.
        const auto pick = [&random](int count) {
            return std::uniform_int_distribution<int>(0, count - 1)(random);
        };
        QStringList lines;
        // Counts down to 0 inclusive, so a text has one to four lines; the inner loop gives a line
        // none to five pieces.
        for (int line = pick(4); line >= 0; --line) {
            QString text;
            for (int piece = pick(6); piece > 0; --piece)
                text += pieces[pick(5)];
            lines << text;
        }
        TSxEditTestHost edit;
        TSxEditorOptions options = edit.Options() | EditorOption(eoTrimTrailingSpaces);
        if (seed % 2 == 0)
            options &= ~EditorOption(eoTabsToSpaces);
        // Works in pairs of seeds, so that it does not coincide with the even and odd rule above:
        // 4 and 5 run without grouping, 6 and 7 keep the editor's setting, 8 and 9 run without it
        // again.
        if (seed / 2 % 2 == 0)
            options &= ~EditorOption(eoGroupUndo);
        if (seed % 3 == 0)
            options |= EditorOption(eoScrollPastEol);
        // Comes after the rule for multiples of three and wins over it: seed 15 is a multiple of
        // both and runs without the option.
        if (seed % 5 == 0)
            options &= ~EditorOption(eoScrollPastEol);
        if (seed % 7 == 0)
            options |= EditorOption(eoAutoIndent) | EditorOption(eoSmartTabs) |
                       EditorOption(eoSmartTabDelete);
        edit.SetOptions(options);
        edit.SetText(lines.join(u'\n'));
        edit.UndoList().ClearList();
        // The texts the edits go through, in order, starting with the loaded one. A step that
        // changes nothing adds no entry, so neighbours in the list differ, though a text may
        // return later on.
        QStringList passed{Plain(edit)};
        QStringList log;
        for (int step = 0; step < 8; ++step) {
            const int lineCount = std::max(1, edit.Lines().Count());
            const auto at = [&] {
                const int line = pick(lineCount) + 1;
                const int length = line <= edit.Lines().Count()
                                       ? int(edit.Lines().Get(line - 1).size())
                                       : 0;
                // A line of length 4 ends at position 5, and this picks from 1 to 7, so up to two
                // positions past the end are tried.
                return BufferCoord(pick(length + 3) + 1, line);
            };
            const TBufferCoord caret = at();
            edit.SetCaretXY(caret);
            QString detail;
            if (pick(3) == 0) {
                const TBufferCoord other = at();
                const TSxSelectionMode mode = TSxSelectionMode(pick(3));
                // The caret was placed first and is the selection's end. As the other end is
                // picked freely, selections run both up and down.
                Select(edit, mode, other, caret);
                detail = QStringLiteral(" selected in mode %1 from (%2,%3)")
                             .arg(mode)
                             .arg(other.Char)
                             .arg(other.Line);
            }
            const TSxEditorCommand command = commands[pick(int(std::size(commands)))];
            const QChar ch = command == ecChar ? QChar(typed[pick(4)]) : QChar();
            if (command == ecPaste) {
                const QString text = copied[pick(4)];
                const TSxSelectionMode mode = TSxSelectionMode(pick(3));
                CopyAs(clipboard, text, mode);
                detail += QStringLiteral(" pasting \"%1\" in mode %2").arg(Shown(text)).arg(mode);
            }
            // Written before the command runs, because the command may switch between insert and
            // overwrite, and the log has to show the mode in which it ran.
            log << QStringLiteral("%1 '%2' at (%3,%4)%5%6")
                       .arg(command)
                       .arg(ch)
                       .arg(caret.Char)
                       .arg(caret.Line)
                       .arg(detail, edit.InsertMode() ? QString() : QStringLiteral(" overwriting"));
            // The composed string is passed by an untyped pointer to its UTF-16 characters. It is
            // declared outside the loops, so the pointer stays valid throughout the call.
            edit.CommandProcessor(command, ch,
                                  command == ecImeStr ? (void *)composed.utf16() : nullptr);
            if (Plain(edit) != passed.last())
                passed << Plain(edit);
        }
        const QString edited = Plain(edit);
        QString fault;
        qsizetype reached = passed.size() - 1;
        while (fault.isEmpty() && edit.CanUndo()) {
            edit.Undo();
            // Searches backwards from the last match, that place included. With the texts A, B, C,
            // an undo that gives C again or jumps straight to A is accepted, but B after A is not.
            // Grouping may skip texts; the order may not turn round.
            reached = passed.lastIndexOf(Plain(edit), reached);
            // Ends the loop through its condition, so that the next search does not start from -1,
            // which would mean the end of the list.
            if (reached < 0)
                fault = QStringLiteral("an undo step gave \"%1\"").arg(Shown(Plain(edit)));
        }
        // Having met known texts on the way is not enough: the last step must reach the loaded
        // text.
        if (fault.isEmpty() && Plain(edit) != passed.first())
            fault = QStringLiteral("undo of all gave \"%1\"").arg(Shown(Plain(edit)));
        while (fault.isEmpty() && edit.CanRedo())
            edit.Redo();
        if (fault.isEmpty() && Plain(edit) != edited)
            fault = QStringLiteral("redo of all gave \"%1\"").arg(Shown(Plain(edit)));
        if (!fault.isEmpty()) {
            QStringList texts;
            for (const QString &text : passed)
                texts << Shown(text);
            // Lets the test go on with the next seed, and prints the seed, the edits and the
            // texts, so that a run can be followed by hand.
            ADD_FAILURE() << "seed " << seed << ": " << fault.toStdString()
                          << "\nedits: " << log.join(QStringLiteral("; ")).toStdString()
                          << "\ntexts: " << texts.join(QStringLiteral(" | ")).toStdString();
        }
    }
}

// Redo of a character typed in overwrite mode replaces the character its undo put back.
TEST(SxEditTextOpsUndo, RedoOfOverwriteReplacesTheRestoredCharacter)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abcd"));
    edit.SetInsertMode(false);
    edit.SetCaretXY(BufferCoord(2, 1));
    // X takes the place of b and Y that of c. An insertion on redo would give a longer text than
    // "aXYd".
    edit.CommandProcessor(ecChar, u'X', nullptr);
    edit.CommandProcessor(ecChar, u'Y', nullptr);
    ASSERT_EQ(Plain(edit), QStringLiteral("aXYd"));
    while (edit.CanUndo())
        edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abcd"));
    while (edit.CanRedo())
        edit.Redo();
    EXPECT_EQ(Plain(edit), QStringLiteral("aXYd"));
    // The redo must have noted the replaced characters again, or this second way back could not
    // restore b and c.
    while (edit.CanUndo())
        edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abcd"));
}

// A redo gives back one undo step, not also part of an older one whose items it resembles.
TEST(SxEditTextOpsUndo, RedoGivesBackExactlyOneUndoStep)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("lxyz abc"));
    // No caret is set, so the deletion starts at the beginning of the text and leaves "abc".
    edit.CommandProcessor(ecDeleteWord, QChar(), nullptr);
    edit.SetInsertMode(false);
    edit.ImeComposition(QStringLiteral("."));
    edit.Undo();
    const QString edited = Plain(edit);
    ASSERT_EQ(edited, QStringLiteral("abc"));
    edit.Undo();
    // Two steps have been undone by now, the composition and the deletion. One redo must stop
    // after the deletion, with the composition still waiting.
    edit.Redo();
    EXPECT_EQ(Plain(edit), edited);
}

// With trailing blanks trimmed and the caret kept inside the line, a blank or tab typed at the
// line end is not stored, but the caret stays where it took it: the next character comes after
// the blanks. One undo per character takes the text back to empty, redo gives it again.
TEST(SxEditTextOpsTrimming, BlanksAndTabsTypedAtTheLineEndKeepTheirPlaceWithoutPastEol)
{
    const struct
    {
        const char *name;
        TSxEditorOptions remove;
        const char16_t *keys; // a tab is the Tab key
        // A tab after text comes back as blanks: trimmed from "ab", it leaves the caret in column
        // 9, and the x brings a pad of six. In the last row the caret goes from 2 to 9, 10 and 17,
        // so 15 blanks stand before the b. On an empty line the pad may hold a tab again.
        const char16_t *expected;
    } cases[] = {
        {"Blanks", 0, u"  ab cd", u"  ab cd"},
        {"TabAsSpacesAfterText", 0, u"ab\tx", u"ab      x"},
        {"TabAfterText", EditorOption(eoTabsToSpaces), u"ab\tx", u"ab      x"},
        {"TabOnAnEmptyLine", EditorOption(eoTabsToSpaces), u"\tx", u"\tx"},
        {"TabAsSpacesOnAnEmptyLine", 0, u"\tx", u"        x"},
        {"TabsAndBlanks", EditorOption(eoTabsToSpaces), u"a\t \tb", u"a               b"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSxEditTestHost edit;
        edit.SetOptions((edit.Options() | EditorOption(eoTrimTrailingSpaces)) &
                        ~(EditorOption(eoScrollPastEol) | c.remove));
        edit.SetText(QString());
        // fromUtf16 without a length reads up to the closing zero, so a key list cannot hold a
        // zero character.
        for (const QChar key : QString::fromUtf16(c.keys)) {
            if (key == u'\t')
                edit.CommandProcessor(ecTab, QChar(), nullptr);
            else
                edit.CommandProcessor(ecChar, key, nullptr);
        }
        const QString expected = QString::fromUtf16(c.expected);
        EXPECT_EQ(Plain(edit), expected);
        while (edit.CanUndo())
            edit.Undo();
        EXPECT_EQ(Plain(edit), QString());
        while (edit.CanRedo())
            edit.Redo();
        EXPECT_EQ(Plain(edit), expected);
    }
}

// Tab on one whole selected line indents it and leaves it selected from its first character,
// whichever way it was selected, so that Tab again indents it again.
TEST(SxEditTextOpsTab, TabOnAWholeLineKeepsItSelectedFromItsStart)
{
    const struct
    {
        TBufferCoord from;
        TBufferCoord to;
    } selections[] = {{{1, 1}, {4, 1}}, {{4, 1}, {1, 1}}};
    for (const auto &selection : selections) {
        SCOPED_TRACE(testing::Message() << "from " << selection.from.Char);
        TSxEditTestHost edit;
        edit.SetOptions(edit.Options() | EditorOption(eoTabIndent));
        edit.SetText(QStringLiteral("abc\ndef"));
        // The caret goes to the selection's second end, so the first round selects the line
        // forwards and the second backwards.
        edit.SetCaretAndSelection(selection.to, selection.from, selection.to);
        edit.CommandProcessor(ecTab, QChar(), nullptr);
        EXPECT_EQ(Plain(edit), QStringLiteral("        abc\ndef"));
        EXPECT_EQ(edit.GetBlockBegin(), BufferCoord(1, 1));
        // Eight blanks and "abc" make 11 characters, so the selection ends at 12. It takes in the
        // new indent, which is why the next Tab finds a whole line selected again.
        EXPECT_EQ(edit.GetBlockEnd(), BufferCoord(12, 1));
        edit.CommandProcessor(ecTab, QChar(), nullptr);
        EXPECT_EQ(Plain(edit), QStringLiteral("                abc\ndef"));
        EXPECT_EQ(edit.GetSelText(), QStringLiteral("                abc"));
    }
}

TEST(SxEditTextOpsMarks, BackspaceAtLineStartMovesLaterBookmarksUp)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("1\n2\n3\n4\n5\n6\n7"));
    edit.SetBookMark(1, 1, 7);
    edit.SetBookMark(2, 1, 3);
    edit.SetCaretXY(BufferCoord(1, 5));
    edit.CommandProcessor(ecDeleteLastChar, QChar(), nullptr);
    int x = 0;
    int y = 0;
    ASSERT_TRUE(edit.GetBookMark(1, x, y));
    EXPECT_EQ(y, 6);
    ASSERT_TRUE(edit.GetBookMark(2, x, y));
    EXPECT_EQ(y, 3);
}

TEST(SxEditTextOpsBrackets, MatchesAcrossLinesAndNesting)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("f(a[1],\n (b)) <x"));
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(2, 1)), BufferCoord(5, 2));
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(5, 2)), BufferCoord(2, 1));
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(4, 1)), BufferCoord(6, 1));
    // The < has no partner, and the f in the next check is no bracket. Both give {0, 0}, which
    // cannot be a text position because characters and lines count from 1.
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(7, 2)), BufferCoord(0, 0));
    EXPECT_EQ(edit.GetMatchingBracketEx(BufferCoord(1, 1)), BufferCoord(0, 0));
    edit.SetCaretXY(BufferCoord(2, 2));
    edit.CommandProcessor(ecMatchBracket, QChar(), nullptr);
    EXPECT_EQ(edit.CaretXY(), BufferCoord(4, 2));
}

// ---- Clipboard --------------------------------------------------------------------------------

using SxEditClipboardOps = TClipboardFixture;

TEST_F(SxEditClipboardOps, CopyOfColumnSelectionWritesThePrivateBlock)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abcd\nefgh"));
    edit.SetSelectionMode(smColumn);
    edit.SetCaretXY(BufferCoord(4, 2));
    edit.SetBlockBegin(BufferCoord(2, 1));
    edit.SetBlockEnd(BufferCoord(4, 2));
    edit.CopyToClipboard();
    // With the line breaks of the system's programs.
    const QString text = QStringLiteral("bc\nfg");
    EXPECT_EQ(GetClipboardText(), text);
    const QByteArray block = Clipboard.Data(QStringLiteral("Highlight Editor Block Type"));
    // The mode byte for a column, followed by the text and a closing zero, the layout that CopyAs
    // builds for the pasting tests.
    QByteArray expected(1, 2);
    expected += "bc\nfg";
    expected += '\0';
    EXPECT_EQ(block, expected);
    // Two bytes more than the text has characters: the mode and the zero. For this text characters
    // and UTF-8 bytes are equal in number.
    EXPECT_EQ(block.size(), text.size() + 2);
}

TEST_F(SxEditClipboardOps, PrivateBlockIsCutToItsSizeForMultiByteText)
{
    TSxEditTestHost edit;
    edit.DoCopyToClipboard(QStringLiteral("\u00e9\u00e9"));
    const QByteArray block = Clipboard.Data(QStringLiteral("Highlight Editor Block Type"));
    // The size is the number of characters plus two, not the number of bytes. Two characters give
    // 4, so after the mode byte there is room for three of the four UTF-8 bytes of the text.
    ASSERT_EQ(block.size(), 4);
    EXPECT_EQ(block.at(0), 0);
    EXPECT_EQ(block.mid(1), QByteArray("\xc3\xa9\xc3"));
}

TEST_F(SxEditClipboardOps, PastingAColumnCopyInsertsAColumnBlockInANormalEditor)
{
    TSxEditTestHost source;
    source.SetText(QStringLiteral("x1\ny2\nz3"));
    source.SetSelectionMode(smColumn);
    source.SetCaretXY(BufferCoord(2, 3));
    source.SetBlockBegin(BufferCoord(1, 1));
    source.SetBlockEnd(BufferCoord(2, 3));
    source.CopyToClipboard();

    // This editor stays in normal mode, so that the block's column layout can come from nothing
    // but the mode stored with the copy.
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("q\nab"));
    edit.SetOptions(edit.Options() | EditorOption(eoScrollPastEol));
    edit.SetCaretXY(BufferCoord(5, 2));
    edit.PasteFromClipboard();
    EXPECT_EQ(Plain(edit), QStringLiteral("q\nab  x\n    y\n    z"));
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("q\nab"));
    edit.Redo();
    EXPECT_EQ(Plain(edit), QStringLiteral("q\nab  x\n    y\n    z"));
}

TEST_F(SxEditClipboardOps, UndoOfPasteOverSelectionRestoresItAndRedoPastesInOneStep)
{
    TSxEditTestHost edit;
    SetClipboardText(QStringLiteral("NEW\nTEXT"));
    edit.SetText(QStringLiteral("one two three"));
    edit.SetCaretXY(BufferCoord(8, 1));
    edit.SetBlockBegin(BufferCoord(5, 1));
    edit.SetBlockEnd(BufferCoord(8, 1));
    edit.PasteFromClipboard();
    EXPECT_EQ(Plain(edit), QStringLiteral("one NEW\nTEXT three"));
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("one two three"));
    // The undo brings back the selection as well as the text, and the check after it shows that
    // deleting "two" and inserting the new text were one step.
    EXPECT_EQ(edit.GetSelText(), QStringLiteral("two"));
    EXPECT_FALSE(edit.CanUndo());
    edit.Redo();
    EXPECT_EQ(Plain(edit), QStringLiteral("one NEW\nTEXT three"));
    EXPECT_FALSE(edit.CanRedo());
}

TEST_F(SxEditClipboardOps, CutCopiesAndDeletesInOneUndoStep)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abcdef"));
    edit.SetCaretXY(BufferCoord(5, 1));
    edit.SetBlockBegin(BufferCoord(2, 1));
    edit.SetBlockEnd(BufferCoord(5, 1));
    edit.CommandProcessor(ecCut, QChar(), nullptr);
    EXPECT_EQ(Plain(edit), QStringLiteral("aef"));
    EXPECT_EQ(GetClipboardText(), QStringLiteral("bcd"));
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abcdef"));
    edit.SetReadOnly(true);
    edit.CommandProcessor(ecCut, QChar(), nullptr);
    EXPECT_EQ(Plain(edit), QStringLiteral("abcdef"));
}

// Undo puts back exactly what a deletion or an insertion changed: a column over a short line
// removed no padding, and text pasted past a line end brought its own pad.
TEST_F(SxEditClipboardOps, UndoGivesBackShortLinesOfColumnsAndPadsOfInsertions)
{
    TSxEditTestHost edit;
    edit.SetText(QStringLiteral("abc\ndefg\nhi"));
    edit.SetSelectionMode(smColumn);
    edit.SetCaretXY(BufferCoord(4, 3));
    edit.SetBlockBegin(BufferCoord(2, 1));
    edit.SetBlockEnd(BufferCoord(4, 3));
    edit.CommandProcessor(ecDeleteChar, QChar(), nullptr);
    // The column covers characters 2 and 3. "hi" has just the i there, so undo must give back "hi"
    // without a blank in place of the missing third character.
    EXPECT_EQ(Plain(edit), QStringLiteral("a\ndg\nh"));
    edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abc\ndefg\nhi"));

    edit.SetSelectionMode(smNormal);
    edit.SetOptions(edit.Options() | EditorOption(eoScrollPastEol));
    SetClipboardText(QStringLiteral("x"));
    edit.SetCaretXY(BufferCoord(6, 1));
    edit.PasteFromClipboard();
    EXPECT_EQ(Plain(edit), QStringLiteral("abc  x\ndefg\nhi"));
    edit.SetCaretXY(BufferCoord(8, 2));
    edit.SetSelText(QStringLiteral("y"));
    EXPECT_EQ(Plain(edit), QStringLiteral("abc  x\ndefg   y\nhi"));
    while (edit.CanUndo())
        edit.Undo();
    EXPECT_EQ(Plain(edit), QStringLiteral("abc\ndefg\nhi"));
}

// A paste over a column selection goes in where removing the column leaves the caret, on the
// selection's last line; undo takes away exactly that, in whatever mode the text came.
TEST_F(SxEditClipboardOps, PasteOverAColumnSelectionUndoesAndRedoesExactly)
{
    const struct
    {
        const char *Name;
        QString Pasted;
        TSxSelectionMode Mode; // of the copied block
        TBufferCoord Anchor;
        TBufferCoord Caret;
        // Without the column the lines are "ac", "df" and "gi", with the caret before the i. Text
        // goes in there, a copied line becomes a line of its own above "gi", and the second row of
        // a column goes to a new line, behind one blank.
        QString Expected;
    } cases[] = {
        {"text", "X", smNormal, {2, 1}, {3, 3}, "ac\ndf\ngXi"},
        {"text of two lines", "X\r\nY", smNormal, {2, 1}, {3, 3}, "ac\ndf\ngX\nYi"},
        {"a line", "X\r\n", smLine, {2, 1}, {3, 3}, "ac\ndf\nX\ngi"},
        {"a column", "X\r\nY", smColumn, {2, 1}, {3, 3}, "ac\ndf\ngXi\n Y"},
        {"text, selected upwards", "X", smNormal, {2, 3}, {3, 1}, "ac\ndf\ngXi"},
        {"a line, selected upwards", "X\r\n", smLine, {2, 3}, {3, 1}, "ac\ndf\nX\ngi"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSxEditTestHost edit;
        edit.SetText(QStringLiteral("abc\ndef\nghi"));
        const QString before = Plain(edit);
        // The block holds the mode byte and no text, so the pasted text has to come from the text
        // format and just the mode from this one.
        Clipboard.SetData({{SxCfUnicodeText, c.Pasted.toUtf8()},
                           {QStringLiteral("Highlight Editor Block Type"),
                            QByteArray(1, char(c.Mode))}});
        edit.SetSelectionMode(smColumn);
        edit.SetCaretXY(c.Caret);
        edit.SetBlockBegin(c.Anchor);
        edit.SetBlockEnd(c.Caret);
        edit.PasteFromClipboard();
        EXPECT_EQ(Plain(edit), c.Expected);
        // The second round works on what the first redo recorded, so a redo that notes less than
        // the paste did is caught there.
        for (int round = 0; round < 2; ++round) {
            edit.Undo();
            EXPECT_EQ(Plain(edit), before) << round;
            EXPECT_FALSE(edit.CanUndo());
            edit.Redo();
            EXPECT_EQ(Plain(edit), c.Expected) << round;
            EXPECT_FALSE(edit.CanRedo());
        }
    }
}

// Pastes in line-selection mode, by the editor's mode or by the copied block's: undo gives the
// text before back exactly, redo the text after, again and again.
TEST_F(SxEditClipboardOps, LineModePastesUndoAndRedoExactly)
{
    const struct
    {
        const char *Name;
        QString Pasted;
        bool ByBlock; // the block type on the clipboard says lines; else the editor's mode does
        TBufferCoord Caret;
        // An anchor above the caret gives a selection that the first paste replaces.
        TBufferCoord Anchor; // a selection from here to the caret unless equal
    } cases[] = {
        {"line at column 1", "x\r\n", false, {1, 2}, {1, 2}},
        {"line mid-line", "x\r\n", false, {2, 2}, {2, 2}},
        {"two lines", "x\r\ny\r\n", true, {1, 2}, {1, 2}},
        {"without a final break", "x\r\ny", true, {2, 2}, {2, 2}},
        {"a break alone", "\r\n", true, {1, 3}, {1, 3}},
        {"on the last line", "x\r\n", false, {3, 3}, {3, 3}},
        {"over a selection", "x\r\n", true, {2, 3}, {1, 2}},
        {"over lines selected", "x\r\ny\r\n", false, {1, 3}, {1, 1}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.Name);
        TSxEditTestHost edit;
        edit.SetText(QStringLiteral("aa\nbb\ncc"));
        const QString before = Plain(edit);
        // Text from another program has no block type: the editor's mode counts.
        if (c.ByBlock)
            Clipboard.SetData({{SxCfUnicodeText, c.Pasted.toUtf8()},
                               {QStringLiteral("Highlight Editor Block Type"),
                                QByteArray(1, char(smLine))}});
        else
            Clipboard.SetData({{SxCfUnicodeText, c.Pasted.toUtf8()}});
        // Cases with a block type leave the editor in normal mode, so there the copied block alone
        // asks for lines.
        if (!c.ByBlock)
            edit.SetSelectionMode(smLine);
        edit.SetCaretXY(c.Caret);
        edit.SetBlockBegin(c.Anchor);
        edit.SetBlockEnd(c.Caret);
        edit.PasteFromClipboard();
        const QString once = Plain(edit);
        // Pasted again from wherever the first paste left the caret and the selection. The texts
        // are not written out in the table; they are kept to compare undo and redo with them.
        edit.PasteFromClipboard();
        const QString twice = Plain(edit);
        for (int round = 0; round < 2; ++round) {
            edit.Undo();
            EXPECT_EQ(Plain(edit), once) << round;
            edit.Undo();
            EXPECT_EQ(Plain(edit), before) << round;
            // Two pastes must make exactly two steps, also where the first one had a selection to
            // remove. Undoing one leaves the text after the first paste, undoing both the loaded
            // one.
            EXPECT_FALSE(edit.CanUndo());
            edit.Redo();
            EXPECT_EQ(Plain(edit), once) << round;
            edit.Redo();
            EXPECT_EQ(Plain(edit), twice) << round;
            EXPECT_FALSE(edit.CanRedo());
        }
    }
}
