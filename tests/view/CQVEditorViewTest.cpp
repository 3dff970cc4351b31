// The editor view as a window: partial repaints after an edit, the display list when another
// thread changes the text, the queues of other threads, and a real paint into a bitmap.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>

#include "base/SingleLock.h"
#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/support/ScratchFolder.h"
#include "tests/view/ViewFixture.h"
#include "tests/view/ViewWindow.h"
#include "view/CQVDWShared.h"
#include "view/CQVRenderDW.h"
#include "view/CQVRenderGDI.h"

namespace {

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    const COLORREF c = GetPixel(dc, x, y);
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// Pixels of a rectangle that differ from a colour.
int CountOther(HBITMAP bitmap, const RECT& r, COLORREF colour)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y) {
        for (int x = r.left; x < r.right; ++x)
            n += GetPixel(dc, x, y) != colour ? 1 : 0;
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    return n;
}

std::wstring NumberedLinesWithTail(int count, const std::wstring& tail)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += (i ? L"\n" : L"") + std::to_wstring(i) + tail;
    return text;
}

}  // namespace

TEST(CQVEditorView, ChangingOneLineLaysOutOnlyThatLinesRows)
{
    WindowedView w(400, 300);
    w.layout.SetText(NumberedLinesWithTail(40, L" abc"));
    w.view.UpdateVScrollBar(false);
    // The caret followed the text to its end: back to the start.
    w.view.GoToLineColumn(0, 0);
    w.Pump();
    HDC dc = GetDC(w.view.m_hWnd);
    w.view.Paint(dc);
    ReleaseDC(w.view.m_hWnd, dc);
    ASSERT_GT(w.view.GetPageRows(), 5);

    const struct {
        const char* edit;
        QV_TEXT_POS at;
        const wchar_t* text;
        int32_t eol;      // a line end put after the text
        int first, last;  // the lines laid out again, -1 for none
    } cases[] = {
        {"a letter in line 3", MakeTextPos(1, 3), L"x", QV_EOL_NONE, 3, 3},
        {"a new line in line 4", MakeTextPos(1, 4), L"", QV_EOL_CRLF, 4, -2},  // down to the last visible row
        {"a line below the window", MakeTextPos(0, 38), L"y", QV_EOL_NONE, -1, -1},
    };
    for (const auto& c : cases) {
        w.view.laid.clear();
        // An edit that leaves the caret where it is: only the repaint is seen.
        QV_TEXT_POS at = c.at;
        w.layout.document.InsertText(at, c.text, static_cast<int32_t>(wcslen(c.text)), c.eol, nullptr, nullptr, 0, 0,
                                     0);
        EXPECT_EQ(w.view.GetTopLine(), 0) << c.edit;
        std::set<int> laid(w.view.laid.begin(), w.view.laid.end());
        if (c.first < 0) {
            EXPECT_TRUE(laid.empty()) << c.edit;
            continue;
        }
        ASSERT_FALSE(laid.empty()) << c.edit;
        EXPECT_EQ(*laid.begin(), c.first) << c.edit;
        const int last = c.last >= 0 ? c.last : w.view.GetTopLine() + w.view.GetPageRows() - 1;
        EXPECT_GE(*laid.rbegin(), last) << c.edit;
        if (c.last >= 0) {
            EXPECT_EQ(*laid.rbegin(), c.last) << c.edit;
        }
    }
}

TEST(CQVEditorView, TextChangedOnAnotherThreadIsLaidOutAgainBeforeTheListIsDrawn)
{
    ViewFixture f;
    f.SetItem(CQVEditorView::QV_ITEM_EOF, 0);
    f.layout.SetText(NumberedLinesWithTail(8, L" AAAAAAAA"));
    f.view.Paint(nullptr);
    ASSERT_EQ(f.Items().size(), 16u);
    // Another thread puts three lines in place of the eight; the view hears of it only there.
    std::thread other([&] {
        CSingleLock lock(f.layout.document.GetLock());
        CQVCmdDelete remove(MakeTextPos(0, 0), MakeTextPos(100, 7));
        f.layout.document.ExecuteCommand(&remove, false);
        const std::wstring text = NumberedLinesWithTail(3, L" BB");
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        f.layout.document.ExecuteCommand(&insert, false);
    });
    other.join();
    // A replay would draw what the list holds; the list is laid out again first.
    f.view.Replay(nullptr);
    EXPECT_EQ(ViewFixture::Runs(f.Items()), "0:0 0:BB 0:1 0:BB 0:2 0:BB");
}

