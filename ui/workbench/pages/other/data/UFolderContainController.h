#pragma once
#include "ui/workbench/pages/other/data/UDestSetContainController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

class TDestFolderController;
class TFileExportController;

// A folder of files of a type: the folder and its encoding, and the type's export format, which
// is told the source it exports.
class TFolderContainController : public TDestSetContainController, public ITypedPart
{
public:
    TFolderContainController();
    ~TFolderContainController() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void SetModel(TDataConvertModel *model) override;
    void SourceSetChanged(TSourceOptions *options) override;

    TDestFolderController &FolderController() const { return *FFolderController; }
    TFileExportController &ExportController() const { return *FExportController; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TDestFolderController> FFolderController;
    std::unique_ptr<TFileExportController> FExportController;
};

} // namespace tolvane
