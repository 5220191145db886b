#pragma once
#include "ui/workbench/pages/dest/data/UDestSetController.h"

#include <memory>

namespace tolvane {

class TDestController;
class TDestSetContainController;

// The destinations of a map of N sources to N destinations: the page shows what holds them (a
// folder); the destination of the type, pointed at each item in turn, shows the result.
class TNItemDestSetController : public TDestSetController
{
public:
    TNItemDestSetController();
    ~TNItemDestSetController() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &destType,
                      const QString &setType) override;
    void SetModel(TDataConvertModel *model) override;
    void SourceSetChanged() override;
    void ShowResult() override;

    TDestSetContainController &ContainController() const { return *FContainController; }
    TDestController &DestController() const { return *FDestController; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TDestSetContainController> FContainController;
    std::unique_ptr<TDestController> FDestController; // not a sub-controller
};

} // namespace tolvane
