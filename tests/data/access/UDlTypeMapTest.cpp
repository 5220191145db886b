#include "data/access/provider/UDlTypeMap.h"

#include "data/access/components/UDADataSet.h"
#include "data/access/components/UDAMapRules.h"
#include "data/access/provider/UDlCommand.h"
#include "data/memory/UDlAssert.h"
#include "data/memory/UDlClasses.h"

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TDlMapRule Rule(const char *fieldName, std::uint16_t dbType, int lengthMin, int lengthMax,
                std::uint16_t dataType)
{
    TDlMapRule rule;
    rule.FieldName = QString::fromLatin1(fieldName);
    rule.DBType = dbType;
    rule.DBLengthMin = lengthMin;
    rule.DBLengthMax = lengthMax;
    rule.DataType = dataType;
    return rule;
}

// The catalogue is read by place in the order the types were declared, not by their codes; a
// second declaration of a code keeps the first.
TEST(TDBTypeInfos, EntriesAreReadByPlaceInTheOrderOfDeclaration)
{
    TDBTypeInfos &infos = TDBTypeInfos::Instance();
    infos.Add(61012, QStringLiteral("Later code"), true, false);
    infos.Add(61011, QStringLiteral("Earlier code"), false, true);
    infos.Add(61012, QStringLiteral("Again"), false, false);
    const int count = infos.Count();
    ASSERT_GE(count, 2);
    const TDBTypeInfo &first = infos.GetTypeInfo(count - 2);
    EXPECT_EQ(first.Code, 61012);
    EXPECT_EQ(first.Name, QStringLiteral("Later code"));
    EXPECT_TRUE(first.HasLength);
    EXPECT_EQ(infos.GetTypeInfo(count - 1).Code, 61011);
    EXPECT_EQ(&infos.GetTypeInfo(count - 1), infos.FindTypeInfo(61011));
    EXPECT_THROW(infos.GetTypeInfo(count), EListError);
    EXPECT_THROW(infos.GetTypeInfo(-1), EListError);
}

TEST(TDlMapRules, LookupsByTypeMatchTheBoundsOfKnownSizes)
{
    TDlMapRules rules;
    rules.Rules = {Rule("", 5, 11, -1, 1), Rule("", 5, 10, 20, 2), Rule("", 5, -1, 10, 3)};
    const struct { int length; int dataType; } cases[] = {
        {-1, 1}, // a length that is not known fits any bounds
        {15, 1}, {10, 2}, {9, 3}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.length);
        const TDlMapRule *rule = rules.FindByDBType(5, c.length, -1);
        ASSERT_NE(rule, nullptr);
        EXPECT_EQ(rule->DataType, c.dataType);
    }
    EXPECT_EQ(rules.FindByDBType(6, -1, -1), nullptr);
}

TEST(TDlMapRules, NamedRulesAlsoServeAsTypeRules)
{
    TDlMapRules rules;
    rules.Rules = {Rule("Amount", 5, -1, -1, 1)};
    const TDlMapRule *rule = rules.FindByDBType(5, 8, -1);
    ASSERT_NE(rule, nullptr);
    EXPECT_EQ(rule->FieldName, QStringLiteral("Amount"));
}

TEST(TDlMapRules, LookupsByNameTakeTheFirstRuleOfTheName)
{
    TDlMapRules rules;
    rules.Rules = {Rule("other", 0, -1, -1, 1), Rule("AMOUNT", 5, 100, -1, 2),
                   Rule("amount", 0, -1, -1, 3), Rule("Amount", 0, -1, -1, 4)};
    // The rule for type 5 needs a length of 100 or more; the rules of type 0 take any column.
    EXPECT_EQ(rules.FindByFieldName(QStringLiteral("Amount"), 5, 100, -1)->DataType, 2);
    EXPECT_EQ(rules.FindByFieldName(QStringLiteral("Amount"), 5, 20, -1)->DataType, 3);
    EXPECT_EQ(rules.FindByFieldName(QStringLiteral("aMOUNT"), 9, 20, -1)->DataType, 3);
    EXPECT_EQ(rules.FindByFieldName(QStringLiteral("price"), 5, 20, -1), nullptr);
}

} // namespace
} // namespace tolvane

namespace tolvane {
namespace {

class TFormatManager : public TConverterManager
{
public:
    QString GetDefaultDateFormat() const override { return QStringLiteral("yyyy-mm-dd"); }
    QString GetDefaultTimeFormat() const override { return QStringLiteral("hh:nn"); }
    QString GetDefaultDateTimeFormat() const override { return QStringLiteral("c"); }
};

class TFormatRules : public TDlMapRules
{
public:
    const TConverterManager *GetConverterManager() const override
    {
        static const TFormatManager manager;
        return &manager;
    }
};

TEST(TDlMapRules, DateRulesWithoutFormatTakeTheProvidersDefault)
{
    TDBTypeInfos::Instance().Add(61000, QStringLiteral("Test"), false, false);
    TFormatRules rules;
    const struct { std::uint16_t dataType; const char *format, *expected; } cases[] = {
        {21, "", "yyyy-mm-dd"}, {22, "", "hh:nn"}, {24, "", "c"}, {25, "", "c"},
        {23, "dd.mm.yyyy", "dd.mm.yyyy"}, {9, "", ""}};
    for (const auto &c : cases) {
        TDlMapRule rule = Rule("", 61000, -1, -1, c.dataType);
        rule.Format = QString::fromLatin1(c.format);
        ASSERT_TRUE(AddMapRule(rules, rule));
        EXPECT_EQ(rules.Rules.back().Format, QString::fromLatin1(c.expected)) << c.dataType;
    }
}

} // namespace
} // namespace tolvane

namespace tolvane {
namespace {

// A caller that catches the family's base catches every error of type mapping.
TEST(TDlMapRules, MappingErrorsShareTheFamilyBase)
{
    const auto raise = [](int kind) {
        const QString text = QStringLiteral("bad");
        switch (kind) {
        case 0: throw EDataMappingError(text);
        case 1: throw EUnsupportedDataTypeMapping(text);
        case 2: throw EInvalidFieldTypeMapping(text);
        default: throw EInvalidDBTypeMapping(text);
        }
    };
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        EXPECT_THROW(raise(kind), EDataTypeMappingError);
    }
}

// The base collection has no provider behind it: a date rule without a format, which needs the
// provider's default, is refused and not added; rules that need no default still go in.
TEST(TDlMapRules, BaseRulesWithoutConverterManagerRaise)
{
    TDBTypeInfos::Instance().Add(61001, QStringLiteral("Test"), false, false);
    TDlMapRules rules;
    try {
        rules.GetConverterManager();
        ADD_FAILURE() << "no error";
    } catch (const EAssertionFailed &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Assertion failure"));
    }
    EXPECT_THROW(AddMapRule(rules, Rule("", 61001, -1, -1, 21)), EAssertionFailed);
    EXPECT_EQ(rules.Count(), 0);
    EXPECT_TRUE(AddMapRule(rules, Rule("", 61001, -1, -1, 9)));
    EXPECT_EQ(rules.Count(), 1);
}

} // namespace
} // namespace tolvane
