/*
 * Exercises a page that downloads a URL into a file, with a small HTTP server in the same process
 * standing at the other end. Page and server share the test's thread, so a download has to serve
 * the event loop while it waits; that loop also accepts the connection and answers it. Tests that
 * act during a transfer do so from slots on the progress bar's valueChanged, because Download,
 * CheckNext and a click on btnSaveFile return only once the transfer is over. The results are then
 * read from the labels, the buttons, the file on disk, the scripted prompter's messages and the
 * server's request count.
 */
#include "ui/workbench/pages/source/UOpenUrlDlg.h"
#include "core/read/UFileDownloader.h"
#include "platform/UException.h"
#include "platform/UFolders.h"
#include "tests/support/ScriptedPrompter.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// An HTTP server on 127.0.0.1 that answers each path with a canned response. A
// held response sends its head and the first part of its body, and the rest
// only on Release: the client has seen a transfer in progress by then, whatever
// the network does.
class THttpServer
{
public:
    THttpServer()
    {
        QObject::connect(&FServer, &QTcpServer::pendingConnectionAvailable, [this] { Accept(); });
        // No port is given, so the system picks a free one and Url reads it back; test processes
        // running side by side do not collide.
        FServer.listen(QHostAddress::LocalHost);
    }

    // A negative holdAt sends the body at once. The Content-Length gives the size of the whole
    // body even for a held response, so the client knows the total while it has only a part.
    void Serve(const QByteArray &path, const QByteArray &body, qsizetype holdAt = -1)
    {
        FRoutes[path] = {"HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(body.size()) +
                             "\r\nConnection: close\r\n\r\n",
                         body, holdAt};
    }
    // Sends the rest of a held response and closes its connection.
    void Release()
    {
        // Slots call this on each progress change, so calls without a held socket, before the hold
        // or after the first release, must do nothing.
        if (!FHeld)
            return;
        FHeld->write(FRest);
        // Closes only after the bytes just queued by write have gone out, so the rest of the body
        // is not cut off.
        FHeld->disconnectFromHost();
        FHeld = nullptr;
    }
    QString Url(const QString &path) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(FServer.serverPort()).arg(path);
    }
    // Counts the 404 answers too. Tests compare it to tell a fetch from a file taken as it is.
    int Requests = 0;

