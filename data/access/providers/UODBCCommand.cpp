#include "data/access/providers/UODBCCommand.h"

#include "data/access/provider/UDlProps.h"
#include "data/access/providers/UODBCClasses.h"
#include "data/access/providers/UODBCMetaData.h"
#include "data/access/providers/UODBCParser.h"
#include "data/access/provider/UDataHelper.h"
#include "data/memory/UBlob.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"
#include "platform/UCleanupLog.h"
#include "platform/UScopeGuard.h"

#include <algorithm>
#include <limits>

namespace tolvane {

namespace {

// Whether the text is one INSERT, UPDATE, DELETE or MERGE: its first word says so, and no ";"
// comes before its end. Such a statement gives a result set only when it has result columns
// (a change read back is a SELECT); a CALL, several statements or a text that starts with a
// comment may give one at any run.
bool IsSingleRowChange(const QString &sql)
{
    const QStringView text = QStringView(sql).trimmed();
    qsizetype end = 0;
    while (end < text.size() && text[end].isLetter())
        ++end;
    const QStringView word = text.left(end);
    const bool change = word.compare(QLatin1String("INSERT"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("UPDATE"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("DELETE"), Qt::CaseInsensitive) == 0
        || word.compare(QLatin1String("MERGE"), Qt::CaseInsensitive) == 0;
    const qsizetype semicolon = text.indexOf(u';');
    return change && (semicolon < 0 || semicolon == text.size() - 1);
}

} // namespace

// --- TODBCSQLInfo -------------------------------------------------------------------------

TODBCSQLInfo::TODBCSQLInfo(TSQLParserClass parserClass, const TDlConnection *connection)
    : TSQLInfo(parserClass), FConnection(static_cast<const TODBCConnection *>(connection))
{
}

int TODBCSQLInfo::IdentCase() const
{
    if (!FConnection)
        return sicMixed;
    switch (FConnection->IdentCase()) {
    case icUpper: return sicUpper;
    case icLower: return sicLower;
    default: return sicMixed;
    }
}

// --- TODBCCommand -------------------------------------------------------------------------

TODBCCommand::TODBCCommand() = default;

TODBCCommand::~TODBCCommand()
{
    try {
        Unprepare();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Freeing a statement"));
    }
}

TODBCConnection &TODBCCommand::Connection() const
{
    if (!FConnection)
        throw Exception(QStringLiteral("Connection is not defined"));
    return static_cast<TODBCConnection &>(*FConnection);
}

void TODBCCommand::SetConnection(TDlConnection *connection)
{
    if (connection == FConnection)
        return;
    Unprepare();
    TDlCommand::SetConnection(connection);
}

void TODBCCommand::SetSQL(const QString &sql)
{
    if (FStatement && sql != FUserSQL)
        Unprepare();
    TDlCommand::SetSQL(sql);
}

void TODBCCommand::Check(SQLRETURN rc)
{
    Connection().Check(rc, SQL_HANDLE_STMT, FStatement, FOwnerComponent);
}

TSQLInfoClass TODBCCommand::GetSQLInfoClass() const
{
    return &NewInstance<TODBCSQLInfo, TSQLInfo, TSQLParserClass, const TDlConnection *>;
}

TSQLParserClass TODBCCommand::GetParserClass() const
{
    return &CreateODBCParser;
}

TParamDescClass TODBCCommand::GetParamDescClass() const
{
    return &NewInstance<TODBCParamDesc, TParamDesc>;
}

TDlMapRulesClass TODBCCommand::GetMapRulesClass() const
{
    return &NewInstance<TODBCMapRules, TDlMapRules>;
}

TDlMapRulesClass TDB2Command::GetMapRulesClass() const
{
    return &NewInstance<TDB2MapRules, TDlMapRules>;
}

void TODBCCommand::Prepare()
{
    if (FTextPrepared)
        return;
    AllocStatement();
    const TScopeFail unprepare([this] { Unprepare(); });
    InternalPrepare();
    FTextPrepared = true;
    FKnownWithoutResults = false;
}

void TODBCCommand::AllocStatement()
{
    if (FStatement)
        return;
    TODBCConnection &connection = Connection();
    if (!connection.GetConnected())
        throw Exception(QStringLiteral("Operation is not allowed when the connection is closed"));
    auto &cli = connection.Cli();
    SQLHSTMT statement = nullptr;
    // A statement that could not be made has no diagnostics of its own: the connection's tell.
    connection.Check(cli.SQLAllocHandle(SQL_HANDLE_STMT, connection.Handle(), &statement),
                     SQL_HANDLE_DBC, connection.Handle(), FOwnerComponent);
    FStatement = statement;
    FHandleSerial = connection.HandleSerial();
    FBindings.clear();
    const TScopeFail unprepare([this] { Unprepare(); });
    if (FCommandTimeout != 0)
        Check(cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_QUERY_TIMEOUT,
                                  reinterpret_cast<SQLPOINTER>(SQLLEN(FCommandTimeout)), 0));
    FCursorState = csPrepared;
}

QString TODBCCommand::StatementText() const
{
    if (FSQL.trimmed().isEmpty())
        throw Exception(QStringLiteral("No SQL statement provided"));
    if (Connection().IsCommentAllowed())
        return FSQL;
    // Rebuilt from the lexer's tokens without the comments; blanks, quotes and case kept.
    auto parser = GetParserClass()(FSQL);
    parser->SkipBlanks = false;
    parser->KeepQuotes = true;
    parser->UpperCaseKeywords = false;
    QString text;
    for (int code = parser->GetNextCode(); code != lcEnd; code = parser->GetNextCode())
        if (code != lcComment)
            text += FSQL.mid(parser->TokenStart(),
                             parser->CurrentPosition() - parser->TokenStart());
    return text;
}

void TODBCCommand::InternalPrepare()
{
    const QString text = StatementText();
    std::vector<SQLWCHAR> wide = CliInputText(text);
    Check(Connection().Cli().SQLPrepareW(FStatement, wide.data(),
                                         static_cast<SQLINTEGER>(text.size())));
}

bool TODBCCommand::HoldsLiveStatement() const
{
    const auto *connection = static_cast<const TODBCConnection *>(FConnection);
    return FStatement && connection && connection->GetConnected()
           && connection->HandleSerial() == FHandleSerial;
}

void TODBCCommand::Unprepare()
{
    if (FStatement) {
        const bool live = HoldsLiveStatement();
        const SQLHSTMT statement = std::exchange(FStatement, nullptr);
        FBindings.clear();
        if (live)
            Connection().Cli().SQLFreeHandle(SQL_HANDLE_STMT, statement);
    }
    FTextPrepared = false;
    FKnownWithoutResults = false;
    FCursorState = csInactive;
    TDlCommand::Unprepare();
}

void TODBCCommand::Close()
{
    if (HoldsLiveStatement())
        Connection().Cli().SQLCloseCursor(FStatement);
}

void TODBCCommand::DetectCommandType()
{
    SQLSMALLINT count = 0;
    Check(Connection().Cli().SQLNumResultCols(FStatement, &count));
    FCommandType = count < 1 ? ctStatement : ctCursor;
}

bool TODBCCommand::HasLongDataParams() const
{
    for (int i = 0; i < FParams.Count(); ++i) {
        const TParamDesc *param = FParams.Items(i);
        const std::uint16_t type = param->GetDataType();
        if (type >= dtBlob && type <= dtWideMemo &&
            (param->GetParamType() == pdInput || param->GetParamType() == pdUnknown))
            return true;
    }
    return false;
}

void TODBCCommand::RenewStatementAfterReconnect()
{
    if (!FStatement || HoldsLiveStatement())
        return;
    // The connection was closed or made again: the statement went with the old handle, and its
    // value may now name another statement. Prepared it stays, on the new handle.
    const bool textPrepared = std::exchange(FTextPrepared, false);
    FStatement = nullptr;
    if (textPrepared)
        Prepare();
    else
        AllocStatement();
}

void TODBCCommand::Execute()
{
    if (FCursorState > csPrepared)
        return;
    const bool wasPrepared = GetPrepared();
    const TScopeExit finish([&] {
        if (!wasPrepared) {
            try {
                Unprepare();
            } catch (...) {
                LogCleanupFailure(QStringLiteral("Freeing a statement after its execution"));
            }
        }
    });
    bool success = false;
    try {
        RenewStatementAfterReconnect();
        // A statement whose last run gave no result set has no cursor to close.
        if (!wasPrepared)
            Prepare();
        else if (FCommandType != ctStatement)
            Close();
        auto &cli = Connection().Cli();
        const bool array = FBatchIters != 1 || FBatchOffset != 0;
        FArrayBindingUsed = false;
        // A long value of one row goes at a time: the driver's token then names the parameter,
        // and nothing depends on how the driver numbers the rows of an array.
        if (array && !HasLongDataParams() &&
            !IsCliError(cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAM_BIND_TYPE,
                                            reinterpret_cast<SQLPOINTER>(
                                                SQLLEN(SQL_PARAM_BIND_BY_COLUMN)),
                                            0)) &&
            !IsCliError(cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAMSET_SIZE,
                                            reinterpret_cast<SQLPOINTER>(SQLLEN(FBatchIters)),
                                            0))) {
            FArrayBindingUsed = true;
            // The set size stays on the statement: a later single execution must not run the
            // rows of this one again from buffers that may be gone.
            const TScopeExit single([&] {
                cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAMSET_SIZE,
                                    reinterpret_cast<SQLPOINTER>(SQLLEN(1)), 0);
            });
            InternalExecute();
        } else if (array) {
            ExecuteRowByRow();
        } else {
            InternalExecute();
        }
        if (wasPrepared && !FExecutedByRecordSet)
            Close();
        success = true;
    } catch (...) {
        if (!FExecutedByRecordSet && !FExecutingBatch)
            NotifyAfterExecute(false);
        throw;
    }
    // A batch tells its end itself, once.
    if (!FExecutedByRecordSet && !FExecutingBatch)
        NotifyAfterExecute(success);
}

