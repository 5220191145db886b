// Typed access to node values, attributes and child elements.
#include "common/src/xml/XmlTree.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace tolvane {

namespace {

// Node values, attributes and child elements are kept as text, and this code converts that text to
// and from typed values. The To... helpers parse and report success as a bool; the ...Text helpers
// format. The TXmlNode methods above them differ in where the text comes from and in what a failed
// parse means: the ...Def and Read... methods fall back to the caller's default, while the plain
// GetValueAs... methods throw. Write... methods drop a value equal to its default unless the
// owner's WriteDefaults is set, so writer and reader must agree on that default. Number and date
// formats come from the owner's settings. Binary data travels as base64 text broken into indented
// lines, which the buffer methods strip before decoding.
constexpr double MsPerDay = 86400000.0;

QByteArray Trimmed(const QByteArray &text)
{
    return text.trimmed();
}

// Accepts decimal, or hexadecimal after "$" or "0x": "$1F" and "0x1F" both give 31. Qt's parser
// yields 0 when it fails, so value is overwritten even when the result is false and callers must
// test the result first.
bool ToInt64(const QByteArray &text, int64_t &value)
{
    const QByteArray t = Trimmed(text);
    bool ok = false;
    if (t.startsWith('$'))
        value = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith("0x") || t.startsWith("0X"))
        value = t.mid(2).toLongLong(&ok, 16);
    else
        value = t.toLongLong(&ok, 10);
    return ok;
}

// Parses at 64 bits first so that a number too wide for int is noticed rather than cut off.
bool ToInt(const QByteArray &text, int &value)
{
    int64_t wide = 0;
    if (!ToInt64(text, wide) || wide < INT32_MIN || wide > INT32_MAX) {
        // "$FFFFFFFF" style colours and masks are 32-bit patterns.
        const QByteArray t = Trimmed(text);
        // Only the "$" form may use the upper half of the 32-bit range: "$FFFFFFFF" parses to
        // 4294967295 and becomes -1, while "0xFFFFFFFF" and the same number in decimal are
        // refused. This lets negative colours written by WriteColor be read back.
        if (t.startsWith('$') && wide >= 0 && wide <= int64_t(UINT32_MAX)) {
            value = int(uint32_t(wide));
            return true;
        }
        return false;
    }
    value = int(wide);
    return true;
}

bool ToFloat(const QByteArray &text, double &value)
{
    QByteArray t = Trimmed(text);
    // A decimal comma is taken as a point, so "1,5" reads as 1.5. There is no support for
    // thousands separators: "1,234.5" turns into "1.234.5" and fails.
    t.replace(',', '.');
    bool ok = false;
    value = t.toDouble(&ok);
    return ok && std::isfinite(value);
}

// Takes "true" and "false" in either case, then any number, where everything but zero is true:
// "-1" gives true and "0.0" gives false. Empty text fails both ways.
bool ToBool(const QByteArray &text, bool &value)
{
    const QByteArray t = Trimmed(text).toLower();
    if (t == "true") {
        value = true;
        return true;
    }
    if (t == "false") {
        value = false;
        return true;
    }
    double number = 0;
    if (ToFloat(t, number)) {
        value = number != 0;
        return true;
    }
    return false;
}

// Turns a date and time into a day count from 30 December 1899 with the time of day as the
// fraction. DecodeDateTime is its inverse, and the two must keep the same rule for negative
// values.
double EncodeDateTime(const QDate &date, int h, int m, int s, int ms)
{
    const double days = double(QDate(1899, 12, 30).daysTo(date));
    const double time = (((h * 60.0 + m) * 60.0 + s) * 1000.0 + ms) / MsPerDay;
    // The fraction grows away from zero on both sides of the epoch. For 29 December 1899 at 06:00,
    // days is -1 and time is 0.25, which gives -1.25 and not -0.75.
    return days >= 0 ? days + time : days - time;
}

