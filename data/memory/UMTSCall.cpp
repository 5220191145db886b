#include "data/memory/UMTSCall.h"

#include "data/memory/UDlStartup.h"
#include "platform/UException.h"

#include <atomic>
#include <mutex>

namespace tolvane {

namespace {

TComResult NotLinked(const char *, const char *, const QUuid &, std::uint32_t, std::uint32_t,
                     void *, void **)
{
    throw Exception(QStringLiteral("Function is not linked"));
}

// This system runs where no transaction coordinator exists: there is no library to find.
class TAbsentLibraryLoader final : public IDtcLibraryLoader
{
public:
    void *LoadLibrary(const QString &) override { return nullptr; }
    void *GetProcAddress(void *, const char *) override { return nullptr; }
    void FreeLibrary(void *) override {}
};

// The loader's process-wide state, created on first use; the library is freed when the
// process ends.
struct TDtcState
{
    std::mutex Lock;
    bool Loaded = false;
    void *Library = nullptr;
    std::unique_ptr<IDtcLibraryLoader> Loader = std::make_unique<TAbsentLibraryLoader>();
    std::atomic<TDtcGetTransactionManagerEx> EntryPoint{&NotLinked};

    ~TDtcState() { Unload(); }

    void Unload()
    {
        std::lock_guard<std::mutex> guard(Lock);
        if (!Loaded)
            return;
        // The stub goes back first: the library's code is about to go away.
        EntryPoint = &NotLinked;
        Loader->FreeLibrary(Library);
        Library = nullptr;
        Loaded = false;
    }
};

TDtcState &State()
{
    static TDtcState state;
    return state;
}

} // namespace

void OleCheck(TComResult result)
{
    if (result < 0)
        throw Exception(QStringLiteral("OLE error %1").arg(std::uint32_t(result), 8, 16, QChar(u'0')));
}

std::unique_ptr<IDtcLibraryLoader> SetDtcLibraryLoader(std::unique_ptr<IDtcLibraryLoader> loader)
{
    auto &state = State();
    state.Unload(); // a loaded library goes back to the loader that gave it
    std::lock_guard<std::mutex> guard(state.Lock);
    if (!loader)
        loader = std::make_unique<TAbsentLibraryLoader>();
    std::swap(loader, state.Loader);
    return loader;
}

TDtcGetTransactionManagerEx DtcGetTransactionManagerEx()
{
    return State().EntryPoint.load();
}

bool DtcLoaded()
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    return state.Loaded;
}

void LoadDtcTransactionManager()
{
    auto &state = State();
    std::lock_guard<std::mutex> guard(state.Lock);
    if (state.Loaded)
        return;
    void *library = state.Loader->LoadLibrary(QString::fromLatin1(DtcLibraryName));
    if (!library)
        throw Exception(QStringLiteral("Can not find %1").arg(QLatin1String(DtcLibraryName)));
    state.Library = library;
    // A library without the entry point still counts as loaded; calls then meet the stub.
    if (void *entry = state.Loader->GetProcAddress(library, DtcEntryPointName))
        state.EntryPoint = reinterpret_cast<TDtcGetTransactionManagerEx>(entry);
    state.Loaded = true;
}

// The loader state (not loaded, no library, the lock of the first load) exists from here on, so
// that it outlives the finalisation, which frees a loaded library.
void MTSCallInitialization() { State(); }

void MTSCallFinalization() { UnloadDtcTransactionManager(); }

void UnloadDtcTransactionManager()
{
    State().Unload();
}

} // namespace tolvane
