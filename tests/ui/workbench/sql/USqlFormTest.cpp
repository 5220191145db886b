// The SQL window's forms without a database: the smoke test of each form at scale 1 and 2,
// the result grid's clicks and what they copy, the text viewer for memo and byte cells, the
// recent SQL files (saving with an empty editor does nothing) and the registration.
#include "ui/workbench/sql/USqlForm.h"

#include "UiTestSupport.h"
#include "core/base/ULog.h"
#include "data/memory/UVirtualTable.h"
#include "platform/UFileIO.h"
#include "platform/UGuard.h"
#include "platform/UScopeGuard.h"
#include "tests/ui/editor/SxEditKeys.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/editor/SxEditView.h"
#include "ui/editor/SxEditQtClipboard.h"
#include "ui/editor/data/SxEditClipboard.h"
#include "ui/workbench/pages/dest/data/UTableDestController.h"
#include "ui/widgets/ULineEditMenu.h"
#include "ui/workbench/shell/UWorkbenchClasses.h"
#include "ui/workbench/sql/ULogViewerForm.h"
#include "ui/workbench/sql/UPanDBGrid.h"
#include "ui/workbench/sql/USqlFormClasses.h"
#include "ui/workbench/sql/USqlMruList.h"
#include "ui/workbench/sql/UTextViewerForm.h"
#include "ui/workbench/sql/data/USqlRunRules.h"

#include <QAction>
#include <functional>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontMetrics>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <QToolTip>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

void SaveAtBothScales(QWidget &form, const QString &name)
{
    QDir().mkpath(QStringLiteral(TOLVANE_ARTIFACT_DIR));
    // Pending layouts first: a tool bar on a page shown late lays out its buttons then.
    QApplication::processEvents();
    for (const qreal ratio : {1.0, 2.0})
        EXPECT_TRUE(PaintForm(form, ratio).save(QStringLiteral(TOLVANE_ARTIFACT_DIR "/%1-%2x.png")
                                                    .arg(name)
                                                    .arg(int(ratio))));
}

// Every visible child lies inside the form.
void ExpectNothingClipped(QWidget &form)
{
    for (QWidget *child : form.findChildren<QWidget *>()) {
        if (!child->isVisible() || child->isWindow())
            continue;
        const QRect inForm(child->mapTo(&form, QPoint(0, 0)), child->size());
        EXPECT_TRUE(form.rect().contains(inForm)) << child->objectName().toStdString();
    }
}

void ClickSection(QHeaderView *header, int section)
{
    const int middle = header->sectionViewportPosition(section) + header->sectionSize(section) / 2;
    const QPoint at = header->orientation() == Qt::Horizontal
                          ? QPoint(middle, header->height() / 2)
                          : QPoint(header->width() / 2, middle);
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {}, at);
}

// A table of one integer column holding 1 to the count.
void FillNumbers(TVirtualTable &table, int count)
{
    table.AddField(QStringLiteral("N"), ftInteger);
    table.Open();
    for (int i = 1; i <= count; ++i) {
        table.Append();
        table.FieldByName(QStringLiteral("N"))->SetAsInteger(i);
        table.Post();
    }
}

class SqlGridTable : public testing::Test
{
protected:
    void SetUp() override
    {
        FTable.AddField(QStringLiteral("ID"), ftWideString, 10);
        FTable.AddField(QStringLiteral("NOTE"), ftWideMemo);
        FTable.AddField(QStringLiteral("RAW"), ftVarBytes, 8);
        FTable.Open();
        for (int i = 1; i <= 3; ++i) {
            FTable.Append();
            FTable.FieldByName(QStringLiteral("ID"))->SetAsString(QString::number(i));
            FTable.FieldByName(QStringLiteral("NOTE"))->SetAsString(QStringLiteral("note %1").arg(i));
            FTable.FieldByName(QStringLiteral("RAW"))->SetAsBytes(QByteArray("\x01\xab", 2));
            FTable.Post();
        }
    }
    TVirtualTable FTable;
};

} // namespace

TEST(SqlForm, SmokeAtScaleOneAndTwo)
{
    TPrivateStore store;
    TSqlForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Query"));
    EXPECT_TRUE(form.edtSql->hasFocus());
    EXPECT_EQ(form.actRunSql->text(), QStringLiteral("Run"));
    EXPECT_EQ(form.actRunSql->shortcuts(),
              QList<QKeySequence>({QKeySequence(Qt::Key_F8), QKeySequence(Qt::Key_F5)}));
    EXPECT_FALSE(form.actPause->isEnabled());
    EXPECT_EQ(form.actPause->toolTip(), QStringLiteral("Stop Fetch"));
    EXPECT_TRUE(form.pnlInfo->isVisible());
    EXPECT_FALSE(form.pnlGrid->isVisible());
    for (QWidget *control : std::initializer_list<QWidget *>{form.edtSql, form.memInfo, form.SqlGrid})
        EXPECT_FALSE(control->accessibleName().isEmpty()) << control->objectName().toStdString();
    ExpectNothingClipped(form);
    // From the editor the tab key goes on to the message pane.
    form.edtSql->SetWantTabs(false);
    QTest::keyClick(form.edtSql, Qt::Key_Tab);
    EXPECT_TRUE(form.memInfo->hasFocus());
    form.edtSql->SetText(QStringLiteral("select *\n  from SALES.ORDERS -- recent\nwhere ID = 1"));
    SaveAtBothScales(form, QStringLiteral("SqlForm"));
}

TEST(SqlForm, ViewersSmokeAtScaleOneAndTwo)
{
    TTextViewerForm text;
    text.memLog->setPlainText(QStringLiteral("a long memo\nwith two lines"));
    TLogViewerForm log;
    TDebugHelper::ClearLog();
    TLog::GetGlobalLogger().Debug(QStringLiteral("a line of the debug log"));
    log.SetLogText();
    EXPECT_TRUE(log.memLog->toPlainText().contains(QStringLiteral("a line of the debug log")));
    for (QDialog *dialog : std::initializer_list<QDialog *>{&text, &log}) {
        dialog->show();
        auto *memo = dialog->findChild<QPlainTextEdit *>(QStringLiteral("memLog"));
        ASSERT_TRUE(memo);
        EXPECT_TRUE(memo->isReadOnly());
        EXPECT_FALSE(memo->accessibleName().isEmpty());
        ExpectNothingClipped(*dialog);
        SaveAtBothScales(*dialog, dialog->objectName());
    }
    EXPECT_EQ(text.windowTitle(), QStringLiteral("Text"));
    EXPECT_EQ(log.windowTitle(), QStringLiteral("Log"));
}

