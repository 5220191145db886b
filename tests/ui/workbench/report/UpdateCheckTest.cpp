/*
 * Drives the update check from the request it sends to the texts its dialog shows, against a local
 * web site that gives canned answers. The site lives in the test's own thread, so it can answer
 * only while the call under test runs the event loop. Most tests are tables of cases, where a
 * fresh site and, where settings matter, a fresh store keep one case from leaking into the next.
 * The settings fixture has to exist before a check runs or a dialog's box is clicked, since both
 * write to the process-wide default store. The last tests build the dialog from given texts and
 * look at its layout, its colours and what a click or key does.
 */
#include "ui/workbench/report/UUpdateCheck.h"

#include "ReportTestSupport.h"
#include "core/app/UWebSite.h"
#include "platform/UPrompter.h"
#include "tests/ui/workbench/shell/LinkLookCheck.h"
#include "ui/widgets/SmAACtrls.h"
#include "ui/workbench/report/UNotifyUpdateDlg.h"
#include "ui/workbench/report/UWebRoutines.h"

#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The moment passed in as "now", so the dates expected in the store, 20240510, do not depend on
// the machine's clock.
const QDateTime Noon(QDate(2024, 5, 10), QTime(12, 0));

// Reads from whatever store is the default at that moment, so a TSettingsFixture must be alive;
// otherwise the test would look at a store that is not its own.
QString Stored(const QString &name)
{
    return TSettingsStore::Default().ReadString(TUpdateCheck::RegKey, name);
}

// Prepares the settings a check will find. It has to run after the fixture is built and before the
// check, which reads the same key.
void Store(const QString &name, const QString &value)
{
    TSettingsStore::Default().WriteString(TUpdateCheck::RegKey, name, value);
}

} // namespace

