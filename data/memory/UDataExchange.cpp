// Value exchange of the record store: field values between the record buffers and their
// external and Variant forms.
#include "data/memory/UData.h"

#include "data/memory/UCondition.h"
#include "data/memory/UDataValues.h"
#include "data/memory/UMemUtils.h"
#include "data/memory/URecordSlot.h"
#include "platform/UException.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace tolvane {

namespace {

// A range test on type codes: it holds as long as the text types stay in one run from dtString to
// dtExtWideString, because a code placed between those two also counts as text.
bool IsTextType(quint16 t) { return t >= dtString && t <= dtExtWideString; }

// The native form of a date, time or date-and-time field in the dataset's buffers.
int DateKind(quint16 t) { return t == dtDate ? dkDate : t == dtTime ? dkTime : dkDateTime; }

// Code units of a zero-terminated UTF-16 text, counting no further than limit.
qsizetype WideLength(const char16_t *text, qsizetype limit)
{
    qsizetype length = 0;
    // The limit is tested before the load, so the unit at text + limit is not read even when the
    // text has no terminator.
    while (length < limit && Load<char16_t>(text + length))
        ++length;
    return length;
}

} // namespace

// Rounds halves away from zero by adding 0.5 with the sign of the product and cutting the
// fraction. With scale 2, 1.256 gives 125.6, then 126.1, then 126, so 1.26; -1.256 gives -1.26 in
// the same way. A scale of zero or less means no rounding.
double RoundToScale(double value, int scale)
{
    if (scale <= 0 || value == 0 || std::fabs(value) >= 1125899906842624.0)
        return value;
    const double power = PowerOfTen(scale);
    const double product = value * power;
    // A product that is already whole needs no rounding. Returning the value itself, not product /
    // power, avoids a division that could change its last bits.
    if (product == std::trunc(product))
        return value;
    return std::trunc(product + (product > 0 ? 0.5 : -0.5)) / power;
}

// Copies text and puts a '\r' before each '\n' that lacks one, stopping at a zero unit or at
// sourceLength. targetLength counts the terminator, the returned length does not. "a\nb" into a
// target of 5 gives "a\r\nb" and returns 4; a target of 4 gives "a\r\n" and returns 3.
template<typename Char>
static qsizetype ExpandLineBreaks(const Char *source, qsizetype sourceLength, Char *target,
                                  qsizetype targetLength)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < sourceLength && source[i] != 0; ++i) {
        // A '\n' that already follows a '\r' is copied as it is, so text with "\r\n" breaks does
        // not grow. The i == 0 test keeps source[i - 1] from reading before the start.
        const bool lone = source[i] == '\n' && (i == 0 || source[i - 1] != '\r');
        // Room for both units is checked before either is written, so an inserted '\r' does not
        // end the output without its '\n'. One unit stays reserved for the terminator.
        if (out + (lone ? 2 : 1) > targetLength - 1)
            break;
        if (lone)
            target[out++] = '\r';
        target[out++] = source[i];
    }
    // With a targetLength of 0 the loop stops before its first write, and this test keeps the
    // terminator from being written too.
    if (targetLength > 0)
        target[out] = 0;
    return out;
}

// The reverse direction: drops a '\r' that stands directly before a '\n', so "a\r\nb" of length 4
// becomes "a\nb" of length 3. It neither stops at zero units nor writes a terminator, so the
// caller has to go by the returned length.
template<typename Char>
static qsizetype CollapseLineBreaks(const Char *source, qsizetype sourceLength, Char *target,
                                    qsizetype targetLength)
{
    qsizetype out = 0;
    for (qsizetype i = 0; i < sourceLength && out < targetLength; ++i) {
        // A '\r' that is the last unit of the source is kept, since the unit after it lies outside
        // the given length and can't be examined.
        if (source[i] == '\r' && i + 1 < sourceLength && source[i + 1] == '\n')
            continue;
        target[out++] = source[i];
    }
    return out;
}

// The templates are static, so code elsewhere reaches them through these four plain functions: A
// for char text, W for UTF-16 text.
qsizetype ExpandLineBreaksA(const char *s, qsizetype n, char *t, qsizetype m)
{
    return ExpandLineBreaks(s, n, t, m);
}
qsizetype ExpandLineBreaksW(const char16_t *s, qsizetype n, char16_t *t, qsizetype m)
{
    return ExpandLineBreaks(s, n, t, m);
}
qsizetype CollapseLineBreaksA(const char *s, qsizetype n, char *t, qsizetype m)
{
    return CollapseLineBreaks(s, n, t, m);
}
qsizetype CollapseLineBreaksW(const char16_t *s, qsizetype n, char16_t *t, qsizetype m)
{
    return CollapseLineBreaks(s, n, t, m);
}


