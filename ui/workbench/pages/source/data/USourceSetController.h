#pragma once
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QString>

#include <memory>

namespace tolvane {

class TSourceController;
class TSourceSetOptions;

// The controller of a session's source side: it owns the source page's controller (and, for a
// set, the choice of the items) and hands them their parts of the models and controls. Made by
// name; its types (and so its parts) come with SetPartTypes.
class TSourceSetController : public TDataConvertController,
                             public ITypedPart,
                             public ISourceSetControllerRole
{
public:
    ~TSourceSetController() override;

    void SetModel(TDataConvertModel *model) override;
    // The source page takes the file (a download, for a URL session).
    void SetSourceDataFile(const QString &fileName) override;

    const QString &SourceTypeText() const { return FSourceTypeText; }
    TSourceSetOptions *SourceSetOptions() const { return FSourceSetOptions; }
    TSourceController *SourceController() const { return FSourceController.get(); }

protected:
    TSourceSetController() = default;
    // Keeps the type the parts are made for.
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &type,
                      const QString &setType) override;
    // Makes the source controller of the type and appends it as a sub-controller reporting its
    // changes to this controller.
    void AddSourceController(const TSessionWindowFactory &factory, const QString &sourceType);

private:
    QString FSourceTypeText;
    TSourceSetOptions *FSourceSetOptions = nullptr;
    std::unique_ptr<TSourceController> FSourceController;
};

} // namespace tolvane
