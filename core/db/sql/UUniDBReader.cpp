/*
 * Runs a select statement and hands out its rows one by one as text, moving only forwards. Open
 * runs the full statement through the script object, while OpenFirst runs a row-limited one
 * directly on the query; both then take the field names, count the rows and set the row index to
 * 1. SetConnection has to come before either, since it supplies the connection and the dialect
 * helper. Callers then loop with HasNext and Next, reading columns with GetValue or FilteredValue.
 */
#include "core/db/sql/UUniDBReader.h"

#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/base/UUtils.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/ULobConvertOptions.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniQuery.h"
#include "data/access/universal/UUniScript.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UTextFiles.h"
#include "platform/dataset/UFields.h"

namespace tolvane {

namespace {

// Fills only the member that fits the field's type, so the receiver must look at DataType first.
// The two timestamp types are fetched in their own structures instead of being turned into a plain
// date-time.
TFieldDateValue DateValueOf(const TField &field)
{
    TFieldDateValue value;
    value.DataType = field.DataType();
    switch (field.DataType()) {
    case ftTimeStamp:
        field.GetData(&value.TimeStamp);
        break;
    case ftTimeStampOffset:
        field.GetData(&value.TimeStampOffset);
        break;
    case ftDate:
    case ftTime:
    case ftDateTime:
        value.DateTime = field.AsDateTime();
        break;
    default:
        value.Text = field.AsString();
        break;
    }
    return value;
}

} // namespace

TUniDBReader::TUniDBReader() : FQuery(NewQuery(true)), FScript(std::make_unique<TUniScript>())
{
    // The script delivers its result into the query, which is why the two are tied together here
    // and again whenever Open replaces the query. The handler captures this, so the reader must
    // stay at its address while the script exists.
    FScript->SetDataSet(FQuery.get());
    FScript->OnError = [this](TDAScript &, const std::exception &error, const QString &sql,
                              TErrorAction &) { HandleScriptError(error, sql); };
}

TUniDBReader::~TUniDBReader()
{
    // Unties the script from the query first, so neither refers to a destroyed object, whichever
    // member goes first.
    FScript->SetDataSet(nullptr);
}

std::unique_ptr<TUniQuery> TUniDBReader::NewQuery(bool recordCounting) const
{
    auto query = std::make_unique<TUniQuery>();
    // Fixed-length character values keep their trailing blanks, as the database returns them.
    query->Options().SetTrimFixedChar(false);
    // Decimals are read as exact decimals: as doubles they would lose digits past the 15th.
    query->Options().SetEnableFMTBCD(true);
    query->SetUniDirectional(true);
    query->SetFetchRows(DefaultFetchRows);
    query->Options().QueryRecCount = recordCounting;
    // The constructor calls this before a connection is known; SetConnection then applies the same
    // two settings to that query. FetchAll=False makes rows arrive in blocks of the fetch size as
    // they are read, not all at opening.
    if (FConnection) {
        query->SetConnection(FConnection);
        query->SpecificOptions().SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    }
    return query;
}

TUniQuery &TUniDBReader::Query() const
{
    return *FQuery;
}

void TUniDBReader::SetRecordCounting(bool on)
{
    FQuery->Options().QueryRecCount = on;
}

void TUniDBReader::SetConnection(TUniConnection *connection)
{
    // The connection must not be null, as its provider name selects the helper. Counting is
    // switched on again here, so a caller that wants it off must call SetRecordCounting
    // afterwards.
    FConnection = connection;
    FQuery->SetConnection(connection);
    FScript->SetConnection(connection);
    FQuery->SpecificOptions().SetValue(QStringLiteral("FetchAll"), QStringLiteral("False"));
    SetRecordCounting(true);
    FDBHelper = TDBObjectFactory::CreateDBHelper(connection->ProviderName());
}

void TUniDBReader::SetFetchRows(int rowCount)
{
    FQuery->SetFetchRows(rowCount);
}

int TUniDBReader::GetFetchRows() const
{
    return FQuery->FetchRows();
}

void TUniDBReader::Open()
{
    TLogger &log = TLog::GetGlobalLogger();
    log.Debug(QStringLiteral("TUniDBReader.Open"));
    log.Debug(SourceSql);
    // A fresh query for every run of the statement. It keeps the rows per fetch that the
    // read-buffer setting gave, so the setting holds for the whole read.
    const int fetchRows = FQuery->FetchRows();
    // Counting and the fetch size live in the query's options, so both are read from the old query
    // before it is replaced.
    const bool recordCounting = CountsRecords();
    FQuery->Close();
    auto query = NewQuery(recordCounting);
    query->SetFetchRows(fetchRows);
    // The script is pointed at the new query before the move destroys the old one; the other way
    // round it would hold a dangling pointer for a moment.
    FScript->SetDataSet(query.get());
    FQuery = std::move(query);

    const QString statement = SourceSql.toLower();
    // Looks for the word anywhere in the lower-cased text, so "DECLARE n ..." matches too. Such a
    // statement gets a query that is not forward-only.
    FQuery->SetUniDirectional(!statement.contains(QLatin1String("declare ")));
    // A pivot cannot be counted by the server; a server that cannot count at all (DB2 6)
    // switched counting off for good.
    SetRecordCounting(recordCounting && !statement.contains(QLatin1String(" pivot"))
                      && !statement.contains(QLatin1String(" unpivot")));
    // CountRows wraps FRunSql, so it has to hold the executed text. Field names and the count are
    // taken after the execution, when the result is there.
    FRunSql = SourceSql;
    FScript->SetSQL(FRunSql);
    FScript->Execute();
    TakeFieldNames();
    CountRows();
    // Row numbers start at 1, and the first row is already current after opening.
    FRowIndex = 1;
}

void TUniDBReader::OpenFirst(int rowCount)
{
    // A statement of kind "Query" gets no row limit and is run in full.
    if (SourceKind == QLatin1String("Query")) {
        Open();
        return;
    }
    // The limit goes into this run's statement only: a later Open reads the whole source.
    FRunSql = FDBHelper->GetFirstRowsSql(SourceSql, rowCount);
    TLogger &log = TLog::GetGlobalLogger();
    log.Debug(QStringLiteral("TUniDBReader.OpenFirst"));
    log.Debug(FRunSql);
    FQuery->Close();
    FQuery->SetUniDirectional(true);
    FQuery->SQL().SetText(FRunSql);
    try {
        FQuery->Execute();
    } catch (const std::exception &error) {
        // This one message is answered with a single second try; if that fails too, its exception
        // leaves the method.
        if (ErrorMessage(error).trimmed() == QLatin1String("Invalid expression"))
            FQuery->Execute();
        else // the sample stays empty; the full read reports the error
            log.Debug(QStringLiteral("TUniDBReader.OpenFirst error: ") + ErrorMessage(error));
    }
    TakeFieldNames();
    CountRows();
    FRowIndex = 1;
}

void TUniDBReader::TakeFieldNames()
{
    // Names are taken once and kept until Close: opening the full read after a sample keeps the
    // sample's names.
    if (!FFieldNames.isEmpty())
        return;
    for (const auto &field : FQuery->Fields())
        FFieldNames << field->FieldName;
}

bool TUniDBReader::CountsRecords() const
{
    return FQuery->Options().QueryRecCount;
}

void TUniDBReader::CountRows()
{
    // Without record counting the query knows only the rows fetched so far, and the run would
    // stop after them: the rows are then counted by a statement of their own.
    if (CountsRecords() && FDBHelper->CanUseRecordCount(*FConnection, FRunSql)) {
        // A count that fails is not reported; control falls through to the separate count
        // statement.
        try {
            FRowCount = FQuery->RecordCount();
            return;
        } catch (const std::exception &) {
            // counted by a query of its own below
        }
    }
    // "select ID from EMP" becomes "select count(1) from (select ID from EMP) a". The alias is
    // there because some servers demand a name for a derived table. After OpenFirst the inner text
    // carries the limit, so only the sample's rows are counted.
    const QString statement = QStringLiteral("select count(1) from (") + FRunSql
        + QStringLiteral(") a");
    try {
        // A query of its own leaves the open result and its position alone. It has counting off,
        // as it returns a single number.
        const auto count = NewQuery(false);
        count->SQL().SetText(statement);
        count->Open();
        FRowCount = count->Fields()[0]->AsInteger();
    } catch (const std::exception &error) {
        TLog::GetGlobalLogger().Debug(QStringLiteral("count query error: ") + statement + CrLf
                                      + ErrorMessage(error));
        // -1 stands for an unknown count, unlike 0, which Close sets. The error is only logged, so
        // the rows can still be read.
        FRowCount = -1;
    }
}

void TUniDBReader::Close()
{
    // Cleared so that the next opening takes the names of its own result.
    FFieldNames.clear();
    FQuery->Close();
    FRowCount = 0;
}

void TUniDBReader::GotoIndex(int rowIndex)
{
    TLog::GetGlobalLogger().Debug(QStringLiteral("TUniDBReader.GotoIndex, param index: %1, self "
                                                 "index: %2, RecNo: %3")
                                      .arg(rowIndex)
                                      .arg(FRowIndex)
                                      .arg(FQuery->Active() ? FQuery->RecNo() : 0));
    // Movement is forwards only: from row 5, asking for 8 calls Next three times and asking for 3
    // leaves the query on row 5. Asking for row 1 after moving on raises an exception if the query
    // is closed or at its end.
    if (rowIndex == 1 && FRowIndex != 1) {
        if (!FQuery->Active())
            throw Exception(QStringLiteral("Query is not active"));
        if (FQuery->Eof())
            throw Exception(QStringLiteral("Query is end"));
    }
    while (FRowIndex < rowIndex)
        Next();
}

bool TUniDBReader::HasNext()
{
    // Tells whether there is a current row to read, not whether another follows. With one row it
    // is true after opening and false after Next.
    return FQuery->Active() && !FQuery->Eof();
}

void TUniDBReader::Next()
{
    // The index must move with the query because ExportLob names its files by it.
    ++FRowIndex;
    FQuery->Next();
}

TField &TUniDBReader::FieldAt(int column) const
{
    // Columns count from 0: with three fields, 0 to 2 are valid and 3 raises the exception.
    if (column < 0 || column >= FQuery->Fields().Count())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(column));
    return *FQuery->Fields()[column];
}

