// The object tree bound to the window's controls: the popup's actions, the chooser, the tree
// that opens its groups, the busy cursor and the panel at scale 1 and 2.
#include "ui/workbench/shell/UDBObjectTree.h"

#include "DBObjectPanel.h"
#include "FakeDBObjects.h"
#include "QStringPrinter.h"
#include "UiTestSupport.h"
#include "ScriptedPrompter.h"
#include "platform/UGuard.h"
#include "ui/workbench/shell/UDBObjectTreeModel.h"
#include "ui/workbench/tables/UTableFormClasses.h"

#include <QAccessible>
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QScrollBar>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

class DBObjectTree : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TFakeDictionary &dictionary = FFactory.Dictionary;
        dictionary.SchemaNames = {QStringLiteral("ADMIN"), QStringLiteral("SALES")};
        dictionary.CurrentSchema = QStringLiteral("ADMIN");
        dictionary.Tables[QStringLiteral("ADMIN")] = {QStringLiteral("USERS"),
                                                      QStringLiteral("ROLES")};
        dictionary.Tables[QStringLiteral("SALES")] = {QStringLiteral("ORDERS")};
        dictionary.Views[QStringLiteral("SALES")] = {QStringLiteral("OPEN_ORDERS")};
        FView.OnViewTableData = [this] { ++FViewed; };
    }

    TDBObjectTreeModel &Model() const { return FView.Model(); }
    // The tree lays out its open nodes, which fetches the names of open groups, as it does
    // before it paints.
    void LayOut() { FPanel.tvDB.doItemsLayout(); }
    // The names the tree lists below a node, as the user sees them: the rows that follow it
    // in the tree's own layout.
    QStringList Listed(const QModelIndex &node) const
    {
        QStringList names;
        for (QModelIndex row = FPanel.tvDB.indexBelow(node); row.isValid() && row.parent() == node;
             row = FPanel.tvDB.indexBelow(row))
            names << row.data().toString();
        return names;
    }
    QStringList Shown(TDBObjectTreeModel::TNodeKind group) const
    {
        QStringList names;
        const QModelIndex parent = Model().GroupIndex(group);
        for (int row = 0; row < Model().rowCount(parent); ++row)
            names << Model().index(row, 0, parent).data().toString();
        return names;
    }

    TFakeFactory FFactory;
    TDBObjectView FView;
    TDBObjectPanel FPanel{FView};
    int FViewed = 0;
};

QImage Paint(QWidget &widget, qreal ratio)
{
    QImage image(widget.size() * ratio, QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::magenta);
    widget.render(&image);
    return image;
}

QString AccessibleName(QWidget &widget)
{
    return QAccessible::queryAccessibleInterface(&widget)->text(QAccessible::Name);
}

} // namespace

TEST_F(DBObjectTree, ThePopupGetsTheCommandsBeforeTheWindowsItems)
{
    const QList<QAction *> actions = FPanel.pmTree.actions();
    ASSERT_EQ(actions.size(), 7);
    const struct { const char *caption, *hint; } expected[] = {
        {"Refresh", "Refresh Object Tree"}, {"Create Table", "Create New Table"},
        {"Drop Table", "Drop Table"},       {"View Table Struct", "View Table Struct"},
        {"View Table Data", "View Table Data"}};
    for (int i = 0; i < 5; ++i) {
        SCOPED_TRACE(expected[i].caption);
        EXPECT_EQ(actions[i], &FPanel.Tree->Action(TDBObjectView::TCommand(i)));
        EXPECT_EQ(actions[i]->text(), QString::fromLatin1(expected[i].caption));
        EXPECT_EQ(actions[i]->toolTip(), QString::fromLatin1(expected[i].hint));
        EXPECT_FALSE(actions[i]->isEnabled()); // not logged on
    }
    EXPECT_EQ(actions[5]->text(), QStringLiteral("Import 1 File To 1 Table"));

    FView.Bind(FFactory);
    std::vector<bool> enabled;
    for (int i = 0; i < 5; ++i)
        enabled.push_back(actions[i]->isEnabled());
    EXPECT_EQ(enabled, std::vector<bool>(5, true));
    FView.Clear();
    for (int i = 0; i < 5; ++i)
        EXPECT_FALSE(actions[i]->isEnabled()) << i;
}

