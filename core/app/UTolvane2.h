#pragma once
#include "core/app/UTolvane.h"

namespace tolvane {

// The product's application object.
class TTolvane2 final : public TTolvane
{
public:
    // The application object, created and wired on first use.
    static TTolvane2 &Instance();
};

} // namespace tolvane
