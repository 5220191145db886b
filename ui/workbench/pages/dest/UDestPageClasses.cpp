/*
 * Registers the destination dialog, its UI packages and its controllers under "unit.class"
 * strings. Packages are registered under their abstract names with factories for the widget
 * versions, so code that asks by name need not know the widget classes. The strings are not
 * checked by the compiler: renaming a class leaves its registered name as it was.
 */
#include "ui/workbench/pages/dest/UDestPageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/dest/data/U1ItemDestSetController.h"
#include "ui/workbench/pages/dest/UDestPagePackages.h"
#include "ui/workbench/pages/dest/USetTableDlg.h"
#include "ui/workbench/pages/dest/data/UTableDestController.h"
#include "ui/workbench/pages/dest/data/UTableFieldMapController.h"

namespace tolvane {

void KeepDestPageClasses()
{
    TRttiUtil::KeepComponentClass(QStringLiteral("USetTableDlg.TSetTableDlg"),
                                  [](QObject *owner) -> QObject * {
                                      // An owner that is null or no widget casts to null, and the
                                      // dialog is then made without a parent.
                                      return new TSetTableDlg(qobject_cast<QWidget *>(owner));
                                  });
    // The packages by the names of their abstract classes make the ones on widgets.
    TRttiUtil::KeepObjectClass(QStringLiteral("UTableDestUIPackage.TTableDestUIPackage"),
                               [] { return std::make_unique<TWidgetTableDestUIPackage>(); });
    TRttiUtil::KeepObjectClass(QStringLiteral("UDestSchemaUIPackage.TDestSchemaUIPackage"),
                               [] { return std::make_unique<TWidgetDestSchemaUIPackage>(); });
    TRttiUtil::KeepObjectClass(QStringLiteral("UDestTableUIPackage.TDestTableUIPackage"),
                               [] { return std::make_unique<TWidgetDestTableUIPackage>(); });
    TRttiUtil::KeepObjectClass(QStringLiteral("UFieldMapUIPackage.TFieldMapUIPackage"),
                               [] { return std::make_unique<TWidgetFieldMapUIPackage>(); });
    // The controllers are registered as themselves: the template argument names the class, so no
    // factory is passed.
    TRttiUtil::KeepClass<TTableDestController>(
        QStringLiteral("UTableDestController.TTableDestController"));
    TRttiUtil::KeepClass<TTableFieldMapController>(
        QStringLiteral("UTableFieldMapController.TTableFieldMapController"));
    TRttiUtil::KeepClass<T1ItemDestSetController>(
        QStringLiteral("U1ItemDestSetController.T1ItemDestSetController"));
}

} // namespace tolvane
