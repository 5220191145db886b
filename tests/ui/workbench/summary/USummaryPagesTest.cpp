/*
 * Builds the two summary pages by class name and drives them through their real widgets. A shared
 * fixture ties the preview page to three controllers: each gets its model, then a package that
 * finds the page's controls, and Init joins the two. From there a widget change is expected in the
 * options and a load is expected to bring options back to the widgets. The other tests need less:
 * a bare grid for cutting long values and fitting titles, or a page without its controllers.
 */
#include "ui/workbench/pages/summary/UPreviewSummaryDlg.h"

#include "QStringPrinter.h"
#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "core/model/UConvertMiscOptions.h"
#include "core/model/UConvertRowsSelectOptions.h"
#include "core/model/UDestOptions.h"
#include "core/model/UXmlSourceOptions.h"
#include "core/read/UXmlDocCache.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/widgets/VxSpin.h"
#include "ui/workbench/pages/summary/USimpleSummaryDlg.h"
#include "platform/UFormatSettings.h"
#include "ui/base/UFonts.h"
#include "ui/workbench/pages/summary/UStringGrid.h"
#include "ui/workbench/pages/summary/USummaryPageClasses.h"
#include "ui/workbench/pages/summary/data/UConvertMiscController.h"
#include "ui/workbench/pages/summary/data/UConvertMiscUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectUIPackage.h"
#include "ui/workbench/pages/summary/data/UGridPreviewUIPackage.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectController.h"
#include "ui/workbench/pages/summary/data/UGridPreviewController.h"

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFontMetricsF>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A destination that writes nothing and describes itself with empty strings. The preview needs
// from it only the stored items, which OpenSample adds.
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
};

// The new page is made with a null second argument and goes straight into the unique_ptr, so the
// calling test owns it.
template <class TForm> std::unique_ptr<TForm> NewPage(const char *qualifiedName)
{
    // Has to come before the lookup by name; the test that makes a package without NewPackage
    // repeats the call for the same reason.
    KeepSummaryPageClasses();
    QObject *page = TRttiUtil::CreateComponent(QString::fromLatin1(qualifiedName), nullptr);
    return std::unique_ptr<TForm>(TRttiUtil::CastTo<TForm>(page));
}

template <class TPackage>
std::unique_ptr<TPackage> NewPackage(const char *qualifiedName, QObject &form)
{
    // Bind runs before the package is returned, so callers get one already tied to its form. If
    // Bind throws because the form misses a control, the unique_ptr frees the package.
    auto package = TRttiUtil::CreateTyped<TPackage>(QString::fromLatin1(qualifiedName));
    package->Bind(&form);
    return package;
}

// Each entry is a step's name and its caption. Summary stands at index 2, the number both
// ShowSteps calls pass.
const QStringList Steps = {"Source=Open Source", "Target=Set Target", "Summary=Summary",
                           "Convert=Convert Data"};

// Only names found on both pages belong here. grdPreview and Label2 are checked apart, since the
// simple page must not have them.
const QStringList CommonControls = {"lbl1", "memSummary", "lbl2", "cbbConvertRows",
                                    "edtConvertRows", "lblSkipRows", "edtSkipRows",
                                    "lblErrorsToAllow", "edtErrorsToAllow", "Label1", "edtLogFile"};

// The summary page with its three parts bound to it and to their models, as a wizard binds them.
class TBoundSummaryPage
{
public:
    TBoundSummaryPage() : Page(NewPage<TPreviewSummaryDlg>("UPreviewSummaryDlg.TPreviewSummaryDlg"))
    {
        // The order matters: models first, then packages bound to the finished page, and Init
        // last, when both sides are there to be joined.
        Rows.SetModel(&RowsOptions);
        Misc.SetModel(&MiscOptions);
        Dest = TDestOptions::Create<TNamesDestOptions>();
        Source = TSourceOptions::Create<TXmlSourceOptions>();
        // The preview gets plain pointers; Dest and Source stay owned by this fixture and must
        // outlive their use by the controller.
        Preview.SetDestOptions(Dest.get());
        Preview.SetSourceOptions(Source.get());
        RowsPackage = NewPackage<TConvertRowsSelectUIPackage>(
            "UConvertRowsSelectUIPackage.TConvertRowsSelectUIPackage", *Page);
        MiscPackage =
            NewPackage<TConvertMiscUIPackage>("UConvertMiscUIPackage.TConvertMiscUIPackage", *Page);
        PreviewPackage =
            NewPackage<TGridPreviewUIPackage>("UGridPreviewUIPackage.TGridPreviewUIPackage", *Page);
        Rows.Init(RowsPackage.get());
        Misc.Init(MiscPackage.get());
        Preview.Init(PreviewPackage.get());
    }
    // The cache is shared by the whole process, so it is emptied here to keep one test's documents
    // from the next. The body runs before the members are destroyed.
    ~TBoundSummaryPage() { TXmlDocCache::Clear(); }