TEST_F(DBObjectTree, ALogonFillsTheChooserAndOpensTheTree)
{
    FPanel.show();
    FView.Bind(FFactory);
    LayOut();
    EXPECT_EQ(FPanel.cbbSchema.count(), 2);
    EXPECT_EQ(FPanel.cbbSchema.currentText(), QStringLiteral("ADMIN"));
    EXPECT_TRUE(FPanel.cbbSchema.isVisible());
    EXPECT_TRUE(FPanel.cbbSchema.isEnabled());
    EXPECT_TRUE(FPanel.tvDB.isExpanded(Model().RootIndex()));
    EXPECT_TRUE(FPanel.tvDB.isExpanded(Model().GroupIndex(TDBObjectTreeModel::nkTables)));
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables),
              QStringList({QStringLiteral("USERS"), QStringLiteral("ROLES")}));

    FPanel.cbbSchema.setCurrentText(QStringLiteral("SALES")); // the user picks a schema
    LayOut();
    EXPECT_EQ(Model().RootIndex().data().toString(), QStringLiteral("SALES"));
    EXPECT_EQ(FView.GetSchemaName(), QStringLiteral("SALES"));
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables), QStringList{QStringLiteral("ORDERS")});
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkViews), QStringList{QStringLiteral("OPEN_ORDERS")});

    QAction &drop = FPanel.Tree->Action(TDBObjectView::cmDropTable);
    const QModelIndex view = Model().index(0, 0, Model().GroupIndex(TDBObjectTreeModel::nkViews));
    FPanel.tvDB.setCurrentIndex(view);
    EXPECT_FALSE(drop.isEnabled());
    EXPECT_EQ(FView.GetSelectedObjectName(), QStringLiteral("OPEN_ORDERS"));
    const QModelIndex table = Model().index(0, 0, Model().GroupIndex(TDBObjectTreeModel::nkTables));
    FPanel.tvDB.setCurrentIndex(table);
    EXPECT_TRUE(drop.isEnabled());
    EXPECT_EQ(FFactory.Dictionary.SelectedTable, QStringLiteral("ORDERS"));

    // A double click views the node's data, as the popup's "View Table Data" does.
    const QRect rect = FPanel.tvDB.visualRect(table);
    QTest::mouseClick(FPanel.tvDB.viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(FPanel.tvDB.viewport(), Qt::LeftButton, {}, rect.center());
    EXPECT_EQ(FViewed, 1);
    FPanel.Tree->Action(TDBObjectView::cmViewTableData).trigger();
    EXPECT_EQ(FViewed, 2);

    // A refresh after the schema changed lists the new table; the selected one went with the
    // old names.
    FFactory.Dictionary.Tables[QStringLiteral("SALES")] << QStringLiteral("INVOICES");
    FPanel.Tree->Action(TDBObjectView::cmRefresh).trigger();
    LayOut();
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables),
              QStringList({QStringLiteral("ORDERS"), QStringLiteral("INVOICES")}));
    EXPECT_EQ(FView.GetSelectedTableName(), QString());
    EXPECT_FALSE(drop.isEnabled());

    FView.Clear();
    EXPECT_EQ(FPanel.cbbSchema.count(), 0);
    EXPECT_FALSE(FPanel.cbbSchema.isEnabled());
    EXPECT_EQ(Model().rowCount(), 0);
}

// A schema without tables at the logon: the tree shows a table made later (in the SQL window)
// after Refresh, and one the create-table dialog makes as the dialog closes. The tree only
// serves its events, as it does between a user's actions: it lays itself out anew only when
// the model tells it of a change.
TEST_F(DBObjectTree, TablesMadeAfterTheLogonShowAfterRefreshAndCreateTable)
{
    TDBObjectFactory::KeepDB2Classes();
    KeepTableFormClasses();
    TScriptedPrompterScope prompts;
    TFakeDictionary &dictionary = FFactory.Dictionary;
    dictionary.Tables.remove(QStringLiteral("ADMIN"));
    FPanel.show();
    FView.Bind(FFactory);
    QApplication::processEvents();
    const QModelIndex tables = Model().GroupIndex(TDBObjectTreeModel::nkTables);
    ASSERT_TRUE(Listed(tables).isEmpty());

    dictionary.Tables[QStringLiteral("ADMIN")] = {QStringLiteral("INVOICES")};
    FPanel.Tree->Action(TDBObjectView::cmRefresh).trigger();
    QApplication::processEvents();
    EXPECT_TRUE(FPanel.tvDB.isExpanded(tables));
    EXPECT_EQ(Listed(tables), QStringList{QStringLiteral("INVOICES")});

    prompts->OnShowModal = [&](QDialog &) {
        dictionary.Tables[QStringLiteral("ADMIN")] << QStringLiteral("PAYMENTS");
        return mrOk;
    };
    FPanel.Tree->Action(TDBObjectView::cmCreateTable).trigger();
    QApplication::processEvents();
    EXPECT_EQ(Listed(tables), QStringList({QStringLiteral("INVOICES"), QStringLiteral("PAYMENTS")}));
}

