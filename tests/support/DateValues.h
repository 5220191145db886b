#pragma once
// Date values of every format of the detection table, written from known instants the way files
// write them, and a check of a value against the DB2 format it is sent with. Shared by the unit
// tests of the date parsers, the date rig test and the date fuzz target.
#include <QDate>
#include <QLocale>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <vector>

namespace tolvane::test {

// A value and the instant it stands for, as DB2 keeps it: "yyyy-MM-dd HH:mm:ss.ffffff", or only
// "HH:mm:ss.ffffff" for a format without a date (DB2 puts the current month there).
struct TDateSample
{
    QString Value;
    QString Expected;
};

// The expression a value sent with the DB2 format must match: the elements and separators the
// program writes, each number with all its digits. An empty expression for anything else.
inline QString DB2FormatExpression(const QString &format)
{
    static const QRegularExpression element(
        QStringLiteral("YYYY|YY|MM|MON|DD|HH24|MI|SS|FF(1[0-2]|[1-9])|[-./,:; ]|(.)"));
    QString expression = QStringLiteral("^");
    for (auto it = element.globalMatch(format); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString text = match.captured();
        if (match.capturedLength(2))
            return QString();
        if (text == QLatin1String("YYYY"))
            expression += QStringLiteral("\\d{4}");
        else if (text == QLatin1String("MON"))
            expression += QStringLiteral("(JAN|FEB|MAR|APR|MAY|JUN|JUL|AUG|SEP|OCT|NOV|DEC)");
        else if (text.startsWith(QLatin1String("FF")))
            expression += QStringLiteral("\\d{%1}").arg(match.captured(1));
        else if (text.size() == 1)
            expression += QRegularExpression::escape(text);
        else
            expression += QStringLiteral("\\d{2}");
    }
    return expression + u'$';
}

namespace dates {

struct TInstant
{
    int Year, Month, Day, Hour, Minute, Second;
    const char *Fraction; // twelve digits; the seventh is below 5, so six digits round down
    const char *Offset;
};

// Every month, days past 12 and years past 2031 (so that day, month and two-digit year are told
// apart), noon and midnight, a leap day, and a few small numbers written without zeros.
inline const TInstant Instants[] = {
    {2040, 6, 15, 13, 45, 10, "123456300000", "+0200"},
    {2041, 1, 31, 0, 0, 0, "000000000000", "-07:00"},
    {2042, 2, 14, 12, 0, 0, "500000000000", "+05:30"},
    {2043, 3, 13, 0, 30, 59, "987654321000", "+00:00"},
    {2044, 2, 29, 23, 59, 59, "999999400000", "-0330"},
    {2045, 4, 20, 12, 30, 45, "010203040506", "+01"},
    {2046, 5, 17, 1, 2, 3, "120000000000", "+0000"},
    {2047, 7, 21, 11, 59, 0, "456000000000", "-12:00"},
    {2048, 8, 22, 18, 9, 8, "000001000000", "+14:00"},
    {2049, 9, 23, 9, 10, 11, "314159200000", "-05"},
    {2050, 10, 24, 20, 20, 20, "271828100000", "+09:30"},
    {2051, 11, 25, 10, 11, 12, "100000000000", "+1000"},
    {2052, 12, 31, 22, 33, 44, "555555000000", "-01:00"},
    {2053, 3, 5, 4, 5, 6, "050505000000", "+03:00"},
    {2099, 12, 31, 23, 59, 59, "999999000000", "+02:00"},
    {2032, 1, 1, 0, 0, 0, "000000000000", "+00"},
};

inline QString Number(int value, bool padded, int width = 2)
{
    return padded ? QStringLiteral("%1").arg(value, width, 10, QLatin1Char('0'))
                  : QString::number(value);
}

// The names of the format language, longer before shorter where one starts another.
inline QStringList Tokens(const QString &format)
{
    static const QRegularExpression token(
        QStringLiteral("hh24|yyyy|TZR|GMT|UTC|mon|yy|mm|mi|dd|dy|hh|ss|AM|f+|."));
    QStringList tokens;
    for (auto it = token.globalMatch(format); it.hasNext();)
        tokens << it.next().captured();
    return tokens;
}

inline QString MonthName(const QLocale &locale, int month, int style)
{
    const bool german = locale.language() == QLocale::German;
    switch (style) {
    case 0:
        return locale.monthName(month, QLocale::ShortFormat); // "Okt.", "Jun"
    case 1:
        return locale.monthName(month, QLocale::LongFormat); // "Oktober", "June"
    case 2:
        return german ? locale.standaloneMonthName(month, QLocale::ShortFormat) // "Okt", "Mär"
                      : locale.monthName(month, QLocale::ShortFormat).toUpper();
    default:
        return QLocale::c().monthName(month, QLocale::ShortFormat).toLower(); // "oct"
    }
}

// The value of one instant in one format of the table; padded writes every number with its
// zeros, style picks the way month names and designators are written.
inline TDateSample Write(const QString &format, const TInstant &at, const QLocale &locale,
                         const QString &am, const QString &pm, bool padded, int style)
{
    const QDate date(at.Year, at.Month, at.Day);
    const int secondsOfDay = at.Hour * 3600 + at.Minute * 60 + at.Second;
    TDateSample sample;
    if (format.startsWith(QLatin1String("Excel"))) {
        const qint64 days = QDate(1899, 12, 30).daysTo(date);
        const QString time = QString::number(secondsOfDay / 86400.0, 'f', 10).mid(1); // ".5729"
        if (format == QLatin1String("Excel Date"))
            sample.Value = QString::number(days);
        else if (format == QLatin1String("Excel DateTime"))
            sample.Value = QString::number(days) + time;
        else
            sample.Value = u'0' + time;
        const QString clock = QStringLiteral("%1:%2:%3.000000")
                                  .arg(Number(at.Hour, true), Number(at.Minute, true),
                                       Number(at.Second, true));
        sample.Expected = format == QLatin1String("Excel Time") ? clock
                          : format == QLatin1String("Excel Date")
                              ? date.toString(QStringLiteral("yyyy-MM-dd")) + u' '
                                    + QStringLiteral("00:00:00.000000")
                              : date.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + clock;
        return sample;
    }
    if (format == QLatin1String("ISODate")) {
        const QString fraction = style % 2 ? QString() : u'.' + QString::fromLatin1(at.Fraction).left(3);
        const QString zone = style == 1 ? QString::fromLatin1(at.Offset) : QStringLiteral("Z");
        sample.Value = QStringLiteral("ISODate(\"%1T%2:%3:%4%5%6\")")
                           .arg(date.toString(QStringLiteral("yyyy-MM-dd")), Number(at.Hour, true),
                                Number(at.Minute, true), Number(at.Second, true), fraction, zone);
        sample.Expected = QStringLiteral("%1 %2:%3:%4.%5")
                              .arg(date.toString(QStringLiteral("yyyy-MM-dd")), Number(at.Hour, true),
                                   Number(at.Minute, true), Number(at.Second, true),
                                   fraction.mid(1).leftJustified(6, u'0'));
        return sample;
    }

    const QStringList tokens = Tokens(format);
    const bool twelveHour = tokens.contains(QLatin1String("AM"));
    bool hasDate = false, hasDay = false, hasHour = false, hasMinutes = false, hasSeconds = false;
    QString fraction;
    for (const QString &token : tokens) {
        if (token == QLatin1String("yyyy")) {
            sample.Value += Number(at.Year, true, 4);
            hasDate = true;
        } else if (token == QLatin1String("yy")) {
            sample.Value += Number(at.Year % 100, true);
            hasDate = true;
        } else if (token == QLatin1String("mm")) {
            sample.Value += Number(at.Month, padded);
        } else if (token == QLatin1String("mon")) {
            sample.Value += MonthName(locale, at.Month, style);
        } else if (token == QLatin1String("dd")) {
            sample.Value += Number(at.Day, padded);
            hasDay = true;
        } else if (token == QLatin1String("dy")) {
            sample.Value += QLocale::c().dayName(date.dayOfWeek(), QLocale::ShortFormat);
        } else if (token == QLatin1String("hh24") || token == QLatin1String("hh")) {
            const int hour = twelveHour ? (at.Hour % 12 == 0 ? 12 : at.Hour % 12) : at.Hour;
            sample.Value += Number(hour, padded);
            hasHour = true;
        } else if (token == QLatin1String("mi")) {
            sample.Value += Number(at.Minute, padded);
            hasMinutes = true;
        } else if (token == QLatin1String("ss")) {
            sample.Value += Number(at.Second, padded);
            hasSeconds = true;
        } else if (token.startsWith(u'f')) {
            fraction = QString::fromLatin1(at.Fraction).left(token.size());
            sample.Value += fraction;
        } else if (token == QLatin1String("TZR")) {
            sample.Value += QString::fromLatin1(at.Offset);
        } else if (token == QLatin1String("AM")) {
            const QString designator = at.Hour < 12 ? am : pm;
            sample.Value += style % 2 ? designator.toLower() : designator;
        } else {
            sample.Value += token; // separators, "T", "Z", "GMT", "UTC"
        }
    }
    const QString clock = QStringLiteral("%1:%2:%3.%4")
                              .arg(Number(hasHour ? at.Hour : 0, true),
                                   Number(hasMinutes ? at.Minute : 0, true),
                                   Number(hasSeconds ? at.Second : 0, true),
                                   fraction.left(6).leftJustified(6, u'0'));
    const QDate day = hasDay ? date : QDate(at.Year, at.Month, 1);
    sample.Expected = hasDate ? day.toString(QStringLiteral("yyyy-MM-dd")) + u' ' + clock : clock;
    return sample;
}

} // namespace dates

// Values of a format of the table for every instant: in each way of writing month names,
// designators and zones, and with and without leading zeros. Some are values of an earlier
// format too (05.06.2053 is month first): callers keep those detected as the format.
inline std::vector<TDateSample> DateSamples(const QString &format, const QLocale &locale,
                                            const QString &am, const QString &pm)
{
    std::vector<TDateSample> samples;
    QStringList values;
    for (const dates::TInstant &at : dates::Instants) {
        for (int style = 0; style < 4; ++style) {
            for (const bool padded : {true, false}) {
                const TDateSample sample = dates::Write(format, at, locale, am, pm, padded, style);
                if (!values.contains(sample.Value)) {
                    values << sample.Value;
                    samples.push_back(sample);
                }
            }
        }
    }
    return samples;
}

} // namespace tolvane::test
