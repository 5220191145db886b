#pragma once
#include "ui/workbench/pages/summary/data/UPreviewController.h"

namespace tolvane {

class IStringGrid;

// Fills the summary page's preview grid: the sample rows of the source, numbered, under the
// names of the destination fields the selected columns go to; columns not imported are hidden.
class TGridPreviewController : public TPreviewController
{
public:
    void LoadSessionOptions() override;
    void CreateView() override;
    void SelectPreviewColumn(int column) override;
    void SourceSetChanged() override;
    void FieldMapChanged() override;

    IStringGrid *PreviewGrid() const { return FPreviewGrid; }

private:
    void ResetGrid();
    void FillRows();
    void FillHeader();
    void HideUnselectedColumns();
    int SourceColumnCount() const;
    // The name of the destination field the source column goes to; empty when it goes nowhere.
    QString DestFieldOf(int sourceColumn) const;

    IStringGrid *FPreviewGrid = nullptr;
};

} // namespace tolvane
