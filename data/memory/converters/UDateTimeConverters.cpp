/*
 * Converts dates, times, date-times and SQL timestamps into one another and to and from text.
 * DateTimeConverter finds the routine for a pair of codes, and ConvertDate hands the work to
 * DateToText, TextToDate or DateToDate. Between date kinds, LoadMoment first reads the source into
 * a day number and milliseconds, from which the destination is built. Texts that come with a
 * format are parsed with one shared set of settings, changed and read under a lock. Bad input is
 * answered with a status; where the result is a date kind, AllowClip decides whether a replacement
 * value is stored as well.
 */
#include "data/memory/converters/UDateTimeConverters.h"

#include "data/memory/UDataValues.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"
#include "data/memory/converters/UTextNumberConverters.h"

#include <cmath>
#include <limits>
#include <cstdlib>
#include <mutex>

namespace tolvane {

namespace {


// Relies on the text codes lying next to each other, from dtString to dtExtWideString.
bool IsText(std::uint16_t code) { return code >= dtString && code <= dtExtWideString; }

// The settings that texts with a format are parsed with. Each parse with a format rewrites
// some of them and the change stays for the next parse, as the formats of the rules expect.
TFormatSettings &ParseSettings()
{
    // Built once, on the first parse with a format: the converter's settings are copied then, and
    // later parses change this copy without touching the converter's own.
    static TFormatSettings settings = [] {
        const TFormatSettings &current = ConverterFormatSettings();
        TFormatSettings own;
        own.ThousandSeparator = QChar();
        own.ListSeparator = QChar();
        own.ShortDateFormat = current.ShortDateFormat;
        own.LongTimeFormat = current.LongTimeFormat;
        own.DateSeparator = current.DateSeparator;
        own.TimeSeparator = current.TimeSeparator;
        own.DecimalSeparator = current.DecimalSeparator;
        own.TimeAMString = current.TimeAMString;
        own.TimePMString = current.TimePMString;
        return own;
    }();
    return settings;
}

// Conversions run on many threads: the change a format makes to the shared parse settings and
// the parse that reads them happen under one lock, so no parse sees another one's format.
template <class TChange>
bool ParseWithFormat(const QString &text, const QString &format, TChange change,
                     TDateTime &value)
{
    static std::mutex lock;
    const std::lock_guard guard(lock);
    TFormatSettings &settings = ParseSettings();
    change(settings);
    // One hyphen anywhere in the format selects the hyphen as date separator, any other format the
    // point. Both separators are set on each parse, so neither is left over from the previous
    // format.
    settings.DateSeparator = format.contains(u'-') ? u'-' : u'.';
    settings.DecimalSeparator = u'.';
    return TryStrToDateTime(text.trimmed(), value, settings);
}

// Day zero of a TDateTime, at midnight; it stands in for a timestamp that fails its check.
TSQLTimeStamp BaseTimeStamp()
{
    TSQLTimeStamp value;
    value.Year = 1899;
    value.Month = 12;
    value.Day = 30;
    return value;
}

TDateTime DayMSecsToDateTime(qint32 day, qint32 msecs)
{
    return TimeStampToDateTimeValue(TTimeStamp{msecs, day});
}

// The day number and milliseconds of the day of a date-time; before 1899 the fraction still
// counts forward from midnight.
void DateTimeToDayMSecs(TDateTime value, qint32 &day, qint32 &msecs)
{
    // Truncation goes towards zero and the fraction is taken without its sign: -1.25 gives day
    // 693593 (29 December 1899) and 21600000 ms, six in the morning.
    const double days = std::trunc(value);
    day = qint32(days) + DateDelta;
    msecs = qint32(std::llround(std::fabs(value - days) * double(MSecsPerDay)));
    // Rounding to whole milliseconds can reach a full day: 2.9999999999 first gives day 2 with
    // 86400000 ms, which must become day 3 with 0 ms to keep the milliseconds below one day.
    if (msecs >= MSecsPerDay) {
        msecs -= qint32(MSecsPerDay);
        day += value < 0 ? -1 : 1;
    }
}

// A timestamp that carries a time alone has zeros in all three date fields, which is not a date
// that could be encoded.
bool DatePartBlank(const TSQLTimeStamp &value)
{
    return value.Year == 0 && value.Month == 0 && value.Day == 0;
}

// A blank date counts as 30 December 1899, so a timestamp holding just a time keeps that time and
// gets DateDelta as its day.
void TimeStampToDayMSecs(const TSQLTimeStamp &value, qint32 &day, qint32 &msecs)
{
    TDateTime date = 0;
    if (!DatePartBlank(value))
        TryEncodeDateValue(value.Year, value.Month, value.Day, date);
    day = qint32(date) + DateDelta;
    // Fractions are counted as milliseconds: 01:02:03 with Fractions 4 gives 3723004.
    msecs = qint32(((value.Hour * 60 + value.Minute) * 60 + value.Second) * 1000
                   + qint64(value.Fractions));
}

// A source date kind read as a day number and milliseconds, or as a local SQL timestamp.
struct TMoment
{
    ConverterStatus Status = csSuccess;
    // The defaults complete a source that has one part: a time falls on 30 December 1899, and a
    // date starts at midnight.
    qint32 Day = DateDelta;
    qint32 MSecs = 0;
    TSQLTimeStamp TimeStamp;
};

// An invalid part is replaced by its default and the status reports it. The replacement may be
// used only when the caller allows clipping, so check Status before the other fields. TimeStamp is
// filled for the two timestamp codes alone.
TMoment LoadMoment(std::uint16_t source, const void *buf)
{
    TMoment moment;
    switch (source) {
    case dtDate: {
        moment.Day = Load<qint32>(buf);
        // Day numbers count from 1 for 0001-01-01, so zero and below name no date.
        if (moment.Day <= 0) {
            moment.Status = csInvalidDateTimeValue;
            moment.Day = DateDelta;
        }
        return moment;
    }
    case dtTime:
        moment.MSecs = Load<qint32>(buf);
        if (moment.MSecs < 0) {
            moment.Status = csInvalidDateTimeValue;
            moment.MSecs = 0;
        }
        return moment;
    case dtDateTime:
        moment.Status = SplitDateTimeMSecs(Load<double>(buf), moment.Day, moment.MSecs);
        return moment;
    case dtSQLTimeStamp:
        moment.Status = CheckSqlTimeStamp(Load<TSQLTimeStamp>(buf), moment.TimeStamp);
        break;
    default:
        // Shown in local time. Odd offset minutes or milliseconds are no reason to fail: they
        // are moved and kept as they stand.
        moment.Status = CheckLocalSqlTimeStamp(Load<TSQLTimeStampOffset>(buf), moment.TimeStamp);
        break;
    }
    TimeStampToDayMSecs(moment.TimeStamp, moment.Day, moment.MSecs);
    return moment;
}

bool FromTimeStamp(std::uint16_t source)
{
    return source == dtSQLTimeStamp || source == dtSQLTimeStampOffset;
}

// Timestamp sources hand on their own fields, which spares them the way through a floating-point
// date-time.
TSQLTimeStamp MomentTimeStamp(std::uint16_t source, const TMoment &moment)
{
    if (FromTimeStamp(source))
        return moment.TimeStamp;
    return DateTimeToSQLTimeStamp(DayMSecsToDateTime(moment.Day, moment.MSecs));
}

// Nothing is stored on an error unless AllowClip is set. An invalid source outranks lost parts in
// the answer, since the loss was judged on a replaced value.
ConverterStatus DateToDate(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    // This pair is checked more strictly than the others: LoadMoment tolerates odd offset minutes,
    // while here they are reported, and with AllowClip they are set to zero before the move to
    // local time.
    if (source == dtSQLTimeStampOffset && dest == dtSQLTimeStamp) {
        TSQLTimeStampOffset checked;
        const ConverterStatus status =
            CheckSqlTimeStampOffset(Load<TSQLTimeStampOffset>(info.SrcBuf), checked);
        if (status != csSuccess && !info.AllowClip)
            return status;
        TSQLTimeStamp local;
        const ConverterStatus moved = CheckLocalSqlTimeStamp(checked, local);
        if (moved != csSuccess && !info.AllowClip)
            return moved;
        Store(info.DstBuf, local);
        return status != csSuccess ? status : moved;
    }
    const TMoment moment = LoadMoment(source, info.SrcBuf);
    if (moment.Status != csSuccess && !info.AllowClip)
        return moment.Status;
    ConverterStatus lost = csSuccess;
    if (dest == dtDate && moment.MSecs != 0)
        lost = csDateTimeTruncated;
    // Day 0 and DateDelta both count as having no date, so a date-time of 21600000 (day 0, six
    // o'clock) becomes a time without loss, while one on day 738946 reports csDateTimeTruncated.
    if (dest == dtTime && moment.Day != 0 && moment.Day != DateDelta)
        lost = csDateTimeTruncated;
    if (lost != csSuccess && !info.AllowClip)
        return moment.Status != csSuccess ? moment.Status : lost;
    switch (dest) {
    case dtDate: Store(info.DstBuf, moment.Day); break;
    case dtTime: Store(info.DstBuf, moment.MSecs); break;
    case dtDateTime:
        // The product needs 64 bits: day 693594 alone is 59926521600000 ms.
        Store(info.DstBuf, double(qint64(moment.Day) * MSecsPerDay + moment.MSecs));
        break;
    case dtSQLTimeStamp: Store(info.DstBuf, MomentTimeStamp(source, moment)); break;
    // The moment is already local time here, so it is labelled with the local offset and not
    // shifted.
    default: {
        TSQLTimeStampOffset result;
        AddLocalOffset(MomentTimeStamp(source, moment), result);
        Store(info.DstBuf, result);
        break;
    }
    }
    return moment.Status != csSuccess ? moment.Status : lost;
}

// A format too long for the room loses its designator, or its milliseconds and their point.
QString ShortenedFormat(QString format, int room)
{
    if (room >= format.size())
        return format;
    // It is the length of the format that is compared, not that of the finished text. With room
    // for 8, hh:nn:ss.zzz loses its z's and then the point; with room for 10 it keeps one z. A
    // designator is dropped whole, and the final trim removes the blank before it. The result can
    // still exceed the room, which is left to StoreTextValue.
    if (format.size() > 5 && format.endsWith(QLatin1String("AM/PM")))
        format.chop(5);
    else if (format.size() > 4 && format.endsWith(QLatin1String("AMPM")))
        format.chop(4);
    else if (format.size() > 3 && format.endsWith(QLatin1String("A/P")))
        format.chop(3);
    else {
        while (format.size() > room && format.endsWith(u'z'))
            format.chop(1);
        if (format.endsWith(u'.'))
            format.chop(1);
    }
    return format.trimmed();
}

QString TwoDigits(int value)
{
    return QString::number(value).rightJustified(2, u'0');
}

// An empty format selects the plain routine of the kind. An invalid date, time or date-time gives
// an empty text and sets the status; for the two timestamp codes the status stays as the caller
// set it.
QString DateText(std::uint16_t source, const void *buf, const QString &format,
                 ConverterStatus &status)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    auto formatted = [&](TDateTime value, auto plain) {
        return format.isEmpty() ? plain(value, settings) : FormatDateTime(format, value, settings);
    };
    switch (source) {
    case dtDate: {
        const qint32 day = Load<qint32>(buf);
        if (day <= 0) {
            status = csInvalidDateTimeValue;
            return {};
        }
        return formatted(TDateTime(day - DateDelta), DateToStr);
    }
    case dtTime: {
        const qint32 msecs = Load<qint32>(buf);
        if (msecs < 0) {
            status = csInvalidDateTimeValue;
            return {};
        }
        // A time is a fraction of a day: 21600000 ms become 0.25.
        return formatted(TDateTime(double(msecs) / double(MSecsPerDay)), TimeToStr);
    }
    case dtDateTime: {
        qint32 day = 0, msecs = 0;
        status = SplitDateTimeMSecs(Load<double>(buf), day, msecs);
        if (status != csSuccess)
            return {};
        return formatted(DayMSecsToDateTime(day, msecs), DateTimeToStr);
    }
    case dtSQLTimeStamp:
        return SqlTimeStampToStr(format, Load<TSQLTimeStamp>(buf), settings);
    default: {
        const auto value = Load<TSQLTimeStampOffset>(buf);
        // The sign comes from the whole offset, because an hour of zero cannot carry one. Hour and
        // minute are then written as magnitudes, so a negative offset of half an hour ends in
        // -00:30.
        return SqlTimeStampToStr(format, StripOffset(value), settings) + u' '
            + (OffsetMinutes(value) >= 0 ? u'+' : u'-') + TwoDigits(std::abs(value.TimeZoneHour))
            + u':' + TwoDigits(std::abs(value.TimeZoneMinute));
    }
    }
}

ConverterStatus DateToText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    ConverterStatus status = csSuccess;
    const QString text =
        DateText(source, info.SrcBuf, ShortenedFormat(info.FormatText, info.DstSize), status);
    // The text is stored before the status is looked at, so an invalid source leaves an empty text
    // in the destination and still answers with its own status.
    const ConverterStatus stored = StoreTextValue(info, dest, text);
    if (status != csSuccess)
        return status;
    return stored == csStringTruncated ? csValueTooLong : stored;
}

