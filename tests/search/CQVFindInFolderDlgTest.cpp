// The find-in-folder dialog and the progress dialog driven through their messages over a stand-in
// frame: the start button follows the text, types and target; the options exclude each other;
// the target list follows the panel and refine switches; cancel and start hand over what they
// should; the progress window follows the shared progress and asks for the stop once.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "resources/SearchIds.h"
#include "search/CQVFindInFolderDlg.h"
#include "search/FolderCheck.h"
#include "search/CQVFindProgressDlg.h"
#include "settings/CQVHistoryData.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"

namespace {

HWND MakeFolderTestWindow(const wchar_t* cls)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = DefWindowProcW;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    RegisterClassW(&wc);
    return CreateWindowExW(0, cls, L"", WS_OVERLAPPEDWINDOW, 100, 100, 700, 500, nullptr, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
}

// Plays the frame for the folder and progress dialogs. Started searches are collected in
// `started`, while the document, its folder and the result titles are plain fields a test sets
// before it makes the dialog ask for them.
class FakeFolderHost : public IQVFolderFindHost {
public:
    explicit FakeFolderHost(const std::wstring& ini) : histories(ini.c_str())
    {
        frame = MakeFolderTestWindow(L"FolderDlgTestFrame");
    }
    ~FakeFolderHost() { DestroyWindow(frame); }
    HWND GetFindHostWindow() override { return frame; }
    // The condition passes both ways unchanged, so a test sees just what the dialog handed over.
    void GetFindCondition(CQVFindCondition& c) override { c = condition; }
    void SetFindCondition(const CQVFindCondition& c) override { condition = c; }
    bool IsMultiLineSelection() override { return false; }
    // There is no view here: the folder dialog starts its search through FindInFolder.
    HWND GetFocusViewWindow() override { return nullptr; }
    int32_t Replace(const CQVFindCondition&, QV_REPLACE_REQUEST&) override { return 0; }
    CQVHistoryData& GetHistories() override { return histories; }
    std::wstring GetShortcutText(UINT) override { return std::wstring(); }
    BOOL TranslateFindAccelerator(MSG*) override { return FALSE; }
    void RememberDialogPlace(QV_FIND_DIALOG_PAIR, POINT) override {}
    void FindInFolder(const CQVFindCondition& c) override { started.push_back(c); }
    std::wstring GetActiveDocumentFolder() const override { return activeFolder; }
    std::vector<std::wstring> GetGrepViewTitles() override { return titles; }
    std::wstring GetActiveGrepViewTitle() override { return activeTitle; }
    bool HasDocumentWindow() override { return hasDocument; }

    HWND frame;
    CQVFindCondition condition;
    CQVHistoryData histories;
    std::vector<CQVFindCondition> started;
    std::wstring activeFolder, activeTitle;
    std::vector<std::wstring> titles;
    bool hasDocument = false;
};

bool IsOn(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

void Enter(HWND dialog, int comboId, const std::wstring& text)
{
    // As the text is set from code, the edit notification is sent by hand; it is what makes the
    // dialog check the folder and update its start button.
    SetDlgItemTextW(dialog, comboId, text.c_str());
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(comboId, CBN_EDITCHANGE), reinterpret_cast<LPARAM>(GetDlgItem(dialog, comboId)));
}

void Press(HWND dialog, int id, bool toggle = true)
{
    // Flips a check box before the notification, as a real click does. Push buttons pass false.
    if (toggle)
        CheckDlgButton(dialog, id, IsDlgButtonChecked(dialog, id) ? BST_UNCHECKED : BST_CHECKED);
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}

std::wstring ItemText(HWND dialog, int id)
{
    wchar_t text[512] = {};
    GetDlgItemTextW(dialog, id, text, 512);
    return text;
}

std::vector<std::wstring> ListItems(HWND dialog, int id)
{
    std::vector<std::wstring> items;
    HWND combo = GetDlgItem(dialog, id);
    const int n = static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0));
    for (int i = 0; i < n; ++i) {
        // CB_GETLBTEXT takes no buffer size, so this array has to be longer than the longest item
        // a test puts in a list.
        wchar_t text[512] = {};
        SendMessageW(combo, CB_GETLBTEXT, i, reinterpret_cast<LPARAM>(text));
        items.push_back(text);
    }
    return items;
}

