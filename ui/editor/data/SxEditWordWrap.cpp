/*
 * Splits text lines into display rows that fit the editor's width and translates positions between
 * the two. FRowLengths holds the row lengths in order, and FLineOffsets holds for each line the
 * number of rows up to and including it. WrapLines builds both tables from scratch, while
 * LinesInserted, LinesDeleted and LinesPutted patch them after an edit and return the change in
 * rows. The tables must match the text, so each edit has to be reported before positions are
 * converted.
 */
#include "ui/editor/data/SxEditWordWrap.h"

#include "data/memory/UDlClasses.h"
#include "ui/editor/data/SxEditTextBuffer.h"

#include <algorithm>

namespace tolvane {

namespace {

constexpr QChar WideGlyphFiller(0xE000);

} // namespace

TSxWordWrapPlugin::TSxWordWrapPlugin(TCustomSxEdit *editor) : FEditor(editor)
{
    if (!editor)
        throw Exception(QStringLiteral("Owner of TSxWordWrapPlugin must be a TCustomSxEdit"));
    Reset();
}

void TSxWordWrapPlugin::Reset()
{
    const int chars = FEditor->CharsInWindow();
    Q_ASSERT(chars >= 0);
    FMaxRowLength = quint16(chars);
    // A break character is used only past about two thirds of the width: 80 columns give 80 - 26 =
    // 54, so a row cut at a break is 55 to 80 long before the wide-glyph adjustment.
    FMinRowLength = quint16(chars - chars / 3);
    if (FMinRowLength == 0)
        FMinRowLength = 1;
    WrapLines();
}

void TSxWordWrapPlugin::DisplayChanged()
{
    if (FEditor->CharsInWindow() != FMaxRowLength)
        Reset();
}

int TSxWordWrapPlugin::RowCount()
{
    return RowCountOf();
}

int TSxWordWrapPlugin::GetRowLength(int row)
{
    if (row < 1 || row > RowCountOf())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(row));
    return FRowLengths[row - 1];
}

// Grows to the next multiple of 256, so 300 lines get room for 512. Entries from FLineCount on are
// spare, and searches must stop before them.
void TSxWordWrapPlugin::GrowLines(int needed)
{
    Q_ASSERT(needed > 0);
    if (int(FLineOffsets.size()) < needed)
        FLineOffsets.resize(size_t(needed - needed % 256 + 256));
}

void TSxWordWrapPlugin::GrowRows(int needed)
{
    Q_ASSERT(needed > 0);
    if (int(FRowLengths.size()) < needed)
        FRowLengths.resize(size_t(needed - needed % 512 + 512));
}

// Appends the row lengths of one line, counted in expanded columns. FMaxRowLength must not be 0,
// or the loop would never end for a line with text.
void TSxWordWrapPlugin::WrapLine(int index, std::vector<quint16> &rows)
{
    const QString text = FEditor->ExpandWideGlyphs(FEditor->Lines().GetExpandedString(index));
    const int end = int(text.size());
    int begin = 0;
    int rowEnd = begin + FMaxRowLength;
    while (rowEnd < end) {
        // The break character starts the next row; without one the row is cut at full width.
        for (int p = rowEnd; p > begin + FMinRowLength; --p) {
            if (FEditor->IsWordBreakChar(text[p])) {
                rowEnd = p;
                break;
            }
        }
        // A row never ends between a wide glyph's fillers and the glyph.
        if (rowEnd > begin) {
            // At least one cell stays in the row, so the loop moves on even if the row is all
            // fillers.
            int p = rowEnd - 1;
            while (p > begin && text[p] == WideGlyphFiller)
                --p;
            rowEnd = p + 1;
        }
        rows.push_back(quint16(rowEnd - begin));
        begin = rowEnd;
        rowEnd = begin + FMaxRowLength;
    }
    // An empty line still gets one row, of length 0, because BufferToDisplayPos needs a last row
    // for each line.
    if (begin < end || end == 0)
        rows.push_back(quint16(end - begin));
}

void TSxWordWrapPlugin::WrapLines()
{
    const int count = FEditor->Lines().Count();
    FLineCount = 0;
    if (count == 0 || FMaxRowLength == 0) {
        FLineOffsets.clear();
        FLineOffsets.shrink_to_fit();
        FRowLengths.clear();
        FRowLengths.shrink_to_fit();
        return;
    }
    GrowLines(count);
    GrowRows(count);
    int rows = 0;
    for (int i = 0; i < count; ++i) {
        FNewRows.clear();
        WrapLine(i, FNewRows);
        GrowRows(rows + int(FNewRows.size()));
        std::copy(FNewRows.begin(), FNewRows.end(), FRowLengths.begin() + rows);
        rows += int(FNewRows.size());
        // A running total: lines of 2, 1 and 3 rows give 2, 3 and 6.
        FLineOffsets[size_t(i)] = rows;
    }
    FLineCount = count;
}

