/*
 * Keeps the process's registry of unit version records and starts and stops the support units. The
 * registry's address sits in a named memory block; UnitVersioningRegistry finds or fills that slot
 * under a named mutex, and the register and unregister functions go through it each time. The
 * mutex covers only this lookup, not the calls then made on the registry. FinalizeUnitVersioning
 * belongs after the last FinalizeSupportUnits, because unregistering finds no registry once it has
 * run.
 */
#include "ui/widgets/data/USuUnitVersioning.h"

#include "ui/widgets/data/USuSynch.h"
#include "ui/widgets/data/USuSysInfo.h"
#include "ui/widgets/data/USuSysUtils.h"
#include "ui/widgets/data/USuUnicode.h"

#include <QString>

#include <algorithm>
#include <dlfcn.h>
#include <unistd.h>

namespace tolvane {

namespace {

// dladdr returns 0 when no loaded module contains the address, which is how an unloaded library
// shows.
bool ModuleLoaded(TModuleHandle instance)
{
    Dl_info info;
    return dladdr(instance, &info) != 0 && info.dli_fname != nullptr;
}

// Owned marks the state that made the registry: only that one clears the slot and deletes the
// object. Finalized is never reset, so no later call can bring a registry back.
struct TRegistryState
{
    std::unique_ptr<TSuMutex> Mutex;
    void *Block = nullptr;
    TUnitVersioning *Registry = nullptr;
    bool Owned = false;
    bool Finalized = false;
};

TRegistryState &State()
{
    static TRegistryState state;
    return state;
}

// Finds or makes the registry under the process's mutex: the shared block holds its address,
// so a library that comes later uses the one made first.
TUnitVersioning *AcquireRegistry(TRegistryState &state)
{
    // The process id is part of both names, so each process looks under names of its own.
    const QString pid = QString::number(::getpid());
    if (!state.Mutex)
        state.Mutex = std::make_unique<TSuMutex>(false,
                                                 QStringLiteral("MutexZEZ_UnitVersioning_") + pid);
    state.Mutex->WaitFor(SuInfinite);
    try {
        // Opened only while Block is null, so the one close in FinalizeUnitVersioning matches one
        // open.
        if (!state.Block)
            OpenSharedMemory(state.Block, QStringLiteral("ShmZEZ_UnitVersioning_") + pid,
                             sizeof(TUnitVersioning *), smaAllAccess);
        // A new block is zeroed, and an owner that finalizes clears the slot, so null means that
        // there is no registry to share.
        auto *slot = static_cast<TUnitVersioning **>(state.Block);
        if (!*slot) {
            *slot = new TUnitVersioning;
            state.Owned = true;
        }
        state.Registry = *slot;
    } catch (const Exception &) {
        if (!state.Registry) { // no shared block: a registry of this module's own
            state.Registry = new TUnitVersioning;
            state.Owned = true;
        }
    }
    state.Mutex->Release();
    return state.Registry;
}

} // namespace

void TUnitVersioningModule::Add(const TUnitVersionInfo &info)
{
    // Records are told apart by address, not by content, so two records with equal texts both
    // stay. Only the pointer is kept, so a record must outlive its entry.
    for (const auto &item : FItems)
        if (&item->Info() == &info)
            return;
    FItems.push_back(std::make_unique<TUnitVersion>(info));
}

TCustomUnitVersioningProvider::~TCustomUnitVersioningProvider() = default;
TUnitVersioning::~TUnitVersioning() = default;

void TUnitVersioning::RegisterModule(TModuleHandle instance, const TUnitVersionInfo &info)
{
    auto it = std::find_if(FModules.begin(), FModules.end(),
                           [&](const auto &module) { return module->Instance() == instance; });
    if (it == FModules.end()) {
        FModules.push_back(std::make_unique<TUnitVersioningModule>(instance));
        // push_back may move the vector's storage, so the iterator is set again instead of reusing
        // the old one.
        it = FModules.end() - 1;
    }
    (*it)->Add(info);
}

void TUnitVersioning::UnregisterModule(TModuleHandle instance)
{
    for (auto it = FModules.rbegin(); it != FModules.rend(); ++it)
        if ((*it)->Instance() == instance) {
            // A reverse iterator's base() lies one past its element. For a match at index 1,
            // it.base() is index 2 and next(it).base() is index 1, the element to erase. The erase
            // invalidates the iterator, so the loop must stop here.
            FModules.erase(std::next(it).base());
            break;
        }
    // Providers are told even when the module had no entry in the list.
    for (const auto &provider : FProviders)
        provider->ReleaseModuleUnitVersioningInfo(instance);
}

void TUnitVersioning::AddProvider(std::unique_ptr<TCustomUnitVersioningProvider> provider)
{
    FProviders.push_back(std::move(provider));
}

void TUnitVersioning::ValidateModules()
{
    std::erase_if(FModules, [](const auto &module) { return !ModuleLoaded(module->Instance()); });
}

int TUnitVersioning::ModuleCount()
{
    ValidateModules();
    return static_cast<int>(FModules.size());
}

// Does not drop unloaded modules itself, so an index stays good until ModuleCount or Count runs
// and perhaps shifts the list. A negative index turns into a huge size_t, and at() throws
// std::out_of_range.
const TUnitVersioningModule &TUnitVersioning::Modules(int index)
{
    return *FModules.at(static_cast<size_t>(index));
}

int TUnitVersioning::Count()
{
    ValidateModules();
    int count = 0;
    for (const auto &module : FModules)
        count += module->Count();
    return count;
}

TUnitVersioning *UnitVersioningRegistry()
{
    TRegistryState &state = State();
    if (state.Finalized)
        return nullptr;
    return AcquireRegistry(state);
}

void RegisterUnitVersionRecord(TModuleHandle instance, const TUnitVersionInfo &info)
{
    if (TUnitVersioning *registry = UnitVersioningRegistry())
        registry->RegisterModule(instance, info);
}

void UnregisterUnitVersionRecords(TModuleHandle instance)
{
    if (TUnitVersioning *registry = UnitVersioningRegistry())
        registry->UnregisterModule(instance);
}

void FinalizeUnitVersioning()
{
    TRegistryState &state = State();
    if (state.Finalized)
        return;
    state.Finalized = true;
    if (state.Block) {
        // The slot is cleared before the block is closed and the registry deleted, so another user
        // of the block finds null and not a freed address. A state that only borrowed the registry
        // leaves the slot alone.
        if (state.Owned)
            *static_cast<TUnitVersioning **>(state.Block) = nullptr;
        CloseSharedMemory(state.Block);
    }
    if (state.Owned)
        delete state.Registry;
    state.Registry = nullptr;
    state.Mutex.reset();
}

namespace {

// Nothing reads these beyond the registry; they name the support units.
constexpr TUnitVersionInfo SupportUnitRecords[] = {
    {"ui/widgets/data/USuBase.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuStrings.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuSynch.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuSysUtils.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuFileUtils.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuUnitVersioning.cpp", "1.0", "2024-01-01", "ui/widgets/data", "",
     nullptr},
    {"ui/widgets/data/USuShell.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuSysInfo.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
    {"ui/widgets/data/USuUnicode.cpp", "1.0", "2024-01-01", "ui/widgets/data", "", nullptr},
};

// Starts not yet matched by a shut-down. It is a plain int, so starting and stopping belong on one
// thread.
int InitCount = 0;

} // namespace

TModuleHandle SupportUnitsModule()
{
    static const char anchor = 0; // any address inside this library names it
    return &anchor;
}

void InitializeSupportUnits()
{
    if (InitCount++ > 0)
        return;
    // After FinalizeUnitVersioning this loop registers nothing, but the two set-up calls below
    // still run.
    for (const TUnitVersionInfo &record : SupportUnitRecords)
        RegisterUnitVersionRecord(SupportUnitsModule(), record);
    InitializeSysInfo();
    InitializeSuUnicode();
}

void FinalizeSupportUnits()
{
    // The first test keeps a surplus shut-down from taking the count below 0. After two starts,
    // the first shut-down lowers it from 2 to 1 and returns; the second goes on.
    if (InitCount == 0 || --InitCount > 0)
        return;
    FinalizeSuUnicode();
    UnregisterUnitVersionRecords(SupportUnitsModule());
}

} // namespace tolvane
