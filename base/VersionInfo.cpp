// Windows version tests and names, and the readers of the program's version block.
#include "base/VersionInfo.h"

#include <shlwapi.h>

#include <cstdio>
#include <vector>

#include "base/Folders.h"
#include "platform/WideFormat.h"

namespace {

// Names the running system and reads version strings out of executable files. The short tests each
// query the system afresh, while the display names are built from one QV_OS_VERSION_RECORD that
// GetOsVersionRecord fills, so a record can also be passed in by the caller. GetOsDisplayName
// picks a name from the table, corrects it by platform, and prefers the detailed text of
// GetWindowsVersionName when that is not empty. The file readers go through ReadVersionBlock and
// then QueryVersionString, and FormatProgramVersion turns the raw number into the shown form. No
// state is kept between calls.
bool QueryVersion(OSVERSIONINFOEXW& info)
{
    info = {};
    // GetVersionExW tells the plain structure from the extended one by this size, so it must be
    // set before the call; product type and suite mask exist only in the extended one.
    info.dwOSVersionInfoSize = sizeof info;
    // From Windows 8.1 on the answer depends on the application manifest: a program that does not
    // declare support for a later system is told 6.2.
    return GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&info)) != FALSE;
}

bool IsWorkstation(const OSVERSIONINFOEXW& info) { return info.wProductType == VER_NT_WORKSTATION; }

// The version block of a file, or empty.
std::vector<unsigned char> ReadVersionBlock(const wchar_t* file)
{
    // A null file means the program's own module.
    std::wstring path;
    if (file) {
        path = file;
    } else {
        path = GetModulePath();
        if (path.empty())
            return {};
    }
    DWORD handle = 0;
    DWORD size = GetFileVersionInfoSizeW(path.c_str(), &handle);
    if (size == 0)
        return {};
    std::vector<unsigned char> block(size);
    if (!GetFileVersionInfoW(path.c_str(), 0, size, block.data()))
        return {};
    return block;
}

// A string of the block's first translation; false when the block, the translation or the
// string is missing.
bool QueryVersionString(const std::vector<unsigned char>& block, const wchar_t* name, std::wstring& value)
{
    if (block.empty())
        return false;
    void* data = nullptr;
    UINT length = 0;
    // The translation entry is a pair of 16-bit values, language then code page, hence the minimum
    // of four bytes. Further pairs are ignored.
    if (!VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &data, &length) || !data || length < 4)
        return false;
    const WORD* translation = static_cast<const WORD*>(data);
    // The pair names the string table as eight hexadecimal digits: 0x0411 and 0x04B0 give
    // "\StringFileInfo\041104b0\FileVersion" for the name "FileVersion".
    std::wstring query = FormatText(L"\\StringFileInfo\\%04x%04x\\%ls", translation[0], translation[1], name);
    if (!VerQueryValueW(block.data(), query.c_str(), &data, &length) || !data)
        return false;
    const wchar_t* text = static_cast<const wchar_t*>(data);
    // The length of a string value is counted in characters and may include the terminator, so the
    // copy ends at the first null or at the length, whichever comes first. The data points into
    // the block; copying lets the value outlive it.
    size_t n = 0;
    while (n < length && text[n])
        ++n;
    value.assign(text, n);
    return true;
}

// Versions are kept as "major.minor" text, the same form that GetOsDisplayName builds for its
// comparison.
struct NameRow {
    const wchar_t* version;
    const wchar_t* name;
};

// The first row whose version matches names the system; later rows of the same version are
// reached only through the platform rules.
const NameRow kNameRows[] = {
    {L"4.0", L"Windows 95"},        {L"4.0", L"Windows 95 OSR2"},      {L"4.10", L"Windows 98"},
    {L"4.10", L"Windows 98 SE"},    {L"4.90", L"Windows Me"},          {L"3.51", L"Windows NT 3.51"},
    {L"4.0", L"Windows NT 4.0"},    {L"5.0", L"Windows 2000"},         {L"5.1", L"Windows XP"},
    {L"5.2", L"Windows .NET Server"}, {L"6.0", L"Windows Vista"},      {L"6.0", L"Windows Server 2008"},
    {L"6.1", L"Windows 7"},
};

}  // namespace