// A text that does not parse leaves the destination untouched unless AllowClip is set; then 30
// December 1899 00:00 is stored and the error still returned.
ConverterStatus TextToDate(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const QString text = LoadTrimmedText(source, info.SrcBuf);
    if (dest == dtDate || dest == dtTime) {
        qint32 value = 0;
        const ConverterStatus status = dest == dtDate
            ? ParseTextDate(text, info.FormatText, info.AllowClip, value)
            : ParseTextTime(text, info.FormatText, info.AllowClip, value);
        // csDateTimeTruncated comes with a valid day, so that day is stored even without
        // AllowClip.
        if (status != csInvalidDateTimeValue || info.AllowClip)
            Store(info.DstBuf, value);
        return status;
    }
    TDateTime value = 0;
    ConverterStatus status = csSuccess;
    if (!ParseTextDateTime(text, info.FormatText, value)) {
        status = csInvalidDateTimeValue;
        if (!info.AllowClip)
            return status;
        // The failed parse may have left something in the value, so it is reset before being
        // stored.
        value = 0;
    }
    if (dest == dtDateTime) {
        Store(info.DstBuf, DateTimeToMSecs(value));
    } else if (dest == dtSQLTimeStamp) {
        Store(info.DstBuf, DateTimeToSQLTimeStamp(value));
    } else if (status != csSuccess) {
        // The replacement gets a zero offset, as in CheckSqlTimeStampOffset, and not the local
        // one.
        Store(info.DstBuf, WithOffset(BaseTimeStamp(), 0, 0));
    } else {
        Store(info.DstBuf, DateTimeToSQLTimeStampOffset(value));
    }
    return status;
}

