/*
 * Stores the memo's lines and carries out typing, deleting, word moves, tabs, clipboard and
 * indenting on them. The store does the work on the lines, mostly without recording it; the
 * editor's methods add the undo records, notify the view and place the caret. Stored lines may
 * lack their trailing blanks, and the caret may stand beyond the text, so edits call ReLine first
 * to create the rows and blanks up to it. Settling a selection can move the caret too, which is
 * why positions are read after those calls. Rows and columns count from 0, and delete ranges
 * include their end column.
 */
#include "ui/vxeditor/data/VxEditorState.h"

#include "platform/UStringList.h"
#include "platform/UTextFiles.h"
#include "ui/vxeditor/data/VxEditorCommonUndo.h"
#include "ui/widgets/data/UVxSupportStrings.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvane {

namespace {

// Only plain Latin letters, digits and the underscore count. An accented letter is no identifier
// character here, neither for the smart tab stops nor for the order in which completion is told of
// a key.
bool IsIdentChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'0' && u <= u'9') || (u >= u'A' && u <= u'Z') || (u >= u'a' && u <= u'z') ||
           u == u'_';
}

// A character whose low 8 bits are a word separator.
bool IsSeparator(QChar c)
{
    return IsWordSeparator(QChar(static_cast<char16_t>(c.unicode() & 0xFF)));
}

QString WithoutTrailingBlanks(const QString &s)
{
    qsizetype n = s.size();
    while (n > 0 && s[n - 1] == u' ')
        --n;
    return s.left(n);
}

// Never shortens: a line already as long as the width comes back unchanged.
QString PadTo(const QString &s, int width)
{
    return s.size() >= width ? s : s + QString(width - s.size(), u' ');
}

// The silent lock for the length of a scope.
class TSilentLock
{
public:
    explicit TSilentLock(TVxCustomEditorBaseState &editor) : FEditor(editor) { editor.LockSilently(); }
    ~TSilentLock() { FEditor.UnlockSilently(); }
    TSilentLock(const TSilentLock &) = delete;
    TSilentLock &operator=(const TSilentLock &) = delete;

private:
    TVxCustomEditorBaseState &FEditor;
};

// A compound undo group for the length of a scope, when asked for.
class TCompoundGroup
{
public:
    TCompoundGroup(TVxCustomEditorBaseState &editor, bool open) : FEditor(editor), FOpen(open)
    {
        // The destructor closes the group only if it was opened here, so begin and end markers
        // stay paired when the caller asks for no group.
        if (open)
            editor.BeginCompound();
    }
    ~TCompoundGroup()
    {
        if (FOpen)
            FEditor.EndCompound();
    }
    TCompoundGroup(const TCompoundGroup &) = delete;
    TCompoundGroup &operator=(const TCompoundGroup &) = delete;

private:
    TVxCustomEditorBaseState &FEditor;
    bool FOpen;
};

// The store's update bracket: line events inside it become one change at its end.
class TStoreUpdate
{
public:
    explicit TStoreUpdate(TVxEditorStrings &store) : FStore(store) { store.BeginStoreUpdate(); }
    ~TStoreUpdate() { FStore.EndStoreUpdate(); }
    TStoreUpdate(const TStoreUpdate &) = delete;
    TStoreUpdate &operator=(const TStoreUpdate &) = delete;

private:
    TVxEditorStrings &FStore;
};

class TUpdateBracket
{
public:
    explicit TUpdateBracket(TVxCustomEditorBaseState &editor) : FEditor(editor) { editor.BeginUpdate(); }
    // Destructors are noexcept by default, and an exception leaving EndUpdate would then end the
    // program. This lets it reach the caller.
    ~TUpdateBracket() noexcept(false) { FEditor.EndUpdate(); }
    TUpdateBracket(const TUpdateBracket &) = delete;
    TUpdateBracket &operator=(const TUpdateBracket &) = delete;

private:
    TVxCustomEditorBaseState &FEditor;
};

} // namespace

// Accepts all three kinds of line break, and a text with n breaks gives n + 1 pieces: "a\r\nb\n"
// becomes "a", "b" and an empty piece. There is thus always at least one piece, even for an empty
// text. A null character ends the text.
QStringList SplitVxText(const QString &text)
{
    QStringList pieces;
    QString piece;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(0))
            break;
        if (c == u'\r' || c == u'\n') {
            pieces.append(piece);
            piece.clear();
            // A pair of carriage return and line feed is one break; without the skip it would add
            // an empty row.
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i;
        } else {
            piece.append(c);
        }
    }
    pieces.append(piece);
    return pieces;
}

// ---- line store

void TVxEditorStrings::Changed()
{
    if (FUpdateCount > 0)
        FChangedInUpdate = true;
    else
        FVxEditor.LinesChanged();
}

void TVxEditorStrings::EndStoreUpdate()
{
    // Brackets nest, and only the outermost one reports. The flag is cleared before the call, so a
    // bracket opened by the listener starts afresh.
    if (--FUpdateCount == 0 && FChangedInUpdate) {
        FChangedInUpdate = false;
        FVxEditor.LinesChanged();
    }
}

QString TVxEditorStrings::Trimmed(const QString &s) const
{
    return FVxEditor.KeepTrailingBlanks() ? s : WithoutTrailingBlanks(s);
}

// The highest allowed index is passed in because inserting may also name the place just behind the
// last line, while deleting and replacing may not.
void TVxEditorStrings::CheckIndex(int index, int last) const
{
    if (index < 0 || index > last)
        throw EStringListError(QStringLiteral("List index out of bounds (%1)").arg(index));
}

void TVxEditorStrings::Add(const QString &s)
{
    FLines.append(FVxEditor.ReplaceTabsWithBlanks(s));
    Changed();
}

void TVxEditorStrings::Insert(int index, const QString &s)
{
    // The line is stored as given apart from its tabs: unlike Put and SetInternal, inserting does
    // not cut trailing blanks.
    CheckIndex(index, Count());
    FLines.insert(index, FVxEditor.ReplaceTabsWithBlanks(s));
    FVxEditor.LineInserted(index);
    Changed();
}

void TVxEditorStrings::Delete(int index)
{
    CheckIndex(index, Count() - 1);
    FLines.removeAt(index);
    FVxEditor.LineDeleted(index);
    Changed();
}

void TVxEditorStrings::Put(int index, const QString &s)
{
    CheckIndex(index, Count() - 1);
    const QString replaced = FVxEditor.ReplaceTabsWithBlanks(s);
    const QString stored = Trimmed(replaced);
    // Blanks that are cut off get a record of a kind that undoes together with its older
    // neighbour, so trimming never costs the user an undo step of its own.
    if (stored.size() < replaced.size())
        FVxEditor.UndoBuffer().Add(std::make_unique<TVxDeleteTrailUndo>(
            FVxEditor, static_cast<int>(replaced.size()), index, replaced.mid(stored.size())));
    FLines[index] = stored;
    Changed();
}

