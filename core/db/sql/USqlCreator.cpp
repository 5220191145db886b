#include "core/db/sql/USqlCreator.h"

#include "core/base/UDBUtils.h"
#include "core/base/ULog.h"
#include "core/base/UUtils.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "core/read/UTableStruct.h"
#include "platform/UFormatSettings.h"
#include "platform/UTextFiles.h"

#include <QRegularExpression>

#include <algorithm>

namespace tolvane {

namespace {

const QString NullLiteral = QStringLiteral("null");

// "'&" in a source text is an escape of some exporters for a plain "&".
QString UnescapeAmpersand(const QString &text)
{
    QString result = text;
    return result.replace(QLatin1String("'&"), QLatin1String("&"));
}

bool IsIdentifierChar(QChar ch)
{
    return ch.isLetterOrNumber() || ch == u'_';
}

// The reference stands at the position as a whole: no identifier character joins it on either
// side where the reference itself begins or ends with one.
bool IsWholeReferenceAt(const QString &text, qsizetype position, const QString &reference)
{
    if (reference.isEmpty() || !QStringView(text).mid(position).startsWith(reference))
        return false;
    if (position > 0 && IsIdentifierChar(reference.front()) && IsIdentifierChar(text.at(position - 1)))
        return false;
    const qsizetype end = position + reference.size();
    return end >= text.size() || !IsIdentifierChar(reference.back())
           || !IsIdentifierChar(text.at(end));
}

} // namespace

TSqlCreator::TSqlCreator() = default;

TSqlCreator::~TSqlCreator() = default;

void TSqlCreator::SetTableStruct(TTableStruct &tableStruct, TNameSource tableSource)
{
    FTableStruct = &tableStruct;
    FTableSource = tableSource;
    FDBHelper = TDBObjectFactory::CreateDBHelper(tableStruct.DBType());
}

TTableStruct &TSqlCreator::TableStruct() const
{
    Q_ASSERT(FTableStruct);
    return *FTableStruct;
}

TDBHelper &TSqlCreator::DBHelper() const
{
    Q_ASSERT(FDBHelper);
    return *FDBHelper;
}

void TSqlCreator::ReadSourceSample(const TSampleRows &rows)
{
    TableStruct().ReadSourceSampleForToFile(rows);
    FDateColumns.Clear();
    const THashedStringList &formats = TableStruct().DateFormats();
    for (int i = 0; i < formats.Count(); ++i)
        FDateColumns.Add(formats.Names(i));
}

void TSqlCreator::SetFieldTypes(const QHash<QString, TFieldType> &fieldTypes)
{
    FTypedNumberColumns.Clear();
    for (auto it = fieldTypes.cbegin(); it != fieldTypes.cend(); ++it)
        if (IsNumericFieldType(it.value()))
            FTypedNumberColumns.Add(it.key());
}

QString TSqlCreator::ColumnName(int column) const
{
    return TableStruct().SelectedFieldNames()[column];
}

QString TSqlCreator::GetColumnDBType(int column) const
{
    return TableStruct().FieldDBTypes().Values(ColumnName(column));
}

TFieldType TSqlCreator::GetFieldType(int column) const
{
    const QString name = ColumnName(column);
    const TColumnFieldTypes &types = TableStruct().FieldTypes();
    return types.Contains(name) ? types.Get(name) : ftUnknown;
}

QString TSqlCreator::GetQualifiedTableName() const
{
    return DBHelper().QualifyName(TableStruct().Schema, TableStruct().TableName, FTableSource);
}

void TSqlCreator::Prepare()
{
    TTableStruct &table = TableStruct();
    const THashedStringList &columns = table.SelectedFieldNames();
    table.DateFormatParser().ClearLocaleCaches();

    FParamNames.clear();
    for (int i = 0; i < columns.Count(); ++i) {
        QString name = ColumnToParamName(columns[i]);
        while (FParamNames.contains(name, Qt::CaseInsensitive))
            name = MakeNumberedName(name, 30, 4);
        FParamNames.append(name);
    }

    FDateColumns.Clear();
    FNumberColumns.Clear();
    FLobColumns.Clear();
    FBinaryLob = false;
    if (table.FieldTypes().IsEmpty()) {
        const THashedStringList &formats = table.DateFormats();
        for (int i = 0; i < formats.Count(); ++i)
            FDateColumns.Add(formats.Names(i));
        FNumberColumns.Assign(FTypedNumberColumns.IsEmpty() ? table.NumericColumns()
                                                            : FTypedNumberColumns);
    } else {
        for (int i = 0; i < columns.Count(); ++i) {
            const TFieldType type = GetFieldType(i);
            if (IsDateTimeFieldType(type)) {
                FDateColumns.Add(columns[i]);
            } else if (IsNumericFieldType(type)) {
                FNumberColumns.Add(columns[i]);
            } else if (IsLobFieldType(type)) {
                FLobColumns.Add(columns[i]);
                if (IsBinaryLobFieldType(type))
                    FBinaryLob = true;
            }
        }
    }

    FNumberKinds.assign(columns.Count(), nfUndefined);
    FDecimalStyles.assign(columns.Count(), nfUndefined);

    FValueExprs.clear();
    for (int i = 0; i < columns.Count(); ++i)
        FValueExprs.append(GetValueExpr(i));
}

QString TSqlCreator::GetPlainValueExpr(int column) const
{
    const QString dbType = GetColumnDBType(column);
    return dbType.isEmpty() ? u':' + GetParamName(column)
                            : DBHelper().GetParamExpr(GetParamName(column), dbType);
}

QString TSqlCreator::GetValueExpr(int column) const
{
    const QString name = ColumnName(column);
    if (IsLobColumn(name)) {
        const QString dbType = GetColumnDBType(column);
        return dbType.isEmpty() ? u':' + GetParamName(column)
                                : DBHelper().GetLobParamExpr(GetParamName(column), dbType);
    }
    if (IsDateColumn(name))
        return GetDateValueExpr(column);
    return GetPlainValueExpr(column);
}

QString TSqlCreator::GetDateValueExpr(int column) const
{
    if (!DBHelper().NeedsStringToDateFunction())
        return GetPlainValueExpr(column);
    const TTableStruct &table = TableStruct();
    const TFieldType fieldType = table.FieldTypes().IsEmpty() ? ftDateTime : GetFieldType(column);
    const QString given = table.DateFormats().Values(ColumnName(column));
    const QString reference = u':' + GetParamName(column);
    // A whole expression of its own, with a place for the parameter. Taken as written: the
    // translation to the database's format language would upper-case it, the place too.
    const QString place = QStringLiteral("ParamName");
    if (given.contains(place)) {
        QString expression = given;
        return expression.replace(expression.indexOf(place), place.size(), reference);
    }
    const QString format = table.DateFormatParser().GetSqlDateFormat(given, fieldType);
    if (format.trimmed().isEmpty() || format.toLower() == QLatin1String("auto detect"))
        return GetPlainValueExpr(column);
    return DBHelper().GetStringToDateFunction(fieldType) + u'(' + reference + u','
           + DBHelper().QuoteString(format) + u')';
}

QString TSqlCreator::BuildWriteSql()
{
    Prepare();
    const QString loadType = TableStruct().LoadType.toLower();
    if (loadType == QLatin1String("update"))
        return BuildUpdateSql();
    if (loadType == QLatin1String("upsert"))
        return BuildUpsertSql();
    return BuildInsertSql();
}

QString TSqlCreator::BuildInsertSql() const
{
    const QStringList columns = TableStruct().SelectedFieldNames().ToQStringList();
    return QStringLiteral("insert into ") + GetQualifiedTableName() + QStringLiteral(" (")
           + DBHelper().QuoteNameList(columns) + QStringLiteral(") ") + CrLf
           + QStringLiteral("  values (") + FValueExprs.join(u',') + QStringLiteral(") ");
}

QString TSqlCreator::CheckedKeyColumn() const
{
    const TTableStruct &table = TableStruct();
    const QString key = table.UpdateKey.trimmed();
    const int index = key.isEmpty() ? -1 : table.SelectedFieldNames().IndexOf(key);
    if (index < 0)
        throw ESqlCreatorError(QStringLiteral("Update key \"") + table.UpdateKey
                               + QStringLiteral("\" is not one of the mapped columns"));
    return table.SelectedFieldNames()[index];
}

QString TSqlCreator::BuildUpdateSql() const
{
    const QString key = CheckedKeyColumn().toUpper();
    const THashedStringList &columns = TableStruct().SelectedFieldNames();
    QStringList assignments;
    QString keyPart;
    for (int i = 0; i < columns.Count(); ++i) {
        const QString assignment =
            TDBHelper::QuoteCatalogName(columns[i]) + u'=' + FValueExprs.value(i);
        if (columns[i].toUpper() == key)
            keyPart = QStringLiteral("where ") + assignment + u' ';
        else
            assignments.append(assignment);
    }
    return QStringLiteral("update ") + GetQualifiedTableName() + QStringLiteral(" set ")
           + assignments.join(u',') + CrLf + keyPart;
}

QString TSqlCreator::BuildUpsertSql() const
{
    const TTableStruct &table = TableStruct();
    return DBHelper().GetUpsertSql(table.Schema, table.TableName, FValueExprs,
                                   table.SelectedFieldNames().ToQStringList(), CheckedKeyColumn(),
                                   FTableSource);
}

QString TSqlCreator::BuildInsertSqlWithNames()
{
    Prepare();
    const QStringList columns = TableStruct().SelectedFieldNames().ToQStringList();
    QStringList values;
    for (const QString &param : FParamNames)
        values.append(u':' + param);
    return QStringLiteral("insert into ") + GetQualifiedTableName() + QStringLiteral(" (")
           + DBHelper().QuoteNameList(columns) + QStringLiteral(") ") + CrLf
           + QStringLiteral("  values (") + values.join(u',') + QStringLiteral(") ");
}

QString TSqlCreator::GetMappedColumnsSql() const
{
    return QStringLiteral("select ")
           + DBHelper().QuoteNameList(TableStruct().SelectedFieldNames().ToQStringList())
           + QStringLiteral(" from ") + GetQualifiedTableName() + QStringLiteral(" where 1=0");
}

QString TSqlCreator::GetTruncateSql() const
{
    return QStringLiteral("truncate table ") + GetQualifiedTableName();
}

QString TSqlCreator::GetDeleteSql() const
{
    return QStringLiteral("delete from ") + GetQualifiedTableName();
}

bool TSqlCreator::IsNullIfValue(const QString &column, const QString &value) const
{
    const THashedStringList &nullIfs = TableStruct().NullIfs();
    if (nullIfs.Count() == 0) // the usual case, asked for every value
        return false;
    const int index = nullIfs.IndexOfName(column);
    return index >= 0 && nullIfs.ValueFromIndex(index).toUpper() == value.toUpper();
}

bool TSqlCreator::IsNullDateText(const QString &value)
{
    static const QStringList texts = {
        QString(), QStringLiteral("-"), QStringLiteral("--"), QStringLiteral("null"),
        QStringLiteral("1899-12-31"), QStringLiteral("1899-12-31 00:00:00"),
        QStringLiteral("1900-01-01"), QStringLiteral("1900-01-01 00:00:00"),
        QStringLiteral("0000-00-00 00:00:00.0"), QStringLiteral("00-00-0000"),
        QStringLiteral("0/0/0 0:0:0.0")};
    // Asked for every date value: "N/A" in any case is compared without an upper-case copy.
    return texts.contains(value) || value.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0;
}

QString TSqlCreator::NormalizeDateValue(const QString &column, const QString &value) const
{
    return TableStruct().DateFormatParser().NormalizeValue(value,
                                                           TableStruct().DateFormatOf(column));
}

// One point or one comma with exactly three digits after it, and no other separator: a
// thousands separator or a decimal one, the text alone cannot tell.
bool TSqlCreator::IsAmbiguousSeparator(const QString &value)
{
    // A group before it of more than three digits, or a lone 0, makes it a decimal separator.
    static const QRegularExpression ambiguous(
        QStringLiteral(R"re(^\s*[+-]?[1-9]\d{0,2}[.,]\d{3}\s*$)re"));
    return ambiguous.match(value).hasMatch();
}

QString TSqlCreator::ParseNumber(int column, const QString &value, const QString &target)
{
    const QString name = ColumnName(column); // raises for a column the structure lacks
    if (size_t(column) >= FNumberKinds.size())
        FNumberKinds.resize(size_t(column) + 1, nfUndefined);
    if (size_t(column) >= FDecimalStyles.size())
        FDecimalStyles.resize(size_t(column) + 1, nfUndefined);
    // The first value fixes the column's kind. A value is still read by its own way of writing
    // a number, so a "2.5" below a first "1,5" stays 2.5; but digits are hexadecimal only in a
    // column of hexadecimal values, and a yes/no word is a truth value only in a column of them:
    // anywhere else a "B" or a "no" is text that is no number, refused like any other.
    TNumberFormat &columnKind = FNumberKinds[size_t(column)];
    TNumberFormat kind = FNumberParser.Classify(value);
    if (columnKind == nfUndefined) {
        columnKind = kind;
        TLog::GetGlobalLogger().Debug(QStringLiteral("In TSqlCreator.ParseNumber, ") + name
                                      + QStringLiteral(" => ")
                                      + QLatin1String(NumberFormatName(kind)));
    }
    if (columnKind == nfHex)
        kind = nfHex;
    else if (kind != columnKind && (kind == nfHex || kind == nfBoolean))
        kind = nfNormal;
    // "2.500" and "1,234" read either way: such a value follows the column's first value whose
    // separator can mean one thing only, so 2.500 below a 1.234,5 is 2500 and 1,234 below a 0,5
    // is 1.234.
    if (kind == nfNormal || kind == nfNethedland) {
        TNumberFormat &style = FDecimalStyles[size_t(column)];
        if (IsAmbiguousSeparator(value)) {
            if (style != nfUndefined)
                kind = style;
        } else if (style == nfUndefined && !value.trimmed().endsWith(u'-')
                   && (value.contains(u'.') || value.contains(u','))) {
            // A trailing minus is read by its own separators: it says nothing of the style.
            style = kind;
        }
    }
    return FNumberParser.Convert(value, kind, target);
}

TDateTime TSqlCreator::StrToDateTimeValue(int column, const QString &value)
{
    TTableStruct &table = TableStruct();
    const QString name = ColumnName(column);
    QString format = table.DateFormats().Values(name);
    if (format.isEmpty()) {
        format = table.DateFormatParser().DetectValue(value);
        table.DateFormats().SetValue(name, format);
    }
    return table.DateFormatParser().StrToDateTime(value, format);
}

void TSqlCreator::ClearDateFormats()
{
    TableStruct().DateFormats().Clear();
}

bool TSqlCreator::IsNumericLiteral(const QString &text)
{
    static const QRegularExpression number(
        QStringLiteral(R"re(^[+-]?(\d+(\.\d*)?|\.\d+)([eE][+-]?\d+)?$)re"));
    return number.match(text).hasMatch();
}

// A truth value is written as the integer the column takes (as text true or false for
// PostgreSQL). A text that is neither a truth word nor an integer rejects the row: written as
// false it would change the data without a word.
QString TSqlCreator::BooleanLiteral(int column, const QString &value)
{
    const bool postgres = TableStruct().DBType().toLower().contains(QLatin1String("postgres"));
    if (FNumberParser.Classify(value) == nfBoolean) {
        const bool truth = FNumberParser.Convert(value, nfBoolean, QStringLiteral("SQL"))
                           == QLatin1String("1");
        if (postgres)
            return truth ? QStringLiteral("True") : QStringLiteral("False");
        return truth ? QStringLiteral("1") : QStringLiteral("0");
    }
    const QString number = ParseNumber(column, value, QStringLiteral("SQL"));
    bool ok = false;
    const qlonglong integer = number.toLongLong(&ok);
    if (!ok)
        throw EConvertError(QStringLiteral("'") + value
                            + QStringLiteral("' is not a valid boolean value for column ")
                            + ColumnName(column));
    if (postgres)
        return integer != 0 ? QStringLiteral("True") : QStringLiteral("False");
    return QString::number(integer);
}

TSqlLiteral TSqlCreator::GetLiteral(int column, const QString &value)
{
    const QString name = ColumnName(column);
    TSqlLiteral result{u':' + GetParamName(column), NullLiteral};
    const QString v = IsNullIfValue(name, value) ? NullLiteral : value;

    if (IsDateColumn(name)) {
        const QString text = ReplaceLineBreaks(UnescapeAmpersand(v));
        const QString lower = DBHelper().EscapeString(text).trimmed().toLower();
        if (IsNullDateText(lower)) {
            result.Reference = GetDateValueExpr(column);
        } else if (lower != DBHelper().GetDateKeyword()) {
            // Escaped after the clean-up, so nothing the clean-up does can end the literal.
            result.Literal = DBHelper().QuoteString(NormalizeDateValue(name, text));
        } else {
            result.Reference = GetDateValueExpr(column);
            result.Literal = lower;
        }
        return result;
    }

    if (GetFieldType(column) == ftBoolean) {
        if (!value.isEmpty())
            result.Literal = BooleanLiteral(column, value);
        return result;
    }

    if (IsNumberColumn(name)) {
        QString text = ReplaceLineBreaks(UnescapeAmpersand(v));
        const QString lower = text.trimmed().toLower();
        if (lower.contains(u'('))
            text = SubStringBetween(lower, QStringLiteral("("), QStringLiteral(")"));
        if (lower == QLatin1String("null") || lower == QLatin1String("n/a")
            || lower == QLatin1String("na") || lower == QLatin1String("nan")
            || lower.isEmpty() || lower == QLatin1String("-") || lower == QLatin1String("--"))
            return result;
        const QString number = ParseNumber(column, text, QStringLiteral("SQL"));
        // Only a number goes into the script bare; anything else is quoted, so a text that is
        // no number can never add SQL of its own.
        result.Literal = IsNumericLiteral(number)
                             ? number
                             : DBHelper().QuoteString(text);
        return result;
    }

    if (v != NullLiteral)
        result.Literal = DBHelper().QuoteString(UnescapeAmpersand(v));
    return result;
}

QString TSqlCreator::SetLiteralValue(const QString &statement, int column, const QString &value)
{
    return SubstituteLiterals(statement, {GetLiteral(column, value)});
}

QString TSqlCreator::SubstituteLiterals(const QString &statement,
                                        const std::vector<TSqlLiteral> &literals)
{
    // Longer references first, so a date call is taken before the parameter inside it.
    std::vector<const TSqlLiteral *> ordered;
    QString firstChars; // the characters a reference can begin with
    for (const TSqlLiteral &literal : literals)
        if (!literal.Reference.isEmpty()) {
            ordered.push_back(&literal);
            if (!firstChars.contains(literal.Reference.front()))
                firstChars += literal.Reference.front();
        }
    std::stable_sort(ordered.begin(), ordered.end(), [](const auto *a, const auto *b) {
        return a->Reference.size() > b->Reference.size();
    });

    QString result;
    result.reserve(statement.size());
    qsizetype i = 0;
    while (i < statement.size()) {
        const QChar ch = statement.at(i);
        if (ch == u'"' || ch == u'\'') {
            // A quoted identifier or string is copied as it is; a doubled quote inside closes
            // and opens again, which copies the same.
            qsizetype end = statement.indexOf(ch, i + 1);
            end = end < 0 ? statement.size() : end + 1;
            result += QStringView(statement).mid(i, end - i);
            i = end;
            continue;
        }
        const TSqlLiteral *match = nullptr;
        if (firstChars.contains(ch))
            for (const TSqlLiteral *literal : ordered)
                if (literal->Reference.front() == ch
                    && IsWholeReferenceAt(statement, i, literal->Reference)) {
                    match = literal;
                    break;
                }
        if (match) {
            result += match->Literal;
            i += match->Reference.size();
        } else {
            result += ch;
            ++i;
        }
    }
    return result;
}

} // namespace tolvane
