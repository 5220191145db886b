#include "data/memory/UDlStartup.h"

#include "data/memory/UDlServerEnumerator.h"

#include <atomic>
#include <mutex>

namespace tolvane {

namespace {

// Class tests are the language's dynamic_cast, which holds across shared libraries too, so
// this unit has no hook to install.
void DlTypesInitialization() {}

// The catalogue of database types (TDBTypeInfos) belongs to the data-access layer above this
// one, which creates it empty on first use.

void Nothing() {}

std::recursive_mutex &StartupLock()
{
    static std::recursive_mutex lock;
    return lock;
}

std::atomic<bool> Started{false};

// Runs the finalisation when the process ends, after everything made before the start-up.
struct TExitFinalization
{
    ~TExitFinalization() { FinalizeDataLayer(); }
};

} // namespace

const std::vector<TDlUnit> &DataLayerUnits()
{
    static const std::vector<TDlUnit> units{
        {"DlTypes", DlTypesInitialization, Nothing},
        {"CLRClasses", CLRClassesInitialization, CLRClassesFinalization},
        {"DlParser", DlParserInitialization, DlParserFinalization},
        {"MTSCall", MTSCallInitialization, MTSCallFinalization},
        {"MemUtils", MemUtilsInitialization, Nothing},
        {"MemData", MemDataInitialization, MemDataFinalization},
        {"DlDataTypeMap", DlDataTypeMapInitialization, DlDataTypeMapFinalization},
        {"DlEncryption", DlEncryptionInitialization, DlEncryptionFinalization},
        {"DlServerEnumerator", DlServerEnumeratorInitialization, DlServerEnumeratorFinalization},
    };
    return units;
}

void InitializeDataLayer()
{
    if (Started.load(std::memory_order_acquire))
        return;
    // Recursive: a table used during another unit's start-up only finds its own unit ready.
    std::lock_guard guard(StartupLock());
    if (Started.load(std::memory_order_relaxed))
        return;
    for (const TDlUnit &unit : DataLayerUnits())
        unit.Initialization();
    static TExitFinalization exitFinalization;
    Started.store(true, std::memory_order_release);
}

void FinalizeDataLayer()
{
    std::lock_guard guard(StartupLock());
    if (!Started.load(std::memory_order_relaxed))
        return;
    Started.store(false, std::memory_order_release);
    const auto &units = DataLayerUnits();
    for (auto unit = units.rbegin(); unit != units.rend(); ++unit)
        unit->Finalization();
}

} // namespace tolvane
