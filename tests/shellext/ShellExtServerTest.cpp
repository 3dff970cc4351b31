// The shell extension as Explorer meets it: the built library registered with regsvr32 from a
// program folder that holds a stand-in "Vemo.exe", created through COM by its class id, given a
// data object of real files, asked for its menu item and told to run it. The stand-in records
// the argument vector of every start.
#include <windows.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <shlobj.h>
#include <shlwapi.h>
#include "base/Folders.h"
#include "base/RegistryKey.h"
#include "base/ShellExtClasses.h"
#include "shellext/ShellExtLaunch.h"
#include "tests/support/RegistryDump.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Both paths are relative to HKEY_CLASSES_ROOT; Keys() dumps them from there, and the registration
// test builds its expected lines from the same strings.
const std::wstring kClassKey = std::wstring(L"CLSID\\") + kShellExtClassText64;
const std::wstring kHandlerKey = std::wstring(kFileMenuHandlers) + L"\\" + kShellExtHandler64;

// A data object that offers a list of files as CF_HDROP, as Explorer's selection does.
class FileListData final : public IDataObject {
public:
    explicit FileListData(std::vector<std::wstring> files) : m_files(std::move(files)) {}

    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        // Hands out the pointer without counting it. The object lives on its creator's stack, so
        // AddRef and Release return fixed nonzero values and nothing deletes it; a pointer kept
        // beyond that scope would dangle.
        if (iid == IID_IUnknown || iid == IID_IDataObject) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        // tymed is a bit mask, so a caller may offer other media beside TYMED_HGLOBAL. An empty
        // list is refused here as well, which is how the test with no files makes Initialize fail.
        if (format->cfFormat != CF_HDROP || !(format->tymed & TYMED_HGLOBAL) || m_files.empty())
            return DV_E_FORMATETC;
        // CF_HDROP wants each name closed by a null and one more null after the last. "C:\a" and
        // "D:\b" give 4+1+4+1+1 = 11 characters, so 22 bytes follow the header. The null is
        // appended as a character, because a string literal holding just a null would add nothing.
        std::wstring names;
        for (const std::wstring& file : m_files)
            names += file + L'\0';
        names += L'\0';
        const size_t bytes = sizeof(DROPFILES) + names.size() * sizeof(wchar_t);
        // GHND is movable, zeroed memory: the handle must be locked to get a pointer, and the drop
        // point and fNC fields not set below stay zero.
        HGLOBAL memory = GlobalAlloc(GHND, bytes);
        auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
        // pFiles is the byte offset from the structure to the names, which are copied to drop + 1,
        // directly behind it. fWide marks them as UTF-16.
        drop->pFiles = sizeof(DROPFILES);
        drop->fWide = TRUE;
        memcpy(drop + 1, names.data(), names.size() * sizeof(wchar_t));
        GlobalUnlock(memory);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = memory;
        // With no release object named, the receiver owns the memory and frees it through
        // ReleaseStgMedium; it must not be freed here.
        medium->pUnkForRelease = nullptr;
        return S_OK;
    }
    // Only GetData delivers anything. A consumer that asked QueryGetData first would get
    // E_NOTIMPL, even for a list that GetData can supply.
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::vector<std::wstring> m_files;
};

// Gives the exit code, or ~0u both when the process can't be started and when it hasn't ended
// within a minute, so comparing with 0 covers these failures too.
DWORD RunProgram(const std::wstring& commandLine)
{
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line it is given, so it gets a modifiable copy.
    // With no application name passed, the program is taken from the first token of the line.
    std::wstring line = commandLine;
    if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi))
        return ~0u;
    DWORD code = ~0u;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

// Leaves an empty file, cutting one that exists to nothing. The folder must already be there.
void Touch(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    CloseHandle(file);
}

// Needs COM initialised on this thread. A failed ASSERT leaves only this helper, not the test that
// called it.
void MakeShortcut(const std::wstring& link, const std::wstring& target)
{
    IShellLinkW* shellLink = nullptr;
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                              reinterpret_cast<void**>(&shellLink)));
    shellLink->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    EXPECT_HRESULT_SUCCEEDED(file->Save(link.c_str(), TRUE));
    file->Release();
    shellLink->Release();
}

