// The provider record set's mapped fields: a rule shows a column as another data type, and
// the converter of the pair turns each value between the stored form and the shown one as the
// field is read or written.
#include "data/access/UDlRecordSet.h"

#include "data/access/UDlMappedValue.h"

#include "data/memory/converters/UConverterManager.h"

#include <algorithm>

namespace tolvane {

namespace {

bool IsSizedType(quint16 dataType)
{
    // Both tests are ranges over the enumeration, so a data type inserted between the end points
    // would count as sized too.
    return (dataType >= dtString && dataType <= dtExtWideString)
        || (dataType >= dtBytes && dataType <= dtExtVarBytes);
}

// The extended string types count as their plain forms, so dtExtString against dtString is the
// same class, while dtString against dtWideString is not.
bool SameTypeClass(quint16 a, quint16 b)
{
    auto typeClass = [](quint16 t) {
        return t == dtExtString ? dtString : t == dtExtWideString ? dtWideString : t;
    };
    return typeClass(a) == typeClass(b);
}

// A rule for the field's own type and size asks for nothing to be converted.
bool RuleKeepsField(const TDlMapRule &rule, const TFieldDesc &field)
{
    const quint16 stored = field.StoredDataType();
    if (!SameTypeClass(stored, rule.DataType))
        return false;
    // A negative length in the rule leaves the length open. A string field of length 20 is kept by
    // a rule length of -1 or 20 and converted by one of 30; for types without a size the length is
    // not compared.
    const bool sameLength =
        !IsSizedType(stored) || rule.FieldLength < 0 || rule.FieldLength == field.Length;
    // Scale counts only for the two decimal types; a difference in scale on other types does not
    // cause a conversion.
    const bool sameScale = (stored != dtBCD && stored != dtFMTBCD) || rule.FieldScale < 0
        || rule.FieldScale == field.Scale;
    return sameLength && sameScale;
}

// Dates, times and date-times are held as a TDateTime; the converters take a day number,
// milliseconds of the day, or milliseconds in all.
bool IsNativeDate(quint16 dataType)
{
    return dataType == dtDate || dataType == dtTime || dataType == dtDateTime;
}

// Whatever is neither a date nor a time comes out as dkDateTime, so callers test IsNativeDate
// first.
int NativeKind(quint16 dataType)
{
    return dataType == dtDate ? dkDate : dataType == dtTime ? dkTime : dkDateTime;
}

} // namespace

// Gives each top-level data field its rule, its converter and the length and scale it is shown
// with. The value methods below look only at Converter: while it is null they treat the field as
// unmapped, even if a rule is attached.
void TDlRecordSet::MapFields()
{
    const bool own = FDataTypeMap && FDataTypeMap->Enabled && FDataTypeMap->Count() > 0;
    const bool connection = FConnectionMapRules && FConnectionMapRules->Count() > 0;
    // Connection rules alone are not enough: the dataset's own map must exist and be enabled,
    // because the converter manager is taken from it.
    if (!FDataTypeMap || !FDataTypeMap->Enabled || (!own && !connection))
        return;
    const TConverterManager *manager = FDataTypeMap->GetConverterManager();
    for (const auto &item : FFields) {
        auto &field = static_cast<TDlFieldDesc &>(*item);
        if (field.FieldDescKind != TFieldDesc::fkData || field.HasParent)
            continue;
        // Cleared before the lookup so that a field which no longer matches a rule does not keep
        // the converter and sizes of an earlier mapping.
        field.Converter = nullptr;
        field.MapLength = -1;
        field.MapScale = -1;
        // The rule is found by the database's type, length and scale, but the converter is chosen
        // by the stored data type, which is the form the record buffer holds.
        field.MapRule = GetColumnRule(field.Name, field.DBType, field.DBLength, field.DBScale);
        const TDlMapRule *rule = field.MapRule;
        if (!rule || !manager || RuleKeepsField(*rule, field))
            continue;
        // A rule without a converter for the pair stays on the field and converts nothing.
        field.Converter = manager->GetOnDemandConverter(field.StoredDataType(), rule->DataType);
        if (!field.Converter)
            continue;
        const TOnDemandConverter &converter = *field.Converter;
        // The rule's own length wins, then the converter's calculation. Failing both, a sized
        // target gets 20 and other targets take the field's length, so an integer shown as a
        // string without either has length 20.
        if (rule->FieldLength >= 0)
            field.MapLength = rule->FieldLength;
        else if (converter.CalcLength)
            field.MapLength = converter.CalcLength(field.Length);
        else
            field.MapLength = IsSizedType(rule->DataType) ? 20 : field.Length;
        if (rule->FieldScale >= 0)
            field.MapScale = rule->FieldScale;
        else if (converter.CalcScale)
            field.MapScale = converter.CalcScale(field.Scale);
        else
            field.MapScale = field.Scale;
    }
}

// Builds a temporary descriptor that describes the field as its mapped type, so that the base
// class can handle a converted value like that of an ordinary field. The field must have a
// converter.
std::unique_ptr<TFieldDesc> TDlRecordSet::MappedView(const TDlFieldDesc &field) const
{
    std::unique_ptr<TFieldDesc> view(NewFieldDesc());
    view->Assign(field);
    // Assign starts the view as a copy of the mapped field; without this line the view would still
    // count as mapped although its values are already converted.
    static_cast<TDlFieldDesc &>(*view).Converter = nullptr;
    view->SetDataType(field.Converter->DestDataType);
    // Length is a 16-bit value, so the mapped length is clamped before the cast: 70000 becomes
    // 65535 rather than wrapping to 4464, and a negative length becomes 0.
    view->Length = quint16(std::clamp(field.MapLength, 0, 65535));
    view->Scale = quint16(std::max(field.MapScale, 0));
    view->Size = GetBufferSize(view->GetDataType(), view->Length);
    return view;
}

// Converts one non-null value: forward goes from the stored form to the shown one, otherwise back.
// The caller provides a target large enough for the resulting type and has checked that the field
// has a converter.
void TDlRecordSet::ConvertMappedValue(const TDlFieldDesc &field, bool forward,
                                      const void *source, void *target)
{
    const quint16 stored = field.StoredDataType(), mapped = field.Converter->DestDataType;
    const quint16 sourceType = forward ? stored : mapped, targetType = forward ? mapped : stored;
    const TDlMapRule *rule = field.MapRule;
    auto mappingError = [&](ConverterStatus status) {
        QString valueText;
        try {
            valueText = GetDataAsVariant(source, sourceType, false, field.Fixed, false,
                                         forward ? field.Length : field.MapLength,
                                         field.SubDataType())
                            .AsString();
        } catch (const Exception &) {
            // The message names the field even when its value has no text.
        }
        return EDataMappingError(QStringLiteral("Field: ") + field.Name + u'\n'
                                 + ConverterStatusMessage(status, valueText));
    };
    const TDataConverter routine = forward ? field.Converter->GetDataConverter
                                           : field.Converter->PutDataConverter;
    // A converter may lack one direction. That raises an error even when the rule ignores errors,
    // since there is no routine to run.
    if (!routine)
        throw mappingError(csCannotConvert);
    alignas(8) char sourceDate[8] = {}, targetDate[8] = {};
    // The native form goes into a local buffer, so the caller's value is left as it was.
    if (IsNativeDate(sourceType)) {
        DateTimeToNative(source, sourceDate, NativeKind(sourceType));
        source = sourceDate;
    }
    TConvertInfo info;
    info.TextHeap = &StringHeap();
    info.SrcBuf = source;
    // Sizes and decimals swap sides with the direction. For a stored length of 10 and a mapped
    // length of 20, reading passes 10 as source and 20 as target, and writing passes 20 and 10.
    info.SrcSize = forward ? field.Length : field.MapLength;
    info.SrcDecimals = forward ? field.Scale : field.MapScale;
    info.DstBuf = IsNativeDate(targetType) ? static_cast<void *>(targetDate) : target;
    info.DstSize = forward ? field.MapLength : field.Length;
    info.DstDecimals = forward ? field.MapScale : field.Scale;
    info.AllowClip = rule && rule->IgnoreErrors;
    info.FormatText = rule ? rule->Format : QString();
    const ConverterStatus status = routine(info);
    // With the rule's IgnoreErrors set, a failing status is passed over and the target keeps what
    // the routine left there.
    if (status != csSuccess && !info.AllowClip)
        throw mappingError(status);
    // The date target is filled only after the status check, so a conversion that throws leaves it
    // untouched.
    if (IsNativeDate(targetType))
        NativeToDateTime(target, targetDate, NativeKind(targetType));
}

void TDlRecordSet::GetExternalValue(const TFieldDesc *field, const void *value, bool native,
                                    void *target)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter) {
        TMemData::GetExternalValue(field, value, native, target);
        return;
    }
    // The converted value lives in a temporary slot that lasts until the end of this call, long
    // enough for the base class to copy it out through the view.
    TMappedValue converted(*this, mapped.Converter->DestDataType, mapped.MapLength);
    ConvertMappedValue(mapped, true, value, converted.Slot());
    TMemData::GetExternalValue(MappedView(mapped).get(), converted.Slot(), native, target);
}

