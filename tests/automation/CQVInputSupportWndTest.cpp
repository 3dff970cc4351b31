// The completion popup over a real view: what it lists after typing, the keys it takes while the
// view has the focus, one undo step per choice, and where it goes on the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

#include "automation/CQVInputSupportDic.h"
#include "automation/CQVInputSupportHistDic.h"
#include "automation/CQVInputSupportWnd.h"
#include "base/Folders.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/probes/FailingAllocations.h"
#include "tests/view/ViewWindow.h"

namespace {

// A key pressed and let go through the system's input, as a person types it.
void PressKey(WORD key)
{
    INPUT inputs[2] = {};
    inputs[0].type = inputs[1].type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = inputs[1].ki.wVk = key;
    inputs[1].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(2, inputs, sizeof(INPUT));
}

// Open documents of the test thread, read straight from the builder's thread while the test
// waits (nothing edits them meanwhile).
class TestDocuments : public IQVCompletionDocuments {
public:
    std::vector<CQVDocument*> others;
    bool fail = false;  // reading a document's words throws
    std::atomic<int> othersPicked{0};
    std::atomic<int> currentPicked{0};
    // Lists every document at this address: one opened where a closed one was.
    const void* listedAs = nullptr;
    // The document's frame closes it once its words are picked, before the builder keeps them.
    bool closeWhilePicked = false;

    void ListDocuments(const void*, const void*, std::vector<QV_COMPLETION_DOCUMENT>& out,
                       const std::function<bool()>&) override
    {
        if (fail)
            throw std::runtime_error("unreadable frame");
        for (CQVDocument* d : others) {
            QV_COMPLETION_DOCUMENT listed{nullptr, listedAs ? listedAs : d, d->GetDocumentId(), d->GetPathName()};
            listed.textSerial = d->GetTextSerial();
            listed.lineCount = d->GetLineCount();
            listed.wordFlag = d->GetFormat()->GetDocumentSettings()->InputSupportFlag;
            listed.settled = !d->IsLoadRunning();
            out.push_back(std::move(listed));
        }
    }
    bool PickupWords(const QV_COMPLETION_DOCUMENT& document, int32_t skipLine, CQVKeywordTable& table,
                     const std::function<bool()>&) override
    {
        if (fail)
            throw std::runtime_error("unreadable document");
        for (CQVDocument* d : others) {
            if (d->GetDocumentId() == document.id) {
                ++othersPicked;
                d->PickupWord(&table, skipLine);
                if (closeWhilePicked)
                    CQVInputSupportWnd::ForgetDocumentWords(document.id);
                return true;
            }
        }
        // The frame's thread would pick the words of the document being typed in.
        ++currentPicked;
        static_cast<CQVDocument*>(const_cast<void*>(document.identity))->PickupWord(&table, skipLine);
        return true;
    }
};

class PopupHost : public ViewHostDouble {
public:
    IQVCompletionPopup* popup = nullptr;
    IQVCompletionPopup* GetCompletionPopup() override { return popup; }
};

// The popup, with keys that can be made to fail as they would when memory runs short.
class KeyFailingPopup : public CQVInputSupportWnd {
public:
    using CQVInputSupportWnd::CQVInputSupportWnd;
    bool failKeys = false;
    bool OnHookedKey(UINT key, bool up) override
    {
        if (failKeys) {
            Hide();  // half done: the popup's state is changed before the throw
            throw std::runtime_error("the key failed");
        }
        return CQVInputSupportWnd::OnHookedKey(key, up);
    }
    void OnHookedClick(HWND window) override
    {
        if (failKeys) {
            Hide();
            throw std::runtime_error("the click failed");
        }
        CQVInputSupportWnd::OnHookedClick(window);
    }
};

struct CompletionView : WindowedView {
    TestDocuments documents;
    PopupHost host;
    KeyFailingPopup popup{&documents};

