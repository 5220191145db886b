#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"

namespace tolvane {

// The folder a folder destination writes its files into (edtDataFolder) and their encoding
// (cbbEncoding).
class TDestFolderView : public TDataConvertView
{
public:
    TDestFolderView(QObject *dataFolderEdit, QObject *encodingCombo);

    // The proposed folder: "export_tables" in the user's documents folder, created when
    // missing.
    void ProposeFolder();

    virtual QString Folder() const = 0;
    virtual void SetFolder(const QString &folder) = 0;
    virtual QString EncodingText() const = 0;
    virtual void SetEncodingText(const QString &text) = 0;

    QObject *DataFolderEdit() const { return FDataFolderEdit; }
    QObject *EncodingCombo() const { return FEncodingCombo; }

private:
    QObject *FDataFolderEdit;
    QObject *FEncodingCombo;
};

} // namespace tolvane
