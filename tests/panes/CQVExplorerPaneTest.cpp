// The explorer pane: item-ID lists and their stored form (with mutated stored lists), the filter
// patterns, the tree filled by the worker folder by folder, an expansion giving way to a newer
// one, revealing a file deep below the root, folders past the usual path length, a refresh
// keeping what is open, the shell's icons, closing during a slow fill, and a second thread
// driving the form while the worker fills it.
#include <gtest/gtest.h>
#include <windows.h>
#include <commctrl.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "panes/CQVExplorerForm.h"
#include "panes/QVItemIdList.h"
#include "platform/WindowImpl.h"
#include "settings/CQVProfile.h"
#include "tests/panes/OutlinePaneTestSupport.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Parent window for the pane under test. Its message map is empty, so it adds no behaviour of its
// own and what a test sees comes from the pane inside it.
class ExplorerHostWindow : public WindowImpl<ExplorerHostWindow> {
public:
    VM_BEGIN_MSG_MAP(ExplorerHostWindow)
    VM_END_MSG_MAP()
};

// Stands in for the frame and writes down what the pane asks of it. Both ways of opening a file
// add to opened, so a test checks that list whichever route the pane took. Folder commands go to
// folderCalls as a verb, a space and the path.
class ExplorerMenuHost : public IQVMenuHost {
public:
    void OpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void ShowOpenDialogFromMenu(const std::wstring& folder) override { folderCalls.push_back(L"open " + folder); }
    void RunFolderCommandFromMenu(QVFolderCommand command, const std::wstring& folder) override
    {
        // The enum's value is the index, so the order here has to follow QVFolderCommand. A fourth
        // command would need a fourth word, or the read would run past the array. With "find " at
        // index 1, a find in C:\x is recorded as "find C:\x".
        const wchar_t* names[] = {L"tags ", L"find ", L"replace "};
        folderCalls.push_back(names[static_cast<int>(command)] + folder);
    }
    void RequestOpenFromMenu(const std::wstring& path) override { opened.push_back(path); }
    void CloseAllTabsFromMenu() override {}
    std::vector<QV_MENU_HOST_TAB> GetMenuTabs() const override { return {}; }
    int GetActiveMenuTab() const override { return -1; }
    std::vector<std::wstring> opened;
    std::vector<std::wstring> folderCalls;
};

// The frame's answer: one document window whose view shows the document.
class ExplorerPaneHost : public IQVPaneHost {
public:
    // The view is borrowed, not owned. The tests that use this host keep both it and the document
    // on their own stack, so they destroy the form before returning.
    explicit ExplorerPaneHost(CQVEditorView* view) : m_view(view) {}
    HWND GetActiveDocumentWindow() const override { return nullptr; }
    CQVEditorView* GetActiveEditorView() const override { return m_view; }

private:
    CQVEditorView* m_view;
};

// The real shell's lister, slowed down per child so that a fill can be overtaken.
class SlowLister final : public IQVExplorerLister {
public:
    // The pause is in milliseconds and is taken once per child. A folder of 61 children at 15 ms
    // therefore needs at least 915 ms, which leaves a test that acts after 100 ms well inside the
    // fill.
    explicit SlowLister(DWORD pause) : m_shell(MakeShellExplorerLister()), m_pause(pause) {}
    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        return m_shell->List(parent, parentPath, [&](QV_EXPLORER_CHILD&& child) {
            ::Sleep(m_pause);
            // The answer of the caller's function goes back unchanged, so the wrapped lister
            // reacts to it just as it would without the delay.
            return each(std::move(child));
        });
    }
    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override { m_shell->Sort(parent, children); }
    bool SameItem(const QVIdList& a, const QVIdList& b) override { return m_shell->SameItem(a, b); }
    QVIdList ParsePath(const std::wstring& path) override { return m_shell->ParsePath(path); }

private:
    std::unique_ptr<IQVExplorerLister> m_shell;
    DWORD m_pause;
};

// The real shell's lister, stuck inside one call while it lists a folder whose path ends in
// stuckIn, until the test lets it go (as a shell call to an unreachable share is).
struct StuckListing {
    // A manual-reset event, created unsignalled: once the test sets it, it stays set, so a wait
    // that begins after the release returns at once.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // Set on the worker thread and polled by the test's thread, hence atomic.
    std::atomic<bool> stuck{false};
    // The test and the lister share this struct through a shared_ptr. The handle is closed when
    // the last of them lets go, so a worker that outlives the pane still waits on a live event.
    ~StuckListing() { CloseHandle(release); }
};
class StuckLister final : public IQVExplorerLister {
public:
    StuckLister(std::shared_ptr<StuckListing> state, std::wstring stuckIn)
        : m_shell(MakeShellExplorerLister()), m_state(std::move(state)), m_stuckIn(std::move(stuckIn))
    {
    }
    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        // The child's own path is compared, and it must be longer than the ending. With the ending
        // "\beta\b.ini", the listing of beta stops when it reaches b.ini, before that child is
        // handed on.
        return m_shell->List(parent, parentPath, [&](QV_EXPLORER_CHILD&& child) {
            const std::wstring& path = child.path;
            // exchange comes last in the condition, so it runs just for a matching path. It
            // returns the old value: false the first time, which leads to the wait, and true
            // afterwards, so a later listing of the same folder passes straight through.
            if (path.size() > m_stuckIn.size() && path.compare(path.size() - m_stuckIn.size(), m_stuckIn.size(), m_stuckIn) == 0 &&
                !m_state->stuck.exchange(true))
                WaitForSingleObject(m_state->release, 30000);
            return each(std::move(child));
        });
    }
    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override { m_shell->Sort(parent, children); }
    bool SameItem(const QVIdList& a, const QVIdList& b) override { return m_shell->SameItem(a, b); }
    QVIdList ParsePath(const std::wstring& path) override { return m_shell->ParsePath(path); }

private:
    std::unique_ptr<IQVExplorerLister> m_shell;
    std::shared_ptr<StuckListing> m_state;
    std::wstring m_stuckIn;
};

// The real shell's lister, showing the folder "beta" as the shell shows a virtual folder: no
// file-system path.
class VirtualBetaLister final : public IQVExplorerLister {
public:
    VirtualBetaLister() : m_shell(MakeShellExplorerLister()) {}
    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        return m_shell->List(parent, parentPath, [&](QV_EXPLORER_CHILD&& child) {
            // Just the path is emptied. The name and the item-ID list stay, so the tree still
            // shows the folder and a test can find it by name.
            if (child.name == L"beta")
                child.path.clear();
            return each(std::move(child));
        });
    }
    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override { m_shell->Sort(parent, children); }
    bool SameItem(const QVIdList& a, const QVIdList& b) override { return m_shell->SameItem(a, b); }
    QVIdList ParsePath(const std::wstring& path) override { return m_shell->ParsePath(path); }

private:
    std::unique_ptr<IQVExplorerLister> m_shell;
};

// The real shell's lister, showing the folder "beta" as a shared folder.
class SharedBetaLister final : public IQVExplorerLister {
public:
    SharedBetaLister() : m_shell(MakeShellExplorerLister()) {}
    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        return m_shell->List(parent, parentPath, [&](QV_EXPLORER_CHILD&& child) {
            // The flag is assigned for each child, not merely set for "beta". A folder or drive
            // that really is shared on the machine running the tests is thus shown as unshared,
            // and the icon test can expect an overlay on "beta" alone.
            child.shared = child.name == L"beta";
            return each(std::move(child));
        });
    }
    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override { m_shell->Sort(parent, children); }
    bool SameItem(const QVIdList& a, const QVIdList& b) override { return m_shell->SameItem(a, b); }
    QVIdList ParsePath(const std::wstring& path) override { return m_shell->ParsePath(path); }

private:
    std::unique_ptr<IQVExplorerLister> m_shell;
};

// The real shell's lister, giving the item "one.txt" another list in its place (as a stale
// tree holds a list whose folder is gone).
class ReplacedListLister final : public IQVExplorerLister {
public:
    explicit ReplacedListLister(QVIdList list) : m_shell(MakeShellExplorerLister()), m_list(std::move(list)) {}
    bool List(const QVIdList& parent, const std::wstring& parentPath,
              const std::function<bool(QV_EXPLORER_CHILD&&)>& each) override
    {
        return m_shell->List(parent, parentPath, [&](QV_EXPLORER_CHILD&& child) {
            // The name and path still say "one.txt" while the list points elsewhere, so a test
            // finds the item by its usual name and then exercises whatever the pane does with the
            // list.
            if (child.name == L"one.txt")
                child.list = m_list;
            return each(std::move(child));
        });
    }
    void Sort(const QVIdList& parent, std::vector<QV_EXPLORER_CHILD>& children) override { m_shell->Sort(parent, children); }
    bool SameItem(const QVIdList& a, const QVIdList& b) override { return m_shell->SameItem(a, b); }
    QVIdList ParsePath(const std::wstring& path) override { return m_shell->ParsePath(path); }

private:
    std::unique_ptr<IQVExplorerLister> m_shell;
    QVIdList m_list;
};

// A shell menu that fills a submenu when it opens, draws its items and answers a key.
class SubmenuShellMenu final : public IContextMenu3 {
public:
    // Hands out the object without counting a reference, in keeping with AddRef and Release below:
    // the object lives on the test's stack and its lifetime does not depend on a count.
    STDMETHODIMP QueryInterface(REFIID id, void** out) override
    {
        if (id == IID_IUnknown || id == IID_IContextMenu || id == IID_IContextMenu2 || id == IID_IContextMenu3) {
            *out = static_cast<IContextMenu3*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // Fixed answers instead of a counter. Release does not delete, which it must not do for an
    // object on the stack.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP QueryContextMenu(HMENU, UINT, UINT, UINT, UINT) override { return E_NOTIMPL; }
    STDMETHODIMP InvokeCommand(CMINVOKECOMMANDINFO*) override { return E_NOTIMPL; }
    STDMETHODIMP GetCommandString(UINT_PTR, UINT, UINT*, LPSTR, UINT) override { return E_NOTIMPL; }
    // The older entry point passes on to the newer one, so seen records a message whichever of the
    // two interfaces the form uses.
    STDMETHODIMP HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        LRESULT ignored = 0;
        return HandleMenuMsg2(message, wParam, lParam, &ignored);
    }
    STDMETHODIMP HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM, LRESULT* result) override
    {
        seen.push_back(message);
        // For WM_INITMENUPOPUP the wParam is the menu about to open. Adding an item here is how a
        // test sees that the message arrived: the menu's item count goes from 0 to 1.
        if (message == WM_INITMENUPOPUP)
            AppendMenuW(reinterpret_cast<HMENU>(wParam), MF_STRING, 7, L"filled");
        // WM_MENUCHAR is answered with an action in the high word and an item position in the low
        // word, so this value means "run the item at position 3". The other messages get TRUE. The
        // distinct value lets a test check that the form returns the menu's own result.
        if (result)
            *result = message == WM_MENUCHAR ? MAKELRESULT(3, MNC_EXECUTE) : TRUE;
        return S_OK;
    }
    std::vector<UINT> seen;
};

