// The provider record set's mapped fields: a rule shows a column as another data type, and
// the converter of the pair turns each value between the stored form and the shown one as the
// field is read or written.
#include "data/access/provider/UDlRecordSet.h"

#include "data/access/provider/UDlMappedValue.h"

#include "data/memory/UDataValues.h"
#include "data/memory/URecordSlot.h"
#include "data/memory/converters/UConverterManager.h"

#include <algorithm>

namespace tolvane {

namespace {

// Types whose declared length matters. The tests are ranges, so they rely on the order of the type
// constants: a type placed between the bounds becomes sized as well.
bool IsSizedType(quint16 dataType)
{
    return (dataType >= dtString && dataType <= dtExtWideString)
        || (dataType >= dtBytes && dataType <= dtExtVarBytes);
}

// The Ext string types count as their plain counterparts, so a dtExtString column under a dtString
// rule is not a change of type.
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
    // A negative length in the rule means it does not set one. A dtString field of length 20 is
    // kept by a rule with length -1 or 20, while 30 asks for a conversion. Scale is compared for
    // the two BCD types alone.
    const bool sameLength =
        !IsSizedType(stored) || rule.FieldLength < 0 || rule.FieldLength == field.Length;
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

// Meant for types that pass IsNativeDate; whatever is neither dtDate nor dtTime comes out as
// dkDateTime.
int NativeKind(quint16 dataType)
{
    return dataType == dtDate ? dkDate : dataType == dtTime ? dkTime : dkDateTime;
}

} // namespace

// The record set's own map must exist and be enabled even when the rules come from the connection,
// because GetConverter takes the converter manager from it.
bool TDlRecordSet::HasMapRules() const
{
    const bool own = FDataTypeMap && FDataTypeMap->Enabled && FDataTypeMap->Count() > 0;
    const bool connection = FConnectionMapRules && FConnectionMapRules->Count() > 0;
    return FDataTypeMap && FDataTypeMap->Enabled && (own || connection);
}

// Two outcomes return null: no rule applies, with rule null too, or a rule applies but the manager
// has no converter for the pair, with rule set. The rule is looked up by the column's database
// type, length and scale, while the converter is chosen by the stored type.
const TOnDemandConverter *TDlRecordSet::GetConverter(const TDlFieldDesc &column,
                                                     const TDlMapRule *&rule) const
{
    rule = nullptr;
    if (!HasMapRules())
        return nullptr;
    const TDlMapRule *found =
        GetColumnRule(column.Name, column.DBType, column.DBLength, column.DBScale);
    if (!found || RuleKeepsField(*found, column))
        return nullptr;
    rule = found;
    return FDataTypeMap->GetConverterManager()->GetOnDemandConverter(column.StoredDataType(),
                                                                     found->DataType);
}

// A column listed for encryption is never mapped: it gets neither rule nor converter, whatever the
// rules say.
const TOnDemandConverter *TDlRecordSet::GetColumnConverter(const TDlFieldDesc &column,
                                                           const TDlMapRule *&rule) const
{
    rule = nullptr;
    if (!FEncryptedFields.isEmpty()
        && IsListedForEncryption(SQLInfo().TextToNames(FEncryptedFields, true), column.Name))
        return nullptr;
    return GetConverter(column, rule);
}

void TDlRecordSet::MapFields()
{
    if (!HasMapRules())
        return;
    for (const auto &item : FFields) {
        auto &field = static_cast<TDlFieldDesc &>(*item);
        if (field.FieldDescKind != TFieldDesc::fkData || field.HasParent)
            continue;
        // Results of an earlier mapping are cleared first, so a field that no longer has a
        // converter does not keep an old one or its old sizes.
        field.Converter = nullptr;
        field.MapLength = -1;
        field.MapScale = -1;
        // A rule without a converter for the pair stays on the field and converts nothing.
        const TOnDemandConverter *converter = GetFieldConverter(field, field.MapRule);
        if (!converter)
            continue;
        const TDlMapRule &rule = *field.MapRule;
        // The rule's length wins, then the converter's own calculation from the stored length.
        // Failing both, a sized type gets 20 and another type keeps the field's length. Scale
        // below follows the same order, but falls back to the field's scale.
        if (rule.FieldLength >= 0)
            field.MapLength = rule.FieldLength;
        else if (converter->CalcLength)
            field.MapLength = converter->CalcLength(field.Length);
        else
            field.MapLength = IsSizedType(rule.DataType) ? 20 : field.Length;
        if (rule.FieldScale >= 0)
            field.MapScale = rule.FieldScale;
        else if (converter->CalcScale)
            field.MapScale = converter->CalcScale(field.Scale);
        else
            field.MapScale = field.Scale;
        // Assigned last, after length and scale are settled, since the other methods take a
        // non-null Converter as the sign that the field is mapped.
        field.Converter = converter;
    }
}

// Builds a temporary description of the field in its shown form, so that code for plain fields can
// handle the converted value. The field must have a converter. The caller owns the result.
std::unique_ptr<TFieldDesc> TDlRecordSet::MappedView(const TDlFieldDesc &field) const
{
    std::unique_ptr<TFieldDesc> view(CreateFieldDesc());
    view->Assign(field);
    // The copy describes a value that is already converted, so it must not look mapped itself.
    static_cast<TDlFieldDesc &>(*view).Converter = nullptr;
    view->SetDataType(field.Converter->DestDataType);
    // The clamp comes before the narrowing: -1 becomes 0 and 70000 becomes 65535, where a bare
    // cast to 16 bits would give 65535 and 4464.
    view->Length = quint16(std::clamp(field.MapLength, 0, 65535));
    view->Scale = quint16(std::max(field.MapScale, 0));
    view->Size = GetBufferSize(view->GetDataType(), view->Length);
    return view;
}

// Used only for the text of an error message, so a failure in here must not replace the mapping
// error being reported.
QString TDlRecordSet::MappedValueText(const TDlFieldDesc &field, const void *value,
                                     quint16 dataType, int length)
{
    try {
        // A timestamp reads as the rule writes it.
        if (dataType == dtSQLTimeStamp && field.MapRule)
            return SqlTimeStampToStr(field.MapRule->Format, Load<TSQLTimeStamp>(value));
        return GetDataAsVariant(value, dataType, false, field.Fixed, false, length,
                                field.SubDataType())
            .AsString();
    } catch (const Exception &) {
        return {}; // the message names the field even when its value has no text
    }
}

// Converts one value, from stored to shown when forward is true and back when it is false; type,
// length and scale swap sides with the direction. The field must have a converter, and target must
// have room for the destination form.
void TDlRecordSet::ConvertMappedValue(const TDlFieldDesc &field, bool forward,
                                      const void *source, void *target)
{
    const quint16 stored = field.StoredDataType(), mapped = field.Converter->DestDataType;
    const quint16 sourceType = forward ? stored : mapped, targetType = forward ? mapped : stored;
    const int sourceLength = forward ? field.Length : field.MapLength;
    const TDlMapRule *rule = field.MapRule;
    auto mappingError = [&](ConverterStatus status) {
        return EDataMappingError(
            QStringLiteral("Field: ") + field.Name + u'\n'
            + ConverterStatusMessage(status,
                                     MappedValueText(field, source, sourceType, sourceLength)));
    };
    const TDataConverter routine = forward ? field.Converter->GetDataConverter
                                           : field.Converter->PutDataConverter;
    // A converter may lack a routine for one direction; that raises the same kind of error as a
    // value that cannot be converted.
    if (!routine)
        throw mappingError(csCannotConvert);
    alignas(8) char sourceDate[8] = {}, targetDate[8] = {};
    if (IsNativeDate(sourceType))
        DateTimeToNative(source, sourceDate, NativeKind(sourceType));
    TConvertInfo info;
    info.TextHeap = &StringHeap();
    // For date types the routine works on the local 8-byte buffers instead of the caller's memory,
    // as the two layouts differ. The source is translated before the call and the target after it.
    info.SrcBuf = IsNativeDate(sourceType) ? static_cast<const void *>(sourceDate) : source;
    info.SrcSize = sourceLength;
    info.SrcDecimals = forward ? field.Scale : field.MapScale;
    info.DstBuf = IsNativeDate(targetType) ? static_cast<void *>(targetDate) : target;
    info.DstSize = forward ? field.MapLength : field.Length;
    info.DstDecimals = forward ? field.MapScale : field.Scale;
    info.AllowClip = rule && rule->IgnoreErrors;
    info.FormatText = rule ? rule->Format : QString();
    const ConverterStatus status = routine(info);
    // With IgnoreErrors on the rule, a status other than csSuccess raises nothing and the work
    // goes on to the date step.
    if (status != csSuccess && !info.AllowClip)
        throw mappingError(status);
    if (IsNativeDate(targetType))
        NativeToDateTime(target, targetDate, NativeKind(targetType));
}

// Reads in two steps: the stored value is converted into a scratch slot, then the base class turns
// that slot into the external form as if it were a plain field.
void TDlRecordSet::GetExternalValue(const TFieldDesc *field, const void *value, bool native,
                                    void *target)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter) {
        TMemData::GetExternalValue(field, value, native, target);
        return;
    }
    TMappedValue converted(*this, mapped.Converter->DestDataType, mapped.MapLength);
    ConvertMappedValue(mapped, true, value, converted.Slot());
    // The temporary view lives until the end of this full expression, so the raw pointer holds for
    // the whole call but must not be kept by it.
    TMemData::GetExternalValue(MappedView(mapped).get(), converted.Slot(), native, target);
}

