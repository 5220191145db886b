#pragma once
// The SQL dataset on a universal connection: its statement runs through a universal SQL
// command (the connection's macro and escape expansion, one parameter per name however often
// the text uses it), its record set takes the provider's option lines, the transaction it
// resolves stays fixed while the statement is prepared or open, and errors arrive as EUniError.
#include "data/access/UDADataSet.h"
#include "data/access/UOptionLines.h"

namespace tolvane {

class TUniConnection;
class TUniSQL;

class TCustomUniDataSet : public TCustomDADataSet
{
public:
    explicit TCustomUniDataSet(QString name = {});

    TUniConnection *Connection() const;
    void SetConnection(TUniConnection *connection);
    TSpecificOptionsList &SpecificOptions() { return FSpecificOptions; }
    // The dataset's transaction, else the connection's default one.
    TDATransaction *GetTransaction() const override;

    void Prepare() override;
    void UnPrepare() override;
    // Copies the dataset's statement and settings as the base does, and the option lines.
    void AssignTo(TCustomUniDataSet &dest) const;

protected:
    void SetRecordSet(std::unique_ptr<TData> recordSet) override;
    void AcquireConnection(bool implicit) override;
    void ReleaseConnection() override;
    TDATransaction *ResolveTransaction() const override;
    void InternalExecute(int iters, int offset) override;
    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;

private:
    TUniSQL &UniSQL() const;
    TUniProvider &GetProvider() const;
    // The option lines to the record set's command and to the record set.
    void ApplyOptionLines();
    // The transaction stays fixed while the statement is prepared or its rows are open.
    void ReleaseFixedTransaction();

    TSpecificOptionsList FSpecificOptions;
    bool FPendingApply = true;
    TDATransaction *FFixedTransaction = nullptr;
};

// The universal query: what the import runs its statements with.
class TUniQuery : public TCustomUniDataSet
{
public:
    using TCustomUniDataSet::TCustomUniDataSet;
};

} // namespace tolvane
