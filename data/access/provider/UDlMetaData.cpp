/*
 * Answers a metadata question by filling an in-memory store whose columns are fixed per kind, or
 * by collecting the text of one column. GetMetaData resets the previous answer, binds the catalog
 * record set to a connection and dispatches on the lower-cased kind. A getter then lays out the
 * fields, opens the result and, for each row, starts it, fills it and appends it. FTextField
 * selects between the two forms, and the row methods branch on it, so getters are written once for
 * both. Getters address columns by layout number, which FResultFieldNos translates to the store's
 * own number.
 */
#include "data/access/provider/UDlMetaData.h"

#include "data/access/provider/UDataHelper.h"
#include "data/access/provider/UDlRecordSet.h"

#include "platform/UScopeGuard.h"

#include <algorithm>
#include <utility>

namespace tolvane {

namespace {

constexpr quint16 IntegerType = dtInt32;
constexpr quint16 MemoType = dtMemo;

} // namespace

TDlMetaData::TDlMetaData() = default;

TDlMetaData::~TDlMetaData()
{
    // The helpers were built on the two stores, so they go while both still exist.
    FMemDataHelper.reset();
    FRecordSetHelper.reset();
}

// Runs from Make once the object is complete: CreateRecordSet is virtual, and a call from the base
// constructor would not reach the provider's override. Nothing else here works before it, as the
// other methods use the stores and helpers without checking them.
void TDlMetaData::Setup()
{
    FMemData = std::make_unique<TMemData>();
    // The result's fields come from AddField before each open.
    FMemData->AutoInitFields = false;
    FRecordSet = CreateRecordSet();
    // Catalog columns are copied into a fixed layout, so this record set's own mapping rules are
    // switched off.
    FRecordSet->DataTypeMap().Enabled = false;
    FRecordSet->SetProp(prFetchAll, Variant(true));
    FRecordSet->SetProp(prFlatBuffers, Variant(false));
    FMemDataHelper = std::make_unique<TDataHelper>(*FMemData);
    FRecordSetHelper = std::make_unique<TDataHelper>(*FRecordSet);
}

// Ends both an unknown kind and the getters a provider has not overridden. Being noreturn, it lets
// functions that return a reference end with this call.
[[noreturn]] void TDlMetaData::Unsupported()
{
    throw Exception(QStringLiteral("Unsupported metadata kind"));
}

// The first line whose name matches in any case wins, and the split is at the first equals sign: "
// table_name = a=b " asked for TABLE_NAME gives "a=b". A restriction given with a blank value
// looks the same to isEmpty as one not given.
QString TDlMetaData::RestrictionValue(const QStringList &restrictions, const QString &name)
{
    for (const QString &line : restrictions) {
        const qsizetype equals = line.indexOf(u'=');
        // An index of 0 is a line without a name and -1 a line without an equals sign; both are
        // passed over.
        if (equals > 0 && line.left(equals).trimmed().compare(name, Qt::CaseInsensitive) == 0)
            return line.mid(equals + 1).trimmed();
    }
    return QString();
}

// --- Layouts -------------------------------------------------------------------------------

void TDlMetaData::ClearFields()
{
    // The record buffer belongs to the layout being dropped, so it goes before the store is closed
    // and its fields are cleared.
    FMemDataHelper->FreeBuffer();
    FMemData->Close();
    FMemData->Fields().Clear();
    FResultFieldNos.clear();
}

// Every call adds exactly one entry to FResultFieldNos, held or not, so entry n - 1 describes
// layout field n. For a listing of TABLE_NAME over the Tables layout the entries become 0, 0, 1,
// 0: layout field 3 is the store's field 1.
void TDlMetaData::AddField(const QString &name, quint16 dataType, int length)
{
    if (!FTextField.isEmpty() && name.compare(FTextField, Qt::CaseInsensitive) != 0) {
        // Zero marks a field that the listing leaves out; real numbers start at 1, so the two
        // cannot be confused.
        FResultFieldNos.push_back(0);
        return;
    }
    std::unique_ptr<TFieldDesc> field(FMemData->CreateFieldDesc());
    field->Name = name;
    field->ActualName = name;
    field->SetDataType(dataType);
    if (length > 0)
        field->Length = quint16(length);
    field->Size = FMemData->GetBufferSize(dataType, length);
    // The count is taken before the field is added, hence the 1: the first field held gets number
    // 1.
    field->FieldNo = quint16(FMemData->Fields().Count() + 1);
    field->ActualFieldNo = field->FieldNo;
    FResultFieldNos.push_back(field->FieldNo);
    FMemData->Fields().Add(std::move(field));
}

void TDlMetaData::OpenResult()
{
    FMemData->Open();
    FMemDataHelper->AllocBuffer();
}

void TDlMetaData::OpenRecordSet()
{
    // The buffer of the preceding query goes first, since the next statement may describe other
    // fields; the new one is made only when the open has described them.
    FRecordSetHelper->FreeBuffer();
    FRecordSet->Open();
    FRecordSetHelper->AllocBuffer();
}

void TDlMetaData::NewResultRecord()
{
    if (FTextField.isEmpty())
        FMemDataHelper->NewRecord();
    else
        FRowText.clear();
}

// A listing gets one text per row, also for a row whose text stayed empty, so its order and length
// follow the rows.
void TDlMetaData::AppendResultRecord()
{
    if (FTextField.isEmpty())
        FMemDataHelper->AppendRecord();
    else
        FTexts << FRowText;
}

// Source numbers are the record set's field numbers, destination numbers those of the layout.
// Pairs are taken by position and stop at the end of the shorter list; a pair whose destination is
// not held is skipped without reading the source.
void TDlMetaData::CopyRecord(const std::vector<int> &sourceFields,
                             const std::vector<int> &destFields)
{
    for (size_t i = 0; i < sourceFields.size() && i < destFields.size(); ++i) {
        if (!IsFieldRead(destFields[i]))
            continue;
        if (FTextField.isEmpty())
            FMemDataHelper->CopyFieldValue(FResultFieldNos[destFields[i] - 1], *FRecordSetHelper,
                                           sourceFields[i]);
        else
            FRowText = FRecordSetHelper->GetFieldText(sourceFields[i]);
    }
}

void TDlMetaData::SetResultValue(int field, const Variant &value)
{
    if (!IsFieldRead(field))
        return;
    // In a listing a null becomes an empty text, so the caller cannot tell the two apart.
    if (FTextField.isEmpty())
        FMemDataHelper->SetFieldValue(FResultFieldNos[field - 1], value);
    else
        FRowText = value.IsNull() ? QString() : value.AsString();
}

// Guards each lookup in FResultFieldNos: numbers below 1 or past the layout answer false, like
// fields marked 0, so the callers can index with field - 1 afterwards.
bool TDlMetaData::IsFieldRead(int field) const
{
    return field >= 1 && size_t(field) <= FResultFieldNos.size() && FResultFieldNos[field - 1] != 0;
}

void TDlMetaData::CreateMetaDataKindsFields()
{
    ClearFields();
    AddField(QStringLiteral("METADATA_NAME"), dtString, 50);
}

void TDlMetaData::CreateRestrictionsFields()
{
    ClearFields();
    AddField(QStringLiteral("METADATA_NAME"), dtString, 50);
    AddField(QStringLiteral("RESTRICTION_NAME"), dtString, 50);
}

// The order of the AddField calls is a contract with the getters, which use these numbers:
// catalog, schema and name are 1 to 3 and TABLE_TYPE is 4. A field inserted in the middle shifts
// all later ones.
void TDlMetaData::CreateTablesFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("TABLE_TYPE"), dtString, 50);
}

