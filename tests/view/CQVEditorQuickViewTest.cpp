// The hover preview: its fade steps and placement as tables, and the window showing another
// view's document, fading, turning round, and letting the document go.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "document/CQVCmdDelete.h"
#include "document/IQVDocumentHost.h"
#include "layout/CQVMarkerRanges.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestLayout.h"
#include "tests/view/ViewWindow.h"
#include "text/CQVLine.h"
#include "view/CQVRenderDW.h"
#include "view/CQVEditorQuickView.h"

namespace {

constexpr int kQuickIn = CQVEditorQuickView::QV_FADE_IN;
constexpr int kQuickOut = CQVEditorQuickView::QV_FADE_OUT;

std::wstring QuickLines(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += (i ? L"\n" : L"") + std::to_wstring(i) + L"\tline text";
    return text;
}

// A quick view's window, hidden, with no owner.
class QuickWindow {
public:
    CQVEditorQuickView view;
    QuickWindow() { view.CreatePopup(nullptr); }
    ~QuickWindow()
    {
        if (view.m_hWnd)
            DestroyWindow(view.m_hWnd);
    }
    // One tick of the fade timer.
    void Tick() { SendMessageW(view.m_hWnd, WM_TIMER, CQVEditorQuickView::kFadeTimer, 0); }
    bool Shown() const { return IsWindowVisible(view.m_hWnd) != FALSE; }
};

}  // namespace

TEST(CQVEditorQuickView, FadeStepsRiseByAHundredAndFallByFifteen)
{
    const struct {
        const char* name;
        int start;
        int direction;
        std::vector<int> alphas;  // applied tick by tick; the last tick stops the timer
        bool hides;               // the stopping tick hides the window
    } cases[] = {
        {"in from nothing", 0, kQuickIn, {100, 200, 255, 255}, false},
        {"in again after part of a fade-out", 120, kQuickIn, {220, 255, 255}, false},
        {"out from full", 255, kQuickOut,
         {240, 225, 210, 195, 180, 165, 150, 135, 120, 105, 90, 75, 60, 45, 30, 15, 0, 0}, true},
        {"out from a fade-in cut short", 200, kQuickOut,
         {185, 170, 155, 140, 125, 110, 95, 80, 65, 50, 35, 20, 5, 0, 0}, true},
    };
    for (const auto& c : cases) {
        std::vector<int> alphas;
        int alpha = c.start;
        QV_FADE_STEP step{};
        for (int tick = 0; tick < 40; ++tick) {
            step = CQVEditorQuickView::NextFadeStep(alpha, c.direction);
            alphas.push_back(step.alpha);
            alpha = step.alpha;
            if (step.stop)
                break;
        }
        EXPECT_EQ(alphas, c.alphas) << c.name;
        EXPECT_TRUE(step.stop) << c.name;
        EXPECT_EQ(step.hide, c.hides) << c.name;
    }
}