TEST(CQVEditorView, ScrollingTheListAfterAnotherThreadsChangeReadsNoOldText)
{
    for (bool changed : {false, true}) {
        ViewFixture f;
        f.layout.SetText(NumberedLinesWithTail(30, L" AAAA"));
        f.view.Paint(nullptr);
        if (changed) {
            std::thread other([&] {
                CSingleLock lock(f.layout.document.GetLock());
                CQVCmdDelete remove(MakeTextPos(0, 0), MakeTextPos(100, 29));
                f.layout.document.ExecuteCommand(&remove, false);
            });
            other.join();
        }
        f.render->calls.clear();
        f.view.ScrollCanvas(-5 * f.view.GetLineHeight());
        // Rows that leave the window are forgotten by their text, only while that text is there.
        EXPECT_EQ(f.Calls("forget").empty(), changed) << changed;
        f.view.Paint(nullptr);
        EXPECT_EQ(f.Items().size() <= 2, changed) << changed;
    }
}

TEST(CQVEditorView, PaintingWhileAnotherThreadEditsReadsOnlyLiveText)
{
    WindowedView w(400, 200);
    w.layout.SetText(NumberedLinesWithTail(30, L" abcdefghij"));
    auto owned = std::make_unique<TestRender>();
    TestRender* render = owned.get();
    w.view.UseRender(std::move(owned));
    std::atomic<bool> done{false};
    std::thread editor([&] {
        for (int i = 0; i < 300; ++i) {
            CSingleLock lock(w.layout.document.GetLock());
            const int line = i % 20;
            if (i % 50 == 49) {
                // As a reload does: every line goes and new ones come.
                w.layout.document.Clear();
                const std::wstring text = NumberedLinesWithTail(30, L" klmnopqrst");
                CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
                w.layout.document.ExecuteCommand(&insert, false);
                continue;
            }
            CQVCmdDelete remove(MakeTextPos(0, line), MakeTextPos(0, line + 1));
            w.layout.document.ExecuteCommand(&remove, false);
            const std::wstring text = std::to_wstring(i) + L" uvwxyz\n";
            CQVCmdInsert insert(MakeTextPos(0, line), text.c_str(), static_cast<int32_t>(text.size()));
            w.layout.document.ExecuteCommand(&insert, false);
        }
        done = true;
    });
    HDC dc = GetDC(w.view.m_hWnd);
    const RECT band{0, 40, 400, 80};
    int passes = 0;
    while (!done || passes < 3) {
        render->calls.clear();
        if (passes % 3 == 0)
            w.view.Paint(dc);
        else if (passes % 3 == 1)
            w.view.Paint(dc, &band);
        else
            w.view.Replay(dc);
        w.Pump();
        // Every run drawn holds characters some line of the document had.
        for (const std::string& call : render->calls) {
            if (call.rfind("text ", 0) != 0)
                continue;
            const size_t text = call.find(' ', 5) + 1;
            const std::string shown = call.substr(text, call.rfind(" [") - text);
            EXPECT_EQ(shown.find_first_not_of("0123456789 abcdefghijklmnopqrstuvwxyz>[EOF]"), std::string::npos)
                << shown;
        }
        ++passes;
    }
    ReleaseDC(w.view.m_hWnd, dc);
    editor.join();
}

TEST(CQVEditorView, FormatResetFromAnotherThreadWaitsForTheViewsThread)
{
    WindowedView w(300, 200);
    w.Pump();
    const int before = w.view.rulerUpdates;
    std::thread other([&] {
        w.view.OnFormatReset();
        w.view.OnFormatReset();
    });
    other.join();
    EXPECT_EQ(w.view.rulerUpdates, before);
    w.Pump();
    EXPECT_EQ(w.view.rulerUpdates, before + 2);
}

