#pragma once

namespace tolvane {

// Where the item map's grid shows each column of an item: the source item, the run's result, the
// rows done and the destination item (the include check box is column 0).
struct TItemMapColumnConfig
{
    int SourceItemColumn = 0;
    int ResultColumn = 0;
    int RowsColumn = 0;
    int DestItemColumn = 0;
};

} // namespace tolvane
