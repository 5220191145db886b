#pragma once
// The destination set of one destination: it wraps the controller of the destination type and
// passes the session's source, its changes and the result view on to it.
#include "ui/workbench/pages/dest/data/UDestSetController.h"

#include <memory>

namespace tolvane {

class TDestController;

class T1ItemDestSetController : public TDestSetController
{
public:
    // The destination type's controller comes from the session object factory.
    T1ItemDestSetController(const QString &destType, std::unique_ptr<TDestController> destController);
    ~T1ItemDestSetController() override;

    void SetModel(TDataConvertModel *model) override;
    void SetSourceSetOptions(TSourceSetOptions *options) override;
    void SourceSetChanged() override;
    void ShowResult() override;
    TDestController &DestController() const { return *FDestController; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TDestController> FDestController;
};

} // namespace tolvane
