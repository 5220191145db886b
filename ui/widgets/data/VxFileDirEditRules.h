#pragma once
// The rules of the file-name and folder edit boxes that need no widget: how a typed or stored
// name is read back, quoted and checked, where a line break cuts a pasted name, how a filter
// of the form "Description|patterns|..." becomes the file dialog's name filters, which folder
// the dialogs start in, how a dropped name becomes a folder, and what the file-system
// completion offers for a typed path.
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

namespace tolvane {

enum TVxAutoCompleteFileOption { acfFileSystem, acfFileSysDirs, acfURLHistory, acfURLMRU };
using TVxAutoCompleteFileOptions = uint8_t; // 1 << option
constexpr TVxAutoCompleteFileOptions AutoCompleteFileOptionBit(TVxAutoCompleteFileOption option)
{
    return static_cast<TVxAutoCompleteFileOptions>(1u << option);
}
enum TFileDialogKind { dkOpen, dkSave, dkOpenPicture, dkSavePicture };
enum TDirDialogKind { dkVCL, dkWin32 };

// The file dialog's options the edits and their forms use (1 << option).
enum TOpenOption { ofOverwritePrompt, ofHideReadOnly, ofAllowMultiSelect, ofPathMustExist,
                   ofFileMustExist };
using TOpenOptions = uint32_t;
constexpr TOpenOptions OpenOptionBit(TOpenOption option) { return 1u << option; }
// The folder-selection dialog's options (1 << option).
enum TSelectDirOpt { sdAllowCreate, sdPerformCreate, sdPrompt };
using TSelectDirOpts = uint8_t;
constexpr TSelectDirOpts SelectDirOptBit(TSelectDirOpt option)
{
    return static_cast<TSelectDirOpts>(1u << option);
}

// The file-name test of the edit: not empty, no NUL (no file name holds one) and no double
// quote (the box quotes names with it). Every other character, < > ? * | and the folder
// separator included, may stand in a name here.
bool IsValidPathName(const QString &name);
// An existing file as it is; an existing folder with a trailing slash; otherwise, for a name
// that starts with a double quote read as a command line, its program part (quotes dropped), or
// the name unchanged.
QString ResolveFileName(const QString &name, bool commandLineStyle);
// A name holding a blank and not starting with a double quote, enclosed in double quotes.
QString QuoteIfSpaced(const QString &name);
// Where a changed text is cut: before its first line feed, else before its first carriage
// return; -1 when it holds neither.
qsizetype LineBreakCut(const QString &text);
// "Description|*.a;*.b|..." as the file dialog's name filters ("Description (*.a *.b)"); a
// "*.*" pattern is every name. Empty for an empty filter.
QStringList NameFiltersOf(const QString &filter);
// The folder and name parts of a path ("" and the path without a slash).
QString FolderPart(const QString &path);
QString NamePart(const QString &path);

// Where the file dialog starts for the edit's name: the dialog's initial folder becomes the
// name's folder when that exists, and the file name is the name (or empty when its name part
// fails the test). Nothing changes for a name that fails the test.
struct TFileDialogStart
{
    bool Apply = false;
    QString InitialDir; // empty: keep the dialog's
    QString FileName;
};
TFileDialogStart FileDialogStart(const QString &name);

// The folder the folder dialog preselects: the edit's folder, else the initial folder, else
// the root; a folder that does not exist is the root too.
QString FolderDialogStart(const QString &folder, const QString &initialDir);
// A dropped name as a folder: the folder of an existing file, otherwise the name; no trailing
// slash (the root stays "/").
QString DroppedFolderName(const QString &name);
// The text after a folder is added: appended after ";" to a non-empty text with several
// folders, else the folder alone.
QString AddFolder(const QString &text, const QString &folder, bool multipleDirs);
// Each ";"-separated folder converted (the whole text without several folders), rejoined with
// ";" where both sides are non-empty.
QString ConvertFolders(const QString &text, bool multipleDirs,
                       const std::function<QString(const QString &)> &convert);

// What the file-system completion offers for the typed text: the entries of the folder it
// names up to its last slash, as full paths, folders with a trailing slash; folders only when
// asked. Nothing for a text without a slash or a folder that does not exist.
QStringList FileSystemCompletions(const QString &typed, bool foldersOnly);

} // namespace tolvane
