// Typing of what the driver describes: the record store's data type of a column, the database
// type codes of the CLI providers with their catalogue, and the checks of user mapping rules.
#include "data/access/components/UDAMapRules.h"
#include "data/access/providers/UODBCCommand.h"
#include "data/access/providers/UODBCDataTypes.h"

#include "CliTestSupport.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

QString MessageOf(const std::unique_ptr<EInvalidFieldTypeMapping> &error)
{
    return error ? error->Message() : QStringLiteral("<none>");
}

QString MessageOf(const std::unique_ptr<Exception> &error)
{
    return error ? error->Message() : QStringLiteral("<none>");
}

// A command whose decimal switches are set directly, without a connection.
class TDescribingCommand : public TDB2Command
{
public:
    // Both switches are always written, so a case with false, false does not depend on the
    // property defaults.
    TDescribingCommand(bool bcd, bool fmtBcd)
    {
        SetProp(prEnableBCD, bcd);
        SetProp(prEnableFMTBCD, fmtBcd);
    }
};

} // namespace

TEST(ODBCColumnTypes, DescribeFieldTypeChoosesTheRecordStoreType)
{
    // Each row gives the driver's description of a column, then the switches, then the expected
    // field. The label serves only to name the row in a failure.
    const struct {
        const char *what;
        SQLSMALLINT sqlType;
        SQLULEN size;
        SQLSMALLINT digits;
        // The first two switches go to the command, the other three into the options. A
        // VARCHAR(300) is a memo without longStrings and dtExtString with it, while VARCHAR(5000)
        // stays a memo even then. With fieldsAsString an INTEGER becomes dtExtString of length
        // 255.
        bool bcd, fmtBcd, longStrings, fieldsAsString, unknownAsString;
        // The sub type keeps the kind of the column when the storage type changes: DECIMAL(31,2)
        // is stored as dtFMTBCD, dtBCD or dtFloat depending on the switches, and its sub type is
        // 103 each time. Size matters too, as VARCHAR(20) gives dtString but VARCHAR(100)
        // dtExtString, both with sub type 1.
        std::uint16_t dataType, subType;
        // These can differ from what the driver reports. With BCD, DECIMAL(10,6) is cut to scale 4
        // and its length drops to 8, which keeps the 10 - 6 = 4 integer digits; DECIMAL(31,2) is
        // cut to length 16. A CLOB reports length 0 whatever its size.
        int length, scale;
        bool fixed;
    } cases[] = {
        {"CHAR(10)", 1, 10, 0, false, false, true, false, false, dtString, 5, 10, 0, true},
        {"VARCHAR(100)", 12, 100, 0, false, false, true, false, false, dtExtString, 1, 100, 0, false},
        {"VARCHAR(20)", 12, 20, 0, false, false, true, false, false, dtString, 1, 20, 0, false},
        {"VARCHAR(300) short", 12, 300, 0, false, false, false, false, false, dtMemo, 1, 300, 0, false},
        {"VARCHAR(300) long", 12, 300, 0, false, false, true, false, false, dtExtString, 1, 300, 0, false},
        {"VARCHAR(5000)", 12, 5000, 0, false, false, true, false, false, dtMemo, 1, 5000, 0, false},
        {"CLOB", -99, 1048576, 0, false, false, true, false, false, dtMemo, 101, 0, 0, false},
        {"DECIMAL(31,2) FMT", 3, 31, 2, false, true, true, false, false, dtFMTBCD, 103, 31, 2, false},
        {"DECIMAL(31,2) BCD", 3, 31, 2, true, false, true, false, false, dtBCD, 103, 16, 2, false},
        {"DECIMAL(31,2)", 3, 31, 2, false, false, true, false, false, dtFloat, 103, 31, 2, false},
        {"DECIMAL(10,6) BCD", 3, 10, 6, true, false, true, false, false, dtBCD, 103, 8, 4, false},
        {"DECFLOAT(16)", -360, 16, 0, false, false, true, false, false, dtExtString, 20, 64, 0, false},
        {"DECFLOAT(34)", -360, 34, 0, false, false, true, false, false, dtExtString, 20, 129, 0, false},
        {"DECFLOAT(34) FMT", -360, 34, 0, false, true, true, false, false, dtFMTBCD, 20, 32, 8, false},
        {"INTEGER", 4, 10, 0, false, false, true, false, false, dtInt32, dtInt32, 10, 0, false},
        {"TIMESTAMP", 93, 26, 6, false, false, true, false, false, dtDateTime, dtDateTime, 0, 0, false},
        {"VARBINARY(8000)", -3, 8000, 0, false, false, true, false, false, dtBlob, dtVarBytes, 8000, 0, false},
        {"BLOB", -98, 0, 0, false, false, true, false, false, dtBlob, 100, 0, 0, false},
        {"INTEGER as string", 4, 10, 0, false, false, true, true, false, dtExtString, dtInt32, 255, 0, false},
        {"unknown as string", 1234, 8, 0, false, false, true, false, true, dtExtString, 0, 255, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh command for each row keeps the decimal switches of one row from reaching the
        // next.
        TDescribingCommand command(c.bcd, c.fmtBcd);
        TODBCDescribeOptions options;
        options.LongStrings = c.longStrings;
        options.FieldsAsString = c.fieldsAsString;
        options.UnknownAsString = c.unknownAsString;
        const TODBCFieldType field =
            command.DescribeFieldType(c.sqlType, c.size, c.digits, false, options);
        EXPECT_EQ(field.DataType, c.dataType);
        EXPECT_EQ(field.SubDataType, c.subType);
        EXPECT_EQ(field.Length, c.length);
        EXPECT_EQ(field.Scale, c.scale);
        EXPECT_EQ(field.Fixed, c.fixed);
    }
}

TEST(ODBCColumnTypes, UnknownTypesAndRulesAndUnicode)
{
    TDescribingCommand command(false, false);
    // The message is compared as well, which EXPECT_THROW cannot do. FAIL records the failure and
    // returns from the test if nothing is thrown. The same type 1234 is accepted in the table
    // above, where UnknownAsString is set.
    try {
        command.DescribeFieldType(1234, 8, 0, false, TODBCDescribeOptions());
        FAIL() << "typed";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Data type is not supported"));
    }
    EXPECT_THROW(command.GetSQLTypeByName(QStringLiteral("XML")), Exception);

    // A rule's data type stands; only the wide sub type and the string heap follow.
    TODBCDescribeOptions rule;
    rule.RuleDataType = dtWideString;
    const TODBCFieldType ruled = command.DescribeFieldType(12, 100, 0, false, rule);
    EXPECT_EQ(ruled.DataType, dtExtWideString);
    EXPECT_EQ(ruled.SubDataType, dtWideString);

    // With UseUnicode (a connection setting) texts are wide.
    auto connection = test::NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QString(),
                                          QString());
    connection->SetProp(prUseUnicode, true);
    command.SetConnection(connection.get());
    // Same input as the CHAR(10) row of the table: the setting turns dtString with sub type 5 into
    // dtWideString with sub type 6, and the field stays fixed.
    const TODBCFieldType wide = command.DescribeFieldType(1, 10, 0, false, TODBCDescribeOptions());
    EXPECT_EQ(wide.DataType, dtWideString);
    EXPECT_EQ(wide.SubDataType, 6);
    EXPECT_TRUE(wide.Fixed);
    // The largest 32-bit signed value yields 0 instead of being taken as a real length; an
    // ordinary length such as 100 passes unchanged.
    EXPECT_EQ(command.GetBinaryLength(2147483647), 0);
    EXPECT_EQ(command.GetBinaryLength(100), 100);
}