// The program folder of the test: the built library and the stand-in as "Vemo.exe".
class ProgramFolder {
public:
    ProgramFolder()
    {
        const std::wstring built = GetModuleFolder();
        // m_folder is declared before m_ok, so the folder object exists by the time Library() is
        // used here. The second copy is tried only if the first worked, and Ready() is true only
        // after both.
        m_ok = CopyFileW((built + L"VemoShellExt64.dll").c_str(), Library().c_str(), FALSE) &&
               CopyFileW((built + L"standins\\ArgsRecorderStandin.exe").c_str(), (m_folder / L"Vemo.exe").c_str(),
                         FALSE);
        // The recorder doesn't create folders; without this one its temporary file can't be opened
        // and it exits with 3.
        CreateDirectoryW(Records().c_str(), nullptr);
        // The extension runs inside the test process, so an editor it starts can inherit this
        // variable. It is process-wide: two ProgramFolder objects at once would overwrite each
        // other's setting.
        SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", (Records() + L"args").c_str());
    }
    ~ProgramFolder() { SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr); }

    bool Ready() const { return m_ok; }
    std::wstring Library() const { return m_folder / L"VemoShellExt64.dll"; }
    std::wstring Records() const { return m_folder / L"records\\"; }
    const ScratchFolder& Folder() const { return m_folder; }

    // The argument vectors recorded since the last call, in the order of the starts; waits
    // until count starts have recorded (or a minute has passed).
    std::vector<std::vector<std::wstring>> TakeStarts(size_t count)
    {
        std::vector<std::vector<std::wstring>> starts;
        // The unsigned difference stays right when the tick count wraps to zero. Each pass reads
        // all the records afresh, hence the clear below; otherwise earlier ones would be listed
        // twice.
        for (DWORD begin = GetTickCount(); GetTickCount() - begin < 60000; Sleep(20)) {
            starts.clear();
            for (size_t i = 0;; ++i) {
                // Follows the recorder's naming: "args", then "args.1", "args.2" and so on. It
                // takes the first free name, so the first one that can't be read ends the list.
                // The recorder renames a finished file into place, so no half-written record is
                // met here.
                const std::wstring name = Records() + L"args" + (i ? L"." + std::to_wstring(i) : L"");
                std::string bytes;
                if (!ReadFileInto(name, bytes))
                    break;
                std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
                std::vector<std::wstring> arguments;
                // Each argument ends with LF. "-G\nC:\\n", with a backslash before the last LF, is
                // cut at positions 2 and 6 into "-G" and "C:\"; the search from 7 finds nothing
                // and stops. Empty arguments are kept, and a start without arguments still adds an
                // empty vector.
                for (size_t at = 0, end; (end = text.find(L'\n', at)) != std::wstring::npos; at = end + 1)
                    arguments.push_back(text.substr(at, end - at));
                starts.push_back(std::move(arguments));
            }
            // Records beyond count are returned too, so a start too many that has been recorded by
            // now shows up in the caller's comparison.
            if (starts.size() >= count)
                break;
        }
        // Clearing the folder makes the next start take the plain name "args" again. This must
        // wait until the expected starts have recorded, or a late one would be counted with the
        // next call.
        ScratchFolder::Remove(Records());
        CreateDirectoryW(Records().c_str(), nullptr);
        return starts;
    }

private:
    ScratchFolder m_folder;
    bool m_ok = false;
};

std::vector<std::wstring> Keys()
{
    std::vector<std::wstring> lines = DumpKeys(HKEY_CLASSES_ROOT, {kClassKey, kHandlerKey});
    // Only the extension's own value is read here, because the approved list is a key shared with
    // other extensions.
    for (const std::wstring& line : DumpValue(HKEY_LOCAL_MACHINE, kApprovedShellExtensions, kShellExtClassText64))
        lines.push_back(line);
    return lines;
}

// The class is registered with ThreadingModel=Apartment, so in a single-threaded apartment its
// objects are created and called directly on the test's thread, without a proxy. Declared first in
// a test, it is destroyed last, after the program folder.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// The menu object for the files, created through COM as Explorer does.
IContextMenu* MenuFor(const std::vector<std::wstring>& files)
{
    IShellExtInit* init = nullptr;
    if (FAILED(CoCreateInstance(CLSID_QVShellExt64, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                reinterpret_cast<void**>(&init))))
        return nullptr;
    // This object is gone when the function returns, so Initialize has to read the file names
    // during the call.
    FileListData data(files);
    IContextMenu* menu = nullptr;
    // When Initialize refuses the data, menu stays null and so does the result.
    if (SUCCEEDED(init->Initialize(nullptr, &data, nullptr)))
        init->QueryInterface(IID_IContextMenu, reinterpret_cast<void**>(&menu));
    // Gives up only this reference. The one obtained for IContextMenu keeps the object alive, and
    // the caller must release it.
    init->Release();
    return menu;
}