// Dates ------------------------------------------------------------------------------------------

void TData::DateTimeToNative(const void *value, void *target, int kind) const
{
    // The value is a count of days whose fraction is the time of day. For negative values the
    // fraction still counts forward from midnight, hence fabs: -1.25 is day -1 at a quarter of the
    // day, not three quarters.
    const double dt = Load<double>(value);
    const double day = std::trunc(dt);
    const double time = std::fabs(dt - day);
    switch (kind) {
    case dkDateTime:
        // Day and time are scaled separately and then added, because a plain dt * MSecsPerDay
        // would move the time backwards for negative dates. The result is a double holding
        // milliseconds, while dkTime and dkDate below write a qint32.
        Store(target, (day + DateDelta) * double(MSecsPerDay) + std::round(time * MSecsPerDay));
        break;
    case dkCopy:
        std::memcpy(target, value, sizeof(double));
        break;
    case dkTime:
        Store(target, qint32(std::round(time * MSecsPerDay)));
        break;
    case dkDate:
        // The day is cut toward zero by trunc, not rounded, so the time part has no influence on
        // the date.
        Store(target, qint32(day) + DateDelta);
        break;
    default:
        break;
    }
}

void TData::NativeToDateTime(void *target, const void *native, int kind) const
{
    double result = 0;
    switch (kind) {
    case dkDateTime: {
        // Whole milliseconds come first, then floor picks the day, so the remainder lies from 0 up
        // to but not including one day even when ms is negative.
        const double ms = std::round(Load<double>(native));
        const double days = std::floor(ms / double(MSecsPerDay));
        const double time = (ms - days * double(MSecsPerDay)) / double(MSecsPerDay);
        const double day = days - DateDelta;
        // Rebuilds the sign rule that DateTimeToNative takes apart: the time moves away from zero
        // on negative days. Day -1 with time 0.25 becomes -1.25; adding it would give -0.75, which
        // reads as day 0.
        result = day >= 0 ? day + time : day - time;
        break;
    }
    case dkCopy:
        result = Load<double>(native);
        break;
    case dkTime:
        result = double(Load<qint32>(native)) / double(MSecsPerDay);
        break;
    case dkDate:
        result = double(Load<qint32>(native) - DateDelta);
        break;
    default:
        break;
    }
    // The target is written once, after the native value has been read, and an unknown kind stores
    // 0. DateTimeToNative differs here: it leaves its target untouched for an unknown kind.
    Store(target, result);
}

// External form ----------------------------------------------------------------------------------

void TData::GetField(const TFieldDesc *field, void *record, bool &isNull, bool native,
                     void *target)
{
    // The null state is reported before target is looked at, so a caller can pass a null target to
    // ask for the flag alone.
    isNull = GetNull(field, record);
    if (!target)
        return;
    const quint16 t = field->GetDataType();
    // Whether the record holds the value in an object (a BLOB) that answers even when null:
    // a question of how the value is stored, not of the type a mapped field shows.
    const quint16 stored = field->StoredDataType();
    const bool heldInObject = field->IsComplex && stored != dtExtString
                           && stored != dtExtWideString && stored != dtExtVarBytes
                           && stored != dtVariant;
    // For a null value that is not held in an object the target stays unwritten; the caller must
    // go by isNull and not by the buffer.
    if (isNull && !heldInObject)
        return;
    const void *value = FieldPtr(record, field);
    // The value of a child field comes from GetChildField, which replaces the pointer computed
    // above. If it delivers none, the target stays as it was.
    if (field->HasParent) {
        bool owned = false, childNull = true;
        GetChildField(field, record, owned, childNull, value);
        if (!value)
            return;
    }
    GetExternalValue(field, value, native, target);
    if (isNull || !IsTextType(t))
        return;
    // Fixed and variable length texts have separate trim settings. Trimming works on the caller's
    // copy in target, so the record keeps its trailing characters.
    const bool trim = field->Fixed ? FTrimFixedChar : FTrimVarChar;
    if (!trim)
        return;
    if (t == dtString || t == dtExtString)
        TrimRightBufferA(static_cast<char *>(target), field->Fixed ? field->Length : -1);
    else
        TrimRightBufferW(static_cast<char16_t *>(target), -1);
}