// Every line gets a break, the last one too. SetText drops the one empty line this would add, so a
// text read here and set again gives the same lines.
QString TVxEditorStrings::Text() const
{
    QString text;
    for (const QString &line : FLines)
        text += line + CrLf;
    return text;
}

void TVxEditorStrings::SetText(const QString &text)
{
    const QString replaced = FVxEditor.ReplaceTabsWithBlanks(text);
    // The pair stands first in the pattern, so it matches as one break and not as two.
    FLines = text.isEmpty() ? QStringList() : replaced.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
    // A text ending in a break has no further empty line.
    if (!FLines.isEmpty() && (replaced.endsWith(u'\n') || replaced.endsWith(u'\r')))
        FLines.removeLast();
    // Told first, so that a caret pulled up to the new text leaves no undo step behind.
    Changed();
    if (FVxEditor.UpdateLock() == 0)
        FVxEditor.UndoBuffer().Clear();
    FVxEditor.ResetViewUnselect();
}

void TVxEditorStrings::Assign(const QStringList &source)
{
    TUpdateBracket update(FVxEditor);
    FLines.clear();
    for (const QString &line : source)
        FLines.append(FVxEditor.ReplaceTabsWithBlanks(line));
    // The old records name rows and columns of the text that was just replaced, so they cannot be
    // applied any more.
    FVxEditor.UndoBuffer().Clear();
    FVxEditor.ResetViewUnselect();
    Changed();
}

void TVxEditorStrings::AddStrings(const QStringList &strings)
{
    TUpdateBracket update(FVxEditor);
    for (const QString &line : strings)
        FLines.append(FVxEditor.ReplaceTabsWithBlanks(line));
    FVxEditor.UndoBuffer().Clear();
    Changed();
}

// Replaces a line without an undo record and without reporting a change; callers look after both.
// Trailing blanks are cut unless the editor keeps them, so the stored line can be shorter than the
// one passed in.
void TVxEditorStrings::SetInternal(int index, const QString &s)
{
    CheckIndex(index, Count() - 1);
    TSilentLock lock(FVxEditor);
    FLines[index] = Trimmed(FVxEditor.ReplaceTabsWithBlanks(s));
}

// Splits the line at x, puts the first piece behind the head and the tail behind the last piece:
// "X\r\nY" at column 2 of "abcd" gives "abX" and "Ycd". Missing rows and columns are filled up
// first. It records nothing, so undo records can use it as well.
void TVxEditorStrings::InsertText(int x, int y, const QString &text)
{
    TSilentLock lock(FVxEditor);
    TStoreUpdate update(*this);
    y = std::max(y, 0);
    while (Count() <= y)
        FLines.append(QString());
    const QString line = FLines[y];
    const QString head = PadTo(line.left(x), x);
    const QString tail = line.mid(x);
    const QStringList pieces = SplitVxText(text);
    if (pieces.size() == 1) {
        SetInternal(y, head + pieces[0] + tail);
    } else {
        SetInternal(y, head + pieces[0]);
        for (int i = 1; i < pieces.size(); ++i) {
            // The row is added empty through Insert, which tells the editor about the new line,
            // and filled afterwards.
            Insert(y + i, QString());
            SetInternal(y + i, pieces[i] + (i == pieces.size() - 1 ? tail : QString()));
        }
    }
}

// Removes everything from the begin up to and including the end column. An end column of -1 takes
// nothing from the end row and only joins it to the begin row: with "abc" above "def", the range
// (3, 0) to (-1, 1) gives "abcdef".
void TVxEditorStrings::DeleteText(int begX, int begY, int endX, int endY)
{
    TSilentLock lock(FVxEditor);
    if (begY < 0) {
        begX = 0;
        begY = 0;
    }
    if (begY >= Count())
        return;
    if (endY >= Count()) {
        endY = Count() - 1;
        // A column beyond the text: the cut below is limited to the length of the row, so the
        // whole last row goes.
        endX = 0x7FFFFFFE;
    }
    begX = std::max(begX, 0);
    TStoreUpdate update(*this);
    const QString first = PadTo(FLines[begY], begX);
    // Copied before the loop, which deletes the end row along with those between. Deleting from
    // the bottom up keeps the remaining row numbers valid.
    const QString last = endY == begY ? first : FLines[endY];
    for (int y = endY; y > begY; --y)
        Delete(y);
    const qsizetype cut = std::min<qsizetype>(static_cast<qsizetype>(endX) + 1, last.size());
    SetInternal(begY, first.left(begX) + (cut < 0 ? last : last.mid(cut)));
}

void TVxEditorStrings::InsertColumnText(int x, int y, const QString &text)
{
    TSilentLock lock(FVxEditor);
    int row = std::max(y, 0);
    // Each piece goes into a row of its own at the same column and the rest of that row moves
    // right; unlike InsertText, no line is split.
    for (const QString &piece : SplitVxText(text)) {
        while (Count() <= row)
            FLines.append(QString());
        const QString line = PadTo(FLines[row], x);
        SetInternal(row, line.left(x) + piece + line.mid(x));
        ++row;
    }
}

void TVxEditorStrings::DeleteColumnText(int begX, int begY, int endX, int endY)
{
    TSilentLock lock(FVxEditor);
    if (begY < 0) {
        begX = 0;
        begY = 0;
    }
    if (begY >= Count())
        return;
    endY = std::min(endY, Count() - 1);
    begX = std::max(begX, 0);
    for (int y = begY; y <= endY; ++y) {
        QString line = FLines[y];
        // A row that ends left of begX loses nothing, and one that ends inside the block loses
        // only what it has.
        line.remove(begX, endX - begX + 1);
        SetInternal(y, line);
    }
}

// ---- memo editor

TVxCustomEditorState::TVxCustomEditorState() : FLines(*this)
{
    FCompletion = std::make_unique<TVxCompletion>(*this);
}

TVxCustomEditorState::~TVxCustomEditorState()
{
    // The completion reads the line store: it goes first.
    FCompletion.reset();
}

void TVxCustomEditorState::SetLines(const QStringList &value)
{
    FLines.Assign(value);
    // Assign clears the buffer before it resets the view and closes its update bracket. Clearing
    // once more drops whatever those last steps recorded.
    UndoBuffer().Clear();
}

QString TVxCustomEditorState::ReplaceTabsWithBlanks(const QString &s) const
{
    if (!s.contains(u'\t'))
        return s;
    QString result = s;
    // Every tab becomes the same number of blanks, the width of the first tab stop, whatever
    // column it stands in. With a first stop at 8, "a\tb" gets 8 blanks between the letters and
    // not 7.
    return result.replace(u'\t', QString(ListTabStop(0, true), u' '));
}

