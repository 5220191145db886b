/*
 * Sends the rows of an import to one file by joining three parts: the file with its encoding, the
 * format's model with its writer, and the field map kept in the base class. Settings are saved and
 * loaded part by part under one section. Before a run, PrepareDataWriter has the format make a
 * fresh writer, copies the field map into the format's table structure and publishes the writer to
 * the base class. The format's model owns that writer; the base class just points at it.
 */
#include "core/model/UFileDestOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/UFileExportOptions.h"
#include "core/write/UFileWriter.h"
#include "core/model/UDestFileOptions.h"
#include "core/model/USessionModelFactory.h"
#include "core/model/UStoredEntries.h"
#include "core/read/UDateFormatMatcher.h"
#include "core/read/UTableStruct.h"
#include "platform/UIniFile.h"

#include <vector>

namespace tolvane {

namespace {

const QString FieldsKey = QStringLiteral("Fields");

} // namespace

TFileDestOptions::TFileDestOptions(ISessionModelFactory &factory, const QString &fileType)
    : FFileType(fileType), FDestFileOptions(std::make_unique<TDestFileOptions>()),
      FExportOptions(factory.NewFileExportOptions(fileType))
{
    // The matcher is built on the export options' table structure, so those options must exist
    // first. It is the last member declared and therefore destroyed first, before that structure.
    FMatcher = std::make_unique<TFileDateFormatMatcher>(FExportOptions->TableStruct());
    FDateFormatMatcher = FMatcher.get();
}

TFileDestOptions::~TFileDestOptions() = default;

void TFileDestOptions::CreateWriters()
{
}

void TFileDestOptions::FreeWriters()
{
    // The base class lets go of its pointer before the export options destroy the writer it points
    // at.
    TDestOptions::FreeWriters();
    FExportOptions->FreeWriter();
}

void TFileDestOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FDestFileOptions->SaveToFile(ini, section);
    FExportOptions->SaveToFile(ini, section);
    QList<QStringList> entries;
    // The second part is a placeholder that loading skips. It keeps the date format at index 2 and
    // the NULL text at index 3, where LoadFromFile looks for them.
    for (int i = 0; i < GetItemCount(); ++i)
        entries.append({GetItemName(i), QString(), GetItemDataFormat(i), GetItemNullIf(i)});
    ini.WriteString(section, FieldsKey, JoinStoredEntries(entries));
}

void TFileDestOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FDestFileOptions->LoadFromFile(ini, section);
    // Set before the format loads its own keys, so that the format can already see which file it
    // belongs to.
    FExportOptions->DestFile = FDestFileOptions->DestFile;
    FExportOptions->LoadFromFile(ini, section);

    const QString fields = ini.ReadString(section, FieldsKey);
    if (fields.isEmpty())
        return;
    // Every entry is checked before the first is taken: a broken list loads no item.
    std::vector<TDestItemInfo> items;
    for (const QStringList &parts : SplitStoredEntries(fields, u'*')) {
        if (parts.size() < 4)
            throw Exception(QStringLiteral("TFileDestOptions.LoadFromFile, Parse Fields Error."));
        TDestItemInfo info;
        info.DestField = parts[0];
        info.DataFormat = parts[2];
        info.NullIf = parts[3];
        items.push_back(info);
    }
    ClearItems();
    for (const TDestItemInfo &info : items)
        AddStoredItem(info);
}

bool TFileDestOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TFileDestOptions>(const_cast<TDataConvertModel *>(&other));
    return FDestFileOptions->SameAs(*options.FDestFileOptions)
           && FExportOptions->SameAs(*options.FExportOptions) && TDestOptions::SameAs(other);
}

void TFileDestOptions::PrepareDataWriter()
{
    const QString &destFile = FDestFileOptions->DestFile;
    FExportOptions->DestFile = destFile;
    // Making the writer destroys the one from the previous run, so pointers to that one must not
    // be used after this.
    TFileWriter &writer = FExportOptions->NewWriter();
    writer.SetFileName(destFile);
    writer.SetEncoding(FDestFileOptions->Encoding);
    TTableStruct &tableStruct = FExportOptions->TableStruct();
    tableStruct.SetFieldNames(FItemNames.ToQStringList());
    tableStruct.DateFormats().Assign(FItemDataFormats);
    tableStruct.NullIfs().Assign(FItemNullIfs);
    // The format receives the key names as the numeric-column list.
    tableStruct.NumericColumns().Assign(FKeyItemNames);
    FExportOptions->Configured = ItemConfigured;
    // Runs after the file name, encoding, column structure and Configured are set, since the
    // format configures its writer from them.
    FExportOptions->ConfigWriter();
    FDataWriter = &writer;
}

QString TFileDestOptions::GetDestDescription() const
{
    return QStringLiteral("File: ") + FDestFileOptions->DestFile + u' '
           + FExportOptions->GetFormatDescription();
}

QString TFileDestOptions::GetDestName() const
{
    const QString &file = FDestFileOptions->DestFile;
    // For "out/a.txt" the last slash is at 3, so the text from 4 is "a.txt". Without a slash the
    // index is -1 and the whole text is returned.
    return file.mid(file.lastIndexOf(u'/') + 1);
}

void TFileDestOptions::InitDefaultItems()
{
}

QString TFileDestOptions::GetDestFile() const
{
    return FDestFileOptions->DestFile;
}

} // namespace tolvane