// Writes a value in the layout the caller expects. The target has no size argument, so it must be
// large enough for the type: Length + 1 code units for text, Length bytes for dtBytes, the count
// plus 2 bytes for the counted types, and Size bytes in the default case.
void TData::GetExternalValue(const TFieldDesc *field, const void *value, bool, void *target)
{
    const quint16 t = field->GetDataType();
    switch (t) {
    case dtString:
    case dtExtString: {
        // dtString keeps its characters in the record itself, while dtExtString keeps a pointer to
        // them. A null pointer is delivered as empty text.
        const char *text = t == dtString ? static_cast<const char *>(value)
                                         : static_cast<const char *>(LoadPtr(value));
        auto *out = static_cast<char *>(target);
        if (!text) {
            out[0] = 0;
            break;
        }
        // The scan covers at most Length + 1 bytes, enough to tell a text that is too long from
        // one that just fits. With Length 10 and a text of 25 bytes, FitUtf8 is given 11 as the
        // length and 10 as the limit.
        const qsizetype length =
            FitUtf8(text, qsizetype(strnlen(text, size_t(field->Length) + 1)), field->Length);
        if (NeedConvertEOL()) {
            ExpandLineBreaksA(text, length, out, field->Length + 1);
        } else {
            std::memcpy(out, text, size_t(length));
            out[length] = 0;
        }
        break;
    }
    case dtWideString:
    case dtExtWideString: {
        const auto *text = t == dtWideString ? static_cast<const char16_t *>(value)
                                             : static_cast<const char16_t *>(LoadPtr(value));
        auto *out = static_cast<char16_t *>(target);
        if (!text) {
            out[0] = 0;
            break;
        }
        // Same scheme as for the narrow types, but counted in 16-bit units; the copy below
        // therefore doubles the length to get bytes.
        const qsizetype length =
            FitUtf16(text, WideLength(text, field->Length + 1), field->Length);
        if (NeedConvertEOL()) {
            ExpandLineBreaksW(text, length, out, field->Length + 1);
        } else {
            std::memcpy(out, text, size_t(length) * 2);
            out[length] = 0;
        }
        break;
    }
    case dtDate:
    case dtTime:
    case dtDateTime:
        // The record keeps dates, times and date-times alike as a double in days; only this
        // conversion gives each its own external form.
        DateTimeToNative(value, target, DateKind(t));
        break;
    case dtBytes:
        std::memcpy(target, value, field->Length);
        break;
    case dtVarBytes:
        // The value starts with a 16-bit byte count, which is copied along with the data: a count
        // of 5 copies 7 bytes.
        std::memcpy(target, value, size_t(Load<quint16>(value)) + 2);
        break;
    case dtExtVarBytes: {
        const auto *buffer = static_cast<const char *>(LoadPtr(value));
        // A null pointer is delivered as a count of 0, so the caller finds a valid counted value
        // in either case.
        if (buffer)
            std::memcpy(target, buffer, size_t(Load<quint16>(buffer)) + 2);
        else
            Store(target, quint16(0));
        break;
    }
    // The target is assigned to, not constructed, so it must already be a live Variant.
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        *static_cast<Variant *>(target) = object ? object->Value : Variant();
        break;
    }
    default:
        std::memcpy(target, value, size_t(field->Size));
        break;
    }
}

// Gives access to the value without converting it: for a plain field the result points into the
// record, so it is valid only as long as the record buffer. For a child field GetChildField
// supplies both the pointer and the null state, and the pointer can be null.
const void *TData::GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                               quint16 &dataType)
{
    dataType = field->GetDataType();
    if (field->HasParent) {
        bool owned = false;
        const void *value = nullptr;
        GetChildField(field, record, owned, isNull, value);
        return value;
    }
    isNull = GetNull(field, record);
    return FieldPtr(record, field);
}

void TData::PutField(TFieldDesc *field, void *record, bool exact, bool native,
                     const void *source)
{
    // The check runs before the record is changed. Constraints that report themselves as Complex
    // are not evaluated here.
    if (field->CustomConstraint && !field->CustomConstraint->Complex())
        CheckFieldConstraint(field, record, field->CustomConstraint, source);
    // A null source pointer is how a caller stores NULL. The field is marked changed as well,
    // since setting NULL is an edit.
    if (!source) {
        SetNull(field, record, true);
        SetChanged(field, record, true);
        return;
    }
    // PutChildField takes over the whole write, so the null flag and changed mark below are not
    // touched for child fields.
    if (field->HasParent) {
        PutChildField(field, record, source);
        return;
    }
    char *value = FieldPtr(record, field);
    PutExternalValue(field, value, exact, native, source);
    bool isNull = false;
    // Emptiness is judged after the value has been written, so a text that was cut down to nothing
    // counts as empty too. Types without a case here stay not null.
    if (EmptyStrToNull) {
        // The value as it is stored: a field a rule maps may show text and store a number.
        switch (field->StoredDataType()) {
        case dtString: isNull = value[0] == 0; break;
        case dtWideString: isNull = Load<char16_t>(value) == 0; break;
        case dtExtString: {
            const auto *heap = static_cast<const char *>(LoadPtr(value));
            isNull = !heap || heap[0] == 0;
            break;
        }
        case dtExtWideString: {
            // A whole 16-bit unit: the first byte alone is zero for U+0100 and its like.
            const void *heap = LoadPtr(value);
            isNull = !heap || Load<char16_t>(heap) == 0;
            break;
        }
        default: break;
        }
    }
    // Written in both cases, because a field that was null before must lose its flag when it
    // receives a value.
    WriteNullFlag(record, field, isNull);
    SetChanged(field, record, true);
}

