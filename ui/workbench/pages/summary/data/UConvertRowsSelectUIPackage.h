#pragma once
#include "ui/workbench/pages/data/UPartUIPackage.h"

#include <memory>

namespace tolvane {

class TConvertRowsSelectView;

// The rows-to-convert part of the summary page: binds cbbConvertRows, edtConvertRows,
// edtSkipRows and lblSkipRows and makes the view over them.
class TConvertRowsSelectUIPackage : public TPartUIPackage
{
public:
    virtual std::unique_ptr<TConvertRowsSelectView> NewView() = 0;
};

} // namespace tolvane
