#pragma once
// The destination page's UI packages on its widgets: each finds its controls on the page by
// name and makes the view over them.
#include "ui/workbench/pages/dest/data/UDestSchemaUIPackage.h"
#include "ui/workbench/pages/dest/data/UDestTableUIPackage.h"
#include "ui/workbench/pages/dest/data/UFieldMapUIPackage.h"
#include "ui/workbench/pages/dest/data/UTableDestUIPackage.h"
#include "ui/workbench/pages/dest/UDestPageViews.h"

class QWidget;

namespace tolvane {

class TWidgetDestSchemaUIPackage : public TDestSchemaUIPackage
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TDestSchemaView> NewView() override;

private:
    QLabel *FLabel = nullptr;
    QComboBox *FCombo = nullptr;
    QWidget *FTableList = nullptr; // optional; no page of this program has one
};

class TWidgetDestTableUIPackage : public TDestTableUIPackage
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TDestTableView> NewView() override;

private:
    TDestTableWidgets FWidgets;
};

// Both parts of a table destination, bound to the same page.
class TWidgetTableDestUIPackage : public TTableDestUIPackage
{
public:
    void Bind(QObject *owner) override;
    TDestSchemaUIPackage &SchemaPart() override { return FSchema; }
    TDestTableUIPackage &TablePart() override { return FTable; }

private:
    TWidgetDestSchemaUIPackage FSchema;
    TWidgetDestTableUIPackage FTable;
};

class TWidgetFieldMapUIPackage : public TFieldMapUIPackage
{
public:
    void Bind(QObject *owner) override;
    std::unique_ptr<TTableFieldMapView> NewView() override;

private:
    QCheckBox *FMapColumns = nullptr; // optional
    TGrReportGrid *FGrid = nullptr;
    QAbstractButton *FSelectAll = nullptr;
    QAbstractButton *FSelectNone = nullptr;
};

} // namespace tolvane
