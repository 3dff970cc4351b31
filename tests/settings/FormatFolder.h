// A scratch settings folder with the format sub-folders, and whole-file ini helpers for the
// format tests.
#pragma once
#include <windows.h>

#include <map>
#include <string>

#include "platform/WideFormat.h"
#include "settings/IniDialect.h"
#include "tests/support/ScratchFolder.h"

class FormatFolder {
public:
    FormatFolder()
    {
        for (const wchar_t* sub : {L"Format", L"Format\\Default", L"Format\\Registered", L"Keyword"})
            CreateDirectoryW((m_dir.Path() + sub).c_str(), nullptr);
    }
    const std::wstring& Path() const { return m_dir.Path(); }
    std::wstring Standard() const { return m_dir.Path() + L"Format\\Default\\Standard.ini"; }
    std::wstring Registered(int n) const
    {
        return m_dir.Path() + L"Format\\Registered\\" + FormatText(L"Registered%02d.ini", n);
    }
    std::wstring operator/(const std::wstring& name) const { return m_dir.Path() + name; }

private:
    ScratchFolder m_dir;
};

using IniSections = std::map<std::wstring, QV_PROFILE_SECTION>;

// The sections of an ASCII or UTF-8 ini file on disk; empty when it is missing.
inline IniSections ReadIni(const std::wstring& path)
{
    std::string bytes = ReadBytes(path);
    IniSections sections;
    if (bytes == "<missing>")
        return sections;
    int n = MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    std::wstring text(static_cast<size_t>(n), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()), text.data(), n);
    ParseIniText(text, sections);
    return sections;
}

// The value of a key, or "<none>".
inline std::wstring IniValue(const IniSections& sections, const std::wstring& section, const std::wstring& key)
{
    auto s = sections.find(section);
    if (s == sections.end())
        return L"<none>";
    auto k = s->second.keys.find(key);
    return k == s->second.keys.end() ? L"<none>" : k->second;
}

inline bool FormatFileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}
