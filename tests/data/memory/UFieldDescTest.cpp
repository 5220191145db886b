/*
 * Checks the descriptor of a record's column: the bytes a data type takes in the record, the flags
 * that follow from the type, and the search for a column by name.
 */
#include "data/memory/UFieldDesc.h"
#include "platform/UException.h"

#include <gtest/gtest.h>

using namespace tolvane;

TEST(TFieldDesc, BufferSizes)
{
    // Texts leave room for a terminator in their own character width: 10 narrow characters take 11
    // bytes, 10 wide ones (10 + 1) * 2 = 22. Variable bytes add two to their length, and a GUID
    // takes 39 although the length given is 5.
    const struct { quint16 code; int length; int expected; } cases[] = {
        {dtString, 10, 11}, {dtWideString, 10, 22}, {dtVarBytes, 10, 12}, {dtGuid, 5, 39},
        {dtBytes, 7, 8}, {dtInt8, 0, 2}, {dtFMTBCD, 0, FmtBcdSize}, {5, 0, UntypedSlotSize},
        {6, 0, UntypedSlotSize}, {dtObject, 0, RefSize}, {dtReference, 0, RefSize},
        {dtTable, 0, RefSize}, {dtCursor, 0, RefSize}, {dtExtString, 80, RefSize},
        {dtSQLTimeStampOffset, 0, SqlTimeStampOffsetSize}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(DataTypeBufferSize(c.code, c.length), c.expected);
    }
}

TEST(TFieldDesc, AssignSetsTheFlagsOfTheDataType)
{
    TFieldDesc fresh;
    EXPECT_TRUE(fresh.Updateable);
    EXPECT_EQ(fresh.ActualFieldNo, -1);

    TFieldDesc memo;
    memo.Name = QStringLiteral("NOTES");
    memo.SetDataType(dtMemo);
    TFieldDesc target;
    target.IsKey = true;
    target.Assign(memo);
    EXPECT_TRUE(target.IsBlob && target.IsSharedObject && target.IsComplex);
    EXPECT_TRUE(target.IsKey); // flags are not copied
    EXPECT_EQ(target.Name, QStringLiteral("NOTES"));

    TFieldDesc heapString;
    heapString.SetDataType(dtExtString);
    // Assign works the flags out anew from the type, so the blob and shared marks left by the memo
    // have to go while IsComplex stays true.
    target.Assign(heapString);
    EXPECT_FALSE(target.IsBlob || target.IsSharedObject);
    EXPECT_TRUE(target.IsComplex);
}

TEST(TFieldDescs, FindFieldPrefersTopLevelThenActualNames)
{
    TFieldDescs fields;
    auto object = std::make_unique<TFieldDesc>();
    object->Name = QStringLiteral("ADDR");
    TFieldDesc *parent = object.get();
    fields.Add(std::move(object));
    auto attribute = std::make_unique<TFieldDesc>();
    attribute->Name = QStringLiteral("CITY");
    attribute->ParentField = parent;
    fields.Add(std::move(attribute));
    auto top = std::make_unique<TFieldDesc>();
    top->Name = QStringLiteral("city");
    TFieldDesc *topLevel = top.get();
    fields.Add(std::move(top));
    auto renamed = std::make_unique<TFieldDesc>();
    renamed->Name = QStringLiteral("ID_1");
    renamed->ActualName = QStringLiteral("ID");
    TFieldDesc *actual = renamed.get();
    fields.Add(std::move(renamed));

    // CITY stands earlier in the list and matches too, but as an attribute of ADDR it yields to
    // the top-level city. The name id matches no Name and is found through ActualName.
    EXPECT_EQ(fields.FindField(QStringLiteral("City")), topLevel);
    EXPECT_EQ(fields.FindField(QStringLiteral("id")), actual);
    EXPECT_EQ(fields.FindField(QStringLiteral("none")), nullptr);
    try {
        fields.FieldByName(QStringLiteral("none"));
        FAIL();
    } catch (const Exception &e) {
        EXPECT_EQ(e.Message(), QStringLiteral("Field none not found"));
    }
}
