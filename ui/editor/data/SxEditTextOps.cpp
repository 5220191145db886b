// The editor's text-changing operations: replacing the selection in the three selection modes,
// typing, deleting, line breaks, tabs, block indentation, case changes and bracket matching.
// Every change is recorded in the undo list; marks and plug-ins follow inserted and deleted
// lines.
#include "ui/editor/data/SxEdit.h"

#include "platform/UScopeGuard.h"
#include "ui/editor/data/SxEditHighlighter.h"
#include "ui/editor/data/SxEditKeyCmds.h"
#include "ui/editor/data/SxEditMiscProcs.h"
#include "ui/editor/data/SxEditScopes.h"
#include "ui/editor/data/SxEditTextBuffer.h"
#include "ui/editor/data/SxEditUndoList.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace tolvane {

namespace {

const QString LineBreakText = QStringLiteral("\r\n");

bool IsBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

QString TrimTrailingSpaces(const QString &text)
{
    qsizetype end = text.size();
    while (end > 0 && IsBlank(text.at(end - 1)))
        --end;
    return text.left(end);
}

bool IsBlankText(const QString &text)
{
    return std::all_of(text.begin(), text.end(), IsBlank);
}

// The segments of a text between its line breaks (CR, LF or CR LF). A zero character is kept:
// lines may hold one, and undo or a case change puts such text back whole. Texts that come
// zero-terminated (the clipboard, the input method) are cut where they come in.
QStringList SplitLines(const QString &text)
{
    QStringList segments;
    const qsizetype length = text.size();
    qsizetype start = 0;
    for (qsizetype i = 0; i < length; ++i) {
        const QChar c = text.at(i);
        if (c != u'\r' && c != u'\n')
            continue;
        segments.append(text.mid(start, i - start));
        if (c == u'\r' && i + 1 < length && text.at(i + 1) == u'\n')
            ++i;
        start = i + 1;
    }
    segments.append(text.mid(start, length - start));
    return segments;
}

bool IsBefore(const TBufferCoord &a, const TBufferCoord &b)
{
    return a.Line < b.Line || (a.Line == b.Line && a.Char < b.Char);
}

// Whether inserting the segments in a mode stores the caret line again: a column block whose
// first row is empty leaves it as it is.
bool StoresCaretLine(TSxSelectionMode mode, const QStringList &segments)
{
    return !segments.first().isEmpty() || (mode != smColumn && segments.size() > 1);
}

QString LeadingBlanks(const QString &line)
{
    qsizetype n = 0;
    while (n < line.size() && line.at(n).unicode() <= 32)
        ++n;
    return line.left(n);
}

} // namespace

// ---- Shared routines ----------------------------------------------------------------------

// Selects from..to in normal mode, replaces it unrecorded and answers the removed text.
QString TCustomSxEdit::RemoveRange(const TBufferCoord &from, const TBufferCoord &to,
                                   const QString &replacement)
{
    TOwnSelection own(*this);
    SetBlockBegin(from);
    SetBlockEnd(to);
    SetActiveSelectionMode(smNormal); // after the ends: setting the end resets it
    const QString removed = GetSelText();
    SetSelTextPrimitive(smNormal, replacement, false);
    return removed;
}

void TCustomSxEdit::ProperSetLine(int index, const QString &text)
{
    if (!HasOption(eoTrimTrailingSpaces)) {
        FLines->Put(index, text);
        return;
    }
    const QString trimmed = TrimTrailingSpaces(text);
    FLines->Put(index, trimmed);
    if (trimmed.size() < text.size())
        FTrimmedBlanks.push_back({index, int(trimmed.size()), text.mid(trimmed.size())});
}

// Records the blanks that trimming took away since the last call, each as a deletion at the end
// of its line. Called inside the change's undo block after the items of the edit that left the
// blanks at the line end: undo then puts them back first and undoes that edit on the line as it
// was, tabs and all.
void TCustomSxEdit::RecordTrimmedBlanks()
{
    for (const TTrimmedBlanks &trimmed : std::exchange(FTrimmedBlanks, {})) {
        const TBufferCoord from{trimmed.Kept + 1, trimmed.Index + 1};
        const TBufferCoord to{from.Char + int(trimmed.Blanks.size()), from.Line};
        FUndoList->AddChange(urSilentDelete, from, to, trimmed.Blanks, smNormal);
    }
}

// The caret character on a stored line that keeps the display column the character had in the
// line as edited: where trimming took blanks with a tab away, the caret stays in virtual space
// where the user saw those blanks end.
int TCustomSxEdit::StoredCaretChar(int line, const QString &edited, int character) const
{
    const QString stored = FLines->Get(line - 1);
    if (stored.size() >= edited.size())
        return character;
    return character + DisplayColumnIn(edited, character) - DisplayColumnIn(stored, character);
}

int TCustomSxEdit::LeftSpacesEx(const QString &line, bool wantTabs) const
{
    if (!HasOption(eoAutoIndent))
        return 0;
    int result = 0;
    for (const QChar c : line) {
        if (c.unicode() > 32)
            break;
        result += (c == u'\t' && wantTabs) ? FTabWidth : 1;
    }
    return result;
}

QString TCustomSxEdit::GetLeftSpacing(int count, bool wantTabs) const
{
    if (!wantTabs || HasOption(eoTabsToSpaces) || count < FTabWidth)
        return RepeatChar(u' ', count);
    return RepeatChar(u'\t', count / FTabWidth) + RepeatChar(u' ', count % FTabWidth);
}

void TCustomSxEdit::DoLinesDeleted(int firstLine, int count)
{
    for (int i = 0; i < FMarks->Count(); ++i) {
        TSxEditMark *mark = FMarks->GetItem(i);
        if (mark->Line() >= firstLine + count)
            mark->SetLine(mark->Line() - count);
        else if (mark->Line() > firstLine)
            mark->SetLine(firstLine);
    }
    for (TSxEditPlugin *plugin : FPlugins)
        plugin->LinesDeleted(firstLine, count);
}

void TCustomSxEdit::DoLinesInserted(int firstLine, int count)
{
    for (int i = 0; i < FMarks->Count(); ++i) {
        TSxEditMark *mark = FMarks->GetItem(i);
        if (mark->Line() >= firstLine)
            mark->SetLine(mark->Line() + count);
    }
    for (TSxEditPlugin *plugin : FPlugins)
        plugin->LinesInserted(firstLine, count);
}

// ---- Replacing the selection --------------------------------------------------------------