TEST(CQVEditorView, LoadProgressPlacesTheTopAndTurnsPaintingOffAndOn)
{
    WindowedView w(300, 200);
    w.layout.SetText(NumberedLinesWithTail(100, L" x"));
    w.Pump();
    w.view.OnLoadProgress(QV_LOADPROGRESS_BEGIN, nullptr);
    w.Pump();
    EXPECT_FALSE(w.view.IsPaintingEnabled());
    const int page = w.view.GetPageRows();
    const struct {
        int caretLine, column, topLine, fromStore;
        int32_t top, caret, caretColumn;
    } cases[] = {
        {20, 1, 15, 1, 15, 19, 1},
        {20, 1, 15, 0, 19 - page / 4, 19, 1},  // the caret a quarter page below the top
        {500, 1, 15, 0, 0, 0, 0},              // a line beyond the last puts everything at the start
        {10, 0, 99, 1, 99 - page / 2, 9, 0},   // never lower than the last row half a page down
    };
    for (const auto& c : cases) {
        QV_DOCUMENT_OPEN_INFO info;
        info.caretLine = c.caretLine;
        info.caretColumn = c.column;
        info.topLine = c.topLine;
        info.fromStore = c.fromStore;
        w.view.OnLoadProgress(QV_LOADPROGRESS_LINES, &info);
        w.Pump();
        EXPECT_TRUE(w.view.IsPaintingEnabled());
        EXPECT_EQ(w.view.GetTopLine(), c.top) << c.caretLine << " " << c.topLine;
        EXPECT_EQ(w.view.GetCursor().GetCaret().line, c.caret) << c.caretLine;
        EXPECT_EQ(w.view.GetCursor().GetCaret().column, c.caretColumn) << c.caretLine;
    }
}

TEST(CQVEditorView, WhileTheTextIsReadAPaintShowsTheBackgroundNotWhatTheScreenHeld)
{
    WindowedView w(300, 200);
    w.layout.format.SetBackColor(CQVEditorView::QV_ITEM_TEXT, RGB(250, 240, 200));
    w.layout.SetText(NumberedLinesWithTail(10, L" x"));
    ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
    w.Pump();
    w.view.OnLoadProgress(QV_LOADPROGRESS_BEGIN, nullptr);
    w.Pump();
    // Pixels of something else (another document's window) where the view is.
    HDC dc = GetDC(w.view.m_hWnd);
    RECT client;
    GetClientRect(w.view.m_hWnd, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w.view.m_hWnd, dc);
    InvalidateRect(w.view.m_hWnd, nullptr, FALSE);
    for (const DWORD start = GetTickCount(); GetUpdateRect(w.view.m_hWnd, nullptr, FALSE) &&
                                             GetTickCount() - start < 60000;
         Sleep(10))
        w.Pump();
    dc = GetDC(w.view.m_hWnd);
    EXPECT_EQ(RGB(250, 240, 200), GetPixel(dc, client.right / 2, client.bottom / 2));
    ReleaseDC(w.view.m_hWnd, dc);
}

TEST(CQVEditorView, HiddenViewPaintsIntoABitmap)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const bool directWrite : {false, true}) {
        WindowedView w(480, 240);
        CQVFormat& format = w.layout.format;
        format.GetRecord().DirectWriteFlag = directWrite ? 0xFFFF0003u : 0xFFFE0003u;
        format.RebuildParserData();
        format.SetColorFlags(CQVEditorView::QV_ITEM_RULER, 1);
        format.SetColorFlags(CQVEditorView::QV_ITEM_LINE_NUMBER, 1);
        format.SetBackColor(CQVEditorView::QV_ITEM_RULER, RGB(200, 220, 240));
        format.SetBackColor(CQVEditorView::QV_ITEM_LINE_NUMBER, RGB(230, 230, 200));
        format.SetBackColor(CQVEditorView::QV_ITEM_TEXT, RGB(255, 255, 255));
        format.SetTextColor(CQVEditorView::QV_ITEM_TEXT, RGB(0, 0, 0));
        w.view.OnFormatReset();
        ASSERT_EQ(directWrite, dynamic_cast<CQVRenderDW*>(w.view.GetRender()) != nullptr);
        w.layout.SetText(L"日本語のテキスト\nint main() { return 0; }\n");
        w.view.UpdateGutterWidth();
        w.Pump();
        HBITMAP bitmap = w.Print();
        const int width = w.view.GetClientWidth(), height = w.view.GetClientHeight();
        const int ruler = w.view.GetRulerHeight();
        const int left = w.view.GetTextLeft();
        EXPECT_EQ(ruler, 14) << directWrite;
        EXPECT_EQ(PixelOf(bitmap, 2, 3), RGB(200, 220, 240)) << directWrite;
        EXPECT_EQ(PixelOf(bitmap, 2, height - 5), RGB(230, 230, 200)) << directWrite;
        EXPECT_EQ(PixelOf(bitmap, width - 5, height - 5), RGB(255, 255, 255)) << directWrite;
        // The first line's glyphs: dark pixels on the white text area.
        const RECT firstRow{left + 4, ruler, left + 4 + 8 * 16, ruler + w.view.GetLineHeight()};
        EXPECT_GT(CountOther(bitmap, firstRow, RGB(255, 255, 255)), 20) << directWrite;
        DeleteObject(bitmap);
    }
    CoUninitialize();
}

