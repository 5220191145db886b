#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

class TDestFileUIPackage;

// A file destination of a type: the file part and the part of the type's export format.
class TFileDestUIPackage : public TPartUIPackage, public ITypedPart
{
public:
    TFileDestUIPackage();
    ~TFileDestUIPackage() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void Bind(QObject *owner) override;

    TDestFileUIPackage &FilePart() const { return *FFilePart; }
    TPartUIPackage &ExportPart() const { return *FExportPart; }

private:
    std::unique_ptr<TDestFileUIPackage> FFilePart;
    std::unique_ptr<TPartUIPackage> FExportPart;
};

} // namespace tolvane