// Runs one user-requested check per row. An update is expected for a number that differs, even a
// lower one; text that is no number, such as an HTML page, counts as no update, while an error
// status or silence must give a failure text.
TEST(UpdateCheck, UserCheckAsksTheWebSiteAndReadsItsAnswer)
{
    // Taken from the program rather than written out, so the row for the current version stays
    // right when the version changes.
    const QString current = TUpdateCheck::CurrentVersion();
    const struct {
        const char *name; int status; QByteArray body; bool silent; bool update; const char *failure;
    } cases[] = {
        {"newer version", 200, "99.1", false, true, nullptr},
        {"lower version is still another one", 200, "0.5", false, true, nullptr},
        {"the current version", 200, current.toUtf8(), false, false, nullptr},
        {"a page of HTML", 200, "<html><body>Not found</body></html>", false, false, nullptr},
        {"server error", 500, "99.1", false, false, "server replied: Canned"},
        {"no answer in time", 200, "", true, false, "The web site's answer"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsFixture settings;
        TLocalWebSite site;
        site.Status = c.status;
        site.Body = c.body;
        site.Silent = c.silent;
        TUpdateCheck check(site.Url(), QStringLiteral("ann"));
        // Short only where nothing comes: a loaded machine may keep an answer for a while.
        if (c.silent)
            check.Timeouts.StallMs = 200;
        const TUpdateTexts texts = check.RunUserRequested(Noon);
        // An ASSERT, because the next check indexes the first request and must not run on an empty
        // list.
        ASSERT_EQ(site.Requests.size(), 1);
        // The prefix runs on to the end of the request line, so it also proves that nothing
        // follows the user name in the query.
        EXPECT_TRUE(site.Requests[0].startsWith(
            "GET /versioncheck.php?product=Tolvane2&version="
            + TUpdateCheck::FullVersion().toUtf8() + "&username=ann HTTP/1.1\r\n"));
        EXPECT_EQ(texts.Caption, QStringLiteral("Check Update"));
        if (c.update) {
            EXPECT_EQ(texts.Header, QStringLiteral("Updates are available for Tolvane2, version ")
                                        + QString::fromUtf8(c.body));
            EXPECT_EQ(texts.Notify, QStringLiteral("Please download and install latest version from "));
            EXPECT_EQ(texts.Link, site.Url() + QStringLiteral("/tolvane2/"));
        } else if (c.failure) {
            // a check that failed says so and why, never that this is the latest version
            EXPECT_TRUE(texts.Header.startsWith(QStringLiteral("The update check failed: ")))
                << texts.Header.toStdString();
            // The reason must come through to the user: for status 500 it holds "Canned", the
            // reason phrase the local site puts in its status line.
            EXPECT_TRUE(texts.Header.contains(QLatin1String(c.failure))) << texts.Header.toStdString();
            EXPECT_EQ(texts.Link, site.Url() + QStringLiteral("/update_news.php?product=Tolvane2"));
        } else {
            EXPECT_EQ(texts.Header, QStringLiteral("This is the latest version (") + current
                                        + QStringLiteral(") of Tolvane2"));
            EXPECT_EQ(texts.Notify, QStringLiteral("You can see update news on this page: "));
            EXPECT_EQ(texts.Link, site.Url() + QStringLiteral("/update_news.php?product=Tolvane2"));
        }
        // Outside the branches on purpose: the date is stored after a failed check as well as
        // after a successful one.
        EXPECT_EQ(Stored(TUpdateCheck::CheckUpdateDateValue), QStringLiteral("20240510"));
    }
}

// Both ways of failing must throw: no answer within the stall time of 100 ms, and an answer with
// status 404. The site looks at its fields when a request arrives, so changing them between the
// two calls is enough.
TEST(UpdateCheck, HttpGetTextRaisesWhenNoServerAnswers)
{
    TLocalWebSite site;
    site.Silent = true;
    EXPECT_THROW(HttpGetText(site.Url() + QStringLiteral("/x"), {100}), Exception);
    site.Silent = false;
    site.Status = 404;
    EXPECT_THROW(HttpGetText(site.Url() + QStringLiteral("/x"), {1000}), Exception);
}

// With no server there, the check the user asked for says why; the automatic one stays silent.
TEST(UpdateCheck, NoServerIsSaidWhenAskedAndSilentOtherwise)
{
    TSettingsFixture settings;
    QString url;
    {
        // The inner block closes the server at its end. What is left is an address on which
        // nothing listens any more, so the connection fails at once instead of waiting for a time
        // limit.
        TLocalWebSite gone;
        url = gone.Url();
    }
    const TUpdateCheck check(url);
    const TUpdateTexts texts = check.RunUserRequested(Noon);
    EXPECT_TRUE(texts.Header.startsWith(QStringLiteral("The update check failed: ")))
        << texts.Header.toStdString();
    // The text must go on for more than five characters after the prefix, so that an empty reason
    // does not pass.
    EXPECT_GT(texts.Header.size(), QStringLiteral("The update check failed: ").size() + 5);
    EXPECT_THROW(check.GetLatestVersion(), Exception);
    EXPECT_FALSE(check.RunAutomatic(Noon));

    TLocalWebSite failing;
    failing.Status = 500;
    failing.Body = "99.1";
    Store(TUpdateCheck::NotNotifyUpdateValue, QString()); // due again, as at the first start
    EXPECT_FALSE(TUpdateCheck(failing.Url()).RunAutomatic(Noon));
    // Shows that the silence above came from a request that failed. Had the check not been due, it
    // would also have returned nothing, but with a count of 0.
    EXPECT_EQ(failing.Requests.size(), 1);
}

// An answer is capped as it arrives and the request has an overall deadline: an endless answer
// or a server that trickles a byte now and then ends the request instead of growing the
// process or holding the check.
TEST(UpdateCheck, HttpGetTextEndsEndlessAndTricklingAnswers)
{
    // The caps are of bytes: their cases get times no loaded machine reaches.
    const TWebTimeouts patient{60000, 60000};
    // Each row trips a different limit. One byte over the cap is refused by its announced length;
    // without a length, 3 MB must be stopped by counting what arrives. The trickle sends a byte
    // every 20 ms, so the stall time of 1000 ms keeps being renewed and only the deadline of 400
    // ms can end it.
    const struct {
        const char *name; QByteArray body; bool noLength; int trickleMs; TWebTimeouts timeouts;
        const char *error;
    } cases[] = {
        {"announced beyond the cap", QByteArray(MaxWebAnswerSize + 1, 'x'), false, 0, patient,
         "The server announces 1048577 bytes, more than the limit of 1 MB."},
        {"beyond the cap without a length", QByteArray(3 * MaxWebAnswerSize, 'x'), true, 0, patient,
         "The web site's answer is larger than the limit of 1 MB."},
        {"a trickle", QByteArray(), false, 20, {1000, 400},
         "The web site's answer did not finish within 0.4 seconds."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLocalWebSite site;
        site.Body = c.body;
        site.NoLength = c.noLength;
        site.TrickleMs = c.trickleMs;
        // The message is compared, not just the throw, since it tells which limit ended the
        // request. A plain check for an exception would pass on the wrong one.
        try {
            HttpGetText(site.Url() + QStringLiteral("/versioncheck.php"), c.timeouts);
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.error));
        }
    }
    // The boundary from the other side: exactly 1048576 bytes are still accepted, where 1048577
    // were refused above.
    TLocalWebSite site;
    site.Body = QByteArray(MaxWebAnswerSize, 'x');
    site.NoLength = true;
    EXPECT_EQ(HttpGetText(site.Url() + QStringLiteral("/x"), {1000, 5000}).size(),
              MaxWebAnswerSize);
}

