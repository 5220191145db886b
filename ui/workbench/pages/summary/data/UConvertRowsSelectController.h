#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TConvertRowsSelectOptions;
class TConvertRowsSelectView;

// Copies the rows to convert between the summary page and the session's rows options.
class TConvertRowsSelectController : public TDataConvertController
{
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void CreateView() override;
    void SetModel(TDataConvertModel *model) override;

    TConvertRowsSelectOptions *RowsOptions() const { return FRowsOptions; }
    TConvertRowsSelectView *RowsView() const { return FRowsView; }

private:
    TConvertRowsSelectOptions *FRowsOptions = nullptr;
    TConvertRowsSelectView *FRowsView = nullptr; // the base owns it
};

} // namespace tolvane