// A form whose worker thread cannot be started until the test allows it.
class NoThreadExplorerForm final : public CQVExplorerForm {
public:
    using CQVExplorerForm::CQVExplorerForm;
    // True from the start, so the start made while the form is being created fails too. It is read
    // afresh on each StartWorker call, so a test can clear it and have the next attempt go
    // through.
    bool startFails = true;

protected:
    bool StartWorker(CQVExplorerWorker& worker) override { return !startFails && CQVExplorerForm::StartWorker(worker); }
};

// Asks the shell for the item-ID list of a path without going through the pane's lister, so the
// tests have a value obtained independently of the code they check. When the shell cannot parse
// the path, a default-constructed list comes back, so callers check the result before relying on
// it.
QVIdList ParseExplorerPath(const std::wstring& path)
{
    IShellFolder* desktop = nullptr;
    if (FAILED(SHGetDesktopFolder(&desktop)))
        return {};
    // ParseDisplayName takes a writable buffer, hence the copy of the path.
    std::wstring text = path;
    PIDLIST_RELATIVE list = nullptr;
    QVIdList copy;
    if (SUCCEEDED(desktop->ParseDisplayName(nullptr, nullptr, text.data(), nullptr, &list, nullptr)) && list) {
        // The shell allocated this list, so its bytes are copied into the value type and the
        // original is freed with CoTaskMemFree.
        copy = CopyIdList(list);
        CoTaskMemFree(list);
    }
    desktop->Release();
    return copy;
}

// Turns a wide string into plain ASCII for comparisons and failure messages. Each UTF-16 unit of
// 128 or more becomes one '?', so two different Japanese names of the same length come out equal.
// The fixture's names are ASCII and keep their differences.
std::string ExplorerNarrow(const std::wstring& text)
{
    std::string s;
    for (wchar_t c : text)
        s += c < 128 ? static_cast<char>(c) : '?';
    return s;
}

std::wstring ExplorerItemText(HWND tree, HTREEITEM node)
{
    // Zeroed first, so an item that cannot be read gives an empty string. The text is limited to
    // MAX_PATH - 1 characters plus the terminator.
    wchar_t buffer[MAX_PATH] = {};
    TVITEMW item{};
    item.mask = TVIF_TEXT | TVIF_HANDLE;
    item.hItem = node;
    item.pszText = buffer;
    item.cchTextMax = MAX_PATH;
    TreeView_GetItem(tree, &item);
    return buffer;
}

// The children of an item as "name,name(child,child),..." (null: the top level).
std::string ExplorerChildren(HWND tree, HTREEITEM parent, bool deep = false)
{
    // Walks the items the tree holds at this moment and causes no listing itself. With deep set, a
    // folder that has children in the tree gets them in brackets and one that has not been listed
    // shows as a bare name: "alpha(deep,note.txt),beta" means that alpha has been filled and beta
    // has not.
    std::string s;
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node)) {
        s += (s.empty() ? "" : ",") + ExplorerNarrow(ExplorerItemText(tree, node));
        if (deep && TreeView_GetChild(tree, node))
            s += "(" + ExplorerChildren(tree, node, true) + ")";
    }
    return s;
}

// Looks at the direct children of parent, or at the top level when parent is null, and compares
// names case-sensitively. Take care when nesting calls: if the inner search fails, its null result
// makes the outer one search the top level instead.
HTREEITEM ExplorerFind(HWND tree, HTREEITEM parent, const wchar_t* name)
{
    for (HTREEITEM node = parent ? TreeView_GetChild(tree, parent) : TreeView_GetRoot(tree); node;
         node = TreeView_GetNextSibling(tree, node))
        if (ExplorerItemText(tree, node) == name)
            return node;
    return nullptr;
}

// Checks that the tree's top level lists the children of a folder (empty list: the desktop) in
// the folder's own order: each next to the one before by the folder's CompareIDs.
void ExpectShellOrder(HWND tree, const QVIdList& folderList)
{
    IShellFolder* desktop = nullptr;
    // The assertions in this helper return from the helper alone. The calling test goes on, marked
    // as failed.
    ASSERT_TRUE(SUCCEEDED(SHGetDesktopFolder(&desktop)));
    IShellFolder* folder = nullptr;
    // A list without IDs stands for the desktop itself, so there is nothing to bind to. The extra
    // reference lets both branches end alike: the desktop pointer is released right after, and
    // folder keeps a reference of its own until the end.
    if (IdCount(folderList) == 0) {
        folder = desktop;
        folder->AddRef();
    } else {
        desktop->BindToObject(AsRelative(folderList), nullptr, IID_IShellFolder, reinterpret_cast<void**>(&folder));
    }
    desktop->Release();
    ASSERT_NE(folder, nullptr);
    std::vector<std::pair<std::wstring, QVIdList>> ids;
    IEnumIDList* items = nullptr;
    // EnumObjects may succeed with S_FALSE and no enumerator, so the result is compared with S_OK
    // and not merely tested with SUCCEEDED. Hidden items are asked for as well, because the tree
    // shows hidden.txt and each shown item has to be found in this collection.
    if (folder->EnumObjects(nullptr, SHCONTF_FOLDERS | SHCONTF_NONFOLDERS | SHCONTF_INCLUDEHIDDEN, &items) == S_OK && items) {
        PITEMID_CHILD child = nullptr;
        ULONG fetched = 0;
        while (items->Next(1, &child, &fetched) == S_OK && child) {
            STRRET name{};
            wchar_t text[MAX_PATH] = {};
            // The display name is the key that ties a tree item to its ID, since the tree itself
            // gives this helper nothing but text. The ID is copied because the shell's own is
            // freed in the next step.
            if (SUCCEEDED(folder->GetDisplayNameOf(child, SHGDN_NORMAL, &name)) && SUCCEEDED(StrRetToBufW(&name, child, text, MAX_PATH)))
                ids.emplace_back(text, CopyIdList(child));
            CoTaskMemFree(child);
        }
        items->Release();
    }
    std::vector<std::pair<std::wstring, QVIdList>> shown;
    for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node)) {
        const std::wstring text = ExplorerItemText(tree, node);
        auto it = std::find_if(ids.begin(), ids.end(), [&](const auto& id) { return id.first == text; });
        // An item the folder does not list stops the check. That also catches a message line
        // standing in the tree in place of files.
        ASSERT_NE(it, ids.end()) << ExplorerNarrow(text);
        shown.push_back(*it);
    }
    // With fewer than two items the loop below would compare nothing and pass.
    EXPECT_GE(shown.size(), 2u);
    for (size_t i = 1; i < shown.size(); ++i) {
        // CompareIDs returns its verdict in the low word of the HRESULT, to be read as a signed
        // 16-bit number: 0xFFFF is -1, so the first item comes before the second. Zero means equal
        // and is accepted. Without the cast to short, 0xFFFF would read as 65535 and a correct
        // order would fail.
        const HRESULT hr = folder->CompareIDs(0, AsRelative(shown[i - 1].second), AsRelative(shown[i].second));
        EXPECT_TRUE(SUCCEEDED(hr) && static_cast<short>(HRESULT_CODE(hr)) <= 0)
            << ExplorerNarrow(shown[i - 1].first) << " before " << ExplorerNarrow(shown[i].first);
    }
    folder->Release();
}

// Runs the message loop of the calling thread for about ms milliseconds. The form lives on this
// thread, so messages posted or sent to it from the worker or another thread are handled while
// this runs. The body comes first, so even 0 empties the queue once.
void PumpExplorer(DWORD ms)
{
    const DWORD start = GetTickCount();
    do {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        // Gives the processor to the worker between rounds. The time test after it subtracts
        // unsigned values, so it still holds when the tick count wraps to 0.
        Sleep(1);
    } while (GetTickCount() - start < ms);
}

// Makes an empty file, or empties an existing one. A failure marks the test as failed but returns
// from this helper alone.
void WriteExplorerFile(const std::wstring& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    CloseHandle(file);
}

// Runs action while another thread answers the message box it shows (caption "エクスプローラ")
// with OK; the box's texts, empty when none came. The answerer looks until the action returns: a
// box shown late on a loaded machine is still answered.
std::wstring AnswerExplorerMessage(const std::function<void()>& action)
{
    // Written by the answering thread and read by this one after the join, so the two do not touch
    // it at the same time.
    std::wstring text;
    std::atomic<bool> done{false};
    std::thread answer([&] {
        while (!done) {
            // "#32770" is the window class of system dialogs, message boxes included. The caption
            // narrows the search to the pane's own boxes.
            if (HWND box = FindWindowW(L"#32770", L"エクスプローラ")) {
                // Collects the texts of the child windows one after another with nothing between
                // them, the button's included. Callers therefore search the result for a part,
                // such as a path, and do not compare the whole.
                EnumChildWindows(
                    box,
                    [](HWND child, LPARAM out) {
                        wchar_t buffer[1024] = {};
                        GetWindowTextW(child, buffer, 1024);
                        *reinterpret_cast<std::wstring*>(out) += buffer;
                        return TRUE;
                    },
                    reinterpret_cast<LPARAM>(&text));
                // Posted and not sent, so this thread does not wait while the box closes.
                PostMessageW(box, WM_COMMAND, IDOK, 0);
                return;
            }
            Sleep(20);
        }
    });
    // The action stays on the calling thread, which owns the form. A modal box shown there blocks
    // this line until the other thread has answered it.
    action();
    // Ends the search when no box came up. Without it the join below would wait for good.
    done = true;
    answer.join();
    return text;
}

