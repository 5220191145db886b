#pragma once
#include "core/db/sql/UDBReader.h"
#include "data/access/components/UDAScript.h"

#include <exception>
#include <memory>

namespace tolvane {

class TDBHelper;
class TField;
class TUniConnection;
class TUniQuery;
class TUniScript;

// Reads the rows of a table or query through the data-access layer: the statement runs through
// a script whose dataset is the reader's query, which then holds the result, read forward a
// block of rows at a time; values are handed out as text, large objects optionally as files.
class TUniDBReader : public TDBReader
{
public:
    static constexpr int DefaultFetchRows = 50;

    TUniDBReader();
    ~TUniDBReader() override;

    // Not owned; the dialect of its provider is created here.
    virtual void SetConnection(TUniConnection *connection);
    virtual void CountRows();

    void SetFetchRows(int rowCount) override;
    int GetFetchRows() const override;
    void Open() override;
    // A table source runs its statement limited to the first rows; a query runs whole.
    void OpenFirst(int rowCount) override;
    void Close() override;
    void GotoIndex(int rowIndex) override;
    bool HasNext() override;
    void Next() override;
    QString GetFieldName(int column) override;
    // The value as text, large objects as their text too.
    QString GetValue(int column) override;
    // The value as text; large objects go to files when the options ask for it.
    QString FilteredValue(int column) override;

protected:
    TUniQuery &Query() const;
    TUniConnection *Connection() const { return FConnection; }
    // Switches the query's record counting; without it the query's record count is the number
    // of rows fetched so far.
    void SetRecordCounting(bool on);
    bool CountsRecords() const;
    // The statement of the open result: the source statement, or its first rows.
    const QString &RunSql() const { return FRunSql; }

private:
    std::unique_ptr<TUniQuery> NewQuery(bool recordCounting) const;
    void TakeFieldNames();
    TField &FieldAt(int column) const;
    QString FieldText(int column, bool exportLob) const;
    QString ExportLob(const TField &field) const;
    // Logs the failed statement and leaves the error to the script's own handling.
    void HandleScriptError(const std::exception &error, const QString &sql);

    // First: the queries are made on it.
    TUniConnection *FConnection = nullptr;
    std::unique_ptr<TUniQuery> FQuery;
    std::unique_ptr<TUniScript> FScript;
    std::unique_ptr<TDBHelper> FDBHelper;
    QString FRunSql;
};

} // namespace tolvane
