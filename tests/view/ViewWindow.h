// A hidden editor view window over a TestLayout's document, a view that records what a pass
// laid out, a double of the main frame the view writes to, and picture helpers.
#pragma once
#include <windows.h>

#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/TestLayout.h"
#include "view/CQVEditorView.h"
#include "search/CQVFindCondition.h"
#include "view/IQVViewHost.h"
#include "tests/support/SaveBitmap.h"

// A view that records which lines a pass laid out and how often the bands and the horizontal
// scroll bar were measured; it is the view the user works in unless told otherwise.
class RecordingView : public CQVEditorView {
public:
    std::vector<int> laid;
    int rulerUpdates = 0;
    int hScrollUpdates = 0;
    bool active = true;
    bool failPaint = false;  // a pass throws as it lays a line out
    void PaintLineBackground(CQVPaint*, int line, int, int) override
    {
        if (failPaint)
            throw std::runtime_error("a paint that fails part-way");
        laid.push_back(line);
    }
    void UpdateRulerHeight() override
    {
        ++rulerUpdates;
        CQVEditorView::UpdateRulerHeight();
    }
    void UpdateHScrollBar() override
    {
        ++hScrollUpdates;
        CQVEditorView::UpdateHScrollBar();
    }
    bool IsActiveView() override { return active; }
    using CQVEditorView::GetLineTop;
};

// A hidden view window of width x height over a TestLayout's document, drawing with GDI.
class WindowedView {
public:
    TestLayout layout;
    RecordingView view;

    // ini: further sections of the format's file (TestLayout).
    WindowedView(int width, int height, int wrapColumn = 0, const std::string& ini = std::string())
        : layout(wrapColumn, 4, ini)
    {
        view.SetDocument(&layout.document);
        view.AttachArea(&layout.area);
        RECT r{0, 0, width, height};
        view.Create(nullptr, &r, nullptr, WS_POPUP);
    }
    ~WindowedView()
    {
        if (view.m_hWnd)
            DestroyWindow(view.m_hWnd);
    }

    void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    // The whole client area as WM_PRINTCLIENT draws it, in a bitmap the caller frees.
    HBITMAP Print() { return PrintClient(view.m_hWnd); }

    // A window's whole client area as WM_PRINTCLIENT draws it, in a bitmap the caller frees.
    static HBITMAP PrintClient(HWND window)
    {
        RECT client;
        GetClientRect(window, &client);
        const int width = client.right, height = client.bottom;
        HDC screen = GetDC(nullptr);
        HDC dc = CreateCompatibleDC(screen);
        HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(dc, bitmap);
        SendMessageW(window, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(dc), PRF_CLIENT);
        SelectObject(dc, old);
        DeleteDC(dc);
        return bitmap;
    }
};

// "line 0\nline 1\n..." with count lines.
inline std::wstring NumberedLines(int count)
{
    std::wstring text;
    for (int i = 0; i < count; ++i)
        text += L"line " + std::to_wstring(i) + L"\n";
    return text;
}

// The frame as a view sees it: panes by id, the active view, the menus it was asked to show.
class ViewHostDouble : public IQVViewHost {
public:
    static constexpr int QV_PANE_IDLE = -1;  // ResetStatusMessage writes this pseudo pane
    std::vector<std::pair<int, std::wstring>> panes;  // every write, in order
    HWND active = nullptr;
    bool suppressed = false;
    bool recording = false;
    int menus = 0;
    CQVFindCondition findCondition;
    int findConditionSets = 0;
    std::vector<std::wstring> findHistory;

    void SetStatusPaneText(int paneId, const std::wstring& text) override { panes.emplace_back(paneId, text); }
    HWND GetActiveView() override { return active; }
    void SetActiveView(HWND view) override { active = view; }
    bool IsStatusSuppressed() override { return suppressed; }
    void SetStatusSuppressed(bool on) override { suppressed = on; }
    void ResetStatusMessage() override { panes.emplace_back(QV_PANE_IDLE, L"idle"); }
    std::vector<std::wstring> recent;
    void AddRecentFile(const std::wstring& path) override { recent.push_back(path); }
    std::wstring recentFolder;
    std::wstring GetRecentFolder() override { return recentFolder; }
    bool IsRecordingKeyMacro() override { return recording; }
    UINT TrackPopupMenu(HMENU, UINT, int, int) override
    {
        ++menus;
        return 0;
    }
    void GetFindCondition(CQVFindCondition& condition) override { condition = findCondition; }
    void SetFindCondition(const CQVFindCondition& condition) override
    {
        findCondition = condition;
        ++findConditionSets;
    }
    void AddFindHistory(const std::wstring& text) override { findHistory.push_back(text); }
    // The last text written to a pane; "-" when none was.
    std::wstring Pane(int paneId) const
    {
        for (auto it = panes.rbegin(); it != panes.rend(); ++it) {
            if (it->first == paneId)
                return it->second;
        }
        return L"-";
    }
};
