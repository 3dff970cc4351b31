// The explorer pane: listing a folder of 100 files against one of 10 000 (the fill should grow
// with the folder, not faster), and opening a small folder while the tree holds a folder of 100
// against one of 10 000 files (it should cost the same either way).
// Usage: ExplorerPaneBench.exe
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "panes/CQVExplorerForm.h"
#include "platform/WindowImpl.h"
#include "settings/CQVProfile.h"

namespace {

// Builds a folder tree on disk for each of two sizes, makes it the home of a real explorer pane
// through a profile file, and times the pane as it lists. Measure does this for one size: it times
// the lister alone before any window exists, then the filling of the big folder, then small
// folders opened while the big one stays expanded. Expanding a node only starts the work, so each
// timed step runs Pump until the form reports that it has settled. main runs both sizes, prints
// times and ratios, and then deletes the trees.
class BenchHost : public WindowImpl<BenchHost> {
public:
    VM_BEGIN_MSG_MAP(BenchHost)
    VM_END_MSG_MAP()
};

// Waits as a message loop does: asleep until a message comes. A loop that spins instead takes
// the processor from the worker, which runs below normal priority, and the figures then measure
// the spinning.
void Pump(CQVExplorerForm& form)
{
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // The 1 ms limit lets IsSettled be asked again even when no message arrives.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 1, QS_ALLINPUT);
    } while (!form.IsSettled());
    // Messages still queued once the form has settled are handled here, so they count towards this
    // step and not the next one timed.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Looks through the top level only and returns null when no label matches exactly. The search runs
// inside the timed steps, but the files under big are children, so their number does not lengthen
// it.
HTREEITEM Find(HWND tree, const wchar_t* name)
{
    for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node)) {
        wchar_t text[MAX_PATH] = {};
        TVITEMW item{};
        item.mask = TVIF_TEXT | TVIF_HANDLE;
        item.hItem = node;
        item.pszText = text;
        item.cchTextMax = MAX_PATH;
        TreeView_GetItem(tree, &item);
        if (std::wstring(text) == name)
            return node;
    }
    return nullptr;
}

// Works from the bottom up, because RemoveDirectoryW takes only an empty folder. The "." and ".."
// entries must be skipped, or the recursion would re-enter the folder itself or climb to its
// parent.
void RemoveBenchFolder(const std::wstring& folder)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::wstring name = data.cFileName;
            if (name == L"." || name == L"..")
                continue;
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                RemoveBenchFolder(folder + L"\\" + name);
            else
                DeleteFileW((folder + L"\\" + name).c_str());
        } while (FindNextFileW(find, &data));
        // Closed before the folder is removed, since an open search handle keeps the directory in
        // use.
        FindClose(find);
    }
    RemoveDirectoryW(folder.c_str());
}

// All in seconds; main multiplies by 1e3 to print milliseconds.
struct Figures {
    double bigList = 0;  // the worker's listing alone
    double bigFill = 0;  // listing and inserting, as the user waits for it
    double smallOpen = 0;
};

