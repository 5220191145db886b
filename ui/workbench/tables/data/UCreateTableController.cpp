/*
 * Keeps the content of the create-table form as column and index rows, checks it and turns it into
 * a table description for the creator. Loading replaces the rows and records the type of each
 * column under its final name, which is what the auto-detect mode later restores. Checking gathers
 * refusals in form order, and both the script and the real creation start from a freshly collected
 * description. Schema and mode choices are plain indexes in which a negative value means no
 * choice. The creator must be set before columns are loaded, content is checked or a script is
 * built.
 */
#include "ui/workbench/tables/data/UCreateTableController.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/sql/UTableCreator.h"
#include "platform/UException.h"
#include "platform/UTextFiles.h"
#include "ui/workbench/tables/data/UProposedColumnNames.h"

#include <algorithm>

namespace tolvane {

namespace {

// Reads a flag stored as text: a whole number counts as true unless it is 0, otherwise the word
// true in either case does. An empty value is false, so "2" and "True" are set while "" and "yes"
// are not.
bool TruthOf(const TStringList &list, const QString &name)
{
    const QString value = list.Values(name).trimmed();
    bool ok = false;
    const int number = value.toInt(&ok);
    if (ok)
        return number != 0;
    return value.compare(u"true", Qt::CaseInsensitive) == 0;
}

// Rows are counted from 0 in the code and from 1 in the messages.
QString RowText(int row)
{
    return QString::number(row + 1);
}

} // namespace

QStringList TCreateTableController::IndexTypes()
{
    return {QStringLiteral("UNIQUE"), QStringLiteral("NON_UNIQUE")};
}

QStringList TCreateTableController::FieldTypeModes() const
{
    QStringList modes{AutoDetect};
    if (FCreator)
        modes += FCreator->FieldTypeModes();
    return modes;
}

void TCreateTableController::SetSchemas(bool hasSchemas, const QStringList &schemas,
                                        const QString &selected, const QString &current)
{
    FSchemasShown = hasSchemas;
    FSchemas = hasSchemas ? schemas : QStringList();
    // The old index would point into the new list, so it is dropped before a selection is tried.
    FSchemaIndex = -1;
    if (hasSchemas)
        SelectSchema(selected.isEmpty() ? current : selected);
}

void TCreateTableController::SelectSchema(const QString &schema)
{
    FSchemaIndex = int(FSchemas.indexOf(schema));
}

QString TCreateTableController::SchemaText() const
{
    // SetSchemaIndex stores whatever it is given, so the range is checked here and an index
    // outside the list reads as no schema.
    return FSchemaIndex >= 0 && FSchemaIndex < FSchemas.size() ? FSchemas[FSchemaIndex]
                                                                : QString();
}

void TCreateTableController::SetTableName(const QString &name)
{
    TableName = FCreator ? FCreator->NormalizeTableName(name) : name;
}

QString TCreateTableController::UniqueColumnName(const QString &name) const
{
    // The callback tells the naming function whether a candidate is taken. Case is ignored, so Id
    // and ID count as the same column.
    return ProposedColumnName(*FCreator, name, [this](const QString &candidate) {
        for (const TColumnRow &row : Columns)
            if (row.Name.compare(candidate, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    });
}

void TCreateTableController::AddColumn(const QString &name, const QString &type)
{
    TColumnRow row;
    row.Name = UniqueColumnName(name);
    row.Type = type.isEmpty() ? FCreator->DefaultType() : type;
    // The type is recorded under the final name, not the one passed in, because ApplyFieldTypeMode
    // looks it up by the row's name.
    FDetectedTypes.SetExactValue(row.Name, row.Type);
    Columns.push_back(row);
}

void TCreateTableController::ClearRows()
{
    // A dialog is loaded again for every table it proposes: types detected for an earlier
    // table's columns must not reach this one's.
    Columns.clear();
    Indexes.clear();
    FDetectedTypes.Clear();
}

void TCreateTableController::LoadFieldList()
{
    // Rows go before the list is looked at, so a null or empty list leaves an empty form rather
    // than the previous table.
    ClearRows();
    if (!FFieldList || FFieldList->IsEmpty())
        return;
    for (int i = 0; i < FFieldList->Count(); ++i)
        AddColumn(FFieldList->Names(i), FFieldList->ValueFromIndex(i));
    // Index 0 is Auto Detect, which matches rows that have just received their loaded types.
    FieldTypeModeIndex = 0;
}

void TCreateTableController::LoadTableInfo(const TTableInfo &info)
{
    SelectSchema(info.Schema);
    SetTableName(info.TableName);
    ClearRows();
    if (info.Columns.IsEmpty())
        return;
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const QString &column = info.Columns[i];
        // The description is keyed by the original column name, while AddColumn may store a
        // changed one in the row. All lookups in this loop therefore use column and not row.Name.
        AddColumn(column, info.ColumnTypes.Values(column));
        // The reference holds until the next AddColumn, which may move the vector's storage.
        TColumnRow &row = Columns.back();
        row.Default = info.Defaults.Values(column);
        row.NotNull = TruthOf(info.NotNulls, column);
        row.PrimaryKey = TruthOf(info.Keys, column);
        row.AutoInc = TruthOf(info.Identities, column);
    }
    FieldTypeModeIndex = 0;
    for (int i = 0; i < info.IndexColumns.Count(); ++i) {
        TIndexRow row;
        row.Name = info.IndexColumns.Names(i);
        row.Columns = FCreator->ConvertNameCase(info.IndexColumns.ValueFromIndex(i));
        // An index kind outside IndexTypes() gives -1, which CollectTableInfo later writes as
        // NON_UNIQUE.
        row.Type = int(IndexTypes().indexOf(info.IndexKinds.Values(row.Name)));
        Indexes.push_back(row);
    }
}

void TCreateTableController::ApplyFieldTypeMode()
{
    const QStringList modes = FieldTypeModes();
    // An index of -1, meaning nothing is chosen, leaves the column types as they are.
    if (FieldTypeModeIndex < 0 || FieldTypeModeIndex >= modes.size())
        return;
    const QString &mode = modes[FieldTypeModeIndex];
    for (TColumnRow &row : Columns)
        row.Type = mode == AutoDetect ? FDetectedTypes.Values(row.Name) : mode;
}

void TCreateTableController::CheckColumn(int row, std::vector<TCreateTableCheck> &refusals) const
{
    const TColumnRow &column = Columns[row];
    const QString name = column.Name.trimmed();
    // Each refusal carries the grid, row and cell for the focus; the name cell is the default, and
    // checks on other cells pass their own.
    const auto refuse = [&](const QString &message, int cell = clmFieldName) {
        refusals.push_back({message, TCreateTableFocus::ColumnsGrid, row, cell});
    };
    if (name.isEmpty())
        refuse(QStringLiteral("Please input Field Name, Row: ") + RowText(row));
    else if (const QString nameError = FCreator->CheckFieldName(name); !nameError.isEmpty())
        refuse(nameError + QStringLiteral(" Row: ") + RowText(row));
    // This does not depend on the name check, so a single row can add several refusals.
    if (column.Type.isEmpty())
        refuse(QStringLiteral("Please select Data Type, Row: ") + RowText(row), clmDataType);
    if (column.PrimaryKey && FCreator->LobTypes().contains(column.Type, Qt::CaseInsensitive))
        refuse(QStringLiteral("can not set primary key to data type ") + column.Type, clmPK);
    // Looking back at earlier rows reports a pair once, at its later row. With the same name in
    // rows 1, 2 and 3, row 2 and row 3 are each reported against row 1, as the loop stops at the
    // first match. Empty names are left out because they were refused above.
    for (int earlier = 0; earlier < row && !name.isEmpty(); ++earlier)
        if (Columns[earlier].Name.trimmed() == name) {
            refuse(QStringLiteral("Duplicate column name \"") + name +
                   QStringLiteral("\" at row ") + RowText(earlier) +
                   QStringLiteral(" and row ") + RowText(row));
            break;
        }
}

void TCreateTableController::CheckIndex(int row, std::vector<TCreateTableCheck> &refusals) const
{
    const TIndexRow &index = Indexes[row];
    const QString name = index.Name.trimmed();
    const auto refuse = [&](const QString &message, int cell = clmIndexName) {
        refusals.push_back({message, TCreateTableFocus::IndexesGrid, row, cell});
    };
    if (name.isEmpty())
        refuse(QStringLiteral("Please input Index Name, Row: ") + RowText(row));
    else if (const QString nameError = FCreator->CheckIndexName(name); !nameError.isEmpty())
        refuse(nameError + QStringLiteral(" Row: ") + RowText(row));
    if (index.Columns.isEmpty())
        refuse(QStringLiteral("Please input Columns, Row: ") + RowText(row), clmColumns);
    // Works like the duplicate check for columns: the later row is refused and the message names
    // the first row with that name.
    for (int earlier = 0; earlier < row && !name.isEmpty(); ++earlier)
        if (Indexes[earlier].Name.trimmed() == name) {
            refuse(QStringLiteral("Duplicate index name \"") + name +
                   QStringLiteral("\" at row ") + RowText(earlier) +
                   QStringLiteral(" and row ") + RowText(row));
            break;
        }
}

std::vector<TCreateTableCheck> TCreateTableController::Refusals() const
{
    // The order of the checks matters, since Validate shows the first entry: table name, then
    // columns row by row, then indexes.
    std::vector<TCreateTableCheck> refusals;
    const QString name = TableName.trimmed();
    if (name.isEmpty())
        refusals.push_back({QStringLiteral("Please input Table Name"), TCreateTableFocus::TableName});
    else if (const QString nameError = FCreator->CheckTableName(name); !nameError.isEmpty())
        refusals.push_back({nameError, TCreateTableFocus::TableName});
    if (Columns.empty())
        refusals.push_back({QStringLiteral("No Field, Please add"), TCreateTableFocus::ColumnsGrid});
    for (int row = 0; row < int(Columns.size()); ++row)
        CheckColumn(row, refusals);
    for (int row = 0; row < int(Indexes.size()); ++row)
        CheckIndex(row, refusals);
    return refusals;
}

TCreateTableCheck TCreateTableController::Validate() const
{
    const std::vector<TCreateTableCheck> refusals = Refusals();
    return refusals.empty() ? TCreateTableCheck() : refusals.front();
}

void TCreateTableController::CollectTableInfo(TTableInfo &info) const
{
    info.Schema = SchemaText();
    info.TableName = TableName.trimmed();
    for (const TColumnRow &row : Columns) {
        // Names are trimmed here just as the checks trim them, so the name that passed is the name
        // that is written.
        const QString name = row.Name.trimmed();
        info.Columns.Add(name);
        info.ColumnTypes.SetExactValue(name, row.Type.trimmed());
        info.NotNulls.SetExactValue(name, TTableInfo::TruthText(row.NotNull));
        info.Keys.SetExactValue(name, TTableInfo::TruthText(row.PrimaryKey));
        info.Identities.SetExactValue(name, TTableInfo::TruthText(row.AutoInc));
        info.Defaults.SetExactValue(name, row.Default.trimmed());
    }
    const QStringList types = IndexTypes();
    for (const TIndexRow &row : Indexes) {
        const QString name = row.Name.trimmed();
        info.IndexColumns.SetExactValue(name, row.Columns.trimmed());
        // Position 0 is UNIQUE; anything else, including -1 for no choice, is written as
        // NON_UNIQUE.
        info.IndexKinds.SetExactValue(name, row.Type == 0 ? types[0] : types[1]);
    }
}

QString TCreateTableController::ScriptText() const
{
    TTableInfo info;
    CollectTableInfo(info);
    // The creator is given a pointer to a local, so it is detached again before this method
    // returns. The script has been built by then and is read from the creator afterwards.
    FCreator->SetTableInfo(&info);
    FCreator->BuildScript();
    FCreator->SetTableInfo(nullptr);
    return FCreator->GetScriptText();
}

bool TCreateTableController::CreateTable(QString &message, QString &script,
                                         QString &error) const
{
    TTableInfo info;
    CollectTableInfo(info);
    FCreator->SetTableInfo(&info);
    bool created = false;
    error.clear();
    try {
        // When this throws, created stays false and error takes the exception's message. When it
        // returns, error holds the index errors joined by line breaks, so a table can be created
        // and still come with an error text.
        created = FCreator->CreateTable();
        error = FCreator->IndexErrors().join(CrLf);
    } catch (const Exception &e) {
        error = e.Message();
    }
    // Placed after the catch so that the creator lets go of the local description on a refused
    // creation as well.
    FCreator->SetTableInfo(nullptr);
    message = created ? QStringLiteral("Table created.") : QStringLiteral("Table create failed.");
    script = FCreator->GetScriptText();
    return created;
}

void TCreateTableController::AfterEdit(int column, int row)
{
    // Acts when the edited cell is Not Null and it is now unchecked; an edit elsewhere or a row
    // outside the grid changes nothing.
    if (column != clmNotNull || row < 0 || row >= int(Columns.size()) || Columns[row].NotNull)
        return;
    Columns[row].PrimaryKey = false;
    Columns[row].AutoInc = false;
}

int TCreateTableController::InsertPosition(int rowCount, int selectedRow)
{
    if (rowCount == 0)
        return 0;
    // With 3 rows, a selection of 1 gives 2, a selection of 7 is cut to the last row and gives 3,
    // and no selection (-1) gives 0.
    return std::min(selectedRow, rowCount - 1) + 1;
}

int TCreateTableController::DeletePosition(int rowCount, int selectedRow, TDeleteFrom grid,
                                           QString &message)
{
    message.clear();
    // An empty grid returns -1 without a message, whereas a filled grid without a selection
    // returns -1 with one. With 3 rows, a selection of 5 is cut to row 2.
    if (rowCount == 0)
        return -1;
    const int row = std::min(selectedRow, rowCount - 1);
    if (row < 0)
        message = grid == TDeleteFrom::Indexes
                      ? QStringLiteral("Please select the INDEX you want to delete.")
                      : QStringLiteral("Please select the COLUMN you want to delete.");
    return row;
}

} // namespace tolvane
