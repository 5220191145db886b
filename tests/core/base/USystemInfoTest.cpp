/*
 * Checks how version texts are split, how processor names become architecture names and how the
 * bitness of a program file is found. The running test binary serves as the sample with a known
 * version and bitness, and small files in a temporary folder supply the odd cases. The last test
 * installs a settings store as the process-wide default and has to remove it again.
 */
#include "core/base/USystemInfo.h"

#include "platform/UFileNames.h"
#include "platform/UFolders.h"
#include "platform/USettingsStore.h"

#include <QFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>

#include "QStringPrinter.h"
#include "Utf8Text.h"

#include <gtest/gtest.h>

using namespace tolvane;
using tolvane::test::Q;

TEST(Versions, SplitVersionText)
{
    // Expected texts are major, minor, release and build joined by bars. A missing major, minor or
    // release would read as x, but a missing build stays empty: "2" gives "2|x|x|". Whatever
    // follows the third dot is the build, so "1..3.4.5" ends in "4.5".
    const struct { const char *text, *expected; } cases[] = {
        {"1.2.3.4", "1|2|3|4"}, {"1..3.4.5", "1|x|3|4.5"}, {"2", "2|x|x|"}, {"x.x.x.x", "x|x|x|x"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        QString major, minor, release, build;
        SplitVersionText(Q(c.text), major, minor, release, build);
        EXPECT_EQ(QStringList({major, minor, release, build}).join(u'|'), Q(c.expected));
    }
    EXPECT_EQ(GetFileVersionText(Q("/bin/sh")), Q("x.x.x.x"));
    EXPECT_EQ(GetFileVersionMajorMinor(Q("/bin/sh")), Q("x.x"));
}


// The architecture is named as its users know it; 64-bit ARM is no "x64".
TEST(Versions, TheArchitectureIsNamedAsItIs)
{
    const struct { const char *cpu, *name; } cases[] = {
        {"x86_64", "x64"}, {"i386", "x86"}, {"arm64", "arm64"}, {"arm", "arm"}, {"riscv64", "riscv64"}};
    for (const auto &c : cases)
        EXPECT_EQ(ArchitectureName(Q(c.cpu)), Q(c.name)) << c.cpu;
    // The program's own architecture is the one it was built for, which can differ from the
    // machine's, as with a 32-bit build on a 64-bit system.
    EXPECT_EQ(GetAppArchitecture(), ArchitectureName(QSysInfo::buildCpuArchitecture()));
}

TEST(Versions, TheProgramKnowsItsOwnVersionAndNoOtherFilesVersion)
{
    // The running test binary stands for the program's executable.
    const QString version = GetFileVersionText(ExecutablePath());
    // Four numbers are required, so a part that fell back to x would fail here.
    EXPECT_TRUE(QRegularExpression(Q("^\\d+\\.\\d+\\.\\d+\\.\\d+$")).match(version).hasMatch())
        << version.toStdString();
    EXPECT_EQ(GetAppVersionText(), version + Q(" (") + GetAppArchitecture() + u')');
    EXPECT_TRUE(GetFileVersionLongText(ExecutablePath()).startsWith(u'v'));
    EXPECT_TRUE(GetFileVersionLongText(Q("/nonexistent/tool"))
                    .startsWith(Q("GetFileVersionInfo failed: (%1) ").arg(ENOENT)));
}

TEST(Bitness, ExeBitnessReadsTheElfClass)
{
    QTemporaryDir dir;
    // The byte after the ELF mark decides: 2 gives x64; 1, a file ending before that byte and a
    // file without the mark give x86. The literals are split after \x7f because E is a hex digit
    // and would become part of the escape.
    const struct { const char *name; QByteArray content; const char *expected; } cases[] = {
        {"elf64", QByteArray("\x7f" "ELF\x02\x01\x01", 7), "x64"},
        {"elf32", QByteArray("\x7f" "ELF\x01\x01\x01", 7), "x86"},
        {"truncated", QByteArray("\x7f" "ELF", 4), "x86"},
        {"script", QByteArray("#!/bin/sh\n"), "x86"},
        {"empty", QByteArray(), "x86"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        QFile file(dir.filePath(Q(c.name)));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.content);
        // Closing flushes the buffered bytes, so GetExeBitness finds them when it opens the file
        // by name.
        file.close();
        EXPECT_EQ(GetExeBitness(file.fileName()), Q(c.expected));
    }
    EXPECT_EQ(GetExeBitness(dir.filePath(Q("missing"))), Q("x86"));
    EXPECT_EQ(GetExeBitness(ExecutablePath()), GetAppBitness());
    EXPECT_EQ(GetAppBitness(), sizeof(void *) == 8 ? Q("x64") : Q("x86"));
    EXPECT_EQ(GetOSBitness(), IsWindows64() ? Q("x64") : Q("x86"));
    EXPECT_EQ(IsWindows64(), QSysInfo::currentCpuArchitecture().contains(Q("64")));
}

// The companion programs' paths come from the settings store below the executable's key.
TEST(Bitness, CompanionProgramsAreFoundThroughTheSettingsStore)
{
    QTemporaryDir dir;
    TSettingsStore::SetDefault(std::make_unique<TSettingsStore>(dir.filePath(Q("registry.ini"))));
    const QString key = Q("Software\\Brenvoll\\") + ExtractFileBaseName(ExecutablePath());
    EXPECT_EQ(GetAccessPath(), QString());
    EXPECT_TRUE(TSettingsStore::Default().ValueExists(key, Q("AccessPath"))); // read creates it
    // No path gives an empty version, unlike a path to a missing file, which gives the failure
    // text checked below.
    EXPECT_EQ(GetAccessVersionText(), QString());
    EXPECT_EQ(GetAccessBitness(), Q("x86"));

    const struct { const char *value; QString (*path)(); QString (*version)(); QString (*bitness)(); } cases[] = {
        {"AccessPath", &GetAccessPath, &GetAccessVersionText, &GetAccessBitness},
        {"ExcelPath", &GetExcelPath, &GetExcelVersionText, &GetExcelBitness},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.value);
        RegWriteString(key, Q(c.value), ExecutablePath());
        EXPECT_EQ(c.path(), ExecutablePath());
        EXPECT_EQ(c.version(), GetFileVersionLongText(ExecutablePath()));
        EXPECT_EQ(c.bitness(), GetAppBitness());
        RegWriteString(key, Q(c.value), Q("/nonexistent/tool"));
        EXPECT_TRUE(c.version().startsWith(Q("GetFileVersionInfo failed: ")));
        EXPECT_EQ(c.bitness(), Q("x86"));
    }
    // The store's file lies in dir, so the store is taken down before dir deletes its folder.
    TSettingsStore::SetDefault(nullptr);
}
