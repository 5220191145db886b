// Comparison of the record store: a key or a record's value with a record's field, and the text
// and binary comparisons that sorting, locating and filtering use.
#include "data/memory/UData.h"

#include "data/memory/UDataValues.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "platform/UException.h"

#include <QVarLengthArray>

#include <cmath>
#include <cstring>

namespace tolvane {

namespace {

// Reduces a comparison result of any magnitude to -1, 0 or 1, as with the BcdCompare and
// CompareSqlTimeStampOffsets results below.
int Sign(qint64 v) { return v < 0 ? -1 : (v > 0 ? 1 : 0); }

// Compares instead of subtracting, so values at the ends of a type's range cannot overflow and
// unsigned ones cannot wrap round.
template<typename T>
int CompareNumbers(T a, T b) { return a < b ? -1 : (a > b ? 1 : 0); }

// Dates are doubles counted in days, so the tolerance absorbs rounding noise below a millisecond.
// Two values a full millisecond apart (about 1.157e-08 of a day) exceed 1.15e-08 and still differ.
int CompareDates(double a, double b)
{
    if (std::fabs(a - b) <= DateTolerance)
        return 0;
    return a < b ? -1 : 1;
}

// Must agree with StoredBytesOf, which reads any code other than dtBytes as counted bytes.
bool IsStoredBytesType(quint16 type)
{
    return type == dtBytes || type == dtVarBytes || type == dtExtVarBytes;
}

// The bytes of a stored value of code 27 (as many as the field's length), 28 (counted, in the
// record) or 29 (counted, in the string heap).
QByteArrayView StoredBytesOf(const void *value, quint16 type, int length)
{
    // This form carries no count of its own, so a key of this type must supply as many bytes as
    // the field's length.
    if (type == dtBytes)
        return QByteArrayView(static_cast<const char *>(value), length);
    // For dtExtVarBytes the slot holds a pointer to the counted bytes; for dtVarBytes the counted
    // bytes start in the slot itself.
    const auto *counted =
        static_cast<const char *>(type == dtExtVarBytes ? LoadPtr(value) : value);
    if (!counted)
        return {};
    // A 16-bit count comes first and the data follows: with a count of 3 the view covers offsets 2
    // to 4. The view only borrows the memory, so it must not outlive the record or heap text.
    return QByteArrayView(counted + 2, Load<quint16>(counted));
}

} // namespace

// Comparison -------------------------------------------------------------------------------------

namespace {

QString FloatText(double value)
{
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 gives 0.3, which a typed
    // key can match. QString::number writes a point whatever the locale, hence the replacement
    // below.
    QString text = QString::number(value, 'g', 15);
    const QChar separator = FormatSettings().DecimalSeparator;
    if (separator != u'.')
        text.replace(u'.', separator);
    return text;
}

} // namespace

// Handles the two wide types itself and passes all others to StoredValueAsAnsi, which sends those
// same two back here. Each type must be handled by one of the pair, or they would call each other
// without end.
QString TData::StoredValueAsWide(const void *value, quint16 dataType, int length)
{
    switch (dataType) {
    case dtWideString:
    case dtExtWideString: {
        Variant v = GetDataAsVariant(value, dataType, false, false, false, length, 0);
        return v.AsString();
    }
    default:
        return QString::fromUtf8(StoredValueAsAnsi(value, dataType, length));
    }
}

// Gives numbers and dates the text form of the current format settings, so a text key matches only
// if written that way. Types without a case, such as dtBoolean, dtBytes and dtSQLTimeStampOffset,
// end in the CannotConvert exception.
QByteArray TData::StoredValueAsAnsi(const void *value, quint16 dataType, int length)
{
    switch (dataType) {
    case dtString:
    case dtGuid: {
        const auto *text = static_cast<const char *>(value);
        // The scan stops at the first zero or at the length limit, so a text filling its whole
        // slot needs no terminator. A length that is not positive sets the limit to 38.
        return QByteArray(text, qsizetype(strnlen(text, size_t(length > 0 ? length : 38))));
    }
    case dtExtString: {
        const auto *text = static_cast<const char *>(LoadPtr(value));
        return text ? QByteArray(text) : QByteArray();
    }
    case dtWideString:
    case dtExtWideString:
        return StoredValueAsWide(value, dataType, length).toUtf8();
    case dtInt8: case dtInt16: case dtInt32: case dtInt64: case dtUInt8: case dtUInt16:
    case dtUInt32:
        return QByteArray::number(
            GetDataAsVariant(value, dataType, false, false, false, length, 0).AsInt64());
    case dtUInt64:
        // Formatted from the unsigned value directly, because values above 2^63 - 1 do not fit the
        // signed conversion used for the other integers.
        return QByteArray::number(Load<quint64>(value));
    case dtSingle:
        return FloatText(double(Load<float>(value))).toUtf8();
    case dtFloat:
    case dtCurrency:
        return FloatText(Load<double>(value)).toUtf8();
    case dtExtended:
        return FloatText(GetDataAsVariant(value, dataType, false, false, false, 0, 0).AsDouble())
            .toUtf8();
    case dtBCD:
        return CurrToStr(Currency::FromScaled(Load<qint64>(value))).toUtf8();
    case dtFMTBCD:
        return BcdToStr(Load<TBcd>(value)).toUtf8();
    case dtDate:
        return DateToStr(Load<double>(value)).toUtf8();
    case dtTime:
        return TimeToStr(Load<double>(value)).toUtf8();
    case dtDateTime:
        return DateTimeToStr(Load<double>(value)).toUtf8();
    case dtSQLTimeStamp: {
        const TSQLTimeStamp ts = Load<TSQLTimeStamp>(value);
        const TFormatSettings &settings = FormatSettings();
        QString format = settings.ShortDateFormat + u' ' + settings.LongTimeFormat;
        // The separator is quoted so that the formatter takes it literally: with a point the
        // format ends in "."zzz. Without a fraction nothing is added, so whole seconds show no
        // trailing zeros.
        if (ts.Fractions != 0)
            format += u'"' + QString(settings.DecimalSeparator) + QStringLiteral("\"zzz");
        return SqlTimeStampToStr(format, ts, settings).toUtf8();
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        return object ? object->Value.AsAnsiString() : QByteArray();
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(value));
        return blob ? blob->GetAsAnsiString() : QByteArray();
    }
    default:
        throw CannotConvert();
    }
}

