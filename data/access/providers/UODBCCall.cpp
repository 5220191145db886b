/*
 * Loads a CLI shared library at run time, binds its entry points by name and keeps one shared
 * environment per kind for the process. The process-wide state holds weak references and the
 * library settings; connections hold the strong references. AllocEnvironment is the way in: it
 * loads the library, which asks GetLibraryName for the name and fills the entry table, then
 * allocates the handle and sets the ODBC version. Teardown runs in reverse. An environment's own
 * lock may be held when the state's lock is taken, so nothing under the state's lock may load a
 * library.
 */
#include "data/access/providers/UODBCCall.h"

#include "platform/UFileIO.h"
#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>
#include <unistd.h>
#include <vector>

namespace tolvane {

namespace {

// A stub of the right signature for an entry point the library does not export.
template <typename F>
struct TCliStub;

// Takes a function pointer type apart into result and arguments, so that Call has exactly the
// signature of the entry it stands in for.
template <typename R, typename... A>
struct TCliStub<R (*)(A...)>
{
    static R Call(A...) { throw Exception(QStringLiteral("CLI function is not linked")); }
};

// Leaves the entry non-null whether or not the symbol exists, so callers need no test; a missing
// function shows at its first call and not while loading.
template <typename F>
void BindEntry(void *library, const char *name, F &entry)
{
    void *address = dlsym(library, name);
    entry = address ? reinterpret_cast<F>(address) : &TCliStub<F>::Call;
}

struct TKindState
{
    // Guards the fields below. It is not recursive: a function that holds it must not call one of
    // the getters or setters here.
    std::mutex Lock;
    // Weak, so that this static state does not keep an environment, and with it the library, alive
    // after the last connection has let go.
    std::weak_ptr<TODBCEnvironment> ODBC;
    std::weak_ptr<TDB2Environment> DB2;
    QString DriverManager = QString::fromLatin1(DefaultODBCDriverManager);
    QString DB2Library;
    QString DB2DriverFolder;
};

TKindState &Kinds()
{
    static TKindState state;
    return state;
}

} // namespace

// Stops at maxLength when no zero turns up, so a completely filled buffer is not read past its
// end.
QString CliText(const SQLWCHAR *text, qsizetype maxLength)
{
    qsizetype length = 0;
    while (length < maxLength && text[length] != 0)
        ++length;
    return QString(reinterpret_cast<const QChar *>(text), length);
}

std::vector<SQLWCHAR> CliInputText(const QString &text)
{
    std::vector<SQLWCHAR> units(text.utf16(), text.utf16() + text.size());
    units.push_back(0);
    return units;
}

// --- TODBCCliAPI --------------------------------------------------------------------------

void TODBCCliAPI::Bind(void *library)
{
// The macro turns the member name into the symbol looked up, so a name in the entry lists has to
// match the library's export letter for letter.
#define TOLVANE_CLI_BIND(name, type) BindEntry(library, #name, name);
    TOLVANE_CLI_WIDE_ENTRIES(TOLVANE_CLI_BIND)
    TOLVANE_CLI_COMMON_ENTRIES(TOLVANE_CLI_BIND)
}

void TDB2CliAPI::Bind(void *library)
{
    TODBCCliAPI::Bind(library);
    TOLVANE_CLI_DB2_ENTRIES(TOLVANE_CLI_BIND)
#undef TOLVANE_CLI_BIND
}

EODBCError TODBCCliAPI::CreateError(SQLSMALLINT handleType, SQLHANDLE handle,
                                    SQLRETURN rc) const
{
    constexpr SQLSMALLINT MessageSize = 8192;
    std::vector<SQLWCHAR> message(MessageSize + 1, 0);
    SQLWCHAR state[6] = {};
    SQLINTEGER nativeError = 0;
    SQLSMALLINT textLength = 0;
    SQLRETURN diagRc = SQLGetDiagRecW(handleType, handle, 1, state, &nativeError,
                                      message.data(), MessageSize, &textLength);
    // SQL_NO_DATA counts as an error here too, so a handle without any record also takes this
    // path.
    if (IsCliError(diagRc)) {
        // The handle's own diagnostics are gone: take the environment's first record.
        state[0] = 0;
        nativeError = 0;
        message[0] = 0;
        diagRc = SQLGetDiagRecW(SQL_HANDLE_ENV, FEnvironment.GetEnvHandle(), 1, state,
                                &nativeError, message.data(), MessageSize, &textLength);
        // With no record in either place the error carries empty texts and native code 0; only rc
        // still tells what happened.
        if (IsCliError(diagRc)) {
            state[0] = 0;
            nativeError = 0;
            message[0] = 0;
        }
    }
    return EODBCError(rc, CliText(message.data(), MessageSize), CliText(state, 6),
                      nativeError);
}

// --- TODBCEnvironment ---------------------------------------------------------------------

void TODBCEnvironment::TLibraryCloser::operator()(void *library) const
{
    dlclose(library);
}

TODBCEnvironment::TODBCEnvironment() = default;

TODBCEnvironment::~TODBCEnvironment()
{
    UnloadCliLibrary();
}

TODBCCliAPI &TODBCEnvironment::GetCliAPI() const
{
    Q_ASSERT(FCliAPI);
    return *FCliAPI;
}

std::unique_ptr<TODBCCliAPI> TODBCEnvironment::CreateCliAPI()
{
    return std::make_unique<TODBCCliAPI>(*this);
}

QString TODBCEnvironment::GetLibraryName() const
{
    return GetODBCDriverManager();
}

void TODBCEnvironment::LoadCliLibrary()
{
    // Recursive because AllocEnvironment gets here with the lock already held.
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FLibrary)
        return;
    const QString name = GetLibraryName();
    // A relative path would be looked up from wherever the program was started, where anyone
    // may have put a library of that name. A bare name is looked up by the system's loader.
    if (name.contains(u'/') && !QDir::isAbsolutePath(name))
        throw Exception(QStringLiteral("Cannot load client library: %1. A library path must be "
                                       "absolute")
                            .arg(name));
    // RTLD_NOW makes unresolved symbols fail here and not in a later call; RTLD_LOCAL keeps the
    // two kinds of library apart, which are bound to the same function names.
    std::unique_ptr<void, TLibraryCloser> library(
        dlopen(QFile::encodeName(name).constData(), RTLD_NOW | RTLD_LOCAL));
    if (!library)
        throw Exception(QStringLiteral("Cannot load client library: ") + name);
    // Both members are set only after binding; an exception before that closes the library and
    // leaves the object unloaded, ready for another try.
    auto api = CreateCliAPI();
    api->Bind(library.get());
    FCliAPI = std::move(api);
    FLibrary = std::move(library);
}

