/*
 * Exercises the support units for strings, named mutexes, shared memory, file checks and unit
 * version records by comparing direct calls with known results. The version registry is one object
 * for the whole process, so its tests measure changes against counts read at the start and take
 * out the records they added. Calls to InitializeSupportUnits and FinalizeSupportUnits are counted
 * and must balance. Finalising the registry itself would affect other tests, so that runs in a
 * child process.
 */
#include "ui/widgets/data/USuFileUtils.h"
#include "ui/widgets/data/USuStrings.h"
#include "ui/widgets/data/USuSynch.h"
#include "ui/widgets/data/USuSysUtils.h"
#include "ui/widgets/data/USuUnitVersioning.h"

#include "QStringPrinter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace tolvane;

namespace {

QString S(const char *text)
{
    return QString::fromUtf8(text);
}

} // namespace

TEST(SuStrings, PrefixSuffixAndCounting)
{
    EXPECT_EQ(CountChar(S("a.b.c"), u'.'), 2);
    // The affix comes first and the text second; a text without the affix comes back unchanged.
    EXPECT_EQ(RemoveSuffixIfPresent(S(".xml"), S("a.xml")), S("a"));
    EXPECT_EQ(RemoveSuffixIfPresent(S(".xml"), S("a.xsd")), S("a.xsd"));
    EXPECT_EQ(RemovePrefixIfPresent(S("db2:"), S("db2:x")), S("x"));
    EXPECT_EQ(RemovePrefixIfPresent(S("db2:"), S("x")), S("x"));
}

TEST(SuStrings, CompareTextRange)
{
    const QString text = S("Hello");
    // The third argument is a one-based start in text 1 only, and the last limits the characters
    // compared. A limit of 0 gives -2, not equality, even for the same text.
    EXPECT_EQ(CompareTextRange(text, text, 1, true, 0), -2);
    EXPECT_EQ(CompareTextRange(text, text, 1, true, 3), 0);
    EXPECT_EQ(CompareTextRange(QString(), QString(), 1, true, 3), 0);
    EXPECT_EQ(CompareTextRange(text, QString(), 1, true, 3), -1);
    EXPECT_EQ(CompareTextRange(S("abc"), S("bc"), 2, true, 5), -2); // text 1 ends before
    EXPECT_EQ(CompareTextRange(S("xHELlo"), S("hel"), 2, false, 3), 0);
    // The result here is the distance between the first differing code units, 72 - 104 = -32, and
    // not just a sign.
    EXPECT_EQ(CompareTextRange(S("xHELlo"), S("hel"), 2, true, 3), 'H' - 'h');
    EXPECT_EQ(CompareTextRange(S("abcd"), S("bc"), 2, true, 3), 0); // fewer: text 2 is shorter
    // An index below 1 starts before the text.
    EXPECT_EQ(CompareTextRange(S("abcd"), S("xa"), 0, true, 2), -2);
    EXPECT_EQ(CompareTextRange(S("abcd"), S("ab"), -5, true, 2), -2);
}

TEST(SuStrings, CharacterTables)
{
    const auto &wide = WideCharTables();
    EXPECT_TRUE(wide.Types[u'A'] & C1_UPPER);
    EXPECT_TRUE(wide.Types[u'ä'] & C1_LOWER);
    EXPECT_TRUE(wide.Types[u'7'] & C1_DIGIT);
    EXPECT_EQ(wide.Lower[u'Ä'], u'ä');
    EXPECT_EQ(wide.Swapped[u'a'], u'A');
    EXPECT_EQ(wide.Swapped[u'1'], u'1');
    const auto &ansi = AnsiCharTables();
    EXPECT_EQ(ansi.Upper[0xE9], 0xC9); // é in Latin-1
    EXPECT_EQ(ansi.Upper[0xFF], 0xFF); // ÿ's upper form lies outside 8 bits: kept
}

