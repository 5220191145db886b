/*
 * Binds three abstract view classes to Qt widgets and the report grid. The constructors hand the
 * widgets to base-class members and connect user signals to FireEvent, keyed by the widget that
 * sent them. Calls the other way are setters that fill combos and cells, and getters that read
 * them back. The field-map view also keeps a row number and a format string between the grid's
 * edit callbacks, so that a proposed format can be undone.
 */
#include "ui/workbench/pages/dest/UDestPageViews.h"

#include "core/db/dialect/UDBHelper.h"
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrComboBox.h"
#include "ui/grid/GrGrid.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>

namespace tolvane {

namespace {

// The connections below pass these names to FireEvent, so they must match the names under which
// handlers are set, such as the "OnChange" that TDestSchemaView::Initialize sets.
const QString EvChange = QStringLiteral("OnChange");
const QString EvClick = QStringLiteral("OnClick");
// The role of a table item that holds the catalog's exact name.
constexpr int CatalogNameRole = Qt::UserRole;

// The items replace the old ones and none is chosen, as a list assignment leaves a combo.
void SetComboItems(QComboBox *combo, const QStringList &items)
{
    combo->clear();
    combo->addItems(items);
    // Qt makes the first item added to an empty combo current, so the index is reset after
    // filling, not before.
    combo->setCurrentIndex(-1);
}

// Reads the shown texts, so it suits only combos whose text is their value; the table combo reads
// its item data instead.
QStringList ComboItems(const QComboBox *combo)
{
    QStringList items;
    for (int i = 0; i < combo->count(); ++i)
        items << combo->itemText(i);
    return items;
}

// The user's choice in a combo fires its "OnChange".
void ForwardActivation(TDataConvertView &view, QComboBox *combo)
{
    // QComboBox::activated comes from the user's choice and not from setCurrentIndex, so filling
    // or selecting in code does not come back as an event. Connecting to currentIndexChanged would
    // break that.
    QObject::connect(combo, &QComboBox::activated, combo,
                     [&view, combo](int) { view.FireEvent(combo, EvChange); });
}

// Accepts null, because a page may lack some of the buttons.
void ForwardClick(TDataConvertView &view, QAbstractButton *button)
{
    if (button)
        QObject::connect(button, &QAbstractButton::clicked, button,
                         [&view, button] { view.FireEvent(button, EvClick); });
}

// Fires the control's "OnEnter" when the keyboard brings the focus to it (Tab, a check that
// focuses it, the window coming back); a click makes its own cell current.
class TKeyboardEntryForwarder : public QObject
{
public:
    TKeyboardEntryForwarder(TDataConvertView &view, QWidget *control) : FView(view)
    {
        // Qt drops an event filter when the filter object is destroyed, so destroying the
        // forwarder is enough to stop the events.
        control->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn &&
            static_cast<QFocusEvent *>(event)->reason() != Qt::MouseFocusReason)
            FView.FireEvent(watched, QStringLiteral("OnEnter"));
        // False lets the focus event go on to the control, which still needs it for its own focus
        // handling.
        return false;
    }

private:
    TDataConvertView &FView;
};

} // namespace