// True for the server editions too, as the product type is not looked at.
bool IsWindows2000()
{
    OSVERSIONINFOEXW info;
    return QueryVersion(info) && info.dwMajorVersion == 5 && info.dwMinorVersion == 0;
}

// Covers the whole 5.x family: 2000, XP and Server 2003.
bool IsWindowsMajor5()
{
    OSVERSIONINFOEXW info;
    return QueryVersion(info) && info.dwMajorVersion == 5;
}

// Windows Server 2008 R2 is also 6.1, so the product type has to separate the two.
bool IsWindows7()
{
    OSVERSIONINFOEXW info;
    return QueryVersion(info) && info.dwMajorVersion == 6 && info.dwMinorVersion == 1 && IsWorkstation(info);
}

// The minor number counts only when the major one is exactly 6: with minor 2, version 6.1 fails
// while 10.0 passes although its minor is 0. A failed query answers false.
bool IsWindows6OrLater(DWORD minor)
{
    OSVERSIONINFOEXW info;
    if (!QueryVersion(info))
        return false;
    return info.dwMajorVersion > 6 || (info.dwMajorVersion == 6 && info.dwMinorVersion >= minor);
}

// GetProductInfo exists from Vista on, so it is looked up at run time; a direct import would keep
// the program from starting on older systems. 0 stands for a missing function or a failed call,
// and GetWindowsEditionName has no name for it.
DWORD GetWindowsProductType(DWORD major, DWORD minor)
{
    using GetProductInfoFn = BOOL(WINAPI*)(DWORD, DWORD, DWORD, DWORD, PDWORD);
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto fn = kernel ? reinterpret_cast<GetProductInfoFn>(
                           reinterpret_cast<void*>(GetProcAddress(kernel, "GetProductInfo")))
                     : nullptr;
    DWORD type = 0;
    if (!fn || !fn(major, minor, 0, 0, &type))
        return 0;
    return type;
}

QV_OS_VERSION_RECORD GetOsVersionRecord()
{
    QV_OS_VERSION_RECORD record;
    QueryVersion(record.info);
    record.productType = GetWindowsProductType(record.info.dwMajorVersion, record.info.dwMinorVersion);
    SYSTEM_INFO system = {};
    using NativeFn = void(WINAPI*)(LPSYSTEM_INFO);
    // In a 32-bit process on 64-bit Windows, GetSystemInfo describes the emulated x86 processor;
    // GetNativeSystemInfo gives the real one. The plain call is the fallback for systems without
    // the native one.
    HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
    auto native = kernel ? reinterpret_cast<NativeFn>(
                               reinterpret_cast<void*>(GetProcAddress(kernel, "GetNativeSystemInfo")))
                         : nullptr;
    if (native)
        native(&system);
    else
        GetSystemInfo(&system);
    record.architecture = system.wProcessorArchitecture;
    record.serverR2 = GetSystemMetrics(SM_SERVERR2);
    return record;
}

// The edition comes first, then the bitness: type 48 on AMD64 gives "Professional Edition,
// 64-bit". Types not listed add no edition name, and architectures other than AMD64 and Intel add
// no suffix.
std::wstring GetWindowsEditionName(DWORD productType, WORD architecture)
{
    std::wstring text;
    switch (productType) {
    case 1: text = L"Ultimate Edition"; break;
    case 2: text = L"Home Basic Edition"; break;
    case 3: text = L"Home Premium Edition"; break;
    case 4:
    case 10: text = L"Enterprise Edition"; break;
    case 6: text = L"Business Edition"; break;
    case 7: text = L"Standard Edition"; break;
    case 8: text = L"Datacenter Edition"; break;
    case 9: text = L"Small Business Server"; break;
    case 11: text = L"Starter Edition"; break;
    case 12: text = L"Datacenter Edition (core installation)"; break;
    case 13: text = L"Standard Edition (core installation)"; break;
    case 14: text = L"Enterprise Edition (core installation)"; break;
    case 15: text = L"Enterprise Edition for Itanium-based Systems"; break;
    case 17: text = L"Web Server Edition"; break;
    case 18: text = L"Cluster Server Edition"; break;
    case 25: text = L"Small Business Server Premium Edition"; break;
    case 48: text = L"Professional Edition"; break;
    default: break;
    }
    if (architecture == PROCESSOR_ARCHITECTURE_AMD64)
        text += L", 64-bit";
    else if (architecture == PROCESSOR_ARCHITECTURE_INTEL)
        text += L", 32-bit";
    return text;
}

