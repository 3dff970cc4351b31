// Windows version tests and display names, and the program's own version texts from its
// version block.
#pragma once
#include <windows.h>

#include <string>

// ---- Windows version tests (each asks GetVersionExW afresh) ----------------------------------

bool IsWindows2000();
// 2000, XP and Server 2003: no elevation verb, no access check.
bool IsWindowsMajor5();
// Exactly Windows 7 (a workstation 6.1).
bool IsWindows7();
// Major above 6, or 6 with at least the given minor.
bool IsWindows6OrLater(DWORD minor);

// ---- Names -------------------------------------------------------------------------------------

// Everything the OS naming reads, gathered once so that the naming can run on recorded values.
struct QV_OS_VERSION_RECORD {
    OSVERSIONINFOEXW info{};  // as GetVersionExW reports it to this program
    DWORD productType = 0;    // GetProductInfo for the reported version; 0 when unknown
    WORD architecture = 0;    // PROCESSOR_ARCHITECTURE_* of the native system
    int serverR2 = 0;         // GetSystemMetrics(SM_SERVERR2)
};

// The values of the running system.
QV_OS_VERSION_RECORD GetOsVersionRecord();

// The OS line of the crash log.
std::wstring GetOsDisplayName(const QV_OS_VERSION_RECORD& record);
std::wstring GetOsDisplayName();
// The detailed name of an NT system from 5.0 on; empty for anything else.
std::wstring GetWindowsVersionName(const QV_OS_VERSION_RECORD& record);
// Edition text and bitness ("Ultimate Edition, 64-bit").
std::wstring GetWindowsEditionName(DWORD productType, WORD architecture);
// GetProductInfo's product type (looked up at run time; 0 when kernel32 lacks it).
DWORD GetWindowsProductType(DWORD major, DWORD minor);
// The IE line of the crash log: "Version" and "MinorVersion" of the registry, or "unknown".
std::wstring GetInternetExplorerVersion();

// ---- The program's version -----------------------------------------------------------------------

// "%d.%d.%d" of the FileVersion of the program's version block ("ver " before it with the prefix),
// then the fourth number as a letter ('a' for 1, none for 0) in letter form, else as ".%d".
// Empty without a version block. `file` null means this program's own file.
std::wstring GetProgramVersion(bool withPrefix, bool letterForm, const wchar_t* file = nullptr);
// The same formatting applied to a FileVersion text.
std::wstring FormatProgramVersion(const std::wstring& fileVersion, bool withPrefix, bool letterForm);
// SpecialBuild ("test0" when missing) and PrivateBuild (empty when missing or "beta0").
std::wstring GetSpecialBuild(const wchar_t* file = nullptr);
std::wstring GetPrivateBuild(const wchar_t* file = nullptr);

// Splits 'a.b.c.d' into four numbers (leading digits of each part, 0 for none; the fourth part is
// everything after the third dot). True only when three dots are found; on false the parts
// already delimited are stored and the others keep their values.
bool ParseVersion(const wchar_t* text, int* first, int* second, int* third, int* fourth);