class ExplorerPaneTest : public ::testing::Test {
protected:
    // Each test starts from the same small tree: folders alpha (with deep inside), beta and empty,
    // and four files at the top, one of them hidden. The expected strings in the tests spell out
    // these names, so another entry here changes many of them.
    void SetUp() override
    {
        // The form's thread becomes a single-threaded apartment, which is what shell objects and
        // drag and drop expect. TearDown undoes this after the form has gone.
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        m_host.Create(nullptr, nullptr, L"explorer pane", WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        ::SetWindowPos(m_host, nullptr, 40, 40, 300, 420, SWP_NOZORDER);
        CreateDirectoryW((m_folder / L"alpha").c_str(), nullptr);
        CreateDirectoryW((m_folder / L"alpha\\deep").c_str(), nullptr);
        CreateDirectoryW((m_folder / L"beta").c_str(), nullptr);
        CreateDirectoryW((m_folder / L"empty").c_str(), nullptr);
        WriteExplorerFile(m_folder / L"alpha\\deep\\target.txt");
        WriteExplorerFile(m_folder / L"alpha\\deep\\other.c");
        WriteExplorerFile(m_folder / L"alpha\\note.txt");
        WriteExplorerFile(m_folder / L"beta\\b.ini");
        WriteExplorerFile(m_folder / L"one.txt");
        WriteExplorerFile(m_folder / L"two.ini");
        WriteExplorerFile(m_folder / L"three.c");
        WriteExplorerFile(m_folder / L"hidden.txt");
        // The tests expect hidden.txt in the tree, so this file also shows that the default
        // options include hidden items.
        SetFileAttributesW((m_folder / L"hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
        // The scratch folder is the home, and the tree shows only what lies below it.
        m_homeList = ParseExplorerPath(m_folder.Path().substr(0, m_folder.Path().size() - 1));
        // The list was parsed from the folder's path with its last character cut off. It is
        // checked before it is stored, because without a sound home the tests would not be looking
        // at the scratch folder at all.
        ASSERT_TRUE(IsWellFormedIdList(m_homeList.data(), m_homeList.size()));
        SetSetting(L"Option", std::to_wstring(CQVExplorerForm::kDefaultOptions | QV_EXPLORER_HOME_ONLY));
        // HomeSize is the number of bytes in the list and HomeData holds them as two hex digits
        // each. The two must agree: a list whose size does not match its digits is refused on
        // reading, as StoredListsAreTakenOnlyWhenSound shows.
        SetSetting(L"HomeSize", std::to_wstring(m_homeList.size()));
        SetSetting(L"HomeData", IdListToHex(m_homeList));
    }
    void TearDown() override
    {
        // The window goes before the object behind it, and both go before the host window and
        // before COM is shut down. Tests that destroyed the form themselves have left m_form
        // empty, which is why it is tested first.
        if (m_form && m_form->m_hWnd)
            m_form->DestroyWindow();
        m_form.reset();
        m_host.DestroyWindow();
        CQVProfile::GetInstance()->StartNewFile(Ini().c_str());
        CoUninitialize();
    }
    std::wstring Ini() const { return m_folder / L"Vemo.ini"; }
    // Writes to the profile object shared by the process. A value has to be set before Open to
    // count for the pane opened there.
    void SetSetting(const wchar_t* key, const std::wstring& value)
    {
        CQVProfile::GetInstance()->WriteString(L"Explorer", key, value.c_str(), Ini().c_str());
    }
    // Builds the form from whatever m_paneHost and the settings hold at this moment, so both are
    // set up beforehand. Without a factory the form is left to its default lister. With settle
    // false it returns while the first listing may still be running, for a test that wants to act
    // in the middle of it.
    CQVExplorerForm& Open(QVExplorerListerFactory lister = nullptr, bool settle = true)
    {
        m_form = std::make_unique<CQVExplorerForm>(m_paneHost, &m_menuHost, Ini(), std::move(lister));
        m_form->Create(m_host);
        RECT client{};
        ::GetClientRect(m_host, &client);
        ::MoveWindow(m_form->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
        ::ShowWindow(m_form->m_hWnd, SW_SHOW);
        if (settle)
            Settle();
        return *m_form;
    }
    // Pumps in steps of 20 ms until the form says it is idle, for 20 seconds at most. It pumps
    // once before the first look, so work already posted gets started, and once more afterwards
    // for late messages. Running out of time is not reported here; the expectation that follows
    // fails instead.
    void Settle()
    {
        const DWORD start = GetTickCount();
        do
            PumpExplorer(20);
        while (!m_form->IsSettled() && GetTickCount() - start < 20000);
        PumpExplorer(20);
    }
    HWND Tree() { return m_form->GetTree(); }
    // Waits for the whole form and not just for this folder, so other listings still under way are
    // finished too when it returns.
    void Expand(HTREEITEM item)
    {
        TreeView_Expand(Tree(), item, TVE_EXPAND);
        Settle();
    }

    ScratchFolder m_folder;
    QVIdList m_homeList;
    ExplorerHostWindow m_host;
    ExplorerMenuHost m_menuHost;
    // Not owned. A test that points it at a host on its stack sets it back to null before that
    // host goes.
    IQVPaneHost* m_paneHost = nullptr;
    std::unique_ptr<CQVExplorerForm> m_form;
};

TEST(ExplorerIdListTest, WellFormedListsAndTheirParts)
{
    // An ID is a 16-bit little-endian size that counts itself, followed by its data, and a zero
    // size ends the list. The third case is 3 + 4 + 2 = 9 bytes: an ID holding "a", one holding
    // "bc" and the terminator. Lengths are passed explicitly because the bytes contain zeros.
    const struct {
        std::string bytes;
        bool wellFormed;
    } cases[] = {
        {std::string("\0\0", 2), true},
        {std::string("\3\0a\0\0", 5), true},
        {std::string("\3\0a\4\0bc\0\0", 9), true},
        {std::string("\0", 1), false},                 // no room for a terminator
        {std::string("\3\0a", 3), false},              // no terminator
        {std::string("\1\0\0\0", 4), false},           // a record shorter than its size field
        {std::string("\x09\0a\0\0", 5), false},          // a record past the end
        {std::string("\0\0\0\0", 4), false},           // bytes after the terminator
        {std::string("\3\0a\0\0x", 6), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsWellFormedIdList(c.bytes.data(), c.bytes.size()), c.wellFormed) << c.bytes.size();

    // Parts come back as complete lists with a terminator of their own: the first ID takes 3 + 2 =
    // 5 bytes and the last 4 + 2 = 6. Joining them drops the first one's terminator, giving 5 - 2
    // + 6 = 9 bytes, the list they came from.
    const QVIdList two("\3\0a\4\0bc\0\0", 9);
    EXPECT_EQ(IdCount(two), 2);
    EXPECT_EQ(IdListPrefix(two, 1), QVIdList("\3\0a\0\0", 5));
    EXPECT_EQ(LastId(two), QVIdList("\4\0bc\0\0", 6));
    EXPECT_EQ(ConcatIdLists(IdListPrefix(two, 1), LastId(two)), two);
    // The last ID of a list without IDs is that same empty list, so a caller needs no special case
    // for the desktop.
    EXPECT_EQ(LastId(EmptyIdList()), EmptyIdList());
}

TEST(ExplorerIdListTest, StoredListsAreTakenOnlyWhenSound)
{
    // Both values are text, as they stand in the settings file. "0300610000" is the five bytes 03
    // 00 61 00 00: one ID of size 3 holding "a", then the terminator.
    const struct {
        const wchar_t* size;
        const wchar_t* hex;
        bool taken;
    } cases[] = {
        {L"5", L"0300610000", true},
        {L"5", L"0300610000AA", false},  // more bytes than the size says
        {L"6", L"0300610000", false},    // fewer: the rest would be left over
        {L"5", L"03006100ZZ", false},
        {L"5", L"0900610000", false},    // a record past the end
        {L"3", L"030061", false},        // no terminator
        {L"-5", L"0300610000", false},
        {L"99999", L"00", false},
        {L"", L"", false},
    };
    for (const auto& c : cases) {
        QVIdList list;
        EXPECT_EQ(ParseStoredIdList(c.size, c.hex, list), c.taken) << ExplorerNarrow(c.hex);
        // A refused list is left without a single byte, so a caller can tell the outcome from the
        // list as well as from the return value.
        EXPECT_EQ(list.empty(), !c.taken);
    }
}

// Mutated stored forms of a real list: whatever is taken is well formed and can be walked.
TEST_F(ExplorerPaneTest, MutatedStoredListsNeverReachTheShellMalformed)
{
    const std::wstring hex = IdListToHex(m_homeList);
    // A fixed seed gives the same mutations on every run, so a failure can be repeated.
    std::mt19937 random(60);
    int taken = 0;
    for (int round = 0; round < 3000; ++round) {
        std::wstring mutated = hex;
        std::wstring size = std::to_wstring(m_homeList.size());
        switch (round % 4) {
        // Replaces one digit. The last of the 17 characters is no hex digit, so some rounds also
        // try text that cannot be decoded.
        case 0:
            mutated[random() % mutated.size()] = L"0123456789ABCDEFx"[random() % 17];
            break;
        // Cuts the text anywhere, down to nothing, and makes the size fit what is left: 7 digits
        // become a size of 3. As the size no longer gives the cut away, the refusal has to come
        // from the odd digit or the missing terminator.
        case 1:
            mutated.resize(random() % mutated.size());
            size = std::to_wstring(mutated.size() / 2);
            break;
        // Keeps the bytes and states a wrong size between 0 and one less than twice the true one.
        // Now and then the draw hits the right size, and the list is then rightly taken.
        case 2:
            size = std::to_wstring(random() % (m_homeList.size() * 2));
            break;
        // Inserts the bytes 01 00. Where they land on the start of an ID they claim a size of 1,
        // less than the two bytes of the size field itself, and a walk that trusted it would go
        // astray. The stated size is corrected, so the lengths agree.
        default:
            mutated.insert(random() % mutated.size(), L"0100");
            size = std::to_wstring(mutated.size() / 2);
            break;
        }
        QVIdList list;
        if (ParseStoredIdList(size, mutated, list)) {
            ++taken;
            ASSERT_TRUE(IsWellFormedIdList(list.data(), list.size()));
            // The count is not used. The call walks the list from ID to ID, and the point is that
            // it comes to an end.
            IdCount(list);
        }
        // A few of them as the pane's stored home and last item.
        if (round % 300 == 0) {
            // Reached in rounds 0, 300 and so on up to 2700, ten times in all. The same mutated
            // text serves as home and as last item, so both are read when the pane opens.
            SetSetting(L"HomeSize", size);
            SetSetting(L"HomeData", mutated);
            SetSetting(L"LastSize", size);
            SetSetting(L"LastData", mutated);
            Open();
            const QVIdList& home = m_form->GetHome();
            // Holds whether the stored list was taken or refused: the pane must end up with a home
            // it can hand to the shell.
            EXPECT_TRUE(IsWellFormedIdList(home.data(), home.size()));
            m_form->DestroyWindow();
            m_form.reset();
        }
    }
    // Were each mutation refused, the checks on taken lists would not have run at all.
    EXPECT_GT(taken, 0);
}

TEST(ExplorerPathTest, LongPathsAreHandedOnInTheFormThatReachesThem)
{
    const std::wstring deep = L"C:\\" + std::wstring(300, L'd') + L"\\a.txt";
    const std::wstring share = L"\\\\server\\share\\" + std::wstring(300, L's');
    const struct {
        std::wstring path;
        std::wstring expected;
    } cases[] = {
        {L"C:\\short\\a.txt", L"C:\\short\\a.txt"},
        {deep, L"\\\\?\\" + deep},
        {share, L"\\\\?\\UNC\\server\\share\\" + std::wstring(300, L's')},
        {L"\\\\?\\" + deep, L"\\\\?\\" + deep},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVExplorerWorker::ExtendedPath(c.path), c.expected) << ExplorerNarrow(c.path.substr(0, 20));
}

TEST(ExplorerFilterTest, SplitsAtSemicolons)
{
    // Blanks around a pattern are cut off and empty parts dropped. A "*.*" anywhere empties the
    // whole result, so "*.c;*.*" gives no patterns, not one.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> patterns;
    } cases[] = {
        {L"*.txt;*.ini", {L"*.txt", L"*.ini"}},
        {L"  *.txt ; ;*.ini ", {L"*.txt", L"*.ini"}},
        {L"*.c;*.*", {}},
        {L"*.*", {}},
        {L"", {}},
        {L";;", {}},
        {L"a?.txt", {L"a?.txt"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVExplorerWorker::SplitFilter(c.text), c.patterns) << ExplorerNarrow(c.text);
    EXPECT_TRUE(CQVExplorerWorker::MatchesFilter(L"a.TXT", {L"*.txt"}));
    EXPECT_FALSE(CQVExplorerWorker::MatchesFilter(L"a.c", {L"*.txt", L"*.ini"}));
    // No patterns means no restriction. That is why the split may answer "*.*" with an empty list.
    EXPECT_TRUE(CQVExplorerWorker::MatchesFilter(L"a.c", {}));
}

TEST_F(ExplorerPaneTest, FoldersAreFilledWhenFirstExpanded)
{
    Open();
    // Asked for in depth, yet no name has brackets after it: opening the pane lists the top level
    // and does not look into the folders.
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr, true), "alpha,beta,empty,hidden.txt,one.txt,three.c,two.ini");
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    ASSERT_TRUE(alpha);
    Expand(alpha);
    EXPECT_EQ(ExplorerChildren(Tree(), alpha), "deep,note.txt");
    // A folder with nothing in it loses its button once listed.
    HTREEITEM empty = ExplorerFind(Tree(), nullptr, L"empty");
    Expand(empty);
    TVITEMW item{};
    // cChildren decides whether the tree draws an expand button. A folder has one before its
    // contents are known, and it goes once the listing comes back with nothing.
    item.mask = TVIF_CHILDREN | TVIF_HANDLE;
    item.hItem = empty;
    TreeView_GetItem(Tree(), &item);
    EXPECT_EQ(item.cChildren, 0);
    SaveWindowPicture(m_host, L"explorer-pane.png");
}

TEST_F(ExplorerPaneTest, ItemsComeInTheirFoldersOwnOrder)
{
    // These two names tell number-aware sorting from plain sorting: character by character a10
    // comes before a2, while by number it is the other way round. The check uses the folder's own
    // comparison, so it follows whatever this Windows does.
    WriteExplorerFile(m_folder / L"a2.txt");
    WriteExplorerFile(m_folder / L"a10.txt");
    PIDLIST_ABSOLUTE drives = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)));
    const QVIdList pc = CopyIdList(drives);
    CoTaskMemFree(drives);
    // The desktop's list is empty and it is opened without the home-only option. The other two
    // roots are shown alone, as in the fixture.
    const struct {
        const char* what;
        QVIdList root;
        bool homeOnly;
    } cases[] = {{"a folder", m_homeList, true}, {"the PC", pc, true}, {"the desktop", EmptyIdList(), false}};
    for (const auto& c : cases) {
        SetSetting(L"Option", std::to_wstring(c.homeOnly ? CQVExplorerForm::kDefaultOptions | QV_EXPLORER_HOME_ONLY
                                                         : CQVExplorerForm::kDefaultOptions & ~QV_EXPLORER_HOME_ONLY));
        SetSetting(L"HomeSize", std::to_wstring(c.root.size()));
        SetSetting(L"HomeData", IdListToHex(c.root));
        Open();
        SCOPED_TRACE(c.what);
        ExpectShellOrder(Tree(), c.root);
        m_form->DestroyWindow();
        m_form.reset();
    }
}

TEST_F(ExplorerPaneTest, ItemsShowTheShellsOwnIconsAndTheSharedOverlay)
{
    SHFILEINFOW info{};
    // With SHGFI_SYSICONINDEX the return value is the system image list itself. It belongs to the
    // shell and must not be destroyed. Its background colour is noted here because the pane uses
    // this same list, and a change made to it would show elsewhere.
    const auto systemIcons = reinterpret_cast<HIMAGELIST>(SHGetFileInfoW(L"C:\\", 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
    ASSERT_TRUE(systemIcons);
    const COLORREF background = ImageList_GetBkColor(systemIcons);
    PIDLIST_ABSOLUTE drives = nullptr;
    ASSERT_TRUE(SUCCEEDED(SHGetSpecialFolderLocation(nullptr, CSIDL_DRIVES, &drives)));
    const QVIdList pc = CopyIdList(drives);
    CoTaskMemFree(drives);
    const struct {
        const char* what;
        QVIdList root;
    } cases[] = {{"a folder", m_homeList}, {"the PC's drives", pc}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        SetSetting(L"HomeSize", std::to_wstring(c.root.size()));
        SetSetting(L"HomeData", IdListToHex(c.root));
        // The lister marks "beta" as shared, so the overlay can be checked without creating a real
        // share on the machine.
        Open([] { return std::make_unique<SharedBetaLister>(); });
        EXPECT_EQ(TreeView_GetImageList(Tree(), TVSIL_NORMAL), systemIcons);
        int shown = 0;
        for (HTREEITEM item = TreeView_GetRoot(Tree()); item; item = TreeView_GetNextSibling(Tree(), item)) {
            const std::wstring path = m_form->GetItemPath(item);
            SCOPED_TRACE(ExplorerNarrow(path));
            // As the tree asks when it first draws the item.
            NMTVDISPINFOW ask{};
            // The notification is built by hand because an item outside the visible part may not
            // have been drawn yet, and its icon would then not have been asked for.
            ask.hdr.hwndFrom = Tree();
            ask.hdr.idFrom = IDC_EXPLORER_TREE;
            ask.hdr.code = TVN_GETDISPINFOW;
            ask.item.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
            ask.item.hItem = item;
            SendMessageW(m_form->m_hWnd, WM_NOTIFY, IDC_EXPLORER_TREE, reinterpret_cast<LPARAM>(&ask));
            // Read back from the tree and not from the answer above, so the test sees the icon and
            // overlay that the tree really holds for the item.
            TVITEMW kept{};
            kept.mask = TVIF_HANDLE | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_STATE;
            kept.stateMask = TVIS_OVERLAYMASK;
            kept.hItem = item;
            ASSERT_TRUE(TreeView_GetItem(Tree(), &kept));
            // The PC can hold entries without a file-system path. SHGetFileInfoW is asked by path
            // below, so there is nothing to compare them with.
            if (path.empty())
                continue;
            // Two questions, because a tree item has two images: the usual one and the one shown
            // while it is selected, for which a folder uses its open icon.
            SHFILEINFOW plain{}, open{};
            ASSERT_TRUE(SHGetFileInfoW(path.c_str(), 0, &plain, sizeof(plain), SHGFI_SYSICONINDEX | SHGFI_SMALLICON));
            ASSERT_TRUE(SHGetFileInfoW(path.c_str(), 0, &open, sizeof(open), SHGFI_SYSICONINDEX | SHGFI_SMALLICON | SHGFI_OPENICON));
            EXPECT_EQ(kept.iImage, plain.iIcon);
            EXPECT_EQ(kept.iSelectedImage, open.iIcon);
            const bool shared = ExplorerItemText(Tree(), item) == L"beta";
            // The overlay's number is kept in the item's state bits: INDEXTOOVERLAYMASK(1) is 1
            // shifted left by 8, that is 0x100. An unshared item must have these bits at 0.
            EXPECT_EQ(kept.state & TVIS_OVERLAYMASK, shared ? static_cast<UINT>(INDEXTOOVERLAYMASK(1)) : 0u);
            ++shown;
        }
        // Guards against a root whose items were skipped one and all, which would leave nothing
        // checked.
        EXPECT_GE(shown, 1);
        TreeView_EnsureVisible(Tree(), TreeView_GetRoot(Tree()));
        PumpExplorer(50);
        SaveWindowPicture(m_host, c.root == pc ? L"explorer-pane-drives.png" : L"explorer-pane-icons.png");
        m_form->DestroyWindow();
        m_form.reset();
    }
    // The list every other window shares is left as it was.
    EXPECT_EQ(ImageList_GetBkColor(systemIcons), background);
}

TEST_F(ExplorerPaneTest, TheFilterNarrowsFilesAndKeepsTheSelection)
{
    Open();
    // Selects a file that the coming filter hides, two levels down, so the filter has to find
    // another place for the selection.
    m_form->SelectPath(m_folder / L"alpha\\deep\\other.c");
    Settle();
    m_form->ApplyFilter(L"*.txt; *.ini");
    Settle();
    // Just three.c is missing. Folders are not matched against the patterns, or the files below
    // them could not be reached.
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "alpha,beta,empty,hidden.txt,one.txt,two.ini");
    // The selected file no longer shows: its folder is selected instead.
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "deep");
    m_form->ApplyFilter(L"");
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "alpha,beta,empty,hidden.txt,one.txt,three.c,two.ini");
}