int TVxCustomEditorState::GetLineLength(int y) const
{
    return static_cast<int>(FLines[y].size());
}

int TVxCustomEditorState::FirstNonBlankInLine(int y) const
{
    return FirstNonBlankPos(FLines[y]);
}

bool TVxCustomEditorState::ReadLineText(int y, QString &text) const
{
    if (y < 0 || y >= FLines.Count()) {
        text.clear();
        return false;
    }
    text = FLines[y];
    return true;
}

QString TVxCustomEditorState::ReadWordOnCaret() const
{
    if (CaretY() >= FLines.Count())
        return QString();
    // The word helpers count characters from 1, hence the + 1.
    return ExtractWordAt(FLines[CaretY()], CaretX() + 1);
}

void TVxCustomEditorState::ResetView(bool unselect)
{
    TVxCustomEditorBaseState::ResetView(unselect);
    NotifyTextChange(0, 0, QString(), TTextChangeKind::tckAll);
    RecalcAndRepaint();
}

bool TVxCustomEditorState::HandleListKey(TKey key, TShiftState)
{
    if (FCompletion->Visible())
        return FCompletion->HandleListKey(key);
    // With no list on screen the key goes on to the editor, and a waiting completion timer is
    // stopped.
    FCompletion->Timer().stop();
    return false;
}

void TVxCustomEditorState::DoCompletion(bool templates)
{
    FCompletion->DoCompletion(templates ? TCompletionList::cmTemplates : TCompletionList::cmIdentifiers);
}

void TVxCustomEditorState::NotifyTextChange(int, int, const QString &, TTextChangeKind)
{
    if (View())
        View()->Invalidate();
}

void TVxCustomEditorState::RepaintRow(int y)
{
    if (View())
        View()->InvalidateRows(y, y);
}

// Makes the caret's position exist in the store: adds missing rows and pads the row up to the
// caret's column. Edits call it before they read the line, so they can index and insert at the
// caret without checks of their own.
void TVxCustomEditorState::ReLine()
{
    TSilentLock lock(*this);
    TStoreUpdate update(FLines);
    AppendLinesTo(CaretY(), CaretX());
    SetCaretY(CaretY());
    // The blanks up to the caret are no edit of their own: the edit that follows records itself,
    // and the line's trimming takes them away again when that edit is undone.
    const QString line = FLines[CaretY()];
    // SetInternal would cut this padding off again at once, unless trailing blanks are kept.
    if (line.size() < CaretX())
        FLines.SetDirect(CaretY(), PadTo(line, CaretX()));
}

void TVxCustomEditorState::AppendLinesTo(int row, int x)
{
    TSilentLock lock(*this);
    TStoreUpdate update(FLines);
    // The passed column matters only for an empty store; otherwise the first new break belongs to
    // the end of the last line. With 2 lines and row 4 asked for, breaks are recorded at the end
    // of row 1 and at column 0 of rows 2 and 3, so each continues the one before and undo takes
    // them as one text.
    if (FLines.Count() > 0)
        x = GetLineLength(FLines.Count() - 1);
    while (FLines.Count() - 1 < row) {
        // Each entry sits on the line it extends, so the run's undo removes exactly the lines
        // it added.
        const int last = std::max(FLines.Count() - 1, 0);
        UndoBuffer().Add(std::make_unique<TVxReLineUndo>(*this, x, last, CrLf));
        FLines.Add(QString());
        x = 0;
    }
}

// Takes the indent of the nearest line above y that is not blank, and 0 if there is none. Row y
// itself is not looked at.
int TVxCustomEditorState::AutoIndentColumn(int y) const
{
    for (int row = y - 1; row >= 0; --row) {
        const QString &line = FLines[row];
        if (!line.trimmed().isEmpty())
            return FirstNonBlankPos(line) - 1;
    }
    return 0;
}

int TVxCustomEditorState::SmartTabStop(int x, int y, bool next)
{
    // The table is shared with BackspaceStop, so each of them clears it before use.
    FTabPos.fill(false);
    if (SmartTab) {
        // The scan position counts characters from 1 and carries over to the line above, so
        // a line contributes only the columns right of what nearer lines already covered;
        // the character at position p sits in column p - 1.
        int position = 1;
        const int limit = 2 * VisibleRowCount();
        // A caret below the text (cursor beyond the end) scans from the last line.
        for (int row = std::min(y - 1, FLines.Count() - 1), scanned = 0;
             row >= 0 && scanned < limit && position < VxMaxCols;
             --row, ++scanned) {
            // Under "int  value = 1" the stops are columns 0, 5 and 13, where words start, and 14,
            // the end of the line. A tab from column 2 goes to 5. The scan leaves position at 16,
            // so the next line up can only add stops from column 15 on.
            const QString line = WithoutTrailingBlanks(FLines[row]);
            const int length = static_cast<int>(line.size());
            if (position < length && length <= VxMaxCols)
                FTabPos[static_cast<size_t>(length)] = true;
            while (position <= length) {
                if (IsIdentChar(line[position - 1])) {
                    if (position - 1 <= VxMaxCols)
                        FTabPos[static_cast<size_t>(position - 1)] = true;
                    while (position <= length && IsIdentChar(line[position - 1]))
                        ++position;
                }
                ++position;
            }
        }
    }
    if (next) {
        for (int col = x + 1; col <= VxMaxCols; ++col)
            if (FTabPos[static_cast<size_t>(col)])
                return col;
        // Without a smart stop to the right, the fixed tab stops decide. Going back uses the fixed
        // stops in any case.
        return ListTabStop(x, true);
    }
    return ListTabStop(x, false);
}

int TVxCustomEditorState::BackspaceStop(int x, int y)
{
    const QString s = WithoutTrailingBlanks(FLines[y]);
    const bool allBlank = s.left(x).trimmed().isEmpty() && s.left(x).count(u' ') == std::min<qsizetype>(x, s.size());
    // Unindenting applies only in the leading blanks, directly before the first character or at
    // the end of a blank line. Anywhere else a backspace takes one character.
    if (!allBlank || (x < s.size() && s[x] == u' '))
        return x - 1;
    FTabPos.fill(false);
    // Column 0 is the stop when no row above has a smaller indent.
    FTabPos[0] = true;
    int limit = x - 1;
    const int maxRows = 2 * VisibleRowCount();
    for (int row = y - 1, scanned = 0; row >= 0 && scanned < maxRows && limit > 1; --row, ++scanned) {
        const QString &line = FLines[row];
        for (int col = 0; col < limit && col < line.size(); ++col) {
            // The first row above that is indented by less than x - 1 sets the answer; rows
            // further up can only mark columns at or left of it. From column 8 with indents of 8,
            // 4 and 2 above, the stop is 4 and four blanks go.
            if (line[col] != u' ') {
                FTabPos[static_cast<size_t>(col)] = true;
                limit = col + 1;
                break;
            }
        }
    }
    for (int col = std::min(x, VxMaxCols); col >= 0; --col)
        if (FTabPos[static_cast<size_t>(col)])
            return col;
    return 0;
}