// Converts from the external layout into the record slot. For the pointer types the slot is read
// before it is written, so it must already hold a meaningful pointer and not leftover bytes.
void TData::PutExternalValue(const TFieldDesc *field, void *value, bool exact, bool,
                             const void *source)
{
    const quint16 t = field->GetDataType();
    auto *slot = static_cast<char *>(value);
    switch (t) {
    case dtString: {
        const auto *text = static_cast<const char *>(source);
        // One byte of the slot is kept for the terminator: Size 11 leaves 10 bytes of text. Longer
        // text is shortened by FitUtf8 without an error.
        const qsizetype maximum = std::max(field->Size - 1, 0);
        const qsizetype length =
            FitUtf8(text, qsizetype(strnlen(text, size_t(maximum) + 1)), maximum);
        std::memcpy(slot, text, size_t(length));
        slot[length] = 0;
        break;
    }
    case dtExtString:
        // The slot owns its heap buffer, so the old one is given back before its pointer is
        // overwritten. This happens before source is read, so source must not point into that same
        // buffer.
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocStr(static_cast<const char *>(source)));
        break;
    case dtWideString: {
        const auto *text = static_cast<const char16_t *>(source);
        // Length counts UTF-16 units here, so the slot needs (Length + 1) * 2 bytes including the
        // terminator.
        const qsizetype length =
            FitUtf16(text, WideLength(text, field->Length + 1), field->Length);
        std::memcpy(slot, text, size_t(length) * 2);
        Store(slot + length * 2, char16_t(0));
        break;
    }
    case dtExtWideString:
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocWideStr(static_cast<const char16_t *>(source)));
        break;
    case dtFloat: {
        const double d = Load<double>(source);
        // Unless the caller asks for the exact value, it is rounded to the field's Scale: with
        // Scale 2, 1.256 is stored as 1.26.
        Store(slot, exact ? d : RoundToScale(d, field->Scale));
        break;
    }
    case dtDate:
    case dtTime:
    case dtDateTime:
        NativeToDateTime(slot, source, DateKind(t));
        break;
    case dtBytes:
        std::memcpy(slot, source, field->Length);
        break;
    case dtVarBytes: {
        // The capped count is what gets stored, so count and data agree: 12 incoming bytes for a
        // Length of 10 are stored as a count of 10 and the first 10 bytes.
        const quint16 count = std::min<quint16>(Load<quint16>(source), field->Length);
        Store(slot, count);
        std::memcpy(slot + 2, static_cast<const char *>(source) + 2, count);
        break;
    }
    case dtExtVarBytes: {
        FStringHeap->DisposeBuf(LoadPtr(slot));
        char *buffer = nullptr;
        if (source) {
            const quint16 count = Load<quint16>(source);
            buffer = FStringHeap->NewBuf(count + 2);
            std::memcpy(buffer, source, size_t(count) + 2);
        }
        StorePtr(slot, buffer);
        break;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(slot));
        // The object is created at the first write and reused afterwards, so later writes only
        // replace its Value.
        if (!object) {
            object = new TVariantObject;
            StorePtr(slot, static_cast<TSharedObject *>(object));
        }
        object->Value = *static_cast<const Variant *>(source);
        break;
    }
    default:
        std::memcpy(slot, source, size_t(field->Size));
        break;
    }
}

// Variant form -----------------------------------------------------------------------------------

