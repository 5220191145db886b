/*
 * Finds the destination page's controls by name, checks their class and hands them to new views.
 * Bind must run before NewView, since the control pointers are null until then. A missing required
 * control raises, while a missing optional one stays null and reaches the view that way.
 */
#include "ui/workbench/pages/dest/UDestPagePackages.h"

#include "core/base/UDBUtils.h"
#include "platform/UException.h"
#include "ui/grid/GrGrid.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>

namespace tolvane {

namespace {

// The found control as the class the package expects; a control of another class is an
// invalid cast.
template <class T> T *As(QObject *control)
{
    // Null passes through, which lets Optional report an absent control without raising.
    if (!control)
        return nullptr;
    if (auto *typed = qobject_cast<T *>(control))
        return typed;
    // Holds for optional controls as well: a label named "cbMapColumns" raises here instead of
    // counting as absent.
    throw EInvalidCast(QStringLiteral("Invalid class typecast"));
}

template <class T> T *Required(QObject *owner, const char *name)
{
    return As<T>(FindRequiredComponent(owner, QLatin1String(name)));
}

template <class T> T *Optional(QObject *owner, const char *name)
{
    return As<T>(FindComponentByName(owner, QLatin1String(name)));
}

} // namespace

void TWidgetDestSchemaUIPackage::Bind(QObject *owner)
{
    FLabel = Required<QLabel>(owner, "lblDestSchema");
    FCombo = Required<QComboBox>(owner, "cbbDestSchema");
    FTableList = Optional<QWidget>(owner, "grdTableList");
}

std::unique_ptr<TDestSchemaView> TWidgetDestSchemaUIPackage::NewView()
{
    return std::make_unique<TWidgetDestSchemaView>(FLabel, FCombo);
}

void TWidgetDestTableUIPackage::Bind(QObject *owner)
{
    FWidgets.Table = Required<QComboBox>(owner, "cbbDestTable");
    FWidgets.NewTable = Required<QAbstractButton>(owner, "btnNewTable");
    FWidgets.RefreshTables = Required<QAbstractButton>(owner, "btnRefreshTables");
    FWidgets.LoadType = Required<QComboBox>(owner, "cbbLoadType");
    FWidgets.UpdateKeyLabel = Required<QLabel>(owner, "lblUpdateKey");
    FWidgets.UpdateKey = Required<QComboBox>(owner, "cbbUpdateKey");
    FWidgets.ShowTableData = Optional<QAbstractButton>(owner, "btnShowTableData");
    FWidgets.ShowTableCount = Optional<QAbstractButton>(owner, "btnShowTableCount");
}

std::unique_ptr<TDestTableView> TWidgetDestTableUIPackage::NewView()
{
    return std::make_unique<TWidgetDestTableView>(FWidgets);
}

void TWidgetTableDestUIPackage::Bind(QObject *owner)
{
    // Both parts search the same owner, the schema first; if one of its required controls is
    // missing, the exception leaves the table part unbound.
    FSchema.Bind(owner);
    FTable.Bind(owner);
}

void TWidgetFieldMapUIPackage::Bind(QObject *owner)
{
    // The one control a field map page may omit; the grid and both selection buttons must exist.
    FMapColumns = Optional<QCheckBox>(owner, "cbMapColumns");
    FGrid = Required<TGrReportGrid>(owner, "grdFields");
    FSelectAll = Required<QAbstractButton>(owner, "btnSelectAll");
    FSelectNone = Required<QAbstractButton>(owner, "btnSelectNone");
}

std::unique_ptr<TTableFieldMapView> TWidgetFieldMapUIPackage::NewView()
{
    return std::make_unique<TWidgetTableFieldMapView>(FMapColumns, FGrid, FSelectAll, FSelectNone);
}

} // namespace tolvane
