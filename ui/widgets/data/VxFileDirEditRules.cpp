/*
 * Holds the text and path rules of file and folder edit boxes: checking and quoting names,
 * preparing dialog start values and filters, and handling dropped folders, folder lists and
 * completions. Several functions consult the file system, so their answers depend on what exists
 * at the moment of the call. Folders in a list are separated by semicolons, which AddFolder writes
 * and ConvertFolders reads back.
 */
#include "ui/widgets/data/VxFileDirEditRules.h"

#include "ui/widgets/data/USuFileUtils.h"
#include "ui/widgets/data/UVxSupportUtils.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace tolvane {

namespace {

QString WithTrailingSlash(const QString &path)
{
    return path.endsWith(u'/') ? path : path + u'/';
}

} // namespace

bool IsValidPathName(const QString &name)
{
    return !name.isEmpty() && !name.contains(QChar(0)) && !name.contains(u'"');
}

QString ResolveFileName(const QString &name, bool commandLineStyle)
{
    // Existing names are tested before any quote is interpreted, so a real file whose name begins
    // with a quote is kept as it is.
    if (PlainFileExists(name))
        return name;
    if (FolderExists(name))
        return WithTrailingSlash(name);
    // The boxes name files, and a new file's name may hold blanks: only a name in quotes is
    // read as a command line, whose quoted part is the name.
    if (!commandLineStyle || !name.startsWith(u'"'))
        return name;
    QString program;
    QString parameters;
    SplitCommandLine(name, program, parameters);
    return program;
}

QString QuoteIfSpaced(const QString &name)
{
    if (name.contains(u' ') && !name.startsWith(u'"'))
        return u'"' + name + u'"';
    return name;
}

qsizetype LineBreakCut(const QString &text)
{
    // A line feed wins even over an earlier carriage return; the result is -1 when the text has
    // neither.
    const qsizetype lineFeed = text.indexOf(u'\n');
    return lineFeed >= 0 ? lineFeed : text.indexOf(u'\r');
}

QStringList NameFiltersOf(const QString &filter)
{
    static const QRegularExpression trailingPatterns(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
    const QStringList parts = filter.split(u'|');
    QStringList filters;
    // Descriptions and patterns alternate, so a last description without patterns is dropped.
    // "Text (*.txt)|*.txt;*.log" becomes "Text (*.txt *.log)"; the old bracket is removed first,
    // or the patterns would appear twice.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString description = parts.at(i);
        description.remove(trailingPatterns);
        QStringList patterns = parts.at(i + 1).split(u';', Qt::SkipEmptyParts);
        for (QString &pattern : patterns) {
            pattern = pattern.trimmed();
            // As a wildcard "*.*" demands a dot and would hide names without one.
            if (pattern == QStringLiteral("*.*"))
                pattern = QStringLiteral("*");
        }
        filters.append(description + QStringLiteral(" (") + patterns.join(u' ') + u')');
    }
    return filters;
}

QString FolderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    // "/a/b" gives "/a", "/a" gives "/" and a bare name gives an empty string.
    return slash < 0 ? QString() : path.left(slash == 0 ? 1 : slash);
}

QString NamePart(const QString &path)
{
    return path.mid(path.lastIndexOf(u'/') + 1);
}

TFileDialogStart FileDialogStart(const QString &name)
{
    TFileDialogStart start;
    if (!IsValidPathName(name))
        return start;
    start.Apply = true;
    const QString folder = FolderPart(name);
    if (FolderExists(folder))
        start.InitialDir = folder;
    const QString file = NamePart(name);
    // The dialog gets the full name, though only its last component is checked.
    start.FileName = IsValidFileName(file) ? name : QString();
    return start;
}

QString FolderDialogStart(const QString &folder, const QString &initialDir)
{
    const QString root = QStringLiteral("/");
    // The initial folder replaces an empty entry only; an entered folder that does not exist leads
    // to the root.
    QString start = folder.isEmpty() ? initialDir : folder;
    if (start.isEmpty() || !FolderExists(start))
        start = root;
    return start;
}

QString DroppedFolderName(const QString &name)
{
    QString folder = PlainFileExists(name) ? QFileInfo(name).absolutePath() : name;
    // The size test keeps "/" itself from being stripped to nothing.
    while (folder.size() > 1 && folder.endsWith(u'/'))
        folder.chop(1);
    return folder;
}

QString AddFolder(const QString &text, const QString &folder, bool multipleDirs)
{
    return !text.isEmpty() && multipleDirs ? text + u';' + folder : folder;
}

QString ConvertFolders(const QString &text, bool multipleDirs,
                       const std::function<QString(const QString &)> &convert)
{
    if (!multipleDirs)
        return convert(text);
    QString result;
    // Positions count from 1, and NextDelimitedToken moves this one forward, which is what ends
    // the loop. A part converted to nothing adds no semicolon.
    int position = 1;
    while (position <= text.size()) {
        const QString part = convert(NextDelimitedToken(text, position, QStringLiteral(";")));
        if (!result.isEmpty() && !part.isEmpty())
            result += u';';
        result += part;
    }
    return result;
}

QStringList FileSystemCompletions(const QString &typed, bool foldersOnly)
{
    const qsizetype slash = typed.lastIndexOf(u'/');
    if (slash < 0)
        return {};
    // Whatever follows the last slash is not used to filter: "/usr/lo" lists all of "/usr/" except
    // hidden entries. Entries repeat the folder as typed, so they can be matched against the text,
    // and folders end in a slash so that typing can continue below them.
    const QString folder = typed.left(slash + 1);
    const QDir dir(folder);
    if (!dir.exists())
        return {};
    const QDir::Filters filters =
        QDir::AllDirs | QDir::NoDotAndDotDot | (foldersOnly ? QDir::Filters() : QDir::Files);
    QStringList entries;
    for (const QFileInfo &entry : dir.entryInfoList(filters, QDir::Name | QDir::DirsFirst))
        entries.append(folder + entry.fileName() + (entry.isDir() ? QStringLiteral("/") : QString()));
    return entries;
}

} // namespace tolvane