// The item the object puts into an empty menu; empty when none.
std::wstring ItemText(IContextMenu* menu, UINT flags = CMF_NORMAL)
{
    HMENU popup = CreatePopupMenu();
    // Command ids may run from 100 to 200, so the item at offset 0 gets id 100, which is checked
    // below.
    const HRESULT hr = menu->QueryContextMenu(popup, 0, 100, 200, flags);
    wchar_t text[64] = {};
    if (GetMenuItemCount(popup) == 1 && GetMenuItemID(popup, 0) == 100)
        GetMenuStringW(popup, 0, text, 64, MF_BYPOSITION);
    DestroyMenu(popup);
    // The low word of the result must be the highest offset used plus one: 1 for the single item,
    // 0 for none. Two items leave text empty while the code is 2, so they give "(wrong count)"
    // rather than passing as no item.
    return HRESULT_CODE(hr) == (text[0] ? 1 : 0) ? std::wstring(text) : L"(wrong count)";
}

HRESULT InvokeOffset(IContextMenu* menu, UINT offset)
{
    CMINVOKECOMMANDINFO info = {sizeof info};
    // An offset travels in the verb pointer itself, with the high word zero; that tells it from a
    // pointer to a verb's text.
    info.lpVerb = MAKEINTRESOURCEA(offset);
    // Asks for no message boxes, which would hold up an unattended run when the start fails.
    info.fMask = CMIC_MASK_FLAG_NO_UI;
    info.nShow = SW_SHOWNORMAL;
    return menu->InvokeCommand(&info);
}

}  // namespace

