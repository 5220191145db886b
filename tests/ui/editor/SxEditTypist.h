#pragma once
// Types random key sequences into the editor widget as the window system sends them and checks
// the text after every step against a plain reference model: the lines as a list, changed by
// the rule of each key from the widget's caret and selection before the key, and two stacks of
// whole texts for undo and redo. Steps: characters (punctuation and accented letters among
// them), command keys, Shift with moves, unbound Alt letters, Alt+numpad codes, input-method
// strings, pastes in each selection mode, the selection-mode keys, copy, cut and paste of what
// was copied, undo and redo. The editor runs without auto-indent, group undo or caret past the
// line end, so that every change is one undo step.
//
// A column or line selection is removed by the reference as the editor's rules say; where such
// a selection is replaced by new text the reference does not say where the text goes, and the
// step's text is taken as it comes: undo and redo must still give back exactly the texts before
// and after it.
//
// Shared by the test suite (fixed seeds) and the fuzz target editor_typing.
#include "SxEditKeys.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/editor/data/SxEditTextBuffer.h"

#include "tests/ui/editor/data/SxEditTestClipboard.h"

#include <QApplication>
#include <QInputMethodEvent>

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <vector>

namespace tolvane::test {

class TSxEditTypist
{
public:
    explicit TSxEditTypist(TSxEdit &edit) : FEdit(edit)
    {
        SetSxClipboard(&FClipboard);
        FEdit.SetOptions(0);
        FEdit.SetInsertMode(true);
        FEdit.SetSelectionMode(smNormal);
        FEdit.ClearAll();
    }
    ~TSxEditTypist() { SetSxClipboard(nullptr); }
    TSxEditTypist(const TSxEditTypist &) = delete;
    TSxEditTypist &operator=(const TSxEditTypist &) = delete;

    // Runs one step chosen by op with its argument; answers what went wrong, empty when the
    // text is the reference's.
    QString Step(uint8_t op, uint8_t arg)
    {
        switch (op % 11) {
        case 0:
            TypeChar(arg);
            break;
        case 1:
            CommandKey(arg);
            break;
        case 2:
            SelectKey(arg);
            break;
        case 3:
            AltLetter(arg);
            break;
        case 4:
            AltNumpad(arg);
            break;
        case 5:
            InputMethod(arg);
            break;
        case 6:
            Paste(arg);
            break;
        case 7:
            UndoRedo(true);
            break;
        case 8:
            UndoRedo(false);
            break;
        case 9:
            SelectionModeKey(arg);
            break;
        case 10:
            ClipboardKey(arg);
            break;
        }
        return Check();
    }

    // What the steps so far did, for a failure's message.
    const QStringList &Log() const { return FLog; }

private:
    // The clipboard format that carries the selection mode of a copy.
    static inline const QString BlockType = QStringLiteral("Highlight Editor Block Type");

    struct TPos
    {
        int Line; // 0-based
        int Index; // 0-based character index
    };

    // ---- The keys ----

    void Send(int key, Qt::KeyboardModifiers modifiers, const QString &text = QString())
    {
        SendKey(FEdit, key, modifiers, text);
    }

    void TypeChar(uint8_t arg)
    {
        static const char16_t chars[] = {u'a', u'Z', u' ', u',', u'(', u')', u'.', u';',
                                         u'\u00e9', u'\u00fc', u'\u65e5', u'-', u'7', u'\''};
        const QChar c = chars[arg % std::size(chars)];
        FLog << QStringLiteral("type %1").arg(c);
        const int key = c.isLetterOrNumber() && c.unicode() < 0x80 ? c.toUpper().unicode()
                        : c == u' '                                ? int(Qt::Key_Space)
                                                                   : 0;
        ExpectReplacement([&](QStringList &lines) { ReplaceSelection(lines, QString(c)); });
        Send(key, Qt::NoModifier, QString(c));
    }

    void CommandKey(uint8_t arg)
    {
        static const Qt::Key keys[] = {Qt::Key_Left,   Qt::Key_Right,     Qt::Key_Up,
                                       Qt::Key_Down,   Qt::Key_Home,      Qt::Key_End,
                                       Qt::Key_Return, Qt::Key_Backspace, Qt::Key_Delete};
        const Qt::Key key = keys[arg % std::size(keys)];
        FLog << QStringLiteral("key %1").arg(int(key), 0, 16);
        switch (key) {
        case Qt::Key_Return:
            ExpectReplacement([&](QStringList &lines) { BreakLine(lines); });
            break;
        case Qt::Key_Backspace:
            Expect([&](QStringList &lines) { DeleteKey(lines, true); });
            break;
        case Qt::Key_Delete:
            Expect([&](QStringList &lines) { DeleteKey(lines, false); });
            break;
        default:
            break;
        }
        Send(key, Qt::NoModifier);
    }