QDateTime DecodeDateTime(double value)
{
    double days = std::floor(value);
    double fraction = std::fabs(value - days);
    // Below zero the whole day is found by rounding towards zero, to match the encoding: -1.25
    // gives day -1 and fraction 0.25, so 29 December 1899 at 06:00. With floor it would land on
    // day -2.
    if (value < 0) {
        days = std::ceil(value);
        fraction = std::fabs(value - days);
    }
    const QDate date = QDate(1899, 12, 30).addDays(qint64(days));
    auto ms = qint64(std::llround(fraction * MsPerDay));
    // A fraction just under 1 can round up to a full 86400000 ms, which is no valid QTime. It is
    // held at 23:59:59.999 of the same day instead.
    if (ms >= qint64(MsPerDay))
        ms = qint64(MsPerDay) - 1;
    // The result is tagged UTC merely to carry the fields without daylight saving shifts; callers
    // decide which zone the value is really in.
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(int(ms)), Qt::UTC);
}

// Reads a fixed-width decimal field. It clears ok on failure but never sets it, so several calls
// can share one flag that is tested once at the end. A field running past the end of the text is a
// failure, not an out-of-range read.
int Digits(const QByteArray &text, int from, int count, bool &ok)
{
    if (from + count > text.size()) {
        ok = false;
        return 0;
    }
    int value = 0;
    for (int i = from; i < from + count; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') {
            ok = false;
            return 0;
        }
        value = value * 10 + (c - '0');
    }
    return value;
}

// Where the zone of a date-time text starts: after the seconds and, when they have one, their
// fraction (which the writers leave out).
int ZoneStart(const QByteArray &text)
{
    int at = 19;
    if (at < text.size() && text[at] == '.') {
        ++at;
        while (at < text.size() && text[at] >= '0' && text[at] <= '9')
            ++at;
    }
    return at;
}

// Reads "yyyy-mm-ddThh:nn:ss.zzz" with an optional zone; date and time at the places the format
// fixes for them.
bool ToDateTime(const QByteArray &text, bool withZone, double &value)
{
    bool ok = true;
    const int year = Digits(text, 0, 4, ok);
    const int month = Digits(text, 5, 2, ok);
    const int day = Digits(text, 8, 2, ok);
    const QDate date(year, month, day);
    // The separators between the fields are not checked, only the digits and the calendar: a month
    // 13 or a 30 February is refused here.
    if (!ok || !date.isValid())
        return false;
    int h = 0, m = 0, s = 0, ms = 0;
    // A text of 16 characters or fewer counts as a date alone and gives midnight.
    if (text.size() > 16) {
        h = Digits(text, 11, 2, ok);
        m = Digits(text, 14, 2, ok);
        if (!ok || h > 23 || m > 59)
            return false;
        // Seconds and milliseconds have flags of their own because they are optional: unreadable
        // ones become 0, whereas a bad hour or minute rejects the whole text.
        bool secondsOk = true;
        s = Digits(text, 17, 2, secondsOk);
        if (!secondsOk || s > 59)
            s = 0;
        bool msOk = true;
        // Three digits are needed here. In "12:00:30+02:00" this position holds "02:", whose colon
        // fails the read, so the offset is not mistaken for milliseconds.
        ms = Digits(text, 20, 3, msOk);
        if (!msOk)
            ms = 0;
    }
    value = EncodeDateTime(date, h, m, s, ms);
    if (withZone) {
        // "Z", or the offset "+hh:mm" or "-hh:mm" that the writer puts there.
        const int zone = ZoneStart(text);
        // "Z" has no digits after it, so the reads below clear the flag and no offset is applied.
        bool zoneOk = text.size() > 16;
        const int zh = Digits(text, zone + 1, 2, zoneOk);
        const int zm = Digits(text, zone + 4, 2, zoneOk);
        if (zoneOk) {
            const double offset = (zh * 60.0 + zm) / 1440.0;
            // An offset east of UTC is subtracted to reach UTC: 12:00 with "+02:00" becomes 10:00.
            // The step below then adds the local offset for that moment, so a machine one hour
            // ahead of UTC gets 11:00.
            value += text[zone] == '+' ? -offset : offset;
        }
        // The text is UTC now; move it to local time.
        const QDateTime utc = DecodeDateTime(value);
        value += utc.toLocalTime().offsetFromUtc() / 86400.0;
    }
    return true;
}

