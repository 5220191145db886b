/*
 * Works out the rules of a folder-browse dialog: which options go together, which flags, title,
 * status text and position result, and which paths may be chosen. ConsistentOptions settles a
 * changed option set, UsedBrowseOptions drops what the shell version lacks, and BrowseTitle and
 * StatusLineText take the set so reduced. Special folders are looked up in a constant table,
 * exchanged for their fallbacks where needed and mapped to a path. BrowseRootPath yields a cleaned
 * root, the form SelectablePath needs for its comparison.
 */
#include "ui/widgets/data/VxBrowseFolderRules.h"

#include "platform/UFolders.h"
#include "ui/widgets/data/UVxLibException.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tolvane {

namespace {

// Indexed by the value of TOptionsDirectory, so the order must follow that enum. Entry 1 is zero:
// that option adds nothing to the flag word.
constexpr uint32_t OptionFlags[] = {0x1000, 0,    0x2000, 0x2,    0x8,    0x1,   0x4,  0x4000,
                                    0x80,   0x10, 0x40,   0x8000, 0x100, 0x200, 0x20};
// Indexed by object class from ocFolders to ocStorage; both conversion functions read this one
// table, which keeps them in step.
constexpr uint32_t ObjectClassFlags[] = {0x20, 0x40, 0x80, 0x100, 0x200, 0x400, 0x800};

constexpr TOptionsDir Bits(std::initializer_list<TOptionsDirectory> options)
{
    TOptionsDir bits = 0;
    for (TOptionsDirectory option : options)
        bits |= OptionBit(option);
    return bits;
}

constexpr uint32_t Any = 0;
constexpr TSpecialFolderEntry Plain(int identifier, uint32_t minVersion = Any,
                                    bool viaFolderPath = false,
                                    TFromDirectory fallback = fdNoSpecialFolder)
{
    return {identifier, minVersion, false, viaFolderPath, fallback};
}
constexpr TSpecialFolderEntry NtOnly(int identifier, uint32_t minVersion = Any,
                                     bool viaFolderPath = false)
{
    return {identifier, minVersion, true, viaFolderPath, fdNoSpecialFolder};
}

// In the order of TFromDirectory.
constexpr TSpecialFolderEntry SpecialFolders[FromDirectoryCount] = {
    Plain(0x00), Plain(0x00), Plain(0x0A), Plain(0x03), Plain(0x00), Plain(0x10), Plain(0x11),
    Plain(0x14), Plain(0x13), Plain(0x12), Plain(0x04), Plain(0x02), Plain(0x08), Plain(0x09),
    Plain(0x0B), Plain(0x07), Plain(0x15), Plain(0x1D), Plain(0x06), Plain(0x01), Plain(0x0D),
    Plain(0x1B), Plain(0x31),
    // fdPersonal .. fdHistory
    Plain(0x05, Any, true), Plain(0x2E, Any, true), Plain(0x21, Any, true),
    Plain(0x22, Any, true),
    // fdCommonStartUpNonLocalized .. fdCommonTemplates
    NtOnly(0x1E), NtOnly(0x1F), NtOnly(0x17), NtOnly(0x18), NtOnly(0x2D),
    // fdAppData, fdInternetCache
    Plain(0x1A, 0x00040071, true), Plain(0x20, 0x00040072, true),
    // fdAdminTools .. fdWindows
    Plain(0x30, ShellVersion5, true), Plain(0x2F, ShellVersion5, true),
    Plain(0x23, ShellVersion5, true), Plain(0x1C, ShellVersion5, true),
    Plain(0x26, ShellVersion5, true), Plain(0x25, ShellVersion5, true),
    Plain(0x24, ShellVersion5, true),
    // fdMyPictures, fdProfile, fdProgramFilesCommon
    Plain(0x27, ShellVersion5, true, fdPersonal), Plain(0x28, ShellVersion5),
    NtOnly(0x2B, ShellVersion5, true),
    // fdCDBurnArea .. fdComputersNearMe
    Plain(0x3B, ShellVersion6), Plain(0x3E, ShellVersion6), Plain(0x38, ShellVersion6),
    Plain(0x39, ShellVersion6), Plain(0x3A, ShellVersion6), Plain(0x3D, ShellVersion6),
    // fdCommonMusic .. fdCommonVideo
    Plain(0x35, ShellVersion6, false, fdCommonDocuments),
    Plain(0x36, ShellVersion6, false, fdCommonDocuments),
    Plain(0x37, ShellVersion6, false, fdCommonDocuments),
    // fdMyDocuments, fdMyVideo
    Plain(0x0C, ShellVersion6, false, fdPersonal), Plain(0x0E, ShellVersion6, false, fdPersonal)};

bool Supported(const TSpecialFolderEntry &entry, uint32_t shellVersion, bool nt)
{
    // Versions hold the major number in the high word, so comparing them as plain numbers puts the
    // major number first.
    return shellVersion >= entry.MinVersion && (nt || !entry.NtOnly);
}

QString Location(QStandardPaths::StandardLocation location)
{
    return QStandardPaths::writableLocation(location);
}

// The freedesktop folder standing in for a special folder. The shell's virtual folders (control
// panel, network neighbourhood, printers, connections, the internet, recent items, favourites,
// cookies, history, send-to, templates, administrative tools, the CD burning area, resources,
// OEM links, shared documents and media) have no counterpart: empty.
QString StandInPath(TFromDirectory folder)
{
    switch (folder) {
    case fdRootFolder:
    case fdDesktop:    // the top of the shell's namespace
    case fdMyComputer: // its drives: one file-system tree here
    case fdWindows:
        return QStringLiteral("/");
    case fdDesktopDirectory:
        return Location(QStandardPaths::DesktopLocation);
    case fdRecycleBin:
        return UserDataHome() + QStringLiteral("/Trash/files");
    case fdFonts:
        return Location(QStandardPaths::FontsLocation);
    case fdPrograms:
    case fdStartMenu:
        return Location(QStandardPaths::ApplicationsLocation);
    case fdCommonPrograms:
        return QStringLiteral("/usr/share/applications");
    case fdStartup:
    case fdStartUpNonLocalized:
        return UserConfigHome() + QStringLiteral("/autostart");
    case fdCommonStartUp:
    case fdCommonStartUpNonLocalized:
        return QStringLiteral("/etc/xdg/autostart");
    case fdPersonal:
    case fdMyDocuments:
        return Location(QStandardPaths::DocumentsLocation);
    case fdMyMusic:
        return Location(QStandardPaths::MusicLocation);
    case fdMyPictures:
        return Location(QStandardPaths::PicturesLocation);
    case fdMyVideo:
        return Location(QStandardPaths::MoviesLocation);
    case fdAppData:
    case fdLocalAppData:
        return UserDataHome();
    case fdInternetCache:
        return Location(QStandardPaths::GenericCacheLocation);
    case fdCommonAppData:
        return QStringLiteral("/usr/share");
    case fdProfile:
        return QDir::homePath();
    case fdProfiles:
        return QStringLiteral("/home");
    case fdProgramFiles:
        return QStringLiteral("/usr");
    case fdProgramFilesCommon:
        return QStringLiteral("/usr/share");
    case fdSystem:
        return QStringLiteral("/usr/lib");
    // fdNoSpecialFolder lands here too, so a folder that resolved to nothing has an empty path.
    default:
        return {};
    }
}

} // namespace

