#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

#include "core/base/URttiUtil.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/dest/data/UFieldMapUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

#include <algorithm>

namespace tolvane {

void TTableFieldMapController::CreateView()
{
    auto *package = TRttiUtil::Cast<TFieldMapUIPackage>(UIPackage());
    std::unique_ptr<TTableFieldMapView> view = package->NewView();
    FView = view.get();
    SetFieldMapView(FView);
    SetView(std::move(view));
    FView->Initialize(SupportsNullIf());
    FView->OnFieldNameSelected = [this](int row) { FieldNameSelected(row); };
    FillDateFormats();
}

void TTableFieldMapController::SetDestOptions(TDestOptions *options)
{
    // Not the base's: the date formats are filled when the view is made.
    StoreDestOptions(options);
    FTableDestOptions = TRttiUtil::Cast<TTableDestOptions>(options);
}

QStringList TTableFieldMapController::TableFieldNames() const
{
    return FTableDestOptions ? FTableDestOptions->GetTableFieldNames() : QStringList();
}

void TTableFieldMapController::FillSourceColumns()
{
    const QStringList names = SourceOptions()->OriginColumnNames();
    FView->SetRowCount(0);
    FView->SetRowCount(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        FView->SetInclude(row, true);
        FView->SetFileColumn(row, names[row]);
        FView->SetSourceColumn(row, row);
        FView->SetFieldName(row, QString());
        FView->SetNullIf(row, QStringLiteral("NULL"));
    }
}

void TTableFieldMapController::FillDestFields()
{
    FView->SetFieldNames(TableFieldNames());
}

void TTableFieldMapController::SourceSetChanged()
{
    // The columns a session's map waited for have come: the map is the session's, not a
    // proposal.
    if (FView->WaitsForSource()) {
        LoadSessionOptions();
        return;
    }
    const QList<TMapRow> rows = MapRows();
    FillSourceColumns();
    KeepRows(rows);
    AutoMatchIfReady();
}

void TTableFieldMapController::DestSetChanged()
{
    // A session's map that waits for its source stands while the table has its fields (another
    // load type or key); a table without them makes the map the page's to set again.
    if (FView->WaitsForSource() && !TableHasSessionFields())
        FView->KeepsSessionMap = false;
    const QList<TMapRow> rows = MapRows();
    // A source that shows no columns now has lost its sample, not its columns (a run found its
    // file gone): the rows stay for them. A new source's columns come by SourceSetChanged.
    if (!SourceOptions()->OriginColumnNames().isEmpty())
        FillSourceColumns();
    FillDestFields();
    KeepRows(rows);
    AutoMatchIfReady();
}

QStringList TTableFieldMapController::SessionFieldNames() const
{
    QStringList names;
    for (int item = 0; item < FTableDestOptions->GetItemCount(); ++item)
        names << FTableDestOptions->GetItemName(item);
    return names;
}

bool TTableFieldMapController::TableHasSessionFields() const
{
    const QStringList fields = TableFieldNames();
    const QStringList names = SessionFieldNames();
    return std::all_of(names.begin(), names.end(),
                       [&](const QString &name) { return fields.contains(name); });
}

QList<TTableFieldMapController::TMapRow> TTableFieldMapController::MapRows() const
{
    QList<TMapRow> rows;
    for (int row = 0; row < FView->RowCount(); ++row)
        rows.append({FView->GetFileColumn(row), FView->GetInclude(row), FView->GetFieldName(row),
                     FView->GetDataFormat(row), FView->GetNullIf(row)});
    return rows;
}

void TTableFieldMapController::KeepRows(QList<TMapRow> rows)
{
    for (int row = 0; row < FView->RowCount(); ++row) {
        const QString column = FView->GetFileColumn(row);
        const auto kept = std::find_if(rows.begin(), rows.end(),
                                       [&](const TMapRow &r) { return r.Column == column; });
        if (kept == rows.end())
            continue;
        FView->SetInclude(row, kept->Include);
        FView->SetNullIf(row, kept->NullIf);
        FView->SetFieldName(row, kept->Field);
        if (!FView->GetFieldName(row).isEmpty())
            FView->SetDataFormat(row, kept->Format);
        rows.erase(kept); // a column named twice keeps each row once
    }
}

void TTableFieldMapController::AutoMatchIfReady()
{
    const int rows = FView->RowCount();
    if (!TableFieldNames().isEmpty() && rows > 0
        && SourceOptions()->OriginColumnNames().size() >= rows)
        AutoMatch();
}

bool TTableFieldMapController::GiveFreeField(int row, const QString &name)
{
    const int field = FView->IndexOfFieldName(name);
    if (field < 0)
        return false;
    const QString fieldName = FView->FieldNames().at(field);
    for (int other = 0; other < FView->RowCount(); ++other)
        if (FView->GetFieldName(other) == fieldName)
            return false;
    FView->SetFieldName(row, fieldName);
    return true;
}

void TTableFieldMapController::AutoMatch()
{
    const QStringList fields = TableFieldNames();
    const QStringList columns = SourceOptions()->OriginColumnNames();
    const int rows = FView->RowCount();
    QList<int> matched;
    // Names first, so that a position never takes the field a later row is named after.
    for (int row = 0; row < rows; ++row) {
        if (!FView->GetFieldName(row).isEmpty())
            continue;
        const QString name = columns.value(FView->GetSourceColumn(row)).trimmed();
        if (GiveFreeField(row, name) || GiveFreeField(row, NormalizeName(name)))
            matched << row;
    }
    // The position is the source column's, not the row's place in the grid.
    if (fields.size() == rows)
        for (int row = 0; row < rows; ++row)
            if (FView->GetFieldName(row).isEmpty()
                && GiveFreeField(row, fields.value(FView->GetSourceColumn(row))))
                matched << row;
    for (int row : matched)
        FView->SetDataFormat(row, MatchDataFormat(FView->GetFieldName(row),
                                                  FView->GetSourceColumn(row)));
}

void TTableFieldMapController::FieldNameSelected(int row)
{
    if (row >= 0)
        FView->SetDataFormat(row, MatchDataFormat(FView->GetSelectedFieldName(),
                                                  FView->GetSourceColumn(row)));
}

bool TTableFieldMapController::CheckUpdateKey()
{
    const QString key = FTableDestOptions ? FTableDestOptions->GetUpdateKey() : QString();
    if (key.isEmpty())
        return true;
    // A session's map that waits for its source holds the key as the session has it.
    if (FView->WaitsForSource() && SessionFieldNames().contains(key))
        return true;
    for (int row : FView->GetIncludedRows())
        if (FView->GetFieldName(row) == key)
            return true;
    FView->ShowProblem(FView->Grid, QStringLiteral("Please check Update Key: ") + key);
    return false;
}

} // namespace tolvane
