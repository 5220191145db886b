/*
 * Turns a folder, a filter and a sub-folder choice into a list of source files, and can move the
 * imported files away afterwards. Refresh scans the folder and derives the item names, and the
 * other methods work from that last scan until the next one. ConfigItem then points the source
 * options at one listed file by its index. After the run, AfterConvert moves the files that
 * succeeded and reports the failed moves together. Names are held relative to the data folder for
 * display and turned back into full paths for file access.
 */
#include "core/model/UFolderChoiceOptions.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "core/model/USourceOptions.h"
#include "platform/UFileIO.h"
#include "platform/UFileNames.h"
#include "platform/UIniFile.h"

#include <QFileInfo>

namespace tolvane {

namespace {

const QString DataFolderKey = QStringLiteral("DataFolder");
const QString RecursiveKey = QStringLiteral("Recursive");
const QString FilterKey = QStringLiteral("Filter");
const QString OldFilterKey = QStringLiteral("Ext");
const QString MoveFilesKey = QStringLiteral("MoveFiles");
const QString MoveToFolderKey = QStringLiteral("MoveToFolder");

// Removes a whole run of slashes, so "//a" gives "a" and a text of nothing but slashes gives an
// empty one.
QString StripLeadingSeparators(const QString &name)
{
    qsizetype at = 0;
    while (at < name.size() && name[at] == u'/')
        ++at;
    return name.mid(at);
}

// An empty folder would become "/", the root, which is why AfterConvert tests for an empty target
// folder before it calls this.
QString WithSeparator(const QString &folder)
{
    return folder.endsWith(u'/') ? folder : folder + u'/';
}

} // namespace

TFolderChoiceOptions::TFolderChoiceOptions() : FScanner(std::make_unique<TFolderScanner>())
{
}

TFolderChoiceOptions::~TFolderChoiceOptions() = default;

void TFolderChoiceOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    ini.WriteString(section, DataFolderKey, FDataFolder);
    ini.WriteBool(section, RecursiveKey, FRecursive);
    ini.WriteString(section, FilterKey, FFilter);
    ini.WriteBool(section, MoveFilesKey, FMoveFiles);
    ini.WriteString(section, MoveToFolderKey, FMoveToFolder);
}

void TFolderChoiceOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FDataFolder = ReadSessionPath(ini, section, DataFolderKey);
    FRecursive = ini.ReadBool(section, RecursiveKey, false);
    FFilter = ini.ReadString(section, FilterKey);
    if (FFilter.isEmpty()) {
        // Older sessions kept an extension, or "all".
        const QString ext = ini.ReadString(section, OldFilterKey);
        // An old "csv" becomes "*.csv"; "all" or no value at all becomes "*.*", so the filter is
        // not empty after a load.
        FFilter = !ext.isEmpty() && ext != QLatin1String("all") ? QStringLiteral("*.") + ext
                                                                 : QStringLiteral("*.*");
    }
    FMoveFiles = ini.ReadBool(section, MoveFilesKey, false);
    FMoveToFolder = ReadSessionPath(ini, section, MoveToFolderKey);
    // Scans at once, so the item list matches the settings just read.
    Refresh();
}

bool TFolderChoiceOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TFolderChoiceOptions>(const_cast<TDataConvertModel *>(&other));
    // The move settings are saved with the folder: a change to them is an edit to keep, or
    // the next run imports the files it should have moved away again.
    return FDataFolder == options.FDataFolder && FFilter == options.FFilter
           && FRecursive == options.FRecursive && FMoveFiles == options.FMoveFiles
           && FMoveToFolder == options.FMoveToFolder;
}

void TFolderChoiceOptions::Refresh()
{
    // The names are built from the scanner's file list, so the scan has to come first.
    ScanFolder();
    BuildItemNames();
}

void TFolderChoiceOptions::ScanFolder()
{
    // Done before the test for an empty folder, so that clearing the folder also drops the files
    // of the previous scan.
    FScanner->Reset();
    // No folder chosen yet: nothing to scan (and never the file system's root).
    if (FDataFolder.isEmpty())
        return;
    FScanner->SetFolder(FDataFolder);
    FScanner->SetFilter(FFilter);
    FScanner->SetRecursive(FRecursive);
    FScanner->Scan();
}

void TFolderChoiceOptions::CheckSource() const
{
    if (FDataFolder.isEmpty())
        throw Exception(QStringLiteral("Please select data folder."));
    // Also refuses a path that exists but is a plain file.
    if (!QFileInfo(FDataFolder).isDir())
        throw Exception(QStringLiteral("The Data Folder \"%1\" not exists.").arg(FDataFolder));
}

