#pragma once
#include "core/read/UDataReader.h"

#include <QString>
#include <QStringList>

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
    // pipe. Setting the name already set again, with the file unchanged, does not open it.
    void SetFileName(const QString &fileName);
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
    struct stat FCheckedStamp {}; // of FFileName when it was checked
};

} // namespace tolvane
