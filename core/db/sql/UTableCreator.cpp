/*
 * Builds the CREATE TABLE and CREATE INDEX statements from a table description, runs them through
 * an executor, and cleans or checks names for tables, columns and indexes. BuildScript first
 * completes the not-null flags in the description, then stores the table statement, then the index
 * statements. Execute sends that stored text, so the script has to be built before it. While the
 * table statement is written, FFieldInfo holds one column at a time, and the clause overrides of a
 * database kind read it through FieldInfo(). The user's saved default type is cached for the whole
 * process and read when a creator is set up.
 */
#include "core/db/sql/UTableCreator.h"

#include "core/db/dialect/UDBDictionary.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/sql/USqlExecutor.h"
#include "platform/UException.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UFormatSettings.h"
#include "platform/UIniFile.h"
#include "platform/UTextFiles.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

namespace tolvane {

namespace {

const QString ImportSection = QStringLiteral("DBImport");
const QString DefaultFieldTypeKey = QStringLiteral("DefaultFieldType");

QString ConfigFileName()
{
    return AppDataFolder() + QStringLiteral("/config.ini");
}

// The dictionary writes "-1" and "0", the create-table dialog may write "True" and "False".
// The description's lists find a column by its exact name first: two columns named Price and
// price each keep their own flags.
bool ColumnFlag(const TColumnValueList &lines, const QString &column)
{
    // Text that does not parse as a boolean counts as false, so a column without a readable flag
    // is simply not flagged.
    bool value = false;
    return TryStrToBool(lines.Values(column), value) && value;
}

// Marks the column an index names not null, on the line of the column it finds: the index may
// name it in another case, and the line keeps its column's name.
void MarkIndexColumnNotNull(TColumnValueList &notNulls, const QString &column)
{
    const int index = notNulls.IndexOfName(column);
    if (index >= 0)
        notNulls.SetValueFromIndex(index, TTableInfo::TruthText(true));
    else
        notNulls.SetExactValue(column, TTableInfo::TruthText(true));
}

QStringList IndexColumnList(const TTableInfo &info, const QString &index)
{
    return info.IndexColumns.Values(index).split(u',');
}

// Letter case is ignored so that Price and PRICE count as the same name and do not both end up in
// one statement.
bool ContainsText(const QStringList &names, const QString &name)
{
    return names.contains(name, Qt::CaseInsensitive);
}

bool IsOrdinaryIdentifier(const QString &name)
{
    // A letter or underscore has to come first, so IX_Code is ordinary, while 2024_idx, order-idx
    // and an empty name are not and get quoted by ObjectName. The pattern is static and therefore
    // compiled once.
    static const QRegularExpression pattern(QStringLiteral("^[\\p{L}_][\\p{L}\\p{N}_$#@]*$"));
    return pattern.match(name).hasMatch();
}

} // namespace

QString &TDBImportSettings::Value()
{
    // The lambda runs on the first call and its result stays for the life of the process. Callers
    // get a reference, which lets SaveDefaultFieldType replace the cached text without reading the
    // file again.
    static QString value = [] {
        try {
            return DefaultFieldTypeFrom(ConfigFileName());
        } catch (const Exception &) {
            return QString(); // no data folder: no default saved
        }
    }();
    return value;
}

QString TDBImportSettings::DefaultFieldType()
{
    return Value();
}

QString TDBImportSettings::DefaultFieldTypeFrom(const QString &configFileName)
{
    // A config.ini that another user could change is ignored, as every other setting of it.
    if (!QFileInfo::exists(configFileName) || !IsTrustedFile(configFileName))
        return QString();
    return TIniFile(configFileName).ReadString(ImportSection, DefaultFieldTypeKey, QString());
}

void TDBImportSettings::SaveDefaultFieldType(const QString &fieldType)
{
    // The file is written before the cache changes, so a write that raises leaves the earlier
    // default in use. Creators already set up keep the type they took in Init.
    TIniFile(ConfigFileName()).WriteString(ImportSection, DefaultFieldTypeKey, fieldType);
    Value() = fieldType;
}

TTableCreator::TTableCreator() = default;

// Defined here because the header merely declares TDBHelper, and the unique_ptr that owns the
// helper needs the full type to delete it.
TTableCreator::~TTableCreator() = default;

void TTableCreator::Init()
{
    // FillDataTypes comes first because it also sets FDefaultType, which the lines below read and
    // may replace.
    FillDataTypes(FDataTypes);
    FillLobTypes(FLobTypes);
    FRemovedQuoteChars = {QStringLiteral("\""), QStringLiteral("["), QStringLiteral("]")};
    FRemovedChars = {QStringLiteral("("), QStringLiteral(")"), QStringLiteral("'"),
                     QStringLiteral("#"), QStringLiteral("$")};
    FSeparatorChars = {QStringLiteral(" "), QStringLiteral("\t"), QStringLiteral("|"),
                       QStringLiteral("/"), QStringLiteral("."), QStringLiteral(","),
                       QStringLiteral(";"), QStringLiteral(":"), QStringLiteral("-"),
                       QStringLiteral("+"), QStringLiteral("<br/>"), QStringLiteral("<br>")};
    FWideParenChars = {QStringLiteral("\uFF08"), QStringLiteral("\uFF09")};
    FDBHelper = CreateDBHelper();
    // The modes need both the helper and the kind's own default type, so they are filled after
    // CreateDBHelper and before the user's saved type replaces FDefaultType. A saved type
    // therefore changes the type of columns without one, but not this list.
    FFieldTypeModes = {FDefaultType.toLower(), FDBHelper->GetClobTypeName().toLower()};
    if (const QString userType = TDBImportSettings::DefaultFieldType(); !userType.isEmpty())
        FDefaultType = userType;
}

TTableInfo &TTableCreator::Description() const
{
    if (!FTableInfo)
        throw Exception(QStringLiteral("No table to create"));
    return *FTableInfo;
}

const TTableInfo &TTableCreator::TableInfo() const
{
    return Description();
}

QString TTableCreator::ObjectName(const QString &name) const
{
    return IsOrdinaryIdentifier(name) ? name : FDBHelper->QuoteIdentifier(name);
}

void TTableCreator::SetSqlExecutor(TSqlExecutor *sqlExecutor)
{
    FSqlExecutor = sqlExecutor;
}

bool TTableCreator::CreateTable()
{
    BuildScript();
    return Execute();
}

void TTableCreator::BuildScript()
{
    // The flags have to be set before the table statement is built, since LoadFieldInfo reads them
    // from the description for each column.
    MarkKeysNotNull();
    BuildCreateTableSql();
    BuildIndexSqls();
}

bool TTableCreator::Execute()
{
    if (!FSqlExecutor)
        throw Exception(QStringLiteral("No SQL executor to create the table"));
    // Errors of an earlier run are dropped first, so IndexErrors speaks of this run alone. When
    // ExecuteSql answers false, the indexes are skipped but AfterExecute still runs; an exception
    // from the CREATE TABLE statement leaves before AfterExecute.
    FIndexErrors.clear();
    BeforeExecute();
    const bool created = FSqlExecutor->ExecuteSql(FCreateTableSql);
    if (created)
        for (const QString &indexSql : FIndexSqls)
            ExecuteIndexSql(indexSql);
    AfterExecute();
    return created;
}

void TTableCreator::ExecuteIndexSql(const QString &indexSql)
{
    // The table exists once its CREATE ran: a refused index is reported and the next one runs.
    QString error;
    try {
        if (FSqlExecutor->ExecuteSql(indexSql))
            return;
    } catch (const EAbort &) {
        // Handlers are tried in order, so this one has to stand before the general one: an abort
        // ends the whole run instead of being listed as a refused index.
        throw;
    } catch (const Exception &refused) {
        error = refused.Message();
    }
    // Reached both when the executor answered false, where there is no message to add, and when it
    // raised, where the message follows on a new line.
    FIndexErrors << QStringLiteral("Index not created: ") + indexSql
            + (error.isEmpty() ? QString() : CrLf + error);
}

QString TTableCreator::GetScriptText() const
{
    QString text = FCreateTableSql + CrLf;
    for (const QString &indexSql : FIndexSqls)
        text += indexSql + CrLf;
    return text;
}

void TTableCreator::MarkKeysNotNull()
{
    // Changes the caller's description, not a copy. Key columns become not null, and so does the
    // column of a unique index over a single column. With a unique index on "Code", Code is
    // marked; with one on "Code,Region", neither column is, as the comma shows that the uniqueness
    // belongs to the pair.
    TTableInfo &info = Description();
    for (int i = 0; i < info.Columns.Count(); ++i)
        if (ColumnFlag(info.Keys, info.Columns[i]))
            info.NotNulls.SetExactValue(info.Columns[i], TTableInfo::TruthText(true));
    for (int i = 0; i < info.IndexKinds.Count(); ++i) {
        if (info.IndexKinds.ValueFromIndex(i) != QLatin1String("UNIQUE"))
            continue;
        const QString columns = info.IndexColumns.Values(info.IndexKinds.Names(i));
        if (!columns.isEmpty() && !columns.contains(u','))
            MarkIndexColumnNotNull(info.NotNulls, columns);
    }
}

QStringList TTableCreator::UniqueColumnNames() const
{
    // Gives the names the columns get in the statement, in the order of the description, so that
    // both lists can be walked with one index. Names are cut to the limit first, because two long
    // names may become equal only by the cut. Case is ignored when comparing: Name, NAME and name
    // become Name, NAME_2 and name_3, the last one skipping 2 because name_2 would match NAME_2.
    const int maxLength = GetMaxFieldNameLength();
    QStringList names;
    for (int i = 0; i < TableInfo().Columns.Count(); ++i) {
        QString name = TableInfo().Columns[i].left(maxLength);
        if (ContainsText(names, name)) {
            // A name that fills the limit gives up two characters to make room for a suffix such
            // as _2.
            if (name.length() == maxLength)
                name.chop(2);
            int number = 2;
            while (ContainsText(names, name + u'_' + QString::number(number)))
                ++number;
            name += u'_' + QString::number(number);
        }
        names << name;
    }
    return names;
}

void TTableCreator::LoadFieldInfo(const QString &column, const QString &uniqueName)
{
    const TTableInfo &info = TableInfo();
    // The unique name is what gets written, while the lookups below use the column's own name,
    // under which the description keeps its flags.
    FFieldInfo.Name = uniqueName;
    FFieldInfo.Type = info.ColumnTypes.Values(column);
    if (FFieldInfo.Type.isEmpty())
        FFieldInfo.Type = FDefaultType;
    FFieldInfo.NotNull = ColumnFlag(info.NotNulls, column);
    FFieldInfo.IsKey = ColumnFlag(info.Keys, column);
    FFieldInfo.IsIdentity = ColumnFlag(info.Identities, column);
    // A default of blanks alone becomes empty, and ColumnText then writes no default clause.
    FFieldInfo.DefaultValue = info.Defaults.Values(column).trimmed();
}

QString TTableCreator::ColumnText() const
{
    // Relies on LoadFieldInfo having filled FFieldInfo for this column, as do the default and
    // identity clauses, which a kind builds from the same field. The clauses follow the type in a
    // fixed order: default, not null, identity.
    QString text = FDBHelper->QuoteIdentifier(FFieldInfo.Name) + u' ' + MapColumnType(FFieldInfo.Type);
    if (!FFieldInfo.DefaultValue.isEmpty())
        text += GetDefaultClause();
    if (FFieldInfo.NotNull)
        text += QStringLiteral(" not null ");
    if (FFieldInfo.IsIdentity)
        text += GetIdentityClause();
    return text;
}

void TTableCreator::BuildCreateTableSql()
{
    // The columns are looked up by their own names: a name made unique belongs to no line.
    const QStringList columnNames = UniqueColumnNames();
    QString sql = QStringLiteral("create table ") + GetQualifiedTableName() + QStringLiteral(" (")
        + CrLf;
    QString keyList;
    for (int i = 0; i < columnNames.count(); ++i) {
        LoadFieldInfo(TableInfo().Columns[i], columnNames[i]);
        sql += ColumnText() + u',' + CrLf;
        if (FFieldInfo.IsKey)
            keyList += FDBHelper->QuoteIdentifier(FFieldInfo.Name) + u',';
    }
    // The constraint is left out when the text so far already declares a primary key, as a kind's
    // identity clause may do. If it is added, the comma after the last column stays as the
    // separator before CONSTRAINT; otherwise that comma has to go, and the text is trimmed first
    // because a line break follows it.
    if (!keyList.isEmpty() && !sql.toUpper().contains(QLatin1String("PRIMARY KEY"))) {
        keyList.chop(1);
        QString constraint = QStringLiteral("pk_") + TableInfo().TableName;
        // Blanks are dropped and dashes become underscores, so the table "order items-eu" gives
        // pk_orderitems_eu. The name is cut to the limit before ObjectName decides on quotes.
        constraint.remove(u' ').replace(u'-', u'_');
        sql += QStringLiteral("CONSTRAINT ") + ObjectName(constraint.left(GetMaxFieldNameLength()))
            + QStringLiteral(" PRIMARY KEY(") + keyList + u')';
    } else {
        sql = sql.trimmed();
        if (sql.endsWith(u','))
            sql.chop(1);
    }
    FCreateTableSql = sql + CrLf + u')' + GetTableSuffix();
}

bool TTableCreator::IndexHasKeyColumn(const QStringList &columns) const
{
    for (const QString &column : columns)
        if (ColumnFlag(TableInfo().Keys, column))
            return true;
    return false;
}

QString TTableCreator::IndexName(const QString &index, const QStringList &usedNames) const
{
    QString name = index;
    const QString &table = TableInfo().TableName;
    // Where index names are shared by the whole schema, IX_Code on table Orders becomes
    // IX_Code_Orders, while ix_orders stays as it is because it already ends with the table name
    // in another case.
    if (!IndexNamesPerTable() && !name.endsWith(table, Qt::CaseInsensitive))
        name += u'_' + table;
    name.remove(u' ');
    name = name.left(GetMaxFieldNameLength()).replace(u'.', u'_');
    if (name.length() <= 3 || !usedNames.contains(name))
        return name;
    // A second index of the same name gets a random number in place of its last characters.
    // Past 100 tries the numbers go on from 100, so a script with more such indexes than
    // numbers still ends.
    const QString stem = name.left(name.length() - 3) + u'_';
    for (int attempt = 0;; ++attempt) {
        const int number =
            attempt < 100 ? QRandomGenerator::global()->bounded(100) : attempt;
        const QString candidate = stem + QString::number(number);
        if (!usedNames.contains(candidate))
            return candidate;
    }
}

void TTableCreator::BuildIndexSqls()
{
    FIndexSqls.clear();
    QStringList usedNames;
    const TTableInfo &info = TableInfo();
    for (int i = 0; i < info.IndexColumns.Count(); ++i) {
        const QString index = info.IndexColumns.Names(i);
        const QStringList columns = IndexColumnList(info, index);
        if (IndexHasKeyColumn(columns))
            continue; // the primary key covers it
        const QString name = IndexName(index, usedNames);
        // The final name is recorded, not the one in the description, because cutting and
        // replacing in IndexName can make two different names equal.
        usedNames << name;
        QStringList quoted;
        for (const QString &column : columns)
            quoted << FDBHelper->QuoteIdentifier(column);
        const bool unique = info.IndexKinds.Values(index) == QLatin1String("UNIQUE");
        FIndexSqls << QStringLiteral("create ") + (unique ? QStringLiteral("unique ") : QString())
                + QStringLiteral("index ") + ObjectName(name) + QStringLiteral(" on ")
                + GetQualifiedTableName() + QStringLiteral(" (") + quoted.join(u',') + u')';
    }
}

QString TTableCreator::ReplaceSeparators(QString name) const
{
    // Separators are replaced one by one and runs are not merged, so "a, b" becomes a__b.
    for (const QString &separator : FSeparatorChars)
        name.replace(separator, QStringLiteral("_"));
    for (const QString &paren : FWideParenChars)
        name.replace(paren, QStringLiteral("_"));
    return name;
}

QString TTableCreator::NormalizeTableName(const QString &name) const
{
    // The cut comes after the replacements, so it counts the characters that remain, and the
    // letter case is applied last. For example " Order-Items (EU) " becomes Order_Items_EU.
    QString result = name.trimmed();
    for (const QString &removed : FRemovedQuoteChars + FRemovedChars)
        result.remove(removed);
    result = ReplaceSeparators(result).left(GetMaxTableNameLength());
    return ConvertNameCase(result);
}

QString TTableCreator::NormalizeFieldName(const QString &name) const
{
    QString result = name.trimmed();
    for (const QString &removed : FRemovedQuoteChars + FRemovedChars)
        result.remove(removed);
    // Nested XML elements give dotted names: a plural container (items.item) and a container
    // whose name repeats its child's with a suffix (order-list.orders) are dropped.
    const QStringList parts = result.split(u'.');
    for (int i = 0; i + 1 < parts.count(); ++i) {
        const QString &part = parts[i];
        const QString &next = parts[i + 1];
        const int dash = part.indexOf(u'-');
        // Removes the plural container together with all that stands before it: root.items.item
        // finds "items." at 5, drops 5 + 6 characters and leaves item.
        if (part == next + u's') {
            const QString container = part + u'.';
            const int at = result.indexOf(container);
            if (at >= 0)
                result.remove(0, at + container.length());
        } else if (dash >= 0 && next.startsWith(part.mid(dash + 1))) {
            const int at = result.indexOf(part);
            if (at >= 0)
                result.replace(at, part.length(), part.left(dash));
        }
    }
    result = ReplaceSeparators(result).left(GetMaxFieldNameLength());
    return ConvertNameCase(result);
}

QString TTableCreator::CheckName(const QString &name, const QString &what, int maxLength) const
{
    // A name exactly at the limit passes. One that is too long gets this message alone, without a
    // check of its characters.
    if (name.length() > maxLength)
        return what + QStringLiteral(" length can not > ") + QString::number(maxLength) + u'.';
    QString found;
    // Entries are listed in the order of these lists, not of the name: a-b/c reports "/" before
    // "-".
    for (const QString &entry : FRemovedChars + FSeparatorChars)
        if (name.contains(entry))
            found += entry + u' ';
    if (found.isEmpty())
        return QString();
    return what + QStringLiteral(" can not contain char \" ") + found + QStringLiteral(" \".");
}

QString TTableCreator::CheckTableName(const QString &name) const
{
    return CheckName(name, QStringLiteral("Table Name"), GetMaxTableNameLength());
}

QString TTableCreator::CheckFieldName(const QString &name) const
{
    return CheckName(name, QStringLiteral("Field Name"), GetMaxFieldNameLength());
}

QString TTableCreator::CheckIndexName(const QString &name) const
{
    return CheckName(name, QStringLiteral("Index Name"), GetMaxFieldNameLength());
}

// Runs after the old index errors are cleared and before the CREATE TABLE statement; a kind that
// needs no preparation leaves it empty.
void TTableCreator::BeforeExecute()
{
}

void TTableCreator::AfterExecute()
{
}

QString TTableCreator::GetQualifiedTableName() const
{
    const QString table = FDBHelper->QualifyName(QString(), TableInfo().TableName);
    const QString &schema = TableInfo().Schema;
    // A description without a schema gives the table name alone. The table and index statements
    // both take their name from here, so they refer to the same table.
    return schema.isEmpty() ? table : TDBHelper::QuoteCatalogName(schema) + u'.' + table;
}

QString TTableCreator::MapColumnType(const QString &type) const
{
    // The type goes into the statement as it stands, whether it came from the description or is
    // the default type; a kind overrides this to translate it.
    return type;
}

QString TTableCreator::GetTableSuffix() const
{
    return QString();
}

bool TTableCreator::IndexNamesPerTable() const
{
    return true;
}

int TTableCreator::GetMaxTableNameLength() const
{
    return 255;
}

int TTableCreator::GetMaxFieldNameLength() const
{
    // Column names, index names and the primary key constraint are cut by this limit, so a kind
    // that lowers it shortens all three.
    return 255;
}

QString TTableCreator::ConvertNameCase(const QString &name) const
{
    return name;
}

bool TTableCreator::SupportsAutoIncrement() const
{
    return false;
}

bool TTableCreator::SupportsDefaultValue() const
{
    return true;
}

bool TTableCreator::SupportsNotNull() const
{
    return true;
}

bool TTableCreator::SupportsIndexes() const
{
    return true;
}

} // namespace tolvane
