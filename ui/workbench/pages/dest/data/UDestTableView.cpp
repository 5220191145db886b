/*
 * Runs the table part of the page: the table list comes from the dictionary, the update keys
 * follow from the selected table, and the key control shows only for load types that take one.
 * User actions enter through the handlers wired in Initialize, which refresh the dependent
 * controls and, where the choice changed, report it with DoChange. SelectTable and SetSchema,
 * called from code, do not report. Dictionary queries go by FSchema, so it must be set before the
 * lists are filled.
 */
#include "ui/workbench/pages/dest/data/UDestTableView.h"

#include "ui/workbench/pages/dest/data/UDestDictionary.h"
#include "ui/workbench/pages/dest/data/UListSearch.h"

namespace tolvane {

namespace {

// Decides both the key's visibility and whether Validate asks for it, so the two agree. The match
// is exact, letter case included.
bool TakesUpdateKey(const QString &loadType)
{
    return loadType == QLatin1String("Update") || loadType == QLatin1String("Upsert");
}

} // namespace

void TDestTableView::Initialize(IDestDictionary &dictionary)
{
    const QString onClick = QStringLiteral("OnClick"), onChange = QStringLiteral("OnChange");
    SetEvent(NewTableButton, onClick, [this](QObject *) { NewTableClick(); });
    SetEvent(RefreshTablesButton, onClick, [this](QObject *) { RefreshTablesClick(); });
    SetEvent(TableCombo, onChange, [this](QObject *) { TableChanged(); });
    SetEvent(LoadTypeCombo, onChange, [this](QObject *) { LoadTypeChanged(); });
    SetEvent(UpdateKeyCombo, onChange, [this](QObject *sender) { DoChange(sender); });
    if (ShowTableDataButton)
        SetEvent(ShowTableDataButton, onClick, [this](QObject *) { ShowTableDataClick(); });
    if (ShowTableCountButton)
        SetEvent(ShowTableCountButton, onClick, [this](QObject *) { ShowTableCountClick(); });
    RegisterEvent(NewTableButton, onClick);
    RegisterEvent(RefreshTablesButton, onClick);
    RegisterEvent(TableCombo, onChange);
    RegisterEvent(LoadTypeCombo, onChange);
    RegisterEvent(UpdateKeyCombo, onChange);
    FDictionary = &dictionary;
    // Must precede FillTables, which lists the tables of FSchema.
    FSchema = dictionary.GetCurrentSchema();
    DisableEvents();
    FillTables();
    UpdateKeyVisibility();
    EnableEvents();
}

void TDestTableView::FillTables()
{
    SetTableItems(FDictionary ? FDictionary->GetTables(FSchema) : QStringList());
}

void TDestTableView::SelectTable(const QString &name)
{
    // An absent name gives index -1, hence no selected table and an empty key list.
    SetTableIndex(IndexOfName(TableItems(), name));
    FillUpdateKeys();
}

void TDestTableView::FillUpdateKeys()
{
    // Items and text are both cleared first, because the combo takes free text and a key of the
    // former table could otherwise remain. Without a table or dictionary it stays empty.
    SetUpdateKeyItems({});
    SetUpdateKeyText(QString());
    const QString table = SelectedTable();
    if (table.isEmpty() || !FDictionary)
        return;
    // Key columns lead and the other fields follow without repeats: keys ID and fields NAME, ID,
    // CITY give ID, NAME, CITY.
    QStringList keys = FDictionary->GetKeyColumns(FSchema, table);
    for (const QString &field : FDictionary->GetFieldNames(FSchema, table))
        if (!keys.contains(field))
            keys << field;
    SetUpdateKeyItems(keys);
}

void TDestTableView::UpdateKeyVisibility()
{
    SetUpdateKeyVisible(TakesUpdateKey(LoadTypeText()));
}

void TDestTableView::SelectLoadType(const QString &name)
{
    SetLoadTypeIndex(int(LoadTypeItems().indexOf(name)));
    UpdateKeyVisibility();
}

void TDestTableView::SelectUpdateKey(const QString &name)
{
    SetUpdateKeyIndex(int(UpdateKeyItems().indexOf(name)));
}

void TDestTableView::SetSchema(const QString &name)
{
    if (name == FSchema)
        return;
    TDestBusyCursor busy(BusyCursor);
    FSchema = name;
    // Read before FillTables replaces the items. The table is then found again by name, since its
    // position may differ in the new list.
    const QString table = SelectedTable();
    FillTables();
    SelectTable(table);
}

void TDestTableView::TableChanged()
{
    {
        // The inner block ends the busy cursor object before DoChange runs the listener.
        TDestBusyCursor busy(BusyCursor);
        FillUpdateKeys();
    }
    DoChange(TableCombo);
}

void TDestTableView::LoadTypeChanged()
{
    UpdateKeyVisibility();
    DoChange(LoadTypeCombo);
}

void TDestTableView::NewTableClick()
{
    QString table;
    // Run fills in the new table's name; when it returns false, list and selection stay untouched.
    if (!TableCreator || !TableCreator->Run(FSchema, table))
        return;
    {
        TDestBusyCursor busy(BusyCursor);
        FillTables();
        SelectTable(table);
    }
    DoChange(NewTableButton);
}

void TDestTableView::RefreshTablesClick()
{
    TDestBusyCursor busy(BusyCursor);
    const QString table = SelectedTable();
    FillTables();
    SelectTable(table);
}

void TDestTableView::ShowTableDataClick()
{
    OpenSql(false);
}

void TDestTableView::ShowTableCountClick()
{
    OpenSql(true);
}

void TDestTableView::OpenSql(bool count)
{
    const QString table = SelectedTable();
    if (table.isEmpty() || !FDictionary || !OnOpenSqlStatement)
        return;
    // The list holds the catalog's names.
    OnOpenSqlStatement(count ? FDictionary->GetSelectCountSql(FSchema, table, nsCatalog)
                             : FDictionary->GetSelectAllSql(FSchema, table, nsCatalog));
}

bool TDestTableView::Validate()
{
    if (TableText().trimmed().isEmpty()) {
        ShowProblem(TableCombo, QStringLiteral("select table name"));
        return false;
    }
    if (LoadTypeText().trimmed().isEmpty()) {
        ShowProblem(LoadTypeCombo, QStringLiteral("select load type"));
        return false;
    }
    // Load types without an update key are complete here, whatever text the hidden combo still
    // holds.
    if (!TakesUpdateKey(LoadTypeText()))
        return true;
    if (UpdateKeyText().isEmpty()) {
        ShowProblem(UpdateKeyCombo, QStringLiteral("select update key"));
        return false;
    }
    return true;
}

QString TDestTableView::SelectedTable() const
{
    const int index = TableIndex();
    const QStringList items = TableItems();
    // An index outside the items counts as no selection and gives an empty name.
    return index >= 0 && index < items.size() ? items[index] : QString();
}

} // namespace tolvane