namespace {

bool IsIntegerVariant(TVarType t)
{
    // The by-reference flag is masked out, so a referenced integer is treated like a direct one.
    // varBoolean is not in the list; callers that accept booleans test for it themselves.
    switch (t & ~varByRef) {
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord:
    case varLongWord: case varInt64: case varUInt64:
        return true;
    default:
        return false;
    }
}

bool IsFloatVariant(TVarType t)
{
    // Dates, currency and decimal types count as float here; strings do not, and callers ask IsStr
    // for those.
    const TVarType base = t & ~varByRef;
    return base == varSingle || base == varDouble || base == varCurrency || base == varDate
        || base == varDecimal || base == varFMTBcd;
}

// Texts are parsed as 64-bit integers and checked against the range of the field.
qint64 ParseRanged(const Variant &v, qint64 low, qint64 high, TVarType target)
{
    const qint64 value = ParseInt64(v.AsString());
    // Both bounds are allowed values. For a range of 0 to 255 the text "255" passes and "256"
    // throws, with the variant's type and the target type in the error.
    if (value < low || value > high)
        throw EVariantOverflowError(v.VarType(), target);
    return value;
}

// Unsigned 64-bit texts: plain digits cover the whole range up to 2^64-1; any other form is
// read as a signed integer, which must not be negative.
quint64 ParseUnsigned64(const Variant &v)
{
    // Blanks are trimmed first because from_chars does not skip them. It also takes no sign for an
    // unsigned type, so "+5" and "-1" go on to ParseRanged, where -1 fails the lower bound of 0.
    const QByteArray digits = v.AsString().trimmed().toLatin1();
    quint64 value = 0;
    const auto [last, error] =
        std::from_chars(digits.constData(), digits.constData() + digits.size(), value);
    // The whole text must have been consumed: "12x" parses as 12 but stops early, so it is not
    // accepted here. Digits beyond 2^64-1 set error and also take the path below.
    if (!digits.isEmpty() && error == std::errc() && last == digits.constData() + digits.size())
        return value;
    return quint64(ParseRanged(v, 0, INT64_MAX, varUInt64));
}

qint64 IntegerRanged(const Variant &v, qint64 low, qint64 high, TVarType target)
{
    const qint64 value = v.AsInt64();
    // The range is tested after the conversion to 64 bits, so it applies to whatever integer
    // AsInt64 makes of the variant.
    if (value < low || value > high)
        throw EVariantOverflowError(v.VarType(), target);
    return value;
}

} // namespace

// Works from a raw value and its type code, without a field or record, so it can't see the null
// flag; callers must rule out null beforehand. oldValue matters only for the BLOB types, and
// length only for inline text and dtBytes.
Variant TData::GetDataAsVariant(const void *value, quint16 dataType, bool oldValue, bool fixed,
                                bool, int length, quint16)
{
    const bool trim = fixed ? FTrimFixedChar : FTrimVarChar;
    switch (dataType) {
    case dtString:
    case dtExtString: {
        const char *text = dataType == dtString ? static_cast<const char *>(value)
                                                : static_cast<const char *>(LoadPtr(value));
        if (!text)
            return Variant(QByteArray(""));
        // Inline text with a known length is bounded by it, so it needs no terminator when it
        // fills that length. Heap text, or a length of 0, is read up to its terminating zero.
        QByteArray result(text, qsizetype(dataType == dtString && length > 0
                                              ? strnlen(text, size_t(length))
                                              : std::strlen(text)));
        if (trim) {
            QByteArray trimmed;
            TrimRightToStringA(result.constData(), result.size(), trimmed);
            result = trimmed;
        }
        return Variant(result);
    }
    case dtWideString:
    case dtExtWideString: {
        const void *text = dataType == dtWideString ? value : LoadPtr(value);
        if (!text)
            return Variant(QString());
        std::u16string copy;
        for (qsizetype i = 0;; ++i) {
            const char16_t c = Load<char16_t>(static_cast<const char16_t *>(text) + i);
            if (!c || (dataType == dtWideString && length > 0 && i >= length))
                break;
            copy += c;
        }
        QString result = QString::fromStdU16String(copy);
        if (trim) {
            QString trimmed;
            TrimRightToStringW(copy.data(), qsizetype(copy.size()), trimmed);
            result = trimmed;
        }
        return Variant(result);
    }
    case dtInt8: return Variant(Load<qint8>(value));
    case dtInt16: return Variant(Load<qint16>(value));
    case dtInt32: return Variant(Load<qint32>(value));
    case dtInt64: return Variant(Load<qint64>(value));
    case dtUInt8: return Variant(Load<quint8>(value));
    case dtUInt16: return Variant(Load<quint16>(value));
    case dtUInt32: return Variant(Load<quint32>(value));
    case dtUInt64: return Variant(Load<quint64>(value));
    case dtSingle: return Variant(Load<float>(value));
    case dtFloat:
    case dtCurrency: return Variant(Load<double>(value));
    case dtExtended: {
        // Copying the smaller of the two sizes keeps the access inside both the slot and x.
        // Starting from 0 gives any bytes of x that are not copied a defined value.
        long double x = 0;
        std::memcpy(&x, value, std::min<size_t>(ExtendedSize, sizeof x));
        return Variant(double(x));
    }
    case dtBCD: return Variant(Currency::FromScaled(Load<qint64>(value)));
    case dtFMTBCD: return Variant(Load<TBcd>(value));
    case dtDate: {
        qint32 day;
        // The way through the native form removes the time: 45000.75 becomes day 45000, and
        // DateDelta is added and taken off again.
        DateTimeToNative(value, &day, dkDate);
        return Variant::FromDateTime(double(day - DateDelta));
    }
    case dtTime: {
        // Here the day is dropped and the time is rounded to whole milliseconds.
        qint32 ms;
        DateTimeToNative(value, &ms, dkTime);
        return Variant::FromDateTime(double(ms) / double(MSecsPerDay));
    }
    case dtDateTime: {
        double ms, dt;
        // Going to native form and back rounds the value to whole milliseconds while keeping both
        // day and time.
        DateTimeToNative(value, &ms, dkDateTime);
        NativeToDateTime(&dt, &ms, dkDateTime);
        return Variant::FromDateTime(dt);
    }
    case dtSQLTimeStamp: return Variant(Load<TSQLTimeStamp>(value));
    case dtSQLTimeStampOffset: return Variant(Load<TSQLTimeStampOffset>(value));
    case dtBoolean: return Variant(Load<quint16>(value) != 0);
    case dtBytes: return Variant::FromBytes(QByteArray(static_cast<const char *>(value), length));
    case dtVarBytes:
        return Variant::FromBytes(CountedBytes(static_cast<const char *>(value)));
    case dtExtVarBytes:
        return Variant::FromBytes(CountedBytes(static_cast<const char *>(LoadPtr(value))));
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(value));
        if (!blob)
            return Variant::Null();
        // The old value is read by switching the BLOB to its rollback content for the moment. A
        // BLOB already in that mode is left alone, so the reset below undoes only what was
        // switched on here; without the reset, later reads would still get the old content.
        const bool redirect = oldValue && blob->CanRollback() && !blob->GetReadsRollback();
        if (redirect)
            blob->SetReadsRollback(true);
        Variant result;
        if (dataType == dtBlob)
            result = blob->IsNull() ? Variant::Null() : Variant::FromBytes(blob->GetAsBytes());
        else if (dataType == dtMemo)
            result = Variant(blob->GetAsAnsiString());
        else
            result = Variant(blob->GetAsWideString());
        if (redirect)
            blob->SetReadsRollback(false);
        return result;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(value));
        return object ? object->Value : Variant();
    }
    case dtGuid: {
        const auto *text = static_cast<const char *>(value);
        // 38 is the length of a GUID text with braces and hyphens, so the read stops there even
        // without a terminator.
        const qsizetype n = qsizetype(strnlen(text, 38));
        if (n == 0)
            return Variant(QByteArray("{00000000-0000-0000-0000-000000000000}"));
        return Variant(QByteArray(text, n));
    }
    default:
        throw Exception(QStringLiteral("Cannot convert type %1").arg(dataType));
    }
}