// The line the caret is left on is not trimmed when text follows, as it is stored again with
// that text: the text would otherwise be put after a pad of spaces where a tab was. The other
// lines are stored for the last time and trimmed.
void TCustomSxEdit::DeleteSelectionPrimitive(const TBufferCoord &begin, const TBufferCoord &end,
                                             bool textFollows)
{
    switch (FActiveSelectionMode) {
    case smNormal:
        if (FLines->Count() > 0) {
            const QString joined = FLines->Get(begin.Line - 1).left(begin.Char - 1) +
                                   FLines->Get(end.Line - 1).mid(end.Char - 1);
            FLines->DeleteLineRange(begin.Line, end.Line - begin.Line);
            if (!textFollows && HasOption(eoScrollPastEol))
                ProperSetLine(begin.Line - 1, joined);
            else
                FLines->Put(begin.Line - 1, joined);
        }
        SetCaretXY(begin);
        DoLinesDeleted(begin.Char > 1 ? begin.Line + 1 : begin.Line, end.Line - begin.Line);
        break;
    case smColumn: {
        const int first = std::min(begin.Char, end.Char);
        const int last = std::max(begin.Char, end.Char);
        const int caretLine = FBlockEnd.Line;
        for (int line = begin.Line; line <= end.Line && line <= FLines->Count(); ++line) {
            QString text = FLines->Get(line - 1);
            text.remove(first - 1, last - first);
            if (textFollows && line == caretLine)
                FLines->Put(line - 1, text);
            else
                ProperSetLine(line - 1, text);
        }
        SetCaretXY(BufferCoord(first, caretLine));
        break;
    }
    case smLine:
        if (end.Line >= FLines->Count()) {
            FLines->Put(end.Line - 1, QString());
            FLines->DeleteLineRange(begin.Line - 1, end.Line - begin.Line);
        } else {
            FLines->DeleteLineRange(begin.Line - 1, end.Line - begin.Line + 1);
        }
        SetCaretXY(BufferCoord(1, begin.Line));
        DoLinesDeleted(begin.Line, end.Line - begin.Line + 1);
        break;
    }
}

// Deletes the selection unrecorded before a text goes in in a mode, which the line it goes into
// gets before that line is trimmed.
void TCustomSxEdit::DeleteSelectionBefore(TSxSelectionMode mode, const QString &text)
{
    TPaintLock lock(*this);
    FLines->BeginUpdate();
    TScopeExit endUpdate([this] { FLines->EndUpdate(); });
    DeleteSelectionPrimitive(GetBlockBegin(), GetBlockEnd(),
                             StoresCaretLine(mode, SplitLines(text)));
}

int TCustomSxEdit::InsertNormal(const QStringList &segments)
{
    const int caretLine = FCaretY;
    const QString line = CaretLineText();
    QString left = line.left(FCaretX - 1);
    if (left.size() < FCaretX - 1)
        left += RepeatChar(u' ', FCaretX - 1 - int(left.size()));
    const QString right = line.mid(FCaretX - 1);
    if (FLines->Count() == 0)
        FLines->Add(QString());
    const int added = int(segments.size()) - 1;
    QString written;
    if (added == 0) {
        written = left + segments.first();
        ProperSetLine(caretLine - 1, written + right);
    } else {
        ProperSetLine(caretLine - 1, left + segments.first());
        FLines->InsertBlankLines(caretLine, added);
        for (int i = 1; i <= added; ++i) {
            written = segments.at(i);
            ProperSetLine(caretLine - 1 + i, i == added ? written + right : written);
        }
    }
    // The caret goes right after the text; where trimming took that text's blanks away, to
    // the column they reached.
    const int lastLine = caretLine + added;
    const int caretChar = StoredCaretChar(lastLine, written + right, int(written.size()) + 1);
    SetCaretXY(BufferCoord(caretChar, lastLine));
    StatusChanged(StatusChange(scCaretX));
    return added;
}

int TCustomSxEdit::InsertColumn(const QStringList &segments, bool addToUndoList)
{
    // An empty text gets its first line first: its pad is then recorded as on any short line,
    // where no line break before it could take it away.
    if (FLines->Count() == 0)
        FLines->Add(QString());
    const int column = FCaretX;
    int line = FCaretY;
    int added = 0;
    for (qsizetype i = 0; i < segments.size(); ++i) {
        const QString &segment = segments.at(i);
        if (i > 0)
            ++line;
        if (line > FLines->Count()) {
            if (addToUndoList && line > 1) {
                const TBufferCoord lineEnd{int(FLines->Get(line - 2).size()) + 1, line - 1};
                FUndoList->AddChange(urLineBreak, lineEnd, lineEnd, QString(), smNormal);
            }
            FLines->Add(QString());
            ProperSetLine(line - 1, RepeatChar(u' ', column - 1) + segment);
            ++added;
            // No item of the segment covers the pad of an empty one.
            if (addToUndoList && segment.isEmpty() && column > 1)
                FUndoList->AddChange(urWhiteSpaceAdd, BufferCoord(column, line),
                                     BufferCoord(1, line), QString(), smNormal);
        } else if (!segment.isEmpty()) {
            QString text = FLines->Get(line - 1);
            if (text.size() < column - 1) {
                // The pad is recorded too, so that undo gives the line back as it was.
                if (addToUndoList)
                    FUndoList->AddChange(urWhiteSpaceAdd, BufferCoord(column, line),
                                         BufferCoord(int(text.size()) + 1, line), QString(),
                                         smNormal);
                text += RepeatChar(u' ', column - 1 - int(text.size())) + segment;
            } else
                text.insert(column - 1, segment);
            ProperSetLine(line - 1, text);
        }
        // In column mode, whatever the active mode: a paste in line mode would otherwise be
        // undone by taking away the whole lines the pieces went into.
        if (addToUndoList && !segment.isEmpty())
            FUndoList->AddChange(urPaste, BufferCoord(column, line),
                                 BufferCoord(column + int(segment.size()), line), QString(),
                                 smColumn);
        // Before the break to the next line, which is recorded at the end of this line as
        // stored: redo, which writes lines untrimmed, takes the blanks away before it breaks.
        if (addToUndoList)
            RecordTrimmedBlanks();
    }
    TScrollPastEol pastEol(*this);
    SetCaretXY(BufferCoord(column + int(segments.last().size()), line));
    return added;
}