void TODBCEnvironment::UnloadCliLibrary()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FLibrary)
        return;
    // The order matters: freeing the handle calls through the table, and the table points into the
    // library.
    FreeEnvironment();
    FCliAPI.reset();
    FLibrary.reset();
}

void TODBCEnvironment::AllocEnvironment()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (FEnvHandle)
        return;
    LoadCliLibrary();
    SQLHENV handle = nullptr;
    SQLRETURN rc = FCliAPI->SQLAllocHandle(SQL_HANDLE_ENV, nullptr, &handle);
    if (IsCliError(rc))
        throw Exception(QStringLiteral("Can't initialize SQL environment. Error %1").arg(rc));
    FEnvHandle = handle;
    // The version has to be declared before a connection handle can be allocated from this
    // environment.
    rc = FCliAPI->SQLSetEnvAttr(FEnvHandle, SQL_ATTR_ODBC_VERSION,
                                reinterpret_cast<SQLPOINTER>(SQLLEN(SQL_OV_ODBC3)), 0);
    if (IsCliError(rc)) {
        // Without this the next call would find a handle, return early and work with one whose
        // version was not set.
        FreeEnvironment();
        throw Exception(QStringLiteral("Can't initialize SQL environment. Error %1").arg(rc));
    }
}

void TODBCEnvironment::FreeEnvironment()
{
    std::lock_guard<std::recursive_mutex> guard(FLock);
    if (!FEnvHandle)
        return;
    // A failure here is not raised: the handle is gone for us either way.
    FCliAPI->SQLFreeHandle(SQL_HANDLE_ENV, FEnvHandle);
    FEnvHandle = nullptr;
}

