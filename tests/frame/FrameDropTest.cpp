// Drags over a main frame: text lands in the split pane under the mouse, files dropped anywhere
// on the frame open, and anything else is refused with the documents untouched. The system's drag
// loop is played by calls to the frame's drop target at screen points.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "FrameTestSupport.h"
#include "chrome/CQVSearchToolBar.h"
#include "chrome/CQVSplitterWnd.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "resources/MainFrameIds.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestDataObject.h"
#include "view/CQVEditorDocView.h"

namespace {

std::wstring LineOf(CQVDocument* document, int32_t line)
{
    return std::wstring(document->GetLineText(line), static_cast<size_t>(document->GetLineLength(line)));
}

// The screen point in the middle of a character's cell.
POINTL CharPoint(CQVEditorView* view, int32_t line, int32_t column)
{
    POINT point = view->GetCharClientPos(line, column);
    point.x += 1;
    point.y += view->GetLineHeight() / 2;
    ClientToScreen(view->m_hWnd, &point);
    return POINTL{point.x, point.y};
}

POINTL WindowMiddle(HWND window)
{
    RECT rect;
    GetWindowRect(window, &rect);
    return POINTL{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

// A drop target that is only ever registered to learn whether a window has one already.
class ProbeTarget : public IDropTarget {
public:
    STDMETHODIMP QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IDropTarget) {
            *out = this;
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP DragEnter(IDataObject*, DWORD, POINTL, DWORD* effect) override { return *effect = 0, S_OK; }
    STDMETHODIMP DragOver(DWORD, POINTL, DWORD* effect) override { return *effect = 0, S_OK; }
    STDMETHODIMP DragLeave() override { return S_OK; }
    STDMETHODIMP Drop(IDataObject*, DWORD, POINTL, DWORD* effect) override { return *effect = 0, S_OK; }
};

// The window whose drop target a drag over the screen point reaches: the window under the point,
// or the first of its parents, that has one registered (a second registration is refused).
HWND DropTargetWindowAt(POINTL point)
{
    static ProbeTarget probe;
    for (HWND window = WindowFromPoint(POINT{point.x, point.y}); window;
         window = (GetWindowLongW(window, GWL_STYLE) & WS_CHILD) ? GetParent(window) : nullptr) {
        const HRESULT registered = RegisterDragDrop(window, &probe);
        if (registered == DRAGDROP_E_ALREADYREGISTERED)
            return window;
        if (SUCCEEDED(registered))
            RevokeDragDrop(window);
    }
    return nullptr;
}

// Drags the data to the point and drops it there; the effect the drag showed and the drop's.
struct DragResult {
    DWORD shown;
    HRESULT dropped;
    DWORD effect;
};
DragResult DragAndDrop(IDropTarget* target, IDataObject* data, POINTL point, DWORD keyState = 0,
                       DWORD allowed = DROPEFFECT_COPY | DROPEFFECT_MOVE)
{
    DragResult result{};
    DWORD effect = allowed;
    target->DragEnter(data, keyState, point, &effect);
    result.shown = effect;
    effect = allowed;
    result.dropped = target->Drop(data, keyState, point, &effect);
    result.effect = effect;
    PumpMessages();
    return result;
}

class FrameDropTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // The drop target is registered through OLE on the frame's thread.
        static const HRESULT ole = OleInitialize(nullptr);
        (void)ole;
        m_frame = std::make_unique<ScopedFrame<>>();
        CMainFrame* frame = m_frame->get();
        frame->SetWindowPos(HWND_TOPMOST, 40, 40, 900, 640, SWP_SHOWWINDOW);
        m_child = OpenWrittenFile(frame, m_folder / L"drop.txt", "one\r\ntwo\r\nthree\r\n");
        ASSERT_NE(m_child, nullptr);
        PumpMessages();
        ASSERT_NE(frame->GetDropTarget(), nullptr);
    }
    void TearDown() override
    {
        if (CQVDocument* document = m_child ? GetChildDocument(m_child) : nullptr)
            document->SetModified(false);
        m_frame.reset();
    }
    CMainFrame* Frame() const { return m_frame->get(); }
    CChildFrame* Child() const { return ChildFrameOf(m_child); }
    CQVDocument* Document() const { return GetChildDocument(m_child); }

    ScratchFolder m_folder;
    std::unique_ptr<ScopedFrame<>> m_frame;
    HWND m_child = nullptr;
};

}  // namespace

