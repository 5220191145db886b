#pragma once
// The field map of the destination page: one grid row per source column with its include flag,
// its table field, its date or number format and its NULLIF text, and the checks of the map.
// The grid itself is the widget side's; this class reads and writes it by row and column.
#include "ui/workbench/pages/data/UDataConvertView.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace tolvane {

class TFieldMapView : public TDataConvertView
{
public:
    enum TColumn { clmInclude, clmFileData, clmFieldName, clmDataFormat, clmNullIf };

    // Wires the buttons, the grid's entry and the optional map-columns box; hides NULLIF when
    // not offered.
    void Initialize(bool supportsNullIf);

    virtual void FormatsAssigned() {}
    virtual QString GetFieldName(int row) const = 0;
    virtual void SetFieldName(int row, const QString &name) = 0;
    virtual bool GetIsKey(int row) const { (void)row; return false; }
    virtual void SetIsKey(int row, bool value) { (void)row; (void)value; }

    bool IsMapColumns() const;
    void SetMapColumns(bool value);
    void SetAllIncluded(bool value);
    QList<int> GetIncludedRows() const;
    // An empty list hides the format column.
    void SetDateFormats(const QStringList &formats);
    void HideDataFormatColumn();
    void HideNullIfColumn();
    bool Validate() override;
    // A session's map whose source shows no columns (its file is away): kept as the session
    // has it, neither checked nor written over, until the source's columns come.
    bool KeepsSessionMap = false;
    bool WaitsForSource() const { return KeepsSessionMap && RowCount() == 0; }

    virtual bool GetInclude(int row) const = 0;
    virtual void SetInclude(int row, bool value) = 0;
    virtual QString GetFileColumn(int row) const = 0;
    virtual void SetFileColumn(int row, const QString &text) = 0;
    // The number of the source column a row shows: it goes with the row wherever a sort of the
    // grid puts it, so that the row's place is never taken for the column's.
    virtual int GetSourceColumn(int row) const = 0;
    virtual void SetSourceColumn(int row, int column) = 0;
    virtual QString GetDataFormat(int row) const = 0;
    virtual void SetDataFormat(int row, const QString &text) = 0;
    virtual QString GetNullIf(int row) const = 0;
    virtual void SetNullIf(int row, const QString &text) = 0;
    virtual int RowCount() const = 0;
    virtual void SetRowCount(int count) = 0;
    virtual int SelectedRow() const = 0;

    QObject *MapColumnsBox = nullptr; // optional
    QObject *Grid = nullptr;
    QObject *SelectAllButton = nullptr;
    QObject *SelectNoneButton = nullptr;

protected:
    // The map-columns box: its state, and grid and buttons shown exactly when it is checked.
    virtual bool MapColumnsChecked() const = 0;
    virtual void SetMapColumnsChecked(bool value) = 0;
    virtual void SetMapControlsVisible(bool visible) = 0;
    virtual int ColumnWidth(int column) const = 0;
    virtual void SetColumnWidth(int column, int width) = 0;
    virtual bool ColumnVisible(int column) const = 0;
    virtual void SetColumnVisible(int column, bool visible) = 0;
    virtual void SetDataFormatItems(const QStringList &formats) = 0;
    // Selects the row in the grid and scrolls it into view.
    virtual void ShowRow(int row) = 0;

private:
    void Problem(const QString &text, int row);
    // The grid got the focus: without a current row the first one becomes current, so that
    // the keys act on a cell at once; a current cell from before is kept.
    void GridEntered();
};

} // namespace tolvane
