// The source page parts without widgets: the lazy element tree, the preview grid, the folder
// part's checks and messages, the download file name, and reading beside the event loop.
#include "core/model/UFolderScanner.h"
#include "core/read/UDataReader.h"
#include "platform/UCancel.h"
#include "platform/UException.h"
#include "platform/UPrompter.h"
#include "tests/ui/workbench_data/source/SourceTestSupport.h"
#include "ui/workbench/pages/source/data/UDownloadFileName.h"
#include "ui/workbench/pages/source/data/UFolderChoiceView.h"
#include "ui/workbench/pages/source/data/UPreviewGrid.h"
#include "ui/workbench/pages/source/data/UXmlNodeTreeModel.h"
#include "ui/workbench/pages/source/data/UXmlWarmUp.h"

#include <QAbstractItemModelTester>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <atomic>
#include <map>

namespace tolvane {
namespace {

using test::TFakeFolderView;
using test::TFakeGrid;

// The fetcher notes each path it is asked for, so the list of paths at the end shows both when the
// model read a node and how often.
TEST(XmlNodeTreeModel, ReadsEachNodeOnceAndOnlyWhenExpanded)
{
    QStringList asked;
    TXmlNodeTreeModel model;
    // The tester checks the model's indexes, row counts and signals each time the model changes.
    // In Fatal mode an inconsistency ends the test program at once, so a broken insert in the lazy
    // reading does not pass unseen.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Fatal);
    model.SetChildFetcher([&](const QString &path) {
        asked.append(path);
        if (path == QLatin1String("<root>"))
            return QStringList{"orders", "notes"};
        if (path == QLatin1String("<root>|<orders>"))
            return QStringList{"order"};
        return QStringList();
    });
    // The root takes a bare name, but its text and path carry the brackets: "root" is asked for as
    // "<root>". Adding it reads nothing yet.
    const QModelIndex root = model.AddRoot(QStringLiteral("root"));
    EXPECT_TRUE(asked.isEmpty());
    // A node not yet read claims children, since a view offers the expand mark only where
    // hasChildren is true. Without that claim the user could never trigger the first read.
    EXPECT_TRUE(model.hasChildren(root));
    model.ExpandNode(root);
    // The second expand must find the children already there and not ask the fetcher again.
    model.ExpandNode(root);
    ASSERT_EQ(model.rowCount(root), 2);
    const QModelIndex orders = model.ChildByText(root, QStringLiteral("<orders>"));
    // fetchMore is the route a Qt view takes by itself. It has to read through the same fetcher as
    // ExpandNode and leave the node marked as read.
    model.fetchMore(orders);
    const QModelIndex order = model.index(0, 0, orders);
    EXPECT_EQ(model.PathOf(order), QStringLiteral("<root>|<orders>|<order>"));
    model.ExpandNode(order);
    EXPECT_FALSE(model.hasChildren(order)); // read: no child elements, no expand mark
    // Three paths for four reading calls: the root was expanded twice but asked for once, and each
    // child was asked for only when its own turn came.
    EXPECT_EQ(asked, (QStringList{"<root>", "<root>|<orders>", "<root>|<orders>|<order>"}));
    EXPECT_FALSE(model.ChildByText(root, QStringLiteral("orders")).isValid()); // exact text
    model.Clear();
    EXPECT_EQ(model.rowCount(), 0);
}

// A read that throws still reaches the caller, yet the node counts as read afterwards. Were it
// still fetchable, a view would ask again and raise the same error repeatedly.
TEST(XmlNodeTreeModel, AFailedReadLeavesTheNodeWithoutChildren)
{
    TXmlNodeTreeModel model;
    model.SetChildFetcher([](const QString &) -> QStringList { throw Exception("not XML"); });
    const QModelIndex root = model.AddRoot(QStringLiteral("root"));
    EXPECT_THROW(model.ExpandNode(root), Exception);
    EXPECT_FALSE(model.hasChildren(root));
    EXPECT_FALSE(model.canFetchMore(root));
}

// The reader stands on its first record from the start, so N records take N - 1 calls of Next.
// With no records HasNext tests 0 < -1 and is false at once.
class TFakeReader : public TDataReader
{
public:
    explicit TFakeReader(int rows) : FRows(rows) { FHasHeader = true; }
    void Open() override {}
    void Close() override {}
    void GotoIndex(int) override {}
    bool HasNext() override { return FRow < FRows - 1; }
    void Next() override { ++FRow, ++NextCalls; }
    QString GetFieldName(int column) override { return column == 0 ? "id" : "description"; }
    QString GetValue(int column) override
    {
        // Only the third record (FRow 2) has the long text. It lands in grid row 3, as row 0 is
        // the header.
        return column == 0 ? QString::number(FRow) : QString(FRow == 2 ? 400 : 3, u'x');
    }
    int GetRowCount() override { return FRows; }
    int GetFieldCount() override { return 2; }
    QString GetSourceDescription() override { return {}; }
    QString GetBadFileName() override { return {}; }
    int NextCalls = 0;

private:
    int FRows;
    int FRow = 0;
};

TEST(FillPreviewGrid, FillsHeaderAndRowsUpToTheMaximum)
{
    // With 30 records and a maximum of 20, the grid gets 20 rows plus the header, 21 in all, after
    // 19 steps from the first record. The reader must not be moved past the last row shown. With
    // no records the header row remains alone.
    const struct { int rows, maximum, gridRows, nextCalls; } cases[] = {
        {5, 20, 6, 4}, {30, 20, 21, 19}, {0, 20, 1, 0}, {1, 20, 2, 0}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rows);
        TFakeReader reader(c.rows);
        TFakeGrid grid;
        FillPreviewGrid(grid, reader, c.maximum);
        // The two fields follow a leading column of row numbers counted from 1, so "description"
        // is in column 2. Cells are keyed by column, then row.
        EXPECT_EQ(grid.Columns, 3);
        EXPECT_EQ(grid.Rows, c.gridRows);
        EXPECT_EQ(reader.NextCalls, c.nextCalls);
        EXPECT_EQ(grid.Cells[std::pair(2, 0)], QStringLiteral("description"));
        if (c.rows > 0) {
            EXPECT_EQ(grid.Cells[std::pair(0, 1)], QStringLiteral("1"));
        }
    }
}

TEST(FillPreviewGrid, ColumnsGrowWithTheirValuesUpTo300)
{
    TFakeReader reader(4);
    TFakeGrid grid;
    FillPreviewGrid(grid, reader, 20);
    // The values in this column are single digits, so the header is its longest text: 2 characters
    // at 8 each give 16.
    EXPECT_EQ(grid.Widths[1], 8 * 2);  // "id"
    EXPECT_EQ(grid.Widths[2], PreviewColumnMaxWidth); // 400 characters in row 3, capped in row 4

    // A short text drawn wider than 8 a character gets its drawn width.
    TFakeReader wide(4);
    TFakeGrid wideGrid;
    // 21 is above the 16 that counting characters gives for "id", so the drawn width has to win.
    wideGrid.TextWidths[QStringLiteral("id")] = 21;
    FillPreviewGrid(wideGrid, wide, 20);
    EXPECT_EQ(wideGrid.Widths[1], 21);
}

TEST(RunBesideEventLoop, WorksOnAWorkerWhileTheCallerServesItsEventsAndRaisesItsErrors)
{
    // The application keeps a reference to argc, so argc is declared first and outlives it. The
    // calling thread needs the application to have its events served.
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // The work waits for a call posted to the calling thread: only a caller serving its events
    // meanwhile lets it end at once (the bound keeps a faulty run from hanging).
    std::atomic<bool> served = false;
    // A queued call is posted even when made from the receiver's own thread. A direct one would
    // set the flag here, before the work began, and prove nothing.
    QMetaObject::invokeMethod(&app, [&served] { served = true; }, Qt::QueuedConnection);
    std::atomic<QThread *> workThread = nullptr;
    RunBesideEventLoop([&] {
        workThread = QThread::currentThread();
        const QDeadlineTimer bound(10000);
        while (!served && !bound.hasExpired())
            QThread::msleep(1);
    });
    EXPECT_TRUE(served);
    EXPECT_NE(workThread.load(), QThread::currentThread());

    // An exception thrown on the worker has to come out of the call on the calling thread, with
    // its type and text kept, so that callers can catch it as if they had done the work
    // themselves.
    try {
        RunBesideEventLoop([] { throw Exception(QStringLiteral("Broken file")); });
        ADD_FAILURE() << "the work's error was not raised";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Broken file"));
    }
}

// A prompt whose user presses Cancel when the press says so.
class TPressedPrompt : public ICancelPrompt
{
public:
    explicit TPressedPrompt(std::function<bool()> pressed) : FPressed(std::move(pressed)) {}
    void Show() override { Shown = true; }
    // A press counts only once the prompt is up, so a case whose press is constantly true still
    // cannot cancel before Show.
    bool Cancelled() const override { return Shown && FPressed(); }
    void Close() override { Closed = true; }
    bool Shown = false;
    bool Closed = false;

private:
    std::function<bool()> FPressed;
};

// A Cancel ends the load whatever the work does: work that stops where it can, and work with no
// point to stop at (a document already parsed, walked to its end) or that fails meanwhile, whose
// Cancel was lost and the half-wanted result taken as if the user had waited.
TEST(RunBesideEventLoop, ACancelRaisesEAbortOnceTheWorkEndedHoweverItEnded)
{
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    // The text is taken from EAbort itself, so the cases do not depend on its wording.
    const QString aborted = EAbort().Message();
    std::atomic<bool> ended = false;
    const auto lasting = [&] {
        // The work has to last long enough for the prompt to appear, since each case expects it to
        // have been shown.
        QThread::msleep(800);
        ended = true;
    };
    const struct
    {
        const char *name;
        std::function<void()> work;
        std::function<bool()> pressed;
        QString raised; // empty: nothing
    } cases[] = {
        {"stops where it can",
         [] {
             const QDeadlineTimer bound(10000);
             while (!bound.hasExpired()) {
                 // This is the one point where the work can stop early. Without a cancel here the
                 // loop would go on until its bound of 10 seconds.
                 CheckCancelled();
                 QThread::msleep(1);
             }
         },
         [] { return true; }, aborted},
        {"runs to its end", lasting, [] { return true; }, aborted},
        {"pressed as the work ends", lasting, [&] { return ended.load(); }, aborted},
        {"fails meanwhile",
         [&] {
             lasting();
             throw Exception(QStringLiteral("Broken file"));
         },
         [] { return true; }, aborted},
        {"waited for", lasting, [] { return false; }, QString()},
        {"waited for, fails", [&] {
             lasting();
             throw Exception(QStringLiteral("Broken file"));
         },
         [] { return false; }, QStringLiteral("Broken file")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        // The flag is shared by the cases. Left true from an earlier one, it would make "pressed
        // as the work ends" a press from the very start.
        ended = false;
        TPressedPrompt prompt(c.pressed);
        QString raised;
        bool abort = false;
        try {
            RunBesideEventLoop(c.work, &prompt);
        } catch (const Exception &error) {
            raised = error.Message();
            // Catching by reference keeps the thrown type, so an EAbort can be told from an
            // ordinary error that merely carries a text.
            abort = dynamic_cast<const EAbort *>(&error) != nullptr;
        }
        EXPECT_EQ(raised, c.raised);
        EXPECT_EQ(abort, c.raised == aborted);
        EXPECT_TRUE(prompt.Shown);
        // The prompt must be closed on each way out: normal end, cancel and error.
        EXPECT_TRUE(prompt.Closed);
    }
}

TEST(DownloadFileName, TakesTheUrlsLastPartWithTheSourceTypesExtension)
{
    // The query is cut off before the name is taken, so "get?id=1" becomes "get" and gains the
    // type's extension. A path ending in a slash leaves no name, and "a" stands in. An extension
    // that differs from the type's is replaced: "book.xlsx" becomes "book.xls".
    const struct { const char *url, *type, *expected; } cases[] = {
        {"http://host/data/orders.xml", "Xml", "orders.xml"},
        {"http://host/data/get?id=1", "Xml", "get.xml"},
        {"http://host/data/", "Xml", "a.xml"},
        {"http://host/data/?id=1", "Xml", "a.xml"},
        {"http://host/book.xlsx", "Excel", "book.xls"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(DownloadFileName(QString::fromUtf8(c.url), QString::fromUtf8(c.type)),
                  QString::fromUtf8(c.expected));
    }
}

// Messages are answered with OK and dialogs with Cancel at once, so no test waits for a user.
class TRecordingPrompter : public IPrompter
{
public:
    int MessageDlg(const QString &text, TMsgDlgType, TMsgDlgButtons) override
    {
        Messages.append(text);
        return mrOk;
    }
    int ShowModal(QDialog &) override { return mrCancel; }
    QStringList Messages;
};

// The controls are plain objects, told apart by address and name. The prompter and the focuser are
// program-wide, so each test puts back what it found.
class TFolderChoiceViewTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Names made from the addresses are distinct, so focus on an unexpected control shows up
        // as a mismatch. The two controls that the checks focus get readable names next.
        for (QObject *control : {&DataFolder, &Filter, &Recursive, &Preview, &FileName,
                                 &MoveFiles, &MoveToFolder})
            control->setObjectName(QString::number(quintptr(control)));
        DataFolder.setObjectName("edtDataFolder");
        MoveToFolder.setObjectName("edtMoveToFolder");
        // SetPrompter takes ownership and hands back the previous prompter. The raw pointer is
        // kept just to read the messages and must not be used once TearDown has replaced the
        // prompter.
        Previous = SetPrompter(std::unique_ptr<IPrompter>(Prompts = new TRecordingPrompter));
        PreviousFocuser = SetControlFocuser([this](QObject *c) { Focused.append(c->objectName()); });
        QFile empty(Dir.filePath("a.xml"));
        // Opening for writing creates a file of zero bytes. It comes before b.xml by name, which
        // lets a test see that the first file offered is not an empty one.
        empty.open(QIODevice::WriteOnly);
        QFile file(Dir.filePath("b.xml"));
        file.open(QIODevice::WriteOnly);
        file.write("<r/>");
        QDir(Dir.path()).mkdir("done");
    }
    void TearDown() override
    {
        SetPrompter(std::move(Previous));
        // The focuser captures this fixture, so it has to be replaced before the fixture is
        // destroyed.
        SetControlFocuser(PreviousFocuser);
    }
    TFolderChoiceControls Controls()
    {
        // The members are filled by position, so this order must match the declaration of
        // TFolderChoiceControls.
        return {&DataFolder, &Filter, &Recursive, &Preview, &FileName, &MoveFiles, &MoveToFolder};
    }
    QObject DataFolder, Filter, Recursive, Preview, FileName, MoveFiles, MoveToFolder;
    QTemporaryDir Dir;
    TRecordingPrompter *Prompts = nullptr;
    std::unique_ptr<IPrompter> Previous;
    TControlFocuser PreviousFocuser;
    QStringList Focused;
};

TEST_F(TFolderChoiceViewTest, ChecksInOrderWithTheirMessagesAndFocus)
{
    const QString data = Dir.path(), done = Dir.filePath("done");
    // Each row passes the checks before its own and fails the next one, which fixes their order:
    // data folder, move-to folder chosen, existing, different from the data folder, then matching
    // files. With move false the move-to checks are skipped, so the "*.csv" row reaches the file
    // check with an empty move-to folder.
    const struct { QString folder; bool move; QString moveTo, filter, message, focus; bool ok; }
        cases[] = {
            {"", false, "", "*.xml", "Please select data folder.", "edtDataFolder", false},
            {data, true, "", "*.xml", "Please select Move To Folder.", "edtMoveToFolder", false},
            {data, true, data + "/none", "*.xml",
             "The Move To Folder \"" + data + "/none\" not exists.", "edtMoveToFolder", false},
            {data, true, data, "*.xml", "The Move To Folder can not same to Data Folder.",
             "edtMoveToFolder", false},
            {data, false, "", "*.csv", "No *.csv file in this folder.", "edtDataFolder", false},
            {data, true, done, "*.xml", "", "", true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        TFakeFolderView view(Controls());
        view.Folder = c.folder, view.MoveFiles = c.move, view.MoveTo = c.moveTo;
        view.Filter = c.filter;
        Prompts->Messages.clear();
        Focused.clear();
        EXPECT_EQ(view.Validate(), c.ok);
        // Exactly one message, and below one focus change, shows that the check stops at the first
        // failure.
        EXPECT_EQ(Prompts->Messages, c.message.isEmpty() ? QStringList() : QStringList{c.message});
        EXPECT_EQ(Focused, c.focus.isEmpty() ? QStringList() : QStringList{c.focus});
    }
}

TEST_F(TFolderChoiceViewTest, PreviewReportsAChangeAndAnEditClearsIt)
{
    TFakeFolderView view(Controls());
    int changes = 0;
    view.OnChange = [&](QObject *) { ++changes; };
    view.Folder = Dir.path();
    view.FireEvent(&Preview, "OnClick");
    EXPECT_EQ(view.FileCount, QStringLiteral("Files : 2"));
    EXPECT_EQ(view.FirstFile, "First File : " + Dir.filePath("b.xml")); // a.xml is empty
    EXPECT_EQ(changes, 1);
    // An edit makes the previewed result out of date, so the labels lose their values, the scanner
    // drops its files and the hint asks for a new preview.
    view.FireEvent(&Filter, "OnChange");
    EXPECT_EQ(view.FileCount, QStringLiteral("Files :"));
    EXPECT_EQ(view.FirstFile, QStringLiteral("First File :"));
    EXPECT_EQ(view.Hint, QStringLiteral("Click \"Preview\" button to see the chanage"));
    EXPECT_EQ(view.Scanner().FileCount(), 0);
    EXPECT_EQ(changes, 1); // an edit is no change of the model
    view.DisableEvents();
    view.FireEvent(&DataFolder, "OnChange");
    view.EnableEvents();
    EXPECT_EQ(view.Hint, QStringLiteral("Click \"Preview\" button to see the chanage"));
    view.FireEvent(&FileName, "OnClick"); // not registered: works while filling too
    EXPECT_FALSE(view.WithoutExtEnabled);
    // Dropping the extension makes sense only while the file name is a column, so setting that
    // choice from code must enable the option just as a click does.
    view.SetFileNameAsColumn(true);
    EXPECT_TRUE(view.WithoutExtEnabled);
    // A name of blanks alone counts as no folder. The setter has its own message, worded with "a
    // data folder", unlike the one from Validate.
    view.SetDataFolder("  ");
    EXPECT_EQ(Prompts->Messages.last(), QStringLiteral("Please select a data folder."));
}

} // namespace
} // namespace tolvane