TEST_F(ExplorerPaneTest, RevealsAFileDeepBelowTheRootAndOpensItFromThePathBox)
{
    Open();
    // Neither alpha nor deep has been listed yet, so they have to be filled in turn before the
    // file can be selected. The second argument asks for the file to be opened as well once it is
    // found.
    m_form->SelectPath(m_folder / L"alpha\\deep\\target.txt", true);
    Settle();
    HTREEITEM selected = TreeView_GetSelection(Tree());
    ASSERT_TRUE(selected) << ExplorerChildren(Tree(), nullptr, true);
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), selected)), "target.txt");
    EXPECT_EQ(m_form->GetItemPath(selected), m_folder / L"alpha\\deep\\target.txt");
    ASSERT_EQ(m_menuHost.opened.size(), 1u);
    EXPECT_EQ(m_menuHost.opened[0], m_folder / L"alpha\\deep\\target.txt");
    // A path outside the root selects nothing new.
    m_form->SelectPath(L"C:\\windows");
    Settle();
    // Compared by handle: the earlier selection is not merely replaced by an item of the same
    // name.
    EXPECT_EQ(TreeView_GetSelection(Tree()), selected);
}

TEST_F(ExplorerPaneTest, RefreshListsTheFolderAgainAndKeepsTheFile)
{
    Open();
    m_form->SelectPath(m_folder / L"alpha\\note.txt");
    Settle();
    WriteExplorerFile(m_folder / L"alpha\\added.txt");
    // The selection is a file, so the folder that holds it is the one listed again. The new file
    // turns up while the selected one keeps its selection.
    m_form->RefreshSelected();
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), ExplorerFind(Tree(), nullptr, L"alpha")), "deep,added.txt,note.txt");
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
}