TEST_F(SqlGridTable, ClicksChooseWhatCopyTakes)
{
    TPanDBGrid grid;
    grid.resize(400, 300);
    grid.Model().SetDataSet(&FTable);
    grid.DataSetChanged();
    grid.show();
    QApplication::clipboard()->setText(QStringLiteral("before"));

    grid.CopySelection(); // nothing chosen yet
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("before"));

    // Titles and record numbers choose what a copy takes; the record stays on a title click
    // and the column on a record number's, so a paste or a typed key goes where it went before.
    grid.setCurrentIndex(grid.Model().index(2, 1));
    ClickSection(grid.horizontalHeader(), 0);
    EXPECT_TRUE(grid.Model().ColumnMarked(0));
    EXPECT_EQ(grid.currentIndex(), grid.Model().index(2, 0));
    grid.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("ID\n1\n2\n3\n"));

    grid.setCurrentIndex(grid.Model().index(0, 1));
    ClickSection(grid.verticalHeader(), 1);
    EXPECT_EQ(grid.currentIndex(), grid.Model().index(1, 1));
    EXPECT_EQ(grid.selectionModel()->selectedRows(), QModelIndexList{grid.Model().index(1, 0)});
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectRows);
    grid.CopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("2\tnote 2\t")));
    EXPECT_FALSE(QApplication::clipboard()->text().contains(u'\n'));
    // The copy takes the record the keyboard moved to, not the one clicked.
    QTest::keyClick(&grid, Qt::Key_Down);
    grid.CopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("3\tnote 3\t")));

    const QRect cell = grid.visualRect(grid.Model().index(2, 0));
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, cell.center());
    EXPECT_EQ(grid.selectionBehavior(), QAbstractItemView::SelectItems);
    // The row chosen before is no longer highlighted: only the clicked cell is.
    EXPECT_EQ(grid.selectionModel()->selectedIndexes(), QModelIndexList{grid.Model().index(2, 0)});
    grid.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("3"));
    QTest::keyClick(&grid, Qt::Key_Up);
    grid.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("2"));
    // ... and the column it moved to.
    QTest::keyClick(&grid, Qt::Key_Right);
    grid.CopySelection();
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("note 2"));

    // Only the top-left fixed cell selects everything.
    grid.FixedCellClick(0, 1);
    grid.FixedCellClick(1, 0);
    EXPECT_EQ(grid.SelectOptions().Mode(), TDBGridSelectOptions::smCell);
    auto *corner = grid.findChild<QAbstractButton *>();
    ASSERT_TRUE(corner);
    ClickSection(grid.verticalHeader(), 0);
    QTest::mouseClick(corner, Qt::LeftButton);
    EXPECT_EQ(grid.SelectOptions().Mode(), TDBGridSelectOptions::smAll);
    EXPECT_EQ(grid.selectionModel()->selectedIndexes().size(), 1) << "no row stays highlighted";
    EXPECT_TRUE(grid.Model().ColumnMarked(0) && grid.Model().ColumnMarked(2));
    grid.CopySelection();
    EXPECT_TRUE(QApplication::clipboard()->text().startsWith(QStringLiteral("ID\tNOTE\tRAW\n1\tnote 1\t")));
}

// The blue of a chosen column, or of every column, stays when the result is read again; a
// select-all pressed before there is any result chooses nothing.
TEST_F(SqlGridTable, ColumnMarksLastAReadAndWaitForAResult)
{
    TPanDBGrid grid;
    grid.resize(400, 300);
    grid.show();
    grid.selectAll();
    EXPECT_EQ(grid.SelectOptions().Mode(), TDBGridSelectOptions::smNone);
    grid.Model().SetDataSet(&FTable);
    grid.DataSetChanged();
    grid.FixedCellClick(0, 0);
    EXPECT_TRUE(grid.Model().ColumnMarked(0) && grid.Model().ColumnMarked(2));
    grid.DataSetChanged();
    EXPECT_TRUE(grid.Model().ColumnMarked(0) && grid.Model().ColumnMarked(2));
    ClickSection(grid.horizontalHeader(), 1);
    grid.DataSetChanged();
    EXPECT_EQ(QList<bool>({grid.Model().ColumnMarked(0), grid.Model().ColumnMarked(1),
                           grid.Model().ColumnMarked(2)}),
              QList<bool>({false, true, false}));
    // A row reset of the model's own (a navigator Cancel, Delete or Post) keeps them too.
    grid.Model().Reset();
    EXPECT_TRUE(grid.Model().ColumnMarked(1));
    grid.Model().SetDataSet(nullptr);
}

// After a new result, with no cell chosen in it yet, a row or cell copy takes the result's
// current record, the first, not the row chosen in the result before.
TEST_F(SqlGridTable, ACopyAfterANewResultTakesItsCurrentRecord)
{
    const std::pair<const char *, std::function<void(TPanDBGrid &)>> choices[] = {
        {"cell", [](TPanDBGrid &grid) {
             QTest::mouseClick(grid.viewport(), Qt::LeftButton, {},
                               grid.visualRect(grid.Model().index(2, 0)).center());
         }},
        {"row", [](TPanDBGrid &grid) { ClickSection(grid.verticalHeader(), 2); }},
    };
    for (const auto &[name, choose] : choices) {
        SCOPED_TRACE(name);
        TPanDBGrid grid;
        grid.resize(400, 300);
        grid.Model().SetDataSet(&FTable);
        grid.DataSetChanged();
        grid.show();
        choose(grid);
        TVirtualTable next;
        FillNumbers(next, 3);
        grid.Model().SetDataSet(&next);
        grid.DataSetChanged();
        grid.CopySelection();
        EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("1"));
        grid.Model().SetDataSet(nullptr);
    }
}

