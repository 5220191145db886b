#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <QString>

namespace tolvane {

// The controls of a source page part; the set type says whether the part serves a 1-to-1
// session or the first file of a set (whose file then comes from the folder).
class TSourceUIPackage : public TPartUIPackage
{
public:
    const QString &SetType() const { return FSetType; }
    void SetSetType(const QString &setType) { FSetType = setType; }

private:
    QString FSetType = QStringLiteral("SetType1To1");
};

} // namespace tolvane
