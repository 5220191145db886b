// The database types of the CLI providers are in the catalogue as soon as the providers are
// registered: a suite of its own, so that its process has fetched nothing before.
#include "CliTestSupport.h"

#include "data/access/components/UDAMapRules.h"
#include "data/access/provider/UDlTypeMap.h"
#include "data/access/universal/UUniConnection.h"
#include "platform/UFieldTypes.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

TEST(TCliTypeCatalogue, ARuleOnADB2TypeHoldsBeforeTheFirstFetch)
{
    TFakeCli fake;
    TUniConnection connection;
    SetFakeLogon(connection);
    TDAMapRule rule;
    rule.DBType = 2409; // DB2 "Integer"
    rule.FieldType = ftString;
    connection.DataTypeMap().Add(rule);
    connection.Connect();
    EXPECT_EQ(connection.GetIConnection()->DataTypeMap().Count(), 1);

    // Where invalid rules are dropped quietly, it is kept all the same.
    connection.DataTypeMap().IgnoreInvalidRules = true;
    connection.DataTypeMap().Add(rule);
    connection.Connect();
    EXPECT_EQ(connection.GetIConnection()->DataTypeMap().Count(), 2);
    for (const std::uint16_t code : {2001, 2031, 2401, 2423})
        EXPECT_NE(TDBTypeInfos::Instance().FindTypeInfo(code), nullptr) << code;
}