TEST_F(SqlGridTable, RecordNumberColumnWidensAndNeverNarrows)
{
    TVirtualTable big;
    FillNumbers(big, 1200);
    TPanDBGrid grid;
    QFont font = grid.font();
    font.setPointSize(8);
    grid.setFont(font);
    grid.resize(300, 200);
    grid.Model().SetDataSet(&big);
    grid.DataSetChanged();
    grid.show();
    EXPECT_EQ(grid.IndicatorWidth(), 30);
    // Painting the cell of record 100 makes room for three digits: 3 × 8 + 11.
    grid.DrawColumnCell(grid.Model().index(99, 0));
    EXPECT_EQ(grid.IndicatorWidth(), 35);
    EXPECT_EQ(grid.verticalHeader()->width(), 35);
    grid.scrollTo(grid.Model().index(999, 0));
    EXPECT_GE(grid.IndicatorWidth(), 43);
    EXPECT_EQ(grid.verticalHeader()->width(), grid.IndicatorWidth());
    // The cells begin right of the wider record numbers, not under them.
    EXPECT_GT(grid.viewport()->geometry().left(), grid.verticalHeader()->geometry().right());
    const int wide = grid.IndicatorWidth();
    grid.scrollToTop();
    EXPECT_EQ(grid.IndicatorWidth(), wide);
}

// A new record not yet posted has no number: 99 records and the new one need two digits.
TEST_F(SqlGridTable, ANewRecordWidensTheRecordNumbersForNoNumberOfItsOwn)
{
    TVirtualTable table;
    FillNumbers(table, 99);
    TPanDBGrid grid;
    QFont font = grid.font();
    font.setPointSize(8);
    grid.setFont(font);
    grid.resize(300, 200);
    grid.Model().SetDataSet(&table);
    grid.DataSetChanged();
    grid.show();
    grid.Model().InsertNewRow(50);
    grid.scrollToBottom();
    for (int row = 0; row < grid.Model().rowCount(); ++row)
        grid.DrawColumnCell(grid.Model().index(row, 0));
    EXPECT_EQ(grid.IndicatorWidth(), 30) << "two digits fit the width it starts with";
}

// The rows follow the grid's font, growing and shrinking with it: a larger font is not cut off
// by rows of the old height, and the record numbers beside them are not either.
TEST(SqlGrid, RowsFollowTheFontSoNothingIsCut)
{
    TVirtualTable table;
    FillNumbers(table, 3);
    TPanDBGrid grid;
    grid.resize(300, 400);
    grid.Model().SetDataSet(&table);
    grid.DataSetChanged();
    grid.show();
    int largeHeight = 0;
    for (const int points : {28, 9}) {
        SCOPED_TRACE(points);
        QFont font = grid.font();
        font.setPointSize(points);
        grid.setFont(font);
        const int textHeight = QFontMetrics(font).height();
        EXPECT_GE(grid.rowHeight(0), textHeight);
        EXPECT_GE(grid.verticalHeader()->sectionSize(0), textHeight);
        if (largeHeight > 0)
            EXPECT_LT(grid.rowHeight(0), largeHeight);
        largeHeight = grid.rowHeight(0);
    }
    grid.Model().SetDataSet(nullptr);
}

// The navigator's First shows the first record, also when it is the current one already and
// the user scrolled away from it.
TEST(SqlForm, FirstShowsTheFirstRecordScrolledAwayFrom)
{
    TVirtualTable numbers;
    FillNumbers(numbers, 200);
    TSqlForm form;
    TPanDBGrid &grid = *form.SqlGrid;
    grid.Model().SetDataSet(&numbers);
    grid.DataSetChanged();
    form.LowerArea->setCurrentWidget(form.pnlGrid);
    form.resize(600, 500);
    form.show();
    grid.setCurrentIndex(grid.Model().index(0, 0));
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    form.actFirst->trigger();
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.Model().index(0, 0))));
    grid.Model().SetDataSet(nullptr);
}

TEST_F(SqlGridTable, MemoAndBytesCellsOpenTheTextViewer)
{
    TScriptedPrompterScope prompter;
    QStringList shown;
    prompter->OnShowModal = [&](QDialog &dialog) {
        shown << dialog.findChild<QPlainTextEdit *>(QStringLiteral("memLog"))->toPlainText();
        return mrOk;
    };
    TSqlForm form;
    form.SqlGrid->Model().SetDataSet(&FTable);
    form.SqlGrid->DataSetChanged();
    form.LowerArea->setCurrentWidget(form.pnlGrid);
    form.show();
    for (int column : {0, 1, 2}) {
        const QRect cell = form.SqlGrid->visualRect(form.SqlGrid->Model().index(1, column));
        QTest::mouseClick(form.SqlGrid->viewport(), Qt::LeftButton, {}, cell.center());
    }
    EXPECT_EQ(shown, QStringList({QStringLiteral("note 2"), QStringLiteral("01AB")}));
    form.SqlGrid->selectAll();
    SaveAtBothScales(form, QStringLiteral("SqlFormGrid"));
    form.SqlGrid->Model().SetDataSet(nullptr);
}

