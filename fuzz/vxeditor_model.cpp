// Feeds a text and a stream of editing steps to the model of the second editor family: commands
// with typed characters, caret moves, selections in each block format, option switches and
// pastes in each format. Besides crashes and hangs it checks that undoing every step gives the
// original lines back, blanks included (only a line's end may keep the blanks that placing the
// caret past it padded, which are no edit of their own), and that redo, which this family does
// not offer, changes nothing.
//
// Bytes: the first is the length of the text that follows (UTF-8); every step after it is an
// operation byte followed by up to two argument bytes.
#include "FuzzSteps.h"
#include "tests/ui/vxeditor/data/VxEditorTestHost.h"

#include "platform/UException.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>

using namespace tolvane;
using tolvane::fuzz::TSteps;

namespace {

QStringList WithoutTrailingBlanks(QStringList lines)
{
    for (QString &line : lines) {
        while (line.endsWith(u' ') || line.endsWith(u'\t'))
            line.chop(1);
    }
    return lines;
}

// The commands that change or move within the text; macros, bookmarks and completion stay out.
constexpr TEditCommand Commands[] = {
    edcCaretLeft, edcCaretUp, edcCaretRight, edcCaretDown, edcSelectLeft, edcSelectUp,
    edcSelectRight, edcSelectDown, edcWordLeft, edcWordRight, edcSelectWordLeft,
    edcSelectWordRight, edcSelectWord, edcLineStart, edcLineEnd, edcTextStart, edcTextEnd,
    edcSelectLineStart, edcSelectLineEnd, edcSelectAll, edcBlockInclusive, edcBlockLine,
    edcBlockColumn, edcBlockNonInclusive, edcNewLine, edcBackspace, edcDelete,
    edcToggleInsertMode, edcTab, edcBackTab, edcIndent, edcUnindent, edcDeleteSelection,
    edcCopy, edcCut, edcPaste, edcDeleteLine, edcDeleteWord, edcUpperCase, edcLowerCase,
    edcInvertCase, edcUndo, edcColumnSelectLeft, edcColumnSelectUp, edcColumnSelectRight,
    edcColumnSelectDown, edcDeleteWordLeft};

// Characters typed: letters, blanks, tabs, brackets, a wide glyph, Enter.
constexpr char16_t Chars[] = {u'a', u'B', u' ', u'\t', u'(', u')', u'x', u'9',
                              u'\u65E5', u'_', u'.', u'\r', u't', u'T'};

constexpr int MaxSteps = 120;

[[noreturn]] void Fail(const char *what)
{
    std::fprintf(stderr, "vxeditor_model: %s\n", what);
    std::abort();
}

void Step(test::TVxTestEditor &host, TSteps &steps)
{
    TVxCustomEditorState &edit = host.Editor;
    const auto x = [&steps] { return steps.Next() % 24; };
    const auto y = [&steps, &edit] { return steps.Next() % (edit.Lines().Count() + 2); };
    switch (steps.Next() % 7) {
    case 0:
        edit.Command(Commands[steps.Next() % std::size(Commands)]);
        break;
    case 1:
        edit.Command(Chars[steps.Next() % std::size(Chars)]);
        break;
    case 2: {
        // Caret moves are recorded, as the keys and the mouse make them: a run of typing must
        // not continue across one.
        const int cx = x();
        edit.SetCaret(cx, y());
        break;
    }
    case 3: {
        // A range as the editor's own callers give it: begin before end in both directions.
        edit.SetSelBlockFormat(TVxSelBlockFormat(steps.Next() % 4));
        const int x1 = x();
        const int y1 = y();
        const int x2 = x();
        const int y2 = y();
        edit.SelectRange(std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2));
        break;
    }
    case 4:
        edit.Deselect();
        break;
    case 5: {
        const uint8_t b = steps.Next();
        switch (b % 6) {
        case 0: edit.AutoIndent = !edit.AutoIndent; break;
        case 1: edit.GroupUndo = !edit.GroupUndo; break;
        case 2: edit.PersistentBlocks = !edit.PersistentBlocks; break;
        case 3: edit.BlockOverwrite = !edit.BlockOverwrite; break;
        case 4: edit.BackSpaceUnindents = !edit.BackSpaceUnindents; break;
        case 5: edit.SetInsertMode(!edit.InsertMode()); break;
        }
        break;
    }
    case 6: {
        static const char *const texts[] = {"p", "one\r\ntwo", "x\r\n", "  a\r\n\r\nbc", "\tq"};
        const uint8_t b = steps.Next();
        host.Clipboard.Text_ = QString::fromLatin1(texts[b % std::size(texts)]);
        host.Clipboard.Format = uint8_t(b / std::size(texts) % 4);
        edit.Command(edcPaste);
        break;
    }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const QString text = fuzz::LeadingText(data, size);
    // Split as the editor splits a whole text: CR LF, CR and LF each end a line. Lines start
    // without trailing blanks: an edit writes a line without them, and so does the undo that
    // writes it back, so blanks a line was loaded with are not given back.
    QStringList lines = WithoutTrailingBlanks(SplitVxText(text));
    test::TVxTestEditor host;
    host.SetText(lines);
    const QStringList original = host.Lines();

    TSteps steps(data, size);
    for (int i = 0; i < MaxSteps && !steps.AtEnd(); ++i) {
        try {
            Step(host, steps);
        } catch (const Exception &) {
            // a refused step is fine; a crash or a broken text is not
        }
    }
    TVxCustomEditorState &edit = host.Editor;
    edit.GroupUndo = true;
    const QStringList edited = host.Lines();
    edit.Command(edcRedo);
    if (host.Lines() != edited)
        Fail("redo changes the text although this editor offers none");
    // Every undo step takes away at least one record: as many steps as records are enough.
    for (int i = 0; i < 100000 && edit.UndoBuffer().CanUndo(); ++i)
        edit.Command(edcUndo);
    if (edit.UndoBuffer().CanUndo())
        Fail("undo does not come to an end");
    // Blanks padded up to a caret past a line's end stay there until the line is written again;
    // any other difference is the undo's.
    if (WithoutTrailingBlanks(host.Lines()) != original)
        Fail("undoing every step does not give the original lines back");
    return 0;
}
