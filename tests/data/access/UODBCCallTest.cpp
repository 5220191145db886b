// The CLI binding on the recording fake: loading, entry-point stubs, the shared environment
// and errors built from diagnostics.
#include "CliTestSupport.h"

#include "platform/UFolders.h"
#include "platform/UIniFile.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace tolvane;
using namespace tolvane::test;

namespace {

// The connection is returned closed, so a test can choose the library and script the driver's
// answers before it calls Connect.
std::unique_ptr<TDB2Connection> FakeConnection()
{
    return NewConnection(QStringLiteral("SAMPLE"), QString(), 0, QStringLiteral("db2inst1"),
                         QStringLiteral("secret"));
}

} // namespace

// SQL_NO_DATA and SQL_NEED_DATA count as errors here, so a caller that expects either has to test
// for it before calling IsCliError.
TEST(ODBCCall, IsCliErrorAcceptsOnlySuccessCodes)
{
    const struct { SQLRETURN rc; bool error; } cases[] = {
        {SQL_SUCCESS, false}, {SQL_SUCCESS_WITH_INFO, false}, {SQL_NEED_DATA, true},
        {SQL_NO_DATA, true}, {SQL_ERROR, true}, {SQL_INVALID_HANDLE, true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rc);
        EXPECT_EQ(IsCliError(c.rc), c.error);
    }
}

// Only the first two characters of the state decide: 23505 matches, while 02300 contains 23
// further on and does not.
TEST(ODBCCall, KeyViolationIsSqlStateClass23)
{
    const struct { const char *state; bool keyViolation; } cases[] = {
        {"23505", true}, {"23000", true}, {"42S02", false}, {"02300", false}, {"", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.state);
        const EODBCError error(-1, QStringLiteral("text"), QString::fromLatin1(c.state), 0);
        EXPECT_EQ(error.IsKeyViolation(), c.keyViolation);
        // A key violation is not fatal either; none of these states makes the error a fatal one.
        EXPECT_FALSE(error.IsFatalError());
    }
}

TEST(ODBCCall, MissingLibraryRaisesWithItsName)
{
    // The path is absolute, so the message ends with the name and lacks the remark that relative
    // paths get.
    TCliLibraryOverride library("/nonexistent/libdb2o.so.1");
    auto connection = FakeConnection();
    try {
        connection->Connect(QString());
        FAIL() << "connected without a library";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(),
                  QStringLiteral("Cannot load client library: /nonexistent/libdb2o.so.1"));
    }
    // A failed Connect must leave the connection closed.
    EXPECT_FALSE(connection->GetConnected());
}

// Each step adds a stronger setting while the weaker ones stay in place, so every check also
// proves precedence. From weakest to strongest: the built-in name, the driver folder, config.ini,
// SetDB2CliLibrary and the environment variable.
TEST(ODBCCall, LibraryNameFollowsItsSettingsInOrder)
{
    // Each test binary has a private home, so config.ini here is the test's own.
    const QString folder = AppDataFolder();
    const QString driverFolder = folder + QStringLiteral("/cli");
    ForceFolders(driverFolder + QStringLiteral("/lib"));
    // An empty file is enough, because this test only asks for the library's name and never
    // connects.
    QFile driver(driverFolder + QStringLiteral("/lib/libdb2o.so.1"));
    ASSERT_TRUE(driver.open(QIODevice::WriteOnly));
    driver.close();
    TCliLibraryOverride noOverride("");
    // The environment variable outranks the other settings, so it has to be gone before they can
    // show.
    qunsetenv("TOLVANE_CLI_LIBRARY");

    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
    SetDB2CliDriverFolder(driverFolder);
    EXPECT_EQ(DB2CliLibraryName(), driverFolder + QStringLiteral("/lib/libdb2o.so.1"));
    TIniFile(folder + QStringLiteral("/config.ini"))
        .WriteString(QStringLiteral("DB2"), QStringLiteral("CliLibrary"),
                     QStringLiteral("libfromconfig.so"));
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libfromconfig.so"));
    SetDB2CliLibrary(QStringLiteral("libset.so"));
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libset.so"));
    qputenv("TOLVANE_CLI_LIBRARY", "libfromenvironment.so");
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libfromenvironment.so"));

    // These settings belong to the process and would otherwise carry over into later tests of the
    // same binary.
    SetDB2CliLibrary(QString());
    SetDB2CliDriverFolder(QString());
    QFile::remove(folder + QStringLiteral("/config.ini"));
}

