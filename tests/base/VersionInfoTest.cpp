// Version texts: ParseVersion, the program version forms, and OS names from recorded version
// records (the running system's own answer depends on Wine).
#include <gtest/gtest.h>

#include "base/VersionInfo.h"

TEST(VersionInfo, ParseVersionNeedsThreeDots)
{
    struct Case {
        const wchar_t* text;
        bool ok;
        int parts[4];
    } cases[] = {
        {L"2.1.0.5", true, {2, 1, 0, 5}}, {L"2.1.0.5.9", true, {2, 1, 0, 5}}, {L"2.1", false, {2, -1, -1, -1}},
        {L"", false, {-1, -1, -1, -1}},   {L"a.b.c.d", true, {0, 0, 0, 0}},   {L"10.x2.3.", true, {10, 0, 3, 0}},
        {L"3.1.0.1a", true, {3, 1, 0, 1}},
    };
    // Parts are stored as they are completed, so "2.1" sets only the first: no dot closes the
    // second. A part counts up to its first character that is no digit, so "1a" gives 1 and "x2"
    // gives 0. Text after a fourth dot is ignored.
    for (const auto& c : cases) {
        // Starts at -1, which no row parses to, so a part that was never written can be told from
        // one read as 0.
        int p[4] = {-1, -1, -1, -1};
        EXPECT_EQ(ParseVersion(c.text, &p[0], &p[1], &p[2], &p[3]), c.ok) << static_cast<int>(&c - cases);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(p[i], c.parts[i]) << static_cast<int>(&c - cases) << " part " << i;
    }
    // A null text has to fail before the null outputs are touched.
    EXPECT_FALSE(ParseVersion(nullptr, nullptr, nullptr, nullptr, nullptr));
}

TEST(VersionInfo, ProgramVersionForms)
{
    struct Case {
        const wchar_t* fileVersion;
        bool prefix;
        bool letter;
        const wchar_t* text;
    } cases[] = {
        {L"3.1.0.1", true, true, L"ver 3.1.0a"}, {L"3.1.0.1", false, false, L"3.1.0.1"},
        {L"3.1.0.0", true, true, L"ver 3.1.0"},  {L"3.1.0.2", false, true, L"3.1.0b"},
        {L"2.5", false, false, L"2.5.0.0"},      {L"", true, false, L"ver 0.0.0.0"},
    };
    // In the letter form a fourth part of 1 becomes a, 2 becomes b, and 0 disappears. Without
    // letters all four parts are shown, and missing ones are filled with 0, so "2.5" reads
    // 2.5.0.0.
    for (const auto& c : cases)
        EXPECT_EQ(FormatProgramVersion(c.fileVersion, c.prefix, c.letter), c.text) << static_cast<int>(&c - cases);
    // Test programs carry no version block.
    EXPECT_EQ(GetProgramVersion(true, true), L"");
    // A missing version block gives an empty text, unlike an empty version string, which is
    // formatted as zeros above.
    EXPECT_EQ(GetPrivateBuild(), L"");
}

