#include "core/db/sql/UDBWriteExecutor.h"

#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/base/UUtils.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/db/sql/USqlCreator.h"
#include "core/read/UTableStruct.h"
#include "core/write/UDataWriter.h"
#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAParamValue.h"
#include "data/access/components/UDATransaction.h"
#include "data/access/universal/UUniConnection.h"
#include "data/access/universal/UUniLoader.h"
#include "data/access/providers/UODBCCall.h"
#include "data/memory/UVirtualTable.h"
#include "platform/UBcd.h"
#include "platform/UFormatSettings.h"
#include "platform/UScopeGuard.h"
#include "platform/UTextFiles.h"

#include <QBuffer>
#include <QRegularExpression>

#include <algorithm>

namespace tolvane {

namespace {

// The rows up to this one log their date values when they fail.
constexpr int LoggedDateRows = 20;

TUniConnection &UniConnectionOf(TCustomDADataSet &dataSet)
{
    auto *connection = dynamic_cast<TUniConnection *>(dataSet.Connection());
    Q_ASSERT(connection);
    return *connection;
}

bool IsIntegerType(TFieldType type)
{
    return type == ftSmallint || type == ftInteger || type == ftWord || type == ftAutoInc;
}

// Types whose values the database takes as numbers with a fraction or beyond 32 bits.
bool IsWideNumberType(TFieldType type)
{
    return type == ftFloat || type == ftCurrency || type == ftBCD || type == ftFMTBcd
           || type == ftLargeint;
}

[[noreturn]] void RaiseNotANumber(const QString &text, const char *kind)
{
    throw EConvertError(QStringLiteral("'") + ShowLineBreaks(text) + QStringLiteral("' is not a valid ")
                        + QLatin1String(kind) + QStringLiteral(" value"));
}

// The exact decimal of a number text, also of one written with an exponent ("1.5E+2"), which a
// decimal column takes as well when no digit is lost.
bool TryNumberToBcd(const QString &number, TBcd &value)
{
    TNumberText parts;
    if (!ScanNumberText(number, TFormatSettings(), true, parts))
        return false;
    QByteArray digits = parts.Digits;
    const int64_t places = parts.FractionDigits - parts.Exponent;
    if (places > MaxBcdScale || -places > MaxBcdPrecision)
        return false;
    if (places < 0)
        digits.append(QByteArray(-places, '0'));
    else if (places > digits.size())
        digits.prepend(QByteArray(places - digits.size(), '0'));
    const qsizetype integers = digits.size() - std::max<int64_t>(places, 0);
    const QByteArray plain = (parts.Negative ? "-" : "") + digits.left(integers) + '.'
                             + digits.mid(integers);
    return TryStrToBcd(QString::fromLatin1(plain), value, TFormatSettings());
}

// A number with more digits than its DECIMAL or NUMERIC column holds, before or after the
// point, refuses its row: the database would cut or round it without a word. A column type
// without its precision and scale, or a text that is no decimal, is left to the writing.
void CheckFitsDecimal(TSqlCreator &sqlCreator, int column, const QString &number)
{
    static const QRegularExpression decimalType(
        QStringLiteral(R"re(^\s*(?:decimal|numeric)\s*\(\s*(\d+)\s*,\s*(\d+)\s*\)\s*$)re"),
        QRegularExpression::CaseInsensitiveOption);
    const QString type = sqlCreator.GetColumnDBType(column);
    const QRegularExpressionMatch match = decimalType.match(type);
    if (!match.hasMatch())
        return;
    const int precision = match.captured(1).toInt();
    const int scale = match.captured(2).toInt();
    TBcd value;
    TBcd fitted;
    if (precision < 1 || precision > MaxBcdPrecision || scale > precision || scale > MaxBcdScale
        || !TryNumberToBcd(number, value))
        return;
    if (!NormalizeBcd(value, fitted, precision, scale))
        throw EConvertError(QStringLiteral("'") + number
                            + QStringLiteral("' does not fit the column ")
                            + sqlCreator.TableStruct().SelectedFieldNames()[column]
                            + QStringLiteral(" of type ") + type);
}

// The number text of a numeric value, or empty for a value that stands for NULL. The literal
// form: a point for the decimals whatever the locale, so the text reaches the parameter without
// a round trip through the locale or a double.
QString NumberText(TSqlCreator &sqlCreator, int column, const QString &text)
{
    const QString trimmed = text.trimmed();
    if (IsEmptyValueText(trimmed))
        return QString();
    QString value = trimmed;
    if (value.contains(u'('))
        value = SubStringBetween(value, QStringLiteral("("), QStringLiteral(")"));
    const QString number = sqlCreator.ParseNumber(column, value, QStringLiteral("SQL"));
    // A text that holds no number ("(12", "$") refuses its row: written as NULL, its value
    // would be lost without a word.
    if (number.isEmpty())
        RaiseNotANumber(trimmed, "number");
    CheckFitsDecimal(sqlCreator, column, number);
    return number;
}

// The setters below serve a parameter and an element of its DML array alike.

template <class TTarget>
void SetNumber(TTarget &target, TFieldType fieldType, const QString &number)
{
    bool ok = false;
    if (IsIntegerType(fieldType)) {
        // A longer number that still fits goes as an integer too: an element of an integer
        // array takes no text. One beyond the type goes as text, for the server to refuse.
        if (number.size() > 9) {
            const int value = number.toInt(&ok);
            if (ok)
                target.SetAsInteger(value);
            else
                target.SetAsString(number);
            return;
        }
        int value = 0;
        if (!TryReadDigits(number, value)) {
            value = number.toInt(&ok);
            if (!ok)
                RaiseNotANumber(number, "integer");
        }
        target.SetAsInteger(value);
    } else if (fieldType == ftLargeint) {
        const qlonglong value = number.toLongLong(&ok);
        if (!ok)
            RaiseNotANumber(number, "integer");
        target.SetAsLargeInt(value);
    } else if (fieldType == ftFloat) {
        const double value = number.toDouble(&ok);
        if (!ok)
            RaiseNotANumber(number, "floating point");
        target.SetAsFloat(value);
    } else {
        // Exact decimals go as decimals: a double would round beyond 15 digits.
        TBcd value;
        if (!TryNumberToBcd(number, value))
            RaiseNotANumber(number, "decimal");
        target.SetValue(Variant(value));
    }
}

// False for a text that stands for NULL; a text that reads as no truth value refuses the row.
template <class TTarget> bool SetBoolean(TTarget &target, const QString &text)
{
    if (text.isEmpty() || text.toUpper() == QLatin1String("N/A"))
        return false;
    bool value = false;
    if (!TryStrToBool(text.trimmed(), value))
        RaiseNotANumber(text, "boolean");
    target.SetAsBoolean(value);
    return true;
}

// The connection's transaction left active before the run is rolled back: rows written after
// it would otherwise stay uncommitted with it.
void RollBackLeftTransaction(TUniConnection &connection)
{
    if (connection.GetTransactionCount() == 1 && connection.GetTransaction(0)->GetActive())
        connection.GetTransaction(0)->Rollback();
}

// Whether the connection's option "UseUnicode" reads as true.
bool UsesUnicode(TUniConnection &connection)
{
    TSpecificOptionsList &options = connection.SpecificOptions();
    bool unicode = false;
    return options.IndexOfName(QStringLiteral("UseUnicode")) >= 0
           && TryStrToBool(options.GetValue(QStringLiteral("UseUnicode")), unicode) && unicode;
}

// The type of a parameter array that takes a column's values.
TFieldType ArrayTypeOf(TFieldType fieldType, bool unicode)
{
    if (IsIntegerType(fieldType))
        return ftInteger;
    if (fieldType == ftBCD || fieldType == ftCurrency)
        return ftFMTBcd;
    if (IsDateTimeFieldType(fieldType))
        return ftString;
    if (fieldType == ftString && unicode)
        return ftWideString;
    return fieldType;
}

} // namespace

QString StatementErrorText(const TStringList &statement, const QString &message)
{
    QString text;
    for (int i = 0; i < statement.Count(); ++i)
        text += statement[i] + CrLf;
    return text + CrLf + message;
}

TOneByOneExecutor::TOneByOneExecutor() = default;

TOneByOneExecutor::~TOneByOneExecutor() = default;

void TOneByOneExecutor::SetDataSet(TCustomDADataSet &dataSet)
{
    TDBWriteExecutor::SetDataSet(dataSet);
    FDBHelper = TDBObjectFactory::CreateDBHelper(UniConnectionOf(dataSet).ProviderName());
}

bool TOneByOneExecutor::UsesTransaction() const
{
    return FDBHelper->UsesTransaction();
}

void TOneByOneExecutor::Prepare()
{
    TUniConnection &connection = UniConnectionOf(*FDataSet);
    FDateLog.clear();
    FCommittedRows = 0;
    FWrittenRows = 0;
    FRowsLost = false;
    FRowsLostMessage.clear();
    FUnmatchedRows = 0;
    FUpdates = FSqlCreator->TableStruct().LoadType.compare(QLatin1String("update"),
                                                           Qt::CaseInsensitive) == 0;
    FProviderName = connection.ProviderName().toLower();
    FCommitCount = FDBHelper->GetCommitCount();
    FUnicode = UsesUnicode(connection);

    if (UsesTransaction())
        RollBackLeftTransaction(connection);
    if (FDataSet->Prepared())
        FDataSet->UnPrepare();
    FDataSet->Options().SetAutoPrepare(false);
    FDataSet->SQL().SetText(FSqlCreator->BuildWriteSql());
    try {
        // Prepared once for all rows, large-object columns too: their values still go in
        // pieces at each execution.
        FDataSet->Prepare();
        if (UsesTransaction())
            connection.StartTransaction();
        FParams.clear();
        FFieldTypes.clear();
        for (int i = 0; i < FColumnNames.size(); ++i) {
            FParams.push_back(FDataSet->Params().ParamByName(FSqlCreator->GetParamName(i)));
            FFieldTypes.push_back(FSqlCreator->GetFieldType(i));
        }
    } catch (const Exception &error) {
        throw Exception(StatementErrorText(FDataSet->SQL(), error.Message()));
    }
}

void TOneByOneExecutor::SetValue(int row, int column, const QString &text)
{
    FRow = row;
    const QString name = FColumnNames.value(column);
    try {
        TDAParam &param = *FParams.at(size_t(column));
        const TFieldType fieldType = FFieldTypes.at(size_t(column));
        param.Clear();
        if (IsNullText(text) || FSqlCreator->IsNullIfValue(name, text))
            SetTypedNull(param, fieldType);
        else
            SetParamValue(param, fieldType, name, column, text);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("TOneByOneExecutor.SetValue ") + name + CrLf
                        + error.Message());
    }
}

