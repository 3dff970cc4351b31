// CQVShellExt: the selection, the menu item and the start of the editor.
#include "shellext/CQVShellExt.h"

#include <shellapi.h>
#include <shlwapi.h>
#include "base/ShellExtClasses.h"
#include "base/Utility.h"
#include "shellext/ShellExtLaunch.h"

namespace shellext {

namespace {

// Serves Explorer's context menu from a selection to the running editor. GetShellExtClassObject
// hands out one static factory, whose CreateInstance makes an object; Initialize then fills the
// object's path list, QueryContextMenu picks the item text from it, and InvokeCommand checks the
// verb and starts the program with those paths. Objects, factory references and server locks share
// one count, and the library may go only when it is 0. The module handle has to be set before a
// command runs, because the program is looked for beside that module.
constexpr wchar_t kOpenText[] = L"Vemoで開く";
constexpr wchar_t kFindText[] = L"Vemoで検索";
// The same texts in code page 932, which 8-bit verbs are compared with on every system.
constexpr char kOpenText932[] = "Vemo\x82\xc5\x8a\x4a\x82\xad";
constexpr char kFindText932[] = "Vemo\x82\xc5\x8c\x9f\x8d\xf5";

HMODULE g_module = nullptr;
// Changed through interlocked calls, because objects and factory references of different threads
// share it, unlike an object's own m_references.
LONG g_locks = 0;

bool IsFolder(const std::wstring& path)
{
    return PathIsDirectoryW(path.c_str()) != FALSE;
}

// The dropped name, whatever its length.
std::wstring DroppedName(HDROP drop, UINT index)
{
    const UINT n = DragQueryFileW(drop, index, nullptr, 0);
    // DragQueryFileW gives the length without the terminator, which needs one more place; the
    // resize takes it off again. "C:\a.txt" asks for 9 and ends as 8.
    std::wstring name(static_cast<size_t>(n) + 1, L'\0');
    name.resize(DragQueryFileW(drop, index, name.data(), n + 1));
    return name;
}

// The counts that AddRef and Release return are constants, since a static object is not deleted
// when its last client lets go.
class CQVShellExtFactory final : public IClassFactory {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IClassFactory) {
            *out = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The factory is a static object: each reference a client holds keeps the module instead,
    // so that the library is not unloaded under a factory someone means to use later.
    STDMETHODIMP_(ULONG) AddRef() override
    {
        LockShellExtModule();
        return 2;
    }
    STDMETHODIMP_(ULONG) Release() override
    {
        UnlockShellExtModule();
        return 1;
    }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID iid, void** out) override
    {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        CQVShellExt* object = new (std::nothrow) CQVShellExt;
        if (!object)
            return E_OUTOFMEMORY;
        // The new object starts with one reference and a successful QueryInterface adds a second.
        // The Release then leaves the client's one, or none after a failure, which deletes the
        // object.
        const HRESULT hr = object->QueryInterface(iid, out);
        object->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock)
            LockShellExtModule();
        else
            UnlockShellExtModule();
        return S_OK;
    }
};

CQVShellExtFactory g_factory;

}  // namespace

void SetShellExtModule(HMODULE module)
{
    g_module = module;
}

HMODULE GetShellExtModule()
{
    return g_module;
}

void LockShellExtModule()
{
    InterlockedIncrement(&g_locks);
}

void UnlockShellExtModule()
{
    InterlockedDecrement(&g_locks);
}

LONG GetShellExtLockCount()
{
    // Exchanging 0 for 0 changes nothing and so reads the count atomically.
    return InterlockedCompareExchange(&g_locks, 0, 0);
}

HRESULT GetShellExtClassObject(REFCLSID classId, REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (classId != CLSID_QVShellExtOwn)
        return CLASS_E_CLASSNOTAVAILABLE;
    // The reference taken here keeps the module loaded until the client releases the factory.
    return g_factory.QueryInterface(iid, out);
}

CQVShellExt::CQVShellExt()
{
    LockShellExtModule();
}

CQVShellExt::~CQVShellExt()
{
    UnlockShellExtModule();
}

STDMETHODIMP CQVShellExt::QueryInterface(REFIID iid, void** out)
{
    if (!out)
        return E_POINTER;
    // Both base interfaces derive from IUnknown, and COM tells objects apart by that pointer, so
    // IUnknown has to come from the same base each time.
    if (iid == IID_IUnknown || iid == IID_IShellExtInit)
        *out = static_cast<IShellExtInit*>(this);
    else if (iid == IID_IContextMenu)
        *out = static_cast<IContextMenu*>(this);
    else {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    AddRef();
    return S_OK;
}

STDMETHODIMP_(ULONG) CQVShellExt::AddRef()
{
    return ++m_references;
}

STDMETHODIMP_(ULONG) CQVShellExt::Release()
{
    // Kept in a local, because the member is gone after the delete.
    const ULONG left = --m_references;
    if (left == 0)
        delete this;
    return left;
}

STDMETHODIMP CQVShellExt::Initialize(PCIDLIST_ABSOLUTE, IDataObject* data, HKEY)
{
    // A second call starts over, and a failed one leaves no paths of the earlier selection.
    m_paths.clear();
    if (!data)
        return E_INVALIDARG;
    FORMATETC format = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
    STGMEDIUM medium = {};
    if (FAILED(data->GetData(&format, &medium)))
        return E_INVALIDARG;
    HRESULT hr = E_INVALIDARG;
    if (medium.tymed == TYMED_HGLOBAL) {
        if (auto drop = static_cast<HDROP>(GlobalLock(medium.hGlobal))) {
            const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
            for (UINT i = 0; i < count; ++i) {
                std::wstring path = DroppedName(drop, i);
                std::wstring target, longFull;
                // Only a shortcut file is asked for its target: creating the link object for
                // every file of a large selection would keep Explorer waiting.
                if (lstrcmpiW(PathFindExtensionW(path.c_str()), L".lnk") == 0 && ResolveShellLink(path, target) &&
                    !target.empty())
                    path = target;
                if (GetLongFullPath(path, longFull))
                    path = longFull;
                m_paths.push_back(std::move(path));
            }
            GlobalUnlock(medium.hGlobal);
            if (count > 0)
                hr = S_OK;
        }
    }
    // Reached whenever GetData succeeded, even if the list could not be read, and only after
    // GlobalUnlock, because this call may free the memory.
    ReleaseStgMedium(&medium);
    return hr;
}

// The first path decides, as in BuildLaunchParameters, so the menu text fits what is started.
bool CQVShellExt::IsFolderSelection() const
{
    return !m_paths.empty() && IsFolder(m_paths.front());
}

STDMETHODIMP CQVShellExt::QueryContextMenu(HMENU menu, UINT position, UINT firstId, UINT, UINT flags)
{
    if (flags & CMF_DEFAULTONLY)
        return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 0);
    InsertMenuW(menu, position, MF_BYPOSITION | MF_STRING, firstId, IsFolderSelection() ? kFindText : kOpenText);
    // The code is the highest command offset plus one: the only item has offset 0, so this is 1.
    return MAKE_HRESULT(SEVERITY_SUCCESS, FACILITY_NULL, 1);
}