void PumpMessages()
{
    // Empties the queue and returns without waiting, so a message posted later by another thread
    // needs another call.
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

class FolderDialogTest : public testing::Test {
protected:
    FolderDialogTest()
    {
        // The path without its last character is the form the tests type as a target and expect
        // back.
        m_folderPath = m_folder.Path().substr(0, m_folder.Path().size() - 1);
        m_host.condition.FileTypes = L"*.txt";
    }
    void Open()
    {
        ASSERT_TRUE(m_dialog.Create(m_host.frame));
        m_dialog.ShowWindow(SW_SHOW);
        // Fills in the types, so after Open a test needs only a text and a target for the start
        // button to come on.
        Enter(m_dialog.m_hWnd, IDC_QV_FOLDER_TYPES, L"*.txt");
    }
    // Waits for the answer to the typed folder's check (a fail-safe bound only) and lets the
    // dialog take it.
    void Settle()
    {
        // The messages are pumped while waiting because the dialog takes the answer on this
        // thread. 2000 rounds of 5 ms bound the wait at roughly ten seconds.
        for (int i = 0; i < 2000 && m_dialog.IsCheckingFolder(); ++i) {
            PumpMessages();
            Sleep(5);
        }
        // The check may end between the last pump and the loop's test, so its answer can still be
        // in the queue.
        PumpMessages();
    }
    ~FolderDialogTest() override
    {
        // Runs before the members are destroyed, so the dialog can still reach the host while its
        // window goes. The handle is null if the window was never created.
        if (m_dialog.m_hWnd)
            m_dialog.DestroyWindow();
    }

    ScratchFolder m_folder;
    std::wstring m_folderPath;
    // The order of these members matters: the host needs the folder's path and the dialog the
    // host's address, and destruction runs the other way round.
    FakeFolderHost m_host{m_folder / L"Vemo.ini"};
    CQVFindInFolderDlg m_dialog{&m_host};
};

}  // namespace

TEST_F(FolderDialogTest, StartFollowsTextTypesTargetAndTheFixedTargetsNeedADocument)
{
    Open();
    HWND d = m_dialog.m_hWnd;
    // `start` is the expected state of the start button; the other fields are what is typed or set
    // for the case.
    struct Case {
        std::wstring text, types, target;
        int regexp;
        bool hasDocument, start;
    };
    const Case cases[] = {
        {L"abc", L"*.txt", m_folderPath, 0, false, true},
        {L"", L"*.txt", m_folderPath, 0, false, false},
        {L"abc", L"", m_folderPath, 0, false, false},
        {L"abc", L"*.txt", m_folder / L"missing", 0, false, false},
        {L"abc", L"*.txt", m_folder / L"Vemo.ini", 0, false, false},  // a file, not a folder
        {L"a(b", L"*.txt", m_folderPath, 1, false, false},
        {L"a(b", L"*.txt", m_folderPath, 0, false, true},
        {L"abc", L"*.txt", kQVTargetActiveDocument, 0, false, false},
        {L"abc", L"*.txt", kQVTargetActiveDocument, 0, true, true},
        {L"abc", L"*.txt", kQVTargetAllDocuments, 0, true, true},
        {L"abc", L"", kQVTargetAllDocuments, 0, true, false},
    };
    // Creates the ini as a real file, so that its case is refused for not being a folder rather
    // than for not existing.
    ASSERT_TRUE(WriteBytes(m_folder / L"Vemo.ini", ""));
    for (const Case& c : cases) {
        // Set before the typing, since the dialog looks at the host again only when something
        // notifies it.
        m_host.hasDocument = c.hasDocument;
        // This changes the box silently; the Enter calls below make the dialog read it. The same
        // "a(b" is refused with the switch on and accepted with it off.
        CheckDlgButton(d, IDC_QV_FOLDER_REGEXP, c.regexp ? BST_CHECKED : BST_UNCHECKED);
        Enter(d, IDC_QV_FOLDER_TEXT, c.text);
        Enter(d, IDC_QV_FOLDER_TYPES, c.types);
        Enter(d, IDC_QV_FOLDER_TARGET, c.target);
        // The answer about a typed folder comes from another thread, so the button is judged only
        // after it has arrived.
        Settle();
        EXPECT_EQ(IsOn(d, IDOK), c.start) << c.text << " " << c.types << " " << c.target;
        // The types box is off for the fixed targets (which still need types to start).
        EXPECT_EQ(IsOn(d, IDC_QV_FOLDER_TYPES), c.target != kQVTargetActiveDocument && c.target != kQVTargetAllDocuments);
    }
}