void DestBusyCursor(bool busy)
{
    // Qt keeps override cursors on a stack, so each call with true needs its own call with false;
    // nested pairs work, and the wait cursor stays until the outermost one ends.
    if (busy)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

TWidgetDestSchemaView::TWidgetDestSchemaView(QLabel *label, QComboBox *combo)
    : FLabel(label), FCombo(combo)
{
    // The base class works with these members, while FLabel and FCombo keep the concrete types for
    // the calls below. The combo is also the sender that identifies its event.
    SchemaLabel = label;
    SchemaCombo = combo;
    BusyCursor = DestBusyCursor;
    ForwardActivation(*this, combo);
}

void TWidgetDestSchemaView::SetSchemaVisible(bool visible)
{
    FLabel->setVisible(visible);
    FCombo->setVisible(visible);
}

void TWidgetDestSchemaView::SetSchemaItems(const QStringList &items)
{
    SetComboItems(FCombo, items);
}

QStringList TWidgetDestSchemaView::SchemaItems() const
{
    return ComboItems(FCombo);
}

// An index of -1 leaves no schema chosen; SelectSchema passes it when the name is not in the list.
void TWidgetDestSchemaView::SetSchemaIndex(int index)
{
    FCombo->setCurrentIndex(index);
}

int TWidgetDestSchemaView::SchemaIndex() const
{
    return FCombo->currentIndex();
}

QString TWidgetDestSchemaView::SchemaText() const
{
    return FCombo->currentText();
}

void TWidgetDestSchemaView::SetTableList(const QStringList &)
{
    // This page has no table list.
}

// Widgets other than the two optional buttons must be present, since the combos are used here
// without a null check.
TWidgetDestTableView::TWidgetDestTableView(const TDestTableWidgets &widgets) : FWidgets(widgets)
{
    TableCombo = widgets.Table;
    NewTableButton = widgets.NewTable;
    RefreshTablesButton = widgets.RefreshTables;
    ShowTableDataButton = widgets.ShowTableData;
    ShowTableCountButton = widgets.ShowTableCount;
    LoadTypeCombo = widgets.LoadType;
    UpdateKeyLabel = widgets.UpdateKeyLabel;
    UpdateKeyCombo = widgets.UpdateKey;
    BusyCursor = DestBusyCursor;
    ForwardActivation(*this, widgets.Table);
    ForwardActivation(*this, widgets.LoadType);
    ForwardActivation(*this, widgets.UpdateKey);
    // An editable key combo also takes typed text. textEdited reports typing but not setEditText,
    // so SetUpdateKeyText raises no change; a combo without a line edit has just the activation
    // signal.
    if (QLineEdit *edit = widgets.UpdateKey->lineEdit())
        QObject::connect(edit, &QLineEdit::textEdited, widgets.UpdateKey,
                         [this](const QString &) { FireEvent(FWidgets.UpdateKey, EvChange); });
    for (QAbstractButton *button : {widgets.NewTable, widgets.RefreshTables, widgets.ShowTableData,
                                    widgets.ShowTableCount})
        ForwardClick(*this, button);
}

// Returns the stored catalog name, not the shown text, so a name with a trailing blank comes back
// with that blank. With no table chosen the item data is invalid and the result is an empty
// string.
QString TWidgetDestTableView::TableText() const
{
    return FWidgets.Table->currentData(CatalogNameRole).toString();
}

QString TWidgetDestTableView::LoadTypeText() const
{
    return FWidgets.LoadType->currentText();
}

QString TWidgetDestTableView::UpdateKeyText() const
{
    return FWidgets.UpdateKey->currentText();
}

// Each table shows as the object tree shows it, so names that differ only in edge blanks or
// quotes are told apart; the item keeps the catalog's exact name, which is the value.
void TWidgetDestTableView::SetTableItems(const QStringList &items)
{
    QComboBox *combo = FWidgets.Table;
    combo->clear();
    for (const QString &name : items)
        combo->addItem(TDBHelper::ShownCatalogName(name), name);
    // Adding the first table made it current; without this the page would seem to have a table
    // chosen that nobody picked.
    combo->setCurrentIndex(-1);
}

// Gives the same exact names that TableText returns, so a name from one can be looked up in the
// other; the shown texts could differ.
QStringList TWidgetDestTableView::TableItems() const
{
    QStringList items;
    for (int i = 0; i < FWidgets.Table->count(); ++i)
        items << FWidgets.Table->itemData(i, CatalogNameRole).toString();
    return items;
}

void TWidgetDestTableView::SetTableIndex(int index)
{
    FWidgets.Table->setCurrentIndex(index);
}

int TWidgetDestTableView::TableIndex() const
{
    return FWidgets.Table->currentIndex();
}

QStringList TWidgetDestTableView::LoadTypeItems() const
{
    return ComboItems(FWidgets.LoadType);
}

void TWidgetDestTableView::SetLoadTypeIndex(int index)
{
    FWidgets.LoadType->setCurrentIndex(index);
}

void TWidgetDestTableView::SetUpdateKeyItems(const QStringList &items)
{
    SetComboItems(FWidgets.UpdateKey, items);
    // The edit text can hold something typed that is not in the list, so it is emptied too, and a
    // key from the former list does not stay behind.
    FWidgets.UpdateKey->clearEditText();
}

QStringList TWidgetDestTableView::UpdateKeyItems() const
{
    return ComboItems(FWidgets.UpdateKey);
}

void TWidgetDestTableView::SetUpdateKeyIndex(int index)
{
    FWidgets.UpdateKey->setCurrentIndex(index);
}

// Accepts a text that is not among the items. Qt ignores setEditText on a combo that is not
// editable.
void TWidgetDestTableView::SetUpdateKeyText(const QString &text)
{
    FWidgets.UpdateKey->setEditText(text);
}

void TWidgetDestTableView::SetUpdateKeyVisible(bool visible)
{
    FWidgets.UpdateKeyLabel->setVisible(visible);
    FWidgets.UpdateKey->setVisible(visible);
}

// The forwarder is created in the initializer list but just stores the reference to the view, so
// it makes no call on it before construction ends. The body then connects the clicks, the column
// callbacks and the grid's edit callbacks.
TWidgetTableFieldMapView::TWidgetTableFieldMapView(QCheckBox *mapColumns, TGrReportGrid *grid,
                                                   QAbstractButton *selectAll,
                                                   QAbstractButton *selectNone)
    : FMapColumns(mapColumns), FGrid(grid), FMapControls{grid, selectAll, selectNone},
      FGridEntry(std::make_unique<TKeyboardEntryForwarder>(*this, grid))
{
    MapColumnsBox = mapColumns;
    Grid = grid;
    SelectAllButton = selectAll;
    SelectNoneButton = selectNone;
    ForwardClick(*this, selectAll);
    ForwardClick(*this, selectNone);
    ForwardClick(*this, mapColumns);
    // A ticked include box is read when the map is saved; it raises nothing itself.
    static_cast<TGrCheckBoxColumn &>(grid->Columns().Item(clmInclude)).OnChange =
        [](TGrCheckBoxColumn &) {};
    FieldColumn().OnSelect = [this](TGrPopupColumn &) {
        if (OnFieldNameSelected)
            OnFieldNameSelected(FGrid->SelectedRow());
    };
    // The list's editor shows its item; a row without a field shows nothing, not the index.
    grid->SetOnEditEnter([this](TGrCustomGridControl &) {
        TGrComboBox *editor = FieldColumn().ComboEditor();
        if (FGrid->EditCol() == clmFieldName && editor && editor->ItemIndex() < 0)
            editor->clear();
    });
    // Picking a field proposes its format at once; an edit left with Escape takes the
    // proposal back with the field.
    grid->SetOnBeforeEdit([this](TGrCustomGridControl &, int col, int row, bool &) {
        if (col != clmFieldName)
            return;
        // Row and format are remembered together before the edit starts, because the pick
        // overwrites the format cell while the editor is still open.
        FFieldEditRow = row;
        FFormatBeforeFieldEdit = GetDataFormat(row);
    });
    // The field was written, so its proposed format stays: -1 tells the exit callback that there
    // is nothing to take back. This needs the grid to report the finished edit before it reports
    // the exit.
    grid->SetOnAfterEdit([this](TGrCustomGridControl &, int col, int, const QString &) {
        if (col == clmFieldName)
            FFieldEditRow = -1;
    });
    grid->SetOnEditExit([this](TGrCustomGridControl &) {
        // A row still set here means the field was not written. If row 3 had an empty format and a
        // pick proposed one, leaving the edit empties it again. The row count check covers rows
        // removed while the edit was open.
        if (FFieldEditRow >= 0 && FFieldEditRow < RowCount())
            SetDataFormat(FFieldEditRow, FFormatBeforeFieldEdit);
        FFieldEditRow = -1;
    });
}

// The cast is unchecked, so the column at clmFieldName must be created as a TGrListColumn, as
// SetUpFieldGrid does.
TGrListColumn &TWidgetTableFieldMapView::FieldColumn() const
{
    return static_cast<TGrListColumn &>(FGrid->Columns().Item(clmFieldName));
}

bool TWidgetTableFieldMapView::GetInclude(int row) const
{
    return FGrid->Cell(clmInclude, row).GetAsBoolean();
}

void TWidgetTableFieldMapView::SetInclude(int row, bool value)
{
    FGrid->Cell(clmInclude, row).SetAsBoolean(value);
}

QString TWidgetTableFieldMapView::GetFileColumn(int row) const
{
    return FGrid->Cell(clmFileData, row).GetAsString();
}

void TWidgetTableFieldMapView::SetFileColumn(int row, const QString &text)
{
    FGrid->Cell(clmFileData, row).SetAsString(text);
}

// Kept as the reference of the row's file-column cell, which the grid's sort moves with the row.
int TWidgetTableFieldMapView::GetSourceColumn(int row) const
{
    return int(FGrid->Cell(clmFileData, row).Reference());
}

// The number travels beside the cell's text, so the row still knows its source column after
// sorting or when two columns share a name.
void TWidgetTableFieldMapView::SetSourceColumn(int row, int column)
{
    FGrid->Cell(clmFileData, row).SetReference(column);
}

QString TWidgetTableFieldMapView::GetDataFormat(int row) const
{
    return FGrid->Cell(clmDataFormat, row).GetAsString();
}

void TWidgetTableFieldMapView::SetDataFormat(int row, const QString &text)
{
    FGrid->Cell(clmDataFormat, row).SetAsString(text);
}

QString TWidgetTableFieldMapView::GetNullIf(int row) const
{
    return FGrid->Cell(clmNullIf, row).GetAsString();
}

void TWidgetTableFieldMapView::SetNullIf(int row, const QString &text)
{
    FGrid->Cell(clmNullIf, row).SetAsString(text);
}

int TWidgetTableFieldMapView::RowCount() const
{
    return FGrid->RowCount();
}

void TWidgetTableFieldMapView::SetRowCount(int count)
{
    FGrid->SetRowCount(count);
}

int TWidgetTableFieldMapView::SelectedRow() const
{
    return FGrid->SelectedRow();
}

QStringList TWidgetTableFieldMapView::FieldNames() const
{
    return FieldColumn().Items().ToQStringList();
}

void TWidgetTableFieldMapView::SetFieldNames(const QStringList &names)
{
    FieldColumn().Items().Clear();
    FieldColumn().Items().AddStrings(names);
    // The cells hold indexes into this list, so their values stay the same when the names change;
    // the repaint makes them show the new names.
    FGrid->viewport()->update();
}

// Without the check box, columns count as mapped, so a page that lacks it has its field map on.
bool TWidgetTableFieldMapView::MapColumnsChecked() const
{
    return !FMapColumns || FMapColumns->isChecked();
}

// setChecked does not emit clicked, so this does not fire the box's "OnClick". Without the box the
// value is dropped, and MapColumnsChecked stays true.
void TWidgetTableFieldMapView::SetMapColumnsChecked(bool value)
{
    if (FMapColumns)
        FMapColumns->setChecked(value);
}

// Covers the grid and its two selection buttons; the check box is not in the list and stays in
// view to turn them back on.
void TWidgetTableFieldMapView::SetMapControlsVisible(bool visible)
{
    for (QWidget *control : FMapControls)
        control->setVisible(visible);
}

int TWidgetTableFieldMapView::ColumnWidth(int column) const
{
    return FGrid->Columns().Item(column).Width();
}

void TWidgetTableFieldMapView::SetColumnWidth(int column, int width)
{
    FGrid->Columns().Item(column).SetWidth(width);
}

bool TWidgetTableFieldMapView::ColumnVisible(int column) const
{
    return FGrid->Columns().Item(column).Visible();
}

void TWidgetTableFieldMapView::SetColumnVisible(int column, bool visible)
{
    FGrid->Columns().Item(column).SetVisible(visible);
}

// Needs a TGrComboBoxColumn at clmDataFormat, as the cast is unchecked.
void TWidgetTableFieldMapView::SetDataFormatItems(const QStringList &formats)
{
    auto &column = static_cast<TGrComboBoxColumn &>(FGrid->Columns().Item(clmDataFormat));
    column.Items().Clear();
    column.Items().AddStrings(formats);
}

void TWidgetTableFieldMapView::ShowRow(int row)
{
    FGrid->SetSelectedRow(row);
    FGrid->ScrollToRow(row);
}

// The cell holds a position in FieldNames, not a name: with ID and NAME in the list, 1 means NAME.
// A negative value means the row has no field.
int TWidgetTableFieldMapView::FieldIndex(int row) const
{
    return FGrid->Cell(clmFieldName, row).GetAsInteger();
}

void TWidgetTableFieldMapView::SetFieldIndex(int row, int index)
{
    FGrid->Cell(clmFieldName, row).SetAsInteger(index);
}

// Reads the open editor, because during a pick the cell still holds the former index and
// FieldIndex would return that. Gives -1 when there is no editor or nothing is chosen in it.
int TWidgetTableFieldMapView::SelectedFieldIndex() const
{
    TGrComboBox *editor = FieldColumn().ComboEditor();
    return editor ? editor->ItemIndex() : -1;
}

} // namespace tolvane