TEST(ShellExtServer, RegistersOpensSearchesAndUnregisters)
{
    ComApartment com;
    ProgramFolder program;
    ASSERT_TRUE(program.Ready());
    const ScratchFolder& folder = program.Folder();

    // /s suppresses regsvr32's message boxes, leaving the exit code as the only report.
    // Registration includes a value under HKEY_LOCAL_MACHINE, so the test needs the right to write
    // there.
    ASSERT_EQ(RunProgram(L"regsvr32.exe /s \"" + program.Library() + L"\""), 0u);
    EXPECT_EQ(Keys(), (std::vector<std::wstring>{
                          kHandlerKey,
                          kHandlerKey + L"\\@=" + kShellExtClassText64,
                          kClassKey,
                          kClassKey + L"\\@=QVShellExt64 Class",
                          kClassKey + L"\\InprocServer32",
                          kClassKey + L"\\InprocServer32\\@=" + program.Library(),
                          kClassKey + L"\\InprocServer32\\ThreadingModel=Apartment",
                          std::wstring(kApprovedShellExtensions) + L"\\" + kShellExtClassText64 +
                              L"=QVShellExt64 extension",
                      }));

    // Files with blanks and Japanese names, a folder, a shortcut and a drive root.
    const std::wstring docs = folder / L"文書 フォルダ\\";
    CreateDirectoryW(docs.c_str(), nullptr);
    // The selection and the expected "-G" argument name the folder without its final backslash,
    // while docs keeps it for building file paths.
    const std::wstring docsFolder = docs.substr(0, docs.size() - 1);
    const std::wstring plain = docs + L"a b.txt", japanese = docs + L"メモ；控え.txt", target = docs + L"target file.log";
    for (const std::wstring& file : {plain, japanese, target})
        Touch(file);
    MakeShortcut(docs + L"link.lnk", target);

    // The first path picks the item. In the second row the shortcut comes first and is replaced by
    // its target, and the folder after it is dropped; in the third the folder comes first, so it
    // is searched and the file is dropped.
    struct Case {
        std::vector<std::wstring> selection;
        std::wstring item;
        std::vector<std::vector<std::wstring>> starts;
    } cases[] = {
        {{plain, japanese}, L"Vemoで開く", {{plain, japanese}}},
        {{docs + L"link.lnk", docsFolder}, L"Vemoで開く", {{target}}},
        {{docsFolder, plain}, L"Vemoで検索", {{L"-G", docsFolder}}},
        {{L"C:\\"}, L"Vemoで検索", {{L"-G", L"C:\\"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.selection.front());
        IContextMenu* menu = MenuFor(c.selection);
        ASSERT_TRUE(menu);
        EXPECT_EQ(ItemText(menu), c.item);
        // With CMF_DEFAULTONLY the shell wants default items only, so the handler must add nothing
        // and also return a count of 0.
        EXPECT_EQ(ItemText(menu, CMF_DEFAULTONLY), L"");
        EXPECT_HRESULT_SUCCEEDED(InvokeOffset(menu, 0));
        // Taking the records in every round also clears them, so that one row's starts aren't read
        // as the next one's.
        EXPECT_EQ(program.TakeStarts(c.starts.size()), c.starts);
        menu->Release();
    }

    // 2,000 files: every one reaches the editor, in order, over several starts.
    std::vector<std::wstring> many;
    for (int i = 0; i < 2000; ++i) {
        many.push_back(docs + L"ファイル " + std::to_wstring(i) + L".txt");
        Touch(many.back());
    }
    IContextMenu* menu = MenuFor(many);
    ASSERT_TRUE(menu);
    EXPECT_HRESULT_SUCCEEDED(InvokeOffset(menu, 0));
    // TakeStarts must know how many records to wait for. The library's own splitting function
    // supplies the number, with a test that calls no path a folder, since all of these are files.
    const size_t expectedStarts =
        shellext::BuildLaunchParameters(many, [](const std::wstring&) { return false; }).size();
    ASSERT_GT(expectedStarts, 1u);
    std::vector<std::wstring> received;
    for (const std::vector<std::wstring>& start : program.TakeStarts(expectedStarts))
        received.insert(received.end(), start.begin(), start.end());
    EXPECT_EQ(received, many);

    // The library stays while an object lives.
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    // Finds the module COM has already loaded from this path, without adding a reference to it.
    HMODULE library = GetModuleHandleW(program.Library().c_str());
    ASSERT_TRUE(library);
    auto canUnload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
    ASSERT_TRUE(canUnload);
    // This menu is the only object left, as the loop released its own. One reference leaked
    // earlier would make the S_OK check below fail.
    EXPECT_EQ(canUnload(), S_FALSE);
    menu->Release();
    EXPECT_EQ(canUnload(), S_OK);

    // Without "Vemo.exe" beside the library nothing is started.
    // The last start may still be on its way out.
    bool deleted = false;
    // Windows won't delete a program file while it is running, so the deletion is retried for up
    // to 20 seconds.
    for (DWORD begin = GetTickCount(); !deleted && GetTickCount() - begin < 20000; Sleep(50))
        deleted = DeleteFileW((folder / L"Vemo.exe").c_str()) != FALSE;
    ASSERT_TRUE(deleted);
    menu = MenuFor({plain});
    ASSERT_TRUE(menu);
    EXPECT_EQ(InvokeOffset(menu, 0), HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND));
    menu->Release();

    ASSERT_EQ(RunProgram(L"regsvr32.exe /u /s \"" + program.Library() + L"\""), 0u);
    EXPECT_EQ(Keys(), std::vector<std::wstring>{});
    // These parent keys are shared with other programs; unregistering may remove only the
    // extension's own keys below them.
    for (const wchar_t* kept : {L"CLSID", L"*", L"*\\ShellEx", L"*\\ShellEx\\ContextMenuHandlers"})
        EXPECT_TRUE(RegistryKeyExists(HKEY_CLASSES_ROOT, kept)) << kept;
    // A delay of 0 makes COM unload the library now. The folder object is destroyed before
    // CoUninitialize runs, and a library still loaded from it couldn't be deleted.
    CoFreeUnusedLibrariesEx(0, 0);
}

TEST(ShellExtServer, VerbsAndCommandStrings)
{
    ComApartment com;
    ProgramFolder program;
    ASSERT_TRUE(program.Ready());
    ASSERT_EQ(RunProgram(L"regsvr32.exe /s \"" + program.Library() + L"\""), 0u);
    const std::wstring file = program.Folder() / L"a.txt";
    Touch(file);
    IContextMenu* menu = MenuFor({file});
    ASSERT_TRUE(menu);

    // Offsets other than 0 and other texts are refused; either item's text opens the files,
    // as 8-bit text in code page 932 or as UTF-16.
    EXPECT_EQ(InvokeOffset(menu, 1), E_INVALIDARG);
    // The selection decides what happens, so the search item's text still opens the file. In the
    // rows with "x" the UTF-16 text is the one that counts, and the last row, differing only in
    // its small "v", shows that case matters.
    struct Verb {
        const char* text;
        const wchar_t* wide;
        HRESULT result;
    } verbs[] = {
        {"Vemo\x82\xc5\x8c\x9f\x8d\xf5", nullptr, S_OK},  // "Vemoで検索"
        {"open", nullptr, E_INVALIDARG},
        {"x", L"Vemoで開く", S_OK},
        {"x", L"vemoで開く", E_INVALIDARG},
    };
    for (const Verb& verb : verbs) {
        // The size announces the extended structure, and CMIC_MASK_UNICODE says that lpVerbW is to
        // be used; both are needed for the UTF-16 text.
        CMINVOKECOMMANDINFOEX info = {sizeof info};
        info.fMask = CMIC_MASK_FLAG_NO_UI | (verb.wide ? CMIC_MASK_UNICODE : 0);
        info.lpVerb = verb.text;
        info.lpVerbW = verb.wide;
        info.nShow = SW_SHOWNORMAL;
        EXPECT_EQ(menu->InvokeCommand(reinterpret_cast<CMINVOKECOMMANDINFO*>(&info)), verb.result) << verb.text;
        // For a refused verb there is no start to wait for; TakeStarts(1) would poll for the whole
        // minute.
        if (verb.result == S_OK) {
            EXPECT_EQ(program.TakeStarts(1), (std::vector<std::vector<std::wstring>>{{file}}));
        }
    }

    // Help texts and the UTF-16 kinds are answered, cut to the buffer; the 8-bit verb is not.
    wchar_t wide[64] = {};
    // The buffer is passed as char* for the 8-bit and UTF-16 kinds alike, but its size is counted
    // in characters: 64 here, not 128 bytes.
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 64), S_OK);
    EXPECT_STREQ(wide, L"Vemoで開く");
    // Five characters hold "Vemo" and the closing null. The buffer still has the longer text from
    // the call before, so the comparison also proves that the null is written.
    EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTW, nullptr, reinterpret_cast<char*>(wide), 5), S_OK);
    EXPECT_STREQ(wide, L"Vemo");
    char narrow[64] = {};
    EXPECT_EQ(menu->GetCommandString(0, GCS_HELPTEXTA, nullptr, narrow, 64), S_OK);
    EXPECT_STREQ(narrow, "Vemo\x82\xc5\x8a\x4a\x82\xad");
    EXPECT_EQ(menu->GetCommandString(0, GCS_VERBA, nullptr, narrow, 64), E_INVALIDARG);
    EXPECT_EQ(menu->GetCommandString(1, GCS_VERBW, nullptr, reinterpret_cast<char*>(wide), 64), E_INVALIDARG);

    // A data object without files gives no menu.
    IShellExtInit* init = nullptr;
    // Created directly instead of through MenuFor, which would turn the error code into a null
    // pointer.
    ASSERT_HRESULT_SUCCEEDED(CoCreateInstance(CLSID_QVShellExt64, nullptr, CLSCTX_INPROC_SERVER, IID_IShellExtInit,
                                              reinterpret_cast<void**>(&init)));
    FileListData none({});
    EXPECT_EQ(init->Initialize(nullptr, &none, nullptr), E_INVALIDARG);
    init->Release();
    menu->Release();
    EXPECT_EQ(RunProgram(L"regsvr32.exe /u /s \"" + program.Library() + L"\""), 0u);
    CoFreeUnusedLibrariesEx(0, 0);
}

