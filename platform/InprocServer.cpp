// Whether an in-process COM class's library is there: its registration and a trial load.
#include "platform/InprocServer.h"

#include <string>
#include <vector>

namespace platform {

bool IsInprocServerMissing(REFCLSID classId, HRESULT createFailure)
{
    if (SUCCEEDED(createFailure))
        return false;
    // The code alone does not say which it was (a library that would not load is reported as
    // access denied by some systems, and a library that loads may answer "not registered" for
    // a class it does not know): the registration and the library itself are asked.
    wchar_t text[40] = {};
    if (!StringFromGUID2(classId, text, 40))
        return false;
    const std::wstring key = std::wstring(L"CLSID\\") + text + L"\\InprocServer32";
    // A REG_EXPAND_SZ value comes expanded.
    DWORD size = 0;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, nullptr,
                     &size) != ERROR_SUCCESS)
        return true;
    std::vector<wchar_t> path(size / sizeof(wchar_t) + 1);
    size = static_cast<DWORD>(path.size() * sizeof(wchar_t));
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, path.data(),
                     &size) != ERROR_SUCCESS || !path[0])
        return true;
    HMODULE library = LoadLibraryExW(path.data(), nullptr, 0);
    if (!library)
        return true;
    FreeLibrary(library);
    return false;
}

}  // namespace platform