TEST(ODBCCall, ALibraryIsNeverLoadedFromTheFolderTheProgramStartedIn)
{
    // A library planted in the current folder under a relative name that a setting gives.
    QTemporaryDir startedIn;
    // The copy is a loadable library, so ./libdb2o.so.1 is refused for its relative path and not
    // because the file is missing.
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FAKE_CLI),
                            startedIn.filePath(QStringLiteral("libdb2o.so.1"))));
    const QString savedFolder = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(startedIn.path()));
    // Declared after the temporary folder, the guard runs before that folder is removed, also when
    // an assertion ends the test early.
    const auto back = qScopeGuard([&] { QDir::setCurrent(savedFolder); });
    for (const char *name : {"./libdb2o.so.1", "lib/../libdb2o.so.1"}) {
        SCOPED_TRACE(name);
        TCliLibraryOverride library(name);
        auto connection = FakeConnection();
        try {
            connection->Connect(QString());
            FAIL() << "loaded a library by a relative path";
        } catch (const Exception &error) {
            EXPECT_EQ(error.Message(),
                      QStringLiteral("Cannot load client library: %1. A library path must be "
                                     "absolute")
                          .arg(QString::fromUtf8(name)));
        }
        EXPECT_FALSE(connection->GetConnected());
    }

    // A driver folder given relative is made absolute when it is set.
    const QString driverFolder = startedIn.filePath(QStringLiteral("cli"));
    ForceFolders(driverFolder + QStringLiteral("/lib"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(TOLVANE_FAKE_CLI),
                            driverFolder + QStringLiteral("/lib/libdb2o.so.1")));
    TCliLibraryOverride noOverride("");
    qunsetenv("TOLVANE_CLI_LIBRARY");
    // The relative name is set while the temporary folder is current, but the library name is
    // asked for only after the current folder has changed back. Resolving it that late would give
    // a path under the saved folder.
    SetDB2CliDriverFolder(QStringLiteral("cli"));
    const auto forget = qScopeGuard([] { SetDB2CliDriverFolder(QString()); });
    ASSERT_TRUE(QDir::setCurrent(savedFolder));
    EXPECT_EQ(DB2CliLibraryName(), driverFolder + QStringLiteral("/lib/libdb2o.so.1"));
}

TEST(ODBCCall, AConfigFileOthersCanWriteIsIgnored)
{
    const QString folder = AppDataFolder();
    const QString config = folder + QStringLiteral("/config.ini");
    TIniFile(config).WriteString(QStringLiteral("DB2"), QStringLiteral("CliLibrary"),
                                 QStringLiteral("/opt/ibm/libdb2o.so.1"));
    // The guard also resets the folder's mode, since a failed assertion could otherwise leave it
    // at 0777 for later tests.
    const auto remove = qScopeGuard([&] {
        QFile::remove(config);
        ::chmod(QFile::encodeName(folder).constData(), 0700);
    });
    TCliLibraryOverride noOverride("");
    qunsetenv("TOLVANE_CLI_LIBRARY");
    // ASSERT_EQ needs a function returning void, and on failure it leaves only this lambda, not
    // the test.
    const auto setMode = [](const QString &path, mode_t mode) {
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
    };
    // This first check with private modes shows that the setting is read at all; without it the
    // refusals below would prove nothing.
    setMode(folder, 0700);
    setMode(config, 0600);
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("/opt/ibm/libdb2o.so.1"));
    setMode(config, 0666); // anyone may write the file
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
    // Write permission for the group alone, the 020 bit, is enough to have the file ignored.
    setMode(config, 0620);
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
    // The file is private again, so only the folder's mode can cause the next refusal.
    setMode(config, 0600);
    setMode(folder, 0777); // anyone may replace the file
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
    // With both modes private again, the owner is the only thing left that can be refused.
    setMode(folder, 0700);
    if (::chown(QFile::encodeName(config).constData(), 4242, 4242) == 0) { // root only
        EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
    }
}

