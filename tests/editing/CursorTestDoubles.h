// A cursor over a TestLayout with a view double and a listener that records what it hears, and
// the short texts the cursor tests compare positions and reports by.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "editing/CQVCursor.h"
#include "tests/support/TestLayout.h"

// The view's side of a cursor: a caret window (none unless a test makes one) and the visible
// part of the layout, kept by the test as a view keeps it while it scrolls.
class TestCursorView : public IQVCursorView {
public:
    HWND window = nullptr;
    POINT origin = {40, 20};
    int32_t firstColumn = 0;
    int32_t topLine = 0;
    int32_t topSubRow = 0;
    int32_t visibleColumns = 40;
    int32_t visibleRows = 5;

    HWND GetCaretWindow() override { return window; }
    POINT GetTextOrigin() override { return origin; }
    int32_t GetFirstColumn() override { return firstColumn; }
    int32_t GetTopLine() override { return topLine; }
    int32_t GetTopSubRow() override { return topSubRow; }
    int32_t GetVisibleColumns() override { return visibleColumns; }
    int32_t GetVisibleRows() override { return visibleRows; }

    // The system's drag loop as the test plays it: what the drop did to the dragged data and
    // which effect it chose. Without one the drag is cancelled.
    std::function<HRESULT(IDataObject*, DWORD*)> dragLoop;
    int dragLoops = 0;
    HRESULT RunDragLoop(IDataObject* data, IDropSource*, DWORD, DWORD* effect) override
    {
        ++dragLoops;
        *effect = DROPEFFECT_NONE;
        return dragLoop ? dragLoop(data, effect) : DRAGDROP_S_CANCEL;
    }

    int clipboardFailures = 0;  // the clipboard stayed taken
    void OnClipboardUnavailable() override { ++clipboardFailures; }

    int refused = 0;     // edits refused while the document took no changes
    int32_t busy = 0;    // the view's busy flag
    std::vector<int32_t> busySeen;  // every value the cursor set
    void OnEditRefused() override { ++refused; }
    int32_t SetBusy(int32_t value) override
    {
        busySeen.push_back(value);
        const int32_t old = busy;
        busy = value;
        return old;
    }
};

// A hidden top-level window of the calling thread, of a class registered under the name.
inline HWND MakeHiddenWindow(const wchar_t* className, WNDPROC proc = DefWindowProcW, UINT classStyle = 0)
{
    WNDCLASSW wc = {};
    wc.style = classStyle;
    wc.lpfnWndProc = proc;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = className;
    RegisterClassW(&wc);
    return CreateWindowExW(0, className, L"", WS_OVERLAPPEDWINDOW, 30, 40, 600, 400, nullptr, nullptr,
                           wc.hInstance, nullptr);
}

// "line:column", or "line/subRow/x" where a box makes the display place the position.
inline std::string PosText(const QV_TEXT_POS& p, bool box = false)
{
    if (box)
        return std::to_string(p.line) + "/" + std::to_string(p.subRow) + "/" + std::to_string(p.x);
    return std::to_string(p.line) + ":" + std::to_string(p.column);
}

// Everything of a caret position: "line:column xX rSubRow gGoalX".
inline std::string FullPosText(const QV_TEXT_POS& p)
{
    return PosText(p) + " x" + std::to_string(p.x) + " r" + std::to_string(p.subRow) + " g" + std::to_string(p.goalX);
}

// Records the listener calls, one short text each.
class CursorRecorder : public CQVCursorEventer {
public:
    std::vector<std::string> events;

    void OnCaretMoved(const QV_TEXT_POS& p, int32_t unchanged, int32_t noScroll) override
    {
        events.push_back("moved " + PosText(p) + " " + std::to_string(unchanged) + std::to_string(noScroll));
    }
    void OnRangeChanged(const QV_TEXT_POS& start, const QV_TEXT_POS& end, int32_t mode, int32_t repaint) override
    {
        const bool box = mode == QV_SELMODE_BOX;
        events.push_back("range " + PosText(start, box) + "-" + PosText(end, box) + "=" + std::to_string(repaint));
    }
    void OnSelectionCleared() override { events.push_back("cleared"); }
    void OnSelectionChanged() override { events.push_back("changed"); }
    void OnInsertModeChanged() override { events.push_back("insert"); }

    // The range reports alone, joined by blanks, without their "range " prefix.
    std::string Ranges() const
    {
        std::string s;
        for (const std::string& e : events) {
            if (e.rfind("range ", 0) == 0)
                s += (s.empty() ? "" : " ") + e.substr(6);
        }
        return s;
    }
};

// A document with its layout, a view double and a cursor on them with a recorder listening.
class CursorFixture {
public:
    TestLayout layout;
    TestCursorView view;
    CQVCursor cursor;
    CursorRecorder recorder;

    CursorFixture(const std::wstring& text, int wrapColumn) : layout(wrapColumn)
    {
        layout.SetText(text);
        cursor.Attach(&view, &layout.document, &layout.area);
        cursor.AddEventer(&recorder);
    }
    ~CursorFixture() { cursor.RemoveEventer(&recorder); }

    // A plain caret at (line, column), nothing recorded of getting there.
    void Place(int line, int column)
    {
        cursor.MoveCaret(MakeTextPos(column, line), false, true, false);
        recorder.events.clear();
    }

    // Keys separated by blanks, each "Name" or "Mods+Name" with C, S and A for Ctrl, Shift and
    // Alt; the recorder keeps only what the last key made it hear. False for an unknown key.
    bool Press(const std::string& keys, int repeat = 0)
    {
        size_t at = 0;
        while (at < keys.size()) {
            size_t end = keys.find(' ', at);
            if (end == std::string::npos)
                end = keys.size();
            std::string key = keys.substr(at, end - at);
            at = end + 1;
            bool ctrl = false, shift = false, alt = false;
            const size_t plus = key.find('+');
            if (plus != std::string::npos) {
                const std::string mods = key.substr(0, plus);
                ctrl = mods.find('C') != std::string::npos;
                shift = mods.find('S') != std::string::npos;
                alt = mods.find('A') != std::string::npos;
                key = key.substr(plus + 1);
            }
            static const struct {
                const char* name;
                UINT vk;
            } kKeys[] = {{"Left", VK_LEFT}, {"Right", VK_RIGHT}, {"Up", VK_UP},      {"Down", VK_DOWN},
                         {"Home", VK_HOME}, {"End", VK_END},     {"PgUp", VK_PRIOR}, {"PgDn", VK_NEXT},
                         {"Esc", VK_ESCAPE}, {"Ins", VK_INSERT}};
            UINT vk = 0;
            for (const auto& k : kKeys) {
                if (key == k.name)
                    vk = k.vk;
            }
            if (!vk)
                return false;
            recorder.events.clear();
            if (!cursor.KeyDown(vk, ctrl, shift, alt, repeat))
                return false;
        }
        return true;
    }
};