int TCustomSxEdit::InsertLines(const QStringList &segments)
{
    int line = FCaretY;
    int added = 0;
    // Whole lines go in before the caret line also in overwrite mode: written over existing
    // lines they would take text with them that no undo item records.
    for (qsizetype i = 0; i + 1 < segments.size(); ++i) {
        FLines->Insert(line - 1, segments.at(i));
        ++added;
        ++line;
    }
    QString last = segments.last();
    if (line > FLines->Count()) {
        FLines->Add(QString());
        ++added;
    } else {
        last += FLines->Get(line - 1);
    }
    ProperSetLine(line - 1, last);
    SetCaretXY(BufferCoord(int(segments.last().size()) + 1, line));
    return added;
}

int TCustomSxEdit::FirstAddedLine(TSxSelectionMode mode, const TBufferCoord &start,
                                  int added) const
{
    switch (mode) {
    case smNormal:
        return start.Char > 1 ? start.Line + 1 : start.Line;
    case smColumn:
        return FLines->Count() - added + 1; // below the lines that were there
    case smLine:
        break;
    }
    return start.Line;
}

void TCustomSxEdit::SetSelTextPrimitive(TSxSelectionMode mode, const QString &value,
                                        bool addToUndoList)
{
    TPaintLock lock(*this);
    FLines->BeginUpdate();
    TScopeExit endUpdate([this] { FLines->EndUpdate(); });
    const QStringList segments = SplitLines(value);
    const bool inserts = segments.size() > 1 || !segments.first().isEmpty();
    if (SelAvail())
        DeleteSelectionBefore(mode, value);
    if (inserts) {
        const TBufferCoord start = CaretXY();
        int added = 0;
        switch (mode) {
        case smNormal:
            added = InsertNormal(segments);
            break;
        case smColumn:
            added = InsertColumn(segments, addToUndoList);
            break;
        case smLine:
            SetCaretX(1);
            added = InsertLines(segments);
            break;
        }
        if (added > 0)
            DoLinesInserted(FirstAddedLine(mode, start, added), added);
    }
    if (FCaretY < 1)
        SetCaretY(1);
}

void TCustomSxEdit::SetSelText(const QString &value)
{
    TUndoBlock block(*FUndoList);
    if (SelAvail())
        FUndoList->AddChange(urDelete, FBlockBegin, FBlockEnd, SelTextRemoved(),
                             FActiveSelectionMode);
    else
        SetActiveSelectionMode(FSelectionMode);
    OrderBlock();
    // The text goes in where deleting the selection leaves the caret.
    TBufferCoord at = SelAvail() ? FBlockBegin : CaretXY();
    if (FActiveSelectionMode == smLine)
        at.Char = 1;
    const TBufferCoord start = InsertionStart(at);
    SetSelTextPrimitive(FActiveSelectionMode, value, true);
    // Recorded in normal mode also for whole lines: the text went in at the start of a line,
    // and undo takes away only that text, not the line it went into.
    if (!value.isEmpty() && FActiveSelectionMode != smColumn)
        FUndoList->AddChange(urInsert, start, InsertedTextEnd(at, value), QString(), smNormal);
    RecordTrimmedBlanks();
}

// Puts the block ends in text order, keeping the active selection mode that setting the end
// would reset (the selection is deleted in the mode its undo item records) and the selection
// also where the user may not select.
void TCustomSxEdit::OrderBlock()
{
    TOwnSelection own(*this);
    const TSxSelectionMode mode = FActiveSelectionMode;
    const TBufferCoord begin = GetBlockBegin();
    const TBufferCoord end = GetBlockEnd();
    SetBlockBegin(begin);
    SetBlockEnd(end);
    SetActiveSelectionMode(mode);
}

void TCustomSxEdit::InsertBlock(const TBufferCoord &blockBegin, const TBufferCoord &blockEnd,
                                const QString &text, bool addToUndoList)
{
    SetCaretAndSelection(blockBegin, blockBegin, blockEnd);
    SetActiveSelectionMode(smColumn);
    SetSelTextPrimitive(smColumn, text, addToUndoList);
    StatusChanged(StatusChange(scSelection));
}

// The text that deleting the selection removes: in column mode the characters each line has
// between the two ends, without the padding the selected text gets on short lines, so that
// undo puts back exactly what was there.
QString TCustomSxEdit::SelTextRemoved() const
{
    if (FActiveSelectionMode != smColumn || !SelAvail())
        return GetSelText();
    const TBufferCoord begin = GetBlockBegin();
    const TBufferCoord end = GetBlockEnd();
    const int first = std::min(begin.Char, end.Char);
    const int last = std::max(begin.Char, end.Char);
    QStringList rows;
    for (int line = begin.Line; line <= end.Line && line <= FLines->Count(); ++line)
        rows.append(FLines->Get(line - 1).mid(first - 1, last - first));
    return rows.join(LineBreakText);
}

// Where a text inserted at a position ends, also where trimming took blanks at its end away
// again: undo first puts those back, then takes the whole text away.
TBufferCoord TCustomSxEdit::InsertedTextEnd(const TBufferCoord &at, const QString &text) const
{
    const QStringList segments = SplitLines(text);
    if (segments.size() == 1)
        return BufferCoord(at.Char + int(text.size()), at.Line);
    return BufferCoord(int(segments.last().size()) + 1, at.Line + int(segments.size()) - 1);
}

// Where an insertion at a position begins for undo: past the end of its line the text is put
// after a pad of spaces, and the pad belongs to the insertion, so that undo takes it away too.
TBufferCoord TCustomSxEdit::InsertionStart(const TBufferCoord &at) const
{
    if (at.Line < 1)
        return at;
    // A line that does not exist yet is added empty, and the pad starts at its beginning.
    const int length = at.Line <= FLines->Count() ? int(FLines->Get(at.Line - 1).size()) : 0;
    return BufferCoord(std::min(at.Char, length + 1), at.Line);
}

// ---- Typing ---------------------------------------------------------------------------------

// When the caret reaches the right edge of the window, the text scrolls by up to 25 columns.
void TCustomSxEdit::ScrollAfterTyping()
{
    if (FCharsInWindow > 0 && DisplayX() >= FLeftChar + FCharsInWindow)
        SetLeftChar(FLeftChar + std::min(25, FCharsInWindow - 1));
}

