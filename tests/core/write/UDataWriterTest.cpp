/*
 * Checks that the base writer builds its description text and field count from what a subclass
 * overrides: three names give 3, and the text carries the stub's class name.
 */
#include "core/write/UDataWriter.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

class TTableWriterStub : public TDataWriter
{
public:
    QStringList GetFieldNames() override { return {"ID", "NAME", "CITY"}; }
    QString GetDescription() override { return QStringLiteral("To Table: SALES.ORDERS"); }
};

} // namespace

TEST(DataWriter, DescriptionTextAndFieldCountComeFromTheSlots)
{
    TTableWriterStub writer;
    EXPECT_EQ(writer.GetDescriptionText(),
              QStringLiteral("DataWriter class TTableWriterStub\r\n Desc: To Table: SALES.ORDERS"));
    EXPECT_EQ(writer.GetFieldCount(), 3);
}
