/*
 * Checks the rules behind a folder-browsing dialog as plain functions, with no dialog opened:
 * which options may stand together, which of them a shell version supports, the flags and texts
 * they give, where the window goes, and which paths may be root or result. Most tests run a table
 * of inputs and expected results through one function, with a trace that names the failing row.
 * The tests share no state beyond two constants and a helper that builds option sets. The path
 * test works on real folders in a temporary directory.
 */
#include "ui/widgets/data/VxBrowseFolderRules.h"

#include "ui/widgets/data/UVxLibException.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// Ors the bit of each option into one set, so order and repeats do not matter and an empty list
// gives 0.
TOptionsDir Set(std::initializer_list<TOptionsDirectory> options)
{
    TOptionsDir set = 0;
    for (TOptionsDirectory option : options)
        set |= OptionBit(option);
    return set;
}

// The fifteen low bits, used as the full set from which the version test takes options away.
constexpr TOptionsDir AllOptions = 0x7FFF;

} // namespace

// ConsistentOptions gets the old set as well as the wanted one because the difference decides the
// outcome: the same wanted set can end differently depending on what was just added or removed.
TEST(VxBrowseFolderRules, OptionsStayConsistent)
{
    // Traced for the row with urls added to the defaults: the added urls first bring in files,
    // edit box and new style; then the new style, which the caller dropped, counts as removed and
    // takes the urls out again. Files, edit box and the restored new style remain. The last row
    // holds a pair that would lose its edit box if the usage hint were newly added, but with no
    // change no rule runs.
    const struct { const char *name; TOptionsDir current, wanted, expected; } cases[] = {
        {"urls need files, edit box, new style", Set({odNewDialogStyle}),
         Set({odIncludeUrls, odNewDialogStyle}),
         Set({odIncludeFiles, odIncludeUrls, odEditBox, odNewDialogStyle})},
        {"usage hint needs new style", DefaultBrowseOptions,
         Set({odUsageHint, odNewDialogStyle}), Set({odNewDialogStyle, odUsageHint})},
        // Added and removed are what the caller changed: a new style the caller took away
        // takes the urls and the usage hint with it, though an earlier step put it back.
        {"new style taken away with urls added", DefaultBrowseOptions, Set({odIncludeUrls}),
         Set({odIncludeFiles, odEditBox, odNewDialogStyle})},
        {"new style taken away with usage hint added", DefaultBrowseOptions, Set({odUsageHint}),
         Set({odNewDialogStyle})},
        {"validate needs edit box", 0, Set({odValidate}), Set({odValidate, odEditBox})},
        {"shareable needs new style", 0, Set({odShareable}),
         Set({odShareable, odNewDialogStyle})},
        {"edit box removed takes validate", Set({odEditBox, odValidate, odNewDialogStyle}),
         Set({odValidate, odNewDialogStyle}), Set({odNewDialogStyle})},
        {"new style removed takes urls",
         Set({odIncludeFiles, odIncludeUrls, odEditBox, odNewDialogStyle}),
         Set({odIncludeFiles, odIncludeUrls, odEditBox}), Set({odIncludeFiles, odEditBox})},
        {"files removed takes urls",
         Set({odIncludeFiles, odIncludeUrls, odEditBox, odNewDialogStyle}),
         Set({odIncludeUrls, odEditBox, odNewDialogStyle}), Set({odEditBox, odNewDialogStyle})},
        {"usage hint added drops the edit box", Set({odEditBox, odNewDialogStyle}),
         Set({odEditBox, odNewDialogStyle, odUsageHint}), Set({odNewDialogStyle, odUsageHint})},
        {"an unchanged set is left alone", Set({odUsageHint, odEditBox}),
         Set({odUsageHint, odEditBox}), Set({odUsageHint, odEditBox})},
    };
    // EXPECT_EQ does not stop the loop, so one run reports every row that fails.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ConsistentOptions(c.current, c.wanted), c.expected);
    }
}