// Save asks for a file only while the window has none: after a save or a load it writes to
// that file again. Saved and loaded files go to the recent list.
// Save asks for the file every time, proposing the window's own file (Return saves it again),
// and asks before it replaces another one; the loaded and saved files go to the recent list.
TEST(SqlForm, SaveAsksForTheFileProposingItsOwnAndAsksBeforeReplacingAnother)
{
    TPrivateStore store;
    TScriptedPrompterScope prompter;
    QTemporaryDir dir;
    QStringList proposed;
    QString picked; // empty: the proposal is taken, as Return does
    int result = mrOk;
    prompter->OnShowModal = [&](QDialog &dialog) {
        auto &files = dynamic_cast<QFileDialog &>(dialog);
        EXPECT_EQ(files.defaultSuffix(), QStringLiteral("sql"));
        if (files.acceptMode() == QFileDialog::AcceptSave) {
            const QFileInfo selected(files.selectedFiles().value(0)); // a folder: nothing proposed
            proposed << (selected.isDir() ? QString() : selected.fileName());
        }
        if (!picked.isEmpty())
            files.selectFile(picked);
        return result;
    };
    const QString a = dir.filePath(QStringLiteral("a.sql"));
    const QString b = dir.filePath(QStringLiteral("b.sql"));
    const auto click = [](TSqlForm &form, const char *button) {
        QTest::mouseClick(form.ToolBar2->findChild<QToolButton *>(QLatin1String(button)), Qt::LeftButton);
    };
    const auto type = [](TSqlForm &form, const QString &text) {
        form.edtSql->setFocus();
        QTest::keyClicks(form.edtSql, text);
    };
    const auto text = [](const QString &file) { return QString::fromUtf8(ReadFileBytes(file)).trimmed(); };
    TSqlForm form;
    form.show();
    picked = a;
    click(form, "tbSave"); // an empty editor saves nothing and asks for no file
    EXPECT_TRUE(proposed.isEmpty());
    type(form, QStringLiteral("select 1"));
    click(form, "tbSave");
    EXPECT_EQ(proposed, QStringList{QString()});
    EXPECT_EQ(prompter->Messages, QStringList{QStringLiteral("Sql File \"") + a + QStringLiteral("\" Saved")});
    type(form, QStringLiteral(" from t"));
    picked.clear();
    click(form, "tbSave");
    EXPECT_EQ(proposed.value(1), QStringLiteral("a.sql"));
    EXPECT_EQ(text(a), QStringLiteral("select 1 from t"));
    EXPECT_EQ(prompter->Messages.size(), 2); // its own file is replaced without a question

    // Cleared and typed anew, the query goes nowhere without the dialog.
    form.actClear->trigger();
    type(form, QStringLiteral("select 3"));
    result = mrCancel;
    click(form, "tbSave");
    EXPECT_EQ(proposed.value(2), QStringLiteral("a.sql"));
    EXPECT_EQ(text(a), QStringLiteral("select 1 from t"));

    // Another file that is there: No picks again, Yes replaces it.
    WriteFileBytes(b, "select 2", TFileWrite::Replace);
    result = mrOk;
    picked = b;
    prompter->Messages.clear();
    prompter->Answers = {mrNo, mrYes};
    click(form, "tbSave");
    EXPECT_EQ(proposed.size(), 5);
    const QString replace = QStringLiteral("The file \"") + b
                            + QStringLiteral("\" already exists. Do you want to replace it?");
    EXPECT_EQ(prompter->Messages, QStringList({replace, replace,
                                               QStringLiteral("Sql File \"") + b + QStringLiteral("\" Saved")}));
    EXPECT_EQ(text(b), QStringLiteral("select 3"));
    EXPECT_EQ(text(a), QStringLiteral("select 1 from t"));

    WriteFileBytes(b, "select 2", TFileWrite::Replace);
    TSqlForm other;
    other.show();
    click(other, "tbLoad");
    EXPECT_EQ(other.edtSql->Text().trimmed(), QStringLiteral("select 2"));
    other.edtSql->SetCaretXY({9, 1});
    type(other, QStringLiteral(" + 1"));
    picked.clear();
    click(other, "tbSave");
    EXPECT_EQ(proposed.value(5), QStringLiteral("b.sql"));
    EXPECT_EQ(text(b), QStringLiteral("select 2 + 1"));
    EXPECT_EQ(TSqlMruList().Files(), QStringList({b, a}));
}

// The statement editor keeps the editor's own options: a click right of a line's end puts the
// caret where the click was, in the blank space past the text.
TEST(SqlForm, AClickPastTheEndOfALinePutsTheCaretThere)
{
    TSqlForm form;
    form.resize(800, 500);
    form.show();
    form.edtSql->setFocus();
    QTest::keyClicks(form.edtSql, QStringLiteral("select 1"));
    QTest::keyClick(form.edtSql, Qt::Key_Return);
    QTest::keyClicks(form.edtSql, QStringLiteral("from t"));
    const QPoint cell = form.edtSql->RowColumnToPixels({20, 1});
    QTest::mouseClick(form.edtSql->viewport(), Qt::LeftButton, {},
                      cell + QPoint(1, form.edtSql->LineHeight() / 2));
    EXPECT_EQ(form.edtSql->CaretXY(), (TBufferCoord{20, 1}));
}

// A character typed into a file read as ISO 8859-1 that the encoding cannot hold: the save
// asks to write UTF-8 instead, and a No leaves the file as it was.
TEST(SqlForm, ALatin1FileIsSavedAsUtf8OnlyWhenTheUserAgrees)
{
    TPrivateStore store;
    TScriptedPrompterScope prompter;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("latin.sql"));
    const QByteArray latin1("select '\xE9'");
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(latin1);
    }
    prompter->OnShowModal = [&](QDialog &dialog) {
        dynamic_cast<QFileDialog &>(dialog).selectFile(file);
        return mrOk;
    };
    TSqlForm form;
    form.show();
    form.tbLoad->trigger();
    form.edtSql->setFocus();
    QTest::keyClick(form.edtSql, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(form.edtSql, QStringLiteral(" -- "));
    SendKey(*form.edtSql, 0, Qt::NoModifier, QStringLiteral("\u20AC")); // no key code of its own
    const auto fileBytes = [&] {
        QFile in(file);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray();
    };

    prompter->Answers = {mrNo};
    form.tbSave->trigger();
    EXPECT_EQ(fileBytes(), latin1);
    EXPECT_TRUE(prompter->Messages.last().contains(QStringLiteral("Save it as UTF-8?")));
    EXPECT_TRUE(form.edtSql->Modified());

    prompter->Answers = {mrYes};
    form.tbSave->trigger();
    EXPECT_EQ(QString::fromUtf8(fileBytes()), QStringLiteral("select '\u00E9' -- \u20AC"));
    EXPECT_TRUE(prompter->Messages.last().endsWith(QStringLiteral("\" Saved")));
    EXPECT_FALSE(form.edtSql->Modified());
}

// Open over a changed script asks first: Cancel keeps the text (no file is even picked), No
// opens the file.
TEST(SqlForm, OpeningAFileOverAChangedScriptAsksFirst)
{
    TPrivateStore store;
    TScriptedPrompterScope prompter;
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("other.sql"));
    {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("select 2");
    }
    int picks = 0;
    prompter->OnShowModal = [&](QDialog &dialog) {
        ++picks;
        dynamic_cast<QFileDialog &>(dialog).selectFile(file);
        return mrOk;
    };
    TSqlForm form;
    form.show();
    form.edtSql->setFocus();
    QTest::keyClicks(form.edtSql, QStringLiteral("select 1"));
    const QString question = TSqlRunRules::SaveChangesBeforeOpenQuestion();

    prompter->Answers = {mrCancel};
    form.tbLoad->trigger();
    EXPECT_EQ(prompter->Messages, QStringList{question});
    EXPECT_EQ(picks, 0);
    EXPECT_EQ(form.edtSql->Text(), QStringLiteral("select 1"));

    prompter->Answers = {mrNo};
    form.tbLoad->trigger();
    EXPECT_EQ(picks, 1);
    EXPECT_EQ(form.edtSql->Text(), QStringLiteral("select 2"));
    // Unchanged, another file opens without a question.
    form.tbLoad->trigger();
    EXPECT_EQ(prompter->Messages.size(), 2);
}

