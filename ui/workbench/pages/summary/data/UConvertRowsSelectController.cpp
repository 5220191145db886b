/*
 * Carries the choice of rows between the rows view and the session's rows options. CreateView gets
 * the view from the package, resets it and hands it to the base, keeping a plain pointer for later
 * use. SetModel and CreateView must both have run before options are loaded or saved.
 */
#include "ui/workbench/pages/summary/data/UConvertRowsSelectController.h"

#include "core/base/URttiUtil.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectView.h"

#include <QtMath>

namespace tolvane {

namespace {

// The first item equal to the text without regard to case; -1 when none is.
int IndexOfText(const QStringList &items, const QString &text)
{
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

void TConvertRowsSelectController::SetModel(TDataConvertModel *model)
{
    TDataConvertController::SetModel(model);
    FRowsOptions = TRttiUtil::CastTo<TConvertRowsSelectOptions>(model);
}

void TConvertRowsSelectController::CreateView()
{
    auto *package = TRttiUtil::Cast<TConvertRowsSelectUIPackage>(UIPackage());
    std::unique_ptr<TConvertRowsSelectView> view = package->NewView();
    view->Reset();
    // Taken before the move, which leaves the local pointer null.
    FRowsView = view.get();
    SetView(std::move(view));
}

void TConvertRowsSelectController::SaveSessionOptions()
{
    const QString type = FRowsView->ConvertRowsText();
    FRowsOptions->LoadRowsType = type;
    // For "All" the count is stored as 0, whatever the hidden edit still holds; for "Part" a value
    // of 99.6 becomes 100.
    FRowsOptions->LoadRows = type != QLatin1String("All") ? qRound(FRowsView->RowsValue()) : 0;
    FRowsOptions->SkipRows = qRound(FRowsView->SkipRowsValue());
}

void TConvertRowsSelectController::LoadSessionOptions()
{
    // Keeps the combo's handler from treating loaded values as a user's change.
    FRowsView->DisableEvents();
    const QString type = FRowsOptions->LoadRowsType;
    const int index = IndexOfText(FRowsView->ConvertRowsItems(), type);
    // A type the combo does not list leaves the selection as it was; "part" still finds "Part", as
    // case is ignored.
    if (index >= 0) {
        FRowsView->SetConvertRowsIndex(index);
        // With events off ConvertRowsChanged does not run, so the part controls must be shown
        // here.
        if (type.toLower() == QLatin1String("part"))
            FRowsView->SetPartControlsVisible(true);
    }
    FRowsView->SetRowsValue(FRowsOptions->LoadRows);
    FRowsView->SetSkipRowsValue(FRowsOptions->SkipRows);
    FRowsView->EnableEvents();
}

} // namespace tolvane
