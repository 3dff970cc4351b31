// An editor view in a window of its own over a document made from a text, with a memory DC the
// bench programs paint it into: what the paint and long-line benches share.
#pragma once
#include <windows.h>

#include <functional>
#include <string>

#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "view/CQVEditorView.h"

namespace bench {

struct ShownView {
    CQVFormat format{-1};
    CQVDocument document;
    CQVDocumentArea* area = nullptr;
    CQVEditorView view;
    HDC dc = nullptr;
    HBITMAP bitmap = nullptr;
    HGDIOBJ oldBitmap = nullptr;
    int width = 0;
    int height = 0;

    // A view width pixels wide and rows rows high; setUp changes the format (keywords, wrapping,
    // the back end) before the text goes in.
    ShownView(const std::wstring& text, int width, int rows, const std::function<void(CQVFormat&)>& setUp)
        : width(width)
    {
        document.SetFormat(&format);
        area = new CQVDocumentArea(&document);
        document.AddArea(area);
        format.GetKeyword(0, true)->ImportLines({L"int", L"return"});
        setUp(format);
        format.RebuildParserData();
        document.SetFormat(&format);
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        document.GetUndoList().Clear();
        view.SetDocument(&document);
        view.AttachArea(area);
        RECT r{0, 0, width, 400};
        view.Create(nullptr, &r, nullptr, WS_POPUP);
        height = view.GetRulerHeight() + view.GetTopMargin() + rows * view.GetLineHeight();
        SetWindowPos(view.m_hWnd, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        view.UpdateVScrollBar(false);
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bitmap = CreateCompatibleBitmap(screen, width, height);
        ReleaseDC(nullptr, screen);
        oldBitmap = SelectObject(dc, bitmap);
    }
    ~ShownView()
    {
        SelectObject(dc, oldBitmap);
        DeleteObject(bitmap);
        DeleteDC(dc);
        DestroyWindow(view.m_hWnd);
        document.RemoveArea(area);
        delete area;
    }
    ShownView(const ShownView&) = delete;
    ShownView& operator=(const ShownView&) = delete;

    // Handles what the view posted to itself.
    static void Pump()
    {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }
};

}  // namespace bench
