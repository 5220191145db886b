#pragma once
// The one entry point that a distributed transaction needs from the transaction coordinator's
// client library, which is loaded on first use, and the two interfaces it hands out. Linux has
// no such coordinator: the library loader here finds nothing, so loading raises "Can not find
// xolehlp.dll" and the entry point stays the stub that raises "Function is not linked". Tests
// install a scripted loader to reach the other paths.
#include <QString>
#include <QUuid>
#include <cstdint>
#include <memory>

namespace tolvane {

using TComResult = std::int32_t;

// (host name, transaction-manager name, interface identifier, two reserved values, a reserved
// pointer, out interface)
using TDtcGetTransactionManagerEx = TComResult (*)(const char *, const char *, const QUuid &,
                                                   std::uint32_t, std::uint32_t, void *,
                                                   void **);

// A running distributed transaction, as the coordinator gives it (its transaction interface,
// {0FB15084-AF41-11CE-BD2B-204C4F4F5020}); released when done with.
class IDlTransactionSC
{
public:
    // (retaining, commit flags, flags)
    virtual TComResult Commit(bool retaining, std::uint32_t commitFlags, std::uint32_t flags) = 0;
    // (reason, retaining, asynchronous)
    virtual TComResult Abort(const void *reason, bool retaining, bool asynchronous) = 0;
    virtual void Release() = 0;

protected:
    ~IDlTransactionSC() = default;
};

// The coordinator's dispenser of transactions; released when done with.
class IDlTransactionDispenserSC
{
public:
    // (outer transaction, isolation level, flags, options, out transaction)
    virtual TComResult BeginTransaction(void *outer, std::int32_t isolationLevel,
                                        std::uint32_t flags, void *options,
                                        IDlTransactionSC **transaction) = 0;
    virtual void Release() = 0;

protected:
    ~IDlTransactionDispenserSC() = default;
};

inline const QUuid TransactionDispenserInterface{
    QStringLiteral("{3A6AD9E1-23B9-11CF-AD60-00AA00A74CCD}")};

// A failed result of the coordinator raises "OLE error " and its code in eight hexadecimal
// digits.
void OleCheck(TComResult result);

constexpr const char *DtcLibraryName = "xolehlp.dll";
constexpr const char *DtcEntryPointName = "DtcGetTransactionManagerEx";

// How the loader reaches dynamic libraries. Handles are opaque; nullptr means "not found".
class IDtcLibraryLoader
{
public:
    virtual ~IDtcLibraryLoader() = default;
    virtual void *LoadLibrary(const QString &name) = 0;
    virtual void *GetProcAddress(void *library, const char *name) = 0;
    virtual void FreeLibrary(void *library) = 0;
};

// The loader in use; the default one finds no library. Installing a loader first frees a
// loaded library and answers the loader it replaces; nullptr installs the default.
std::unique_ptr<IDtcLibraryLoader> SetDtcLibraryLoader(std::unique_ptr<IDtcLibraryLoader> loader);

// The entry point as it stands: the library's function once loaded with it, otherwise the
// stub that raises "Function is not linked".
TDtcGetTransactionManagerEx DtcGetTransactionManagerEx();
// Whether the library is loaded (the entry point may still be the stub when it lacks it).
bool DtcLoaded();

// Makes the entry point usable; loads the library once however many threads ask at the same
// time. A missing library raises "Can not find xolehlp.dll" and changes nothing, so a later
// call tries again.
void LoadDtcTransactionManager();
// Frees the library when it is loaded and puts the stub back; runs when the process ends.
void UnloadDtcTransactionManager();

} // namespace tolvane
