// CQVGestureTipWnd: the translucent tip beside the pointer while a mouse gesture is drawn: the
// stroke so far and up to four gestures that begin with it, each with its command's name, the
// one already matched in blue. It fades in with the first arrow and out when the gesture ends.
#pragma once
#include <windows.h>

#include <string>
#include <vector>

#include "platform/WindowImpl.h"
#include "settings/CQVOptionSet.h"

// The name of a command as the gesture displays show it: "[ caption ]" from the menu (the
// caption cut before "(" and without "&"), or for a macro command "[ file name ]" of the file
// bound to it; empty when the menu has no such command or no file is bound (and for 0).
std::wstring GetGestureCommandName(HMENU menu, int command);

// Where the tip goes: 300 pixels wide, as high as its lines (one to four) plus 10; 25 pixels right
// of and above the anchor. A stroke beginning with "↓" ends the tip 70 pixels below the anchor, one
// beginning with "←" starts it at the anchor; one that would cross the screen's right edge goes
// to the left of the anchor.
RECT GetGestureTipRect(POINT anchor, const RECT& screen, const std::wstring& stroke, int lineHeight,
                       size_t candidates);

// UI thread of the owning frame only.
class CQVGestureTipWnd : public WindowImpl<CQVGestureTipWnd> {
public:
    static constexpr int kWidth = 300;
    static constexpr int kMaxLines = 4;
    static constexpr BYTE kMaxAlpha = 240;
    static constexpr BYTE kAlphaStep = 25;
    static constexpr UINT kFadeInMs = 25;
    static constexpr UINT kFadeOutMs = 10;
    static constexpr COLORREF kKeyColour = 0xFF00FF;  // transparent pixels

    VM_DECLARE_WND_CLASS_EX(L"VemoGestureTip", 0, 0)

    CQVGestureTipWnd() = default;
    ~CQVGestureTipWnd() override;
    CQVGestureTipWnd(const CQVGestureTipWnd&) = delete;
    CQVGestureTipWnd& operator=(const CQVGestureTipWnd&) = delete;

    // The hidden layered tip, owned by the frame window.
    bool CreateTip(HWND frame);
    // Shows the stroke with the gestures that begin with it, or fades out for an empty stroke.
    // mouseFlag: the [Mouse] "Flag" word (0x2: no tip; 0x1: "↑" and "↓" are not gestures).
    void SetText(POINT point, const std::wstring& stroke, const std::vector<QV_GESTURE_ITEM>& gestures,
                 int mouseFlag);

    BYTE GetAlpha() const { return m_alpha; }
    bool IsShown() const { return m_shown; }
    // The candidates as shown: stroke and name.
    struct Candidate {
        std::wstring stroke;
        std::wstring name;
    };
    const std::vector<Candidate>& GetCandidates() const { return m_candidates; }
    int GetLineHeight() const { return m_lineHeight; }

    VM_BEGIN_MSG_MAP(CQVGestureTipWnd)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimer)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
    VM_END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimer(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    void ApplyAlpha();
    void Reposition();
    void TakeScreenBounds();

    std::wstring m_stroke;
    HFONT m_font = nullptr;
    int m_lineHeight = 0;
    BYTE m_alpha = 0;
    bool m_shown = false;
    POINT m_anchor{0, 0};
    RECT m_screen{0, 0, 0, 0};
    std::vector<Candidate> m_candidates;
    HMENU m_menu = nullptr;
};
