#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

// The file a file destination writes and its encoding. Older session files name the file
// "DataFile" and give the encoding as "UseUnicode".
class TDestFileOptions : public TDataConvertModel
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    QString DestFile;
    QString Encoding;
};

// The folder that receives one file per item, and their encoding. Older session files name the
// folder "DataFolder" and give the encoding as "UseUnicode".
class TDestFolderOptions : public TDataConvertModel
{
public:
    // The user's documents folder + "/export_tables".
    TDestFolderOptions();

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;

    QString DestFolder;
    QString Encoding;
};

} // namespace tolvane
