#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

// The destinations of a map of N sources to N destinations: the part of what holds them (a
// folder), by the destination type.
class TNItemDestSetUIPackage : public TPartUIPackage, public ITypedPart
{
public:
    TNItemDestSetUIPackage();
    ~TNItemDestSetUIPackage() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void Bind(QObject *owner) override;

    TPartUIPackage &ContainPart() const { return *FContainPart; }

private:
    std::unique_ptr<TPartUIPackage> FContainPart;
};

} // namespace tolvane