// A server that sent header lines without end kept the check connected, its memory growing and
// a core busy, past the stall time and the deadline: the headers have a cap of their own, the
// stall time and the deadline end the request however its head goes, and the connection is
// closed when the request ends.
TEST(UpdateCheck, HttpGetTextEndsAnswersWhoseHeadersNeverEnd)
{
    // The flood sends lines of 72 bytes, so about 911 of them pass the limit of 65536 bytes. At
    // one line a second the 400 ms stall time runs out before the first line comes. At one every
    // 100 ms the 2000 ms stall time is never reached, and the deadline of 800 ms ends the request.
    const struct {
        const char *name; int lineMs; TWebTimeouts timeouts; const char *error;
    } cases[] = {
        // The limit is of bytes, not of time: the times stay long for a loaded machine.
        {"as fast as the server can", 0, {30000, 60000},
         "The web site's answer has headers larger than the limit of 65536 bytes."},
        {"one a second", 1000, {400, 4000},
         "The web site's answer received nothing for 0.4 seconds."},
        {"a trickle of lines", 100, {2000, 800},
         "The web site's answer did not finish within 0.8 seconds."},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TLocalWebSite site;
        site.HeaderLineMs = c.lineMs;
        QElapsedTimer clock;
        clock.start();
        try {
            HttpGetText(site.Url() + QStringLiteral("/versioncheck.php"), c.timeouts);
            ADD_FAILURE() << "no error";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.error));
        }
        // Ended by its own limit, not left to hang (with room for a loaded machine).
        EXPECT_LT(clock.elapsed(), qMin(c.timeouts.StallMs, c.timeouts.DeadlineMs) + 8000);
        // The site learns of the closed connection through an event that may come after
        // HttpGetText has returned, so the test waits with the event loop running. Ended counts a
        // connection once, even if both an error and a disconnect are signalled for it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return site.Ended == 1; }, 2000));
    }
}

// The login name goes into the address percent-encoded: it can add no parameter.
TEST(UpdateCheck, TheLoginNameIsPercentEncoded)
{
    TSettingsFixture settings;
    TLocalWebSite site;
    site.Body = "1.0";
    // The name holds the characters that would change the address if sent raw: "&" would begin
    // another parameter and "#" would cut off the rest as a fragment.
    TUpdateCheck check(site.Url(), QStringLiteral("ann & bob#1?x=2"));
    check.RunUserRequested(Noon);
    ASSERT_EQ(site.Requests.size(), 1);
    EXPECT_TRUE(site.Requests[0].startsWith(
        "GET /versioncheck.php?product=Tolvane2&version=" + TUpdateCheck::FullVersion().toUtf8()
        + "&username=ann%20%26%20bob%231%3Fx%3D2 HTTP/1.1\r\n"))
        << site.Requests[0].constData();
}