TEST(ODBCCall, ADataFolderThatCannotBeMadeHoldsNoConfigFile)
{
    QTemporaryDir home;
    QFile blocker(home.filePath(QStringLiteral("data")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly)); // a file where the data folder should be
    blocker.close();
    // The old value has to be read before the variable is overwritten, as the guard puts it back.
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(blocker.fileName()));
    const auto restore = qScopeGuard([&] { qputenv("XDG_DATA_HOME", saved); });
    TCliLibraryOverride noOverride("");
    qunsetenv("TOLVANE_CLI_LIBRARY");
    // A data folder that cannot be created must not raise here; the name falls back to the
    // built-in one.
    EXPECT_EQ(DB2CliLibraryName(), QStringLiteral("libdb2o.so.1"));
}

TEST(ODBCCall, MissingEntryPointFailsOnlyWhenCalled)
{
    TFakeCli fake(TOLVANE_FAKE_CLI_PARTIAL);
    auto connection = FakeConnection();
    connection->Connect(QString()); // the library loads although entries are missing
    EXPECT_TRUE(connection->GetConnected());
    // The environment is held in a local because cli is a reference into it.
    auto environment = GetDB2Environment();
    TDB2CliAPI &cli = environment->GetDB2CliAPI();
    try {
        // A null statement handle will do, as the stub raises instead of calling the driver.
        cli.SQLBulkOperations(nullptr, 4);
        FAIL() << "the stub did not raise";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("CLI function is not linked"));
    }
    SQLINTEGER length = 0, indicator = 0;
    // A second missing entry with other parameters must raise too, so the stubs have to fit each
    // function's signature.
    EXPECT_THROW(cli.SQLGetLength(nullptr, 0, 0, &length, &indicator), Exception);
}

TEST(ODBCCall, EnvironmentIsSharedAndUnloadedWithItsLastReference)
{
    TFakeCli fake;
    {
        auto first = FakeConnection();
        auto second = FakeConnection();
        first->Connect(QString());
        second->Connect(QString());
        second->Disconnect(); // the environment stays while the object lives
        // Two connections share environment E1: one ENV handle is allocated, then D1 and D2
        // beneath it.
        EXPECT_EQ(fake.Calls("SQLAllocHandle"),
                  QStringList({"SQLAllocHandle(ENV, null) -> E1", "SQLAllocHandle(DBC, E1) -> D1",
                               "SQLAllocHandle(DBC, E1) -> D2"}));
        // The attribute is set once, when the environment is made, and not again for the second
        // connection.
        EXPECT_EQ(fake.Calls("SQLSetEnvAttr"), QStringList({"SQLSetEnvAttr(E1, 200, 3, 0)"}));
        EXPECT_TRUE(fake.Calls("SQLFreeHandle").filter("ENV").isEmpty());
    }
    // The environment handle has to go last, after the connection handles allocated under it.
    EXPECT_EQ(fake.Log().last(), QStringLiteral("SQLFreeHandle(ENV, E1)"));

    auto again = FakeConnection();
    again->Connect(QString());
    // A later connection gets a new environment, E2, instead of reviving the freed one.
    EXPECT_TRUE(fake.Calls("SQLAllocHandle").contains("SQLAllocHandle(ENV, null) -> E2"));
}

