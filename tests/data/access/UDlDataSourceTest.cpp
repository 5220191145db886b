// The data sources of the components.
#include "data/access/components/UDlDataSource.h"

#include "Utf8Text.h"
#include "data/memory/UVirtualTable.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

TEST(TUniDataSource, AssignCopiesTheDataSetAutoEditAndEnabled)
{
    TVirtualTable table;
    table.AddField(Q("NAME"), ftWideString, 10);
    table.Open();
    table.Append();
    table.FieldByName(Q("NAME"))->SetAsString(Q("a"));
    table.Post();

    TUniDataSource source(&table);
    source.AutoEdit = false;
    source.SetEnabled(false);
    TUniDataSource copy;
    copy.Assign(source);
    EXPECT_EQ(copy.DataSet(), &table);
    EXPECT_FALSE(copy.AutoEdit);
    EXPECT_FALSE(copy.Enabled());

    // A link that asks to edit edits only through a data source with AutoEdit.
    copy.SetEnabled(true);
    TDataLink link;
    link.SetDataSource(&copy);
    EXPECT_FALSE(link.Edit());
    EXPECT_EQ(table.State(), dsBrowse);
    copy.AutoEdit = true;
    EXPECT_TRUE(link.Edit());
    EXPECT_EQ(table.State(), dsEdit);
    table.Cancel();
}
