#include "platform/UObject.h"

namespace tolvane {

TObject::~TObject() = default;

} // namespace tolvane
