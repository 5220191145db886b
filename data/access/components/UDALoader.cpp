/*
 * Runs a bulk load as a bracketed sequence: connect, make the provider loader, settle its columns,
 * put the rows, flush and account for the commit, with scope guards finishing and releasing on the
 * way out. Load takes its rows from handlers and LoadFromDataSet walks a dataset, but both work
 * between BeginConnection and EndConnection and feed the same provider loader. The table name and
 * options are kept here and copied to the provider loader when it is made and when they change.
 * Init has to run before columns or options are used, since both are null until then.
 */
#include "data/access/components/UDALoader.h"

#include "data/access/components/UDAConnection.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDATransaction.h"
#include "data/memory/UDataSupport.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldTypeMap.h"
#include "data/memory/UMemDS.h"
#include "platform/UScopeGuard.h"
#include "platform/dataset/UDataSet.h"

#include <cmath>
#include <vector>

namespace tolvane {

// --- TDAColumn ---------------------------------------------------------------------------------

int TDAColumn::GetColumnKind() const
{
    switch (FieldType) {
    case ftDate: case ftTime: case ftDateTime:
        return 1;
    case ftSmallint: case ftInteger: case ftWord: case ftAutoInc:
        return 2;
    case ftLargeint:
        return 3;
    case ftFloat: case ftCurrency: case ftBCD: case ftFMTBcd:
        return 4;
    default:
        return 0;
    }
}

void TDAColumn::SetColumnKind(int kind)
{
    static const TFieldType types[] = {ftString, ftDateTime, ftInteger, ftLargeint, ftFloat};
    // Kinds outside 1 to 4 fall back to ftString. The kind is coarser than the type, so reading
    // and setting it back can change a column: ftSmallint reads as 2, and setting 2 gives
    // ftInteger.
    FieldType = kind >= 1 && kind <= 4 ? types[kind] : ftString;
}

void TDAColumn::Assign(const TDAColumn &source)
{
    Name = source.Name;
    FieldType = source.FieldType;
}

// --- TDAColumns --------------------------------------------------------------------------------

TDAColumn &TDAColumns::Add()
{
    FItems.push_back(FColumnClass());
    if (!InCreation)
        ChangedByUser = true;
    // The column is held by pointer, so this reference survives later calls of Add and ends with
    // Clear.
    return *FItems.back();
}

void TDAColumns::Assign(const TDAColumns &source)
{
    // Clearing first would empty the source too if both were the same object.
    if (&source == this)
        return;
    Clear();
    // Add marks the columns as the user's for each one copied, unless InCreation is set. The three
    // flags of the source are not copied.
    for (const auto &column : source.FItems)
        Add().Assign(*column);
}

// --- TDALoaderOptions --------------------------------------------------------------------------

void TDALoaderOptions::SetQuoteNames(bool value)
{
    if (value == FQuoteNames)
        return;
    FQuoteNames = value;
    // Before the first connect there may be no provider loader; SetLoader then hands over the
    // stored value later.
    if (TDlLoader *loader = FOwner.ProviderLoader())
        loader->SetProp(prQuoteNames, Variant(value));
}

void TDALoaderOptions::SetUseBlankValues(bool value)
{
    if (value == FUseBlankValues)
        return;
    FUseBlankValues = value;
    if (TDlLoader *loader = FOwner.ProviderLoader())
        loader->SetProp(prUseBlankValues, Variant(value));
}

void TDALoaderOptions::Assign(const TDALoaderOptions &source)
{
    SetQuoteNames(source.QuoteNames());
    SetUseBlankValues(source.UseBlankValues());
}

// --- TDALoader ---------------------------------------------------------------------------------

namespace {

std::unique_ptr<TDAColumn> NewDAColumn()
{
    return std::make_unique<TDAColumn>();
}

// The share of the rows done, in whole percent; halves go to the even number.
int Percent(int row, int recordCount)
{
    // Needs a record count above zero, which the caller checks. Working in double keeps row * 100
    // from overflowing an int. In the default rounding mode row 1 of 8 is 12.5 and gives 12, while
    // row 3 of 8 is 37.5 and gives 38.
    return int(std::nearbyint(double(row) * 100.0 / recordCount));
}

} // namespace

TDALoader::TDALoader() = default;

TDALoader::~TDALoader()
{
    // Takes the free notification off the transaction, so that it does not call back into a
    // destroyed loader.
    TDALoader::SetTransaction(nullptr);
    if (FConnection)
        FConnection->UnRegisterClient(this);
}

void TDALoader::SetTransaction(TDATransaction *transaction)
{
    // The move needs the old transaction as well as the new one, so the field is assigned only
    // afterwards.
    TFreeNotifier::MoveFreeNotification(FTransaction, transaction, this,
                                        [this] { SetTransaction(nullptr); });
    FTransaction = transaction;
}

// GetColumnClass and CreateOptions are virtual. Called from this class's own constructor they
// would reach only the versions here, not the overrides of a derived class.
void TDALoader::Init()
{
    FColumns = std::make_unique<TDAColumns>(GetColumnClass());
    FOptions = CreateOptions();
}

TDAColumnClass TDALoader::GetColumnClass() const
{
    return &NewDAColumn;
}

std::unique_ptr<TDALoaderOptions> TDALoader::CreateOptions()
{
    return std::make_unique<TDALoaderOptions>(*this);
}

void TDALoader::SetConnection(TCustomDAConnection *connection)
{
    if (connection == FConnection)
        return;
    if (FConnection)
        FConnection->UnRegisterClient(this);
    FConnection = connection;
    if (FConnection)
        FConnection->RegisterClient(this);
}

void TDALoader::SetTableName(const QString &name)
{
    if (name == FTableName)
        return;
    FTableName = name;
    // The provider loader must have the new name before CreateColumns below reads the table
    // through it.
    if (FILoader)
        FILoader->TableName = name;
    if (!FConnection || !FConnection->Connected() || FColumns->ChangedByUser)
        return;
    // An empty name has no table to read, so the columns are only cleared.
    if (name.isEmpty())
        ClearColumns();
    else
        CreateColumns();
}

// Dereferences the connection, so callers make sure that one is set.
bool TDALoader::Multiple() const
{
    return FConnection->IsMultipleTransactionsSupported();
}

// The loader's own transaction counts only where the connection supports several; otherwise, or
// when none is set, the connection's transaction is used.
TDATransaction *TDALoader::ResolveTransaction() const
{
    if (!FConnection)
        return nullptr;
    TDATransaction *transaction = FConnection->IsMultipleTransactionsSupported()
                                      ? GetTransaction()
                                      : nullptr;
    return transaction ? transaction : FConnection->UsedTransaction();
}

void TDALoader::CheckLoader()
{
    const TDlLoaderClass loaderClass = GetLoaderClass();
    // The class is compared as well as the pointer, because a loader made for another class cannot
    // be kept. The new one starts with the table name and options from SetLoader, but gets its
    // connection only in BeginConnection.
    if (FILoader && FILoaderClass == loaderClass)
        return;
    FILoader.reset();
    FILoaderClass = loaderClass;
    SetLoader(loaderClass());
}

void TDALoader::SetLoader(std::unique_ptr<TDlLoader> loader)
{
    FILoader = std::move(loader);
    FILoader->TableName = FTableName;
    FILoader->SetProp(prQuoteNames, Variant(FOptions->QuoteNames()));
    FILoader->SetProp(prUseBlankValues, Variant(FOptions->UseBlankValues()));
}

void TDALoader::BeginConnection()
{
    if (!FConnection)
        throw Exception(QStringLiteral("Connection is not defined"));
    FConnection->InternalConnect();
    // From here a failure has to undo the connect, since callers set up their EndConnection guard
    // only after this method has returned.
    TScopeFail disconnect([this] { FConnection->InternalDisconnect(); });
    CheckLoader();
    FILoader->SetConnection(FConnection->GetIConnection());
    if (!Multiple())
        return;
    TDATransaction *transaction = ResolveTransaction();
    if (!transaction)
        DatabaseError(QStringLiteral("Transaction not assigned"));
    transaction->AcquireForUse();
    FILoader->SetTransaction(transaction->ProviderTransaction());
}

void TDALoader::EndConnection()
{
    // The transaction is released while the connection is still held, the reverse of the order in
    // BeginConnection.
    if (Multiple())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->ReleaseAfterUse();
    FConnection->InternalDisconnect();
}

// Without support for multiple transactions nothing is accounted here. Both load methods call this
// after Flush, so a failed load does not reach it.
void TDALoader::CommitData()
{
    const bool commit = FConnection->AutoCommit();
    if (Multiple())
        if (TDATransaction *transaction = ResolveTransaction())
            transaction->AccountStatement(commit);
}

// PutRecord sends its non-BLOB values through here, so an override sees them; PutData goes
// straight to the provider loader.
void TDALoader::PutColumnData(int column, int row, const Variant &value)
{
    CheckLoader();
    FILoader->PutColumnData(column, row, value);
}

void TDALoader::CreateColumns()
{
    // Load calls this with the connection already held, so the begin and end calls nest in pairs.
    BeginConnection();
    TScopeExit end([this] { EndConnection(); });
    FILoader->CreateColumnsFromTable();
    ReadColumns();
}

void TDALoader::ReadColumns()
{
    FColumns->ChangedByUser = false;
    // Keeps Add from marking these columns as the user's. The guard resets the flag even when
    // reading a column throws.
    FColumns->InCreation = true;
    FColumns->CreatedFromFields = false;
    TScopeExit created([this] { FColumns->InCreation = false; });
    FColumns->Clear();
    for (const auto &source : FILoader->Columns())
        ReadColumn(FColumns->Add(), *source);
}

void TDALoader::ReadColumn(TDAColumn &column, const TDlLoaderColumn &source)
{
    column.Name = source.Name;
    column.FieldType = TFieldType(GetFieldTypeMapClass().GetFieldType(source.DataType));
}

void TDALoader::WriteColumn(TDAColumn &column, TDlLoaderColumn &target)
{
    target.Name = column.Name;
    target.DataType = GetFieldTypeMapClass().GetDataType(column.FieldType, 0);
}

void TDALoader::ClearColumns()
{
    // With the mark gone, the next change of the table name may read columns again.
    FColumns->ChangedByUser = false;
    FColumns->Clear();
}

void TDALoader::CreateColumnsFromFields(const std::vector<TField *> &fields)
{
    FColumns->ChangedByUser = false;
    FColumns->InCreation = true;
    FColumns->CreatedFromFields = true;
    TScopeExit created([this] { FColumns->InCreation = false; });
    FColumns->Clear();
    // Read-only fields get no column. MapFields counts on this same filter and order when it pairs
    // fields with columns.
    for (TField *field : fields)
        if (!field->ReadOnly)
            CreateColumnFromField(FColumns->Add(), *field);
}

void TDALoader::CreateColumnFromField(TDAColumn &column, const TField &field)
{
    column.Name = field.FieldName;
    column.FieldType = field.DataType();
}

void TDALoader::WriteColumns()
{
    TDlLoaderColumns &targets = FILoader->Columns();
    // Without a need for the table's description, the provider columns are simply rebuilt from
    // Columns in the same order.
    if (!NeedRecreateColumns()) {
        targets.Clear();
        for (int i = 0; i < FColumns->Count(); ++i) {
            auto target = FILoader->CreateColumn();
            WriteColumn(FColumns->GetColumn(i), *target);
            targets.Add(std::move(target));
        }
        return;
    }
    // The table's own description first; the columns then name, type and order them.
    FILoader->CreateColumnsFromTable();
    // Each pass moves or makes the column for position i, pushing unused table columns towards the
    // end. With table columns A, B, C and Columns C, A, the first pass gives C, A, B, the second
    // leaves that order, and the trimming below drops B.
    for (int i = 0; i < FColumns->Count(); ++i) {
        TDAColumn &column = FColumns->GetColumn(i);
        const int found = targets.FindColumn(column.Name);
        std::unique_ptr<TDlLoaderColumn> target;
        if (found < 0) {
            target = FILoader->CreateColumn();
            WriteColumn(column, *target);
        } else {
            target = targets.Extract(found);
            // Columns made from dataset fields carry the source's types, so a matching table
            // column keeps its own description.
            if (!FColumns->CreatedFromFields)
                WriteColumn(column, *target);
        }
        // The cap matters when a name repeats: extracting the same target again can leave fewer
        // than i entries, and the insert position may not pass the end.
        targets.Insert(qMin(qsizetype(i), targets.Count()), std::move(target));
    }
    while (targets.Count() > FColumns->Count())
        targets.Delete(targets.Count() - 1);
}

void TDALoader::Load()
{
    BeginConnection();
    TScopeExit end([this] { EndConnection(); });
    // CreateColumns also leaves the provider loader's columns filled from the table, so that
    // branch needs no WriteColumns.
    if (FColumns->Count() > 0)
        WriteColumns();
    else
        CreateColumns();
    FILoader->Prepare();
    StartWait();
    // Set up only after Prepare has succeeded. Guards run in reverse order, so Finish and StopWait
    // come before EndConnection releases the connection.
    TScopeExit finish([this] {
        FILoader->Finish();
        StopWait();
    });
    // An exception from a handler skips Flush and CommitData but still passes through Finish.
    DoPutData();
    FILoader->Flush();
    CommitData();
}

void TDALoader::DoPutData()
{
    if (OnPutData)
        OnPutData(*this);
    else
        PutData();
}

void TDALoader::PutData()
{
    const int columns = FColumns->Count();
    // The check for no columns also prevents an endless loop, because the end of the data is asked
    // for only inside the column loop.
    if (!OnGetColumnData || columns == 0)
        return;
    // Without blank values a column the handler leaves alone keeps its own value of the row
    // before, never the value of the column before it.
    std::vector<Variant> values(static_cast<size_t>(columns));
    for (int row = 1;; ++row) {
        for (int column = 0; column < columns; ++column) {
            Variant &value = values[size_t(column)];
            if (FOptions->UseBlankValues())
                value = Variant();
            bool isEOF = false;
            OnGetColumnData(*this, FColumns->GetColumn(column), row, value, isEOF);
            // The end can be reported at any column. With three columns and the end reported at
            // row 5, column 1, column 0 of that row has already been put, so the row is discarded
            // and rows 1 to 4 stay. At column 0 nothing of the row has been put.
            if (isEOF) {
                if (column > 0)
                    FILoader->DiscardRow();
                return;
            }
            FILoader->PutColumnData(column, row, value);
        }
    }
}

// Compares addresses, not names, so the pointer must come from the current Columns.
int TDALoader::ColumnIndex(const TDAColumn *column) const
{
    for (int i = 0; i < FColumns->Count(); ++i)
        if (&FColumns->GetColumn(i) == column)
            return i;
    return -1;
}

std::vector<TDAColumn *> TDALoader::MapFields(const std::vector<TField *> &fields)
{
    std::vector<TDAColumn *> columns;
    // Existing columns decide what is loaded: the first one whose name matches regardless of case
    // takes the field, and a field without a match gets null, which PutRecord skips.
    if (FColumns->Count() > 0) {
        for (TField *field : fields) {
            TDAColumn *match = nullptr;
            for (int i = 0; i < FColumns->Count() && !match; ++i)
                if (FColumns->GetColumn(i).Name.compare(field->FieldName, Qt::CaseInsensitive)
                    == 0)
                    match = &FColumns->GetColumn(i);
            columns.push_back(match);
        }
        return columns;
    }
    CreateColumnsFromFields(fields);
    int next = 0;
    // The counter advances only for fields that got a column. Fields ID, read-only TOTAL and NAME
    // map to column 0, null and column 1.
    for (TField *field : fields)
        columns.push_back(field->ReadOnly ? nullptr : &FColumns->GetColumn(next++));
    return columns;
}

void TDALoader::PutRecord(TDataSet &dataSet, const std::vector<TField *> &fields,
                          const std::vector<TDAColumn *> &columns, int row)
{
    // Null for datasets of other kinds, whose BLOB fields then go by their plain value.
    auto *sqlDataSet = dynamic_cast<TCustomDADataSet *>(&dataSet);
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!columns[i])
            continue;
        TField *field = fields[i];
        const int column = ColumnIndex(columns[i]);
        // A BLOB of a SQL dataset goes to the provider loader as the object itself.
        const TFieldDesc *desc = sqlDataSet ? sqlDataSet->GetFieldDesc(field) : nullptr;
        if (desc && desc->IsBlob) {
            FILoader->PutColumnData(column, row,
                                    field->IsNull()
                                        ? Variant::Null()
                                        : sqlDataSet->GetBlobByField(field)->ToVariant());
            continue;
        }
        PutColumnData(column, row, field->IsNull() ? Variant::Null() : field->Value());
    }
}

