/*
 * Checks the services that depend on the surrounding system: number and currency settings, the
 * Windows version and machine data, and text order by locale. Version detection takes a plain
 * record, so Windows releases can be tested on a Unix host, while another test reads the record of
 * the running kernel. The format accessors follow overrides that last for a scope. The machine
 * data and the shared text compare are used between InitializeSupportUnits and
 * FinalizeSupportUnits, which must be paired.
 */
#include "ui/widgets/data/USuSysInfo.h"
#include "ui/widgets/data/USuSysUtils.h"
#include "ui/widgets/data/USuUnicode.h"
#include "ui/widgets/data/USuUnitVersioning.h"

#include "platform/UFormatSettings.h"

#include "QStringPrinter.h"

#include <QSysInfo>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace tolvane;

namespace {

// Takes the expected values from its argument and the actual ones from the accessors, so the
// caller decides which settings should be in force.
void ExpectAccessorsGive(const TFormatSettings &settings)
{
    EXPECT_EQ(SuCurrencyDecimals(), settings.CurrencyDecimals);
    EXPECT_EQ(SuCurrencyString(), settings.CurrencyString);
    EXPECT_EQ(SuCurrencyFormat(), settings.CurrencyFormat);
    EXPECT_EQ(SuDecimalSeparator(), settings.DecimalSeparator);
    EXPECT_EQ(SuNegCurrFormat(), settings.NegCurrFormat);
    EXPECT_EQ(SuThousandSeparator(), settings.ThousandSeparator);
    EXPECT_EQ(SuTwoDigitYearCenturyWindow(), settings.TwoDigitYearCenturyWindow);
}

} // namespace

TEST(SuSysUtils, FormatAccessorsFollowTheProcessSettings)
{
    ExpectAccessorsGive(FormatSettings());
    {
        // The override holds until the closing brace. The nested swiss one is destroyed first, so
        // the two are undone in reverse order.
        TFormatSettingsOverride german(TFormatSettings::FromLocaleName(QStringLiteral("de_DE")));
        EXPECT_EQ(SuCurrencyString(), QString::fromUtf8("€"));
        EXPECT_EQ(SuCurrencyDecimals(), 2);
        EXPECT_EQ(SuCurrencyFormat(), 3);
        EXPECT_EQ(SuDecimalSeparator(), u',');
        EXPECT_EQ(SuNegCurrFormat(), 8);
        EXPECT_EQ(SuThousandSeparator(), u'.');
        EXPECT_EQ(SuTwoDigitYearCenturyWindow(), 50);

        // Starts from the German settings and changes each of the seven values the accessors read,
        // such as the decimals from 2 to 3, so an accessor that kept an old value would fail.
        TFormatSettings changed = FormatSettings();
        changed.CurrencyDecimals = 3;
        changed.CurrencyString = QStringLiteral("CHF");
        changed.CurrencyFormat = 2;
        changed.DecimalSeparator = u'.';
        changed.NegCurrFormat = 12;
        changed.ThousandSeparator = u'\'';
        changed.TwoDigitYearCenturyWindow = 30;
        TFormatSettingsOverride swiss(changed);
        ExpectAccessorsGive(changed);
    }
    ExpectAccessorsGive(FormatSettings());
}

TEST(SuSysInfo, WindowsVersionOfARecord)
{
    // Rows that differ in few fields show what decides. For 5.2, serverR2 wins first, then a
    // workstation that is not native x86 is XP64, and the rest is 2003. From 6.0 to 6.2,
    // workstation separates the desktop release from the server one.
    const struct {
        TSuPlatform platform;
        uint32_t major, minor;
        // The letter counts without its surrounding blanks: " B " on 4.0 gives OSR2 just as "C"
        // does, and "A" on 4.10 gives Win98SE.
        const char *servicePack;
        // Carries major and minor in its high and low 16 bits: 0x0004005A is 4 and 90, which turns
        // a 4.10 record into WinME.
        uint32_t kernel;
        bool serverR2, nativeX86, workstation;
        TSuWindowsVersion expected;
    } cases[] = {
        {spWin95, 4, 0, "", 0, false, true, true, wvWin95},
        {spWin95, 4, 0, " B ", 0, false, true, true, wvWin95OSR2},
        {spWin95, 4, 0, "C", 0, false, true, true, wvWin95OSR2},
        {spWin95, 4, 10, "", 0, false, true, true, wvWin98},
        {spWin95, 4, 10, "A", 0, false, true, true, wvWin98SE},
        {spWin95, 4, 10, "A", 0x0004005A, false, true, true, wvWinME},
        {spWin95, 4, 90, "", 0, false, true, true, wvWinME},
        {spWin95, 4, 91, "", 0, false, true, true, wvUnknown},
        {spWinNT, 3, 1, "", 0, false, true, true, wvWinNT31},
        {spWinNT, 3, 5, "", 0, false, true, true, wvWinNT35},
        {spWinNT, 3, 51, "", 0, false, true, true, wvWinNT351},
        {spWinNT, 3, 2, "", 0, false, true, true, wvUnknown},
        {spWinNT, 4, 0, "", 0, false, true, true, wvWinNT4},
        {spWinNT, 5, 0, "", 0, false, true, true, wvWin2000},
        {spWinNT, 5, 1, "", 0, false, true, true, wvWinXP},
        {spWinNT, 5, 2, "", 0, true, false, true, wvWin2003R2},
        {spWinNT, 5, 2, "", 0, false, false, true, wvWinXP64},
        {spWinNT, 5, 2, "", 0, false, true, true, wvWin2003},
        {spWinNT, 5, 2, "", 0, false, false, false, wvWin2003},
        {spWinNT, 6, 0, "", 0, false, true, true, wvWinVista},
        {spWinNT, 6, 0, "", 0, false, true, false, wvWin2008},
        {spWinNT, 6, 1, "", 0, false, true, true, wvWin7},
        {spWinNT, 6, 1, "", 0, false, true, false, wvWin2008R2},
        {spWinNT, 6, 2, "", 0, false, true, true, wvWin8},
        {spWinNT, 6, 2, "", 0, false, true, false, wvWin2012},
        {spWinNT, 6, 3, "", 0, false, true, true, wvUnknown},
        {spWinNT, 10, 0, "", 0, false, true, true, wvUnknown},
        {spOther, 6, 1, "", 0, false, true, true, wvUnknown},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.platform << ' ' << c.major << '.' << c.minor << " '"
                                        << c.servicePack << "' " << c.expected);
        TSuOsVersion version;
        version.Platform = c.platform;
        version.Major = c.major;
        version.Minor = c.minor;
        version.ServicePack = QString::fromLatin1(c.servicePack);
        version.KernelProductVersion = c.kernel;
        version.ServerR2 = c.serverR2;
        version.NativeX86 = c.nativeX86;
        version.Workstation = c.workstation;
        EXPECT_EQ(DetectWindowsVersion(version), c.expected);
    }
}