// A DirectWrite paint that throws part-way holds nothing another frame thread needs: a render
// object there makes its target, and the failed view's next paint draws.
TEST(CQVEditorView, ADirectWritePaintThatFailsLetsOtherThreadsPaint)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        WindowedView w(320, 120);
        w.layout.format.GetRecord().DirectWriteFlag = 0xFFFF0003u;
        w.view.OnFormatReset();
        ASSERT_TRUE(dynamic_cast<CQVRenderDW*>(w.view.GetRender()));
        w.layout.SetText(L"日本語のテキスト\n");
        w.view.failPaint = true;
        HDC dc = GetDC(w.view.m_hWnd);
        EXPECT_THROW(w.view.Paint(dc), std::runtime_error);
        w.view.failPaint = false;
        std::atomic<bool> drawn{false};
        std::thread other([&] {
            CQVRenderDW render;
            drawn = render.Attach(nullptr, nullptr) >= 0;
        });
        for (const DWORD start = GetTickCount(); !drawn && GetTickCount() - start < 10000;)
            Sleep(10);
        EXPECT_TRUE(drawn);
        // Ends a draw that was left open, so that the other thread is let go either way.
        w.view.Paint(dc);
        other.join();
        EXPECT_FALSE(w.view.laid.empty());
        ReleaseDC(w.view.m_hWnd, dc);
    }
    CoUninitialize();
}

TEST(CQVEditorView, ADirectWriteViewThatLostItsTargetPaintsAgain)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        WindowedView w(320, 120);
        w.layout.format.GetRecord().DirectWriteFlag = 0xFFFF0003u;
        w.layout.format.SetBackColor(CQVEditorView::QV_ITEM_TEXT, RGB(255, 255, 255));
        w.view.OnFormatReset();
        ASSERT_TRUE(dynamic_cast<CQVRenderDW*>(w.view.GetRender()));
        w.layout.SetText(L"日本語のテキスト\n");
        ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
        w.Pump();
        InvalidateRect(w.view.m_hWnd, nullptr, FALSE);
        CQVRenderDW::SetFaults(QV_DW_FAULT_LOST);
        UpdateWindow(w.view.m_hWnd);
        CQVRenderDW::SetFaults(QV_DW_FAULT_NONE);
        // The lost paint asked for another one, which draws.
        EXPECT_TRUE(GetUpdateRect(w.view.m_hWnd, nullptr, FALSE));
        // The display server may expose the new window again at any time (another paint is asked
        // for then): the region has to empty once, within the 60 s a loaded machine may need.
        bool painted = false;
        for (const DWORD start = GetTickCount(); !painted && GetTickCount() - start < 60000; Sleep(10)) {
            w.Pump();
            painted = !GetUpdateRect(w.view.m_hWnd, nullptr, FALSE);
        }
        EXPECT_TRUE(painted);
        HDC dc = GetDC(w.view.m_hWnd);
        const int top = w.view.GetRulerHeight() + w.view.GetTopMargin();
        int ink = 0;
        for (int y = top; y < top + w.view.GetLineHeight(); ++y)
            for (int x = w.view.GetTextLeft(); x < w.view.GetTextLeft() + 100; ++x)
                ink += GetPixel(dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
        ReleaseDC(w.view.m_hWnd, dc);
        EXPECT_GT(ink, 20);
    }
    CoUninitialize();
}

