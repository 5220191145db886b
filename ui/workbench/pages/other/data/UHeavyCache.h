#pragma once
#include <memory>
#include <vector>

namespace tolvane {

// A cache that holds much memory and can give it back.
class THeavyCache
{
public:
    virtual ~THeavyCache() = default;
    virtual void Clear() = 0;
};

// The process's heavy caches, made on first use and freed at exit.
std::vector<std::unique_ptr<THeavyCache>> &HeavyCaches();

} // namespace tolvane
