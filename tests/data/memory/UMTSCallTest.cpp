// Loading the transaction coordinator's entry point: the library is absent here, so loading
// and calling raise their messages; a scripted loader reaches the paths where it exists.
#include "data/memory/UMTSCall.h"

#include "platform/UException.h"

#include <gtest/gtest.h>
#include <atomic>
#include <chrono>
#include <functional>
#include <latch>
#include <thread>
#include <vector>

using namespace tolvane;

namespace {

// What the scripted library gives, and what the loader was asked.
struct TLibraryScript
{
    bool present = true;
    bool hasEntry = true;
    std::atomic<int> loads{0};
    std::atomic<int> frees{0};
    QString loadedName;
    QByteArray lookedUp;
};

int LibraryToken; // the address stands for the library's handle
const QUuid Dispenser(QStringLiteral("{3A6AD9E1-23B9-11CF-AD60-00AA00A74CCD}"));

// Answers 0 only when it was asked as a transaction uses it: no host, no manager name, the
// dispenser's interface.
TComResult FakeEntry(const char *host, const char *manager, const QUuid &iid, std::uint32_t,
                     std::uint32_t, void *, void **out)
{
    *out = &LibraryToken;
    return !host && !manager && iid == Dispenser ? 0 : -1;
}

class TScriptedLoader final : public IDtcLibraryLoader
{
public:
    explicit TScriptedLoader(TLibraryScript &script) : FScript(script) {}
    void *LoadLibrary(const QString &name) override
    {
        ++FScript.loads;
        FScript.loadedName = name;
        // Slow enough that concurrent first uses overlap.
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return FScript.present ? &LibraryToken : nullptr;
    }
    void *GetProcAddress(void *library, const char *name) override
    {
        EXPECT_EQ(library, &LibraryToken);
        FScript.lookedUp = name;
        return FScript.hasEntry ? reinterpret_cast<void *>(&FakeEntry) : nullptr;
    }
    void FreeLibrary(void *library) override
    {
        EXPECT_EQ(library, &LibraryToken);
        ++FScript.frees;
    }

private:
    TLibraryScript &FScript;
};

void ExpectMessage(const std::function<void()> &action, const char *message)
{
    try {
        action();
        ADD_FAILURE() << "no error";
    } catch (const Exception &error) {
        EXPECT_EQ(error.Message(), QString::fromUtf8(message));
    }
}

TComResult CallEntry(void **out)
{
    return DtcGetTransactionManagerEx()(nullptr, nullptr, Dispenser, 0, 0, nullptr, out);
}

// Each test starts and ends with nothing loaded and the system's own (absent) library.
class TDtcLoaderTest : public ::testing::Test
{
protected:
    void SetUp() override { SetDtcLibraryLoader(nullptr); }
    void TearDown() override
    {
        UnloadDtcTransactionManager();
        SetDtcLibraryLoader(nullptr);
    }
    void UseScript() { SetDtcLibraryLoader(std::make_unique<TScriptedLoader>(FScript)); }

    TLibraryScript FScript;
};

} // namespace

TEST_F(TDtcLoaderTest, WithoutTheLibraryEveryPathRaises)
{
    void *out = nullptr;
    ExpectMessage([&] { CallEntry(&out); }, "Function is not linked");
    for (int attempt = 0; attempt < 2; ++attempt) { // a failed load is tried again
        SCOPED_TRACE(attempt);
        ExpectMessage([] { LoadDtcTransactionManager(); }, "Can not find xolehlp.dll");
        EXPECT_FALSE(DtcLoaded());
        ExpectMessage([&] { CallEntry(&out); }, "Function is not linked");
    }
    EXPECT_EQ(out, nullptr);
}

TEST_F(TDtcLoaderTest, AMissingLibraryIsLookedForOnEveryLoad)
{
    FScript.present = false;
    UseScript();
    ExpectMessage([] { LoadDtcTransactionManager(); }, "Can not find xolehlp.dll");
    ExpectMessage([] { LoadDtcTransactionManager(); }, "Can not find xolehlp.dll");
    EXPECT_EQ(FScript.loads, 2);
    EXPECT_EQ(FScript.loadedName, QStringLiteral("xolehlp.dll"));
    EXPECT_EQ(FScript.frees, 0);
}

TEST_F(TDtcLoaderTest, ALibraryWithoutTheEntryPointLeavesTheStub)
{
    FScript.hasEntry = false;
    UseScript();
    LoadDtcTransactionManager();
    EXPECT_TRUE(DtcLoaded());
    EXPECT_EQ(FScript.lookedUp, QByteArray("DtcGetTransactionManagerEx"));
    void *out = nullptr;
    ExpectMessage([&] { CallEntry(&out); }, "Function is not linked");
    LoadDtcTransactionManager(); // loaded: not again
    EXPECT_EQ(FScript.loads, 1);
}

TEST_F(TDtcLoaderTest, TheLoadedEntryPointIsCalledAndUnloadingPutsTheStubBack)
{
    UseScript();
    LoadDtcTransactionManager();
    void *out = nullptr;
    EXPECT_EQ(CallEntry(&out), 0);
    EXPECT_EQ(out, &LibraryToken);

    // After the library is freed a call must not reach its code.
    UnloadDtcTransactionManager();
    EXPECT_EQ(FScript.frees, 1);
    EXPECT_FALSE(DtcLoaded());
    ExpectMessage([&] { CallEntry(&out); }, "Function is not linked");
    UnloadDtcTransactionManager(); // nothing loaded: nothing freed
    EXPECT_EQ(FScript.frees, 1);

    LoadDtcTransactionManager(); // a later use loads it again
    EXPECT_EQ(FScript.loads, 2);
    EXPECT_EQ(CallEntry(&out), 0);
}

TEST_F(TDtcLoaderTest, ConcurrentFirstUsesLoadOnce)
{
    UseScript();
    constexpr int Threads = 8;
    std::latch start(Threads);
    std::vector<std::thread> users;
    for (int i = 0; i < Threads; ++i)
        users.emplace_back([&] {
            start.arrive_and_wait();
            LoadDtcTransactionManager();
        });
    for (auto &user : users)
        user.join();
    EXPECT_EQ(FScript.loads, 1);
    void *out = nullptr;
    EXPECT_EQ(CallEntry(&out), 0);
}
