#pragma once
#include "core/db/sql/UDBWriter.h"

#include <memory>

namespace tolvane {

class TUniQuery;
class TDBWriteExecutor;
class TUniConnection;

// The database writer on a universal connection: owns the query the rows are written through,
// empties the table for the load type Replace, and hands the rows to the write executor of its
// write mode.
class TUniDBWriter : public TDBWriter
{
public:
    TUniDBWriter();
    ~TUniDBWriter() override;

    // Not owned.
    void SetConnection(TUniConnection *connection);

    // Raises "FieldNames is not init." without columns; for Replace checks the mapped columns
    // against the table and empties it; prepares the executor.
    void BeforeWork() override;
    void AfterWork() override;
    void SetValue(int column, const QString &value) override;
    // Counts the row only when it was written.
    void Write() override;
    bool IsBatchMode() override;
    QString GetBatchSql() override;
    std::int64_t UnmatchedRows() override;
    QString GetDescription() override;

protected:
    virtual void SetWriteMode();
    // Hooks around the emptying of the table; BeforeClearTable may set the skip flag.
    virtual void BeforeClearTable() {}
    virtual void AfterClearTable() {}
    virtual void AfterFinish() {}

    QString FWriteMode;
    bool FSkip = false;

private:
    // Reads no row but every mapped column of the table, so that a field map naming a column
    // the table lacks fails before Replace empties it.
    void CheckMappedColumns();
    // For Replace: truncate, else delete; the emptying is committed before the rows come, so a
    // transaction the executor finds left over cannot take it back.
    void ClearTable();
    void RunStatement(const QString &statement);
    std::unique_ptr<TDBWriteExecutor> CreateExecutor() const;
    // The executor BeforeWork made; rows before it (or after a failed one) are refused.
    TDBWriteExecutor &Executor() const;

    std::unique_ptr<TUniQuery> FQuery;
    std::unique_ptr<TDBWriteExecutor> FExecutor;
    int FWrittenRows = 0;
};

} // namespace tolvane
