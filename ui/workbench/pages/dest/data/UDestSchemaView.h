#pragma once
// The schema part of the destination page: the schema combo filled from the target dictionary,
// hidden for a database without schemas, and the optional list of the schema's tables.
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/dest/data/UDestBusyCursor.h"

#include <QString>
#include <QStringList>

namespace tolvane {

class IDestDictionary;

class TDestSchemaView : public TDataConvertView
{
public:
    // Wires the combo, then fills it from the dictionary (not owned) and selects the current
    // schema.
    void Initialize(IDestDictionary &dictionary);
    // The item equal to the name; the first item when the name is not empty but absent.
    void SelectSchema(const QString &name);
    // The user chose another schema.
    void SchemaChanged();
    // The tables of the selected schema into the table list, when the page has one.
    void FillTableList();
    QString SchemaName() const { return SchemaText(); }

    QObject *SchemaLabel = nullptr;
    QObject *SchemaCombo = nullptr;
    QObject *TableListGrid = nullptr; // optional
    TBusyCursorHook BusyCursor;

protected:
    virtual void SetSchemaVisible(bool visible) = 0;
    virtual void SetSchemaItems(const QStringList &items) = 0;
    virtual QStringList SchemaItems() const = 0;
    virtual void SetSchemaIndex(int index) = 0;
    virtual int SchemaIndex() const = 0;
    virtual QString SchemaText() const = 0;
    // Only called with a table-list grid.
    virtual void SetTableList(const QStringList &tables) = 0;

private:
    IDestDictionary *FDictionary = nullptr;
};

} // namespace tolvane
