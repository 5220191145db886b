/*
 * Feeds the preview controller a small XML source and a list of destination fields, then reads the
 * result from a grid in memory. A test usually opens the sample, maps columns to fields and loads,
 * after which row 0 holds the field names, column 0 the record numbers and the rest the data.
 * Source columns are counted from 0 but appear one further right in the grid. Later changes to the
 * mapping reach the grid through the controller's notifications. The last test covers the column
 * fitting function on its own.
 */
#include "ui/workbench/pages/summary/data/UGridPreviewController.h"

#include "core/model/UDestOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "ErrorMessage.h"
#include "QStringPrinter.h"
#include "FakeStringGrid.h"
#include "ui/workbench/pages/summary/data/UGridPreviewUIPackage.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace tolvane {
namespace {

class TNamesDestOptions : public TDestOptions
{
    friend class TDestOptions;

public:
    void SaveToFile(TIniFile &, const QString &) override {}
    void LoadFromFile(const TMyIniFile &, const QString &) override {}
    void CreateWriters() override {}
    void PrepareDataWriter() override {}
    QString GetDestDescription() const override { return QString(); }
    QString GetDestName() const override { return QString(); }
    void InitDefaultItems() override {}

    // Replaces the whole list. The order matters, since selected source columns are paired with
    // these fields by position.
    void SetFields(const QStringList &fields)
    {
        ClearItems();
        for (const QString &field : fields)
            AddStoredItem({field, {}, {}, false});
    }
};

class TFakePreviewPackage : public TGridPreviewUIPackage
{
public:
    // The package keeps ownership of the grid. It is mutable because this const method must hand
    // out a pointer that can be written through.
    IStringGrid *PreviewGrid() const override { return &Grid; }
    mutable test::TFakeStringGrid Grid;
};

// Three records of three columns; the "note" of the second is long.
const QByteArray SampleXml = "<r>"
                             "<rec><id>1</id><name>Alpha</name><note>n</note></rec>"
                             "<rec><id>2</id><name>Beta</name><note>a rather long note</note></rec>"
                             "<rec><id>3</id><name>Gamma</name><note>x</note></rec>"
                             "</r>";

class GridPreviewControllerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FDir.isValid());
        Dest = TDestOptions::Create<TNamesDestOptions>();
        Source = TSourceOptions::Create<TXmlSourceOptions>();
        Controller.SetDestOptions(Dest.get());
        Controller.SetSourceOptions(Source.get());
        Controller.Init(&Package);
    }
    // The cache is reached through a static call and is not part of the fixture, so it is emptied
    // here to keep one test's document out of the next.
    void TearDown() override { TXmlDocCache::Clear(); }

    void OpenSample()
    {
        const QString path = FDir.filePath(QStringLiteral("sample.xml"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(SampleXml);
        file.close();
        Source->SetSourceFile(path);
        // The path leads to the repeated element: each rec becomes one row, and its id, name and
        // note become the three columns.
        Source->SetDataItem(QStringLiteral("<r>|<rec>"));
        Source->Refresh();
        ASSERT_EQ(Source->OriginColumnCount(), 3);
    }
    // Maps the source columns, by position, to the destination fields (empty: not imported).
    void MapColumns(const QStringList &fields)
    {
        // Builds two parallel lists. {"ID", "", "REMARK"} selects source columns 0 and 2 and sets
        // the fields ID and REMARK, so the second field belongs to the third column. OpenSample
        // must have run, because the column names are looked up by index.
        Source->ClearSelectedColumns();
        QStringList destFields;
        for (int i = 0; i < fields.size(); ++i) {
            if (fields[i].isEmpty())
                continue;
            Source->AddSelectedColumn(i, Source->OriginColumnNames()[i]);
            destFields.append(fields[i]);
        }
        Dest->SetFields(destFields);
    }
    test::TFakeStringGrid &Grid() { return Package.Grid; }

    QTemporaryDir FDir;
    std::unique_ptr<TNamesDestOptions> Dest;
    std::unique_ptr<TXmlSourceOptions> Source;
    TFakePreviewPackage Package;
    TGridPreviewController Controller;
};

TEST_F(GridPreviewControllerTest, ASourceWithoutColumnsLeavesTheGridAtTwoByTwo)
{
    Controller.LoadAllSessionOptions();
    EXPECT_EQ(Grid().ColCount(), 2);
    EXPECT_EQ(Grid().RowCount(), 2);
    // The fake starts its columns at 16, so 64 shows that the controller set the width even
    // without a source.
    EXPECT_EQ(Grid().ColWidth(1), 64);
}

TEST_F(GridPreviewControllerTest, ShowsTheSampleUnderTheFieldsAndHidesColumnsNotImported)
{
    OpenSample();
    MapColumns({"ID", "", "REMARK"});
    Controller.LoadAllSessionOptions();

    // Three source columns plus the one for record numbers, and below it three records plus the
    // header row.
    ASSERT_EQ(Grid().ColCount(), 4);
    ASSERT_EQ(Grid().RowCount(), 4);
    EXPECT_EQ(Grid().Row(0), QStringList({"", "ID", "", "REMARK"}));
    EXPECT_EQ(Grid().Row(1), QStringList({"1", "1", "Alpha", "n"}));
    EXPECT_EQ(Grid().Row(2), QStringList({"2", "2", "Beta", "a rather long note"}));
    EXPECT_EQ(Grid().Row(3), QStringList({"3", "3", "Gamma", "x"}));
    EXPECT_EQ(Grid().ColWidth(0), 20);
    EXPECT_EQ(Grid().ColWidth(1), 64);                   // reset width, wider than "ID"
    EXPECT_EQ(Grid().ColWidth(2), 0);                    // not imported
    // The widest text of the column decides: 18 characters at 8 each give 144, above the reset
    // width of 64.
    EXPECT_EQ(Grid().ColWidth(3), 8 * 18);               // the long note
}

TEST_F(GridPreviewControllerTest, EveryColumnMappedNamesEveryHeader)
{
    OpenSample();
    MapColumns({"ID", "NAME", "NOTE"});
    Controller.LoadAllSessionOptions();
    EXPECT_EQ(Grid().Row(0), QStringList({"", "ID", "NAME", "NOTE"}));
    for (int c = 1; c < 4; ++c)
        EXPECT_GT(Grid().ColWidth(c), 0) << c;
}

// A session without a selection (no "Columns" line, as examples/orders.xif) imports every column
// in order: the preview shows and names each of them.
TEST_F(GridPreviewControllerTest, WithoutASelectionEveryColumnIsShownUnderItsField)
{
    OpenSample();
    // An empty selection means all columns, not none, so the three fields pair with the three
    // columns in order.
    Source->ClearSelectedColumns();
    Dest->SetFields({"ID", "NAME", "NOTE"});
    Controller.LoadAllSessionOptions();
    EXPECT_EQ(Grid().Row(0), QStringList({"", "ID", "NAME", "NOTE"}));
    EXPECT_EQ(Grid().Row(1), QStringList({"1", "1", "Alpha", "n"}));
    for (int c = 1; c < 4; ++c)
        EXPECT_GT(Grid().ColWidth(c), 0) << c;
}

TEST_F(GridPreviewControllerTest, AsManyFieldsAsColumnsButNotAllImportedLeavesTheOthersUnnamed)
{
    OpenSample();
    MapColumns({"ID", "", "NOTE"});
    // Overrides the fields MapColumns just set. There are now three fields for three columns, but
    // only columns 0 and 2 are selected, so pairing by plain position would put NOTE over the
    // second column. NOTE has to follow the selection to the third, and SPARE stays unused.
    Dest->SetFields({"ID", "NOTE", "SPARE"});
    Controller.LoadAllSessionOptions();
    EXPECT_EQ(Grid().Row(0), QStringList({"", "ID", "", "NOTE"}));
    EXPECT_EQ(Grid().ColWidth(2), 0);
}

TEST_F(GridPreviewControllerTest, AFieldMapChangeRenamesAndHidesAndASourceChangeKeepsTheHeaders)
{
    OpenSample();
    MapColumns({"ID", "NAME", "NOTE"});
    Controller.LoadAllSessionOptions();

    MapColumns({"", "FULL_NAME", "NOTE"});
    // Changing the options alone does not touch the grid; this call makes it take over the new
    // names and widths.
    Controller.FieldMapChanged();
    EXPECT_EQ(Grid().Row(0), QStringList({"", "", "FULL_NAME", "NOTE"}));
    EXPECT_EQ(Grid().ColWidth(1), 0);

    // Reloading the data must not bring back the old header. The hidden first column still gets
    // its text, since hiding only sets its width to 0.
    Controller.SourceSetChanged();
    EXPECT_EQ(Grid().Row(0), QStringList({"", "", "FULL_NAME", "NOTE"}));
    EXPECT_EQ(Grid().Row(1), QStringList({"1", "1", "Alpha", "n"}));
}

TEST_F(GridPreviewControllerTest, SelectingAColumnScrollsToItOnlyWhenTheColumnsDoNotFit)
{
    OpenSample();
    MapColumns({"ID", "NAME", "NOTE"});
    Controller.LoadAllSessionOptions();
    const struct
    {
        // Columns 0, 1 and 3 alone take 20 + 64 + 144 = 228, so a client width of 100 forces
        // scrolling while 1000 does not. The grid ends at column 3, so asking for 4 must neither
        // select nor scroll.
        int column, client, selected, leftCol;
    } cases[] = {
        {2, 1000, 2, -1}, // all fit
        {3, 100, 3, 3},
        {4, 100, -1, -1}, // beyond the grid
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // Back to -1, so a value left by the case before cannot pass for a call made in this one.
        Grid().SelectedColumn = Grid().LeftCol = -1;
        Grid().Client = c.client;
        Controller.SelectPreviewColumn(c.column);
        EXPECT_EQ(Grid().SelectedColumn, c.selected);
        EXPECT_EQ(Grid().LeftCol, c.leftCol);
    }
}

TEST(GridPreviewController, RefusesAPackageWithoutAGrid)
{
    TGridPreviewController controller;
    TPartUIPackage bare;
    EXPECT_TRUE(test::MessageOf([&] { controller.Init(&bare); })
                    .startsWith(QStringLiteral("Cast Error: ")));
}

TEST(StringGrid, FitColumnWidensUpToTheTextAndBringsWideColumnsBackTo200)
{
    // Font size 8: a text of n characters wants 8 n.
    const struct
    {
        // Five characters want 40, so a width of 64 stays. A width of 200 is not yet above the
        // limit and grows to 240 for 30 characters, whereas 240 falls to 200 even for 40
        // characters that want 320.
        int width, length, expected;
    } cases[] = {
        {64, 10, 80},  {64, 5, 64},    {0, 3, 24},     // narrower: widened
        {200, 30, 240},                                 // at most 200: widened past it
        {240, 1, 200}, {240, 40, 200},                  // above 200: back to 200
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.width);
        test::TFakeStringGrid grid;
        grid.SetColWidth(1, c.width);
        FitGridColumn(grid, 1, QString(c.length, u'x'));
        EXPECT_EQ(grid.ColWidth(1), c.expected);
    }
    test::TFakeStringGrid grid;
    // The column has to be checked before its width is read, as the fake looks widths up by index
    // without a check.
    FitGridColumn(grid, 5, QStringLiteral("beyond")); // no such column: nothing
    EXPECT_EQ(grid.ColCount(), 2);
    // A short text of wide letters is drawn wider than 8 a character: it shows whole.
    grid.SetColWidth(1, 0);
    // The estimate for two characters is 16, so the larger drawn width of 23 must win.
    grid.TextWidths.insert(QStringLiteral("WM"), 23);
    FitGridColumn(grid, 1, QStringLiteral("WM"));
    EXPECT_EQ(grid.ColWidth(1), 23);
}

} // namespace
} // namespace tolvane
