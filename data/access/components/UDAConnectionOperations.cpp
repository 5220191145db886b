// The connection's operations that do a whole piece of work with one call: one statement or
// stored procedure with parameter values, name lists through a metadata component, the cached
// updates of several datasets applied in their transactions, and a table's fields encrypted.
#include "data/access/components/UDAConnection.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAMetaData.h"
#include "data/access/components/UDASQL.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/provider/USQLInfo.h"
#include "data/memory/UDataSupport.h"
#include "platform/UCleanupLog.h"
#include "platform/dataset/UDatabaseError.h"
#include "platform/dataset/UFields.h"

#include <algorithm>

namespace tolvane {

namespace {

// ExecSQLEx and ExecProcEx share this text through CheckPairs, which raises it both for an odd
// count and for a name that is not a text.
const QString InvalidParamsArray =
    QStringLiteral("Invalid Params array. Valid format: <Name1>,<Value1>[,<Name2>,<Value2>[...]]");

// The parameter takes a value of the call: whole numbers of up to 32 bits as an integer.
void TakeCallValue(TDAParam &param, const Variant &value, bool inOut)
{
    // A placeholder in plain SQL text does not tell its direction, so the caller asks the command
    // once whether such parameters count as input/output, and the answer is set before the value.
    param.ParamType = inOut ? ptInputOutput : ptUnknown;
    switch (value.VarType()) {
    case varSmallint:
    case varInteger:
    case varShortInt:
    case varByte:
    case varWord:
    case varLongWord:
        // The variant's type decides, not the size of the number: a varByte 7 and a varInteger 7
        // both arrive as an integer, while a 64-bit number, a text or a Null goes to SetValue as
        // it is.
        param.SetAsInteger(value.AsInteger());
        break;
    default:
        param.SetValue(value);
    }
}

// Name, value, name, value ...: an even count with a text at each name, or no parameters at
// all (empty, or one Null). Refused before anything runs.
void CheckPairs(const std::vector<Variant> &params)
{
    // The pair loops of the callers run while i + 1 < size, so with this single entry they bind
    // nothing.
    if (params.size() == 1 && params[0].IsNull())
        return;
    // An empty array passes, as 0 % 2 is 0. Three entries, such as a name, a value and another
    // name, are refused.
    if (params.size() % 2 != 0)
        DatabaseError(InvalidParamsArray);
    // Only the even positions hold names; the values at the odd positions may have any type.
    for (size_t i = 0; i < params.size(); i += 2)
        if (!params[i].IsStr())
            DatabaseError(InvalidParamsArray);
}

// Runs the command and answers its result parameter's value, or `none`.
Variant RunForResult(TCustomDASQL &sql, const Variant &none)
{
    // The parameter is looked up before the run and read after it, so the pointer has to stay
    // valid across Execute.
    TDAParam *result = sql.FindResultParam();
    // A result whose type nobody has set is declared as text before the run. A type that is
    // already known stays.
    if (result && result->GetDataType() == ftUnknown)
        result->SetDataType(ftString);
    sql.Execute();
    return result ? result->GetValue() : none;
}

} // namespace

// Binds by position. Without a result parameter the answer is Null, whereas ExecSQLEx, ExecProc
// and ExecProcEx answer an empty Variant, so a caller can meet two different "no result" values.
Variant TCustomDAConnection::ExecSQL(const QString &text, const std::vector<Variant> &params)
{
    TCustomDASQL &sql = CheckInternalSQL();
    // The internal command is shared by these calls. Emptying it first means the new text replaces
    // an empty statement and not that of the previous call, even when both calls pass the same
    // text.
    sql.SetSQL(QString());
    sql.SetSQL(text);
    const bool inOut = sql.UnknownParamsAreInOut();
    // The shorter side ends the loop: with two parameters and three values the third value is
    // ignored, and with three parameters and one value the last two are not touched.
    for (int i = 0; i < sql.ParamCount() && i < int(params.size()); ++i)
        TakeCallValue(*sql.Params().Items(i), params[size_t(i)], inOut);
    return RunForResult(sql, Variant::Null());
}

// Binds by name, so the order of the pairs is free. The pairs are checked before the shared
// command is touched, so a refused call leaves the former statement in place.
Variant TCustomDAConnection::ExecSQLEx(const QString &text, const std::vector<Variant> &params)
{
    CheckPairs(params);
    TCustomDASQL &sql = CheckInternalSQL();
    sql.SetSQL(QString());
    sql.SetSQL(text);
    const bool inOut = sql.UnknownParamsAreInOut();
    // For the four entries "A", 1, "B", 2 the loop binds A to 1 at i = 0 and B to 2 at i = 2.
    for (size_t i = 0; i + 1 < params.size(); i += 2)
        TakeCallValue(*sql.ParamByName(params[i].AsString()), params[i + 1], inOut);
    return RunForResult(sql, Variant());
}

// Binds by position but passes over the result parameter, which takes no value from the call. For
// a function with a result and the inputs A and B, the values {5} give A = 5 and leave B unbound.
Variant TCustomDAConnection::ExecProc(const QString &name, const std::vector<Variant> &params)
{
    TCustomDASQL &sql = PrepareProcCall(name);
    size_t next = 0;
    for (int i = 0; i < sql.ParamCount(); ++i) {
        TDAParam &param = *sql.Params().Items(i);
        if (param.ParamType == ptResult)
            continue;
        // The index moves on only when a value is used up, so positions are counted over the
        // parameters that are not the result. Parameters other than ptInput that get no value stay
        // as the call was built.
        if (next < params.size())
            param.SetValue(params[next++]);
        else if (param.ParamType == ptInput)
            param.Bound = false; // the server's default applies
    }
    return RunForResult(sql, Variant());
}

// Every pure input is unbound first and the named ones are bound again by their values, so an
// input the caller did not name falls back to the server's default, as in ExecProc.
Variant TCustomDAConnection::ExecProcEx(const QString &name, const std::vector<Variant> &params)
{
    TCustomDASQL &sql = PrepareProcCall(name);
    CheckPairs(params);
    for (int i = 0; i < sql.ParamCount(); ++i)
        if (sql.Params().Items(i)->ParamType == ptInput)
            sql.Params().Items(i)->Bound = false;
    // Setting a value binds the parameter again.
    for (size_t i = 0; i + 1 < params.size(); i += 2)
        sql.ParamByName(params[i].AsString())->SetValue(params[i + 1]);
    return RunForResult(sql, Variant());
}

// Answers the shared internal command and not a new one: the reference holds this call only until
// the next operation sets another statement. The callers walk the parameter list right afterwards,
// so the call must have been built with its parameters here.
TCustomDASQL &TCustomDAConnection::PrepareProcCall(const QString &name)
{
    TCustomDASQL &sql = CheckInternalSQL();
    sql.SetSQL(QString());
    sql.CreateProcCall(name, true, false);
    return sql;
}

// --- name lists -------------------------------------------------------------------------------

namespace {

// The text of a field that a listing may lack; empty without it.
QString OptionalText(const TField *field)
{
    return field ? field->AsString() : QString();
}

// A name with a qualifier in front, unless the qualifier is empty.
QString Qualified(const QString &qualifier, const QString &name)
{
    // The qualifier goes in front with a dot, so "dbo" and "Orders" give "dbo.Orders". Repeated
    // calls build a longer path from the right to the left.
    return qualifier.isEmpty() ? name : qualifier + QLatin1Char('.') + name;
}

} // namespace

// Lends a metadata component to one listing and destroys it on return, so field pointers taken
// inside the work must not be kept. With connect set, the connection is held by one
// InternalConnect and one InternalDisconnect around the work.
void TCustomDAConnection::WithMetaData(bool connect,
                                       const std::function<void(TDAMetaData &)> &work)
{
    const std::unique_ptr<TDAMetaData> metaData = CreateMetaData();
    if (!connect) {
        work(*metaData);
        return;
    }
    // This stands outside the try block: when connecting fails there is no use of the connection
    // to give back.
    InternalConnect();
    try {
        work(*metaData);
    } catch (...) {
        // A second error thrown here would replace the one being handled, so it is written to the
        // log and the outer error goes on. After a successful listing a failing disconnect does
        // reach the caller.
        try {
            InternalDisconnect();
        } catch (const std::exception &error) {
            // The listing's own error is the one to report.
            LogCleanupFailure(QStringLiteral("Releasing a connection: ") + ErrorMessage(error));
        }
        throw;
    }
    InternalDisconnect();
}

// Needs a provider connection, since it reads the quoting rules from FIConnection. The listings
// that call it run inside WithMetaData with connect set; GetDatabaseNames, which connects nothing,
// adds its names unquoted.
QString TCustomDAConnection::QuotedWhenNeeded(const QString &name)
{
    const TSQLInfo &info = FIConnection->GetSQLInfo();
    return info.QuotesNeeded(name) ? info.QuoteName(name) : name;
}

// The caller's list is cleared only after the listing has opened, so a failure up to that point
// leaves its old content. The two switches are independent: one widens the scope, the other
// narrows the kind of object.
void TCustomDAConnection::GetTableNames(TStringList &list, bool allTables, bool onlyTables)
{
    WithMetaData(true, [&](TDAMetaData &metaData) {
        metaData.SetMetaDataKind(QStringLiteral("tables"));
        if (!allTables)
            metaData.Restrictions().Add(QStringLiteral("SCOPE=LOCAL"));
        if (onlyTables)
            metaData.Restrictions().Add(QStringLiteral("TABLE_TYPE=TABLE"));
        metaData.Open();
        const TField *nameField = metaData.FindField(QStringLiteral("TABLE_NAME"));
        const TField *schemaField = metaData.FindField(QStringLiteral("TABLE_SCHEMA"));
        const TField *catalogField = metaData.FieldByName(QStringLiteral("TABLE_CATALOG"));
        const QString currentSchema = GetCurrentSchema();
        list.Clear();
        for (metaData.First(); !metaData.Eof(); metaData.Next()) {
            // Each part of a name is quoted by itself before the dots are added, so the dots stay
            // outside the quotes. A missing name or schema column is read as an empty text.
            QString name = QuotedWhenNeeded(OptionalText(nameField));
            const QString schema = OptionalText(schemaField);
            if (allTables) {
                if (!schema.isEmpty())
                    name = Qualified(QuotedWhenNeeded(schema), name);
                // The schema has been put in front already, so the catalog becomes the leftmost
                // part: Orders, then dbo.Orders, then Sales.dbo.Orders.
                const QString catalog = catalogField->AsString();
                if (!catalog.isEmpty())
                    name = Qualified(QuotedWhenNeeded(catalog), name);
            } else if (!currentSchema.isEmpty() && !schema.isEmpty() &&
                       schema.toLower() != currentSchema) {
                // In the local listing just a table of another schema is qualified. One of the
                // current schema, or one where either schema is unknown, keeps its bare name.
                name = Qualified(schema, name);
            }
            list.Add(name);
        }
    });
}

void TCustomDAConnection::GetDatabaseNames(TStringList &list)
{
    WithMetaData(false, [&](TDAMetaData &metaData) {
        metaData.SetMetaDataKind(QStringLiteral("Databases"));
        metaData.Open();
        const TField *nameField = metaData.FieldByName(QStringLiteral("DATABASE_NAME"));
        list.Clear();
        for (metaData.First(); !metaData.Eof(); metaData.Next())
            list.Add(nameField->AsString());
    });
}

// Builds names of the form catalog.schema.package.name plus the overload mark. The package is
// added with or without allProcs, because it is part of what identifies the procedure; schema and
// catalog appear only with allProcs.
void TCustomDAConnection::GetStoredProcNames(TStringList &list, bool allProcs)
{
    WithMetaData(true, [&](TDAMetaData &metaData) {
        metaData.SetMetaDataKind(QStringLiteral("procedures"));
        if (!allProcs)
            metaData.Restrictions().Add(QStringLiteral("SCOPE=LOCAL"));
        metaData.Open();
        const TField *nameField = metaData.FindField(QStringLiteral("PROCEDURE_NAME"));
        const TField *schemaField = metaData.FindField(QStringLiteral("PROCEDURE_SCHEMA"));
        const TField *catalogField = metaData.FindField(QStringLiteral("PROCEDURE_CATALOG"));
        const TField *packageField = metaData.FindField(QStringLiteral("PROCEDURE_PACKAGE"));
        const TField *overloadField = metaData.FindField(QStringLiteral("OVERLOAD"));
        const QChar paramChar = FIConnection->GetSQLInfo().ParamQuoteChar();
        list.Clear();
        for (metaData.First(); !metaData.Eof(); metaData.Next()) {
            QString name = QuotedWhenNeeded(OptionalText(nameField));
            const QString package = OptionalText(packageField);
            if (!package.isEmpty())
                name = Qualified(QuotedWhenNeeded(package), name);
            if (allProcs) {
                // The order matters: schema first and catalog second puts the catalog leftmost.
                for (const TField *qualifier : {schemaField, catalogField}) {
                    const QString text = OptionalText(qualifier);
                    if (!text.isEmpty())
                        name = Qualified(QuotedWhenNeeded(text), name);
                }
            }
            // The overload is added last and outside the quotes, divided from the name by the
            // provider's parameter character: with ':' as that character, Load with overload 2
            // becomes Load:2.
            const QString overload = OptionalText(overloadField);
            if (!overload.isEmpty())
                name += paramChar + overload;
            list.Add(name);
        }
    });
}

void TCustomDAConnection::GetFieldNames(const QString &tableName, TStringList &list)
{
    WithMetaData(true, [&](TDAMetaData &metaData) {
        metaData.SetMetaDataKind(QStringLiteral("columns"));
        metaData.Restrictions().Add(QStringLiteral("SCOPE=LOCAL"));
        metaData.Restrictions().Add(QStringLiteral("TABLE_NAME=") + tableName);
        metaData.Open();
        const TField *nameField = metaData.FieldByName(QStringLiteral("COLUMN_NAME"));
        list.Clear();
        for (metaData.First(); !metaData.Eof(); metaData.Next())
            list.Add(QuotedWhenNeeded(nameField->AsString()));
    });
}

// Takes two listings from one metadata component under one held connection: the first finds the
// primary key's constraint name, the second the columns of that constraint.
void TCustomDAConnection::GetKeyFieldNames(const QString &tableName, TStringList &list)
{
    WithMetaData(true, [&](TDAMetaData &metaData) {
        metaData.SetMetaDataKind(QStringLiteral("Constraints"));
        metaData.Restrictions().Add(QStringLiteral("SCOPE=LOCAL"));
        metaData.Restrictions().SetValue(QStringLiteral("Table_Name"), tableName);
        metaData.SetFilter(QStringLiteral("CONSTRAINT_TYPE = \"PRIMARY KEY\""));
        metaData.SetFiltered(true);
        metaData.Open();
        // Cleared before the test for rows, so a table without a primary key gives an empty list
        // and not the caller's old one.
        list.Clear();
        metaData.First();
        if (metaData.Eof())
            return;
        // The name is copied out now, because the component turns to another listing below.
        QString constraint = metaData.FieldByName(QStringLiteral("CONSTRAINT_NAME"))->AsString();
        // The name goes into a quoted filter literal, so a single quote inside is doubled: PK_O'K
        // becomes PK_O''K and the literal does not end early.
        constraint.replace(QLatin1Char('\''), QStringLiteral("''"));
        metaData.SetMetaDataKind(QStringLiteral("ConstraintColumns"));
        // Filtering is still on from the first listing; only the condition is replaced.
        metaData.SetFilter(QStringLiteral("CONSTRAINT_NAME = '") + constraint +
                           QLatin1Char('\''));
        metaData.Open();
        const TField *nameField = metaData.FieldByName(QStringLiteral("COLUMN_NAME"));
        for (metaData.First(); !metaData.Eof(); metaData.Next())
            list.Add(QuotedWhenNeeded(nameField->AsString()));
    });
}

// --- applying the updates of several datasets ----------------------------------------------------

void TCustomDAConnection::ApplyUpdates()
{
    // The datasets are collected into a vector of their own, so applying does not walk the
    // connection's client list. Clients of other dataset classes are passed over.
    std::vector<TCustomDADataSet *> dataSets;
    for (TDataSet *client : DataSets())
        if (auto *dataSet = dynamic_cast<TCustomDADataSet *>(client))
            dataSets.push_back(dataSet);
    ApplyUpdates(dataSets);
}

// Both vectors are read by the same index. Ends what the apply started and treats a transaction
// that the user had open with more care, depending on KeepUserTransactionOnApply.
void TCustomDAConnection::EndApplyTransactions(const std::vector<TDATransaction *> &transactions,
                                               const std::vector<bool> &startedHere, bool commit)
{
    // Without the connection's AutoCommit the transactions stay open, on success and on failure,
    // and ending them is left to the user.
    if (!AutoCommit())
        return;
    for (size_t i = 0; i < transactions.size(); ++i) {
        TDATransaction &transaction = *transactions[i];
        // A rollback can follow a lost connection or a half-finished start, so a transaction that
        // is not active is passed over.
        if (!commit && !transaction.GetActive())
            continue;
        // A full end is for transactions started by the apply, or for any when the user's are not
        // to be kept. A kept one is ended retaining where multiple transactions are supported, and
        // is otherwise left as it is.
        if (!KeepUserTransactionOnApply() || startedHere[i]) {
            if (commit)
                transaction.Commit();
            else
                transaction.Rollback();
        } else if (IsMultipleTransactionsSupported()) {
            if (commit)
                transaction.CommitRetaining();
            else
                transaction.RollbackRetaining();
        }
    }
}

void TCustomDAConnection::ApplyUpdates(const std::vector<TCustomDADataSet *> &dataSets)
{
    // Ownership is checked for the whole list first, so one foreign dataset stops the call before
    // any transaction starts.
    for (TCustomDADataSet *dataSet : dataSets)
        if (dataSet->Connection() != this)
            DatabaseError(QStringLiteral("Cannot update, %1 is not owned by %2")
                              .arg(dataSet->Name, Name));
    std::vector<TDATransaction *> transactions;
    std::vector<TCustomDADataSet *> applying;
    for (TCustomDADataSet *dataSet : dataSets) {
        if (!dataSet->Active() || !dataSet->CachedUpdates())
            continue;
        TDATransaction *transaction = dataSet->ResolveUpdateTransaction();
        if (!transaction)
            DatabaseError(QStringLiteral("Transaction not assigned"));
        // Datasets may share a transaction, and it must be started and ended once. Three datasets
        // on T1, T2 and T1 give the list T1, T2.
        if (std::find(transactions.begin(), transactions.end(), transaction) ==
            transactions.end())
            transactions.push_back(transaction);
        applying.push_back(dataSet);
    }

    PushOperation(clConnectionApply, IsFailOverAllowed());
    // Whether each transaction was started here is settled when it is first looked at: a
    // failover ends the user's transactions as well, and a repeated pass starts them again on
    // the user's behalf.
    std::vector<bool> startedHere(transactions.size(), false);
    // Counts the transactions whose flag is settled. With two of them the first pass sets both
    // flags and leaves 2 here, so no index matches in a repeated pass and the flags stay as they
    // were.
    size_t marked = 0;
    try {
        for (;;) {
            try {
                for (size_t i = 0; i < transactions.size(); ++i) {
                    const bool active = transactions[i]->GetActive();
                    if (i == marked) {
                        startedHere[i] = !active;
                        ++marked;
                    }
                    if (!active)
                        transactions[i]->StartTransaction();
                }
                for (TCustomDADataSet *dataSet : applying) {
                    // The dataset's own AutoCommit is off while it applies, so that the commit is
                    // left to EndApplyTransactions for all datasets together. The old value comes
                    // back on success and on error, and so also before a repeated pass.
                    const bool autoCommit = dataSet->AutoCommit();
                    dataSet->SetAutoCommit(false);
                    try {
                        dataSet->ApplyUpdates();
                    } catch (...) {
                        dataSet->SetAutoCommit(autoCommit);
                        throw;
                    }
                    dataSet->SetAutoCommit(autoCommit);
                }
                // The commit lies inside the inner try: a failover during it repeats the whole
                // pass, and any other error leads to the rollback below.
                EndApplyTransactions(transactions, startedHere, true);
                break;
            } catch (const EFailOver &) {
                // The provider connection was established again: apply once more.
                RestoreAfterFailOver();
            } catch (...) {
                EndApplyTransactions(transactions, startedHere, false);
                throw;
            }
        }
    } catch (...) {
        PopOperation();
        throw;
    }
    PopOperation();
    // Reached only when every dataset has been applied. An error leaves the method earlier, so the
    // cached changes are not confirmed and can be applied again.
    for (TCustomDADataSet *dataSet : applying)
        dataSet->CommitUpdates();
}

// --- encrypting a table ------------------------------------------------------------------------

void TCustomDAConnection::EncryptTable(const QString &tableName, TDlEncryptor &encryptor,
                                       const QString &fields)
{
    // The dataset lives for this call only, while the encryptor stays the caller's. It is set
    // before opening because a change of encryptor closes the dataset. The table name goes into
    // the statement as given, so any quoting is up to the caller.
    const std::unique_ptr<TCustomDADataSet> dataSet = CreateDataSet();
    dataSet->Encryption().SetEncryptor(&encryptor);
    dataSet->Encryption().SetFields(fields);
    dataSet->SQL().SetText(QStringLiteral("SELECT * FROM ") + tableName);
    dataSet->Open();
    dataSet->Encryption().EncryptAll(false);
}

} // namespace tolvane
