/*
 * Supplies the data-access layer with the ODBC and DB2 versions of its dataset support: SQL text
 * generation, key and record-count lookup, stepping through result sets, and key values for
 * inserted rows. A dataset service creates the generator and the updater, the updater runs the
 * helper queries, and the DB2 classes override only the points where that server differs. The DB2
 * updater reads the sequence mode from its service, which decides whether a key value is fetched
 * when an append begins or just before it is posted. Server listing and the field type map stand
 * apart from that path.
 */
#include "data/access/providers/UODBCServices.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAMetaData.h"
#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UODBCCall.h"
#include "data/access/providers/UODBCClasses.h"
#include "data/access/providers/UODBCParser.h"
#include "data/access/providers/UODBCRecordSet.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/USqlClauses.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

// --- SQL generators ---------------------------------------------------------------------------

void TCustomODBCSQLGenerator::GenerateInsertSQL(TDAParamsInfo &paramsInfo, int index,
                                                bool modifiedFieldsOnly)
{
    TDASQLGenerator::GenerateInsertSQL(paramsInfo, index, modifiedFieldsOnly);
    // "INSERT INTO T () VALUES ()" is no statement: write every field instead.
    if (FFld.isEmpty() && modifiedFieldsOnly) {
        // Empties the parts left by the first pass, so that the second pass, which takes the
        // unmodified fields too, starts from a blank statement.
        Clear();
        TDASQLGenerator::GenerateInsertSQL(paramsInfo, index, false);
    }
}

// Builds an UPDATE that sets just the first data field, since running it makes the server lock the
// matching row. With fewer than two data fields no lock statement is produced. Lock modes other
// than pessimistic and optimistic raise an assertion.
void TCustomODBCSQLGenerator::GenerateLockSQL(TDAParamsInfo &paramsInfo, int index)
{
    if (FDataFields.size() < 2)
        return;
    const TLockMode lockMode = FService->LockMode();
    if (lockMode != lmPessimistic && lockMode != lmOptimistic)
        throw EAssertionFailed(QStringLiteral("Invalid lock mode"));
    const TFieldDesc &first = *FDataFields.front();
    FHeader = QStringLiteral("UPDATE ") + NormalizedTableName(FTable->TableName())
              + QStringLiteral("\rSET\r  ");
    FFld = ColumnName(first, false) + QStringLiteral(" = ");
    AddParam(paramsInfo, FFld, lockMode == lmOptimistic, index, stLock, first);
    FMiddle = QStringLiteral("\rWHERE\r  ");
    // The condition compares the data fields (the key fields at design time), not the keys.
    const std::vector<TFieldDesc *> keys = std::exchange(FKeyFields, {});
    // Both lists are copied before either is changed for good: GenerateConditions reads the
    // members, so they are swapped around the call and put back on leaving, even if it throws.
    // Otherwise later statements from this generator would find no key fields.
    const std::vector<TFieldDesc *> data = FDataFields;
    if (DesignMode)
        FDataFields = keys;
    TScopeExit restore([&] {
        FKeyFields = keys;
        FDataFields = data;
    });
    GenerateConditions(paramsInfo, FCond, index, stLock);
}

QString TCustomDB2SQLGenerator::GenerateSelectValues(const QString &expression)
{
    // VALUES yields a row without naming a table: the expression A + 1 becomes VALUES (A + 1).
    return QStringLiteral("VALUES (") + expression + QLatin1Char(')');
}

// --- dataset services and updaters ------------------------------------------------------------

void TCustomODBCDataSetService::CreateSQLGenerator()
{
    SetSQLGenerator(std::make_unique<TCustomODBCSQLGenerator>(
        std::make_unique<TDASQLGeneratorService>(DataSet())));
}

void TCustomODBCDataSetService::CreateDefaultUpdater()
{
    ReplaceUpdater(std::make_unique<TCustomODBCDataSetUpdater>(this));
}

bool TCustomODBCDataSetService::CanModify() const
{
    // Besides the base rule, one modifiable field is enough, as long as the dataset is not
    // read-only.
    return TDADataSetService::CanModify() || (!DataSet().ReadOnly() && AnyFieldModifiable());
}

int TCustomODBCDataSetService::GetRecCount()
{
    // The order has no effect on a count, and many servers refuse ORDER BY inside a derived table,
    // so the clause is replaced before the query is wrapped as table t. The dataset's parameters
    // go along because the wrapped text still holds their markers. A query without a row leaves
    // the count at 0.
    const QString sql = SetSqlOrderBy(DataSet().GetFinalSQL(), QString(), &CreateODBCParser);
    int count = 0;
    Updater()->RunCustomQuery(QStringLiteral("Get RecordCount"),
                              QStringLiteral("SELECT count(*) FROM (\r") + sql
                                  + QStringLiteral("\r) t"),
                              &DataSet().Params(), [&count](TCustomDADataSet &query) {
                                  if (query.Active() && !query.Eof())
                                      count = query.Fields()[0]->AsInteger();
                              });
    return count;
}

