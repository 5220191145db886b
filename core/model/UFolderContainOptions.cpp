/*
 * Keeps a folder's settings and one format's settings together and turns them, item by item, into
 * a file destination. Saving, loading and comparing go to both parts, which share one ini section,
 * so their key names must not clash. ConfigItem combines the parts with an item's refs and writes
 * the result into the destination it is given.
 */
#include "core/model/UFolderContainOptions.h"

#include "core/base/URttiUtil.h"
#include "core/model/UFileDestOptions.h"
#include "core/model/UFileExportOptions.h"
#include "core/model/UDestFileOptions.h"
#include "core/model/UItemMapColumnOptions.h"
#include "core/model/USessionModelFactory.h"

namespace tolvane {

TFolderContainOptions::TFolderContainOptions(ISessionModelFactory &factory,
                                             const QString &fileType)
    : FFileType(fileType), FFolderOptions(std::make_unique<TDestFolderOptions>()),
      FExportOptions(factory.NewFileExportOptions(fileType))
{
}

TFolderContainOptions::~TFolderContainOptions() = default;

void TFolderContainOptions::SaveToFile(TIniFile &ini, const QString &section)
{
    FFolderOptions->SaveToFile(ini, section);
    FExportOptions->SaveToFile(ini, section);
}

void TFolderContainOptions::LoadFromFile(const TMyIniFile &ini, const QString &section)
{
    FFolderOptions->LoadFromFile(ini, section);
    FExportOptions->LoadFromFile(ini, section);
}

bool TFolderContainOptions::SameAs(const TDataConvertModel &other) const
{
    const auto &options =
        *TRttiUtil::CastTo<TFolderContainOptions>(const_cast<TDataConvertModel *>(&other));
    return FFolderOptions->SameAs(*options.FFolderOptions)
           && FExportOptions->SameAs(*options.FExportOptions);
}

void TFolderContainOptions::ConfigItem(TDestOptions &destOptions, const TDestItemRefs &refs)
{
    auto &fileDest = *TRttiUtil::CastTo<TFileDestOptions>(&destOptions);
    TDestFileOptions &file = fileDest.DestFileOptions();
    // The separator and the point are added here, so GetFileExt has to give the extension without
    // a point: "/out", "orders" and "csv" make "/out/orders.csv".
    file.DestFile = FFolderOptions->DestFolder + u'/' + MakeSafeName(refs.DestName) + u'.'
                    + FExportOptions->GetFileExt();
    file.Encoding = FFolderOptions->Encoding;
    fileDest.ExportOptions().AssignFrom(*FExportOptions);
    // The refs go to the destination's options, not to FExportOptions, which serves one item after
    // another.
    fileDest.ExportOptions().SetItemRefs(refs);
}

QString TFolderContainOptions::GetDestFolder() const
{
    return FFolderOptions->DestFolder;
}

} // namespace tolvane