// The reverse of GetExternalValue: the base class first fills the scratch slot in the shown form,
// and only then is it converted into the stored value. If the first step throws, the stored value
// has not been touched.
void TDlRecordSet::PutExternalValue(const TFieldDesc *field, void *value, bool exact,
                                    bool native, const void *source)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter) {
        TMemData::PutExternalValue(field, value, exact, native, source);
        return;
    }
    TMappedValue converted(*this, mapped.Converter->DestDataType, mapped.MapLength);
    TMemData::PutExternalValue(MappedView(mapped).get(), converted.Slot(), exact, native,
                               source);
    ConvertMappedValue(mapped, false, converted.Slot(), value);
}

// For a mapped field the result points into FMappedValue, not into the record, so it holds only
// until the next such call replaces that object. Null values and unmapped fields return the base
// class's pointer and type unchanged.
const void *TDlRecordSet::GetFieldBuf(void *record, const TFieldDesc *field, bool &isNull,
                                      quint16 &dataType)
{
    const void *value = TMemData::GetFieldBuf(record, field, isNull, dataType);
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter || isNull || !value)
        return value;
    FMappedValue.reset();
    FMappedValue = std::make_unique<TMappedValue>(*this, mapped.Converter->DestDataType,
                                                  mapped.MapLength);
    ConvertMappedValue(mapped, true, value, FMappedValue->Slot());
    // The caller must read the buffer by the shown type, so the stored type reported by the base
    // class is overwritten.
    dataType = mapped.Converter->DestDataType;
    return FMappedValue->Slot();
}

