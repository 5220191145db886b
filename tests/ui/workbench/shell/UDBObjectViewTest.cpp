// The object tree's controller and model without widgets: what a logon loads, the groups that
// ask for their names only when opened, the schema choice, the selection and the popup
// commands.
#include "ui/workbench/shell/UDBObjectView.h"

#include "FakeDBObjects.h"
#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "platform/UGuard.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"

#include <QAbstractItemModelTester>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

using TKind = TDBObjectTreeModel::TNodeKind;

// Drives the object view and its tree model against a fake dictionary and a scripted prompter,
// with no widget in between. A test puts names into FFactory.Dictionary, calls Bind, and reads the
// outcome from the model's rows, the controller's getters and what the dictionary recorded in
// Asked, SelectedSchema and SelectedTable. CurrentSchema has to be set before Bind, which picks
// the schema from it. A group's rows exist only once it has been fetched, so the helpers fetch on
// demand, and that leaves its own entries in Asked; tests clear Asked just before the step whose
// queries they check.
class DBObjectView : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The installed unique_ptr owns the prompter; FPrompter is only a second way in, to set
        // answers and read messages, and is valid until TearDown.
        FPrompter = new TScriptedPrompter;
        FPreviousPrompter = SetPrompter(std::unique_ptr<IPrompter>(FPrompter));
        TFakeDictionary &dictionary = FFactory.Dictionary;
        dictionary.SchemaNames = {QStringLiteral("ADMIN"), QStringLiteral("SALES")};
        dictionary.CurrentSchema = QStringLiteral("ADMIN");
        // ADMIN gets a table but no entry for views, which gives the tests a group whose answer is
        // empty.
        dictionary.Tables[QStringLiteral("ADMIN")] = {QStringLiteral("USERS")};
        // Two of these tables bear the captions of the groups, so any code that found a group by
        // its text could land on a table instead.
        dictionary.Tables[QStringLiteral("SALES")] = {
            QStringLiteral("ORDERS"), QStringLiteral("Views"), QStringLiteral("Tables")};
        dictionary.Views[QStringLiteral("SALES")] = {QStringLiteral("OPEN_ORDERS")};
    }
    // Puts the former prompter back; the scripted one goes with the discarded return value, so
    // FPrompter must not be used after this.
    void TearDown() override { SetPrompter(std::move(FPreviousPrompter)); }

    TDBObjectTreeModel &Model() const { return FView.Model(); }
    QModelIndex Group(TKind kind) const { return Model().GroupIndex(kind); }
    // The names below a group, fetched when the group has not asked yet.
    QStringList Names(TKind group) const
    {
        if (Model().canFetchMore(Group(group)))
            Model().fetchMore(Group(group));
        QStringList names;
        for (int row = 0; row < Model().rowCount(Group(group)); ++row)
            names << Model().index(row, 0, Group(group)).data().toString();
        return names;
    }
    // Fetches the group through Names first, as an unopened group has no rows to search. It
    // compares ObjectName rather than the displayed text, so that " T" and "T " are told apart
    // exactly. A name that is not there gives an invalid index, which SelectionChanged takes as
    // nothing selected, so a misspelt name shows up as an empty selection and not as an error
    // here.
    QModelIndex Object(TKind group, const QString &name) const
    {
        Names(group);
        const QModelIndex parent = Group(group);
        for (int row = 0; row < Model().rowCount(parent); ++row) {
            if (Model().ObjectName(Model().index(row, 0, parent)) == name)
                return Model().index(row, 0, parent);
        }
        return QModelIndex();
    }
    // One state for each command in the order of the enum, whose values must run from 0 without
    // gaps up to CommandCount. The tests compare with vectors of five, so a sixth command makes
    // them fail by length until they are extended.
    std::vector<bool> Enabled() const
    {
        std::vector<bool> states;
        for (int i = 0; i < TDBObjectView::CommandCount; ++i)
            states.push_back(FView.IsEnabled(TDBObjectView::TCommand(i)));
        return states;
    }

    // Declared before FView and so destroyed after it: the view goes on querying the dictionary
    // after Bind has returned.
    TFakeFactory FFactory;
    TDBObjectView FView;
    TScriptedPrompter *FPrompter = nullptr;
    std::unique_ptr<IPrompter> FPreviousPrompter;
};

} // namespace

