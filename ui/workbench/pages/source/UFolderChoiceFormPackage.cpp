/*
 * Finds the folder controls on a form by object name, checks their types and offers them to a
 * view. Bind has to run before NewView, because the view connects to the controls as soon as it is
 * constructed.
 */
#include "ui/workbench/pages/source/UFolderChoiceFormPackage.h"

#include "core/base/UDBUtils.h"
#include "platform/UException.h"
#include "ui/widgets/UVxBalloonHint.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/source/UFolderChoiceFormView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>

namespace tolvane {

namespace {

template <class T> T *Cast(QObject *control)
{
    // A null control passes through as null; only a control of another type throws. That is what
    // lets an optional control be absent while a mistyped one is still reported.
    auto *typed = qobject_cast<T *>(control);
    if (control && !typed)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return typed;
}

template <class T> T *Required(QObject *owner, const char *name)
{
    return Cast<T>(FindRequiredComponent(owner, QLatin1String(name)));
}

} // namespace

void TFolderChoiceFormPackage::Bind(QObject *owner)
{
    edtDataFolder = Required<TVxDirectoryEdit>(owner, "edtDataFolder");
    cbbFilter = Required<QComboBox>(owner, "cbbFilter");
    chkRecursive = Required<QCheckBox>(owner, "chkRecursive");
    lblFileCount = Required<QLabel>(owner, "lblFileCount");
    btnPreview = Required<QPushButton>(owner, "btnPreview");
    hintPreview = Required<TVxBalloonHint>(owner, "hintPreview");
    chkMoveFiles = Required<QCheckBox>(owner, "chkMoveFiles");
    edtMoveToFolder = Required<TVxDirectoryEdit>(owner, "edtMoveToFolder");
    lblMoveToFolder = Required<QLabel>(owner, "lblMoveToFolder");
    // Looked up without Required, so the pointer may stay null and users of it have to test it.
    lblFirstFile = Cast<QLabel>(FindComponentByName(owner, QStringLiteral("lblFirstFile")));
    chkFileNameAsColumn = Required<QCheckBox>(owner, "chkFileNameAsColumn");
    chkWithoutExt = Required<QCheckBox>(owner, "chkWithoutExt");
}

std::unique_ptr<TFolderChoiceView> TFolderChoiceFormPackage::NewView()
{
    // The view keeps a reference to this package, which therefore has to outlive it.
    return std::make_unique<TFolderChoiceFormView>(*this);
}

} // namespace tolvane