// Gives the ending for a written time: a fixed "Z", or the local offset in force on the value's
// own date, so summer and winter dates may differ. The value itself is not shifted in either case.
QByteArray ZoneSuffix(bool withZone, double value)
{
    if (!withZone)
        return "Z";
    const QDateTime utc = DecodeDateTime(value);
    // The date and time fields are relabelled as local, not converted, because the value holds
    // local wall-clock time.
    const QDateTime local(utc.date(), utc.time(), Qt::LocalTime);
    const int offset = local.offsetFromUtc() / 60;
    char buffer[16];
    // The sign is printed separately and the parts use absolute values, since division and
    // remainder of a negative offset are negative too: -210 minutes gives "-03:30".
    std::snprintf(buffer, sizeof buffer, "%c%.2d:%.2d", offset < 0 ? '-' : '+',
                  std::abs(offset) / 60, std::abs(offset) % 60);
    return buffer;
}

QByteArray DateText(double value)
{
    const QDate date = DecodeDateTime(value).date();
    return FormatMessage("%.4d-%.2d-%.2d", date.year(), date.month(), date.day());
}

// Milliseconds are dropped, not rounded, so 12:00:00.999 is written as 12:00:00.
QByteArray TimeText(double value, bool withZone)
{
    const QTime time = DecodeDateTime(value).time();
    return FormatMessage("%.2d:%.2d:%.2d", time.hour(), time.minute(), time.second())
           + ZoneSuffix(withZone, value);
}

QByteArray DateTimeText(double value, bool withZone)
{
    return DateText(value) + "T" + TimeText(value, withZone);
}

// Reports a failed conversion, for example "'abc' is not a valid integer value". Being noreturn,
// it tells the compiler that the getters calling it never go on to return an unset value.
[[noreturn]] void ConvertError(const QByteArray &text, const char *kind)
{
    // Both parts are filled in by a single arg call, so a "%2" inside the document's text is left
    // as it is.
    throw Exception(QStringLiteral("'%1' is not a valid %2").arg(QString::fromUtf8(text), QLatin1String(kind)));
}

// A character's position in this string is its 6-bit value, so the order must not change.
constexpr char Base64Chars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

QByteArray WithoutWhiteSpace(const QByteArray &text)
{
    QByteArray out;
    out.reserve(text.size());
    // Drops every byte up to 32, which covers line breaks and indentation. The cast matters where
    // char is signed: bytes from 128 up would otherwise compare as negative and be dropped too.
    for (char c : text)
        if (static_cast<unsigned char>(c) > 32)
            out.append(c);
    return out;
}

} // namespace

// Formats a float with the given number of significant digits, as the document writes them.
QByteArray FloatText(double value, int digits, bool scientific)
{
    if (digits < 1 || digits > 9)
        throw Exception(QStringLiteral("significant digits out of range"));
    if (value == 0 || !std::isfinite(value))
        return value == 0 ? QByteArray("0") : QByteArray::number(value);
    char buffer[64];
    // printf does the rounding in exponent form, and the digits are then laid out again by hand.
    // The exponent is thus the one after rounding: 9.99 with two digits gives "1.0e+01" and ends
    // up as "10".
    std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(value));
    // buffer: d.ddddde[+-]xx
    QByteArray mantissa;
    const char *p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p != '.')
            mantissa.append(*p);
    const int exponent = std::atoi(p + 1);
    // Trailing zeros carry no information and go, but one digit must stay because the code below
    // takes the first.
    while (mantissa.size() > 1 && mantissa.endsWith('0'))
        mantissa.chop(1);
    QByteArray out = value < 0 ? "-" : "";
    // Exponent form is used only well outside the plain range. With three digits, 123000 (exponent
    // 5) stays plain, while 1230000 (exponent 6) becomes "1.23E6".
    if (scientific && (exponent < -1 || exponent > digits + 2)) {
        out += mantissa.left(1);
        if (mantissa.size() > 1)
            out += "." + mantissa.mid(1);
        out += "E" + QByteArray::number(exponent);
    } else if (exponent < 0) {
        // Zeros fill the gap after the point: 0.00125 has exponent -3 and mantissa "125", so two
        // zeros are added.
        out += "0." + QByteArray(-exponent - 1, '0') + mantissa;
    } else {
        const int whole = exponent + 1;
        // Whole is the number of digits before the point. 1234.5 at three digits has mantissa
        // "123" and whole 4, so it is padded to "1230"; at six digits the mantissa "12345" is
        // split into "1234.5".
        if (mantissa.size() <= whole) {
            out += mantissa + QByteArray(whole - mantissa.size(), '0');
        } else {
            out += mantissa.left(whole) + "." + mantissa.mid(whole);
        }
    }
    return out;
}

