/*
 * Checks the converters that DateTimeConverter picks for a pair of type codes: between the date
 * kinds, from dates to text and from text to dates. A converter gets a TConvertInfo pointing at
 * raw source and destination memory, and the tests compare the returned status with what was
 * written. Expected values are mostly day numbers multiplied into milliseconds, with the local
 * offset added where the source carries an offset of its own. The parse functions are also called
 * directly, in sequence and from several threads, to check that a format given to one call does
 * not spoil another.
 */
#include "data/memory/converters/UDateTimeConverters.h"

#include "TimeZoneScope.h"
#include "data/memory/UBlockManager.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace tolvane {
namespace {

// Copies the object representation of a value, which is what a converter reads from SrcBuf or
// writes to DstBuf. The type must match the slot exactly: a day needs qint32, a date-time needs
// double, since sizeof decides how many bytes are compared.
template <class T>
QByteArray Form(T value)
{
    return QByteArray(reinterpret_cast<const char *>(&value), sizeof value);
}

// Only narrows the parts and checks nothing, so the cases can build impossible stamps such as
// month 13, 31 April or 1500 milliseconds.
TSQLTimeStamp Stamp(int year, int month, int day, int hour = 0, int minute = 0, int second = 0,
                    int msecs = 0)
{
    return TSQLTimeStamp{qint16(year), quint16(month), quint16(day), quint16(hour),
                         quint16(minute), quint16(second), quint32(msecs)};
}

// Day number as a date slot holds it: the whole days of the TDateTime shifted by DateDelta.
// TDateTime 0 is 30 December 1899, so that day has the number DateDelta; 2 January 2020 is 43832
// days later.
qint32 DayOf(int year, int month, int day)
{
    TDateTime value = 0;
    EXPECT_TRUE(TryEncodeDateValue(year, month, day, value));
    return qint32(value) + DateDelta;
}

// Milliseconds since midnight: 10.5 hours times 3,600,000.
constexpr qint32 HalfPastTen = 37800000;

// One conversion, run once without and once with clipping. The status must be the same in both
// runs; only the stored bytes may differ.
struct TCase
{
    const char *name;
    std::uint16_t source;
    QByteArray value;
    std::uint16_t dest;
    ConverterStatus status;
    QByteArray stored;  // without clipping; empty: nothing stored
    QByteArray clipped; // with clipping
};

// Where a value cannot be converted, clipping falls back in these cases to 30 December 1899, or to
// midnight of that day. Where only a part is lost, clipping keeps the rest, as with 10:30 dropped
// from a date.
TEST(DateTimeConverters, BetweenTheDateKinds)
{
    const qint32 day = DayOf(2020, 1, 2);
    // The product is formed in 64 bits, because a present-day day number times the milliseconds of
    // a day far exceeds 32 bits.
    const double dayMSecs = double(qint64(day) * MSecsPerDay);
    const TSQLTimeStamp base = Stamp(1899, 12, 30);
    // Noon of that day at offset 0, in local time; and the same with 1500 milliseconds.
    const TSQLTimeStamp localNoon = SQLTimeStampOffsetToSQLTimeStamp(WithOffset(Stamp(2020, 1, 2, 12), 0, 0));
    // The milliseconds are set after the shift to local time and not carried into the seconds,
    // since a timestamp destination is expected to keep 1500 as it stands.
    TSQLTimeStamp localNoonAnd1500 = localNoon;
    localNoonAnd1500.Fractions = 1500;
    // The bias is in minutes and positive east of UTC: with a bias of 60, noon at offset 0 becomes
    // 13:00. Computing it here keeps the cases valid in whatever zone the tests run.
    const double localNoonMSecs = dayMSecs + 12 * 3600000.0 + LocalTimeZoneBias() * 60000.0;
    // The row with 2^32 extra days would turn into the valid 2 January 2020 if the day count were
    // cut to 32 bits, so it must be refused before narrowing. Offset minutes of 75 show two rules:
    // a timestamp destination rejects them, and clipping then treats the offset as 0, while a
    // date-time destination subtracts them, making 12:00 into 10:45 UTC.
    const TCase cases[] = {
        {"date to date-time", dtDate, Form(day), dtDateTime, csSuccess, Form(dayMSecs),
         Form(dayMSecs)},
        {"day 0 to date-time", dtDate, Form(qint32(0)), dtDateTime, csInvalidDateTimeValue, {},
         Form(double(qint64(DateDelta) * MSecsPerDay))},
        {"date-time at 10:30 to date", dtDateTime, Form(dayMSecs + HalfPastTen), dtDate,
         csDateTimeTruncated, {}, Form(day)},
        {"30 December 1899 10:30 to time", dtDateTime,
         Form(double(qint64(DateDelta) * MSecsPerDay + HalfPastTen)), dtTime, csSuccess,
         Form(HalfPastTen), Form(HalfPastTen)},
        {"2 January 2020 10:30 to time", dtDateTime, Form(dayMSecs + HalfPastTen), dtTime,
         csDateTimeTruncated, {}, Form(HalfPastTen)},
        {"date-time of more days than a day number holds to date", dtDateTime,
         Form(double((qint64(1) << 32) + day) * double(MSecsPerDay)), dtDate,
         csInvalidDateTimeValue, {}, Form(DateDelta)},
        {"date-time far out of range to timestamp", dtDateTime, Form(-1e300), dtSQLTimeStamp,
         csInvalidDateTimeValue, {}, Form(base)},
        {"time to date-time", dtTime, Form(HalfPastTen), dtDateTime, csSuccess,
         Form(double(qint64(DateDelta) * MSecsPerDay + HalfPastTen)),
         Form(double(qint64(DateDelta) * MSecsPerDay + HalfPastTen))},
        {"date to timestamp", dtDate, Form(day), dtSQLTimeStamp, csSuccess,
         Form(Stamp(2020, 1, 2)), Form(Stamp(2020, 1, 2))},
        {"month 13 to date", dtSQLTimeStamp, Form(Stamp(2020, 13, 1)), dtDate,
         csInvalidSQLTimeStampValue, {}, Form(DateDelta)},
        {"31 April to date-time", dtSQLTimeStamp, Form(Stamp(2021, 4, 31)), dtDateTime,
         csInvalidSQLTimeStampValue, {}, Form(double(qint64(DateDelta) * MSecsPerDay))},
        {"blank timestamp to date", dtSQLTimeStamp, Form(TSQLTimeStamp()), dtDate, csSuccess,
         Form(DateDelta), Form(DateDelta)},
        {"timestamp to time keeps the milliseconds", dtSQLTimeStamp,
         Form(Stamp(1899, 12, 30, 10, 30, 0, 5)), dtTime, csSuccess, Form(HalfPastTen + 5),
         Form(HalfPastTen + 5)},
        {"offset minutes 75 to timestamp", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(2020, 1, 2, 12), 0, 75)), dtSQLTimeStamp,
         csInvalidSQLTimeStampValue, {},
         Form(SQLTimeStampOffsetToSQLTimeStamp(WithOffset(Stamp(2020, 1, 2, 12), 0, 0)))},
        // Odd offset minutes and milliseconds are converted, never raised.
        {"offset minutes 75 to date-time", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(2020, 1, 2, 12), 0, 75)), dtDateTime, csSuccess,
         Form(localNoonMSecs - 75 * 60000.0), Form(localNoonMSecs - 75 * 60000.0)},
        {"1500 milliseconds to date-time", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(2020, 1, 2, 12, 0, 0, 1500), 0, 0)), dtDateTime, csSuccess,
         Form(localNoonMSecs + 1500), Form(localNoonMSecs + 1500)},
        {"1500 milliseconds to timestamp", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(2020, 1, 2, 12, 0, 0, 1500), 0, 0)), dtSQLTimeStamp, csSuccess,
         Form(localNoonAnd1500), Form(localNoonAnd1500)},
        // Local time of the last minute of 9999 at -12:00 lies in the year 10000.
        {"moment that local time puts past 9999 to date-time", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(9999, 12, 31, 23, 59), -12, 0)), dtDateTime,
         csInvalidSQLTimeStampValue, {}, Form(double(qint64(DateDelta) * MSecsPerDay))},
        {"moment that local time puts past 9999 to timestamp", dtSQLTimeStampOffset,
         Form(WithOffset(Stamp(9999, 12, 31, 23, 59), -12, 0)), dtSQLTimeStamp,
         csInvalidSQLTimeStampValue, {}, Form(base)},
        {"invalid timestamp to offset form", dtSQLTimeStamp, Form(Stamp(2020, 2, 30)),
         dtSQLTimeStampOffset, csInvalidSQLTimeStampValue, {},
         Form(WithOffsetMinutes(base, LocalTimeZoneBias()))},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        const TDataConverter convert = DateTimeConverter(c.source, c.dest);
        // Must be fatal, because the pointer is called below.
        ASSERT_NE(convert, nullptr);
        for (const bool clip : {false, true}) {
            SCOPED_TRACE(clip);
            // Aligned for the doubles and large enough for the widest expected form; it is
            // refilled for each run, so bytes of the run before cannot pass as a result.
            alignas(8) char dest[24];
            std::memset(dest, '\xA5', sizeof dest);
            TConvertInfo info;
            info.SrcBuf = c.value.constData();
            info.DstBuf = dest;
            info.AllowClip = clip;
            EXPECT_EQ(convert(info), c.status);
            const QByteArray &expected = clip ? c.clipped : c.stored;
            // An empty expectation means the destination must be untouched, which is judged by the
            // first filler byte alone. The filler is a char literal because dest is plain char,
            // which may be signed.
            if (expected.isEmpty())
                EXPECT_EQ(dest[0], '\xA5');
            else
                EXPECT_EQ(QByteArray(dest, expected.size()), expected);
        }
    }
}

