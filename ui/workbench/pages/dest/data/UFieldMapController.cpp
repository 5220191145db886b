#include "ui/workbench/pages/dest/data/UFieldMapController.h"

#include "core/app/UConvertApp.h"
#include "core/app/UConvertSessionObjectFactory.h"
#include "core/model/UDestOptions.h"
#include "core/model/USourceOptions.h"
#include "core/read/UDateFormatMatcher.h"
#include "ui/workbench/pages/dest/data/UFieldMapView.h"

namespace tolvane {

void TFieldMapController::SetDestOptions(TDestOptions *options)
{
    StoreDestOptions(options);
    if (FFieldMapView && options && options->DateFormatMatcher()
        && options->DateFormatMatcher()->IsEnabled())
        FillDateFormats();
}

QString TFieldMapController::MatchDataFormat(const QString &fieldName, int row) const
{
    const TDateFormatMatcher *matcher = FDestOptions ? FDestOptions->DateFormatMatcher() : nullptr;
    if (!matcher || !FSourceOptions)
        return QString();
    return matcher->MatchColumnFormat(fieldName, row, FSourceOptions->SampleRows());
}

void TFieldMapController::FillDateFormats()
{
    const TDateFormatMatcher *matcher = FDestOptions ? FDestOptions->DateFormatMatcher() : nullptr;
    FFieldMapView->SetDateFormats(matcher ? matcher->GetDateFormats() : QStringList());
}

bool TFieldMapController::SupportsNullIf()
{
    if (!TConvertApp::HasInstance())
        return true;
    auto *factory = dynamic_cast<TConvertSessionObjectFactory *>(
        TConvertApp::GetConvertApp().SessionObjectFactory());
    return !factory || factory->SupportsNullIf();
}

QString TFieldMapController::NormalizeName(const QString &name)
{
    QString normal = name;
    for (QChar &c : normal)
        if (c == u'.' || c == u':' || c == u'\\')
            c = u'_';
    return normal;
}

void TFieldMapController::SaveSessionOptions()
{
    TFieldMapView &view = *FFieldMapView;
    FSourceOptions->SetMapColumns(view.IsMapColumns());
    if (!view.IsMapColumns())
        return;
    FSourceOptions->ClearSelectedColumns();
    FDestOptions->ClearItems();
    for (int row : view.GetIncludedRows()) {
        FSourceOptions->AddSelectedColumn(row, view.GetFileColumn(row));
        FDestOptions->AddItem({view.GetFieldName(row), view.GetDataFormat(row),
                               view.GetNullIf(row), view.GetIsKey(row)});
    }
}

void TFieldMapController::LoadSessionOptions()
{
    TFieldMapView &view = *FFieldMapView;
    view.DisableEvents();
    view.SetMapColumns(FSourceOptions->MapColumns());
    if (view.IsMapColumns()) {
        FillSourceColumns();
        FillDestFields();
        FSourceOptions->UpdateSelectedIndexes();
        const bool hasSelection = FSourceOptions->SelectedColumnCount() > 0;
        const int itemCount = FDestOptions->GetItemCount();
        int k = 0;
        for (int row = 0; row < view.RowCount(); ++row) {
            if (hasSelection && !FSourceOptions->IsColumnSelected(row)) {
                view.SetInclude(row, false);
                view.SetFieldName(row, QString());
                continue;
            }
            view.SetInclude(row, true);
            if (itemCount > 0) {
                const int item = itemCount < view.RowCount()
                                     ? k
                                     : FSourceOptions->IndexOfSelectedColumn(k);
                if (item >= 0 && item < itemCount) {
                    view.SetFieldName(row, FDestOptions->GetItemName(item));
                    view.SetDataFormat(row, FDestOptions->GetItemDataFormat(item));
                    view.SetNullIf(row, FDestOptions->GetItemNullIf(item));
                    view.SetIsKey(row, FDestOptions->IsKeyItem(item));
                }
            }
            ++k;
        }
    }
    view.EnableEvents();
}

} // namespace tolvane