// The ...Def getters leave their local unset on purpose: it is read only after the parser has
// reported success and filled it.
bool TXmlNode::GetValueAsBoolDef(bool defaultValue) const
{
    bool value;
    return ToBool(GetValue(), value) ? value : defaultValue;
}

double TXmlNode::GetValueAsFloatDef(double defaultValue) const
{
    double value;
    return ToFloat(GetValue(), value) ? value : defaultValue;
}

// The zone is not applied here: the digits are taken as they stand, so a value ending in
// "12:00:00+02:00" reads as 12:00. ReadAttributeDateTime, in contrast, follows the owner's
// DateWithZone.
double TXmlNode::GetValueAsDateTimeDef(double defaultValue) const
{
    double value;
    return ToDateTime(GetValue(), false, value) ? value : defaultValue;
}

int TXmlNode::GetValueAsIntegerDef(int defaultValue) const
{
    int value;
    return ToInt(GetValue(), value) ? value : defaultValue;
}

int64_t TXmlNode::GetValueAsInt64Def(int64_t defaultValue) const
{
    int64_t value;
    return ToInt64(GetValue(), value) ? value : defaultValue;
}

// The getters without a default throw through ConvertError, so use them where a missing or
// malformed value must stop the load.
bool TXmlNode::GetValueAsBool() const
{
    bool value;
    if (!ToBool(GetValue(), value))
        ConvertError(GetValue(), "boolean value");
    return value;
}

double TXmlNode::GetValueAsFloat() const
{
    double value;
    if (!ToFloat(GetValue(), value))
        ConvertError(GetValue(), "floating point value");
    return value;
}

double TXmlNode::GetValueAsDateTime() const
{
    double value;
    if (!ToDateTime(GetValue(), false, value))
        ConvertError(GetValue(), "date and time");
    return value;
}

int TXmlNode::GetValueAsInteger() const
{
    int value;
    if (!ToInt(GetValue(), value))
        ConvertError(GetValue(), "integer value");
    return value;
}

int64_t TXmlNode::GetValueAsInt64() const
{
    int64_t value;
    if (!ToInt64(GetValue(), value))
        ConvertError(GetValue(), "integer value");
    return value;
}

void TXmlNode::SetValueAsBool(bool value)
{
    SetValue(value ? "true" : "false");
}

// FloatText throws when the owner's FloatDigits is outside 1 to 9, so a bad setting shows up here,
// at the first non-default float written.
void TXmlNode::SetValueAsFloat(double value)
{
    SetValue(FloatText(value, Owner()->FloatDigits, Owner()->FloatScientific));
}

void TXmlNode::SetValueAsDate(double value)
{
    SetValue(DateText(value));
}

// The value still needs its date part when DateWithZone is set, because the offset is looked up
// for that date.
void TXmlNode::SetValueAsTime(double value)
{
    SetValue(TimeText(value, Owner()->DateWithZone));
}

void TXmlNode::SetValueAsDateTime(double value)
{
    SetValue(DateTimeText(value, Owner()->DateWithZone));
}