TEST_F(FolderDialogTest, OptionsExcludeEachOtherAndRefineListsTheResultsNewestFirst)
{
    // Given oldest first, so the list expected below is this one reversed.
    m_host.titles = {L"検索結果 1 - \"a\"", L"検索結果 2 - \"b\""};
    m_host.activeTitle = m_host.titles[0];
    Open();
    HWND d = m_dialog.m_hWnd;
    // Opens the panel, and the arrows in the caption turn from >> to <<. Refine counts only while
    // the panel is open.
    Press(d, IDC_QV_FOLDER_ADVANCED, false);
    EXPECT_EQ(ItemText(d, IDC_QV_FOLDER_ADVANCED), L"高度な検索 <<");
    struct Step {
        int click;
        int refine, fileNames, namesOnly;
    };
    // Each step starts from the state the last one left: names-only is on when file-names is
    // clicked, so that click must set one and clear the other. At no step are two of the three on.
    const Step steps[] = {
        {IDC_QV_FOLDER_NAMES_ONLY, 0, 0, 1},
        {IDC_QV_FOLDER_FILE_NAMES, 0, 1, 0},
        {IDC_QV_FOLDER_REFINE, 1, 0, 0},
        {IDC_QV_FOLDER_NAMES_ONLY, 0, 0, 1},
        {IDC_QV_FOLDER_REFINE, 1, 0, 0},
    };
    for (const Step& s : steps) {
        Press(d, s.click);
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_QV_FOLDER_REFINE), static_cast<UINT>(s.refine)) << s.click;
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_QV_FOLDER_FILE_NAMES), static_cast<UINT>(s.fileNames)) << s.click;
        EXPECT_EQ(IsDlgButtonChecked(d, IDC_QV_FOLDER_NAMES_ONLY), static_cast<UINT>(s.namesOnly)) << s.click;
    }
    // Refining: the captions, newest first; only one of them starts; 1102 re-selects the current.
    EXPECT_EQ(ListItems(d, IDC_QV_FOLDER_TARGET), (std::vector<std::wstring>{m_host.titles[1], m_host.titles[0]}));
    EXPECT_EQ(ItemText(d, IDC_QV_FOLDER_CURRENT), L"現在の検索結果");
    Enter(d, IDC_QV_FOLDER_TEXT, L"abc");
    // Neither of the two titles reads like this, so as a refine target it cannot start.
    Enter(d, IDC_QV_FOLDER_TARGET, L"検索結果 3");
    EXPECT_FALSE(IsOn(d, IDOK));
    // Puts in the active result's title, which is titles[0], although the newest, titles[1], heads
    // the list.
    Press(d, IDC_QV_FOLDER_CURRENT, false);
    EXPECT_EQ(ItemText(d, IDC_QV_FOLDER_TARGET), m_host.titles[0]);
    EXPECT_TRUE(IsOn(d, IDOK));
    // Refining searches an earlier result, so the file types box is off, as it is for the fixed
    // targets.
    EXPECT_FALSE(IsOn(d, IDC_QV_FOLDER_TYPES));
    // With the panel closed refine counts for nothing: folders again.
    Press(d, IDC_QV_FOLDER_ADVANCED, false);
    EXPECT_EQ(ListItems(d, IDC_QV_FOLDER_TARGET).front(), kQVTargetActiveDocument);
    EXPECT_EQ(ItemText(d, IDC_QV_FOLDER_ADVANCED), L"高度な検索 >>");
}

