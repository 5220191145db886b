/*
 * Collects the XML source part's controls from a page form by object name and makes the view over
 * them. Bind must come before NewView, because the view's constructor already uses the bound
 * pointers. The view also keeps a reference to this package, which therefore has to outlive it.
 */
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"

#include "core/base/UDBUtils.h"
#include "platform/UException.h"
#include "ui/editor/SxEditView.h"
#include "ui/widgets/VxFileDirEdit.h"
#include "ui/workbench/pages/source/UXmlSourceFormView.h"

#include <QComboBox>
#include <QLabel>
#include <QTableWidget>
#include <QTreeView>

namespace tolvane {

namespace {

template <class T> T *Required(QObject *owner, const char *name)
{
    auto *control = qobject_cast<T *>(FindRequiredComponent(owner, QLatin1String(name)));
    // A control with the right name but another class ends here as well, so Required never returns
    // null.
    if (!control)
        throw EInvalidCast(QStringLiteral("Invalid class typecast"));
    return control;
}

} // namespace

void TXmlSourceFormPackage::Bind(QObject *owner)
{
    lblDataFile = Required<QLabel>(owner, "lblDataFile");
    edtDataFile = Required<TVxFilenameEdit>(owner, "edtDataFile");
    cbbShowAs = Required<QComboBox>(owner, "cbbShowAs");
    edtFileContent = Required<TSxEdit>(owner, "edtFileContent");
    tvNodes = Required<QTreeView>(owner, "tvNodes");
    cbbSublevel = Required<QComboBox>(owner, "cbbSublevel");
    cbbRecordOn = Required<QComboBox>(owner, "cbbRecordOn");
    lblValueNode = Required<QLabel>(owner, "lblValueNode");
    lblRows = Required<QLabel>(owner, "lblRows");
    grdSheet = Required<QTableWidget>(owner, "grdSheet");
    // The set type is read once, at binding time, so it has to be set before; an empty one also
    // disables the edit.
    if (SetType() != QLatin1String("SetType1To1"))
        edtDataFile->setEnabled(false);
}

std::unique_ptr<TXmlSourceView> TXmlSourceFormPackage::NewView()
{
    return std::make_unique<TXmlSourceFormView>(*this);
}

} // namespace tolvane