    void SelectKey(uint8_t arg)
    {
        static const Qt::Key keys[] = {Qt::Key_Left, Qt::Key_Right, Qt::Key_Home, Qt::Key_End,
                                       Qt::Key_Up, Qt::Key_Down};
        const Qt::Key key = keys[arg % std::size(keys)];
        FLog << QStringLiteral("shift key %1").arg(int(key), 0, 16);
        Send(key, Qt::ShiftModifier);
    }

    // Letters that no default keystroke binds with Alt: nothing is typed.
    void AltLetter(uint8_t arg)
    {
        static const char letters[] = {'q', 'w', 'j', 'k', 'e'};
        const char letter = letters[arg % std::size(letters)];
        FLog << QStringLiteral("alt %1").arg(letter);
        Send(Qt::Key_A + (letter - 'a'), Qt::AltModifier, QString(QChar(letter)));
    }

    void AltNumpad(uint8_t arg)
    {
        static const char *const codes[] = {"8364", "937", "1046", "65", "233"};
        const QString digits = QString::fromLatin1(codes[arg % std::size(codes)]);
        FLog << QStringLiteral("alt numpad %1").arg(digits);
        const int code = digits.toInt();
        if (code >= 256)
            ExpectReplacement(
                [&](QStringList &lines) { ReplaceSelection(lines, QString(QChar(code))); });
        PressAlt(FEdit);
        SendAltDigits(FEdit, digits);
        ReleaseAlt(FEdit);
    }

    void InputMethod(uint8_t arg)
    {
        static const char16_t *const texts[] = {u"\u65e5\u672c", u"\u00f1", u"ab", u"x y"};
        const QString text = QString::fromUtf16(texts[arg % std::size(texts)]);
        FLog << QStringLiteral("input method %1").arg(text);
        ExpectReplacement([&](QStringList &lines) { ReplaceSelection(lines, text); });
        QInputMethodEvent event;
        event.setCommitString(text);
        QApplication::sendEvent(&FEdit, &event);
    }