// The tables of DateTimeConverter pair no text with a text, so the order of the two tests does not
// matter.
ConverterStatus ConvertDate(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    if (IsText(dest))
        return DateToText(info, source, dest);
    if (IsText(source))
        return TextToDate(info, source, dest);
    return DateToDate(info, source, dest);
}

// Reads the text with the converter's own settings, or, given a format, with the parse settings
// whose field holds that format.
bool TryParseText(const QString &text, const QString &format, QString TFormatSettings::*field,
                  TDateTime &value)
{
    if (format.isEmpty())
        return TryStrToDateTime(text.trimmed(), value, ConverterFormatSettings());
    // Just the one field is replaced; the other format keeps what an earlier parse left there.
    return ParseWithFormat(text, format,
                           [&](TFormatSettings &settings) { settings.*field = format; }, value);
}

} // namespace

// Without ignore a failed parse leaves day untouched. With a time in the text, as in 1 March 2024
// 10:00, day becomes 738946 and the answer is csDateTimeTruncated.
ConverterStatus ParseTextDate(const QString &text, const QString &format, bool ignore,
                              qint32 &day)
{
    TDateTime value = 0;
    const bool parsed = TryParseText(text, format, &TFormatSettings::ShortDateFormat, value);
    if (!parsed) {
        if (!ignore)
            return csInvalidDateTimeValue;
        value = 0;
    }
    qint32 msecs = 0;
    DateTimeToDayMSecs(value, day, msecs);
    if (!parsed)
        return csInvalidDateTimeValue;
    return msecs != 0 ? csDateTimeTruncated : csSuccess;
}

