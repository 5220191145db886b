#pragma once
// The UI packages of every part of one session's pages, made by the factory for the session's
// kind. The wizards bind the parts page by page; Bind puts all of them on one form.
#include "ui/workbench/pages/data/UPartUIPackage.h"
#include "ui/workbench/pages/data/UUIPackage.h"

#include <memory>

namespace tolvane {

class TConvertTypeOptions;
class TSessionWindowFactory;

class TConvertUIPackage : public TUIPackage
{
public:
    TConvertUIPackage(const TSessionWindowFactory &factory, const TConvertTypeOptions &options);
    ~TConvertUIPackage() override;

    // Source area, destination area, item map, field map, preview, rows select, run part, misc.
    void Bind(QObject *owner) override;

    TPartUIPackage &SourceArea() const { return *FSourceArea; }
    TPartUIPackage &DestArea() const { return *FDestArea; }
    TPartUIPackage &ItemMap() const { return *FItemMap; }
    TPartUIPackage &FieldMap() const { return *FFieldMap; }
    TPartUIPackage &Preview() const { return *FPreview; }
    TPartUIPackage &RowsSelect() const { return *FRowsSelect; }
    TPartUIPackage &RunPart() const { return *FRunPart; }
    TPartUIPackage &Misc() const { return *FMisc; }

private:
    std::unique_ptr<TPartUIPackage> FSourceArea, FDestArea, FItemMap, FFieldMap, FPreview,
        FRowsSelect, FRunPart, FMisc;
};

} // namespace tolvane