Variant TData::GetFieldAsVariant(const TFieldDesc *field, void *record, bool oldValue)
{
    return GetMappedFieldAsVariant(field, record, false, oldValue);
}

Variant TData::GetMappedFieldAsVariant(const TFieldDesc *field, void *record, bool mapped,
                                       bool oldValue)
{
    bool isNull = false;
    quint16 dataType = 0;
    const void *value = GetFieldBuf(record, field, isNull, dataType);
    if (isNull || !value)
        return Variant::Null();
    // In mapped form a heap type is presented as its inline counterpart: the pointer is followed
    // here and the type code changed to match. Both must change together, or GetDataAsVariant
    // would take the characters themselves for a pointer.
    if (mapped && (dataType == dtExtString || dataType == dtExtWideString
                   || dataType == dtExtVarBytes)) {
        // The heap value itself is laid out as the inline type.
        value = LoadPtr(value);
        dataType = dataType == dtExtString ? dtString
                 : dataType == dtExtWideString ? dtWideString : dtVarBytes;
        // The field is known not to be null at this point, so a missing buffer means an empty
        // value and gives an empty Variant of the matching type, not Null.
        if (!value)
            return dataType == dtVarBytes ? Variant::FromBytes(QByteArray())
                 : dataType == dtString  ? Variant(QByteArray(""))
                                         : Variant(QString());
        // Length 0 makes GetDataAsVariant read the text up to its terminator, since a heap value
        // is not bound to an inline length.
        return GetDataAsVariant(value, dataType, oldValue, field->Fixed, field->HasParent, 0,
                                field->SubDataType());
    }
    return GetDataAsVariant(value, dataType, oldValue, field->Fixed, field->HasParent,
                            field->ShownLength(), field->SubDataType());
}

