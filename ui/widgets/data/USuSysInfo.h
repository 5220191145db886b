#pragma once
#include <QString>

#include <cstdint>

namespace tolvane {

// The Windows release a version record names; wvUnknown for anything else, this system
// included.
enum TSuWindowsVersion {
    wvUnknown,
    wvWin95,
    wvWin95OSR2,
    wvWin98,
    wvWin98SE,
    wvWinME,
    wvWinNT31,
    wvWinNT35,
    wvWinNT351,
    wvWinNT4,
    wvWin2000,
    wvWinXP,
    wvWin2003,
    wvWinXP64,
    wvWin2003R2,
    wvWinVista,
    wvWin2008,
    wvWin7,
    wvWin2008R2,
    wvWin8,
    wvWin2012,
};
constexpr int SuWindowsVersionCount = wvWin2012 + 1;

enum TSuPlatform { spOther, spWin95, spWinNT };

// What the system tells of its version. On this system the platform is spOther and the numbers
// are the kernel release's ("6.8.0-45-generic": major 6, minor 8, build 0); ServicePack holds
// the kernel's build text. The other fields only describe Windows systems.
struct TSuOsVersion
{
    TSuPlatform Platform = spOther;
    uint32_t Major = 0;
    uint32_t Minor = 0;
    uint32_t Build = 0;
    QString ServicePack;
    // Major << 16 | minor of the kernel library of the Windows 95 family (0x0004005A is 4.90).
    uint32_t KernelProductVersion = 0;
    bool ServerR2 = false;
    bool NativeX86 = true;
    bool Workstation = true;
};

// The version of the running system.
TSuOsVersion ReadOsVersion();
TSuWindowsVersion DetectWindowsVersion(const TSuOsVersion &version);
TSuWindowsVersion DetectWindowsVersion();

// What the support units learn of the system at start-up.
struct TSuSysInfo
{
    int ProcessorCount = 0;
    // Memory is mapped in pages here, so the granularity is the page size.
    uint32_t AllocationGranularity = 0;
    uint32_t PageSize = 0;
    bool IsWinNT = false;
    // Read on the Windows 95 family only, else 0.
    uint32_t KernelProductVersion = 0;
    TSuWindowsVersion WindowsVersion = wvUnknown;

    bool Is(TSuWindowsVersion version) const { return WindowsVersion == version; }
};

// The record filled by InitializeSysInfo (a default record before).
const TSuSysInfo &SuSysInfo();
void InitializeSysInfo();

} // namespace tolvane
