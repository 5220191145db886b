/*
 * Holds what controllers derived from it share: the destination type text, the destination set
 * options cast from the model, and the source set options handed in separately. The two option
 * pointers are null until SetModel and SetSourceSetOptions have run.
 */
#pragma once
// Base of the controller of a session's destination set.
#include "ui/workbench/pages/data/UDataConvertController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <QString>

namespace tolvane {

class TDestSetOptions;
class TSourceSetOptions;

// Made by name; its destination type comes with SetPartTypes.
class TDestSetController : public TDataConvertController,
                           public ITypedPart,
                           public IDestSetControllerRole
{
public:
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void SetModel(TDataConvertModel *model) override;
    void SetSourceSetOptions(TSourceSetOptions *options) override { FSourceSetOptions = options; }

    const QString &DestType() const { return FDestType; }
    TSourceSetOptions *SourceSetOptions() const { return FSourceSetOptions; }
    TDestSetOptions *DestSetOptions() const { return FDestSetOptions; }

private:
    QString FDestType;
    // Neither options object is owned or deleted here, so both must outlive their use through this
    // controller.
    TSourceSetOptions *FSourceSetOptions = nullptr;
    TDestSetOptions *FDestSetOptions = nullptr;
};

} // namespace tolvane
