/*
 * Turns a stored number, decimal or boolean into text and stores it under a text code.
 * NumberToText first formats the value through NumberText with the converter's format settings,
 * then hands the text to StoreTextValue. What remains is to say how bad a cut is: losing fraction
 * digits of a float or decimal is reported more mildly than losing whole digits.
 */
#include "data/memory/converters/UNumberTextConverters.h"

#include "data/memory/UDlDataTypeMap.h"
#include "data/memory/UFieldDesc.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterTable.h"
#include "data/memory/converters/UConverterWriters.h"
#include "platform/UBcd.h"
#include "platform/UFormatSettings.h"

#include <cstring>

namespace tolvane {

namespace {


// Takes the codes from dtSingle to dtFMTBCD as one unbroken span, with currency and both decimal
// codes inside it.
bool IsFloatOrDecimal(std::uint16_t code) { return code >= dtSingle && code <= dtFMTBCD; }

// The stored integer holds the value times 10000; the fraction loses its trailing zeros.
QString ScaledBcdText(qint64 scaled, const TFormatSettings &settings)
{
    // Division truncates toward zero and the remainder keeps the sign: -12050 gives -1 and -2050,
    // and in the end -1.205 with a point as separator.
    const qint64 whole = scaled / 10000;
    qint64 fraction = scaled % 10000;
    QString text = QString::number(whole);
    // A whole part of 0 has lost the sign, so -5000 would read 0.5 instead of -0.5 without this.
    if (scaled < 0 && whole == 0)
        text.prepend(u'-');
    if (fraction == 0)
        return text;
    // Padding to four digits keeps the leading zeros: a fraction of 50 becomes 0050 and then 005,
    // so 10050 reads 1.005.
    QString digits = QStringLiteral("%1").arg(fraction < 0 ? -fraction : fraction, 4, 10,
                                              QLatin1Char('0'));
    // Ends before the digits run out, because a zero fraction has already returned.
    while (digits.endsWith(u'0'))
        digits.chop(1);
    return text + settings.DecimalSeparator + digits;
}

QString NumberText(std::uint16_t code, const void *buf, const TFormatSettings &settings)
{
    switch (code) {
    case dtInt8: return QString::number(Load<qint8>(buf));
    case dtInt16: return QString::number(Load<qint16>(buf));
    case dtInt32: return QString::number(Load<qint32>(buf));
    case dtInt64: return QString::number(Load<qint64>(buf));
    case dtUInt8: return QString::number(Load<quint8>(buf));
    case dtUInt16: return QString::number(Load<quint16>(buf));
    case dtUInt32: return QString::number(Load<quint32>(buf));
    case dtUInt64: return QString::number(Load<quint64>(buf));
    case dtSingle: return FloatToStr(Load<float>(buf), settings);
    case dtExtended: {
        long double value = 0;
        std::memcpy(&value, buf, std::min(sizeof value, size_t(ExtendedSize)));
        // The text is made from a double, so digits beyond double precision do not appear in it.
        return FloatToStr(double(value), settings);
    }
    case dtBCD: return ScaledBcdText(Load<qint64>(buf), settings);
    case dtFMTBCD: return BcdToStr(Load<TBcd>(buf), settings);
    case dtBoolean: return BoolToStr(Load<qint16>(buf) != 0);
    default: return FloatToStr(Load<double>(buf), settings);
    }
}

// A float or decimal text too long for the room loses either fraction digits only, or more.
ConverterStatus LengthStatus(const QString &text, QChar separator, int capacity)
{
    if (text.size() <= capacity)
        return csSuccess;
    // For 123.456 the separator is at 3: a capacity of 3 to 6 keeps the whole part and gives
    // csFractionTruncated, while 2 gives csValueTooLong.
    const qsizetype point = text.indexOf(separator);
    return point < 0 || capacity < point ? csValueTooLong : csFractionTruncated;
}

ConverterStatus NumberToText(TConvertInfo &info, std::uint16_t source, std::uint16_t dest)
{
    const TFormatSettings &settings = ConverterFormatSettings();
    const QString text = NumberText(source, info.SrcBuf, settings);
    if (IsFloatOrDecimal(source)) {
        // Measured against the DstSize the caller set, before info is passed to the store. This
        // status takes precedence over the store's own.
        const ConverterStatus status = LengthStatus(text, settings.DecimalSeparator,
                                                    info.DstSize);
        const ConverterStatus stored = StoreTextValue(info, dest, text);
        return status != csSuccess ? status : stored;
    }
    const ConverterStatus stored = StoreTextValue(info, dest, text);
    // An integer or boolean has no fraction to give up, so any cut text counts as a value too
    // long.
    return stored == csStringTruncated ? csValueTooLong : stored;
}

} // namespace

TDataConverter NumberTextConverter(std::uint16_t source, std::uint16_t dest)
{
    return TConverterTable<NumberToText, NumericCodes, TextCodes>::Find(source, dest);
}

} // namespace tolvane
