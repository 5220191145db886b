#pragma once
#include "ui/workbench/pages/data/UDataConvertView.h"

namespace tolvane {

// The default extension and the open-dialog filter of an export file type.
struct TDestFileType
{
    QString Extension;
    QString Filter;
};
// By the type's text without regard to case ("csv", "xlsx (excel 2007)"); an unknown type is
// its own extension, in lower case, with no filter.
TDestFileType DestFileTypeOf(const QString &fileType);

// The file a file destination writes (edtDataFile, optional) and its encoding (cbbEncoding).
class TDestFileView : public TDataConvertView
{
public:
    // The data-file edit may be absent.
    TDestFileView(QObject *dataFileEdit, QObject *encodingCombo);

    // The type's extension and filter; a file name with an extension gets the type's.
    void SetFileType(const QString &fileType);
    // The file name := the current file's folder (else the documents folder) + the name made
    // safe and lower case + the default extension.
    void SetFileBaseName(const QString &name);
    // With a file edit: a name is required and must be an existing or a creatable file.
    bool Validate() override;

    virtual QString FileName() const = 0;
    virtual void SetFileName(const QString &name) = 0;
    virtual QString DefaultExt() const = 0;
    virtual void SetDefaultExt(const QString &ext) = 0;
    virtual void SetFilter(const QString &filter) = 0;
    virtual QString EncodingText() const = 0;
    virtual void SetEncodingText(const QString &text) = 0;

    QObject *DataFileEdit() const { return FDataFileEdit; }
    QObject *EncodingCombo() const { return FEncodingCombo; }

private:
    QObject *FDataFileEdit;
    QObject *FEncodingCombo;
};

} // namespace tolvane