void TCustomODBCDataSetUpdater::SetUpdateQueryOptions(TStatementType)
{
    // Either record set may not exist yet; then nothing is carried over. Otherwise the update
    // query waits as long as the dataset's own command would, and does without the extended field
    // information.
    TDlRecordSet *own = UpdateQuery().GetIRecordSet();
    TDlRecordSet *dataSets = SQLDataSet().GetIRecordSet();
    if (!own || !dataSets)
        return;
    Variant timeout;
    dataSets->GetProp(prCommandTimeout, timeout);
    own->SetProp(prCommandTimeout, timeout);
    own->SetProp(prExtendedFieldsInfo, Variant(false));
}

QString TCustomODBCDataSetService::GetKeyFieldsFromIndex(const QString &tableName,
                                                         const QString &indexName)
{
    // When keys come from the special columns, the index name plays no part: the driver is asked
    // for the columns that identify a row. Columns A and B give "A;B", and a table without such
    // columns gives an empty string.
    if (!KeysFromSpecialColumns())
        return TDADataSetService::GetKeyFieldsFromIndex(tableName, indexName);
    QStringList columns;
    ReadTableMetaData(QStringLiteral("specialcolumns"), tableName,
                      {QStringLiteral("scope=SESSION"), QStringLiteral("nullable=1")},
                      [&columns](TDAMetaData &metaData) {
                          const TField *column =
                              metaData.FieldByName(QStringLiteral("COLUMN_NAME"));
                          for (metaData.First(); !metaData.Eof(); metaData.Next())
                              columns << column->AsString();
                      });
    return columns.join(QLatin1Char(';'));
}

// Returns true with the next result open, or false with the dataset closed when none is left. On
// an inactive dataset it simply opens the first result, so a caller can loop on it from the start.
// The record set must be a TODBCRecordSet, because the cast is not checked.
bool TCustomODBCDataSetService::OpenNext()
{
    TCustomDADataSet &dataSet = DataSet();
    if (!dataSet.Active()) {
        dataSet.Open();
        return true;
    }
    TDlRecordSet &recordSet = *dataSet.GetIRecordSet();
    // The dataset closes around the next result: its statement stays open under the flag, and
    // the monitor sees no statement of it.
    recordSet.SetProp(prReopenInProgress, Variant(true));
    dataSet.SetMonitorLock(true);
    // Runs after the final Open as well, so both Close and Open see the reopen flag, and an
    // exception in between cannot leave the flag or the monitor lock set.
    TScopeExit clear([&recordSet, &dataSet] {
        dataSet.SetMonitorLock(false);
        recordSet.SetProp(prReopenInProgress, Variant(false));
    });
    dataSet.Close();
    if (!static_cast<TODBCRecordSet &>(recordSet).OpenNext())
        return false;
    // The next result may have other columns, so the old field definitions are marked stale and
    // Open describes them again.
    dataSet.FieldDefs().SetUpdated(false);
    dataSet.Open();
    return true;
}

void TCustomDB2DataSetService::CreateSQLGenerator()
{
    SetSQLGenerator(std::make_unique<TCustomDB2SQLGenerator>(
        std::make_unique<TDASQLGeneratorService>(DataSet())));
}

void TCustomDB2DataSetService::CreateDefaultUpdater()
{
    ReplaceUpdater(std::make_unique<TCustomDB2DataSetUpdater>(this));
}

void TCustomDB2DataSetService::SetProp(int prop, const Variant &value)
{
    if (prop == prSequenceMode)
        FSequenceMode = TDB2SequenceMode(value.AsInteger());
    else
        TCustomODBCDataSetService::SetProp(prop, value);
}

void TCustomDB2DataSetService::GetProp(int prop, Variant &value)
{
    if (prop == prSequenceMode)
        value = Variant(int(FSequenceMode));
    else
        TCustomODBCDataSetService::GetProp(prop, value);
}

// Gives the cached schema in double quotes, which keeps its letter case: Sales becomes "Sales".
// Without a connection, or with one of another provider, the result is empty.
QString TCustomDB2DataSetService::GetCurrentSchema() const
{
    TCustomDAConnection *connection = DataSet().Connection();
    auto *provider =
        connection ? dynamic_cast<TODBCConnection *>(connection->GetIConnection()) : nullptr;
    return provider ? QLatin1Char('"') + provider->GetCachedSchema() + QLatin1Char('"')
                    : QString();
}

// The service is dereferenced here, so it must not be null.
TCustomDB2DataSetUpdater::TCustomDB2DataSetUpdater(TCustomDB2DataSetService *service)
    : TCustomODBCDataSetUpdater(service), FDB2Service(*service)
{
}