TEST(ODBCCall, LastReferenceUnloadsTheLibrary)
{
    TCliLibraryOverride library(TOLVANE_FAKE_CLI);
    auto isLoaded = [] {
        // RTLD_NOLOAD yields a handle only if the library is already loaded, but that handle still
        // counts as a reference. Without the dlclose the probe itself would keep the library
        // loaded and the last check would fail.
        void *handle = dlopen(TOLVANE_FAKE_CLI, RTLD_NOW | RTLD_NOLOAD);
        if (handle)
            dlclose(handle);
        return handle != nullptr;
    };
    // The test means nothing if something else already holds the library, so it stops here in that
    // case.
    ASSERT_FALSE(isLoaded());
    auto connection = FakeConnection();
    connection->Connect(QString());
    EXPECT_TRUE(isLoaded());
    connection->Disconnect();
    EXPECT_TRUE(isLoaded()); // the connection object still holds the environment
    connection.reset();
    EXPECT_FALSE(isLoaded());
}

TEST(ODBCCall, EnvironmentFailuresRaiseWithTheReturnCode)
{
    TFakeCli fake;
    // The script makes the first call fail. SQL_ERROR is -1, the number that the message ends
    // with.
    fake.Script("SQLAllocHandle", 1, SQL_ERROR);
    auto connection = FakeConnection();
    try {
        connection->Connect(QString());
        FAIL();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Can't initialize SQL environment. Error -1"));
    }

    // A refused version attribute frees the handle it was meant for.
    fake.Reset();
    // The allocation succeeds this time and only the attribute is refused, with
    // SQL_INVALID_HANDLE, which is -2. Handle E1 exists by then and has to be freed.
    fake.Script("SQLSetEnvAttr", 1, SQL_INVALID_HANDLE);
    try {
        connection->Connect(QString());
        FAIL();
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QStringLiteral("Can't initialize SQL environment. Error -2"));
    }
    EXPECT_EQ(fake.Log().last(), QStringLiteral("SQLFreeHandle(ENV, E1)"));
    // The script covered only the first call, so the same connection object can now connect.
    connection->Connect(QString()); // the next attempt starts afresh
    EXPECT_TRUE(connection->GetConnected());
}

// The connection handle is asked first, then the environment. If neither has a record, the error
// still raises, with empty text, empty state and native code 0.
TEST(ODBCCall, ErrorIsBuiltFromTheFirstDiagnosticRecord)
{
    const struct {
        const char *name;
        // This tells whether the first SQLGetDiagRecW call, the one for the connection handle,
        // succeeds.
        bool handleDiagReadable;
        bool environmentRecord;
        const char *message, *state;
        int native;
    } cases[] = {
        {"from the handle", true, true, "SQL30081N  A communication error", "08001", -30081},
        {"from the environment", false, true, "environment message", "HY000", -99},
        {"none at all", false, false, "", "", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        TFakeCli fake;
        fake.Script("SQLDriverConnectW", 1, SQL_ERROR, "08001", -30081,
                    "SQL30081N  A communication error");
        // Only the first diagnostic call fails, so the following one, for the environment, can
        // still find a record.
        if (!c.handleDiagReadable)
            fake.Script("SQLGetDiagRecW", 1, SQL_ERROR);
        if (c.environmentRecord)
            fake.EnvDiag("HY000", -99, "environment message");
        auto connection = FakeConnection();
        try {
            connection->Connect(QString());
            FAIL() << "connected";
        } catch (const EODBCError &error) {
            EXPECT_EQ(error.Message(), QString::fromUtf8(c.message));
            EXPECT_EQ(error.State(), QString::fromLatin1(c.state));
            EXPECT_EQ(error.NativeError(), c.native);
            // ErrorCode is the return code of the failed call, not the driver's native error, so
            // it is the same in all three rows.
            EXPECT_EQ(error.ErrorCode(), SQL_ERROR);
        }
        if (!c.handleDiagReadable) {
            // The log proves that record 1 of the environment was asked for, also in the row where
            // it holds none.
            EXPECT_TRUE(fake.Calls("SQLGetDiagRecW").contains("SQLGetDiagRecW(ENV, E1, 1)"));
        }
    }
}