TEST(CQVEditorQuickView, PlacedOverTheRightHalfCentredOnThePointer)
{
    const struct {
        const char* name;
        RECT view;
        POINT pointer;
        int cx, cy;
        RECT place;
    } cases[] = {
        {"a view 600 high gives a preview 422 high", {0, 0, 800, 600}, {790, 300}, 17, 17, {400, 89, 783, 511}},
        {"an odd width, the pointer near the top", {100, 50, 701, 650}, {690, 120}, 17, 17, {400, -91, 684, 331}},
        {"wider scroll bars", {0, 0, 400, 100}, {390, 50}, 20, 20, {200, 28, 380, 72}},
        {"a view lower than two scroll bars", {0, 0, 400, 30}, {390, 10}, 17, 17, {0, 0, 0, 0}},
        {"a view narrower than a scroll bar", {0, 0, 30, 600}, {20, 300}, 17, 17, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        const RECT r = CQVEditorQuickView::PlaceBeside(c.view, c.pointer, c.cx, c.cy);
        EXPECT_TRUE(EqualRect(&r, &c.place)) << c.name << ": " << r.left << "," << r.top << "," << r.right << ","
                                             << r.bottom;
    }
}

TEST(CQVEditorQuickView, ShowsTheDocumentSmallerWithoutBandsAroundTheLine)
{
    TestLayout layout;
    layout.SetText(QuickLines(200));
    QuickWindow w;
    ASSERT_NE(w.view.m_hWnd, nullptr);
    EXPECT_EQ(w.view.GetShownDocument(), nullptr);

    w.view.ShowDocument(&layout.document);
    SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    w.view.ShowLine(100);
    EXPECT_EQ(w.view.GetShownDocument(), &layout.document);
    EXPECT_EQ(w.view.GetDocument(), &layout.document);
    EXPECT_EQ(w.view.GetArea()->GetZoom(), CQVEditorQuickView::kZoom);
    EXPECT_NE(w.view.GetArea(), &layout.area);
    EXPECT_EQ(w.view.GetTextLeft(), 0);
    EXPECT_EQ(w.view.GetRulerHeight(), 0);
    // The line sits in the middle row of the client area.
    RECT client{};
    GetClientRect(w.view.m_hWnd, &client);
    const int rows = client.bottom / w.view.GetLineHeight();
    ASSERT_GT(rows, 2);
    EXPECT_EQ(w.view.GetTopLine(), 100 - rows / 2);
    // Lines near the ends show from the first line, and past the last line as the last.
    w.view.ShowLine(1);
    EXPECT_EQ(w.view.GetTopLine(), 0);
    w.view.ShowLine(5000);
    EXPECT_EQ(w.view.GetTopLine(), 199 - rows / 2);
    // A format saved meanwhile resets the document's areas; the next show is small again.
    layout.document.ResetAreas();
    w.view.ShowDocument(&layout.document);
    EXPECT_EQ(w.view.GetArea()->GetZoom(), CQVEditorQuickView::kZoom);
}

TEST(CQVEditorQuickView, FadesInThenOutAndLetsTheDocumentGo)
{
    TestLayout layout;
    layout.SetText(QuickLines(20));
    QuickWindow w;
    w.view.ShowDocument(&layout.document);
    w.view.FadeIn();
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.view.GetAlpha(), 0);
    for (int expected : {100, 200, 255}) {
        w.Tick();
        EXPECT_EQ(w.view.GetAlpha(), expected);
    }
    w.Tick();
    EXPECT_EQ(w.view.GetFadeDirection(), CQVEditorQuickView::QV_FADE_NONE);
    // Showing it again while it is shown starts no new fade.
    w.view.FadeIn();
    EXPECT_EQ(w.view.GetAlpha(), 255);
    EXPECT_EQ(w.view.GetFadeDirection(), CQVEditorQuickView::QV_FADE_NONE);

    w.view.FadeOut();
    for (int tick = 0; tick < 17; ++tick)
        w.Tick();
    EXPECT_EQ(w.view.GetAlpha(), 0);
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.view.GetShownDocument(), &layout.document);
    w.Tick();
    EXPECT_FALSE(w.Shown());
    EXPECT_EQ(w.view.GetShownDocument(), nullptr);
    EXPECT_NE(w.view.GetDocument(), &layout.document);
    // A hidden preview does not fade out again.
    w.view.FadeOut();
    EXPECT_EQ(w.view.GetFadeDirection(), CQVEditorQuickView::QV_FADE_NONE);
}

