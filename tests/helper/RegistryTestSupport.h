// The keys the association tests write in the Wine prefix's classes root and machine key.
#pragma once
#include <windows.h>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>
#include "tests/support/RegistryDump.h"

// The keys the association tests may write: the test extensions and their ProgIDs in the
// classes root, the editor's Default Programs registration in the machine key. Removed
// before and after each test.
class AssociationKeys {
public:
    static constexpr const wchar_t* kExtensions[] = {L"vemotesta", L"vemotestb", L"vemotestc", L"vemotestd",
                                                     L"vemoteste"};

    AssociationKeys() { Clean(); }
    ~AssociationKeys() { Clean(); }
    AssociationKeys(const AssociationKeys&) = delete;
    AssociationKeys& operator=(const AssociationKeys&) = delete;

    static void Clean()
    {
        for (const wchar_t* extension : kExtensions) {
            DeleteTestKey(HKEY_CLASSES_ROOT, std::wstring(L".") + extension);
            DeleteTestKey(HKEY_CLASSES_ROOT, std::wstring(L"Vemo.") + extension);
        }
        DeleteTestKey(HKEY_CLASSES_ROOT, L"VemoTest.Owner");
        DeleteTestKey(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Velqor");
        HKEY applications = nullptr;
        if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", 0, KEY_SET_VALUE, &applications) ==
            ERROR_SUCCESS) {
            RegDeleteValueW(applications, L"Vemo");
            RegCloseKey(applications);
        }
    }

    // Everything the tests can change, as sorted lines.
    static std::vector<std::wstring> Dump()
    {
        std::vector<std::wstring> lines;
        for (const wchar_t* extension : kExtensions) {
            DumpKeyInto(HKEY_CLASSES_ROOT, std::wstring(L".") + extension, lines);
            DumpKeyInto(HKEY_CLASSES_ROOT, std::wstring(L"Vemo.") + extension, lines);
        }
        DumpKeyInto(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Velqor", lines);
        for (const std::wstring& line : DumpValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", L"Vemo"))
            lines.push_back(line);
        std::sort(lines.begin(), lines.end());
        return lines;
    }
};