TEST(ODBCDataTypes, DatabaseTypeCodesOfColumns)
{
    // In each row the DB2 code is the ODBC code plus 400, for example 2009 and 2409. This holds
    // for the unknown type 1234 as well, where 0 becomes 400, so an unknown type is not 0 on the
    // DB2 side. A null name means that the catalogue has no entry for the DB2 code.
    const struct { SQLSMALLINT sqlType; bool isUnsigned; int odbc, db2; const char *db2Name; }
        cases[] = {
            {4, false, 2009, 2409, "Integer"},
            {-1, false, 2005, 2405, "Clob"},
            {-4, false, 2023, 2423, "Blob"},
            {-99, false, 2025, 2425, nullptr}, // the DB2 catalogue does not declare it
            {5, true, 2029, 2429, nullptr},
            {1234, false, 0, 400, nullptr},
        };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sqlType);
        EXPECT_EQ(ODBCConverterManager().GetDBType(c.sqlType, c.isUnsigned), c.odbc);
        EXPECT_EQ(DB2ConverterManager().GetDBType(c.sqlType, c.isUnsigned), c.db2);
        // The lookup has to follow the DB2ConverterManager call, because obtaining that manager
        // declares the DB2 types.
        const TDBTypeInfo *info = TDBTypeInfos::Instance().FindTypeInfo(c.db2);
        if (c.db2Name) {
            // Must be an ASSERT, since the next line dereferences the pointer.
            ASSERT_NE(info, nullptr);
            EXPECT_EQ(info->Name, QString::fromLatin1(c.db2Name));
        } else {
            EXPECT_EQ(info, nullptr);
        }
    }
    EXPECT_EQ(DB2ConverterManager().GetDBProvider(), 2400);
    // Compares addresses: the rules must hand out the one shared manager, not an equal copy.
    EXPECT_EQ(TDB2MapRules().GetConverterManager(), &DB2ConverterManager());
    // The managers used above have already declared their types, so declaring them again must add
    // no duplicates.
    const int declared = TDBTypeInfos::Instance().Count();
    DeclareODBCDBTypes();
    DeclareDB2DBTypes();
    EXPECT_EQ(TDBTypeInfos::Instance().Count(), declared);
}

