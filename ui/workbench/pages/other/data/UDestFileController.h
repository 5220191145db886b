#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class TDestFileOptions;
class TDestFileView;

// Copies a file destination's file and encoding between its page part and its options.
class TDestFileController : public TDataConvertController
{
public:
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    // Options without a file yet take the one the view proposes.
    void CreateView() override;
    void SetModel(TDataConvertModel *model) override;

    void SetFileBaseName(const QString &name);
    void SetFileType(const QString &fileType);

    TDestFileOptions *FileOptions() const { return FFileOptions; }
    TDestFileView *FileView() const { return FFileView; }

private:
    TDestFileOptions *FFileOptions = nullptr;
    TDestFileView *FFileView = nullptr; // the base owns it
};

} // namespace tolvane