// Unlike ParseTextDate, a date in the text is dropped without a status; just the milliseconds of
// the day are returned.
ConverterStatus ParseTextTime(const QString &text, const QString &format, bool ignore,
                              qint32 &msecs)
{
    TDateTime value = 0;
    const bool parsed = TryParseText(text, format, &TFormatSettings::LongTimeFormat, value);
    if (!parsed) {
        if (!ignore)
            return csInvalidDateTimeValue;
        value = 0;
    }
    qint32 day = 0;
    DateTimeToDayMSecs(value, day, msecs);
    return parsed ? csSuccess : csInvalidDateTimeValue;
}

bool ParseTextDateTime(const QString &text, const QString &format, TDateTime &value)
{
    if (format.isEmpty())
        return TryStrToDateTime(text.trimmed(), value, ConverterFormatSettings());
    const qsizetype blank = format.indexOf(u' ');
    return ParseWithFormat(text, format, [&](TFormatSettings &settings) {
        // Both fields are written on each call. A format without a blank clears the time format,
        // so that none from an earlier parse takes part.
        settings.ShortDateFormat = blank < 0 ? format : format.left(blank);
        settings.LongTimeFormat = blank < 0 ? QString() : format.mid(blank + 1);
    }, value);
}

// The value has to be local time already, as MomentTimeStamp gives it.
void AddLocalOffset(const TSQLTimeStamp &value, TSQLTimeStampOffset &result)
{
    result = WithOffsetMinutes(value, LocalTimeZoneBias());
}

