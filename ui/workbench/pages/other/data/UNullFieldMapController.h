#pragma once
#include "ui/workbench/pages/dest/data/UFieldMapController.h"

namespace tolvane {

// The field map of destinations that map no fields themselves (a set of tables): nothing to
// fill, load or save.
class TNullFieldMapController : public TFieldMapController
{
public:
    void SaveSessionOptions() override {}
    void LoadSessionOptions() override {}
    void FillSourceColumns() override {}
    void FillDestFields() override {}
    void SourceSetChanged() override {}
    void DestSetChanged() override {}
};

} // namespace tolvane
