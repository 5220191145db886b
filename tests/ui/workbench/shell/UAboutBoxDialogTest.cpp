/*
 * Checks the about box and its version label, from the plain functions that build link targets and
 * captions up to the whole dialog. The dialog tests fill Texts, then call Execute, which creates
 * the form and hands it to the installed prompter instead of a modal loop. Widgets can therefore
 * be examined only inside OnShowModal, as the form is gone once Execute returns. What the dialog
 * asks of the desktop is read afterwards from the recording opener and the prompter's messages.
 */
#include "ui/workbench/shell/UAboutBoxDialog.h"

#include "core/base/USystemInfo.h"
#include "platform/UFolders.h"
#include "tests/ui/workbench/shell/ShellTestSupport.h"
#include "ui/workbench/report/UHyperLink.h"
#include "ui/workbench/shell/UVersionLabel.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Installs a prompter and an opener of the test for its life.
struct TDesktop
{
    // Each raw pointer is taken before its owner is moved into the program, since the unique_ptr
    // is null afterwards. The pointers own nothing and are valid only while the installed objects
    // live.
    TDesktop()
    {
        auto prompter = std::make_unique<test::TScriptedPrompter>();
        Prompter = prompter.get();
        PreviousPrompter = SetPrompter(std::move(prompter));
        auto opener = std::make_unique<test::TRecordingOpener>();
        Opener = opener.get();
        PreviousOpener = SetOpener(std::move(opener));
    }
    // Putting the previous objects back frees the test's own, which the setters return and nobody
    // keeps. Tests declare this object first so that it is destroyed last, after the dialog
    // object.
    ~TDesktop()
    {
        SetPrompter(std::move(PreviousPrompter));
        SetOpener(std::move(PreviousOpener));
    }
    test::TScriptedPrompter *Prompter;
    test::TRecordingOpener *Opener;
    std::unique_ptr<IPrompter> PreviousPrompter;
    std::unique_ptr<IOpener> PreviousOpener;
};

// Refuses every target, to reach the branch that reports a failed opening.
class TFailingOpener : public IOpener
{
public:
    bool Open(const QString &) override { return false; }
};

} // namespace