// Empty for systems that are not NT or are 4.x and older, which tells GetOsDisplayName to use its
// general form. A 6.1 workstation of type 48 on AMD64 with "Service Pack 1" and build 7601 gives
// "Windows 7 Professional Edition, 64-bit Service Pack 1 (build 7601)".
std::wstring GetWindowsVersionName(const QV_OS_VERSION_RECORD& record)
{
    const OSVERSIONINFOEXW& info = record.info;
    if (info.dwPlatformId != VER_PLATFORM_WIN32_NT || info.dwMajorVersion <= 4)
        return std::wstring();
    const bool workstation = IsWorkstation(info);
    const WORD suite = info.wSuiteMask;
    std::wstring head;
    if (info.dwMajorVersion == 6 && info.dwMinorVersion == 1) {
        head = workstation ? L"Windows 7 " : L"Windows Server 2008 R2 ";
        head += GetWindowsEditionName(record.productType, record.architecture);
    } else if (info.dwMajorVersion == 6 && info.dwMinorVersion == 0) {
        head = workstation ? L"Windows Vista " : L"Windows Server 2008 ";
        head += GetWindowsEditionName(record.productType, record.architecture);
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 2) {
        // Version 5.2 is shared by Server 2003, its R2 release and the x64 edition of XP, so the
        // number alone does not settle the name.
        if (record.serverR2)
            head = L"Windows Server 2003 R2, ";
        else if (suite == VER_SUITE_STORAGE_SERVER)
            head = L"Windows Storage Server 2003";
        else if (workstation && record.architecture == PROCESSOR_ARCHITECTURE_AMD64)
            head = L"Windows XP Professional x64 Edition";
        else
            head = L"Windows Server 2003, ";
        // The heads for servers end in a comma and expect an edition; a workstation gets none.
        if (!workstation) {
            if (record.architecture == PROCESSOR_ARCHITECTURE_IA64) {
                if (suite & VER_SUITE_DATACENTER)
                    head += L"Datacenter Edition for Itanium-based Systems";
                else if (suite & VER_SUITE_ENTERPRISE)
                    head += L"Enterprise Edition for Itanium-based Systems";
            } else if (record.architecture == PROCESSOR_ARCHITECTURE_AMD64) {
                if (suite & VER_SUITE_DATACENTER)
                    head += L"Datacenter x64 Edition";
                else if (suite & VER_SUITE_ENTERPRISE)
                    head += L"Enterprise x64 Edition";
                else
                    head += L"Standard x64 Edition";
            } else {
                // The suite mask is a set of bits and several may be set at once, so the order of
                // the tests decides which edition is named.
                if (suite & VER_SUITE_COMPUTE_SERVER)
                    head += L"Compute Cluster Edition";
                else if (suite & VER_SUITE_DATACENTER)
                    head += L"Datacenter Edition";
                else if (suite & VER_SUITE_ENTERPRISE)
                    head += L"Enterprise Edition";
                else if (suite & VER_SUITE_BLADE)
                    head += L"Web Edition";
                else
                    head += L"Standard Edition";
            }
        }
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 1) {
        // XP tells its editions apart by the personal suite bit: set for Home, clear for
        // Professional.
        head = L"Windows XP ";
        head += (suite & VER_SUITE_PERSONAL) ? L"Home Edition" : L"Professional";
    } else if (info.dwMajorVersion == 5 && info.dwMinorVersion == 0) {
        head = L"Windows 2000 ";
        if (workstation)
            head += L"Professional";
        else if (suite & VER_SUITE_DATACENTER)
            head += L"Datacenter Server";
        else if (suite & VER_SUITE_ENTERPRISE)
            head += L"Advanced Server";
        else
            head += L"Server";
    }
    // Later systems (6.2 on) have no head of their own: the build number still tells them apart.
    std::wstring text = head;
    // The service pack text is empty on a system without one, and then no extra blank is added.
    if (info.szCSDVersion[0]) {
        text += L' ';
        text += info.szCSDVersion;
    }
    text += FormatText(L" (build %d)", static_cast<int>(info.dwBuildNumber));
    return text;
}