void TOneByOneExecutor::SetTypedNull(TDAParam &param, TFieldType fieldType)
{
    param.SetDataType(fieldType);
    if (IsLobFieldType(fieldType))
        param.ParamType = ptInput;
}

void TOneByOneExecutor::SetParamValue(TDAParam &param, TFieldType fieldType,
                                      const QString &column, int columnIndex,
                                      const QString &text)
{
    if (IsLobFieldType(fieldType)) {
        SetLobValue(param, fieldType, text);
    } else if (IsIntegerType(fieldType) || IsWideNumberType(fieldType)) {
        const QString number = NumberText(*FSqlCreator, columnIndex, text);
        if (number.isEmpty())
            SetTypedNull(param, fieldType);
        else
            SetNumber(param, fieldType, number);
    } else if (fieldType == ftBoolean) {
        if (!SetBoolean(param, text))
            SetTypedNull(param, fieldType);
    } else if (IsDateTimeFieldType(fieldType)) {
        const QString value = text.trimmed();
        if (FRow <= LoggedDateRows)
            FDateLog += column + QStringLiteral("=>\"") + value + QStringLiteral("\"    ");
        if (TSqlCreator::IsNullDateText(value))
            SetTypedNull(param, fieldType);
        else
            param.SetAsString(FSqlCreator->NormalizeDateValue(column, value));
    } else {
        const QString value =
            FProviderName == QLatin1String("sql server") ? text.left(4000) : text;
        if (FUnicode) {
            param.SetDataType(ftWideString);
            param.ParamType = ptInput;
            param.SetAsWideString(value);
        } else {
            param.SetAsString(value);
        }
    }
}

