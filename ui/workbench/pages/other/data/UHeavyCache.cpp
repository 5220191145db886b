/*
 * Keeps one process-wide list of caches, returned by reference so that callers share it.
 */
#include "ui/workbench/pages/other/data/UHeavyCache.h"

namespace tolvane {

std::vector<std::unique_ptr<THeavyCache>> &HeavyCaches()
{
    static std::vector<std::unique_ptr<THeavyCache>> caches;
    return caches;
}

} // namespace tolvane
