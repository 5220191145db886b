#pragma once
#include "core/read/UDataReader.h"
#include "platform/UFileIO.h"

#include <QString>
#include <QStringList>

#include <memory>

#include <sys/stat.h>

namespace tolvane {

// Base of the readers of file sources: checks the file, knows its line count, adds the optional
// "FileName" column after the file's own columns and names the bad file beside the source.
class TFileReader : public TDataReader
{
public:
    TFileReader();
    ~TFileReader() override;

    // Raises "Can not find file: " or "The file is empty: " with the name (its control
    // characters escaped) when it is not a regular file with content. Never waits on a named
    // pipe. With a listed file set, raises "The file has changed since the folder was
    // scanned: " unless the name leads to that file, and pins the name to it until the next
    // SetFileName, so that every later read of it checks the same. Setting the name of a file
    // the user named again, with the file unchanged, does not open it.
    void SetFileName(const QString &fileName);
    // The file a folder scan listed under the name SetFileName gets next; unset for a file the
    // user named.
    void SetListedFile(const TFileIdentity &identity) { FListedFile = identity; }
    const QString &FileName() const { return FFileName; }
    qint64 LineCount() const { return FLineCount; }
    void SetAddFileNameColumn(bool on) { FAddFileNameColumn = on; }
    void SetFileNameWithoutExt(bool on) { FFileNameWithoutExt = on; }

    QString GetFieldName(int column) override;
    QString GetValue(int column) override;
    int GetFieldCount() override;
    QString GetSourceDescription() override;
    QString GetBadFileName() override;

    virtual bool LogsFilePreview();
    virtual bool UsesLineCount();
    // The value of a column that comes from the file's content.
    virtual QString GetFileValue(int column) = 0;

    // Writes the file's size, line count and preview to the debug log, once per file and
    // process.
    void LogFileInfo();

protected:
    bool IsFileNameColumn(int column) const;

    bool FAddFileNameColumn = false;
    bool FFileNameWithoutExt = false;
    qint64 FLineCount = 0;
    QString FFileName;
    QStringList FFieldNames;

private:
    TFileIdentity FListedFile;
    std::unique_ptr<TFilePin> FPin;
    struct stat FCheckedStamp {}; // of FFileName when it was checked
};

} // namespace tolvane