void TOneByOneExecutor::SetLobValue(TDAParam &param, TFieldType fieldType, const QString &text)
{
    const bool charLob = IsCharLobFieldType(fieldType);
    if (charLob && text.isEmpty() && FProviderName != QLatin1String("sql server")) {
        param.SetAsString(text);
        return;
    }
    if (fieldType == ftVarBytes) {
        param.SetAsString(text);
        return;
    }
    const TFieldType lobType =
        charLob && FUnicode && fieldType == ftOraClob ? ftWideMemo : fieldType;
    // The BLOB of a wide memo holds UTF-16 and any other the bytes as they are: the text goes
    // in the form of the type it is loaded as, whatever the connection's UseUnicode says.
    QByteArray bytes;
    if (lobType == ftWideMemo)
        bytes = QByteArray(reinterpret_cast<const char *>(text.utf16()),
                           text.size() * qsizetype(sizeof(char16_t)));
    else
        bytes = text.toUtf8();
    QBuffer stream(&bytes);
    stream.open(QIODevice::ReadOnly);
    param.ParamType = ptInput;
    param.LoadFromStream(stream, lobType);
}

void TOneByOneExecutor::PostRow(int row)
{
    FRow = row;
    // Rows the database lost since the last commit take every later row of the writer with
    // them: kept in a transaction begun anew, they would be in the table without those before.
    if (FRowsLost)
        throw EConnectionLost(FRowsLostMessage, row - CommittedRows(row));
    try {
        FDataSet->Execute();
        if (FUpdates && FDataSet->GetRowsAffected() == 0)
            ++FUnmatchedRows;
        FWrittenRows = row + 1;
    } catch (const Exception &error) {
        if (FRow <= LoggedDateRows && !FDateLog.isEmpty()) {
            TLog::GetGlobalLogger().Error(QStringLiteral("In TUniDBWriter.Write, All Date: ")
                                          + FDateLog);
            FDateLog.clear();
        }
        const QString text = StatementErrorText(FDataSet->SQL(), error.Message());
        if (IsConnectionLoss(error))
            RaiseRowsLost(row, QStringLiteral("The connection to the database was lost"), text);
        // A deadlock or a lock timeout rolls the whole transaction back, not the row alone.
        if (UsesTransaction() && IsRollback(error))
            RaiseRowsLost(row, QStringLiteral("The database rolled the transaction back"), text);
        throw Exception(text);
    }
    FDateLog.clear();
    if (UsesTransaction() && (row + 1) % FCommitCount == 0) {
        try {
            CommitAndContinue();
        } catch (const Exception &error) {
            RaiseRowsLost(row, QStringLiteral("A commit failed"), error.Message());
        }
        FCommittedRows = row + 1;
    }
}

