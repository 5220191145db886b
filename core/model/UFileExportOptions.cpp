/*
 * Keeps the writer and column structure of a file format and gives its optional descriptions empty
 * defaults. FileWriter works after NewWriter has run, and its reference is valid until the next
 * NewWriter or FreeWriter.
 */
#include "core/model/UFileExportOptions.h"

#include "core/write/UFileWriter.h"
#include "core/read/UTableStruct.h"
#include "platform/UException.h"

namespace tolvane {

TFileExportOptions::TFileExportOptions() : FTableStruct(std::make_unique<TTableStruct>())
{
}

TFileExportOptions::~TFileExportOptions() = default;

void TFileExportOptions::SetItemRefs(const TDestItemRefs &)
{
}

QString TFileExportOptions::GetFormatDescription() const
{
    return QString();
}

QString TFileExportOptions::GetFormatText() const
{
    return QString();
}

QString TFileExportOptions::GetFileExt() const
{
    return QString();
}

TFileWriter &TFileExportOptions::NewWriter()
{
    // The old writer is destroyed after CreateWriter returns, so it stays in place if CreateWriter
    // raises.
    FFileWriter = CreateWriter();
    return FileWriter();
}

void TFileExportOptions::FreeWriter()
{
    FFileWriter.reset();
}

TFileWriter &TFileExportOptions::FileWriter() const
{
    if (!FFileWriter)
        throw Exception(QStringLiteral("The file format has no writer."));
    return *FFileWriter;
}

} // namespace tolvane
