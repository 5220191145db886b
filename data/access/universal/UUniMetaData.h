#pragma once
// The universal metadata component: the metadata component on a universal connection, which
// keeps the transaction it resolved for as long as its rows are open.
#include "data/access/components/UDAMetaData.h"

namespace tolvane {

class TUniConnection;
class TUniTransaction;

class TUniMetaData : public TDAMetaData
{
public:
    using TDAMetaData::TDAMetaData;

    TUniConnection *Connection() const;
    void SetConnection(TUniConnection *connection);
    TUniTransaction *Transaction() const;
    void SetTransaction(TDATransaction *transaction) override;

protected:
    TDATransaction *ResolveTransaction() const override;
    // Rows open in the transaction stay, and later questions run in the one resolved next.
    void DetachTransaction(const TDATransaction &transaction) override;
    void AcquireConnection() override;
    void ReleaseConnection() override;
    void CloseCursor() override;

private:
    TDATransaction *FFixedTransaction = nullptr;
};

} // namespace tolvane