    // Gives null if the named control is not a T, so T must be the control's class or one of its
    // bases.
    template <class T> T *Control(const char *name) const
    {
        return qobject_cast<T *>(FindRequiredComponent(Page.get(), QString::fromLatin1(name)));
    }
    void OpenSample(const QString &path)
    {
        QFile file(path);
        // A fatal assertion returns from OpenSample only; the calling test runs on after it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("<r><rec><id>1</id><name>Alpha</name></rec>"
                   "<rec><id>2</id><name>Beta</name></rec></r>");
        // Closed before the source is pointed at the file, so that the written bytes are on disk
        // when it is read.
        file.close();
        Source->SetSourceFile(path);
        // The path follows the nesting written above, so each of the two rec elements is a row
        // with the columns id and name.
        Source->SetDataItem(QStringLiteral("<r>|<rec>"));
        // The column count and names are read after this call, and the loop then selects every
        // column found.
        Source->Refresh();
        for (int i = 0; i < Source->OriginColumnCount(); ++i)
            Source->AddSelectedColumn(i, Source->OriginColumnNames()[i]);
        // Two items for the two source columns, in the same order. Their names differ from id and
        // name, so a header reading CUSTOMER_NAME can only come from the destination.
        Dest->AddStoredItem({QStringLiteral("ORDER_ID"), {}, {}, false});
        Dest->AddStoredItem({QStringLiteral("CUSTOMER_NAME"), {}, {}, false});
    }

    // Members are destroyed from the last to the first: controllers, then packages, then the
    // options, and the page at the very end. Keep this order, so that nothing outlives what it was
    // bound to.
    std::unique_ptr<TPreviewSummaryDlg> Page;
    TConvertRowsSelectOptions RowsOptions;
    TConvertMiscOptions MiscOptions;
    std::unique_ptr<TNamesDestOptions> Dest;
    std::unique_ptr<TXmlSourceOptions> Source;
    std::unique_ptr<TConvertRowsSelectUIPackage> RowsPackage;
    std::unique_ptr<TConvertMiscUIPackage> MiscPackage;
    std::unique_ptr<TGridPreviewUIPackage> PreviewPackage;
    TConvertRowsSelectController Rows;
    TConvertMiscController Misc;
    TGridPreviewController Preview;
};

} // namespace

TEST(SummaryPages, AreMadeByNameWithTheirControls)
{
    auto preview = NewPage<TPreviewSummaryDlg>("UPreviewSummaryDlg.TPreviewSummaryDlg");
    auto simple = NewPage<TSimpleSummaryDlg>("USimpleSummaryDlg.TSimpleSummaryDlg");
    for (const QString &name : CommonControls) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_NE(FindComponentByName(preview.get(), name), nullptr);
        EXPECT_NE(FindComponentByName(simple.get(), name), nullptr);
    }
    EXPECT_NE(FindComponentByName(preview.get(), QStringLiteral("grdPreview")), nullptr);
    EXPECT_NE(FindComponentByName(preview.get(), QStringLiteral("Label2")), nullptr);
    EXPECT_EQ(FindComponentByName(simple.get(), QStringLiteral("grdPreview")), nullptr);
    EXPECT_EQ(FindComponentByName(simple.get(), QStringLiteral("Label2")), nullptr);

    auto *combo = qobject_cast<QComboBox *>(
        FindRequiredComponent(simple.get(), QStringLiteral("cbbConvertRows")));
    ASSERT_NE(combo, nullptr);
    EXPECT_EQ(combo->count(), 2);
    EXPECT_EQ(combo->currentText(), QStringLiteral("All"));
    auto *grid = qobject_cast<TStringGrid *>(
        FindRequiredComponent(preview.get(), QStringLiteral("grdPreview")));
    EXPECT_EQ(grid->ColCount(), 2);
    EXPECT_EQ(grid->RowCount(), 2);
    // A package bound to the simple page misses its grid.
    KeepSummaryPageClasses();
    // Made without NewPackage, which would bind it at once: here Bind alone must be the call that
    // throws.
    auto package = TRttiUtil::CreateTyped<TGridPreviewUIPackage>(
        QStringLiteral("UGridPreviewUIPackage.TGridPreviewUIPackage"));
    EXPECT_THROW(package->Bind(simple.get()), Exception);
}

