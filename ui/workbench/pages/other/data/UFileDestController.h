#pragma once
#include "ui/workbench/pages/dest/data/UDestController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <functional>
#include <memory>

namespace tolvane {

class TDestFileController;
class TFileDestOptions;
class TFileExportController;

// A file destination of a type: the file and its encoding, and the type's export format, which
// is told the file and the source it exports.
class TFileDestController : public TDestController, public ITypedPart
{
public:
    TFileDestController();
    ~TFileDestController() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void SetModel(TDataConvertModel *model) override;
    // The file is named after the source; a file source never gets itself as destination.
    void SourceChanged() override;
    // Shows the written file: "Excel" and "Html" files in the program the desktop opens them
    // with, others in the file viewer.
    void ShowResult() override;

    // How the window shows a file; installed by the window's side.
    using TFileShower = std::function<void(const QString &fileName, bool withDesktopProgram)>;
    static void SetFileShower(TFileShower shower);

    const QString &DestType() const { return FDestType; }
    TDestFileController &FileController() const { return *FFileController; }
    TFileExportController &ExportController() const { return *FExportController; }

protected:
    void InitUIForSubControllers() override;

private:
    QString FDestType;
    TFileDestOptions *FOptions = nullptr;
    std::unique_ptr<TDestFileController> FFileController;
    std::unique_ptr<TFileExportController> FExportController;
};

} // namespace tolvane
