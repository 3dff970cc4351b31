// Registry fixtures of the tests: whole key trees read back as sorted lines, and single values
// set and keys removed in the Wine prefix's registry.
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