// Options depend on each other, so changing one pulls others along. Adding odIncludeUrls to an
// empty set also sets odIncludeFiles, odEditBox and odNewDialogStyle; taking odEditBox out again
// then clears odIncludeUrls and leaves odIncludeFiles and odNewDialogStyle. An unchanged set is
// returned as it stands.
TOptionsDir ConsistentOptions(TOptionsDir current, TOptionsDir wanted)
{
    if (wanted == current)
        return current;
    TOptionsDir set = wanted;
    // What the caller added and removed, taken once from the two sets.
    const TOptionsDir addedSet = wanted & ~current;
    const TOptionsDir removedSet = current & ~wanted;
    const auto added = [&](TOptionsDirectory option) { return HasOption(addedSet, option); };
    const auto removed = [&](TOptionsDirectory option) { return HasOption(removedSet, option); };
    if (added(odIncludeUrls))
        set |= Bits({odIncludeFiles, odEditBox, odNewDialogStyle});
    if (added(odShareable))
        set |= OptionBit(odNewDialogStyle);
    if (added(odUsageHint))
        set = (set | OptionBit(odNewDialogStyle)) & ~OptionBit(odEditBox);
    if (added(odValidate))
        set |= OptionBit(odEditBox);
    if (added(odEditBox))
        set &= ~OptionBit(odUsageHint);
    if (removed(odEditBox))
        set &= ~Bits({odIncludeUrls, odValidate});
    if (removed(odNewDialogStyle))
        set &= ~Bits({odIncludeUrls, odShareable, odUsageHint});
    if (removed(odIncludeFiles))
        set &= ~OptionBit(odIncludeUrls);
    // Looks at the resulting set, not at the changes, so it also settles conflicts that were there
    // before. Afterwards odEditBox and odUsageHint are not set together, and odIncludeUrls and
    // odValidate occur only with odEditBox.
    if (HasOption(set, odEditBox))
        set &= ~OptionBit(odUsageHint);
    else
        set &= ~Bits({odIncludeUrls, odValidate});
    if (HasOption(set, odUsageHint))
        set &= ~Bits({odValidate, odEditBox});
    return set;
}

