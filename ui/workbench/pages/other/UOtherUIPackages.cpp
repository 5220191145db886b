/*
 * Binds the abstract views and packages of file, folder and item map pages to real widgets. A
 * package's Bind looks the widgets up by object name and keeps plain pointers to them; NewView
 * then hands these to a view, so Bind has to come first. The views pass reads and writes straight
 * to the widgets and turn the widgets' change signals into OnChange events.
 */
#include "ui/workbench/pages/other/UOtherUIPackages.h"

#include "core/base/UDBUtils.h"
#include "core/base/URttiUtil.h"
#include "ui/grid/GrGrid.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/summary/UStringGrid.h"

#include <QAbstractButton>
#include <QComboBox>

namespace tolvane {

namespace {

const QString OnChangeEvent = QStringLiteral("OnChange");

// For widgets the part can't work without; callers use the result with no null check.
template <class T> T *FindControl(QObject *owner, const char *name)
{
    return TRttiUtil::CastTo<T>(FindRequiredComponent(owner, QString::fromLatin1(name)));
}

// Null means that no component has the name. One that is found still goes through the cast to T.
template <class T> T *FindOptionalControl(QObject *owner, const char *name)
{
    QObject *found = FindComponentByName(owner, QString::fromLatin1(name));
    return found ? TRttiUtil::CastTo<T>(found) : nullptr;
}

// The combo's edits and choices are its OnChange.
void ForwardComboChange(TDataConvertView &view, QComboBox *combo)
{
    // The combo is the context object, so the connection ends with the combo and not with the
    // view. The lambda holds the view by reference, so the view must be alive whenever the text
    // changes. The signal also comes when code sets the text, not just when the user does.
    QObject::connect(combo, &QComboBox::currentTextChanged, combo,
                     [&view, combo] { view.FireEvent(combo, OnChangeEvent); });
}

void ForwardEditChange(TDataConvertView &view, TVxFileDirEdit *edit)
{
    QObject::connect(edit, &TVxFileDirEdit::OnChange, edit,
                     [&view, edit] { view.FireEvent(edit, OnChangeEvent); });
}

} // namespace

TQtDestFileView::TQtDestFileView(TVxFilenameEdit *dataFile, QComboBox *encoding)
    : TDestFileView(dataFile, encoding), FDataFile(dataFile), FEncoding(encoding)
{
    // A form without a file edit is valid, so each use of FDataFile in this class is guarded; the
    // encoding combo is required.
    if (FDataFile)
        ForwardEditChange(*this, FDataFile);
    ForwardComboChange(*this, FEncoding);
}

QString TQtDestFileView::FileName() const
{
    return FDataFile ? FDataFile->FileName() : QString();
}

void TQtDestFileView::SetFileName(const QString &name)
{
    if (FDataFile)
        FDataFile->SetFileName(name);
}

QString TQtDestFileView::DefaultExt() const
{
    // With an edit the answer is the edit's own extension; the stored copy serves only a form that
    // has none.
    return FDataFile ? FDataFile->DefaultExt() : FDefaultExt;
}

void TQtDestFileView::SetDefaultExt(const QString &ext)
{
    FDefaultExt = ext;
    if (FDataFile)
        FDataFile->SetDefaultExt(ext);
}

void TQtDestFileView::SetFilter(const QString &filter)
{
    if (FDataFile)
        FDataFile->SetFilter(filter);
}

QString TQtDestFileView::EncodingText() const
{
    return FEncoding->currentText();
}

void TQtDestFileView::SetEncodingText(const QString &text)
{
    // On a combo that is not editable, a text that matches no item leaves the choice as it was.
    FEncoding->setCurrentText(text);
}

void TQtDestFileUIPackage::Bind(QObject *owner)
{
    FDataFile = FindOptionalControl<TVxFilenameEdit>(owner, "edtDataFile");
    FEncoding = FindControl<QComboBox>(owner, "cbbEncoding");
}

std::unique_ptr<TDestFileView> TQtDestFileUIPackage::NewView()
{
    return std::make_unique<TQtDestFileView>(FDataFile, FEncoding);
}

TQtDestFolderView::TQtDestFolderView(TVxDirectoryEdit *dataFolder, QComboBox *encoding)
    : TDestFolderView(dataFolder, encoding), FDataFolder(dataFolder), FEncoding(encoding)
{
    ForwardEditChange(*this, FDataFolder);
    ForwardComboChange(*this, FEncoding);
}

QString TQtDestFolderView::Folder() const
{
    return FDataFolder->Directory();
}

void TQtDestFolderView::SetFolder(const QString &folder)
{
    FDataFolder->SetDirectory(folder);
}

QString TQtDestFolderView::EncodingText() const
{
    return FEncoding->currentText();
}

void TQtDestFolderView::SetEncodingText(const QString &text)
{
    FEncoding->setCurrentText(text);
}

void TQtDestFolderUIPackage::Bind(QObject *owner)
{
    FDataFolder = FindControl<TVxDirectoryEdit>(owner, "edtDataFolder");
    FEncoding = FindControl<QComboBox>(owner, "cbbEncoding");
}

std::unique_ptr<TDestFolderView> TQtDestFolderUIPackage::NewView()
{
    auto view = std::make_unique<TQtDestFolderView>(FDataFolder, FEncoding);
    // Done before the view is handed out, so the caller's first read of Folder already sees the
    // outcome.
    view->ProposeFolder();
    return view;
}

void TQtItemMapUIPackage::Bind(QObject *owner)
{
    FTables = FindControl<TGrReportGrid>(owner, "grdTables");
    FSelectAll = FindControl<QAbstractButton>(owner, "btnSelectAll");
    FSelectNone = FindControl<QAbstractButton>(owner, "btnSelectNone");
}

void TQtItemMapUIPackage::ShowItems(const QStringList &names)
{
    // Old rows go first, so the row numbers below match the positions in names. Column 0 is the
    // tick and column 1 the name, and each item starts ticked.
    FTables->ClearRows();
    FTables->AddRow(int(names.size()));
    for (int row = 0; row < names.size(); ++row) {
        FTables->SetCells(1, row, names[row]);
        FTables->Cell(0, row).SetAsBoolean(true);
    }
}

IStringGrid *TQtShowDataSourceUIPackage::FindDataGrid(QObject *owner)
{
    // qobject_cast passes null through and gives null for another class, so a missing grid and a
    // grdData of a different type look the same to the caller.
    return qobject_cast<TStringGrid *>(FindComponentByName(owner, QStringLiteral("grdData")));
}

} // namespace tolvane