// Takes one moment with a real offset and milliseconds through the conversion, so that the sign of
// the offset is checked: adding the two hours instead of subtracting them would give 14:00 UTC.
TEST(DateTimeConverters, AnOffsetTimestampComesOutInLocalTime)
{
    const TSQLTimeStampOffset value = WithOffset(Stamp(2020, 6, 1, 12, 0, 0, 250), 2, 0);
    double dest = 0;
    TConvertInfo info;
    info.SrcBuf = &value;
    info.DstBuf = &dest;
    // Stops on failure, since the comparison below would otherwise only report the initial 0.
    ASSERT_EQ(DateTimeConverter(dtSQLTimeStampOffset, dtDateTime)(info), csSuccess);
    // 12:00 at +02:00 is 10:00 UTC; local time adds the computer's own offset.
    const qint64 expected = qint64(DayOf(2020, 6, 1)) * MSecsPerDay + 10 * 3600000
        + qint64(LocalTimeZoneBias()) * 60000 + 250;
    EXPECT_EQ(qint64(dest), expected);
}

TEST(DateTimeConverters, AddLocalOffsetSplitsTheMinutes)
{
    // Declared before the first Set, and kept alive over the whole loop that switches zones.
    const test::TTimeZoneScope zone;
    // -330 minutes are written as -5 hours and 30 minutes; below an hour the minutes keep the
    // sign.
    const struct { const char *zone; qint16 hours, minutes; } cases[] = {
        {"<-0530>5:30", -5, 30}, {"<+0530>-5:30", 5, 30},
        {"<-0030>0:30", 0, -30}, {"<+0030>-0:30", 0, 30},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.zone);
        // In these POSIX zone strings the name in angle brackets shows the usual sign, but the
        // number after it is what must be added to local time to reach UTC. So 5:30 stands for a
        // zone at -05:30.
        test::TTimeZoneScope::Set(c.zone);
        TSQLTimeStampOffset result;
        AddLocalOffset(Stamp(2020, 1, 1), result);
        EXPECT_EQ(result.TimeZoneHour, c.hours);
        EXPECT_EQ(result.TimeZoneMinute, c.minutes);
    }
}

