#pragma once
// The field map of a table destination: source columns matched to the table's fields by name,
// by the name with ".", ":" and "\" made "_", or by position when the counts agree; the update
// key must be one of the mapped fields. What the user set in a row stays when the source or the
// table changes.
#include "ui/workbench/pages/dest/data/UFieldMapController.h"

#include <QList>

namespace tolvane {

class TTableDestOptions;
class TTableFieldMapView;

class TTableFieldMapController : public TFieldMapController
{
public:
    void SetDestOptions(TDestOptions *options) override;
    void FillSourceColumns() override;
    void FillDestFields() override;
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void AutoMatchIfReady();
    // Proposes a table field, and its format, for each row that has none; a field another
    // row has is not proposed again.
    void AutoMatch();
    // The user picked a table field: its format from the sample.
    void FieldNameSelected(int row);
    // The update key is one of the mapped fields.
    bool CheckUpdateKey();
    // The fields of the session's map, and whether the table has every one of them.
    QStringList SessionFieldNames() const;
    bool TableHasSessionFields() const;
    bool Validate() override { return CheckUpdateKey(); }
    TTableFieldMapView *TableFieldMapView() const { return FView; }

protected:
    void CreateView() override;

private:
    // A row of the grid as the user left it.
    struct TMapRow
    {
        QString Column;
        bool Include = true;
        QString Field, Format, NullIf;
    };

    QStringList TableFieldNames() const;
    QList<TMapRow> MapRows() const;
    // Each row of the refilled grid gets what the row of its source column had: the include
    // flag and NULLIF, and the field with its format while the table still has that field.
    void KeepRows(QList<TMapRow> rows);
    // Gives the row the field the name points at, unless another row has that field.
    bool GiveFreeField(int row, const QString &name);

    TTableDestOptions *FTableDestOptions = nullptr;
    TTableFieldMapView *FView = nullptr;
};

} // namespace tolvane
