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
    T1ItemDestSetController();
    ~T1ItemDestSetController() override;

    // The controller of the destination type, from the factory.
    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    // Takes the destination's controller as a sub-controller reporting its changes here.
    void SetDestController(std::unique_ptr<TDestController> destController);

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