// A value of megabytes is kept whole in the grid but shows only its start, so that painting the
// preview does not lay out the whole value again and again.
TEST(SummaryPages, APreviewCellShowsTheStartOfAHugeValue)
{
    TStringGrid grid;
    grid.SetColCount(2);
    grid.SetRowCount(2);
    const QString huge(MaxShownChars * 50, u'x');
    grid.SetCell(1, 1, huge);
    // Cell gives back the stored value, while the item's text is the cut one that is painted.
    EXPECT_EQ(grid.Cell(1, 1), huge);
    EXPECT_EQ(grid.item(1, 1)->text(), CutShown(huge));
    // Leaves room for what CutShown may add to the start it keeps, at most 39 characters.
    EXPECT_LT(grid.item(1, 1)->text().size(), MaxShownChars + 40);
}

// A column fitted to its title shows the title whole, also one of a few wide letters: the
// cell's margins come on top of the text's width. A hidden column stays hidden.
TEST(SummaryPages, AShortTitleFitsItsColumn)
{
    TStringGrid grid;
    grid.SetColCount(3);
    grid.SetRowCount(2);
    for (const QString title : {QStringLiteral("QTY"), QStringLiteral("W"), QStringLiteral("NOTE"),
                                QStringLiteral("OEM"), QStringLiteral("QQQ")}) {
        SCOPED_TRACE(title.toStdString());
        // Back to zero for each title, or the width left by QTY would let the narrower W pass
        // without being fitted.
        grid.SetColWidth(1, 0);
        grid.SetCell(1, 0, title);
        FitGridColumn(grid, 1, title);
        EXPECT_GE(grid.ColWidth(1), grid.FontSize() * int(title.size()));
        // drawn widths have fractions of a pixel: the column holds the whole of it
        EXPECT_GE(grid.columnWidth(1),
                  QFontMetricsF(grid.font()).horizontalAdvance(title) + TableCellPadding(grid));
    }
    grid.SetColWidth(2, 0);
    EXPECT_EQ(grid.columnWidth(2), 0);
    EXPECT_EQ(grid.ColWidth(2), 0);
}

TEST(SummaryPages, ThePartsWorkThroughTheWidgets)
{
    TBoundSummaryPage bound;
    auto *combo = bound.Control<QComboBox>("cbbConvertRows");
    auto *rows = bound.Control<TVxSpinEdit>("edtConvertRows");
    auto *skip = bound.Control<TVxSpinEdit>("edtSkipRows");
    auto *logFile = bound.Control<TVxFilenameEdit>("edtLogFile");
    // A child of a window not shown is never visible, so the visibility checks mean something only
    // after this.
    bound.Page->show();
    EXPECT_FALSE(rows->isVisible());
    EXPECT_EQ(logFile->FileName(), TConvertMiscController::DefaultLogFileName());
    EXPECT_FALSE(logFile->DirectInput());

    int changes = 0;
    // Set after the page is built, so only the changes made below are counted: the combo and the
    // two spin edits give at least three.
    bound.Rows.OnChange = [&](QObject *) { ++changes; };
    combo->setCurrentIndex(1);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_TRUE(skip->isVisible());
    rows->SetValue(100);
    skip->SetValue(10);
    EXPECT_GE(changes, 3);
    EXPECT_EQ(bound.RowsOptions.LoadRowsType, QStringLiteral("Part"));
    EXPECT_EQ(bound.RowsOptions.LoadRows, 100);
    EXPECT_EQ(bound.RowsOptions.SkipRows, 10);
    // Going back to All resets the row limit from 100 to 0 but leaves the 10 rows to skip.
    combo->setCurrentIndex(0);
    EXPECT_FALSE(rows->isVisible());
    EXPECT_EQ(bound.RowsOptions.LoadRows, 0);
    EXPECT_EQ(bound.RowsOptions.SkipRows, 10);

    // Lower case on purpose: the page itself writes "Part", and a loaded value must select the
    // second entry whatever its case.
    bound.RowsOptions.LoadRowsType = QStringLiteral("part");
    bound.RowsOptions.LoadRows = 5;
    bound.MiscOptions.ErrorsToAllow = 3;
    bound.Rows.LoadAllSessionOptions();
    bound.Misc.LoadAllSessionOptions();
    EXPECT_EQ(combo->currentIndex(), 1);
    EXPECT_TRUE(rows->isVisible());
    EXPECT_EQ(rows->AsInteger(), 5);
    EXPECT_EQ(bound.Control<TVxSpinEdit>("edtErrorsToAllow")->AsInteger(), 3);
}