ConverterStatus CheckSqlTimeStamp(const TSQLTimeStamp &value, TSQLTimeStamp &result)
{
    if (IsValidSqlTimeStamp(value)) {
        result = value;
        return csSuccess;
    }
    result = BaseTimeStamp();
    return csInvalidSQLTimeStampValue;
}

// A bad date or time replaces the whole value and sets its offset to zero. Bad offset minutes cost
// the minutes alone: the timestamp and the offset hour stay, with the error status.
ConverterStatus CheckSqlTimeStampOffset(const TSQLTimeStampOffset &value,
                                        TSQLTimeStampOffset &result)
{
    TSQLTimeStamp checked;
    ConverterStatus status = CheckSqlTimeStamp(StripOffset(value), checked);
    if (status != csSuccess) {
        result = WithOffset(checked, 0, 0);
        return status;
    }
    result = value;
    if (!IsValidOffsetMinutes(value)) {
        result.TimeZoneMinute = 0;
        status = csInvalidSQLTimeStampValue;
    }
    return status;
}

ConverterStatus CheckLocalSqlTimeStamp(const TSQLTimeStampOffset &value, TSQLTimeStamp &result)
{
    TSQLTimeStamp local;
    // The refusal arrives as an exception and is turned into a status here. The result is filled
    // on each path, so a caller that clips can store it.
    try {
        // Refused when the value is invalid or its local time falls outside the calendar.
        local = MoveToLocalTime(value);
    } catch (const EConvertError &) {
        result = BaseTimeStamp();
        return csInvalidSQLTimeStampValue;
    }
    return CheckSqlTimeStamp(local, result);
}