TEST(SuStringBuilder, GrowsWithinItsMaximum)
{
    TSuStringBuilder tight(5, 5);
    // A refused append must leave the length as it was.
    EXPECT_THROW(tight.Append(u'a'), ArgumentOutOfRangeException);
    EXPECT_EQ(tight.Length(), 0);

    TSuStringBuilder builder(2, 2147483647);
    builder.Append(u'x', 3);
    // Integer division makes this 1 + 10 / 3 = 4, enough for the three characters and one more.
    EXPECT_EQ(builder.Capacity(), 1 + 2 * 5 / 3); // the third character grows it
    builder.Append(S("yz"));
    EXPECT_EQ(builder.ToString(), S("xxxyz"));
    EXPECT_EQ(builder.GetChars(3), QChar(u'y'));
    EXPECT_THROW(builder.GetChars(5), ArgumentOutOfRangeException);
    // Lowering the capacity below the length cuts the text, here from five characters to two.
    builder.SetCapacity(2);
    EXPECT_EQ(builder.ToString(), S("xx"));
    EXPECT_EQ(TSuStringBuilder().ToString(), S(""));
}

TEST(SuSynch, NamedMutexIsSharedAndOwnedByOneThread)
{
    TSuMutex first(true, S("SuSynchTest.Mutex"));
    EXPECT_FALSE(first.Existed());
    // Asking for ownership of an existing mutex adds no hold: after the later WaitFor by the owner
    // there are two holds, so exactly two releases succeed.
    TSuMutex second(true, S("SuSynchTest.Mutex"));
    EXPECT_TRUE(second.Existed());

    // Both start with values other than the expected ones, so a thread that stored nothing would
    // fail the checks.
    TSuWaitResult other = wrError;
    bool releasedByOther = true;
    std::thread([&] {
        other = second.WaitFor(0);
        releasedByOther = second.Release();
    }).join();
    EXPECT_EQ(other, wrTimeout);
    EXPECT_FALSE(releasedByOther);

    EXPECT_EQ(second.WaitFor(0), wrSignaled); // the owner may take it again
    // The hold taken through second is given back through first, as both objects stand for one
    // mutex.
    EXPECT_TRUE(first.Release());
    EXPECT_TRUE(first.Release());
    EXPECT_FALSE(first.Release());
    std::thread([&] { other = second.WaitFor(0); second.Release(); }).join();
    EXPECT_EQ(other, wrSignaled);

    TSuMutex unnamed(false, QString());
    EXPECT_FALSE(unnamed.Existed());
}

TEST(SuSysUtils, SharedMemoryIsCountedByName)
{
    void *first = nullptr, *second = nullptr;
    EXPECT_EQ(OpenSharedMemory(first, S("SuTest.Block"), 8, smaAllAccess), 0u);
    // The name matches without regard to case, and the second open yields the same address while
    // reporting that the block already existed.
    EXPECT_EQ(OpenSharedMemory(second, S("sutest.block"), 8, smaAllAccess), SuErrorAlreadyExists);
    EXPECT_EQ(first, second);
    static_cast<char *>(first)[0] = 'x';
    EXPECT_TRUE(CloseSharedMemory(second));
    EXPECT_EQ(second, nullptr);
    EXPECT_EQ(static_cast<char *>(first)[0], 'x'); // still held once
    EXPECT_TRUE(CloseSharedMemory(first));

    void *none = nullptr;
    try {
        OpenSharedMemory(none, S("SuTest.Empty"), 0, smaRead);
        FAIL();
    } catch (const ESharedMemError &error) {
        EXPECT_EQ(error.Message(), S("The MMF named \"SuTest.Empty\" cannot be created empty"));
    }
    // An address that did not come from OpenSharedMemory is refused, whereas closing a null
    // pointer succeeds.
    int local = 0;
    void *stranger = &local;
    EXPECT_FALSE(CloseSharedMemory(stranger));
    EXPECT_TRUE(CloseSharedMemory(none));
}

