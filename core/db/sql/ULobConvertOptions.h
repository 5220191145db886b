#pragma once
#include "core/model/UDataConvertModel.h"

#include <QString>

namespace tolvane {

// Whether a database source hands out its large objects (BLOBs, CLOBs) with the rows.
class TLobConvertOptions : public TDataConvertModel
{
public:
    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    virtual void Assign(const TLobConvertOptions &other);

    bool ExportClob = false;
    bool ExportBlob = false;
};

// Large objects written to files of their own, in numbered sub-folders of a root folder that
// hold FolderFileCount rows each; the value of the column becomes the file's name.
class TBlobUnloadOptions : public TLobConvertOptions
{
public:
    static constexpr int DefaultFolderFileCount = 1000;

    void SaveToFile(TIniFile &ini, const QString &section) override;
    void LoadFromFile(const TMyIniFile &ini, const QString &section) override;
    bool SameAs(const TDataConvertModel &other) const override;
    void Assign(const TLobConvertOptions &other) override;

    // FolderRoot/<row div FolderFileCount>/<row>, both numbers written with 8 digits.
    QString GetLobFileBase(int row) const;
    // Creates FolderRoot and the row's sub-folder when missing.
    void EnsureLobFolder(int row) const;

    bool ToSeparateFile = false;
    QString FolderRoot;
    int FolderFileCount = DefaultFolderFileCount;

private:
    QString SubFolder(int row) const;
};

} // namespace tolvane