std::unique_ptr<TODBCCliAPI> TDB2Environment::CreateCliAPI()
{
    return std::make_unique<TDB2CliAPI>(*this);
}

QString TDB2Environment::GetLibraryName() const
{
    return DB2CliLibraryName();
}

// --- Process-wide state -------------------------------------------------------------------

std::shared_ptr<TODBCEnvironment> GetODBCEnvironment()
{
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    // Looking and creating happen under one lock, so two threads cannot end up with an environment
    // each.
    auto environment = kinds.ODBC.lock();
    if (!environment) {
        environment = std::make_shared<TODBCEnvironment>();
        kinds.ODBC = environment;
    }
    return environment;
}

std::shared_ptr<TDB2Environment> GetDB2Environment()
{
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    auto environment = kinds.DB2.lock();
    if (!environment) {
        environment = std::make_shared<TDB2Environment>();
        kinds.DB2 = environment;
    }
    return environment;
}

QString GetODBCDriverManager()
{
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    return kinds.DriverManager;
}

void SetODBCDriverManager(const QString &name)
{
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    kinds.DriverManager = name;
}

namespace {

// The name the user configured in "config.ini" of the application-data folder, section "DB2",
// key "CliLibrary"; empty when there is no such file or key, or when others could have
// written the file (IsTrustedFile): a library of theirs would run as this user.
QString ConfiguredCliLibrary()
{
    QString config;
    try {
        config = AppDataFolder() + QStringLiteral("/config.ini");
    } catch (const Exception &) {
        return QString(); // no data folder, no configuration in it
    }
    if (!IsTrustedFile(config))
        return QString();
    return TIniFile(config).ReadString(QStringLiteral("DB2"), QStringLiteral("CliLibrary"),
                                       QString()).trimmed();
}

} // namespace

// An empty name withdraws the setting and lets the next source decide; a library already loaded
// stays.
void SetDB2CliLibrary(const QString &name)
{
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    kinds.DB2Library = name;
}

void SetDB2CliDriverFolder(const QString &folder)
{
    // Made absolute now, against the folder the user chose it in: later it would resolve
    // against wherever the program happens to be started.
    const QString absolute = folder.isEmpty() ? QString() : QFileInfo(folder).absoluteFilePath();
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    kinds.DB2DriverFolder = absolute;
}

QString DB2CliLibraryName()
{
    const QString fromEnvironment = qEnvironmentVariable("TOLVANE_CLI_LIBRARY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    auto &kinds = Kinds();
    std::lock_guard<std::mutex> guard(kinds.Lock);
    if (!kinds.DB2Library.isEmpty())
        return kinds.DB2Library;
    const QString fromConfig = ConfiguredCliLibrary();
    if (!fromConfig.isEmpty())
        return fromConfig;
    const QString defaultName = QStringLiteral("libdb2o.so.1");
    if (!kinds.DB2DriverFolder.isEmpty()) {
        // For the folder "/opt/cli" this gives "/opt/cli/lib/libdb2o.so.1"; if that file is
        // missing, the bare name goes to the loader.
        const QString inFolder = kinds.DB2DriverFolder + QStringLiteral("/lib/") + defaultName;
        if (QFileInfo::exists(inFolder))
            return inFolder;
    }
    return defaultName;
}

} // namespace tolvane