TEST(SuFileUtils, FolderAndPlainFileTests)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_TRUE(FolderExists(dir.path()));
    EXPECT_FALSE(PlainFileExists(dir.path()));
    EXPECT_FALSE(PlainFileExists(QString()));
    EXPECT_FALSE(FolderExists(dir.filePath(S("none"))));
    EXPECT_EQ(LocalizedDisplayPath(S("\\\\server\\share\\x")), S("\\\\server\\share\\x"));
    EXPECT_EQ(LocalizedDisplayPath(dir.path()), dir.path());
}

TEST(SuUnitVersioning, RecordsByModuleOnceEach)
{
    static const TUnitVersionInfo first{"a.cpp", "1", "d", "p", "", nullptr};
    static const TUnitVersionInfo second{"b.cpp", "1", "d", "p", "", nullptr};
    static const char anchor = 0; // an address inside this test program names its module
    TUnitVersioning *registry = UnitVersioningRegistry();
    ASSERT_NE(registry, nullptr);
    EXPECT_EQ(UnitVersioningRegistry(), registry); // one per process

    const int modules = registry->ModuleCount();
    RegisterUnitVersionRecord(&anchor, first);
    RegisterUnitVersionRecord(&anchor, first);
    RegisterUnitVersionRecord(&anchor, second);
    ASSERT_EQ(registry->ModuleCount(), modules + 1);
    // The new module is appended, so the old count is its index. Three registrations of two
    // distinct records leave two items.
    const TUnitVersioningModule &module = registry->Modules(modules);
    EXPECT_EQ(module.Count(), 2);
    EXPECT_STREQ(module.Items(1).Info().RCSfile, "b.cpp");

    // A module that is not loaded (no file behind the address) is dropped when counting.
    RegisterUnitVersionRecord(reinterpret_cast<TModuleHandle>(uintptr_t(16)), first);
    EXPECT_EQ(registry->ModuleCount(), modules + 1);

    struct TRecordingProvider : TCustomUnitVersioningProvider
    {
        explicit TRecordingProvider(std::vector<TModuleHandle> &released) : Released(released) {}
        void ReleaseModuleUnitVersioningInfo(TModuleHandle instance) override
        {
            Released.push_back(instance);
        }
        std::vector<TModuleHandle> &Released;
    };
    static std::vector<TModuleHandle> released; // the provider stays in the process's registry
    registry->AddProvider(std::make_unique<TRecordingProvider>(released));
    // Unregistering drops the whole module and passes its handle to the provider.
    UnregisterUnitVersionRecords(&anchor);
    EXPECT_EQ(registry->ModuleCount(), modules);
    EXPECT_EQ(released.front(), &anchor);
}

TEST(SuUnitVersioning, SupportUnitsRegisterOnceAndLeaveAtTheLastShutDown)
{
    TUnitVersioning &registry = *UnitVersioningRegistry();
    const int records = registry.Count();
    InitializeSupportUnits();
    const int registered = registry.Count() - records;
    EXPECT_GT(registered, 0);
    InitializeSupportUnits();
    EXPECT_EQ(registry.Count(), records + registered);
    // Two start-ups need two shut-downs: the first leaves the records in place, the second removes
    // them.
    FinalizeSupportUnits();
    EXPECT_EQ(registry.Count(), records + registered);
    FinalizeSupportUnits();
    EXPECT_EQ(registry.Count(), records);
}

// Googletest runs suites whose names end in DeathTest first, and so before the mutex test starts
// its threads, which matters when the child process is forked.
TEST(SuUnitVersioningDeathTest, AfterFinalisationNothingRegisters)
{
    static const TUnitVersionInfo record{"a.cpp", "1", "d", "p", "", nullptr};
    // EXPECT_EXIT runs the block in a child process, so this process keeps its registry. Exit code
    // 0 means that registering and unregistering after finalisation neither crashed nor brought
    // the registry back.
    EXPECT_EXIT(
        {
            UnitVersioningRegistry();
            FinalizeUnitVersioning();
            RegisterUnitVersionRecord(&record, record);
            UnregisterUnitVersionRecords(&record);
            std::exit(UnitVersioningRegistry() == nullptr ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}
