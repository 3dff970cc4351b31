// The status bar after a file opens: whichever way the file comes (the command line, a second
// start's hand-over, a folder-search result, the explorer pane, the open dialog), once it is read
// the bar shows its caret, character code and line end, not those of the tab or pane that had
// the status bar before.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <functional>
#include <thread>
#include <string>
#include <vector>

#include "FrameTestSupport.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CommandLine.h"
#include "base/Utility.h"
#include "resources/MainFrameIds.h"
#include "resources/PaneIds.h"
#include "search/CQVGrepFeed.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorGrepView.h"
#include "view/CQVEditorView.h"

namespace {

struct Panes {
    std::wstring position, encoding, lineEnd, insertMode;
    bool operator==(const Panes&) const = default;
};

void PrintTo(const Panes& p, std::ostream* out)
{
    *out << testing::PrintToString(p.position + L" | " + p.encoding + L" | " + p.lineEnd + L" | " + p.insertMode);
}

Panes PanesOf(CMainFrame* frame)
{
    return {frame->GetPaneText(ID_PANE_POSITION), frame->GetPaneText(ID_PANE_ENCODING),
            frame->GetPaneText(ID_PANE_LINE_END), frame->GetPaneText(ID_PANE_INSERT_MODE)};
}

// The pixels of a window's client area as drawn now (what its window surface holds), or as a
// paint of what it holds now draws them.
std::vector<uint32_t> ClientPixels(HWND window, bool fresh)
{
    RECT client{};
    GetClientRect(window, &client);
    const int width = client.right, height = client.bottom;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC memory = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = CreateDIBSection(memory, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    if (fresh) {
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(memory), PRF_CLIENT | PRF_ERASEBKGND);
    } else {
        HDC dc = GetDC(window);
        BitBlt(memory, 0, 0, width, height, dc, 0, 0, SRCCOPY);
        ReleaseDC(window, dc);
    }
    GdiFlush();
    std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                                 static_cast<const uint32_t*>(bits) + static_cast<size_t>(width) * height);
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    return pixels;
}

bool AllRead(CMainFrame* frame)
{
    for (HWND child : frame->GetTabWindows())
        if (CQVDocument* document = GetChildDocument(child);
            !document || document->IsLoadRunning() || document->GetLoadState() != QV_LOAD_IDLE)
            return false;
    return true;
}

class StatusBarFollowTest : public testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // The tab that has the status bar first: forty Shift_JIS lines with CR LF, caret on 33.
        std::string before;
        for (int i = 1; i <= 40; ++i)
            before += "line " + std::to_string(i) + " \x8D\x73\r\n";
        ASSERT_TRUE(WriteBytes(folder / L"before.txt", before));
        // The files that open, one for each way (a file opened before reopens where it was left):
        // UTF-8 with LF, the word searched for on the third line.
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(WriteBytes(folder / (L"opened" + std::to_wstring(i) + L".txt"),
                                   "UTF-8 \xE8\xA1\x8C\none\nfound here\n"));
    }

    // A frame on the screen with before.txt, its caret on line 33 and the focus in its view.
    void ShowBefore(CMainFrame* frame)
    {
        ::ShowWindow(frame->m_hWnd, SW_SHOWNORMAL);
        ASSERT_NE(OpenWrittenFile(frame, folder / L"before.txt", ReadBytes(folder / L"before.txt")), nullptr);
        CChildFrame* child = ChildFrameOf(frame->GetActiveChild());
        CQVEditorView* view = child ? child->GetActiveView() : nullptr;
        ASSERT_NE(view, nullptr);
        ::SetFocus(view->m_hWnd);
        view->GoToLineColumn(32, 0);
        PumpMessages();
        ASSERT_EQ(PanesOf(frame), (Panes{L"   33行    1桁", L"日本語(Shift-JIS)", L"CR+LF", L"挿入"}));
    }

    ScratchFolder folder;
};

TEST_F(StatusBarFollowTest, EveryWayAFileOpensShowsThatFile)
{
    const struct {
        const char* way;
        int line;  // where the caret goes
        std::function<void(CMainFrame*, const std::wstring&)> open;
    } ways[] = {
        {"command line", 1,
         [](CMainFrame* frame, const std::wstring& path) {
             std::vector<QV_COMMAND_LINE_ITEM> items;
             bool noMultipleBoot = false;
             ParseCommandLine((L"\"" + path + L"\"").c_str(), items, noMultipleBoot);
             SendCommandLineItems(items, frame->m_hWnd, 0, std::wstring());
         }},
        {"hand-over of a second start", 1,
         [](CMainFrame* frame, const std::wstring& path) {
             // Sent from another thread, as another process's records arrive, while this
             // frame is not the foreground window.
             QV_COPYDATA_OPEN record;
             ASSERT_TRUE(MakeCopyDataOpen(path, 0, 0, std::wstring(), record));
             std::thread sender([&] {
                 COPYDATASTRUCT data = {0, sizeof record, &record};
                 SendMessageW(frame->m_hWnd, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
             });
             PumpUntil([&] { return frame->FindChildByPath(path) != nullptr; });
             sender.join();
         }},
        {"folder-search result", 3,
         [](CMainFrame* frame, const std::wstring& path) {
             CQVFindCondition condition;
             frame->GetFindCondition(condition);
             condition.Text = L"found";
             condition.Folder = path.substr(0, path.rfind(L'\\'));
             condition.FileTypes = path.substr(path.rfind(L'\\') + 1);
             frame->StartGrep(condition);
             CQVEditorGrepView* results = frame->GetGrepEditorViews().back();
             PumpUntil([&] { return results->GetFeed() && results->GetFeed()->IsFinished(); });
             PumpMessages();
             // The user double-clicks the result line: the results have the focus and the bar.
             ::SetFocus(results->m_hWnd);
             PumpMessages();
             results->GetCursor().MoveCaret(MakeTextPos(0, 1), false, true, false);
             results->OpenCaretResult();
         }},
        {"explorer pane", 1,
         [](CMainFrame* frame, const std::wstring& path) {
             // The explorer's tree has the focus; it opens the file through the frame.
             HWND pane = frame->ShowPane(CMainFrame::PaneOfCommand(ID_VIEW_EXPLORER));
             ASSERT_NE(pane, nullptr);
             ::SetFocus(pane);
             PumpMessages();
             frame->OpenFromMenu(path);
         }},
        {"open dialog", 1,
         [](CMainFrame* frame, const std::wstring& path) {
             frame->QueueOpen({path, 0, 0, 0});
             frame->PostOpenQueued();
         }},
    };
    int n = 0;
    for (const auto& way : ways) {
        SCOPED_TRACE(way.way);
        ForgetSavedBars();
        ScopedFrame<CMainFrame> frame;
        ShowBefore(frame.get());
        if (HasFatalFailure())
            return;
        const std::wstring path = folder / (L"opened" + std::to_wstring(n++) + L".txt");
        way.open(frame.get(), path);
        ASSERT_TRUE(PumpUntil([&] { return frame->FindChildByPath(path) && AllRead(frame.get()); }));
        PumpMessages();
        ASSERT_EQ(frame->GetActiveChild(), frame->FindChildByPath(path));
        EXPECT_EQ(PanesOf(frame.get()),
                  (Panes{FillNumbers(L"%5d行 %4d桁", {way.line, 1}), L"Unicode(UTF-8)", L"LF", L"挿入"}));
        // And the bar on the screen shows them: nothing it was told went undrawn.
        EXPECT_TRUE(ClientPixels(frame->GetStatusBar(), false) == ClientPixels(frame->GetStatusBar(), true));
    }
}

}  // namespace