void TDlRecordSet::PutExternalValue(const TFieldDesc *field, void *value, bool exact,
                                    bool native, const void *source)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter) {
        TMemData::PutExternalValue(field, value, exact, native, source);
        return;
    }
    // The reverse order of reading: the base class first stores the outside value in the temporary
    // slot as the mapped type, then the conversion writes the stored form to the record's value.
    TMappedValue converted(*this, mapped.Converter->DestDataType, mapped.MapLength);
    TMemData::PutExternalValue(MappedView(mapped).get(), converted.Slot(), exact, native,
                               source);
    ConvertMappedValue(mapped, false, converted.Slot(), value);
}

const void *TDlRecordSet::GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                                      quint16 &dataType)
{
    const void *value = TMemData::GetFieldBuf(record, field, isNull, dataType);
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    // Nulls are not converted; the caller gets the base class's pointer and data type unchanged.
    if (!mapped.Converter || isNull || !value)
        return value;
    // The returned pointer refers to FMappedValue, so it stays valid only until the next mapped
    // field is read here. Resetting first releases the old value before the new one is built.
    FMappedValue.reset();
    FMappedValue = std::make_unique<TMappedValue>(*this, mapped.Converter->DestDataType,
                                                  mapped.MapLength);
    ConvertMappedValue(mapped, true, value, FMappedValue->Slot());
    dataType = mapped.Converter->DestDataType;
    return FMappedValue->Slot();
}

} // namespace tolvane