// Names that differ only by edge blanks or carry quotes are told apart: such a name is shown
// delimited, an ordinary one as it stands; the node still stands for the exact name.
TEST_F(DBObjectTree, ANameWithEdgeBlanksOrQuotesIsShownDelimited)
{
    FFactory.Dictionary.Tables[QStringLiteral("ADMIN")] = {
        QStringLiteral("T"), QStringLiteral("T "), QStringLiteral(" T"), QStringLiteral("a\"b"),
        QStringLiteral("MY TABLE")};
    FPanel.show();
    FView.Bind(FFactory);
    QApplication::processEvents();
    LayOut();
    const QModelIndex tables = Model().GroupIndex(TDBObjectTreeModel::nkTables);
    EXPECT_EQ(Listed(tables), QStringList({QStringLiteral("T"), QStringLiteral("\"T \""),
                                           QStringLiteral("\" T\""), QStringLiteral("\"a\"\"b\""),
                                           QStringLiteral("MY TABLE")}));
    EXPECT_EQ(Model().ObjectName(Model().index(1, 0, tables)), QStringLiteral("T "));
}

// F5 in the tree lists the tables again and shows the tree from its top: the table selected
// far down went with the old names, and the table commands with it.
TEST_F(DBObjectTree, F5RefreshesFromTheTopWithNoTableSelected)
{
    TFakeDictionary &dictionary = FFactory.Dictionary;
    QStringList many;
    for (int i = 0; i < 200; ++i)
        many << QStringLiteral("T%1").arg(i, 3, 10, QLatin1Char('0'));
    dictionary.Tables[QStringLiteral("ADMIN")] = many;
    FPanel.show();
    QApplication::setActiveWindow(&FPanel);
    FView.Bind(FFactory);
    LayOut();
    const QModelIndex tables = Model().GroupIndex(TDBObjectTreeModel::nkTables);
    const QModelIndex last = Model().index(199, 0, tables);
    FPanel.tvDB.setFocus();
    FPanel.tvDB.setCurrentIndex(last);
    FPanel.tvDB.scrollTo(last);
    ASSERT_EQ(FView.GetSelectedTableName(), QStringLiteral("T199"));
    ASSERT_GT(FPanel.tvDB.verticalScrollBar()->value(), 0);
    QAction &drop = FPanel.Tree->Action(TDBObjectView::cmDropTable);
    QAction &viewStruct = FPanel.Tree->Action(TDBObjectView::cmViewTableStruct);
    ASSERT_TRUE(drop.isEnabled());

    dictionary.Tables[QStringLiteral("ADMIN")] = QStringList{QStringLiteral("AUDIT")} + many;
    QTest::keyClick(&FPanel.tvDB, Qt::Key_F5);
    LayOut();
    QApplication::processEvents();
    EXPECT_EQ(Listed(tables).size(), 201);
    EXPECT_EQ(Listed(tables).value(0), QStringLiteral("AUDIT"));
    EXPECT_EQ(FPanel.tvDB.verticalScrollBar()->value(), 0);
    EXPECT_EQ(FView.GetSelectedTableName(), QString());
    EXPECT_EQ(dictionary.SelectedTable, QString());
    EXPECT_FALSE(drop.isEnabled());
    EXPECT_FALSE(viewStruct.isEnabled());
    EXPECT_TRUE(FPanel.Tree->Action(TDBObjectView::cmRefresh).isEnabled());
}

