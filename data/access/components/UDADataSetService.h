#pragma once
// The service of an SQL dataset: it owns the SQL generator and the updater, and does the work
// that follows opening a statement: the updating table and its key fields, which fields stay
// writable, their origins and server defaults, and whether the dataset can be modified.
// Providers derive their own.
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDASQLGenerator.h"
#include "data/memory/UDataSetService.h"

#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

namespace tolvane {

class TCustomDADataSet;
class TDAParams;
class TDADataSetUpdater;
class TDAMetaData;
class TDlFieldDesc;
class TField;

// The SQL generator's view of the dataset: its record buffers, texts and parameters.
class TDASQLGeneratorService : public TSQLGeneratorService
{
public:
    explicit TDASQLGeneratorService(TCustomDADataSet &dataSet) : FDataSet(dataSet) {}

    std::unique_ptr<TSQLGeneratorService> Clone() const override;
    [[noreturn]] void RaiseError(const QString &message) override;
    void *GetOldRecBuf() override;
    void *GetNewRecBuf() override;
    bool ParamExists(const QString &name) override;
    // Whether the dataset's field for the descriptor is a BLOB field written in this edit.
    bool IsBlobFieldModified(const TFieldDesc &desc) override;
    TLockMode LockMode() override;
    QString GetBaseSQL() override;
    QString GetFinalSQL() override;
    QString GetFilterSQL() override;

private:
    TCustomDADataSet &FDataSet;
};

class TDADataSetService : public TDataSetService, public IDADataSetService
{
public:
    explicit TDADataSetService(TCustomDADataSet *dataSet);
    ~TDADataSetService() override;

    TCustomDADataSet &DataSet() const { return FDataSet; }
    // The dataset's field that shows the descriptor; none when no field does.
    TField *FieldOf(const TFieldDesc *desc) const override;
    TDADataSetUpdater *Updater() const override;
    // Made by CreateSQLGenerator on first use.
    TDASQLGenerator &SQLGenerator() override;
    // The generator of the provider's dialect around a TDASQLGeneratorService, handed to
    // SetSQLGenerator.
    virtual void CreateSQLGenerator();
    // The generator replaces the previous one, bound to the dataset's record set and with the
    // dataset's DMLRefresh.
    void SetSQLGenerator(std::unique_ptr<TDASQLGenerator> generator);

    void CreateDefaultUpdater() override;
    // The updater takes the dataset's CheckMode.
    void ReplaceUpdater(std::unique_ptr<TDataSetUpdater> updater) override;
    // The key sequence (code 85) is the generator's; other codes go to the base.
    void SetProp(int prop, const Variant &value) override;
    void GetProp(int prop, Variant &value) override;

    // After the statement opened: the updating table, the field origins, auto-incremented
    // fields, hidden fields and the field the key sequence fills.
    void InitFieldsAfterOpen() override;
    // The record set's identity field and the field the key sequence fills; none without a
    // record set.
    TFieldDesc *GetIdentityField() const;
    TFieldDesc *GetKeySequenceField() const;
    // The field the key sequence fills takes the value as its new value.
    void SetKeySequenceValue(const Variant &value);
    // Not read-only, not unidirectional, and written somewhere: locally, by the update-record
    // handler of cached updates, or by an update object.
    bool CanModify() const override;
    // The number of records the server holds for the statement; 0 when unknown.
    int GetRecCount() override { return 0; }
    // A background execution of the provider's; none in the base.
    bool GetExecuting() const override { return false; }
    void BreakExec() override {}
    // The parameters of a detail whose master is not active; nothing in the base.
    void SetDetailParams(TDAParams &) override {}
    // The dataset closed; nothing in the base.
    void AfterDataSetClose() override {}
    // Whether a prepare sends the parameters' values along with their descriptions; not in
    // the base.
    bool NeedParamValuesOnPrepare() const override { return false; }
    // The columns of the table's first unique index (the named one, when a name is given),
    // ";"-separated, read through a metadata component; a table name without schema is looked
    // up in GetCurrentSchema.
    QString GetKeyFieldsFromIndex(const QString &tableName, const QString &indexName) override;
    // Opens a metadata component of the kind on the dataset's connection for the table (in
    // GetCurrentSchema when its name has no schema), with further restrictions, and hands it to
    // read; the connection is held meanwhile.
    void ReadTableMetaData(const QString &kind, const QString &tableName,
                           const QStringList &restrictions,
                           const std::function<void(TDAMetaData &)> &read);
    // The schema of unqualified table names; empty in the base.
    virtual QString GetCurrentSchema() const { return {}; }
    // Shows the next result set of the statement; false when there is none. The base raises
    // "Operation is not supported by the database".
    virtual bool OpenNext();
    // A provider column also names its base table in the rowset XML document.
    void WriteFieldXmlAttributes(TField *field, const TFieldDesc *desc, TXmlWriterState &writer,
                                 const QString &xmlName) override;
    // Read-only unless the field shows a column of the updating table.
    void SetFieldsReadOnly();
    void UpdatingTableChanged() override;

protected:
    virtual void InitUpdatingTable();
    // The key sequence's field, looked up when there is a sequence, is not required.
    void InitKeySequenceField();
    virtual void SetFieldOrigin(TField &field, const TDlFieldDesc &desc);
    void FillDefaultExpressions();
    // Fields of the provider's own that a dataset with default fields shows neither nor writes;
    // none in the base.
    virtual std::vector<TField *> GetHiddenFields() { return {}; }
    // Whether at least one data field can be written after opening.
    bool AnyFieldModifiable() const { return FAnyFieldModifiable; }

private:
    class TGeneratorRecordSet;

    TCustomDADataSet &FDataSet;
    std::unique_ptr<TGeneratorRecordSet> FGeneratorRecordSet;
    std::unique_ptr<TDASQLGenerator> FSQLGenerator;
    bool FAnyFieldModifiable = false;
};

// The dataset's service as the class that makes every SQL dataset's service; none before the
// dataset made one.
TDADataSetService *ServiceOf(const TCustomDADataSet &dataSet);

} // namespace tolvane
