#pragma once
#include "platform/UFieldTypes.h"
#include "platform/UObject.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace tolvane {

class Exception;
class TCustomDADataSet;
class TDAParam;
class TDAParamValue;
class TDBHelper;
class TSqlCreator;
class TStringList;
class TUniLoader;
class TVirtualTable;
class TField;

// The text of an error of a statement: each line of the statement followed by CR LF, then CR LF
// and the message.
QString StatementErrorText(const TStringList &statement, const QString &message);

// How a database writer writes its rows: a strategy chosen by the writer's write mode. It writes
// through the writer's query with the writer's statement builder and column names.
class TDBWriteExecutor : public TObject
{
public:
    virtual void Prepare() = 0;
    virtual void Finish() = 0;
    // Writes the row whose values were set; row counts the rows written without error.
    virtual void PostRow(int row) = 0;
    virtual void SetValue(int row, int column, const QString &text) = 0;
    virtual void SetDataSet(TCustomDADataSet &dataSet) { FDataSet = &dataSet; }

    void SetSqlCreator(TSqlCreator &sqlCreator) { FSqlCreator = &sqlCreator; }
    void SetColumnNames(const QStringList &names) { FColumnNames = names; }
    // The rows of a failed batch; empty for a strategy that writes row by row.
    const QString &BatchSql() const { return FBatchSql; }
    // Rows of an UPDATE that changed nothing: their key matched no row.
    int UnmatchedRows() const { return FUnmatchedRows; }

protected:
    QString FBatchSql;
    int FUnmatchedRows = 0;
    TCustomDADataSet *FDataSet = nullptr;
    int FCommitCount = 0;
    QStringList FColumnNames;
    TSqlCreator *FSqlCreator = nullptr;
};

// Writes each row by one execution of the prepared INSERT, UPDATE or MERGE statement, inside a
// transaction committed every GetCommitCount rows and at the end.
class TOneByOneExecutor : public TDBWriteExecutor
{
public:
    TOneByOneExecutor();
    ~TOneByOneExecutor() override;

    void SetDataSet(TCustomDADataSet &dataSet) override;
    // Rolls back a transaction left active on the connection, prepares the statement, starts a
    // transaction and looks up each column's parameter.
    void Prepare() override;
    // The final commit; nothing after a row met the loss of the connection.
    void Finish() override;
    // Raises EConnectionLost when the connection went away, naming the rows committed at the
    // commit points before: the rows written since are not in the table.
    void PostRow(int row) override;
    // Raises "TOneByOneExecutor.SetValue " + column + CR LF + the reason for a value the
    // column's type cannot take; the row is then not written.
    void SetValue(int row, int column, const QString &text) override;

private:
    void SetParamValue(TDAParam &param, TFieldType fieldType, const QString &column,
                       int columnIndex, const QString &text);
    void SetLobValue(TDAParam &param, TFieldType fieldType, const QString &text);
    void SetTypedNull(TDAParam &param, TFieldType fieldType);
    void CommitAndContinue();
    // The rows written before row that the last commit holds.
    int CommittedRows(int row) const;
    // The database lost the rows written since the last commit (what says how): raised for
    // row as EConnectionLost, and for every later row.
    [[noreturn]] void RaiseRowsLost(int row, const QString &what, const QString &text);
    // Rolls back what is left of a transaction that lost its rows, on a connection still there.
    void EndLostTransaction();
    static bool IsConnectionLoss(const Exception &error);
    static bool IsRollback(const Exception &error);
    // The SQLSTATE of a CLI error, also inside a universal one; empty for other errors.
    static QString CliState(const Exception &error);
    bool UsesTransaction() const;

    int FRow = 0;
    // The statement is an UPDATE (load type Update).
    bool FUpdates = false;
    // Rows written up to the last commit, and written at all.
    int FCommittedRows = 0;
    int FWrittenRows = 0;
    // The database lost the rows since the last commit (the connection went away, the
    // transaction was rolled back, a commit failed), as the message says.
    bool FRowsLost = false;
    QString FRowsLostMessage;
    QString FDateLog;
    QString FProviderName;
    bool FUnicode = false;
    std::unique_ptr<TDBHelper> FDBHelper;
    std::vector<TDAParam *> FParams;
    std::vector<TFieldType> FFieldTypes;
};

// Rows gathered into arrays of 1000 values per parameter and executed as one batch: an INSERT
// whose parameters are named after the columns, outside any transaction of the writer's.
class TBatchOperateExecutor : public TDBWriteExecutor
{
public:
    void Prepare() override;
    void Finish() override;
    void PostRow(int row) override;
    // Raises "TBatchOperateExecutor.SetValue " + column + CR LF + the reason; a value that
    // stands for NULL, and an empty number or date, leaves its element NULL.
    void SetValue(int row, int column, const QString &text) override;

private:
    void SetElementValue(TDAParamValue &element, TFieldType fieldType, const QString &column,
                         int columnIndex, const QString &text);
    void ExecuteBatch(int rows);

    bool FUnicode = false;
    int FPendingRows = 0;
    std::vector<TDAParam *> FParams;
    std::vector<TFieldType> FFieldTypes;
};

// Rows gathered in an in-memory table and handed to the bulk loader every 2000 rows and at the
// end. A row the database refuses does not stop its batch: the batch goes on after it, and the
// values of every refused row become the batch text.
class TLoaderExecutor : public TDBWriteExecutor
{
public:
    TLoaderExecutor();
    ~TLoaderExecutor() override;

    void SetDataSet(TCustomDADataSet &dataSet) override;
    void Prepare() override;
    void Finish() override;
    void PostRow(int row) override;
    // Raises "TLoaderExecutor.SetValue " + column + CR LF + the reason; a value that stands for
    // NULL leaves the field NULL.
    void SetValue(int row, int column, const QString &text) override;

private:
    void AddField(int column);
    void SetFieldValue(TField &field, TFieldType fieldType, int column, const QString &text);
    // Loads the gathered rows and empties the table, whatever the load answered; raises with
    // the messages of the refused rows.
    void LoadBatch();
    // Loads the table's rows from the first; answers the number (from 1) of the row the
    // database refused, 0 when the load failed before its first row, -1 when all were loaded.
    int TryLoad(QString &message);

    std::unique_ptr<TUniLoader> FLoader;
    std::unique_ptr<TVirtualTable> FTable;
    std::vector<TFieldType> FFieldTypes;
    // The texts of the row being set and of the rows gathered, for the batch text.
    QStringList FCurrentTexts;
    std::vector<QStringList> FRowTexts;
};

} // namespace tolvane