void TVxCustomEditorState::InsertChar(QChar key)
{
    // Control characters never reach the text; a carriage return is carried out as a new line.
    if (key.unicode() < 0x20 || (key.unicode() > 0xF8F5 && key.category() == QChar::Other_Control)) {
        if (key.unicode() == 13)
            NewLine();
        return;
    }
    const bool ident = key == QChar(8) || IsIdentChar(key);
    // A key that ends a word, and the underscore, reaches the completion before the text changes.
    // Letters and digits reach it at the end, when the line already holds them.
    if (!ident || key == u'_')
        CompletionKey(key);
    PrepareSelectionForInput();
    ReLine();
    const int x = CaretX();
    const int y = CaretY();
    QString line = FLines[y];
    if (InsertMode()) {
        UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, x, y, QString(key)));
        line.insert(x, key);
        const int deltas[2] = {1, 0};
        AdjustSelectionAfterEdit(x, y, deltas, 0);
    } else {
        // Past the end of the line nothing is overwritten. The empty old text makes the undo
        // delete the new character without putting one back.
        const QString old = x < line.size() ? QString(line[x]) : QString();
        UndoBuffer().Add(std::make_unique<TVxOverwriteUndo>(*this, x, y, old, QString(key)));
        if (x < line.size())
            line[x] = key;
        else
            line.append(key);
    }
    // A blank typed at the end of a line is cut off here unless trailing blanks are kept. The
    // caret still moves on, and the next ReLine pads the line up to it again.
    FLines.SetInternal(y, line);
    MoveCaret(x + 1, y);
    NotifyTextChange(CaretX(), CaretY(), QString(key), TTextChangeKind::tckInsert);
    RepaintRow(y);
    Changed();
    if (ident && key != u'_')
        CompletionKey(key);
}

void TVxCustomEditorState::NewLine()
{
    // When the break replaces a selection, the deletion and the break must come back in one undo
    // step.
    TCompoundGroup group(*this, Selection().IsSelected && !PersistentBlocks);
    // In overwrite mode the line is not split: the caret goes to the next row, and a new line is
    // added only below the last one.
    if (!InsertMode()) {
        PrepareSelectionForInput();
        if (FLines.Count() == 0)
            FLines.Add(QString());
        const int y = CaretY();
        if (y == FLines.Count() - 1) {
            // The break goes at the end of the last line, whatever the caret's column: its undo
            // must take away only the break, not the rest of the line from the caret on.
            UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, int(FLines[y].size()), y, CrLf));
            FLines.Add(QString());
            NotifyTextChange(0, y, CrLf, TTextChangeKind::tckInsert);
            if (View()) {
                View()->RecalcCellLayout();
                View()->Invalidate();
            }
            Changed();
        }
        // Below the last line there is no text to keep the caret left of.
        QString next;
        // The caret keeps its column but does not go right of the next line's first character:
        // from column 10 above a line indented by 4 it lands on 4.
        const int x = ReadLineText(y + 1, next) ? std::min(CaretX(), FirstNonBlankPos(next) - 1) : CaretX();
        SetCaret(std::max(x, 0), y + 1);
        return;
    }
    int indent = 0;
    int row = 0;
    {
        TSilentLock lock(*this);
        PrepareSelectionForInput();
        if (FLines.Count() == 0)
            FLines.Add(QString());
        ReLine();
        // Recorded after the lines ReLine adds below the text: undo takes the break away first,
        // then those lines.
        UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, CaretX(), CaretY(), CrLf));
        const int x = CaretX();
        row = CaretY();
        const QString line = FLines[row];
        FLines.Insert(row + 1, line.mid(x));
        FLines.SetInternal(row, line.left(x));
        // Read back after trimming: a left part made only of blanks is now empty, which is why a
        // break at a column other than 0 also counts as indented.
        const QString kept = FLines[row];
        if (AutoIndent && ((!kept.isEmpty() && kept[0] == u' ') || (kept.isEmpty() && x != 0))) {
            indent = AutoIndentColumn(row + 1);
            if (indent > 0) {
                // Recorded at the start of the new row, exactly where the break before it ends, so
                // undo removes both as one text. For "    foo" split at column 7, that is
                // everything from column 7 to column 3 of the next row.
                UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, 0, row + 1, QString(indent, u' ')));
                // Stored directly, since on an otherwise empty line these blanks would be trimmed
                // away.
                FLines.SetDirect(row + 1, QString(indent, u' ') + FLines[row + 1]);
            }
        }
        const int deltas[2] = {0, 0};
        AdjustSelectionAfterEdit(x, row, deltas, 4);
        if (View())
            View()->RecalcCellLayout();
        NotifyTextChange(x - 1, row, CrLf, TTextChangeKind::tckInsert);
    }
    if (View())
        View()->Invalidate();
    Changed();
    MoveCaret(indent, row + 1);
}

void TVxCustomEditorState::GetLineAttr(QString &s, int y, int colBeg, int colEnd)
{
    colBeg = std::max(colBeg, 0);
    colEnd = std::min(colEnd, VxMaxCols);
    if (LineAttrs.size() < VxMaxCols + 1)
        LineAttrs.resize(VxMaxCols + 1);
    const TLineAttr seed{FontColor, Color, FontStyle, clNone};
    // Seeds one column beyond the requested range, as far as the array goes, so no attributes of a
    // line handled earlier remain there. The three steps below then build on each other: each
    // later one can replace what the earlier ones set.
    const int last = std::min(colEnd + 1, static_cast<int>(LineAttrs.size()) - 1);
    for (int k = colBeg; k <= last; ++k)
        LineAttrs[k] = seed;
    FillLineAttrs(y, colBeg, colEnd);
    if (OnGetLineAttr)
        OnGetLineAttr(s, y, LineAttrs);
    OverlayLineAttrs(y, colBeg, colEnd);
}

