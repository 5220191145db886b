/*
 * Keeps a component's type mapping rules, checks them and copies them into the provider's rules.
 * The field side is checked against one shared table of field types, the database side against the
 * database type table. A check returns its problem as an exception object, or null, and leaves
 * raising it to the caller. Edits of the list store the rule first and then call Changed, without
 * checking the rule themselves.
 */
#include "data/access/components/UDAMapRules.h"

namespace tolvane {

TFieldTypeInfos::TFieldTypeInfos()
{
    // The two flags tell whether a rule may give a length and a scale. A type left out of this
    // list is refused as a rule's target.
    FInfos = {
        {ftBoolean, QStringLiteral("Boolean"), false, false},
        {ftShortint, QStringLiteral("Shortint"), false, false},
        {ftByte, QStringLiteral("Byte"), false, false},
        {ftSmallint, QStringLiteral("Smallint"), false, false},
        {ftWord, QStringLiteral("Word"), false, false},
        {ftInteger, QStringLiteral("Integer"), false, false},
        {ftLongWord, QStringLiteral("LongWord"), false, false},
        {ftLargeint, QStringLiteral("Largeint"), false, false},
        {ftFloat, QStringLiteral("Float"), false, false},
        {ftExtended, QStringLiteral("Extended"), false, false},
        {ftSingle, QStringLiteral("Single"), false, false},
        {ftCurrency, QStringLiteral("Currency"), false, false},
        {ftBCD, QStringLiteral("BCD"), true, true},
        {ftFMTBcd, QStringLiteral("FMTBCD"), true, true},
        {ftDate, QStringLiteral("Date"), false, false},
        {ftTime, QStringLiteral("Time"), false, false},
        {ftDateTime, QStringLiteral("DateTime"), false, false},
        {ftTimeStamp, QStringLiteral("TimeStamp"), false, false},
        {ftString, QStringLiteral("String"), true, false},
        {ftWideString, QStringLiteral("WideString"), true, false},
        {ftMemo, QStringLiteral("Memo"), false, false},
        {ftWideMemo, QStringLiteral("WideMemo"), false, false},
        {ftBytes, QStringLiteral("Bytes"), true, false},
        {ftVarBytes, QStringLiteral("VarBytes"), true, false},
        {ftBlob, QStringLiteral("Blob"), false, false},
        {ftGuid, QStringLiteral("Guid"), false, false},
    };
}

const TFieldTypeInfos &TFieldTypeInfos::Instance()
{
    // Built on first use and constant from then on, so pointers returned by FindTypeInfo stay
    // valid.
    static const TFieldTypeInfos infos;
    return infos;
}

const TFieldTypeInfo *TFieldTypeInfos::FindTypeInfo(TFieldType fieldType) const
{
    for (const TFieldTypeInfo &info : FInfos)
        if (info.FieldType == fieldType)
            return &info;
    return nullptr;
}

std::unique_ptr<EInvalidFieldTypeMapping>
TFieldTypeInfos::CheckFieldType(TFieldType fieldType, int length, int scale) const
{
    // A new rule starts with ftUnknown, so a forgotten type gets its own message instead of being
    // reported as unsupported.
    if (fieldType == ftUnknown)
        return std::make_unique<EInvalidFieldTypeMapping>(
            QStringLiteral("Field type is not defined"));
    const TFieldTypeInfo *info = FindTypeInfo(fieldType);
    if (!info)
        return std::make_unique<EInvalidFieldTypeMapping>(
            QStringLiteral("Unsupported field type: %1").arg(int(fieldType)));
    // Here -1 means not given, so even 0 counts as a length. ftString with length 20 and scale -1
    // passes; ftInteger with length 10 is refused here, and ftString with scale 2 is refused by
    // the next check.
    if (length != -1 && !info->HasLength)
        return std::make_unique<EInvalidFieldTypeMapping>(
            QStringLiteral("Length cannot be specified for the \"%1\" field type").arg(info->Name));
    if (scale != -1 && !info->HasScale)
        return std::make_unique<EInvalidFieldTypeMapping>(
            QStringLiteral("Scale cannot be specified for the \"%1\" field type").arg(info->Name));
    return nullptr;
}

std::unique_ptr<Exception> TDAMapRules::CheckMapRule(const TDAMapRule &rule) const
{
    return GetFieldTypeInfos().CheckFieldType(rule.FieldType, rule.FieldLength, rule.FieldScale);
}

void TDAMapRules::WriteToDlMapRules(TDlMapRules &rules) const
{
    // Emptying the target first lets the rules be written again without piling up.
    rules.Clear();
    rules.IgnoreInvalidRules = IgnoreInvalidRules;
    for (const TDAMapRule &rule : FRules) {
        TDlMapRule target;
        // Copies only the part that both rule types share. The field type stays behind, and the
        // provider's data type derived from it takes its place on the next line.
        static_cast<TMapRule &>(target) = rule;
        target.DataType = GetDataType(rule.FieldType);
        AddMapRule(rules, target);
    }
}

void TDAMapRules::Add(const TDAMapRule &rule)
{
    FRules.push_back(rule);
    // Comes after the change, so an owner that reads the rules in response sees the new list.
    Changed();
}

void TDAMapRules::SetItem(int index, const TDAMapRule &rule)
{
    // An index out of range, negative ones included, throws here, before anything is changed or
    // reported.
    FRules.at(index) = rule;
    Changed();
}

void TDAMapRules::Clear()
{
    FRules.clear();
    Changed();
}

void TDAMapRules::AssignTo(TDAMapRules &target) const
{
    // Replaces the target's rules and notifies the target alone. IgnoreInvalidRules is not part of
    // the copy.
    target.FRules = FRules;
    target.Changed();
}

std::unique_ptr<Exception> TDAComponentMapRules::CheckMapRule(const TDAMapRule &rule) const
{
    // A problem on the field side is returned first; the database side is looked at only when
    // there is none.
    if (auto problem = TDAMapRules::CheckMapRule(rule))
        return problem;
    return TDBTypeInfos::Instance().CheckRule(rule.DBType, rule.DBLengthMin, rule.DBLengthMax,
                                              rule.DBScaleMin, rule.DBScaleMax,
                                              rule.FieldName.isEmpty());
}

const TDAFieldTypeMap &TDAFieldTypeMap::Instance()
{
    static const TDAFieldTypeMap map;
    return map;
}

} // namespace tolvane