    void Paste(uint8_t arg)
    {
        static const char *const texts[] = {"p", "one\r\ntwo", "x\r\n", "a\r\n\r\nbc", "\r\n"};
        const QString text = QString::fromLatin1(texts[arg % std::size(texts)]);
        const auto mode = TSxSelectionMode(arg / std::size(texts) % 3);
        FLog << QStringLiteral("paste mode %1 %2").arg(int(mode)).arg(text);
        FClipboard.Content = {{SxCfUnicodeText, text.toUtf8()},
                              {BlockType, QByteArray(1, char(mode)) + text.toLatin1() + '\0'}};
        ExpectPaste(text, mode);
        Send(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
    }

    // Ctrl+Shift with N, L or C: normal, line or column selection, in the modes' order.
    void SelectionModeKey(uint8_t arg)
    {
        static const Qt::Key keys[] = {Qt::Key_N, Qt::Key_L, Qt::Key_C};
        const int mode = arg % std::size(keys);
        FLog << QStringLiteral("selection mode %1").arg(mode);
        Send(keys[mode], Qt::ControlModifier | Qt::ShiftModifier);
    }

    // Copy, cut, or paste of whatever the clipboard holds with the mode it was copied in.
    void ClipboardKey(uint8_t arg)
    {
        switch (arg % 3) {
        case 0:
            FLog << QStringLiteral("copy");
            Send(Qt::Key_C, Qt::ControlModifier, QStringLiteral("\x03"));
            break;
        case 1:
            FLog << QStringLiteral("cut");
            if (FEdit.SelAvail())
                Expect([&](QStringList &lines) { RemoveSelection(lines); });
            Send(Qt::Key_X, Qt::ControlModifier, QStringLiteral("\x18"));
            break;
        case 2: {
            const QByteArray block = FClipboard.Data(BlockType);
            const QString text = QString::fromUtf8(FClipboard.Data(SxCfUnicodeText));
            FLog << QStringLiteral("paste copied %1").arg(text);
            // Nothing on the clipboard: nothing is pasted.
            if (!text.isEmpty())
                ExpectPaste(text, TSxSelectionMode(block.isEmpty() ? 0 : block.at(0)));
            Send(Qt::Key_V, Qt::ControlModifier, QStringLiteral("\x16"));
            break;
        }
        }
    }

    void UndoRedo(bool undo)
    {
        FLog << (undo ? QStringLiteral("undo") : QStringLiteral("redo"));
        std::vector<QStringList> &from = undo ? FUndo : FRedo;
        std::vector<QStringList> &to = undo ? FRedo : FUndo;
        FExpected = Lines();
        if (!from.empty()) {
            to.push_back(FExpected);
            FExpected = from.back();
            from.pop_back();
        }
        if (undo)
            Send(Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a"));
        else
            Send(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier, QStringLiteral("\x1a"));
        // Undo may leave the caret past a line end; the next keys start from the line end.
        if (FEdit.CaretX() > FEdit.Lines().Get(FEdit.CaretY() - 1).size() + 1)
            Send(Qt::Key_End, Qt::NoModifier);
        FChecked = true;
    }

    // ---- The reference ----

    // The reference's text after the step, from the text before it; a change is one undo step,
    // and so is replacing a selection, even by the same text, and a paste, even of nothing.
    template <typename F>
    void Expect(F change, bool alwaysAStep = false)
    {
        QStringList lines = Lines();
        const QStringList before = lines;
        const bool replacesSelection = FEdit.SelAvail();
        change(lines);
        FExpected = lines;
        FChecked = true;
        if (lines != before || replacesSelection || alwaysAStep) {
            FUndo.push_back(before);
            FRedo.clear();
        }
    }

    // A step that replaces the selection, if any, by new text.
    template <typename F>
    void ExpectReplacement(F change, bool alwaysAStep = false)
    {
        if (FEdit.SelAvail() && FEdit.ActiveSelectionMode() != smNormal)
            ExpectUnpredicted();
        else
            Expect(change, alwaysAStep);
    }

    void ExpectPaste(const QString &text, TSxSelectionMode mode)
    {
        ExpectReplacement([&](QStringList &lines) { PasteInto(lines, text, mode); }, true);
    }

    // One undo step whose text is taken as the step leaves it.
    void ExpectUnpredicted()
    {
        FUndo.push_back(Lines());
        FRedo.clear();
        FUnpredicted = true;
    }

    QStringList Lines() const
    {
        QStringList lines;
        for (int i = 0; i < FEdit.Lines().Count(); ++i)
            lines << FEdit.Lines().Get(i);
        return lines;
    }

    TPos Caret() const { return {FEdit.CaretY() - 1, FEdit.CaretX() - 1}; }

    static void Ensure(QStringList &lines, int count)
    {
        while (lines.size() < count)
            lines << QString();
    }

    // Removes the selection in its mode; answers where the caret goes.
    TPos RemoveSelection(QStringList &lines) const
    {
        if (!FEdit.SelAvail())
            return Caret();
        const TBufferCoord b = FEdit.GetBlockBegin(); // ordered
        const TBufferCoord e = FEdit.GetBlockEnd();
        switch (FEdit.ActiveSelectionMode()) {
        case smNormal:
            break;
        case smColumn: {
            // The characters between the two ends go from every line that has them.
            const auto [first, last] = std::minmax(b.Char, e.Char);
            for (int i = b.Line; i <= e.Line && i <= lines.size(); ++i)
                lines[i - 1].remove(first - 1, last - first);
            return {e.Line - 1, first - 1};
        }
        case smLine:
            // Whole lines; taking the last line leaves an empty one where the first was.
            if (e.Line >= lines.size()) {
                lines[e.Line - 1].clear();
                lines.remove(b.Line - 1, e.Line - b.Line);
            } else {
                lines.remove(b.Line - 1, e.Line - b.Line + 1);
            }
            return {b.Line - 1, 0};
        }
        const QString head = lines.value(b.Line - 1).left(b.Char - 1);
        const QString tail = lines.value(e.Line - 1).mid(e.Char - 1);
        for (int i = b.Line; i < e.Line; ++i)
            lines.removeAt(b.Line);
        Ensure(lines, b.Line);
        lines[b.Line - 1] = head + tail;
        return {b.Line - 1, b.Char - 1};
    }

    static TPos InsertAt(QStringList &lines, TPos at, const QString &text)
    {
        Ensure(lines, at.Line + 1);
        QString line = lines[at.Line];
        if (line.size() < at.Index)
            line += QString(at.Index - line.size(), u' ');
        const QString tail = line.mid(at.Index);
        const QStringList pieces = text.split(u'\n');
        lines[at.Line] = line.left(at.Index) + pieces.first();
        for (qsizetype i = 1; i < pieces.size(); ++i)
            lines.insert(at.Line + i, pieces.at(i));
        const int last = at.Line + int(pieces.size()) - 1;
        const int index = int(lines[last].size());
        lines[last] += tail;
        return {last, index};
    }

    void ReplaceSelection(QStringList &lines, const QString &text) const
    {
        InsertAt(lines, RemoveSelection(lines), text);
    }

    // Return: a caret in the virtual space past the line end writes no blanks there; an empty
    // line follows the caret line.
    void BreakLine(QStringList &lines) const
    {
        const TPos at = RemoveSelection(lines);
        Ensure(lines, at.Line + 1);
        if (at.Index > lines[at.Line].size())
            lines.insert(at.Line + 1, QString());
        else
            InsertAt(lines, at, QStringLiteral("\n"));
    }

    // Backspace or Delete: the selection, else the character before or after the caret, or
    // the line break there.
    void DeleteKey(QStringList &lines, bool backwards) const
    {
        if (FEdit.SelAvail()) {
            RemoveSelection(lines);
            return;
        }
        const TPos c = Caret();
        if (lines.isEmpty())
            return;
        QString &line = lines[c.Line];
        if (backwards) {
            if (c.Index > line.size())
                return;
            if (c.Index > 0) {
                // Without auto-indent there is no unindenting: one character goes.
                line.remove(c.Index - 1, 1);
            } else if (c.Line > 0) {
                lines[c.Line - 1] += line;
                lines.removeAt(c.Line);
            }
        } else if (c.Index < line.size()) {
            line.remove(c.Index, 1);
        } else if (c.Line + 1 < lines.size()) {
            line = line.leftJustified(c.Index) + lines[c.Line + 1];
            lines.removeAt(c.Line + 1);
        }
    }

    void PasteInto(QStringList &lines, QString text, TSxSelectionMode mode) const
    {
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
        const TPos at = RemoveSelection(lines);
        const QStringList pieces = text.split(u'\n');
        switch (mode) {
        case smNormal:
            InsertAt(lines, at, text);
            break;
        case smLine:
            // Whole lines before the caret line; the last piece starts the caret line.
            Ensure(lines, at.Line);
            for (qsizetype i = 0; i + 1 < pieces.size(); ++i)
                lines.insert(at.Line + i, pieces.at(i));
            if (at.Line + pieces.size() - 1 >= lines.size())
                lines << pieces.last();
            else
                lines[at.Line + pieces.size() - 1].prepend(pieces.last());
            break;
        case smColumn:
            for (qsizetype i = 0; i < pieces.size(); ++i) {
                const int row = at.Line + int(i);
                if (row >= lines.size()) {
                    Ensure(lines, row + 1);
                    lines[row] = QString(at.Index, u' ') + pieces.at(i);
                } else if (!pieces.at(i).isEmpty()) {
                    lines[row] = lines[row].leftJustified(at.Index).insert(at.Index, pieces.at(i));
                }
            }
            break;
        }
    }

    QString Check()
    {
        const QStringList now = Lines();
        if (FUnpredicted)
            FExpected = now;
        else if (!FChecked)
            FExpected = FBefore;
        FChecked = false;
        FUnpredicted = false;
        FBefore = now;
        // An empty text is one empty line or none.
        const auto same = [](const QStringList &a, const QStringList &b) {
            const auto norm = [](QStringList l) {
                if (l == QStringList{QString()})
                    l.clear();
                return l;
            };
            return norm(a) == norm(b);
        };
        if (same(now, FExpected))
            return QString();
        return QStringLiteral("after %1:\n  text     [%2]\n  expected [%3]")
            .arg(FLog.last(), now.join(QStringLiteral("|")), FExpected.join(QStringLiteral("|")));
    }

    TSxEdit &FEdit;
    TFakeClipboard FClipboard;
    std::vector<QStringList> FUndo;
    std::vector<QStringList> FRedo;
    QStringList FExpected;
    QStringList FBefore;
    bool FChecked = false;
    bool FUnpredicted = false;
    QStringList FLog;
};

} // namespace tolvane::test