TEST(SqlForm, KnownByItsClassNames)
{
    TWorkbenchClasses::Forget(TWorkbenchClasses::SqlForm);
    TWorkbenchClasses::Forget(TWorkbenchClasses::LogViewerForm);
    KeepSqlFormClasses();
    std::unique_ptr<QWidget> form(TWorkbenchClasses::CreateForm(TWorkbenchClasses::SqlForm));
    EXPECT_TRUE(dynamic_cast<ISqlForm *>(form.get()));
    std::unique_ptr<QWidget> log(TWorkbenchClasses::CreateForm(TWorkbenchClasses::LogViewerForm));
    EXPECT_TRUE(dynamic_cast<ILogViewer *>(log.get()));
    // Other tests see the workbench without these windows, as it starts.
    TWorkbenchClasses::Forget(TWorkbenchClasses::SqlForm);
    TWorkbenchClasses::Forget(TWorkbenchClasses::LogViewerForm);
    TTableDestController::SetSqlWindowOpener({});
}

// The left tool bar's buttons are known by their names and run their actions.
TEST(SqlForm, ToolBarButtonsCarryTheirNames)
{
    TSqlForm form;
    const std::pair<const char *, QAction *> buttons[] = {
        {"tbLoad", form.tbLoad}, {"tbSave", form.tbSave}, {"tbClear", form.actClear},
        {"tbRun", form.actRunSql}, {"tbBreak", form.actPause}, {"btnWrap", form.btnWrap}};
    for (const auto &[name, action] : buttons) {
        auto *button = form.ToolBar2->findChild<QToolButton *>(QLatin1String(name));
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->defaultAction(), action) << name;
    }
}