// What another program deleted, added or renamed meanwhile in the folders the tree shows is
// there when the user comes back to Vemo: no file that is gone stays listed, and what is open
// stays open. A folder listed but closed is listed again when it is next opened.
TEST_F(ExplorerPaneTest, ComingBackShowsWhatChangedOutsideInTheListedFolders)
{
    Open();
    // These handles are used again after the refresh, so the test also relies on the refresh
    // updating the existing items instead of building new ones.
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    HTREEITEM beta = ExplorerFind(Tree(), nullptr, L"beta");
    ASSERT_TRUE(alpha && beta);
    Expand(alpha);
    Expand(beta);
    // Leaves beta listed but closed, the state in which the refresh may put off listing it until
    // it is next opened.
    TreeView_Expand(Tree(), beta, TVE_COLLAPSE);
    ASSERT_EQ(ExplorerChildren(Tree(), alpha), "deep,note.txt");
    ASSERT_TRUE(DeleteFileW((m_folder / L"alpha\\note.txt").c_str()));
    ASSERT_TRUE(DeleteFileW((m_folder / L"one.txt").c_str()));
    ASSERT_TRUE(DeleteFileW((m_folder / L"beta\\b.ini").c_str()));
    WriteExplorerFile(m_folder / L"added.txt");
    ASSERT_TRUE(MoveFileW((m_folder / L"two.ini").c_str(), (m_folder / L"renamed.ini").c_str()));
    m_form->RefreshListedFolders();
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "alpha,beta,empty,added.txt,hidden.txt,renamed.ini,three.c");
    EXPECT_EQ(ExplorerChildren(Tree(), alpha), "deep");
    EXPECT_TRUE(TreeView_GetItemState(Tree(), alpha, TVIS_EXPANDED) & TVIS_EXPANDED);
    Expand(beta);
    // Opening beta lists it anew. If the children from before were simply shown again, the deleted
    // b.ini would still be there.
    EXPECT_EQ(ExplorerChildren(Tree(), beta), "");
}

TEST_F(ExplorerPaneTest, RefreshingAFolderKeepsWhatIsOpenAndSelectedBelowIt)
{
    Open();
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    Expand(alpha);
    HTREEITEM deep = ExplorerFind(Tree(), alpha, L"deep");
    Expand(deep);
    HTREEITEM target = ExplorerFind(Tree(), deep, L"target.txt");
    ASSERT_TRUE(target);
    // The cases build on each other: the second deletes the added.txt that the first one made. The
    // expected text names deep's two files as well, so losing the contents of the open folder
    // would show.
    const struct {
        const char* what;
        const wchar_t* gone;
        const wchar_t* made;
        HTREEITEM selected;
        bool fromMenu;  // the folder's menu, else the tool bar's refresh of the selection
        const char* children;
    } cases[] = {
        {"from the folder's menu", L"alpha\\note.txt", L"alpha\\added.txt", target, true, "deep(other.c,target.txt),added.txt"},
        {"the selected folder", L"alpha\\added.txt", nullptr, alpha, false, "deep(other.c,target.txt)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_TRUE(DeleteFileW((m_folder / c.gone).c_str()));
        if (c.made)
            WriteExplorerFile(m_folder / c.made);
        TreeView_SelectItem(Tree(), c.selected);
        // The menu command is given alpha's ID while the selection is a file further down. The
        // tool bar's refresh takes no ID and goes by the selection, which is alpha itself in that
        // case.
        if (c.fromMenu)
            m_form->RunCommand(ID_EXPLORER_REFRESH, m_form->IdOf(alpha));
        else
            m_form->RefreshSelected();
        Settle();
        EXPECT_EQ(ExplorerChildren(Tree(), alpha, true), c.children);
        // The same handle as before means the item was kept and not rebuilt. A rebuilt one would
        // have lost its open state and the selection below it.
        EXPECT_EQ(ExplorerFind(Tree(), alpha, L"deep"), deep);
        EXPECT_TRUE(TreeView_GetItemState(Tree(), deep, TVIS_EXPANDED) & TVIS_EXPANDED);
        EXPECT_EQ(TreeView_GetSelection(Tree()), c.selected);
    }
}

TEST_F(ExplorerPaneTest, ARefreshBringsAnItemThatChangedKindUpToDate)
{
    Open();
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    Expand(alpha);
    HTREEITEM deep = ExplorerFind(Tree(), alpha, L"deep");
    Expand(deep);
    const std::wstring path = m_folder / L"alpha\\deep";
    // The order matters: the second case starts from the file that the first one left in place of
    // the folder.
    const struct {
        const char* what;
        bool folder;  // what "deep" is made after the old one is taken away
    } cases[] = {
        {"a folder replaced by a file", false},
        {"a file replaced by a folder", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // One of the two calls removes what stands there, a folder tree or a file, whichever the
        // previous round left.
        ScratchFolder::Remove(path + L"\\");
        DeleteFileW(path.c_str());
        if (c.folder) {
            ASSERT_TRUE(CreateDirectoryW(path.c_str(), nullptr));
            WriteExplorerFile(path + L"\\inside.txt");
        } else {
            WriteExplorerFile(path);
        }
        m_form->RunCommand(ID_EXPLORER_REFRESH, m_form->IdOf(alpha));
        Settle();
        // The name is unchanged, so the item is kept. What follows checks that the rest of it was
        // brought up to date: the button, the folder path and the children.
        ASSERT_EQ(ExplorerFind(Tree(), alpha, L"deep"), deep);
        TVITEMW data{};
        data.mask = TVIF_CHILDREN;
        data.hItem = deep;
        ASSERT_TRUE(TreeView_GetItem(Tree(), &data));
        EXPECT_EQ(data.cChildren, c.folder ? 1 : 0);
        // The folder path is empty for a file, while GetItemPath answers for both kinds. A kind
        // left over from before would show here.
        EXPECT_EQ(m_form->GetFolderPath(m_form->IdOf(deep)), c.folder ? path : L"");
        EXPECT_EQ(m_form->GetItemPath(deep), path);
        Expand(deep);
        EXPECT_EQ(ExplorerChildren(Tree(), deep), c.folder ? "inside.txt" : "");
    }
}

TEST_F(ExplorerPaneTest, FoldersPastTheUsualPathLengthKeepTheirItemsWithWholePaths)
{
    // "long\\d..d\\d..d..." down past the usual path length, two files in each folder: a short
    // name, and a long one that passes the length a level earlier.
    const std::wstring level(40, L'd');
    // 64 characters, so a file of this name passes the limit in a folder whose own path is still
    // well within it.
    const std::wstring longName = std::wstring(60, L'f') + L".txt";
    std::wstring path = m_folder / L"long";
    for (;;) {
        ASSERT_TRUE(CreateDirectoryW((L"\\\\?\\" + path).c_str(), nullptr));
        WriteExplorerFile(L"\\\\?\\" + path + L"\\f.txt");
        WriteExplorerFile(L"\\\\?\\" + path + L"\\" + longName);
        // 50 characters past MAX_PATH. A level adds 41, its 40 letters and a backslash, so there
        // is at least one folder beyond the limit.
        if (path.size() > MAX_PATH + 50)
            break;
        path += L"\\" + level;
    }
    Open();
    HTREEITEM item = ExplorerFind(Tree(), nullptr, L"long");
    std::wstring expected = m_folder / L"long";
    HTREEITEM longFile = nullptr;
    HTREEITEM longFolder = nullptr;
    HTREEITEM homeFolder = nullptr;  // the first folder whose path is too long for the shell's buffer
    std::wstring homePath;
    bool told = false;
    while (item && !told) {
        SCOPED_TRACE(expected.size());
        EXPECT_EQ(m_form->GetItemPath(item), expected);
        // Notes the first folder that has reached the worker's own length limit, for the folder
        // commands checked further down.
        if (expected.size() >= CQVExplorerWorker::kLongFolderPath && !longFolder)
            longFolder = item;
        if (expected.size() >= MAX_PATH - 1 && !homeFolder) {
            homeFolder = item;
            homePath = expected;
        }
        Expand(item);
        HTREEITEM file = ExplorerFind(Tree(), item, L"f.txt");
        // Not finding the file is accepted, but just where the folder's path has reached the
        // limit. In a shorter folder it counts as an error.
        if (!file) {
            // A shell that cannot reach so deep says so in the folder; the items never just go.
            EXPECT_GE(expected.size(), CQVExplorerWorker::kLongFolderPath);
            HTREEITEM note = TreeView_GetChild(Tree(), item);
            ASSERT_TRUE(note);
            EXPECT_EQ(ExplorerItemText(Tree(), note), L"パスが長すぎるため一覧できません");
            // The line has no entry behind it, which ID 0 stands for, so commands have no file or
            // folder to act on.
            EXPECT_EQ(m_form->IdOf(note), 0u);
            told = true;
            break;
        }
        EXPECT_EQ(m_form->GetItemPath(file), expected + L"\\f.txt");
        HTREEITEM named = ExplorerFind(Tree(), item, longName.c_str());
        ASSERT_TRUE(named);
        EXPECT_EQ(m_form->GetItemPath(named), expected + L"\\" + longName);
        // The first file whose whole path reaches MAX_PATH. In a folder of 195 characters that is
        // 195 + 1 + 64 = 260, which leaves no room for the terminator in a buffer of that size.
        if (expected.size() + 1 + longName.size() >= MAX_PATH && !longFile)
            longFile = named;
        // At the deepest folder nothing is found, so item becomes null and the loop ends. When the
        // pane gave up earlier, the loop was left before this line, and item is still the folder
        // holding the note.
        item = ExplorerFind(Tree(), item, level.c_str());
        expected += L"\\" + level;
    }
    EXPECT_TRUE(told || expected.size() > MAX_PATH + 50);
    // Dragged, such a file gives every format its data object lists.
    ASSERT_TRUE(longFile);
    IDataObject* data = nullptr;
    ASSERT_EQ(m_form->GetDataObject(longFile, &data), S_OK);
    IEnumFORMATETC* formats = nullptr;
    ASSERT_EQ(data->EnumFormatEtc(DATADIR_GET, &formats), S_OK);
    FORMATETC format{};
    while (formats->Next(1, &format, nullptr) == S_OK) {
        SCOPED_TRACE(format.cfFormat);
        STGMEDIUM medium{};
        // A format the object lists but cannot deliver would fail in whatever program the file is
        // dropped on. For this file that is most likely with formats that carry the path.
        EXPECT_EQ(data->GetData(&format, &medium), S_OK);
        ReleaseStgMedium(&medium);
    }
    formats->Release();
    data->Release();
    if (told) {
        // The tool bar's refresh on the note lists its folder again.
        TreeView_SelectItem(Tree(), TreeView_GetChild(Tree(), item));
        m_form->RefreshSelected();
        // Checked before anything is pumped: the form being busy is the sign that the refresh
        // started a listing, as the result may well be the same note again.
        EXPECT_FALSE(m_form->IsSettled());
        Settle();
    }
    // A file past the usual length is not handed to the editor, which cannot open it: the pane
    // says so, naming the file.
    ASSERT_TRUE(longFile);
    const std::wstring filePath = m_form->GetItemPath(longFile);
    TreeView_SelectItem(Tree(), longFile);
    // The notification is sent by hand with the form's own "run" code, in place of a double click
    // or the Enter key on the item.
    NMTREEVIEWW run{};
    run.hdr.hwndFrom = Tree();
    run.hdr.idFrom = IDC_EXPLORER_TREE;
    run.hdr.code = QV_TVN_RUN;
    run.itemNew.hItem = longFile;
    // The refusal is a modal box, so SendMessageW does not return until it is closed. The helper's
    // second thread does that.
    const std::wstring refused = AnswerExplorerMessage([&] { SendMessageW(m_form->m_hWnd, WM_NOTIFY, IDC_EXPLORER_TREE, reinterpret_cast<LPARAM>(&run)); });
    EXPECT_NE(refused.find(filePath), std::wstring::npos);
    EXPECT_TRUE(m_menuHost.opened.empty());
    // The folder commands refuse a folder past their length, naming it.
    ASSERT_TRUE(longFolder);
    const std::wstring folder = m_form->GetItemPath(longFolder);
    m_menuHost.folderCalls.clear();
    const std::wstring message = AnswerExplorerMessage([&] { m_form->RunCommand(ID_EXPLORER_FIND_IN_FOLDER, m_form->IdOf(longFolder)); });
    EXPECT_NE(message.find(folder), std::wstring::npos);
    EXPECT_TRUE(m_menuHost.folderCalls.empty());
    // Made the home, a folder too long for the shell's answer keeps its items, or says why not.
    ASSERT_TRUE(homeFolder);
    // As home, the folder is listed from its item-ID list as the root. Its items' paths must still
    // start with the whole path noted on the way down.
    m_form->RunCommand(ID_EXPLORER_SET_HOME, m_form->IdOf(homeFolder));
    Settle();
    HTREEITEM top = TreeView_GetRoot(Tree());
    ASSERT_TRUE(top);
    if (HTREEITEM file = ExplorerFind(Tree(), nullptr, L"f.txt"))
        EXPECT_EQ(m_form->GetItemPath(file), homePath + L"\\f.txt");
    else
        EXPECT_EQ(ExplorerItemText(Tree(), top), L"パスが長すぎるため一覧できません");
    m_form->DestroyWindow();
    // The folders are removed by the extended form because the plain one does not reach the
    // deepest of them. The window is closed first, so the pane no longer works on them.
    ScratchFolder::Remove(L"\\\\?\\" + (m_folder / L"long\\"));
}

TEST_F(ExplorerPaneTest, AShellCommandListsAgainOnlyTheFolderItChanged)
{
    Open();
    Expand(ExplorerFind(Tree(), nullptr, L"alpha"));
    Expand(ExplorerFind(Tree(), nullptr, L"beta"));
    // A top-level file deleted, another one made meanwhile: the top level changes, and the
    // folders open below it stay open.
    ASSERT_TRUE(DeleteFileW((m_folder / L"one.txt").c_str()));
    WriteExplorerFile(m_folder / L"new.txt");
    // The ID is taken while the tree still shows the file, although it is already gone from the
    // disk. The command word decides what is listed: after "delete" it is the folder that held the
    // item, after "paste" below it is the item itself.
    m_form->RefreshAfterShellCommand(m_form->IdOf(ExplorerFind(Tree(), nullptr, L"one.txt")), L"delete");
    Settle();
    EXPECT_EQ(ExplorerFind(Tree(), nullptr, L"one.txt"), nullptr);
    EXPECT_NE(ExplorerFind(Tree(), nullptr, L"new.txt"), nullptr);
    EXPECT_EQ(ExplorerChildren(Tree(), ExplorerFind(Tree(), nullptr, L"alpha")), "deep,note.txt");
    EXPECT_TRUE(TreeView_GetItemState(Tree(), ExplorerFind(Tree(), nullptr, L"alpha"), TVIS_EXPANDED) & TVIS_EXPANDED);
    // The added file has to go to its proper place among the existing items and not simply to the
    // end.
    ExpectShellOrder(Tree(), m_homeList);
    // A paste onto a folder lists that folder again.
    WriteExplorerFile(m_folder / L"beta\\pasted.txt");
    m_form->RefreshAfterShellCommand(m_form->IdOf(ExplorerFind(Tree(), nullptr, L"beta")), L"paste");
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), ExplorerFind(Tree(), nullptr, L"beta")), "b.ini,pasted.txt");
    EXPECT_EQ(ExplorerChildren(Tree(), ExplorerFind(Tree(), nullptr, L"alpha")), "deep,note.txt");
}