void TCustomSxEdit::DoTypeChar(QChar ch)
{
    if (ReadOnly() || ch.unicode() < 0x20 || ch.unicode() == 0x7F)
        return;
    if (SelAvail()) {
        SetSelText(QString(ch));
        return;
    }
    if (FLines->Count() == 0)
        FLines->Add(QString());
    const QString original = CaretLineText();
    QString line = original;
    int pad = 0;
    if (line.size() < FCaretX - 1) {
        // Padded up to the caret in both modes: in overwrite mode the character then goes at
        // the line end, where it replaces nothing that undo would have to put back.
        const int width = FCaretX - 1 - int(line.size());
        const QString padding =
            line.isEmpty() ? GetLeftSpacing(width, true) : RepeatChar(u' ', width);
        line += padding;
        pad = int(padding.size());
    }
    TScrollPastEol pastEol(*this);
    const TBufferCoord start = CaretXY();
    // The typed character's index in the line (a pad of tabs is shorter than the columns it
    // fills), the character it replaced and the caret after it.
    const int index = int(std::min<qsizetype>(FCaretX - 1, line.size()));
    QString replaced;
    int caretChar;
    if (FInsertMode) {
        if (!WordWrap() && !HasOption(eoAutoSizeMaxScrollWidth) && FCaretX > FMaxScrollWidth)
            return;
        line.insert(index, ch);
        if (HasOption(eoTrimTrailingSpaces) && IsBlank(ch) && IsBlankText(line))
            caretChar = TabExpandedLength(line, FTabWidth) + 1;
        else if (!original.isEmpty())
            caretChar = FCaretX + 1;
        else
            caretChar = int(line.size()) + 1;
    } else {
        if (index < line.size()) {
            replaced = line.at(index);
            line[index] = ch;
        } else {
            line += ch;
        }
        caretChar = FCaretX + 1;
    }
    ProperSetLine(FCaretY - 1, line);
    SetCaretXY(BufferCoord(caretChar, start.Line));
    {
        // Up to the typed character's end, not the caret's: after a blank typed on a blank line
        // the caret stands at the column the line reached, past characters undo must not take.
        const TBufferCoord typed{index + 1, start.Line};
        const TBufferCoord typedEnd{index + 2, start.Line};
        TUndoBlock block(*FUndoList);
        if (pad == 0) {
            FUndoList->AddChange(urInsert, start, typedEnd, replaced, smNormal);
        } else {
            // The pad sits just before the typed character; one undo takes both away.
            FUndoList->AddChange(urWhiteSpaceAdd, typed,
                                 BufferCoord(typed.Char - pad, typed.Line), QString(), smNormal);
            FUndoList->AddChange(urInsert, typed, typedEnd, replaced, smNormal);
        }
        RecordTrimmedBlanks();
    }
    ScrollAfterTyping();
}

void TCustomSxEdit::DoImeStr(const QString &text)
{
    if (ReadOnly())
        return;
    const qsizetype zero = text.indexOf(QChar(0));
    const QString value = zero < 0 ? text : text.left(zero);
    if (SelAvail()) {
        // Recorded in the selection's own mode, as for a typed character: undo must put back
        // whole lines or a column block as they were.
        SetSelText(value);
        InvalidateGutter();
        return;
    }
    if (FLines->Count() == 0)
        FLines->Add(QString());
    // The pad belongs to the insertion, so that undo takes it away too.
    const TBufferCoord padStart = InsertionStart(CaretXY());
    QString line = CaretLineText();
    if (line.size() < FCaretX - 1)
        line += RepeatChar(u' ', FCaretX - 1 - int(line.size()));
    TScrollPastEol pastEol(*this);
    const TBufferCoord start = CaretXY();
    QString removed;
    if (!FInsertMode) {
        removed = line.mid(FCaretX - 1, value.size());
        line.remove(FCaretX - 1, value.size());
    }
    line.insert(FCaretX - 1, value);
    TUndoBlock block(*FUndoList);
    ProperSetLine(FCaretY - 1, line);
    SetCaretXY(BufferCoord(FCaretX + int(value.size()), start.Line));
    FUndoList->AddChange(urInsert, padStart, CaretXY(), removed, smNormal);
    RecordTrimmedBlanks();
    ScrollAfterTyping();
}

// ---- Deleting -------------------------------------------------------------------------------

// Deletes the selection and records it, as after the caret when the selection was made
// backwards.
void TCustomSxEdit::DeleteSelectionRecorded()
{
    const TBufferCoord begin = FBlockBegin;
    const TBufferCoord end = FBlockEnd;
    const QString text = SelTextRemoved();
    const TSxSelectionMode mode = FActiveSelectionMode;
    TUndoBlock block(*FUndoList);
    SetSelTextPrimitive(mode, QString(), true);
    FUndoList->AddChange(IsBefore(begin, end) ? urDelete : urDeleteAfterCaret, begin, end, text,
                         mode);
    RecordTrimmedBlanks();
}

// The leading width of the nearest line above the caret line that is narrower than width; 0
// when none is.
int TCustomSxEdit::NarrowerIndentAbove(int width, bool wantTabs) const
{
    for (int i = FCaretY - 2; i >= 0; --i) {
        const int indent = LeftSpacesEx(FLines->Get(i), wantTabs);
        if (indent < width)
            return indent;
    }
    return 0;
}