int TOneByOneExecutor::CommittedRows(int row) const
{
    // Without a transaction of the writer's every row written before is in the table.
    return UsesTransaction() ? FCommittedRows : row;
}

void TOneByOneExecutor::RaiseRowsLost(int row, const QString &what, const QString &text)
{
    FRowsLost = true;
    const int committed = CommittedRows(row);
    FRowsLostMessage = what
                       + QStringLiteral(": %1 rows were committed, the rows written after them "
                                        "were not.")
                             .arg(committed)
                       + CrLf + text;
    throw EConnectionLost(FRowsLostMessage, row - committed);
}

// SQLSTATE class 08 (connection exception) and 40003 (statement completion unknown: the
// connection failed during the statement).
bool TOneByOneExecutor::IsConnectionLoss(const Exception &error)
{
    const QString state = CliState(error);
    return state.startsWith(QLatin1String("08")) || state == QLatin1String("40003");
}

// SQLSTATE class 40 (transaction rollback): a deadlock, a lock timeout.
bool TOneByOneExecutor::IsRollback(const Exception &error)
{
    return CliState(error).startsWith(QLatin1String("40"));
}

QString TOneByOneExecutor::CliState(const Exception &error)
{
    const Exception *inner = &error;
    if (const auto *uniError = dynamic_cast<const EUniError *>(&error); uniError && uniError->InnerError())
        inner = uniError->InnerError();
    const auto *cliError = dynamic_cast<const EODBCError *>(inner);
    return cliError ? cliError->State() : QString();
}

