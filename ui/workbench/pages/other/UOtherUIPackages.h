#pragma once
// The parts of page kinds this program's sessions never open, over the widgets of a form: the
// file and folder of a file or folder destination and the item map's grid and buttons.
#include "ui/workbench/pages/other/data/UDestFileUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFileView.h"
#include "ui/workbench/pages/other/data/UDestFolderUIPackage.h"
#include "ui/workbench/pages/other/data/UDestFolderView.h"
#include "ui/workbench/pages/other/data/UItemMapUIPackage.h"
#include "ui/workbench/pages/other/data/UShowDataSourceUIPackage.h"

class QAbstractButton;
class QComboBox;

namespace tolvane {

class TGrReportGrid;
class TVxDirectoryEdit;
class TVxFilenameEdit;

class TQtDestFileView : public TDestFileView
{
public:
    TQtDestFileView(TVxFilenameEdit *dataFile, QComboBox *encoding);

    QString FileName() const override;
    void SetFileName(const QString &name) override;
    QString DefaultExt() const override;
    void SetDefaultExt(const QString &ext) override;
    void SetFilter(const QString &filter) override;
    QString EncodingText() const override;
    void SetEncodingText(const QString &text) override;

private:
    TVxFilenameEdit *FDataFile; // may be absent
    QComboBox *FEncoding;
    QString FDefaultExt; // kept here when the form has no file edit
};

class TQtDestFileUIPackage : public TDestFileUIPackage
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TDestFileView> NewView() override;

private:
    TVxFilenameEdit *FDataFile = nullptr;
    QComboBox *FEncoding = nullptr;
};

class TQtDestFolderView : public TDestFolderView
{
public:
    TQtDestFolderView(TVxDirectoryEdit *dataFolder, QComboBox *encoding);

    QString Folder() const override;
    void SetFolder(const QString &folder) override;
    QString EncodingText() const override;
    void SetEncodingText(const QString &text) override;

private:
    TVxDirectoryEdit *FDataFolder;
    QComboBox *FEncoding;
};

class TQtDestFolderUIPackage : public TDestFolderUIPackage
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TDestFolderView> NewView() override;

private:
    TVxDirectoryEdit *FDataFolder = nullptr;
    QComboBox *FEncoding = nullptr;
};

class TQtItemMapUIPackage : public TItemMapUIPackage
{
public:
    void Bind(QObject *owner) override;
    void ShowItems(const QStringList &names) override;
    TGrReportGrid *Tables() const { return FTables; }
    QAbstractButton *SelectAllButton() const { return FSelectAll; }
    QAbstractButton *SelectNoneButton() const { return FSelectNone; }

private:
    TGrReportGrid *FTables = nullptr;
    QAbstractButton *FSelectAll = nullptr;
    QAbstractButton *FSelectNone = nullptr;
};

// Finds the optional data grid (grdData) of a source page that shows its data.
class TQtShowDataSourceUIPackage : public TShowDataSourceUIPackage
{
protected:
    IStringGrid *FindDataGrid(QObject *owner) override;
};

} // namespace tolvane