void TCustomSxEdit::DoDeleteLastChar()
{
    if (ReadOnly())
        return;
    // The caret may move several times: plug-ins and the window paint once around all of it.
    DoOnPaintTransientEx(ttBefore, true);
    TScopeExit unlock([this] { DoOnPaintTransientEx(ttAfter, true); });
    if (SelAvail()) {
        DeleteSelectionRecorded();
        return;
    }
    const TBufferCoord oldCaret = CaretXY();
    QString line = CaretLineText();
    const int length = int(line.size());
    QString removed;
    QString edited; // the caret line as edited, before trimming stores it
    TBufferCoord caret = oldCaret;
    if (FCaretX > length + 1) {
        if (!HasOption(eoSmartTabDelete))
            caret.Char = FCaretX - 1;
        else if (length > 0)
            caret.Char = length + 1;
        else
            caret.Char = NarrowerIndentAbove(FCaretX - 1, HasOption(eoTrimTrailingSpaces)) + 1;
    } else if (FCaretX == 1) {
        if (FCaretY == 1)
            return;
        const QString previous = FLines->Get(FCaretY - 2);
        caret = BufferCoord(int(previous.size()) + 1, FCaretY - 1);
        FLines->Delete(FCaretY - 1);
        DoLinesDeleted(FCaretY, 1);
        ProperSetLine(caret.Line - 1, previous + line);
        removed = LineBreakText;
    } else {
        const QChar before = line.at(FCaretX - 2);
        int from = FCaretX - 2;
        if (before.unicode() <= 32 && FCaretX - 1 == LeftSpaces(line)) {
            if (HasOption(eoSmartTabDelete)) {
                from = NarrowerIndentAbove(FCaretX - 1, false);
            } else {
                int distance = (DisplayX() - 1) % FTabWidth;
                if (distance == 0)
                    distance = FTabWidth;
                from = FCaretX - 1;
                int width = 0;
                while (from > 0 && width < distance) {
                    --from;
                    if (line.at(from) == u'\t')
                        break;
                    ++width;
                }
            }
        }
        removed = line.mid(from, FCaretX - 1 - from);
        line.remove(from, FCaretX - 1 - from);
        ProperSetLine(FCaretY - 1, line);
        edited = line;
        caret.Char = from + 1;
    }
    if (caret != oldCaret) {
        TScrollPastEol pastEol(*this);
        SetCaretXY(caret);
        {
            TUndoBlock block(*FUndoList);
            FUndoList->AddChange(urSilentDelete, caret, oldCaret, removed, smNormal);
            RecordTrimmedBlanks();
        }
        // Trimming took trailing blanks with a tab away: the caret keeps the display column it
        // had in the edited text.
        const int stored = StoredCaretChar(caret.Line, edited, caret.Char);
        if (stored != caret.Char) {
            caret.Char = stored;
            SetCaretXY(caret);
        }
    }
    EnsureCursorPosVisible();
}

void TCustomSxEdit::DoDeleteChar()
{
    if (ReadOnly())
        return;
    if (SelAvail()) {
        DeleteSelectionRecorded();
        return;
    }
    const TBufferCoord caret = CaretXY();
    QString line = CaretLineText();
    TUndoBlock block(*FUndoList);
    if (FCaretX <= line.size()) {
        const QString removed = line.mid(FCaretX - 1, 1);
        line.remove(FCaretX - 1, 1);
        ProperSetLine(FCaretY - 1, line);
        FUndoList->AddChange(urSilentDeleteAfterCaret, caret, BufferCoord(FCaretX + 1, FCaretY),
                             removed, smNormal);
    } else if (FCaretY < FLines->Count()) {
        // The next line's text goes to the caret, after spaces that undo takes away again.
        PadToCaretRecorded();
        const QString next = FLines->Get(FCaretY);
        ProperSetLine(FCaretY - 1, CaretLineText() + next);
        FLines->Delete(FCaretY);
        DoLinesDeleted(FCaretY + 1, 1);
        FUndoList->AddChange(urSilentDeleteAfterCaret, caret, BufferCoord(1, FCaretY + 1),
                             LineBreakText, smNormal);
    }
    RecordTrimmedBlanks();
}

// Pads the caret line with spaces up to a caret past its end and records the pad, so that
// undo takes it away again.
void TCustomSxEdit::PadToCaretRecorded()
{
    if (FCaretY > FLines->Count())
        return;
    const QString line = CaretLineText();
    const int width = FCaretX - 1 - int(line.size());
    if (width <= 0)
        return;
    FLines->Put(FCaretY - 1, line + RepeatChar(u' ', width));
    FUndoList->AddChange(urWhiteSpaceAdd, CaretXY(), BufferCoord(int(line.size()) + 1, FCaretY),
                         QString(), smNormal);
}

void TCustomSxEdit::DoDeleteWordOrEol(bool word)
{
    if (ReadOnly())
        return;
    const TBufferCoord caret = CaretXY();
    const TBufferCoord target =
        word ? DeleteWordEnd(caret) : BufferCoord(int(CaretLineText().size()) + 1, caret.Line);
    // At or past the end of the last line no word follows, and at or past a line's end no
    // end of line: the line stays as it is.
    if (!IsBefore(caret, target))
        return;
    // From past the line end the deletion keeps the caret where it stands: the line is padded
    // up to it, recorded, and the deletion starts there.
    TUndoBlock block(*FUndoList);
    PadToCaretRecorded();
    const QString removed = RemoveRange(caret, target);
    FUndoList->AddChange(urSilentDeleteAfterCaret, caret, target, removed, smNormal);
    RecordTrimmedBlanks();
    SetCaretXY(caret);
}

// Where ecDeleteWord deletes to: past the word at the caret and the spaces after it; from a
// line's end, or past it, to the next line's first character that is not a space.
TBufferCoord TCustomSxEdit::DeleteWordEnd(const TBufferCoord &caret) const
{
    TBufferCoord target = WordEndEx(caret);
    const bool lastLine = caret.Line >= FLines->Count();
    if (target.Char < caret.Char || (target == caret && !lastLine)) {
        const QString text = FLines->Get(target.Line - 1);
        if (target.Char > text.size()) {
            if (!lastLine)
                target = BufferCoord(1, target.Line + 1);
        } else if (text.at(target.Char - 1) != u' ') {
            ++target.Char;
        }
    }
    if (target.Line >= 1 && target.Line <= FLines->Count()) {
        const QString text = FLines->Get(target.Line - 1);
        while (target.Char <= text.size() && text.at(target.Char - 1) == u' ')
            ++target.Char;
    }
    return target;
}

void TCustomSxEdit::DoDeleteLastWordOrBol(bool word)
{
    if (ReadOnly())
        return;
    const TBufferCoord caret = CaretXY();
    const TBufferCoord target = word ? PrevWordPos() : BufferCoord(1, caret.Line);
    if (target == caret)
        return;
    TUndoBlock block(*FUndoList);
    const QString removed = RemoveRange(caret, target);
    FUndoList->AddChange(urSilentDelete, target, caret, removed, smNormal);
    RecordTrimmedBlanks();
    SetCaretXY(target);
}

void TCustomSxEdit::DoDeleteLine()
{
    if (ReadOnly() || FLines->Count() == 0)
        return;
    const QString line = CaretLineText();
    const int caretLine = FCaretY;
    if (caretLine == FLines->Count() && line.isEmpty())
        return;
    if (SelAvail())
        SetBlockBegin(CaretXY());
    if (caretLine == FLines->Count()) {
        FLines->Put(caretLine - 1, QString());
        FUndoList->AddChange(urSilentDeleteAfterCaret, BufferCoord(1, caretLine),
                             BufferCoord(int(line.size()) + 1, caretLine), line, smNormal);
    } else {
        FLines->Delete(caretLine - 1);
        FUndoList->AddChange(urSilentDeleteAfterCaret, BufferCoord(1, caretLine),
                             BufferCoord(1, caretLine + 1), line + LineBreakText, smNormal);
        DoLinesDeleted(caretLine, 1);
    }
    SetCaretXY(BufferCoord(1, caretLine));
}

