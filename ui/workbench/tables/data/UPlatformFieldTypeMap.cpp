#include "ui/workbench/tables/data/UPlatformFieldTypeMap.h"

#include "core/base/UDBUtils.h"
#include "core/db/sql/UTableCreator.h"

namespace tolvane {

namespace {

const QStringList Kinds = {QStringLiteral("access"), QStringLiteral("mssql"),
                           QStringLiteral("oracle"), QStringLiteral("mysql"),
                           QStringLiteral("db2"),    QStringLiteral("postgres"),
                           QStringLiteral("sqlite"), QStringLiteral("dbf")};

// A field type name without "ft", then its column type per kind in the order of Kinds.
// DB2's types hold the whole value: a date-and-time keeps its time (timestamp, not date), long
// text stays text (clob, not blob), bytes stay bytes (blob, not the double-byte graphic), and a
// GUID keeps its 38 characters (there is no "none" type). A decimal takes the precision and scale
// that its field type name carries.
const char *const PlatformTypes[][9] = {
    {"integer", "integer", "int", "number", "bigint", "integer", "integer", "integer", "integer"},
    {"largeint", "number", "bigint", "number", "bigint", "bigint", "bigint", "bigint", "numeric"},
    {"bytes", "longbinary", "binary", "blob", "binary", "blob", "bit(127)", "string",
     "varchar(254)"},
    {"boolean", "yesno", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean",
     "logical"},
    {"string", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)",
     "varchar(255)", "varchar(255)", "varchar(254)"},
    {"datetime", "datetime", "datetime", "date", "datetime", "timestamp", "timestamp", "datetime",
     "datetime"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "time", "datetime"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp",
     "timestamp", "datetime"},
    {"float", "number", "float", "number", "float", "double", "numeric", "double", "float"},
    {"bcd", "numeric", "decimal", "number", "decimal", "decimal", "numeric", "numeric", "numeric"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"},
    {"widestring", "text(255)", "nvarchar(255)", "nvarchar2(255)", "varchar(255)",
     "vargraphic(255)", "varchar(255)", "vargraphic(255)", "varchar(254)"},
    {"memo", "memo", "varchar(MAX)", "clob", "longtext", "clob", "text", "text", "memo"},
    {"unknown", "text(255)", "varchar(255)", "varchar2(255)", "varchar(255)", "varchar(255)",
     "varchar(255)", "varchar(255)", "varchar(254)"},
    {"guid", "none", "uniqueidentifier", "none", "none", "char(38)", "none", "none", "none"},
};

} // namespace

QString NormalizedKind(const QString &kind)
{
    return NormalizeDBTypeName(kind).toLower();
}

int DatabaseKindIndex(const QString &kind)
{
    return int(Kinds.indexOf(NormalizedKind(kind)));
}

TPlatformFieldTypeMap::TPlatformFieldTypeMap()
    : FDefaultFieldType(TDBImportSettings::DefaultFieldType())
{
    for (const auto &row : PlatformTypes)
        for (int kind = 0; kind < int(FLists.size()); ++kind)
            FLists[kind].Add(QLatin1String(row[0]) + u'=' + QLatin1String(row[kind + 1]));
}

void TPlatformFieldTypeMap::SelectDatabase(const QString &kind)
{
    FDatabaseName = kind;
    const int index = DatabaseKindIndex(kind);
    if (index >= 0)
        FSelected = &FLists[index];
}

QString TPlatformFieldTypeMap::ColumnTypeFor(const QString &fieldType) const
{
    if (!FSelected)
        return {};
    // "ftBCD(19,2)": the field type, then the size the column type takes.
    const qsizetype open = fieldType.indexOf(u'(');
    const QString name = fieldType.left(open).toLower().remove(QStringLiteral("ft"));
    if (name == u"string" && !FDefaultFieldType.isEmpty())
        return FDefaultFieldType;
    const QString type = FSelected->Values(name);
    if (type.isEmpty())
        return FSelected->Values(QStringLiteral("unknown"));
    return open < 0 || type.contains(u'(') ? type : type + fieldType.mid(open);
}

} // namespace tolvane