// The given value is the left operand and the record's field the right, so a negative result means
// the key sorts before the stored value. The null flag reported by GetFieldBuf does not influence
// the result.
int TData::CompareFieldWithValue(const void *value, quint16 valueType, int options,
                                 const void *record, const TFieldDesc *field)
{
    bool isNull = false;
    quint16 dataType = 0;
    const void *stored = GetFieldBuf(const_cast<void *>(record), field, isNull, dataType);
    return CompareFieldValue(value, valueType, options, field->Fixed, field->HasParent,
                             field->ShownLength(), dataType, stored);
}

// The value in record a is read straight from its slot as the key, while the one in record b goes
// through GetFieldBuf.
int TData::CompareRecordFields(const TFieldDesc *field, void *a, void *b, int options)
{
    return CompareFieldWithValue(FieldPtr(a, field), field->GetDataType(), options, b, field);
}

// Picks the comparison by the key's type first: text keys turn the stored value into text, byte
// types compare as bytes, other mixed types go through variants, and only then are both slots read
// in the same native form. The order matters, since the last switch reads valueB with typeA's
// layout. With a partial option, text and byte comparisons answer only match (0) or no match (1),
// which cannot serve for sorting.
int TData::CompareFieldValue(const void *valueA, quint16 typeA, int options, bool fixed,
                             bool hasParent, int length, quint16 typeB, const void *valueB)
{
    const bool trim = fixed ? FTrimFixedChar : FTrimVarChar;
    const bool partial = options & (coPartialKey | coPartialCompare);
    switch (typeA) {
    case dtString:
    case dtExtString:
    case dtGuid: {
        const char *a = typeA == dtExtString ? static_cast<const char *>(LoadPtr(valueA))
                                             : static_cast<const char *>(valueA);
        // Shortcut without copying for two narrow texts that need neither trimming nor partial
        // matching. Both must be zero-terminated; a null heap pointer counts as an empty text.
        if ((typeB == dtString || typeB == dtExtString) && !partial && !trim) {
            const char *b = typeB == dtExtString ? static_cast<const char *>(LoadPtr(valueB))
                                                 : static_cast<const char *>(valueB);
            return ComparePCharA(a ? a : "", b ? b : "", options);
        }
        QByteArray textA = a ? QByteArray(a) : QByteArray();
        QByteArray textB = StoredValueAsAnsi(valueB, typeB, length);
        // Trailing spaces go from both sides, so a padded "AB  " equals "AB".
        if (trim) {
            while (textA.endsWith(' ')) textA.chop(1);
            while (textB.endsWith(' ')) textB.chop(1);
        }
        // GUID texts may differ in the case of their hex digits and still be equal. The option
        // changes only in this call's copy.
        if (typeB == dtBCD || typeB == dtFMTBCD || typeB == dtGuid || typeA == dtGuid)
            options |= coCaseInsensitive;
        return CompareAnsiStrPartial(textA, textB, options);
    }
    case dtWideString:
    case dtExtWideString: {
        QString a = StoredValueAsWide(valueA, typeA, 0);
        QString b = StoredValueAsWide(valueB, typeB, length);
        if (trim) {
            while (a.endsWith(u' ')) a.chop(1);
            while (b.endsWith(u' ')) b.chop(1);
        }
        if (typeB == dtBCD || typeB == dtFMTBCD || typeB == dtGuid)
            options |= coCaseInsensitive;
        return CompareWideStrPartial(a, b, options);
    }
    default:
        break;
    }
    if (IsStoredBytesType(typeA) && IsStoredBytesType(typeB)) {
        // Bytes against bytes of another form compare as bytes too, partial options and all.
        const QByteArrayView a = StoredBytesOf(valueA, typeA, length);
        const QByteArrayView b = StoredBytesOf(valueB, typeB, length);
        return CompareBinary(a.data(), int(a.size()), options, int(b.size()), b.data());
    }
    // A float or currency key against a date field skips the variants because both sides are
    // doubles. The reverse, a date key against a float field, does go through them. Large-value
    // keys are let through because their case below compares as text with any field type that has
    // a text form.
    if (typeA != typeB && !(typeA == dtFloat && typeB >= dtDate && typeB <= dtDateTime)
        && !(typeA == dtCurrency && typeB >= dtDate && typeB <= dtDateTime)
        && !(typeA >= dtBlob && typeA <= dtWideMemo)) {
        // Keys of another type than the field compare as values.
        return CompareVariants(GetDataAsVariant(valueA, typeA, false, fixed, hasParent, length, 0),
                               GetDataAsVariant(valueB, typeB, false, fixed, hasParent, length, 0),
                               options);
    }
    switch (typeA) {
    case dtInt8: return CompareNumbers(Load<qint8>(valueA), Load<qint8>(valueB));
    case dtInt16: return CompareNumbers(Load<qint16>(valueA), Load<qint16>(valueB));
    case dtInt32: return CompareNumbers(Load<qint32>(valueA), Load<qint32>(valueB));
    case dtInt64: return CompareNumbers(Load<qint64>(valueA), Load<qint64>(valueB));
    case dtUInt8: return CompareNumbers(Load<quint8>(valueA), Load<quint8>(valueB));
    case dtUInt16: return CompareNumbers(Load<quint16>(valueA), Load<quint16>(valueB));
    case dtUInt32: return CompareNumbers(Load<quint32>(valueA), Load<quint32>(valueB));
    case dtUInt64: return CompareNumbers(Load<quint64>(valueA), Load<quint64>(valueB));
    case dtSingle: return CompareNumbers(Load<float>(valueA), Load<float>(valueB));
    case dtFloat:
    case dtCurrency:
        // Against a date field the key gets the date tolerance; two plain floating-point values
        // must match exactly.
        if (typeB >= dtDate && typeB <= dtDateTime)
            return CompareDates(Load<double>(valueA), Load<double>(valueB));
        return CompareNumbers(Load<double>(valueA), Load<double>(valueB));
    // Both sides are narrowed to double, so differences beyond its precision do not count.
    case dtExtended:
        return CompareNumbers(
            GetDataAsVariant(valueA, typeA, false, false, false, 0, 0).AsDouble(),
            GetDataAsVariant(valueB, typeB, false, false, false, 0, 0).AsDouble());
    // Both values are scaled integers of the same type, so comparing them raw gives the numeric
    // order without rounding.
    case dtBCD: return CompareNumbers(Load<qint64>(valueA), Load<qint64>(valueB));
    case dtFMTBCD: return Sign(BcdCompare(Load<TBcd>(valueA), Load<TBcd>(valueB)));
    case dtDate:
    case dtTime:
    case dtDateTime: return CompareDates(Load<double>(valueA), Load<double>(valueB));
    case dtSQLTimeStamp:
        return CompareSqlTimeStamps(Load<TSQLTimeStamp>(valueA), Load<TSQLTimeStamp>(valueB));
    case dtSQLTimeStampOffset:
        return Sign(CompareSqlTimeStampOffsets(Load<TSQLTimeStampOffset>(valueA),
                                               Load<TSQLTimeStampOffset>(valueB)));
    case dtBoolean:
        // Any nonzero 16-bit value is true, so 1 and 0xFFFF are equal, and false sorts before
        // true.
        return CompareNumbers(Load<quint16>(valueA) != 0, Load<quint16>(valueB) != 0);
    case dtVariant: {
        auto *a = static_cast<TVariantObject *>(LoadPtr(valueA));
        auto *b = static_cast<TVariantObject *>(LoadPtr(valueB));
        return CompareVariants(a ? a->Value : Variant(), b ? b->Value : Variant(), options);
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(valueA));
        const QByteArray a = blob ? blob->GetAsAnsiString() : QByteArray();
        return CompareAnsiStrPartial(a, StoredValueAsAnsi(valueB, typeB, length), options);
    }
    default:
        throw CannotConvert();
    }
}