void TODBCCommand::ExecuteRowByRow()
{
    const int rows = FBatchIters;
    const int offset = FBatchOffset;
    int total = 0;
    FExecutingRowByRow = true;
    const TScopeExit restore([&] {
        FBatchIters = rows;
        FBatchOffset = offset;
        FExecutingRowByRow = false;
        FRowsAffected = total;
    });
    // A failing row stops the run; the rows before it stay executed. Each row is bound to the
    // first row of the buffers, and its answers are read back to its own item before the next
    // row takes that place.
    for (int row = 0; row < rows; ++row) {
        FBatchIters = 1;
        FBatchOffset = offset + row;
        InternalExecute();
        total += FRowsAffected;
    }
}

void TODBCCommand::InternalExecute()
{
    TODBCConnection &connection = Connection();
    auto &cli = connection.Cli();
    BindParams();
    // Each entry tells of this execution only: a row run alone is reported in the first one.
    std::fill(FStatusArray.begin(), FStatusArray.end(), SQLUSMALLINT(0xFFFF));
    bool cancelled = false;
    SQLRETURN rc = [&] {
        const TRunningStatement running(connection, FStatement, &cancelled);
        return FTextPrepared ? cli.SQLExecute(FStatement) : ExecuteText();
    }();
    if (rc == SQL_NEED_DATA)
        rc = SendLongData();
    // A cancel that reached the statement just as it ended may have made the driver manager
    // close it: it ran all the same, and only what is left to read of it is gone.
    bool closed = false;
    if (rc == SQL_NO_DATA) {
        FRowsAffected = 0; // a searched change that matched no row
    } else {
        Check(rc);
        SQLLEN rows = 0;
        const SQLRETURN counted = cli.SQLRowCount(FStatement, &rows);
        closed = cancelled && IsCliError(counted);
        if (closed)
            rows = CountFromDiagnostics();
        else
            Check(counted);
        FRowsAffected =
            static_cast<int>(std::clamp<SQLLEN>(rows, -1, std::numeric_limits<int>::max()));
        if (FRowCountMode == 1) {
            const int succeeded = static_cast<int>(
                std::count(FStatusArray.begin(), FStatusArray.end(), SQL_PARAM_SUCCESS));
            // Rows run one at a time add up over the batch.
            FBatchRowsProcessed =
                FExecutingRowByRow ? FBatchRowsProcessed + succeeded : succeeded;
        } else if (FRowCountMode == 2) {
            if (!FArrayBindingUsed)
                ++FBatchRowsProcessed;
            else
                FBatchRowsProcessed = static_cast<int>(FProcessedCount);
        } else {
            FBatchRowsProcessed = 0;
        }
    }
    // A closed statement has no rows to read, whatever it was known to return before.
    if (closed)
        FCommandType = ctStatement;
    else if (!connection.DetectFieldsOnPrepare() || FCommandType != ctCursor)
        DetectResults();
    ReadOutParams(FBatchIters, FBatchOffset);
}

