// Feeds a text and a stream of editing steps to the editor's model on the test host: commands
// with their characters (copy, cut and paste among them), typed characters, caret moves,
// selections in each mode, option switches, composed strings, search and replace, and drags
// within the editor. Besides crashes and hangs it checks that whenever the undo list comes
// back to a state it had, by a step, an undo or a redo, the text is exactly what it was then,
// blanks included; that undoing everything gives the original text back; and that redoing
// everything then gives the edited text back.
//
// Bytes: the first is the length of the text that follows (UTF-8); every step after it is an
// operation byte followed by up to two argument bytes.
#include "FuzzSteps.h"
#include "tests/ui/editor/data/SxEditTestClipboard.h"
#include "tests/ui/editor/data/SxEditTestHost.h"
#include "tests/ui/editor/data/SxEditTestSearch.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include "platform/UException.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>

using namespace tolvane;
using tolvane::fuzz::TSteps;

namespace {

// The commands that change or move within the text, and the clipboard's; ClearAll (which
// empties the undo list) stays out. New commands go at the end, so that the saved inputs keep
// their meaning.
constexpr TSxEditorCommand Commands[] = {
    ecLeft, ecRight, ecUp, ecDown, ecWordLeft, ecWordRight, ecLineStart, ecLineEnd, ecPageUp,
    ecPageDown, ecPageLeft, ecPageRight, ecPageTop, ecPageBottom, ecEditorTop, ecEditorBottom,
    ecGotoXY, ecSelLeft, ecSelRight, ecSelUp, ecSelDown, ecSelWordLeft, ecSelWordRight,
    ecSelLineStart, ecSelLineEnd, ecSelPageUp, ecSelPageDown, ecSelEditorTop, ecSelEditorBottom,
    ecSelGotoXY, ecSelWord, ecSelectAll, ecScrollUp, ecScrollDown, ecScrollLeft, ecScrollRight,
    ecInsertMode, ecOverwriteMode, ecToggleMode, ecNormalSelect, ecColumnSelect, ecLineSelect,
    ecMatchBracket, ecGotoMarker0, ecGotoMarker1, ecSetMarker0, ecSetMarker1, ecDeleteLastChar,
    ecDeleteChar, ecDeleteWord, ecDeleteLastWord, ecDeleteBOL, ecDeleteEOL, ecDeleteLine,
    ecLineBreak, ecInsertLine, ecChar, ecUndo, ecRedo, ecBlockIndent, ecBlockUnindent, ecTab,
    ecShiftTab, ecUpperCase, ecLowerCase, ecToggleCase, ecTitleCase, ecUpperCaseBlock,
    ecLowerCaseBlock, ecToggleCaseBlock, ecCopy, ecCut, ecPaste};

// Characters typed or composed: letters, blanks, tabs, brackets, a wide glyph, a combining mark.
constexpr char16_t Chars[] = {u'a', u'B', u' ', u'\t', u'(', u')', u'{', u'}', u'x',
                              u'9', u'\u65E5', u'\u0301', u'_', u'.', u'"', u'\''};

constexpr TSxEditorOption Options[] = {
    eoAltSetsColumnMode, eoAutoIndent, eoDragDropEditing, eoEnhanceHomeKey, eoEnhanceEndKey,
    eoGroupUndo, eoKeepCaretX, eoNoSelection, eoScrollPastEof, eoScrollPastEol, eoSmartTabDelete,
    eoSmartTabs, eoTabIndent, eoTabsToSpaces, eoTrimTrailingSpaces};

constexpr int MaxSteps = 120; // keeps the undo list below its limit

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "editor_model: %s\n", what);
    std::abort();
}

// The text of every state the undo list was in, by the change number of its newest item (0: no
// item, the original text).
class TTextsByUndoState
{
public:
    explicit TTextsByUndoState(const QString &original) { FTexts[0] = original; }