TEST_F(ExplorerPaneTest, AFillGivesWayToANewerExpansion)
{
    // With b.ini that makes 61 children. At 15 ms each the fill takes at least 915 ms, so the
    // second expansion, made after about 100 ms, meets it in the middle.
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    Open([] { return std::make_unique<SlowLister>(15); });
    HTREEITEM beta = ExplorerFind(Tree(), nullptr, L"beta");
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    TreeView_Expand(Tree(), beta, TVE_EXPAND);
    PumpExplorer(100);
    TreeView_Expand(Tree(), alpha, TVE_EXPAND);
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), alpha), "deep,note.txt");
    // A fill that was overtaken leaves nothing half done: the children so far are taken out and
    // the folder is closed, so opening it later starts a complete listing.
    EXPECT_EQ(ExplorerChildren(Tree(), beta), "");
    EXPECT_FALSE(TreeView_GetItemState(Tree(), beta, TVIS_EXPANDED) & TVIS_EXPANDED);
    // Opened again, it is listed in full.
    Expand(beta);
    // The 60 files made here and the fixture's b.ini.
    EXPECT_EQ(m_form->GetTree().GetChildCount(beta), 61);
}

TEST_F(ExplorerPaneTest, RefreshesInARowSettleAndLeaveALaterExpansionOpen)
{
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    Open([] { return std::make_unique<SlowLister>(15); });
    HTREEITEM beta = ExplorerFind(Tree(), nullptr, L"beta");
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    Expand(beta);
    ASSERT_EQ(m_form->GetTree().GetChildCount(beta), 61);
    // The same folder twice, 5 ms apart: one listing serves both, and the folder settles.
    WriteExplorerFile(m_folder / L"beta\\added.txt");
    // The second request comes while the first listing has hardly begun. Were each request to
    // restart the listing or wait for one of its own, the form might not come to rest.
    m_form->RunCommand(ID_EXPLORER_REFRESH, m_form->IdOf(beta));
    PumpExplorer(5);
    m_form->RunCommand(ID_EXPLORER_REFRESH, m_form->IdOf(beta));
    Settle();
    EXPECT_TRUE(m_form->IsSettled());
    // The 61 children from before and added.txt. A listing merged twice would give more.
    EXPECT_EQ(m_form->GetTree().GetChildCount(beta), 62);
    // A refresh, then a folder opened while it lists: the folder opens filled, and the refresh
    // still comes through after it.
    WriteExplorerFile(m_folder / L"beta\\more.txt");
    // Unlike the expansion in the test before, a refresh is not dropped when another folder is
    // opened. It is put back and finished afterwards, so more.txt makes the count 63.
    m_form->RunCommand(ID_EXPLORER_REFRESH, m_form->IdOf(beta));
    PumpExplorer(50);
    TreeView_Expand(Tree(), alpha, TVE_EXPAND);
    Settle();
    EXPECT_TRUE(m_form->IsSettled());
    EXPECT_EQ(ExplorerChildren(Tree(), alpha), "deep,note.txt");
    EXPECT_TRUE(TreeView_GetItemState(Tree(), alpha, TVIS_EXPANDED) & TVIS_EXPANDED);
    EXPECT_EQ(m_form->GetTree().GetChildCount(beta), 63);
}

TEST_F(ExplorerPaneTest, APathAskedForDuringTheFirstListingStillFillsTheTree)
{
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"many" + std::to_wstring(i) + L".txt"));
    // Returns without waiting. The top level has 67 entries, the 60 made here and the fixture's
    // seven, so at 15 ms each the listing takes about a second.
    Open([] { return std::make_unique<SlowLister>(15); }, false);
    PumpExplorer(100);
    m_form->SelectPath(m_folder / L"many59.txt");
    // A loop of its own in place of Settle, with a limit of 10 seconds, because settling is itself
    // what is tested here and is checked right after.
    const DWORD start = GetTickCount();
    do
        PumpExplorer(20);
    while (!m_form->IsSettled() && GetTickCount() - start < 10000);
    EXPECT_TRUE(m_form->IsSettled());
    // An early name: the listing under way was not thrown away in favour of the path asked for.
    EXPECT_TRUE(ExplorerFind(Tree(), nullptr, L"many0.txt"));
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "many59.txt");
}

TEST_F(ExplorerPaneTest, APathConfirmedInThePathBoxIsNotDroppedByALaterExpansion)
{
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    Open([] { return std::make_unique<SlowLister>(15); });
    // Asks for the file to be selected and opened. beta has not been listed yet, so the request
    // stays pending while its 61 children come in.
    m_form->SelectPath(m_folder / L"beta\\many59.txt", true);
    PumpExplorer(100);
    TreeView_Expand(Tree(), ExplorerFind(Tree(), nullptr, L"alpha"), TVE_EXPAND);
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "many59.txt");
    // Opened once: taking the request up again after the interruption must not open the file a
    // second time.
    ASSERT_EQ(m_menuHost.opened.size(), 1u);
    EXPECT_EQ(m_menuHost.opened[0], m_folder / L"beta\\many59.txt");
}

TEST_F(ExplorerPaneTest, AWindowSwitchDoesNotReplaceAPathTheUserTyped)
{
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    BraceOutlineView document(L"text");
    // The document, and the host that refers to it, live on this stack frame. That is why the form
    // is destroyed and m_paneHost cleared by hand at the end and not left to TearDown.
    document.layout.document.SetPathName(m_folder / L"alpha\\note.txt");
    ExplorerPaneHost host(&document.view);
    m_paneHost = &host;
    Open([] { return std::make_unique<SlowLister>(15); });
    m_form->SelectPath(m_folder / L"beta\\many59.txt", CQVExplorerForm::kRevealRuns);
    PumpExplorer(100);
    // Arrives while the typed path is still being looked for. Had it been carried out, note.txt
    // would end up selected and many59.txt would not have been opened.
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "many59.txt");
    ASSERT_EQ(m_menuHost.opened.size(), 1u);
    EXPECT_EQ(m_menuHost.opened[0], m_folder / L"beta\\many59.txt");
    // Found, the typed path no longer holds the next switch back.
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
    m_form->DestroyWindow();
    m_form.reset();
    m_paneHost = nullptr;
}

