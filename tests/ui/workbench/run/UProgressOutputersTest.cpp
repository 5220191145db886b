// The run page's progress display and the outputers that feed it, on bare controls.
#include "ui/workbench/run/UProgressOutputers.h"

#include "QStringPrinter.h"
#include "core/run/UConvertStatus.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// The controls have no parent and are never shown; the tests read their texts and values directly.
struct TDisplay
{
    QProgressBar Bar;
    QLabel Message;
    QLabel Percent;
    QLabel Notify;
    QPlainTextEdit Memo;
};

class ProgressConvertOutputerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // BindEvents() takes no arguments, so the controls and the status it works with have to be
        // set before it.
        FOutputer.BindControls(&F.Bar, &F.Message, &F.Memo, &F.Percent, &F.Notify);
        FOutputer.SetStatus(&FStatus);
        FOutputer.BindEvents();
    }
    // An item of total rows; the progress hook fires after each of the first rows.
    void Start(qint64 total)
    {
        // The total has to be in place before Start(), which already sets the bar by it.
        FStatus.TotalRows = total;
        FStatus.Start();
    }
    // processed is the count so far, not an increment.
    void Row(qint64 processed)
    {
        FStatus.ProcessedRows = processed;
        FStatus.FireProgress();
    }

    // The controls and the status are declared before the outputer and so outlive it.
    TDisplay F;
    TConvertStatus FStatus;
    TProgressConvertOutputer FOutputer;
};

TEST_F(ProgressConvertOutputerTest, TheDisplayFollowsEveryStepthRow)
{
    struct TCase
    {
        qint64 total;
        // The number of rows between two updates of the display. With 250 rows it is 3: the bar
        // stays at 0 for rows 1 and 2, jumps to 3 at row 3 and rests there for row 4. It is 100
        // for 10000 rows and still 100 for 20000.
        int step;
        // The bar after rows 1 to 4.
        int bar[4];
    };
    const TCase cases[] = {
        {50, 1, {1, 2, 3, 4}},
        {99, 1, {1, 2, 3, 4}},
        {100, 1, {1, 2, 3, 4}},
        {250, 3, {0, 0, 3, 3}},
        {10000, 100, {0, 0, 0, 0}},
        {20000, 100, {0, 0, 0, 0}},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.total);
        Start(c.total);
        EXPECT_EQ(FOutputer.Monitor().Step(), c.step);
        EXPECT_EQ(F.Bar.maximum(), c.total);
        for (int row = 1; row <= 4; ++row) {
            Row(row);
            EXPECT_EQ(F.Bar.value(), c.bar[row - 1]) << "row " << row;
        }
    }
    Start(250);
    // Row 3 is the first one shown at a step of 3. 3 of 250 is 1.2 %, displayed as "1 %".
    Row(3);
    EXPECT_EQ(F.Percent.text(), QStringLiteral("1 %"));
    EXPECT_TRUE(F.Message.text().startsWith(QStringLiteral("3 records / 250 records    Elapsed: ")))
        << F.Message.text().toStdString();
    EXPECT_TRUE(F.Message.text().contains(QStringLiteral("    Remaining: ")));
}

TEST_F(ProgressConvertOutputerTest, AnOpenTotalKeepsTheBarOneStepFromFull)
{
    // A total of -1 means the number of rows is not known.
    Start(-1);
    EXPECT_EQ(F.Bar.maximum(), 1) << "the start shows row 0 of an open total";
    EXPECT_EQ(F.Bar.value(), 0);
    Row(5);
    // The maximum is kept one above the rows read, 6 for 5, so the bar cannot look finished while
    // more may come.
    EXPECT_EQ(F.Bar.maximum(), 6);
    EXPECT_EQ(F.Bar.value(), 5);
    // Without a total there is no share to show.
    EXPECT_EQ(F.Percent.text(), QString());
    EXPECT_TRUE(F.Message.text().startsWith(QStringLiteral("5 records / > 5 records    Elapsed: ")))
        << F.Message.text().toStdString();
    EXPECT_TRUE(F.Message.text().endsWith(QStringLiteral("Remaining: 00:00:00")));
    FStatus.TotalRows = -1;
    FStatus.Finish();
    EXPECT_EQ(F.Bar.value(), F.Bar.maximum()) << "an open total ends as a full bar";
}