// ---- Line breaks ----------------------------------------------------------------------------

void TCustomSxEdit::DoLineBreak(bool moveCaret)
{
    if (ReadOnly())
        return;
    TUndoBlock block(*FUndoList);
    if (SelAvail()) {
        const TBufferCoord begin = FBlockBegin;
        const TBufferCoord end = FBlockEnd;
        const QString text = SelTextRemoved();
        const TSxSelectionMode mode = FActiveSelectionMode;
        SetSelTextPrimitive(mode, QString(), false);
        FUndoList->AddChange(urDelete, begin, end, text, mode);
        RecordTrimmedBlanks();
    }
    if (FLines->Count() == 0)
        FLines->Add(QString());
    const TBufferCoord caret = CaretXY();
    const QString line = CaretLineText();
    TBufferCoord newCaret = caret;
    int insertedAt = caret.Line; // the first line that moved down
    QString typedIndent;
    if (line.isEmpty()) {
        int width = 0;
        if (HasOption(eoAutoIndent)) {
            for (int i = caret.Line - 1; i >= 0; --i) {
                const QString above = FLines->Get(i);
                if (!above.isEmpty()) {
                    width = TabExpandedLength(LeadingBlanks(above), FTabWidth);
                    break;
                }
            }
        }
        FLines->Insert(caret.Line - 1, QString());
        FUndoList->AddChange(urLineBreak, caret, caret, QString(), smNormal);
        newCaret = BufferCoord(width + 1, caret.Line + 1);
    } else if (caret.Char > line.size()) {
        if (HasOption(eoAutoIndent))
            typedIndent = line.left(LeftSpaces(line));
        FLines->Insert(caret.Line, QString());
        FUndoList->AddChange(urLineBreak, caret, caret, QString(), smNormal);
        newCaret = BufferCoord(1, caret.Line + 1);
        insertedAt = caret.Line + 1;
    } else if (caret.Char == 1) {
        FLines->Insert(caret.Line - 1, QString());
        FUndoList->AddChange(urLineBreak, caret, caret, line, smNormal);
        newCaret = BufferCoord(1, caret.Line + 1);
    } else {
        const QString left = line.left(caret.Char - 1);
        const QString right = line.mid(caret.Char - 1);
        const QString indent = GetLeftSpacing(LeftSpacesEx(left, true), true);
        FLines->Insert(caret.Line, indent + right);
        ProperSetLine(caret.Line - 1, left);
        FUndoList->AddChange(urLineBreak, caret, caret, right, smNormal);
        RecordTrimmedBlanks();
        newCaret = BufferCoord(int(indent.size()) + 1, caret.Line + 1);
        // The indentation is an insertion of its own, so that redo puts back the same blanks
        // whatever the options are by then.
        if (!indent.isEmpty())
            FUndoList->AddChange(urInsert, BufferCoord(1, newCaret.Line), newCaret, QString(),
                                 smNormal);
        insertedAt = caret.Line + 1;
    }
    DoLinesInserted(insertedAt, 1);
    {
        TScrollPastEol pastEol(*this);
        SetCaretXY(moveCaret ? newCaret : caret);
    }
    if (moveCaret) {
        for (const QChar c : std::as_const(typedIndent))
            CommandProcessor(c == u'\t' ? ecTab : ecChar, c, nullptr);
    }
    EnsureCursorPosVisible();
    UpdateLastCaretX();
}

// ---- Tabs and indentation -------------------------------------------------------------------

// Whether Tab and Shift+Tab act on the selected lines as a block.
bool TCustomSxEdit::TabActsOnBlock() const
{
    if (!HasOption(eoTabIndent) || !SelAvail())
        return false;
    const TBufferCoord begin = GetBlockBegin();
    const TBufferCoord end = GetBlockEnd();
    if (begin.Line != end.Line)
        return FActiveSelectionMode != smColumn;
    return begin.Char == 1 && end.Char > CaretLineText().size();
}

// The columns from the caret's display column to the next word start in the nearest line above
// that reaches that column; 0 when there is none.
int TCustomSxEdit::SmartTabStep() const
{
    if (!HasOption(eoSmartTabs) || FCaretY <= 1)
        return 0;
    const int column = DisplayX();
    for (int i = FCaretY - 2; i >= 0; --i) {
        // In cells: a wide glyph above takes the columns it is drawn in.
        const QString above = ExpandWideGlyphs(FLines->GetExpandedString(i));
        if (above.size() < column)
            continue;
        qsizetype pos = column - 1;
        while (pos < above.size() && !IsBlank(above.at(pos)))
            ++pos;
        while (pos < above.size() && IsBlank(above.at(pos)))
            ++pos;
        return int(pos - (column - 1));
    }
    return 0;
}