TEST(VxBrowseFolderRules, UsedOptionsFollowTheBrowserVersion)
{
    // The sets are nested: each is cut from the one before, so an option lost at one step stays
    // lost for the older versions below it.
    const TOptionsDir below6 = AllOptions & ~Set({odUsageHint, odNoNewButtonFolder});
    const TOptionsDir below5 = below6 & ~Set({odIncludeUrls, odNewDialogStyle, odShareable});
    const TOptionsDir below471 = below5 & ~Set({odIncludeFiles, odEditBox, odValidate});
    // Versions between the named constants show where the steps fall: 0x00050001 is treated like
    // ShellVersion5, 0x00040071 still keeps files, edit box and validate, and 0x00040048 gets the
    // smallest set.
    const struct { uint32_t version; TOptionsDir expected; } cases[] = {
        {ShellVersion6, AllOptions}, {0x00050001, below6}, {ShellVersion5, below6},
        {0x00040071, below5}, {0x00040048, below471}, {ShellVersion471, below471},
        {ShellVersion4, below471}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.version);
        EXPECT_EQ(UsedBrowseOptions(AllOptions, c.version), c.expected);
    }
    // 0x0003FFFF is one less than 0x00040000, the nearest value that must be refused. FAIL is
    // reached only when nothing was thrown; an exception of another type passes this handler and
    // fails the test as well.
    try {
        UsedBrowseOptions(DefaultBrowseOptions, 0x0003FFFF);
        FAIL() << "no error below 4.0";
    } catch (const EVxLibException &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Shell not compatible with BrowseForFolder"));
    }
}

// An option may add nothing to the flags: odOnlyDirectory alone gives 0. That is why the full set
// of fifteen bits gives a value with only fourteen bits set.
TEST(VxBrowseFolderRules, FlagsAreTheSumOfTheOptions)
{
    EXPECT_EQ(BrowseFlags(DefaultBrowseOptions), 0x44u);
    EXPECT_EQ(BrowseFlags(Set({odOnlyDirectory})), 0u);
    EXPECT_EQ(BrowseFlags(Set({odBrowseForComputer, odOnlyPrinters, odValidate, odShareable})),
              0x1000u + 0x2000u + 0x20u + 0x8000u);
    EXPECT_EQ(BrowseFlags(AllOptions), 0xF3FFu); // no option has 0x400
}

TEST(VxBrowseFolderRules, TitleAndStatusLineByDialogStyle)
{
    // The font differs between machines, so the table passes a width of 1000, ample for its short
    // texts, and the shortening is checked separately below by measured width instead of by exact
    // text.
    const QFontMetrics metrics(QApplication::font());
    const TOptionsDir oldStyle = Set({odStatusAvailable});
    const struct {
        const char *name;
        TOptionsDir options;
        const char *title, *status, *expectedTitle;
        // An empty optional means there is no status line at all, which is different from a line
        // with empty text.
        std::optional<QString> expectedLine;
    } cases[] = {
        {"new style: status joins the title, no status line", DefaultBrowseOptions, "Pick",
         "Data folder", "Pick\rData folder", std::nullopt},
        {"new style without title", DefaultBrowseOptions, "", "Data folder", "Data folder",
         std::nullopt},
        {"new style without status text", DefaultBrowseOptions, "Pick", "", "Pick",
         std::nullopt},
        {"old style: status text on the status line", oldStyle, "Pick", "Data folder", "Pick",
         QStringLiteral("Data folder")},
        {"old style: the path on the status line", oldStyle, "Pick", "", "Pick",
         QStringLiteral("/srv/in")},
        {"no status line asked for", Set({odEditBox}), "Pick", "Data folder", "Pick",
         std::nullopt},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BrowseTitle(QString::fromUtf8(c.title), QString::fromUtf8(c.status), c.options),
                  QString::fromUtf8(c.expectedTitle));
        EXPECT_EQ(StatusLineText(c.options, QString::fromUtf8(c.status), QStringLiteral("/srv/in"),
                                 metrics, 1000),
                  c.expectedLine);
    }
    // With no status text the old style shows the path, here too long for 120 pixels. The cut must
    // leave the last folder readable, and it is marked with three full stops, not the single
    // ellipsis character.
    const QString longPath = QStringLiteral("/srv/import/incoming/2024/orders/daily");
    const QString shortened = *StatusLineText(oldStyle, {}, longPath, metrics, 120);
    EXPECT_TRUE(shortened.contains(QStringLiteral("..."))) << shortened.toStdString();
    EXPECT_TRUE(shortened.endsWith(QStringLiteral("/daily")));
    EXPECT_LE(metrics.horizontalAdvance(shortened), 120);
    // Comes to 372; the 220 is twice the third argument.
    EXPECT_EQ(StatusLineWidth(100, 500, 110), 500 + 100 - 220 - 8);
}

