/*
 * Checks that the run page classes can be made from "Unit.Class" strings alone, with widgets and
 * plain objects going through separate factory calls and a cast deciding whether the right class
 * came back.
 */
#include "ui/workbench/run/URunPageClasses.h"

#include "core/base/ULog.h"
#include "core/base/URttiUtil.h"
#include "ui/workbench/run/UConvertExecuteUIPackages.h"
#include "ui/workbench/run/UOutputDlg.h"
#include "ui/workbench/run/data/UConvertSessionExecuteController.h"

#include <gtest/gtest.h>

using namespace tolvane;

namespace {

// A null from the factory counts as a failure too, since the cast of null is null.
template <class T> bool CreatesObject(const char *name)
{
    const std::unique_ptr<TObject> object = TRttiUtil::CreateObject(QLatin1String(name));
    return dynamic_cast<T *>(object.get()) != nullptr;
}

template <class T> bool CreatesPage(const char *name)
{
    const std::unique_ptr<QObject> page(TRttiUtil::CreateComponent(QLatin1String(name), nullptr));
    return qobject_cast<T *>(page.get()) != nullptr;
}

TEST(RunPageClasses, TheFactoryMakesThemByTheirNames)
{
    KeepRunPageClasses();
    EXPECT_TRUE(CreatesPage<TOutputDlg>("UOutputDlg.TOutputDlg"));
    EXPECT_TRUE(CreatesPage<TOutputAllDlg>("UOutputAllDlg.TOutputAllDlg"));
    // The counter-check: the name is that of the other page, so the cast must give null.
    EXPECT_FALSE(CreatesPage<TOutputAllDlg>("UOutputDlg.TOutputDlg"));
    // Factory name and C++ class differ here: TConvertExecuteUIPackage yields a
    // TFormSingleExecuteUIPackage.
    EXPECT_TRUE(CreatesObject<TFormSingleExecuteUIPackage>(
        "UConvertExecuteUIPackage.TConvertExecuteUIPackage"));
    EXPECT_TRUE(CreatesObject<TFormNItemConvertExecuteUIPackage>(
        "UNItemConvertExecuteUIPackage.TNItemConvertExecuteUIPackage"));
    EXPECT_TRUE(CreatesObject<TConvertSessionExecuteController>(
        "UConvertSessionExecuteController.TConvertSessionExecuteController"));
    EXPECT_TRUE(CreatesObject<TNItemConvertSessionExecuteController>(
        "UNItemConvertSessionExecuteController.TNItemConvertSessionExecuteController"));
}

} // namespace
