#pragma once
// A grid base whose rows are a list of heights and visibility flags and whose cells show their
// coordinates, with two text columns of 100 pixels; the report style with the indicator and
// active-rows grid lines, as the program's grids are set up.
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrCustomGridControl.h"

#include <QHash>
#include <QSet>

#include <algorithm>
#include <memory>
#include <vector>

namespace tolvane::test {

// A grid whose rows are a list of heights and visibility flags; deletions are recorded.
class TRowListGrid : public TGrCustomGridControl
{
public:
    explicit TRowListGrid(int rows = 0)
    {
        SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
        SetGridLinesStyle(lsActiveRows);
        for (int i = 0; i < 2; ++i) {
            auto column = std::make_unique<TGrTextColumn>();
            column->SetWidth(100);
            Columns().Add(std::move(column));
        }
        AddRow(rows);
        show();
    }
    int GetRowCount() const override { return int(Heights.size()); }
    int GetRowHeight(int index) const override
    {
        return IsValidRow(index) ? Heights[size_t(index)] : RowSize();
    }
    void SetRowHeight(int index, int height) override
    {
        Heights[size_t(index)] = height;
        TGrCustomGridControl::SetRowHeight(index, height);
    }
    bool GetRowVisible(int index) const override
    {
        return !IsValidRow(index) || Shown[size_t(index)];
    }
    void SetRowVisible(int index, bool visible) override
    {
        Shown[size_t(index)] = visible;
        TGrCustomGridControl::SetRowVisible(index, visible);
        UpdateVertScrollBar();
    }
    QString GetCells(int column, int row) const override
    {
        return Texts.value(QStringLiteral("r%1c%2").arg(row).arg(column),
                           QStringLiteral("r%1c%2").arg(row).arg(column));
    }
    void SetCells(int column, int row, const QString &value) override
    {
        Texts.insert(QStringLiteral("r%1c%2").arg(row).arg(column), value);
    }
    bool GetSelected(int row) const override { return Marked.contains(row); }
    void SetSelected(int row, bool value) override
    {
        if (value)
            Marked.insert(row);
        else
            Marked.remove(row);
    }
    void GetCellInfo(int column, int row, TCellInfo &info) const override
    {
        info.Column = column;
        info.Row = row;
        info.Text = GetCells(column, row);
    }
    // Makes a cell the selected one, as selecting will: a full-row selection marks the row.
    void Select(int column, int row)
    {
        FSelectedColumn = column;
        FSelectedRow = row;
        if (Options().testFlag(goSelectFullRow))
            SetSelected(row, true);
        viewport()->update();
    }
    bool CellDrawnSelected(int column, int row) const { return IsCellSelected(column, row); }
    int GetVisibleRowCount() const override
    {
        return int(std::count(Shown.begin(), Shown.end(), true));
    }
    void AddRow(int count) override
    {
        Heights.insert(Heights.end(), size_t(count), RowSize());
        Shown.insert(Shown.end(), size_t(count), true);
        UpdateVertScrollBar();
    }
    void DeleteRow(int index) override
    {
        Deleted.push_back(index);
        Heights.erase(Heights.begin() + index);
        Shown.erase(Shown.begin() + index);
        UpdateVertScrollBar();
    }

    std::vector<int> Heights;
    std::vector<bool> Shown;
    std::vector<int> Deleted;
    QSet<int> Marked; // rows selected besides the selected cell's row
    QHash<QString, QString> Texts; // cell texts other than the cell's coordinates
};


} // namespace tolvane::test