// An item without records ends with an empty bar, not a busy one (a Qt bar of maximum 0), whether
// its total was known or open.
TEST_F(ProgressConvertOutputerTest, NoRecordsEndAsAnEmptyBar)
{
    for (const qint64 total : {qint64(0), qint64(-1)}) {
        SCOPED_TRACE(total);
        Start(total);
        FStatus.TotalRows = total;
        FStatus.Finish();
        // The maximum must be above the minimum even with no rows, or Qt would show the busy bar.
        EXPECT_GT(F.Bar.maximum(), F.Bar.minimum());
        EXPECT_EQ(F.Bar.value(), 0);
    }
}

// An item of 10 records: the bar counts the records read, imported or rejected, so a run that
// read them all ends at 100 % whatever it rejected; one the error limit broke off ends short.
TEST_F(ProgressConvertOutputerTest, TheEndShowsTheFinalStateAndItsNotice)
{
    struct TCase
    {
        const char *name;
        // processed leaves out the rejected rows, so the records read are processed + errors: 8 +
        // 2 of 10 gives 100 %, 3 + 4 of 10 gives 70 %.
        qint64 processed, errors, unmatched;
        const char *errorText;
        // Expected at the end of the notice, after the general error text, and not in the message.
        const char *breakText;
        // Compared with the end of the message only, because the elapsed time before it varies.
        const char *messageTail;
        const char *notice;
        const char *percent;
        const char *warning; // the memo's line after the summary
    };
    const TCase cases[] = {
        {"clean", 10, 0, 0, "", "", ".    src,    dst.    ", "", "100 %", nullptr},
        {"rejected rows", 8, 2, 0, "Write Data Error, at:  Row 3", "",
         ".    src,    dst.    2 rows can not convert.", "Error, please see log.    ", "100 %",
         nullptr},
        {"error limit", 3, 4, 0, "Write Data Error, at:  Row 7",
         "Maxinum error count (3) exceeded. ", ".    src,    dst.    4 rows can not convert.",
         "Error, please see log.    Maxinum error count (3) exceeded. ", "70 %", nullptr},
        {"update of unknown keys", 10, 0, 3, "", "", ".    src,    dst.    ", "", "100 %",
         "3 records matched no row of the table and updated nothing."},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The memo is compared as a whole below, so the lines of the case before have to go.
        FOutputer.Reset();
        Start(10);
        FStatus.ErrorCount = c.errors;
        FStatus.ErrorText = QLatin1String(c.errorText);
        FStatus.BreakText = QLatin1String(c.breakText);
        FStatus.SourceDescription = QStringLiteral("src");
        FStatus.DestDescription = QStringLiteral("dst");
        FStatus.ProcessedRows = c.processed;
        FStatus.UnmatchedRows = c.unmatched;
        FStatus.Finish();
        // The prefix stops before the last digit of the seconds, so any time under ten seconds
        // passes.
        EXPECT_TRUE(F.Message.text().startsWith(
            QString::number(c.processed) + QStringLiteral(" records,    Elapsed: 00:00:0")));
        EXPECT_TRUE(F.Message.text().endsWith(QLatin1String(c.messageTail)))
            << F.Message.text().toStdString();
        QStringList memo{F.Message.text()}; // the same line in the memo
        if (c.warning)
            memo << QLatin1String(c.warning);
        EXPECT_EQ(F.Memo.toPlainText(), memo.join(u'\n'));
        EXPECT_EQ(F.Notify.text(), QLatin1String(c.notice));
        // Rejected rows move the bar too: in the error limit case it stands at 7, not at 3.
        EXPECT_EQ(F.Bar.value(), c.processed + c.errors);
        EXPECT_EQ(F.Percent.text(), QLatin1String(c.percent));
    }
    EXPECT_EQ(F.Notify.palette().color(QPalette::WindowText), QColor(Qt::blue));
}

TEST_F(ProgressConvertOutputerTest, ErrorsGoToTheMemoAndResetClearsAll)
{
    Start(10);
    FStatus.ErrorText = QStringLiteral("On record index 2, bad value");
    FStatus.FireError();
    EXPECT_EQ(F.Memo.toPlainText(), QStringLiteral("On record index 2, bad value"));
    FStatus.BreakText = QStringLiteral("Maxinum error count (1) exceeded. ");
    FStatus.FireBreak();
    // A second line would make it two blocks.
    EXPECT_EQ(F.Memo.blockCount(), 1) << "the break text waits for the end";
    // Gives the bar, the message and the percent something for Reset() to clear.
    Row(5);
    FOutputer.Reset();
    EXPECT_TRUE(F.Memo.toPlainText().isEmpty());
    EXPECT_EQ(F.Bar.value(), 0);
    EXPECT_TRUE(F.Message.text().isEmpty());
    EXPECT_TRUE(F.Percent.text().isEmpty());
}

