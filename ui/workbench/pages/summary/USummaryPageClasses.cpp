#include "ui/workbench/pages/summary/USummaryPageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/other/UOtherUIPackages.h"
#include "ui/workbench/pages/other/data/UDestFileController.h"
#include "ui/workbench/pages/other/data/UDestSetContainController.h"
#include "ui/workbench/pages/other/data/UFileExportController.h"
#include "ui/workbench/pages/other/data/UNullItemMapController.h"
#include "ui/workbench/pages/other/data/UNullItemMapUIPackage.h"
#include "ui/workbench/pages/summary/UPreviewSummaryDlg.h"
#include "ui/workbench/pages/summary/USimpleSummaryDlg.h"
#include "ui/workbench/pages/summary/USummaryUIPackages.h"
#include "ui/workbench/pages/summary/data/UConvertMiscController.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectController.h"
#include "ui/workbench/pages/summary/data/UGridPreviewController.h"

#include <QWidget>

namespace tolvane {

namespace {

template <class TForm> void KeepForm(const QString &qualifiedName)
{
    TRttiUtil::KeepComponentClass(qualifiedName, [](QObject *owner) -> QObject * {
        return new TForm(qobject_cast<QWidget *>(owner));
    });
}

// The window's subclass, made under the name of the class it stands for.
template <class TConcrete> void KeepAs(const QString &qualifiedName)
{
    TRttiUtil::KeepObjectClass(qualifiedName, []() -> std::unique_ptr<TObject> {
        return std::make_unique<TConcrete>();
    });
}

} // namespace

void KeepSummaryPageClasses()
{
    KeepForm<TPreviewSummaryDlg>(QStringLiteral("UPreviewSummaryDlg.TPreviewSummaryDlg"));
    KeepForm<TSimpleSummaryDlg>(QStringLiteral("USimpleSummaryDlg.TSimpleSummaryDlg"));

    KeepAs<TQtConvertRowsSelectUIPackage>(
        QStringLiteral("UConvertRowsSelectUIPackage.TConvertRowsSelectUIPackage"));
    KeepAs<TQtConvertMiscUIPackage>(QStringLiteral("UConvertMiscUIPackage.TConvertMiscUIPackage"));
    KeepAs<TQtGridPreviewUIPackage>(QStringLiteral("UGridPreviewUIPackage.TGridPreviewUIPackage"));
    TRttiUtil::KeepClass<TConvertRowsSelectController>(
        QStringLiteral("UConvertRowsSelectController.TConvertRowsSelectController"));
    TRttiUtil::KeepClass<TConvertMiscController>(
        QStringLiteral("UConvertMiscController.TConvertMiscController"));
    TRttiUtil::KeepClass<TGridPreviewController>(
        QStringLiteral("UGridPreviewController.TGridPreviewController"));
    TRttiUtil::KeepClass<TNullPreviewController>(
        QStringLiteral("UNullPreviewController.TNullPreviewController"));

    TRttiUtil::KeepClass<TNullItemMapUIPackage>(
        QStringLiteral("UNullItemMapUIPackage.TNullItemMapUIPackage"));
    TRttiUtil::KeepClass<TNullItemMapController>(
        QStringLiteral("UNullItemMapController.TNullItemMapController"));
    KeepAs<TQtItemMapUIPackage>(QStringLiteral("UItemMapUIPackage.TItemMapUIPackage"));
    KeepAs<TQtDestFileUIPackage>(QStringLiteral("UDestFileUIPackage.TDestFileUIPackage"));
    KeepAs<TQtDestFolderUIPackage>(QStringLiteral("UDestFolderUIPackage.TDestFolderUIPackage"));
    TRttiUtil::KeepClass<TDestFileController>(
        QStringLiteral("UDestFileController.TDestFileController"));
    TRttiUtil::KeepClass<TFileExportController>(
        QStringLiteral("UFileExportController.TFileExportController"));
    TRttiUtil::KeepClass<TDestSetContainController>(
        QStringLiteral("UDestSetContainController.TDestSetContainController"));
}

} // namespace tolvane