SQLLEN TODBCCommand::CountFromDiagnostics()
{
    SQLLEN rows = 0;
    const SQLRETURN rc = Connection().Cli().SQLGetDiagFieldW(
        SQL_HANDLE_STMT, FStatement, 0, SQL_DIAG_ROW_COUNT, &rows, 0, nullptr);
    return IsCliError(rc) ? -1 : rows;
}

void TODBCCommand::DetectResults()
{
    if (FKnownWithoutResults)
        return;
    DetectCommandType();
    bool more = false;
    if (FCommandType != ctCursor) {
        // A further result may come with a warning; a later statement's failure is its error.
        const SQLRETURN rc = Connection().Cli().SQLMoreResults(FStatement);
        more = rc != SQL_NO_DATA;
        if (more) {
            Check(rc);
            DetectCommandType();
        }
    }
    FKnownWithoutResults =
        FTextPrepared && !more && FCommandType == ctStatement && IsSingleRowChange(FSQL);
}

SQLRETURN TODBCCommand::ExecuteText()
{
    const QString text = StatementText();
    std::vector<SQLWCHAR> wide = CliInputText(text);
    return Connection().Cli().SQLExecDirectW(FStatement, wide.data(),
                                             static_cast<SQLINTEGER>(text.size()));
}

void TODBCCommand::ReadOutParams(int rows, int offset)
{
    for (int i = 0; i < FParams.Count(); ++i) {
        auto *param = static_cast<TODBCParamDesc *>(FParams.Items(i));
        if (param->GetParamType() != pdInput && param->GetParamType() != pdUnknown)
            param->ReadValues(rows, offset);
    }
}