// Wraps one line again and shifts the rows and offsets after it. If the line held rows 5 and 6
// (from 0) and now needs three, first is 5, oldNext is 7 and the result is 5 + 3 - 7 = 1.
int TSxWordWrapPlugin::ReWrapLine(int index)
{
    FNewRows.clear();
    WrapLine(index, FNewRows);
    const int k = int(FNewRows.size());
    const int first = RowsBefore(index);
    const int oldNext = FLineOffsets[size_t(index)];
    const int rowCount = RowCountOf();
    const int delta = first + k - oldNext;
    auto rowAt = [this](int row) { return FRowLengths.begin() + row; };
    auto offsetAt = [this](int line) { return FLineOffsets.begin() + line; };
    // Source and target overlap, so the rows are copied from the front when they move down and
    // from the back when they move up.
    if (delta < 0) {
        if (oldNext < rowCount)
            std::copy(rowAt(oldNext), rowAt(rowCount), rowAt(oldNext + delta));
    } else if (delta > 0) {
        GrowRows(rowCount + delta);
        if (oldNext < rowCount)
            std::copy_backward(rowAt(oldNext), rowAt(rowCount), rowAt(rowCount + delta));
    }
    if (delta != 0)
        std::for_each(offsetAt(index), offsetAt(FLineCount), [delta](qint32 &o) { o += delta; });
    std::copy(FNewRows.begin(), FNewRows.end(), rowAt(first));
    return delta;
}

int TSxWordWrapPlugin::LinesInserted(int index, int count)
{
    if (FMaxRowLength == 0)
        return 0;
    Q_ASSERT(index >= 0 && count > 0 && index <= FLineCount);
    GrowLines(FLineCount + count);
    auto offsetAt = [this](int line) { return FLineOffsets.begin() + line; };
    if (index < FLineCount)
        std::copy_backward(offsetAt(index), offsetAt(FLineCount), offsetAt(FLineCount + count));
    FLineCount += count;
    // The new lines start with no rows and get theirs from ReWrapLine.
    std::fill(offsetAt(index), offsetAt(index + count), RowsBefore(index));
    // ReWrapLine also shifts the offsets of the new lines still to come, so each of them holds no
    // rows until its turn.
    int delta = 0;
    for (int i = index; i < index + count; ++i)
        delta += ReWrapLine(i);
    return delta;
}

// The result is the number of rows removed, so it is positive here, whereas LinesPutted returns a
// negative number when rows go away.
int TSxWordWrapPlugin::LinesDeleted(int index, int count)
{
    if (FMaxRowLength == 0)
        return 0;
    Q_ASSERT(index >= 0 && count > 0 && index + count <= FLineCount);
    // The row range has to be read before the offsets that give it are overwritten below.
    const int startRow = RowsBefore(index);
    const int endRow = FLineOffsets[size_t(index + count - 1)];
    const int rowCount = RowCountOf();
    if (endRow < rowCount)
        std::copy(FRowLengths.begin() + endRow, FRowLengths.begin() + rowCount,
                  FRowLengths.begin() + startRow);
    std::copy(FLineOffsets.begin() + index + count, FLineOffsets.begin() + FLineCount,
              FLineOffsets.begin() + index);
    FLineCount -= count;
    const int removed = endRow - startRow;
    std::for_each(FLineOffsets.begin() + index, FLineOffsets.begin() + FLineCount,
                  [removed](qint32 &o) { o -= removed; });
    return removed;
}

int TSxWordWrapPlugin::LinesPutted(int index, int count)
{
    if (FMaxRowLength == 0)
        return 0;
    Q_ASSERT(index >= 0 && count > 0 && index + count <= FLineCount);
    int delta = 0;
    for (int i = index; i < index + count; ++i)
        delta += ReWrapLine(i);
    return delta;
}

TDisplayCoord TSxWordWrapPlugin::BufferToDisplayPos(const TBufferCoord &p)
{
    Q_ASSERT(p.Char >= 1 && p.Line >= 1);
    if (p.Line > FLineCount)
        return DisplayCoord(p.Char, RowCountOf() + p.Line - FLineCount);
    const int first = RowsBefore(p.Line - 1);
    const int last = FLineOffsets[size_t(p.Line - 1)];
    int sum = 0;
    // With rows of 60 and 70, Char 65 passes the first sum, 60, and stops at 130, which gives
    // column 70 + 65 - 130 = 5 of the second row.
    for (int r = first; r < last; ++r) {
        sum += FRowLengths[size_t(r)];
        if (sum >= p.Char)
            return DisplayCoord(FRowLengths[size_t(r)] + p.Char - sum, r + 1);
    }
    // Past the line end: on the line's last row.
    return DisplayCoord(FRowLengths[size_t(last - 1)] + p.Char - sum, last);
}

TBufferCoord TSxWordWrapPlugin::DisplayToBufferPos(const TDisplayCoord &p)
{
    Q_ASSERT(p.Column >= 1 && p.Row >= 1);
    const int rowCount = RowCountOf();
    if (p.Row > rowCount)
        return BufferCoord(p.Column, p.Row + FLineCount - rowCount);
    // The first line whose running row count reaches the row.
    const auto end = FLineOffsets.begin() + FLineCount;
    // With offsets 2, 3 and 6, row 3 finds index 1 and row 4 finds index 2.
    const int line = int(std::lower_bound(FLineOffsets.begin(), end, p.Row) -
                         FLineOffsets.begin()); // 0-based
    const int first = RowsBefore(line);
    const int lastRow = FLineOffsets[size_t(line)];
    // On the line's last row the position may lie past the text, up to one column beyond the full
    // width. On an earlier row it stops one past the row's end, which is the first character of
    // the next row.
    const int limit = p.Row == lastRow ? FMaxRowLength + 1 : FRowLengths[size_t(p.Row - 1)] + 1;
    int chars = std::min(p.Column, limit);
    // Adds the line's earlier rows: column 5 after a row of 60 is Char 65.
    for (int r = first; r < p.Row - 1; ++r)
        chars += FRowLengths[size_t(r)];
    return BufferCoord(chars, line + 1);
}

} // namespace tolvane