TEST(AboutBox, TheLinkOpensByItsType)
{
    // The type must match exactly: "Homepage:" passes the link through and "Support:" puts mailto:
    // before it, while the empty, lower-case and unknown types give an empty target.
    const struct
    {
        const char *type, *link, *target;
    } cases[] = {
        {"Homepage:", "https://example.org/tolvane", "https://example.org/tolvane"},
        {"Support:", "help@example.org", "mailto:help@example.org"},
        {"", "help@example.org", ""},
        {"support:", "help@example.org", ""},
        {"Mail:", "help@example.org", ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(TAboutBoxController::HyperLinkTarget(QString::fromUtf8(c.type), QString::fromUtf8(c.link)),
                  QString::fromUtf8(c.target));
    }
}

TEST(VersionLabel, TheMaskIsFilledWithTheFourPartsOfTheVersion)
{
    const struct
    {
        const char *mask, *version, *caption;
    } cases[] = {
        {"Version %s.%s (Release %s Build %s)", "1.2.3.4", "Version 1.2 (Release 3 Build 4)"},
        {"Version %s.%s (Release %s Build %s)", "x.x.x.x", "Version x.x (Release x Build x)"},
        {"%s.%s.%s.%s = 100%%", "2.0.0.17", "2.0.0.17 = 100%"},
        {"v%s", "5.6.7.8", "v5"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.mask);
        EXPECT_EQ(VersionCaption(QString::fromUtf8(c.mask), QString::fromUtf8(c.version)),
                  QString::fromUtf8(c.caption));
    }
}

TEST(VersionLabel, ShowsTheProgramsVersionWhateverFileIsNamed)
{
    TVersionLabel label;
    label.SetFileName(QStringLiteral("/usr/bin/other"));
    EXPECT_EQ(label.FileName(), ExecutablePath());
    // The expected caption is computed from the running executable, so the test holds for whatever
    // version the build carries.
    EXPECT_EQ(label.text(), VersionCaption(TVersionLabel::DefaultMask(), GetFileVersionText(ExecutablePath())));
    label.SetMask(QStringLiteral("v%s.%s"));
    EXPECT_TRUE(label.text().startsWith(u'v'));
}

TEST(AboutBox, ExecuteFillsTheFormAndFreesIt)
{
    TDesktop desktop;
    TAboutBoxDialog about;
    about.Texts.ProductName = QStringLiteral("Tolvane2");
    about.Texts.Copyright = QStringLiteral("Copyright Brenvoll");
    about.Texts.Comments = QStringLiteral("XML files into DB2 tables.");
    QStringList shown;
    // The names are read in the same order as the expected list after Execute. The last two labels
    // are empty because no hyperlink texts were set.
    desktop.Prompter->OnShowModal = [&](QDialog &dialog) {
        EXPECT_EQ(&dialog, about.Form());
        for (const char *name : {"ProductName", "Copyright", "Comments", "HyperType", "HyperLink1"})
            shown << dialog.findChild<QLabel *>(QString::fromUtf8(name))->text();
        // Only the prefix is compared, as the numbers depend on the build.
        EXPECT_TRUE(dialog.findChild<QLabel *>(QStringLiteral("VersionLabel1"))->text().startsWith(QStringLiteral("Version ")));
        EXPECT_FALSE(dialog.findChild<QLabel *>(QStringLiteral("ProgramIcon"))->pixmap().isNull());
        // The main window's box has no link: a click on it does nothing.
        QTest::mouseClick(dialog.findChild<QWidget *>(QStringLiteral("HyperLink1")), Qt::LeftButton);
        return mrOk;
    };
    EXPECT_TRUE(about.Execute());
    EXPECT_EQ(shown, QStringList({"Tolvane2 (" + GetAppArchitecture() + ")",
                                  "Copyright Brenvoll", "XML files into DB2 tables.", "", ""}));
    EXPECT_TRUE(desktop.Opener->Opened.isEmpty());
    // Execute must leave no pointer to the form it freed.
    EXPECT_EQ(about.Form(), nullptr);
}

TEST(AboutBox, ASupportLinkOpensAMailAndAFailureIsReported)
{
    TDesktop desktop;
    TAboutBoxDialog about;
    about.Texts.HyperlinkType = QStringLiteral("Support:");
    about.Texts.Hyperlink = QStringLiteral("help@example.org");
    desktop.Prompter->OnShowModal = [&](QDialog &dialog) {
        auto *link = dialog.findChild<THyperLink *>(QStringLiteral("HyperLink1"));
        // Activates the link from the keyboard, which needs the focus first; the mouse path is
        // used in the test above.
        link->setFocus();
        QTest::keyClick(link, Qt::Key_Space);
        return mrOk;
    };
    about.Execute();
    EXPECT_EQ(desktop.Opener->Opened, QStringList({"mailto:help@example.org"}));
    EXPECT_TRUE(desktop.Prompter->Messages.isEmpty());

    // Despite its name, this variable receives the recording opener that was installed until now.
    // Holding it here keeps desktop.Opener valid during the second run, and handing it back frees
    // the failing one.
    auto failing = SetOpener(std::make_unique<TFailingOpener>());
    about.Execute();
    SetOpener(std::move(failing));
    // No message existed after the first run, so this single one comes from the failed opening.
    EXPECT_EQ(desktop.Prompter->Messages, QStringList({THyperLink::OpenFailedMessage()}));
}

TEST(AboutBox, SmokeAtScaleOneAndTwo)
{
    TDesktop desktop;
    TAboutBoxDialog about;
    about.Texts.ProductName = QStringLiteral("Tolvane2");
    about.Texts.Copyright = QStringLiteral("Copyright Brenvoll");
    about.Texts.Comments = QStringLiteral("Imports XML files into DB2 tables, in the window or from saved sessions.");
    about.Texts.HyperlinkType = QStringLiteral("Homepage:");
    about.Texts.Hyperlink = QStringLiteral("https://example.org/tolvane");
    desktop.Prompter->OnShowModal = [&](QDialog &dialog) {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("About"));
        // Compared before SmokeForm shows the dialog, so this is the size the form was created
        // with.
        EXPECT_EQ(dialog.size(), QSize(324, 213));
        // Naming the link again at the end proves that Tab wraps round after two stops.
        test::SmokeForm(dialog, {"HyperLink1", "OKButton", "HyperLink1"}, QStringLiteral("AboutBox"));
        // Comes last because accepting the dialog closes it, and SmokeForm needs it visible.
        QTest::keyClick(dialog.findChild<QWidget *>(QStringLiteral("OKButton")), Qt::Key_Space);
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        return mrOk;
    };
    about.Execute();
}