// Converts one value to wide text and returns what the buffer holds, with the status in the last
// parameter. The room counts characters, not bytes: "10:30:00" is accepted with a room of 8.
QString TextOf(std::uint16_t source, const QByteArray &value, const QString &format, int room,
               ConverterStatus &status)
{
    // Zero-filled, so the text reads as empty when nothing is written and ends at a terminator.
    // The room given must therefore stay below 64.
    char16_t dest[64] = {};
    TConvertInfo info;
    info.SrcBuf = value.constData();
    info.DstBuf = dest;
    info.DstSize = room;
    info.FormatText = format;
    status = DateTimeConverter(source, dtWideString)(info);
    return QString::fromUtf16(dest);
}

// Formats are shortened before a value is refused: with a room of 8 the milliseconds go and
// "10:30:00" remains, while "yyyy-mm-dd" in 4 gives csValueTooLong and no text. In the first row
// the form with AM would take 17 characters, one more than the room, and the 24-hour form comes
// out. For offsets, the minutes supply the sign when the hour is 0, as in -00:30.
TEST(DateTimeConverters, DatesToText)
{
    const qint32 day = DayOf(2020, 1, 2);
    const struct {
        std::uint16_t source; QByteArray value; const char *format; int room;
        ConverterStatus status; const char *text;
    } cases[] = {
        {dtDate, Form(day), "yy-mm-dd hh:nn AM/PM", 16, csSuccess, "20-01-02 00:00"},
        {dtTime, Form(HalfPastTen + 123), "hh:nn:ss.zzz", 8, csSuccess, "10:30:00"},
        {dtTime, Form(HalfPastTen + 123), "hh:nn:ss.zzz", 20, csSuccess, "10:30:00.123"},
        {dtDateTime, Form(-double(MSecsPerDay)), "yyyy", 20, csInvalidDateTimeValue, ""},
        {dtDate, Form(qint32(-3)), "", 20, csInvalidDateTimeValue, ""},
        {dtDate, Form(day), "yyyy-mm-dd", 4, csValueTooLong, ""},
        {dtSQLTimeStamp, Form(Stamp(2020, 1, 2, 3, 4, 5)), "yyyy/mm/dd hh:nn:ss", 30,
         csSuccess, "2020/01/02 03:04:05"},
        {dtSQLTimeStampOffset, Form(WithOffset(Stamp(2020, 1, 2), -5, 30)), "yyyy-mm-dd", 30,
         csSuccess, "2020-01-02 -05:30"},
        {dtSQLTimeStampOffset, Form(WithOffset(Stamp(2020, 1, 2), 0, -30)), "yyyy-mm-dd", 30,
         csSuccess, "2020-01-02 -00:30"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.format);
        // Two rows share a format and differ in room, so the format alone would not identify a
        // failing row.
        SCOPED_TRACE(c.room);
        ConverterStatus status = csSuccess;
        const QString text = TextOf(c.source, c.value, QString::fromLatin1(c.format), c.room,
                                    status);
        EXPECT_EQ(status, c.status);
        // A slash in a format stands for the date separator of the settings, so the expected text
        // is adapted to them.
        EXPECT_EQ(text, QString::fromLatin1(c.text).replace(u'/', ConverterFormatSettings()
                                                                      .DateSeparator));
    }
}

