#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

#include "core/base/URttiUtil.h"
#include "core/db/sql/UTableDestOptions.h"
#include "core/model/USourceOptions.h"
#include "ui/workbench/pages/dest/data/UFieldMapUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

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
    FillSourceColumns();
    AutoMatchIfReady();
}

void TTableFieldMapController::DestSetChanged()
{
    FillSourceColumns();
    FillDestFields();
    AutoMatchIfReady();
}

void TTableFieldMapController::AutoMatchIfReady()
{
    const int rows = FView->RowCount();
    if (!TableFieldNames().isEmpty() && rows > 0
        && SourceOptions()->OriginColumnNames().size() >= rows)
        AutoMatch();
}

void TTableFieldMapController::AutoMatch()
{
    const QStringList fields = TableFieldNames();
    const QStringList columns = SourceOptions()->OriginColumnNames();
    const int rows = FView->RowCount();
    for (int row = 0; row < rows; ++row) {
        FView->ClearRow(row);
        const QString name = columns[row].trimmed();
        FView->SetFieldNameAndNullIf(row, name);
        if (FView->GetFieldName(row).isEmpty())
            FView->SetFieldNameAndNullIf(row, NormalizeName(name));
        if (FView->GetFieldName(row).isEmpty() && fields.size() == rows)
            FView->SetFieldName(row, fields[row]);
        const QString field = FView->GetFieldName(row);
        if (!field.isEmpty())
            FView->SetDataFormat(row, MatchDataFormat(field, row));
    }
}

void TTableFieldMapController::FieldNameSelected(int row)
{
    if (row >= 0)
        FView->SetDataFormat(row, MatchDataFormat(FView->GetSelectedFieldName(), row));
}

bool TTableFieldMapController::CheckUpdateKey()
{
    const QString key = FTableDestOptions ? FTableDestOptions->GetUpdateKey() : QString();
    if (key.isEmpty())
        return true;
    for (int row : FView->GetIncludedRows())
        if (FView->GetFieldName(row) == key)
            return true;
    FView->ShowProblem(FView->Grid, QStringLiteral("Please check Update Key: ") + key);
    return false;
}

} // namespace tolvane