    // ini: further sections of the file type's file.
    explicit CompletionView(const std::wstring& text, const std::string& ini = std::string())
        : WindowedView(400, 200, 0, ini)
    {
        host.popup = &popup;
        view.SetHost(&host);
        CQVKeywordTable* keywords = layout.format.GetKeyword(0, true);
        for (const wchar_t* w : {L"abstract", L"about"})
            keywords->Add(w, static_cast<int32_t>(wcslen(w)));
        layout.SetText(text);
        popup.LoadSize(view.m_hWnd);
        ShowWindow(view.m_hWnd, SW_SHOW);
        SetForegroundWindow(view.m_hWnd);
        SetFocus(view.m_hWnd);
    }
    ~CompletionView() { popup.Hide(); }

    // Types at the caret and asks for completion as the view's timer does.
    void TypeAndAsk(const std::wstring& text, int kind = 0)
    {
        for (wchar_t ch : text)
            SendMessageW(view.m_hWnd, WM_CHAR, ch, 0);
        KillTimer(view.m_hWnd, CQVEditorView::QV_TIMER_INPUT_SUPPORT);
        view.OnInputSupport(kind);
    }
    // Pumps (through the thread's hooks, as a message loop does) until the test holds; without
    // timers, a long list stays merged only as far as its first rows.
    template <class Test>
    bool PumpUntil(Test test, bool timers = true)
    {
        for (int i = 0; i < 500; ++i) {
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, WM_TIMER - 1, PM_REMOVE) ||
                   PeekMessageW(&msg, nullptr, timers ? WM_TIMER : WM_TIMER + 1, 0xFFFFFFFFu, PM_REMOVE)) {
                TranslateMessage(&msg);
                DispatchMessageW(&msg);
            }
            if (test())
                return true;
            Sleep(10);
        }
        return false;
    }
    // A key through the system's input, to the view in front.
    void Press(WORD key)
    {
        SetForegroundWindow(view.m_hWnd);
        SetFocus(view.m_hWnd);
        PressKey(key);
    }
    bool WaitShown(bool timers = true)
    {
        return PumpUntil([&] { return IsWindowVisible(popup.m_hWnd) != FALSE; }, timers);
    }
    std::wstring Listed()
    {
        std::wstring s;
        for (int i = 0; const CQVCompletionList::CQVItem* item = popup.GetCandidate(i); ++i)
            s += (s.empty() ? L"" : L" ") + std::wstring(item->GetText(), item->GetLength());
        return s;
    }
    std::wstring Line(int line)
    {
        return std::wstring(layout.document.GetLineText(line), layout.document.GetLineLength(line));
    }
};

}  // namespace

TEST(CQVInputSupportWnd, TypedPrefixListsKeywordsAndWordsAndEnterInsertsOneUndoStep)
{
    CompletionView w(L"abacus abc\n\n");
    ASSERT_EQ(GetFocus(), w.view.m_hWnd);
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"abacus abc about abstract");
    EXPECT_EQ(w.popup.GetSelected(), 0);

    w.Press(VK_DOWN);
    w.Press(VK_DOWN);
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetSelected() == 2; }));
    w.Press(VK_RETURN);
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(1) == L"about"; })) << "Enter did not insert";
    EXPECT_FALSE(w.popup.IsShown());
    EXPECT_EQ(w.Line(2), L"");  // the Enter went to the list, not into the text
    ASSERT_TRUE(w.layout.document.Undo());
    EXPECT_EQ(w.Line(1), L"ab");
}

TEST(CQVInputSupportWnd, AnOpenDocumentsWordsArePickedAgainOnlyOnceItHasChanged)
{
    CompletionView w(L"x \n\n");
    TestLayout other;
    other.SetText(L"abyss abide\n");
    w.documents.others = {&other.document};
    const auto ask = [&] {
        w.popup.Hide();
        w.view.OnInputSupport(0);
        EXPECT_TRUE(w.WaitShown());
    };
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"abide about abstract abyss");
    ask();
    EXPECT_EQ(w.Listed(), L"abide about abstract abyss");
    EXPECT_EQ(w.documents.othersPicked.load(), 1);
    // An edit of the other document, even one that keeps its line count.
    CQVCmdInsert insert(MakeTextPos(0, 0), L"abbey ", 6);
    other.document.ExecuteCommand(&insert, false);
    ask();
    EXPECT_EQ(w.Listed(), L"abbey abide about abstract abyss");
    EXPECT_EQ(w.documents.othersPicked.load(), 2);
}

