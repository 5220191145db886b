/*
 * Lets a user design a table in two grids and creates it from them. The controller holds the name,
 * schema, columns and indexes: ReadContent copies the controls into it and ShowContent copies it
 * back, so an action reads first, lets the controller work, and then shows what changed.
 * ShowModalCreated runs the dialog, and OK validates, creates the table and closes only on
 * success. FShowing is set while code fills the field type mode box, so that its change signal is
 * not taken for the user's choice.
 */
#include "ui/workbench/tables/UCreateTableDlg.h"

#include "ui_UCreateTableDlg.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/sql/UTableCreator.h"
#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "ui/workbench/UGridColumns.h"
#include "ui/workbench/tables/USqlMessageForm.h"
#include "ui/workbench/tables/USqlTextEditor.h"

#include <QKeyEvent>
#include <QMenu>

namespace tolvane {

namespace {



// Refills a grid without moving its current cell: an edit refills the grids, and the row
// buttons insert after the current row.
class TCreateTableKeptSelection
{
public:
    // Notes the current cell when it is constructed, so it must be made before the grid's rows are
    // cleared.
    explicit TCreateTableKeptSelection(TGrReportGrid &grid)
        : FGrid(grid), FColumn(grid.SelectedColumn()), FRow(grid.SelectedRow())
    {
    }
    ~TCreateTableKeptSelection()
    {
        // The cell is selected again only if its row still exists: with row 4 noted and three rows
        // after the refill, nothing is selected. A negative row or column means there was no
        // current cell to bring back.
        if (FRow >= 0 && FRow < FGrid.RowCount() && FColumn >= 0)
            FGrid.SelectCell(FColumn, FRow, false, true, {});
    }

private:
    TGrReportGrid &FGrid;
    int FColumn;
    int FRow;
};

void SetUpGrid(TGrReportGrid &grid)
{
    grid.SetOptions(TGridOptions(goGrid) | goHeader | goIndicator);
    grid.SetGridLinesStyle(lsActiveRows);
}

} // namespace

TCreateTableDlg::TCreateTableDlg(QWidget *parent)
    : QDialog(parent), FUi(std::make_unique<Ui::TCreateTableDlg>())
{
    // setupUi makes the widgets, so every use of FUi's members has to come after it.
    FUi->setupUi(this);
    setObjectName(QStringLiteral("CreateTableDlg"));
    // The dialog is the form's parent and deletes it, so the plain pointer needs no delete here.
    FMessageForm = new TSqlMessageForm(this);
    FSql = NewSqlTextEditor(FUi->pnlSql, QStringLiteral("synSql"));
    auto *menu = new QMenu(FUi->btnChangeView);
    menu->setObjectName(QStringLiteral("pmChangeView"));
    QAction *viewSql = menu->addAction(QStringLiteral("View SQL"));
    viewSql->setObjectName(QStringLiteral("pmiViewSQL"));
    QAction *viewForm = menu->addAction(QStringLiteral("View Form"));
    viewForm->setObjectName(QStringLiteral("pmiViewForm"));
    FUi->btnChangeView->setMenu(menu);
    FUi->btnInsertColumn->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    FUi->btnDeleteColumn->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    FUi->btnInsertIndex->setIcon(style()->standardIcon(QStyle::SP_FileDialogNewFolder));
    FUi->btnDeleteIndex->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
    // Insert in a grid, or in the cell it edits, adds a row as the grid's + button does.
    FUi->grdColumns->installEventFilter(this);
    FUi->grdIndexes->installEventFilter(this);
    SetUpGrids();
    connect(viewSql, &QAction::triggered, this, &TCreateTableDlg::pmiViewSQLClick);
    connect(viewForm, &QAction::triggered, this, &TCreateTableDlg::pmiViewFormClick);
    connect(FUi->OKBtn, &QPushButton::clicked, this, &TCreateTableDlg::OKBtnClick);
    connect(FUi->CancelBtn, &QPushButton::clicked, this, &TCreateTableDlg::CancelBtnClick);
    connect(FUi->btnInsertColumn, &QToolButton::clicked, this,
            &TCreateTableDlg::btnInsertColumnClick);
    connect(FUi->btnDeleteColumn, &QToolButton::clicked, this,
            &TCreateTableDlg::btnDeleteColumnClick);
    connect(FUi->btnInsertIndex, &QToolButton::clicked, this,
            &TCreateTableDlg::btnInsertIndexClick);
    connect(FUi->btnDeleteIndex, &QToolButton::clicked, this,
            &TCreateTableDlg::btnDeleteIndexClick);
    connect(FUi->cbbFieldTypeMode, &QComboBox::currentIndexChanged, this,
            &TCreateTableDlg::cbbFieldTypeModeChange);
    ShowSchemas(); // hidden until a dictionary with schemas is set
    ActivateTabs();
}

// Defined here because the header only forward-declares the Ui class, and unique_ptr needs the
// complete type to delete it.
TCreateTableDlg::~TCreateTableDlg() = default;

// Cells and columns are addressed later by the controller's clm constants, so the order in which
// the columns are added has to agree with those constants. A column put in between would shift
// what ShowContent writes and ReadContent reads.
void TCreateTableDlg::SetUpGrids()
{
    TGrReportGrid &columns = *FUi->grdColumns;
    SetUpGrid(columns);
    AddGridColumn<TGrTextColumn>(columns, "clmFieldName", "Field Name", 120, true)
        .SetSortType(stAlphabetic);
    auto &type = AddGridColumn<TGrComboBoxColumn>(columns, "clmDataType", "Data Type", 120, true);
    type.SetDefaultValue(QStringLiteral("0"));
    type.SetSortType(stAlphabetic);
    AddGridColumn<TGrTextColumn>(columns, "clmDefaultValue", "Default ", 0, true)
        .SetSortType(stAlphabetic);
    AddGridColumn<TGrCheckBoxColumn>(columns, "clmNotNull", "Not Null", 60, true)
        .SetSortType(stBoolean);
    AddGridColumn<TGrCheckBoxColumn>(columns, "clmPK", "Primary Key", 64, true)
        .SetSortType(stBoolean);
    AddGridColumn<TGrCheckBoxColumn>(columns, "clmAutoInc", "Auto Increament", 88, true)
        .SetSortType(stBoolean);
    TGrReportGrid &indexes = *FUi->grdIndexes;
    SetUpGrid(indexes);
    AddGridColumn<TGrTextColumn>(indexes, "clmIndexName", "Index Name", 143, true)
        .SetSortType(stAlphabetic);
    AddGridColumn<TGrTextColumn>(indexes, "clmColumns", "Columns", 170, true)
        .SetSortType(stAlphabetic);
    auto &kind = AddGridColumn<TGrListColumn>(indexes, "clmIndexType", "Index Type", 120, true);
    // The cell holds the index type as the text of a number, which ReadContent parses; "0" is read
    // there as type 0.
    kind.SetDefaultValue(QStringLiteral("0"));
    kind.SetSortType(stNumeric);
    kind.Items().AddStrings(TCreateTableController::IndexTypes());
    // The grid passes column, row, value, while the handler takes column, value, row; the lambda
    // puts them in the handler's order.
    const auto afterEdit = [this](TGrCustomGridControl &sender, int col, int row,
                                  const QString &value) { grdColumnsAfterEdit(sender, col, value, row); };
    columns.SetOnAfterEdit(afterEdit);
    indexes.SetOnAfterEdit(afterEdit);
}

void TCreateTableDlg::grdColumnsAfterEdit(TGrCustomGridControl &sender, int column, const QString &,
                                          int row)
{
    // Both grids share the handler; only the columns grid has a Not Null column.
    if (&sender != FUi->grdColumns)
        return;
    // The controller works on its own rows, so it must get the new cell value from the grid before
    // AfterEdit looks at the edited row.
    ReadContent();
    FController.AfterEdit(column, row);
    // Only the edited row's boxes can change: they are set in place, so the grid keeps its rows
    // and the click that ended the edit goes on to the cell it was made on.
    if (row < 0 || row >= int(FController.Columns.size()))
        return;
    TGrReportGrid &columns = *FUi->grdColumns;
    const TColumnRow &edited = FController.Columns[row];
    columns.Cell(TCreateTableController::clmPK, row).SetAsBoolean(edited.PrimaryKey);
    columns.Cell(TCreateTableController::clmAutoInc, row).SetAsBoolean(edited.AutoInc);
    columns.viewport()->update();
}

// Handles a plain Insert key for the two grids and passes on all else. The modifier test leaves
// combinations such as Shift+Insert, a usual paste key, to the widget. In view-only mode the key
// passes through too, because it would add rows although the buttons for that are hidden.
bool TCreateTableDlg::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress || FViewOnly)
        return QDialog::eventFilter(watched, event);
    const auto *key = static_cast<QKeyEvent *>(event);
    if (key->key() != Qt::Key_Insert || key->modifiers() != Qt::NoModifier)
        return QDialog::eventFilter(watched, event);
    if (watched == FUi->grdColumns)
        Guarded([this] { btnInsertColumnClick(); });
    else if (watched == FUi->grdIndexes)
        Guarded([this] { btnInsertIndexClick(); });
    else
        return QDialog::eventFilter(watched, event);
    // True ends the handling here, so the grid does not act on the same key press as well.
    return true;
}

