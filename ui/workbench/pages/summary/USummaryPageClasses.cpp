/*
 * Fills the program's class registry with the summary dialogs, their UI packages and controllers,
 * and those of the file, folder and item map pages, each under a "Unit.Class" string. Dialogs are
 * made with an owner, while window-side packages are made in place of the class their string
 * names. The last step installs the function through which the file destination controller shows a
 * file. Creation by one of these names depends on this function having run first.
 */
#include "ui/workbench/pages/summary/USummaryPageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/base/UScreenFit.h"
#include "ui/workbench/pages/other/UFileViewerForm.h"
#include "ui/workbench/pages/other/UOtherUIPackages.h"
#include "ui/workbench/pages/other/data/UDestFileController.h"
#include "ui/workbench/pages/other/data/UDestFolderController.h"
#include "ui/workbench/pages/other/data/UDestSetContainController.h"
#include "ui/workbench/pages/other/data/UFileDestController.h"
#include "ui/workbench/pages/other/data/UFileDestUIPackage.h"
#include "ui/workbench/pages/other/data/UFolderContainController.h"
#include "ui/workbench/pages/other/data/UFolderContainUIPackage.h"
#include "ui/workbench/pages/other/data/UNItemDestSetController.h"
#include "ui/workbench/pages/other/data/UNItemDestSetUIPackage.h"
#include "ui/workbench/pages/other/data/UNToNItemMapController.h"
#include "ui/workbench/pages/other/data/UNullFieldMapController.h"
#include "ui/workbench/pages/other/data/UShowDataSourceController.h"
#include "ui/workbench/pages/other/data/UFileExportController.h"
#include "ui/workbench/pages/other/data/UNullItemMapController.h"
#include "ui/workbench/pages/other/data/UNullItemMapUIPackage.h"
#include "ui/workbench/pages/summary/UPreviewSummaryDlg.h"
#include "ui/workbench/pages/summary/USimpleSummaryDlg.h"
#include "ui/workbench/pages/summary/USummaryUIPackages.h"
#include "ui/workbench/pages/summary/data/UConvertMiscController.h"
#include "ui/workbench/pages/summary/data/UConvertRowsSelectController.h"
#include "ui/workbench/pages/summary/data/UGridPreviewController.h"

#include <QDesktopServices>
#include <QUrl>
#include <QWidget>