TEST(CQVInputSupportWnd, AnOpenDocumentClosedWhileItsWordsArePickedKeepsNothing)
{
    CompletionView w(L"x \n\n");
    TestLayout other;
    other.SetText(L"abyss abide\n");
    w.documents.others = {&other.document};
    w.documents.closeWhilePicked = true;
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"abide about abstract abyss");
    // Listed once more (as a stand-in for a document that lives on), it is picked again: nothing
    // of it was kept after its close.
    w.documents.closeWhilePicked = false;
    w.popup.Hide();
    w.view.OnInputSupport(0);
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.documents.othersPicked.load(), 2);
}

TEST(CQVInputSupportWnd, TheDocumentTypedInHasItsWordsListedAfterEveryEditWithoutAPickOnItsThread)
{
    CompletionView w(L"abacus abc\n\n");
    const auto typeAt = [&](int line, const std::wstring& text) {
        w.popup.Hide();
        w.view.GetCursor().SetPosition(MakeTextPos(w.layout.document.GetLineLength(line), line), false);
        w.TypeAndAsk(text);
        EXPECT_TRUE(w.WaitShown());
    };
    typeAt(1, L"ab");
    EXPECT_EQ(w.Listed(), L"abacus abc about abstract");
    // Typing on in the same line: the line typed in is never a source.
    typeAt(1, L" ab");
    EXPECT_EQ(w.Listed(), L"abacus abc about abstract");
    // Another line changed, the line count kept.
    CQVCmdInsert insert(MakeTextPos(0, 0), L"abyss ", 6);
    w.layout.document.ExecuteCommand(&insert, false);
    typeAt(1, L" ab");
    EXPECT_EQ(w.Listed(), L"abacus abc about abstract abyss");
    // A line more, and the line typed in before is a source now.
    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    typeAt(2, L"ab");
    EXPECT_EQ(w.Listed(), L"ab abacus abc about abstract abyss");
    EXPECT_EQ(w.documents.currentPicked.load(), 0) << "words picked on the document's own thread";
}

TEST(CQVInputSupportWnd, ADocumentOpenedWhereAClosedOneWasHasItsOwnWordsListed)
{
    CompletionView w(L"x \n\n");
    TestLayout closed, reopened;
    closed.SetText(L"abyss abide\n");
    reopened.SetText(L"abbot abode\n");
    // Another program rewrote the file with as many lines; the document opened again got the
    // closed one's address, path, change count and line count.
    ASSERT_EQ(closed.document.GetTextSerial(), reopened.document.GetTextSerial());
    ASSERT_EQ(closed.document.GetLineCount(), reopened.document.GetLineCount());
    const auto ask = [&] {
        w.popup.Hide();
        w.view.OnInputSupport(0);
        EXPECT_TRUE(w.WaitShown());
    };
    w.documents.others = {&closed.document};
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"abide about abstract abyss");
    w.documents.others = {&reopened.document};
    w.documents.listedAs = &closed.document;
    ask();
    EXPECT_EQ(w.Listed(), L"abbot abode about abstract");
    EXPECT_EQ(w.documents.othersPicked.load(), 2);
    // Once closed, its words are no longer kept: the next completion picks them again.
    CQVInputSupportWnd::ForgetDocumentWords(reopened.document.GetDocumentId());
    ask();
    EXPECT_EQ(w.documents.othersPicked.load(), 3);
}

TEST(CQVInputSupportWnd, WordsInCommentsAreListedFromTheFirstCompletion)
{
    // The file type's file names its comment markers. A comment is text like the rest: the first
    // completion after the text is there lists the words written in comments, and typing on in a
    // comment completes as anywhere else.
    CompletionView w(L"// commented note\n/* cobbled */ code\n\n",
                     "[LineComment]\r\nItem00=//\r\n[BlockComment]\r\nItemS00=/*\r\nItemE00=*/\r\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 2), false);
    w.TypeAndAsk(L"c");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"cobbled code commented");
    w.popup.Hide();
    w.TypeAndAsk(L" // no");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"note");
}