TEST(CQVEditorQuickView, APointerBackBeforeTheFadeOutEndsTurnsItRound)
{
    TestLayout layout;
    layout.SetText(QuickLines(20));
    QuickWindow w;
    w.view.ShowDocument(&layout.document);
    w.view.FadeIn();
    w.Tick();  // 100
    w.view.FadeOut();
    w.Tick();
    w.Tick();
    EXPECT_EQ(w.view.GetAlpha(), 70);  // out from where the fade-in had got to
    w.view.ShowDocument(&layout.document);
    w.view.FadeIn();
    EXPECT_TRUE(w.Shown());
    EXPECT_EQ(w.view.GetFadeDirection(), kQuickIn);
    w.Tick();
    EXPECT_EQ(w.view.GetAlpha(), 170);
}

TEST(CQVEditorQuickView, ReleasedOrClosedItLeavesThePreviewedDocumentWhole)
{
    TestLayout layout;
    layout.SetText(QuickLines(20));
    {
        QuickWindow w;
        w.view.ShowDocument(&layout.document);
        w.view.FadeIn();
        w.view.Release();
        EXPECT_FALSE(w.Shown());
        EXPECT_EQ(w.view.GetShownDocument(), nullptr);
        // Shown again, then closed while it shows the document.
        w.view.ShowDocument(&layout.document);
        w.view.FadeIn();
    }
    // The document lives on with its own area only: an edit reaches nothing that is gone.
    const std::wstring more = L"more\n";
    CQVCmdInsert insert(MakeTextPos(0, 0), more.c_str(), static_cast<int32_t>(more.size()));
    EXPECT_TRUE(layout.document.ExecuteCommand(&insert, false));
    EXPECT_EQ(layout.document.GetLineCount(), 21);
}

TEST(CQVEditorQuickView, ShowingAndLettingGoWhileAnotherThreadChangesTheFormat)
{
    // Another frame on its own thread opens and closes views of the document and saves its format
    // while this one previews the document over and over: the list of areas changes under both.
    TestLayout layout;
    layout.SetText(QuickLines(200));
    QuickWindow w;
    std::atomic<bool> stop{false};
    std::thread other([&] {
        while (!stop) {
            std::vector<std::unique_ptr<CQVDocumentArea>> areas;
            for (int i = 0; i < 8; ++i) {
                areas.push_back(std::make_unique<CQVDocumentArea>(&layout.document, nullptr));
                layout.document.AddArea(areas.back().get());
            }
            layout.document.OnFormatChanged(QV_FORMAT_CHANGE_LAYOUT);
            for (const auto& area : areas)
                layout.document.RemoveArea(area.get());
        }
    });
    for (int i = 0; i < 2000; ++i) {
        w.view.ShowDocument(&layout.document);
        w.view.ShowLine(i % 200);
        w.view.Release();
    }
    stop = true;
    other.join();
    const std::wstring more = L"more\n";
    CQVCmdInsert insert(MakeTextPos(0, 0), more.c_str(), static_cast<int32_t>(more.size()));
    EXPECT_TRUE(layout.document.ExecuteCommand(&insert, false));
    EXPECT_EQ(layout.document.GetLineCount(), 201);
}

namespace {

void PumpQuick()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
        DispatchMessageW(&msg);
}

// Whether something asked the window to be painted again since it was last drawn.
bool AskedToRepaint(HWND window) { return GetUpdateRect(window, nullptr, FALSE) != FALSE; }

}  // namespace

