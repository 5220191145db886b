/*
 * Moves the field map between the grid and two option models: selected columns go to the source
 * options, field items to the destination options. Both lists are written in one pass over the
 * included rows, so equal positions in them belong together, and loading relies on that pairing.
 * The view and both option objects must be set before saving or loading. Date formats come from
 * the destination's matcher, which is optional.
 */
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
    // Stored first, because FillDateFormats reads the matcher from the stored options.
    StoreDestOptions(options);
    if (FFieldMapView && options && options->DateFormatMatcher()
        && options->DateFormatMatcher()->IsEnabled())
        FillDateFormats();
}

QString TFieldMapController::MatchDataFormat(const QString &fieldName, int column) const
{
    const TDateFormatMatcher *matcher = FDestOptions ? FDestOptions->DateFormatMatcher() : nullptr;
    if (!matcher || !FSourceOptions)
        return QString();
    return matcher->MatchColumnFormat(fieldName, column, FSourceOptions->SampleRows());
}

void TFieldMapController::FillDateFormats()
{
    const TDateFormatMatcher *matcher = FDestOptions ? FDestOptions->DateFormatMatcher() : nullptr;
    // Without a matcher the view gets an empty list, which hides its format column.
    FFieldMapView->SetDateFormats(matcher ? matcher->GetDateFormats() : QStringList());
}

bool TFieldMapController::SupportsNullIf()
{
    if (!TConvertApp::HasInstance())
        return true;
    auto *factory = dynamic_cast<TConvertSessionObjectFactory *>(
        TConvertApp::GetConvertApp().SessionObjectFactory());
    // A factory of another type counts as offering NULLIF; only a TConvertSessionObjectFactory can
    // refuse it.
    return !factory || factory->SupportsNullIf();
}

QString TFieldMapController::NormalizeName(const QString &name)
{
    QString normal = name;
    // Replaces in place, one character for one, so the length stays: "a.b:c" becomes "a_b_c".
    for (QChar &c : normal)
        if (c == u'.' || c == u':' || c == u'\\')
            c = u'_';
    return normal;
}

void TFieldMapController::SaveSessionOptions()
{
    TFieldMapView &view = *FFieldMapView;
    // Leaves before anything is cleared; otherwise the empty grid would wipe the map the session
    // still holds.
    if (view.WaitsForSource())
        return;
    FSourceOptions->SetMapColumns(view.IsMapColumns());
    if (!view.IsMapColumns())
        return;
    // Both lists restart empty and grow in step. With rows 0 and 2 included, row 2 becomes
    // position 1 in each, whatever its source column number.
    FSourceOptions->ClearSelectedColumns();
    FDestOptions->ClearItems();
    for (int row : view.GetIncludedRows()) {
        FSourceOptions->AddSelectedColumn(view.GetSourceColumn(row), view.GetFileColumn(row));
        FDestOptions->AddItem({view.GetFieldName(row), view.GetDataFormat(row),
                               view.GetNullIf(row), view.GetIsKey(row)});
    }
}

void TFieldMapController::LoadSessionOptions()
{
    TFieldMapView &view = *FFieldMapView;
    view.DisableEvents();
    view.SetMapColumns(FSourceOptions->MapColumns());
    // Reset before the fill, so that a wait left from an earlier load does not outlive it; it is
    // decided anew from the row count below.
    view.KeepsSessionMap = false;
    if (view.IsMapColumns()) {
        FillSourceColumns();
        FillDestFields();
        // A source that shows no columns (its file is away) leaves the session's map as it is.
        view.KeepsSessionMap =
            view.RowCount() == 0 && !FSourceOptions->SelectedColumnNames().isEmpty();
        if (!view.KeepsSessionMap) {
            FSourceOptions->UpdateSelectedIndexes();
            for (int row = 0; row < view.RowCount(); ++row)
                LoadRow(row);
        }
    }
    view.EnableEvents();
}

void TFieldMapController::LoadRow(int row)
{
    TFieldMapView &view = *FFieldMapView;
    // Each row shows the item of its own column, wherever the column stands in the selection:
    // a session opened on a file whose columns moved, or that lacks a selected one, pairs
    // them as the run does.
    const int item = FSourceOptions->ItemOfColumn(view.GetSourceColumn(row));
    const bool selected = item >= 0;
    view.SetInclude(row, selected);
    if (!selected) {
        view.SetFieldName(row, QString());
        return;
    }
    // The selection can be longer than the item list. Such a row stays included and keeps the
    // field values it already had.
    if (item >= FDestOptions->GetItemCount())
        return;
    view.SetFieldName(row, FDestOptions->GetItemName(item));
    view.SetDataFormat(row, FDestOptions->GetItemDataFormat(item));
    view.SetNullIf(row, FDestOptions->GetItemNullIf(item));
    view.SetIsKey(row, FDestOptions->IsKeyItem(item));
}

} // namespace tolvane
