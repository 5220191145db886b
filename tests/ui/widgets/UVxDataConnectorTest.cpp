/*
 * Checks that a data connector keeps a line edit in step with one field of a dataset. A small
 * string table feeds a data source, a dataset source wraps that, and the connector listens to the
 * wrapper. Record moves, closing and cancelling travel down to the edit; typing travels up through
 * Modify and reaches the record on Post or UpdateRecord. The tests also cover the separate field
 * list, a master connector, and sources and connectors that are destroyed in either order.
 */
#include "ui/widgets/UVxCustomEditDataConnector.h"
#include "ui/widgets/data/UVxDataSetSource.h"

#include "StringTable.h"

#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace tolvane;
using test::TStringTable;

namespace {

// An edit bound to the NAME field the way the edit boxes bind theirs: typing marks the
// connector modified.
struct TBoundEdit
{
    TBoundEdit()
    {
        // textEdited fires for user input but not for setText, so a value the connector puts into
        // the edit does not mark it modified.
        QObject::connect(&Edit, &QLineEdit::textEdited, [this] { Connector.Modify(); });
        // The field is named before there is a source; it is looked up once a source is set.
        Connector.SetDataField(QStringLiteral("NAME"));
    }
    QLineEdit Edit;
    // Declared after the edit it is built on, and so destroyed before it.
    TVxCustomEditDataConnector Connector{Edit};
};

class TVxDataConnectorTest : public testing::Test
{
protected:
    void SetUp() override
    {
        Table.Open();
        Bound.Connector.SetDataSource(&Source);
    }
    // Each of the next two members takes the address of the one before it, and Bound is connected
    // to the last of them, so this order matters. Destruction runs backwards: the connector goes
    // first, the table last.
    TStringTable Table{{"NAME", "CODE"}, {{"ada", "1"}, {"bob", "2"}}};
    TDataSource DataSource{&Table};
    TVxDataSetSource Source{&DataSource};
    TBoundEdit Bound;
};

} // namespace

TEST(TVxDataConnector, WithoutASourceItIsInactiveAndChangesNothing)
{
    TBoundEdit bound;
    bound.Edit.setText(QStringLiteral("kept"));
    // Modify is the call that would set the modified mark; with no source it has nothing to edit,
    // and none of the four calls may disturb the text.
    bound.Connector.Modify();
    bound.Connector.Edit();
    bound.Connector.Reset();
    bound.Connector.UpdateRecord();
    EXPECT_FALSE(bound.Connector.Active());
    EXPECT_FALSE(bound.Connector.Modified());
    EXPECT_FALSE(bound.Connector.CanEdit());
    EXPECT_FALSE(bound.Connector.DataSetConnected());
    EXPECT_EQ(bound.Connector.FieldCount(), 0);
    EXPECT_FALSE(bound.Connector.Field().IsValid());
    EXPECT_EQ(bound.Edit.text(), QStringLiteral("kept"));
}

TEST_F(TVxDataConnectorTest, ShowsTheFieldAndFollowsRecordMoves)
{
    EXPECT_TRUE(Bound.Connector.Active());
    EXPECT_EQ(Bound.Connector.FieldCount(), 2);
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("ada"));
    EXPECT_FALSE(Bound.Edit.isReadOnly());
    // The edit is checked straight after the move, without processing events: notifications arrive
    // within the call.
    Table.Next();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("bob"));
    Table.First();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("ada"));
    // Naming another field reads the current record again; that is the first one, so its CODE is
    // shown.
    Bound.Connector.SetDataField(QStringLiteral("CODE"));
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("1"));
}

TEST_F(TVxDataConnectorTest, TypingEditsTheRecordAndPostingWritesTheTextBack)
{
    // On the second record, so that the write into Rows[1] below shows the text going to the
    // current record and not just to the first.
    Table.Next();
    Bound.Edit.setFocus();
    QTest::keyClicks(&Bound.Edit, QStringLiteral("!"));
    // The dataset entered edit mode without showing the field's old value over the typing.
    EXPECT_EQ(Table.State(), dsEdit);
    EXPECT_TRUE(Bound.Connector.Modified());
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("bob!"));
    // Nothing here calls UpdateRecord: posting itself makes the connector hand over its text
    // before the record is stored.
    Table.Post();
    EXPECT_FALSE(Bound.Connector.Modified());
    EXPECT_EQ(Table.Rows[1], QStringList({"bob!", "2"}));
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("bob!"));
}

TEST_F(TVxDataConnectorTest, CancelAndResetShowTheStoredValueAgain)
{
    QTest::keyClicks(&Bound.Edit, QStringLiteral("x"));
    Table.Cancel();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("ada"));
    // Typing again after the cancel starts a new edit, which Reset then drops on the connector's
    // side. Unlike a disconnection, that leaves the connector active.
    QTest::keyClicks(&Bound.Edit, QStringLiteral("y"));
    Bound.Connector.Reset();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("ada"));
    EXPECT_FALSE(Bound.Connector.Modified());
    EXPECT_TRUE(Bound.Connector.Active());
}

TEST_F(TVxDataConnectorTest, UpdateRecordWritesOnlyAModifiedValue)
{
    // The table is put into edit mode by hand, since setText does not go through Modify. The first
    // UpdateRecord finds nothing modified and leaves "ada"; after Modify the same text is written.
    Table.Edit();
    Bound.Edit.setText(QStringLiteral("not typed"));
    Bound.Connector.UpdateRecord();
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("ada"));
    Bound.Connector.Modify();
    Bound.Connector.UpdateRecord();
    EXPECT_EQ(Table.FieldByName(QStringLiteral("NAME"))->AsString(), QStringLiteral("not typed"));
    EXPECT_FALSE(Bound.Connector.Modified());
}