// COLUMN_NAME is field 4, POSITION 5 and DATA_TYPE 6; the four integers follow as 7 to 10, and
// DEFAULT_VALUE, a memo without a length, is 11.
void TDlMetaData::CreateColumnsFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "COLUMN_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("POSITION"), IntegerType);
    AddField(QStringLiteral("DATA_TYPE"), dtString, 50);
    for (const char *name : {"DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE", "NULLABLE"})
        AddField(QLatin1String(name), IntegerType);
    AddField(QStringLiteral("DEFAULT_VALUE"), MemoType);
}

void TDlMetaData::CreateProceduresFields()
{
    ClearFields();
    for (const char *name : {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("PROCEDURE_TYPE"), dtString, 50);
}

void TDlMetaData::CreateProcedureParametersFields()
{
    ClearFields();
    for (const char *name :
         {"PROCEDURE_CATALOG", "PROCEDURE_SCHEMA", "PROCEDURE_NAME", "PARAMETER_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("POSITION"), IntegerType);
    AddField(QStringLiteral("DIRECTION"), dtString, 10);
    AddField(QStringLiteral("DATA_TYPE"), dtString, 50);
    for (const char *name : {"DATA_LENGTH", "DATA_PRECISION", "DATA_SCALE"})
        AddField(QLatin1String(name), IntegerType);
}

// Table and index are each named by three parts, fields 1 to 3 and 4 to 6, which leaves UNIQUE as
// 7.
void TDlMetaData::CreateIndexesFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG",
                             "INDEX_SCHEMA", "INDEX_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("UNIQUE"), IntegerType);
}

void TDlMetaData::CreateIndexColumnsFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "INDEX_CATALOG",
                             "INDEX_SCHEMA", "INDEX_NAME", "COLUMN_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("COLUMN_POSITION"), IntegerType);
    AddField(QStringLiteral("SORT_ORDER"), dtString, 4);
}

void TDlMetaData::CreateConstraintsFields()
{
    ClearFields();
    for (const char *name : {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME",
                             "CONSTRAINT_TYPE", "INDEX_CATALOG", "INDEX_SCHEMA", "INDEX_NAME"})
        AddField(QLatin1String(name), dtString, 100);
}

void TDlMetaData::CreateConstraintColumnsFields()
{
    ClearFields();
    for (const char *name :
         {"TABLE_CATALOG", "TABLE_SCHEMA", "TABLE_NAME", "CONSTRAINT_NAME", "COLUMN_NAME"})
        AddField(QLatin1String(name), dtString, 100);
    AddField(QStringLiteral("COLUMN_POSITION"), IntegerType);
}

void TDlMetaData::CreateDatabasesFields()
{
    ClearFields();
    AddField(QStringLiteral("DATABASE_NAME"), dtString, 100);
}

// --- Kinds and restrictions ----------------------------------------------------------------

void TDlMetaData::GetMetaDataKindsList(QStringList &list) const
{
    list << QStringLiteral("MetaDataKinds") << QStringLiteral("Restrictions")
         << QStringLiteral("Tables") << QStringLiteral("Columns") << QStringLiteral("Procedures")
         << QStringLiteral("ProcedureParameters") << QStringLiteral("Indexes")
         << QStringLiteral("IndexColumns") << QStringLiteral("Constraints")
         << QStringLiteral("ConstraintColumns");
    // Sorts the whole list, including entries the caller had already put in it.
    list.sort(Qt::CaseInsensitive);
}

// Compares exactly with lower-case names, so callers must lower the kind first. Names are appended
// to what the list holds; a kind without restrictions, or an unknown one, adds nothing.
void TDlMetaData::GetRestrictionsList(QStringList &list, const QString &kind) const
{
    static const QStringList tables = {QStringLiteral("TABLE_CATALOG"),
                                       QStringLiteral("TABLE_SCHEMA"),
                                       QStringLiteral("TABLE_NAME")};
    static const QStringList procedures = {QStringLiteral("PROCEDURE_CATALOG"),
                                           QStringLiteral("PROCEDURE_SCHEMA"),
                                           QStringLiteral("PROCEDURE_NAME")};
    if (kind == QLatin1String("restrictions"))
        list << QStringLiteral("METADATA_NAME");
    else if (kind == QLatin1String("tables"))
        list << tables << QStringLiteral("TABLE_TYPE");
    else if (kind == QLatin1String("columns"))
        list << tables << QStringLiteral("COLUMN_NAME");
    else if (kind == QLatin1String("procedures"))
        list << procedures << QStringLiteral("PROCEDURE_TYPE");
    else if (kind == QLatin1String("procedureparameters"))
        list << procedures << QStringLiteral("PARAMETER_NAME");
    else if (kind == QLatin1String("indexes") || kind == QLatin1String("indexcolumns"))
        list << tables << QStringLiteral("INDEX_NAME");
    else if (kind == QLatin1String("constraints"))
        list << tables << QStringLiteral("CONSTRAINT_NAME") << QStringLiteral("CONSTRAINT_TYPE");
    else if (kind == QLatin1String("constraintcolumns"))
        list << tables << QStringLiteral("CONSTRAINT_NAME") << QStringLiteral("COLUMN_NAME");
}

void TDlMetaData::GetRestrictionsListFor(QStringList &list, const QString &kind) const
{
    GetRestrictionsList(list, kind.trimmed().toLower());
}

// Answers from the fixed list without a catalog query. In a listing the same loop fills FTexts,
// and the store stays without rows.
TMemData &TDlMetaData::GetMetaDataKinds()
{
    CreateMetaDataKindsFields();
    OpenResult();
    QStringList kinds;
    GetMetaDataKindsList(kinds);
    for (const QString &kind : kinds) {
        NewResultRecord();
        SetResultValue(1, Variant(kind));
        AppendResultRecord();
    }
    FMemData->SetToBegin();
    return *FMemData;
}

// One row per pair of kind and restriction name. "METADATA_NAME=Tables" gives four rows with the
// kind shown as "tables", while without a restriction every listed kind is shown in its listed
// spelling. A kind that has no restriction names gives no rows.
TMemData &TDlMetaData::GetRestrictions(const QStringList &restrictions)
{
    CreateRestrictionsFields();
    OpenResult();
    // METAINFO_NAME picks the kind; METADATA_NAME, the name the kind Restrictions lists, too.
    QString wanted = RestrictionValue(restrictions, QStringLiteral("METAINFO_NAME"));
    if (wanted.isEmpty())
        wanted = RestrictionValue(restrictions, QStringLiteral("METADATA_NAME"));
    wanted = wanted.toLower();
    QStringList kinds;
    if (wanted.isEmpty())
        GetMetaDataKindsList(kinds);
    else
        kinds << wanted;
    for (const QString &kind : kinds) {
        QStringList names;
        GetRestrictionsList(names, kind.toLower());
        for (const QString &name : names) {
            NewResultRecord();
            SetResultValue(1, Variant(kind));
            SetResultValue(2, Variant(name));
            AppendResultRecord();
        }
    }
    FMemData->SetToBegin();
    return *FMemData;
}

// These getters are not pure, so a provider overrides just the kinds it can answer; the rest
// throw.
TMemData &TDlMetaData::GetConstraintColumns(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetDatabases(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetDataTypes(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetUsers(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetRoles(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetUserDefinedTypes(const QStringList &) { Unsupported(); }
TMemData &TDlMetaData::GetPackages(const QStringList &) { Unsupported(); }

// Invalidates the previous answer, since the same store is cleared and refilled. The record set is
// closed before it is given another connection and transaction. The store must not be out with a
// dataset at this point, because ClearFields uses it at once.
TMemData &TDlMetaData::GetMetaData(TDlConnection *connection, TDlTransaction *transaction,
                                   const QString &kind, const QStringList &restrictions)
{
    ClearFields();
    FRecordSetHelper->FreeBuffer();
    FRecordSet->Close();
    FRecordSet->SetConnection(connection);
    FRecordSet->SetTransaction(transaction);
    return InternalGetMetaData(kind.trimmed().toLower(), restrictions);
}

QStringList TDlMetaData::GetMetaDataTexts(TDlConnection *connection, TDlTransaction *transaction,
                                          const QString &kind, const QStringList &restrictions,
                                          const QString &field)
{
    FTextField = field.trimmed();
    FTexts.clear();
    // Runs on exceptions too, so a failed query cannot leave the object in listing mode.
    // FTextField is cleared before anything else is laid out.
    TScopeExit wholeAgain([this] {
        FTextField.clear();
        FRowText.clear();
        // The result's one field goes too: the next question lays out every field again.
        ClearFields();
    });
    // A blank name would mean a whole result to the row methods, so it is refused before any query
    // runs.
    if (FTextField.isEmpty())
        throw Exception(QStringLiteral("Field %1 not found").arg(field));
    GetMetaData(connection, transaction, kind, restrictions);
    // No field was held, so no name of the layout matched. This shows only after the getter has
    // run, as the getter defines the layout.
    if (FMemData->Fields().Count() == 0)
        throw Exception(QStringLiteral("Field %1 not found").arg(FTextField));
    return std::exchange(FTexts, {});
}

// Leaves FMemData null until ReturnResult, so Result and further questions must wait; the helper
// stays bound to the store meanwhile.
std::unique_ptr<TMemData> TDlMetaData::TakeResult()
{
    Q_ASSERT(FMemData);
    return std::move(FMemData);
}

void TDlMetaData::ReturnResult(std::unique_ptr<TMemData> result)
{
    // The result data helper still writes into this store: only the same one may come back.
    Q_ASSERT(!FMemData && result);
    FMemData = std::move(result);
}

// Expects the kind trimmed and in lower case, as GetMetaData passes it. An empty kind answers the
// list of kinds. A provider can override this to add kinds of its own.
TMemData &TDlMetaData::InternalGetMetaData(const QString &kind, const QStringList &restrictions)
{
    if (kind.isEmpty() || kind == QLatin1String("metadatakinds"))
        return GetMetaDataKinds();
    if (kind == QLatin1String("restrictions"))
        return GetRestrictions(restrictions);
    using TGetter = TMemData &(TDlMetaData::*)(const QStringList &);
    // Calls through these member pointers are still virtual, so an entry naming the base getter
    // runs the provider's override.
    static const std::pair<const char *, TGetter> kinds[] = {
        {"tables", &TDlMetaData::GetTables},
        {"columns", &TDlMetaData::GetColumns},
        {"procedures", &TDlMetaData::GetProcedures},
        {"procedureparameters", &TDlMetaData::GetProcedureParameters},
        {"indexes", &TDlMetaData::GetIndexes},
        {"indexcolumns", &TDlMetaData::GetIndexColumns},
        {"constraints", &TDlMetaData::GetConstraints},
        {"constraintcolumns", &TDlMetaData::GetConstraintColumns},
        {"databases", &TDlMetaData::GetDatabases},
        {"datatypes", &TDlMetaData::GetDataTypes},
        {"users", &TDlMetaData::GetUsers},
        {"roles", &TDlMetaData::GetRoles},
        {"userdefinedtypes", &TDlMetaData::GetUserDefinedTypes},
        {"packages", &TDlMetaData::GetPackages},
    };
    for (const auto &[name, getter] : kinds)
        if (kind == QLatin1String(name))
            return (this->*getter)(restrictions);
    Unsupported();
}

} // namespace tolvane
