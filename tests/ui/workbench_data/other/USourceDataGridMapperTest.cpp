/*
 * Checks how a mapper shows an XML source in a string grid, and how the destination folder view
 * proposes a folder and reports changes. The grid tests give the mapper a source and a grid, call
 * Fill and read the cells, counts and widths back. The folder test uses a view that keeps its
 * folder as plain text but works on the real documents folder.
 */
#include "ui/workbench/pages/other/data/USourceDataGridMapper.h"

#include "../summary/FakeStringGrid.h"
#include "QStringPrinter.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "platform/UFolders.h"
#include "ui/workbench/pages/other/data/UDestFolderView.h"

#include <QDir>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

TEST(SourceDataGridMapper, ShowsTheColumnNamesAndTheNumberedSample)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("s.xml"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("<r><rec><id>1</id><description>a very long description text</description></rec>"
               "<rec><id>2</id><description>b</description></rec></r>");
    // Closing writes out the buffered text before the source reads the file by its path.
    file.close();
    auto source = TSourceOptions::Create<TXmlSourceOptions>();
    source->SetSourceFile(path);
    // The path runs from the root tag to the repeated record tag, so each rec becomes one row.
    source->SetDataItem(QStringLiteral("<r>|<rec>"));
    source->Refresh();
    const QStringList names = source->OriginColumnNames();
    // Stops the test here if the count is wrong, because names[0] and names[1] are read below.
    ASSERT_EQ(names.size(), 2);

    test::TFakeStringGrid grid;
    TSourceDataGridMapper mapper;
    mapper.SetSourceOptions(source.get());
    mapper.SetGrid(&grid);
    mapper.Fill();
    // The document cache is static, so it is emptied to keep this file from reaching later tests;
    // the grid already has its text.
    TXmlDocCache::Clear();

    // Three columns are the row number and the two fields; three rows are the header and the two
    // records.
    EXPECT_EQ(grid.ColCount(), 3);
    EXPECT_EQ(grid.RowCount(), 3);
    EXPECT_EQ(grid.Row(0), QStringList({"", names[0], names[1]}));
    EXPECT_EQ(grid.Row(1), QStringList({"1", "1", "a very long description text"}));
    EXPECT_EQ(grid.Row(2), QStringList({"2", "2", "b"}));
    // The width follows the column name at 8 for each character, so a name of two characters gives
    // 16.
    EXPECT_EQ(grid.ColWidth(1), 8 * int(names[0].size()));
    // The long value widened its column past 200; the next value brought it back to 200.
    EXPECT_EQ(grid.ColWidth(2), 200);
}

TEST(SourceDataGridMapper, AnEmptySourceLeavesOneEmptyColumnAndRow)
{
    auto source = TSourceOptions::Create<TXmlSourceOptions>();
    test::TFakeStringGrid grid;
    // The grid starts larger than needed, so the counts of 2 show that Fill shrinks it: one fixed
    // column and row, plus one empty of each.
    grid.SetColCount(6);
    grid.SetRowCount(9);
    TSourceDataGridMapper mapper;
    mapper.SetSourceOptions(source.get());
    mapper.SetGrid(&grid);
    mapper.Fill();
    EXPECT_EQ(grid.ColCount(), 2);
    EXPECT_EQ(grid.RowCount(), 2);
}

// The controls come first: the view registers them when it is made.
struct TFolderControls
{
    TFolderControls()
    {
        FolderEdit.setObjectName(QStringLiteral("edtDataFolder"));
        EncodingCombo.setObjectName(QStringLiteral("cbbEncoding"));
    }
    QObject FolderEdit, EncodingCombo;
};

// The controls are a private base listed first, so they are built before the view takes their
// addresses. The using lines make them public again, as the test fires events on them.
class TFakeFolderView : private TFolderControls, public TDestFolderView
{
public:
    TFakeFolderView() : TDestFolderView(&FolderEdit, &EncodingCombo) {}
    QString Folder() const override { return FolderText; }
    void SetFolder(const QString &folder) override { FolderText = folder; }
    QString EncodingText() const override { return QString(); }
    void SetEncodingText(const QString &) override {}

    using TFolderControls::EncodingCombo;
    using TFolderControls::FolderEdit;
    QString FolderText;
};

TEST(DestFolderView, ProposesExportTablesInTheDocumentsMadeWhenMissing)
{
    const QString expected = GetMyDocumentsFolder() + QStringLiteral("/export_tables");
    // Removes the folder with its contents first, so that finding it afterwards proves
    // ProposeFolder made it.
    QDir(expected).removeRecursively();
    TFakeFolderView view;
    int changes = 0;
    view.OnChange = [&](QObject *) { ++changes; };
    view.ProposeFolder();
    EXPECT_EQ(view.FolderText, expected);
    EXPECT_TRUE(QDir(expected).exists());
    // Both controls tell of their changes, and are silent while the page is filled.
    view.FireEvent(&view.FolderEdit, QStringLiteral("OnChange"));
    view.FireEvent(&view.EncodingCombo, QStringLiteral("OnChange"));
    // One change for each control; the proposal itself adds none, as this SetFolder fires no
    // event.
    EXPECT_EQ(changes, 2);
    view.DisableEvents();
    view.FireEvent(&view.FolderEdit, QStringLiteral("OnChange"));
    view.FireEvent(&view.EncodingCombo, QStringLiteral("OnChange"));
    // The same two events as before leave the count at 2, because events are disabled.
    EXPECT_EQ(changes, 2);
}

} // namespace
} // namespace tolvane
