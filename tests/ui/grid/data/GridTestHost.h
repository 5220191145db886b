#pragma once
// A stand-in for the grid that the column and cell tests hang their columns on: a report grid
// of a given client width with the indicator, recording what the columns report to it; and a
// column of the data side alone.
#include "ui/grid/data/GrCells.h"
#include "ui/grid/data/GrColumns.h"

#include <QFont>

#include <memory>
#include <utility>
#include <vector>

namespace tolvane::test {

// A column of a given data kind that edits its values as the text kind does. It has no views:
// nothing of the data side asks for them.
class TTestColumn : public TGrCustomColumn
{
public:
    explicit TTestColumn(int kind = dkText) { SetDataKind(kind); }
    int BehaviourFlags() const override { return Behaviour; }

    int Behaviour = cbEditsValues;

protected:
    std::unique_ptr<TGrColumnViews> CreateViews() override { return nullptr; }
};

// The boolean kind, as the check box column is.
class TBooleanColumn : public TTestColumn
{
public:
    TBooleanColumn() : TTestColumn(dkBoolean) {}
};

class TTestGridHost : public TGrColumnsHost
{
public:
    bool IsReadingColumns() const override { return Reading; }
    bool IsDestroying() const override { return false; }
    bool HasIndicator() const override { return Indicator; }
    bool IsReportStyle() const override { return true; }
    int ClientWidth() const override { return Width; }
    int HorzScrollPos() const override { return ScrollX; }
    QFont GridFont() const override { return Font; }
    TRect HeaderRect() const override { return {12, 0, Width, 18}; }
    TRect InputRect() const override { return {12, 18, Width, 41}; }
    TRect FooterRect() const override { return {12, 127, Width, 150}; }
    int InputSize() const override { return 16; }
    int CurrentColumn() const override { return Current; }
    int HotColumn() const override { return -1; }
    int PressedColumn() const override { return Pressed; }
    void RefreshColumn(TGrCustomColumn &, int area) override { Refreshed.push_back(area); }

    bool Reading = false;
    bool Indicator = true;
    int Width = 250;
    int ScrollX = 0;
    int Current = -1;
    int Pressed = -1;
    QFont Font;
    std::vector<int> Refreshed;
};

// A grid stand-in with its collection and row store wired as the report grid wires them, and a
// log of the changes the columns report.
struct TTestGrid
{
    struct TChange
    {
        TGrCustomColumn *Column;
        int Code;
        int Value;
    };

    TTestGrid()
    {
        Columns.OnColumnChanged = [this](TGrCustomColumn &column, int code, int value) {
            Changes.push_back({&column, code, value});
        };
        Columns.OnDataChange = [this](int kind, int index) { Store.ColumnsChanged(kind, index); };
    }

    template <class T> T &Add(int width = 80)
    {
        auto column = std::make_unique<T>();
        column->SetWidth(width);
        return Columns.Add(std::move(column));
    }

    std::vector<int> Codes() const
    {
        std::vector<int> codes;
        for (const TChange &change : Changes)
            codes.push_back(change.Code);
        return codes;
    }

    TTestGridHost Host;
    TGrColumns Columns{&Host};
    TCells Store{Columns};
    std::vector<TChange> Changes;
};

} // namespace tolvane::test