void TODBCCommand::BindParams()
{
    TODBCConnection &connection = Connection();
    const int rows = FBatchIters;
    const int offset = FBatchOffset;
    const bool array = FArrayBindingUsed;
    Variant maxString;
    connection.GetProp(prMaxStringSize, maxString);
    const int maxStringSize = maxString.AsInteger();
    FLongDataParams.clear();
    // Bindings of dropped descriptors point at freed buffers: the driver lets go of them all.
    if (FBindings.size() > static_cast<size_t>(FParams.Count())) {
        Check(connection.Cli().SQLFreeStmt(FStatement, SQL_RESET_PARAMS));
        FBindings.clear();
    }
    for (int i = 0; i < FParams.Count(); ++i) {
        auto &param = static_cast<TODBCParamDesc &>(*FParams.Items(i));
        const std::uint16_t type = param.GetDataType();
        const TParamDirection direction = param.GetParamType();
        const bool input = direction == pdUnknown || direction == pdInput ||
                           direction == pdInputOutput;
        if (rows + offset > std::max(param.GetArraySize(), 1))
            throw Exception(QStringLiteral("Invalid batch parameters count"));
        const int itemSize = param.NeededItemSize(rows, offset, maxStringSize);
        param.AllocBuffers(rows, itemSize);
        TODBCParamDesc::TWriteResult written;
        if (input)
            written = param.WriteValues(rows, offset, connection.IsEmptyStringAllowed(),
                                        direction == pdInput || direction == pdUnknown);
        const std::uint16_t cliType = param.CliDataType(rows, offset);
        SQLULEN columnSize = static_cast<SQLULEN>(std::max(param.GetSize(), 0));
        SQLSMALLINT digits = 0;
        switch (type) {
        case dtUnknown:
            columnSize = 1;
            break;
        case dtBCD:
            columnSize = 18;
            digits = 4;
            break;
        case dtFMTBCD:
            columnSize = static_cast<SQLULEN>(std::max(written.Precision + written.Scale, 1));
            digits = static_cast<SQLSMALLINT>(written.Scale);
            break;
        case dtBlob:
        case dtMemo:
        case dtWideMemo: {
            // The rows of an array share one binding: it names the longest value any of them
            // holds or gets back (the item less its terminator, in characters of the type).
            const int unit = cliType == dtWideMemo ? 2 : 1;
            columnSize = array ? static_cast<SQLULEN>(std::max(itemSize - unit, 0) / unit)
                               : std::numeric_limits<SQLINTEGER>::max();
            break;
        }
        default:
            if (itemSize > 0 && (type <= 6 || type == dtGuid || type >= dtBytes))
                // Texts and bytes: the size these values need (the item less its zero), not
                // that of a buffer kept from longer ones.
                columnSize = std::max<SQLULEN>(
                    columnSize, (itemSize - 1) / ((type == 3 || type == 4 || type == 6) ? 2 : 1));
            break;
        }
        if (columnSize == 0 && !(type >= dtBlob && type <= dtWideMemo))
            columnSize = 1;
        AdjustParamSize(param, columnSize, digits);
        SQLPOINTER value = param.Buffer();
        SQLLEN bufferLength = std::max(param.ItemSize(), 0);
        if (param.SentAtExecution()) {
            // The token the driver hands back names the parameter by its position + 1.
            value = reinterpret_cast<SQLPOINTER>(static_cast<std::intptr_t>(i + 1));
            FLongDataParams.push_back(i);
        }
        SQLSMALLINT cliDirection = SQL_PARAM_INPUT;
        switch (direction) {
        case pdUnknown:
        case pdInput: cliDirection = SQL_PARAM_INPUT; break;
        case pdInputOutput: cliDirection = SQL_PARAM_INPUT_OUTPUT; break;
        case pdOutput:
        case pdResult: cliDirection = SQL_PARAM_OUTPUT; break;
        default: throw EAssertionFailed(QStringLiteral("ODBCClassesUni"));
        }
        const TParamBinding binding{cliDirection, GetCDataType(cliType),
                                    GetSQLType(cliType, param.GetSubDataType()), columnSize,
                                    digits, value, bufferLength, param.Indicators()};
        BindParam(i, binding);
    }
}