void TXmlNode::SetValueAsInteger(int value)
{
    SetValue(QByteArray::number(value));
}

void TXmlNode::SetValueAsInt64(int64_t value)
{
    SetValue(QByteArray::number(qint64(value)));
}

// ---- attributes

bool TXmlNode::ReadAttributeBool(const QByteArray &name, bool defaultValue) const
{
    bool value;
    return ToBool(GetAttributeValueByName(name), value) ? value : defaultValue;
}

int TXmlNode::ReadAttributeInteger(const QByteArray &name, int defaultValue) const
{
    int value;
    return ToInt(GetAttributeValueByName(name), value) ? value : defaultValue;
}

int64_t TXmlNode::ReadAttributeInt64(const QByteArray &name, int64_t defaultValue) const
{
    int64_t value;
    return ToInt64(GetAttributeValueByName(name), value) ? value : defaultValue;
}

double TXmlNode::ReadAttributeFloat(const QByteArray &name, double defaultValue) const
{
    double value;
    return ToFloat(GetAttributeValueByName(name), value) ? value : defaultValue;
}

// An empty attribute value counts as absent and gives the default. ReadString differs: a child
// element that exists but is empty gives the empty text.
QByteArray TXmlNode::ReadAttributeString(const QByteArray &name, const QByteArray &defaultValue) const
{
    const QByteArray value = GetAttributeValueByName(name);
    return value.isEmpty() ? defaultValue : value;
}

QString TXmlNode::ReadAttributeWideString(const QByteArray &name, const QString &defaultValue) const
{
    const QByteArray value = GetAttributeValueByName(name);
    return value.isEmpty() ? defaultValue : QString::fromUtf8(value);
}

QByteArray TXmlNode::ReadAttributeAnsiString(const QByteArray &name, const QByteArray &defaultValue) const
{
    // The system's 8-bit code page is UTF-8 here.
    return ReadAttributeString(name, defaultValue);
}

// With DateWithZone set, the text's offset is applied and the result moved to local time;
// otherwise the written digits are used unchanged.
double TXmlNode::ReadAttributeDateTime(const QByteArray &name, double defaultValue) const
{
    double value;
    return ToDateTime(GetAttributeValueByName(name), Owner()->DateWithZone, value) ? value : defaultValue;
}

// The attribute is written if the value differs from the default or WriteDefaults is set;
// otherwise the node is left untouched. The owner is consulted only when the two are equal. The
// other attribute writers follow the same rule.
void TXmlNode::WriteAttributeInteger(const QByteArray &name, int value, int defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, QByteArray::number(value));
}

void TXmlNode::WriteAttributeInt64(const QByteArray &name, int64_t value, int64_t defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, QByteArray::number(qint64(value)));
}

// The comparison is made on the exact double, before rounding to FloatDigits, so a value that
// differs only in a later digit is still written.
void TXmlNode::WriteAttributeFloat(const QByteArray &name, double value, double defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, FloatText(value, Owner()->FloatDigits, Owner()->FloatScientific));
}

void TXmlNode::WriteAttributeString(const QByteArray &name, const QByteArray &value,
                                    const QByteArray &defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, value);
}

void TXmlNode::WriteAttributeWideString(const QByteArray &name, const QString &value,
                                        const QString &defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, value.toUtf8());
}

void TXmlNode::WriteAttributeAnsiString(const QByteArray &name, const QByteArray &value,
                                        const QByteArray &defaultValue)
{
    WriteAttributeString(name, value, defaultValue);
}

void TXmlNode::WriteAttributeDateTime(const QByteArray &name, double value, double defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, DateTimeText(value, Owner()->DateWithZone));
}

void TXmlNode::WriteAttributeBool(const QByteArray &name, bool value, bool defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        SetAttributeValueByName(name, value ? "true" : "false");
}

// ---- child elements

bool TXmlNode::ReadBool(const QByteArray &name, bool defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueAsBoolDef(defaultValue) : defaultValue;
}