// Converts a Variant into the stored form of dataType. It does not touch null flags, and a null or
// empty Variant must be handled by the caller, as PutFieldAsVariant does. size is the slot in
// bytes including any terminator; length is the declared length.
void TData::PutDataAsVariant(void *value, quint16 dataType, bool exact, const Variant &v, bool,
                             int scale, int length, int size)
{
    auto *slot = static_cast<char *>(value);
    const TVarType vt = v.VarType();
    switch (dataType) {
    case dtString:
    case dtGuid: {
        const QByteArray text = v.AsAnsiString();
        const qsizetype n = FitUtf8(text.constData(), text.size(), std::max(size - 1, 0));
        std::memcpy(slot, text.constData(), size_t(n));
        slot[n] = 0;
        break;
    }
    case dtExtString:
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocStr(v.AsAnsiString().constData()));
        break;
    case dtWideString: {
        const QString text = v.AsString();
        // size is in bytes, so it is halved and one unit is kept for the terminator: a size of 22
        // leaves 10 units of text.
        const qsizetype n = FitUtf16(reinterpret_cast<const char16_t *>(text.utf16()),
                                     text.size(), std::max(size / 2 - 1, 0));
        std::memcpy(slot, text.utf16(), size_t(n) * 2);
        Store(slot + n * 2, char16_t(0));
        break;
    }
    case dtExtWideString: {
        // The conversion comes before the old buffer is given back, so a Variant that can't be
        // converted leaves the stored text in place.
        const QString text = v.AsString();
        FStringHeap->DisposeBuf(LoadPtr(slot));
        StorePtr(slot, FStringHeap->AllocWideStr(reinterpret_cast<const char16_t *>(text.utf16()),
                                                 false, text.size()));
        break;
    }
    case dtInt8:
    case dtUInt8: {
        const bool isSigned = dataType == dtInt8;
        const qint64 n = v.IsStr() ? ParseRanged(v, isSigned ? -128 : 0, isSigned ? 127 : 255,
                                                 isSigned ? varShortInt : varByte)
                                   : IntegerRanged(v, isSigned ? -128 : 0, isSigned ? 127 : 255,
                                                   isSigned ? varShortInt : varByte);
        // The slot may be one or two bytes wide, and size decides. Unsigned values keep their bits
        // through the signed cast: 200 written as a qint8 reads back as 200 through quint8.
        if (size == 1)
            Store(slot, qint8(n));
        else
            Store(slot, qint16(n));
        break;
    }
    case dtInt16:
    case dtUInt16:
    case dtInt32: {
        qint64 low = INT32_MIN, high = INT32_MAX;
        TVarType target = varInteger;
        if (dataType == dtInt16) { low = INT16_MIN; high = INT16_MAX; target = varSmallint; }
        if (dataType == dtUInt16) { low = 0; high = UINT16_MAX; target = varWord; }
        qint64 n;
        // Integers and booleans are converted directly and strings are parsed; float variants are
        // refused here and not rounded. The signed 16-bit store below also serves dtUInt16: 40000
        // keeps its bits and reads back as 40000.
        if (IsIntegerVariant(vt) || (vt & ~varByRef) == varBoolean)
            n = IntegerRanged(v, low, high, target);
        else if (v.IsStr())
            n = ParseRanged(v, low, high, target);
        else
            throw CannotConvert();
        if (dataType == dtInt32)
            Store(slot, qint32(n));
        else
            Store(slot, qint16(n));
        break;
    }
    case dtInt64:
        if (IsIntegerVariant(vt))
            Store(slot, v.AsInt64());
        else if (v.IsStr())
            Store(slot, ParseInt64(v.AsString()));
        else
            throw CannotConvert();
        break;
    case dtUInt32:
        // Unlike the other integer types of 16 bits and more, this one also takes float variants,
        // which AsInt64 converts before the range is tested.
        if (IsIntegerVariant(vt) || IsFloatVariant(vt))
            Store(slot, quint32(IntegerRanged(v, 0, UINT32_MAX, varLongWord)));
        else if (v.IsStr())
            Store(slot, quint32(ParseRanged(v, 0, UINT32_MAX, varLongWord)));
        else
            throw CannotConvert();
        break;
    case dtUInt64:
        if (IsIntegerVariant(vt))
            Store(slot, v.AsUInt64());
        else if (v.IsStr())
            Store(slot, ParseUnsigned64(v));
        else
            throw CannotConvert();
        break;
    case dtSingle:
    case dtFloat:
    case dtCurrency:
    case dtExtended: {
        double d;
        // An integer has no fraction to round, so scale and exact apply only to float and string
        // input. Rounding is done in double, before the value is narrowed or widened for storage.
        if (IsIntegerVariant(vt))
            d = double(v.AsInt64());
        else if (IsFloatVariant(vt) || v.IsStr())
            d = exact ? v.AsDouble() : RoundToScale(v.AsDouble(), scale);
        else
            throw CannotConvert();
        if (dataType == dtSingle) {
            Store(slot, float(d));
        } else if (dataType == dtExtended) {
            const long double x = d;
            std::memcpy(slot, &x, std::min<size_t>(ExtendedSize, sizeof x));
        } else {
            Store(slot, d);
        }
        break;
    }
    case dtBCD:
        // Stores the scaled 64-bit integer behind Currency, the form GetDataAsVariant hands to
        // FromScaled.
        Store(slot, v.AsCurrency().Value);
        break;
    case dtFMTBCD:
        Store(slot, v.IsStr() ? StrToBcd(v.AsString()) : v.AsBcd());
        break;
    case dtDate:
    case dtTime:
    case dtDateTime: {
        const double dt = v.AsDateTime();
        // The double is copied unchanged, so a dtDate slot can hold a time part. It is removed on
        // reading: 45000.75 stays in the record but comes back as day 45000.
        NativeToDateTime(slot, &dt, dkCopy);
        break;
    }
    case dtSQLTimeStamp:
        Store(slot, v.AsSQLTimeStamp());
        break;
    case dtSQLTimeStampOffset:
        Store(slot, v.AsSQLTimeStampOffset());
        break;
    case dtBoolean:
        if (IsIntegerVariant(vt)) {
            // The value is kept in the 16-bit word; one whose low word is 0 would read back
            // as false, so it is kept as 1.
            const qint64 n = v.AsInt64();
            // For example, 65536 has a low word of 0 and is kept as 1, while 2 stays 2 and 0 stays
            // 0.
            Store(slot, quint16(n != 0 && quint16(n) == 0 ? 1 : quint16(n)));
        }
        else if ((vt & ~varByRef) == varBoolean || v.IsStr())
            Store(slot, quint16(v.AsBoolean() ? 1 : 0));
        else
            throw CannotConvert();
        break;
    case dtBytes:
        // A fixed-length value stores no count, so the size has to match exactly. dtVarBytes below
        // accepts shorter data because it records the count.
        if (!v.IsByteArray() || v.Bytes().size() != length)
            throw CannotConvert();
        std::memcpy(slot, v.Bytes().constData(), size_t(length));
        break;
    case dtVarBytes:
        if (!v.IsByteArray() || v.Bytes().size() > length)
            throw CannotConvert();
        Store(slot, quint16(v.Bytes().size()));
        std::memcpy(slot + 2, v.Bytes().constData(), size_t(v.Bytes().size()));
        break;
    case dtExtVarBytes: {
        // The count in front of the data is 16 bits wide, which limits the value to 65535 bytes.
        // The test comes before the old buffer is disposed, so refused input leaves the field as
        // it was.
        if (!v.IsByteArray() || v.Bytes().size() > UINT16_MAX)
            throw CannotConvert();
        FStringHeap->DisposeBuf(LoadPtr(slot));
        const QByteArray &bytes = v.Bytes();
        char *buffer = FStringHeap->NewBuf(bytes.size() + 2);
        Store(buffer, quint16(bytes.size()));
        std::memcpy(buffer + 2, bytes.constData(), size_t(bytes.size()));
        StorePtr(slot, buffer);
        break;
    }
    case dtBlob:
    case dtMemo:
    case dtWideMemo: {
        auto *blob = static_cast<TBlob *>(LoadPtr(slot));
        // The BLOB object must already exist in the slot; it is not created here, unlike the
        // object of dtVariant below.
        if (!blob)
            throw CannotConvert();
        if (dataType == dtWideMemo)
            blob->SetAsWideString(v.AsString());
        else if (v.IsByteArray())
            blob->SetAsBytes(v.Bytes());
        else
            blob->SetAsAnsiString(v.AsAnsiString());
        break;
    }
    case dtVariant: {
        auto *object = static_cast<TVariantObject *>(LoadPtr(slot));
        if (!object) {
            object = new TVariantObject;
            StorePtr(slot, static_cast<TSharedObject *>(object));
        }
        object->Value = v;
        break;
    }
    default:
        throw CannotConvert();
    }
}

void TData::PutFieldAsVariant(TFieldDesc *field, void *record, const Variant &value, bool exact)
{
    // Null and empty Variants both store NULL and mark the field changed. An empty string is
    // neither by type, so it goes on to the conversion below.
    if (value.IsNull() || value.IsEmpty()) {
        SetNull(field, record, true);
        SetChanged(field, record, true);
        return;
    }
    PutDataAsVariant(FieldPtr(record, field), field->GetDataType(), exact, value,
                     field->HasParent, field->Scale, field->Length, field->Size);
    // The flags follow the conversion, so when PutDataAsVariant throws, the field keeps its
    // earlier null state and is not marked changed by this call.
    WriteNullFlag(record, field, false);
    SetChanged(field, record, true);
}

} // namespace tolvane