TDateTime CheckedSqlTimeStampToDateTime(const TSQLTimeStamp &value)
{
    TSQLTimeStamp whole = value;
    // Fractions are left out of the split and added in 64 bits, as they may exceed a second:
    // 23:59:59 with Fractions 1500 totals 86400500 and becomes the next day at 500 ms.
    whole.Fractions = 0;
    qint32 day = 0, msecs = 0;
    TimeStampToDayMSecs(whole, day, msecs);
    const qint64 total = msecs + qint64(value.Fractions);
    return DayMSecsToDateTime(day + qint32(total / MSecsPerDay), qint32(total % MSecsPerDay));
}

ConverterStatus SplitDateTimeMSecs(double value, qint32 &day, qint32 &msecs)
{
    // More days than a day number holds (or no number at all) would wrap into some other date.
    constexpr double DayLimit = double(std::numeric_limits<qint32>::max()) + 1.0;
    // Written as a negated comparison so that NaN, which fails each comparison, is refused too.
    if (!(std::fabs(value) < DayLimit * double(MSecsPerDay))) {
        day = DateDelta;
        msecs = 0;
        return csInvalidDateTimeValue;
    }
    const qint64 total = std::llround(value);
    // Division and remainder both go towards zero, so a negative total can make both parts
    // negative: -86400001 gives -1 and -1, which become DateDelta and 0. For -1 the day is 0 and
    // stays, and just the milliseconds are replaced.
    day = qint32(total / MSecsPerDay);
    msecs = qint32(total % MSecsPerDay);
    ConverterStatus status = csSuccess;
    if (day < 0) {
        day = DateDelta;
        status = csInvalidDateTimeValue;
    }
    if (msecs < 0) {
        msecs = 0;
        status = csInvalidDateTimeValue;
    }
    return status;
}

// Both bounds are excluded: 2958465.75 is still the evening of the last day, 2958466 is refused.
bool IsDateTimeNumber(double value)
{
    // 0001-01-01 is day -693593 (its hours count on towards -693594), 9999-12-31 day 2958465.
    return std::isfinite(value) && value > -693594.0 && value < 2958466.0;
}

// For 1.25 the day is 693595 with 21600000 ms, which gives 59926629600000. SplitDateTimeMSecs
// takes such a number apart again.
double DateTimeToMSecs(TDateTime value)
{
    qint32 day = 0, msecs = 0;
    DateTimeToDayMSecs(value, day, msecs);
    return double(qint64(day) * MSecsPerDay + msecs);
}

// None tells DataConverter to go on with the next family. Each pair found in a table gets a
// routine that runs ConvertDate for its two codes.
TDataConverter DateTimeConverter(std::uint16_t source, std::uint16_t dest)
{
    // A date and a time share no part: neither maps to the other.
    const bool dateAndTime =
        (source == dtDate || source == dtTime) && (dest == dtDate || dest == dtTime);
    if (source == dest || dateAndTime)
        return nullptr;
    if (TDataConverter converter =
            TConverterTable<ConvertDate, DateCodes, DateCodes>::Find(source, dest))
        return converter;
    if (TDataConverter converter =
            TConverterTable<ConvertDate, DateCodes, TextCodes>::Find(source, dest))
        return converter;
    return TConverterTable<ConvertDate, TextCodes, DateCodes>::Find(source, dest);
}

} // namespace tolvane
