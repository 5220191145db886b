#pragma once
// The metadata component: a read-only memory dataset whose rows describe database objects
// (tables, columns, indexes, constraints, procedures ...) of one metadata kind, filtered by
// name=value restrictions. Each open asks the provider's catalog reader of its connection
// again and shows the rows it answers.
#include "data/access/provider/UDlAccess.h"
#include "data/memory/UMemDS.h"
#include "platform/UStringList.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace tolvane {

class TCustomDAConnection;
class TDATransaction;
class TDlMetaData;

class TDAMetaData : public TMemDataSet
{
public:
    explicit TDAMetaData(QString name = {});
    ~TDAMetaData() override;

    TCustomDAConnection *Connection() const { return FConnection; }
    // Another connection closes the dataset first.
    void SetConnection(TCustomDAConnection *connection);
    virtual TDATransaction *GetTransaction() const { return FTransaction; }
    virtual void SetTransaction(TDATransaction *transaction);
    const QString &MetaDataKind() const { return FMetaDataKind; }
    // A different kind (compared with regard to case) closes the dataset.
    void SetMetaDataKind(const QString &kind);
    // name=value lines; any change closes the dataset.
    TStringList &Restrictions() { return FRestrictions; }
    void SetRestrictions(const TStringList &lines) { FRestrictions.Assign(lines); }
    // The text of one field in every row of the kind's answer, in order, as the field's
    // AsString would give it: asked of the catalog as an open is, but read row by row without
    // opening the dataset, as a listing may run to many thousand names. Closes the dataset.
    QStringList ReadFieldTexts(const QString &fieldName);

protected:
    friend class TDATransaction; // closes the catalog results read in it
    // The transaction the catalog questions run in.
    virtual TDATransaction *ResolveTransaction() const;
    // The transaction is going away: the component lets go of every reference to it.
    virtual void DetachTransaction(const TDATransaction &transaction);
    // Connects for the duration of an open; "Connection is not defined" without a connection.
    virtual void AcquireConnection();
    virtual void ReleaseConnection();

    void OpenCursor(bool infoQuery) override;
    void CloseCursor() override;
    void InternalOpen() override;

private:
    // The provider's catalog reader of the connection's class, made again when the connection
    // now answers another class.
    TDlMetaData &CheckMetaDataObject();
    // Runs a question of the catalog connected, and again after a fail-over.
    void AskConnected(const std::function<void()> &ask);
    void HandleConnectChange(bool connecting);
    // Gives the shown rows back to the catalog reader, which keeps them.
    void DetachResult();

    TCustomDAConnection *FConnection = nullptr;
    TDATransaction *FTransaction = nullptr;
    QString FMetaDataKind;
    TStringList FRestrictions;
    std::unique_ptr<TDlMetaData> FIMetaData;
    TDlMetaDataClass FIMetaDataClass = nullptr;
};

} // namespace tolvane