void TCreateTableDlg::cbbFieldTypeModeChange()
{
    // Without this test, ShowContent's own change of the box would start ApplyFieldTypeMode, whose
    // ReadContent would overwrite the controller's new rows with the grid's old ones before they
    // were shown.
    if (!FShowing)
        ApplyFieldTypeMode();
}

void TCreateTableDlg::SetViewOnly()
{
    // The flag also makes eventFilter ignore Insert and makes OK close the dialog without checking
    // or creating. Nothing in this class clears it, so a dialog stays view-only once it is set.
    FViewOnly = true;
    for (QToolButton *button : {FUi->btnInsertColumn, FUi->btnDeleteColumn, FUi->btnInsertIndex,
                                FUi->btnDeleteIndex})
        button->setVisible(false);
}

void TCreateTableDlg::SetTableCreator(TTableCreator *creator)
{
    // The controller gets the creator first, since the field type modes are asked of the
    // controller further down. A null creator is passed on as well, but the columns, tabs and
    // lists stay as they were.
    FController.SetTableCreator(creator);
    if (!creator)
        return;
    // The cast holds because SetUpGrids adds a TGrComboBoxColumn at this place; changing that
    // column's class means changing this line too.
    auto &type = static_cast<TGrComboBoxColumn &>(
        FUi->grdColumns->Columns().Item(TCreateTableController::clmDataType));
    // Cleared first, so that setting a second creator replaces the types of the first instead of
    // adding to them.
    type.Items().Clear();
    type.Items().AddStrings(creator->DataTypes());
    TGrColumns &columns = FUi->grdColumns->Columns();
    columns.Item(TCreateTableController::clmAutoInc).SetVisible(creator->SupportsAutoIncrement());
    columns.Item(TCreateTableController::clmDefaultValue)
        .SetVisible(creator->SupportsDefaultValue());
    columns.Item(TCreateTableController::clmNotNull).SetVisible(creator->SupportsNotNull());
    FUi->pcTable->setTabVisible(FUi->pcTable->indexOf(FUi->tsIndexes), creator->SupportsIndexes());
    // Clearing the box and adding items to an empty one both change its current index, and each
    // change sends the signal that cbbFieldTypeModeChange listens to.
    FShowing = true;
    FUi->cbbFieldTypeMode->clear();
    FUi->cbbFieldTypeMode->addItems(FController.FieldTypeModes());
    FShowing = false;
}

