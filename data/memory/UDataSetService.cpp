/*
 * Derives field limits, write-back flags and rowset XML text for a memory dataset by pairing its
 * fields with the descriptors of its record set. A column's attributes go straight to the caller's
 * XML writer, while a value is returned as text. The type attributes and the value text both
 * switch on the descriptor's GetDataType, so a new data type has to be considered in both places.
 * Numeric ranges come from the descriptor's length and scale, and a field class that does not fit
 * the definition raises EAssertionFailed. The updater is owned here and receives a pointer back to
 * its service.
 */
#include "data/memory/UDataSetService.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlXml.h"
#include "data/memory/URowsetXml.h"
#include "platform/UBcd.h"

#include <QLocale>
#include <algorithm>
#include <cmath>

namespace tolvane {

namespace {

// The largest signed 32-bit value, written as the length of memos and blobs in place of the
// descriptor's own length.
constexpr auto MaxXmlLength = "2147483647";

// Exact in integers up to exponent 18; 10^19 no longer fits in int64_t, so the caller has to limit
// the exponent. An exponent of 0 or below gives 1.
int64_t PowerOfTen(int exponent)
{
    int64_t value = 1;
    while (exponent-- > 0)
        value *= 10;
    return value;
}

// "yyyy-mm-dd", "hh:nn:ss" and both joined by "T"; a time with milliseconds keeps them.
QString XmlDateTimeText(TDateTime value, bool withDate, bool withTime)
{
    int year, month, day, hour, minute, second, millisecond;
    DecodeDateTime(value, year, month, day, hour, minute, second, millisecond);
    QString text;
    if (withDate)
        text = QStringLiteral("%1-%2-%3")
                   .arg(year, 4, 10, QLatin1Char('0'))
                   .arg(month, 2, 10, QLatin1Char('0'))
                   .arg(day, 2, 10, QLatin1Char('0'));
    if (withDate && withTime)
        text += u'T';
    if (withTime) {
        text += QStringLiteral("%1:%2:%3")
                    .arg(hour, 2, 10, QLatin1Char('0'))
                    .arg(minute, 2, 10, QLatin1Char('0'))
                    .arg(second, 2, 10, QLatin1Char('0'));
        // Three padded digits keep the fraction right: 7 ms is written as ".007", and a whole
        // second gets no fraction at all.
        if (millisecond != 0)
            text += QStringLiteral(".%1").arg(millisecond, 3, 10, QLatin1Char('0'));
    }
    return text;
}

QString ShortestFloatText(double value)
{
    // The fewest digits that still read back as the same double, so 0.1 stays "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace

TDataSetService::TDataSetService(TMemDataSet *dataSet) : FDataSet(dataSet) {}

TDataSetService::~TDataSetService()
{
    // The updater holds a pointer to this service, so it is freed here while the service's members
    // still exist.
    FreeUpdater();
}

void TDataSetService::FreeUpdater()
{
    FUpdater.reset();
}

void TDataSetService::CreateDefaultUpdater()
{
    // Goes through the virtual ReplaceUpdater, so a derived service that overrides it also sees
    // the default updater.
    ReplaceUpdater(std::make_unique<TDataSetUpdater>(this));
}

void TDataSetService::ReplaceUpdater(std::unique_ptr<TDataSetUpdater> updater)
{
    // The move stores the new pointer before the old updater is deleted. Passing null leaves the
    // service without an updater.
    FUpdater = std::move(updater);
}

TFieldClass TDataSetService::GetFieldClass(int fieldType, quint16) const
{
    // The timestamp-offset code is translated to its TFieldType value first; other codes are cast
    // as they are. The second parameter has no effect here, but an override may use it.
    return TDataSet::DefaultFieldClass(TFieldType(fieldType == ftTimeStampOffsetField
                                                      ? int(ftTimeStampOffset)
                                                      : fieldType));
}

// A length of 0 says nothing of the range, and 19 digits or more exceed a 64-bit integer: the
// field then keeps the range of its type.
void TDataSetService::SetNumberRange(const TFieldDef &def)
{
    if (def.DataType != ftSmallint && def.DataType != ftInteger && def.DataType != ftFloat
        && def.DataType != ftLargeint)
        return;
    TField *field = FDataSet->FindField(def.Name);
    if (!field)
        return;
    // The field may be a persistent one of another class, so it is checked against the definition
    // before the casts below.
    FDataSet->CheckFieldCompatibility(field, def);
    const TFieldDesc *desc = FDataSet->RecordSet()->FindField(def.Name);
    if (!desc)
        return;
    const int length = desc->Length, scale = desc->Scale;
    if (def.DataType == ftFloat) {
        // A double holds 15 decimal digits reliably; beyond that a computed limit would not be
        // exact, so the field is left alone.
        if (length <= 0 || length > 15)
            return;
        auto *floatField = dynamic_cast<TFloatField *>(field);
        if (!floatField)
            throw EAssertionFailed(QStringLiteral("MemDS"));
        floatField->Precision = length;
        // The largest number with that many digits: length 5 and scale 2 give 10^3 - 10^-2 =
        // 999.99, and the minimum mirrors it.
        floatField->MaxValue = std::pow(10.0, length - scale) - std::pow(10.0, -scale);
        floatField->MinValue = -floatField->MaxValue;
        return;
    }
    const bool large = def.DataType == ftLargeint;
    auto *integerField = dynamic_cast<TIntegerField *>(field);
    // A 64-bit definition must pass both casts, because a plain integer field could not hold its
    // range.
    if (!integerField || (large && !dynamic_cast<TLargeintField *>(field)))
        throw EAssertionFailed(QStringLiteral("MemDS"));
    if (length <= 0 || length > 18)
        return;
    // A length of 4 gives 9999, hence the range -9999 to 9999.
    const int64_t maxValue = PowerOfTen(length) - 1;
    integerField->SetRange(-maxValue, maxValue);
}

void TDataSetService::SetFieldsUpdateable()
{
    // With default fields the flags stay as the record set left them.
    if (FDataSet->DefaultFields())
        return;
    for (const auto &desc : FDataSet->RecordSet()->Fields()) {
        // A descriptor with a parent is looked up by its ActualName, the others by Name.
        const QString &name = desc->HasParent ? desc->ActualName : desc->Name;
        desc->Updateable = FDataSet->FindField(name) != nullptr;
    }
}

// Rowset XML pieces -----------------------------------------------------------------------------

void TDataSetService::WriteFieldXmlDataType(TField *field, const TFieldDesc *desc,
                                            TXmlWriterState &writer)
{
    auto dt = [&](const char *name, const QString &value) {
        WriteXmlAttributeString(writer, QStringLiteral("dt"), QString::fromLatin1(name), value);
    };
    auto rs = [&](const char *name, const QString &value) {
        WriteXmlAttributeString(writer, QStringLiteral("rs"), QString::fromLatin1(name), value);
    };
    const quint16 dataType = desc->GetDataType();
    // A field that a rule shows as another type is described as it is shown.
    const int shownLength = desc->ShownLength();
    // Size describes the stored type, so when a rule shows another type the size is worked out
    // anew from the shown type and length.
    const int shownSize = dataType == desc->StoredDataType()
                              ? desc->Size
                              : FDataSet->RecordSet()->GetBufferSize(dataType, shownLength);
    const QString size = QString::number(shownSize);
    const QString length = QString::number(shownLength);
    const QString scale = QString::number(desc->ShownScale());
    // Marks a column as long data when its field is a blob and the descriptor has no fixed length.
    auto isLong = [&] {
        if (field->IsBlob() && !desc->Fixed)
            rs("long", QStringLiteral("true"));
    };
    auto typeSizeLength = [&](const char *type, const QString &precision) {
        dt("type", QString::fromLatin1(type));
        dt("maxLength", size);
        rs("precision", precision);
    };
    auto typeDbTypeSizeScaleLength = [&](const char *type, const char *dbType) {
        dt("type", QString::fromLatin1(type));
        if (dbType)
            rs("dbtype", QString::fromLatin1(dbType));
        dt("maxLength", size);
        rs("scale", scale);
        rs("precision", length);
    };
    switch (dataType) {
    // Returns rather than breaks, so these types get neither a length nor the fixed-length and
    // null attributes at the end.
    case dtUnknown: case dtVariant:
        dt("type", QStringLiteral("string"));
        return;
    case dtString: case dtExtString: case dtMemo:
        dt("type", QStringLiteral("string"));
        dt("maxLength", dataType == dtMemo ? QString::fromLatin1(MaxXmlLength) : length);
        // The dbtype sets narrow strings apart from the wide ones below, which share the type
        // "string" but carry no dbtype.
        rs("dbtype", QStringLiteral("str"));
        isLong();
        break;
    case dtWideString: case dtExtWideString: case dtWideMemo:
        dt("type", QStringLiteral("string"));
        dt("maxLength", dataType == dtWideMemo ? QString::fromLatin1(MaxXmlLength) : length);
        isLong();
        break;
    case dtInt8: typeSizeLength("i1", length); break;
    // The signed 16-, 32- and 64-bit types state the digits of their largest value (32767 has 5)
    // instead of the descriptor's length.
    case dtInt16: typeSizeLength("i2", QStringLiteral("5")); break;
    case dtInt32: typeSizeLength("int", QStringLiteral("10")); break;
    case dtInt64: typeSizeLength("i8", QStringLiteral("19")); break;
    case dtUInt8: typeSizeLength("ui1", length); break;
    case dtUInt16: typeSizeLength("ui2", length); break;
    case dtUInt32: typeSizeLength("ui4", length); break;
    case dtUInt64: typeSizeLength("ui8", QStringLiteral("19")); break;
    case dtSingle: case dtFloat: case dtExtended:
        // Single precision is declared only if both limits hold: length 7 with size 4 becomes
        // "r4", while length 7 with size 8 becomes "float".
        if (shownLength > 7 || shownSize > 4) {
            typeSizeLength("float", length);
        } else {
            dt("type", QStringLiteral("r4"));
            dt("maxLength", QStringLiteral("4"));
            rs("precision", length);
        }
        break;
    case dtCurrency: case dtBCD:
        dt("type", QStringLiteral("number"));
        rs("dbtype", QStringLiteral("currency"));
        dt("maxLength", size);
        rs("precision", length);
        break;
    case dtFMTBCD: typeDbTypeSizeScaleLength("number", "numeric"); break;
    case dtDate: typeDbTypeSizeScaleLength("date", nullptr); break;
    case dtTime: typeDbTypeSizeScaleLength("time", nullptr); break;
    case dtDateTime: typeDbTypeSizeScaleLength("datetime", "variantdate"); break;
    case dtSQLTimeStamp: typeDbTypeSizeScaleLength("datetime", "timestamp"); break;
    case dtBoolean:
        dt("type", QStringLiteral("boolean"));
        dt("maxLength", size);
        break;
    case dtBytes: case dtVarBytes: case dtExtVarBytes: case dtBlob:
        dt("type", QStringLiteral("bin.hex"));
        dt("maxLength", dataType == dtBlob ? QString::fromLatin1(MaxXmlLength) : length);
        isLong();
        break;
    case dtGuid:
        dt("type", QStringLiteral("uuid"));
        dt("maxLength", QStringLiteral("38"));
        break;
    default:
        DatabaseError(QStringLiteral("Data type is not supported"), FDataSet->Name);
    }
    if (desc->Fixed)
        rs("fixedlength", QStringLiteral("true"));
    // Counterpart of "nullable" in WriteFieldXmlAttributes: a required writable field gets this
    // one, an optional writable field gets that one, and a read-only field gets neither.
    if (field->Required && !field->ReadOnly)
        rs("maybenull", QStringLiteral("false"));
}

void TDataSetService::WriteFieldXmlAttributes(TField *field, const TFieldDesc *desc,
                                              TXmlWriterState &writer, const QString &xmlName)
{
    auto rs = [&](const char *name, const QString &value) {
        WriteXmlAttributeString(writer, QStringLiteral("rs"), QString::fromLatin1(name), value);
    };
    const QString yes = QStringLiteral("true");
    // When the rows use a substitute name, the real one is kept beside it: xmlName "c1" for column
    // "Unit Price" gives name "c1" and rs name "Unit Price".
    WriteXmlAttribute(writer, QStringLiteral("name"), xmlName.isEmpty() ? desc->Name : xmlName);
    if (!xmlName.isEmpty())
        rs("name", desc->Name);
    rs("number", QString::number(desc->FieldNo));
    if (!field->Required && !field->ReadOnly)
        rs("nullable", yes);
    if (!field->ReadOnly)
        rs("writeunknown", yes);
    if (!desc->ActualName.isEmpty())
        rs("basecolumn", desc->ActualName);
    if (desc->IsKey)
        rs("keycolumn", yes);
    // The auto-increment flag is read from the descriptor the dataset finds for the field, which
    // need not be the one passed in and may be null.
    const TFieldDesc *own = FDataSet->GetFieldDesc(field);
    if (own && own->IsAutoIncrement)
        rs("autoincrement", yes);
}

// Turns the field's current value into text that suits the type declared by WriteFieldXmlDataType,
// independent of the user's locale for numbers and dates.
QString TDataSetService::GetFieldXmlValue(TField *field, const TFieldDesc *desc)
{
    switch (desc->GetDataType()) {
    case dtInt8: case dtInt16: case dtInt32: case dtInt64:
    case dtUInt8: case dtUInt16: case dtUInt32: case dtUInt64:
        return field->AsString();
    case dtSingle: case dtExtended:
        if (desc->Length == 0 && desc->Scale == 0)
            return ShortestFloatText(field->AsFloat());
        // The length serves as the number of significant digits, 15 if it is 0 while a scale is
        // set. It is clamped to 17, which is enough to tell any two doubles apart, so a length of
        // 20 gives 17.
        return QString::number(field->AsFloat(), 'g',
                               std::clamp(desc->Length == 0 ? 15 : int(desc->Length), 1, 17));
    case dtFloat:
        if (desc->Scale == 0)
            return ShortestFloatText(field->AsFloat());
        // Here the scale fixes the decimals: 3.14159 with scale 2 becomes "3.14".
        return QString::number(field->AsFloat(), 'f', desc->Scale);
    case dtCurrency: case dtBCD:
        return CurrToStr(field->AsCurrency(), RowsetNumberFormat());
    case dtFMTBCD:
        // Read as a BCD value, not as a double, so that long decimals keep their digits.
        return BcdToStr(field->GetAsVariant().AsBcd(), RowsetNumberFormat());
    case dtDate:
        return XmlDateTimeText(field->AsDateTime(), true, false);
    case dtTime:
        return XmlDateTimeText(field->AsDateTime(), false, true);
    case dtDateTime: case dtSQLTimeStamp:
        return XmlDateTimeText(field->AsDateTime(), true, true);
    case dtBoolean:
        return BoolToStr(field->AsBoolean());
    case dtBytes: case dtVarBytes: case dtExtVarBytes: case dtBlob:
        // Two uppercase hex digits per byte, matching "bin.hex": the bytes 10 and 255 become
        // "0AFF".
        return QString::fromLatin1(field->GetAsBytes().toHex().toUpper());
    default:
        return field->AsString();
    }
}

void TDataSetService::SetProp(int, const Variant &)
{
    // An override has to deal with its own property codes before falling back to this method,
    // since a code that arrives here raises; GetProp works the same way.
    throw EAssertionFailed(QStringLiteral("MemDS"));
}

void TDataSetService::GetProp(int, Variant &)
{
    throw EAssertionFailed(QStringLiteral("MemDS"));
}

} // namespace tolvane