// Byte arrays are handled first, then missing values, then texts, and only the rest is left to
// VarCompareValue.
int TData::CompareVariants(const Variant &a, const Variant &b, int options)
{
    if (a.IsByteArray() || b.IsByteArray()) {
        if (a.IsNull() || b.IsNull())
            return a.IsNull() == b.IsNull() ? 0 : (a.IsNull() ? -1 : 1);
        if (a.VarType() != b.VarType())
            return a.VarType() < b.VarType() ? -1 : 1;
        const QByteArray &x = a.Bytes();
        const QByteArray &y = b.Bytes();
        // Length decides before content here: the single byte 02 sorts before the two bytes 01 00,
        // whereas CompareBinary alone would put it after them.
        if (x.size() != y.size())
            return x.size() < y.size() ? -1 : 1;
        return CompareBinary(x.constData(), int(x.size()), 0, int(y.size()), y.constData());
    }
    if (a.IsNull() || b.IsNull() || a.IsEmpty() || b.IsEmpty()) {
        // Ranks empty below null and null below any value. Empty against null compares 0 with 1
        // and gives -1; two nulls give 0.
        const int ra = a.IsEmpty() ? 0 : a.IsNull() ? 1 : 2;
        const int rb = b.IsEmpty() ? 0 : b.IsNull() ? 1 : 2;
        return CompareNumbers(ra, rb);
    }
    // One string is enough to make both sides text, so a number against a string is ordered by its
    // characters and not by its value. Partial options apply here as well.
    if (a.IsStr() || b.IsStr())
        return CompareAnsiStrPartial(a.AsAnsiString(), b.AsAnsiString(), options);
    // Values that VarCompareValue cannot order, whether it throws an Exception or returns another
    // result, fall through to the order of their type codes, so the caller still gets an answer.
    try {
        switch (VarCompareValue(a, b)) {
        case vrEqual: return 0;
        case vrLessThan: return -1;
        case vrGreaterThan: return 1;
        default: break;
        }
    } catch (const Exception &) {
    }
    return a.VarType() < b.VarType() ? -1 : (a.VarType() > b.VarType() ? 1 : 0);
}

