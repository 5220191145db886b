/*
 * Puts the folder part's abstract view onto real Qt controls. User actions travel from a control's
 * signal through FireEvent into the base class under an event name, and the base class reaches the
 * controls through the small getters and setters here. The view holds no state of its own: each
 * value is read from or written to a control of the package at the moment of the call.
 */
#include "ui/workbench/pages/source/UFolderChoiceFormView.h"

#include "platform/UGuard.h"
#include "ui/widgets/UVxBalloonHint.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/source/UFolderChoiceFormPackage.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tolvane {

// The base class receives the same control pointers that are later passed to FireEvent as the
// sender. The package must be bound by now, as the connections below use its controls.
TFolderChoiceFormView::TFolderChoiceFormView(TFolderChoiceFormPackage &package)
    : TFolderChoiceView({package.edtDataFolder, package.cbbFilter, package.chkRecursive,
                         package.btnPreview, package.chkFileNameAsColumn, package.chkMoveFiles,
                         package.edtMoveToFolder}),
      FPackage(package)
{
    // Builds a slot that remembers its control and event name. Only the pointer to the name is
    // kept, so pass string literals. The connections use the control as their context and end with
    // it, not with this view, so the view has to live as long as the controls can signal.
    auto fire = [this](QObject *control, const char *event) {
        return [this, control, event] {
            Guarded([&] { FireEvent(control, QLatin1String(event)); });
        };
    };
    // Unlike the clicks below, textChanged and currentTextChanged also fire when code changes the
    // text, so a setter called from a handler can lead back into FireEvent.
    QObject::connect(FPackage.edtDataFolder, &QLineEdit::textChanged, FPackage.edtDataFolder,
                     fire(FPackage.edtDataFolder, "OnChange"));
    QObject::connect(FPackage.cbbFilter, &QComboBox::currentTextChanged, FPackage.cbbFilter,
                     fire(FPackage.cbbFilter, "OnChange"));
    // Clicks only: a box set by the controller is no choice of the user's.
    for (QAbstractButton *button : {static_cast<QAbstractButton *>(FPackage.chkRecursive),
                                    static_cast<QAbstractButton *>(FPackage.btnPreview),
                                    static_cast<QAbstractButton *>(FPackage.chkFileNameAsColumn),
                                    static_cast<QAbstractButton *>(FPackage.chkMoveFiles)})
        QObject::connect(button, &QAbstractButton::clicked, button, fire(button, "OnClick"));
}

bool TFolderChoiceFormView::GetRecursive() const
{
    return FPackage.chkRecursive->isChecked();
}

void TFolderChoiceFormView::SetRecursive(bool value)
{
    // Emits no clicked signal, so the OnClick event is not fired from here.
    FPackage.chkRecursive->setChecked(value);
}

bool TFolderChoiceFormView::GetFileNameAsColumn() const
{
    return FPackage.chkFileNameAsColumn->isChecked();
}

bool TFolderChoiceFormView::GetWithoutExt() const
{
    return FPackage.chkWithoutExt->isChecked();
}

void TFolderChoiceFormView::SetWithoutExt(bool value)
{
    FPackage.chkWithoutExt->setChecked(value);
}

bool TFolderChoiceFormView::GetMoveFiles() const
{
    return FPackage.chkMoveFiles->isChecked();
}

void TFolderChoiceFormView::SetFileCount(const QString &text)
{
    FPackage.lblFileCount->setText(text);
}

void TFolderChoiceFormView::SetFirstFile(const QString &text)
{
    // The one control a form may leave out; without it the text is dropped.
    if (!FPackage.lblFirstFile)
        return;
    // The label may show the path shortened: its hint holds it whole.
    FPackage.lblFirstFile->setText(text);
    FPackage.lblFirstFile->setToolTip(text);
}

QString TFolderChoiceFormView::DataFolderText() const
{
    return FPackage.edtDataFolder->Directory();
}

void TFolderChoiceFormView::SetDataFolderText(const QString &folder)
{
    FPackage.edtDataFolder->SetDirectory(folder);
}

QString TFolderChoiceFormView::FilterText() const
{
    return FPackage.cbbFilter->currentText();
}

void TFolderChoiceFormView::SetFilterText(const QString &filter)
{
    // On an editable box this sets the text as it is; on a fixed list it selects the matching
    // entry and changes nothing if there is none.
    FPackage.cbbFilter->setCurrentText(filter);
}

void TFolderChoiceFormView::SetFileNameAsColumnChecked(bool value)
{
    FPackage.chkFileNameAsColumn->setChecked(value);
}

void TFolderChoiceFormView::SetWithoutExtEnabled(bool enabled)
{
    FPackage.chkWithoutExt->setEnabled(enabled);
}

void TFolderChoiceFormView::SetMoveFilesChecked(bool value)
{
    // No OnClick follows, so a caller that changes the box has to bring the target folder's
    // enabled state in line itself.
    FPackage.chkMoveFiles->setChecked(value);
}

void TFolderChoiceFormView::SetMoveToFolderEnabled(bool enabled)
{
    FPackage.edtMoveToFolder->setEnabled(enabled);
}

QString TFolderChoiceFormView::MoveToFolderText() const
{
    return FPackage.edtMoveToFolder->Directory();
}

void TFolderChoiceFormView::SetMoveToFolderText(const QString &folder)
{
    FPackage.edtMoveToFolder->SetDirectory(folder);
}

void TFolderChoiceFormView::ShowPreviewHint(const QString &text, int milliseconds)
{
    FPackage.hintPreview->ActivateHint(FPackage.btnPreview, text, QString(), milliseconds);
}

void TFolderChoiceFormView::CancelPreviewHint()
{
    FPackage.hintPreview->CancelHint();
}

} // namespace tolvane
