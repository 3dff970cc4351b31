// CQVToolTip: a small pop-up that shows one line of text beside something being dragged (the
// width of a separated-value column while its border is dragged).
#pragma once
#include <windows.h>

#include <string>

#include "platform/WindowImpl.h"

// UI thread of its owner only.
class CQVToolTip : public WindowImpl<CQVToolTip> {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoToolTip", CS_SAVEBITS, COLOR_INFOBK + 1)

    CQVToolTip();
    ~CQVToolTip() override;
    CQVToolTip(const CQVToolTip&) = delete;
    CQVToolTip& operator=(const CQVToolTip&) = delete;

    VM_BEGIN_MSG_MAP(CQVToolTip)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTest)
    VM_END_MSG_MAP()

    // The hidden pop-up, topmost and without a taskbar button, owned by owner.
    HWND CreateTip(HWND owner);
    // The tip's height: a sample of two characters in its font and 6 pixels.
    int GetTextHeight();
    // Takes the text, sizes itself to it and repaints.
    void SetText(const std::wstring& text);
    const std::wstring& GetText() const { return m_text; }

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTest(UINT, WPARAM, LPARAM, BOOL&) { return HTTRANSPARENT; }
    SIZE MeasureText(const std::wstring& text);

    HFONT m_hFont = nullptr;
    std::wstring m_text;
};