// String comparisons -----------------------------------------------------------------------------

namespace {

// The text widened to UTF-16 when it is plain ASCII (where UTF-8 and UTF-16 agree code for
// code); false for any other byte.
bool WidenAscii(const QByteArray &text, QVarLengthArray<char16_t, 256> &wide)
{
    wide.resize(text.size());
    const auto *bytes = reinterpret_cast<const unsigned char *>(text.constData());
    // Collects the bits of all bytes so that one test after the loop suffices: 0x41 | 0xC3 is
    // 0xC3, which is not below 0x80. On false the widened content is not valid text and must not
    // be used.
    unsigned seen = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        seen |= bytes[i];
        wide[i] = char16_t(bytes[i]);
    }
    return seen < 0x80;
}

// The string shares the array's storage, so the array must neither be resized nor destroyed while
// the string is in use.
QString RawString(const QVarLengthArray<char16_t, 256> &wide)
{
    return QString::fromRawData(reinterpret_cast<const QChar *>(wide.constData()), wide.size());
}

} // namespace

int TData::CompareWideStr(const QString &a, const QString &b, int options) const
{
    // Ordinal comparison ignores the locale's sorting rules. QString::compare promises only a
    // sign, hence the reduction to -1, 0 or 1.
    if (options & coOrdinalCompare) {
        const int r = QString::compare(a, b, options & coCaseInsensitive ? Qt::CaseInsensitive
                                                                         : Qt::CaseSensitive);
        return r < 0 ? -1 : (r > 0 ? 1 : 0);
    }
    return options & coCaseInsensitive ? LocaleCompareTextW(a, b) : LocaleCompareStrW(a, b);
}

