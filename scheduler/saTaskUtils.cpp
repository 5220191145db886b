/*
 * Converts schedule data between stored text, system times and date-times, and holds the account
 * tests and the rules for task names. No function here keeps state between calls. Durations leave
 * through MinutesToDuration and return through DurationToMinutes, whose result DurationToSeconds
 * extends by the seconds. TaskCompareText orders names and also decides whether a name already
 * carries ".job", so a change to it affects both sorting and the handling of extensions.
 */
#include "scheduler/saTaskUtils.h"

#include "platform/UFileNames.h"
#include "platform/UFormatSettings.h"

#include <QCollator>
#include <QStringList>

#include <algorithm>
#include <limits>

#include <pwd.h>
#include <unistd.h>

namespace tolvane {

namespace {

// Bits at or above the given count are dropped: with a count of 12, mask 5 has bits 0 and 2 set
// and gives "1, 3" through MonthsToStr.
QString JoinSetBits(uint32_t mask, int bits, const std::function<QString(int)> &text)
{
    QStringList parts;
    for (int bit = 0; bit < bits; ++bit)
        if (mask & (1u << bit))
            parts << text(bit);
    return parts.join(", ");
}

// The number formed by the decimal digits just before position `at`; 0 without digits.
int NumberBefore(const QString &text, qsizetype at)
{
    qsizetype start = at;
    while (start > 0 && text[start - 1].isDigit())
        --start;
    return start == at ? 0 : text.mid(start, at - start).toInt();
}

// The extension of the file name, from its last point on; empty without one.
QString FileExtension(const QString &name)
{
    return name.mid(RemoveFileExt(name).size());
}

// Comparison functions promise only the sign of their result, so it is reduced to -1, 0 or 1.
int Sign(int compared)
{
    return compared < 0 ? -1 : compared > 0 ? 1 : 0;
}

} // namespace

QString MonthsToStr(uint32_t months)
{
    return JoinSetBits(months, 12, [](int bit) { return QString::number(bit + 1); });
}

QString DaysOfWeekToStr(uint32_t days)
{
    return JoinSetBits(days, 7, [](int bit) { return FormatSettings().LongDayNames[size_t(bit)]; });
}

// For "2024-03-05T07:08:09" the text handed on is "05.03.2024 07:08:09".
TDateTime ISOTimeToDateTime(const QString &text)
{
    if (text.isEmpty())
        return 0;
    // Day, month and year from their fixed places, read as "dd.mm.yyyy hh:nn:ss" under settings
    // of their own, so the process-wide settings never change.
    const QString reordered =
        text.mid(8, 2) + "." + text.mid(5, 2) + "." + text.left(4) + " " + text.mid(11, 8);
    TFormatSettings settings = FormatSettings();
    settings.ShortDateFormat = "dd/mm/yyyy";
    settings.DateSeparator = u'.';
    settings.TimeSeparator = u':';
    return StrToDateTime(reordered, settings);
}

// Counts the days of the full years before this one, with their leap days, then adds the days
// before the month and the day itself. 1 March 2024 adds 60 + 1 = 61 days to those of the 2023
// years before it.
TDateTime SysTimeToDateTime(const SYSTEMTIME &time)
{
    static constexpr int DaysBefore[2][13] = {
        {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334},
        {0, 0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335}};
    const int y = int(time.wYear) - 1;
    const int leap = IsLeapYear(time.wYear) ? 1 : 0;
    // Entry 0 of the table holds no days, so a month above 12 adds nothing instead of reading past
    // the row.
    const int month = time.wMonth <= 12 ? time.wMonth : 0;
    const double days =
        double(y) * 365 + y / 4 - y / 100 + y / 400 + DaysBefore[leap][month] + time.wDay - DateDelta;
    const double fraction = (double(time.wHour) * 3600000 + double(time.wMinute) * 60000 +
                             double(time.wSecond) * 1000 + time.wMilliseconds) /
                            double(MSecsPerDay);
    return days + fraction;
}

SYSTEMTIME DateTimeToSysTime(TDateTime value)
{
    SYSTEMTIME time;
    if (value < 1.0)
        return time;
    const TDateTimeParts parts = DecodeDateTimeParts(value);
    time.wYear = uint16_t(parts.Year);
    time.wMonth = uint16_t(parts.Month);
    time.wDay = uint16_t(parts.Day);
    // SYSTEMTIME counts weekdays from 0 for Sunday, so the decoded number is lowered by one.
    time.wDayOfWeek = uint16_t(parts.DayOfWeek - 1);
    time.wHour = uint16_t(parts.Hour);
    time.wMinute = uint16_t(parts.Minute);
    time.wSecond = uint16_t(parts.Second);
    time.wMilliseconds = uint16_t(parts.Millisecond);
    return time;
}

// The largest unit that isn't zero decides the form, and the smaller ones follow even when zero:
// 90 gives PT1H30M and 2955 gives P2DT1H15M.
QString MinutesToDuration(uint32_t minutes)
{
    const uint32_t d = minutes / 1440, h = (minutes % 1440) / 60, n = minutes % 60;
    if (d > 0)
        return QStringLiteral("P%1DT%2H%3M").arg(d).arg(h).arg(n);
    if (h > 0)
        return QStringLiteral("PT%1H%2M").arg(h).arg(n);
    return QStringLiteral("PT%1M").arg(n);
}

// Splitting at the T keeps an M for months out of the minutes. "P1DT2H30M" splits into "1D" and
// "2H30M" and gives 1440 + 120 + 30 = 1590.
int32_t DurationToMinutes(const QString &duration)
{
    const qsizetype t = duration.indexOf(u'T');
    const QString datePart = t < 0 ? duration.mid(1) : duration.mid(1, t - 1);
    const QString timePart = t < 0 ? QString() : duration.mid(t + 1);
    // Summed wide and held at the largest count: a long duration of a task file stays long
    // instead of turning negative.
    qint64 minutes = 0;
    for (qsizetype i = 1; i < datePart.size(); ++i)
        if (datePart[i] == u'D')
            minutes += 1440 * qint64(NumberBefore(datePart, i));
    for (qsizetype i = 0; i < timePart.size(); ++i) {
        if (timePart[i] == u'H')
            minutes += 60 * qint64(NumberBefore(timePart, i));
        else if (timePart[i] == u'M')
            minutes += NumberBefore(timePart, i);
    }
    return int32_t(std::min<qint64>(minutes, std::numeric_limits<int32_t>::max()));
}

// "PT1M30S" gives 60 + 30 = 90. Without a T no seconds are looked for, and the product is formed
// in 64 bits because the minutes may be at their 32-bit limit.
qint64 DurationToSeconds(const QString &duration)
{
    qint64 seconds = 60 * qint64(DurationToMinutes(duration));
    const qsizetype t = duration.indexOf(u'T');
    for (qsizetype i = t + 1; t >= 0 && i < duration.size(); ++i)
        if (duration[i] == u'S')
            seconds += NumberBefore(duration, i);
    return seconds;
}

bool IsVistaOrLater()
{
    return true;
}

bool IsUserAdmin()
{
    return geteuid() == 0;
}

// getpwuid returns a record that a later call may overwrite, so the name is copied into a QString
// at once. An account without a record falls back to the USER variable, which gives an empty name
// when unset.
QString CurrentUserName()
{
    if (const passwd *user = getpwuid(geteuid()))
        return QString::fromLocal8Bit(user->pw_name);
    return qEnvironmentVariable("USER");
}

bool IsNTPlatform()
{
    return false;
}

int TaskCompareText(const QString &a, const QString &b)
{
    QCollator collator; // the user's locale, as the task list is read
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    const int order = Sign(collator.compare(a, b));
    // Names the locale counts as one but that differ without regard to case keep an order.
    return order != 0 ? order : Sign(QString::compare(a, b, Qt::CaseInsensitive));
}

int TaskCompareStr(const QString &a, const QString &b)
{
    return Sign(QString::compare(a, b, Qt::CaseSensitive));
}

// Only the last extension counts: "Backup.JOB" stays as it is, while "report.txt" becomes
// "report.txt.job".
QString AddJobExt(const QString &name)
{
    return TaskCompareText(FileExtension(name), ".job") == 0 ? name : name + ".job";
}

// A match also needs QString's own comparison to find the texts equal, so the extension is exactly
// four characters long. One is removed per call: "a.job.job" becomes "a.job".
QString RemoveJobExt(const QString &name)
{
    return TaskCompareText(FileExtension(name), ".job") == 0 ? name.left(name.size() - 4) : name;
}

} // namespace tolvane