// Two forms are possible: the detailed text for NT systems from 5.0 on, otherwise "name
// (major.minor.build) service pack", as in "Windows NT 4.0 (4.0.1381) Service Pack 6".
std::wstring GetOsDisplayName(const QV_OS_VERSION_RECORD& record)
{
    const OSVERSIONINFOEXW& info = record.info;
    const std::wstring version = FormatText(L"%i.%i", static_cast<int>(info.dwMajorVersion),
                                        static_cast<int>(info.dwMinorVersion));
    std::wstring name = L"unknown";
    for (const NameRow& row : kNameRows) {
        // Stops at the first match, so "4.0" starts out as Windows 95 and becomes OSR2 or NT 4.0
        // only in the switch below.
        if (version == row.version) {
            name = row.name;
            break;
        }
    }
    DWORD build = info.dwBuildNumber;
    std::wstring answer;
    switch (info.dwPlatformId) {
    case VER_PLATFORM_WIN32s:
        name = L"Win32s";
        break;
    case VER_PLATFORM_WIN32_WINDOWS: {
        // On Windows 9x this field holds a release letter after a leading blank, so the letter is
        // the second character; an empty field gives no mark.
        const wchar_t mark = info.szCSDVersion[0] ? info.szCSDVersion[1] : 0;
        if (version == L"4.0" && (mark == L'B' || mark == L'C'))
            name = L"Windows 95 OSR2";
        else if (version == L"4.10" && mark == L'A')
            name = L"Windows 98 SE";
        // Windows 9x repeats the major and minor version in the high word: 0x040A07CE is 4.10 with
        // build 0x07CE, that is 1998.
        build &= 0xFFFF;
        break;
    }
    case VER_PLATFORM_WIN32_NT:
        if (version == L"4.0")
            name = L"Windows NT 4.0";
        else if (version == L"6.0" && !IsWorkstation(info))
            name = L"Windows Server 2008";
        // The build suffix is part of that text whatever the version, so from 5.0 on the answer is
        // not empty and is returned in place of the general form.
        if (info.dwMajorVersion >= 5)
            answer = GetWindowsVersionName(record);
        break;
    default:
        break;
    }
    if (!answer.empty())
        return answer;
    std::wstring text = FormatText(L"%ls (%ls.%ld) %ls", name.c_str(), version.c_str(), static_cast<long>(build),
                               info.szCSDVersion);
    // Without a service pack the format leaves a blank at the end.
    while (!text.empty() && text.back() == L' ')
        text.pop_back();
    return text;
}

std::wstring GetOsDisplayName() { return GetOsDisplayName(GetOsVersionRecord()); }