// A DirectWrite view whose drawing bitmap cannot grow with its window paints the window with
// GDI: the text shows beyond what the smaller bitmap holds.
TEST(CQVEditorView, ADirectWriteViewWhoseBitmapCannotGrowPaintsWithGdi)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        WindowedView w(320, 120);
        w.layout.format.GetRecord().DirectWriteFlag = 0xFFFF0003u;
        w.layout.format.SetBackColor(CQVEditorView::QV_ITEM_TEXT, RGB(255, 255, 255));
        w.view.OnFormatReset();
        ASSERT_TRUE(dynamic_cast<CQVRenderDW*>(w.view.GetRender()));
        std::wstring text;
        for (int line = 0; line < 60; ++line)
            text += L"日本語のテキスト\n";
        w.layout.SetText(text);
        w.view.GoToLineColumn(0, 0);
        ShowWindow(w.view.m_hWnd, SW_SHOWNOACTIVATE);
        w.Pump();
        CQVRenderDW::SetFaults(QV_DW_FAULT_GROW);
        SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 900, 700, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        w.Pump();
        InvalidateRect(w.view.m_hWnd, nullptr, FALSE);
        UpdateWindow(w.view.m_hWnd);
        CQVRenderDW::SetFaults(QV_DW_FAULT_NONE);
        CQVDWThreadTarget* target = CQVDWThreadTarget::Acquire();
        const SIZE held = target->GetBitmapSize();
        target->Release();
        ASSERT_LT(held.cy + 40, 700);
        HDC dc = GetDC(w.view.m_hWnd);
        // A row below what the bitmap made for the smaller window holds.
        const int rows = (held.cy - w.view.GetRulerHeight() - w.view.GetTopMargin()) / w.view.GetLineHeight() + 1;
        const int top = w.view.GetRulerHeight() + w.view.GetTopMargin() + rows * w.view.GetLineHeight();
        int ink = 0;
        for (int y = top; y < top + w.view.GetLineHeight(); ++y)
            for (int x = w.view.GetTextLeft(); x < w.view.GetTextLeft() + 100; ++x)
                ink += GetPixel(dc, x, y) != RGB(255, 255, 255) ? 1 : 0;
        ReleaseDC(w.view.m_hWnd, dc);
        EXPECT_GT(ink, 20);
    }
    CoUninitialize();
}

// Saves one picture per layout and back end into the folder named by VEMO_VIEW_SHOTS, to be
// looked at.
TEST(CQVEditorView, ScreenshotsOfTheThreeLayouts)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    const std::wstring text =
        L"// 日本語の表示: ひらがな、カタカナ、漢字。全角　空白\n"
        L"int main(int argc, char** argv)\t{\n"
        L"\treturn printf(\"こんにちは %d\\n\", argc);  /* 注釈 */\n"
        L"}\n"
        L"長い行は折り返して表示されます。長い行は折り返して表示されます。長い行は折り返して表示されます。\n"
        L"http://example.com/ 半角ｶﾀｶﾅ\n";
    const std::wstring csv = L"名前,年齢,住所\n山田太郎,42,東京都千代田区\n佐藤花子,35,\"大阪府, 大阪市\"\n";
    // Colour glyphs over the selection and over the text's background.
    const std::wstring colours = L"色の字:\nAB\U0001F600\U0001F44D\U0001F389\u2764\uFE0F 選択の上\n\U0001F600\U0001F389 XYZ "
                                 L"\U0001F600\n";
    const struct {
        const wchar_t* name;
        int wrap;
        int mode;
        const std::wstring* text;
    } layouts[] = {
        {L"nowrap", 0, QV_DISPLAY_NORMAL, &text},
        {L"wrap", 40, QV_DISPLAY_NORMAL, &text},
        {L"csv", 0, QV_DISPLAY_CSV, &csv},
        {L"colour-glyphs", 0, QV_DISPLAY_NORMAL, &colours},
    };
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const auto& l : layouts) {
      for (const wchar_t* backEnd : {L"gdi", L"dw"}) {
        const int width = 640, height = 300;
        WindowedView w(width, height, l.wrap);
        w.layout.format.GetRecord().DirectWriteFlag = backEnd[0] == L'g' ? 0xFFFE0003u : 0xFFFF0003u;
        for (int item : {1, 2, 3, 5, 6, 15, 17, 20, 34, 35, 36, 37, 38})
            w.layout.format.SetColorFlags(item, 1);
        w.layout.format.SetLineComment(0, L"//");
        w.layout.format.SetBlockComment(0, L"/*", L"*/");
        w.layout.format.GetKeyword(0, true)->ImportLines({L"int", L"return", L"char"});
        w.layout.Apply();
        w.layout.SetText(*l.text);
        w.layout.document.SetDisplayMode(l.mode);
        w.layout.area.RecalcAll(true);
        w.view.OnFormatReset();
        w.view.GetCursor().SetPosition(MakeTextPos(3, 1), false);
        w.view.GetCursor().SetPosition(MakeTextPos(5, 2), true);
        w.Pump();
        HBITMAP bitmap = w.Print();
        SaveBitmap(bitmap, std::wstring(folder) + L"\\view-" + l.name + L"-" + backEnd + L".bmp");
        DeleteObject(bitmap);
      }
    }
    CoUninitialize();
}