private:
    struct TResponse
    {
        QByteArray Head;
        QByteArray Body;
        qsizetype HoldAt = -1;
    };

    void Accept()
    {
        // Takes whatever connections are waiting until the queue gives null.
        while (QTcpSocket *socket = FServer.nextPendingConnection()) {
            QObject::connect(socket, &QTcpSocket::readyRead, socket,
                             [this, socket] { Answer(socket); });
            // The server is the socket's parent and would otherwise keep each finished socket
            // until its own end.
            QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    void Answer(QTcpSocket *socket)
    {
        // The request line "GET /orders.xml HTTP/1.1" split at blanks gives "/orders.xml" as item
        // 1. One readyRead is taken as one whole request; the headers are ignored.
        const QByteArray path = socket->readAll().split(' ').value(1);
        ++Requests;
        const TResponse notFound{
            "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n", {}, -1};
        const TResponse response = FRoutes.value(path, notFound);
        socket->write(response.Head);
        if (response.HoldAt < 0) {
            socket->write(response.Body);
            socket->disconnectFromHost();
            return;
        }
        // With a body of 1000000 bytes held at 1000, 1000 go out now and 999000 wait in FRest.
        // There is room for one held response at a time.
        socket->write(response.Body.left(response.HoldAt));
        FHeld = socket;
        FRest = response.Body.mid(response.HoldAt);
    }

    QTcpServer FServer;
    QMap<QByteArray, TResponse> FRoutes;
    // A QPointer, because the socket deletes itself when the client hangs up, as after a stop;
    // Release then finds null instead of a dangling pointer.
    QPointer<QTcpSocket> FHeld;
    QByteArray FRest;
};

class OpenUrlDlg : public ::testing::Test
{
protected:
    // The page is shown and made the active window because focus and typed keys are tested, and Qt
    // reports a focus widget only in an active window.
    OpenUrlDlg()
    {
        Page.SourceType = QStringLiteral("Xml");
        Page.show();
        Page.activateWindow();
        QApplication::setActiveWindow(&Page);
    }

    // Controls are looked up by object name, so renaming one in the form shows up here as a failed
    // expectation, not as a compile error.
    template <class T> T *Child(const char *name) const
    {
        auto *child = Page.findChild<T *>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    QProgressBar &Bar() const { return *Child<QProgressBar>("pgSaveFile"); }
    QString Text(const char *label) const { return Child<QLabel>(label)->text(); }
    QString FocusName() const
    {
        return QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : QString();
    }
    // The focused control or the control whose part has the focus.
    bool HasFocus(const char *name) const
    {
        auto *control = Child<QWidget>(name);
        return control->hasFocus() || control->isAncestorOf(QApplication::focusWidget());
    }
    // A file that is missing or cannot be opened reads as empty text, so comparing with expected
    // content fails for it as well.
    QString FileText(const QString &fileName) const
    {
        QFile file(fileName);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    // Returns void because ASSERT_TRUE needs that; a failed assertion leaves this helper, not the
    // test that called it.
    void WriteFile(const QString &fileName, const QByteArray &content) const
    {
        QFile file(fileName);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(content);
    }

    // The page set to fetch a file the server announces whole but sends only in part, keeping
    // the line open: only Stop ends it. Answers the save-to file, which holds a stale one.
    QString ServeSlowDownload()
    {
        Server.Serve("/slow.xml", QByteArray(1000000, 'x'), 1000);
        const QString target = Dir.filePath(QStringLiteral("slow.xml"));
        WriteFile(target, "<stale/>");
        Page.SetUrl(Server.Url(QStringLiteral("/slow.xml")));
        // Has to follow SetUrl: a change of the URL puts its own name in the data folder into the
        // save-to box and would overwrite this one.
        Page.SetSaveToFile(target);
        return target;
    }

    // Members are destroyed in reverse order: the page goes first, while the server, the folder
    // and the prompter it may use still exist.
    test::TScriptedPrompterScope Prompter;
    QTemporaryDir Dir;
    THttpServer Server;
    TOpenUrlDlg Page;
};

TEST_F(OpenUrlDlg, TheUrlNamesTheFileInTheDataFolder)
{
    // The query is dropped and the extension replaced: "orders.php?day=1" becomes "orders.xml". A
    // URL without a file name, as below, falls back to "a.xml".
    Page.SetUrl(QStringLiteral("http://example.org/feeds/orders.php?day=1"));
    EXPECT_EQ(Page.GetSaveToFile(), GetAppDataSubFolder(QStringLiteral("Tolvane2")) + "orders.xml");
    Page.SetUrl(QStringLiteral("http://example.org/"));
    EXPECT_EQ(QFileInfo(Page.GetSaveToFile()).fileName(), QStringLiteral("a.xml"));
}

// Each change of the URL names its file in the data folder again, typed key by key as well:
// the Save To box then shows where that URL's file goes.
TEST_F(OpenUrlDlg, EveryChangeOfTheUrlNamesItsFileAgain)
{
    Page.SetUrl(QStringLiteral("http://example.org/a.xml"));
    auto *saveTo = Child<QLineEdit>("edtSaveToFileName");
    saveTo->setFocus();
    saveTo->selectAll();
    QTest::keyClicks(saveTo, Dir.filePath(QStringLiteral("mine.xml")));
    auto *url = Child<QLineEdit>("edtUrl");
    url->setFocus();
    url->selectAll();
    QTest::keyClicks(url, QStringLiteral("http://example.org/b.xml"));
    EXPECT_EQ(Page.GetSaveToFile(), GetAppDataSubFolder(QStringLiteral("Tolvane2")) + "b.xml");
    // An emptied box is filled again by the next URL, just as a typed name is replaced.
    saveTo->clear();
    Page.SetUrl(QStringLiteral("http://example.org/c.xml"));
    EXPECT_EQ(Page.GetSaveToFile(), GetAppDataSubFolder(QStringLiteral("Tolvane2")) + "c.xml");
}

TEST_F(OpenUrlDlg, ChecksReportTheFirstProblemAndFocusItsEdit)
{
    const QString missing = Dir.filePath(QStringLiteral("missing.xml"));
    // The checks go in order: URL, save-to name, then whether the file exists. The second case
    // breaks two of them, a blank URL and a missing file, and only the URL is reported.
    struct TCase
    {
        QString Url;
        QString SaveTo;
        QString Message;
        const char *Focus;
    } cases[] = {
        {"", "", "Please enter URL.", "edtUrl"},
        {"  ", missing, "Please enter URL.", "edtUrl"},
        {"http://h/x.xml", "", "Please enter \"Save To\" filename.", "edtSaveToFileName"},
        {"http://h/x.xml", missing, "File " + missing + " not exists.", "edtSaveToFileName"},
    };
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Message.toStdString());
        Page.SetUrl(c.Url);
        Page.SetSaveToFile(c.SaveTo);
        // Moves the focus away from both edits, so that the focus found afterwards was set by
        // CheckNext.
        Child<QWidget>("btnSaveFile")->setFocus();
        Prompter->Messages.clear();
        EXPECT_FALSE(Page.CheckNext());
        EXPECT_EQ(Prompter->Messages, QStringList{c.Message});
        EXPECT_TRUE(HasFocus(c.Focus)) << FocusName().toStdString();
    }
    EXPECT_EQ(Server.Requests, 0);
}

TEST_F(OpenUrlDlg, SaveFileDownloadsWithProgressAndNextTakesTheFile)
{
    // 8 + 300000 + 9 = 300017 bytes, of which the server holds back all but the first 1000.
    const QByteArray body = "<orders>" + QByteArray(300000, ' ') + "</orders>";
    Server.Serve("/orders.xml", body, 1000);
    const QString target = Dir.filePath(QStringLiteral("orders.xml"));
    Page.SetUrl(Server.Url(QStringLiteral("/orders.xml")));
    Page.SetSaveToFile(target);
    QSignalSpy values(&Bar(), &QProgressBar::valueChanged);
    bool stopEnabledDuring = false;
    QObject::connect(&Bar(), &QProgressBar::valueChanged, [&] {
        // Sampled during the transfer, since the buttons are back to idle when the click returns.
        // The |= keeps a true from any one of the changes.
        stopEnabledDuring |= Child<QPushButton>("btnStopSave")->isEnabled() &&
                             !Child<QPushButton>("btnSaveFile")->isEnabled();
        // Without this the server would keep the rest of the body and the click below would not
        // come back.
        Server.Release();
    });

    QTest::mouseClick(Child<QPushButton>("btnSaveFile"), Qt::LeftButton);

    EXPECT_TRUE(stopEnabledDuring);
    EXPECT_TRUE(Child<QPushButton>("btnSaveFile")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnStopSave")->isEnabled());
    EXPECT_EQ(QFile(target).size(), body.size());
    EXPECT_EQ(Bar().maximum(), body.size());
    EXPECT_EQ(Bar().value(), body.size());
    ASSERT_GE(values.size(), 2); // a position on the way, then the end
    EXPECT_LT(values.front().front().toInt(), body.size());
    EXPECT_EQ(Text("lblPercent"), QStringLiteral("100 %"));
    EXPECT_EQ(Text("lblMessage"), QStringLiteral("Download Complete."));

    // Next takes the complete download as it is.
    EXPECT_TRUE(Page.CheckNext());
    // Still the one request of Save File, so CheckNext did not download again.
    EXPECT_EQ(Server.Requests, 1);
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

// A save-to name typed with blanks names the file the download writes, whole: nothing is
// written at the text before the first blank.
TEST_F(OpenUrlDlg, ATypedSaveToNameWithBlanksIsTakenWhole)
{
    Server.Serve("/orders.xml", "<orders/>");
    ASSERT_TRUE(QDir(Dir.path()).mkdir(QStringLiteral("my downloads")));
    const QString target = Dir.filePath(QStringLiteral("my downloads/new orders.xml"));
    Page.SetUrl(Server.Url(QStringLiteral("/orders.xml")));
    auto *edit = Child<QLineEdit>("edtSaveToFileName");
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, target);
    EXPECT_EQ(Page.GetSaveToFile(), target);

    QTest::mouseClick(Child<QPushButton>("btnSaveFile"), Qt::LeftButton);
    EXPECT_EQ(Text("lblMessage"), QStringLiteral("Download Complete."));
    EXPECT_EQ(FileText(target), QStringLiteral("<orders/>"));
    // Cut at its first blank, the target "my downloads/new orders.xml" would have left a file
    // called "my".
    EXPECT_FALSE(QFileInfo::exists(Dir.filePath(QStringLiteral("my"))));
    EXPECT_TRUE(Page.CheckNext());
    EXPECT_TRUE(Prompter->Messages.isEmpty()) << Prompter->Messages.join(u'\n').toStdString();
}

TEST_F(OpenUrlDlg, AFailedDownloadKeepsTheFileAndLeavesTheButtonsIdle)
{
    const QString target = Dir.filePath(QStringLiteral("orders.xml"));
    WriteFile(target, "<old/>");
    // No route is set for this path, so the server answers 404.
    Page.SetUrl(Server.Url(QStringLiteral("/gone.xml")));
    Page.SetSaveToFile(target);

    EXPECT_THROW(Page.Download(), Exception);

    // The old content survives, so a download must not touch the target before it has succeeded.
    EXPECT_EQ(FileText(target), QStringLiteral("<old/>"));
    EXPECT_EQ(Text("lblMessage"), QStringLiteral("Download Failed."));
    EXPECT_EQ(Bar().value(), 0);
    EXPECT_TRUE(Child<QPushButton>("btnSaveFile")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnStopSave")->isEnabled());
    // Next does not take the old file: it tries again, and the failure is the
    // error.
    EXPECT_THROW(Page.CheckNext(), Exception);
    // One request from Download and one from CheckNext.
    EXPECT_EQ(Server.Requests, 2);
}

TEST_F(OpenUrlDlg, NextFetchesAFileLeftFromBefore)
{
    Server.Serve("/orders.xml", "<orders/>");
    const QString target = Dir.filePath(QStringLiteral("orders.xml"));
    WriteFile(target, "<stale/>");
    Page.SetUrl(Server.Url(QStringLiteral("/orders.xml")));
    Page.SetSaveToFile(target);

    // The file exists but this page did not download it, so CheckNext fetches it itself. Without
    // any file it would refuse, as the table of checks above shows.
    EXPECT_TRUE(Page.CheckNext());

    EXPECT_EQ(Server.Requests, 1);
    EXPECT_EQ(FileText(target), QStringLiteral("<orders/>"));
    EXPECT_TRUE(Prompter->Messages.isEmpty());
}

TEST_F(OpenUrlDlg, AStoppedDownloadIsNotCompleteForNext)
{
    const QString target = ServeSlowDownload();
    QObject::connect(&Bar(), &QProgressBar::valueChanged, [this](int value) {
        // A change back to 0 is no progress and must not press Stop.
        if (value > 0)
            QTest::mouseClick(Child<QPushButton>("btnStopSave"), Qt::LeftButton);
    });

    EXPECT_FALSE(Page.CheckNext());

    EXPECT_EQ(Prompter->Messages, QStringList{"Download not complete, please try again."});
    EXPECT_TRUE(HasFocus("edtSaveToFileName"));
    // 1000 bytes had been sent when Stop was pressed, yet none of them replaced the file.
    EXPECT_EQ(FileText(target), QStringLiteral("<stale/>"));
    EXPECT_EQ(Text("lblMessage"), QStringLiteral("Download Stopped."));
}

// Next while Save File's download runs starts no second one: the running one keeps its
// Stop, and Next says it is not complete.
TEST_F(OpenUrlDlg, NextDuringADownloadLeavesItRunning)
{
    const QString target = ServeSlowDownload();
    bool nextTried = false, stopAfterNext = false;
    QObject::connect(&Bar(), &QProgressBar::valueChanged, [&](int value) {
        if (value <= 0 || nextTried)
            return;
        // Set before CheckNext, so that a further progress change arriving meanwhile does not try
        // it a second time.
        nextTried = true;
        EXPECT_FALSE(Page.CheckNext());
        // Noted here because Stop is disabled after the download in any case.
        stopAfterNext = Child<QPushButton>("btnStopSave")->isEnabled();
        // The server never sends the rest, so this click is what ends the download.
        QTest::mouseClick(Child<QPushButton>("btnStopSave"), Qt::LeftButton);
    });
    QTest::mouseClick(Child<QPushButton>("btnSaveFile"), Qt::LeftButton);

    EXPECT_TRUE(nextTried);
    EXPECT_TRUE(stopAfterNext);
    EXPECT_EQ(Server.Requests, 1);
    EXPECT_EQ(Prompter->Messages, QStringList{"Download not complete, please try again."});
    EXPECT_TRUE(Child<QPushButton>("btnSaveFile")->isEnabled());
    EXPECT_FALSE(Child<QPushButton>("btnStopSave")->isEnabled());
}

// A complete download belongs to its URL: a new URL empties the progress, and Next fetches the
// new one instead of taking the file of the old.
TEST_F(OpenUrlDlg, EditingTheUrlResetsTheProgress)
{
    Server.Serve("/a.xml", "<a/>");
    Server.Serve("/b.xml", "<b/>");
    const QString target = Dir.filePath(QStringLiteral("orders.xml"));
    Page.SetUrl(Server.Url(QStringLiteral("/a.xml")));
    Page.SetSaveToFile(target);
    Page.Download();
    EXPECT_EQ(Bar().value(), Bar().maximum());

    Child<QLineEdit>("edtUrl")->setFocus();
    Child<QLineEdit>("edtUrl")->selectAll();
    QTest::keyClicks(Child<QLineEdit>("edtUrl"), Server.Url(QStringLiteral("/b.xml")));
    EXPECT_EQ(Bar().value(), 0);
    EXPECT_TRUE(Text("lblPercent").isEmpty());
    // Typing the new URL has renamed the save-to file, so the target is set again. It still holds
    // the first download, which CheckNext must replace.
    Page.SetSaveToFile(target);

    EXPECT_TRUE(Page.CheckNext());
    EXPECT_EQ(Server.Requests, 2);
    EXPECT_EQ(FileText(target), QStringLiteral("<b/>"));
}

TEST_F(OpenUrlDlg, SmokeAtScaleOneAndTwo)
{
    Page.SetUrl(QStringLiteral("http://example.org/data/orders.xml"));
    test::SmokeForm(
        Page,
        {"edtUrl", "edtSaveToFileName", "btnSaveFile", "btnBack", "btnNext",
         "btnCancel", "edtUrl"},
        QStringLiteral("OpenUrlDlg"));
}

} // namespace

namespace {

// The wizard may free its pages while a download serves the event loop (the user closed it).
TEST(OpenUrlDlgClosed, APageFreedDuringItsDownloadEndsItQuietly)
{
    test::TScriptedPrompterScope prompter;
    QTemporaryDir dir;
    THttpServer server;
    server.Serve("/slow.xml", QByteArray(1000000, 'x'), 1000);
    // Has no owner: the page is freed by the deleteLater in the slot below, which the download's
    // own event loop carries out.
    auto *page = new TOpenUrlDlg;
    page->SourceType = QStringLiteral("Xml");
    page->SetUrl(server.Url(QStringLiteral("/slow.xml")));
    page->SetSaveToFile(dir.filePath(QStringLiteral("slow.xml")));
    const QPointer<TOpenUrlDlg> alive(page);
    auto *bar = page->findChild<QProgressBar *>(QStringLiteral("pgSaveFile"));
    // The page is the connection's context, so the slot goes away with it.
    QObject::connect(bar, &QProgressBar::valueChanged, page, [page](int value) {
        if (value > 0)
            page->deleteLater();
    });

    // The page is already gone when the call unwinds, so Download must leave by EAbort without
    // using its members.
    EXPECT_THROW(page->Download(), EAbort);

    EXPECT_TRUE(alive.isNull());
    // An override cursor belongs to the application, not the page, so freeing the page would not
    // take it back.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath(QStringLiteral("slow.xml"))));
}

} // namespace