void TOneByOneExecutor::CommitAndContinue()
{
    TUniConnection &connection = UniConnectionOf(*FDataSet);
    connection.Commit();
    connection.StartTransaction();
}

void TOneByOneExecutor::Finish()
{
    FDateLog.clear();
    // The row that met a loss told it. Nothing is committed after it: a driver may answer a
    // commit on a connection that went away with success though the rows are gone.
    if (!FRowsLost && UsesTransaction()) {
        try {
            UniConnectionOf(*FDataSet).Commit();
        } catch (const Exception &error) {
            // The rows since the last commit are not in the table: said, and not counted as
            // imported, as when the connection goes away during a row.
            EndLostTransaction();
            RaiseRowsLost(FWrittenRows, QStringLiteral("The final commit failed"), error.Message());
        }
    }
    if (FRowsLost) {
        EndLostTransaction();
        return;
    }
    FDataSet->UnPrepare();
}

void TOneByOneExecutor::EndLostTransaction()
{
    // A connection still there (a transaction rolled back, a commit refused) gets its
    // transaction ended, so that later work on it is not held in it.
    try {
        RollBackLeftTransaction(UniConnectionOf(*FDataSet));
        FDataSet->UnPrepare();
    } catch (const Exception &) {
        // gone with the connection
    }
}

// --- Arrays of 1000 rows ---------------------------------------------------------------------

void TBatchOperateExecutor::Prepare()
{
    FCommitCount = 1000;
    FPendingRows = 0;
    FUnicode = UsesUnicode(UniConnectionOf(*FDataSet));
    FDataSet->Options().StrictUpdate = false;
    FDataSet->SQL().SetText(FSqlCreator->BuildInsertSqlWithNames());
    FParams.clear();
    FFieldTypes.clear();
    try {
        for (int i = 0; i < FColumnNames.size(); ++i) {
            TDAParam *param = FDataSet->Params().ParamByName(FSqlCreator->GetParamName(i));
            const TFieldType fieldType = FSqlCreator->GetFieldType(i);
            param->SetDataType(ArrayTypeOf(fieldType, FUnicode));
            param->ParamType = ptInput;
            param->SetValueCount(FCommitCount);
            FParams.push_back(param);
            FFieldTypes.push_back(fieldType);
        }
    } catch (const Exception &error) {
        throw Exception(StatementErrorText(FDataSet->SQL(), error.Message()));
    }
}

void TBatchOperateExecutor::SetValue(int row, int column, const QString &text)
{
    const QString name = FColumnNames.value(column);
    try {
        TDAParamValue &element = *FParams.at(size_t(column))->GetParamValue(row % FCommitCount);
        element.Clear();
        if (!IsNullText(text) && !FSqlCreator->IsNullIfValue(name, text))
            SetElementValue(element, FFieldTypes.at(size_t(column)), name, column, text);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("TBatchOperateExecutor.SetValue ") + name + CrLf
                        + error.Message());
    }
}

void TBatchOperateExecutor::SetElementValue(TDAParamValue &element, TFieldType fieldType,
                                            const QString &column, int columnIndex,
                                            const QString &text)
{
    if (IsCharLobFieldType(fieldType)) {
        element.SetAsMemo(text);
    } else if (IsLobFieldType(fieldType) && fieldType != ftVarBytes) {
        element.SetAsBlob(text.toUtf8());
    } else if (IsIntegerType(fieldType) || IsWideNumberType(fieldType)) {
        const QString number = NumberText(*FSqlCreator, columnIndex, text);
        if (!number.isEmpty())
            SetNumber(element, fieldType, number);
    } else if (fieldType == ftBoolean) {
        SetBoolean(element, text);
    } else if (IsDateTimeFieldType(fieldType)) {
        const QString value = text.trimmed();
        if (!TSqlCreator::IsNullDateText(value))
            element.SetAsString(FSqlCreator->NormalizeDateValue(column, value));
    } else if (FUnicode) {
        element.SetAsWideString(text);
    } else {
        element.SetAsString(text);
    }
}