TEST_F(FrameDropTest, TextLandsInThePaneUnderTheMouse)
{
    // One pane, then the lower pane of the window split in two rows.
    for (bool split : {false, true}) {
        SCOPED_TRACE(split ? "lower pane" : "one pane");
        CQVSplitterWnd& splitter = Child()->GetSplitter();
        if (split) {
            splitter.ToggleRows();
            PumpMessages();
        }
        CQVEditorDocView* pane = splitter.GetPane(split ? 1 : 0);
        ASSERT_NE(pane, nullptr);
        ASSERT_TRUE(pane->m_hWnd && IsWindowVisible(pane->m_hWnd));
        const std::wstring inserted = split ? L"B" : L"A";
        ComObject<TestData>* offered = nullptr;
        ComPtr<IDataObject> data = MakeData(&offered);
        offered->PutText(inserted);

        const DragResult result = DragAndDrop(Frame()->GetDropTarget(), data.Get(), CharPoint(pane, 1, 0));
        EXPECT_EQ(result.shown, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(result.dropped, S_OK);
        EXPECT_EQ(result.effect, static_cast<DWORD>(DROPEFFECT_COPY));
        EXPECT_EQ(LineOf(Document(), 1).substr(0, 1), inserted);
    }
    EXPECT_EQ(LineOf(Document(), 1), L"BAtwo");
    EXPECT_EQ(LineOf(Document(), 0), L"one");

    // Text from another program with Shift held: the drop answers what the drag showed, and
    // never a move the source did not allow (the source would delete its text).
    const DWORD alloweds[] = {DROPEFFECT_COPY, DROPEFFECT_COPY | DROPEFFECT_MOVE};
    for (DWORD allowed : alloweds) {
        ComObject<TestData>* offered = nullptr;
        ComPtr<IDataObject> data = MakeData(&offered);
        offered->PutText(L"S");
        CQVEditorDocView* pane = Child()->GetSplitter().GetPane(1);
        const DragResult result =
            DragAndDrop(Frame()->GetDropTarget(), data.Get(), CharPoint(pane, 0, 2), MK_SHIFT, allowed);
        EXPECT_EQ(result.dropped, S_OK) << allowed;
        EXPECT_EQ(result.effect, result.shown) << allowed;
        EXPECT_NE(result.effect, static_cast<DWORD>(DROPEFFECT_MOVE)) << allowed;
    }
}

TEST_F(FrameDropTest, FilesDroppedAnywhereOnTheFrameOpen)
{
    const HWND places[] = {Frame()->GetReBar(), Child()->GetSplitter().GetPane(0)->m_hWnd};
    int n = 0;
    for (HWND place : places) {
        const std::wstring path = m_folder / (L"dropped" + std::to_wstring(++n) + L".txt");
        WriteFileBytes(path, "dropped\r\n");
        ComObject<TestData>* offered = nullptr;
        ComPtr<IDataObject> data = MakeData(&offered);
        offered->PutFile(path);

        const DragResult result = DragAndDrop(Frame()->GetDropTarget(), data.Get(), WindowMiddle(place));
        EXPECT_EQ(result.shown, static_cast<DWORD>(DROPEFFECT_COPY)) << n;
        EXPECT_EQ(result.dropped, S_OK) << n;
        EXPECT_TRUE(PumpUntil([&] { return Frame()->FindChildByPath(path) != nullptr; }, 10000)) << n;
    }
    // The file is opened, never read into the document it was dropped on.
    EXPECT_EQ(LineOf(Document(), 0), L"one");
    EXPECT_FALSE(Document()->IsModified());
}

// A drag anywhere over the frame reaches the frame's one target, which opens files, except over
// the search bar, whose own target puts text into the find box and refuses files.
TEST_F(FrameDropTest, EveryPartOfTheFrameHandsADragToTheFramesTarget)
{
    CQVSearchToolBar& searchBar = Frame()->GetSearchBar();
    // Shown for this test, whatever bars an earlier test of the program left hidden in the settings.
    if (!searchBar.m_hWnd || !IsWindowVisible(searchBar.m_hWnd))
        SendMessageW(Frame()->m_hWnd, WM_COMMAND, ID_VIEW_SEARCHBAR, 0);
    ASSERT_TRUE(searchBar.m_hWnd && IsWindowVisible(searchBar.m_hWnd));
    const struct {
        const char* place;
        HWND window;
        HWND target;
    } places[] = {
        {"the rebar", Frame()->GetReBar(), Frame()->m_hWnd},
        {"the tool bar", Frame()->GetToolBar(), Frame()->m_hWnd},
        {"the tab strip", Frame()->GetTabbedClient().GetTabCtrl().m_hWnd, Frame()->m_hWnd},
        {"a document's pane", Child()->GetSplitter().GetPane(0)->m_hWnd, Frame()->m_hWnd},
        {"the status bar", Frame()->GetStatusBar(), Frame()->m_hWnd},
        {"the search bar", searchBar.m_hWnd, searchBar.m_hWnd},
    };
    for (const auto& p : places) {
        ASSERT_TRUE(p.window && IsWindowVisible(p.window)) << p.place;
        // The middle of what shows of the window: a band may be narrower than what it holds.
        RECT shown{};
        GetWindowRect(p.window, &shown);
        for (HWND up = GetParent(p.window); up; up = GetParent(up)) {
            RECT outer{};
            GetWindowRect(up, &outer);
            IntersectRect(&shown, &shown, &outer);
        }
        // The search bar's band may be left hidden by a layout another test saved.
        if (p.window == searchBar.m_hWnd && IsRectEmpty(&shown))
            continue;
        ASSERT_FALSE(IsRectEmpty(&shown)) << p.place << " does not show";
        const POINTL middle{(shown.left + shown.right) / 2, (shown.top + shown.bottom) / 2};
        HWND under = WindowFromPoint(POINT{middle.x, middle.y});
        wchar_t name[64] = L"";
        GetClassNameW(under, name, 64);
        EXPECT_TRUE(under == p.window || IsChild(p.window, under))
            << p.place << " is under a window of class " << std::string(name, name + wcslen(name));
        EXPECT_EQ(DropTargetWindowAt(middle), p.target) << p.place;
    }
}

// A folder dropped is not a file to open: the user is told, nothing opens and the drop took
// nothing.
TEST_F(FrameDropTest, ADroppedFolderSaysSoAndOpensNothing)
{
    const int tabs = Frame()->GetTabCount();
    ComObject<TestData>* offered = nullptr;
    ComPtr<IDataObject> data = MakeData(&offered);
    const std::wstring folder = m_folder.Path().substr(0, m_folder.Path().size() - 1);
    offered->PutFile(folder);
    std::wstring told;
    DialogScript script({[&] {
        HWND box = DialogScript::Find(L"確認");
        if (!box)
            return false;
        told = DialogScript::BoxText(box);
        DialogScript::Click(box, IDOK);
        return true;
    }});
    const DragResult result = DragAndDrop(Frame()->GetDropTarget(), data.Get(), WindowMiddle(Frame()->GetReBar()));
    PumpMessages();
    EXPECT_TRUE(script.Finished());
    EXPECT_NE(told.find(L"フォルダは開けません"), std::wstring::npos);
    EXPECT_NE(told.find(folder), std::wstring::npos);
    EXPECT_EQ(result.effect, static_cast<DWORD>(DROPEFFECT_NONE));
    EXPECT_EQ(Frame()->GetTabCount(), tabs);
    EXPECT_TRUE(IsWindowEnabled(Frame()->m_hWnd));
}

TEST_F(FrameDropTest, WhatCannotLandIsRefusedAndTheDocumentStaysAsItWas)
{
    ComObject<TestData>* other = nullptr;
    ComPtr<IDataObject> otherData = MakeData(&other);
    const BYTE bytes[] = {1, 2, 3};
    other->Put(static_cast<CLIPFORMAT>(RegisterClipboardFormatW(L"Vemo test private")), bytes, sizeof bytes);
    ComObject<TestData>* text = nullptr;
    ComPtr<IDataObject> textData = MakeData(&text);
    text->PutText(L"X");
    ComObject<TestData>* broken = nullptr;
    ComPtr<IDataObject> brokenFiles = MakeData(&broken);
    broken->PutFile(m_folder / L"never.txt");
    broken->failing.insert(CF_HDROP);

    CQVEditorView* view = Child()->GetSplitter().GetPane(0);
    const struct {
        const char* name;
        IDataObject* data;
        POINTL point;
    } cases[] = {
        {"something else over a pane", otherData.Get(), CharPoint(view, 1, 0)},
        {"something else over the bars", otherData.Get(), WindowMiddle(Frame()->GetReBar())},
        {"text over the bars", textData.Get(), WindowMiddle(Frame()->GetReBar())},
        {"files that cannot be read", brokenFiles.Get(), WindowMiddle(Frame()->GetReBar())},
    };
    const size_t tabs = Frame()->GetTabWindows().size();
    for (const auto& c : cases) {
        const DragResult result = DragAndDrop(Frame()->GetDropTarget(), c.data, c.point);
        if (c.data != brokenFiles.Get()) {
            EXPECT_EQ(result.shown, static_cast<DWORD>(DROPEFFECT_NONE)) << c.name;
        }
        EXPECT_NE(result.dropped, S_OK) << c.name;
        EXPECT_EQ(result.effect, static_cast<DWORD>(DROPEFFECT_NONE)) << c.name;
    }
    PumpMessages();
    EXPECT_EQ(Frame()->GetTabWindows().size(), tabs);
    EXPECT_EQ(LineOf(Document(), 1), L"two");
    EXPECT_FALSE(Document()->IsModified());
}
