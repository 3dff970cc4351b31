/*
 * Decides from a path alone whether a file is to be shown and whether it is a macro. An extension
 * is tried against the built-in ones, then against those already accepted, and last in the
 * registry, so the slow lookup is not repeated for a known script type.
 */
#include "panes/CQVMacroFiles.h"
#include "base/Folders.h"

#include <windows.h>

#include <algorithm>
#include <cwctype>

namespace {

// The default value of a key under HKEY_CLASSES_ROOT; false when the key or a string value is
// missing.
bool ReadClassDefault(const std::wstring& key, std::wstring& value)
{
    HKEY handle = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_QUERY_VALUE, &handle) != ERROR_SUCCESS)
        return false;
    wchar_t buffer[260] = {};
    // One character is held back from the zeroed buffer, so even an unterminated value ends in a
    // null. A value over 259 characters makes the query fail and counts as missing.
    DWORD type = 0, size = sizeof(buffer) - sizeof(wchar_t);
    const LSTATUS status = RegQueryValueExW(handle, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(handle);
    if (status != ERROR_SUCCESS || (type != REG_SZ && type != REG_EXPAND_SZ))
        return false;
    value.assign(buffer, wcsnlen(buffer, size / sizeof(wchar_t)));
    return true;
}

}  // namespace

bool CQVMacroFiles::IsShownName(const std::wstring& path)
{
    const std::wstring name = FileNameOf(path);
    return !name.empty() && name[0] != L'.';
}

bool CQVMacroFiles::IsMacroFile(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    const size_t slash = path.find_last_of(L'\\');
    // A dot before the last backslash belongs to a folder: C:\a.b\run has no extension.
    if (dot == std::wstring::npos || (slash != std::wstring::npos && dot < slash))
        return false;
    std::wstring extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](wchar_t c) { return static_cast<wchar_t>(std::towlower(c)); });
    if (extension == L".mac" || extension == L".js" || extension == L".vbs")
        return true;
    if (std::find(m_scriptExtensions.begin(), m_scriptExtensions.end(), extension) != m_scriptExtensions.end())
        return true;
    // The extension names its file class, and the class needs a ScriptEngine key with a string
    // default; which engine it names does not matter.
    std::wstring fileClass, engine;
    if (!ReadClassDefault(extension, fileClass) || fileClass.empty() ||
        !ReadClassDefault(fileClass + L"\\ScriptEngine", engine))
        return false;
    // Only accepted extensions are remembered; a rejected one is looked up again each time.
    m_scriptExtensions.push_back(extension);
    return true;
}
