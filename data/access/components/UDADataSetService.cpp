/*
 * Gives an SQL dataset its generator and its updater, and settles the state of its fields once a
 * statement is open. The generator sees the dataset through two adapters, one over the provider's
 * record set and one over the buffers, texts and parameters, and is built on first use. After an
 * open, InitFieldsAfterOpen works through writability, defaults, origins, hidden fields and the
 * key sequence's field in that order, reading the descriptors of the bound record set. Metadata
 * lookups open a component of their own and hold the dataset's connection until it is closed.
 */
#include "data/access/components/UDADataSetService.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSetUpdater.h"
#include "data/access/components/UDAMetaData.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UDlXml.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <utility>

namespace tolvane {

// The dataset's own service when no provider gives one. It is made here, where the service is
// known, since the dataset's units know it only through IDADataSetService.
TMemDataSet::TDataSetServiceClass TCustomDADataSet::GetDataSetServiceClass() const
{
    // The lambda captures nothing, so it does not depend on the dataset that returned it. The cast
    // is unchecked: the lambda may only be called with a TCustomDADataSet.
    return [](TMemDataSet *dataSet) -> std::unique_ptr<TDataSetService> {
        return std::make_unique<TDADataSetService>(static_cast<TCustomDADataSet *>(dataSet));
    };
}

// The cast is unchecked and relies on the dataset's service deriving from TDADataSetService. A
// null service stays null, so a caller that may come early has to test the result.
TDADataSetService *ServiceOf(const TCustomDADataSet &dataSet)
{
    return static_cast<TDADataSetService *>(dataSet.DataSetService());
}

// The generator's view of the dataset's provider record set, taken anew at every question:
// the dataset binds another record set when its connection changes.
class TDADataSetService::TGeneratorRecordSet : public ISQLGeneratorRecordSet
{
public:
    explicit TGeneratorRecordSet(TCustomDADataSet &dataSet) : FDataSet(dataSet) {}

    TData &Data() override { return RecordSet(); }
    const TSQLInfo &SQLInfo() override { return RecordSet().GetCommand()->GetSQLInfo(); }
    TSQLParserClass ParserClass() const override
    {
        return RecordSet().GetCommand()->GetParserClass();
    }
    bool QuoteNames() const override { return FDataSet.Options().QuoteNames(); }
    TDlTableInfo *UpdatingTable() override
    {
        // The extended field information is loaded before the question, so the answer is the
        // updating table as it stands after that step.
        RecordSet().InitExtFieldsInfo();
        return RecordSet().GetUpdatingTableInfo();
    }
    int TableCount() const override { return RecordSet().TablesInfo().Count(); }
    void GetKeyAndDataFields(std::vector<TFieldDesc *> &keyFields,
                             std::vector<TFieldDesc *> &dataFields, bool forRefresh) override
    {
        // Both lists are replaced, not appended to, and forRefresh reaches both calls, so the keys
        // and the data columns are chosen for the same purpose.
        keyFields = RecordSet().GetKeyFields(forRefresh);
        dataFields = RecordSet().GetCachedDataFields(forRefresh);
    }
    TFieldDesc *IdentityField() override { return RecordSet().IdentityField(); }
    QString ActualNameQuoted(const TFieldDesc &field, bool quoteNames) override
    {
        // This downcast, like those in FieldTable and IsEncryptedField, holds because the
        // descriptors asked about come from a provider record set. A descriptor of another class
        // must not be passed in.
        return static_cast<const TDlFieldDesc &>(field).GetActualNameQuoted(SQLInfo(),
                                                                            quoteNames);
    }
    TDlTableInfo *FieldTable(const TFieldDesc &field) override
    {
        return static_cast<const TDlFieldDesc &>(field).TableInfo;
    }
    // A read-only dataset writes nothing to its updating table, so it is read again through
    // its own statement, as with full refresh.
    bool FullRefresh() const override
    {
        return RecordSet().FullRefresh() || RecordSet().ReadOnly();
    }
    bool CachedUpdates() const override { return FDataSet.CachedUpdates(); }
    bool ApplyingCache() const override { return RecordSet().InCacheProcessing(); }
    bool IsEncryptedField(const TFieldDesc &field) const override
    {
        return static_cast<const TDlFieldDesc &>(field).Encryptor != nullptr;
    }

private:
    // Dereferenced without a test, so the generator may put its questions only while the dataset
    // has a record set.
    TDlRecordSet &RecordSet() const { return *FDataSet.GetIRecordSet(); }

