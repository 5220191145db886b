#pragma once
#include "ui/workbench/pages/data/UUIPackage.h"

#include <QString>

#include <memory>

namespace tolvane {

class TConvertSessionObjectFactory;
class TSourceUIPackage;

// The source area of an N-to-1 session: the choice part (the folder) and, for a file type, the
// source part of the first file, told the set type.
class TNItemSourceSetUIPackage : public TPartUIPackage
{
public:
    TNItemSourceSetUIPackage(const TConvertSessionObjectFactory &factory, const QString &itemType,
                             const QString &setType);
    ~TNItemSourceSetUIPackage() override;

    // Both parts on the one form.
    void Bind(QObject *owner) override;

    TPartUIPackage *ChoicePart() const { return FChoicePart.get(); }
    // Nothing for a type that is not a file type.
    TSourceUIPackage *SourcePart() const { return FSourcePart.get(); }

private:
    std::unique_ptr<TPartUIPackage> FChoicePart;
    std::unique_ptr<TSourceUIPackage> FSourcePart;
};

} // namespace tolvane
