#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/source/data/USourceUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QString>

#include <memory>

namespace tolvane {

class TConvertSessionObjectFactory;
class TSourceUIPackage;

// The source area of an N-to-1 session: the choice part (the folder) and, for a file type, the
// source part of the first file, told the set type.
class TNItemSourceSetUIPackage : public TPartUIPackage,
                                 public ITypedPart,
                                 public ISourceSetUIPackageRole
{
public:
    TNItemSourceSetUIPackage();
    ~TNItemSourceSetUIPackage() override;

    // Makes the parts of the item type.
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &itemType,
                      const QString &setType) override;

    // Both parts on the one form.
    void Bind(QObject *owner) override;

    TPartUIPackage *ChoicePart() const override { return FChoicePart.get(); }
    // Nothing for a type that is not a file type.
    TSourceUIPackage *SourcePart() const override { return FSourcePart.get(); }

private:
    std::unique_ptr<TPartUIPackage> FChoicePart;
    std::unique_ptr<TSourceUIPackage> FSourcePart;
};

} // namespace tolvane
