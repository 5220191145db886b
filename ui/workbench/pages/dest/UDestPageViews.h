#pragma once
// The destination page's views over its widgets: the combos, buttons and the field-map grid.
// Only what the user does reaches the views' events (a combo's activation or typing, a
// button's click, the grid's entry by keyboard); filling the widgets from the controllers
// raises nothing.
#include "ui/workbench/pages/dest/data/UDestSchemaView.h"
#include "ui/workbench/pages/dest/data/UDestTableView.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

#include <QList>
#include <QObject>

#include <memory>

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QWidget;

namespace tolvane {

class TGrListColumn;
class TGrReportGrid;

// The hourglass over the whole application while the destination views ask the database.
void DestBusyCursor(bool busy);

class TWidgetDestSchemaView : public TDestSchemaView
{
public:
    TWidgetDestSchemaView(QLabel *label, QComboBox *combo);

protected:
    void SetSchemaVisible(bool visible) override;
    void SetSchemaItems(const QStringList &items) override;
    QStringList SchemaItems() const override;
    void SetSchemaIndex(int index) override;
    int SchemaIndex() const override;
    QString SchemaText() const override;
    void SetTableList(const QStringList &tables) override;

private:
    QLabel *FLabel;
    QComboBox *FCombo;
};

struct TDestTableWidgets
{
    QComboBox *Table = nullptr;
    QAbstractButton *NewTable = nullptr;
    QAbstractButton *RefreshTables = nullptr;
    QAbstractButton *ShowTableData = nullptr;  // optional
    QAbstractButton *ShowTableCount = nullptr; // optional
    QComboBox *LoadType = nullptr;
    QLabel *UpdateKeyLabel = nullptr;
    QComboBox *UpdateKey = nullptr;
};

class TWidgetDestTableView : public TDestTableView
{
public:
    explicit TWidgetDestTableView(const TDestTableWidgets &widgets);
    QString TableText() const override;
    QString LoadTypeText() const override;
    QString UpdateKeyText() const override;

protected:
    void SetTableItems(const QStringList &items) override;
    QStringList TableItems() const override;
    void SetTableIndex(int index) override;
    int TableIndex() const override;
    QStringList LoadTypeItems() const override;
    void SetLoadTypeIndex(int index) override;
    void SetUpdateKeyItems(const QStringList &items) override;
    QStringList UpdateKeyItems() const override;
    void SetUpdateKeyIndex(int index) override;
    void SetUpdateKeyText(const QString &text) override;
    void SetUpdateKeyVisible(bool visible) override;

private:
    TDestTableWidgets FWidgets;
};

class TWidgetTableFieldMapView : public TTableFieldMapView
{
public:
    // The check box is optional (absent on the destination page).
    TWidgetTableFieldMapView(QCheckBox *mapColumns, TGrReportGrid *grid, QAbstractButton *selectAll,
                             QAbstractButton *selectNone);

    bool GetInclude(int row) const override;
    void SetInclude(int row, bool value) override;
    QString GetFileColumn(int row) const override;
    void SetFileColumn(int row, const QString &text) override;
    int GetSourceColumn(int row) const override;
    void SetSourceColumn(int row, int column) override;
    QString GetDataFormat(int row) const override;
    void SetDataFormat(int row, const QString &text) override;
    QString GetNullIf(int row) const override;
    void SetNullIf(int row, const QString &text) override;
    int RowCount() const override;
    void SetRowCount(int count) override;
    int SelectedRow() const override;
    QStringList FieldNames() const override;
    void SetFieldNames(const QStringList &names) override;

protected:
    bool MapColumnsChecked() const override;
    void SetMapColumnsChecked(bool value) override;
    void SetMapControlsVisible(bool visible) override;
    int ColumnWidth(int column) const override;
    void SetColumnWidth(int column, int width) override;
    bool ColumnVisible(int column) const override;
    void SetColumnVisible(int column, bool visible) override;
    void SetDataFormatItems(const QStringList &formats) override;
    void ShowRow(int row) override;
    int FieldIndex(int row) const override;
    void SetFieldIndex(int row, int index) override;
    int SelectedFieldIndex() const override;

private:
    TGrListColumn &FieldColumn() const;

    QCheckBox *FMapColumns;
    TGrReportGrid *FGrid;
    QList<QWidget *> FMapControls;
    // Owned here, not by the grid: the view may go before the form.
    std::unique_ptr<QObject> FGridEntry;
    // The row whose table field is being edited, not yet written, and the row's format before.
    int FFieldEditRow = -1;
    QString FFormatBeforeFieldEdit;
};

} // namespace tolvane
