/*
 * Fills the schema combo from the dictionary and reloads the table list whenever the schema is
 * selected or changed.
 */
#include "ui/workbench/pages/dest/data/UDestSchemaView.h"

#include "ui/workbench/pages/dest/data/UDestDictionary.h"

namespace tolvane {

void TDestSchemaView::Initialize(IDestDictionary &dictionary)
{
    SetEvent(SchemaCombo, QStringLiteral("OnChange"), [this](QObject *) { SchemaChanged(); });
    RegisterEvent(SchemaCombo, QStringLiteral("OnChange"));
    FDictionary = &dictionary;
    if (!dictionary.HasSchemas())
        SetSchemaVisible(false);
    DisableEvents();
    SetSchemaItems(dictionary.GetSchemas());
    SelectSchema(dictionary.GetCurrentSchema());
    EnableEvents();
}

void TDestSchemaView::SelectSchema(const QString &name)
{
    const QStringList items = SchemaItems();
    SetSchemaIndex(int(items.indexOf(name)));
    // A name that is not listed falls back to the first schema: X against A and B gives A. An
    // empty name leaves none chosen.
    if (!name.isEmpty() && SchemaIndex() < 0 && !items.isEmpty())
        SetSchemaIndex(0);
    FillTableList();
}

void TDestSchemaView::SchemaChanged()
{
    {
        // The inner scope restores the cursor before DoChange tells the listeners.
        TDestBusyCursor busy(BusyCursor);
        FillTableList();
    }
    DoChange(SchemaCombo);
}

void TDestSchemaView::FillTableList()
{
    // Without a table list the database is not asked for tables.
    if (!TableListGrid || !FDictionary)
        return;
    SetTableList(FDictionary->GetTables(SchemaText()));
}

} // namespace tolvane