void TODBCCommand::BindParam(int index, const TParamBinding &binding)
{
    // The driver reads the bound buffers at each execution: a binding it holds already needs
    // no new call.
    const auto slot = static_cast<size_t>(index);
    if (slot < FBindings.size() && FBindings[slot] == binding)
        return;
    if (slot >= FBindings.size())
        FBindings.resize(slot + 1);
    FBindings[slot].reset();
    Check(Connection().Cli().SQLBindParameter(
        FStatement, static_cast<SQLUSMALLINT>(index + 1), binding.Direction, binding.CType,
        binding.SqlType, binding.ColumnSize, binding.Digits, binding.Value,
        binding.BufferLength, binding.Indicators));
    FBindings[slot] = binding;
}

SQLRETURN TODBCCommand::SendLongData()
{
    auto &cli = Connection().Cli();
    constexpr qsizetype Piece = 65536;
    // Each value is asked for once; a driver that keeps asking is not followed forever.
    for (size_t requests = 0;; ++requests) {
        SQLPOINTER token = nullptr;
        const SQLRETURN rc = cli.SQLParamData(FStatement, &token);
        if (rc != SQL_NEED_DATA)
            return rc;
        QByteArray data;
        try {
            data = RequestedLongData(token, requests);
        } catch (...) {
            // The statement still waits for data: the cancel makes it ready to run again.
            cli.SQLCancel(FStatement);
            throw;
        }
        for (qsizetype sent = 0; sent < data.size(); sent += Piece) {
            const qsizetype length = std::min(Piece, data.size() - sent);
            Check(cli.SQLPutData(FStatement, const_cast<char *>(data.constData() + sent),
                                 static_cast<SQLLEN>(length)));
        }
    }
}

