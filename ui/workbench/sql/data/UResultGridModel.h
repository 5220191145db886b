#pragma once
// The rows of a query's dataset as a table model: a cell is read from the dataset when the view
// asks for it, so a result of a million rows is never copied. The vertical header holds the
// record numbers; the columns in a selection are marked for the grid to paint them blue. A
// dataset that does not know its row count yet hands more rows as the view scrolls.
#include <QAbstractTableModel>

#include <functional>
#include <optional>
#include <vector>

namespace tolvane {

class TDataSet;
class TField;

// The grid's options that a selection switches: dgRowSelect highlights whole rows.
enum TDBGridOption { dgRowSelect = 0x1 };
Q_DECLARE_FLAGS(TDBGridOptions, TDBGridOption)

class TResultGridModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // Rows read from the dataset at a time while its count is not known.
    static constexpr int FetchBlock = 1000;

    explicit TResultGridModel(QObject *parent = nullptr);

    // Not owned. Call Reset after the dataset opened or closed.
    void SetDataSet(TDataSet *dataSet);
    TDataSet *DataSet() const { return FDataSet; }
    // Whether the dataset holds rows it has not counted yet; none when unset.
    std::function<bool()> MoreRows;
    void Reset();
    // Rows the dataset fetched since become rows of the model.
    void RowsFetched();
    // The dataset's field shown in a column.
    TField *Field(int column) const;
    // Makes the row's record the dataset's current one; false outside the records (the new
    // record's row included).
    bool MoveTo(int row) const;
    // Deletes the row's record from the dataset; the rows after it move up. The record is made
    // current only now: the grid reads the rows it paints through the dataset's current record.
    void DeleteRecord(int row);
    // The new record the navigator's Insert opens: a row of its own before the row given (the
    // first of an empty result) that the user fills while the dataset stays as it is, so that
    // the grid can read the other rows. Raises when the dataset takes no records; nothing while
    // one is open.
    void InsertNewRow(int row);
    // The new record's row; -1 when none is open.
    int NewRow() const { return FNewRow; }
    // The dataset's record (from 0) a row shows; -1 for the new record's row.
    int RecordAt(int row) const;
    // The user typed into the new record's row: only then is it an edit to keep.
    bool NewRowTyped() const;
    // The new record goes into the dataset, before the record it stands before, and is posted
    // there. One the dataset refuses stays open to be finished: a value a field refuses ('abc'
    // for a number) is said in a plain message box and the new row's row is answered; another
    // error of the dataset propagates. Answers the row of the record posted; -1 when none was
    // open.
    int PostNewRow();
    void CancelNewRow();
    // The navigator's Cancel on the row: the new record's row goes, another record takes back
    // the values it had before its edits not yet applied. The other rows keep their edits.
    void CancelRecord(int row);
    // What the dataset does with a record in insert when it moves on: posts the new record
    // when the user typed into it, else drops it.
    void LeaveNewRow();
    // Writes the whole text into the cell at the index, as typing it would.
    void PasteText(const QModelIndex &at, const QString &text);

    TDBGridOptions Options() const { return FOptions; }
    void SetOption(TDBGridOption option, bool on) { FOptions.setFlag(option, on); }

    bool ColumnMarked(int column) const;
    // Marks one column, or all, or none (-1 with all false).
    void MarkColumns(int column, bool all);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    bool canFetchMore(const QModelIndex &parent) const override;
    void fetchMore(const QModelIndex &parent) override;

    // The model shows a dataset that is open.
    bool Usable() const;

private:
    int HeldRecords() const;

    TDataSet *FDataSet = nullptr;
    // The dataset's records the model shows; the new record's row comes on top of them.
    int FRows = 0;
    int FNewRow = -1;
    // The values typed into the new record's cells; none where nothing was typed.
    std::vector<std::optional<QString>> FNewValues;
    std::vector<bool> FMarked;
    TDBGridOptions FOptions;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TDBGridOptions)

// What the grid tells when a text is longer than the text field holds: its size in characters
// for a wide field, in bytes for another.
QString FieldLimitText(const TField &field);

// FieldLimitText when the field holds text and would cut the value to its size, else empty.
QString FieldRefusal(const TField &field, const QString &value);

// The width the record-number column needs for a record number in a font of that point size.
int NeededIndicatorWidth(int recordNumber, int pointSize);

} // namespace tolvane