// Null and empty variants go to the base class, since there is nothing to convert.
void TDlRecordSet::PutFieldAsVariant(TFieldDesc *field, void *record, const Variant &value,
                                     bool exact)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter || value.IsNull() || value.IsEmpty()) {
        TMemData::PutFieldAsVariant(field, record, value, exact);
        return;
    }
    // The value takes the form the field shows, and the converter writes it back in the stored
    // one.
    const std::unique_ptr<TFieldDesc> view = MappedView(mapped);
    TMappedValue converted(*this, view->GetDataType(), view->Length);
    PutDataAsVariant(converted.Slot(), view->GetDataType(), exact, value, false, view->Scale,
                     view->Length, view->Size);
    // Writes straight into the record, past the base class, so the null flag and the changed mark
    // have to be set by hand afterwards. A conversion that throws leaves both as they were.
    ConvertMappedValue(mapped, false, converted.Slot(), FieldPtr(record, field));
    WriteNullFlag(record, field, false);
    SetChanged(field, record, true);
}

// The value of a needs a local slot of its own: GetFieldBuf keeps a single converted value, and
// using it for both records would let the second overwrite the first.
int TDlRecordSet::CompareRecordFields(const TFieldDesc *field, void *a, void *b, int options)
{
    const auto &mapped = static_cast<const TDlFieldDesc &>(*field);
    if (!mapped.Converter)
        return TMemData::CompareRecordFields(field, a, b, options);
    // Records compare by the values they show; the one of b is converted by GetFieldBuf.
    TMappedValue value(*this, mapped.Converter->DestDataType, mapped.MapLength);
    ConvertMappedValue(mapped, true, FieldPtr(a, field), value.Slot());
    return CompareFieldWithValue(value.Slot(), mapped.Converter->DestDataType, options, b, field);
}

} // namespace tolvane