TEST(VersionInfo, OsNamesFromRecordedVersions)
{
    // The edition comes from different columns: the product number decides it for versions 6.0 and
    // 6.1, the suite mask for 5.0 to 5.2. An unknown product number such as 99 adds no edition,
    // which leaves two blanks in that name. For 6.3 no name is expected, only the build.
    struct Case {
        DWORD platform, major, minor, build;
        const wchar_t* servicePack;
        BYTE productType;
        WORD suite;
        DWORD product;
        WORD architecture;
        int serverR2;
        const wchar_t* name;
    } cases[] = {
        {2, 6, 1, 7601, L"Service Pack 1", VER_NT_WORKSTATION, 0, 1, PROCESSOR_ARCHITECTURE_AMD64, 0,
         L"Windows 7 Ultimate Edition, 64-bit Service Pack 1 (build 7601)"},
        {2, 6, 3, 9600, L"", VER_NT_WORKSTATION, 0, 48, PROCESSOR_ARCHITECTURE_AMD64, 0, L" (build 9600)"},
        {2, 6, 0, 6002, L"Service Pack 2", VER_NT_SERVER, 0, 7, PROCESSOR_ARCHITECTURE_INTEL, 0,
         L"Windows Server 2008 Standard Edition, 32-bit Service Pack 2 (build 6002)"},
        {2, 6, 1, 7600, L"", VER_NT_SERVER, 0, 99, PROCESSOR_ARCHITECTURE_IA64, 0,
         L"Windows Server 2008 R2  (build 7600)"},
        {2, 5, 1, 2600, L"Service Pack 3", VER_NT_WORKSTATION, VER_SUITE_PERSONAL, 0, PROCESSOR_ARCHITECTURE_INTEL,
         0, L"Windows XP Home Edition Service Pack 3 (build 2600)"},
        {2, 5, 2, 3790, L"", VER_NT_SERVER, VER_SUITE_ENTERPRISE, 0, PROCESSOR_ARCHITECTURE_AMD64, 1,
         L"Windows Server 2003 R2, Enterprise x64 Edition (build 3790)"},
        {2, 5, 2, 3790, L"", VER_NT_WORKSTATION, 0, 0, PROCESSOR_ARCHITECTURE_AMD64, 0,
         L"Windows XP Professional x64 Edition (build 3790)"},
        {2, 5, 0, 2195, L"Service Pack 4", VER_NT_SERVER, VER_SUITE_DATACENTER, 0, PROCESSOR_ARCHITECTURE_INTEL, 0,
         L"Windows 2000 Datacenter Server Service Pack 4 (build 2195)"},
        {2, 4, 0, 1381, L"Service Pack 6", VER_NT_WORKSTATION, 0, 0, PROCESSOR_ARCHITECTURE_INTEL, 0,
         L"Windows NT 4.0 (4.0.1381) Service Pack 6"},
        {1, 4, 0, 0x04000457, L" B", 0, 0, 0, PROCESSOR_ARCHITECTURE_INTEL, 0, L"Windows 95 OSR2 (4.0.1111)  B"},
        {1, 4, 10, 0x040A08AE, L" A ", 0, 0, 0, PROCESSOR_ARCHITECTURE_INTEL, 0, L"Windows 98 SE (4.10.2222)  A"},
        {0, 3, 11, 0, L"", 0, 0, 0, PROCESSOR_ARCHITECTURE_INTEL, 0, L"Win32s (3.11.0)"},
        {2, 3, 51, 1057, L"", VER_NT_WORKSTATION, 0, 0, PROCESSOR_ARCHITECTURE_INTEL, 0, L"Windows NT 3.51 (3.51.1057)"},
    };
    for (const auto& c : cases) {
        QV_OS_VERSION_RECORD record;
        record.info.dwOSVersionInfoSize = sizeof record.info;
        record.info.dwPlatformId = c.platform;
        record.info.dwMajorVersion = c.major;
        record.info.dwMinorVersion = c.minor;
        // On platform 1 only the low 16 bits are the build number: 0x04000457 ends in 0x0457,
        // which is shown as 1111, and 0x040A08AE gives 2222.
        record.info.dwBuildNumber = c.build;
        // The field has a fixed size, so a new row's service pack has to stay below 128 characters
        // with its end. A leading blank survives into the name, as the two blanks in the Windows
        // 95 and 98 rows show.
        wcscpy(record.info.szCSDVersion, c.servicePack);
        // The version numbers alone do not settle the name. 6.1 is Windows 7 on a workstation and
        // Windows Server 2008 R2 otherwise, and 5.2 on a 64-bit workstation is Windows XP.
        record.info.wProductType = c.productType;
        record.info.wSuiteMask = c.suite;
        record.productType = c.product;
        record.architecture = c.architecture;
        record.serverR2 = c.serverR2;
        EXPECT_EQ(GetOsDisplayName(record), c.name) << static_cast<int>(&c - cases);
    }
    // Only checked for being present, since its wording depends on the machine that runs the test.
    EXPECT_FALSE(GetOsDisplayName().empty());
}
