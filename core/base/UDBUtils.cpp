/*
 * Stateless helpers that turn database metadata and values into names and texts. Kind names pass
 * through three mappings: short codes to kinds, free text to kinds, and kinds to provider names,
 * each returning unknown input unchanged. Field values become text through FieldToDateText, which
 * picks the formatter by field type. The remaining helpers build parameter and numbered names,
 * expand date macros, recognise missing values and find components by name.
 */
#include "core/base/UDBUtils.h"

#include "core/base/UUtils.h"
#include "platform/UException.h"
#include "platform/UFormatSettings.h"
#include "platform/USqlTimeStamp.h"
#include "platform/UStringList.h"

#include <QObject>

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tolvane {

bool IsDateTimeFieldType(TFieldType type)
{
    switch (type) {
    case ftDate: case ftTime: case ftDateTime: case ftTimeStamp: case ftTimeStampOffset:
        return true;
    default:
        return false;
    }
}

bool IsNumericFieldType(TFieldType type)
{
    switch (type) {
    case ftSmallint: case ftInteger: case ftWord: case ftFloat: case ftCurrency: case ftBCD:
    case ftAutoInc: case ftLargeint: case ftShortint:
        return true;
    default:
        return false;
    }
}

// ftVarBytes counts as a LOB here. No type is in both this set and the character set, so a LOB is
// one or the other.
bool IsBinaryLobFieldType(TFieldType type)
{
    return type == ftVarBytes || type == ftBlob || type == ftGraphic || type == ftOraBlob;
}

bool IsCharLobFieldType(TFieldType type)
{
    return type == ftMemo || type == ftFmtMemo || type == ftOraClob || type == ftWideMemo;
}

bool IsLobFieldType(TFieldType type)
{
    return IsBinaryLobFieldType(type) || IsCharLobFieldType(type);
}

// Searches for a fragment, so "Microsoft SQL Server 2019" gives "MsSql". A kind that is already
// normalised comes back unchanged, so applying this twice does no harm.
QString NormalizeDBTypeName(const QString &text)
{
    const QString lower = text.toLower();
    if (lower.contains(QLatin1String("postgres")))
        return QStringLiteral("Postgres");
    if (lower.contains(QLatin1String("sql server")))
        return QStringLiteral("MsSql");
    if (lower.contains(QLatin1String("mysql")))
        return QStringLiteral("Mysql");
    if (lower.contains(QLatin1String("sqlite")))
        return QStringLiteral("Sqlite");
    if (lower.contains(QLatin1String("dbf")))
        return QStringLiteral("DBF");
    return text;
}

// Expects the exact spelling of a kind. NormalizeDBTypeName leads back from each of the four
// provider names to its kind.
QString ProviderNameOf(const QString &kind)
{
    if (kind == QLatin1String("MsSql"))
        return QStringLiteral("SQL Server");
    if (kind == QLatin1String("Mysql"))
        return QStringLiteral("MySQL");
    if (kind == QLatin1String("Postgres"))
        return QStringLiteral("PostgreSQL");
    if (kind == QLatin1String("Sqlite"))
        return QStringLiteral("SQLite");
    return kind;
}

// Codes are matched with regard to case. "Oracle" and "Access" are kinds that NormalizeDBTypeName
// does not look for but passes through unchanged.
QString DBTypeFromCode(const QString &code)
{
    if (code == QLatin1String("My"))
        return QStringLiteral("Mysql");
    if (code == QLatin1String("Ora"))
        return QStringLiteral("Oracle");
    if (code == QLatin1String("PG"))
        return QStringLiteral("Postgres");
    if (code == QLatin1String("Sql"))
        return QStringLiteral("MsSql");
    if (code == QLatin1String("Mdb"))
        return QStringLiteral("Access");
    return code;
}

// For example, "PostgreSQL" and "Query" give "UPostgresQuery.TPostgresQuery".
QString MakeQualifiedClassName(const QString &kind, const QString &role)
{
    const QString k = NormalizeDBTypeName(kind);
    return u'U' + k + role + u'.' + u'T' + k + role;
}

// Matches lower case only: "varchar(20)" and "nvarchar(max)" pass, a plain "varchar" does not.
bool IsSizedVarcharType(const QString &typeText)
{
    return typeText.contains(QLatin1String("varchar")) && typeText.contains(u'(')
           && typeText.contains(u')');
}

QString ColumnToParamName(const QString &columnName)
{
    // What a statement's parameter scan reads as one name after ":": ASCII letters, digits and
    // "_", and any character beyond ASCII. Anything else would end the name there.
    const auto inName = [](QChar c) {
        const char16_t u = c.unicode();
        return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')
               || u == u'_' || u > 127;
    };
    QString name;
    name.reserve(columnName.size());
    for (const QChar c : columnName) {
        if (c == u'/')
            break;
        // Line breaks vanish instead of becoming "_", so a heading broken over two lines joins up.
        if (c != u'\n' && c != u'\r')
            name += inName(c) ? c : QChar(u'_');
    }
    // The cut counts the "p_", leaving 26 characters of the column name and at most 30 in the
    // result. "Order No/2" becomes "p_Order_No_0". Different columns can share a result: "A B" and
    // "A_B" both give "p_A_B_0".
    return (QStringLiteral("p_") + name).left(28) + QStringLiteral("_0");
}

QString MakeNumberedName(const QString &name, int maximumLength, int suffixLength)
{
    const int baseLength = std::max(0, maximumLength - suffixLength);
    const QString base = name.left(baseLength);
    int counter = 1;
    // Only what lies beyond the cut is read as a counter. With a maximum of 10 and a suffix of 3,
    // "CUSTOMER_NAME" is cut to "CUSTOME" and gives "CUSTOME_01"; passing that in again finds
    // "_01" and gives "CUSTOME_02". The shorter "AB_01" fits the base whole and becomes
    // "AB_01_01".
    if (name.size() > baseLength) {
        const QString rest = name.mid(baseLength);
        bool ok = false;
        const int number = rest.mid(1).toInt(&ok);
        // Leaving out the largest int keeps the addition from overflowing; the counter then stays
        // 1.
        if (rest.startsWith(u'_') && ok && number < std::numeric_limits<int>::max())
            counter = number + 1;
    }
    return base + u'_' + PadLeft(QString::number(counter), suffixLength - 1, u'0');
}

void DequoteStrings(TStringList &list, QChar quote)
{
    for (int i = 0; i < list.Count(); ++i)
        list.Put(i, DequoteString(list[i], quote));
}

QString ExpandDateMacros(const QString &text)
{
    // Reading the clock once keeps the parts consistent, even when midnight passes during the
    // replacement.
    return ExpandDateMacros(text, QDateTime::currentDateTime());
}

QString ExpandDateMacros(const QString &text, const QDateTime &now)
{
    if (!text.contains(u'#'))
        return text;
    const QDate date = now.date();
    const QTime time = now.time();
    auto two = [](int value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    const std::pair<const char *, QString> macros[] = {
        {"#yyyy#", QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'))},
        {"#mm#", two(date.month())},
        {"#dd#", two(date.day())},
        {"#hh#", two(time.hour())},
        {"#mi#", two(time.minute())},
        {"#ss#", two(time.second())},
    };
    QString result = text;
    // Each macro needs both of its "#". On 5 March 2024 "#yyyy##mm#" becomes "202403", but
    // "#yyyy#mm#" becomes "2024mm#", because the first replacement uses up the shared "#".
    for (const auto &macro : macros)
        result.replace(QLatin1String(macro.first), macro.second, Qt::CaseInsensitive);
    return result;
}

QString DateToText(TDateTime value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd"), value, FormatSettings());
}

QString TimeToText(TDateTime value)
{
    // Minutes are "nn", since "mm" stands for the month in these patterns.
    return FormatDateTime(QStringLiteral("hh:nn:ss"), value, FormatSettings());
}

QString DateTimeToText(TDateTime value)
{
    return FormatDateTime(QStringLiteral("yyyy-mm-dd hh:nn:ss"), value, FormatSettings());
}

QString SQLTimeStampToText(const TSQLTimeStamp &value)
{
    return QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%u", int(value.Year), int(value.Month),
                             int(value.Day), int(value.Hour), int(value.Minute), int(value.Second),
                             unsigned(value.Fractions));
}

QString SQLTimeStampOffsetToText(const TSQLTimeStampOffset &value)
{
    // The offset's sign stands before its hours, also when they are 0 (-00:30).
    const int offset = OffsetMinutes(value);
    // An offset of -330 minutes prints as "-05:30"; a positive one gets no sign.
    return QString::asprintf("%.4d-%.2d-%.2d %.2d:%.2d:%.2d.%u %s%.2d:%.2d", int(value.Year),
                             int(value.Month), int(value.Day), int(value.Hour), int(value.Minute),
                             int(value.Second), unsigned(value.Fractions), offset < 0 ? "-" : "",
                             std::abs(offset) / 60, std::abs(offset) % 60);
}

// Reads only the member that belongs to DataType, so the caller need fill in no other.
QString FieldToDateText(const TFieldDateValue &field)
{
    switch (field.DataType) {
    case ftDate:
        return DateToText(field.DateTime);
    case ftTime:
        return TimeToText(field.DateTime);
    case ftDateTime:
        return DateTimeToText(field.DateTime);
    case ftTimeStamp:
        return SQLTimeStampToText(field.TimeStamp);
    case ftTimeStampOffset:
        return SQLTimeStampOffsetToText(field.TimeStampOffset);
    default:
        return field.Text;
    }
}

// The comparison respects case, and an empty text is not null here; IsEmptyValueText covers that.
bool IsNullText(const QString &text)
{
    return text == QLatin1String("null") || text == QLatin1String("(null)");
}

bool IsEmptyValueText(const QString &text)
{
    return text.isEmpty() || text == QLatin1String("-") || text == QLatin1String("--")
           || (text.size() == 3 && text.compare(QLatin1String("N/A"), Qt::CaseInsensitive) == 0);
}

bool TryReadDigits(QStringView text, int &value)
{
    // The largest such number, 999999999, is below the int limit of 2147483647, so the loop needs
    // no overflow test.
    constexpr qsizetype MaxDigits = 9; // any nine digits fit an int
    if (text.isEmpty() || text.size() > MaxDigits)
        return false;
    int number = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9')
            return false;
        number = number * 10 + (c.unicode() - u'0');
    }
    // Written only on success: after a false result the caller's value is untouched. Leading zeros
    // are accepted, so "007" gives 7, while a sign or blank fails.
    value = number;
    return true;
}

QString GetConnectionDescriptor(const TConnectionFacts &connection)
{
    QString result;
    if (!connection.UserName.isEmpty())
        result += connection.UserName + u'@';
    if (!connection.Server.isEmpty())
        result += connection.Server + u':';
    if (connection.Port > 0)
        result += QString::number(connection.Port) + u':';
    if (!connection.Database.isEmpty())
        result += connection.Database;
    // Server and port each add a ":" for a part that may not follow. User "sa" on server "db1"
    // without port or database builds "sa@db1:" and ends as "sa@db1".
    return RemoveTrailingChar(result, u':');
}

QObject *FindComponentByName(const QObject *owner, const QString &name)
{
    // An empty name is refused, since it would otherwise match the first unnamed object.
    if (!owner || name.isEmpty())
        return nullptr;
    // The search covers all descendants but not the owner itself; among equal names the first
    // found wins.
    const QList<QObject *> children = owner->findChildren<QObject *>();
    for (QObject *child : children)
        if (QString::compare(child->objectName(), name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QObject *FindRequiredComponent(const QObject *owner, const QString &name)
{
    if (QObject *found = FindComponentByName(owner, name))
        return found;
    // A null owner also ends here, with an empty owner name in the message.
    throw Exception(QStringLiteral("Can not find '") + name + QStringLiteral("' in '")
                    + (owner ? owner->objectName() : QString()) + u'\'');
}

} // namespace tolvane
