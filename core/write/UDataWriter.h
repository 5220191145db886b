#pragma once
#include "platform/UException.h"
#include "platform/UObject.h"

#include <QString>
#include <QList>
#include <QStringList>

#include <cstdint>

namespace tolvane {

class TTableStruct;

// The first rows of a source: one list of value texts per row, in reader column order.
using TSampleRows = QList<QStringList>;

// The destination went away while a row was written, or its final commit failed. No later row
// can reach it, so the run ends the item at once instead of rejecting every row that is left.
// LostRows: rows written without error since the destination's last commit, which it does not
// hold.
class EConnectionLost : public Exception
{
public:
    EConnectionLost(const QString &message, int lostRows) : Exception(message), FLostRows(lostRows)
    {
    }
    int LostRows() const { return FLostRows; }

private:
    int FLostRows;
};

// What a writer may ask of the options of its source: the columns chosen for the run, in
// selection order. The source options of the session models answer it.
class ISourceColumns
{
public:
    virtual ~ISourceColumns() = default;
    virtual QStringList GetSelectedColumnNames() const = 0;
};

// A row sink of the conversion run. The run calls BeforeWork once, then for every row
// BeginRecord, SetValue for each column in order and Write, and AfterWork at the end.
class TDataWriter : public TObject
{
public:
    ~TDataWriter() override;

    // The class's own name without namespace; used in the description text.
    virtual QString ClassName() const;

    virtual QStringList GetFieldNames() = 0;
    virtual void BeforeWork();
    virtual void AfterWork();
    virtual void BeginRecord();
    virtual void SetValue(int column, const QString &value);
    virtual void Write();
    // True when rows are written in batches, so that a failure concerns a whole batch.
    virtual bool IsBatchMode();
    virtual QString GetBatchSql();
    // Load type Update: the rows written so far whose key matched no row of the destination.
    virtual std::int64_t UnmatchedRows();
    virtual QString GetDescription();
    virtual bool NeedsInitBySourceTableStruct();
    virtual void InitBySourceTableStruct(TTableStruct &tableStruct);
    virtual bool NeedsReadSourceSample();
    virtual void ReadSourceSample(const TSampleRows &sampleRows);

    QString GetDescriptionText();
    int GetFieldCount();
};

} // namespace tolvane