void TCustomSxEdit::DoTabKey()
{
    if (ReadOnly())
        return;
    if (TabActsOnBlock()) {
        const bool singleLine = GetBlockBegin().Line == GetBlockEnd().Line;
        DoBlockIndent();
        if (singleLine) {
            // The line stays selected from its start, indentation included, so that the next
            // Tab indents it again.
            TBufferCoord begin = FBlockBegin;
            TBufferCoord end = FBlockEnd;
            (IsBefore(end, begin) ? end : begin).Char = 1;
            SetCaretAndSelection(CaretXY(), begin, end);
        }
        return;
    }
    int step = SmartTabStep();
    TUndoBlock block(*FUndoList);
    if (SelAvail()) {
        FUndoList->AddChange(urDelete, FBlockBegin, FBlockEnd, SelTextRemoved(),
                             FActiveSelectionMode);
        SetSelTextPrimitive(FActiveSelectionMode, QString(), false);
        RecordTrimmedBlanks();
    }
    if (FLines->Count() == 0)
        FLines->Add(QString());
    const TBufferCoord start = CaretXY();
    // Past the line end the text goes in after a pad that belongs to the insertion.
    const TBufferCoord insertedFrom = InsertionStart(start);
    const QString line = CaretLineText();
    const bool smart = step > 0;
    if (!smart) {
        step = FTabWidth;
        if (HasOption(eoTabsToSpaces))
            step = FTabWidth - (start.Char - 1) % FTabWidth;
    }
    QString text;
    int caretChar;
    if (HasOption(eoTabsToSpaces)) {
        text = RepeatChar(u' ', step);
        caretChar = start.Char + step;
    } else if (HasOption(eoTrimTrailingSpaces) && start.Char > line.size()) {
        const int column = DisplayX();
        const int target = smart ? column + step : (column - 1) / FTabWidth * FTabWidth + FTabWidth + 1;
        caretChar = start.Char + target - column;
    } else {
        const QString before = line.left(start.Char - 1);
        if (smart && IsBlankText(before)) {
            const int column = DisplayX();
            const int target = column + step;
            int at = column;
            int nextStop = (at - 1) / FTabWidth * FTabWidth + FTabWidth + 1;
            while (nextStop <= target) {
                text += u'\t';
                at = nextStop;
                nextStop += FTabWidth;
            }
            text += RepeatChar(u' ', target - at);
        } else {
            text = QStringLiteral("\t");
        }
        caretChar = start.Char + int(text.size());
        if (HasOption(eoTrimTrailingSpaces) && IsBlankText(line))
            caretChar = start.Char + TabExpandedLength(before + text, FTabWidth) -
                        TabExpandedLength(before, FTabWidth);
    }
    if (!text.isEmpty()) {
        // In column mode the insertion records itself; otherwise it is a run of characters on
        // the caret line, also in line mode.
        if (FActiveSelectionMode == smColumn) {
            SetSelTextPrimitive(smColumn, text, true);
        } else {
            // Up to the text's end, not the caret's: on a blank line the caret stands at the
            // column the text reached, past characters undo must not take.
            SetSelTextPrimitive(smNormal, text, true);
            FUndoList->AddChange(urInsert, insertedFrom, InsertedTextEnd(start, text), QString(),
                                 smNormal);
        }
        RecordTrimmedBlanks();
    }
    TScrollPastEol pastEol(*this);
    SetCaretXY(BufferCoord(caretChar, start.Line));
    EnsureCursorPosVisible();
}

void TCustomSxEdit::DoShiftTabKey()
{
    if (ReadOnly())
        return;
    if (TabActsOnBlock()) {
        DoBlockUnindent();
        return;
    }
    const TBufferCoord caret = CaretXY();
    const QString line = CaretLineText();
    int x = FCaretX;
    if (HasOption(eoSmartTabs) && FCaretX > 1) {
        for (int i = FCaretY - 2; i >= 0; --i) {
            const QString above = FLines->Get(i);
            if (above.size() < FCaretX - 1)
                continue;
            int p = FCaretX - 1;
            while (p > 1 && above.at(p - 1) == u' ')
                --p;
            while (p > 1 && above.at(p - 2) != u' ')
                --p;
            x = p;
            break;
        }
    }
    if (x == FCaretX && FCaretX > 1) {
        const int stop = FTabWidth * ((FCaretX - 2) / FTabWidth) + 1;
        if (FCaretX > line.size() + 1)
            x = stop;
        else if (x > stop && line.at(FCaretX - 2) == u'\t')
            --x;
        else
            while (x > stop && line.at(x - 2) == u' ')
                --x;
    }
    if (x >= FCaretX)
        return;
    const TBufferCoord from{x, caret.Line};
    TUndoBlock block(*FUndoList);
    const QString removed = RemoveRange(from, caret);
    FUndoList->AddChange(urSilentDelete, from, caret, removed, smNormal);
    RecordTrimmedBlanks();
    TScrollPastEol pastEol(*this);
    SetCaretXY(from);
}

void TCustomSxEdit::DoBlockIndent()
{
    if (!SelAvail())
        return;
    const TBufferCoord begin = GetBlockBegin();
    TBufferCoord end = GetBlockEnd();
    const int last = end.Char == 1 ? end.Line - 1 : end.Line;
    const bool spaces = HasOption(eoTabsToSpaces);
    const QString unit = spaces ? RepeatChar(u' ', FTabWidth) : QStringLiteral("\t");
    const int unitLength = int(unit.size());
    QStringList rows;
    for (int line = begin.Line; line <= last; ++line)
        rows.append(unit);
    const TSxSelectionMode oldMode = FActiveSelectionMode;
    const TBufferCoord caret = CaretXY();
    {
        TUndoBlock block(*FUndoList);
        const int column = oldMode == smColumn ? std::min(begin.Char, end.Char) : 1;
        const TBufferCoord at{column, begin.Line};
        InsertBlock(at, at, rows.join(LineBreakText), true);
        RecordTrimmedBlanks();
        FUndoList->AddChange(urIndent, begin, end, QString(), smColumn);
        FUndoList->AddChange(urIndent, BufferCoord(begin.Char + unitLength, begin.Line),
                             BufferCoord(end.Char + unitLength, end.Line), QString(), smColumn);
    }
    const int caretChar = end.Char == 1 ? 1 : caret.Char + (spaces ? FTabWidth : 1);
    if (end.Char > 1)
        end.Char += unitLength;
    SetCaretAndSelection(BufferCoord(caretChar, caret.Line),
                         BufferCoord(begin.Char + unitLength, begin.Line), end);
    SetActiveSelectionMode(oldMode);
}

void TCustomSxEdit::DoBlockUnindent()
{
    if (!SelAvail())
        return;
    TBufferCoord begin = GetBlockBegin();
    TBufferCoord end = GetBlockEnd();
    const int last = end.Char == 1 ? end.Line - 1 : end.Line;
    const TSxSelectionMode oldMode = FActiveSelectionMode;
    const int column = oldMode == smColumn ? std::min(begin.Char, end.Char) : 1;
    TBufferCoord caret = CaretXY();
    std::vector<int> widths;
    QStringList removed;
    for (int line = begin.Line; line <= last; ++line) {
        const QString text = FLines->Get(line - 1);
        const qsizetype p = column - 1;
        int width = 0;
        if (p < text.size() && text.at(p) == u'\t') {
            width = 1;
        } else {
            while (width < FTabWidth && p + width < text.size() && text.at(p + width) == u' ')
                ++width;
            if (width < FTabWidth && p + width < text.size() && text.at(p + width) == u'\t')
                ++width;
        }
        widths.push_back(width);
        removed.append(text.mid(p, width));
        if (line == caret.Line && caret.Char != 1)
            caret.Char = std::max(1, caret.Char - width);
    }
    if (std::any_of(widths.begin(), widths.end(), [](int w) { return w > 0; })) {
        TUndoBlock block(*FUndoList);
        for (int line = begin.Line; line <= last; ++line) {
            QString text = FLines->Get(line - 1);
            text.remove(column - 1, widths.at(size_t(line - begin.Line)));
            ProperSetLine(line - 1, text);
        }
        FUndoList->AddChange(urUnindent, begin, end, removed.join(LineBreakText), oldMode);
        RecordTrimmedBlanks();
    }
    if (oldMode != smColumn && !widths.empty()) {
        begin.Char = std::max(1, begin.Char - widths.front());
        if (last == end.Line)
            end.Char = std::max(1, end.Char - widths.back());
    }
    SetCaretAndSelection(caret, begin, end);
    SetActiveSelectionMode(oldMode);
}

