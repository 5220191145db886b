/*
 * Ties class name strings to the code that makes the objects, so that each of these classes can be
 * asked for by name at run time. Page forms are registered as components built with an owner, two
 * UI packages with a lambda that makes them, and the controllers and the set package by their type
 * alone. The strings are not derived from the C++ types, so renaming a class here leaves its
 * registered name as it is.
 */
#include "ui/workbench/pages/source/USourcePageClasses.h"

#include "core/base/URttiUtil.h"
#include "ui/workbench/pages/source/data/U1ItemSourceSetController.h"
#include "ui/workbench/pages/source/data/UNItemSourceSetController.h"
#include "ui/workbench/pages/source/data/UNItemSourceSetUIPackage.h"
#include "ui/workbench/pages/source/UFolderChoiceFormPackage.h"
#include "ui/workbench/pages/source/UOpenFolderDlg.h"
#include "ui/workbench/pages/source/UOpenUrlDlg.h"
#include "ui/workbench/pages/source/UOpenXmlDlg.h"
#include "ui/workbench/pages/source/UXmlSourceFormPackage.h"
#include "ui/workbench/pages/source/data/UFolderChoiceController.h"
#include "ui/workbench/pages/source/data/UXmlSourceController.h"

namespace tolvane {

namespace {

template <class TForm> void KeepForm(const char *qualifiedName)
{
    // The lambda captures nothing; the form class comes in through the template argument. An owner
    // that is null or no widget casts to null, and the form is then made without a parent.
    TRttiUtil::KeepComponentClass(QLatin1String(qualifiedName), [](QObject *owner) -> QObject * {
        return new TForm(qobject_cast<QWidget *>(owner));
    });
}

} // namespace

void KeepSourcePageClasses()
{
    KeepForm<TOpenXmlDlg>("UOpenXmlDlg.TOpenXmlDlg");
    KeepForm<TOpenFolderDlg>("UOpenFolderDlg.TOpenFolderDlg");
    KeepForm<TOpenUrlDlg>("UOpenUrlDlg.TOpenUrlDlg");
    // The name is that of the abstract UI package, while the object made is the subclass that
    // finds real widgets on a form.
    TRttiUtil::KeepObjectClass(QStringLiteral("UXmlSourceUIPackage.TXmlSourceUIPackage"),
                               [] { return std::make_unique<TXmlSourceFormPackage>(); });
    TRttiUtil::KeepObjectClass(QStringLiteral("UFolderChoiceUIPackage.TFolderChoiceUIPackage"),
                               [] { return std::make_unique<TFolderChoiceFormPackage>(); });
    TRttiUtil::KeepClass<TXmlSourceController>(
        QStringLiteral("UXmlSourceController.TXmlSourceController"));
    TRttiUtil::KeepClass<TFolderChoiceController>(
        QStringLiteral("UFolderChoiceController.TFolderChoiceController"));
    TRttiUtil::KeepClass<T1ItemSourceSetController>(
        QStringLiteral("U1ItemSourceSetController.T1ItemSourceSetController"));
    TRttiUtil::KeepClass<TNItemSourceSetController>(
        QStringLiteral("UNItemSourceSetController.TNItemSourceSetController"));
    TRttiUtil::KeepClass<TNItemSourceSetUIPackage>(
        QStringLiteral("UNItemSourceSetUIPackage.TNItemSourceSetUIPackage"));
}

} // namespace tolvane