void TCreateTableDlg::SetDictionary(TDBDictionary *dictionary)
{
    // With no dictionary, the schemas set before stay in place.
    if (!dictionary)
        return;
    const bool hasSchemas = dictionary->HasSchemas();
    // The current schema is asked for only when there are schemas and none is selected. With
    // "sales" selected, the last argument is an empty string and GetCurrentSchema is not called.
    FController.SetSchemas(hasSchemas, hasSchemas ? dictionary->GetSchemas() : QStringList(),
                           dictionary->SelectedSchema,
                           hasSchemas && dictionary->SelectedSchema.isEmpty()
                               ? dictionary->GetCurrentSchema()
                               : QString());
    ShowSchemas();
}

void TCreateTableDlg::ShowSchemas()
{
    FUi->lblSchema->setVisible(FController.SchemasShown());
    FUi->cbbSchema->setVisible(FController.SchemasShown());
    FUi->cbbSchema->clear();
    FUi->cbbSchema->addItems(FController.Schemas());
    // Set after the items are added, because filling an empty combo box selects its first item by
    // itself. The box has no change handler here, so no FShowing is needed.
    FUi->cbbSchema->setCurrentIndex(FController.SchemaIndex());
}

void TCreateTableDlg::SelectSchema(const QString &schema)
{
    FController.SelectSchema(schema);
    FUi->cbbSchema->setCurrentIndex(FController.SchemaIndex());
}

