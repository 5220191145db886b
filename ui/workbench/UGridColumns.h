#pragma once
#include "ui/grid/GrColumnClasses.h"
#include "ui/grid/GrGrid.h"

#include <QLatin1String>

#include <algorithm>
#include <memory>

namespace tolvane {

// Adds a column of kind T to a form's grid with its name, caption and initial width (0 keeps
// the column's own), editable or not; the column is never narrower than its caption needs in
// the grid's font, so a long caption is not cut in a larger font.
template <class T>
T &AddGridColumn(TGrReportGrid &grid, const char *name, const char *caption, int width,
                 bool editing, std::unique_ptr<T> column = std::make_unique<T>())
{
    column->SetName(QLatin1String(name));
    column->Header().SetCaption(QLatin1String(caption));
    if (width > 0)
        column->SetWidth(width);
    if (editing)
        column->SetOptions(column->Options() | coEditing);
    auto &added = static_cast<T &>(grid.Columns().Add(std::move(column)));
    const int least = added.Width();
    grid.FitColumnToContent(added, TGrCustomGridControl::fkHeaderOnly, false);
    added.SetWidth(std::max(added.Width(), least));
    return added;
}

} // namespace tolvane
