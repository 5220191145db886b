#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

class TDestFolderUIPackage;

// A folder of files of a type: the folder part and the part of the type's export format.
class TFolderContainUIPackage : public TPartUIPackage, public ITypedPart
{
public:
    TFolderContainUIPackage();
    ~TFolderContainUIPackage() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void Bind(QObject *owner) override;

    TDestFolderUIPackage &FolderPart() const { return *FFolderPart; }
    TPartUIPackage &ExportPart() const { return *FExportPart; }

private:
    std::unique_ptr<TDestFolderUIPackage> FFolderPart;
    std::unique_ptr<TPartUIPackage> FExportPart;
};

} // namespace tolvane
