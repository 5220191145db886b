#pragma once
#include "core/db/sql/UDBWriteExecutor.h"

namespace tolvane {

// The write strategies that put each value into the statement text as a literal instead of
// binding it: rows gathered into one multi-row INSERT, and an UPDATE followed by an INSERT when
// it found no row. This program selects neither; they run when a writer names their mode.
class TLiteralWriteExecutor : public TDBWriteExecutor
{
protected:
    // Runs a statement of literals through the query; answers the rows it affected.
    int RunStatement(const QString &statement);
};

// Up to 100 rows per INSERT ... VALUES statement. When a statement fails, its rows run one by
// one; the values of each failing row go into the batch text and one error names them all.
class TValuesArrayExecutor : public TLiteralWriteExecutor
{
public:
    void Prepare() override;
    void Finish() override;
    void PostRow(int row) override;
    void SetValue(int row, int column, const QString &text) override;

private:
    void Flush();

    QString FHead;         // the statement up to and including "values"
    QString FRowTemplate;  // one row's value list with the parameter references
    QString FCurrentRow;
    QStringList FPendingRows;
};

// An UPDATE of the row's key, and an INSERT when the update found no row.
class TSimpleUpsertExecutor : public TLiteralWriteExecutor
{
public:
    void Prepare() override;
    void Finish() override {}
    void PostRow(int row) override;
    void SetValue(int row, int column, const QString &text) override;

private:
    void ResetStatements();

    QString FUpdateTemplate;
    QString FInsertTemplate;
    QString FUpdateSql;
    QString FInsertSql;
};

} // namespace tolvane