TEST(CQVEditorView, BackEndFollowsTheFormatAndFallsBackToGdi)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    {
        WindowedView w(300, 200);
        w.layout.format.GetRecord().LineGap = 2;
        w.layout.format.GetRecord().CharGap = 1;
        w.layout.Apply();
        const QV_DW_PREVIEW_SETTINGS preview;
        QV_DW_PREVIEW_SETTINGS withoutDirectWrite;
        withoutDirectWrite.useDirectWrite = false;
        const struct {
            uint32_t flag;
            const QV_DW_PREVIEW_SETTINGS* settings;
            uint32_t faults;
            bool directWrite;
        } cases[] = {
            {0xFFFF0003u, nullptr, QV_DW_FAULT_NONE, true},  // the default asks for DirectWrite
            {0xFFFE0003u, nullptr, QV_DW_FAULT_NONE, false},
            {0xFFFE0003u, &preview, QV_DW_FAULT_NONE, true},  // a preview forces it
            {0xFFFF0003u, &withoutDirectWrite, QV_DW_FAULT_NONE, false},  // or previews it off
            {0xFFFF0003u, nullptr, QV_DW_FAULT_TARGET, false},
            {0xFFFF0003u, nullptr, QV_DW_FAULT_FACTORY2, false},
            {0xFFFF0003u, nullptr, QV_DW_FAULT_PARAMS2, false},
        };
        for (const auto& c : cases) {
            w.layout.format.GetRecord().DirectWriteFlag = c.flag;
            w.layout.format.RebuildParserData();
            CQVRenderDW::SetFaults(c.faults);
            w.view.CreateRender(c.settings);
            CQVRenderDW::SetFaults(QV_DW_FAULT_NONE);
            EXPECT_EQ(dynamic_cast<CQVRenderDW*>(w.view.GetRender()) != nullptr, c.directWrite) << c.flag;
            EXPECT_EQ(dynamic_cast<CQVRenderGDI*>(w.view.GetRender()) != nullptr, !c.directWrite) << c.flag;
            // Either way the view measures with the target it got.
            const SIZE cell = w.view.GetRender()->GetCharCellSize(&w.layout.area);
            EXPECT_EQ(w.view.GetLineHeight(), cell.cy + 1 + 2) << c.flag;
            EXPECT_EQ(w.view.GetCellWidth(), cell.cx + 1) << c.flag;
        }
    }
    CoUninitialize();
}

// A window's view of a loaded document of 100,000 short lines ("line 0" on), drawing through a
// recording render.
struct LongDocumentInView {
    ScratchFolder folder;
    FakeDocumentHost host;
    HostScope scope{&host};
    WindowedView w{400, 200};
    TestRender* render = nullptr;

    LongDocumentInView() { host.settingsFolder = folder / L"settings\\"; }
    // Writes, opens and lays out the document, and puts the recording render in.
    bool Open()
    {
        const std::wstring path = folder / L"big.txt";
        std::string bytes;
        for (int i = 0; i < 100000; ++i)
            bytes += "line " + std::to_string(i) + "\r\n";
        if (!WriteBytes(path, bytes) || !OpenNow(w.layout.document, path))
            return false;
        w.layout.document.SetFormat(&w.layout.format);
        w.layout.area.UpdateCharSize();
        w.layout.area.RecalcAll(true);
        w.Pump();
        auto owned = std::make_unique<TestRender>();
        render = owned.get();
        w.view.UseRender(std::move(owned));
        return true;
    }
};