// One TConvertInfo is reused through the whole test, so each step changes only what differs and
// inherits the rest from the step before.
TEST(DateTimeConverters, TextsToDates)
{
    const QString dateText = QStringLiteral("02-01-2020");
    // A dtExtWideString slot holds a pointer to the text, hence the address of this variable in
    // SrcBuf; a dtString slot holds the characters themselves. The QString must outlive the call.
    const char16_t *dateRef = reinterpret_cast<const char16_t *>(dateText.utf16());
    qint32 day = 0;
    TConvertInfo info;
    info.SrcBuf = &dateRef;
    info.DstBuf = &day;
    info.FormatText = QStringLiteral("dd-mm-yyyy");
    EXPECT_EQ(DateTimeConverter(dtExtWideString, dtDate)(info), csSuccess);
    EXPECT_EQ(day, DayOf(2020, 1, 2));

    // A time of day in the text is reported, and the day is written all the same.
    const QByteArray withTime = "2.1.2020 10:30";
    info.SrcBuf = withTime.constData();
    info.FormatText = QStringLiteral("d.m.yyyy");
    // Cleared so that the equal result of the previous conversion cannot satisfy the check.
    day = 0;
    EXPECT_EQ(DateTimeConverter(dtString, dtDate)(info), csDateTimeTruncated);
    EXPECT_EQ(day, DayOf(2020, 1, 2));

    const QByteArray bad = "not a date";
    info.SrcBuf = bad.constData();
    // An arbitrary marker: 7 must survive the failed parse without clipping, and DateDelta must
    // replace it once clipping is allowed.
    day = 7;
    EXPECT_EQ(DateTimeConverter(dtString, dtDate)(info), csInvalidDateTimeValue);
    EXPECT_EQ(day, 7);
    info.AllowClip = true;
    EXPECT_EQ(DateTimeConverter(dtString, dtDate)(info), csInvalidDateTimeValue);
    EXPECT_EQ(day, DateDelta);

    const QByteArray stamp = "2020-01-02 10:30:15";
    TSQLTimeStamp result;
    info.SrcBuf = stamp.constData();
    info.DstBuf = &result;
    info.FormatText = QStringLiteral("yyyy-mm-dd hh:nn:ss");
    // Still true from the step before, so it has to be switched back.
    info.AllowClip = false;
    EXPECT_EQ(DateTimeConverter(dtString, dtSQLTimeStamp)(info), csSuccess);
    EXPECT_EQ(result, Stamp(2020, 1, 2, 10, 30, 15));
}