QByteArray TODBCCommand::RequestedLongData(SQLPOINTER token, size_t requests) const
{
    if (requests >= FLongDataParams.size())
        throw Exception(QStringLiteral("The driver asked for more values than the "
                                       "statement sends at execution"));
    // The driver may ask in any order: its token says which parameter it wants.
    const auto position = reinterpret_cast<std::intptr_t>(token) - 1;
    if (std::find(FLongDataParams.begin(), FLongDataParams.end(), position) ==
        FLongDataParams.end())
        throw Exception(QStringLiteral("The driver asked for the data of a parameter that "
                                       "is not sent at execution"));
    const auto &param =
        static_cast<const TODBCParamDesc &>(*FParams.Items(static_cast<int>(position)));
    return param.LongData(FBatchOffset);
}

void TODBCCommand::InternalExecuteBatch(int rows, int offset)
{
    TODBCConnection &connection = Connection();
    auto &cli = connection.Cli();
    FBatchIters = rows;
    FBatchOffset = offset;
    FBatchRowsProcessed = 0;
    // The status attributes need the statement; one made here goes again at the end.
    const bool wasPrepared = GetPrepared();
    if (!wasPrepared)
        Prepare();
    else
        RenewStatementAfterReconnect(); // the status attributes go to the live statement
    FExecutingBatch = true;
    const TScopeExit reset([&] {
        FExecutingBatch = false;
        // The statement must not keep pointers into this command's memory (one gone with its
        // connection handle keeps nothing).
        const bool live = HoldsLiveStatement();
        if (live && FRowCountMode == 1)
            cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAM_STATUS_PTR, nullptr, 0);
        if (live && FRowCountMode == 2)
            cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAMS_PROCESSED_PTR, nullptr, 0);
        FRowCountMode = 0;
        FStatusArray.clear();
        FBatchIters = 1;
        FBatchOffset = 0;
        if (!wasPrepared) {
            try {
                Unprepare();
            } catch (...) {
                LogCleanupFailure(QStringLiteral("Freeing the statement of a batch"));
            }
        }
    });
    SQLUINTEGER mode = 0;
    connection.Check(cli.SQLGetInfoW(connection.Handle(), SQL_PARAM_ARRAY_ROW_COUNTS, &mode, 4,
                                     nullptr),
                     SQL_HANDLE_DBC, connection.Handle(), FOwnerComponent);
    FRowCountMode = mode == SQL_PARC_BATCH ? 1 : mode == SQL_PARC_NO_BATCH ? 2 : 0;
    if (FRowCountMode == 1) {
        FStatusArray.assign(std::max(rows, 1), SQLUSMALLINT(0xFFFF));
        Check(cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAM_STATUS_PTR, FStatusArray.data(), 0));
    } else if (FRowCountMode == 2) {
        FProcessedCount = 0;
        Check(cli.SQLSetStmtAttrW(FStatement, SQL_ATTR_PARAMS_PROCESSED_PTR, &FProcessedCount,
                                  0));
    }
    Execute();
}

