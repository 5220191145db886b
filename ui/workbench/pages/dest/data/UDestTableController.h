#pragma once
// Copies the destination table, load type and update key between their options and the table
// part of the page, and preselects the table named like the source.
#include "ui/workbench/pages/data/UDataConvertController.h"

namespace tolvane {

class IDestDictionary;
class IDestTableCreator;
class TDestTableOptions;
class TDestTableView;
class TSourceOptions;

class TDestTableController : public TDataConvertController
{
public:
    void SetModel(TDataConvertModel *model) override;
    // The target dictionary the view lists from; not owned, set before Init.
    void SetDictionary(IDestDictionary *dictionary) { FDictionary = dictionary; }
    // The session's source; also handed to the table creator.
    void SetSourceOptions(TSourceOptions *options);
    void SetTableCreator(IDestTableCreator *creator);
    void SaveSessionOptions() override;
    void LoadSessionOptions() override;
    void SetSchema(const QString &schema);
    // Selects the table named like a new source (letter case ignored), or none.
    void SelectTableFromSource();
    TDestTableView *TableView() const { return FTableView; }

protected:
    void CreateView() override;

private:
    TDestTableOptions *FOptions = nullptr;
    TDestTableView *FTableView = nullptr;
    IDestDictionary *FDictionary = nullptr;
    IDestTableCreator *FTableCreator = nullptr;
    TSourceOptions *FSourceOptions = nullptr;
    // The source base name the table was last chosen for.
    QString FTableSource;
};

} // namespace tolvane