// Only the first a.size() characters of b count: "AB" against "ABC" compares "AB" with "AB". A
// shorter b is compared whole.
int TData::CompareWideStrLen(const QString &a, const QString &b, int options) const
{
    return CompareWideStr(a, b.left(a.size()), options);
}

int TData::CompareAnsiStr(const QByteArray &a, const QByteArray &b, int options) const
{
    // Case-sensitive ordinal order needs no decoding, so the bytes are compared directly. For "ab"
    // and "abc" the two common bytes are equal and the sizes 2 and 3 then give -1.
    if ((options & coOrdinalCompare) && !(options & coCaseInsensitive)) {
        const int r = std::memcmp(a.constData(), b.constData(),
                                  size_t(std::min(a.size(), b.size())));
        if (r != 0)
            return r < 0 ? -1 : 1;
        return CompareNumbers(a.size(), b.size());
    }
    // ASCII texts are widened on the stack and handed over as raw-data strings: sorting a
    // large list compares texts millions of times, and a heap copy of both each time costs
    // more than the comparison.
    QVarLengthArray<char16_t, 256> wideA, wideB;
    // Both texts must be ASCII for this route; a single other byte in either sends both through
    // UTF-8 decoding.
    if (WidenAscii(a, wideA) && WidenAscii(b, wideB))
        return CompareWideStr(RawString(wideA), RawString(wideB), options);
    return CompareWideStr(QString::fromUtf8(a), QString::fromUtf8(b), options);
}

// Wraps both texts without copying. Neither pointer may be null, which is why CompareFieldValue
// passes "" in place of a null one.
int TData::ComparePCharA(const char *a, const char *b, int options) const
{
    return CompareAnsiStr(QByteArray::fromRawData(a, qsizetype(std::strlen(a))),
                          QByteArray::fromRawData(b, qsizetype(std::strlen(b))), options);
}

// Here a is the text sought and b the text searched, so the operands cannot be swapped.
// Containment wins when both partial options are set: "bc" is found in "abcd" and gives 0.
int TData::CompareWideStrPartial(const QString &a, const QString &b, int options) const
{
    if (options & coPartialCompare) {
        return b.contains(a, options & coCaseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive)
                 ? 0
                 : 1;
    }
    if (options & coPartialKey) {
        if (b.size() < a.size())
            return 1;
        // An empty key is compared with the whole of b and so matches only an empty text; cutting
        // b to length 0 would make it match everything. Under coPartialCompare an empty key does
        // match everything.
        const QString head = a.isEmpty() ? b : b.left(a.size());
        return CompareWideStr(a, head, options) == 0 ? 0 : 1;
    }
    return CompareWideStr(a, b, options);
}

int TData::CompareAnsiStrPartial(const QByteArray &a, const QByteArray &b, int options) const
{
    // Partial matching works on UTF-16, so that cutting b to the key's length cannot split a
    // multi-byte UTF-8 sequence.
    if (options & (coPartialCompare | coPartialKey))
        return CompareWideStrPartial(QString::fromUtf8(a), QString::fromUtf8(b), options);
    return CompareAnsiStr(a, b, options);
}

// Reads the options as the text versions do, but on raw bytes, so case and locale play no part.
int TData::CompareBinary(const void *a, int lengthA, int options, int lengthB,
                         const void *b) const
{
    const auto *x = static_cast<const unsigned char *>(a);
    const auto *y = static_cast<const unsigned char *>(b);
    if (options & coPartialCompare) {
        // Tries each position where a still fits: lengths 2 and 3 give positions 0 and 1. A longer
        // a gets no pass and counts as not found.
        for (int at = 0; at + lengthA <= lengthB; ++at)
            if (std::memcmp(x, y + at, size_t(lengthA)) == 0)
                return 0;
        return 1;
    }
    // Tests whether b begins with a. Unlike in the text version, an a of length 0 matches any b.
    if (options & coPartialKey) {
        if (lengthB < lengthA)
            return 1;
        return std::memcmp(x, y, size_t(lengthA)) == 0 ? 0 : 1;
    }
    // The common length decides first and the shorter value sorts first on a tie: 01 02 comes
    // before 01 02 00.
    const int r = std::memcmp(x, y, size_t(std::min(lengthA, lengthB)));
    if (r != 0)
        return r < 0 ? -1 : 1;
    return CompareNumbers(lengthA, lengthB);
}

} // namespace tolvane
