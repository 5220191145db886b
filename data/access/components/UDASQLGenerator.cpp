/*
 * Builds INSERT, UPDATE, DELETE, refresh, record count and smart-fetch statements as text, along
 * with a list of which field each marker stands for. GenerateSQL fetches the updating table and
 * its key and data fields, clears the shared text pieces, lets the method for the statement type
 * fill them, and joins them in a fixed order. Markers are recorded relative to the piece they are
 * written into; GetParamsPosition gives the offset of that piece in the whole. Smart fetch takes
 * two steps: PrepareSmartFetchDataByKeySQL splits a query around the place for a key condition,
 * and GenerateSmartFetchDataByKeySQL fills that place for a run of records.
 */
#include "data/access/components/UDASQLGenerator.h"

#include "data/access/provider/UDlRecordSet.h"
#include "data/memory/UBlob.h"
#include "data/memory/UData.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/USqlClauses.h"
#include "platform/UTextFiles.h"

namespace tolvane {

namespace {

// Appends a list item: the separator before every item but the first.
void AppendItem(QString &builder, const QString &item, const QString &separator)
{
    if (!builder.isEmpty())
        builder += separator;
    builder += item;
}

// The inline form of a heap-held type: a parameter holds its value itself.
std::uint16_t InlineDataType(std::uint16_t dataType)
{
    switch (dataType) {
    case dtExtString: return dtString;
    case dtExtWideString: return dtWideString;
    case dtExtVarBytes: return dtVarBytes;
    default: return dataType;
    }
}

// Where the select list of a query starts and ends (0-based, end exclusive): after the first
// SELECT outside parentheses up to FROM; both -1 when not found. The queries of a WITH clause
// stand in parentheses, so the first such SELECT is the main one.
void FindSelectList(const QString &sql, TSQLParserClass parserClass, qsizetype &listStart,
                    qsizetype &listEnd)
{
    listStart = listEnd = -1;
    auto parser = parserClass(sql);
    int depth = 0;
    QString text;
    for (int code = parser->GetNext(text); code != lcEnd; code = parser->GetNext(text)) {
        if (code == lxLeftBracket)
            ++depth;
        else if (code == lxRightBracket)
            --depth;
        // A FROM inside parentheses does not end the list, whether it belongs to a subquery or to
        // a call such as EXTRACT(YEAR FROM d).
        if (depth != 0)
            continue;
        // The lexer stands right behind the keyword it read.
        if (listStart < 0 && code == lxSELECT) {
            listStart = parser->CurrentPosition();
        } else if (listStart >= 0 && code == lxFROM) {
            // The lexer stands behind FROM, so its length is taken off again. In "SELECT id FROM
            // t" the list starts at 6, the lexer stops at 14, and 14 - 4 gives an end of 10, the F
            // of FROM.
            listEnd = parser->CurrentPosition() - text.size();
            return;
        }
    }
    // A SELECT without a FROM counts as not found, so the start already noted is dropped; callers
    // test only the start.
    listStart = -1;
}

} // namespace

// Copies the settings but not the text pieces, the field lists or the table, which GenerateSQL
// sets up anew. The record set pointer is shared with the original, so the record set has to
// outlive both generators.
std::unique_ptr<TSQLGenerator> TDASQLGenerator::Clone() const
{
    std::unique_ptr<TDASQLGenerator> copy = CreateLike(FService->Clone());
    copy->SetRecordSet(FRecordSet);
    copy->PositionalMarkers = PositionalMarkers;
    copy->DesignMode = DesignMode;
    copy->DMLRefresh = DMLRefresh;
    copy->KeySequence = KeySequence;
    return copy;
}

// Clone calls this to get an object of its own class, so a subclass has to override it or its
// clones would be plain base generators.
std::unique_ptr<TDASQLGenerator>
TDASQLGenerator::CreateLike(std::unique_ptr<TSQLGeneratorService> service) const
{
    return std::make_unique<TDASQLGenerator>(std::move(service));
}

// Declared noreturn, so an override has to throw as well: callers go on without a return or break
// after it, as the default branch in GenerateSQL does.
void TSQLGeneratorService::RaiseError(const QString &message)
{
    throw Exception(message);
}

// Takes ownership of the service. SetRecordSet must follow before a statement is generated, since
// naming and quoting go through the record set.
TDASQLGenerator::TDASQLGenerator(std::unique_ptr<TSQLGeneratorService> service)
    : FService(std::move(service))
{
}

TDASQLGenerator::~TDASQLGenerator() = default;

// Has to run before a statement is built, because separators and ANDs are placed by testing
// whether a piece is still empty; leftovers would run into the new text.
void TDASQLGenerator::Clear()
{
    FHeader.clear();
    FFld.clear();
    FMiddle.clear();
    FFldParam.clear();
    FCond.clear();
    FFooter.clear();
    FRefreshedEncryptedFields.clear();
}

// Finds the piece by the address of the string, not its content, and adds up the lengths of the
// pieces before it. The order here has to match the concatenation at the end of GenerateSQL. The
// result is right only once the earlier pieces have their final text: with a header of 20
// characters, 10 in FFld and 5 in FMiddle, a marker in FFldParam gets 35.
int TDASQLGenerator::GetParamsPosition(const TDAParamInfo &info) const
{
    const auto *builder = static_cast<const QString *>(info.SB);
    qsizetype offset = FHeader.size();
    if (builder == &FFld)
        return int(offset);
    offset += FFld.size() + FMiddle.size();
    if (builder == &FFldParam)
        return int(offset);
    offset += FFldParam.size();
    if (builder == &FCond)
        return int(offset);
    offset += FCond.size();
    if (builder == &FFooter)
        return int(offset);
    throw EAssertionFailed(QStringLiteral("Assertion failure (DASQLGenerator)"));
}

QString TDASQLGenerator::IndexToParamName(int index) const
{
    return IndexParamPrefix() + QString::number(index);
}

// With the prefix "_", "_12" gives 12, while "_" alone, "12" and "_x" give -1.
int TDASQLGenerator::ParamNameToIndex(const QString &name) const
{
    const QString prefix = IndexParamPrefix();
    if (name.size() <= prefix.size() || !name.startsWith(prefix))
        return -1;
    bool ok = false;
    const int index = name.mid(prefix.size()).toInt(&ok);
    return ok ? index : -1;
}

// Reads the old or the new record buffer of the service. An object field has no null flag read for
// it: it recurses through its child fields, and one without children counts as null.
bool TDASQLGenerator::FieldIsNull(const TFieldDesc &field, bool old)
{
    TData &data = FRecordSet->Data();
    if (field.IsObject) { // null when every child field is
        for (const auto &child : data.Fields())
            if (child->ParentField == &field && !FieldIsNull(*child, old))
                return false;
        return true;
    }
    void *record = old ? FService->GetOldRecBuf() : FService->GetNewRecBuf();
    return data.GetNull(&field, record);
}

bool TDASQLGenerator::FieldModified(const TFieldDesc &field)
{
    TData &data = FRecordSet->Data();
    void *oldRecord = FService->GetOldRecBuf();
    void *newRecord = FService->GetNewRecBuf();
    if (field.IsBlob) {
        TBlob *current = data.GetBlob(&field, newRecord);
        // While the cache is applied, a BLOB counts as modified when the two buffers refer to
        // different BLOB objects; the contents are not compared.
        if (FRecordSet->ApplyingCache())
            return current != data.GetBlob(&field, oldRecord);
        // Outside of that, a BLOB that can be rolled back has been edited; otherwise the service
        // has the last word.
        return (current && current->CanRollback()) || FService->IsBlobFieldModified(field);
    }
    if (field.IsObject) {
        for (const auto &child : data.Fields())
            if (child->ParentField == &field && FieldModified(*child))
                return true;
        return false;
    }
    const Variant current = data.GetFieldAsVariant(&field, newRecord);
    return !(current == data.GetFieldAsVariant(&field, oldRecord));
}

QString TDASQLGenerator::NormalizedTableName(const QString &name)
{
    return SQLInfo().NormalizeName(name, FRecordSet->QuoteNames());
}

// The prefix is left out when the statement reads a single table or the field's table is unknown.
// An alias goes before the table name, because SQL no longer accepts the plain table name once the
// table has an alias.
QString TDASQLGenerator::ColumnName(const TFieldDesc &field, bool withTablePrefix)
{
    QString name = FRecordSet->ActualNameQuoted(field, FRecordSet->QuoteNames());
    if (!withTablePrefix || FRecordSet->TableCount() <= 1)
        return name;
    const TDlTableInfo *table = FRecordSet->FieldTable(field);
    if (!table)
        return name;
    const QString prefix = table->TableAlias().isEmpty() ? table->TableName() : table->TableAlias();
    return NormalizedTableName(prefix) + u'.' + name;
}

// Writes one marker at the end of builder and records it in paramsInfo. The name is made up even
// when the marker is a bare "?", since ParamName is stored either way. An old value of field Name
// in batch statement 2 becomes P_2_Old_Name, so the old and new values of a field, and the same
// field in different statements of a batch, do not collide.
void TDASQLGenerator::AddParam(TDAParamsInfo &paramsInfo, QString &builder, bool old, int index,
                               TStatementType type, const TFieldDesc &field)
{
    const TSQLInfo &info = SQLInfo();
    QString name = field.Name;
    // Without quoting, a space would end a named marker too early, so it turns into an underscore.
    // Substituted markers do not carry the name and leave it alone.
    if (!info.IsQuoteSupported() && !IsSubstituteParamName())
        name.replace(u' ', u'_');
    QString prefix = old ? QStringLiteral("Old_") : QString();
    if (type == stRefresh && FService->ParamExists(name))
        index = 1; // the dataset's own parameter of that name keeps it: this one is prefixed
    if (index >= 0)
        prefix = QStringLiteral("P_%1_").arg(index) + prefix;
    // A name over the limit keeps its prefix and swaps the field name for the field number, as in
    // P_2_Old_7. The number needs no quotes of its own, so a shortened name is quoted only when
    // the record set quotes all names.
    const bool shortened = qint64(prefix.size()) + name.size() > MaxIdentLength();
    name = prefix + (shortened ? QString::number(field.FieldNo) : name);
    if (info.IsQuoteSupported()
        && (FRecordSet->QuoteNames() || (!shortened && info.QuotesNeeded(field.Name))))
        name = info.QuoteName(name);

    TDAParamInfo item;
    item.Field = const_cast<TFieldDesc *>(&field);
    item.Old = old;
    item.ParamName = name;
    item.ParamType = pdInput;
    item.SB = &builder;
    // Positions are 1-based and relative to builder, with the end one past the marker. A "?"
    // appended to a text of 5 characters gets start 6 and end 7. The separator or column must
    // therefore be in builder before AddParam is called.
    item.StartPosition = int(builder.size()) + 1;
    builder += IsSubstituteParamName() ? SubstitutedParamName() : ParamPrefix() + name;
    item.EndPosition = int(builder.size()) + 1;
    paramsInfo.push_back(item);
}

// Adds one comparison, joined by AND to what builder already holds. A null value is written as IS
// NULL without a parameter, because "= NULL" is never true in SQL; the text and the number of
// parameters thus depend on the record. In design mode no record buffer is read and a marker is
// always written.
void TDASQLGenerator::AddFieldToCondition(TDAParamsInfo &paramsInfo, QString &builder, int index,
                                          TStatementType type, const TFieldDesc &field)
{
    const bool refresh = type == stRefresh;
    if (!builder.isEmpty())
        builder += QStringLiteral(" AND ");
    builder += ColumnName(field, refresh && FRecordSet->FullRefresh());
    // A refresh looks for the record as it stands now, the others for it as it was read.
    if (DesignMode || !FieldIsNull(field, !refresh)) {
        builder += QStringLiteral(" = ");
        const bool old = !refresh || (FRecordSet->CachedUpdates() && !FRecordSet->ApplyingCache());
        AddParam(paramsInfo, builder, old, index, type, field);
    } else {
        builder += QStringLiteral(" IS NULL");
    }
}

// Runs before any text is built and raises an error for the first field that would be lost. Child
// fields are skipped, as their parent object is tested through them, and fields in the key or data
// list are accepted without a test.
void TDASQLGenerator::CheckModifiedFieldsWritten(bool inserting)
{
    for (const auto &f : FRecordSet->Data().Fields()) {
        TFieldDesc *field = f.get();
        const auto among = [field](const std::vector<TFieldDesc *> &fields) {
            return std::find(fields.begin(), fields.end(), field) != fields.end();
        };
        if (field->FieldDescKind != TFieldDesc::fkData || field->ParentField
            || among(FDataFields) || among(FKeyFields))
            continue;
        // A new record's every value was given to it: one the insert leaves out is lost.
        if (inserting ? !FieldIsNull(*field, false) : FieldModified(*field))
            FService->RaiseError(
                QStringLiteral("Column %1 cannot be saved: only columns of table %2 are "
                               "written from this result")
                    .arg(field->Name, FTable->TableName()));
    }
}

// Picks the columns that identify the record: the key fields, else the identity field, else all
// data fields together. BLOBs are left out of the last choice, as servers generally cannot compare
// them with "=".
void TDASQLGenerator::GenerateConditions(TDAParamsInfo &paramsInfo, QString &builder, int index,
                                         TStatementType type)
{
    if (!FKeyFields.empty()) {
        for (const TFieldDesc *field : FKeyFields)
            AddFieldToCondition(paramsInfo, builder, index, type, *field);
    } else if (const TFieldDesc *identity = FRecordSet->IdentityField()) {
        AddFieldToCondition(paramsInfo, builder, index, type, *identity);
    } else {
        if (FDataFields.empty())
            FService->RaiseError(QStringLiteral("Key fields not found"));
        for (const TFieldDesc *field : FDataFields)
            if (!field->IsBlob)
                AddFieldToCondition(paramsInfo, builder, index, type, *field);
    }
    // Reached with an empty text when, for instance, every data field is a BLOB. Raising here
    // keeps a DELETE or UPDATE from going out with a WHERE that has nothing behind it.
    if (builder.isEmpty())
        FService->RaiseError(QStringLiteral("Key fields not found"));
}

// Column list and value list grow in step, so the n-th marker belongs to the n-th column. The
// comma goes into FFldParam before AddParam, which measures the marker's position from the length
// at that moment.
void TDASQLGenerator::AddFieldToInsertSQL(TDAParamsInfo &paramsInfo, const TFieldDesc &field,
                                          int index)
{
    AppendItem(FFld, ColumnName(field, false), QStringLiteral(", "));
    if (!FFldParam.isEmpty())
        FFldParam += QStringLiteral(", ");
    AddParam(paramsInfo, FFldParam, false, index, stInsert, field);
}

void TDASQLGenerator::GenerateInsertSQL(TDAParamsInfo &paramsInfo, int index,
                                        bool modifiedFieldsOnly)
{
    CheckModifiedFieldsWritten(true);
    TData &data = FRecordSet->Data();
    for (const TFieldDesc *field : FDataFields) {
        // With modifiedFieldsOnly, a null field is left out unless it is flagged as changed, so a
        // null set on purpose is still written and an untouched one is left to the server's
        // default.
        if (modifiedFieldsOnly && FieldIsNull(*field, false)
            && !data.GetChanged(field, FService->GetNewRecBuf()))
            continue;
        AddFieldToInsertSQL(paramsInfo, *field, index);
    }
    // The pieces join to "INSERT INTO T (A, B) VALUES (?, ?)", apart from line breaks: FFld holds
    // "A, B" and FFldParam holds "?, ?". The frame can be written last because marker positions
    // are relative to their own piece.
    FHeader = QStringLiteral("INSERT INTO ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("  (");
    FMiddle = u')' + CrLf + QStringLiteral("VALUES") + CrLf + QStringLiteral("  (");
    FFooter = QStringLiteral(")");
}

void TDASQLGenerator::AddFieldToUpdateSQL(TDAParamsInfo &paramsInfo, const TFieldDesc &field,
                                          int index)
{
    // Column and " = " are added as one item, so the marker AddParam appends next stands right
    // behind the equals sign.
    AppendItem(FFld, ColumnName(field, false) + QStringLiteral(" = "), QStringLiteral(", "));
    AddParam(paramsInfo, FFld, false, index, stUpdate, field);
}

void TDASQLGenerator::GenerateUpdateSQL(TDAParamsInfo &paramsInfo, int index,
                                        bool modifiedFieldsOnly)
{
    CheckModifiedFieldsWritten(false);
    for (const TFieldDesc *field : FDataFields)
        if (!modifiedFieldsOnly || FieldModified(*field))
            AddFieldToUpdateSQL(paramsInfo, *field, index);
    // All pieces are still empty here, so GenerateSQL returns an empty string, which callers have
    // to take as nothing to execute.
    if (FFld.isEmpty())
        return; // nothing to write: no statement
    FHeader = QStringLiteral("UPDATE ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("SET") + CrLf + QStringLiteral("  ");
    FMiddle = CrLf + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
    GenerateConditions(paramsInfo, FCond, index, stUpdate);
}

void TDASQLGenerator::GenerateDeleteSQL(TDAParamsInfo &paramsInfo, int index)
{
    FHeader = QStringLiteral("DELETE FROM ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
    GenerateConditions(paramsInfo, FCond, index, stDelete);
}

// A full refresh reruns the dataset's own base query with the record's condition added; otherwise
// a short SELECT on the updating table alone is built from the pieces.
void TDASQLGenerator::GenerateRefreshSQL(TDAParamsInfo &paramsInfo)
{
    GenerateConditions(paramsInfo, FCond, -1, stRefresh);
    if (FRecordSet->FullRefresh()) {
        FHeader = FCond.isEmpty() ? FService->GetFinalSQL()
                                  : AddSqlWhereCondition(FService->GetBaseSQL(),
                                                         QStringLiteral("\r\n  ") + FCond,
                                                         FRecordSet->ParserClass());
        // The condition is part of FHeader by now, and GenerateSQL would append it a second time
        // if it stayed here.
        FCond.clear();
        return;
    }
    GenerateRefreshSQLSelectPart();
    GenerateRefreshSQLFromPart();
}

void TDASQLGenerator::AddFieldToRefreshSQL(QString &selectList, const TFieldDesc &field)
{
    QString column = ColumnName(field, false);
    if (!DesignMode) {
        // Aliased by position: a refreshed column finds its field whatever its name.
        const QString alias = IndexToParamName(int(FRecordSet->Data().Fields().IndexOf(&field)));
        column += QStringLiteral(" AS ") + alias;
        if (FRecordSet->IsEncryptedField(field))
            FRefreshedEncryptedFields += u';' + alias;
    }
    AppendItem(selectList, column, QStringLiteral(", "));
}

void TDASQLGenerator::GenerateRefreshSQLSelectPart()
{
    QString selectList;
    // Without data fields the key fields are selected, so that the select list does not stay
    // empty.
    for (const TFieldDesc *field : FDataFields.empty() ? FKeyFields : FDataFields)
        AddFieldToRefreshSQL(selectList, *field);
    FRefreshByFieldIndex = true;
    FHeader = QStringLiteral("SELECT ") + selectList;
}

void TDASQLGenerator::GenerateRefreshSQLFromPart()
{
    FMiddle = QStringLiteral(" FROM ") + NormalizedTableName(FTable->TableName());
    if (!FTable->TableAlias().isEmpty())
        FMiddle += u' ' + NormalizedTableName(FTable->TableAlias());
    FMiddle += CrLf + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
}

// Adds the condition to the final query. Its type is not stRefresh, so AddFieldToCondition
// compares with the old values here.
void TDASQLGenerator::GenerateRefreshQuickSQL(TDAParamsInfo &paramsInfo)
{
    GenerateConditions(paramsInfo, FCond, -1, stRefreshQuick);
    FHeader = AddSqlWhereCondition(FService->GetFinalSQL(), FCond,
                                   FRecordSet->ParserClass());
    FCond.clear();
}

// Lists the keys of the rows the final query still returns, sorted by key. FFooter holds the ORDER
// BY columns, since it is joined last; key columns ID and NO give "SELECT ID, NO FROM ... ORDER BY
// ID, NO". The query's own WHERE is kept and no condition on the current record is added.
void TDASQLGenerator::GenerateRefreshCheckDeletedSQL()
{
    FHeader = QStringLiteral("SELECT ");
    for (const TFieldDesc *field : FKeyFields) {
        AppendItem(FFld, SelectedColumn(*field, Qt::CaseInsensitive), QStringLiteral(", "));
        AppendItem(FFooter, ColumnName(*field, true), QStringLiteral(", "));
    }
    const TSQLParserClass parserClass = FRecordSet->ParserClass();
    const QString finalSQL = FService->GetFinalSQL();
    FMiddle = QStringLiteral(" FROM ") + ExtractSqlFrom(finalSQL, parserClass);
    const QString where = ExtractSqlWhere(finalSQL, parserClass);
    if (!where.isEmpty())
        FMiddle += QStringLiteral(" WHERE ") + where;
    FMiddle += QStringLiteral(" ORDER BY ");
}

QString TDASQLGenerator::GenerateSQL(TDAParamsInfo &paramsInfo, TStatementType type, int index,
                                     bool modifiedFieldsOnly)
{
    // Reset first, so that a flag from an earlier refresh does not survive into a statement of
    // another type; only GenerateRefreshSQLSelectPart sets it.
    FRefreshByFieldIndex = false;
    if (!FRecordSet)
        throw EAssertionFailed(QStringLiteral("Assertion failure (DASQLGenerator)"));
    FTable = FRecordSet->UpdatingTable();
    if (!FTable)
        return {};
    FKeyFields.clear();
    FDataFields.clear();
    // The refresh variant of the field lists is needed only when a full refresh reads more than
    // one table.
    const bool refreshVariant = type == stRefresh && FRecordSet->FullRefresh()
                                && FRecordSet->TableCount() > 1;
    FRecordSet->GetKeyAndDataFields(FKeyFields, FDataFields, refreshVariant);
    if (FTable->TableName().isEmpty())
        FService->RaiseError(QStringLiteral("TableInfo name must be provided"));
    // Pieces and parameter list are emptied together, because the recorded positions refer to the
    // pieces.
    Clear();
    paramsInfo.clear();
    switch (type) {
    case stInsert: GenerateInsertSQL(paramsInfo, index, modifiedFieldsOnly); break;
    case stUpdate: GenerateUpdateSQL(paramsInfo, index, modifiedFieldsOnly); break;
    case stDelete: GenerateDeleteSQL(paramsInfo, index); break;
    // The base version writes nothing, so the result is empty unless a subclass supplies a lock
    // statement.
    case stLock: GenerateLockSQL(paramsInfo, index); break;
    case stRefresh: GenerateRefreshSQL(paramsInfo); break;
    case stRefreshQuick: GenerateRefreshQuickSQL(paramsInfo); break;
    case stRefreshCheckDeleted: GenerateRefreshCheckDeletedSQL(); break;
    case stRecCount: return GenerateRecCountSQL(true);
    default: FService->RaiseError(QStringLiteral("Bad statement type"));
    }
    // GetParamsPosition relies on this order; a piece moved here has to move there as well.
    return FHeader + FFld + FMiddle + FFldParam + FCond + FFooter;
}

QString TDASQLGenerator::GenerateTableSQL(const QString &table, const QString &orderFields)
{
    QString sql = QStringLiteral("SELECT * FROM ") + NormalizedTableName(table) + CrLf;
    // The order list goes in as given, so names in it must already be quoted where the server
    // needs that.
    if (!orderFields.trimmed().isEmpty())
        sql += QStringLiteral("ORDER BY ") + orderFields + CrLf;
    return sql;
}

QString TDASQLGenerator::GenerateRecCountSQL(bool useBaseSQL)
{
    const QString sql = useBaseSQL ? FService->GetBaseSQL() : FService->GetFinalSQL();
    if (sql.isEmpty())
        FService->RaiseError(QStringLiteral("No SQL statement provided"));
    // The count is returned directly instead of through the pieces, so they are emptied to leave
    // no text of an earlier statement behind.
    Clear();
    return QStringLiteral("SELECT COUNT(*) FROM (") + sql + u')';
}

QString TDASQLGenerator::GenerateSelectValues(const QString &expression)
{
    return QStringLiteral("SELECT ") + expression;
}

QString TDASQLGenerator::GenerateEmptyTableSQL(const QString &table)
{
    return QStringLiteral("DELETE FROM ") + NormalizedTableName(table);
}

// --- Smart fetch ------------------------------------------------------------------------------

QString TDASQLGenerator::GenerateSmartFetchMetaInfoSQL(const QString &sql)
{
    // A condition that is never true makes the server describe the columns without returning rows.
    return AddSqlWhereCondition(sql, QStringLiteral("1=0"), FRecordSet->ParserClass());
}

QString TDASQLGenerator::SelectedColumn(const TFieldDesc &field, Qt::CaseSensitivity sensitivity)
{
    QString selected = ColumnName(field, true);
    // The sensitivity decides whether a difference in case alone earns an alias: for actual name
    // "id" and field name "ID", a case-sensitive comparison gives "id AS ID", a case-insensitive
    // one just "id".
    if (!field.ActualName.isEmpty() && field.Name.compare(field.ActualName, sensitivity) != 0) {
        const TSQLInfo &info = SQLInfo();
        const bool quote = FRecordSet->QuoteNames() || info.QuotesNeeded(field.Name);
        selected += QStringLiteral(" AS ");
        selected += quote ? info.QuoteName(field.Name) : field.Name;
    }
    return selected;
}

// Replaces the select list of the query and keeps the rest. The keys come first, then the
// prefetched fields that are not keys already, so no field is selected twice. An empty result
// means no select list was found.
QString TDASQLGenerator::GenerateSmartFetchKeyOnlySQL(const QString &sql,
                                                      const TFieldDescArray &keys,
                                                      const TFieldDescArray &prefetched)
{
    if (keys.empty())
        throw ESmartFetchError(QStringLiteral("Key fields not found"));
    QString list;
    for (const TFieldDesc *field : keys)
        AppendItem(list, SelectedColumn(*field, Qt::CaseSensitive), QStringLiteral(", "));
    for (const TFieldDesc *field : prefetched)
        if (std::find(keys.begin(), keys.end(), field) == keys.end())
            AppendItem(list, SelectedColumn(*field, Qt::CaseSensitive), QStringLiteral(", "));
    qsizetype listStart, listEnd;
    FindSelectList(sql, FRecordSet->ParserClass(), listStart, listEnd);
    if (listStart < 0)
        return {};
    return sql.left(listStart) + u' ' + list + u' ' + sql.mid(listEnd);
}

void TDASQLGenerator::PrepareSmartFetchDataByKeySQL(const QString &sql, TSmartFetchInfo &info)
{
    // A stand-in condition shows where the opening text of the key condition ends.
    const QChar standIn = u'\x01';
    QString decorated(standIn);
    qsizetype insertIndex, whereIndex;
    FindSqlWhereInsertPos(sql, decorated, FRecordSet->ParserClass(), insertIndex, whereIndex);
    if (insertIndex < 0)
        throw ESmartFetchError(QStringLiteral("Only SELECT statement is allowed"));
    // An existing condition is put in parentheses before the key condition is added to it.
    const bool wrapsCondition = whereIndex >= 0 && insertIndex >= whereIndex;
    for (TDAParamInfo &param : info.ParamsInfo) {
        // A marker behind the insertion point becomes relative to the footer: with insertIndex 40,
        // a start of 46 turns into 6. Setting SB marks it as one that still needs its offset
        // added.
        if (param.StartPosition - 1 >= insertIndex) {
            param.StartPosition -= int(insertIndex);
            param.EndPosition -= int(insertIndex);
            // A non-null SB is what the generating step looks for; it swaps the pointer for its
            // own FFooter, as another generator may do that step.
            param.SB = &FFooter;
        } else if (wrapsCondition && param.StartPosition - 1 >= whereIndex) {
            // The parenthesis inserted at whereIndex pushes the markers of the existing condition
            // one character to the right. Markers before the condition stay where they are.
            ++param.StartPosition;
            ++param.EndPosition;
        }
    }
    info.Header = sql.left(insertIndex);
    if (wrapsCondition)
        info.Header.insert(whereIndex, u'(');
    info.Header += decorated.left(decorated.indexOf(standIn));
    info.Footer = sql.mid(insertIndex);
}

void TDASQLGenerator::AddKeyToCondition(TDlRecordSet &recordSet, const TFieldDesc &field,
                                        void *record, int itemIndex, TDAParamsInfo &paramsInfo)
{
    FCond += u'(' + ColumnName(field, true);
    // A null key gets neither marker nor parameter, so the number of parameters can differ from
    // keys times records. The opening parenthesis is closed by the caller on both paths.
    if (recordSet.GetNull(&field, record)) {
        FCond += QStringLiteral(" IS NULL");
        return;
    }
    FCond += u'=';
    AddParam(paramsInfo, FCond, false, itemIndex, stQuery, field);
    TParamDesc *param = recordSet.GetCommand()->AddParam();
    param->SetName(paramsInfo.back().ParamName);
    param->SetParamType(pdInput);
    param->SetDataType(InlineDataType(field.GetDataType()));
    param->SetSubDataType(field.SubDataType());
    param->SetSize(field.Length);
    param->SetConvertEOL(recordSet.NeedConvertEOL());
    // The record holds the key in plain text; the server compares the cipher text.
    if (const auto &encrypt = static_cast<const TDlFieldDesc &>(field).Encryptor)
        param->SetEncryptor(TDlEncryptorUtils::GetParamEncryptProc(encrypt));
    // A BLOB or object key is sent as the object itself; text or bytes, also when the record
    // keeps them in the string heap, as their value.
    if (field.IsSharedObject)
        param->SetObject(TData::GetSharedObject(TData::FieldPtr(record, &field)));
    else
        param->SetValue(recordSet.GetFieldAsVariant(&field, record));
    paramsInfo.back().ParamRef = param;
}

QString TDASQLGenerator::GenerateSmartFetchDataByKeySQL(TSmartFetchInfo &info,
                                                        TDlRecordSet &recordSet,
                                                        TItemHeader *first, int count)
{
    Clear();
    PositionalMarkers = true;
    TDlCommand &command = *recordSet.GetCommand();
    TDAParamsInfo &paramsInfo = command.ParamsInfo();
    // Works on a copy, so the positions in info stay relative and can be used again for the next
    // run of records.
    paramsInfo = info.ParamsInfo;
    for (TDAParamInfo &param : paramsInfo)
        if (param.SB)
            param.SB = &FFooter; // the prepared positions belong to this generator's footer
    const auto firstKeyParam = paramsInfo.size();
    const bool severalKeys = info.KeyFields.size() > 1;
    // One key over two records gives "((ID=?) OR (ID=?)) ", and two keys for one record give
    // "(((A=?) AND (B=?))) ". The outer pair keeps the ORs together when other conditions stand
    // beside them.
    FCond = QStringLiteral("(");
    int itemIndex = 0;
    for (TItemHeader *item = first; item && itemIndex < count; item = item->Next, ++itemIndex) {
        if (itemIndex > 0)
            FCond += QStringLiteral(" OR ");
        if (severalKeys)
            FCond += u'(';
        void *record = TBlockManager::GetRecordPtr(item);
        for (size_t key = 0; key < info.KeyFields.size(); ++key) {
            if (key > 0)
                FCond += QStringLiteral(" AND ");
            AddKeyToCondition(recordSet, *info.KeyFields[key], record, itemIndex, paramsInfo);
            if (severalKeys)
                FCond += u')';
        }
        FCond += u')';
    }
    FCond += QStringLiteral(") ");
    FHeader = info.Header;
    FFooter = info.Footer;
    for (TDAParamInfo &param : paramsInfo) {
        if (!param.SB)
            continue; // a header position is absolute already
        // Offsets can be added only now that header and key condition are complete, since a footer
        // marker lies behind both.
        const int offset = GetParamsPosition(param);
        param.StartPosition += offset;
        param.EndPosition += offset;
        param.SB = nullptr;
    }
    MoveFooterParamsToEnd(command, paramsInfo, firstKeyParam);
    return FHeader + FCond + FFooter;
}

// Brings the parameters into the order of their markers, which "?" markers depend on. With H in
// the header, F in the footer and keys K0 and K1, the list H F K0 K1 becomes H K0 K1 F. Positions
// must be absolute by now, as they are compared with the length of FHeader.
void TDASQLGenerator::MoveFooterParamsToEnd(TDlCommand &command, TDAParamsInfo &paramsInfo,
                                            size_t firstKeyParam)
{
    // The dataset's markers behind the key condition come last in the text, so their values go
    // last too.
    const auto footerStart = std::stable_partition(
        paramsInfo.begin(), paramsInfo.begin() + qsizetype(firstKeyParam),
        [this](const TDAParamInfo &param) { return param.StartPosition - 1 < FHeader.size(); });
    // Copied out before the erase, which destroys the originals. The partition is stable, so the
    // footer markers keep their order among themselves.
    std::vector<TDAParamInfo> footer(footerStart, paramsInfo.begin() + qsizetype(firstKeyParam));
    paramsInfo.erase(footerStart, paramsInfo.begin() + qsizetype(firstKeyParam));
    paramsInfo.insert(paramsInfo.end(), footer.begin(), footer.end());
    TParamDescs &params = command.Params();
    // The command's own parameters are moved in the same order. Each move shifts the indexes, so
    // the search starts again from 0 for every marker.
    for (const TDAParamInfo &param : footer) {
        for (int i = 0; i < params.Count(); ++i) {
            if (params.Items(i) == param.ParamRef) {
                params.MoveToEnd(i);
                break;
            }
        }
    }
}

} // namespace tolvane