// Deleting many lines of a loaded file below the window moves the lines left in the emptied load
// blocks to other memory, those at the top of the window too: the rows laid out before must not
// be drawn from the text that went with the blocks.
TEST(CQVEditorView, RowsLaidOutBeforeLinesMoveAreDrawnFromTheirNewText)
{
    LongDocumentInView scene;
    ASSERT_TRUE(scene.Open());
    WindowedView& w = scene.w;
    TestRender* render = scene.render;
    const wchar_t* before = w.layout.document.GetLineText(0);
    HDC dc = GetDC(w.view.m_hWnd);
    auto texts = [&] {
        std::string all;
        for (const std::string& call : render->calls) {
            if (call.rfind("text ", 0) != 0)
                continue;
            const size_t text = call.find(' ', 5) + 1;
            all += call.substr(text, call.rfind(" [") - text) + "|";
        }
        return all;
    };
    // The first paint lays out the top rows; a window not ready yet gets a little time, so a bad
    // start fails here and not as a wrong replay below.
    bool top = false;
    for (const DWORD start = GetTickCount(); !top && GetTickCount() - start < 30000; Sleep(10)) {
        w.Pump();
        render->calls.clear();
        w.view.Paint(dc);
        top = texts().find("line|0|") != std::string::npos;
    }
    ASSERT_TRUE(top) << texts();
    ASSERT_NE(texts().find("line|5|"), std::string::npos) << texts();
    w.Pump();
    // One by one, as a user deletes them, with no undo steps to keep them.
    for (int k = 0; k < 15000; ++k) {
        CQVCmdDelete cmd(MakeTextPos(0, 40), MakeTextPos(0, 41));
        ASSERT_TRUE(w.layout.document.ExecuteCommand(&cmd, false));
        if (k % 1000 == 0)
            w.Pump();
    }
    w.Pump();
    // The first line moved.
    ASSERT_NE(w.layout.document.GetLineText(0), before);
    // What the list replays is what a paint lays out afresh.
    render->calls.clear();
    w.view.Replay(dc);
    const std::string replayed = texts();
    render->calls.clear();
    w.view.Paint(dc);
    const std::string painted = texts();
    ASSERT_NE(replayed.find("line|39|"), std::string::npos) << replayed;
    EXPECT_EQ(replayed, painted.substr(0, replayed.size()));
    ReleaseDC(w.view.m_hWnd, dc);
}

// As above, with the deletions made on another thread (a second frame's) while this view paints
// and replays its list: the lines under the list move out of the emptied load blocks meanwhile
// (with undo kept, the deleted lines are swapped for copies as well), and every run drawn is
// still text the document has.
TEST(CQVEditorView, AListHeldWhileAnotherThreadsEditsMoveItsLinesDrawsOnlyLiveText)
{
    const struct {
        const char* what;
        bool keepUndo;
    } cases[] = {{"undo off", false}, {"undo kept", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        LongDocumentInView scene;
        ASSERT_TRUE(scene.Open());
        WindowedView& w = scene.w;
        TestRender* render = scene.render;
        const wchar_t* before = w.layout.document.GetLineText(0);
        HDC dc = GetDC(w.view.m_hWnd);
        auto runs = [&] {
            std::vector<std::string> all;
            for (const std::string& call : render->calls) {
                if (call.rfind("text ", 0) != 0)
                    continue;
                const size_t text = call.find(' ', 5) + 1;
                all.push_back(call.substr(text, call.rfind(" [") - text));
            }
            return all;
        };
        bool top = false;
        for (const DWORD start = GetTickCount(); !top && GetTickCount() - start < 30000; Sleep(10)) {
            w.Pump();
            render->calls.clear();
            w.view.Paint(dc);
            std::string all;
            for (const std::string& run : runs())
                all += run + "|";
            top = all.find("line|0|") != std::string::npos;
        }
        ASSERT_TRUE(top);
        std::atomic<bool> done{false};
        std::thread editor([&] {
            for (int k = 0; k < 15000; ++k) {
                CSingleLock lock(w.layout.document.GetLock());
                CQVCmdDelete cmd(MakeTextPos(0, 40), MakeTextPos(0, 41));
                w.layout.document.ExecuteCommand(&cmd, c.keepUndo);
            }
            done = true;
        });
        int passes = 0;
        std::string wrong;
        while (!done || passes < 3) {
            render->calls.clear();
            if (passes % 2 == 0)
                w.view.Replay(dc);
            else
                w.view.Paint(dc);
            w.Pump();
            for (const std::string& shown : runs()) {
                if (wrong.empty() && shown.find_first_not_of("line 0123456789>[EOF]") != std::string::npos)
                    wrong = shown;
            }
            ++passes;
        }
        editor.join();
        EXPECT_EQ(wrong, "");
        w.Pump();
        ASSERT_NE(w.layout.document.GetLineText(0), before);
        ASSERT_EQ(w.layout.document.GetLineCount(), 100001 - 15000);
        ReleaseDC(w.view.m_hWnd, dc);
    }
}