    // Whether the text is the one the undo list's state had when it was first seen.
    bool Agrees(const TCustomSxEdit &edit)
    {
        const TSxEditUndoItem *newest = edit.UndoList().PeekItem();
        // Items dropped at the list's limit: an empty list is no longer the original text.
        if (!newest && edit.UndoList().FullUndoImpossible())
            return true;
        const auto [seen, added] =
            FTexts.try_emplace(newest ? newest->ChangeNumber : 0, edit.Text());
        return added || seen->second == edit.Text();
    }

private:
    std::map<qint32, QString> FTexts;
};

TBufferCoord Position(TCustomSxEdit &edit, TSteps &steps)
{
    const int x = steps.Next() % 48 + 1;
    const int y = steps.Next() % (edit.Lines().Count() + 2) + 1;
    return BufferCoord(x, y);
}

QChar CharOf(uint8_t b)
{
    return QChar(Chars[b % std::size(Chars)]);
}

void Step(test::TSxEditTestHost &edit, TSteps &steps)
{
    switch (steps.Next() % 10) {
    case 0: {
        TSxEditorCommand command = Commands[steps.Next() % std::size(Commands)];
        TBufferCoord target = Position(edit, steps);
        edit.CommandProcessor(command, CharOf(steps.Next()), &target);
        break;
    }
    case 1:
        edit.DoKeyPressW(CharOf(steps.Next()));
        break;
    case 2:
        edit.SetCaretXY(Position(edit, steps));
        break;
    case 3:
        edit.SetBlockBegin(Position(edit, steps));
        edit.SetBlockEnd(Position(edit, steps));
        break;
    case 4:
        edit.SetSelectionMode(TSxSelectionMode(steps.Next() % 3));
        break;
    case 5:
        edit.SetOptions(edit.Options() ^
                        EditorOption(Options[steps.Next() % std::size(Options)]));
        break;
    case 6: {
        const uint8_t b = steps.Next();
        edit.ImeComposition(QString(b % 3 + 1, CharOf(b)));
        break;
    }
    case 7: {
        const uint8_t b = steps.Next();
        const QString pattern(b % 2 + 1, CharOf(b));
        const TSxSearchOptions options = steps.Next();
        edit.SearchReplace(pattern, QString(b % 3, CharOf(b / 3)),
                           options & ~TSxSearchOptions(ssoPrompt));
        break;
    }
    case 8: {
        const QPoint at = edit.RowColumnToPixels(edit.BufferToDisplayPos(Position(edit, steps)));
        edit.DragDrop(&edit, at.x() + 1, at.y() + 1, steps.Next() % 2 ? ssCtrl : 0);
        break;
    }
    case 9:
        edit.SetInsertMode(steps.Next() % 2);
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = fuzz::LeadingText(data, size);
    test::TFakeClipboard clipboard;
    SetSxClipboard(&clipboard);
    test::TSxEditTestHost edit;
    test::TSxEditTestSearch engine;
    edit.SetSearchEngine(&engine);
    edit.SetText(text);
    const QString original = edit.Text();
    TTextsByUndoState texts(original);
    const auto check = [&] {
        if (!texts.Agrees(edit))
            Fail("the undo list came back to a state with another text than it had");
    };

    TSteps steps(data, size);
    for (int i = 0; i < MaxSteps && !steps.AtEnd(); ++i) {
        try {
            Step(edit, steps);
        } catch (const Exception &) {
            // a refused step is fine; a crash or a broken text is not
        }
        check();
    }
    if (!edit.UndoList().FullUndoImpossible()) {
        // Steps may undo too: only the undos made here are redone.
        const QString edited = edit.Text();
        int undone = 0;
        for (; edit.CanUndo(); ++undone) {
            edit.Undo();
            check();
        }
        if (edit.Text() != original)
            Fail("undoing every step does not give the original text back");
        for (int i = 0; i < undone && edit.CanRedo(); ++i) {
            edit.Redo();
            check();
        }
        if (edit.Text() != edited)
            Fail("redoing every step does not give the edited text back");
    }
    edit.SetSearchEngine(nullptr);
    SetSxClipboard(nullptr);
    return 0;
}