// x and y come in as the position to work from and go out as the new one. The commands clear
// caretUndo on the paths where they extended the selection or made an edit with a record of its
// own.
bool TVxCustomEditorState::EditCommand(TEditCommand command, int &x, bool &caretUndo, int &y)
{
    switch (command) {
    case edcWordLeft:
    case edcSelectWordLeft:
    case edcDeleteWordLeft: WordLeft(command, x, y, caretUndo); return command == edcDeleteWordLeft && y < 0;
    case edcWordRight:
    case edcSelectWordRight: WordRight(command, x, y, caretUndo); return y < 0;
    case edcSelectWord:
        if (SelectionNeedsAnchor() && y < FLines.Count()) {
            int first = 0;
            int end = 0;
            // The added blank gives a word at the very end of the line something to end on. The
            // bounds count from 1, hence the - 1 below.
            if (!ExtractWordBoundsAt(FLines[y] + u' ', x + 1, first, end).isEmpty() && end > first) {
                ExtendSelection(first - 1, y);
                ExtendSelection(end - 1, y);
                x = end - 1;
                caretUndo = false;
            }
        }
        return false;
    case edcBackspace: Backspace(x, y, caretUndo); return false;
    case edcDelete: DeleteChar(x, y, caretUndo); return false;
    case edcTab:
    case edcBackTab: Tab(command, x, y, caretUndo); return false;
    case edcDeleteLine: return DeleteLine(x);
    case edcUpperCase:
    case edcLowerCase:
    case edcInvertCase: ChangeCase(command); return false;
    default: return false;
    }
}

void TVxCustomEditorState::WordLeft(TEditCommand command, int &x, int &y, bool &caretUndo)
{
    const bool select = command == edcSelectWordLeft;
    if (select && SelectionNeedsAnchor())
        ExtendSelection(CaretX(), CaretY());
    if (y >= FLines.Count())
        return;
    const QString line = FLines[y];
    // Beyond the end of the line the first step only returns to the line's end.
    if (x > line.size()) {
        x = static_cast<int>(line.size());
        if (select) {
            ExtendSelection(x, y);
            caretUndo = false;
        }
        return;
    }
    const int start = x;
    int col = x - 1;
    // Skips separators and then the word before them: in "foo bar" column 7 leads to 4, and 4
    // leads to 0.
    while (col >= 0 && IsSeparator(line[col]))
        --col;
    while (col >= 0 && !IsSeparator(line[col]))
        --col;
    x = col + 1;
    if (x == start)
        x = 0;
    if (command != edcDeleteWordLeft && x == 0 && y > 0) {
        // A word starting at column 0 is a stop of its own. From column 0 itself, or when only
        // separators lie to the left, the caret goes on to the end of the line above. Deleting
        // never crosses into that line.
        const bool stay = start != 0 && !line.isEmpty() && !IsSeparator(line[0]);
        if (!stay) {
            --y;
            x = GetLineLength(y);
        }
    }
    if (select) {
        ExtendSelection(x, y);
        caretUndo = false;
    } else if (command == edcDeleteWordLeft && x != CaretX() && y >= 0 && !ReadOnly()) {
        {
            // Selecting and deleting form one group, so a single undo brings the word back.
            TCompoundGroup group(*this, true);
            // The word runs from x up to the caret: an inclusive or a column block holds its
            // end column, so it ends one column earlier.
            const TVxSelBlockFormat format = Selection().SelBlockFormat;
            const bool endHeld = format == TVxSelBlockFormat::bfInclusive
                                 || format == TVxSelBlockFormat::bfColumn;
            SelectRange(x, CaretY(), endHeld ? CaretX() - 1 : CaretX(), CaretY());
            DeleteSelected();
        }
        ReLine();
        caretUndo = false;
    } else {
        ReleaseSelection();
    }
}

void TVxCustomEditorState::WordRight(TEditCommand command, int &x, int &y, bool &caretUndo)
{
    const bool select = command == edcSelectWordRight;
    if (select && SelectionNeedsAnchor())
        ExtendSelection(CaretX(), CaretY());
    // Below the text the caret goes to the end of the last line. An empty store leaves y at -1,
    // which EditCommand reports to its caller.
    if (y >= FLines.Count()) {
        y = FLines.Count() - 1;
        if (y < 0)
            return;
        x = GetLineLength(y);
    } else {
        const QString line = FLines[y];
        if (x < line.size()) {
            const int start = x;
            // Passes the rest of the word and the separators after it: in "foo  bar" column 0
            // leads to 5. At the end of a line the next row's first character that is no separator
            // is taken.
            while (x < line.size() && !IsSeparator(line[x]))
                ++x;
            while (x < line.size() && IsSeparator(line[x]))
                ++x;
            if (x == start)
                x = static_cast<int>(line.size());
        } else if (y + 1 < FLines.Count()) {
            ++y;
            const QString &nextLine = FLines[y];
            x = 0;
            while (x < nextLine.size() && IsSeparator(nextLine[x]))
                ++x;
        }
    }
    if (select) {
        ExtendSelection(x, y);
        caretUndo = false;
    } else {
        ReleaseSelection();
    }
}

void TVxCustomEditorState::Backspace(int &x, int &y, bool &caretUndo)
{
    if (ReadOnly())
        return;
    const bool active = Selection().IsSelected && !PersistentBlocks;
    if (x == 0 && y == 0) {
        if (active)
            DeleteChar(x, y, caretUndo);
        return;
    }
    if (x == 0 && Selection().IsSelected) {
        TCompoundGroup group(*this, true);
        PrepareSelectionForInput();
        ReLine();
        x = CaretX();
        y = CaretY();
        return;
    }
    if (x == 0) {
        {
            TSilentLock lock(*this);
            // Below the text there is no line to join, so only the caret moves up, to the end of
            // the row above if that one exists.
            if (y > FLines.Count() - 1) {
                y = y - 1;
                x = y < FLines.Count() ? GetLineLength(y) : 0;
                return;
            }
            x = GetLineLength(y - 1);
            caretUndo = false;
            // Stored one column past the end of the upper line because the undo inserts at the
            // recorded column minus one. That puts the break back exactly at the old line end.
            UndoBuffer().Add(std::make_unique<TVxBackspaceUndo>(*this, x + 1, y - 1, QStringLiteral("\n")));
            const int deltas[2] = {x, y - 1};
            AdjustSelectionAfterEdit(0, y, deltas, 3);
            // The end column -1 keeps the whole lower line and removes only the break.
            FLines.DeleteText(x, y - 1, -1, y);
            --y;
            if (View())
                View()->RecalcCellLayout();
            NotifyTextChange(x, y, CrLf, TTextChangeKind::tckDelete);
        }
        if (View())
            View()->Invalidate();
        Changed();
        return;
    }
    if (active) {
        PrepareSelectionForInput();
        x = CaretX();
        y = CaretY();
        Changed();
        return;
    }
    // The caret may stand beyond the stored line. Padding first makes the removed text real
    // blanks, which undo can put back.
    ReLine();
    const int stop = BackSpaceUnindents ? BackspaceStop(x, y) : x - 1;
    const QString removed = FLines[y].mid(stop, x - stop);
    caretUndo = false;
    // One character and a whole indent get different kinds, since their undo finds the place to
    // insert in different ways. A run of single backspaces still takes the indent records below it
    // into the same step.
    if (removed.size() == 1)
        UndoBuffer().Add(std::make_unique<TVxBackspaceUndo>(*this, x, y, removed));
    else
        UndoBuffer().Add(std::make_unique<TVxBackspaceUnindentUndo>(*this, x, y, removed));
    const int deltas[2] = {1, 0};
    AdjustSelectionAfterEdit(x, y, deltas, 1);
    FLines.DeleteText(stop, y, x - 1, y);
    NotifyTextChange(x, y, removed, TTextChangeKind::tckDelete);
    RepaintRow(y);
    x = stop;
    Changed();
}

