#pragma once
#include "ui/workbench/pages/source/data/USourceUIPackage.h"
#include "ui/workbench/pages/wizard/data/UPageControllerRoles.h"

#include <memory>

namespace tolvane {

class IStringGrid;

// A source page of a type that also shows the source's data in a grid (grdData, optional).
// The window's subclass finds the grid.
class TShowDataSourceUIPackage : public TSourceUIPackage, public ITypedPart
{
public:
    TShowDataSourceUIPackage();
    ~TShowDataSourceUIPackage() override;

    void SetPartTypes(const TSessionWindowFactory &factory, const QString &sourceType,
                      const QString &setType) override;
    // The source part, then the grid.
    void Bind(QObject *owner) override;

    TPartUIPackage &SourcePart() const { return *FSourcePart; }
    // None when the form has no grdData.
    IStringGrid *DataGrid() const { return FDataGrid; }

protected:
    virtual IStringGrid *FindDataGrid(QObject *owner) = 0;

private:
    std::unique_ptr<TPartUIPackage> FSourcePart;
    IStringGrid *FDataGrid = nullptr;
};

} // namespace tolvane
