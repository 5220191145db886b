#pragma once
#include "core/model/UDestSetContainOptions.h"

#include <QString>

#include <memory>

namespace tolvane {

class ISessionModelFactory;
class TDestFolderOptions;
class TFileExportOptions;

// A folder that receives one file of a format (the file kind) per item: each item's file
// destination writes the folder + the item's name made safe + the format's extension, in the
// folder's encoding and with the container's format settings.
class TFolderContainOptions : public TDestSetContainOptions
{
public:
    TFolderContainOptions(ISessionModelFactory &factory, const QString &fileType);
    ~TFolderContainOptions() override;

    // The folder keys, then the format's keys.
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    // The destination options must be file destination options.
    void ConfigItem(TDestOptions &destOptions, const TDestItemRefs &refs) override;
    QString GetDestFolder() const override;

    const QString &FileType() const { return FFileType; }
    TDestFolderOptions &FolderOptions() const { return *FFolderOptions; }
    TFileExportOptions &ExportOptions() const { return *FExportOptions; }

private:
    QString FFileType;
    std::unique_ptr<TDestFolderOptions> FFolderOptions;
    std::unique_ptr<TFileExportOptions> FExportOptions;
};

} // namespace tolvane
