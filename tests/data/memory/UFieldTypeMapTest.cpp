/*
 * Checks the table that turns column type codes into field types and back, and the sub type that
 * picks a closer code for some field types.
 */
#include "data/memory/UFieldTypeMap.h"

#include "data/memory/UDlAssert.h"
#include "data/memory/UFieldDesc.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TFieldTypeMap, ForwardAndReverse)
{
    const TFieldTypeMap &map = TFieldTypeMap::Instance();
    const struct { quint16 code; int fieldType; } forward[] = {
        {0, ftUnknown}, {1, ftString}, {2, ftString}, {3, ftWideString}, {4, ftWideString},
        {9, ftInteger}, {14, ftLargeint}, {19, ftBCD}, {25, 99}, {28, ftVarBytes},
        {29, ftVarBytes}, {38, ftGuid}, {39, ftCursor}};
    for (const auto &c : forward) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(map.GetFieldType(c.code), c.fieldType);
    }
    // A code without a field type raises, while the reverse direction below answers 0 for a field
    // type it has no code for, -1 and 52 included.
    for (const quint16 code : {5, 6, 40, 1000}) {
        SCOPED_TRACE(code);
        EXPECT_THROW(map.GetFieldType(code), EAssertionFailed);
    }
    // The reverse is not the exact inverse: code 14 gives ftLargeint, yet ftLargeint gives 10, and
    // ftAutoInc shares code 9 with ftInteger.
    const struct { int fieldType; quint16 code; } reverse[] = {
        {99, 25}, {ftTimeStampOffset, 25}, {ftAutoInc, 9}, {ftLargeint, 10}, {ftGraphic, 30},
        {ftFmtMemo, 31}, {ftFixedChar, 1}, {ftFixedWideChar, 3}, {ftParadoxOle, 0},
        {ftOraClob, 0}, {ftObject, 0}, {ftSingle, 15}, {-1, 0}, {52, 0}};
    for (const auto &c : reverse) {
        SCOPED_TRACE(c.fieldType);
        EXPECT_EQ(map.GetDataType(c.fieldType, 0), c.code);
    }
}

// The sub type is taken by its value alone, also across families (a float column asked for
// unsigned 32-bit values); it refines only the codes 8, 10 and 16.
TEST(TFieldTypeMap, PreferredSubTypeRefinesSmallintLargeintAndFloat)
{
    const TFieldTypeMap &map = TFieldTypeMap::Instance();
    // A smallint asked for as 7 becomes 7, but sub type 12 is not among the accepted ones and
    // leaves 8. An integer keeps its 9 when asked for 7, since that code is not refined.
    const struct { int fieldType; quint16 subType, code; } cases[] = {
        {ftSmallint, 7, 7},   {ftSmallint, 11, 11}, {ftSmallint, 13, 13}, {ftSmallint, 12, 8},
        {ftInteger, 7, 9},    {ftLargeint, 11, 11}, {ftLargeint, 13, 13}, {ftLargeint, 15, 15},
        {ftSmallint, 15, 15}, {ftFloat, 15, 15},    {ftFloat, 13, 13},    {ftFloat, 7, 7},
        {ftFloat, 11, 11},    {ftString, 7, 1},     {ftFloat, 12, 16},    {ftWord, 7, 12},
        {ftExtended, 15, 17}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.fieldType << " " << c.subType);
        EXPECT_EQ(map.GetDataType(c.fieldType, c.subType), c.code);
    }
}
