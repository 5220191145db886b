#include "ui/workbench/sql/data/UResultGridModel.h"

#include "platform/dataset/UDataSet.h"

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

void TResultGridModel::Reset()
{
    beginResetModel();
    FRows = Usable() ? FDataSet->RecordCount() : 0;
    FMarked.assign(Usable() ? size_t(FDataSet->Fields().Count()) : 0, false);
    endResetModel();
}

TField *TResultGridModel::Field(int column) const
{
    if (!Usable() || column < 0 || column >= FDataSet->Fields().Count())
        return nullptr;
    return FDataSet->Fields()[column];
}

bool TResultGridModel::MoveTo(int row) const
{
    if (!Usable() || row < 0 || row >= FRows)
        return false;
    if (FDataSet->RecNo() != row + 1)
        FDataSet->SetRecNo(row + 1);
    return true;
}

bool TResultGridModel::ColumnMarked(int column) const
{
    return column >= 0 && size_t(column) < FMarked.size() && FMarked[size_t(column)];
}

void TResultGridModel::MarkColumns(int column, bool all)
{
    for (size_t i = 0; i < FMarked.size(); ++i)
        FMarked[i] = all || int(i) == column;
    if (!FMarked.empty() && FRows > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, int(FMarked.size()) - 1),
                         {Qt::BackgroundRole});
}

int TResultGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FRows;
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
    if (!field || !MoveTo(index.row()))
        return {};
    return field->IsNull() ? QString() : field->AsString();
}

bool TResultGridModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    TField *field = Field(index.column());
    if (role != Qt::EditRole || !field || !MoveTo(index.row()))
        return false;
    if (FDataSet->State() == dsBrowse)
        FDataSet->Edit();
    try {
        field->SetAsString(value.toString());
        // Posted into the dataset at once; with cached updates it reaches the database when
        // the user posts through the navigator.
        FDataSet->Post();
    } catch (...) {
        // A value the field refuses leaves the record as it was, not half edited.
        FDataSet->Cancel();
        throw;
    }
    emit dataChanged(index, index);
    return true;
}

void TResultGridModel::PasteText(const QModelIndex &at, const QString &text)
{
    if (!at.isValid() || !Usable())
        return;
    QString block = text;
    block.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (block.endsWith(u'\n'))
        block.chop(1);
    const QStringList lines = block.split(u'\n');
    for (int line = 0; line < lines.size() && at.row() + line < FRows; ++line) {
        const QStringList values = lines[line].split(u'\t');
        for (int value = 0; value < values.size() && at.column() + value < columnCount();
             ++value)
            setData(index(at.row() + line, at.column() + value), values[value]);
    }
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
    if (orientation == Qt::Vertical)
        return section + 1;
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
    if (OnFetched)
        OnFetched();
}

void TResultGridModel::RowsFetched()
{
    const int rows = Usable() ? FDataSet->RecordCount() : 0;
    if (rows <= FRows)
        return;
    beginInsertRows(QModelIndex(), FRows, rows - 1);
    FRows = rows;
    endInsertRows();
}

int NeededIndicatorWidth(int recordNumber, int pointSize)
{
    return int(QString::number(recordNumber).size()) * pointSize + 11;
}

} // namespace tolvane