bool CQVShellExt::IsOwnCommand(const CMINVOKECOMMANDINFO* info)
{
    // A verb is either an offset in the low word or a pointer to text, so this test has to come
    // before anything reads it as text.
    if (IS_INTRESOURCE(info->lpVerb))
        return LOWORD(reinterpret_cast<UINT_PTR>(info->lpVerb)) == 0;
    // The size is checked before the cast, as the wide verb lies beyond the end of the smaller
    // structure. If that field holds a number, the 8-bit verb decides.
    if (info->cbSize >= sizeof(CMINVOKECOMMANDINFOEX) && (info->fMask & CMIC_MASK_UNICODE)) {
        const auto* wide = reinterpret_cast<const CMINVOKECOMMANDINFOEX*>(info);
        if (!IS_INTRESOURCE(wide->lpVerbW))
            return lstrcmpW(wide->lpVerbW, kOpenText) == 0 || lstrcmpW(wide->lpVerbW, kFindText) == 0;
    }
    return lstrcmpA(info->lpVerb, kOpenText932) == 0 || lstrcmpA(info->lpVerb, kFindText932) == 0;
}

STDMETHODIMP CQVShellExt::InvokeCommand(CMINVOKECOMMANDINFO* info)
{
    // The order matters: null first, then the size, then the fields that IsOwnCommand reads.
    if (!info || info->cbSize < sizeof(CMINVOKECOMMANDINFO) || !IsOwnCommand(info))
        return E_INVALIDARG;
    // The program beside this very library: a path read from the registry could name any folder,
    // and a missing one would make it look in the root of the current drive.
    const std::wstring folder = GetModuleFolderOf(g_module);
    const std::wstring program = folder + L"Vemo.exe";
    // Without a folder the bare name would be looked for in the current directory, so that case
    // counts as missing.
    const DWORD attributes = folder.empty() ? INVALID_FILE_ATTRIBUTES : GetFileAttributesW(program.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        if (!(info->fMask & CMIC_MASK_FLAG_NO_UI)) {
            const std::wstring text = L"「" + program + L"」が見つかりません。";
            MessageBoxW(info->hwnd, text.c_str(), L"Vemo", MB_OK | MB_ICONERROR);
        }
        return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    }
    const std::vector<std::wstring> starts = BuildLaunchParameters(m_paths, IsFolder);
    // An error code of 0 would turn into S_OK, so a general failure stands in for it.
    if (!StartProgram(program, starts))
        return HRESULT_FROM_WIN32(GetLastError() ? GetLastError() : ERROR_GEN_FAILURE);
    return S_OK;
}

STDMETHODIMP CQVShellExt::GetCommandString(UINT_PTR command, UINT kind, UINT*, CHAR* buffer, UINT size)
{
    // Help texts and the UTF-16 kinds are answered; the 8-bit verb and its check are not.
    if (command != 0 || !(kind & (GCS_HELPTEXTA | GCS_UNICODE)) || !buffer || size == 0)
        return E_INVALIDARG;
    if (kind & GCS_UNICODE) {
        lstrcpynW(reinterpret_cast<wchar_t*>(buffer), kOpenText, static_cast<int>(size));
        return S_OK;
    }
    const int n = WideCharToMultiByte(CP_THREAD_ACP, 0, kOpenText, -1, buffer, static_cast<int>(size), nullptr, nullptr);
    if (n == 0) {
        // Cut to the buffer; WideCharToMultiByte writes nothing useful when it does not fit.
        const int needed = WideCharToMultiByte(CP_THREAD_ACP, 0, kOpenText, -1, nullptr, 0, nullptr, nullptr);
        // The needed length includes the terminator. lstrcpynA then copies at most size - 1 bytes
        // and ends the buffer with a zero.
        std::string whole(static_cast<size_t>(needed > 0 ? needed : 1), '\0');
        WideCharToMultiByte(CP_THREAD_ACP, 0, kOpenText, -1, whole.data(), needed, nullptr, nullptr);
        lstrcpynA(buffer, whole.c_str(), static_cast<int>(size));
    }
    return S_OK;
}

}  // namespace shellext