// In this mode the sequence is read as soon as an append begins, which needs the server before
// anything is posted.
bool TCustomDB2DataSetUpdater::NeedConnectionForInsert() const
{
    return FDB2Service.SequenceMode() == smInsert;
}

// True only in the given mode and with a key field for the sequence to fill; the two append steps
// ask for different modes, so at most one of them fetches a number.
bool TCustomDB2DataSetUpdater::SequenceFills(TDB2SequenceMode mode) const
{
    return FDB2Service.SequenceMode() == mode && FDB2Service.GetKeySequenceField();
}

void TCustomDB2DataSetUpdater::PrepareAppend()
{
    if (SequenceFills(smInsert))
        FetchSequenceValue();
}

bool TCustomDB2DataSetUpdater::PerformAppend()
{
    // Must come before the base call, so that the INSERT already carries the key value.
    if (SequenceFills(smPost))
        FetchSequenceValue();
    return TCustomODBCDataSetUpdater::PerformAppend();
}

// Each call uses up a number of the sequence, even if the append is later cancelled, so gaps in
// the keys are normal.
void TCustomDB2DataSetUpdater::FetchSequenceValue()
{
    const QString sequence = FDB2Service.SQLGenerator().KeySequence;
    FDB2Service.SetKeySequenceValue(
        GetSQLValue(QStringLiteral("Get sequence value"),
                    QStringLiteral("VALUES (NEXT VALUE FOR ") + sequence + QLatin1Char(')')));
}

bool TCustomDB2DataSetUpdater::GetIdentityFieldValue(Variant &value)
{
    // IDENTITY_VAL_LOCAL answers for the current session, so this has to run on the connection
    // that did the insert. It gives null if no identity value was assigned there, and that null is
    // passed on.
    const Variant identity = GetSQLValue(QStringLiteral("Get identity value"),
                                         QStringLiteral("VALUES (IDENTITY_VAL_LOCAL())"));
    // DB2 answers a DECIMAL(31,0), which an integer field does not take as it is: the value is
    // the whole number it stands for.
    value = identity.IsNull() ? identity : Variant(identity.AsInt64());
    return true;
}

// --- server enumerators -----------------------------------------------------------------------

std::unique_ptr<TCustomDADataSet> TCustomODBCDumpProcessor::CreateQuery()
{
    std::unique_ptr<TCustomDADataSet> query = TDADumpProcessor::CreateQuery();
    query->SetReadOnly(true);
    query->SetUniDirectional(true);
    return query;
}

TODBCServerEnumerator::TODBCServerEnumerator() = default;

TODBCServerEnumerator::~TODBCServerEnumerator() = default;

void TODBCServerEnumerator::GetServerList(QStringList &list)
{
    list.clear();
    // Obtained on the first call and kept for later ones.
    if (!FEnvironment)
        FEnvironment = GetODBCEnvironment();
    FEnvironment->AllocEnvironment();
    TODBCCliAPI &cli = FEnvironment->GetCliAPI();
    constexpr SQLSMALLINT NameLength = 256;
    // One character more than the length given to the driver manager, which counts characters
    // here, not bytes; the last element stays zero.
    SQLWCHAR name[NameLength + 1] = {};
    SQLWCHAR description[NameLength + 1] = {};
    SQLSMALLINT nameLength = 0;
    SQLSMALLINT descriptionLength = 0;
    // Starting with SQL_FETCH_FIRST restarts the enumeration, which the environment handle would
    // otherwise continue from where an earlier call stopped.
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc =
            cli.SQLDataSourcesW(FEnvironment->GetEnvHandle(), direction, name, NameLength,
                                &nameLength, description, NameLength, &descriptionLength);
        // The normal end of the list, tested before the error check so that it is not raised as a
        // failure.
        if (rc == SQL_NO_DATA)
            break;
        if (IsCliError(rc))
            throw cli.CreateError(SQL_HANDLE_ENV, FEnvironment->GetEnvHandle(), rc);
        list.append(CliText(name, NameLength));
        direction = SQL_FETCH_NEXT;
    }
}

void TDB2ServerEnumerator::GetServerList(QStringList &list)
{
    // No names are offered for DB2; clearing keeps the caller from showing entries of an earlier
    // list.
    list.clear();
}

// --- field type map ---------------------------------------------------------------------------

quint16 TCustomODBCFieldTypeMap::GetDataType(int fieldType, quint16 subType) const
{
    // The two fixed-length character types get data types of their own here, so they stay distinct
    // from each other; the base map settles the rest.
    switch (fieldType) {
    case ftFixedChar:
        return 5;
    case ftFixedWideChar:
        return 6;
    default:
        return TDAFieldTypeMap::GetDataType(fieldType, subType);
    }
}

const TCustomODBCFieldTypeMap &TCustomODBCFieldTypeMap::Instance()
{
    // Created on first use and shared from then on; the language makes that first creation
    // thread-safe.
    static const TCustomODBCFieldTypeMap map;
    return map;
}

} // namespace tolvane
