// StatusBarCtrl: a typed wrapper of the system status bar.
#pragma once
#include "platform/Window.h"
#include <commctrl.h>
#include <string>

// Turns the status bar's messages into typed calls. The parts and their texts live in the control,
// and this class adds no fields of its own. Parts are laid out by their right edges, and texts and
// rectangles are then reached by zero-based part index.
class StatusBarCtrl : public Window {
public:
    using Window::Window;
    static LPCWSTR GetWndClassName() { return STATUSCLASSNAMEW; }

    HWND Create(HWND hWndParent, LPCWSTR text, UINT id = 0xE801,
                DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | SBARS_SIZEGRIP)
    {
        return Window::Create(STATUSCLASSNAMEW, hWndParent, nullptr, text, style, 0, id);
    }

    // Answers how many parts the bar has, which may differ from count; at most count edges are
    // written.
    int GetParts(int count, int* rightEdges) const
    {
        return (int)SendMessage(SB_GETPARTS, count, (LPARAM)rightEdges);
    }
    // Edges are in client coordinates; -1 stretches a part to the bar's right border.
    BOOL SetParts(int count, const int* rightEdges) const
    {
        return (BOOL)SendMessage(SB_SETPARTS, count, (LPARAM)rightEdges);
    }
    BOOL SetText(int index, LPCWSTR text, UINT type = 0) const
    {
        // The low byte is the part and the bits above it the drawing type: part 2 with SBT_POPOUT
        // (0x200) sends 0x202.
        return (BOOL)SendMessage(SB_SETTEXTW, (index & 0xFF) | type, (LPARAM)(text ? text : L""));
    }
    std::wstring GetText(int index) const;
    // Horizontal border, vertical border, and the gap between parts.
    BOOL GetBorders(int borders[3]) const { return (BOOL)SendMessage(SB_GETBORDERS, 0, (LPARAM)borders); }
    BOOL GetRect(int index, RECT* rect) const { return (BOOL)SendMessage(SB_GETRECT, index, (LPARAM)rect); }
    void SetMinHeight(int height) const { SendMessage(SB_SETMINHEIGHT, height); }
    BOOL SetSimple(BOOL simple = TRUE) const { return (BOOL)SendMessage(SB_SIMPLE, simple); }
};
