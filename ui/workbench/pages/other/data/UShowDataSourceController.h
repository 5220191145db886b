#pragma once
#include "ui/workbench/pages/other/data/USourceDataGridMapper.h"
#include "ui/workbench/pages/source/data/USourceController.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

// A source page of a type that also shows the source's data in a grid, refilled whenever the
// source part reports a change.
class TShowDataSourceController : public TSourceController, public ITypedPart
{
public:
    TShowDataSourceController();
    ~TShowDataSourceController() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &sourceType,
                      const QString &setType) override;
    void SetModel(TDataConvertModel *model) override;
    void SetDataFile(const QString &fileName) override;
    // The grid refilled, then the change reported.
    void SourceDataChanged(QObject *sender);

    TSourceController &SourceController() const { return *FSourceController; }
    TSourceDataGridMapper &GridMapper() { return FGridMapper; }

protected:
    void InitUIForSubControllers() override;

private:
    std::unique_ptr<TSourceController> FSourceController;
    TSourceDataGridMapper FGridMapper;
};

} // namespace tolvane