QString TODBCCommand::CreateProcCall(const QString &name, bool describeParams)
{
    if (describeParams)
        DescribeProcParams(name);
    QString userText;
    QString driverText;
    int first = 0;
    if (FParams.Count() > 0 && FParams.Items(0)->GetParamType() == pdResult) {
        userText = QStringLiteral("{:") + FParams.Items(0)->GetName() + QStringLiteral(" = call ") +
                   name + QLatin1Char('(');
        driverText = QStringLiteral("{? = call ") + name + QLatin1Char('(');
        first = 1;
    } else {
        userText = QStringLiteral("{call ") + name + QLatin1Char('(');
        driverText = userText;
    }
    for (int i = first; i < FParams.Count(); ++i) {
        if (i > first) {
            userText += QStringLiteral(", ");
            driverText += QStringLiteral(", ");
        }
        userText += QLatin1Char(':') + FParams.Items(i)->GetName();
        driverText += QLatin1Char('?');
    }
    userText += QStringLiteral(")}");
    driverText += QStringLiteral(")}");
    FSQL = driverText;
    FUserSQL = userText;
    return userText;
}

bool TODBCCommand::SetProp(int prop, const Variant &value)
{
    if (prop == prCommandTimeout) {
        FCommandTimeout = value.AsInteger();
        return true;
    }
    return TDlCommand::SetProp(prop, value);
}

bool TODBCCommand::GetProp(int prop, Variant &value)
{
    switch (prop) {
    case prRowsProcessed:
        value = FRowsAffected;
        return true;
    case prCommandTimeout:
        value = FCommandTimeout;
        return true;
    default:
        return TDlCommand::GetProp(prop, value);
    }
}

SQLSMALLINT TODBCCommand::GetCDataType(std::uint16_t dataType) const
{
    switch (dataType) {
    case dtUnknown:
    case dtString:
    case dtExtString:
    case 5:
    case dtBCD:
    case dtFMTBCD:
    case dtMemo:
    case dtGuid:
        return 1; // char
    case dtWideString:
    case dtExtWideString:
    case 6:
    case dtWideMemo:
        return -8; // wchar
    case dtInt8: return -26;
    case dtUInt8: return -28;
    case dtInt16: return -15;
    case dtUInt16: return -17;
    case dtInt32: return -16;
    case dtUInt32: return -18;
    case dtInt64: return -25;
    case dtUInt64: return -27;
    case dtSingle:
    case dtFloat:
    case dtCurrency: return 8;
    case dtDate: return 91;
    case dtTime: return 92;
    case dtDateTime:
    case dtSQLTimeStamp: return 93;
    case dtBoolean: return -15;
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes:
    case dtBlob: return -2;
    default:
        throw EAssertionFailed(QStringLiteral("ODBCClassesUni"));
    }
}

SQLSMALLINT TODBCCommand::GetSQLType(std::uint16_t dataType, std::uint16_t subDataType) const
{
    switch (dataType) {
    case dtUnknown: return 12;
    case dtString:
    case dtExtString: return subDataType == 5 ? 1 : 12;
    case 5: return 1;
    case dtWideString:
    case dtExtWideString: return subDataType == 6 ? -8 : -9;
    case 6: return -8;
    case dtInt8:
    case dtUInt8: return -6;
    case dtInt16:
    case dtUInt16: return 5;
    case dtInt32:
    case dtUInt32: return 4;
    case dtInt64:
    case dtUInt64: return -5;
    case dtSingle:
    case dtFloat:
    case dtCurrency: return 8;
    case dtBCD:
    case dtFMTBCD: return 2;
    case dtDate: return 91;
    case dtTime: return 92;
    case dtDateTime:
    case dtSQLTimeStamp: return 93;
    case dtBoolean: return -7;
    case dtBytes:
    case dtVarBytes:
    case dtExtVarBytes: return -3;
    case dtBlob: return -4;
    case dtMemo: return -1;
    case dtWideMemo: return -10;
    case dtGuid: return -11;
    default:
        throw EAssertionFailed(QStringLiteral("ODBCClassesUni"));
    }
}

} // namespace tolvane