TOptionsDir UsedBrowseOptions(TOptionsDir options, uint32_t shellVersion)
{
    if (shellVersion < ShellVersion4)
        throw EVxLibException(QStringLiteral("Shell not compatible with BrowseForFolder"));
    TOptionsDir used = options;
    // Separate tests, not an else chain: an older shell loses the options of each limit it falls
    // below. At exactly 0x00040071 the last test is false and odEditBox stays.
    if (shellVersion < ShellVersion6)
        used &= ~Bits({odUsageHint, odNoNewButtonFolder});
    if (shellVersion < ShellVersion5)
        used &= ~Bits({odIncludeUrls, odNewDialogStyle, odShareable});
    if (shellVersion < 0x00040071)
        used &= ~Bits({odIncludeFiles, odEditBox, odValidate});
    return used;
}

uint32_t BrowseFlags(TOptionsDir options)
{
    uint32_t flags = 0;
    for (int option = odBrowseForComputer; option <= odValidate; ++option) {
        if (HasOption(options, TOptionsDirectory(option)))
            flags += OptionFlags[option];
    }
    return flags;
}

QString BrowseTitle(const QString &title, const QString &statusText, TOptionsDir usedOptions)
{
    // StatusLineText gives no value for the new dialog style, so the status text joins the title
    // here: "Pick" and "Ready" are parted by a carriage return.
    if (statusText.isEmpty() || !HasOption(usedOptions, odNewDialogStyle))
        return title;
    return title.isEmpty() ? statusText : title + u'\r' + statusText;
}

std::optional<QString> StatusLineText(TOptionsDir usedOptions, const QString &statusText,
                                      const QString &path, const QFontMetrics &metrics,
                                      int width)
{
    if (!HasOption(usedOptions, odStatusAvailable) || HasOption(usedOptions, odNewDialogStyle))
        return std::nullopt;
    // A given text is passed on uncut; only the path is fitted to the width. An empty string from
    // that still counts as a status text, unlike no value.
    if (!statusText.isEmpty())
        return statusText;
    return ShortenPathToWidth(path, metrics, width);
}

int StatusLineWidth(int windowLeft, int windowRight, int controlLeft)
{
    // The window's width less the control's left margin on both sides and 8 more. A window from
    // 100 to 500 with the control at 112 gives 400 - 2 * 12 - 8 = 368, the same as 500 + 100 - 224
    // - 8.
    return windowRight + windowLeft - 2 * controlLeft - 8;
}

std::optional<QPoint> FolderWindowPosition(TVxFolderPos position, QSize client,
                                           const QRect &workArea, const QRect &owner,
                                           const TDialogFrameMetrics &frame)
{
    // Added up from x and width, because QRect's right() and bottom() are one less than these
    // edges.
    const int workRight = workArea.x() + workArea.width();
    const int workBottom = workArea.y() + workArea.height();
    const auto centredIn = [&](const QRect &area) {
        // A client of 400 by 300 in a work area of 1000 by 770 at (0, 30) lands at (300, 265).
        return area.topLeft() + QPoint((area.width() - client.width()) / 2,
                                       (area.height() - client.height()) / 2);
    };
    switch (position) {
    case fpDefault:
        return std::nullopt;
    case fpScreenCenter:
        // Centred in the work area wherever it lies (a panel at the top moves it down).
        return centredIn(workArea);
    case fpFormCenter:
        // Without an owner window there is no form to centre on: the screen's centre.
        return centredIn(owner.isValid() ? owner : workArea);
    case fpTopLeft:
        return workArea.topLeft();
    case fpTopRight:
        return QPoint(workRight - client.width() - frame.FrameWidth, workArea.y());
    case fpBottomLeft:
        return QPoint(workArea.x(),
                      workBottom - client.height() - frame.CaptionHeight + frame.FrameHeight);
    case fpBottomRight:
        return QPoint(workRight - client.width() - frame.FrameWidth,
                      workBottom - client.height() - frame.CaptionHeight - frame.FrameHeight);
    }
    return std::nullopt;
}