TEST_F(ExplorerPaneTest, AWindowSwitchDoesNotReplaceAPlaceSteppedBackTo)
{
    for (int i = 0; i < 60; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    BraceOutlineView document(L"text");
    document.layout.document.SetPathName(m_folder / L"alpha\\note.txt");
    ExplorerPaneHost host(&document.view);
    m_paneHost = &host;
    Open([] { return std::make_unique<SlowLister>(15); });
    // Opened in full first, so that the file selected two lines further down is already in the
    // tree.
    Expand(ExplorerFind(Tree(), nullptr, L"beta"));
    // Three choices in a row. One step back from the last, two.ini, leads to many59.txt, which
    // lies in beta and not at the top level.
    TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, L"one.txt"));
    TreeView_SelectItem(Tree(), ExplorerFind(Tree(), ExplorerFind(Tree(), nullptr, L"beta"), L"many59.txt"));
    TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, L"two.ini"));
    m_form->RunCommand(ID_EXPLORER_BACK);
    PumpExplorer(100);
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "many59.txt");
    EXPECT_EQ(m_form->GetHistoryPosition(), -1);
    // Found, the step back no longer holds the next switch back.
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
    m_form->DestroyWindow();
    m_form.reset();
    m_paneHost = nullptr;
}

TEST_F(ExplorerPaneTest, FolderCommandsActOnFileSystemFoldersAndAreGreyedElsewhere)
{
    Open([] { return std::make_unique<VirtualBetaLister>(); });
    const std::wstring alpha = m_folder / L"alpha";
    // The order matches the calls listed per case, since they are compared as whole vectors.
    const UINT commands[] = {ID_EXPLORER_OPEN_FOLDER, ID_EXPLORER_TAGS_FILE, ID_EXPLORER_FIND_IN_FOLDER,
                             ID_EXPLORER_REPLACE_IN_FOLDER};
    const struct {
        const wchar_t* item;
        std::vector<std::wstring> calls;  // one per command; none when greyed
    } cases[] = {
        {L"alpha", {L"open " + alpha, L"tags " + alpha, L"find " + alpha, L"replace " + alpha}},
        {L"beta", {}},     // a folder without a file-system path
        {L"one.txt", {}},  // a file
    };
    for (const auto& c : cases) {
        const uint32_t node = m_form->IdOf(ExplorerFind(Tree(), nullptr, c.item));
        ASSERT_NE(node, 0u) << c.item;
        HMENU loaded = LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_EXPLORER_MENU));
        ASSERT_TRUE(loaded);
        // The menu is loaded just for this check and belongs to no window, so the test destroys it
        // itself.
        m_form->EnableFolderCommands(loaded, node);
        m_menuHost.folderCalls.clear();
        for (UINT id : commands) {
            // An ID missing from the menu gives -1, which has the grey bit set too. The case of
            // alpha, where nothing may be grey, would reveal that.
            EXPECT_EQ((GetMenuState(loaded, id, MF_BYCOMMAND) & MF_GRAYED) != 0, c.calls.empty()) << c.item << " " << id;
            // Run even where the entry is grey: the command itself must refuse as well and make no
            // call to the host.
            m_form->RunCommand(id, node);
        }
        EXPECT_EQ(m_menuHost.folderCalls, c.calls) << c.item;
        DestroyMenu(loaded);
    }
}

TEST_F(ExplorerPaneTest, TheShellMenuFillsAndDrawsItsSubmenusWhileItIsShown)
{
    Open();
    SubmenuShellMenu shell;
    HMENU popup = CreatePopupMenu();
    // The form passes menu messages on as long as this pointer is set. The object is on the stack,
    // so the pointer is cleared again further down, before the object goes.
    m_form->SetTrackedShellMenu(&shell);
    SendMessageW(m_form->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 1);
    EXPECT_EQ(GetMenuItemCount(popup), 1);
    // A WM_MEASUREITEM for a menu has wParam 0 and ODT_MENU in the structure. The 7 is the ID of
    // the item that the shell menu has just added.
    MEASUREITEMSTRUCT measure{ODT_MENU, 0, 7, 0, 0, 0};
    EXPECT_EQ(SendMessageW(m_form->m_hWnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&measure)), TRUE);
    // The answer has to come back unchanged, action and item position included. TRUE or 0 would
    // tell the system something else.
    EXPECT_EQ(SendMessageW(m_form->m_hWnd, WM_MENUCHAR, MAKEWPARAM(L'x', MF_POPUP), reinterpret_cast<LPARAM>(popup)),
              MAKELRESULT(3, MNC_EXECUTE));
    EXPECT_EQ(shell.seen, (std::vector<UINT>{WM_INITMENUPOPUP, WM_MEASUREITEM, WM_MENUCHAR}));
    // Once the menu is gone nothing reaches it.
    m_form->SetTrackedShellMenu(nullptr);
    SendMessageW(m_form->m_hWnd, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 1);
    // Still the three messages from before, and the popup still has its one item: the form did not
    // pass the last message on.
    EXPECT_EQ(shell.seen.size(), 3u);
    EXPECT_EQ(GetMenuItemCount(popup), 1);
    DestroyMenu(popup);
}

TEST_F(ExplorerPaneTest, NoShellMenuActsOnAnotherFileWhenTheParentCannotBeOpened)
{
    // A file of the same name on the desktop, and an item whose parent (a file here) the shell
    // cannot open as a folder, followed by that file's own last ID.
    wchar_t desktop[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_DESKTOPDIRECTORY, nullptr, 0, desktop)));
    const std::wstring same = std::wstring(desktop) + L"\\same.txt";
    WriteExplorerFile(same);
    const QVIdList sameList = ParseExplorerPath(same);
    const QVIdList unopenable = ParseExplorerPath(m_folder / L"two.ini");
    ASSERT_GT(IdCount(sameList), 0);
    ASSERT_GT(IdCount(unopenable), 0);
    // The list reads "two.ini, then same.txt". Its parent is a file and cannot be opened as a
    // folder. Code that fell back to the desktop folder would find the last ID valid there and
    // would show the menu of the wrong file.
    const QVIdList stale = ConcatIdLists(unopenable, LastId(sameList));
    Open([stale] { return std::make_unique<ReplacedListLister>(stale); });
    const struct {
        const wchar_t* item;
        // The two ordinary items must still get a menu. Otherwise a function that answered null
        // for everything would pass.
        bool menu;
    } cases[] = {{L"one.txt", false}, {L"two.ini", true}, {L"alpha", true}};
    for (const auto& c : cases) {
        // The caller receives a reference and has to release it.
        IContextMenu* menu = m_form->ShellMenuFor(m_form->IdOf(ExplorerFind(Tree(), nullptr, c.item)));
        EXPECT_EQ(menu != nullptr, c.menu) << ExplorerNarrow(c.item);
        if (menu)
            menu->Release();
    }
    DeleteFileW(same.c_str());
}

TEST_F(ExplorerPaneTest, AWorkerThatCannotStartIsReportedAndARefreshTriesAgain)
{
    BraceOutlineView document(L"text");
    document.layout.document.SetPathName(m_folder / L"alpha\\note.txt");
    ExplorerPaneHost host(&document.view);
    // Created by hand, since Open builds the plain form. m_form owns the object, and the second
    // pointer is kept to reach startFails, which the base class does not have.
    auto* form = new NoThreadExplorerForm(&host, &m_menuHost, Ini());
    m_form.reset(form);
    form->Create(m_host);
    RECT client{};
    GetClientRect(m_host, &client);
    MoveWindow(form->m_hWnd, 0, 0, client.right, client.bottom, TRUE);
    ShowWindow(form->m_hWnd, SW_SHOW);
    PumpExplorer(50);
    // Not busy, and the tree says why it is empty.
    EXPECT_TRUE(form->IsSettled());
    EXPECT_EQ(form->GetTree().m_cursor, nullptr);
    HTREEITEM only = TreeView_GetRoot(Tree());
    ASSERT_NE(only, nullptr);
    // One line stands in the tree, with no entry behind it (ID 0), and its text speaks of trying
    // again.
    EXPECT_EQ(TreeView_GetNextSibling(Tree(), only), nullptr);
    EXPECT_EQ(form->IdOf(only), 0u);
    EXPECT_NE(ExplorerItemText(Tree(), only).find(L"再試行"), std::wstring::npos);
    SaveWindowPicture(m_host, L"explorer-pane-no-worker.png");
    // A path typed meanwhile leaves nothing behind that would hold later window switches back.
    form->SelectPath(m_folder / L"beta\\b.ini", CQVExplorerForm::kRevealRuns);
    // The refresh below finds no running worker and starts one, which now succeeds. The tree is
    // then filled as on a first opening.
    form->startFails = false;
    form->RunCommand(ID_EXPLORER_REFRESH);
    Settle();
    EXPECT_NE(ExplorerFind(Tree(), nullptr, L"alpha"), nullptr);
    // Were the path typed earlier still waiting, it would count as the user's wish and this call
    // would be held back. The document's file must win here.
    form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
    m_form->DestroyWindow();
    m_form.reset();
}

TEST_F(ExplorerPaneTest, ClosingDuringASlowFillLeavesNoThreadBehind)
{
    for (int i = 0; i < 40; ++i)
        WriteExplorerFile(m_folder / (L"beta\\many" + std::to_wstring(i) + L".txt"));
    Open([] { return std::make_unique<SlowLister>(50); });
    HANDLE thread = nullptr;
    // A handle of the test's own: the form's handle cannot be relied on once the form has closed.
    // The right to wait is enough for what follows.
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m_form->GetWorker()->GetThreadHandle(), GetCurrentProcess(), &thread,
                                SYNCHRONIZE, FALSE, 0));
    TreeView_Expand(Tree(), ExplorerFind(Tree(), nullptr, L"beta"), TVE_EXPAND);
    // About 120 ms into a fill that needs at least 41 x 50 = 2050 ms.
    PumpExplorer(120);
    m_form->DestroyWindow();
    // A wait of 0 just looks: the thread must already have ended by the time DestroyWindow
    // returns, not some time later.
    EXPECT_EQ(WaitForSingleObject(thread, 0), WAIT_OBJECT_0);
    CloseHandle(thread);
    m_form.reset();
}

