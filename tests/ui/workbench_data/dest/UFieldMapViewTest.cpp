// The field map's checks and messages in order, the current row the grid gets with the focus,
// the lookup of table fields (the exact name first, then without regard to case), and the
// widths when the format or NULLIF column is hidden.
#include "ui/workbench/pages/dest/data/UTableFieldMapView.h"

#include "DestFakes.h"
#include "ui/workbench/pages/dest/data/UFieldMapController.h"

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// Rows as include flag and table field ("" for none) over the fields ID, NAME, BORN; the
// source columns are named c1, c2 and so on.
void Fill(TFakeFieldMapView &view, const QList<QPair<bool, QString>> &rows)
{
    view.Names = {QStringLiteral("ID"), QStringLiteral("NAME"), QStringLiteral("BORN")};
    view.SetRowCount(int(rows.size()));
    for (int row = 0; row < rows.size(); ++row) {
        view.SetInclude(row, rows[row].first);
        view.SetFileColumn(row, QStringLiteral("c%1").arg(row + 1));
        view.SetFieldName(row, rows[row].second);
    }
}

TEST(TFieldMapViewTest, ChecksReportTheFirstProblemAndShowItsRow)
{
    const auto id = QStringLiteral("id"), name = QStringLiteral("NAME"), none = QString();
    const struct
    {
        QList<QPair<bool, QString>> rows;
        QString message;
        int shownRow;
    } cases[] = {
        {{{false, id}, {false, name}}, QStringLiteral("please select table fields."), -1},
        {{{true, id}, {false, none}, {true, none}},
         QStringLiteral("please config field #3"), 2},
        {{{true, id}, {true, name}, {true, QStringLiteral("Id")}},
         QStringLiteral("field #3 should not same as field #1 please change it."), 2},
        {{{true, id}, {false, id}, {true, name}}, QString(), -1},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TScriptedPrompterScope prompter;
        TFakeFieldMapView view;
        Fill(view, c.rows);
        EXPECT_EQ(view.Validate(), c.message.isEmpty());
        EXPECT_EQ(prompter->Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(view.ShownRow, c.shownRow);
    }
}

// The keys act on a cell as soon as the grid has the focus: without a current row the first
// one becomes current; a row chosen before stays; an empty grid has none to give.
TEST(TFieldMapViewTest, EnteringTheGridGivesItACurrentRow)
{
    const struct
    {
        int rows, selectedBefore, selectedAfter;
    } cases[] = {{3, -1, 0}, {3, 2, 2}, {1, -1, 0}, {0, -1, -1}};
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << " rows, row " << c.selectedBefore);
        TFakeFieldMapView view;
        view.Initialize(true);
        view.SetRowCount(c.rows);
        view.Selected = c.selectedBefore;
        view.FireEvent(view.Grid, QStringLiteral("OnEnter"));
        EXPECT_EQ(view.SelectedRow(), c.selectedAfter);
    }
}

TEST(TFieldMapViewTest, FieldNamesAreFoundWithoutRegardToCase)
{
    TFakeFieldMapView view;
    Fill(view, {{true, QStringLiteral("born")}, {true, QStringLiteral("SURNAME")}});
    EXPECT_EQ(view.GetFieldName(0), QStringLiteral("BORN"));
    EXPECT_EQ(view.GetFieldName(1), QString());
    // Columns that differ only in case are two columns: the exact name wins, in either order.
    for (const QStringList &names : {QStringList{QStringLiteral("a"), QStringLiteral("A")},
                                     QStringList{QStringLiteral("A"), QStringLiteral("a")}}) {
        SCOPED_TRACE(names.join(u',').toStdString());
        view.Names = names;
        for (const QString &name : names) {
            view.SetFieldName(0, name);
            EXPECT_EQ(view.GetFieldName(0), name);
        }
    }
    EXPECT_EQ(TFieldMapController::NormalizeName(QStringLiteral("order.id:a\\b")),
              QStringLiteral("order_id_a_b"));
}

TEST(TFieldMapViewTest, HiddenColumnsWidenFileColumnAndTableField)
{
    TFakeFieldMapView formats;
    formats.SetDateFormats({});
    EXPECT_FALSE(formats.Visible[TFieldMapView::clmDataFormat]);
    EXPECT_EQ(formats.Widths[1], 79 + 54);
    EXPECT_EQ(formats.Widths[2], 85 + 54);

    TFakeFieldMapView nullIf;
    nullIf.HideNullIfColumn();
    EXPECT_EQ(nullIf.Widths[1], 79 + 26 - 5);
    EXPECT_EQ(nullIf.Widths[2], 85 + 26 - 5);
    EXPECT_EQ(nullIf.Widths[3], 108 + 8);

    // A half pixel goes to the even neighbour.
    TFakeFieldMapView odd;
    odd.Widths[3] = 105;
    odd.HideDataFormatColumn();
    EXPECT_EQ(odd.Widths[1], 79 + 52);
}

} // namespace