// The names of the tag file nearest to the document, each in the group of its kind: functions,
// members, the others (a line without a kind among them); a line without a name gives nothing.
TEST(CQVInputSupportWnd, TagNamesAreListedInTheGroupsOfTheirKinds)
{
    ScratchFolder dir;
    ASSERT_TRUE(WriteFileBytes(dir / L"tags", std::string("!_TAG_FILE_FORMAT\t2\t//\n"
                                                          "zzFunc\ta.c\t1;\"\tf\n"
                                                          "zzMember\ta.c\t2;\"\tm\n"
                                                          "zzClass\ta.c\t3;\"\tc\n"
                                                          "\tnameless.c\t4;\"\tf\n"
                                                          "zzBare\n")));
    CompletionView w(L"\n");
    w.layout.document.SetPathName(dir / L"a.c");
    w.TypeAndAsk(L"zz");
    ASSERT_TRUE(w.WaitShown());
    std::wstring listed;
    for (int i = 0; const CQVCompletionList::CQVItem* item = w.popup.GetCandidate(i); ++i)
        listed += std::wstring(item->GetText(), item->GetLength()) + L":" + std::to_wstring(item->GetValue()) + L" ";
    EXPECT_EQ(listed, L"zzBare:7 zzClass:7 zzFunc:5 zzMember:6 ");
}

TEST(CQVInputSupportWnd, KeysWhileShown)
{
    CompletionView w(L"abacus abc\n\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());

    // The picture of the view with its popup, for a person to look at (VEMO_VIEW_SHOTS).
    wchar_t shots[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH)) {
        RECT view{}, popup{};
        GetWindowRect(w.view.m_hWnd, &view);
        GetWindowRect(w.popup.m_hWnd, &popup);
        UnionRect(&view, &view, &popup);
        HBITMAP shot = CaptureScreen(view);
        SaveBitmap(shot, std::wstring(shots) + L"\\completion-popup.bmp");
        DeleteObject(shot);
    }

    // Moved along with its frame, it stays on the screen as when it was first shown.
    const int right = GetSystemMetrics(SM_XVIRTUALSCREEN) + GetSystemMetrics(SM_CXVIRTUALSCREEN);
    w.popup.MoveTo(POINT{right - 10, 100});
    RECT moved{};
    GetWindowRect(w.popup.m_hWnd, &moved);
    EXPECT_EQ(moved.right, right);

    // Up from the first wraps to the last; Escape hides and types nothing.
    w.Press(VK_UP);
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetSelected() == 3; }));
    w.Press(VK_ESCAPE);
    ASSERT_TRUE(w.PumpUntil([&] { return !w.popup.IsShown(); }));
    EXPECT_FALSE(IsWindowVisible(w.popup.m_hWnd));
    EXPECT_EQ(w.Line(1), L"ab");

    // Tab takes the selected candidate.
    w.TypeAndAsk(L"s", 1);
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetState() == QV_COMPLETION_STATE_DONE; }));
    // One candidate after "abs" with the command: inserted without showing the list.
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(1) == L"abstract"; }));

    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    w.TypeAndAsk(L"aba");
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.IsShown() && w.popup.GetState() == QV_COMPLETION_STATE_DONE; }));
    w.Press(VK_TAB);
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(2) == L"abacus"; })) << "Tab did not insert";

    // Space hides and is typed.
    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    w.Press(VK_SPACE);
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(3) == L"ab "; }));
    EXPECT_FALSE(w.popup.IsShown());
}