// The navigator's insert adds an empty record at the current row; its delete asks first and
// removes the record only on yes.
TEST_F(SqlGridTable, NavigatorInsertsAndDeletesRecords)
{
    TScriptedPrompterScope prompter;
    TSqlForm form;
    form.SqlGrid->Model().SetDataSet(&FTable);
    form.SqlGrid->DataSetChanged();
    form.LowerArea->setCurrentWidget(form.pnlGrid);
    form.show();
    QStringList names;
    for (QAction *action : form.ToolBar1->actions())
        names << action->objectName();
    EXPECT_EQ(names, QStringList({"nbFirst", "nbPrior", "nbNext", "nbLast", "nbInsert", "nbDelete",
                                  "nbEdit", "nbPost", "nbCancel", "nbRefresh"}));
    auto column = [&](int index) {
        QStringList cells;
        for (int row = 0; row < form.SqlGrid->Model().rowCount(); ++row)
            cells << form.SqlGrid->Model().index(row, index).data().toString();
        return cells;
    };
    TResultGridModel &model = form.SqlGrid->Model();
    form.SqlGrid->setCurrentIndex(model.index(1, 0));
    form.actInsert->trigger();
    // An empty row opens before the selected one; the table takes nothing yet.
    EXPECT_EQ(column(0), QStringList({"1", "", "2", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 3);
    EXPECT_EQ(form.SqlGrid->currentIndex().row(), 1);
    prompter->Answers = {mrNo, mrYes, mrYes};
    form.actDelete->trigger();
    EXPECT_EQ(column(0).size(), 4);
    form.actDelete->trigger();
    EXPECT_EQ(column(0), QStringList({"1", "2", "3"}));
    form.SqlGrid->setCurrentIndex(model.index(0, 0));
    form.actDelete->trigger();
    EXPECT_EQ(prompter->Messages, QStringList(3, QStringLiteral("Delete record?")));
    EXPECT_EQ(column(0), QStringList({"2", "3"}));
    EXPECT_FALSE(column(1).contains(QStringLiteral("note 1")));

    // What is typed into the new row reaches the table on Post, in the row's place.
    form.actInsert->trigger();
    ASSERT_TRUE(model.setData(model.index(0, 0), QStringLiteral("9")));
    EXPECT_EQ(FTable.RecordCount(), 2);
    form.actPost->trigger();
    EXPECT_EQ(column(0), QStringList({"9", "2", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 3);
    EXPECT_EQ(model.NewRow(), -1);
    form.SqlGrid->Model().SetDataSet(nullptr);
}

namespace {

// The form of the grid tests below, its grid over the table; Ids lists the first column.
struct TGridForm
{
    explicit TGridForm(TVirtualTable &table)
    {
        Model().SetDataSet(&table);
        Form.SqlGrid->DataSetChanged();
        Form.LowerArea->setCurrentWidget(Form.pnlGrid);
        Form.show();
        QApplication::setActiveWindow(&Form);
    }
    ~TGridForm() { Model().SetDataSet(nullptr); }
    TResultGridModel &Model() { return Form.SqlGrid->Model(); }
    QStringList Ids()
    {
        QStringList cells;
        for (int row = 0; row < Model().rowCount(); ++row)
            cells << Model().index(row, 0).data().toString();
        return cells;
    }
    // Types into the grid's current cell as a user does, with no Enter or Tab after it: the
    // first key opens the cell's editor, the others go to the editor.
    void TypeWithoutEnter(const QString &text)
    {
        QTest::keyClick(Form.SqlGrid, text.at(0).toLatin1());
        ASSERT_NE(QApplication::focusWidget(), Form.SqlGrid);
        QTest::keyClicks(QApplication::focusWidget(), text.mid(1));
    }
    void Click(QAction *action)
    {
        QTest::mouseClick(Form.ToolBar1->widgetForAction(action), Qt::LeftButton);
    }

    TSqlForm Form;
};

} // namespace

// The navigator's buttons take no focus: a cell still being typed into hands its text over
// when one is clicked. A second Insert keeps the row typed, Post posts the row or record with
// the text, none asking anything.
TEST_F(SqlGridTable, ANavigatorButtonTakesTheTextOfTheCellBeingTyped)
{
    TScriptedPrompterScope prompter;
    TGridForm grid(FTable);
    TSqlForm &form = grid.Form;
    form.SqlGrid->setCurrentIndex(grid.Model().index(1, 0));
    grid.Click(form.actInsert);
    ASSERT_TRUE(form.SqlGrid->hasFocus());
    grid.TypeWithoutEnter(QStringLiteral("x7"));
    grid.Click(form.actInsert);
    EXPECT_EQ(grid.Ids(), QStringList({"1", "", "x7", "2", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 4);

    grid.TypeWithoutEnter(QStringLiteral("y8"));
    grid.Click(form.actPost);
    EXPECT_EQ(grid.Ids(), QStringList({"1", "y8", "x7", "2", "3"}));
    EXPECT_EQ(FTable.RecordCount(), 5);
    EXPECT_EQ(grid.Model().NewRow(), -1);

    form.SqlGrid->setCurrentIndex(grid.Model().index(3, 0));
    form.SqlGrid->setFocus();
    grid.TypeWithoutEnter(QStringLiteral("z9"));
    grid.Click(form.actPost);
    EXPECT_EQ(grid.Ids(), QStringList({"1", "y8", "x7", "z9", "3"}));
    EXPECT_EQ(prompter->Messages, QStringList());
}

// A new row nothing was typed into is no edit: closing drops it without a question and posts
// nothing. Once a value is typed into it, closing asks.
TEST_F(SqlGridTable, AnUntouchedNewRowIsDroppedWithoutAQuestion)
{
    TScriptedPrompterScope prompter;
    for (const bool typed : {false, true}) {
        SCOPED_TRACE(typed ? "typed" : "untouched");
        TGridForm grid(FTable);
        TSqlForm &form = grid.Form;
        form.SqlGrid->setCurrentIndex(grid.Model().index(1, 0));
        grid.Click(form.actInsert);
        if (typed) {
            grid.TypeWithoutEnter(QStringLiteral("7"));
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
            QApplication::processEvents(); // the editor hands its text over after the key
        }
        prompter->Messages.clear();
        prompter->Answers = {mrNo};
        EXPECT_EQ(form.WouldAskBeforeClosing(), typed);
        EXPECT_TRUE(form.close());
        EXPECT_EQ(prompter->Messages,
                  typed ? QStringList{TSqlRunRules::PostGridEditsQuestion()} : QStringList());
        EXPECT_EQ(FTable.RecordCount(), 3);
    }
}

// An editor opened and left without typing writes nothing, however it is left: a null cell
// stays null, a new row stays untouched, and closing asks nothing.
TEST_F(SqlGridTable, AnEditorLeftUntouchedWritesNothing)
{
    TScriptedPrompterScope prompter;
    FTable.First();
    FTable.Next();
    FTable.Edit();
    FTable.FieldByName(QStringLiteral("ID"))->Clear();
    FTable.Post();
    const std::pair<const char *, std::function<void(TGridForm &)>> ways[] = {
        {"Return", [](TGridForm &) { QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); }},
        {"another cell", [](TGridForm &grid) { grid.Form.SqlGrid->setCurrentIndex(grid.Model().index(0, 0)); }},
        {"the focus leaving", [](TGridForm &grid) { grid.Form.edtSql->setFocus(); }},
    };
    for (const bool newRow : {false, true}) {
        for (const auto &[way, leave] : ways) {
            SCOPED_TRACE(std::string(way) + (newRow ? ", new row" : ", null cell"));
            TGridForm grid(FTable);
            TSqlForm &form = grid.Form;
            form.SqlGrid->setFocus();
            form.SqlGrid->setCurrentIndex(grid.Model().index(1, 0));
            if (newRow)
                grid.Click(form.actInsert);
            form.SqlGrid->edit(form.SqlGrid->currentIndex());
            ASSERT_NE(QApplication::focusWidget(), form.SqlGrid);
            leave(grid);
            QApplication::processEvents();
            EXPECT_FALSE(form.WouldAskBeforeClosing());
            prompter->Messages.clear();
            EXPECT_TRUE(form.close());
            EXPECT_EQ(prompter->Messages, QStringList());
            EXPECT_EQ(FTable.RecordCount(), 3);
            FTable.First();
            FTable.Next();
            EXPECT_TRUE(FTable.FieldByName(QStringLiteral("ID"))->IsNull());
        }
    }
}

// The navigator's Cancel takes back the current row's edits not yet applied, whether posted to
// the cache, still being typed or in a new row, and keeps those of the other rows.
TEST(SqlGrid, CancelTakesBackTheCurrentRowsEditsOnly)
{
    TScriptedPrompterScope prompter;
    const std::pair<const char *, std::function<void(TGridForm &)>> edits[] = {
        {"a value taken",
         [](TGridForm &grid) { ASSERT_TRUE(grid.Model().setData(grid.Model().index(1, 0), 20)); }},
        {"a value being typed", [](TGridForm &grid) { grid.TypeWithoutEnter(QStringLiteral("20")); }},
        {"a new row", [](TGridForm &grid) {
             grid.Click(grid.Form.actInsert);
             grid.TypeWithoutEnter(QStringLiteral("20"));
         }},
    };
    for (const auto &[name, edit] : edits) {
        SCOPED_TRACE(name);
        TVirtualTable table;
        table.SetCachedUpdates(true);
        FillNumbers(table, 3);
        table.CommitUpdates();
        TGridForm grid(table);
        ASSERT_TRUE(grid.Model().setData(grid.Model().index(0, 0), 10));
        grid.Form.SqlGrid->setCurrentIndex(grid.Model().index(1, 0));
        grid.Form.SqlGrid->setFocus();
        edit(grid);
        grid.Click(grid.Form.actCancel);
        EXPECT_EQ(grid.Ids(), QStringList({"10", "2", "3"}));
        EXPECT_TRUE(table.UpdatesPending());
        EXPECT_EQ(prompter->Messages, QStringList());
    }
}

// A value the field refuses is said in a message box, which takes the window's activation while
// the editor closes: when the window comes back, the keyboard is with the grid, not with the
// window's first control (where a typed letter would pick another schema).
TEST(SqlGrid, TheKeyboardComesBackToTheGridAfterARefusedValue)
{
    TVirtualTable table;
    FillNumbers(table, 3);
    TScriptedPrompterScope prompter;
    TGridForm grid(table);
    QWidget box;
    prompter->WhileShown = [&] {
        box.show();
        QApplication::setActiveWindow(&box);
    };
    grid.Form.SqlGrid->setFocus();
    grid.Form.SqlGrid->setCurrentIndex(grid.Model().index(0, 0));
    grid.TypeWithoutEnter(QStringLiteral("x1"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(prompter->Messages, QStringList{QStringLiteral("'x1' is not a valid integer value")});
    box.hide();
    QApplication::setActiveWindow(&grid.Form);
    EXPECT_EQ(QApplication::focusWidget(), grid.Form.SqlGrid);
    EXPECT_EQ(grid.Ids().first(), QStringLiteral("1"));
}

// Refresh asks about a typed new row first; No lets it go: nothing is posted.
TEST_F(SqlGridTable, RefreshAnsweredNoDropsTheTypedNewRow)
{
    TScriptedPrompterScope prompter;
    TGridForm grid(FTable);
    TSqlForm &form = grid.Form;
    form.SqlGrid->setCurrentIndex(grid.Model().index(1, 0));
    grid.Click(form.actInsert);
    grid.TypeWithoutEnter(QStringLiteral("7"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    QApplication::processEvents();
    prompter->Messages.clear();
    prompter->Answers = {mrNo};
    grid.Click(form.actRefresh);
    EXPECT_EQ(prompter->Messages, QStringList{TSqlRunRules::PostGridEditsQuestion()});
    EXPECT_EQ(FTable.RecordCount(), 3);
    EXPECT_EQ(grid.Model().NewRow(), -1);
}

// Paste To Grid writes into the selected cell, not into the dataset's current record, and a text
// of several lines or with tabs is that one cell's value: no other row changes. A text longer
// than the field holds (ID holds 10) is refused in a plain message box, not as a fault.
TEST_F(SqlGridTable, PasteWritesTheClipboardIntoTheSelectedCells)
{
    TScriptedPrompterScope prompter; // a click on a memo cell opens the text viewer
    TSqlForm form;
    form.SqlGrid->Model().SetDataSet(&FTable);
    form.SqlGrid->DataSetChanged();
    form.LowerArea->setCurrentWidget(form.pnlGrid);
    form.resize(600, 500);
    form.show();
    auto cells = [&] {
        QStringList rows;
        for (int row = 0; row < form.SqlGrid->Model().rowCount(); ++row)
            rows << form.SqlGrid->Model().index(row, 0).data().toString() + u'|' +
                        form.SqlGrid->Model().index(row, 1).data().toString();
        return rows;
    };
    const struct
    {
        const char *clipboard;
        int row, column;
        QStringList expected;
        QStringList messages;
    } cases[] = { // each on what the one before left
        {"one", 1, 1, {"1|note 1", "2|one", "3|note 3"}, {}},
        {"a\tb\r\nc", 0, 1, {"1|a\tb\r\nc", "2|one", "3|note 3"}, {}},
        {"TOOLONGVALUE123", 2, 0, {"1|a\tb\r\nc", "2|one", "3|note 3"},
         {QStringLiteral("Field 'ID' holds at most 10 characters")}},
    };
    QStringList errors;
    const TExceptionHandler previous = SetExceptionHandler(
        [&](const std::exception &error) { errors << ErrorMessage(error); });
    const TScopeExit restore([&] { SetExceptionHandler(previous); });
    for (const auto &c : cases) {
        SCOPED_TRACE(c.clipboard);
        prompter->Messages.clear();
        const QRect cell = form.SqlGrid->visualRect(form.SqlGrid->Model().index(c.row, c.column));
        QTest::mouseClick(form.SqlGrid->viewport(), Qt::LeftButton, {}, cell.center());
        FTable.First(); // the dataset's current record is another one
        QApplication::clipboard()->setText(QString::fromUtf8(c.clipboard));
        form.actPasteGrid->trigger();
        EXPECT_EQ(cells(), c.expected);
        EXPECT_EQ(prompter->Messages, c.messages);
        EXPECT_EQ(FTable.State(), dsBrowse);
    }
    EXPECT_EQ(errors, QStringList());
    form.SqlGrid->Model().SetDataSet(nullptr);
}

// A cell editor on a text field takes no more characters than the field holds (ID holds 10):
// typing stops at the limit, and a paste that does not fit whole is refused, not cut, with a
// hint at the editor as typing into a full editor gives; the editor's menu then offers no Paste.
// Return writes the cell as the editor shows it.
TEST_F(SqlGridTable, ATextCellEditorTakesNoMoreThanItsFieldHolds)
{
    TScriptedPrompterScope prompter;
    enum THow { Typed, PasteKey, MenuPaste };
    const QString limit = QStringLiteral("Field 'ID' holds at most 10 characters");
    const auto refused = [&](int length) {
        return limit + QStringLiteral(": the %1 characters to paste were not pasted").arg(length);
    };
    const struct
    {
        const char *name;
        const char *before;
        int selected; // characters selected at the end of the text
        THow how;
        const char *text;
        const char *after;
        QString hint;
    } cases[] = {
        {"typed past the limit", "", 0, Typed, "abcdefghijkl", "abcdefghij", limit},
        {"pasted, fitting", "1234567", 0, PasteKey, "abc", "1234567abc", {}},
        {"pasted over a selection, fitting", "1234567", 2, PasteKey, "abcde", "12345abcde", {}},
        {"pasted, too long", "1234567", 0, PasteKey, "abcd", "1234567", refused(4)},
        {"pasted into an empty editor, too long", "", 0, PasteKey, "abcdefghijkl", "", refused(12)},
        {"pasted by the menu, fitting", "12", 0, MenuPaste, "abc", "12abc", {}},
        {"pasted by the menu, too long", "12", 0, MenuPaste, "abcdefghi", "12", {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TGridForm grid(FTable);
        TPanDBGrid &view = *grid.Form.SqlGrid;
        const QModelIndex cell = grid.Model().index(0, 0);
        view.setCurrentIndex(cell);
        view.edit(cell);
        auto *editor = qobject_cast<QLineEdit *>(view.indexWidget(cell));
        ASSERT_NE(editor, nullptr);
        EXPECT_EQ(editor->maxLength(), 10);
        editor->setText(QString::fromUtf8(c.before));
        editor->setModified(true); // as if typed: an untouched editor writes nothing
        editor->setSelection(int(editor->text().size()) - c.selected, c.selected);
        QToolTip::hideText();
        const QString text = QString::fromUtf8(c.text);
        QApplication::clipboard()->setText(text);
        switch (c.how) {
        case Typed:
            QTest::keyClicks(editor, text);
            break;
        case PasteKey:
            QTest::keySequence(editor, QKeySequence::Paste);
            break;
        case MenuPaste: {
            QContextMenuEvent menuEvent(QContextMenuEvent::Keyboard, QPoint(2, 2));
            QApplication::sendEvent(editor, &menuEvent);
            auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget());
            ASSERT_NE(menu, nullptr);
            QAction *paste = LineEditMenuAction(*menu, "edit-paste", "&Paste");
            ASSERT_NE(paste, nullptr);
            EXPECT_EQ(paste->isEnabled(), QString::fromUtf8(c.after) != QString::fromUtf8(c.before));
            menu->close(); // as a click on the entry does before it acts
            if (paste->isEnabled())
                paste->trigger();
            break;
        }
        }
        EXPECT_EQ(editor->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(QToolTip::isVisible() ? QToolTip::text() : QString(), c.hint);
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(cell.data().toString(), QString::fromUtf8(c.after));
    }
    EXPECT_EQ(prompter->Messages, QStringList());
}

// The navigator's pictures fill a tool bar's icon, at scale 1 and 2 alike.
TEST(SqlForm, NavigatorIconsFillAToolButtonIcon)
{
    TSqlForm form;
    const QSize size = form.ToolBar1->iconSize();
    EXPECT_GE(size.width(), form.style()->pixelMetric(QStyle::PM_SmallIconSize));
    for (QAction *action : form.ToolBar1->actions()) {
        SCOPED_TRACE(action->objectName().toStdString());
        for (const qreal ratio : {1.0, 2.0}) {
            const QImage image = action->icon().pixmap(size, ratio).toImage();
            EXPECT_GE(image.width(), int(size.width() * ratio));
            // The inked part spans at least half the icon one way or the other.
            int left = image.width(), right = -1, top = image.height(), bottom = -1;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    if (qAlpha(image.pixel(x, y)) > 128) {
                        left = std::min(left, x);
                        right = std::max(right, x);
                        top = std::min(top, y);
                        bottom = std::max(bottom, y);
                    }
            EXPECT_GE(std::max(right - left, bottom - top) + 1, image.width() / 2);
        }
    }
}

// The editor's pop-up menu offers cut with a selection on a text that may change, copy with a
// selection, paste with text on the clipboard, undo with something to undo, and select all
// always; an item acts on the editor.
TEST(SqlForm, TheEditMenuOffersWhatTheEditorCanDoNow)
{
    TSxQtClipboard clipboard;
    SetSxClipboard(&clipboard);
    TScopeExit unset([] { SetSxClipboard(nullptr); });
    TSqlForm form;
    form.show();
    QApplication::setActiveWindow(&form);
    form.edtSql->setFocus();
    if (!form.edtSql->hasFocus())
        GTEST_SKIP() << "the platform gives no focus";
    QMenu *menu = form.edtSql->PopupMenu();
    ASSERT_NE(menu, nullptr);
    // The enabled items while the menu is open from the keyboard; the menu stays open.
    const auto offered = [&] {
        QContextMenuEvent event(QContextMenuEvent::Keyboard, QPoint());
        QApplication::sendEvent(form.edtSql, &event);
        EXPECT_TRUE(menu->isVisible());
        QStringList items;
        for (const QAction *action : menu->actions())
            if (action->isEnabled())
                items << action->text().remove(u'&');
        return items.join(QStringLiteral(", "));
    };
    const struct
    {
        const char *name;
        bool typed;
        bool selected;
        const char *clipboardText;
        bool readOnly;
        const char *expected;
    } cases[] = {
        {"nothing", false, false, "", false, "Select All"},
        {"typed", true, false, "", false, "Undo, Select All"},
        {"selected", false, true, "", false, "Cut, Copy, Select All"},
        {"clipboard", false, false, "1", false, "Paste, Select All"},
        {"everything", true, true, "1", false, "Cut, Copy, Paste, Undo, Select All"},
        {"everything read-only", true, true, "1", true, "Copy, Select All"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        form.edtSql->SetReadOnly(false);
        form.edtSql->SetText(QStringLiteral("select "));
        form.edtSql->SetCaretXY({8, 1});
        if (c.typed)
            QTest::keyClick(form.edtSql, Qt::Key_1);
        if (c.selected)
            form.edtSql->SelectAll();
        QApplication::clipboard()->clear();
        if (*c.clipboardText)
            QApplication::clipboard()->setText(QString::fromLatin1(c.clipboardText));
        form.edtSql->SetReadOnly(c.readOnly);
        EXPECT_EQ(offered(), QString::fromLatin1(c.expected));
        menu->close();
        EXPECT_TRUE(form.edtSql->hasFocus());
    }
    form.edtSql->SetReadOnly(false);
    form.edtSql->SelectAll();
    ASSERT_EQ(offered(), QStringLiteral("Cut, Copy, Paste, Undo, Select All"));
    menu->actions().at(0)->trigger();
    menu->close();
    EXPECT_EQ(form.edtSql->Text(), QString());
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("select 1"));
}

// The run page's View window (the query window shown modally on the destination's rows) closes
// with Escape, from the editor as from the result grid.
TEST(SqlForm, TheModalWindowClosesWithEscape)
{
    TPrivateStore store;
    for (const char *control : {"edtSql", "SqlGrid"}) {
        SCOPED_TRACE(control);
        TScriptedPrompterScope prompter;
        bool closed = false;
        prompter->OnShowModal = [&](QDialog &dialog) {
            dialog.show();
            dialog.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
            auto *sql = dialog.findChild<TSqlForm *>();
            sql->LowerArea->setCurrentWidget(sql->pnlGrid);
            QWidget *focus = dialog.findChild<QWidget *>(QLatin1String(control));
            focus->setFocus();
            QTest::keyClick(focus, Qt::Key_Escape);
            closed = !dialog.isVisible();
            return dialog.result();
        };
        TSqlForm form;
        form.SetSqlText(QStringLiteral("select 1"));
        form.RunModal();
        EXPECT_TRUE(closed);
    }
}
