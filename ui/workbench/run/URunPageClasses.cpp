/*
 * Registers classes under fixed text names, so that pages, packages and controllers can be created
 * from a name alone. KeepRunPageClasses therefore has to run before the first such creation. Pages
 * go through KeepPage, which also settles who deletes them.
 */
#include "ui/workbench/run/URunPageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"
#include "ui/workbench/run/UOutputDlg.h"
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

namespace tolvane {

namespace {

// A page is a window of its own; it goes with its owner.
template <class TDlg> void KeepPage(const QString &name)
{
    TRttiUtil::KeepComponentClass(name, [](QObject *owner) -> QObject * {
        if (auto *widget = qobject_cast<QWidget *>(owner))
            return new TDlg(widget);
        // Qt takes only a widget as a widget's parent, so under another kind of owner the page has
        // no parent and is deleted on the owner's destroyed signal. With the page as context,
        // deleting it earlier drops the connection.
        auto *page = new TDlg;
        if (owner)
            QObject::connect(owner, &QObject::destroyed, page, [page] { delete page; });
        return page;
    });
}

} // namespace

void KeepRunPageClasses()
{
    KeepPage<TOutputDlg>(QStringLiteral("UOutputDlg.TOutputDlg"));
    KeepPage<TOutputAllDlg>(QStringLiteral("UOutputAllDlg.TOutputAllDlg"));
    TRttiUtil::KeepClass<TFormSingleExecuteUIPackage>(
        QStringLiteral("UConvertExecuteUIPackage.TConvertExecuteUIPackage"));
    TRttiUtil::KeepClass<TFormNItemConvertExecuteUIPackage>(
        QStringLiteral("UNItemConvertExecuteUIPackage.TNItemConvertExecuteUIPackage"));
    TRttiUtil::KeepClass<TConvertSessionExecuteController>(
        QStringLiteral("UConvertSessionExecuteController.TConvertSessionExecuteController"));
    TRttiUtil::KeepClass<TNItemConvertSessionExecuteController>(
        QStringLiteral("UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController"));
}

} // namespace tolvane