void TDALoader::LoadFromDataSet(TDataSet *dataSet)
{
    BeginConnection();
    TScopeExit end([this] { EndConnection(); });
    if (!dataSet)
        throw Exception(QStringLiteral("DataSet must be defined"));
    auto *sqlDataSet = dynamic_cast<TCustomDADataSet *>(dataSet);
    const bool uniDirectional = sqlDataSet && sqlDataSet->UniDirectional();
    const bool wasActive = dataSet->Active();
    dataSet->DisableControls();
    TBookmark bookmark;
    // The dataset is made active again before its bookmark is used, and controls are enabled last
    // so that they see the restored position. A unidirectional dataset cannot go back, so its
    // position is not restored.
    TScopeExit restore([&] {
        dataSet->SetActive(wasActive);
        if (!uniDirectional && wasActive && !bookmark.isEmpty()
            && dataSet->BookmarkValid(bookmark))
            dataSet->GotoBookmark(bookmark);
        dataSet->EnableControls();
    });
    if (!uniDirectional && wasActive)
        bookmark = dataSet->GetBookmark();
    dataSet->Open();
    if (!uniDirectional)
        dataSet->First();

    std::vector<TField *> fields;
    for (const auto &field : dataSet->Fields())
        fields.push_back(field.get());
    const std::vector<TDAColumn *> columns = MapFields(fields);
    WriteColumns();
    StartWait();
    // Finish may run only once PrepareForRows has succeeded, while StopWait is always due after
    // StartWait.
    bool prepared = false;
    TScopeExit finish([&] {
        if (prepared)
            FILoader->Finish();
        StopWait();
    });
    if (!uniDirectional)
        dataSet->First();
    const int recordCount = dataSet->RecordCount();
    FILoader->PrepareForRows(recordCount);
    prepared = true;
    for (int row = 1; !dataSet->Eof(); ++row) {
        PutRecord(*dataSet, fields, columns, row);
        // A dataset that does not know its count reports no progress.
        if (OnProgress && recordCount > 0)
            OnProgress(*this, Percent(row, recordCount));
        dataSet->Next();
    }
    FILoader->Flush();
    CommitData();
}

void TDALoader::AssignTo(TDALoader &dest) const
{
    dest.SetConnection(FConnection);
    dest.SetTransaction(FTransaction);
    // Set directly, because SetTableName could read columns from the database that are about to be
    // replaced by the copy below. The event handlers are not copied.
    dest.FTableName = FTableName;
    if (dest.FILoader)
        dest.FILoader->TableName = FTableName;
    dest.FColumns->Assign(*FColumns);
    dest.FOptions->Assign(*FOptions);
}

} // namespace tolvane