TEST(ShellExtServer, AHeldClassFactoryKeepsTheLibraryLoaded)
{
    // COM may unload a library whose DllCanUnloadNow says yes while a client still holds its
    // class factory (CoGetClassObject, then CreateInstance later): the factory must count.
    HMODULE library = LoadLibraryW((GetModuleFolder() + L"VemoShellExt64.dll").c_str());
    ASSERT_TRUE(library);
    using GetClassObject = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);
    using CanUnloadNow = HRESULT(STDAPICALLTYPE*)();
    auto getClassObject =
        reinterpret_cast<GetClassObject>(reinterpret_cast<void*>(GetProcAddress(library, "DllGetClassObject")));
    auto canUnload = reinterpret_cast<CanUnloadNow>(reinterpret_cast<void*>(GetProcAddress(library, "DllCanUnloadNow")));
    ASSERT_TRUE(getClassObject && canUnload);
    // The count must start at zero, or the S_FALSE results below would prove nothing about the
    // factory.
    ASSERT_EQ(canUnload(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_HRESULT_SUCCEEDED(getClassObject(CLSID_QVShellExt64, IID_IClassFactory, reinterpret_cast<void**>(&factory)));
    EXPECT_EQ(canUnload(), S_FALSE);
    IUnknown* second = nullptr;
    ASSERT_HRESULT_SUCCEEDED(factory->QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&second)));
    // Two references were held, so this release leaves one, and the library must still refuse to
    // unload. Only releasing second ends the factory.
    factory->Release();
    EXPECT_EQ(canUnload(), S_FALSE);
    second->Release();
    EXPECT_EQ(canUnload(), S_OK);
    // Has to come after the last Release, whose code lies in the library.
    FreeLibrary(library);
}
