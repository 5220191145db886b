#pragma once
// The SQL dataset on a universal connection: its statement runs through a universal SQL
// command (the connection's macro and escape expansion, one parameter per name however often
// the text uses it), its record set takes the provider's option lines, the transaction it
// resolves stays fixed while the statement is prepared or open, and errors arrive as EUniError.
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAUpdateSQL.h"
#include "data/access/universal/UOptionLines.h"
#include "data/access/universal/UUniDataSetOptions.h"

namespace tolvane {

class TUniConnection;
class TUniSQL;

class TCustomUniDataSet : public TCustomDADataSet
{
public:
    explicit TCustomUniDataSet(QString name = {});
    ~TCustomUniDataSet() override;

    TUniConnection *Connection() const;
    void SetConnection(TUniConnection *connection);
    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions.Lines(); }
    TUniDataSetOptions &Options();
    TUniEncryption &Encryption();
    // The dataset's transaction, else the connection's default one.
    TDATransaction *GetTransaction() const override;

    // While pinned, the record set keeps its FetchAll whatever the dataset sets, except
    // through SetFetchAll itself.
    bool FetchAllPinned() const { return FFetchAllPinned; }
    void SetFetchAllPinned(bool value);
    // The record set's FetchAll; false without one.
    bool GetFetchAll() const override;
    void SetFetchAll(bool value) override;
    // The provider command's answer; false without one.
    bool GetNonBlocking() const override;
    void QuickOpen(TQuickOpenState &state, bool force) override;
    void RestoreQuickOpen(const TQuickOpenState &state, bool restore) override;

    void Prepare() override;
    void UnPrepare() override;
    // The provider's answers when the connection names one.
    TSQLParserClass GetParserClass() const override;
    bool UseArrayElementPaths() const override;
    // The condition, or the field list, passes through the connection's macros first.
    QString SQLAddWhere(const QString &sql, const QString &condition) const override;
    QString SQLSetOrderBy(const QString &sql, const QString &fields) const override;
    // Starts the update transaction, or the connection's default one in place of its internal
    // one.
    void PSStartTransaction() override;
    // Another transaction closes a dataset whose statement runs in a fixed one.
    void SetTransaction(TDATransaction *transaction) override;
    // The provider's map, when the connection names one.
    const TDAFieldTypeMap &GetFieldTypeMapClass() const override;
    // The cursor the dataset was given, else the record set command's.
    TDlCursor *GetCursor() const override;
    // The dataset holds a reference to the cursor; the record set's command receives the
    // provider's own cursor of a universal one.
    void SetCursor(TDlCursor *cursor) override;
    // Copies the dataset's statement and settings as the base does, and the option lines.
    void AssignTo(TCustomUniDataSet &dest) const;

protected:
    // A universal SQL command, whose parameters and macros are the dataset's.
    static std::unique_ptr<TCustomDASQL> CreateInternalSQL();
    static std::unique_ptr<TDAEncryption> CreateEncryption(IDataSetOptionsOwner &owner);
    void SetRecordSet(std::unique_ptr<TData> recordSet) override;
    void AcquireConnection(bool implicit) override;
    void ReleaseConnection() override;
    TDATransaction *ResolveTransaction() const override;
    // A statement prepared or open in the transaction runs on in the one resolved next.
    void DetachTransaction(const TDATransaction &transaction) override;
    void InternalExecute(int iters, int offset) override;
    std::unique_ptr<TCustomDADataSet> CreateUpdateDataSet() const override;
    // The service class of the connection's provider; the dataset's own without one.
    TDataSetServiceClass GetDataSetServiceClass() const override;
    // The service with the option lines that name it.
    std::unique_ptr<TDataSetService> CreateDataSetService() override;
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    // A cursor column is a cursor field.
    TFieldClass GetFieldClassForType(TFieldType type, quint16 dataType) const override;

private:
    TUniSQL &UniSQL() const;
    TUniProvider &GetProvider() const;
    // The provider of the connection's name; none without a connection or a name.
    TUniProvider *ConnectionProvider() const;
    // The text with the connection's macros expanded, when the statement expands them.
    QString ExpandedByConnection(const QString &text) const;
    // The option lines to the record set's command and to the record set.
    void ApplyOptionLines();
    // Runs the operation with FetchAll pinned or not, and puts the pin back after it.
    template <typename Operation>
    void WithFetchAllPinned(bool pinned, Operation operation);

    TUniDataSetSpecificOptions FSpecificOptions;
    bool FFetchAllPinned = false;
    TDATransaction *FFixedTransaction = nullptr;
    // One reference held.
    TDlCursor *FCursor = nullptr;
};

// The universal query: what the import runs its statements with.
class TUniQuery : public TCustomUniDataSet
{
public:
    using TCustomUniDataSet::TCustomUniDataSet;
};

// User update statements whose slots take universal datasets and SQL commands.
class TUniUpdateSQL : public TCustomDAUpdateSQL
{
protected:
    TUpdateObjectClass DataSetClass() const override;
    TUpdateObjectClass SQLClass() const override;
};

} // namespace tolvane
