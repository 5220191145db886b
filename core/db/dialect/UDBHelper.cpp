/*
 * Supplies the neutral answers a database dialect falls back on, and the quoting of names and text
 * that goes into SQL. A typed name passes through the virtual QuoteIdentifier, which a dialect may
 * replace, while a catalog name takes the static QuoteCatalogName path and comes out alike in
 * every dialect. The methods keep no state between calls, so they can be called in any order.
 */
#include "core/db/dialect/UDBHelper.h"

#include "core/base/URttiUtil.h"
#include "core/model/UDelimitedName.h"

#include <typeinfo>

namespace tolvane {

QString TDBHelper::QuoteIdentifier(const QString &name) const
{
    return name;
}

QString TDBHelper::EscapeString(const QString &text) const
{
    QString result = text;
    return result.replace(u'\'', QLatin1String("''"));
}

QString TDBHelper::QuoteString(const QString &text) const
{
    // EscapeString is virtual, so a dialect that escapes more characters changes these literals
    // too. With the base version O'Brien becomes 'O''Brien', and an empty text becomes ''.
    return u'\'' + EscapeString(text) + u'\'';
}

bool TDBHelper::UsesTransaction() const
{
    return true;
}

int TDBHelper::GetCommitCount() const
{
    return 1000;
}

QString TDBHelper::GetParamExpr(const QString &paramName, const QString &) const
{
    return u':' + paramName;
}

QString TDBHelper::GetLobParamExpr(const QString &paramName, const QString &) const
{
    return u':' + paramName;
}

QString TDBHelper::GetDateKeyword() const
{
    return QString();
}

QString TDBHelper::GetStringToDateFunction(TFieldType) const
{
    // typeid(*this) names the derived dialect, so the error points at the class that answers true
    // to NeedsStringToDateFunction without overriding this method. A dialect that answers false
    // gets an empty text.
    if (NeedsStringToDateFunction())
        throw EDBHelperError(QStringLiteral("Class: ") + TRttiUtil::ClassName(typeid(*this))
                             + QStringLiteral(" Should implement GetStringToDateFunction"));
    return QString();
}

QString TDBHelper::GetTestSql() const
{
    return QString();
}

bool TDBHelper::CanUseRecordCount(TUniConnection &, const QString &) const
{
    return true;
}

QString TDBHelper::GetFirstRowsSql(const QString &statement, int) const
{
    return statement;
}

QString TDBHelper::GetBlobTypeName() const
{
    return QStringLiteral("BLOB");
}

QString TDBHelper::GetClobTypeName() const
{
    return QStringLiteral("CLOB");
}

void TDBHelper::FillTypeMap(TStringList &) const
{
}

QString TDBHelper::QualifyName(const QString &schema, const QString &name,
                               TNameSource source) const
{
    // Catalog names leave before the trimming below, because a blank at the edge is part of such a
    // name.
    if (source == nsCatalog)
        return QualifyCatalogName(schema, name);
    QString result = QuoteIdentifier(name.trimmed());
    const QString trimmedSchema = schema.trimmed();
    // A typed schema of blanks only counts as no schema, so no stray point is written.
    if (!trimmedSchema.isEmpty())
        result = QuoteIdentifier(trimmedSchema) + u'.' + result;
    return result;
}

QString TDBHelper::QualifyCatalogName(const QString &schema, const QString &name)
{
    const QString quoted = QuoteCatalogName(name);
    // Only a truly empty schema is dropped here; one made of blanks is quoted like any other exact
    // name.
    return schema.isEmpty() ? quoted : QuoteCatalogName(schema) + u'.' + quoted;
}

QString TDBHelper::QuoteCatalogName(const QString &name)
{
    return DelimitedName(name);
}

QString TDBHelper::ShownCatalogName(const QString &name)
{
    // Trimming serves only to detect edge blanks: "T " has size 2 but trims to 1, so it is shown
    // delimited. Blanks inside a name do not count.
    const bool plain = name.trimmed().size() == name.size() && !name.contains(u'"');
    return plain ? name : QuoteCatalogName(name);
}

QString TDBHelper::QuoteNameList(const QStringList &names) const
{
    QStringList quoted;
    quoted.reserve(names.size());
    for (const QString &name : names)
        quoted.append(QuoteCatalogName(name));
    return quoted.join(u',');
}

} // namespace tolvane
