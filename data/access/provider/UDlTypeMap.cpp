/*
 * Keeps the process-wide list of database types, and checks, stores and looks up the mapping rules
 * that refer to it. Types must be declared with Add before a rule names them, because AddMapRule
 * passes each rule through CheckRule, which refuses an unknown code. A rule that passes gets its
 * format filled in and goes to the end of Rules. The lookups walk Rules from the front, so of
 * several fitting rules the one added first wins.
 */
#include "data/access/provider/UDlTypeMap.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"
#include "data/memory/UFieldDesc.h"

#include <algorithm>

namespace tolvane {

TDBTypeInfos &TDBTypeInfos::Instance()
{
    static TDBTypeInfos infos;
    return infos;
}

void TDBTypeInfos::Add(std::uint16_t code, const QString &name, bool hasLength, bool hasScale)
{
    const std::lock_guard<std::mutex> guard(FLock);
    // Find is used here and not FindTypeInfo, which would lock the non-recursive FLock a second
    // time. A code declared twice keeps its first name and flags.
    if (Find(code))
        return;
    FInfos.push_back(std::make_unique<TDBTypeInfo>(TDBTypeInfo{code, name, hasLength, hasScale}));
}

const TDBTypeInfo *TDBTypeInfos::Find(std::uint16_t code) const
{
    const auto it = std::find_if(FInfos.begin(), FInfos.end(),
                                 [code](const auto &info) { return info->Code == code; });
    return it == FInfos.end() ? nullptr : it->get();
}

const TDBTypeInfo *TDBTypeInfos::FindTypeInfo(std::uint16_t code) const
{
    const std::lock_guard<std::mutex> guard(FLock);
    return Find(code);
}

int TDBTypeInfos::Count() const
{
    const std::lock_guard<std::mutex> guard(FLock);
    return static_cast<int>(FInfos.size());
}

const TDBTypeInfo &TDBTypeInfos::GetTypeInfo(int index) const
{
    const std::lock_guard<std::mutex> guard(FLock);
    CheckListIndex(index, qsizetype(FInfos.size()));
    return *FInfos[size_t(index)];
}

// Hands the problem back instead of throwing it, so that AddMapRule can choose between dropping
// the rule and raising.
std::unique_ptr<EInvalidDBTypeMapping>
TDBTypeInfos::CheckRule(std::uint16_t dbType, int lengthMin, int lengthMax, int scaleMin,
                        int scaleMax, bool fieldNameEmpty) const
{
    // Code 0 stands for no database type, so the rule must name a column. Its bounds are not
    // checked, and FindByFieldName ignores them for such a rule.
    if (dbType == 0) {
        if (fieldNameEmpty)
            return std::make_unique<EInvalidDBTypeMapping>(
                QStringLiteral("Database type is not defined"));
        return nullptr;
    }
    const TDBTypeInfo *info = FindTypeInfo(dbType);
    if (!info)
        return std::make_unique<EInvalidDBTypeMapping>(
            QStringLiteral("Unsupported database type: %1").arg(dbType));
    if (!info->HasLength && (lengthMin != -1 || lengthMax != -1))
        return std::make_unique<EInvalidDBTypeMapping>(
            QStringLiteral("Length cannot be specified for the \"%1\" database type")
                .arg(info->Name));
    if (!info->HasScale && (scaleMin != -1 || scaleMax != -1))
        return std::make_unique<EInvalidDBTypeMapping>(
            QStringLiteral("Scale cannot be specified for the \"%1\" database type")
                .arg(info->Name));
    return nullptr;
}

const TConverterManager *TDlMapRules::GetConverterManager() const
{
    throw EAssertionFailed(QStringLiteral("Assertion failure"));
}

namespace {

// A date or time rule without a format takes the provider's default for its kind.
QString DefaultRuleFormat(const TDlMapRules &rules, const TDlMapRule &rule)
{
    if (!rule.Format.isEmpty())
        return rule.Format;
    // The converter manager is asked only for these date and time kinds. A plain TDlMapRules,
    // whose GetConverterManager raises, can therefore still take rules of other types or with
    // their own format.
    switch (rule.DataType) {
    case dtDate: return rules.GetConverterManager()->GetDefaultDateFormat();
    case dtTime: return rules.GetConverterManager()->GetDefaultTimeFormat();
    case dtDateTime: case dtSQLTimeStamp: case dtSQLTimeStampOffset:
        return rules.GetConverterManager()->GetDefaultDateTimeFormat();
    default: return rule.Format;
    }
}

} // namespace

bool AddMapRule(TDlMapRules &rules, const TDlMapRule &rule)
{
    auto problem = TDBTypeInfos::Instance().CheckRule(rule.DBType, rule.DBLengthMin,
                                                      rule.DBLengthMax, rule.DBScaleMin,
                                                      rule.DBScaleMax, rule.FieldName.isEmpty());
    if (problem) {
        if (rules.IgnoreInvalidRules)
            return false;
        throw *problem;
    }
    // The format first: a collection that cannot give the default takes no rule.
    TDlMapRule added = rule;
    added.Format = DefaultRuleFormat(rules, rule);
    rules.Rules.push_back(std::move(added));
    return true;
}

namespace {

// A column's length or scale of -1 is not known and fits any bounds.
bool WithinBound(int value, int low, int high)
{
    // With bounds 5 and -1 a value of 4 fails, while 5 and 200 pass.
    return value == -1 || ((low == -1 || value >= low) && (high == -1 || value <= high));
}

} // namespace

bool TDlMapRules::RuleMatches(const TDlMapRule &rule, std::uint16_t dbType, int length, int scale)
{
    return rule.DBType == dbType && WithinBound(length, rule.DBLengthMin, rule.DBLengthMax)
           && WithinBound(scale, rule.DBScaleMin, rule.DBScaleMax);
}

const TDlMapRule *TDlMapRules::FindByFieldName(const QString &name, std::uint16_t dbType, int length,
                                          int scale) const
{
    // A rule without a database type fits on the name alone. One with a type must also pass
    // RuleMatches: if its maximum length is 10 and the column has 20, the search goes on to the
    // next rule.
    for (const TDlMapRule &rule : Rules)
        if (!rule.FieldName.isEmpty() && rule.FieldName.compare(name, Qt::CaseInsensitive) == 0
            && (rule.DBType == 0 || RuleMatches(rule, dbType, length, scale)))
            return &rule;
    return nullptr;
}

const TDlMapRule *TDlMapRules::FindByDBType(std::uint16_t dbType, int length, int scale) const
{
    // Rules with type 0 are left out even when dbType is 0; they are found by column name only.
    for (const TDlMapRule &rule : Rules)
        if (rule.DBType != 0 && RuleMatches(rule, dbType, length, scale))
            return &rule;
    return nullptr;
}

} // namespace tolvane
