// Registry fixtures of the helper tests: whole key trees read back as sorted lines, and the
// keys the association tests write in the Wine prefix's classes root and machine key.
#pragma once
#include <windows.h>
#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

// Every key below path (path included) as a line "key", and every value as "key\name=data"
// ("@" for the default value; data of a type other than a string as "<type N>"), sorted. A
// missing key gives no line.
inline void DumpKeyInto(HKEY root, const std::wstring& path, std::vector<std::wstring>& lines)
{
    HKEY key = nullptr;
    if (RegOpenKeyExW(root, path.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS)
        return;
    lines.push_back(path);
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD nameLength = 512;
        BYTE data[4096];
        DWORD dataSize = sizeof data;
        DWORD type = 0;
        if (RegEnumValueW(key, i, name, &nameLength, nullptr, &type, data, &dataSize) != ERROR_SUCCESS)
            break;
        std::wstring text;
        if (type == REG_SZ) {
            text.assign(reinterpret_cast<const wchar_t*>(data), dataSize / sizeof(wchar_t));
            if (!text.empty() && text.back() == L'\0')
                text.pop_back();
        } else {
            text = L"<type " + std::to_wstring(type) + L">";
        }
        lines.push_back(path + L"\\" + (nameLength ? std::wstring(name, nameLength) : std::wstring(L"@")) + L"=" + text);
    }
    std::vector<std::wstring> subKeys;
    for (DWORD i = 0;; ++i) {
        wchar_t name[512];
        DWORD nameLength = 512;
        if (RegEnumKeyExW(key, i, name, &nameLength, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        subKeys.emplace_back(name, nameLength);
    }
    RegCloseKey(key);
    for (const std::wstring& sub : subKeys)
        DumpKeyInto(root, path + L"\\" + sub, lines);
}

inline std::vector<std::wstring> DumpKeys(HKEY root, std::initializer_list<std::wstring> paths)
{
    std::vector<std::wstring> lines;
    for (const std::wstring& path : paths)
        DumpKeyInto(root, path, lines);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// One value of a key, as "key\name=data"; nothing when it is missing.
inline std::vector<std::wstring> DumpValue(HKEY root, const std::wstring& path, const wchar_t* name)
{
    std::vector<std::wstring> lines;
    wchar_t data[1024] = {};
    DWORD size = sizeof data;
    if (RegGetValueW(root, path.c_str(), name, RRF_RT_REG_SZ, nullptr, data, &size) == ERROR_SUCCESS)
        lines.push_back(path + L"\\" + (name ? name : L"@") + L"=" + data);
    return lines;
}

inline void SetTestValue(HKEY root, const std::wstring& path, const wchar_t* name, const std::wstring& value)
{
    HKEY key = nullptr;
    if (RegCreateKeyExW(root, path.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &key, nullptr) != ERROR_SUCCESS)
        return;
    RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    RegCloseKey(key);
}

inline void DeleteTestKey(HKEY root, const std::wstring& path)
{
    RegDeleteTreeW(root, path.c_str());
}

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
