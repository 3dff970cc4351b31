// The shell extension's registry entries, written and removed in code.
#include "shellext/ShellExtRegistration.h"

#include <olectl.h>
#include "base/RegistryKey.h"
#include "base/ShellExtClasses.h"

namespace shellext {

namespace {

#ifdef _WIN64
// Display text only: this becomes the default value of the class key, while the keys themselves
// are found by the class id.
constexpr wchar_t kClassName[] = L"QVShellExt64 Class";
constexpr wchar_t kApprovedName[] = L"QVShellExt64 extension";
#else
constexpr wchar_t kClassName[] = L"QVShellExt Class";
constexpr wchar_t kApprovedName[] = L"QVShellExt extension";
#endif

// The path is relative to the classes root the caller passes, so it works under HKEY_CLASSES_ROOT
// and under a test key alike.
std::wstring ClassKey()
{
    return std::wstring(L"CLSID\\") + kShellExtClassTextOwn;
}

std::wstring HandlerKey()
{
    return std::wstring(kFileMenuHandlers) + L"\\" + kShellExtHandlerOwn;
}

// A null name writes the key's default value, which is where COM looks for the server's path under
// InprocServer32.
LONG WriteKey(HKEY root, const std::wstring& key, const wchar_t* name, const std::wstring& value)
{
    RegistryKey k;
    LONG error = k.Create(root, key.c_str());
    if (error == ERROR_SUCCESS)
        error = k.SetString(name, value);
    return error;
}

// Removes child with everything below it and leaves parent in place. A parent that does not exist
// counts as success, since there is nothing to delete.
LONG DeleteKey(HKEY root, const std::wstring& parent, const wchar_t* child)
{
    RegistryKey k;
    const LONG error = k.Open(root, parent.c_str(), KEY_READ | KEY_WRITE);
    if (error == ERROR_FILE_NOT_FOUND)
        return ERROR_SUCCESS;
    return error == ERROR_SUCCESS ? k.DeleteTree(child) : error;
}

// The class and the handler, each written anew (a stale key of an earlier registration goes).
LONG WriteClassAndHandler(const std::wstring& modulePath, HKEY classes)
{
    // Each step runs only while error is still ERROR_SUCCESS, so the first failure skips the rest
    // and its code is returned.
    LONG error = DeleteKey(classes, L"CLSID", kShellExtClassTextOwn);
    if (error == ERROR_SUCCESS)
        error = DeleteKey(classes, kFileMenuHandlers, kShellExtHandlerOwn);
    if (error == ERROR_SUCCESS)
        error = WriteKey(classes, ClassKey(), nullptr, kClassName);
    if (error == ERROR_SUCCESS)
        error = WriteKey(classes, ClassKey() + L"\\InprocServer32", nullptr, modulePath);
    if (error == ERROR_SUCCESS)
        error = WriteKey(classes, ClassKey() + L"\\InprocServer32", L"ThreadingModel", L"Apartment");
    // The handler last: Explorer never meets a handler whose class is not complete.
    if (error == ERROR_SUCCESS)
        error = WriteKey(classes, HandlerKey(), nullptr, kShellExtClassTextOwn);
    return error;
}

LONG RemoveClassAndHandler(HKEY classes)
{
    // Both deletes run before either result is looked at, so a failure on the handler does not
    // keep the class. If both fail, the handler's error is returned.
    const LONG handler = DeleteKey(classes, kFileMenuHandlers, kShellExtHandlerOwn);
    const LONG classKey = DeleteKey(classes, L"CLSID", kShellExtClassTextOwn);
    return handler != ERROR_SUCCESS ? handler : classKey;
}

}  // namespace

HRESULT RegisterShellExt(const std::wstring& modulePath, const QV_SHELLEXT_ROOTS& roots)
{
    {
        RegistryKey approved;
        // Any failure here, not only a missing right, returns E_ACCESSDENIED. It comes before the
        // class keys are touched, so there is nothing to undo.
        if (approved.Open(roots.machine, kApprovedShellExtensions, KEY_SET_VALUE) != ERROR_SUCCESS ||
            approved.SetString(kShellExtClassTextOwn, kApprovedName) != ERROR_SUCCESS)
            return E_ACCESSDENIED;
    }
    if (WriteClassAndHandler(modulePath, roots.classes) == ERROR_SUCCESS)
        return S_OK;
    // The result is ignored: the caller gets SELFREG_E_CLASS however the removal went.
    UnregisterShellExt(roots);
    return SELFREG_E_CLASS;
}

HRESULT UnregisterShellExt(const QV_SHELLEXT_ROOTS& roots)
{
    {
        RegistryKey approved;
        // Failing to open the list does not stop the removal or change the result, which depends
        // on the class and handler keys alone.
        if (approved.Open(roots.machine, kApprovedShellExtensions, KEY_SET_VALUE) == ERROR_SUCCESS)
            approved.DeleteValue(kShellExtClassTextOwn);
    }
    return RemoveClassAndHandler(roots.classes) == ERROR_SUCCESS ? S_OK : SELFREG_E_CLASS;
}

}  // namespace shellext