TEST(SuSysInfo, RecordOfTheRunningSystem)
{
    const TSuOsVersion version = ReadOsVersion();
    // A release such as 6.8.0-generic splits into 6, 8 and 0-generic; the first two must match the
    // record.
    const QStringList release = QSysInfo::kernelVersion().split(u'.');
    ASSERT_GE(release.size(), 2);
    EXPECT_EQ(version.Platform, spOther);
    EXPECT_EQ(version.Major, release[0].toUInt());
    EXPECT_EQ(version.Minor, release[1].toUInt());
    EXPECT_FALSE(version.ServicePack.isEmpty());
    // The answer stays unknown even on a 6.1 kernel, since spOther rules out Win7 whatever the
    // numbers say.
    EXPECT_EQ(DetectWindowsVersion(), wvUnknown);

    InitializeSupportUnits();
    const TSuSysInfo &info = SuSysInfo();
    EXPECT_GE(info.ProcessorCount, 1);
    EXPECT_EQ(info.PageSize, static_cast<uint32_t>(sysconf(_SC_PAGESIZE)));
    EXPECT_EQ(info.AllocationGranularity, info.PageSize);
    EXPECT_FALSE(info.IsWinNT);
    EXPECT_EQ(info.KernelProductVersion, 0u);
    EXPECT_TRUE(info.Is(wvUnknown));
    FinalizeSupportUnits();
}

TEST(SuUnicode, LocaleOrderAndCase)
{
    const struct {
        const char *locale;
        const char *text1, *text2;
        Qt::CaseSensitivity caseSensitivity;
        // The result is reduced to -1, 0 or 1. In the C locale ä and b are 228 - 98 = 130 code
        // units apart, yet 1 is expected.
        int expected;
    } cases[] = {
        {"en_US", "a", "B", Qt::CaseInsensitive, -1}, // code units put "B" first
        {"en_US", "b", "A", Qt::CaseInsensitive, 1},
        {"en_US", "abc", "ABC", Qt::CaseInsensitive, 0},
        {"en_US", "abc", "ABC", Qt::CaseSensitive, -1},
        {"en_US", "abc", "abc", Qt::CaseSensitive, 0},
        {"en_US", "", "a", Qt::CaseInsensitive, -1},
        {"de_DE", "ä", "b", Qt::CaseInsensitive, -1}, // a letter with a mark sorts by its base
        {"sv_SE", "ä", "z", Qt::CaseInsensitive, 1},  // a letter of its own after "z"
        {"C", "ä", "b", Qt::CaseInsensitive, 1},      // far apart, still 1
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.locale << ' ' << c.text1 << ' ' << c.text2);
        TSuLocaleCompare compare(QLocale(QString::fromLatin1(c.locale)), c.caseSensitivity);
        EXPECT_EQ(compare.Compare(QString::fromUtf8(c.text1), QString::fromUtf8(c.text2)),
                  c.expected);
    }
}

TEST(SuUnicode, TheProcessCompareLivesFromStartUpToShutDown)
{
    // This needs every earlier start-up to have been matched by a shut-down; one left open would
    // keep the compare alive and nothing would be thrown.
    EXPECT_THROW(SuLocaleCompareText(QStringLiteral("a"), QStringLiteral("b")), ESuInternalError);
    InitializeSupportUnits();
    // The process compare ignores case, so these are equal, and "a" comes before "B" although its
    // code unit, 97, is above 66.
    EXPECT_EQ(SuLocaleCompareText(QStringLiteral("Text"), QStringLiteral("tEXT")), 0);
    EXPECT_EQ(SuLocaleCompareText(QStringLiteral("a"), QStringLiteral("B")), -1);
    FinalizeSupportUnits();
    EXPECT_THROW(SuLocaleCompareText(QStringLiteral("a"), QStringLiteral("b")), ESuInternalError);
}