Figures Measure(const std::wstring& root, int files)
{
    const std::wstring folder = root + std::to_wstring(files);
    CreateDirectoryW(folder.c_str(), nullptr);
    CreateDirectoryW((folder + L"\\big").c_str(), nullptr);
    for (int i = 0; i < files; ++i)
        CloseHandle(CreateFileW((folder + L"\\big\\f" + std::to_wstring(i) + L".txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    // Five folders, one for each timed round, so that every round expands a node not opened
    // before.
    for (int s = 0; s < 5; ++s) {
        const std::wstring small = folder + L"\\small" + std::to_wstring(s);
        CreateDirectoryW(small.c_str(), nullptr);
        for (int i = 0; i < 10; ++i)
            CloseHandle(CreateFileW((small + L"\\g" + std::to_wstring(i) + L".txt").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    }
    IShellFolder* desktop = nullptr;
    SHGetDesktopFolder(&desktop);
    // ParseDisplayName takes a writable string, hence the copy of the const path.
    std::wstring text = folder;
    PIDLIST_RELATIVE parsed = nullptr;
    desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &parsed, nullptr);
    const QVIdList home = CopyIdList(parsed);
    CoTaskMemFree(parsed);
    desktop->Release();
    const std::wstring ini = folder + L"\\Vemo.ini";
    CQVProfile& profile = *CQVProfile::GetInstance();
    // Written before the form is built on the same ini path. HomeSize and HomeData come from the
    // same id list and must stay in step.
    profile.WriteString(L"Explorer", L"Option", std::to_wstring(CQVExplorerForm::kDefaultOptions | QV_EXPLORER_HOME_ONLY).c_str(), ini.c_str());
    profile.WriteString(L"Explorer", L"HomeSize", std::to_wstring(home.size()).c_str(), ini.c_str());
    profile.WriteString(L"Explorer", L"HomeData", IdListToHex(home).c_str(), ini.c_str());

    Figures figures;
    {
        std::unique_ptr<IQVExplorerLister> lister = MakeShellExplorerLister();
        size_t listed = 0;
        const double start = bench::Now();
        // The callback only counts, so bigList holds no tree insertion.
        lister->List(lister->ParsePath(folder + L"\\big"), std::wstring(), [&](QV_EXPLORER_CHILD&&) {
            ++listed;
            return true;
        });
        figures.bigList = bench::Now() - start;
    }
    BenchHost host;
    host.Create(nullptr, nullptr, L"bench", WS_OVERLAPPEDWINDOW);
    auto form = std::make_unique<CQVExplorerForm>(nullptr, nullptr, ini);
    form->Create(host);
    // The home level must be filled before Find can see big, and this first fill stays out of
    // bigFill.
    Pump(*form);
    HWND tree = form->GetTree();
    double start = bench::Now();
    TreeView_Expand(tree, Find(tree, L"big"), TVE_EXPAND);
    Pump(*form);
    figures.bigFill = bench::Now() - start;
    std::vector<double> rounds;
    for (int s = 0; s < 5; ++s) {
        start = bench::Now();
        TreeView_Expand(tree, Find(tree, (L"small" + std::to_wstring(s)).c_str()), TVE_EXPAND);
        Pump(*form);
        rounds.push_back(bench::Now() - start);
    }
    figures.smallOpen = bench::Median(rounds);
    form->DestroyWindow();
    host.DestroyWindow();
    return figures;
}

}  // namespace

int main()
{
    InitCommonControls();
    // The shell calls in Measure need COM on this thread. The matching OleUninitialize comes after
    // both Measure calls have returned and released their objects.
    OleInitialize(nullptr);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    // The process id keeps runs side by side apart; Measure appends the file count, giving a name
    // that ends in, say, "4321-100".
    const std::wstring root = std::wstring(temp) + L"VemoExplorerBench" + std::to_wstring(GetCurrentProcessId()) + L"-";
    const Figures small = Measure(root, 100);
    const Figures large = Measure(root, 10000);
    std::printf("worker lists a folder of 100 files     %9.2f ms, of 10 000: %9.2f ms (%.1f times)\n", small.bigList * 1e3,
                large.bigList * 1e3, large.bigList / small.bigList);
    // Growth in step with the folder shows as about 100 times: 2 ms against 200 ms prints 100.0.
    std::printf("list a folder of 100 files     %9.2f ms\n", small.bigFill * 1e3);
    std::printf("list a folder of 10 000 files  %9.2f ms (%.1f times, files 100 times as many)\n", large.bigFill * 1e3,
                large.bigFill / small.bigFill);
    std::printf("open a folder of 10 files beside 100 files: %8.2f ms, beside 10 000: %8.2f ms (%.2f times)\n",
                small.smallOpen * 1e3, large.smallOpen * 1e3, large.smallOpen / small.smallOpen);
    for (int files : {100, 10000})
        RemoveBenchFolder(root + std::to_wstring(files));
    OleUninitialize();
    return 0;
}
