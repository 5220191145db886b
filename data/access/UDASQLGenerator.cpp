/*
 * Builds the insert, update, delete, refresh and count statements for a record set's updating
 * table. GenerateSQL collects the key and data fields, clears the shared text parts and lets one
 * method per statement type fill them, then joins them. AddParam writes each parameter marker into
 * one part and records its place there, and GetParamsPosition gives the offset of that part in the
 * joined text. The parts must therefore stay unchanged until the positions have been worked out.
 */
#include "data/access/UDASQLGenerator.h"

#include "data/memory/UBlob.h"
#include "data/memory/UData.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/USqlClauses.h"

namespace tolvane {

namespace {

const QString CrLf = QStringLiteral("\r\n");

// Appends a list item: the separator before every item but the first.
void AppendItem(QString &builder, const QString &item, const QString &separator)
{
    if (!builder.isEmpty())
        builder += separator;
    builder += item;
}

} // namespace

void TSQLGeneratorService::RaiseError(const QString &message)
{
    // The callers in this class have no return after RaiseError, so it has to throw:
    // GenerateConditions, for one, would go on with an empty condition.
    throw Exception(message);
}

TDASQLGenerator::TDASQLGenerator(std::unique_ptr<TSQLGeneratorService> service)
    : FService(std::move(service))
{
}

TDASQLGenerator::~TDASQLGenerator() = default;

// GenerateRecCountSQL calls this too, so making a count statement also wipes the parts that the
// positions of an earlier statement depend on.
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

// Adds up the sizes of the parts that stand before the parameter's own part, in the order
// GenerateSQL joins them; the two orders must change together. With 20 characters in FHeader, 10
// in FFld and 5 in FMiddle, a marker in FFldParam gets offset 35. Added to the 1-based
// StartPosition, this gives a 1-based position in the whole statement.
int TDASQLGenerator::GetParamsPosition(const TDAParamInfo &info) const
{
    // SB is compared by address: it tells which part holds the marker, whatever text that part
    // has.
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

// The reverse of IndexToParamName. The prefix is matched with case, and the rest must be a whole
// number; any other name gives -1.
int TDASQLGenerator::ParamNameToIndex(const QString &name) const
{
    const QString prefix = IndexParamPrefix();
    if (name.size() <= prefix.size() || !name.startsWith(prefix))
        return -1;
    bool ok = false;
    const int index = name.mid(prefix.size()).toInt(&ok);
    return ok ? index : -1;
}

bool TDASQLGenerator::FieldIsNull(const TFieldDesc &field, bool old)
{
    TData &data = FRecordSet->Data();
    if (field.IsObject) { // null when every child field is
        for (const auto &child : data.Fields())
            if (child->ParentField == &field && !FieldIsNull(*child, old))
                return false;
        // An object field without child fields also ends here and counts as null.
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
    // While cached updates are applied, a blob counts as changed when the two buffers hold
    // different blob objects; the contents are not compared. At other times it counts as changed
    // when it can be rolled back or when the service reports it as modified.
    if (field.IsBlob) {
        TBlob *current = data.GetBlob(&field, newRecord);
        if (FRecordSet->ApplyingCache())
            return current != data.GetBlob(&field, oldRecord);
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

// The prefix matters only when several tables could share a column name. The alias wins over the
// table name, and a field with no known table keeps its bare name.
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

// Makes the parameter name from an optional index, an optional old-value mark and the field name:
// field ID with index 2 and old set gives P_2_Old_ID, and with index -1 it gives Old_ID.
void TDASQLGenerator::AddParam(TDAParamsInfo &paramsInfo, QString &builder, bool old, int index,
                               TStatementType type, const TFieldDesc &field)
{
    const TSQLInfo &info = SQLInfo();
    QString name = field.Name;
    if (!info.IsQuoteSupported() && !PositionalMarkers)
        name.replace(u' ', u'_');
    QString prefix = old ? QStringLiteral("Old_") : QString();
    if (type == stRefresh && FService->ParamExists(name))
        index = 1; // the dataset's own parameter keeps the plain name
    if (index >= 0)
        prefix = QStringLiteral("P_%1_").arg(index) + prefix;
    // A name over the limit keeps its prefix but has the field name replaced by the field number.
    // With a limit of 30, Old_ before a 28-character name makes 32, so field number 7 becomes
    // Old_7. Quotes are added afterwards and are not counted.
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
    // Positions are 1-based within the builder, and the end is one past the marker. If the builder
    // holds 5 characters and the marker has 7, they are 6 and 13.
    item.StartPosition = int(builder.size()) + 1;
    builder += PositionalMarkers ? SubstitutedParamName() : ParamPrefix() + name;
    item.EndPosition = int(builder.size()) + 1;
    paramsInfo.push_back(item);
}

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
        // Statements other than stRefresh bind the old value. A refresh does so only while cached
        // updates are on and not being applied, when the edits are still pending.
        const bool old = !refresh || (FRecordSet->CachedUpdates() && !FRecordSet->ApplyingCache());
        AddParam(paramsInfo, builder, old, index, type, field);
    } else {
        // In SQL a comparison with NULL by = is never true, so a null value needs this form, and
        // no parameter is added for it.
        builder += QStringLiteral(" IS NULL");
    }
}

// Chooses what identifies the row: the key fields first, then the identity field, and as a last
// resort all data fields except blobs.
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
    // This is reached with an empty builder when every data field is a blob. Raising here keeps an
    // UPDATE or DELETE from being built without a condition.
    if (builder.isEmpty())
        FService->RaiseError(QStringLiteral("Key fields not found"));
}

void TDASQLGenerator::GenerateInsertSQL(TDAParamsInfo &paramsInfo, int index,
                                        bool modifiedFieldsOnly)
{
    TData &data = FRecordSet->Data();
    for (const TFieldDesc *field : FDataFields) {
        // A null field is left out unless it was changed, so a value set to null on purpose is
        // still written, while an untouched column is left to the server's default.
        if (modifiedFieldsOnly && FieldIsNull(*field, false)
            && !data.GetChanged(field, FService->GetNewRecBuf()))
            continue;
        AppendItem(FFld, ColumnName(*field, false), QStringLiteral(", "));
        if (!FFldParam.isEmpty())
            FFldParam += QStringLiteral(", ");
        // The marker goes into FFldParam in the same pass as the column name into FFld, which
        // keeps both lists in the same order.
        AddParam(paramsInfo, FFldParam, false, index, stInsert, *field);
    }
    FHeader = QStringLiteral("INSERT INTO ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("  (");
    FMiddle = u')' + CrLf + QStringLiteral("VALUES") + CrLf + QStringLiteral("  (");
    FFooter = QStringLiteral(")");
}

// Column names and markers both go into FFld here, as in "A = :A, B = :B" with a colon as prefix,
// and FFldParam stays empty.
void TDASQLGenerator::GenerateUpdateSQL(TDAParamsInfo &paramsInfo, int index,
                                        bool modifiedFieldsOnly)
{
    for (const TFieldDesc *field : FDataFields) {
        if (modifiedFieldsOnly && !FieldModified(*field))
            continue;
        AppendItem(FFld, ColumnName(*field, false) + QStringLiteral(" = "),
                   QStringLiteral(", "));
        AddParam(paramsInfo, FFld, false, index, stUpdate, *field);
    }
    // The other parts are still empty after Clear, so GenerateSQL returns an empty string.
    if (FFld.isEmpty())
        return; // nothing to write: no statement
    FHeader = QStringLiteral("UPDATE ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("SET") + CrLf + QStringLiteral("  ");
    FMiddle = CrLf + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
    // The conditions come after the SET list so that paramsInfo lists the parameters in the order
    // they have in the text, which matters when the markers are positional.
    GenerateConditions(paramsInfo, FCond, index, stUpdate);
}

void TDASQLGenerator::GenerateDeleteSQL(TDAParamsInfo &paramsInfo, int index)
{
    FHeader = QStringLiteral("DELETE FROM ") + NormalizedTableName(FTable->TableName()) + CrLf
              + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
    GenerateConditions(paramsInfo, FCond, index, stDelete);
}

void TDASQLGenerator::GenerateRefreshSQL(TDAParamsInfo &paramsInfo)
{
    GenerateConditions(paramsInfo, FCond, -1, stRefresh);
    if (FRecordSet->FullRefresh()) {
        // A full refresh runs the dataset's own base statement with the row condition added to its
        // WHERE clause.
        FHeader = FCond.isEmpty() ? FService->GetFinalSQL()
                                  : AddSqlWhereCondition(FService->GetBaseSQL(),
                                                         QStringLiteral("\r\n  ") + FCond,
                                                         FRecordSet->ParserClass());
        // The condition is already inside FHeader; left here, it would be joined to the statement
        // a second time.
        FCond.clear();
        return;
    }
    const TData &data = FRecordSet->Data();
    const std::vector<TFieldDesc *> &fields = FDataFields.empty() ? FKeyFields : FDataFields;
    QString list;
    for (const TFieldDesc *field : fields) {
        QString column = ColumnName(*field, false);
        if (!DesignMode) {
            // The alias carries the field's index in the record set's field list, which
            // ParamNameToIndex can turn back into a number without relying on column names.
            const QString alias = IndexToParamName(int(data.Fields().IndexOf(field)));
            column += QStringLiteral(" AS ") + alias;
            // Each alias is added with a leading semicolon: with a prefix of F, encrypted fields 2
            // and 5 give ";F2;F5".
            if (FRecordSet->IsEncryptedField(*field))
                FRefreshedEncryptedFields += u';' + alias;
        }
        AppendItem(list, column, QStringLiteral(", "));
    }
    // GenerateSQL resets this at each start, so a full refresh, which returns earlier and has no
    // index aliases, leaves it false.
    FRefreshByFieldIndex = true;
    FHeader = QStringLiteral("SELECT ") + list;
    FMiddle = QStringLiteral(" FROM ") + NormalizedTableName(FTable->TableName());
    if (!FTable->TableAlias().isEmpty())
        FMiddle += u' ' + NormalizedTableName(FTable->TableAlias());
    // FCond was filled at the top of the method and follows this text when the parts are joined.
    FMiddle += CrLf + QStringLiteral("WHERE") + CrLf + QStringLiteral("  ");
}

void TDASQLGenerator::GenerateRefreshQuickSQL(TDAParamsInfo &paramsInfo)
{
    GenerateConditions(paramsInfo, FCond, -1, stRefreshQuick);
    FHeader = AddSqlWhereCondition(FService->GetFinalSQL(), FCond,
                                   FRecordSet->ParserClass());
    // As in a full refresh, the condition now stands in the header and must not be joined again.
    FCond.clear();
}

// Selects only the key columns, over the FROM and WHERE of the final statement and sorted by the
// same keys. FFld holds the select list and FFooter the ORDER BY list, so one loop fills both.
void TDASQLGenerator::GenerateRefreshCheckDeletedSQL()
{
    const TSQLInfo &info = SQLInfo();
    FHeader = QStringLiteral("SELECT ");
    for (const TFieldDesc *field : FKeyFields) {
        const QString column = ColumnName(*field, true);
        QString selected = column;
        // A field whose name differs from its column name, ignoring case, gets an alias so that
        // the result column carries the field's name.
        if (field->Name.compare(field->ActualName, Qt::CaseInsensitive) != 0
            && !field->ActualName.isEmpty()) {
            const bool quote = FRecordSet->QuoteNames() || info.QuotesNeeded(field->Name);
            selected += QStringLiteral(" AS ");
            selected += quote ? info.QuoteName(field->Name) : field->Name;
        }
        AppendItem(FFld, selected, QStringLiteral(", "));
        // The sort list takes the column itself, without the alias.
        AppendItem(FFooter, column, QStringLiteral(", "));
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
    FRefreshByFieldIndex = false;
    if (!FRecordSet)
        throw EAssertionFailed(QStringLiteral("Assertion failure (DASQLGenerator)"));
    FTable = FRecordSet->UpdatingTable();
    // Without an updating table the result is empty, and paramsInfo keeps what it held before the
    // call.
    if (!FTable)
        return {};
    FKeyFields.clear();
    FDataFields.clear();
    // The variant applies only to a full refresh of a statement over several tables.
    const bool refreshVariant = type == stRefresh && FRecordSet->FullRefresh()
                                && FRecordSet->TableCount() > 1;
    FRecordSet->GetKeyAndDataFields(FKeyFields, FDataFields, refreshVariant);
    if (FTable->TableName().isEmpty())
        FService->RaiseError(QStringLiteral("TableInfo name must be provided"));
    // Text and parameter list are cleared together, since old entries would describe places in
    // text that is gone.
    Clear();
    paramsInfo.clear();
    switch (type) {
    case stInsert: GenerateInsertSQL(paramsInfo, index, modifiedFieldsOnly); break;
    case stUpdate: GenerateUpdateSQL(paramsInfo, index, modifiedFieldsOnly); break;
    case stDelete: GenerateDeleteSQL(paramsInfo, index); break;
    case stLock: break; // the providers write their own lock statements
    case stRefresh: GenerateRefreshSQL(paramsInfo); break;
    case stRefreshQuick: GenerateRefreshQuickSQL(paramsInfo); break;
    case stRefreshCheckDeleted: GenerateRefreshCheckDeletedSQL(); break;
    // The count statement is returned whole, because it is not built from the parts.
    case stRecCount: return GenerateRecCountSQL(true);
    default: FService->RaiseError(QStringLiteral("Bad statement type"));
    }
    // GetParamsPosition relies on this order.
    return FHeader + FFld + FMiddle + FFldParam + FCond + FFooter;
}

// The table name is normalized, but orderFields goes in as given and must already be a valid
// column list; a blank one leaves out the ORDER BY.
QString TDASQLGenerator::GenerateTableSQL(const QString &table, const QString &orderFields)
{
    QString sql = QStringLiteral("SELECT * FROM ") + NormalizedTableName(table) + CrLf;
    if (!orderFields.trimmed().isEmpty())
        sql += QStringLiteral("ORDER BY ") + orderFields + CrLf;
    return sql;
}

QString TDASQLGenerator::GenerateRecCountSQL(bool useBaseSQL)
{
    const QString sql = useBaseSQL ? FService->GetBaseSQL() : FService->GetFinalSQL();
    if (sql.isEmpty())
        FService->RaiseError(QStringLiteral("No SQL statement provided"));
    Clear();
    return QStringLiteral("SELECT COUNT(*) FROM (") + sql + u')';
}

QString TDASQLGenerator::GenerateSelectValues(const QString &expression)
{
    return QStringLiteral("SELECT ") + expression;
}

// There is no WHERE clause: every row of the table is deleted.
QString TDASQLGenerator::GenerateEmptyTableSQL(const QString &table)
{
    return QStringLiteral("DELETE FROM ") + NormalizedTableName(table);
}

} // namespace tolvane
