// CQVArrowButton: a push button of a dialog template that paints a small triangle over its
// normal look (the "parent folder" button of the folder dialogs, the drop-down buttons).
#pragma once
#include "platform/WindowImpl.h"

// UI thread of the owning dialog only.
class CQVArrowButton : public WindowImpl<CQVArrowButton> {
public:
    enum { kDown = 1, kUp = 2 };                               // direction
    enum { kLeft = 1, kCentre = 2, kRight = 3 };               // where the arrow box sits
    CQVArrowButton(int direction, int placement) : m_direction(direction), m_placement(placement) {}

    VM_BEGIN_MSG_MAP(CQVArrowButton)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
    VM_END_MSG_MAP()

    // The triangle's corners for a client rectangle; false when the direction draws none.
    bool GetArrow(const RECT& client, POINT corners[3]) const;

    // Both may change at any time; the next paint shows it.
    int m_direction;
    int m_placement;

private:
    LRESULT OnPaint(UINT, WPARAM wParam, LPARAM lParam, BOOL&);
};