TEST(ProgressBatchOutputer, ASetOfFourWithOneFailedEndsAtThreeOfFour)
{
    TDisplay d;
    TProgressBatchOutputer outputer;
    outputer.BindControls(&d.Bar, &d.Message, QStringLiteral("files"), &d.Percent, &d.Notify);
    outputer.Reset();
    outputer.SetItemCount(4);
    // "Partly" counts as done like "Success" while "Failed" does not, which makes 3 of 4 and 75 %.
    const char *statuses[] = {"Success", "Failed", "Partly", "Success"};
    for (int i = 0; i < 4; ++i) {
        outputer.BeginItem(QStringLiteral("f%1.xml").arg(i + 1));
        outputer.SetStatus(QLatin1String(statuses[i]));
        outputer.SetRows(10);
        outputer.SetDestName(QStringLiteral("ORDERS"));
    }
    // The total shown is the one passed here, not a sum of SetRows(): the four items reported 10
    // each, which would be 40.
    outputer.Finish(30);
    EXPECT_EQ(d.Bar.maximum(), 4);
    EXPECT_EQ(d.Bar.value(), 3);
    EXPECT_EQ(d.Percent.text(), QStringLiteral("75 %"));
    EXPECT_TRUE(d.Message.text().startsWith(QStringLiteral("3 files / 4 files    Elapsed: ")))
        << d.Message.text().toStdString();
    EXPECT_TRUE(d.Message.text().endsWith(QStringLiteral("    Total Records: 30")));
    outputer.ShowNotice(QStringLiteral("note"));
    EXPECT_EQ(d.Notify.text(), QStringLiteral("note"));
}

TEST(ProgressBatchOutputer, NoStepBeforeTheItemHasItsDestination)
{
    TDisplay d;
    TProgressBatchOutputer outputer;
    outputer.BindControls(&d.Bar, &d.Message, QStringLiteral("files"), &d.Percent, &d.Notify);
    outputer.Reset();
    outputer.SetItemCount(2);
    outputer.BeginItem(QStringLiteral("f1.xml"));
    outputer.SetStatus(QStringLiteral("Success"));
    EXPECT_EQ(d.Bar.value(), 0);
    EXPECT_TRUE(d.Message.text().isEmpty());
    // The destination completes the item and moves the bar, so a caller has to set the status
    // before it.
    outputer.SetDestName(QStringLiteral("ORDERS"));
    EXPECT_EQ(d.Bar.value(), 1);
}

// Counts beyond what a bar holds are divided down: the bar shows the share the percent says.
TEST(GUIProgressMonitor, ALargeTotalFillsTheBarByItsShare)
{
    TGUIProgressMonitor monitor;
    QProgressBar bar;
    QLabel message, percent, notify;
    monitor.BindControls(&bar, &message, &percent, &notify);
    // A QProgressBar counts in int, up to 2147483647, which 3000000000 already exceeds. The last
    // total is close to the limit of qint64, so even multiplying a position by 100 before dividing
    // would overflow.
    const struct
    {
        qint64 total, position;
        int permille;
    } cases[] = {{100, 50, 500}, {3000000000, 1500000000, 500}, {3000000000, 2250000000, 750},
                 {9000000000000000000, 900000000000000000, 100}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.total);
        monitor.SetTotal(c.total);
        monitor.SetPosition(c.position);
        // Compared in thousandths and rounded, since dividing the counts down loses some
        // precision.
        EXPECT_EQ(qRound(1000.0 * bar.value() / bar.maximum()), c.permille);
        monitor.SetPosition(c.total);
        // At the end, rounding must not leave the bar a step short of full.
        EXPECT_EQ(bar.value(), bar.maximum());
    }
}

TEST(GUIProgressMonitor, ControlsThatAreGoneAreLeftAlone)
{
    TGUIProgressMonitor monitor;
    // Held by a pointer so that it can be destroyed while the monitor and the labels live on.
    auto bar = std::make_unique<QProgressBar>();
    QLabel message, percent, notify;
    monitor.BindControls(bar.get(), &message, &percent, &notify);
    monitor.SetTotal(10);
    // The monitor is still bound to the bar. The calls after this must neither touch it nor skip
    // the other controls: 10 of 10 still reaches the percent label.
    bar.reset();
    monitor.Progress(5);
    monitor.SetPosition(10);
    EXPECT_EQ(percent.text(), QStringLiteral("100 %"));
    // The word used when none was set; the batch outputer above is given "files" instead.
    EXPECT_EQ(monitor.UnitWord(), QStringLiteral("records"));
}

} // namespace
