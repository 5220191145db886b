/*
 * Turns the description of a table in one database into one that another kind of database can
 * create. Map reads it from the source dictionary, renames it and passes it to Convert, which
 * edits it in place. Defaults are simplified while the types are still the source's, then the
 * types are converted, and the remaining steps judge defaults, keys and indexes by the new types.
 * With equal kinds the steps that depend on a difference are skipped, but default simplification,
 * type conversion and the key and index step still run.
 */
#include "ui/workbench/tables/data/UTableInfoMapper.h"

#include "core/base/ULog.h"
#include "core/db/dialect/UDBDictionary.h"
#include "platform/UFormatSettings.h"
#include "ui/workbench/tables/data/UPlatformFieldTypeMap.h"

namespace tolvane {

namespace {

TLogger &Log()
{
    return TLog::GetGlobalLogger();
}

bool Truth(const TStringList &list, const QString &name)
{
    bool value = false;
    // Text that does not parse as a boolean counts as false.
    return TryStrToBool(list.Values(name).trimmed(), value) && value;
}

// Sets the column's default, logging a change under the step's name.
void ChangeDefault(TTableInfo &info, const QString &column, const QString &value,
                   const QString &logPrefix)
{
    const QString old = info.Defaults.Values(column);
    // Leaving early keeps unchanged defaults out of the log.
    if (old == value)
        return;
    info.Defaults.SetExactValue(column, value);
    Log().Info(logPrefix + old + QStringLiteral(" => ") + value);
}

// The column types a target cannot index, by normalised target kind.
bool Unindexable(const QString &kind, const QString &type)
{
    const QString lower = type.toLower();
    if (kind == u"db2") {
        static const QStringList lobs = {QStringLiteral("blob"), QStringLiteral("clob"),
                                         QStringLiteral("dbclob"), QStringLiteral("long varchar"),
                                         QStringLiteral("long vargraphic")};
        // A sized varchar is also refused from 1023 up: "varchar(1023)" yields 1023 and cannot be
        // indexed, "varchar(1022)" can.
        const qsizetype open = type.indexOf(u'(');
        const bool sized = type.contains(QStringLiteral("varchar")) && open >= 0
                        && type.indexOf(u')', open) >= 0;
        return lobs.contains(type)
            || (sized && type.mid(open + 1, type.indexOf(u')', open) - open - 1).toInt() >= 1023);
    }
    if (kind == u"oracle")
        return type == u"blob" || type == u"clob" || type == u"nclob";
    if (kind == u"mssql")
        return lower.contains(QStringLiteral("(max)"));
    if (kind == u"mysql")
        return lower.contains(QStringLiteral("blob")) || lower.contains(QStringLiteral("text"));
    return false;
}

} // namespace

TTableInfoMapper::TTableInfoMapper(TDBDictionary &source, TDBObjectFactory *target)
    : FSource(source)
{
    FTypeMap.SetTargetFactory(target);
}

std::unique_ptr<TTableInfo> TTableInfoMapper::Map(const QString &sourceKind,
                                                  const QString &sourceSchema,
                                                  const QString &targetTable,
                                                  const QString &targetSchema,
                                                  const QString &targetKind,
                                                  const QString &sourceTable)
{
    Log().Debug(QStringLiteral("TTableInfoMapper.Map: ") + sourceKind + u' ' + sourceSchema + u'.'
                + sourceTable + QStringLiteral(" to ") + targetKind + u' ' + targetSchema + u'.'
                + targetTable);
    std::unique_ptr<TTableInfo> info = FSource.GetTableInfo(sourceSchema, sourceTable);
    // Schema and name are replaced only after the read, which needs the source's own.
    info->Schema = targetSchema;
    info->TableName = targetTable;
    Convert(*info, sourceKind, targetKind);
    return info;
}

// The order of the steps matters: ConvertDefaultsBySource tests native source types and so must
// precede ConvertTypes, while the steps after it test target types.
void TTableInfoMapper::Convert(TTableInfo &info, const QString &sourceKind,
                               const QString &targetKind)
{
    FSourceDB = sourceKind;
    FTargetDB = targetKind;
    // KindsDiffer and the kind tests in every later step compare these normalised names, so they
    // are set before the first step.
    FSourceKind = NormalizedKind(sourceKind);
    FTargetKind = NormalizedKind(targetKind);
    ConvertDefaultsBySource(info);
    FTypeMap.SetSourceDB(sourceKind);
    FTypeMap.SetTargetDB(targetKind);
    info.ColumnTypes = FTypeMap.ConvertTypes(info.ColumnTypes);
    AdjustTypes(info);
    ConvertDefaultsByTarget(info);
    ConvertKeysAndIndexes(info);
}

// Peels a catalog default layer by layer, each step working on what the last one left:
// parentheses, cast, N prefix, then quotes. "('N/A')" becomes 'N/A' in quotes and then plain N/A.
QString TTableInfoMapper::SimplifyDefaultValue(const QString &value)
{
    QString text = value;
    const qsizetype open = text.indexOf(u'(');
    if (open >= 0 && text.contains(u')') && !text.contains(QStringLiteral("()"))) {
        // Takes the text up to the first closing parenthesis, so "((0))" leaves "(0" and the next
        // step drops the remaining opening one to give 0.
        const qsizetype close = text.indexOf(u')', open);
        if (close >= 0)
            text = text.mid(open + 1, close - open - 1);
    }
    if (text.contains(u'('))
        text = text.mid(text.indexOf(u'(') + 1);
    if (text.contains(QStringLiteral("::")))
        text = text.contains(QStringLiteral("seq")) ? QString()
                                                    : text.left(text.indexOf(QStringLiteral("::")));
    // Has to come before the quote test, which needs the text to start with a quote: "N'x'"
    // becomes 'x' in quotes, then x.
    if (text.contains(QStringLiteral("N'")))
        text = text.mid(text.indexOf(u'N') + 1);
    // The size test stops a lone quote from matching as both start and end; doubled quotes inside
    // the literal become single ones.
    if (text.size() >= 2 && text.startsWith(u'\'') && text.endsWith(u'\''))
        text = text.mid(1, text.size() - 2).replace(QStringLiteral("''"), QStringLiteral("'"));
    if (text != value)
        Log().Info(QStringLiteral("TTableInfoMapper.SimplifyDefaultValue: ") + value
                   + QStringLiteral(" => ") + text);
    return text;
}

// Simplifies each default, then, between different kinds, rewrites forms particular to the source.
// Types are still native here, so names such as mysql's "bit" can be tested directly.
void TTableInfoMapper::ConvertDefaultsBySource(TTableInfo &info) const
{
    for (int i = info.Columns.Count() - 1; i >= 0; --i) {
        const QString column = info.Columns[i];
        const QString type = info.ColumnTypes.Values(column);
        QString value = SimplifyDefaultValue(info.Defaults.Values(column));
        if (KindsDiffer()) {
            if (FSourceKind == u"mysql" && type == u"bit") {
                // A bit literal such as b'1' is reduced to the plain digit.
                value = value.contains(u'1') ? QStringLiteral("1") : QStringLiteral("0");
            } else if (FSourceKind == u"mysql" && type.contains(QStringLiteral("int"))) {
                const qsizetype first = value.indexOf(u'"');
                const qsizetype second = first < 0 ? -1 : value.indexOf(u'"', first + 1);
                // The later quote goes first, so that the index of the earlier one stays valid.
                if (second >= 0)
                    value.remove(second, 1).remove(first, 1);
            } else if (FSourceKind == u"postgres" && type.contains(QStringLiteral("int"))
                       && value.contains(QStringLiteral("seq"))) {
                // Catches sequence defaults without a cast, which SimplifyDefaultValue leaves as a
                // bare sequence name.
                value.clear();
            } else if (FSourceKind == u"sqlite" && type == u"boolean") {
                value = value.toLower().contains(u't') ? QStringLiteral("1") : QStringLiteral("0");
            }
        }
        ChangeDefault(info, column, value,
                      QStringLiteral("TTableInfoMapper.ConvertDefaultValuesBySourceDBType: "));
    }
}

void TTableInfoMapper::AdjustTypes(TTableInfo &info) const
{
    if (!KindsDiffer())
        return;
    for (int i = 0; i < info.Columns.Count(); ++i) {
        const QString column = info.Columns[i];
        const QString type = info.ColumnTypes.Values(column);
        const qsizetype open = type.indexOf(QStringLiteral("decimal("));
        if (FTargetKind == u"db2" && open >= 0) {
            // Skips the 8 characters of "decimal(". For "decimal(38,10)" the precision read is 38,
            // which reaches the limit of 32, and the column becomes double.
            const qsizetype from = open + 8;
            const qsizetype comma = type.indexOf(u',', from);
            const QString precision = comma < 0 ? type.mid(from) : type.mid(from, comma - from);
            if (precision.trimmed().toInt() >= 32)
                info.ColumnTypes.SetExactValue(column, QStringLiteral("double"));
        }
        // Reads the type again, since the step above may have replaced it. An identity column of
        // numeric(18,0) becomes an integer type.
        if (Truth(info.Identities, column) && info.ColumnTypes.Values(column) == u"numeric(18,0)")
            info.ColumnTypes.SetExactValue(column, QStringLiteral("bigint"));
    }
}

// Drops or rewrites defaults that do not suit the converted type, so it must run after
// ConvertTypes and AdjustTypes.
void TTableInfoMapper::ConvertDefaultsByTarget(TTableInfo &info) const
{
    if (!KindsDiffer())
        return;
    QStringList timestamps;
    for (int i = info.Columns.Count() - 1; i >= 0; --i) {
        const QString column = info.Columns[i];
        const QString type = info.ColumnTypes.Values(column);
        QString value = info.Defaults.Values(column);
        if (FTargetKind == u"mysql" && (type.contains(QStringLiteral("text")) || type == u"datetime"))
            value.clear();
        else if (FTargetKind == u"mssql" && info.Keys.Values(column).toLower() == u"true")
            value.clear();
        // A default of "(NULL)" arrives here as NULL, its parentheses already removed; integer
        // types, bigint included, get 0 and others an empty default.
        if (value.compare(u"null", Qt::CaseInsensitive) == 0)
            value = type.contains(QStringLiteral("int")) ? QStringLiteral("0") : QString();
        ChangeDefault(info, column, value,
                      QStringLiteral("TTableInfoMapper.ConvertDefaultValuesByDestDBType: "));
        // Collected during the loop because the decision below depends on how many there are; with
        // two or more, all of them lose their default.
        if (type == u"timestamp")
            timestamps << column;
    }
    // MySQL gives only one timestamp column a default of its own.
    if (FTargetKind == u"mysql" && timestamps.size() > 1)
        for (const QString &column : timestamps)
            info.Defaults.SetExactValue(column, QString());
}

void TTableInfoMapper::ConvertKeysAndIndexes(TTableInfo &info) const
{
    // Runs backwards because entries are deleted on the way, which would shift the ones still to
    // visit.
    for (int i = info.IndexColumns.Count() - 1; i >= 0; --i) {
        const QString column = info.IndexColumns.ValueFromIndex(i);
        if (!Unindexable(FTargetKind, info.ColumnTypes.Values(column)))
            continue;
        // IndexKinds is matched by index name, not by position, and may have no entry for it.
        const int kind = info.IndexKinds.IndexOfExactName(info.IndexColumns.Names(i));
        if (kind >= 0)
            info.IndexKinds.Delete(kind);
        info.IndexColumns.Delete(i);
        // A column that cannot be indexed cannot stay a key either.
        info.Keys.SetExactValue(column, QStringLiteral("false"));
    }
    // Comes after the loop above, so an identity column ends as a key even if that loop had just
    // set it to false.
    for (int i = 0; i < info.Columns.Count(); ++i)
        if (Truth(info.Identities, info.Columns[i]))
            info.Keys.SetExactValue(info.Columns[i], QStringLiteral("-1"));
}

} // namespace tolvane
