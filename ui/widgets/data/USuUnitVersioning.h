#pragma once
#include <memory>
#include <vector>

namespace tolvane {

// A module of the process (the program or a shared library), named by any address inside it.
using TModuleHandle = const void *;

// What a unit tells about its own version; constant data of the unit.
struct TUnitVersionInfo
{
    const char *RCSfile;
    const char *Revision;
    const char *Date;
    const char *LogPath;
    const char *Extra;
    const void *Data;
};

class TUnitVersion
{
public:
    explicit TUnitVersion(const TUnitVersionInfo &info) : FInfo(&info) {}
    const TUnitVersionInfo &Info() const { return *FInfo; }

private:
    const TUnitVersionInfo *FInfo;
};

class TUnitVersioningModule
{
public:
    explicit TUnitVersioningModule(TModuleHandle instance) : FInstance(instance) {}
    TModuleHandle Instance() const { return FInstance; }
    // Adds the record unless this very record is there already.
    void Add(const TUnitVersionInfo &info);
    int Count() const { return static_cast<int>(FItems.size()); }
    const TUnitVersion &Items(int index) const { return *FItems[static_cast<size_t>(index)]; }

private:
    TModuleHandle FInstance;
    std::vector<std::unique_ptr<TUnitVersion>> FItems;
};

// Gives records of modules that do not register their own; it is told when a module leaves.
class TCustomUnitVersioningProvider
{
public:
    virtual ~TCustomUnitVersioningProvider();
    virtual void LoadModuleUnitVersioningInfo(TModuleHandle) {}
    virtual void ReleaseModuleUnitVersioningInfo(TModuleHandle) {}
};

// The process's records of unit versions by module. Counting first drops the modules that are
// no longer loaded.
class TUnitVersioning
{
public:
    virtual ~TUnitVersioning();
    virtual void RegisterModule(TModuleHandle instance, const TUnitVersionInfo &info);
    // Removes the module's last entry, then tells every provider.
    virtual void UnregisterModule(TModuleHandle instance);
    void AddProvider(std::unique_ptr<TCustomUnitVersioningProvider> provider);

    int ModuleCount();
    const TUnitVersioningModule &Modules(int index);
    int Count(); // records of all modules

private:
    void ValidateModules();
    std::vector<std::unique_ptr<TUnitVersioningModule>> FModules;
    std::vector<std::unique_ptr<TCustomUnitVersioningProvider>> FProviders;
};

// The one registry of the process, shared by every module through a named memory block under a
// named mutex; null once FinalizeUnitVersioning has run.
TUnitVersioning *UnitVersioningRegistry();
void RegisterUnitVersionRecord(TModuleHandle instance, const TUnitVersionInfo &info);
void UnregisterUnitVersionRecords(TModuleHandle instance);
// Closes the shared block and frees the registry this module made; registering then does
// nothing.
void FinalizeUnitVersioning();

// Start-up and shut-down of the widget set's support units: each registers its version record
// at the first start and unregisters at the matching last shut-down; nested calls only count.
void InitializeSupportUnits();
void FinalizeSupportUnits();
// The module of the support units.
TModuleHandle SupportUnitsModule();

} // namespace tolvane
