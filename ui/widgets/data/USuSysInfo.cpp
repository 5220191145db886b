/*
 * Reads the kernel's version through uname and maps version records to Windows releases.
 * ReadOsVersion leaves the platform at spOther, so detection for the running system ends in
 * wvUnknown, and the Windows branches serve only records that a caller fills in. InitializeSysInfo
 * writes the single static record that SuSysInfo hands out read-only, so it has to run before
 * anyone relies on those values.
 */
#include "ui/widgets/data/USuSysInfo.h"

#include <QRegularExpression>

#include <sys/utsname.h>
#include <unistd.h>

namespace tolvane {

namespace {

// Only Minor picks the line here, Major is not looked at: below 10 is Windows 95, 10 to 89 is
// Windows 98, 90 is ME. The service pack letter then tells the later release of a line from the
// first; it is trimmed, so " B" counts as "B".
TSuWindowsVersion DetectWin95Family(const TSuOsVersion &version)
{
    const QString servicePack = version.ServicePack.trimmed();
    if (version.Minor < 10)
        return servicePack == u"B" || servicePack == u"C" ? wvWin95OSR2 : wvWin95;
    if (version.Minor < 90) {
        // A kernel library of 4.90 outranks the reported minor number, so such a record is wvWinME
        // whatever its service pack says.
        if (version.KernelProductVersion == 0x0004005A)
            return wvWinME;
        return servicePack == u"A" || servicePack == u"B" ? wvWin98SE : wvWin98;
    }
    return version.Minor == 90 ? wvWinME : wvUnknown;
}

TSuWindowsVersion DetectWinNT(const TSuOsVersion &version)
{
    // From version 6 on, a client and a server release share one number: 6.1 gives wvWin7 for a
    // workstation and wvWin2008R2 otherwise.
    const auto byProduct = [&](TSuWindowsVersion workstation, TSuWindowsVersion server) {
        return version.Workstation ? workstation : server;
    };
    switch (version.Major) {
    case 3:
        switch (version.Minor) {
        case 1: return wvWinNT31;
        case 5: return wvWinNT35;
        case 51: return wvWinNT351;
        }
        break;
    case 4:
        return wvWinNT4;
    case 5:
        switch (version.Minor) {
        case 0: return wvWin2000;
        case 1: return wvWinXP;
        case 2:
            // ServerR2 is tested first and so wins over the other two flags. Without it, 5.2 is
            // wvWinXP64 only for a workstation that is not native x86.
            if (version.ServerR2)
                return wvWin2003R2;
            return !version.NativeX86 && version.Workstation ? wvWinXP64 : wvWin2003;
        }
        break;
    case 6:
        switch (version.Minor) {
        case 0: return byProduct(wvWinVista, wvWin2008);
        case 1: return byProduct(wvWin7, wvWin2008R2);
        case 2: return byProduct(wvWin8, wvWin2012);
        }
        break;
    }
    // Numbers without a case end here, such as 6.3 or 10.0.
    return wvUnknown;
}

TSuSysInfo &SysInfo()
{
    static TSuSysInfo info;
    return info;
}

} // namespace

TSuOsVersion ReadOsVersion()
{
    TSuOsVersion version;
    utsname name{};
    // On failure the caller gets the default record: spOther with all numbers 0.
    if (uname(&name) != 0)
        return version;
    // Minor and build are optional, and a group that did not match converts to 0: "6.8-rc1" gives
    // 6, 8 and 0.
    static const QRegularExpression numbers(QStringLiteral("^(\\d+)(?:\\.(\\d+))?(?:\\.(\\d+))?"));
    const QRegularExpressionMatch match = numbers.match(QString::fromLocal8Bit(name.release));
    version.Major = match.captured(1).toUInt();
    version.Minor = match.captured(2).toUInt();
    version.Build = match.captured(3).toUInt();
    version.ServicePack = QString::fromLocal8Bit(name.version);
    const QString machine = QString::fromLocal8Bit(name.machine);
    // Matches the four-character names i386 to i686; "x86_64" fails on its length.
    version.NativeX86 = machine.size() == 4 && machine.startsWith(u'i') && machine.endsWith(u"86");
    return version;
}

TSuWindowsVersion DetectWindowsVersion(const TSuOsVersion &version)
{
    switch (version.Platform) {
    case spWin95: return DetectWin95Family(version);
    case spWinNT: return DetectWinNT(version);
    case spOther: break;
    }
    return wvUnknown;
}

TSuWindowsVersion DetectWindowsVersion()
{
    return DetectWindowsVersion(ReadOsVersion());
}

const TSuSysInfo &SuSysInfo()
{
    return SysInfo();
}

void InitializeSysInfo()
{
    const TSuOsVersion version = ReadOsVersion();
    TSuSysInfo &info = SysInfo();
    // Counts the processors online at this moment, and the value is not refreshed later.
    info.ProcessorCount = static_cast<int>(sysconf(_SC_NPROCESSORS_ONLN));
    info.PageSize = static_cast<uint32_t>(sysconf(_SC_PAGESIZE));
    info.AllocationGranularity = info.PageSize;
    info.IsWinNT = version.Platform == spWinNT;
    info.KernelProductVersion = version.Platform == spWin95 ? version.KernelProductVersion : 0;
    info.WindowsVersion = DetectWindowsVersion(version);
}

} // namespace tolvane
