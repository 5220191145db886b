#include "core/write/UFileWriter.h"

#include "core/base/UDBUtils.h"
#include "core/read/UTableStruct.h"
#include "platform/UCleanupLog.h"
#include "platform/UFileIO.h"
#include "platform/UFolders.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace tolvane {

namespace {

const QByteArray EmptyLine = QByteArrayLiteral("\r\n");

} // namespace

QStringList TFileWriter::GetFieldNames()
{
    return FColumnNames;
}

QString TFileWriter::GetDescription()
{
    return QStringLiteral("To File: ") + FEffectiveFileName;
}

void TFileWriter::InitBySourceTableStruct(TTableStruct &tableStruct)
{
    FSourceTableName = tableStruct.TableName;
    const QStringList names = tableStruct.SelectedFieldNames().ToQStringList();
    if (FColumnNames.isEmpty())
        FColumnNames = names;
    FSourceColumnNames = names;
    FFieldTypes.clear();
    for (const QString &name : names)
        if (!name.isEmpty() && tableStruct.FieldTypes().Contains(name))
            FFieldTypes.insert(name, tableStruct.FieldTypes().Get(name));
}

void TFileWriter::SetSourceColumns(ISourceColumns *options)
{
    FSourceOptions = options;
    FColumnNames = options ? options->GetSelectedColumnNames() : QStringList();
}

void TFileWriter::SetFileName(const QString &fileName)
{
    FFileName = fileName;
    FEffectiveFileName = ExpandDateMacros(fileName);
}

TFlatFileWriter::~TFlatFileWriter()
{
    try {
        Close();
    } catch (...) {
        LogCleanupFailure(QStringLiteral("Closing ") + EscapeControlChars(FEffectiveFileName));
    }
}

void TFlatFileWriter::BeforeWork()
{
    Open();
}

void TFlatFileWriter::AfterWork()
{
    Close();
}

void TFlatFileWriter::Open()
{
    FOpen = false;
    FPending.clear();
    FWritten = 0;
    const QFileInfo info(FEffectiveFileName);
    ForceFolders(info.absolutePath());
    // The previous file is kept whole as the copy before the new one is created. The folder may
    // be writable by others: the rename replaces an older copy in one step and never copies, so
    // a link planted as the copy's name is replaced, not written through.
    RenameInFolder(info.absolutePath(), info.fileName(), info.fileName() + QStringLiteral(".bak"));
    WriteFileBytes(FEffectiveFileName, EmptyLine, TFileWrite::Replace, FCreateMode);
    FOpen = true;
    FPending = ByteOrderMark(FEncoding);
}

void TFlatFileWriter::WriteText(const QString &text)
{
    if (!FOpen)
        throw EFCreateError(QStringLiteral("File not open: ") + FEffectiveFileName);
    FPending += EncodeText(text, FEncoding);
    if (FPending.size() >= FlushSize)
        Flush();
}

void TFlatFileWriter::Flush()
{
    if (!FOpen || FPending.isEmpty())
        return;
    if (FWritten < EmptyLine.size()) {
        // The first bytes take the place of the empty line the file was created with. Fewer
        // bytes than the line cover only its start: they stay held, and the next flush writes
        // them again in front of what follows.
        const bool partial = FPending.size() < EmptyLine.size();
        const QByteArray content = partial ? FPending + EmptyLine.mid(FPending.size()) : FPending;
        WriteFileBytes(FEffectiveFileName, content, TFileWrite::Replace, FCreateMode);
        if (partial)
            return;
    } else {
        WriteFileBytes(FEffectiveFileName, FPending, TFileWrite::Append, FCreateMode);
    }
    FWritten += FPending.size();
    FPending.clear();
}

void TFlatFileWriter::Close()
{
    if (!FOpen)
        return;
    try {
        Flush();
    } catch (...) {
        FOpen = false;
        FPending.clear();
        throw;
    }
    FOpen = false;
}

QByteArray TFlatFileWriter::ByteOrderMark(const QString &encoding)
{
    if (encoding == QLatin1String("UTF-8 + BOM"))
        return QByteArrayLiteral("\xEF\xBB\xBF");
    if (encoding == QLatin1String("Unicode"))
        return QByteArrayLiteral("\xFF\xFE");
    if (encoding == QLatin1String("Unicode Big Endian"))
        return QByteArrayLiteral("\xFE\xFF");
    return QByteArray();
}

QByteArray TFlatFileWriter::EncodeText(const QString &text, const QString &encoding)
{
    if (encoding == QLatin1String("ANSI") || encoding.contains(QLatin1String("UTF-8")))
        return text.toUtf8();
    QStringEncoder encoder(encoding == QLatin1String("Unicode Big Endian")
                               ? QStringConverter::Utf16BE
                               : QStringConverter::Utf16LE);
    return encoder.encode(text);
}

} // namespace tolvane
