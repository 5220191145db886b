#pragma once
// The dataset field of a column whose values are cursors.
#include "platform/dataset/UFields.h"

namespace tolvane {

class TDACursorField : public TField
{
public:
    TDACursorField() : TField(ftCursor) {}
};

} // namespace tolvane
