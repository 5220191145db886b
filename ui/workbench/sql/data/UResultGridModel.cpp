#include "ui/workbench/sql/data/UResultGridModel.h"

#include "platform/UGuard.h"
#include "platform/UPrompter.h"
#include "platform/UScopeGuard.h"
#include "data/memory/UMemDS.h"
#include "platform/dataset/UDataSet.h"

#include <algorithm>

namespace tolvane {

TResultGridModel::TResultGridModel(QObject *parent) : QAbstractTableModel(parent) {}

void TResultGridModel::SetDataSet(TDataSet *dataSet)
{
    FDataSet = dataSet;
    Reset();
}

bool TResultGridModel::Usable() const
{
    return FDataSet && FDataSet->Active();
}

int TResultGridModel::HeldRecords() const
{
    // A query's count may be the server's, rows it has not fetched included.
    if (const auto *held = dynamic_cast<const TMemDataSet *>(FDataSet))
        return held->HeldRecordCount();
    return FDataSet->RecordCount();
}

void TResultGridModel::Reset()
{
    beginResetModel();
    FRows = Usable() ? HeldRecords() : 0;
    FNewRow = -1;
    FNewValues.clear();
    FMarked.assign(Usable() ? size_t(FDataSet->Fields().Count()) : 0, false);
    endResetModel();
}

TField *TResultGridModel::Field(int column) const
{
    if (!Usable() || column < 0 || column >= FDataSet->Fields().Count())
        return nullptr;
    return FDataSet->Fields()[column];
}

int TResultGridModel::RecordAt(int row) const
{
    if (FNewRow < 0 || row < FNewRow)
        return row;
    return row == FNewRow ? -1 : row - 1;
}

bool TResultGridModel::MoveTo(int row) const
{
    const int record = RecordAt(row);
    if (!Usable() || record < 0 || record >= FRows)
        return false;
    if (FDataSet->RecNo() != record + 1)
        FDataSet->SetRecNo(record + 1);
    return true;
}

void TResultGridModel::DeleteRecord(int row)
{
    if (!MoveTo(row))
        return;
    // The views learn of the row's going while it is still there to be read.
    beginRemoveRows(QModelIndex(), row, row);
    bool deleted = false;
    const TScopeExit removed([&] {
        --FRows;
        if (FNewRow > row)
            --FNewRow;
        endRemoveRows();
        // A delete the dataset refused, or a count it changed otherwise, is read anew.
        if (!deleted || HeldRecords() != FRows)
            Reset();
    });
    // Reading the rows moved the dataset: the record is made current again.
    MoveTo(row);
    FDataSet->Delete();
    deleted = true;
}

void TResultGridModel::InsertNewRow(int row)
{
    if (!Usable() || FNewRow >= 0)
        return;
    if (!FDataSet->GetCanModify())
        DatabaseError(QStringLiteral("Cannot modify a read-only dataset"), FDataSet->Name);
    row = std::clamp(row, 0, std::max(FRows - 1, 0));
    beginInsertRows(QModelIndex(), row, row);
    FNewRow = row;
    FNewValues.assign(size_t(columnCount()), std::nullopt);
    endInsertRows();
}

int TResultGridModel::PostNewRow()
{
    if (FNewRow < 0 || !Usable())
        return -1;
    const int row = FNewRow;
    // Insert puts the record before the current one.
    if (row < FRows)
        FDataSet->SetRecNo(row + 1);
    FDataSet->Insert();
    try {
        for (int column = 0; column < int(FNewValues.size()); ++column)
            if (FNewValues[size_t(column)])
                Field(column)->SetAsString(*FNewValues[size_t(column)]);
    } catch (const Exception &refusal) {
        // The user's typing, as in a record's cell: said plainly, the row kept to be mended.
        FDataSet->Cancel();
        Prompter().MessageDlg(refusal.Message(), mtError, mbOK);
        return row;
    } catch (...) {
        FDataSet->Cancel();
        throw;
    }
    try {
        FDataSet->Post();
    } catch (...) {
        FDataSet->Cancel();
        throw;
    }
    const int posted = FDataSet->RecNo() - 1;
    if (posted != row || HeldRecords() != FRows + 1) {
        Reset();
        return posted;
    }
    // The record took the new row's place: the rows stay as they are.
    FNewRow = -1;
    FNewValues.clear();
    ++FRows;
    emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    return row;
}

void TResultGridModel::CancelNewRow()
{
    if (FNewRow < 0)
        return;
    beginRemoveRows(QModelIndex(), FNewRow, FNewRow);
    FNewRow = -1;
    FNewValues.clear();
    endRemoveRows();
}

void TResultGridModel::CancelRecord(int row)
{
    if (row >= 0 && row == FNewRow) {
        CancelNewRow();
        return;
    }
    if (!MoveTo(row))
        return;
    if (auto *cached = dynamic_cast<TMemDataSet *>(FDataSet); cached && cached->CachedUpdates())
        cached->RevertRecord();
    else if (FDataSet->State() == dsEdit || FDataSet->State() == dsInsert)
        FDataSet->Cancel();
    // A record inserted and not applied goes with its edits: the rows are read anew.
    if (HeldRecords() != FRows)
        Reset();
    else
        emit dataChanged(index(row, 0), index(row, columnCount() - 1));
}

bool TResultGridModel::NewRowTyped() const
{
    return std::any_of(FNewValues.begin(), FNewValues.end(),
                       [](const std::optional<QString> &value) { return bool(value); });
}

void TResultGridModel::LeaveNewRow()
{
    if (NewRowTyped())
        PostNewRow();
    else
        CancelNewRow();
}

bool TResultGridModel::ColumnMarked(int column) const
{
    return column >= 0 && size_t(column) < FMarked.size() && FMarked[size_t(column)];
}

void TResultGridModel::MarkColumns(int column, bool all)
{
    for (size_t i = 0; i < FMarked.size(); ++i)
        FMarked[i] = all || int(i) == column;
    if (!FMarked.empty() && rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, int(FMarked.size()) - 1),
                         {Qt::BackgroundRole});
}

int TResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows + (FNewRow >= 0 ? 1 : 0);
}

int TResultGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !Usable() ? 0 : FDataSet->Fields().Count();
}

QVariant TResultGridModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !index.isValid())
        return {};
    TField *field = Field(index.column());
    if (field && index.row() == FNewRow)
        return FNewValues[size_t(index.column())].value_or(QString());
    if (!field || !MoveTo(index.row()))
        return {};
    return field->IsNull() ? QString() : field->AsString();
}

bool TResultGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = Field(index.column());
    if (role != Qt::EditRole || !field)
        return false;
    // A text the field would cut is refused, and said, rather than stored cut. Too long a text
    // is the user's to shorten, no fault of the program: a plain message box says it.
    if (const QString refusal = FieldRefusal(*field, value.toString()); !refusal.isEmpty()) {
        Prompter().MessageDlg(refusal, mtError, mbOK);
        return false;
    }
    if (index.row() == FNewRow) {
        // Kept until the new record is posted: the dataset reads it then.
        FNewValues[size_t(index.column())] = value.toString();
        emit dataChanged(index, index);
        return true;
    }
    if (!MoveTo(index.row()))
        return false;
    if (FDataSet->State() == dsBrowse)
        FDataSet->Edit();
    // A value the field refuses ("'abc' is not a valid integer value") is the user's to mend,
    // like too long a text: a plain message box says it. Either way the record stays as it was,
    // not half edited: thrown on, the refusal would leave the view's commit of its editor
    // unfinished, and the view would drop every later edit.
    try {
        field->SetAsString(value.toString());
    } catch (const Exception &refusal) {
        FDataSet->Cancel();
        Prompter().MessageDlg(refusal.Message(), mtError, mbOK);
        return false;
    }
    bool posted = false;
    Guarded([&] {
        try {
            // Posted into the dataset at once; with cached updates it reaches the database when
            // the user posts through the navigator.
            FDataSet->Post();
            posted = true;
        } catch (...) {
            FDataSet->Cancel();
            throw;
        }
    });
    if (!posted)
        return false;
    emit dataChanged(index, index);
    return true;
}

void TResultGridModel::PasteText(const QModelIndex &at, const QString &text)
{
    // The whole text is the selected cell's value, line breaks and tabs included: no other
    // cell changes.
    if (at.isValid() && Usable())
        setData(at, text);
}

Qt::ItemFlags TResultGridModel::flags(const QModelIndex &index) const
{
    Qt::ItemFlags result = QAbstractTableModel::flags(index);
    if (Usable() && FDataSet->GetCanModify() && Field(index.column()) &&
        !Field(index.column())->ReadOnly)
        result |= Qt::ItemIsEditable;
    return result;
}

QVariant TResultGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Vertical) {
        // Rows below a new record not yet posted still show their own record numbers; the new
        // record has none yet.
        const int record = RecordAt(section);
        return record < 0 ? QVariant(QString()) : QVariant(record + 1);
    }
    TField *field = Field(section);
    return field ? field->DisplayName() : QVariant();
}

bool TResultGridModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && Usable() && MoreRows && MoreRows();
}

void TResultGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    if (FRows > 0)
        FDataSet->SetRecNo(FRows);
    else
        FDataSet->First();
    FDataSet->MoveBy(FetchBlock);
    RowsFetched();
}

void TResultGridModel::RowsFetched()
{
    const int rows = Usable() ? HeldRecords() : 0;
    if (rows <= FRows)
        return;
    // After the new record's row, which stands before a record fetched already.
    beginInsertRows(QModelIndex(), rowCount(), rowCount() + rows - FRows - 1);
    FRows = rows;
    endInsertRows();
}

namespace {

// A wide field keeps Size UTF-16 units, another Size bytes of UTF-8.
bool CountsCharacters(const TField &field)
{
    return dynamic_cast<const TWideStringField *>(&field);
}

} // namespace

QString FieldLimitText(const TField &field)
{
    return QStringLiteral("Field '%1' holds at most %2 %3")
        .arg(field.DisplayName())
        .arg(field.Size())
        .arg(CountsCharacters(field) ? QStringLiteral("characters") : QStringLiteral("bytes"));
}

QString FieldRefusal(const TField &field, const QString &value)
{
    if (!dynamic_cast<const TStringField *>(&field))
        return {};
    if ((CountsCharacters(field) ? value.size() : value.toUtf8().size()) > field.Size())
        return FieldLimitText(field);
    return {};
}

int NeededIndicatorWidth(int recordNumber, int pointSize)
{
    return int(QString::number(recordNumber).size()) * pointSize + 11;
}

} // namespace tolvane
