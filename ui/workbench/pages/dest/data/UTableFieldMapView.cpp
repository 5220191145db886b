/*
 * Translates between the field index a grid row holds and the field's name, looking both up in the
 * current FieldNames list.
 */
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

#include "ui/workbench/pages/dest/data/UListSearch.h"

namespace tolvane {

QString TTableFieldMapView::GetFieldName(int row) const
{
    return FieldNameAt(FieldIndex(row));
}

void TTableFieldMapView::SetFieldName(int row, const QString &name)
{
    SetFieldIndex(row, IndexOfFieldName(name));
}

int TTableFieldMapView::IndexOfFieldName(const QString &name) const
{
    return IndexOfName(FieldNames(), name);
}

QString TTableFieldMapView::GetSelectedFieldName() const
{
    return FieldNameAt(SelectedFieldIndex());
}

QString TTableFieldMapView::FieldNameAt(int index) const
{
    const QStringList names = FieldNames();
    // An index left over from a longer list reads as an empty name, just as -1 does.
    return index >= 0 && index < names.size() ? names[index] : QString();
}

} // namespace tolvane
