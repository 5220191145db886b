#pragma once
// The field map of a table destination: source columns matched to the table's fields by name,
// by the name with ".", ":" and "\" made "_", or by position when the counts agree; the update
// key must be one of the mapped fields.
#include "ui/workbench/pages/dest/data/UFieldMapController.h"

namespace tolvane {

class TTableDestOptions;
class TTableFieldMapView;

class TTableFieldMapController : public TFieldMapController
{
public:
    void SetDestOptions(TDestOptions *options) override;
    void FillSourceColumns() override;
    void FillDestFields() override;
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void AutoMatchIfReady();
    void AutoMatch();
    // The user picked a table field: its format from the sample.
    void FieldNameSelected(int row);
    // The update key is one of the mapped fields.
    bool CheckUpdateKey();
    bool Validate() override { return CheckUpdateKey(); }
    TTableFieldMapView *TableFieldMapView() const { return FView; }

protected:
    void CreateView() override;

private:
    QStringList TableFieldNames() const;

    TTableDestOptions *FTableDestOptions = nullptr;
    TTableFieldMapView *FView = nullptr;
};

} // namespace tolvane