TEST_F(DBObjectTree, TheTreeShowsTheBusyCursorWhileTheCatalogAnswers)
{
    FPanel.show();
    QList<Qt::CursorShape> during;
    FFactory.Dictionary.DuringQuery = [&] {
        during << (FPanel.tvDB.testAttribute(Qt::WA_SetCursor) ? FPanel.tvDB.cursor().shape()
                                                                : Qt::ArrowCursor);
    };
    QStringList errors;
    const TExceptionHandler previous =
        SetExceptionHandler([&](const std::exception &error) { errors << error.what(); });
    FView.Bind(FFactory);
    LayOut();
    EXPECT_EQ(during, QList<Qt::CursorShape>({Qt::WaitCursor, Qt::WaitCursor}));
    EXPECT_FALSE(FPanel.tvDB.testAttribute(Qt::WA_SetCursor));

    // A catalog that keeps failing is told once: the refresh stops at the tables, and no layout
    // asks again.
    FFactory.Dictionary.Failure = QStringLiteral("the catalog is gone");
    FPanel.Tree->Action(TDBObjectView::cmRefresh).trigger();
    LayOut();
    LayOut();
    EXPECT_EQ(errors, QStringList{QStringLiteral("the catalog is gone")});
    EXPECT_EQ(during.size(), 3);
    EXPECT_FALSE(FPanel.tvDB.testAttribute(Qt::WA_SetCursor));

    // The next refresh asks again.
    FFactory.Dictionary.Failure.clear();
    FPanel.Tree->Action(TDBObjectView::cmRefresh).trigger();
    LayOut();
    EXPECT_EQ(Shown(TDBObjectTreeModel::nkTables), QStringList({QStringLiteral("USERS"), QStringLiteral("ROLES")}));
    EXPECT_EQ(errors.size(), 1);
    SetExceptionHandler(previous);
}

TEST_F(DBObjectTree, SmokeAtScaleOneAndTwo)
{
    FFactory.Dictionary.CurrentSchema = QStringLiteral("SALES");
    FPanel.show();
    FView.Bind(FFactory);
    LayOut();
    FPanel.tvDB.setCurrentIndex(
        Model().index(0, 0, Model().GroupIndex(TDBObjectTreeModel::nkTables)));
    QApplication::setActiveWindow(&FPanel);
    FPanel.cbbSchema.setFocus();
    QTest::keyClick(&FPanel.cbbSchema, Qt::Key_Tab);
    EXPECT_TRUE(FPanel.tvDB.hasFocus());
    // On Linux a combo box is read out by its item, and named by its label's relation.
    EXPECT_EQ(FPanel.cbbSchema.accessibleName(), QStringLiteral("Schema"));
    EXPECT_EQ(FPanel.lblSchema.buddy(), &FPanel.cbbSchema);
    EXPECT_EQ(AccessibleName(FPanel.tvDB), QStringLiteral("Database objects"));
    for (QWidget *control : {static_cast<QWidget *>(&FPanel.lblSchema),
                             static_cast<QWidget *>(&FPanel.cbbSchema)}) {
        EXPECT_GE(control->width(), control->minimumSizeHint().width());
        EXPECT_TRUE(FPanel.rect().contains(control->geometry()));
    }
    for (const qreal ratio : {1.0, 2.0}) {
        QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
        EXPECT_TRUE(Paint(FPanel, ratio).save(
            QStringLiteral(TOLVANE_ARTIFACT_DIR "/DBObjectTree-%1x.png").arg(int(ratio))));
    }
}

TEST(DBObjectTreeLifetime, EitherTheControllerOrTheControlsGoFirst)
{
    TFakeFactory factory;
    factory.Dictionary.Tables[QString()] = {QStringLiteral("T")};
    TDBObjectView view;
    {
        TDBObjectPanel panel(view);
        view.Bind(factory);
    }
    // The window's controls are gone; a logoff and a logon still work.
    view.Clear();
    view.Bind(factory);
    EXPECT_EQ(view.Model().rowCount(), 1);

    // The window frees its controller before its controls, which then show nothing.
    auto controller = std::make_unique<TDBObjectView>();
    TDBObjectPanel panel(*controller);
    controller->Bind(factory);
    controller.reset();
    panel.show();
    panel.tvDB.doItemsLayout();
    EXPECT_EQ(panel.tvDB.model(), nullptr);
}