void TVxCustomEditorState::DeleteChar(int &x, int &y, bool &caretUndo)
{
    if (ReadOnly())
        return;
    // Gives an empty store its first line, so that the code below has a row to work on.
    if (FLines.Count() == 0)
        FLines.Add(QString());
    if (Selection().IsSelected && !PersistentBlocks) {
        PrepareSelectionForInput();
        x = CaretX();
        y = CaretY();
        return;
    }
    if (y >= FLines.Count())
        return;
    caretUndo = false;
    if (x < GetLineLength(y)) {
        UndoBuffer().Add(std::make_unique<TVxDeleteUndo>(*this, x, y, QString(FLines[y][x])));
        const int deltas[2] = {1, 0};
        AdjustSelectionAfterEdit(x + 1, y, deltas, 1);
        const QString removed(FLines[y][x]);
        FLines.DeleteText(x, y, x, y);
        NotifyTextChange(x, y, removed, TTextChangeKind::tckDelete);
        RepaintRow(y);
        Changed();
    } else if (y + 1 < FLines.Count()) {
        // At the end of a line the break is deleted, and the next line moves up behind the caret.
        UndoBuffer().Add(std::make_unique<TVxDeleteUndo>(*this, x, y, CrLf));
        const int deltas[2] = {x, y};
        AdjustSelectionAfterEdit(0, y + 1, deltas, 3);
        FLines.DeleteText(x, y, -1, y + 1);
        if (View())
            View()->RecalcCellLayout();
        NotifyTextChange(x, y, CrLf, TTextChangeKind::tckDelete);
        if (View())
            View()->Invalidate();
        Changed();
    }
}

void TVxCustomEditorState::Tab(TEditCommand command, int &x, int &y, bool &caretUndo)
{
    const bool forward = command == edcTab;
    if (!ReadOnly() && forward && InsertMode() && Selection().IsSelected)
        DeleteSelected();
    // The stop is taken from where the caret stands once the selection is gone.
    x = SmartTabStop(CaretX(), CaretY(), forward);
    // A read-only text still lets the tab move the caret; x already holds the new column.
    if (ReadOnly())
        return;
    ReLine();
    y = CaretY();
    // Going back, and tabbing in overwrite mode, only move the caret. Blanks are inserted in
    // insert mode alone: from column 2 to a stop at 5, three of them.
    if (!forward || !InsertMode())
        return;
    const int caretX = CaretX();
    caretUndo = false;
    const QString blanks(std::max(x - caretX, 0), u' ');
    UndoBuffer().Add(std::make_unique<TVxInsertTabUndo>(*this, caretX, y, blanks));
    FLines.InsertText(caretX, y, blanks);
    NotifyTextChange(caretX, y, blanks, TTextChangeKind::tckInsert);
    RepaintRow(y);
    Changed();
}

bool TVxCustomEditorState::DeleteLine(int &x)
{
    const int y = CaretY();
    if (ReadOnly() || y >= FLines.Count())
        return true;
    const bool last = y == FLines.Count() - 1;
    // Deleting an empty last line would change nothing, so no undo step is made for it.
    if (last && FLines[y].isEmpty())
        return true;
    const QString line = FLines[y];
    {
        TSilentLock lock(*this);
        // Recorded before the caret moves to column 0, so undo returns it to its old column. The
        // flag tells the undo whether the row was emptied or taken out.
        UndoBuffer().Add(std::make_unique<TVxDeleteLineUndo>(*this, CaretX(), y, line, last));
        if (last)
            FLines.SetInternal(y, QString());
        else
            FLines.Delete(y);
        x = 0;
        MoveCaret(0, y);
        const int deltas[2] = {0, 0};
        AdjustSelectionAfterEdit(0, y, deltas, 2);
        NotifyTextChange(0, y, line, TTextChangeKind::tckDelete);
    }
    if (View())
        View()->Invalidate();
    Changed();
    return true;
}

void TVxCustomEditorState::ChangeCase(TEditCommand command)
{
    if (ReadOnly())
        return;
    // Going through the selected text makes the change one delete and one insert in a single undo
    // group and leaves the new text selected.
    const QString text = GetSelText();
    // Nothing selected, nothing changes (a caret below the text adds no lines).
    if (text.isEmpty())
        return;
    if (command == edcUpperCase)
        SetSelText(text.toUpper());
    else if (command == edcLowerCase)
        SetSelText(text.toLower());
    else
        SetSelText(InvertLetterCase(text));
}

QString TVxCustomEditorState::GetSelText() const
{
    const TVxSelectionRec &s = Selection();
    const int length = GetSelLength();
    if (length == 0)
        return QString();
    if (s.SelBlockFormat == TVxSelBlockFormat::bfColumn) {
        QStringList rows;
        // A column block includes its last column, and a row too short for it gives an empty
        // piece. The number of pieces thus equals the number of rows, which the undo needs to put
        // each piece back into its row.
        for (int y = s.SelBegY; y <= s.SelEndY; ++y)
            rows.append(FLines[y].mid(s.SelBegX, std::max(s.SelEndX - s.SelBegX + 1, 0)));
        return rows.join(CrLf);
    }
    if (s.SelBegY == s.SelEndY)
        return FLines[s.SelBegY].mid(s.SelBegX, length);
    QString text = FLines[s.SelBegY].mid(s.SelBegX) + CrLf;
    for (int y = s.SelBegY + 1; y < s.SelEndY; ++y)
        text += FLines[y] + CrLf;
    // Only an inclusive block contains the character at its end column; the other stream formats
    // stop before it.
    const int inclusive = s.SelBlockFormat == TVxSelBlockFormat::bfInclusive ? 1 : 0;
    return text + FLines[s.SelEndY].left(std::min(s.SelEndX + inclusive, GetLineLength(s.SelEndY)));
}