void TCreateTableDlg::SetTableName(const QString &name)
{
    FController.SetTableName(name);
    // Shows the name as the controller holds it, not the argument, so the box and the controller
    // agree.
    FUi->edtTableName->setText(FController.TableName);
}

QString TCreateTableDlg::GetTableName() const
{
    // Read from the box, so a name just typed is returned even if no ReadContent has run since.
    return FUi->edtTableName->text();
}

void TCreateTableDlg::SetFieldList(const TStringList *list)
{
    // The grids do not change yet; LoadFieldList has to be called to bring rows into them.
    FController.SetFieldList(list);
}

void TCreateTableDlg::LoadFieldList()
{
    // What the user has typed or chosen goes to the controller first. ShowLoadedContent then
    // writes all controls from the controller, and would otherwise put older values over whatever
    // the load leaves alone.
    ReadContent();
    FController.LoadFieldList();
    ShowLoadedContent();
}

void TCreateTableDlg::LoadTableInfo(const TTableInfo &info)
{
    ReadContent();
    FController.LoadTableInfo(info);
    ShowLoadedContent();
}

void TCreateTableDlg::ShowLoadedContent()
{
    // Another table: nothing of the last one's place in the grids, no current cell among rows
    // the user has not seen.
    FUi->grdColumns->ClearRows();
    FUi->grdIndexes->ClearRows();
    ShowContent();
    ActivateTabs();
}

void TCreateTableDlg::ActivateTabs()
{
    // Each page is made current once, and the Columns page is the one left in front.
    FUi->pcTable->setCurrentWidget(FUi->tsIndexes);
    FUi->pcTable->setCurrentWidget(FUi->tsColumns);
}

void TCreateTableDlg::ShowContent()
{
    FShowing = true;
    FUi->edtTableName->setText(FController.TableName);
    FUi->cbbSchema->setCurrentIndex(FController.SchemaIndex());
    FUi->cbbFieldTypeMode->setCurrentIndex(FController.FieldTypeModeIndex);
    TGrReportGrid &columns = *FUi->grdColumns;
    // Declared before ClearRows, so it notes the cell while the old rows are there. Its destructor
    // selects the cell again at the end of the function, when the new rows are filled and FShowing
    // is already false.
    const TCreateTableKeptSelection keptColumn(columns);
    columns.ClearRows();
    // The grid gets exactly as many rows as the controller has, which keeps the index into Columns
    // in range in the loop below.
    columns.AppendRows(int(FController.Columns.size()));
    for (int row = 0; row < columns.RowCount(); ++row) {
        const TColumnRow &column = FController.Columns[row];
        columns.SetCells(TCreateTableController::clmFieldName, row, column.Name);
        columns.SetCells(TCreateTableController::clmDataType, row, column.Type);
        columns.SetCells(TCreateTableController::clmDefaultValue, row, column.Default);
        columns.Cell(TCreateTableController::clmNotNull, row).SetAsBoolean(column.NotNull);
        columns.Cell(TCreateTableController::clmPK, row).SetAsBoolean(column.PrimaryKey);
        columns.Cell(TCreateTableController::clmAutoInc, row).SetAsBoolean(column.AutoInc);
    }
    TGrReportGrid &indexes = *FUi->grdIndexes;
    const TCreateTableKeptSelection keptIndex(indexes);
    indexes.ClearRows();
    indexes.AppendRows(int(FController.Indexes.size()));
    for (int row = 0; row < indexes.RowCount(); ++row) {
        const TIndexRow &index = FController.Indexes[row];
        indexes.SetCells(TCreateTableController::clmIndexName, row, index.Name);
        indexes.SetCells(TCreateTableController::clmColumns, row, index.Columns);
        indexes.SetCells(TCreateTableController::clmIndexType, row, QString::number(index.Type));
    }
    columns.viewport()->update();
    indexes.viewport()->update();
    FShowing = false;
}