// A log file chosen with blanks in its folder and name, not made yet, is kept whole by the
// page, saved whole in the session and shown whole when the session is loaded again.
TEST(SummaryPages, ALogFileWithBlanksIsKeptWhole)
{
    QTemporaryDir dir;
    // Only the folder is made; the log file itself does not exist when it is chosen.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("my logs")));
    const QString log = dir.filePath(QStringLiteral("my logs/run 1.log"));
    test::TScriptedPrompterScope prompter;
    // Stands in for the user when the file dialog opens. The cast to a reference throws if some
    // other dialog is shown instead.
    prompter->OnShowModal = [&](QDialog &dialog) {
        dynamic_cast<QFileDialog &>(dialog).selectFile(log);
        return mrOk;
    };
    TBoundSummaryPage bound;
    auto *logFile = bound.Control<TVxFilenameEdit>("edtLogFile");
    bound.Page->show();
    QTest::mouseClick(logFile->Button(), Qt::LeftButton);
    EXPECT_EQ(logFile->FileName(), log);
    bound.Misc.SaveSessionOptions();
    EXPECT_EQ(bound.MiscOptions.LogFile, log);
    EXPECT_TRUE(prompter->Messages.isEmpty()) << prompter->Messages.join(u'\n').toStdString();

    // A second name, so that the load has to replace run 1 on the page; the save after it shows
    // that the round trip changes nothing.
    bound.MiscOptions.LogFile = dir.filePath(QStringLiteral("my logs/run 2.log"));
    bound.Misc.LoadSessionOptions();
    EXPECT_EQ(logFile->FileName(), bound.MiscOptions.LogFile);
    bound.Misc.SaveSessionOptions();
    EXPECT_EQ(bound.MiscOptions.LogFile, dir.filePath(QStringLiteral("my logs/run 2.log")));
}

TEST(SummaryPages, SmokeAtScaleOneAndTwo)
{
    // Declared before the page, so it is destroyed after it: the document cache is emptied before
    // the folder is removed.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    TBoundSummaryPage bound;
    bound.OpenSample(dir.filePath(QStringLiteral("orders.xml")));
    // Comes after OpenSample, as the preview is loaded from the source and destination filled
    // there.
    bound.Preview.LoadAllSessionOptions();
    bound.Control<QPlainTextEdit>("memSummary")
        ->setPlainText(QStringLiteral("From : orders.xml\r\nTo : SHOP.ORDERS"));
    // Selects the partial load, which makes the row count edit visible for the form check. The
    // simple page below stays on All, so its list leaves out edtConvertRows and edtSkipRows.
    bound.Control<QComboBox>("cbbConvertRows")->setCurrentIndex(1);
    bound.Page->ShowSteps(Steps, 2);
    EXPECT_EQ(bound.Control<TStringGrid>("grdPreview")->Cell(2, 0),
              QStringLiteral("CUSTOMER_NAME"));
    test::SmokeForm(*bound.Page,
                    {"memSummary", "grdPreview", "cbbConvertRows", "edtConvertRows",
                     "edtSkipRows", "edtErrorsToAllow", "edtLogFile", "btnBack",
                     "btnNext", "btnCancel", "memSummary"},
                    QStringLiteral("PreviewSummaryDlg"));

    auto simple = NewPage<TSimpleSummaryDlg>("USimpleSummaryDlg.TSimpleSummaryDlg");
    simple->ShowSteps(Steps, 2);
    test::SmokeForm(*simple,
                    {"memSummary", "cbbConvertRows", "edtErrorsToAllow", "edtLogFile",
                     "btnBack", "btnNext", "btnCancel", "memSummary"},
                    QStringLiteral("SimpleSummaryDlg"));
}