void TBatchOperateExecutor::PostRow(int row)
{
    ++FPendingRows;
    if ((row + 1) % FCommitCount == 0)
        ExecuteBatch(FCommitCount);
}

void TBatchOperateExecutor::Finish()
{
    if (FPendingRows > 0)
        ExecuteBatch(FPendingRows);
}

void TBatchOperateExecutor::ExecuteBatch(int rows)
{
    FPendingRows = 0;
    try {
        FDataSet->ExecuteIters(rows, 0);
    } catch (const Exception &error) {
        throw Exception(StatementErrorText(FDataSet->SQL(), error.Message()));
    }
}


// --- Bulk loader --------------------------------------------------------------------------------

namespace {

constexpr int LoaderBatchSize = 2000;

// The in-memory type of a column's values. Texts are held as characters, never cut: a text
// column takes the length of its database type when it has one and is a wide memo otherwise.
// Decimals are held exact.
TFieldType TableFieldTypeOf(TFieldType fieldType, int length)
{
    if (fieldType == ftString || fieldType == ftWideString || fieldType == ftUnknown)
        return length > 0 ? ftWideString : ftWideMemo;
    if (fieldType == ftBCD || fieldType == ftCurrency)
        return ftFMTBcd;
    return fieldType;
}

// The number between "(" and ")" of a database type such as "VARCHAR(40)"; 0 without one.
int TypeLength(const QString &dbType)
{
    if (!dbType.contains(u'(') || !dbType.contains(u')'))
        return 0;
    return SubStringBetween(dbType, QStringLiteral("("), QStringLiteral(")")).trimmed().toInt();
}

// A row's texts as the bad file writes a row: quoted, separated by commas.
QString CsvLine(const QStringList &texts)
{
    QStringList quoted;
    for (const QString &text : texts)
        quoted << u'"' + QString(text).replace(u'"', QStringLiteral("\"\"")) + u'"';
    return quoted.join(u',');
}

} // namespace

TLoaderExecutor::TLoaderExecutor()
    : FLoader(std::make_unique<TUniLoader>()), FTable(std::make_unique<TVirtualTable>())
{
}

TLoaderExecutor::~TLoaderExecutor() = default;

void TLoaderExecutor::SetDataSet(TCustomDADataSet &dataSet)
{
    TDBWriteExecutor::SetDataSet(dataSet);
    FLoader->SetConnection(dataSet.Connection());
}

void TLoaderExecutor::Prepare()
{
    FCommitCount = LoaderBatchSize;
    FBatchSql.clear();
    RollBackLeftTransaction(UniConnectionOf(*FDataSet));
    // The column names are the catalog's own: quoted, as in the writer's other statements.
    FLoader->Options().SetQuoteNames(true);
    FLoader->Columns().Clear();
    FSqlCreator->Prepare();
    FTable->Close();
    FTable->DeleteFields();
    FFieldTypes.clear();
    FRowTexts.clear();
    for (int i = 0; i < FColumnNames.size(); ++i)
        AddField(i);
    FLoader->SetTableName(FSqlCreator->GetQualifiedTableName());
    FTable->Open();
    FTable->Append();
}

void TLoaderExecutor::AddField(int column)
{
    const TFieldType fieldType = FSqlCreator->GetFieldType(column);
    const int length = TypeLength(FSqlCreator->GetColumnDBType(column));
    const TFieldType tableType = TableFieldTypeOf(fieldType, length);
    const int size = tableType == ftWideString ? length : 0;
    FTable->AddField(FColumnNames[column], tableType, size);
    FFieldTypes.push_back(fieldType);
    // The loader binds each value as the table holds it, decimals exact: the column types of
    // the database's own description would send a decimal as a double.
    auto &loaderColumn = static_cast<TUniLoaderColumn &>(FLoader->Columns().Add());
    loaderColumn.Name = FColumnNames[column];
    loaderColumn.FieldType = tableType;
    loaderColumn.Size = size;
}