// Replaces the controller's content with what the controls show. It has to run before the
// controller checks, changes or scripts the table, since most edits are not passed on when they
// are made.
void TCreateTableDlg::ReadContent()
{
    FController.TableName = FUi->edtTableName->text();
    FController.SetSchemaIndex(FUi->cbbSchema->currentIndex());
    FController.FieldTypeModeIndex = FUi->cbbFieldTypeMode->currentIndex();
    TGrReportGrid &columns = *FUi->grdColumns;
    // Each row starts from default values, so nothing of the controller's former rows is carried
    // over, and rows deleted in the grid vanish here too.
    FController.Columns.assign(columns.RowCount(), {});
    for (int row = 0; row < columns.RowCount(); ++row) {
        TColumnRow &column = FController.Columns[row];
        column.Name = columns.GetCells(TCreateTableController::clmFieldName, row);
        column.Type = columns.GetCells(TCreateTableController::clmDataType, row);
        column.Default = columns.GetCells(TCreateTableController::clmDefaultValue, row);
        column.NotNull = columns.Cell(TCreateTableController::clmNotNull, row).GetAsBoolean();
        column.PrimaryKey = columns.Cell(TCreateTableController::clmPK, row).GetAsBoolean();
        column.AutoInc = columns.Cell(TCreateTableController::clmAutoInc, row).GetAsBoolean();
    }
    TGrReportGrid &indexes = *FUi->grdIndexes;
    FController.Indexes.assign(indexes.RowCount(), {});
    for (int row = 0; row < indexes.RowCount(); ++row) {
        TIndexRow &index = FController.Indexes[row];
        index.Name = indexes.GetCells(TCreateTableController::clmIndexName, row);
        index.Columns = indexes.GetCells(TCreateTableController::clmColumns, row);
        bool ok = false;
        index.Type = indexes.GetCells(TCreateTableController::clmIndexType, row).toInt(&ok);
        // A failed toInt returns 0, which would pass for the type 0. So "2" gives 2, while an
        // empty or non-numeric cell gives -1.
        if (!ok)
            index.Type = -1;
    }
}

void TCreateTableDlg::ApplyFieldTypeMode()
{
    // The rows are read first, so that the refill in ShowContent does not lose edits the
    // controller has not seen.
    ReadContent();
    FController.ApplyFieldTypeMode();
    ShowContent();
}

// Leads the user to the place a failed check names, then shows its message. The page is brought to
// the front before its grid gets the focus, as a grid on a hidden page could not take it.
void TCreateTableDlg::FocusCheck(const TCreateTableCheck &check)
{
    TGrReportGrid *grid = nullptr;
    switch (check.Focus) {
    case TCreateTableFocus::TableName: FUi->edtTableName->setFocus(); break;
    case TCreateTableFocus::ColumnsGrid:
        FUi->pcTable->setCurrentWidget(FUi->tsColumns);
        grid = FUi->grdColumns;
        break;
    case TCreateTableFocus::IndexesGrid:
        FUi->pcTable->setCurrentWidget(FUi->tsIndexes);
        grid = FUi->grdIndexes;
        break;
    case TCreateTableFocus::None: break;
    }
    if (grid) {
        grid->setFocus();
        // A negative row means that the check concerns the grid as a whole; the grid then has the
        // focus, but no cell is selected.
        if (check.Row >= 0) {
            grid->SelectCell(check.Column, check.Row, false, true, {});
            grid->ScrollToRow(check.Row);
        }
    }
    Prompter().MessageDlg(check.Message, mtWarning, mbOK);
}

// On false the message has already been shown, so the caller only has to stop.
bool TCreateTableDlg::Validate()
{
    ReadContent();
    const TCreateTableCheck check = FController.Validate();
    if (check.Passed())
        return true;
    FocusCheck(check);
    return false;
}