    TCustomDADataSet &FDataSet;
};

std::unique_ptr<TSQLGeneratorService> TDASQLGeneratorService::Clone() const
{
    // The clone is a second adapter over the same dataset, not a copy of its state. Like the
    // first, it holds a reference and must not outlive the dataset.
    return std::make_unique<TDASQLGeneratorService>(FDataSet);
}

void TDASQLGeneratorService::RaiseError(const QString &message)
{
    DatabaseError(message, FDataSet.Name);
}

void *TDASQLGeneratorService::GetOldRecBuf()
{
    return FDataSet.GetOldRecBuf();
}

void *TDASQLGeneratorService::GetNewRecBuf()
{
    return FDataSet.GetNewRecBuf();
}

bool TDASQLGeneratorService::ParamExists(const QString &name)
{
    return FDataSet.FindParam(name);
}

bool TDASQLGeneratorService::IsBlobFieldModified(const TFieldDesc &desc)
{
    // The descriptor is turned back into the field that shows it. When no field does, the BLOB
    // counts as unmodified.
    const TField *field = FDataSet.Service()->FieldOf(&desc);
    return field && field->IsBlob() && field->Modified;
}

TLockMode TDASQLGeneratorService::LockMode()
{
    return FDataSet.LockMode;
}

QString TDASQLGeneratorService::GetBaseSQL()
{
    return FDataSet.GetBaseSQL();
}

QString TDASQLGeneratorService::GetFinalSQL()
{
    return FDataSet.GetFinalSQL();
}

QString TDASQLGeneratorService::GetFilterSQL()
{
    return FDataSet.FilterSQL();
}

// The record set adapter is made together with the service, because SetSQLGenerator later hands
// out a plain pointer to it.
TDADataSetService::TDADataSetService(TCustomDADataSet *dataSet)
    : TDataSetService(dataSet), FDataSet(*dataSet),
      FGeneratorRecordSet(std::make_unique<TGeneratorRecordSet>(*dataSet))
{
}

// Defaulted here, where TGeneratorRecordSet is a complete type, as the unique_ptr to it requires.
// Members are destroyed in reverse order of declaration, so the generator goes before the adapter
// it points to.
TDADataSetService::~TDADataSetService() = default;

TDASQLGenerator &TDADataSetService::SQLGenerator()
{
    // CreateSQLGenerator is virtual, so a derived service decides which generator is made. An
    // override has to end in SetSQLGenerator, or the dereference below meets a null pointer.
    if (!FSQLGenerator)
        CreateSQLGenerator();
    return *FSQLGenerator;
}

void TDADataSetService::CreateSQLGenerator()
{
    SetSQLGenerator(
        std::make_unique<TDASQLGenerator>(std::make_unique<TDASQLGeneratorService>(FDataSet)));
}

void TDADataSetService::SetSQLGenerator(std::unique_ptr<TDASQLGenerator> generator)
{
    FSQLGenerator = std::move(generator);
    FSQLGenerator->SetRecordSet(FGeneratorRecordSet.get());
    FSQLGenerator->DMLRefresh = FDataSet.DMLRefresh();
    // The record set gets a plain pointer while the service keeps ownership. A replacement
    // therefore has to come through this method, which hands over the new pointer; without a
    // record set there is nobody to tell.
    if (TDlRecordSet *recordSet = FDataSet.GetIRecordSet())
        recordSet->SetSQLGenerator(FSQLGenerator.get());
}

TDADataSetUpdater *TDADataSetService::Updater() const
{
    // Unchecked downcast: whatever is passed to ReplaceUpdater must derive from TDADataSetUpdater.
    return static_cast<TDADataSetUpdater *>(TDataSetService::Updater());
}

void TDADataSetService::CreateDefaultUpdater()
{
    ReplaceUpdater(std::make_unique<TDADataSetUpdater>(this));
}

void TDADataSetService::ReplaceUpdater(std::unique_ptr<TDataSetUpdater> updater)
{
    // The base takes the updater first, so Updater() below already returns the new one. A null
    // updater skips the copy of CheckMode, which is taken once here and does not follow the
    // dataset by itself.
    TDataSetService::ReplaceUpdater(std::move(updater));
    if (TDADataSetUpdater *own = Updater())
        own->CheckMode = FDataSet.CheckMode();
}

void TDADataSetService::SetProp(int prop, const Variant &value)
{
    // The value is stored in the generator alone, so setting or getting the key sequence creates
    // the generator when there is none yet.
    if (prop == prKeySequence)
        SQLGenerator().KeySequence = value.AsString();
    else
        TDataSetService::SetProp(prop, value);
}

void TDADataSetService::GetProp(int prop, Variant &value)
{
    if (prop == prKeySequence)
        value = Variant(SQLGenerator().KeySequence);
    else
        TDataSetService::GetProp(prop, value);
}

// --- after open -------------------------------------------------------------------------------

void TDADataSetService::InitFieldsAfterOpen()
{
    // This pass comes first because it may assign ReadOnly on each data field. After the
    // hidden-field step below, it could make a hidden field writable again.
    InitUpdatingTable();
    for (const auto &field : FDataSet.Fields()) {
        if (field->FieldKind != fkData)
            continue;
        const auto *desc = static_cast<const TDlFieldDesc *>(FDataSet.GetFieldDesc(field.get()));
        if (!desc)
            continue;
        SetFieldOrigin(*field, *desc);
        if (desc->IsAutoIncrement)
            field->AutoGenerateValue = arAutoInc;
    }
    // Applies only to fields the dataset made by default; fields defined by the user keep their
    // own visibility and ReadOnly.
    if (FDataSet.DefaultFields())
        for (TField *field : GetHiddenFields()) {
            field->Visible = false;
            field->ReadOnly = true;
        }
    InitKeySequenceField();
}

void TDADataSetService::InitKeySequenceField()
{
    TDlRecordSet *recordSet = FDataSet.GetIRecordSet();
    if (!recordSet)
        return;
    // A sequence made of spaces counts as none, since it is trimmed before the test. The record
    // set's key field is then cleared rather than left from an earlier detection.
    if (SQLGenerator().KeySequence.trimmed().isEmpty()) {
        recordSet->ClearKeyGeneratorField();
        return;
    }
    recordSet->DetectKeyGeneratorField();
    // The sequence gives the value, so the user need not.
    if (TField *field = FieldOf(recordSet->KeyGeneratorField()))
        field->Required = false;
}

TField *TDADataSetService::FieldOf(const TFieldDesc *desc) const
{
    if (!desc)
        return nullptr;
    // Descriptors are compared by address, not by name, and the first match wins. A descriptor of
    // a record set bound earlier therefore finds no field.
    for (const auto &field : FDataSet.Fields())
        if (FDataSet.GetFieldDesc(field.get()) == desc)
            return field.get();
    return nullptr;
}

void TDADataSetService::SetKeySequenceValue(const Variant &value)
{
    // Without a key sequence field, or when no field shows it, the value is dropped without an
    // error.
    TField *field = FieldOf(GetKeySequenceField());
    if (!field)
        return;
    // The sequence fills the key also where the user may not write it.
    const bool readOnly = std::exchange(field->ReadOnly, false);
    // Restores the flag also when SetNewValue throws.
    TScopeExit restore([&] { field->ReadOnly = readOnly; });
    field->SetNewValue(value);
}

TFieldDesc *TDADataSetService::GetIdentityField() const
{
    TDlRecordSet *recordSet = FDataSet.GetIRecordSet();
    return recordSet ? recordSet->IdentityField() : nullptr;
}

TFieldDesc *TDADataSetService::GetKeySequenceField() const
{
    TDlRecordSet *recordSet = FDataSet.GetIRecordSet();
    return recordSet ? recordSet->KeyGeneratorField() : nullptr;
}

void TDADataSetService::InitUpdatingTable()
{
    SetFieldsReadOnly();
    // Rebuilt from false after the read-only pass, so the answer reflects the flags just set and
    // not those of the statement opened before.
    FAnyFieldModifiable = false;
    for (const auto &field : FDataSet.Fields())
        if (field->FieldKind == fkData && !field->ReadOnly)
            FAnyFieldModifiable = true;
    if (FDataSet.Options().DefaultValues())
        FillDefaultExpressions();
}

void TDADataSetService::SetFieldsReadOnly()
{
    TDlRecordSet *recordSet = FDataSet.GetIRecordSet();
    // Leaves early with the flags untouched: a read-only dataset, a switched-off option or a
    // missing record set keeps whatever ReadOnly the fields had.
    if (FDataSet.ReadOnly() || !FDataSet.Options().SetFieldsReadOnly() || !recordSet)
        return;
    const TFieldDescArray updatable = recordSet->GetCachedDataFields(false);
    // The descriptors are all opened for writing, so from here on the restriction lies in the
    // flags of the fields.
    for (const auto &desc : recordSet->Fields())
        desc->ReadOnly = false;
    for (const auto &field : FDataSet.Fields()) {
        if (field->FieldKind != fkData)
            continue;
        TFieldDesc *desc = FDataSet.GetFieldDesc(field.get());
        // A nested field follows its outermost column: one that shows an attribute inside an
        // object column is writable only when that object column is in the updatable list.
        while (desc && desc->ParentField)
            desc = desc->ParentField;
        // The flag is assigned in both directions, so a value set on the field earlier is
        // overwritten. A field without a descriptor becomes read-only.
        field->ReadOnly =
            !desc || std::find(updatable.begin(), updatable.end(), desc) == updatable.end();
    }
}

void TDADataSetService::UpdatingTableChanged()
{
    // InitUpdatingTable is virtual, so this explicit call keeps the read-only pass even if an
    // override leaves it out. In the base the pass simply runs twice.
    SetFieldsReadOnly();
    InitUpdatingTable();
}

void TDADataSetService::SetFieldOrigin(TField &field, const TDlFieldDesc &desc)
{
    const int origins = FDataSet.Options().FieldOrigins();
    if (origins == foNone)
        return;
    // The bare column name is the fallback. For column ID of table Emp with alias e,
    // foTableAndField gives the normalized table name and ".ID", foTableAliasAndField gives
    // "e.ID", and a column without a table or alias keeps "ID".
    field.Origin = desc.ActualName;
    const TDlTableInfo *table = desc.TableInfo;
    if (!table)
        return;
    if (origins == foTableAndField && !table->TableName().isEmpty()) {
        const TSQLInfo &info = FDataSet.ProviderCommand()->GetSQLInfo();
        field.Origin = info.NormalizeName(table->TableName()) + u'.' + desc.ActualName;
    } else if (origins == foTableAliasAndField && !table->TableAlias().isEmpty()) {
        field.Origin = table->TableAlias() + u'.' + desc.ActualName;
    }
}

void TDADataSetService::FillDefaultExpressions()
{
    // The server's defaults come with the record set's extended field information.
    if (TDlRecordSet *recordSet = FDataSet.GetIRecordSet())
        recordSet->InitExtFieldsInfo();
    for (const auto &field : FDataSet.Fields()) {
        if (field->FieldKind != fkData)
            continue;
        if (const auto *desc =
                static_cast<const TDlFieldDesc *>(FDataSet.GetFieldDesc(field.get())))
            field->DefaultExpression = desc->DefaultExpr;
    }
}

void TDADataSetService::WriteFieldXmlAttributes(TField *field, const TFieldDesc *desc,
                                                TXmlWriterState &writer, const QString &xmlName)
{
    TDataSetService::WriteFieldXmlAttributes(field, desc, writer, xmlName);
    // A dynamic cast, since the descriptor may be of another class or null; in both cases no base
    // table is written.
    const auto *provider = dynamic_cast<const TDlFieldDesc *>(desc);
    if (provider && provider->TableInfo && !provider->TableInfo->TableName().isEmpty())
        WriteXmlAttributeString(writer, QStringLiteral("rs"), QStringLiteral("basetable"),
                                provider->TableInfo->TableName());
}

// --- answers ----------------------------------------------------------------------------------

bool TDADataSetService::CanModify() const
{
    if (FDataSet.ReadOnly() || FDataSet.UniDirectional())
        return false;
    return FDataSet.LocalUpdate() || (FDataSet.CachedUpdates() && FDataSet.OnUpdateRecord)
           || FDataSet.UpdateObject();
}

void TDADataSetService::ReadTableMetaData(const QString &kind, const QString &tableName,
                                          const QStringList &restrictions,
                                          const std::function<void(TDAMetaData &)> &read)
{
    FDataSet.AcquireConnection(true);
    // Declared before the metadata component, so the component is destroyed first and the
    // connection is released after it, also when opening or reading throws.
    TScopeExit release([this] { FDataSet.ReleaseConnection(); });
    TCustomDAConnection &connection = *FDataSet.Connection();
    const auto parts = connection.GetIConnection()->GetSQLInfo().SplitObjectName(tableName);
    // The parts are used as name, schema and catalog in that order. For "db.dbo.Emp" that makes
    // parts[0] Emp, parts[1] dbo and parts[2] db, and only a missing schema is replaced.
    const QString schema = parts[1].isEmpty() ? GetCurrentSchema() : parts[1];
    const std::unique_ptr<TDAMetaData> metaData = connection.CreateMetaData();
    metaData->SetTransaction(FDataSet.ResolveTransaction());
    metaData->SetMetaDataKind(kind);
    TStringList &all = metaData->Restrictions();
    all.Add(QStringLiteral("table_catalog=") + parts[2]);
    all.Add(QStringLiteral("table_schema=") + schema);
    all.Add(QStringLiteral("table_name=") + parts[0]);
    for (const QString &restriction : restrictions)
        all.Add(restriction);
    metaData->Open();
    // The callback gets the component open and must copy what it needs: the component is closed
    // right after and destroyed on return.
    read(*metaData);
    metaData->Close();
    metaData->SetTransaction(nullptr);
}

QString TDADataSetService::GetKeyFieldsFromIndex(const QString &tableName,
                                                 const QString &indexName)
{
    QStringList columns;
    ReadTableMetaData(
        QStringLiteral("indexcolumns"), tableName,
        {QStringLiteral("index_name=") + indexName, QStringLiteral("unique=1")},
        [&columns](TDAMetaData &metaData) {
            const TField *column = metaData.FieldByName(QStringLiteral("COLUMN_NAME"));
            const TField *index = metaData.FieldByName(QStringLiteral("INDEX_NAME"));
            const TField *indexSchema = metaData.FieldByName(QStringLiteral("INDEX_SCHEMA"));
            // Only the first index counts: the rows of the next one end the list.
            QString firstIndex, firstSchema;
            // Rows (PK_A, ID), (PK_A, LINE), (UQ_B, CODE) give "ID;LINE": the third row names
            // another index and ends the loop. This relies on the rows of one index coming
            // together. No rows give an empty result.
            for (metaData.First(); !metaData.Eof(); metaData.Next()) {
                if (columns.isEmpty()) {
                    firstIndex = index->AsString();
                    firstSchema = indexSchema->AsString();
                } else if (index->AsString() != firstIndex
                           || indexSchema->AsString() != firstSchema) {
                    break;
                }
                columns << column->AsString();
            }
        });
    return columns.join(QLatin1Char(';'));
}

bool TDADataSetService::OpenNext()
{
    // Throws instead of returning false, so that an unsupported call is not mistaken for the end
    // of the result sets.
    throw Exception(QStringLiteral("Operation is not supported by the database"));
}

} // namespace tolvane
