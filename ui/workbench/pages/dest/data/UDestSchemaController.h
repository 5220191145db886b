#pragma once
// Copies the destination schema between its options and the schema combo.
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class IDestDictionary;
class TDestSchemaOptions;
class TDestSchemaView;

class TDestSchemaController : public TDataConvertController
{
public:
    void SetModel(TDataConvertModel *model) override;
    // The target dictionary the view lists from; not owned, set before Init.
    void SetDictionary(IDestDictionary *dictionary) { FDictionary = dictionary; }
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    TDestSchemaView *SchemaView() const { return FSchemaView; }

protected:
    void CreateView() override;

private:
    TDestSchemaOptions *FOptions = nullptr;
    TDestSchemaView *FSchemaView = nullptr;
    IDestDictionary *FDictionary = nullptr;
};

} // namespace tolvane
