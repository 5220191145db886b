#pragma once
#include "core/write/UDataWriter.h"
#include "platform/UFieldTypes.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QStringList>

namespace tolvane {

// A row sink that writes a file: its columns, the field types of the source columns, the
// encoding and the file name, whose date macros ("#yyyy#" and the like) are expanded when set.
class TFileWriter : public TDataWriter
{
public:
    QStringList GetFieldNames() override;
    // "To File: " and the file name as written.
    QString GetDescription() override;
    // The source's table name, column names and field types; the columns only when none were set.
    void InitBySourceTableStruct(TTableStruct &tableStruct) override;

    void SetColumns(const QStringList &columns) { FColumnNames = columns; }
    // Keeps the source options (not owned) and takes their selected columns.
    void SetSourceColumns(ISourceColumns *options);
    ISourceColumns *SourceOptions() const { return FSourceOptions; }
    void SetEncoding(const QString &encoding) { FEncoding = encoding; }
    void SetFileName(const QString &fileName);
    const QString &FileName() const { return FFileName; }
    const QString &EffectiveFileName() const { return FEffectiveFileName; }
    const QString &Encoding() const { return FEncoding; }
    const QString &SourceTableName() const { return FSourceTableName; }

protected:
    QString FSourceTableName;
    // Source column name → field type.
    QHash<QString, TFieldType> FFieldTypes;
    QString FEncoding;
    QString FFileName;
    QString FEffectiveFileName;
    QStringList FColumnNames;
    QStringList FSourceColumnNames;
    ISourceColumns *FSourceOptions = nullptr;
};

// A file writer that creates its file and writes text in one of the encodings by name:
// "ANSI" and any name with "UTF-8" write UTF-8 (the system's ANSI code page here), "UTF-8 + BOM"
// with its mark; "Unicode" UTF-16 LE and "Unicode Big Endian" UTF-16 BE, each with its mark; any
// other name UTF-16 LE without a mark.
//
// Written text is held in memory and goes to the file in blocks, at Flush and at AfterWork.
class TFlatFileWriter : public TFileWriter
{
public:
    ~TFlatFileWriter() override;

    void BeforeWork() override;
    // Writes what is held and closes the file.
    void AfterWork() override;

    // Moves an existing file to its name + ".bak" (replacing an older copy) before anything is
    // written, then creates the file with one empty line, which the first text written
    // replaces, and writes the byte-order mark.
    void Open();
    void WriteText(const QString &text);
    // Puts what is held into the file. Raises when the file cannot be written.
    void Flush();
    void Close();
    bool IsOpen() const { return FOpen; }
    // The mode the file is created with, less the umask.
    void SetCreateMode(int mode) { FCreateMode = mode; }

    static QByteArray ByteOrderMark(const QString &encoding);
    static QByteArray EncodeText(const QString &text, const QString &encoding);

private:
    static constexpr qsizetype FlushSize = 64 * 1024;

    bool FOpen = false;
    int FCreateMode = 0666;
    // The bytes written for good since the file was created with its empty line; none while
    // the text flushed so far is shorter than that line (the text is held until it covers it).
    qsizetype FWritten = 0;
    QByteArray FPending;
};

} // namespace tolvane