// Positions are worked out from the client size, the work area, the owner and the frame sizes. The
// default position gives no point at all, so the caller can tell it from a real position such as
// 0, 0.
TEST(VxBrowseFolderRules, WindowPositions)
{
    // Starting at y 30 shows whether the work area's offset is added: the screen centre is (1000 -
    // 200) / 2 = 400 across and 30 + (700 - 100) / 2 = 330 down. The 730 in the rows is 30 + 700,
    // the first y below the area, whereas QRect::bottom() would give 729.
    const QRect work(0, 30, 1000, 700); // a panel of 30 pixels at the top
    const QRect owner(100, 100, 400, 300);
    const QSize client(200, 100);
    const TDialogFrameMetrics frame{3, 4, 20};
    // An empty owner rectangle makes the form centre fall back to the screen centre.
    const struct { TVxFolderPos position; QRect owner; std::optional<QPoint> expected; } cases[] = {
        {fpDefault, owner, std::nullopt},
        {fpScreenCenter, owner, QPoint(400, 330)},
        {fpFormCenter, owner, QPoint(200, 200)},
        {fpFormCenter, QRect(), QPoint(400, 330)},
        {fpTopLeft, owner, QPoint(0, 30)},
        {fpTopRight, owner, QPoint(1000 - 200 - 3, 30)},
        {fpBottomLeft, owner, QPoint(0, 730 - 100 - 20 + 4)},
        {fpBottomRight, owner, QPoint(1000 - 200 - 3, 730 - 100 - 20 - 4)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.position);
        EXPECT_EQ(FolderWindowPosition(c.position, client, work, c.owner, frame), c.expected);
    }
}

// Conversion is checked both ways. Flags outside 0xFE0 have no class and are lost on the way back:
// 0x10 gives no classes, and those give 0, which equals 0x10 & 0xFE0.
TEST(VxBrowseFolderRules, ObjectClassesNeedAllTheirBits)
{
    const struct { uint32_t flags; TVxBrowsableObjectClasses classes; } cases[] = {
        {0x20, ObjectClassBit(ocFolders)},
        {0x60, TVxBrowsableObjectClasses(ObjectClassBit(ocFolders) | ObjectClassBit(ocNonFolders))},
        {0x80 | 0x800, TVxBrowsableObjectClasses(ObjectClassBit(ocIncludeHidden) | ObjectClassBit(ocStorage))},
        {0x10, 0},
        {0xFE0, 0x7F},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.flags);
        EXPECT_EQ(ObjectClassesFromFlags(c.flags), c.classes);
        EXPECT_EQ(FlagsFromObjectClasses(c.classes), c.flags & 0xFE0u);
    }
}

// A folder the shell does not know is replaced by its fallback, or by fdNoSpecialFolder when
// nothing can stand in. The version and the nt flag both count: the two fdCommonStartUp rows for
// ShellVersion5 differ in that flag alone.
TEST(VxBrowseFolderRules, SpecialFoldersFallBackOnOlderShells)
{
    const struct { TFromDirectory folder; uint32_t version; bool nt; TFromDirectory expected; } cases[] = {
        {fdMyDocuments, ShellVersion6, true, fdMyDocuments},
        {fdMyDocuments, ShellVersion5, true, fdPersonal},
        {fdCommonMusic, ShellVersion5, true, fdCommonDocuments},
        {fdCommonStartUp, ShellVersion5, false, fdNoSpecialFolder},
        {fdCommonStartUp, ShellVersion5, true, fdCommonStartUp},
        {fdAppData, ShellVersion4, false, fdAppData}, // obtainable by path
        {fdProgramFilesCommon, ShellVersion4, false, fdProgramFilesCommon},
        {fdProfile, ShellVersion471, true, fdNoSpecialFolder},
        {fdCDBurnArea, ShellVersion5, true, fdNoSpecialFolder},
        {fdNoSpecialFolder, ShellVersion4, false, fdNoSpecialFolder},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.folder);
        EXPECT_EQ(ResolveSpecialFolder(c.folder, c.version, c.nt), c.expected);
    }
    EXPECT_EQ(SpecialFolderEntry(fdInternetCache).Identifier, 0x20);
    EXPECT_EQ(SpecialFolderEntry(fdInternetCache).MinVersion, 0x00040072u);
    EXPECT_EQ(SpecialFolderEntry(fdMyVideo).Identifier, 0x0E);
    EXPECT_EQ(SpecialFolderEntry(fdMyVideo).Fallback, fdPersonal);
}