// Joins two registry strings of the local machine: the version and, directly after it, the minor
// version text of the Internet Settings key. A value that cannot be read adds nothing.
std::wstring GetInternetExplorerVersion()
{
    std::wstring text = L"unknown";
    auto read = [](const wchar_t* key, const wchar_t* name, std::wstring& value) {
        wchar_t buffer[261] = {};
        // One character is held back from the size in bytes, so at most 260 characters arrive and
        // the last place stays free for the terminator. A longer value makes the call fail and
        // leaves the output as it was.
        DWORD size = sizeof buffer - sizeof(wchar_t);
        DWORD type = 0;
        if (SHGetValueW(HKEY_LOCAL_MACHINE, key, name, &type, buffer, &size) != ERROR_SUCCESS ||
            (type != REG_SZ && type != REG_EXPAND_SZ))
            return false;
        buffer[260] = 0;
        value = buffer;
        return true;
    };
    std::wstring value;
    if (read(L"SOFTWARE\\Microsoft\\Internet Explorer", L"Version", value))
        text = value;
    if (read(L"Software\\Microsoft\\Windows\\CurrentVersion\\Internet Settings", L"MinorVersion", value))
        text += value;
    return text;
}

// Needs at least three dots. Numbers are stored as they are found, so a false answer may leave the
// first ones already written: "1.2" sets first to 1 and then fails for want of a second dot. Any
// output pointer may be null when its number is not wanted.
bool ParseVersion(const wchar_t* text, int* first, int* second, int* third, int* fourth)
{
    if (!text || !*text)
        return false;
    int* outs[3] = {first, second, third};
    const wchar_t* start = text;
    for (int i = 0; i < 3; ++i) {
        const wchar_t* dot = wcschr(start, L'.');
        if (!dot)
            return false;
        std::wstring part(start, dot);
        if (outs[i])
            *outs[i] = StrToIntW(part.c_str());
        start = dot + 1;
    }
    // Conversion stops at the first character that is not a digit, so text after the fourth number
    // does no harm.
    if (fourth)
        *fourth = StrToIntW(start);
    return true;
}

std::wstring FormatProgramVersion(const std::wstring& fileVersion, bool withPrefix, bool letterForm)
{
    int numbers[4] = {};
    size_t start = 0;
    // A dot at the very end sets start to the size of the text, which substr still accepts; that
    // part is empty and reads as 0.
    for (int i = 0; i < 4 && start <= fileVersion.size(); ++i) {
        size_t dot = fileVersion.find(L'.', start);
        std::wstring part = fileVersion.substr(start, dot == std::wstring::npos ? std::wstring::npos : dot - start);
        numbers[i] = StrToIntW(part.c_str());
        if (dot == std::wstring::npos)
            break;
        start = dot + 1;
    }
    std::wstring text = (withPrefix ? L"ver " : L"") + FormatText(L"%d.%d.%d", numbers[0], numbers[1], numbers[2]);
    if (letterForm) {
        // The fourth number counts from 1 for 'a', so 2 gives 'b'; 0 adds no letter.
        if (numbers[3] >= 1)
            text += static_cast<wchar_t>(L'a' + numbers[3] - 1);
    } else {
        text += FormatText(L".%d", numbers[3]);
    }
    return text;
}

// Empty when the file has no version block or no "FileVersion" string in its first translation.
std::wstring GetProgramVersion(bool withPrefix, bool letterForm, const wchar_t* file)
{
    std::wstring version;
    if (!QueryVersionString(ReadVersionBlock(file), L"FileVersion", version))
        return std::wstring();
    return FormatProgramVersion(version, withPrefix, letterForm);
}

// Tells two cases apart: no version block gives an empty text, a block without the string gives
// "test0".
std::wstring GetSpecialBuild(const wchar_t* file)
{
    std::vector<unsigned char> block = ReadVersionBlock(file);
    if (block.empty())
        return std::wstring();
    std::wstring value;
    if (!QueryVersionString(block, L"SpecialBuild", value))
        value = L"test0";
    return value;
}

std::wstring GetPrivateBuild(const wchar_t* file)
{
    std::vector<unsigned char> block = ReadVersionBlock(file);
    if (block.empty())
        return std::wstring();
    std::wstring value;
    if (!QueryVersionString(block, L"PrivateBuild", value))
        value = L"beta0";
    // "beta0" stands for no private build, so a block without the string and one that says "beta0"
    // both give an empty text.
    return value == L"beta0" ? std::wstring() : value;
}
