#pragma once
// The table part of the destination page: the tables of a schema from the target dictionary,
// the load type, and the update key (shown for "Update" and "Upsert"), proposed from the
// table's unique columns and then all its columns.
#include "ui/workbench/pages/data/UDataConvertView.h"
#include "ui/workbench/pages/dest/data/UDestBusyCursor.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace tolvane {

class IDestDictionary;

// Proposes a table for the session's source and creates it; the create-table dialog.
class IDestTableCreator
{
public:
    virtual ~IDestTableCreator() = default;
    // True when a table was created; its name in newTable.
    virtual bool Run(const QString &schema, QString &newTable) = 0;
};

class TDestTableView : public TDataConvertView
{
public:
    // Wires the controls, then lists the tables of the dictionary's current schema. The
    // dictionary is not owned.
    void Initialize(IDestDictionary &dictionary);

    void FillTables();
    // The item equal to the name, else one equal to it without regard to case, or none; then
    // the update keys.
    void SelectTable(const QString &name);
    void FillUpdateKeys();
    void UpdateKeyVisibility();
    void SelectLoadType(const QString &name);
    void SelectUpdateKey(const QString &name);
    // Lists the schema's tables when it differs from the one listed, keeping the table chosen.
    void SetSchema(const QString &name);
    void TableChanged();
    void LoadTypeChanged();
    void NewTableClick();
    void RefreshTablesClick();
    void ShowTableDataClick();
    void ShowTableCountClick();
    bool Validate() override;

    const QString &Schema() const { return FSchema; }
    virtual QString TableText() const = 0;
    virtual QString LoadTypeText() const = 0;
    virtual QString UpdateKeyText() const = 0;

    QObject *TableCombo = nullptr;
    QObject *NewTableButton = nullptr;
    QObject *RefreshTablesButton = nullptr;
    QObject *ShowTableDataButton = nullptr;  // optional
    QObject *ShowTableCountButton = nullptr; // optional
    QObject *LoadTypeCombo = nullptr;
    QObject *UpdateKeyLabel = nullptr;
    QObject *UpdateKeyCombo = nullptr;
    TBusyCursorHook BusyCursor;
    // Not owned; without one "new table" does nothing.
    IDestTableCreator *TableCreator = nullptr;
    // Opens an SQL window on the statement (the main window's).
    std::function<void(const QString &sql)> OnOpenSqlStatement;

protected:
    virtual void SetTableItems(const QStringList &items) = 0;
    virtual QStringList TableItems() const = 0;
    virtual void SetTableIndex(int index) = 0;
    virtual int TableIndex() const = 0;
    virtual QStringList LoadTypeItems() const = 0;
    virtual void SetLoadTypeIndex(int index) = 0;
    // The free-text combo: items, index and text.
    virtual void SetUpdateKeyItems(const QStringList &items) = 0;
    virtual QStringList UpdateKeyItems() const = 0;
    virtual void SetUpdateKeyIndex(int index) = 0;
    virtual void SetUpdateKeyText(const QString &text) = 0;
    virtual void SetUpdateKeyVisible(bool visible) = 0;

private:
    QString SelectedTable() const;
    void OpenSql(bool count);

    IDestDictionary *FDictionary = nullptr;
    QString FSchema;
};

} // namespace tolvane
