#pragma once
#include "core/model/UFolderScanner.h"
#include "core/model/USourceSetOptions.h"
#include "platform/UException.h"

#include <QString>
#include <QStringList>

#include <memory>

namespace tolvane {

// Files that converted could not be moved to the move-to folder; the message names each.
class EMoveFileError : public Exception
{
public:
    using Exception::Exception;
};

// The items of a set are the files of a folder that match a file mask, optionally with those
// of its sub-folders. Item names are the paths relative to the folder. After a run the files
// that converted successfully can be moved to another folder, so the next run does not take
// them again.
class TFolderChoiceOptions : public TSourceSetChoiceOptions
{
public:
    TFolderChoiceOptions();
    ~TFolderChoiceOptions() override;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    // Reads the keys (a session of an older version gives its "Ext" as the mask) and scans
    // the folder.
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    // Scans the folder again.
    void Refresh() override;

    // The text after the folder, without leading separators; other paths stay as they are.
    QString MakeRelativeName(const QString &path) const override;
    // A name without the folder in it is put below the folder.
    QString MakeFullName(const QString &name) const override;
    // The first file that is not empty.
    QString GetFirstItem() const override;
    int GetItemCount() const override;
    // The source options must be file source options; they get file i and the file-name
    // column flags.
    void ConfigItem(TSourceOptions &options, int index) override;
    int IndexOfItem(const QString &name) const override;
    QStringList GetItemNames() const override;
    QString GetFolder() const override;
    // The folder joined with the file mask, and whether sub-folders count.
    QString GetDescription() const override;
    // The relative name without its extension.
    QString GetItemBaseName(const QString &name) const override;
    // With MoveFiles on, moves each file to the move-to folder. Every file is tried; those
    // that cannot be moved are logged at error level, mark the run as failed and are raised
    // together as EMoveFileError, so that none is left silently for the next run to import
    // again.
    void AfterConvert(const QStringList &succeededItems) override;
    // A folder that is not there (mistyped, renamed, a share not mounted) fails the run: taken
    // for an empty one, it would import nothing at every run and say so as a success.
    void CheckSource() const override;

    void ScanFolder();
    void BuildItemNames();

    const QString &DataFolder() const { return FDataFolder; }
    void SetDataFolder(const QString &value) { FDataFolder = value; }
    // A file mask such as "*.xml".
    const QString &Filter() const { return FFilter; }
    void SetFilter(const QString &value) { FFilter = value; }
    bool Recursive() const { return FRecursive; }
    void SetRecursive(bool value) { FRecursive = value; }
    bool FileNameAsColumn() const { return FFileNameAsColumn; }
    void SetFileNameAsColumn(bool value) { FFileNameAsColumn = value; }
    bool WithoutExt() const { return FWithoutExt; }
    void SetWithoutExt(bool value) { FWithoutExt = value; }
    bool MoveFiles() const { return FMoveFiles; }
    void SetMoveFiles(bool value) { FMoveFiles = value; }
    const QString &MoveToFolder() const { return FMoveToFolder; }
    void SetMoveToFolder(const QString &value) { FMoveToFolder = value; }
    const TFolderScanner &Scanner() const { return *FScanner; }

private:
    QString FDataFolder;
    QString FFilter;
    bool FRecursive = false;
    bool FFileNameAsColumn = false;
    bool FWithoutExt = false;
    bool FMoveFiles = false;
    QString FMoveToFolder;
    QStringList FItemNames;
    std::unique_ptr<TFolderScanner> FScanner;
};

} // namespace tolvane