TVxBrowsableObjectClasses ObjectClassesFromFlags(uint32_t flags)
{
    TVxBrowsableObjectClasses classes = 0;
    for (int c = ocFolders; c <= ocStorage; ++c) {
        // Flags without an entry in the table are ignored: 0x60 and 0x61 both give the classes of
        // entries 0 and 1.
        if ((flags & ObjectClassFlags[c]) == ObjectClassFlags[c])
            classes |= ObjectClassBit(TVxBrowsableObjectClass(c));
    }
    return classes;
}

uint32_t FlagsFromObjectClasses(TVxBrowsableObjectClasses classes)
{
    uint32_t flags = 0;
    for (int c = ocFolders; c <= ocStorage; ++c) {
        if (classes & ObjectClassBit(TVxBrowsableObjectClass(c)))
            flags |= ObjectClassFlags[c];
    }
    return flags;
}

const TSpecialFolderEntry &SpecialFolderEntry(TFromDirectory folder)
{
    return SpecialFolders[folder];
}

// A folder marked ViaFolderPath is accepted whatever the version. Below ShellVersion6,
// fdMyDocuments moves to fdPersonal, which has that mark, and stops there; an unsupported folder
// without mark or fallback ends as fdNoSpecialFolder.
TFromDirectory ResolveSpecialFolder(TFromDirectory folder, uint32_t shellVersion, bool nt)
{
    // Every fallback chain ends at fdNoSpecialFolder, so this stops.
    while (folder != fdNoSpecialFolder && !SpecialFolders[folder].ViaFolderPath &&
           !Supported(SpecialFolders[folder], shellVersion, nt))
        folder = SpecialFolders[folder].Fallback;
    return folder;
}

QString SpecialFolderPath(TFromDirectory folder)
{
    // Passing true for nt lets NtOnly folders through. The path is not tested, so it may name a
    // folder that does not exist.
    const QString path = StandInPath(ResolveSpecialFolder(folder, FolderBrowserVersion, true));
    return path.isEmpty() ? path : QDir::cleanPath(path);
}

QString BrowseRootPath(const QString &rootPath)
{
    const QFileInfo info(rootPath);
    // isDir is false for a missing path, so missing, relative and empty paths and plain files give
    // "/". Cleaning turns "/srv/" into "/srv", which the prefix test in SelectablePath relies on.
    if (rootPath.isEmpty() || !info.isAbsolute() || !info.isDir())
        return QStringLiteral("/");
    return QDir::cleanPath(info.absoluteFilePath());
}

QString SelectablePath(const QString &root, const QString &path, bool includeFiles)
{
    if (path.isEmpty() || !QFileInfo(path).isAbsolute())
        return {};
    // Cleaned before it is compared, so "/srv/../etc" counts as "/etc" and not as a path below
    // "/srv".
    const QString clean = QDir::cleanPath(path);
    const QFileInfo info(clean);
    if (!info.exists() || (!info.isDir() && !includeFiles))
        return {};
    // The added slash keeps "/srv2" from matching the root "/srv". The root "/" needs its own
    // test, because with a slash added it would be "//", which a cleaned path does not start with.
    const bool below = root == u"/" || clean == root || clean.startsWith(root + u'/');
    return below ? clean : QString();
}

QString BrowseDisplayName(const QString &path)
{
    // "/" has no file name, so it is shown by its path; "/usr/share" shows as "share".
    const QString name = QFileInfo(path).fileName();
    return name.isEmpty() ? path : name;
}

} // namespace tolvane
