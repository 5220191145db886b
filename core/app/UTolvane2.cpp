/*
 * Gives access to the application object, creating one when no TTolvane2 exists yet.
 */
#include "core/app/UTolvane2.h"

namespace tolvane {

TTolvane2 &TTolvane2::Instance()
{
    if (HasInstance())
        if (auto *app = dynamic_cast<TTolvane2 *>(&TApp::Instance()))
            return *app;
    return Create<TTolvane2>();
}

} // namespace tolvane