TEST(CQVInputSupportWnd, AListOfManyWordsShowsAtOnceAndTheRestFollows)
{
    CompletionView w(L"x \n\n");
    CQVKeywordTable* keywords = w.layout.format.GetKeyword(0, true);
    for (int i = 0; i < 1500; ++i) {
        const std::wstring word = FormatText(L"k%04d", i);
        keywords->Add(word.data(), static_cast<int32_t>(word.size()));
    }
    // The command after a blank lists every word (an empty prefix).
    w.view.GetCursor().SetPosition(MakeTextPos(2, 0), false);
    w.TypeAndAsk(L"", 1);
    ASSERT_TRUE(w.WaitShown(false));
    EXPECT_EQ(w.popup.GetSelected(), -1);
    EXPECT_TRUE(w.Listed().rfind(L"about abstract k0000 k0001 ", 0) == 0);

    // Up from no selection goes to the last row merged at once, without merging the rest in the
    // key, and follows the list's end until it is whole.
    ASSERT_FALSE(w.popup.GetCandidates().IsMerged());
    const int shown = w.popup.GetCandidates().GetCount();
    EXPECT_TRUE(w.popup.OnHookedKey(VK_UP, false));
    EXPECT_EQ(w.popup.GetCandidates().GetCount(), shown);
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetCandidates().IsMerged(); }));
    EXPECT_EQ(w.popup.GetSelected(), 1501);
    EXPECT_EQ(w.popup.GetCandidates().GetCount(), 1502);
    const CQVCompletionList::CQVItem* last = w.popup.GetCandidate(1501);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(std::wstring(last->GetText(), last->GetLength()), L"k1499");

    // The picture of the long list, for a person to look at (VEMO_VIEW_SHOTS).
    wchar_t shots[MAX_PATH] = {};
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH)) {
        RECT view{}, popup{};
        GetWindowRect(w.view.m_hWnd, &view);
        GetWindowRect(w.popup.m_hWnd, &popup);
        UnionRect(&view, &view, &popup);
        HBITMAP shot = CaptureScreen(view);
        SaveBitmap(shot, std::wstring(shots) + L"\\completion-popup-long.bmp");
        DeleteObject(shot);
    }

    // A click after Up from the top chooses the row clicked: the merge going on keeps it.
    w.popup.Hide();
    w.TypeAndAsk(L"", 1);
    ASSERT_TRUE(w.WaitShown(false));
    ASSERT_FALSE(w.popup.GetCandidates().IsMerged());
    EXPECT_TRUE(w.popup.OnHookedKey(VK_UP, false));
    HWND list = FindWindowExW(w.popup.m_hWnd, nullptr, WC_LISTVIEWW, nullptr);
    ASSERT_NE(list, nullptr);
    LVITEMW row{};
    row.stateMask = row.state = LVIS_SELECTED | LVIS_FOCUSED;
    SendMessageW(list, LVM_SETITEMSTATE, 3, reinterpret_cast<LPARAM>(&row));
    NMITEMACTIVATE click{};
    click.hdr.hwndFrom = list;
    click.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID(list));
    click.hdr.code = NM_CLICK;
    click.iItem = 3;
    SendMessageW(w.popup.m_hWnd, WM_NOTIFY, click.hdr.idFrom, reinterpret_cast<LPARAM>(&click));
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetCandidates().IsMerged(); }));
    EXPECT_EQ(w.popup.GetSelected(), 3);

    // The wheel or the scroll bar after Up from the top: the list stays where it was scrolled.
    for (const UINT how : {WM_MOUSEWHEEL, WM_VSCROLL}) {
        w.popup.Hide();
        w.TypeAndAsk(L"", 1);
        ASSERT_TRUE(w.WaitShown(false));
        ASSERT_FALSE(w.popup.GetCandidates().IsMerged());
        EXPECT_TRUE(w.popup.OnHookedKey(VK_UP, false));
        ASSERT_GT(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0);
        for (int i = 0; i < 400 && SendMessageW(list, LVM_GETTOPINDEX, 0, 0) > 0; ++i) {
            if (how == WM_MOUSEWHEEL)
                SendMessageW(list, WM_MOUSEWHEEL, MAKEWPARAM(0, 10 * WHEEL_DELTA), 0);
            else
                SendMessageW(list, WM_VSCROLL, MAKEWPARAM(SB_PAGEUP, 0), 0);
        }
        ASSERT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0) << how;
        ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetCandidates().IsMerged(); }));
        EXPECT_EQ(SendMessageW(list, LVM_GETTOPINDEX, 0, 0), 0) << "pulled back to the end, " << how;
    }

    // A letter typed while the rest is still coming starts the list again for the new prefix.
    w.popup.Hide();
    w.TypeAndAsk(L"", 1);
    ASSERT_TRUE(w.WaitShown());
    w.TypeAndAsk(L"k1");
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetCandidates().IsMerged(); }));
    EXPECT_EQ(w.popup.GetPrefix(), L"k1");
    EXPECT_EQ(w.popup.GetCandidates().GetCount(), 500);
    EXPECT_TRUE(w.Listed().rfind(L"k1000 k1001 ", 0) == 0);
    EXPECT_EQ(w.popup.GetSelected(), 0);
}