namespace tolvane {

bool TODBCCommand::ReadBlob(TBlob &blob, SQLUSMALLINT column, SQLSMALLINT cType)
{
    auto &cli = Connection().Cli();
    const int terminator = cType == SQL_C_WCHAR ? 2 : cType == SQL_C_CHAR ? 1 : 0;
    const qint64 pieceSize = blob.GetPieceSize() > terminator ? blob.GetPieceSize()
                                                              : DefaultBlobPieceSize;
    for (;;) {
        TBlobPiece *piece = TBlob::AllocPiece(pieceSize);
        SQLLEN indicator = 0;
        const SQLRETURN rc = cli.SQLGetData(FStatement, column, cType, PieceData(piece),
                                            SQLLEN(pieceSize), &indicator);
        if (rc == SQL_NO_DATA || IsCliError(rc) || indicator == SQL_NULL_DATA || indicator == 0) {
            blob.ReallocPiece(piece, 0);
            // "No data" ends a value whose last piece filled the buffer exactly, when the
            // driver gave no total length.
            if (rc != SQL_NO_DATA && IsCliError(rc))
                Check(rc);
            // The first piece tells whether the value is NULL; a later one only ends it.
            return indicator != SQL_NULL_DATA;
        }
        const qint64 room = pieceSize - terminator;
        const bool full = rc == SQL_SUCCESS_WITH_INFO
                       && (indicator == SQL_NO_TOTAL || indicator > room);
        piece->Used = qint32(full ? room : std::min<qint64>(indicator, room));
        if (piece->Used < piece->Size / 2)
            blob.ReallocPiece(piece, piece->Used);
        blob.AppendPiece(piece);
        if (rc == SQL_SUCCESS)
            return true;
    }
}

void TODBCCommand::DescribeProcParams(const QString &name)
{
    TODBCConnection &connection = Connection();
    const TSQLInfo &info = GetSQLInfo();
    const std::array<QString, 4> parts = info.SplitObjectName(name);
    TMetaDataArgs args;
    args.ObjectName = info.NormalizeName(parts[0], false, true);
    args.SchemaName = info.NormalizeName(parts[1], false, true);
    args.CatalogName = info.NormalizeName(parts[2], false, true);
    if (args.SchemaName.isEmpty())
        args.SchemaName = connection.GetCachedSchema();
    if (args.CatalogName.isEmpty())
        args.CatalogName = connection.GetCachedCatalog();
    args.ColumnName = QStringLiteral("%");
    const auto catalog = connection.CreateMetaDataRecordSet();
    catalog->SetCatalogCall(mkProcedureColumns, args);
    catalog->Open();
    TruncateParams(0);
    TDataHelper row(*catalog);
    while (row.NextRecord()) {
        TParamDirection direction;
        switch (row.GetFieldValue(5).AsInteger()) {
        case 1: direction = pdInput; break;
        case 2: direction = pdInputOutput; break;
        case 3: continue; // a column of a result set
        case 4: direction = connection.IsOutParamInOut() ? pdInputOutput : pdOutput; break;
        case 5:
            if (!connection.IsReturnValueAllowed())
                continue;
            direction = pdResult;
            break;
        default: direction = pdUnknown; break;
        }
        QString paramName = row.GetFieldValue(4).AsString();
        if (paramName.startsWith(u'@'))
            paramName.remove(0, 1);
        const Variant sqlType = row.GetFieldValue(6);
        const Variant size = row.GetFieldValue(8);
        const Variant digits = row.GetFieldValue(10);
        const TODBCFieldType type = DescribeFieldType(
            sqlType.IsNull() ? GetSQLTypeByName(row.GetFieldValue(7).AsString())
                             : SQLSMALLINT(sqlType.AsInteger()),
            size.IsNull() ? 0 : SQLULEN(std::max(size.AsInteger(), 0)),
            digits.IsNull() ? 0 : SQLSMALLINT(digits.AsInteger()), false, TODBCDescribeOptions());
        TParamDesc *param = AddParam();
        param->SetName(paramName);
        param->SetDataType(type.DataType);
        param->SetSubDataType(type.SubDataType);
        param->SetParamType(direction);
        param->SetSize(type.Length);
    }
}

} // namespace tolvane