void TLoaderExecutor::SetValue(int, int column, const QString &text)
{
    const QString name = FColumnNames.value(column);
    try {
        TField &field = *FTable->Fields()[column];
        if (FCurrentTexts.size() <= column)
            FCurrentTexts.resize(FColumnNames.size());
        FCurrentTexts[column] = text;
        // A row refused before has left its values in the record.
        field.Clear();
        if (!IsNullText(text) && !FSqlCreator->IsNullIfValue(name, text))
            SetFieldValue(field, FFieldTypes.at(size_t(column)), column, text);
    } catch (const Exception &error) {
        throw Exception(QStringLiteral("TLoaderExecutor.SetValue ") + name + CrLf
                        + error.Message());
    }
}

void TLoaderExecutor::SetFieldValue(TField &field, TFieldType fieldType, int column,
                                    const QString &text)
{
    if (IsIntegerType(fieldType) || IsWideNumberType(fieldType)) {
        const QString number = NumberText(*FSqlCreator, column, text);
        if (!number.isEmpty())
            SetNumber(field, fieldType, number);
    } else if (fieldType == ftBoolean) {
        SetBoolean(field, text);
    } else if (IsDateTimeFieldType(fieldType)) {
        const QString value = text.trimmed();
        if (!TSqlCreator::IsNullDateText(value))
            field.SetAsDateTime(FSqlCreator->StrToDateTimeValue(column, value));
    } else {
        if (field.Size() > 0 && text.size() > field.Size())
            throw Exception(QStringLiteral("The value is longer than the column's %1 characters")
                                .arg(field.Size()));
        field.SetAsString(text);
    }
}

void TLoaderExecutor::PostRow(int row)
{
    FTable->Post();
    FRowTexts.push_back(FCurrentTexts);
    FCurrentTexts.clear();
    // The next row has its record whatever the load answers.
    TScopeExit next([this] { FTable->Append(); });
    if ((row + 1) % FCommitCount == 0)
        LoadBatch();
}

void TLoaderExecutor::Finish()
{
    FTable->Cancel();
    TScopeExit drop([this] {
        FTable->Close();
        FTable->DeleteFields();
    });
    LoadBatch();
}

void TLoaderExecutor::LoadBatch()
{
    FBatchSql.clear();
    QString messages;
    TScopeExit empty([this] {
        FTable->Clear();
        FRowTexts.clear();
    });
    size_t firstRow = 0; // the batch's row at the table's first record
    while (!FTable->IsEmpty()) {
        QString message;
        const int refused = TryLoad(message);
        if (refused < 0)
            break;
        messages += message + CrLf;
        // A load that failed before its first row took none of them.
        if (refused == 0) {
            for (size_t row = firstRow; row < FRowTexts.size(); ++row)
                FBatchSql += CrLf + CsvLine(FRowTexts[row]);
            break;
        }
        FBatchSql += CrLf + CsvLine(FRowTexts[firstRow + size_t(refused) - 1]);
        // The rows before the refused one are in the database; the load goes on after it.
        FTable->First();
        for (int i = 0; i < refused; ++i)
            FTable->Delete();
        firstRow += size_t(refused);
    }
    if (!messages.isEmpty())
        throw Exception(messages);
}

// The loader reports its progress after each row it was given, and sends a row when it is given
// the next one or at its end: when a load fails after n reports, rows 1 to n - 1 are in the
// database and row n was refused.
int TLoaderExecutor::TryLoad(QString &message)
{
    int reports = 0;
    FLoader->OnProgress = [&reports](TDALoader &, int) { ++reports; };
    try {
        FLoader->LoadFromDataSet(FTable.get());
    } catch (const Exception &error) {
        message = error.Message();
        return reports;
    }
    return -1;
}

} // namespace tolvane