void TFolderChoiceOptions::BuildItemNames()
{
    // Names are appended in scan order, so an index into FItemNames is the index of the same file
    // in the scanner's list, as ConfigItem expects.
    FItemNames.clear();
    for (const QString &file : FScanner->Files())
        FItemNames.append(MakeRelativeName(file));
}

QString TFolderChoiceOptions::MakeRelativeName(const QString &path) const
{
    // With the folder "/data", the path "/data/sub/a.csv" is cut after 5 characters and loses its
    // leading slash, giving "sub/a.csv". An empty folder is treated as not found, because a search
    // for an empty text would match at 0.
    const qsizetype at = FDataFolder.isEmpty() ? -1 : path.indexOf(FDataFolder);
    if (at < 0)
        return path;
    return StripLeadingSeparators(path.mid(at + FDataFolder.size()));
}

QString TFolderChoiceOptions::MakeFullName(const QString &name) const
{
    // A name that already holds the folder is taken as full, so callers may pass either form. With
    // the folder "/data", "sub/a.csv" becomes "/data/sub/a.csv".
    if (!FDataFolder.isEmpty() && name.contains(FDataFolder))
        return name;
    return WithSeparator(FDataFolder) + StripLeadingSeparators(name);
}

QString TFolderChoiceOptions::GetFirstItem() const
{
    return FScanner->FirstFile();
}

int TFolderChoiceOptions::GetItemCount() const
{
    return FScanner->FileCount();
}

void TFolderChoiceOptions::ConfigItem(TSourceOptions &options, int index)
{
    auto *fileOptions = TRttiUtil::CastTo<TFileSourceOptions>(&options);
    const QStringList &files = FScanner->Files();
    // The index refers to the latest scan: with three files, 0 to 2 are valid and 3 raises. A
    // Refresh in between may change which file an index means.
    if (index < 0 || index >= files.size())
        throw Exception(QStringLiteral("List index out of bounds (%1)").arg(index));
    fileOptions->SetFileNameAsColumn(FFileNameAsColumn);
    fileOptions->SetWithoutExt(FWithoutExt);
    fileOptions->SetSourceName(MakeFullName(files.at(index)));
    // The file is read as the scan saw it, or not at all: the folder may be shared.
    fileOptions->SetListedFile(FScanner->ListedFile(index));
}

int TFolderChoiceOptions::IndexOfItem(const QString &name) const
{
    // Gives -1 for a name that the last scan did not list.
    return int(FScanner->Files().indexOf(MakeFullName(name)));
}

QStringList TFolderChoiceOptions::GetItemNames() const
{
    return FItemNames;
}

QString TFolderChoiceOptions::GetFolder() const
{
    return FDataFolder;
}

QString TFolderChoiceOptions::GetDescription() const
{
    QString files = FDataFolder;
    if (!files.isEmpty() && !files.endsWith(u'/'))
        files += u'/';
    files += FFilter;
    return FRecursive ? files + QStringLiteral(", sub-folders included") : files;
}

QString TFolderChoiceOptions::GetItemBaseName(const QString &name) const
{
    // A path outside the data folder comes back from MakeRelativeName unchanged, so its leading
    // slash still has to be removed here.
    return RemoveFileExt(StripLeadingSeparators(MakeRelativeName(name)));
}

void TFolderChoiceOptions::AfterConvert(const QStringList &succeededItems)
{
    if (!FMoveFiles)
        return;
    TLogger &log = TLog::GetGlobalLogger();
    QStringList failures;
    for (const QString &path : succeededItems) {
        // Fresh for each file: one failed move is recorded and the loop goes on with the next
        // file.
        QString failure;
        if (FMoveToFolder.isEmpty()) {
            // Never the file system's root.
            failure = QStringLiteral("Cannot move file ") + EscapeControlChars(path)
                      + QStringLiteral(": no folder to move to is set");
        } else {
            // Built for the log text; the move below receives the folder itself. The file name
            // alone is used, so "sub/a.csv" is shown directly under the target folder.
            const QString target = WithSeparator(FMoveToFolder) + QFileInfo(path).fileName();
            log.Debug(QStringLiteral("Move file ") + EscapeControlChars(path)
                      + QStringLiteral(" to ") + EscapeControlChars(target));
            // What the scan listed, from the folder it listed it in; a file already at the
            // target is not replaced.
            try {
                FScanner->MoveListedFile(path, FMoveToFolder);
            } catch (const Exception &error) {
                failure = error.Message();
            }
        }
        if (!failure.isEmpty()) {
            log.Error(failure);
            failures.append(failure);
        }
    }
    if (failures.isEmpty())
        return;
    // The result is noted before the raise, which leaves the method. The exception then carries
    // every failure, one to a line.
    SessionContext().NoteRunResult(ecFailed);
    throw EMoveFileError(failures.join(QStringLiteral("\r\n")));
}

} // namespace tolvane
