#pragma once

namespace tolvane {

class IStringGrid;
class TSourceOptions;

// Shows a source's sample in a grid: the column names as headers, the rows numbered.
class TSourceDataGridMapper
{
public:
    TSourceOptions *SourceOptions() const { return FSourceOptions; }
    void SetSourceOptions(TSourceOptions *options) { FSourceOptions = options; }
    IStringGrid *Grid() const { return FGrid; }
    void SetGrid(IStringGrid *grid) { FGrid = grid; }

    void Fill();

private:
    TSourceOptions *FSourceOptions = nullptr;
    IStringGrid *FGrid = nullptr;
};

} // namespace tolvane