namespace {

// Component rules that map field types by their ordinal and count their changes.
class TTestMapRules : public TDAComponentMapRules
{
public:
    // The identity mapping lets a test compare a written rule's DataType directly with a
    // TFieldType.
    std::uint16_t GetDataType(TFieldType fieldType) const override { return fieldType; }
    void Changed() override { ++FChanges; }
    int FChanges = 0;
};

} // namespace

TEST(DAMapRules, FieldAndDatabaseSidesAreChecked)
{
    DB2ConverterManager(); // declares the DB2 types
    // In a rule, -1 stands for "not specified", whereas 0 is a real value: a scale range of 0 to 2
    // is rejected for VarChar. A rule also needs a field name or a database type, so "PRICE" with
    // type 0 passes and an empty name with type 0 does not.
    const auto rule = [](const char *name, std::uint16_t dbType, int lengthMin, int lengthMax,
                         int scaleMin, int scaleMax, TFieldType fieldType, int length,
                         int scale) {
        TDAMapRule r;
        r.FieldName = QString::fromUtf8(name);
        r.DBType = dbType;
        r.DBLengthMin = lengthMin;
        r.DBLengthMax = lengthMax;
        r.DBScaleMin = scaleMin;
        r.DBScaleMax = scaleMax;
        r.FieldType = fieldType;
        r.FieldLength = length;
        r.FieldScale = scale;
        return r;
    };
    // Each rejected row breaks a single condition, so the table does not pin the order in which
    // the checks run.
    const struct { TDAMapRule rule; const char *message; } cases[] = {
        {rule("", 2403, 1, 10, -1, -1, ftString, 20, -1), "<none>"},
        {rule("", 2409, -1, -1, -1, -1, ftInteger, 20, -1),
         "Length cannot be specified for the \"Integer\" field type"},
        {rule("", 2409, -1, -1, -1, -1, ftInteger, -1, 2),
         "Scale cannot be specified for the \"Integer\" field type"},
        {rule("", 2409, -1, -1, -1, -1, ftFixedChar, -1, -1), "Unsupported field type: 23"},
        {rule("", 2409, -1, -1, -1, -1, ftUnknown, -1, -1), "Field type is not defined"},
        {rule("PRICE", 0, -1, -1, -1, -1, ftFMTBcd, 31, 2), "<none>"},
        {rule("", 0, -1, -1, -1, -1, ftString, 5, -1), "Database type is not defined"},
        {rule("", 2499, -1, -1, -1, -1, ftString, 5, -1), "Unsupported database type: 2499"},
        {rule("", 2409, 1, 5, -1, -1, ftString, 5, -1),
         "Length cannot be specified for the \"Integer\" database type"},
        {rule("", 2403, -1, -1, 0, 2, ftString, 5, -1),
         "Scale cannot be specified for the \"VarChar\" database type"},
    };
    TTestMapRules rules;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(MessageOf(rules.CheckMapRule(c.rule)), QString::fromUtf8(c.message));
    }
    EXPECT_EQ(MessageOf(TFieldTypeInfos::Instance().CheckFieldType(ftString, 20, -1)),
              QStringLiteral("<none>"));
    // Pins the size of the field type catalogue; declaring another field type means raising this
    // number.
    EXPECT_EQ(TFieldTypeInfos::Instance().Count(), 26);
}

TEST(DAMapRules, WritingIntoTheProviderRulesDropsOrRaisesInvalidOnes)
{
    DB2ConverterManager();
    TTestMapRules rules;
    TDAMapRule varchar;
    varchar.DBType = 2403;
    varchar.FieldType = ftWideString;
    varchar.FieldLength = 40;
    rules.Add(varchar);
    TDAMapRule unknown;
    unknown.DBType = 2499;
    unknown.FieldType = ftString;
    rules.Add(unknown);
    // Add notifies once per rule and also accepts the one with the undeclared type 2499; validity
    // is only checked when the rules are written out.
    EXPECT_EQ(rules.FChanges, 2);
    TDB2MapRules target;
    EXPECT_THROW(rules.WriteToDlMapRules(target), EInvalidDBTypeMapping);
    rules.IgnoreInvalidRules = true;
    rules.WriteToDlMapRules(target);
    // One rule, not two: the valid rule is not doubled by the earlier write that threw. The ASSERT
    // also guards the indexing below.
    ASSERT_EQ(target.Count(), 1);
    EXPECT_EQ(target.Rules[0].DataType, ftWideString);
    EXPECT_EQ(target.Rules[0].FieldLength, 40);

    TTestMapRules copy;
    rules.AssignTo(copy);
    EXPECT_EQ(copy.Count(), 2);
    // Assigning notifies the target once for the whole set, not once per rule, and the invalid
    // rule is copied too.
    EXPECT_EQ(copy.FChanges, 1);
}
