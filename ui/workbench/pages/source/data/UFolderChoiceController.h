#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TFolderChoiceOptions;
class TFolderChoiceView;

// Copies the folder, mask, flags and move-to folder between the folder part and its options.
class TFolderChoiceController : public TDataConvertController
{
public:
    // The model must be folder choice options (EInvalidCast otherwise).
    void SetModel(TDataConvertModel *model) override;
    void CreateView() override;
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;

    TFolderChoiceOptions *FolderOptions() const { return FFolderOptions; }
    TFolderChoiceView *FolderView() const { return FFolderView; }

private:
    TFolderChoiceOptions *FFolderOptions = nullptr;
    TFolderChoiceView *FFolderView = nullptr; // owned as the view
};

} // namespace tolvane