TEST(CQVInputSupportWnd, MemoryRunningShortWhileAKeyMergesOnKeepsTheRowsShownAndReportsIt)
{
    CompletionView w(L"x \n\n");
    CQVKeywordTable* keywords = w.layout.format.GetKeyword(0, true);
    for (int i = 0; i < 1500; ++i) {
        const std::wstring word = FormatText(L"k%04d", i);
        keywords->Add(word.data(), static_cast<int32_t>(word.size()));
    }
    // The test program's log, where a report goes when its dialog cannot be shown.
    const std::wstring log = GetSettingsFolder() + L"log.txt";
    DeleteFileW(log.c_str());
    w.TypeAndAsk(L"k");
    const int line = w.view.GetCursor().GetCaret().line;
    ASSERT_TRUE(w.WaitShown(false));
    ASSERT_FALSE(w.popup.GetCandidates().IsMerged());
    const int shown = w.popup.GetCandidates().GetCount();
    while (w.popup.GetSelected() < shown - 1)
        ASSERT_TRUE(w.popup.OnHookedKey(VK_DOWN, false));
    ASSERT_EQ(w.popup.GetCandidates().GetCount(), shown);

    // Down past the rows merged, with every allocation of this thread refused.
    bool taken = false;
    FailAllocationsHere(1);
    try {
        taken = w.popup.OnHookedKey(VK_DOWN, false);
    } catch (...) {
        FailAllocationsHere(0);
        FAIL() << "the key's merge threw out of the keyboard hook";
    }
    FailAllocationsHere(0);
    EXPECT_TRUE(taken);
    EXPECT_TRUE(w.popup.IsShown());
    EXPECT_TRUE(w.popup.GetCandidates().IsMerged());  // the merge stopped
    EXPECT_GE(w.popup.GetCandidates().GetCount(), shown);

    // The report comes once the key is done with; the rows shown can still be chosen.
    ASSERT_TRUE(w.PumpUntil(
        [&] { return ReadFileBytes(log).find("CQVInputSupportWnd::CreateNomineeList") != std::string::npos; }, false));
    EXPECT_TRUE(w.popup.OnHookedKey(VK_UP, false));
    EXPECT_TRUE(w.popup.OnHookedKey(VK_UP, true));
    const int selected = w.popup.GetSelected();
    ASSERT_GE(selected, 0);
    const CQVCompletionList::CQVItem* item = w.popup.GetCandidate(selected);
    ASSERT_NE(item, nullptr);
    const std::wstring chosen(item->GetText(), item->GetLength());
    EXPECT_TRUE(w.popup.OnHookedKey(VK_TAB, true));
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(line).find(chosen) != std::wstring::npos; }))
        << line << ": " << std::string(w.Line(line).begin(), w.Line(line).end());
}

