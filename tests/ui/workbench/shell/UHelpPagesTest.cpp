// The help pages: found beside an installed program's bin folder, where `cmake --install` puts
// them, else in the sources for a program run from the build tree; a page that cannot be shown
// says so.
#include "ui/workbench/shell/UHelpPages.h"

#include "UiTestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

const QString SourceHelp = QStringLiteral(TOLVANE_SOURCE_DIR "/docs/help");

// The build tree's data installed into the prefix, as `cmake --install` does.
void InstallData(const QString &prefix)
{
    const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
    ASSERT_FALSE(cmake.isEmpty());
    QProcess install;
    install.start(cmake, {QStringLiteral("--install"), QStringLiteral(TOLVANE_ARTIFACT_DIR "/.."),
                          QStringLiteral("--prefix"), prefix, QStringLiteral("--component"),
                          QStringLiteral("data")});
    ASSERT_TRUE(install.waitForFinished(60000));
    ASSERT_EQ(install.exitCode(), 0) << install.readAllStandardError().toStdString();
}

TEST(HelpPages, AnInstalledProgramFindsItsHelpBesideItsBinFolder)
{
    QTemporaryDir prefix;
    InstallData(prefix.path());
    const QString bin = prefix.filePath(QStringLiteral("bin"));
    const QString help = prefix.filePath(QStringLiteral("share/tolvane2/help"));
    EXPECT_EQ(HelpFolder(bin), help);
    for (const char *page : {"index.html", "logon/db2_logon.html"})
        EXPECT_TRUE(QFileInfo(help + u'/' + QLatin1String(page)).isFile()) << page;
    // The desktop's entry starts the program by its name and shows the installed icon.
    for (const char *file : {"share/applications/tolvane2.desktop",
                             "share/icons/hicolor/scalable/apps/tolvane2.svg"})
        EXPECT_TRUE(QFileInfo(prefix.filePath(QLatin1String(file))).isFile()) << file;
}

TEST(HelpPages, AProgramOfTheBuildTreeFindsTheSourcesHelp)
{
    QTemporaryDir elsewhere;
    QDir(elsewhere.path()).mkpath(QStringLiteral("bin"));
    EXPECT_EQ(HelpFolder(elsewhere.filePath(QStringLiteral("bin"))), SourceHelp);
    // The test binary lies in the build tree, as the program does.
    EXPECT_EQ(HelpPageFile(QStringLiteral("index.html")), SourceHelp + QStringLiteral("/index.html"));
}

TEST(HelpPages, APageThatCannotBeShownSaysSo)
{
    const struct
    {
        const char *topic;
        bool opens;
        QStringList opened;
    } cases[] = {
        {"index.html", true, {SourceHelp + QStringLiteral("/index.html")}},
        {"index.html", false, {SourceHelp + QStringLiteral("/index.html")}},
        {"logon/missing.html", true, {}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.topic) + (c.opens ? " opens" : " does not open"));
        TOpenerFixture opener;
        opener.Recorder->Opens = c.opens;
        TScriptedPrompterScope prompter;
        OpenHelpPage(QLatin1String(c.topic));
        EXPECT_EQ(opener.Recorder->Opened, c.opened);
        const QStringList said = c.opens && !c.opened.isEmpty()
            ? QStringList()
            : QStringList{QStringLiteral("Cannot open the help page \"%1/%2\".")
                              .arg(SourceHelp, QLatin1String(c.topic))};
        EXPECT_EQ(prompter->Messages, said);
    }
}

} // namespace
