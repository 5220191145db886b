#pragma once
// The word wrap of the editor: every line is cut into rows no wider than the text area,
// preferably before a word-break character, and two tables map lines to rows: the running row
// count at the end of each line and the length of each row. Changes of the line store update
// the tables for the changed lines only; a new window width wraps everything anew.
#include "ui/editor/data/SxEdit.h"

#include <vector>

namespace tolvane {

class TSxWordWrapPlugin : public ISxEditBufferPlugin
{
public:
    explicit TSxWordWrapPlugin(TCustomSxEdit *editor);

    TDisplayCoord BufferToDisplayPos(const TBufferCoord &p) override;
    TBufferCoord DisplayToBufferPos(const TDisplayCoord &p) override;
    int RowCount() override;
    int GetRowLength(int row) override;
    int LinesInserted(int index, int count) override;
    int LinesDeleted(int index, int count) override;
    int LinesPutted(int index, int count) override;
    void DisplayChanged() override;
    void Reset() override;

    int MaxRowLength() const { return FMaxRowLength; }
    int MinRowLength() const { return FMinRowLength; }

private:
    int RowCountOf() const { return FLineCount < 1 ? 0 : FLineOffsets[FLineCount - 1]; }
    // Rows of all lines before the line of the 0-based index.
    int RowsBefore(int index) const { return index > 0 ? FLineOffsets[index - 1] : 0; }
    void GrowLines(int needed);
    void GrowRows(int needed);
    // Appends the rows of a line to rows.
    void WrapLine(int index, std::vector<quint16> &rows);
    void WrapLines();
    // Wraps one line anew; answers the change of its row count.
    int ReWrapLine(int index);

    TCustomSxEdit *FEditor;
    std::vector<qint32> FLineOffsets; // sized to the line capacity
    std::vector<quint16> FRowLengths; // sized to the row capacity
    int FLineCount = 0;
    quint16 FMinRowLength = 0;
    quint16 FMaxRowLength = 0;
    std::vector<quint16> FNewRows; // reused by ReWrapLine
};

} // namespace tolvane