TEST(CQVInputSupportWnd, AKeyThatFailsInTheHookIsTakenAndReportedAfterwards)
{
    // With memory short, the report itself cannot be made inside the hook: nothing may leave
    // the hook, and the report comes once memory is back. A click the message hook sees fails
    // the same way.
    // A key and then a click that both fail before the queue runs are reported each on its own.
    enum Kind { kKey, kClick, kKeyThenClick };
    for (Kind kind : {kKey, kClick, kKeyThenClick}) {
        for (bool memoryShort : {false, true}) {
            SCOPED_TRACE(kind == kClick ? "click" : kind == kKey ? "key" : "key, then click");
            CompletionView w(L"x \n\n");
            const std::wstring log = GetSettingsFolder() + L"log.txt";
            DeleteFileW(log.c_str());
            w.TypeAndAsk(L"ab");
            ASSERT_TRUE(w.WaitShown());
            w.popup.failKeys = true;
            if (memoryShort)
                FailAllocationsHere(1);
            bool taken = true;
            if (kind != kClick)
                taken = w.popup.TakeHookedKey(VK_TAB, true);
            if (kind != kKey)
                w.popup.TakeHookedClick(w.view.m_hWnd);
            FailAllocationsHere(0);
            w.popup.failKeys = false;
            EXPECT_TRUE(taken) << "a failed Tab went on to the view as well";
            EXPECT_FALSE(w.popup.IsShown());
            std::vector<std::string> where;
            if (kind != kClick)
                where.push_back("CQVInputSupportWnd::OnHookedKey");
            if (kind != kKey)
                where.push_back("CQVInputSupportWnd::OnHookedClick");
            EXPECT_TRUE(w.PumpUntil([&] {
                const std::string logged = ReadFileBytes(log);
                return std::all_of(where.begin(), where.end(),
                                   [&](const std::string& name) { return logged.find(name) != std::string::npos; });
            })) << "memory short " << memoryShort;
        }
    }
}

TEST(CQVInputSupportWnd, KeysBelongToTheViewOnlyWhileItHasTheFocus)
{
    CompletionView w(L"abacus abc\n\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    // Another window of the thread takes the focus: the view hides the popup, and its keys pass.
    HWND other = CreateWindowExW(0, L"EDIT", L"", WS_POPUP | WS_VISIBLE, 0, 300, 100, 30, nullptr, nullptr, nullptr,
                                 nullptr);
    SetForegroundWindow(other);
    SetFocus(other);
    EXPECT_FALSE(w.popup.IsShown());
    EXPECT_FALSE(w.popup.OnHookedKey(VK_TAB, false));
    DestroyWindow(other);
}

TEST(CQVInputSupportWnd, AGatheringThatFailsTakesThePopupAndItsKeysAway)
{
    CompletionView w(L"abacus abc\n\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    ASSERT_EQ(w.popup.GetSelected(), 0);
    w.popup.Hide();

    // The next completion's gathering fails: nothing of the last list may be chosen, and the
    // keys belong to the view again.
    w.documents.fail = true;
    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    w.TypeAndAsk(L"ab");
    EXPECT_EQ(w.popup.GetCandidate(0), nullptr);
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetState() == QV_COMPLETION_STATE_DONE && !w.popup.IsShown(); }));
    EXPECT_FALSE(IsWindowVisible(w.popup.m_hWnd));
    EXPECT_FALSE(w.popup.OnHookedKey(VK_TAB, true));
    EXPECT_FALSE(w.popup.OnHookedKey(VK_ESCAPE, false));
    w.Press(VK_TAB);
    ASSERT_TRUE(w.PumpUntil([&] { return w.Line(2) != L"ab"; }));
    EXPECT_EQ(w.Line(2), L"ab\t");
}

TEST(CQVInputSupportWnd, NoCandidatesAndTheOnlyCandidateTypedAlreadyShowNothing)
{
    CompletionView w(L"abacus\n\n");
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    // Typing on narrows the list without another gathering, and hides it once the one word left
    // is what was typed.
    w.TypeAndAsk(L"ab");
    ASSERT_TRUE(w.WaitShown());
    EXPECT_EQ(w.Listed(), L"abacus about abstract");
    SendMessageW(w.view.m_hWnd, WM_CHAR, L'a', 0);
    EXPECT_EQ(w.Listed(), L"abacus");
    EXPECT_TRUE(w.popup.IsShown());
    for (wchar_t ch : std::wstring(L"cus"))
        SendMessageW(w.view.m_hWnd, WM_CHAR, ch, 0);
    EXPECT_FALSE(w.popup.IsShown());

    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    w.TypeAndAsk(L"zz");
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetState() == QV_COMPLETION_STATE_DONE && !w.popup.IsShown(); }));
    SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    w.TypeAndAsk(L"abacus");
    ASSERT_TRUE(w.PumpUntil([&] { return w.popup.GetState() == QV_COMPLETION_STATE_DONE && !w.popup.IsShown(); }));
    EXPECT_FALSE(IsWindowVisible(w.popup.m_hWnd));
}