// Expected paths come from QDir or from a second call where they depend on the user's account, so
// the test holds on any machine. Folders without a directory behind them give an empty path.
TEST(VxBrowseFolderRules, SpecialFolderStandIns)
{
    EXPECT_EQ(SpecialFolderPath(fdProfile), QDir::cleanPath(QDir::homePath()));
    EXPECT_EQ(SpecialFolderPath(fdRootFolder), QStringLiteral("/"));
    EXPECT_EQ(SpecialFolderPath(fdMyDocuments), SpecialFolderPath(fdPersonal));
    EXPECT_FALSE(SpecialFolderPath(fdPersonal).isEmpty());
    for (TFromDirectory virtualFolder : {fdNoSpecialFolder, fdNetwork, fdNetHood, fdControlPanel,
                                         fdPrinters, fdInternet})
        EXPECT_TRUE(SpecialFolderPath(virtualFolder).isEmpty()) << virtualFolder;
}

TEST(VxBrowseFolderRules, RootAndSelectablePaths)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Expected paths are built by appending to this string and compared exactly, so it must
    // already be in clean form.
    const QString tmp = QDir::cleanPath(dir.path());
    // The folder ab exists on purpose: under the root a it has to be refused for lying outside,
    // not for being missing.
    for (const char *folder : {"a/b", "ab", "c"})
        ASSERT_TRUE(QDir().mkpath(tmp + u'/' + QLatin1String(folder)));
    QFile file(tmp + QStringLiteral("/f.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();

    // A null expected path means the path is refused. QString treats null and empty as equal, so
    // either result passes. Accepted paths come back cleaned: /c/../a becomes /a, and a trailing
    // slash is dropped.
    const struct { const char *root, *path; bool files; const char *expected; } cases[] = {
        {"", "/a/b", false, "/a/b"},
        {"", "/a/b/", false, "/a/b"},
        {"", "/c/../a", false, "/a"},
        {"", "", false, nullptr},
        {"", "/f.txt", false, nullptr},
        {"", "/f.txt", true, "/f.txt"},
        {"", "/missing", false, nullptr},
        {"/a", "/a", false, "/a"},
        {"/a", "/a/b", false, "/a/b"},
        {"/a", "/ab", false, nullptr}, // shares the root's name as a prefix only
        {"/a", "", false, nullptr},
        {"/a", "/c", false, nullptr},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.root) + " " + c.path);
        const QString root = tmp + QLatin1String(c.root);
        // An empty path stays a null string; with the prefix added it would name the temporary
        // folder itself, which exists, and the row would test something else.
        const QString path = *c.path ? tmp + QLatin1String(c.path) : QString();
        const QString expected = c.expected ? tmp + QLatin1String(c.expected) : QString();
        EXPECT_EQ(SelectablePath(root, path, c.files), expected);
    }
    // The root "/" already ends in a slash, so a containment check that simply appends one would
    // look for "//" and refuse everything.
    EXPECT_EQ(SelectablePath(QStringLiteral("/"), tmp + QStringLiteral("/a"), false),
              tmp + QStringLiteral("/a"));
    EXPECT_TRUE(SelectablePath(tmp, QStringLiteral("a"), false).isEmpty()); // relative

    // A root has to be absolute and an existing folder; an empty, relative, missing or plain file
    // path gives "/" instead. A usable one is kept, without its trailing slash.
    const struct { QString path, expected; } roots[] = {
        {QString(), QStringLiteral("/")},
        {QStringLiteral("relative/a"), QStringLiteral("/")},
        {tmp + QStringLiteral("/f.txt"), QStringLiteral("/")},
        {tmp + QStringLiteral("/missing"), QStringLiteral("/")},
        {tmp + QStringLiteral("/a/"), tmp + QStringLiteral("/a")},
    };
    for (const auto &r : roots) {
        SCOPED_TRACE(r.path.toStdString());
        EXPECT_EQ(BrowseRootPath(r.path), r.expected);
    }
}
