/*
 * Pins the transaction resolved when the connection is acquired, so that ResolveTransaction keeps
 * answering the same one while the cursor is open. Closing the cursor, or releasing the connection
 * with no cursor open, lifts the pin, and the base class's choice applies again.
 */
#include "data/access/universal/UUniMetaData.h"

#include "data/access/universal/UUniConnection.h"

namespace tolvane {

TUniConnection *TUniMetaData::Connection() const
{
    return dynamic_cast<TUniConnection *>(TDAMetaData::Connection());
}

void TUniMetaData::SetConnection(TUniConnection *connection)
{
    TDAMetaData::SetConnection(connection);
}

TUniTransaction *TUniMetaData::Transaction() const
{
    return dynamic_cast<TUniTransaction *>(GetTransaction());
}

void TUniMetaData::SetTransaction(TDATransaction *transaction)
{
    // Where several transactions are supported, assigning a different one closes the metadata
    // first. The pin is dropped only if no cursor remains open after Close; otherwise
    // ResolveTransaction goes on answering the pinned one.
    if (FFixedTransaction && FFixedTransaction != transaction && Connection()
        && Connection()->IsMultipleTransactionsSupported()) {
        Close();
        if (!IsCursorOpen())
            FFixedTransaction = nullptr;
    }
    TDAMetaData::SetTransaction(transaction);
}

TDATransaction *TUniMetaData::ResolveTransaction() const
{
    return FFixedTransaction ? FFixedTransaction : TDAMetaData::ResolveTransaction();
}

void TUniMetaData::DetachTransaction(const TDATransaction &transaction)
{
    TDAMetaData::DetachTransaction(transaction);
    if (FFixedTransaction == &transaction)
        FFixedTransaction = nullptr;
}

void TUniMetaData::AcquireConnection()
{
    TDAMetaData::AcquireConnection();
    if (!FFixedTransaction)
        FFixedTransaction = ResolveTransaction();
}

void TUniMetaData::ReleaseConnection()
{
    TDAMetaData::ReleaseConnection();
    if (!IsCursorOpen())
        FFixedTransaction = nullptr;
}

void TUniMetaData::CloseCursor()
{
    TDAMetaData::CloseCursor();
    FFixedTransaction = nullptr;
}

} // namespace tolvane
