#pragma once
// The field map of a table destination: the table field of a row is an index into the list
// column's items, the table's field names.
#include "ui/workbench/pages/dest/data/UFieldMapView.h"

#include <functional>

namespace tolvane {

class TTableFieldMapView : public TFieldMapView
{
public:
    // -1 gives an empty name.
    QString GetFieldName(int row) const override;
    // The item IndexOfFieldName finds; none when absent.
    void SetFieldName(int row, const QString &name) override;
    // The position of the item named exactly so, else of the first equal to the name without
    // regard to case; -1 when absent.
    int IndexOfFieldName(const QString &name) const;
    virtual QStringList FieldNames() const = 0;
    virtual void SetFieldNames(const QStringList &names) = 0;
    // The item the list column's editor shows.
    QString GetSelectedFieldName() const;

    // The user picked a table field for a row.
    std::function<void(int row)> OnFieldNameSelected;

protected:
    virtual int FieldIndex(int row) const = 0;
    virtual void SetFieldIndex(int row, int index) = 0;
    virtual int SelectedFieldIndex() const = 0;

private:
    QString FieldNameAt(int index) const;
};

} // namespace tolvane