// ---- Case changes ---------------------------------------------------------------------------

namespace {

QString ToggleCaseText(const QString &text)
{
    QString result = text;
    for (QChar &c : result)
        c = c.isUpper() ? LowerCaseChar(c) : UpperCaseChar(c);
    return result;
}

QString TitleCaseText(const QString &text)
{
    return UpperCaseText(text.left(1)) + LowerCaseText(text.mid(1));
}

} // namespace

void TCustomSxEdit::DoCaseChange(TSxEditorCommand command)
{
    if (ReadOnly())
        return;
    const bool hadSelection = SelAvail();
    const TBufferCoord oldBegin = GetBlockBegin();
    const TBufferCoord oldEnd = GetBlockEnd();
    const TBufferCoord oldCaret = CaretXY();
    const bool wordCommand = command >= ecUpperCase && command <= ecTitleCase;
    TOwnSelection own(*this);
    TScopeExit restore([&] {
        if (wordCommand)
            SetCaretXY(oldCaret);
        else if (hadSelection)
            SetCaretAndSelection(oldCaret, oldBegin, oldEnd);
    });
    if (wordCommand) {
        SetWordBlock(CaretXY());
        for (int tries = 0; tries < 2 && !SelAvail(); ++tries) {
            SetCaretXY(PrevWordPos());
            SetWordBlock(CaretXY());
        }
    } else if (!hadSelection) {
        if (FCaretX > CaretLineText().size() && FCaretY < FLines->Count())
            SetCaretXY(BufferCoord(1, FCaretY + 1));
        else
            MoveCaretHorz(1, true);
    }
    // A word or a character is a run of characters whatever the selection mode: in line mode
    // its replacement would take the whole line with it.
    if (wordCommand || !hadSelection)
        SetActiveSelectionMode(smNormal);
    QString text = GetSelText();
    if (text.isEmpty())
        return;
    switch (command) {
    case ecUpperCase:
    case ecUpperCaseBlock:
        text = UpperCaseText(text);
        break;
    case ecLowerCase:
    case ecLowerCaseBlock:
        text = LowerCaseText(text);
        break;
    case ecToggleCase:
    case ecToggleCaseBlock:
        text = ToggleCaseText(text);
        break;
    default:
        text = TitleCaseText(text);
        break;
    }
    TUndoBlock block(*FUndoList);
    if (hadSelection)
        FUndoList->AddChange(urSelection, oldBegin, oldEnd, QString(), FActiveSelectionMode);
    else
        FUndoList->AddChange(urSelection, oldCaret, oldCaret, QString(), FActiveSelectionMode);
    FUndoList->AddChange(urCaret, oldCaret, oldCaret, QString(), FActiveSelectionMode);
    SetSelText(text);
}

// ---- Bracket matching -----------------------------------------------------------------------

// Per character of a line: whether it lies in a string or comment token of the highlighter.
std::vector<bool> TCustomSxEdit::QuotedCharacters(int index) const
{
    const QString text = FLines->Get(index);
    std::vector<bool> quoted(size_t(text.size()), false);
    if (!FHighlighter)
        return quoted;
    const TSxHighlighterAttributes *comment = FHighlighter->DefaultAttribute(daComment);
    const TSxHighlighterAttributes *string = FHighlighter->DefaultAttribute(daString);
    if (index == 0)
        FHighlighter->ResetRangeState();
    else
        FHighlighter->RestoreRange(FLines->GetRange(index - 1));
    FHighlighter->SetLineText(text, index);
    while (!FHighlighter->EndOfLine()) {
        const TSxHighlighterAttributes *attribute = FHighlighter->TokenAttribute();
        if (attribute && (attribute == comment || attribute == string)) {
            const int start = FHighlighter->TokenStart();
            const int end = std::min<int>(start + int(FHighlighter->TokenText().size()),
                                          int(text.size()));
            for (int i = start; i < end; ++i)
                quoted[size_t(i)] = true;
        }
        FHighlighter->NextToken();
    }
    return quoted;
}

TBufferCoord TCustomSxEdit::GetMatchingBracketEx(const TBufferCoord &aPoint)
{
    static const QString brackets = QStringLiteral("()[]{}<>");
    if (aPoint.Line < 1 || aPoint.Line > FLines->Count())
        return {};
    const QString start = FLines->Get(aPoint.Line - 1);
    if (aPoint.Char < 1 || aPoint.Char > start.size())
        return {};
    const qsizetype which = brackets.indexOf(start.at(aPoint.Char - 1));
    if (which < 0)
        return {};
    const QChar same = brackets.at(which);
    const QChar partner = brackets.at(which ^ 1);
    const bool forward = which % 2 == 0;
    int level = 1;
    int line = aPoint.Line;
    int pos = aPoint.Char - 1; // 0-based index of the bracket itself
    while (line >= 1 && line <= FLines->Count()) {
        const QString text = FLines->Get(line - 1);
        const std::vector<bool> quoted = QuotedCharacters(line - 1);
        if (pos == INT_MIN)
            pos = forward ? -1 : int(text.size());
        for (pos += forward ? 1 : -1; pos >= 0 && pos < text.size(); pos += forward ? 1 : -1) {
            const QChar c = text.at(pos);
            if ((c != same && c != partner) || quoted[size_t(pos)])
                continue;
            level += c == same ? 1 : -1;
            if (level == 0)
                return BufferCoord(pos + 1, line);
        }
        line += forward ? 1 : -1;
        pos = INT_MIN;
    }
    return {};
}

TBufferCoord TCustomSxEdit::GetMatchingBracket()
{
    return GetMatchingBracketEx(CaretXY());
}

void TCustomSxEdit::FindMatchingBracket()
{
    InternalSetCaretXY(GetMatchingBracket());
}

} // namespace tolvane