TEST_F(ExplorerPaneTest, ClosingWhileAShellCallHangsDoesNotWaitForIt)
{
    // Shared by the test and the lister, so it outlives whichever of the two goes first. The
    // worker still uses it after the form has gone.
    auto state = std::make_shared<StuckListing>();
    Open([state] { return std::make_unique<StuckLister>(state, L"\\beta\\b.ini"); });
    HANDLE thread = nullptr;
    ASSERT_TRUE(DuplicateHandle(GetCurrentProcess(), m_form->GetWorker()->GetThreadHandle(), GetCurrentProcess(), &thread,
                                SYNCHRONIZE, FALSE, 0));
    TreeView_Expand(Tree(), ExplorerFind(Tree(), nullptr, L"beta"), TVE_EXPAND);
    // Waits until the worker is really inside the hanging call. Closing earlier would test the
    // ordinary case over again.
    for (int i = 0; i < 200 && !state->stuck; ++i)
        PumpExplorer(10);
    ASSERT_TRUE(state->stuck);
    // The pane goes while the call still hangs; the thread ends later, touching nothing of it.
    m_form->DestroyWindow();
    m_form.reset();
    // The opposite of the test before: the thread is still running, which shows that closing did
    // not wait for it.
    EXPECT_EQ(WaitForSingleObject(thread, 0), static_cast<DWORD>(WAIT_TIMEOUT));
    SetEvent(state->release);
    // Once released, the thread must end by itself although its pane no longer exists.
    EXPECT_EQ(WaitForSingleObject(thread, 10000), WAIT_OBJECT_0);
    CloseHandle(thread);
    // Lets this thread handle whatever the late worker may have posted, while the test is still
    // there to notice trouble.
    PumpExplorer(20);
}

TEST_F(ExplorerPaneTest, ASecondThreadDrivesTheFormWhileTheWorkerFills)
{
    Open([] { return std::make_unique<SlowLister>(2); });
    HWND form = m_form->m_hWnd;
    HWND tree = Tree();
    HWND filter = ::GetDlgItem(form, IDC_EXPLORER_FILTER);
    std::atomic<bool> done{false};
    // This thread reaches the form through window messages alone. Sent across threads, they are
    // handled on the form's thread, mixed with what the worker delivers there.
    std::thread driver([&] {
        const wchar_t* filters[] = {L"*.txt", L"*.*", L"*.ini;*.c", L""};
        // Twelve rounds over four filters: the last is round 11, and 11 % 4 = 3 picks the empty
        // filter. The check after the loop depends on that.
        for (int round = 0; round < 12; ++round) {
            ::SetWindowTextW(filter, filters[round % 4]);
            ::SendMessageW(form, WM_QV_COMBO_KEY, VK_RETURN, IDC_EXPLORER_FILTER);
            for (HTREEITEM node = TreeView_GetRoot(tree); node; node = TreeView_GetNextSibling(tree, node))
                ::SendMessageW(tree, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(node));
            Sleep(5);
        }
        done = true;
    });
    // The main thread has to keep pumping, because each SendMessageW of the driver waits for it.
    // Going straight to the join would leave both threads waiting for each other.
    while (!done)
        PumpExplorer(5);
    driver.join();
    Settle();
    // The last filter ("") shows every file, and the tree matches the folder.
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "alpha,beta,empty,hidden.txt,one.txt,three.c,two.ini");
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    Expand(alpha);
    EXPECT_EQ(ExplorerChildren(Tree(), alpha), "deep,note.txt");
}

TEST_F(ExplorerPaneTest, BackAndForwardRetraceTheSelectionsWithinABound)
{
    Open();
    const wchar_t* names[] = {L"beta", L"empty", L"one.txt"};
    for (const wchar_t* name : names)
        TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, name));
    EXPECT_EQ(m_form->GetHistoryCount(), 3u);
    // The history holds beta, empty, one.txt. The third Back finds nothing older and stays on
    // beta, as the third Forward stays on one.txt. BACK_FIRST + n goes back n + 1 places at once,
    // so + 1 leads from one.txt past empty to beta, and FORWARD_FIRST goes one place ahead.
    const struct {
        UINT command;
        const char* selected;
    } steps[] = {{ID_EXPLORER_BACK, "empty"},    {ID_EXPLORER_BACK, "beta"},      {ID_EXPLORER_BACK, "beta"},
                 {ID_EXPLORER_FORWARD, "empty"}, {ID_EXPLORER_FORWARD, "one.txt"}, {ID_EXPLORER_FORWARD, "one.txt"},
                 {ID_EXPLORER_BACK_FIRST + 1, "beta"}, {ID_EXPLORER_FORWARD_FIRST, "empty"}};
    for (const auto& step : steps) {
        ::SendMessageW(m_form->m_hWnd, WM_COMMAND, step.command, 0);
        Settle();
        EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), step.selected) << step.command;
    }
    // A new selection after stepping back drops the places ahead.
    TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, L"two.ini"));
    // The steps ended on empty. Choosing two.ini drops one.txt, which lay ahead, and leaves beta,
    // empty, two.ini: three places, with the current one, the newest, at position 0.
    EXPECT_EQ(m_form->GetHistoryCount(), 3u);
    EXPECT_EQ(m_form->GetHistoryPosition(), 0);
    // The names alternate because selecting the item already selected is no change and would add
    // nothing. 150 changes are meant to pass the limit, after which the count stays at
    // kMaxHistory.
    for (int i = 0; i < 150; ++i)
        TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, i % 2 ? L"beta" : L"empty"));
    EXPECT_EQ(m_form->GetHistoryCount(), CQVExplorerForm::kMaxHistory);
    SaveWindowPicture(m_host, L"explorer-pane-toolbar.png");
}

TEST_F(ExplorerPaneTest, AFolderMadeTheHomeBecomesTheRoot)
{
    Open();
    HTREEITEM alpha = ExplorerFind(Tree(), nullptr, L"alpha");
    m_form->RunCommand(ID_EXPLORER_SET_HOME, m_form->IdOf(alpha));
    Settle();
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "deep,note.txt");
    // The new home lies one level below the old one, so its list has one ID more.
    EXPECT_EQ(IdCount(m_form->GetHome()), IdCount(m_homeList) + 1);
    // "Up" from a top-level item goes nowhere; the option toggles are kept.
    TreeView_SelectItem(Tree(), ExplorerFind(Tree(), nullptr, L"deep"));
    // The items of the top level have no parent in the tree, and the selection stays where it is.
    m_form->RunCommand(ID_EXPLORER_UP);
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "deep");
    m_form->RunCommand(ID_EXPLORER_SHOW_TITLES);
    m_form->RunCommand(ID_EXPLORER_FOLLOW);
    // Both options were on by default and each command flipped its own. The remaining bits,
    // home-only among them, must be untouched.
    EXPECT_EQ(m_form->GetOptions(), (CQVExplorerForm::kDefaultOptions | QV_EXPLORER_HOME_ONLY) & ~(QV_EXPLORER_SHOW_TITLES | QV_EXPLORER_FOLLOW_DOCUMENT));
    m_form->DestroyWindow();
    m_form.reset();
    // A new form that has nothing but the stored settings to go by: the home and the options must
    // have been written when the first one closed.
    Open();
    EXPECT_EQ(ExplorerChildren(Tree(), nullptr), "deep,note.txt");
    EXPECT_FALSE(m_form->GetOptions() & QV_EXPLORER_SHOW_TITLES);
}

TEST_F(ExplorerPaneTest, FollowsTheActiveDocumentWhileTheOptionIsOn)
{
    BraceOutlineView document(L"text");
    document.layout.document.SetPathName(m_folder / L"alpha\\deep\\target.txt");
    ExplorerPaneHost host(&document.view);
    m_paneHost = &host;
    // Opened with a document active, the pane selects its file at once.
    Open();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "target.txt");
    document.layout.document.SetPathName(m_folder / L"alpha\\note.txt");
    // A change of the document's path is not noticed by itself. The pane looks when it is told of
    // a window switch, which this call stands for.
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
    // Without the option a window switch leaves the tree alone; the button still selects.
    m_form->RunCommand(ID_EXPLORER_FOLLOW);
    document.layout.document.SetPathName(m_folder / L"one.txt");
    m_form->FollowActiveDocument();
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "note.txt");
    m_form->RunCommand(ID_EXPLORER_FOLLOW_NOW);
    Settle();
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "one.txt");
    EXPECT_EQ(m_form->GetHistoryCount(), 0u);  // none of these were the user's own choices
    m_form->DestroyWindow();
    m_form.reset();
    m_paneHost = nullptr;
}

TEST_F(ExplorerPaneTest, SettingsComeBackInTheNextPane)
{
    Open();
    m_form->ApplyFilter(L"*.c");
    Settle();
    // A file that passes the filter set above, so that it can be found again when the next pane
    // restores the last item.
    m_form->SelectPath(m_folder / L"alpha\\deep\\other.c");
    Settle();
    m_form->DestroyWindow();
    m_form.reset();
    Open();
    EXPECT_EQ(m_form->GetPatterns(), std::vector<std::wstring>{L"*.c"});
    EXPECT_EQ(m_form->GetHome(), m_homeList);
    EXPECT_EQ(ExplorerNarrow(ExplorerItemText(Tree(), TreeView_GetSelection(Tree()))), "other.c");
}

// Another Vemo changes the pane's settings while this one's pane is open, and this Vemo saves
// the file for something else meanwhile: closing the pane writes only what changed here.
TEST_F(ExplorerPaneTest, ClosingThePaneKeepsWhatAnotherVemoChangedMeanwhile)
{
    const std::wstring ini = Ini();
    // Writes the file to disk first, since the second profile object below loads it from there and
    // shares no memory with this one.
    ASSERT_TRUE(CQVProfile::GetInstance()->SaveFile(ini.c_str()));
    Open();
    m_form->ApplyFilter(L"*.c");
    Settle();
    const std::wstring theirs = std::to_wstring(CQVExplorerForm::kDefaultOptions & ~QV_EXPLORER_HOME_ONLY);
    {
        // A profile object of its own plays the other program: it loads the file, changes one
        // value and saves, while this process still holds the old value.
        CQVProfile other;
        other.LoadFile(ini.c_str());
        other.WriteString(L"Explorer", L"Option", theirs.c_str(), ini.c_str());
        ASSERT_TRUE(other.SaveFile(ini.c_str()));
    }
    // Saving for an unrelated reason must not put this process's older Option back over the other
    // one's.
    CQVProfile::GetInstance()->WriteString(L"Unrelated", L"k", L"1", ini.c_str());
    ASSERT_TRUE(CQVProfile::GetInstance()->SaveFile(ini.c_str()));
    // Closing stores the pane's settings. The filter was changed here and has to be written, while
    // the options were not and must be left alone.
    m_form->DestroyWindow();
    m_form.reset();
    ASSERT_TRUE(CQVProfile::GetInstance()->SaveFile(ini.c_str()));
    // A fresh object that reads what is on disk, not what the shared profile remembers. The other
    // program's option and this pane's filter must both be there.
    CQVProfile reader;
    std::wstring value;
    EXPECT_TRUE(reader.GetString(L"Explorer", L"Option", ini.c_str(), value));
    EXPECT_EQ(value, theirs);
    EXPECT_TRUE(reader.GetString(L"Explorer", L"FilterCurrent", ini.c_str(), value));
    EXPECT_EQ(value, L"*.c");
}

}  // namespace