TEST_F(TVxDataConnectorTest, AReadOnlyFieldRefusesEdits)
{
    TField *name = Table.FieldByName(QStringLiteral("NAME"));
    name->ReadOnly = true;
    // The move refreshes the edit after the flag has changed on the open table.
    Table.Next();
    EXPECT_TRUE(Bound.Edit.isReadOnly());
    EXPECT_FALSE(Bound.Connector.CanEdit());
    QTest::keyClicks(&Bound.Edit, QStringLiteral("z"));
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("bob"));
    Bound.Connector.Modify(); // as an edit does on a key it lets through
    EXPECT_EQ(Table.State(), dsBrowse);
    // The table as a whole may still be edited; it is the field that refuses the value.
    Table.Edit();
    try {
        name->SetAsString(QStringLiteral("z"));
        ADD_FAILURE() << "a read-only field took a value";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Table: Field 'NAME' cannot be modified"));
    }
}

TEST_F(TVxDataConnectorTest, ClosingTheDatasetEmptiesTheEdit)
{
    // A closed dataset leaves the edit empty but not read-only. The connector keeps the field's
    // name, so opening the table again finds the field without a new binding.
    Table.Close();
    EXPECT_TRUE(Bound.Edit.text().isEmpty());
    EXPECT_FALSE(Bound.Edit.isReadOnly());
    EXPECT_FALSE(Bound.Connector.Field().IsValid());
    Table.Open();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("ada"));
}

TEST_F(TVxDataConnectorTest, AMasterHearsEveryNotificationOfItsConnector)
{
    // The master has no source: a record change it hears empties its edit.
    TBoundEdit master;
    master.Edit.setText(QStringLiteral("stale"));
    Bound.Connector.SetMaster(&master.Connector);
    Table.Next();
    EXPECT_EQ(Bound.Edit.text(), QStringLiteral("bob"));
    EXPECT_TRUE(master.Edit.text().isEmpty());
    // The master is a local and goes before the fixture's connector, so the link is undone while
    // both live.
    Bound.Connector.SetMaster(nullptr);
}

TEST_F(TVxDataConnectorTest, SourceAndConnectorMayGoInEitherOrder)
{
    {
        TBoundEdit second;
        second.Connector.SetDataSource(&Source);
        EXPECT_EQ(second.Edit.text(), QStringLiteral("ada"));
    } // leaves the source
    // This move notifies the source's connectors, so the one just destroyed must have taken itself
    // off the list.
    Table.Next();
    auto source = std::make_unique<TVxDataSetSource>(&DataSource);
    TBoundEdit third;
    third.Connector.SetDataSource(source.get());
    source.reset(); // disconnects its connectors
    EXPECT_EQ(third.Connector.DataSource(), nullptr);
    EXPECT_FALSE(third.Connector.Active());
    EXPECT_TRUE(third.Edit.text().isEmpty());
    // The other direction: the data source now notifies its listeners after the dataset source has
    // gone.
    Table.Prior();
}

TEST_F(TVxDataConnectorTest, AssignTakesSourceAndField)
{
    TBoundEdit copy;
    // Set to a different field first, so that "NAME" below can only come from Assign.
    copy.Connector.SetDataField(QStringLiteral("CODE"));
    copy.Connector.Assign(Bound.Connector);
    EXPECT_EQ(copy.Connector.DataSource(), &Source);
    EXPECT_EQ(copy.Connector.DataField(), QStringLiteral("NAME"));
    EXPECT_EQ(copy.Edit.text(), QStringLiteral("ada"));
}

TEST_F(TVxDataConnectorTest, FieldListHoldsSeveralFieldsUntilLayoutChangeOrDisconnection)
{
    TVxDataConnector &connector = Bound.Connector;
    // The list is separate from DataField: NAME is bound, yet nothing is listed.
    EXPECT_EQ(connector.Fields().Count(), 0);
    connector.AddField(QStringLiteral("NAME"));
    connector.AddField(QStringLiteral("CODE"));
    ASSERT_EQ(connector.Fields().Count(), 2);
    // The listed fields read the current record, so after the move they give its values without
    // being added again.
    Table.Next();
    EXPECT_EQ(connector.Fields().Items(0).AsString(), QStringLiteral("bob"));
    EXPECT_EQ(connector.Fields().Items(1).AsString(), QStringLiteral("2"));
    EXPECT_THROW(connector.Fields().Items(2), std::out_of_range);
    connector.ClearFields();
    EXPECT_EQ(connector.Fields().Count(), 0);

    // The order counts: the disconnection comes last because it leaves the connector without a
    // source, which the final check needs.
    const struct { const char *name; std::function<void()> act; } cases[] = {
        {"layout change", [&] { connector.Notify(cmLayoutChanged); }},
        {"disconnection", [&] { connector.SetDataSource(nullptr); }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        connector.AddField(QStringLiteral("NAME"));
        c.act();
        EXPECT_EQ(connector.Fields().Count(), 0);
    }
    // Without a source a field can be listed but is not valid.
    EXPECT_FALSE(connector.AddField(QStringLiteral("NAME")).IsValid());
}