void TVxCustomEditorState::SetSelText(const QString &text)
{
    TUpdateBracket update(*this);
    TCompoundGroup group(*this, true);
    TVxSelectionRec &s = SelectionRef();
    if (s.IsSelected) {
        DeleteSelected();
    } else {
        s.SelBegX = CaretX();
        s.SelBegY = CaretY();
    }
    // Kept aside because the insertion moves the caret and may touch the live selection, while the
    // new block has to start exactly here.
    const int begX = s.SelBegX;
    const int begY = s.SelBegY;
    if (s.SelBlockFormat == TVxSelBlockFormat::bfColumn)
        InsertColumnText(begX, begY, text);
    else
        InsertText(text);
    s.IsSelected = !text.isEmpty();
    s.SelBegX = begX;
    s.SelBegY = begY;
    if (s.SelBlockFormat == TVxSelBlockFormat::bfColumn) {
        // The block's own rectangle, its last column included: the end of the text as a
        // stream would be the last row's width, a narrower or reversed rectangle whose delete
        // leaves text behind that its undo then inserts once more.
        const QStringList rows = SplitVxText(text);
        qsizetype widest = 0;
        for (const QString &row : rows)
            widest = std::max(widest, row.size());
        // Rows "ab" and "cdef" at column 3 give a widest row of 4, so the block ends at column 3 +
        // 4 - 1 = 6, one row down.
        s.SelEndX = begX + int(widest) - 1;
        s.SelEndY = begY + int(rows.size()) - 1;
        return;
    }
    int endX = 0;
    int endY = 0;
    CaretAfterText(text, begX, begY, endX, endY);
    // An inclusive block holds its end column: only the other formats end one column further.
    s.SelEndX = s.IsSelected && s.SelBlockFormat != TVxSelBlockFormat::bfInclusive ? endX + 1 : endX;
    s.SelEndY = endY;
}

// The whole text is a single record, however many lines it has, and the caret ends directly behind
// its last character.
void TVxCustomEditorState::InsertText(const QString &text)
{
    const int x = CaretX();
    const int y = CaretY();
    UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, x, y, text));
    FLines.InsertText(x, y, text);
    NotifyTextChange(x, y, text, TTextChangeKind::tckInsert);
    int endX = 0;
    int endY = 0;
    CaretAfterText(text, x, y, endX, endY);
    MoveCaret(endX + 1, endY);
    Changed();
}

void TVxCustomEditorState::InsertColumnText(int x, int y, const QString &text)
{
    x = std::max(x, 0);
    y = std::max(y, 0);
    // Rows the block reaches below the text are added first, recorded, so that its undo takes
    // them away again.
    AppendLinesTo(y + int(SplitVxText(text).size()) - 1, 0);
    // Added after the records of the new rows and so undone before them: the block is cut out
    // while its rows still exist.
    UndoBuffer().Add(std::make_unique<TVxInsertColumnUndo>(*this, x, y, text));
    FLines.InsertColumnText(x, y, text);
    NotifyTextChange(x, y, text, TTextChangeKind::tckInsertColumn);
}

void TVxCustomEditorState::DeleteSelected()
{
    if (!Selection().IsSelected)
        return;
    TUpdateBracket update(*this);
    TVxSelectionRec &live = SelectionRef();
    // A selection can outlast rows it covered (a line deleted under it). Its text reads empty
    // then while the deletes below clamp to the text and take the rows that are left, so it is
    // clamped alike first: the undo record holds exactly what goes.
    const int lastRow = GetLineCount() - 1;
    if (live.SelBegY > lastRow) {
        live.IsSelected = false;
        live.Selecting = false;
        return;
    }
    if (live.SelEndY > lastRow) {
        live.SelEndY = lastRow;
        if (live.SelBlockFormat != TVxSelBlockFormat::bfColumn)
            live.SelEndX = GetLineLength(lastRow);
    }
    // A copy, because the live selection is switched off before the range is used. The undo record
    // is made before that as well, as it saves the selection it finds.
    const TVxSelectionRec s = live;
    const QString text = GetSelText();
    UndoBuffer().Add(std::make_unique<TVxDeleteSelectedUndo>(*this, CaretX(), CaretY(), text));
    live.IsSelected = false;
    // The anchor goes with the text: the next selecting move starts at the caret, not on a
    // row the delete may have taken away.
    live.Selecting = false;
    if (s.SelBlockFormat == TVxSelBlockFormat::bfColumn) {
        FLines.DeleteColumnText(s.SelBegX, s.SelBegY, s.SelEndX, s.SelEndY);
        // A column delete leaves all rows in place, so the caret keeps its row and only goes to
        // the block's left edge.
        MoveCaret(s.SelBegX, CaretY());
        NotifyTextChange(s.SelBegX, s.SelBegY, text, TTextChangeKind::tckDeleteColumn);
    } else {
        // DeleteText includes its end column. A plain block from column 2 to 5 deletes 2 to 4; one
        // ending at column 0 passes -1 and takes only the break before that row.
        const int endX = s.SelBlockFormat == TVxSelBlockFormat::bfInclusive ? s.SelEndX : s.SelEndX - 1;
        FLines.DeleteText(s.SelBegX, s.SelBegY, endX, s.SelEndY);
        MoveCaret(s.SelBegX, s.SelBegY);
        NotifyTextChange(s.SelBegX, s.SelBegY, text, TTextChangeKind::tckDelete);
    }
    Changed();
}

void TVxCustomEditorState::ClipboardCopy()
{
    if (Clipboard())
        Clipboard()->SetTextAndFormat(LfLineBreaks(GetSelText()),
                                      static_cast<uint8_t>(SelBlockFormat()));
}