// No separate parser is needed, because integer parsing already accepts the "$" form with all 32
// bits.
int TXmlNode::ReadColor(const QByteArray &name, int defaultValue) const
{
    return ReadInteger(name, defaultValue);
}

// A missing element gives a default pen, and a missing or unreadable field inside it gives that
// field's default. The values are passed by position, so their order must follow the one in
// TxdPen.
TxdPen TXmlNode::ReadPen(const QByteArray &name) const
{
    const TxdPen defaults;
    const TXmlNode *child = FindChild(name);
    if (!child)
        return defaults;
    return TxdPen{child->ReadColor("Color", defaults.Color), child->ReadInteger("Mode", defaults.Mode),
                  child->ReadInteger("Style", defaults.Style),
                  child->ReadInteger("Width", defaults.Width)};
}

TxdBrush TXmlNode::ReadBrush(const QByteArray &name) const
{
    const TxdBrush defaults;
    const TXmlNode *child = FindChild(name);
    if (!child)
        return defaults;
    return TxdBrush{child->ReadColor("Color", defaults.Color),
                    child->ReadInteger("Style", defaults.Style)};
}

double TXmlNode::ReadDateTime(const QByteArray &name, double defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueAsDateTimeDef(defaultValue) : defaultValue;
}

double TXmlNode::ReadFloat(const QByteArray &name, double defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueAsFloatDef(defaultValue) : defaultValue;
}

int TXmlNode::ReadInteger(const QByteArray &name, int defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueAsIntegerDef(defaultValue) : defaultValue;
}

int64_t TXmlNode::ReadInt64(const QByteArray &name, int64_t defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueAsInt64Def(defaultValue) : defaultValue;
}

QByteArray TXmlNode::ReadString(const QByteArray &name, const QByteArray &defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValue() : defaultValue;
}

QString TXmlNode::ReadWideString(const QByteArray &name, const QString &defaultValue) const
{
    const TXmlNode *child = FindChild(name);
    return child ? child->GetValueWide() : defaultValue;
}

QByteArray TXmlNode::ReadAnsiString(const QByteArray &name, const QByteArray &defaultValue) const
{
    return ReadString(name, defaultValue);
}

void TXmlNode::WriteBool(const QByteArray &name, bool value, bool defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValueAsBool(value);
}

// Going through uint32_t keeps the bit pattern of negative colours: 255 is written as "$000000FF"
// and -1 as "$FFFFFFFF", which ReadColor turns back into -1.
void TXmlNode::WriteColor(const QByteArray &name, int value, int defaultValue)
{
    WriteHex(name, uint32_t(value), 8, uint32_t(defaultValue));
}

// The element itself is created even when every field equals its default and is left out. Both
// WritePen and ReadPen take their defaults from a default-constructed TxdPen, which is what makes
// the omitted fields come back right.
void TXmlNode::WritePen(const QByteArray &name, const TxdPen &pen)
{
    const TxdPen defaults;
    TXmlNode *child = FindOrAddChild(name);
    child->WriteColor("Color", pen.Color, defaults.Color);
    child->WriteInteger("Mode", pen.Mode, defaults.Mode);
    child->WriteInteger("Style", pen.Style, defaults.Style);
    child->WriteInteger("Width", pen.Width, defaults.Width);
}

void TXmlNode::WriteBrush(const QByteArray &name, const TxdBrush &brush)
{
    const TxdBrush defaults;
    TXmlNode *child = FindOrAddChild(name);
    child->WriteColor("Color", brush.Color, defaults.Color);
    child->WriteInteger("Style", brush.Style, defaults.Style);
}

void TXmlNode::WriteDateTime(const QByteArray &name, double value, double defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValueAsDateTime(value);
}

void TXmlNode::WriteFloat(const QByteArray &name, double value, double defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValueAsFloat(value);
}

// Digits is a minimum width: 255 with four digits gives "$00FF", while a longer number is not cut.
// The "$" prefix is what tells ToInt to read the text as hexadecimal.
void TXmlNode::WriteHex(const QByteArray &name, uint32_t value, int digits, uint32_t defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValue("$" + QByteArray::number(value, 16).toUpper().rightJustified(digits, '0'));
}