void TCreateTableDlg::ShowSql()
{
    // The text is made from the controls as they are now; later edits do not change it until
    // ShowSql is called again.
    ReadContent();
    SetSqlText(FSql, FController.ScriptText());
}

bool TCreateTableDlg::CreateTable()
{
    ReadContent();
    QString message;
    QString script;
    QString error;
    const bool created = FController.CreateTable(message, script, error);
    // A non-empty error gets its own box first. The message form follows in either case, so the
    // user sees the script after a failure too.
    if (!error.isEmpty())
        Prompter().MessageDlg(error, mtError, mbOK);
    FMessageForm->SetMessage(message, false);
    FMessageForm->SetSql(script);
    Prompter().ShowModal(*FMessageForm);
    return created;
}

bool TCreateTableDlg::ShowModalCreated()
{
    // Reset for each showing, so that a table created in an earlier one is not reported again when
    // the user cancels this time.
    FCreated = false;
    // Reopened on View SQL for another table: the statement shown is the one OK runs.
    if (!FUi->pnlSql->isHidden())
        ShowSql();
    // Blocks until the dialog closes; by then OKBtnClick or CancelBtnClick may have set FCreated.
    Prompter().ShowModal(*this);
    return FCreated;
}

void TCreateTableDlg::OKBtnClick()
{
    // A view-only dialog just closes, and FCreated stays false, so ShowModalCreated reports no new
    // table.
    if (FViewOnly) {
        accept();
        return;
    }
    FCreated = false;
    // Both a failed check and a failed creation leave the dialog open with its content, so the
    // user can correct it and press OK again.
    if (!Validate())
        return;
    FCreated = CreateTable();
    if (FCreated)
        accept();
}

void TCreateTableDlg::CancelBtnClick()
{
    FCreated = false;
    reject();
}

void TCreateTableDlg::pmiViewSQLClick()
{
    FUi->btnChangeView->setText(QStringLiteral("View SQL"));
    FUi->pnlDesign->hide();
    FUi->pnlSql->show();
    // The text is made anew at each switch, since edits in the form do not update it.
    ShowSql();
}

void TCreateTableDlg::pmiViewFormClick()
{
    FUi->btnChangeView->setText(QStringLiteral("View Form"));
    // Hiding the panel is also what ShowModalCreated tests to decide whether the SQL must be made
    // again.
    FUi->pnlSql->hide();
    FUi->pnlDesign->show();
}

void TCreateTableDlg::InsertRow(TGrReportGrid &grid)
{
    // A name being typed is written to its row before the rows move under the editor.
    grid.ApplyEditing();
    // Row count and current row are taken after ApplyEditing, so the position fits the grid as it
    // stands when the row goes in.
    const int position =
        TCreateTableController::InsertPosition(grid.RowCount(), grid.SelectedRow());
    grid.InsertRow(position);
    // The row is typed into next, also after a click on the + button: it is brought into view
    // (a row added after the last one in view would lie below it).
    grid.ScrollToRow(position);
    grid.setFocus();
}

// DeletePosition answers with a message or a row. A message is shown and nothing is deleted; a
// negative row without a message does nothing at all.
void TCreateTableDlg::DeleteRow(TGrReportGrid &grid, TCreateTableController::TDeleteFrom from)
{
    QString message;
    const int row = TCreateTableController::DeletePosition(grid.RowCount(), grid.SelectedRow(),
                                                           from, message);
    if (!message.isEmpty())
        Prompter().MessageDlg(message, mtWarning, mbOK);
    else if (row >= 0)
        grid.DeleteRow(row);
}

// Reached from the button's click and from eventFilter, so the key and the button add a row in the
// same way.
void TCreateTableDlg::btnInsertColumnClick()
{
    InsertRow(*FUi->grdColumns);
}

void TCreateTableDlg::btnDeleteColumnClick()
{
    DeleteRow(*FUi->grdColumns, TCreateTableController::TDeleteFrom::Columns);
}

void TCreateTableDlg::btnInsertIndexClick()
{
    InsertRow(*FUi->grdIndexes);
}

void TCreateTableDlg::btnDeleteIndexClick()
{
    DeleteRow(*FUi->grdIndexes, TCreateTableController::TDeleteFrom::Indexes);
}

} // namespace tolvane