// The preview shows the document as it is now: lines added above keep the shown text in place
// (also when another thread adds them), a changed line is painted again, and a reload with
// fewer lines leaves the preview inside the document.
TEST(CQVEditorQuickView, FollowsEditsAndReloadsOfTheDocumentItShows)
{
    TestLayout layout;
    layout.SetText(QuickLines(200));
    QuickWindow w;
    w.view.ShowDocument(&layout.document);
    SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    w.view.ShowLine(100);
    w.view.FadeIn();
    UpdateWindow(w.view.m_hWnd);
    const int top = w.view.GetTopLine();
    ASSERT_GT(top, 10);

    const std::wstring five = L"a\nb\nc\nd\ne\n";
    CQVCmdInsert above(MakeTextPos(0, 0), five.c_str(), static_cast<int32_t>(five.size()));
    ASSERT_TRUE(layout.document.ExecuteCommand(&above, false));
    PumpQuick();
    EXPECT_EQ(w.view.GetTopLine(), top + 5) << "lines added above on this thread";

    std::thread other([&] {
        CQVCmdInsert more(MakeTextPos(0, 0), five.c_str(), static_cast<int32_t>(five.size()));
        layout.document.ExecuteCommand(&more, false);
    });
    other.join();
    PumpQuick();
    EXPECT_EQ(w.view.GetTopLine(), top + 10) << "lines added above on another thread";

    UpdateWindow(w.view.m_hWnd);
    ASSERT_FALSE(AskedToRepaint(w.view.m_hWnd));
    CQVCmdInsert typed(MakeTextPos(0, top + 12), L"changed ", 8);
    ASSERT_TRUE(layout.document.ExecuteCommand(&typed, false));
    EXPECT_TRUE(AskedToRepaint(w.view.m_hWnd)) << "a shown line changed";

    layout.SetText(QuickLines(8));
    PumpQuick();
    EXPECT_LT(w.view.GetTopLine(), layout.document.GetLineCount()) << "reloaded with fewer lines";
    UpdateWindow(w.view.m_hWnd);

    // Let go, it no longer follows: an edit reaches nothing of the preview.
    w.view.Release();
    CQVCmdInsert after(MakeTextPos(0, 0), five.c_str(), static_cast<int32_t>(five.size()));
    ASSERT_TRUE(layout.document.ExecuteCommand(&after, false));
    PumpQuick();
    EXPECT_EQ(w.view.GetShownDocument(), nullptr);
}

// A change another thread made before the preview placed its top from the text that change left
// moves the top no further; a change of a document the preview let go moves nothing of the next.
TEST(CQVEditorQuickView, ChangesQueuedBeforeTheTopWasPlacedMoveItNoFurther)
{
    for (const bool switched : {false, true}) {
        SCOPED_TRACE(switched ? "another document shown next" : "the same document");
        TestLayout layout;
        layout.SetText(QuickLines(200));
        TestLayout next;
        next.SetText(QuickLines(200));
        QuickWindow w;
        w.view.ShowDocument(&layout.document);
        SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        w.view.ShowLine(100);
        std::thread other([&] {
            const std::wstring five = L"a\nb\nc\nd\ne\n";
            CQVCmdInsert more(MakeTextPos(0, 0), five.c_str(), static_cast<int32_t>(five.size()));
            layout.document.ExecuteCommand(&more, false);
        });
        other.join();
        w.view.ShowDocument(switched ? &next.document : &layout.document);
        w.view.ShowLine(105);
        const int placed = w.view.GetTopLine();
        ASSERT_GT(placed, 50);
        PumpQuick();
        EXPECT_EQ(w.view.GetTopLine(), placed);
    }
}

// The preview draws with the back end the shown document's format asks for, and takes the other
// one when the format changes.
TEST(CQVEditorQuickView, DrawsWithTheBackEndOfTheShownDocumentsFormat)
{
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    TestLayout layout;
    layout.SetText(QuickLines(20));
    QuickWindow w;
    for (const bool directWrite : {true, false, true}) {
        layout.format.GetRecord().DirectWriteFlag = directWrite ? 0xFFFF0003u : 0xFFFE0003u;
        layout.Apply();
        w.view.ShowDocument(&layout.document);
        w.view.OnFormatReset();  // as the document's notice of a saved format does
        EXPECT_EQ(directWrite, dynamic_cast<CQVRenderDW*>(w.view.GetRender()) != nullptr) << directWrite;
        w.view.ShowLine(10);
        UpdateWindow(w.view.m_hWnd);
    }
}