TEST_F(DBObjectView, BindChoosesTheCurrentSchemaWhenTheDatabaseHasIt)
{
    const struct { const char *current, *chosen; } cases[] = {
        {"SALES", "SALES"}, {"ADMIN", "ADMIN"}, {"NOBODY", ""}, {"", ""}};
    // The same view is bound again for each row, so the rows build on each other: "NOBODY" comes
    // after "ADMIN" was chosen and must end with no schema, not with the one left from the logon
    // before.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.current);
        FFactory.Dictionary.CurrentSchema = QString::fromLatin1(c.current);
        FView.Bind(FFactory);
        EXPECT_TRUE(FView.SchemasShown());
        EXPECT_EQ(FView.Schemas(), FFactory.Dictionary.SchemaNames);
        EXPECT_EQ(FView.GetSchemaName(), QString::fromLatin1(c.chosen));
        EXPECT_EQ(FFactory.Dictionary.SelectedSchema, QString::fromLatin1(c.chosen));
    }
}

TEST_F(DBObjectView, TheTreeAsksForAGroupsNamesOnlyWhenItOpens)
{
    // Attached before Bind so that it also watches the reset and the insertions that follow; in
    // Fatal mode the first inconsistency aborts the run.
    QAbstractItemModelTester tester(&Model(),
                                    QAbstractItemModelTester::FailureReportingMode::Fatal);
    // The tester would fetch from inside its own reset handler, before it counts the reset as
    // done, and then take the insertion for one nested in the reset: the test fetches instead.
    tester.setUseFetchMore(false);
    FFactory.Dictionary.CurrentSchema = QStringLiteral("SALES");
    FView.Bind(FFactory);
    // Drops what Bind itself asked for, so that the list below holds the tree's queries alone.
    FFactory.Dictionary.Asked.clear();

    const QModelIndex root = Model().RootIndex();
    ASSERT_EQ(Model().rowCount(), 1);
    EXPECT_EQ(root.data().toString(), QStringLiteral("SAMPLE"));
    EXPECT_EQ(Model().rowCount(root), 2);
    const struct
    {
        TKind kind;
        const char *text;
        int image, childImage;
        QStringList names;
    } groups[] = {
        {TDBObjectTreeModel::nkTables, "Tables", 1, 3,
         {QStringLiteral("ORDERS"), QStringLiteral("Views"), QStringLiteral("Tables")}},
        {TDBObjectTreeModel::nkViews, "Views", 2, 4, {QStringLiteral("OPEN_ORDERS")}}};
    for (const auto &g : groups) {
        SCOPED_TRACE(g.text);
        const QModelIndex group = Group(g.kind);
        EXPECT_EQ(group.parent(), root);
        EXPECT_EQ(group.data().toString(), QString::fromLatin1(g.text));
        EXPECT_EQ(group.data(TDBObjectTreeModel::ImageIndexRole).toInt(), g.image);
        // An unopened group claims children while its row count is 0. A view draws the expander
        // from this answer; without it the user could not open the group, and its names would
        // never be fetched.
        EXPECT_TRUE(Model().hasChildren(group));
        EXPECT_EQ(Model().rowCount(group), 0);
        EXPECT_TRUE(Model().canFetchMore(group));
    }
    // Reading captions, images, parents and row counts must not reach the database.
    EXPECT_TRUE(FFactory.Dictionary.Asked.isEmpty());
    EXPECT_EQ(root.data(TDBObjectTreeModel::ImageIndexRole).toInt(), 0);

    // Tables named like the groups stay tables: the groups are the root's own children.
    for (const auto &g : groups) {
        SCOPED_TRACE(g.text);
        EXPECT_EQ(Names(g.kind), g.names);
        EXPECT_FALSE(Model().canFetchMore(Group(g.kind)));
        const QModelIndex first = Model().index(0, 0, Group(g.kind));
        EXPECT_EQ(first.parent(), Group(g.kind));
        EXPECT_EQ(first.data(TDBObjectTreeModel::ImageIndexRole).toInt(), g.childImage);
        EXPECT_FALSE(first.data(Qt::DecorationRole).value<QIcon>().isNull());
    }
    // The whole list is compared, so a second query for either group would fail here as well.
    EXPECT_EQ(FFactory.Dictionary.Asked,
              QStringList({QStringLiteral("tables SALES"), QStringLiteral("views SALES")}));
    EXPECT_EQ(Model().rowCount(Group(TDBObjectTreeModel::nkViews)), 1);

    // A refresh asks the groups that had asked again at once, so that a view that had seen
    // them learns of their new names; one that never asked waits until it opens.
    FFactory.Dictionary.Asked.clear();
    FFactory.Dictionary.Views[QStringLiteral("SALES")] << QStringLiteral("ALL_ORDERS");
    FView.Refresh();
    EXPECT_EQ(FFactory.Dictionary.Asked,
              QStringList({QStringLiteral("tables SALES"), QStringLiteral("views SALES")}));
    // Counted on the model directly and not through Names, which would fetch on demand and so hide
    // a refresh that had not reloaded. Views goes from 1 to 2 with ALL_ORDERS; Tables stays at 3.
    EXPECT_EQ(Model().rowCount(Group(TDBObjectTreeModel::nkTables)), 3);
    EXPECT_EQ(Model().rowCount(Group(TDBObjectTreeModel::nkViews)), 2);
    // A new logon sets both groups back to not asked, so the refresh after it has nothing to ask.
    FView.Bind(FFactory);
    FFactory.Dictionary.Asked.clear();
    FView.Refresh();
    EXPECT_TRUE(FFactory.Dictionary.Asked.isEmpty());
    EXPECT_TRUE(Model().canFetchMore(Group(TDBObjectTreeModel::nkTables)));
    FView.Clear();
    EXPECT_EQ(Model().rowCount(), 0);
}

