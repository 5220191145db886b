#include "core/model/USessionModelFactory.h"

namespace tolvane {

ISessionModelFactory::~ISessionModelFactory() = default;

} // namespace tolvane
