/*
 * Translates column types between database kinds by way of a shared set of generic types. The
 * constructor loads one native-to-generic list and one generic-to-native list per kind, and
 * setting the source and target picks one of each. ConvertType looks up the type without its
 * length, adjusts some source-specific cases, then puts the length back and fits it to the
 * target's limits. ConvertTypes does this for a whole column list, or makes small repairs when
 * both kinds are the same. Source and target must be set first, as ConvertType returns an empty
 * string without them.
 */
#include "ui/workbench/tables/data/UDBFieldTypeMap.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/db/dialect/UDBHelper.h"
#include "core/db/dialect/UDBObjectFactory.h"
#include "data/access/universal/UUniConnection.h"
#include "ui/workbench/tables/data/UPlatformFieldTypeMap.h"

namespace tolvane {

namespace {

// Native type -> generic type per source kind, in the order of the kinds (sqlite and dbf
// share one list).
const char *const ToGeneric[8] = {
    // access
    "varchar=nvarchar;longchar=nclob;byte=int;integer=bigint;counter=bigint;real=real;"
    "double=double;numeric=numeric;currency=money;guid=varchar;datetime=datetime;date=date;"
    "time=time;timestamp=timestamp;bit=bit;longbinary=blob;binary=raw",
    // mssql
    "bigint=bigint;binary=raw;bit=bit;char=char;date=date;datetime=datetime;decimal=decimal;"
    "float=float;image=blob;int=int;money=money;nchar=nchar;ntext=nclob;numeric=numeric;"
    "nvarchar=nvarchar;nvarchar(MAX)=nclob;real=real;smalldatetime=datetime;smallint=int;"
    "smallmoney=money;sql_variant=other;text=clob;timestamp=varchar;tinyint=int;"
    "uniqueidentifier=varchar;varbinary=blob;varbinary(MAX)=blob;varchar=varchar;"
    "varchar(MAX)=clob;xml=xml",
    // oracle
    "binary_double=double;binary_float=float;long=blob;long raw=clob;blob=blob;clob=clob;"
    "nclob=nclob;char=char;nchar=nchar;varchar2=varchar;nvarchar2=nvarchar;date=datetime;"
    "timestamp=timestamp;number=decimal;raw=raw",
    // mysql
    "bigint=bigint;binary=raw;bit=bit;blob=blob;bool=bit;boolean=bit;char=nchar;date=date;"
    "datetime=datetime;decimal=decimal;double=double;enum=nvarchar;float=float;int=int;"
    "longblob=blob;longtext=nclob;mediumblob=blob;mediumint=int;mediumtext=nclob;"
    "numeric=numeric;real=real;set=int;smallint=int;text=nclob;time=time;timestamp=timestamp;"
    "tinyblob=blob;tinyint=int;tinytext=nclob;varbinary=raw;varchar=nvarchar;year=int",
    // db2
    "smallint=int;integer=int;bigint=bigint;decimal=decimal;real=real;double=double;"
    "character=char;varchar=varchar;graphic=nvarchar;vargraphic=nvarchar;date=date;time=time;"
    "timestamp=timestamp;blob=blob;clob=clob;dbclob=nclob;long varchar=nclob;"
    "long vargraphic=nclob",
    // postgres
    "smallint=int;integer=int;bigint=bigint;serial=int;bigserial=bigint;decimal=decimal;"
    "numeric=numeric;real=real;double=double;char=nchar;varchar=nvarchar;"
    "character varying=nvarchar;interval=varchar;date=date;time=time;timestamp=timestamp;"
    "timestamp without time zone=timestamp;timestamp with time zone=timestamp;boolean=bit;"
    "bit=raw;bit varying=raw;xml=xml;text=clob;bytea=blob;cidr=varchar;inet=varchar;"
    "macaddr=varchar",
    // sqlite
    "integer=bigint;int=bigint;tinyint=int;numeric=numeric;real=real;float=float;"
    "decimal=decimal;nvarchar=nvarchar;nchar=nchar;varchar=varchar;char=char;date=date;"
    "datetime=datetime;text=clob;ntext=nclob;clob=clob;blob=blob;boolean=bit;bit=bit",
    nullptr, // dbf: as sqlite
};

// A generic type, then its native type per target kind in the order of the kinds.
const char *const FromGeneric[][9] = {
    {"char", "varchar", "char", "char", "char", "character", "char", "char", "char"},
    {"nchar", "varchar", "nchar", "nchar", "char", "character", "char", "nchar", "char"},
    {"varchar", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar",
     "varchar"},
    {"nvarchar", "varchar", "nvarchar", "nvarchar2", "nvarchar", "vargraphic", "varchar",
     "nvarchar", "varchar"},
    {"blob", "longbinary", "varbinary(MAX)", "blob", "longblob", "blob", "bytea", "blob", "blob"},
    {"clob", "longchar", "varchar(MAX)", "clob", "longtext", "clob", "text", "clob", "memo"},
    {"nclob", "longchar", "nvarchar(MAX)", "nclob", "longtext", "dbclob", "text", "ntext",
     "memo"},
    {"raw", "binary", "binary", "raw", "binary", "blob", "bytea", "bit varying", "blob"},
    {"bigint", "integer", "bigint", "number", "bigint", "bigint", "bigint", "integer",
     "integer"},
    {"int", "integer", "int", "number", "int", "integer", "bigint", "integer", "integer"},
    {"bit", "bit", "bit", "number(1)", "boolean", "smallint", "boolean", "boolean", "logical"},
    {"xml", "longchar", "xml", "nclob", "longtext", "clob", "xml", "xml", "memo"},
    {"date", "date", "datetime", "date", "date", "date", "date", "date", "date"},
    {"time", "time", "datetime", "date", "time", "time", "time", "datetime", "datetime"},
    {"datetime", "datetime", "datetime", "date", "datetime", "timestamp", "timestamp",
     "datetime", "datetime"},
    {"timestamp", "timestamp", "datetime", "timestamp", "timestamp", "timestamp", "timestamp",
     "datetime", "datetime"},
    {"real", "real", "real", "number", "real", "real", "real", "real", "double"},
    {"double", "double", "real", "number", "double", "double", "decimal", "real", "double"},
    {"decimal", "numeric", "decimal", "number", "decimal", "decimal", "decimal", "numeric",
     "numeric"},
    {"float", "numeric", "float", "number", "float", "real", "real", "real", "float"},
    {"numeric", "numeric", "numeric", "number", "numeric", "decimal", "numeric", "numeric",
     "numeric"},
    {"money", "currency", "money", "number", "decimal", "decimal", "decimal", "numeric",
     "currency"},
    {"other", "varchar", "varchar", "varchar2", "varchar", "varchar", "varchar", "varchar",
     "varchar"},
};

// The number between the first "(" and the next ")", 0 when there is none.
int SizeNumber(const QString &type)
{
    // "varchar(40)" gives 40. Text that is not one whole number gives 0, so "numeric(10,2)" and
    // "varchar(max)" both count as having no size.
    const qsizetype open = type.indexOf(u'(');
    const qsizetype close = open < 0 ? -1 : type.indexOf(u')', open);
    return close < 0 ? 0 : type.mid(open + 1, close - open - 1).trimmed().toInt();
}

bool IsSizedVarchar(const QString &type)
{
    // The match is on part of the name, so nvarchar(20) and varchar2(20) count as well; it expects
    // lower case.
    return type.contains(QStringLiteral("varchar")) && type.contains(u'(')
        && type.contains(u')');
}

TLogger &Log()
{
    return TLog::GetGlobalLogger();
}

} // namespace

TDBFieldTypeMap::TDBFieldTypeMap()
{
    for (int kind = 0; kind < 8; ++kind) {
        // A null entry borrows the list just before it, so the kind that shares a list has to stay
        // directly behind its model.
        const char *list = ToGeneric[kind] ? ToGeneric[kind] : ToGeneric[kind - 1];
        FToGeneric[kind].AddStrings(QString::fromLatin1(list).split(u';'));
    }
    // Column 0 of a row is the generic name, so the native type of a kind sits at kind + 1. For
    // kind 3 the xml row yields "xml=longtext". Both tables rely on the order DatabaseKindIndex
    // uses; a new kind has to be added in the same place in each.
    for (const auto &row : FromGeneric)
        for (int kind = 0; kind < 8; ++kind)
            FFromGeneric[kind].Add(QLatin1String(row[0]) + u'=' + QLatin1String(row[kind + 1]));
}

TDBFieldTypeMap::~TDBFieldTypeMap() = default;

void TDBFieldTypeMap::SetSourceDB(const QString &kind)
{
    FSourceDB = kind;
    FSourceKind = NormalizedKind(kind);
    const int index = DatabaseKindIndex(kind);
    if (index >= 0)
        FSource = &FToGeneric[index];
}

void TDBFieldTypeMap::SetTargetDB(const QString &kind)
{
    FTargetDB = kind;
    FTargetKind = NormalizedKind(kind);
    const int index = DatabaseKindIndex(kind);
    if (index >= 0)
        FTarget = &FFromGeneric[index];
    // Only DB2 has a dialect in this program; another kind adds no types of its own.
    try {
        FDBHelper = TDBObjectFactory::CreateDBHelper(kind);
    } catch (const ERttiError &) {
        FDBHelper.reset();
    }
}

TColumnValueList TDBFieldTypeMap::ConvertTypes(const TColumnValueList &types)
{
    TColumnValueList result;
    // The kinds are compared as they were passed in, not in normalised form, so two spellings of
    // one kind go through the full conversion.
    if (FSourceDB != FTargetDB) {
        for (int i = 0; i < types.Count(); ++i)
            result.SetExactValue(types.Names(i), ConvertType(types.ValueFromIndex(i)));
        // The dialect helper runs last and works on the entries that were already converted.
        if (FDBHelper)
            FDBHelper->FillTypeMap(result);
        return result;
    }
    // Within one kind the types are kept, and the loop only rewrites forms the target needs in
    // another shape.
    result = types;
    for (int i = 0; i < result.Count(); ++i) {
        QString type = result.ValueFromIndex(i);
        if (FTargetKind == u"mysql") {
            type.replace(QStringLiteral("enum"), QStringLiteral("varchar"));
        } else if (FTargetKind == u"mssql") {
            // The same kind can still mean an older server, so the (MAX) types are checked here
            // too.
            type = OldSqlServerType(type);
        } else if (FTargetKind == u"oracle") {
            // Precision and scale are both empty in this form, so the brackets are dropped. The
            // postgres forms below are treated alike, and its character types get a length of 255.
            if (type == u"number(,)")
                type = QStringLiteral("number");
        } else if (FTargetKind == u"postgres") {
            if (type == u"numeric(,)")
                type = QStringLiteral("numeric");
            else if (type == u"character varying()")
                type = QStringLiteral("character varying(255)");
            else if (type == u"character")
                type = QStringLiteral("character(255)");
        }
        // The entry is replaced at its own position, which keeps the column order and the loop
        // index valid.
        result.Put(i, result.Names(i) + TColumnValueList::Separator + type);
    }
    return result;
}

QString TDBFieldTypeMap::ConvertType(const QString &type)
{
    if (!FSource || !FTarget)
        return {};
    // The lookup key is the lower-case name without its length: "decimal(10,2)" becomes "decimal".
    // A "(max)" stays in the key, because the mssql list has separate entries such as
    // nvarchar(MAX) that lead to large objects.
    QString base = type.trimmed().toLower();
    if (!base.contains(QStringLiteral("(max)")) && base.contains(u'('))
        base = base.left(base.indexOf(u'('));
    // What follows the name is kept as the size: "varchar(40)" splits into "varchar" and "(40)".
    const qsizetype at = type.indexOf(base);
    QString size = at < 0 ? QString() : type.mid(at + base.size());

    // A type missing from the source list stays "other" and becomes the target's text type. An
    // unlisted type without a size ends as varchar(255) on mysql, once the length is added below.
    QString generic = QStringLiteral("other");
    if (FSource->IndexOfName(base) >= 0) {
        generic = FSource->Values(base);
        if (FSourceKind == u"postgres" && type == u"numeric(,)") {
            generic = QStringLiteral("numeric");
            size.clear();
        } else if (FSourceKind == u"mssql" && type == u"decimal(18,0)") {
            // A whole number of up to 18 digits fits a 64-bit integer. The size has to go with the
            // old type, or the result would read bigint(18,0).
            generic = QStringLiteral("bigint");
            size.clear();
        } else if (FSourceKind == u"sqlite" && type.contains(QStringLiteral("varchar"))) {
            // A long text column of a database without lengths is a large object; a short
            // one takes the target's "other" type with its size.
            if (SizeNumber(type) >= 256) {
                generic = QStringLiteral("clob");
                size.clear();
            } else {
                generic.clear();
            }
        } else if (FSourceKind == u"oracle" && base == u"number"
                   && (size.contains(QStringLiteral(",0")) || size == u"(,)")) {
            // A scale of 0 marks a whole number, so number(10,0) becomes bigint. A number(10,2)
            // does not match and stays decimal with its size, giving decimal(10,2) on mssql.
            generic = QStringLiteral("bigint");
            size.clear();
        } else if (FSourceKind == u"oracle" && base == u"timestamp") {
            // The fraction digits are dropped, so timestamp(6) becomes a plain datetime on mssql.
            size.clear();
        }
    }
    // The generic name is empty for a short sqlite varchar, so the lookup falls through to
    // "other": varchar(40) becomes varchar2(40) on oracle, while varchar(300) was turned into clob
    // above.
    QString result = FTarget->Values(generic);
    if (result.isEmpty())
        result = FTarget->Values(QStringLiteral("other"));
    // Empty brackets carry no length and are removed, and a length of 0 is replaced by 255.
    if (size == u"(,)")
        size.clear();
    else if (size == u"(0)")
        size = QStringLiteral("(255)");
    result = NormalizeTypeLength((result + size).trimmed());
    Log().Info(QStringLiteral("TDBFieldTypeMap.ConvertType: ") + FSourceDB + u' ' + type
               + QStringLiteral(" => ") + FTargetDB + u' ' + result);
    // This comes after the length step because that step can itself produce a (MAX) type. For a
    // server of version 8, varchar(5000) first becomes varchar(MAX) and then TEXT.
    if (FTargetKind == u"mssql") {
        const QString old = OldSqlServerType(result);
        if (old != result) {
            result = old;
            Log().Info(QStringLiteral("For SQL Server version : ")
                       + QString::number(SqlServerMajorVersion()) + QStringLiteral(" => ")
                       + result);
        }
    }
    return result;
}

QString TDBFieldTypeMap::OldSqlServerType(const QString &type) const
{
    const QString upper = type.toUpper();
    // The comparison ignores case, since the (MAX) types reach this method both from the tables
    // and from a source database. Other types return here before the server version is asked for.
    if (upper != u"VARCHAR(MAX)" && upper != u"NVARCHAR(MAX)" && upper != u"VARBINARY(MAX)")
        return type;
    // The (MAX) types exist from SQL Server 2005 on, which is version 9. Version 8 and below get
    // the older large object types instead.
    if (SqlServerMajorVersion() > 8)
        return type;
    if (upper == u"VARCHAR(MAX)")
        return QStringLiteral("TEXT");
    if (upper == u"NVARCHAR(MAX)")
        return QStringLiteral("NTEXT");
    return QStringLiteral("IMAGE");
}

QString TDBFieldTypeMap::NormalizeTypeLength(const QString &type) const
{
    static const QStringList bare = {QStringLiteral("varchar"), QStringLiteral("varchar2"),
                                     QStringLiteral("nvarchar"), QStringLiteral("nvarchar2"),
                                     QStringLiteral("char"), QStringLiteral("nchar")};
    // A character type without a length gets 255, so nvarchar becomes nvarchar(255). This has to
    // match the whole text, so a type that already has a length passes on to the checks below.
    if (bare.contains(type))
        return type + QStringLiteral("(255)");
    const bool sized = IsSizedVarchar(type);
    const qsizetype open = type.indexOf(u'(');
    if (sized) {
        const qsizetype close = type.indexOf(u')', open);
        const QString inner = close < 0 ? type.mid(open + 1) : type.mid(open + 1, close - open - 1);
        bool number = false;
        inner.toInt(&number);
        // Brackets that hold neither a number nor MAX are replaced: "varchar()" becomes
        // "varchar(255)".
        if (!number && inner.toUpper() != u"MAX")
            return type.left(open) + QStringLiteral("(255)");
    }
    // Types that are not a sized varchar, and those with MAX, count as 0, so the length limits
    // below do not touch them.
    const int n = sized ? SizeNumber(type) : 0;
    if (FTargetKind == u"access") {
        // Precision and scale are dropped for this target: numeric(10,2) becomes numeric.
        if (type.contains(QStringLiteral("numeric")))
            return QStringLiteral("numeric");
        // A length of 255 is kept and 256 turns into the long text type. The other targets follow
        // the same pattern with their own limits, where the limit itself still passes.
        if (sized && n >= 256)
            return QStringLiteral("longchar");
    } else if (FTargetKind == u"db2") {
        if (sized && n > 4000)
            return QStringLiteral("clob");
    } else if (FTargetKind == u"mssql") {
        if (sized && n > 4000)
            return type.left(open) + QStringLiteral("(MAX)");
    } else if (FTargetKind == u"mysql") {
        if (sized && n > 21845)
            return QStringLiteral("text");
    } else if (FTargetKind == u"oracle") {
        // The national variant keeps its kind: nvarchar2(3000) becomes nclob and varchar2(3000)
        // becomes clob, while a length of 2000 stays as it is.
        if (sized && n > 2000)
            return type.contains(QStringLiteral("nvarchar2")) ? QStringLiteral("nclob")
                                                              : QStringLiteral("clob");
    } else if (FTargetKind == u"postgres") {
        // PostgreSQL's bytea takes no length, but the source's size was appended to it. A
        // varbinary(50) from mssql arrives here as bytea(50) and leaves as bytea.
        if (type.contains(QStringLiteral("bytea")))
            return QStringLiteral("bytea");
    }
    return type;
}

int TDBFieldTypeMap::SqlServerMajorVersion() const
{
    // Without a target connection to ask, the server counts as version 12, which keeps the (MAX)
    // types.
    if (!FTargetFactory)
        return 12;
    return SqlServerMajorVersion(FTargetFactory->GetConnection().GetServerNameAndVersion());
}

int TDBFieldTypeMap::SqlServerMajorVersion(const QString &serverText)
{
    static const QString product = QStringLiteral("Microsoft SQL Server");
    const qsizetype at = serverText.indexOf(product);
    // The version is the number before the first dot after the product name: "Microsoft SQL Server
    // 10.50.1600" gives 10. Text without the product name is read from its start, so "8.00.194"
    // gives 8.
    const QString rest = at < 0 ? serverText : serverText.mid(at + product.size());
    bool ok = false;
    const int version = rest.trimmed().section(u'.', 0, 0).toInt(&ok);
    // Text with no readable number falls back to 12, the same value as without a connection.
    return ok ? version : 12;
}

} // namespace tolvane
