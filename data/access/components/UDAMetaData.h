#pragma once
// The metadata component: a read-only memory dataset whose rows describe database objects
// (tables, columns, indexes, constraints, procedures ...) of one metadata kind, filtered by
// name=value restrictions. Each open asks the provider's catalog reader of its connection
// again and shows the rows it answers.
#include "data/access/provider/UDlAccess.h"
#include "data/memory/UMemDS.h"
#include "platform/UStringList.h"

#include <QString>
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
    // The result fields the caller reads (all when empty): a provider may leave the others
    // empty and spare the catalog the work of reading them.
    const QStringList &ReadFields() const { return FReadFields; }
    void SetReadFields(const QStringList &fields) { FReadFields = fields; }
    // The text of one field in every row of the open result, in order, as the field's AsString
    // gives it: read from the rows held in memory past the dataset's record buffers, as a
    // catalog listing may hold many thousand names. The dataset is on its first row afterwards.
    QStringList FieldTexts(const QString &fieldName);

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
    void OpenWithFailOver(bool infoQuery);
    void HandleConnectChange(bool connecting);
    // Gives the shown rows back to the catalog reader, which keeps them.
    void DetachResult();

    TCustomDAConnection *FConnection = nullptr;
    TDATransaction *FTransaction = nullptr;
    QString FMetaDataKind;
    TStringList FRestrictions;
    QStringList FReadFields;
    std::unique_ptr<TDlMetaData> FIMetaData;
    TDlMetaDataClass FIMetaDataClass = nullptr;
};

} // namespace tolvane
