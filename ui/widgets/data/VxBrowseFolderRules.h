#pragma once
// The rules of the folder browser without a window: its options and how they keep each other
// consistent, the options a browser of a given version can use, its title and status line, where
// its window goes, the classes of objects it lists, and the special folders it can start at.
#include <QPoint>
#include <QRect>
#include <QSize>
#include <QString>

#include <cstdint>
#include <optional>

class QFontMetrics;

namespace tolvane {

enum TOptionsDirectory {
    odBrowseForComputer,
    odOnlyDirectory,
    odOnlyPrinters,
    odNoBelowDomain,
    odSystemAncestorsOnly,
    odFileSystemDirectoryOnly,
    odStatusAvailable,
    odIncludeFiles,
    odIncludeUrls,
    odEditBox,
    odNewDialogStyle,
    odShareable,
    odUsageHint,
    odNoNewButtonFolder,
    odValidate
};
// A set of options: bit n for the option of ordinal n.
using TOptionsDir = uint16_t;
constexpr TOptionsDir OptionBit(TOptionsDirectory option)
{
    return static_cast<TOptionsDir>(1u << option);
}
constexpr bool HasOption(TOptionsDir options, TOptionsDirectory option)
{
    return (options & OptionBit(option)) != 0;
}
constexpr TOptionsDir DefaultBrowseOptions = 1088; // odStatusAvailable, odNewDialogStyle

enum TVxBrowsableObjectClass {
    ocFolders,
    ocNonFolders,
    ocIncludeHidden,
    ocInitOnFirstNext,
    ocNetPrinterSrch,
    ocSharable,
    ocStorage
};
using TVxBrowsableObjectClasses = uint8_t;
constexpr TVxBrowsableObjectClasses ObjectClassBit(TVxBrowsableObjectClass objectClass)
{
    return static_cast<TVxBrowsableObjectClasses>(1u << objectClass);
}

enum TVxFolderPos {
    fpDefault,
    fpScreenCenter,
    fpFormCenter,
    fpTopLeft,
    fpTopRight,
    fpBottomLeft,
    fpBottomRight
};

enum TFromDirectory {
    fdNoSpecialFolder,
    fdRootFolder,
    fdRecycleBin,
    fdControlPanel,
    fdDesktop,
    fdDesktopDirectory,
    fdMyComputer,
    fdFonts,
    fdNetHood,
    fdNetwork,
    fdPrinters,
    fdPrograms,
    fdRecent,
    fdSendTo,
    fdStartMenu,
    fdStartup,
    fdTemplates,
    fdStartUpNonLocalized,
    fdFavorites,
    fdInternet,
    fdMyMusic,
    fdPrinthood,
    fdConnections,
    fdPersonal,
    fdCommonDocuments,
    fdCookies,
    fdHistory,
    fdCommonStartUpNonLocalized,
    fdCommonFavorites,
    fdCommonPrograms,
    fdCommonStartUp,
    fdCommonTemplates,
    fdAppData,
    fdInternetCache,
    fdAdminTools,
    fdCommonAdminTools,
    fdCommonAppData,
    fdLocalAppData,
    fdProgramFiles,
    fdSystem,
    fdWindows,
    fdMyPictures,
    fdProfile,
    fdProgramFilesCommon,
    fdCDBurnArea,
    fdProfiles,
    fdResources,
    fdResourcesLocalized,
    fdCommonOEMLinks,
    fdComputersNearMe,
    fdCommonMusic,
    fdCommonPictures,
    fdCommonVideo,
    fdMyDocuments,
    fdMyVideo
};
constexpr int FromDirectoryCount = fdMyVideo + 1;

// Shell versions as major * 65536 + minor.
constexpr uint32_t ShellVersion4 = 0x00040000;
constexpr uint32_t ShellVersion471 = 0x00040047;
constexpr uint32_t ShellVersion5 = 0x00050000;
constexpr uint32_t ShellVersion6 = 0x00060000;
// The browser here is our own window, which has every feature of the newest shell browser; it
// answers this version wherever the rules ask for one.
constexpr uint32_t FolderBrowserVersion = ShellVersion6;

// The set after Options := wanted, starting from current: what an added option needs is added,
// what contradicts it removed.
TOptionsDir ConsistentOptions(TOptionsDir current, TOptionsDir wanted);
// The options a browser of the version can use; raises EVxLibException "Shell not compatible
// with BrowseForFolder" below 4.0.
TOptionsDir UsedBrowseOptions(TOptionsDir options, uint32_t shellVersion);
// The browser flags of the options (the sum of each option's flag).
uint32_t BrowseFlags(TOptionsDir options);
// The title the browser shows above its tree: the status text joins it (after a carriage return)
// only in the new dialog style, which has no status line of its own.
QString BrowseTitle(const QString &title, const QString &statusText, TOptionsDir usedOptions);
// The text put on the status line for the selected path, or nothing when the browser gets no
// status-line update (no status line asked for, or the new dialog style). A status text wins
// over the path; the path is shortened with an ellipsis to the width.
std::optional<QString> StatusLineText(TOptionsDir usedOptions, const QString &statusText,
                                      const QString &path, const QFontMetrics &metrics,
                                      int width);
// The width a status line of a window has: the window's width less twice the control's offset
// from the window's left and 8.
int StatusLineWidth(int windowLeft, int windowRight, int controlLeft);

// The window frame measures positioning subtracts at the screen's right and bottom.
struct TDialogFrameMetrics
{
    int FrameWidth = 0;    // across a dialog frame
    int FrameHeight = 0;   // down a dialog frame
    int CaptionHeight = 0; // of a window caption
};
// Where the browser window's top-left goes; nothing for fpDefault.
std::optional<QPoint> FolderWindowPosition(TVxFolderPos position, QSize client,
                                           const QRect &workArea, const QRect &owner,
                                           const TDialogFrameMetrics &frame);

// Enumeration flags and object classes: a class is included when all of its bits are set.
TVxBrowsableObjectClasses ObjectClassesFromFlags(uint32_t flags);
uint32_t FlagsFromObjectClasses(TVxBrowsableObjectClasses classes);

struct TSpecialFolderEntry
{
    int Identifier;     // the shell's folder identifier
    uint32_t MinVersion; // shell version from which the shell knows the folder
    bool NtOnly;
    bool ViaFolderPath;  // obtainable through the folder-path library on older shells
    TFromDirectory Fallback;
};
const TSpecialFolderEntry &SpecialFolderEntry(TFromDirectory folder);
// The entry a shell of the version on the platform resolves the folder to: fallbacks are
// followed while the folder is neither known to the shell nor obtainable by path.
TFromDirectory ResolveSpecialFolder(TFromDirectory folder, uint32_t shellVersion, bool nt);
// The folder's path here: the freedesktop folder that stands in for it, empty when nothing
// does (the browser then starts at the top, "/").
QString SpecialFolderPath(TFromDirectory folder);

// The browser's root: the path as a clean absolute folder, "/" when empty or not a folder.
QString BrowseRootPath(const QString &rootPath);
// The path the browser can select below the root: clean and absolute, a folder (or a file when
// files are listed) at or below the root; empty when it cannot be selected.
QString SelectablePath(const QString &root, const QString &path, bool includeFiles);

// The name the browser shows for a path: its last component; "/" for the top.
QString BrowseDisplayName(const QString &path);

} // namespace tolvane