void TVxCustomEditorState::ClipboardPaste()
{
    IVxEditorClipboard *clipboard = Clipboard();
    if (FLines.Count() > 0 && CaretY() > FLines.Count() - 1 && BeepOnError && View())
        View()->Beep();
    if (!clipboard || !clipboard->HasText())
        return;
    // Brings all line breaks into the one form used in the records, and drops whatever follows a
    // null character.
    QString text = SplitVxText(clipboard->Text()).join(CrLf);
    text = ReplaceTabsWithBlanks(text);
    TUpdateBracket update(*this);
    ReLine();
    int x = CaretX();
    int y = CaretY();
    {
        TCompoundGroup group(*this, true);
        // The place to paste is taken before the selection goes: text that replaces a block starts
        // at the block's begin, not at the caret, which may stand at its other end.
        if (Selection().IsSelected) {
            // A selection that outlasted its rows (a line deleted under it) is not deleted, and
            // its begin past the text is no place to paste: the paste stays at the caret.
            if (BlockOverwrite && !PersistentBlocks && Selection().SelBegY < FLines.Count()) {
                x = Selection().SelBegX;
                y = Selection().SelBegY;
            }
            PrepareSelectionForInput();
            if (FLines.Count() > 0)
                ReLine();
        }
        // The block format comes from another program: a byte that names none is a plain block
        // (it would select an unrelated command when the format is later restored).
        const uint8_t stored = clipboard->BlockFormat().value_or(
            static_cast<uint8_t>(TVxSelBlockFormat::bfNonInclusive));
        const auto format = stored <= static_cast<uint8_t>(TVxSelBlockFormat::bfNonInclusive)
            ? static_cast<TVxSelBlockFormat>(stored)
            : TVxSelBlockFormat::bfNonInclusive;
        SelectionRef().SelBlockFormat = format;
        if (format == TVxSelBlockFormat::bfColumn) {
            InsertColumnText(x, y, text);
            // The caret stays in the left column of the block and goes to its last row: three rows
            // pasted at row 5 leave it on row 7.
            y += static_cast<int>(SplitVxText(text).size()) - 1;
        } else {
            // Whole lines go in at column 0 and must end in a break; otherwise the last one would
            // run into the line already there.
            if (format == TVxSelBlockFormat::bfLine) {
                x = 0;
                if (!text.endsWith(u'\n'))
                    text += CrLf;
            }
            UndoBuffer().Add(std::make_unique<TVxInsertUndo>(*this, x, y, text));
            FLines.InsertText(x, y, text);
            NotifyTextChange(x, y, text, TTextChangeKind::tckInsert);
            int endX = 0;
            int endY = 0;
            CaretAfterText(text, x, y, endX, endY);
            if (PersistentBlocks) {
                TVxSelectionRec &s = SelectionRef();
                s.IsSelected = true;
                s.SelBegX = x;
                s.SelBegY = y;
                s.SelEndX = format == TVxSelBlockFormat::bfLine        ? VxMaxCols
                            : format == TVxSelBlockFormat::bfInclusive ? endX
                                                                        : endX + 1;
                // The closing break puts the end of the text on the following row. One line pasted
                // at row 3 ends on row 4, while the selection covers row 3 only and the caret
                // stands at the start of row 4.
                s.SelEndY = format == TVxSelBlockFormat::bfLine ? endY - 1 : endY;
            }
            x = endX + 1;
            y = endY;
        }
    }
    MoveCaret(x, y);
    Changed();
}

void TVxCustomEditorState::SelectWordOnCaret()
{
    const int y = CaretY();
    if (y >= FLines.Count() || FLines[y].trimmed().isEmpty())
        return;
    const QString &line = FLines[y];
    int x = CaretX();
    const int trimmedEnd = static_cast<int>(WithoutTrailingBlanks(line).size());
    // Right of the text the last word is taken, otherwise the word at the caret or the next one
    // after blanks: in "foo  bar" column 3 and column 10 both select "bar".
    if (x >= trimmedEnd) {
        x = trimmedEnd - 1;
        while (x > 0 && line[x].unicode() <= 0x20)
            --x;
    } else {
        while (x < line.size() && line[x].unicode() <= 0x20)
            ++x;
    }
    int first = 0;
    int end = 0;
    if (ExtractWordBoundsAt(line + u' ', x + 1, first, end).isEmpty())
        return;
    ExtendSelection(first - 1, y);
    ExtendSelection(end - 1, y);
    SetCaret(end - 1, y);
}

void TVxCustomEditorState::IndentColumns(int x, int begY, int endY)
{
    begY = std::max(begY, 0);
    endY = std::min(endY, FLines.Count() - 1);
    if (endY < begY)
        return;
    // Two blanks per row, inserted as one column block, so indenting any number of rows is a
    // single record.
    QStringList block;
    for (int y = begY; y <= endY; ++y)
        block.append(QStringLiteral("  "));
    InsertColumnText(std::max(x, 0), begY, block.join(CrLf));
    Changed();
    if (UpdateLock() == 0 && View())
        View()->Invalidate();
}

void TVxCustomEditorState::UnIndentColumns(int x, int begY, int endY)
{
    begY = std::max(begY, 0);
    endY = std::min(endY, FLines.Count() - 1);
    if (endY < begY)
        return;
    x = std::max(x, 0);
    QStringList removed;
    {
        TSilentLock lock(*this);
        for (int y = begY; y <= endY; ++y) {
            QString line = FLines[y];
            int n = 0;
            // Takes at most two characters and only blanks, so a row with less indent loses what
            // it has and its text stays whole.
            while (n < 2 && x + n < line.size() && line[x + n] == u' ')
                ++n;
            // Rows that lost nothing still add an empty piece. For rows indented by 4, 1 and 0 the
            // pieces hold 2, 1 and 0 blanks, and undo puts each back into its own row.
            removed.append(QString(n, u' '));
            line.remove(x, n);
            FLines.SetInternal(y, line);
        }
    }
    const QString text = removed.join(CrLf);
    // The text is empty only for a single row that had no blank to lose. The record saves the
    // selection as it was before IndentSelLines shifts it.
    if (!text.isEmpty())
        UndoBuffer().Add(std::make_unique<TVxUnindentColumnUndo>(*this, CaretX(), CaretY(), x, begY, text));
    NotifyTextChange(x, begY, text, TTextChangeKind::tckDelete);
    Changed();
    if (UpdateLock() == 0 && View())
        View()->Invalidate();
}

void TVxCustomEditorState::IndentSelLines(bool unindent)
{
    TVxSelectionRec &s = SelectionRef();
    const int begY = s.SelBegY;
    // A selection ending at column 0 holds nothing of its last row, so that row is not indented.
    const int endY = s.SelEndX == 0 ? s.SelEndY - 1 : s.SelEndY;
    if (endY < begY || begY >= FLines.Count())
        return;
    const int lastY = std::min(endY, FLines.Count() - 1);
    // The shift is measured and not assumed, because a row may lose fewer than two blanks. If "
    // foo" is unindented, its first character goes from column 2 to 0, and a selection begin at
    // column 4 moves to 2.
    const int firstBefore = FirstNonBlankInLine(begY);
    const int lastBefore = FirstNonBlankInLine(lastY);
    if (unindent)
        UnIndentColumns(0, begY, endY);
    else
        IndentColumns(0, begY, endY);
    const int firstDelta = FirstNonBlankInLine(begY) - firstBefore;
    const int lastDelta = FirstNonBlankInLine(lastY) - lastBefore;
    s.SelBegX = std::clamp(s.SelBegX + firstDelta, 0, VxMaxCols);
    // Whether the caret's row is the end row is judged by the end as it was, before it moves.
    const bool endRowTaken = s.SelEndX > 0;
    if (endRowTaken)
        s.SelEndX = std::clamp(s.SelEndX + lastDelta, 0, VxMaxCols);
    // The end row is tested first; for a selection within one row both shifts are the same. On any
    // row between, the caret keeps its column.
    if (CaretY() == s.SelEndY && endRowTaken)
        MoveCaret(CaretX() + lastDelta, CaretY());
    else if (CaretY() == begY)
        MoveCaret(CaretX() + firstDelta, CaretY());
    WidenSelectionRepaint(begY, s.SelEndY);
    RepaintSelectionRows();
}

} // namespace tolvane