TEST_F(DBObjectView, AnEmptyGroupHasNoChildrenOnceAsked)
{
    FFactory.Dictionary.CurrentSchema = QStringLiteral("ADMIN");
    FView.Bind(FFactory);
    EXPECT_TRUE(Names(TDBObjectTreeModel::nkViews).isEmpty());
    // The answer turns from true to false once the empty list is in, which takes the expander
    // away.
    EXPECT_FALSE(Model().hasChildren(Group(TDBObjectTreeModel::nkViews)));
}

TEST_F(DBObjectView, PickingASchemaRenamesTheRootAndListsItsObjects)
{
    FView.Bind(FFactory);
    // Opens Tables under ADMIN first, so that the change of schema has loaded names to replace:
    // USERS must not survive into SALES.
    EXPECT_EQ(Names(TDBObjectTreeModel::nkTables), QStringList{QStringLiteral("USERS")});
    FView.SchemaChanged(QStringLiteral("SALES"));
    EXPECT_EQ(Model().RootIndex().data().toString(), QStringLiteral("SALES"));
    EXPECT_EQ(FView.GetSchemaName(), QStringLiteral("SALES"));
    EXPECT_EQ(FFactory.Dictionary.SelectedSchema, QStringLiteral("SALES"));
    EXPECT_EQ(Names(TDBObjectTreeModel::nkViews), QStringList{QStringLiteral("OPEN_ORDERS")});
    // value(0) gives an empty string for an empty list, so a failed load ends in a failed
    // comparison and not in an access out of range.
    EXPECT_EQ(Names(TDBObjectTreeModel::nkTables).value(0), QStringLiteral("ORDERS"));

    // The next logon shows the database's name again.
    FView.Bind(FFactory);
    EXPECT_EQ(Model().RootIndex().data().toString(), QStringLiteral("SAMPLE"));
}