namespace tolvane {

namespace {

// TForm needs a constructor that takes a parent widget.
template <class TForm> void KeepForm(const QString &qualifiedName)
{
    // An owner that is null or no widget casts to null, and the form is then made without a
    // parent. With a parent, Qt's ownership deletes the form; without one, whoever asked for it
    // must.
    TRttiUtil::KeepComponentClass(qualifiedName, [](QObject *owner) -> QObject * {
        return new TForm(qobject_cast<QWidget *>(owner));
    });
}

// The window's subclass, made under the name of the class it stands for.
template <class TConcrete> void KeepAs(const QString &qualifiedName)
{
    // TConcrete must derive from TObject and have a default constructor, as no owner is passed: a
    // package gets its controls later, through Bind. The caller owns the object.
    TRttiUtil::KeepObjectClass(qualifiedName, []() -> std::unique_ptr<TObject> {
        return std::make_unique<TConcrete>();
    });
}

} // namespace

void KeepSummaryPageClasses()
{
    // The compiler does not tie these strings to the template arguments. After renaming a class,
    // the string must stay what the lookups ask for, or the class is no longer found by it.
    KeepForm<TPreviewSummaryDlg>(QStringLiteral("UPreviewSummaryDlg.TPreviewSummaryDlg"));
    KeepForm<TSimpleSummaryDlg>(QStringLiteral("USimpleSummaryDlg.TSimpleSummaryDlg"));

    KeepAs<TQtConvertRowsSelectUIPackage>(
        QStringLiteral("UConvertRowsSelectUIPackage.TConvertRowsSelectUIPackage"));
    // Asking for "UConvertMiscUIPackage.TConvertMiscUIPackage" gives a TQtConvertMiscUIPackage,
    // which works on the real widgets; the asker needs to know the base class alone.
    KeepAs<TQtConvertMiscUIPackage>(QStringLiteral("UConvertMiscUIPackage.TConvertMiscUIPackage"));
    KeepAs<TQtGridPreviewUIPackage>(QStringLiteral("UGridPreviewUIPackage.TGridPreviewUIPackage"));
    // Controllers have no window subclass, so the class named in the string is itself the one
    // registered.
    TRttiUtil::KeepClass<TConvertRowsSelectController>(
        QStringLiteral("UConvertRowsSelectController.TConvertRowsSelectController"));
    TRttiUtil::KeepClass<TConvertMiscController>(
        QStringLiteral("UConvertMiscController.TConvertMiscController"));
    TRttiUtil::KeepClass<TGridPreviewController>(
        QStringLiteral("UGridPreviewController.TGridPreviewController"));
    // The unit half of a name is part of the key, not an include path: no header called
    // UNullPreviewController is included here.
    TRttiUtil::KeepClass<TNullPreviewController>(
        QStringLiteral("UNullPreviewController.TNullPreviewController"));

    TRttiUtil::KeepClass<TNullItemMapUIPackage>(
        QStringLiteral("UNullItemMapUIPackage.TNullItemMapUIPackage"));
    TRttiUtil::KeepClass<TNullItemMapController>(
        QStringLiteral("UNullItemMapController.TNullItemMapController"));
    // These three packages have window subclasses, so they go through KeepAs; registering the base
    // class instead would leave the page without its Qt side.
    KeepAs<TQtItemMapUIPackage>(QStringLiteral("UItemMapUIPackage.TItemMapUIPackage"));
    KeepAs<TQtDestFileUIPackage>(QStringLiteral("UDestFileUIPackage.TDestFileUIPackage"));
    KeepAs<TQtDestFolderUIPackage>(QStringLiteral("UDestFolderUIPackage.TDestFolderUIPackage"));
    TRttiUtil::KeepClass<TDestFileController>(
        QStringLiteral("UDestFileController.TDestFileController"));
    TRttiUtil::KeepClass<TFileExportController>(
        QStringLiteral("UFileExportController.TFileExportController"));
    TRttiUtil::KeepClass<TDestSetContainController>(
        QStringLiteral("UDestSetContainController.TDestSetContainController"));
    TRttiUtil::KeepClass<TDestFolderController>(
        QStringLiteral("UDestFolderController.TDestFolderController"));
    // From here to the field map controller, packages and controllers alike are registered as
    // themselves, with nothing put in their place.
    TRttiUtil::KeepClass<TFileDestUIPackage>(QStringLiteral("UFileDestUIPackage.TFileDestUIPackage"));
    TRttiUtil::KeepClass<TFileDestController>(
        QStringLiteral("UFileDestController.TFileDestController"));
    TRttiUtil::KeepClass<TFolderContainUIPackage>(
        QStringLiteral("UFolderContainUIPackage.TFolderContainUIPackage"));
    TRttiUtil::KeepClass<TFolderContainController>(
        QStringLiteral("UFolderContainController.TFolderContainController"));
    TRttiUtil::KeepClass<TNItemDestSetUIPackage>(
        QStringLiteral("UNItemDestSetUIPackage.TNItemDestSetUIPackage"));
    TRttiUtil::KeepClass<TNItemDestSetController>(
        QStringLiteral("UNItemDestSetController.TNItemDestSetController"));
    TRttiUtil::KeepClass<TNToNItemMapController>(
        QStringLiteral("UNToNItemMapController.TNToNItemMapController"));
    TRttiUtil::KeepClass<TNullFieldMapController>(
        QStringLiteral("UNullFieldMapController.TNullFieldMapController"));
    KeepAs<TQtShowDataSourceUIPackage>(
        QStringLiteral("UShowDataSourceUIPackage.TShowDataSourceUIPackage"));
    TRttiUtil::KeepClass<TShowDataSourceController>(
        QStringLiteral("UShowDataSourceController.TShowDataSourceController"));
    // The function is set on the class, not on one controller, so it serves controllers made later
    // by name as well.
    TFileDestController::SetFileShower([](const QString &fileName, bool withDesktopProgram) {
        // fromLocalFile keeps a path such as "out#1.txt" whole, where parsing it as a URL would
        // take "#1.txt" for a fragment. The main window is looked up at each showing, so it need
        // not exist yet when the classes are registered.
        if (withDesktopProgram)
            QDesktopServices::openUrl(QUrl::fromLocalFile(fileName));
        else
            TFileViewerForm::ShowFile(fileName, ShownMainWindow());
    });
}

} // namespace tolvane
