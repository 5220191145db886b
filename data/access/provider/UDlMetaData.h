#pragma once
// The provider metadata reader: for a metadata kind ("Tables", "Columns", ...) and restrictions
// (name=value lines) it answers a record store of fixed layout describing database objects.
// The base fixes the kinds, the restriction names and the layouts; a provider runs the catalog
// queries.
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace tolvane {

class TMemData;
class TDlRecordSet;
class TDlConnection;
class TDlTransaction;
class TDataHelper;
class Variant;

class TDlMetaData
{
public:
    virtual ~TDlMetaData();
    TDlMetaData(const TDlMetaData &) = delete;
    TDlMetaData &operator=(const TDlMetaData &) = delete;

    // The record set for the catalog queries comes from the provider, after construction.
    template<class T>
    static std::unique_ptr<T> Make()
    {
        auto metaData = std::make_unique<T>();
        metaData->Setup();
        return metaData;
    }

    virtual std::unique_ptr<TDlRecordSet> CreateRecordSet() = 0;
    virtual TMemData &InternalGetMetaData(const QString &kind, const QStringList &restrictions);
    virtual void CreateMetaDataKindsFields();
    virtual void GetMetaDataKindsList(QStringList &list) const;
    virtual TMemData &GetMetaDataKinds();
    virtual void CreateRestrictionsFields();
    virtual void GetRestrictionsList(QStringList &list, const QString &kind) const;
    virtual TMemData &GetRestrictions(const QStringList &restrictions);
    virtual void CreateTablesFields();
    virtual TMemData &GetTables(const QStringList &restrictions) = 0;
    virtual void CreateColumnsFields();
    virtual TMemData &GetColumns(const QStringList &restrictions) = 0;
    virtual void CreateProceduresFields();
    virtual TMemData &GetProcedures(const QStringList &restrictions) = 0;
    virtual void CreateProcedureParametersFields();
    virtual TMemData &GetProcedureParameters(const QStringList &restrictions) = 0;
    virtual void CreateIndexesFields();
    virtual TMemData &GetIndexes(const QStringList &restrictions) = 0;
    virtual void CreateIndexColumnsFields();
    virtual TMemData &GetIndexColumns(const QStringList &restrictions) = 0;
    virtual void CreateConstraintsFields();
    virtual TMemData &GetConstraints(const QStringList &restrictions) = 0;
    virtual void CreateConstraintColumnsFields();
    virtual TMemData &GetConstraintColumns(const QStringList &restrictions);
    virtual TMemData &GetDatabases(const QStringList &restrictions);
    virtual void CreateDatabasesFields();
    virtual TMemData &GetDataTypes(const QStringList &restrictions);
    virtual TMemData &GetUsers(const QStringList &restrictions);
    virtual TMemData &GetRoles(const QStringList &restrictions);
    virtual TMemData &GetUserDefinedTypes(const QStringList &restrictions);
    virtual TMemData &GetPackages(const QStringList &restrictions);

    TMemData &GetMetaData(TDlConnection *connection, TDlTransaction *transaction,
                          const QString &kind, const QStringList &restrictions);
    // The text of the result field <field> in every row the question answers, in order, as
    // the field would hold it: read from the catalog row by row, without a result, as a
    // listing may run to many thousand names. "Field %s not found" when the kind's rows have
    // no such field.
    QStringList GetMetaDataTexts(TDlConnection *connection, TDlTransaction *transaction,
                                 const QString &kind, const QStringList &restrictions,
                                 const QString &field);
    // The public forms take the kind in any case and with blanks around it.
    void GetRestrictionsListFor(QStringList &list, const QString &kind) const;
    TMemData &Result() const { return *FMemData; }
    // A dataset that shows the result holds it while it is open and hands it back on close;
    // no question is asked in between.
    std::unique_ptr<TMemData> TakeResult();
    void ReturnResult(std::unique_ptr<TMemData> result);

protected:
    TDlMetaData();
    void Setup();
    // Starts a new layout of the result. The fields are numbered in the order of the kind's
    // layout, from 1, whether or not the result holds them (a listing of texts holds one).
    void ClearFields();
    void AddField(const QString &name, quint16 dataType, int length = 0);
    // Opens the result with the layout defined and makes its record buffer.
    void OpenResult();
    // Opens the catalog query of the record set and makes its record buffer.
    void OpenRecordSet();
    // A row of the answer: started, filled by the two below, then added to the result (or to
    // the listing of texts).
    void NewResultRecord();
    void AppendResultRecord();
    // One value per pair from the record set's current record into the result's new record.
    void CopyRecord(const std::vector<int> &sourceFields, const std::vector<int> &destFields);
    // Sets the layout's field <field> of the result's new record, when the result holds it.
    void SetResultValue(int field, const Variant &value);
    // Whether the caller reads the layout's field <field>: whether the result holds it.
    bool IsFieldRead(int field) const;
    // The value of a restriction, trimmed; empty when not given.
    static QString RestrictionValue(const QStringList &restrictions, const QString &name);
    [[noreturn]] static void Unsupported();

    std::unique_ptr<TMemData> FMemData;
    std::unique_ptr<TDlRecordSet> FRecordSet;
    std::unique_ptr<TDataHelper> FMemDataHelper;
    std::unique_ptr<TDataHelper> FRecordSetHelper;
    QString FOperator = QStringLiteral("=");

private:
    // The field a listing of texts reads, empty for a whole result.
    QString FTextField;
    // The result's field number of each field of the layout, 0 for a field not held.
    std::vector<int> FResultFieldNos;
    // A listing of texts: the rows read so far and the text of the row being read.
    QStringList FTexts;
    QString FRowText;
};

} // namespace tolvane