TEST(CQVInputSupportWnd, SizeAndPlace)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"dlg.ini";
    const struct {
        const char* stored;  // null: no key
        LONG width, height;
    } sizes[] = {
        {nullptr, 250, 150},
        {"2C01000090010000", 300, 400},
        {"0000000000000000", kCompletionPopupMinWidth, kCompletionPopupMinHeight},  // never invisible
        {"FFFFFFFFFFFFFFFF", kCompletionPopupMinWidth, kCompletionPopupMinHeight},
        {"2C01", 300, kCompletionPopupMinHeight},  // short: the missing bytes are 0
        {"0040000000400000", 1280, 1024},            // never larger than the screen
    };
    for (const auto& s : sizes) {
        CQVProfile::GetInstance()->DeleteKey(L"InputSupport", L"Size", ini.c_str());
        if (s.stored)
            CQVProfile::GetInstance()->WriteString(L"InputSupport", L"Size",
                                                   std::wstring(s.stored, s.stored + strlen(s.stored)).c_str(),
                                                   ini.c_str());
        const SIZE size = ReadCompletionPopupSize(ini, SIZE{1280, 1024});
        EXPECT_EQ(size.cx, s.width) << (s.stored ? s.stored : "none");
        EXPECT_EQ(size.cy, s.height) << (s.stored ? s.stored : "none");
    }

    const RECT screen{0, 0, 1280, 1024};
    const SIZE size{250, 150};
    const struct {
        POINT at, placed;
    } places[] = {
        {{100, 100}, {100, 100}},
        {{1200, 100}, {1030, 100}},  // its right edge touches the screen's
        {{100, 900}, {100, 900 - 150 - 17}},  // above the line
    };
    for (const auto& p : places) {
        const POINT placed = PlaceCompletionPopup(p.at, size, screen, 17);
        EXPECT_EQ(placed.x, p.placed.x);
        EXPECT_EQ(placed.y, p.placed.y);
    }
}

TEST(CQVInputSupportWnd, TheBuilderGathersWhileAnotherThreadChangesTheStores)
{
    ScratchFolder folder;
    WriteFileBytes(folder / L"dic.txt", std::string("abdictionary\r\n"));
    CompletionView w(L"abacus\n\n");
    w.layout.format.SetBuiltinIndex(0);  // the standard file type: it keeps dictionaries and history
    w.layout.format.SetDictionaryFiles({folder / L"dic.txt"});
    w.view.GetCursor().SetPosition(MakeTextPos(0, 1), false);
    // The format dialog's thread resets the dictionaries and renumbers file types meanwhile.
    std::atomic<bool> done{false};
    std::thread dialog([&] {
        while (!done) {
            CQVInputSupportDic::GetInstance()->Reset(L"Std");
            CQVInputSupportDic::GetInstance()->Clear();
            CQVInputSupportHistDic::GetInstance()->FormatsRenumbered(QV_FORMAT_RENUMBER_ADDED, 99, 99);
            Sleep(1);
        }
    });
    for (int round = 0; round < 8; ++round) {
        w.TypeAndAsk(L"ab");
        ASSERT_TRUE(w.WaitShown()) << round;
        // Earlier rounds' lines add "ab" itself to the document's words.
        EXPECT_NE(w.Listed().find(L"abacus abdictionary about abstract"), std::wstring::npos) << round;
        w.popup.Hide();
        SendMessageW(w.view.m_hWnd, WM_CHAR, L'\r', 0);
    }
    done = true;
    dialog.join();
}