TEST_F(DBObjectView, TheSelectionDecidesTheTableCommands)
{
    FFactory.Dictionary.CurrentSchema = QStringLiteral("SALES");
    bool viewed = false;
    FView.OnViewTableData = [&] { viewed = true; };
    // The handler is already set here, so it is the missing logon alone that keeps the commands
    // off.
    EXPECT_EQ(Enabled(), std::vector<bool>(5, false)); // unbound
    FView.Bind(FFactory);
    // Refresh, Create Table, Drop Table, View Table Struct, View Table Data.
    EXPECT_EQ(Enabled(), std::vector<bool>(5, true));

    const struct { TKind group; const char *name; const char *table, *object; } cases[] = {
        {TDBObjectTreeModel::nkTables, "ORDERS", "ORDERS", "ORDERS"},
        {TDBObjectTreeModel::nkTables, "Views", "Views", "Views"},
        {TDBObjectTreeModel::nkViews, "OPEN_ORDERS", "", "OPEN_ORDERS"},
        {TDBObjectTreeModel::nkNone, "(group)", "", ""},
        {TDBObjectTreeModel::nkNone, "(none)", "", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QModelIndex node;
        if (c.group != TDBObjectTreeModel::nkNone)
            node = Object(c.group, QString::fromLatin1(c.name));
        else if (QByteArray(c.name) == "(group)")
            node = Group(TDBObjectTreeModel::nkTables);
        // Each row replaces the selection of the row before. OPEN_ORDERS follows a table and must
        // clear the table name while setting the object name; the group node and the invalid index
        // then clear both.
        FView.SelectionChanged(node);
        EXPECT_EQ(FView.GetSelectedTableName(), QString::fromLatin1(c.table));
        EXPECT_EQ(FView.GetSelectedObjectName(), QString::fromLatin1(c.object));
        EXPECT_EQ(FFactory.Dictionary.SelectedTable, QString::fromLatin1(c.table));
        // The expected table's first character decides: "ORDERS" wants Drop Table on, while the
        // view, with "" as its table, wants it off.
        EXPECT_EQ(FView.IsEnabled(TDBObjectView::cmDropTable), *c.table != 0);
    }
    FView.Execute(TDBObjectView::cmViewTableData);
    EXPECT_TRUE(viewed);

    FView.Clear();
    EXPECT_EQ(Enabled(), std::vector<bool>(5, false));
    EXPECT_FALSE(FView.SchemaChooserEnabled());
    EXPECT_TRUE(FView.Schemas().isEmpty());
    // Without a handler the command stays off even after a logon.
    FView.OnViewTableData = nullptr;
    FView.Bind(FFactory);
    EXPECT_FALSE(FView.IsEnabled(TDBObjectView::cmViewTableData));
}

// A refresh takes a selected table or view away with the old names, and the table commands
// with it; the commands a logon turned on stay on while nothing was selected.
TEST_F(DBObjectView, ARefreshLeavesNoTableOrViewSelected)
{
    FFactory.Dictionary.CurrentSchema = QStringLiteral("SALES");
    const auto tableCommandsOn = [&] {
        return FView.IsEnabled(TDBObjectView::cmDropTable)
               && FView.IsEnabled(TDBObjectView::cmViewTableStruct);
    };
    FView.Bind(FFactory);
    FView.Refresh();
    EXPECT_TRUE(tableCommandsOn());

    const struct { TKind group; const char *name; } selected[] = {
        {TDBObjectTreeModel::nkTables, "ORDERS"}, {TDBObjectTreeModel::nkViews, "OPEN_ORDERS"}};
    for (const auto &c : selected) {
        SCOPED_TRACE(c.name);
        FView.SelectionChanged(Object(c.group, QString::fromLatin1(c.name)));
        // Guards the checks after the refresh: had Object found nothing, the names would be empty
        // from the start and prove nothing.
        ASSERT_FALSE(FView.GetSelectedObjectName().isEmpty());
        FView.Refresh();
        EXPECT_EQ(FView.GetSelectedObjectName(), QString());
        EXPECT_EQ(FFactory.Dictionary.SelectedTable, QString());
        EXPECT_FALSE(tableCommandsOn());
    }
}

TEST_F(DBObjectView, DropTableWantsATableAndAConfirmation)
{
    FFactory.Dictionary.CurrentSchema = QStringLiteral("SALES");
    FFactory.Dictionary.Tables[QStringLiteral("SALES")]
        << QStringLiteral(" T") << QStringLiteral("T ") << QStringLiteral("\"T\"");
    FView.Bind(FFactory);
    // Enabled after the logon, before any table is picked.
    FView.Execute(TDBObjectView::cmDropTable);
    EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Please select a table.")});

    FPrompter->Messages.clear();
    FView.SelectionChanged(Object(TDBObjectTreeModel::nkTables, QStringLiteral("ORDERS")));
    // Cleared only after Object, whose fetch of the group is recorded too.
    FFactory.Dictionary.Asked.clear();
    FPrompter->Answers = {mrCancel};
    FView.Execute(TDBObjectView::cmDropTable); // cancelled: no statement, no reload
    EXPECT_EQ(FPrompter->Messages, QStringList{QStringLiteral("Drop table ORDERS?")});
    EXPECT_EQ(FView.GetSelectedTableName(), QStringLiteral("ORDERS"));
    EXPECT_FALSE(Model().canFetchMore(Group(TDBObjectTreeModel::nkTables)));
    EXPECT_TRUE(FFactory.Dictionary.Asked.isEmpty());

    // Tables whose names differ in blanks or quotes alone are asked for apart, each exactly.
    const struct { const char *table, *message; } names[] = {
        {" T", "Drop table \" T\"?"},
        {"T ", "Drop table \"T \"?"},
        {"\"T\"", "Drop table \"\"\"T\"\"\"?"},
    };
    // A plain name such as ORDERS is shown bare, the others delimited with their inner quotes
    // doubled: the three characters "T" become ""T"" and, with the outer pair, """T""".
    for (const auto &n : names) {
        SCOPED_TRACE(n.table);
        FPrompter->Messages.clear();
        FView.SelectionChanged(Object(TDBObjectTreeModel::nkTables, QString::fromUtf8(n.table)));
        FPrompter->Answers = {mrCancel};
        FView.Execute(TDBObjectView::cmDropTable);
        EXPECT_EQ(FPrompter->Messages, QStringList{QString::fromUtf8(n.message)});
    }
}

TEST_F(DBObjectView, TheBusyStateEndsAlsoWhenTheCatalogFails)
{
    FView.Bind(FFactory);
    const QStringList onQueryOff = {QStringLiteral("on"), QStringLiteral("query"),
                                    QStringLiteral("off")};
    QStringList busy;
    Model().OnBusy = [&](bool on) { busy << (on ? QStringLiteral("on") : QStringLiteral("off")); };
    // Logged from within the query, which proves that busy goes on before the catalog is asked and
    // off only afterwards.
    FFactory.Dictionary.DuringQuery = [&] { busy << QStringLiteral("query"); };
    QStringList errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception &error) { errors << error.what(); });

    FFactory.Dictionary.Failure = QStringLiteral("SQL0204N  \"ADMIN.X\" is an undefined name.");
    // The error ends in the exception handler and does not leave fetchMore, which would otherwise
    // end the test here.
    Model().fetchMore(Group(TDBObjectTreeModel::nkTables));
    EXPECT_EQ(busy, onQueryOff);
    EXPECT_EQ(errors, QStringList{QStringLiteral("SQL0204N  \"ADMIN.X\" is an undefined name.")});
    // A failed group counts as asked, or every layout would ask and fail again; the next
    // refresh asks once more.
    EXPECT_FALSE(Model().canFetchMore(Group(TDBObjectTreeModel::nkTables)));
    FFactory.Dictionary.Failure.clear();
    busy.clear();
    Model().Refresh();
    EXPECT_EQ(Names(TDBObjectTreeModel::nkTables), QStringList{QStringLiteral("USERS")});
    // A single on, query, off covers both Refresh and Names: Tables is queried once, and Views,
    // never opened, not at all.
    EXPECT_EQ(busy, onQueryOff);
    // The handler refers to the local errors list, so it has to be replaced before that list goes
    // out of scope.
    SetExceptionHandler(previous);
}