namespace {

// The top line of a new preview of the document, sized as the other, centred on line.
int FreshTop(CQVDocument& document, int line)
{
    QuickWindow fresh;
    fresh.view.ShowDocument(&document);
    SetWindowPos(fresh.view.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    fresh.view.ShowLine(line);
    return fresh.view.GetTopLine();
}

}  // namespace

namespace {

// Tells when the document's loader has given its completion notice.
class LoadDone : public CQVDocumentEventer {
public:
    explicit LoadDone(CQVDocument& document) : m_document(document) { document.AddEventer(this); }
    ~LoadDone() override
    {
        m_document.RemoveEventer(this);
        CloseHandle(m_done);
    }
    LoadDone(const LoadDone&) = delete;
    LoadDone& operator=(const LoadDone&) = delete;
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override
    {
        if (kind == QV_LOADPROGRESS_COMPLETE)
            SetEvent(m_done);
    }
    // Waits as a UI thread does, taking its messages and painting its windows meanwhile; false
    // when no completion came within the time.
    bool Wait(HWND painted, DWORD ms)
    {
        const DWORD start = GetTickCount();
        for (;;) {
            const DWORD spent = GetTickCount() - start;
            if (spent >= ms)
                return false;
            if (MsgWaitForMultipleObjects(1, &m_done, FALSE, ms - spent, QS_ALLINPUT) == WAIT_OBJECT_0)
                return true;
            MSG msg;
            while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
                DispatchMessageW(&msg);
            UpdateWindow(painted);
        }
    }

private:
    CQVDocument& m_document;
    HANDLE m_done = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

// A format with settings and nothing to paint with, as the built-in one a document falls back to
// when no format manager runs.
class PlainFormat : public IQVDocumentFormat {
public:
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> GetDocumentSettings() const override { return m_settings; }
    int ParseLine(CQVLine* line, int state) override
    {
        line->SetParserState(static_cast<uint8_t>(state));
        return state;
    }
    void AddFormatEventer(CQVFormatLink&) override {}
    void RemoveFormatEventer(CQVFormatLink&) override {}

private:
    std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> m_settings = std::make_shared<QV_DOCUMENT_FORMAT_SETTINGS>();
};

// The program's host gives every file a full format; this one gives the format it is handed.
class FormatHost : public IQVDocumentHost {
public:
    explicit FormatHost(IQVDocumentFormat* format) : m_format(format) { SetDocumentHost(this); }
    ~FormatHost() { SetDocumentHost(nullptr); }
    FormatHost(const FormatHost&) = delete;
    FormatHost& operator=(const FormatHost&) = delete;
    IQVDocumentFormat* GetFormatForFile(const std::wstring&) override { return m_format; }

private:
    IQVDocumentFormat* m_format;
};

std::string NumberedFileLines(int count, const char* word)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += std::to_string(i) + "\t" + word + " of a file a few megabytes long, some of it wrapped\r\n";
    return text;
}

}  // namespace

// A file of a few megabytes read by the document's own loader while the preview shows it, then
// changed on disk and read again through the document's reload: both loads end with their
// completion notice while the preview paints, and the preview then shows the new text inside it.
// A file whose format has nothing to paint with is painted with the default one, never left
// half-painted with its text locked.
TEST(CQVEditorQuickView, ShowsAFileItsLoaderReadsAndReadsAgain)
{
    for (const bool formatted : {true, false}) {
        SCOPED_TRACE(formatted ? "a full format" : "a plain format");
        ScratchFolder folder;
        const std::wstring path = folder / L"large.txt";
        ASSERT_TRUE(WriteBytes(path, NumberedFileLines(60000, "first")));
        TestLayout layout(40);
        PlainFormat plain;
        FormatHost host(formatted ? static_cast<IQVDocumentFormat*>(&layout.format) : &plain);
        LoadDone done(layout.document);
        QuickWindow w;
        w.view.ShowDocument(&layout.document);
        SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
        w.view.ShowLine(0);
        w.view.FadeIn();
        ASSERT_EQ(layout.document.Open(path, {}, 0), S_OK);
        layout.document.StartLoad();
        ASSERT_TRUE(done.Wait(w.view.m_hWnd, 60000)) << "the first load never told its end";
        ASSERT_EQ(layout.document.GetLineCount(), 60001);
        EXPECT_EQ(layout.document.GetFormat()->GetFullFormat() != nullptr, formatted);
        w.view.ShowLine(30000);
        UpdateWindow(w.view.m_hWnd);

        ASSERT_TRUE(WriteBytes(path, NumberedFileLines(45000, "second")));
        ASSERT_EQ(layout.document.Reload(0), S_OK);
        ASSERT_TRUE(done.Wait(w.view.m_hWnd, 60000)) << "the reload never told its end";
        PumpQuick();
        UpdateWindow(w.view.m_hWnd);
        EXPECT_EQ(layout.document.GetLineCount(), 45001);
        EXPECT_EQ(layout.document.GetLineText(44999)[0], L'4');
        EXPECT_LT(w.view.GetTopLine(), layout.document.GetLineCount());
        w.view.ShowLine(40000);
        // The open's choice of the plain format leaves the preview's rows measured with the old
        // format's font, so only a full format's preview is compared with a fresh one.
        if (formatted)
            EXPECT_EQ(w.view.GetTopLine(), FreshTop(layout.document, 40000));
        else
            EXPECT_LE(w.view.GetTopLine(), 40000);
        w.view.Release();
    }
}

// A worker edits the shown document above, inside and below the shown rows and now and then
// empties it for fewer lines, while the preview is moved over it, drawn and pumped. Once the
// worker stops, the top lies inside the document where a new preview puts the same line.
TEST(CQVEditorQuickView, KeepsToTheDocumentWhileAWorkerEditsAndEmptiesIt)
{
    TestLayout layout(10);
    layout.SetText(QuickLines(400));
    WindowedView source(200, 100);
    QuickWindow w;
    const RECT place{0, 0, 300, 200};
    w.view.ShowAt(source.view, &layout.document, 200, place);
    std::atomic<bool> stop{false};
    std::thread worker([&] {
        std::mt19937 random(7);
        for (int step = 0; !stop; ++step) {
            const int count = layout.document.GetLineCount();
            const int line = static_cast<int>(random() % static_cast<unsigned>(count));
            if (step % 97 == 96) {
                layout.document.Clear();
                const std::wstring text = QuickLines(5 + static_cast<int>(random() % 100));
                CQVCmdInsert reload(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
                layout.document.ExecuteCommand(&reload, false);
            } else if (random() % 2 == 0 || count < 20) {
                const std::wstring lines = L"new\tinserted line text\nand one more\n";
                CQVCmdInsert insert(MakeTextPos(0, line), lines.c_str(), static_cast<int32_t>(lines.size()));
                layout.document.ExecuteCommand(&insert, false);
            } else {
                const int last = std::min(line + 1 + static_cast<int>(random() % 4), count - 1);
                CQVCmdDelete cut(MakeTextPos(0, line), MakeTextPos(0, last));
                layout.document.ExecuteCommand(&cut, false);
            }
            Sleep(1);  // a typist's pace, not a loop that holds the lock back to back
            if (layout.document.GetLineCount() > 2000) {
                layout.document.Clear();
                const std::wstring text = QuickLines(300);
                CQVCmdInsert reload(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
                layout.document.ExecuteCommand(&reload, false);
            }
        }
    });
    std::mt19937 random(3);
    const DWORD start = GetTickCount();
    while (GetTickCount() - start < 1000) {
        w.view.ShowAt(source.view, &layout.document, static_cast<int32_t>(random() % 600), place);
        UpdateWindow(w.view.m_hWnd);
        PumpQuick();
    }
    stop = true;
    worker.join();
    PumpQuick();
    UpdateWindow(w.view.m_hWnd);
    EXPECT_LT(w.view.GetTopLine(), layout.document.GetLineCount());
    const int line = layout.document.GetLineCount() / 2;
    w.view.ShowLine(line);
    EXPECT_EQ(w.view.GetTopLine(), FreshTop(layout.document, line));
}

namespace {

// A quick view whose rows can be found in its picture.
class ProbeQuickView : public CQVEditorQuickView {
public:
    using CQVEditorView::GetLineTop;
};

// The lines whose rows in a window's picture hold a colour.
std::vector<int> LinesWithColour(HWND window, int lines, COLORREF colour, const std::function<int(int)>& lineTop,
                                 int lineHeight)
{
    RECT client{};
    GetClientRect(window, &client);
    HDC screen = GetDC(nullptr);
    HDC dc = CreateCompatibleDC(screen);
    HBITMAP bitmap = CreateCompatibleBitmap(screen, client.right, client.bottom);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(dc, bitmap);
    SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
    std::vector<int> found;
    for (int line = 0; line < lines; ++line) {
        const int top = lineTop(line);
        bool has = false;
        for (int y = std::max(top, 0); y < std::min(top + lineHeight, static_cast<int>(client.bottom)) && !has; ++y)
            for (int x = 0; x < client.right && !has; ++x)
                has = GetPixel(dc, x, y) == colour;
        if (has)
            found.push_back(line);
    }
    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
    return found;
}

}  // namespace

// The preview marks what its source view marks: the word at the source's caret everywhere but
// on the source's caret line, and the format's markers.
TEST(CQVEditorQuickView, MarksTheLinesItsSourceViewMarks)
{
    const COLORREF autoColour = RGB(0, 200, 0);
    const COLORREF markerColour = RGB(200, 0, 200);
    WindowedView source(400, 300);
    CQVFormatRecord& record = source.layout.format.GetRecord();
    CQVMarkerItem autoMarker = record.Markers.GetAutoMarker();
    autoMarker.enabled = 1;
    record.Markers.SetAutoMarker(autoMarker);
    record.Markers.Add({{L"Text", L"pear"}}, 46, true, false, L"pear");
    source.layout.format.SetBackColor(CQVMarkerRanges::kAutoSlot, autoColour);
    source.layout.format.SetBackColor(46, markerColour);
    source.layout.Apply();
    source.layout.SetText(L"apple pie\nplain\napple\npear apple\nplain\napple tart\n");
    source.view.OnFormatReset();
    source.view.GetCursor().SetPosition(MakeTextPos(6, 3), false);  // in "apple" of line 3
    source.view.UpdateAutoMarker();
    ASSERT_EQ(source.view.GetAutoCondition().Text, L"apple");

    ProbeQuickView quick;
    quick.CreatePopup(nullptr);
    quick.ShowDocument(&source.layout.document);
    quick.ShowMarksOf(source.view);
    SetWindowPos(quick.m_hWnd, nullptr, 0, 0, 300, 200, SWP_NOZORDER | SWP_NOACTIVATE);
    quick.ShowLine(0);
    ASSERT_EQ(quick.GetTopLine(), 0);

    struct Side {
        const char* name;
        HWND window;
        std::function<int(int)> top;
        int height;
    };
    auto viewTop = [&](int line) { return source.view.GetLineTop(line); };
    const Side sides[] = {{"source", source.view.m_hWnd, viewTop, source.view.GetLineHeight()},
                          {"preview", quick.m_hWnd, [&](int line) { return quick.GetLineTop(line); }, quick.GetLineHeight()}};
    const struct {
        COLORREF colour;
        std::vector<int> lines;
    } marks[] = {{autoColour, {0, 2, 5}}, {markerColour, {3}}};
    for (const auto& m : marks)
        for (const Side& side : sides)
            EXPECT_EQ(LinesWithColour(side.window, 6, m.colour, side.top, side.height), m.lines) << side.name;
    DestroyWindow(quick.m_hWnd);
}
