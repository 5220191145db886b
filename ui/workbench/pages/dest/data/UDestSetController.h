#pragma once
// Base of the controller of a session's destination set.
#include "ui/workbench/pages/data/UDataConvertController.h"

#include <QString>

namespace tolvane {

class TDestSetOptions;
class TSourceSetOptions;

class TDestSetController : public TDataConvertController
{
public:
    explicit TDestSetController(const QString &destType) : FDestType(destType) {}
    void SetModel(TDataConvertModel *model) override;
    virtual void SetSourceSetOptions(TSourceSetOptions *options) { FSourceSetOptions = options; }
    virtual void SourceSetChanged() = 0;
    virtual void ShowResult() = 0;

    const QString &DestType() const { return FDestType; }
    TSourceSetOptions *SourceSetOptions() const { return FSourceSetOptions; }
    TDestSetOptions *DestSetOptions() const { return FDestSetOptions; }

private:
    QString FDestType;
    TSourceSetOptions *FSourceSetOptions = nullptr;
    TDestSetOptions *FDestSetOptions = nullptr;
};

} // namespace tolvane
