#pragma once
#include "ui/workbench/pages/other/data/UItemMapController.h"

#include <memory>

namespace tolvane {

class TNToNItemMapOptions;

// The item map's destination column, by the destination type: told when either set changed and
// when a run ended.
class TItemMapDestColumnController : public TDataConvertController
{
public:
    virtual void SourceSetChanged() = 0;
    virtual void DestSetChanged() = 0;
    virtual void AfterRun() = 0;
};

// The item map's fields configuration column, by the destination type: told when the items or
// their destinations changed.
class TItemMapFieldsConfigColumnController : public TDataConvertController
{
public:
    virtual void ItemsChanged() = 0;
};

// The map of N sources to N destinations: a grid row per source item, with the columns of the
// source, destination and fields configuration controllers of the session's types.
class TNToNItemMapController : public TItemMapController
{
public:
    TNToNItemMapController();
    ~TNToNItemMapController() override;

    // The three column controllers, appended in this order as sub-controllers, from the
    // session window factory; this program's makes none (no type of it has an item map).
    void SetColumnControllers(std::unique_ptr<TDataConvertController> sourceColumn,
                              std::unique_ptr<TItemMapDestColumnController> destColumn,
                              std::unique_ptr<TItemMapFieldsConfigColumnController> fieldsColumn);

    void SetModel(TDataConvertModel *model) override;
    void SourceSetChanged() override;
    void DestSetChanged() override;
    void AfterRun() override;

protected:
    void InitUIForSubControllers() override;

private:
    TNToNItemMapOptions *FOptions = nullptr;
    std::unique_ptr<TDataConvertController> FSourceColumn;
    std::unique_ptr<TItemMapDestColumnController> FDestColumn;
    std::unique_ptr<TItemMapFieldsConfigColumnController> FFieldsColumn;
};

} // namespace tolvane