// Shows how the two stored values decide. A null pointer leaves the value missing.
TEST(UpdateCheck, AutomaticCheckRunsOnceADayUnlessTurnedOff)
{
    // With neither value stored the check runs at once and writes "False" and the date; "-1" stops
    // it and leaves the old date alone. With "False" but no date it only records today. Otherwise
    // more than a day must have passed since midnight of the stored date: from 20240509, 00:00:00
    // on 10 May is still too early and 00:00:01 is due.
    const struct {
        const char *name; const char *notNotify; const char *date; QDateTime now;
        int requests; bool shown; const char *notNotifyAfter; const char *dateAfter;
    } cases[] = {
        {"first start", nullptr, nullptr, Noon, 1, true, "False", "20240510"},
        {"turned off by the box", "-1", "20240101", Noon, 0, false, "-1", "20240101"},
        {"checked today", "False", "20240510", Noon, 0, false, "False", "20240510"},
        {"checked yesterday, at midnight", "0", "20240509",
         QDateTime(QDate(2024, 5, 10), QTime(0, 0)), 0, false, "0", "20240509"},
        {"checked yesterday, after midnight", "0", "20240509",
         QDateTime(QDate(2024, 5, 10), QTime(0, 0, 1)), 1, true, "0", "20240510"},
        {"no date yet", "False", nullptr, Noon, 0, false, "False", "20240510"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TSettingsFixture settings;
        if (c.notNotify)
            Store(TUpdateCheck::NotNotifyUpdateValue, QLatin1String(c.notNotify));
        if (c.date)
            Store(TUpdateCheck::CheckUpdateDateValue, QLatin1String(c.date));
        TLocalWebSite site;
        site.Body = "99.1";
        const std::optional<TUpdateTexts> texts = TUpdateCheck(site.Url()).RunAutomatic(c.now);
        EXPECT_EQ(site.Requests.size(), c.requests);
        EXPECT_EQ(texts.has_value(), c.shown);
        if (texts) {
            EXPECT_EQ(texts->Caption, QStringLiteral("Upgrade Notify"));
        }
        EXPECT_EQ(Stored(TUpdateCheck::NotNotifyUpdateValue), QLatin1String(c.notNotifyAfter));
        EXPECT_EQ(Stored(TUpdateCheck::CheckUpdateDateValue), QLatin1String(c.dateAfter));
    }
}

// The request count proves that the check was due and got its answer; it returns nothing because
// that answer equals the running version.
TEST(UpdateCheck, AutomaticCheckShowsNothingWithoutAnotherVersion)
{
    TSettingsFixture settings;
    TLocalWebSite site;
    site.Body = TUpdateCheck::CurrentVersion().toUtf8();
    EXPECT_FALSE(TUpdateCheck(site.Url()).RunAutomatic(Noon));
    EXPECT_EQ(site.Requests.size(), 1);
}

TEST(UpdateCheck, NothingIsAskedWithoutAnAddress)
{
    TSettingsFixture settings;
    // The braces matter: with round brackets this line would declare a function instead of an
    // object.
    const TUpdateCheck check{QString()};
    // Without an address the current version stands in for the latest, so a comparison finds no
    // update and no error is raised.
    EXPECT_EQ(check.GetLatestVersion(), TUpdateCheck::CurrentVersion());
    EXPECT_EQ(TUpdateCheck::MenuText(QString()),
              QStringLiteral("Check Update (no web site address in config.ini)"));
    EXPECT_EQ(TUpdateCheck::MenuText(QStringLiteral("http://example.test")),
              QStringLiteral("Check Update"));

    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config.ini"));
    EXPECT_EQ(TWebSiteSettings::BaseUrlFrom(config), QString()); // no file: no address
    QFile file(config);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The value ends in a slash and a space, and both must go: paths such as "/versioncheck.php"
    // are appended to the base address and would otherwise get a double slash.
    file.write("[WebSite]\nBaseUrl = http://example.test/ \n");
    // Closed before it is read, as the written text may still sit in the file's buffer.
    file.close();
    EXPECT_EQ(TWebSiteSettings::BaseUrlFrom(config), QStringLiteral("http://example.test"));
}

TEST(UpdateCheck, AnUpdateIsAnotherNumberComparedAsText)
{
    // "2.00" against "2.0" is an update because the texts differ, though the numbers are equal.
    // "0", "abc", the empty text and "2.1.3" do not count as a version number, so they are no
    // update even though they differ.
    const struct { const char *latest, *current; bool update; } cases[] = {
        {"2.1", "2.0", true}, {"1.9", "2.0", true}, {"2.0", "2.0", false},
        {"2.00", "2.0", true}, {"0", "2.0", false}, {"abc", "2.0", false},
        {"", "2.0", false}, {"2.1.3", "2.0", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.latest);
        EXPECT_EQ(TUpdateCheck::IsUpdateAvailable(QLatin1String(c.latest), QLatin1String(c.current)),
                  c.update);
    }
}

TEST(UpdateCheck, ExtractUrlFileNameTakesTheTextAfterTheLastSlash)
{
    // A trailing slash gives an empty name, and a text without a slash comes back whole.
    const struct { const char *url, *name; } cases[] = {
        {"http://host/a/b/file.xml", "file.xml"}, {"http://host/a/", ""}, {"file.xml", "file.xml"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(ExtractUrlFileName(QLatin1String(c.url)), QLatin1String(c.name));
}

TEST(NotifyUpdateDlg, ShowsTheTextsAndKeepsTheBoxInTheSettings)
{
    TSettingsFixture settings;
    TOpenerFixture opener;
    const TUpdateTexts texts{QStringLiteral("Upgrade Notify"),
                             QStringLiteral("Updates are available for Tolvane2, version 2.1"),
                             QStringLiteral("Please download and install latest version from "),
                             QStringLiteral("http://example.test/tolvane2/")};
    TNotifyUpdateDlg dialog(texts);
    // Also shows the dialog, which the clicks below rely on. The names are the expected tab order,
    // beginning with the link.
    SmokeTest(dialog, QStringLiteral("NotifyUpdateDlg"), {"lblLink", "chkNotShow", "btnClose"});
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Upgrade Notify"));
    EXPECT_EQ(FindChild<TSmAALabel>(dialog, "lblHeader").Caption(), texts.Header);
    EXPECT_EQ(FindChild<TSmAALabel>(dialog, "lblNotify").Caption(), texts.Notify);
    auto &link = FindChild<TSmAALinkLabel>(dialog, "lblLink");
    EXPECT_EQ(link.Caption(), texts.Link);
    QTest::mouseClick(&link, Qt::LeftButton, {}, QPoint(2, 2));
    EXPECT_EQ(opener.Recorder->Opened, QStringList{texts.Link});

    // A tick stores "-1", the value that turns the automatic check off, and clearing it stores
    // "0", which leaves it on. The value is read right after the click, with the dialog still
    // open, so it must be written at once.
    auto *box = dialog.findChild<QCheckBox *>(QStringLiteral("chkNotShow"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(Stored(TUpdateCheck::NotNotifyUpdateValue), QStringLiteral("-1"));
    QTest::mouseClick(box, Qt::LeftButton);
    EXPECT_EQ(Stored(TUpdateCheck::NotNotifyUpdateValue), QStringLiteral("0"));
}

// The texts are black print on the cream paper, whole however long they are, and the link is
// blue and underlined, also under the mouse.
TEST(NotifyUpdateDlg, PrintsTheTextsWholeAndTheLinkBlue)
{
    const QString failed = QStringLiteral("The update check failed: The web site's answer stalled "
                                          "for longer than the limit of 30 seconds");
    // The long failure text is there to show that the labels grow with their text instead of
    // cutting it.
    for (const QString &header : {QStringLiteral("This is the latest version (2.1) of Tolvane2"), failed}) {
        SCOPED_TRACE(header.toStdString());
        TNotifyUpdateDlg dialog({QStringLiteral("Check Update"), header,
                                 QStringLiteral("You can see update news on this page: "),
                                 QStringLiteral("http://example.test/update_news.php?product=Tolvane2")});
        dialog.show();
        const QColor paper = dialog.palette().color(QPalette::Window);
        for (const char *name : {"lblHeader", "lblNotify"}) {
            SCOPED_TRACE(name);
            auto &label = FindChild<TSmAALabel>(dialog, name);
            EXPECT_GE(label.width(), label.MeasureCaption().width());
            EXPECT_TRUE(dialog.rect().contains(QRect(label.mapTo(&dialog, QPoint()), label.size())));
            const QImage print = label.grab().toImage();
            int black = 0;
            int coloured = 0;
            for (int y = 0; y < print.height(); ++y)
                for (int x = 0; x < print.width(); ++x) {
                    // A pixel is black when its brightness is under 60 of 255. It is coloured when
                    // it differs from the paper and has a saturation over 60, so the cream ground
                    // itself and the soft edges of the letters are not taken for colour.
                    const QColor c = print.pixelColor(x, y);
                    black += c.value() < 60;
                    coloured += c.rgb() != paper.rgb() && c.hsvSaturation() > 60;
                }
            EXPECT_GT(black, 20);
            EXPECT_EQ(coloured, 0);
        }
        auto &link = FindChild<TSmAALinkLabel>(dialog, "lblLink");
        EXPECT_TRUE(dialog.rect().contains(QRect(link.mapTo(&dialog, QPoint()), link.size())));
        ExpectLinkLook(link, paper);
    }
}

// The desktop's failure to open the link is not reported.
TEST(NotifyUpdateDlg, ALinkThatDoesNotOpenSaysNothing)
{
    TOpenerFixture opener;
    opener.Recorder->Opens = false;
    // Installed so that a message box, if one were raised, would be recorded in the script and
    // could be checked below.
    TPrompterFixture prompter;
    TNotifyUpdateDlg dialog({QStringLiteral("Upgrade Notify"), QStringLiteral("Updates"),
                             QStringLiteral("Please download"), QStringLiteral("http://example.test/")});
    dialog.show();
    auto &link = FindChild<TSmAALinkLabel>(dialog, "lblLink");
    link.setFocus();
    QTest::keyClick(&link, Qt::Key_Return);
    // Proves that the link did try to open; without this the empty message list would say nothing
    // about a failed attempt.
    EXPECT_EQ(opener.Recorder->Opened, QStringList{QStringLiteral("http://example.test/")});
    EXPECT_TRUE(prompter.Script->Messages.isEmpty());
    EXPECT_TRUE(dialog.isVisible()); // Return on the link is no press of the default button
}