// The child is looked up or created only once the value is known to be written, so skipped
// defaults leave no empty elements behind. The same holds for the other single-value writers.
void TXmlNode::WriteInteger(const QByteArray &name, int value, int defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValueAsInteger(value);
}

void TXmlNode::WriteInt64(const QByteArray &name, int64_t value, int64_t defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValueAsInt64(value);
}

void TXmlNode::WriteString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValue(value);
}

void TXmlNode::WriteWideString(const QByteArray &name, const QString &value, const QString &defaultValue)
{
    if (value != defaultValue || Owner()->WriteDefaults)
        FindOrAddChild(name)->SetValue(value.toUtf8());
}

void TXmlNode::WriteAnsiString(const QByteArray &name, const QByteArray &value, const QByteArray &defaultValue)
{
    WriteString(name, value, defaultValue);
}

// ---- binary values

int TXmlNode::BufferLength() const
{
    const QByteArray data = WithoutWhiteSpace(GetValue());
    if (data.size() % 4 != 0)
        throw Exception(QStringLiteral("error while calculating streamlength"));
    // Four characters carry three bytes, less one for each closing "=": "TWE=" gives 3 - 1 = 2.
    // Empty content gives 0.
    int length = int(data.size() / 4 * 3);
    for (int i = int(data.size()) - 1; i >= 0 && data[i] == '='; --i)
        --length;
    return length;
}

// Encoding 1 means hexadecimal, and any other value means base64. The buffer must have room for
// count bytes; it is written only after all checks pass, so an exception leaves it unchanged.
void TXmlNode::BufferRead(void *buffer, int count, int encoding) const
{
    const QByteArray data = WithoutWhiteSpace(GetValue());
    QByteArray bytes;
    if (encoding == 1) {
        if (data.size() % 2 != 0)
            throw Exception(QStringLiteral("error while calculating streamlength"));
        bytes = QByteArray::fromHex(data);
    } else {
        // Decoded by hand: the "=" padding ends the data, characters outside the alphabet
        // are not data.
        uint32_t bits = 0;
        int held = 0;
        for (char c : data) {
            if (c == '=')
                break;
            const char *p = std::strchr(Base64Chars, c);
            // strchr also finds the string's closing zero byte, which would count as value 64, so
            // a zero character is excluded explicitly.
            if (!p || c == 0)
                continue;
            bits = (bits << 6) | uint32_t(p - Base64Chars);
            held += 6;
            // Each character adds 6 bits, and a byte is taken from the top once 8 are held. For
            // "TWE=", 12 bits after "W" give 77 with 4 left over, then 10 bits after "E" give 97;
            // the last 2 bits are padding and are dropped. Older bits shifted out of the word have
            // already been used.
            if (held >= 8) {
                held -= 8;
                bytes.append(char((bits >> held) & 0xFF));
            }
        }
    }
    // Having more data than asked for is fine, and the rest is ignored; too little is an error
    // rather than a partly filled buffer.
    if (count < 0 || bytes.size() < count)
        throw Exception(QStringLiteral("missing data in binary stream"));
    if (count > 0)
        std::memcpy(buffer, bytes.constData(), size_t(count));
}

// Writes base64 only, so the data must be read back with an encoding other than 1.
void TXmlNode::BufferWrite(const void *buffer, int count)
{
    const QByteArray encoded =
        QByteArray(static_cast<const char *>(buffer), count < 0 ? 0 : count).toBase64();
    const QByteArray separator = GetLineEnd() + GetIndent();
    QByteArray text = separator;
    // Each line holds up to 76 characters, or 57 bytes. The separator also stands before the first
    // line and after the last, and with no data it is the whole value.
    for (qsizetype i = 0; i < encoded.size(); i += 76)
        text += encoded.mid(i, 76) + separator;
    SetValue(text);
}

} // namespace tolvane
