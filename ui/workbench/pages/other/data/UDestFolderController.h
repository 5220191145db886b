#pragma once
#include "ui/workbench/pages/dest/data/UDestController.h"

namespace tolvane {

class TDestFolderOptions;
class TDestFolderView;

// Copies the folder a folder destination writes into, and the files' encoding, between its
// page part and its options.
class TDestFolderController : public TDestController
{
public:
    void SetModel(TDataConvertModel *model) override;
    void CreateView() override;
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    // A folder of files has no one result to show.
    void ShowResult() override {}

    TDestFolderView *FolderView() const { return FFolderView; }

private:
    TDestFolderOptions *FFolderOptions = nullptr;
    TDestFolderView *FFolderView = nullptr; // the base owns it
};

} // namespace tolvane
