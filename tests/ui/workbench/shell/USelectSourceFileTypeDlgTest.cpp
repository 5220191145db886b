/*
 * Drives the dialog that asks for a source format and origin through its real widgets, found by
 * object name. The first test reads the freshly built form. The second reuses one dialog over
 * several showings, where the confirmed flag and the chosen origin live on in the object between
 * passes. The last hands the form to the smoke check, with and without the format group.
 */
#include "ui/workbench/shell/USelectSourceFileTypeDlg.h"

#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/widgets/UVxRadioGroup.h"

#include <QPushButton>
#include <QRadioButton>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Matches both the object name and the widget type; no match gives null.
TVxRadioGroup *Group(QDialog &dialog, const char *name)
{
    return dialog.findChild<TVxRadioGroup *>(QString::fromUtf8(name));
}

} // namespace

TEST(SelectSourceFileType, TheFormHoldsBothGroupsWithTheirFirstItemChosen)
{
    TSelectSourceFileTypeDlg dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Select Convert Type"));
    const struct
    {
        const char *name, *caption;
        int columns;
        QStringList items;
    } groups[] = {
        {"rgSourceFormat", "Format", 6, {"TXT", "CSV", "TSV", "Excel", "XML", "JSON"}},
        {"rgSourceFrom", "From", 2, {"File", "Url"}},
    };
    for (const auto &g : groups) {
        SCOPED_TRACE(g.name);
        TVxRadioGroup *group = Group(dialog, g.name);
        EXPECT_EQ(group->Caption(), QString::fromUtf8(g.caption));
        EXPECT_EQ(group->Columns(), g.columns);
        EXPECT_EQ(group->Items(), g.items);
        EXPECT_EQ(group->ItemIndex(), 0);
    }
    QString from;
    dialog.GetSourceFrom(from);
    EXPECT_EQ(from, QStringLiteral("File"));
}

TEST(SelectSourceFileType, OnlyOkConfirmsAndEachShowingStartsUnconfirmed)
{
    TSelectSourceFileTypeDlg dialog; // made once, shown again and again
    // The second pass shows that an earlier OK is not carried over, the third that a dismissed
    // showing does not block a later OK.
    for (const bool ok : {true, false, true}) {
        SCOPED_TRACE(ok);
        dialog.ResetConfirmed();
        dialog.HideFormat();
        dialog.show();
        EXPECT_FALSE(Group(dialog, "rgSourceFormat")->isVisible());
        // Buttons count from 0, so 1 is "Url". The choice reads back as "Url" even after the close
        // box: selection and confirmation are independent.
        QTest::mouseClick(Group(dialog, "rgSourceFrom")->Button(1), Qt::LeftButton);
        if (ok)
            QTest::mouseClick(dialog.findChild<QPushButton *>(QStringLiteral("btnNext")), Qt::LeftButton);
        else
            dialog.close(); // the close box
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(dialog.Confirmed(), ok);
        QString from;
        dialog.GetSourceFrom(from);
        EXPECT_EQ(from, QStringLiteral("Url"));
    }
    // Index -1 means no item is chosen and gives an empty string instead of indexing the list.
    EXPECT_EQ(TSelectSourceFileTypeController::SourceFrom({"File", "Url"}, -1), QString());
}

TEST(SelectSourceFileType, SmokeAtScaleOneAndTwo)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden);
        TSelectSourceFileTypeDlg dialog;
        if (hidden)
            dialog.HideFormat();
        else
            EXPECT_EQ(dialog.size(), QSize(474, 209));
        QStringList order;
        if (!hidden)
            order << QStringLiteral("rgSourceFormat:TXT");
        // When hidden, the list is still empty here, so order.first() depends on the left side of
        // << running first, as C++17 guarantees. The result is then From:File, btnNext, From:File.
        order << QStringLiteral("rgSourceFrom:File") << QStringLiteral("btnNext") << order.first();
        test::SmokeForm(dialog, order,
                        hidden ? QStringLiteral("SelectSourceFileTypeDlg-NoFormat")
                               : QStringLiteral("SelectSourceFileTypeDlg"));
    }
}
