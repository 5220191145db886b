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
    // Columns "A" and "a" are two columns: the one named exactly wins.
    const QStringList names = FieldNames();
    const int exact = int(names.indexOf(name));
    return exact >= 0 ? exact : IndexOfTextIgnoringCase(names, name);
}

QString TTableFieldMapView::GetSelectedFieldName() const
{
    return FieldNameAt(SelectedFieldIndex());
}

QString TTableFieldMapView::FieldNameAt(int index) const
{
    const QStringList names = FieldNames();
    return index >= 0 && index < names.size() ? names[index] : QString();
}

} // namespace tolvane