// The current-folder button proposes the active document's folder. An untitled document has
// none: the folder used last is proposed, else the user's documents, never the folder the process
// runs in (the program's own).
TEST_F(FolderDialogTest, AnUntitledDocumentIsGivenTheLastFolderOrTheDocumentsNeverTheProgramsFolder)
{
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
    const std::wstring program = m_folder / L"program";
    const std::wstring last = m_folder / L"last";
    ASSERT_TRUE(CreateDirectoryW(program.c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW(last.c_str(), nullptr));
    // The current directory belongs to the whole process, so it is put back even when an ASSERT
    // leaves the test early. It also moves the process out of the scratch folder before the
    // fixture's members are destroyed.
    struct CurrentFolder {
        wchar_t before[MAX_PATH] = {};
        CurrentFolder() { GetCurrentDirectoryW(MAX_PATH, before); }
        ~CurrentFolder() { SetCurrentDirectoryW(before); }
    } restore;
    // The process now runs in a folder that is none of the expected answers, so falling back to
    // the current directory would show up as a wrong proposal.
    ASSERT_TRUE(SetCurrentDirectoryW(program.c_str()));
    Open();
    HWND d = m_dialog.m_hWnd;
    // `active` is the document's folder (empty for an untitled one), `used` the entry in the
    // folder history, and `proposed` what must appear in the target box.
    const struct {
        const char* what;
        std::wstring active, used, proposed;
    } cases[] = {
        {"a saved document", m_folderPath, last, m_folderPath},
        {"a folder used before", L"", last, last},
        {"only all open documents used", L"", kQVTargetAllDocuments, documents},
        {"nothing used", L"", L"", documents},
    };
    for (const auto& c : cases) {
        m_host.activeFolder = c.active;
        // Both the list and the current entry are emptied, so a case cannot be answered with the
        // folder of the case before it.
        m_host.histories.Clear(QV_HISTORY_FOLDER);
        m_host.histories.SetCurrent(QV_HISTORY_FOLDER, L"");
        // An empty `used` stands for no history at all, so nothing is added. The all-documents
        // target is added but is no folder, so the documents folder is expected for it.
        if (!c.used.empty())
            m_host.histories.AddItem(QV_HISTORY_FOLDER, c.used);
        Press(d, IDC_QV_FOLDER_CURRENT, false);
        EXPECT_EQ(ItemText(d, IDC_QV_FOLDER_TARGET), c.proposed) << c.what;
    }
}

TEST_F(FolderDialogTest, CancelHandsOverTheSwitchesOnlyAndStartEverything)
{
    m_host.condition.Text = L"old";
    m_host.condition.Folder = L"C:\\old";
    Open();
    HWND d = m_dialog.m_hWnd;
    Enter(d, IDC_QV_FOLDER_TEXT, L"new");
    Enter(d, IDC_QV_FOLDER_TARGET, m_folderPath);
    // Takes the expression switch from 0 to 1, the one change that should survive the cancel; the
    // typed text and folder should not.
    Press(d, IDC_QV_FOLDER_REGEXP);
    SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_FALSE(IsWindowVisible(d));
    EXPECT_EQ(m_host.condition.Text, L"old");
    EXPECT_EQ(m_host.condition.Folder, L"C:\\old");
    EXPECT_EQ(m_host.condition.Regexp, 1);
    EXPECT_TRUE(m_host.started.empty());

    m_dialog.ShowWindow(SW_SHOW);
    Enter(d, IDC_QV_FOLDER_TEXT, L"new");
    Enter(d, IDC_QV_FOLDER_TYPES, L"*.log");
    Enter(d, IDC_QV_FOLDER_TARGET, m_folderPath);
    // The start button stays greyed until the folder has been checked, and the assertion that
    // follows needs the answer.
    Settle();
    ASSERT_TRUE(IsOn(d, IDOK));
    SendMessageW(d, WM_COMMAND, IDOK, 0);
    // SendMessage returns only after the dialog has handled the command, so the search is already
    // recorded.
    ASSERT_EQ(m_host.started.size(), 1u);
    EXPECT_EQ(m_host.started[0].Text, L"new");
    EXPECT_EQ(m_host.started[0].FileTypes, L"*.log");
    EXPECT_EQ(m_host.started[0].Folder, m_folderPath);
    EXPECT_FALSE(IsWindowVisible(d));
    // The target is kept below the two fixed targets.
    EXPECT_EQ(ListItems(d, IDC_QV_FOLDER_TARGET)[2], m_folderPath);
}

// Typing a folder checks nothing on the dialog's thread: a share that is slow to answer (held
// here) stalls no keystroke, and only the path typed last is checked after the running check;
// the start button waits greyed for the answer.
TEST_F(FolderDialogTest, TypingAFolderChecksItOffTheDialogsThread)
{
    // A manual-reset event: once set it stays set, so only checks begun before the release are
    // held and later ones pass straight through.
    HANDLE release = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::mutex lock;
    std::vector<std::wstring> checked;
    std::atomic<int> onDialogThread{0};
    const DWORD dialogThread = GetCurrentThreadId();
    // The replacement check captures this test's locals by reference, so it has to be taken out
    // again before they go. It runs away from the dialog's thread, hence the atomic counter and
    // the lock around the list.
    CQVFolderCheck::SetDirectoryCheck([&](const std::wstring& path) {
        if (GetCurrentThreadId() == dialogThread)
            ++onDialogThread;
        WaitForSingleObject(release, 20000);  // a fail-safe bound only
        std::lock_guard<std::mutex> guard(lock);
        checked.push_back(path);
        return path == m_folderPath;
    });
    Open();
    HWND d = m_dialog.m_hWnd;
    Enter(d, IDC_QV_FOLDER_TEXT, L"abc");
    const std::wstring share = L"\\\\192.0.2.1\\x";
    // Types the share one character at a time, 13 texts in all. If each were checked there would
    // be 13 entries; the later assertions allow at most two for the share.
    for (size_t n = 1; n <= share.size(); ++n) {
        Enter(d, IDC_QV_FOLDER_TARGET, share.substr(0, n));
        EXPECT_FALSE(IsOn(d, IDOK));
    }
    // The held check can now finish, and the path typed last is checked after it; those typed in
    // between are dropped.
    SetEvent(release);
    Settle();
    EXPECT_FALSE(IsOn(d, IDOK));
    Enter(d, IDC_QV_FOLDER_TARGET, m_folderPath);
    Settle();
    EXPECT_TRUE(IsOn(d, IDOK));
    // Removed before the event is closed and the captured locals end, as a check made later would
    // otherwise use them.
    CQVFolderCheck::SetDirectoryCheck(nullptr);
    CloseHandle(release);
    EXPECT_EQ(onDialogThread.load(), 0);
    // At most the path the check started on, the last one typed while it was held, then the folder.
    ASSERT_GE(checked.size(), 2u);
    EXPECT_LE(checked.size(), 3u);
    EXPECT_EQ(checked[checked.size() - 2], share);
    EXPECT_EQ(checked.back(), m_folderPath);
}

TEST(FindProgressDialog, FollowsTheProgressAndAsksForTheStopOnce)
{
    ScratchFolder folder;
    FakeFolderHost host(folder / L"Vemo.ini");
    int stops = 0;
    // The callback only counts, so the test can tell one request to stop from two.
    CQVFindProgressDlg progress(&host, [&stops] { ++stops; });
    ASSERT_TRUE(progress.Create(host.frame));
    HWND d = progress.m_hWnd;
    // The search side writes to this object and the dialog shows what it holds; the test takes the
    // part of the search.
    auto shared = progress.GetProgress();
    shared->Begin();
    shared->SetFolder(L"C:\\data");
    shared->SetFile(L"a.txt");
    shared->SetCount(12);
    // Begin does not show the window in the call itself: the dialog learns of it through a
    // message, so the queue must run first.
    PumpMessages();
    EXPECT_TRUE(IsWindowVisible(d));
    EXPECT_EQ(ItemText(d, IDC_QV_PROGRESS_COUNT), L"12");
    EXPECT_EQ(ItemText(d, IDC_QV_PROGRESS_FILE), L"a.txt");
    // While the search runs, a file posts nothing: the dialog takes the state on its timer.
    shared->SetFile(L"b.txt");
    MSG posted;
    // Looks for the progress message without removing it, so the check does not disturb the
    // dialog.
    EXPECT_FALSE(PeekMessageW(&posted, d, WM_QV_GREP_PROGRESS, WM_QV_GREP_PROGRESS, PM_NOREMOVE));
    for (int i = 0; i < 4000 && ItemText(d, IDC_QV_PROGRESS_FILE) != L"b.txt"; ++i) {  // a fail-safe bound only
        PumpMessages();
        // Waits up to 5 ms but wakes as soon as a message is there, so the timer's turn is handled
        // promptly. 4000 rounds make about twenty seconds at most.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
    }
    EXPECT_EQ(ItemText(d, IDC_QV_PROGRESS_FILE), L"b.txt");
    SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
    // The second press comes as a direct message and so arrives even though the button is greyed;
    // the dialog itself must ignore it.
    SendMessageW(d, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(stops, 1);
    EXPECT_FALSE(IsOn(d, IDCANCEL));
    shared->End();
    PumpMessages();
    EXPECT_FALSE(IsWindowVisible(d));
    // The next search shows it ready to be stopped again.
    shared->Begin();
    PumpMessages();
    EXPECT_TRUE(IsOn(d, IDCANCEL));
    // Begin also resets the shared state: the count of 12 from the last search is gone.
    EXPECT_EQ(ItemText(d, IDC_QV_PROGRESS_COUNT), L"0");
    progress.DestroyWindow();
}

TEST(FindProgressDialog, ScreenshotsOfTheFolderDialogs)
{
    wchar_t shots[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_SEARCH_SHOTS", shots, MAX_PATH))
        GTEST_SKIP() << "VEMO_SEARCH_SHOTS names no folder";
    ScratchFolder folder;
    FakeFolderHost host(folder / L"Vemo.ini");
    host.condition.Text = L"予定表";
    host.condition.FileTypes = L"*.txt";
    host.condition.Folder = L"C:\\users";
    CQVFindInFolderDlg dialog(&host);
    // No stop callback is needed, as nothing presses the button here.
    CQVFindProgressDlg progress(&host, nullptr);
    ASSERT_TRUE(dialog.Create(host.frame) && progress.Create(host.frame));
    // Showing and hiding are left to the caller, because the folder dialog is shot twice while
    // open and the progress window is shown by its own Begin.
    auto shoot = [&](HWND window, const wchar_t* name) {
        RedrawWindow(window, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages();
        RECT rect;
        GetWindowRect(window, &rect);
        HBITMAP bitmap = CaptureScreen(rect);
        SaveBitmap(bitmap, std::wstring(shots) + L"\\" + name);
        DeleteObject(bitmap);
    };
    dialog.ShowWindow(SW_SHOW);
    Enter(dialog.m_hWnd, IDC_QV_FOLDER_TARGET, L"C:\\users");
    shoot(dialog.m_hWnd, L"find-in-folder.bmp");
    Press(dialog.m_hWnd, IDC_QV_FOLDER_ADVANCED, false);
    shoot(dialog.m_hWnd, L"find-in-folder-advanced.bmp");
    // Hidden first, so that it cannot cover the progress window in a picture taken from the
    // screen.
    dialog.ShowWindow(SW_HIDE);
    auto shared = progress.GetProgress();
    shared->Begin();
    shared->SetFolder(L"C:\\users\\文書\\議事録");
    shared->SetFile(L"2026年度予定.txt");
    shared->SetCount(42);
    // Lets the progress window appear and take in the folder, file and count before it is
    // captured.
    PumpMessages();
    shoot(progress.m_hWnd, L"find-progress.bmp");
    dialog.DestroyWindow();
    progress.DestroyWindow();
}
