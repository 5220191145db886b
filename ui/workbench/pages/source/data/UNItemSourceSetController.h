#pragma once
#include "ui/workbench/pages/source/data/USourceSetController.h"

namespace tolvane {

class TNItemSourceSetOptions;

// The source side of an N-to-1 session: the choice of the items (the folder part) and, for a
// file type, the source page of the first file, which follows each new choice.
class TNItemSourceSetController : public TSourceSetController, public INItemSourceSetControllerRole
{
public:
    TNItemSourceSetController();
    ~TNItemSourceSetController() override;

    // Makes the choice controller of the item type and, for a file type, its source controller.
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &itemType,
                      const QString &setType) override;

    // The choice controller gets the set's choice options, the source controller the source
    // options the set wraps. The model must be an N-item source set (EInvalidCast otherwise).
    void SetModel(TDataConvertModel *model) override;
    // The folder part's values into its model, which then scans and tells its change.
    void SaveFolderAndNotify() override;

    const QString &ItemType() const { return FItemType; }
    const QString &SetType() const { return FSetType; }
    TNItemSourceSetOptions *ItemSetOptions() const { return FItemSetOptions; }
    TDataConvertController *FolderController() const { return FFolderController.get(); }

protected:
    void InitUIForSubControllers() override;

private:
    // The choice's first file is opened on the source page; the page's own change goes on.
    void FolderChanged();

    QString FItemType;
    QString FSetType;
    TNItemSourceSetOptions *FItemSetOptions = nullptr;
    std::unique_ptr<TDataConvertController> FFolderController;
};

} // namespace tolvane