QString TUniDBReader::GetFieldName(int column)
{
    return FieldAt(column).FieldName;
}

QString TUniDBReader::GetValue(int column)
{
    return FieldText(column, false);
}

QString TUniDBReader::FilteredValue(int column)
{
    // Unlike GetValue, this may write a large object to a file and return the file's name instead
    // of the content.
    return FieldText(column, true);
}

QString TUniDBReader::FieldText(int column, bool exportLob) const
{
    const TField &field = FieldAt(column);
    if (field.IsNull())
        return QString(); // of every type, and no file for a large object
    const TFieldType type = field.DataType();
    // Binary values are turned into hex digits, since raw bytes do not survive as text.
    if (type == ftBytes || type == ftVarBytes)
        return BytesToHex(field.GetAsBytes());
    // With StandardDateTimeText off, dates fall through to the field's own text at the end.
    if (IsDateTimeFieldType(type) && StandardDateTimeText)
        return FieldToDateText(DateValueOf(field));
    if (IsLobFieldType(type) && exportLob)
        return ExportLob(field);
    return field.AsString();
}

QString TUniDBReader::ExportLob(const TField &field) const
{
    // The cast gives null both for unset options and for options of another class, and in either
    // case the content is returned inline.
    const auto *unload = dynamic_cast<const TBlobUnloadOptions *>(LobOptions);
    if (!unload || !unload->ToSeparateFile)
        return field.AsString();
    // The name combines row and field: a base of lob_3 and a field PHOTO give lob_3.PHOTO.blob, if
    // FileNamePart leaves PHOTO unchanged. The folder is ensured before writing, and an existing
    // file of that name is replaced.
    const QString fileName = unload->GetLobFileBase(FRowIndex) + u'.'
        + FileNamePart(field.FieldName) + QStringLiteral(".blob");
    unload->EnsureLobFolder(FRowIndex);
    // Character objects are written as text files in UTF-8, as every text file of the program.
    const QByteArray content = IsCharLobFieldType(field.DataType()) ? field.AsString().toUtf8()
                                                                     : field.GetAsBytes();
    WriteFileBytes(fileName, content, TFileWrite::Replace);
    return fileName;
}

void TUniDBReader::HandleScriptError(const std::exception &error, const QString &sql)
{
    // The error goes to both the global log and the "cmdline" logger, each time with the failed
    // statement. The handler neither raises nor sets the error action it is given.
    const QString details = sql + CrLf + ErrorMessage(error);
    TLog::GetGlobalLogger().Debug(QStringLiteral("Script Error: ") + details);
    TLog::GetLogger(QStringLiteral("cmdline")).Error(QStringLiteral("Run sql error: ") + details);
}

} // namespace tolvane