// The order of the three calls is the point of the test. The second must read dashes although the
// first was given dots, and the third must still read a time after a pure date format has been
// used.
TEST(DateTimeConverters, FormatsChangeTheParseSettingsForLaterCalls)
{
    // The date conversion leaves the time format of an earlier date-time format in place.
    TDateTime value = 0;
    ASSERT_TRUE(ParseTextDateTime(QStringLiteral("2020.01.02 10:30"),
                                  QStringLiteral("yyyy.mm.dd hh:nn"), value));
    qint32 day = 0;
    EXPECT_EQ(ParseTextDate(QStringLiteral("2020-01-03"), QStringLiteral("yyyy-mm-dd"), false,
                            day),
              csSuccess);
    EXPECT_EQ(day, DayOf(2020, 1, 3));
    qint32 msecs = 0;
    EXPECT_EQ(ParseTextTime(QStringLiteral("10:30"), QStringLiteral("hh:nn"), false, msecs),
              csSuccess);
    EXPECT_EQ(msecs, HalfPastTen);
}

// A single parse at a time would not show any mixing of formats. Two of the texts make a mix-up
// visible as a wrong day: 01.03.2020 is 3 January with mm.dd.yyyy but 1 March with dd.mm.yyyy.
TEST(DateTimeConverters, ParsesWithFormatsOnManyThreadsKeepTheirOwnFormat)
{
    // Each thread parses with its own format; a format of another thread in between would
    // read the day and month the wrong way round or not at all.
    const struct { const char *text, *format; } formats[] = {
        {"2020-01-03", "yyyy-mm-dd"}, {"03.01.2020", "dd.mm.yyyy"},
        {"01.03.2020", "mm.dd.yyyy"}, {"3-1-2020", "d-m-yyyy"}};
    // Computed once before the threads start, and captured by value, as is the format entry,
    // because the loop variable is gone while the threads run.
    const qint32 expected = DayOf(2020, 1, 3);
    // Threads only count mismatches here, and the check itself is made once at the end.
    std::atomic<int> wrong = 0;
    std::vector<std::thread> threads;
    for (const auto &f : formats)
        threads.emplace_back([&wrong, f, expected] {
            for (int i = 0; i < 2000; ++i) {
                qint32 day = 0;
                if (ParseTextDate(QString::fromLatin1(f.text), QString::fromLatin1(f.format),
                                  false, day) != csSuccess || day != expected)
                    ++wrong;
            }
        });
    // Joined before the count is read; destroying a thread that is still joinable would also end
    // the program.
    for (std::thread &t : threads)
        t.join();
    EXPECT_EQ(wrong, 0);
}

} // namespace
} // namespace tolvane
