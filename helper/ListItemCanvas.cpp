// ListItemCanvas: the white item and its background.
#include "helper/ListItemCanvas.h"

#include "platform/DrawSelectionBackground.h"

namespace helper {

// Sets up a device context for one list item and restores it at the end of the scope. Members are
// initialised in declaration order, so the pen and brush exist before they are selected and the
// old values are saved before painting.
ListItemCanvas::ListItemCanvas(const DRAWITEMSTRUCT& draw)
    : m_dc(draw.hDC),
      m_pen(CreatePen(PS_SOLID, 1, RGB(255, 255, 255))),
      m_brush(CreateSolidBrush(RGB(255, 255, 255))),
      m_oldPen(SelectObject(m_dc, m_pen)),
      m_oldBrush(SelectObject(m_dc, m_brush)),
      m_oldText(SetTextColor(m_dc, RGB(0, 0, 0))),
      m_oldBack(SetBkColor(m_dc, RGB(255, 255, 255)))
{
    const RECT& r = draw.rcItem;
    if (draw.itemState & ODS_SELECTED)
        DrawSelectionBackground(m_dc, r);
    else
        Rectangle(m_dc, r.left, r.top, r.right, r.bottom);
}

ListItemCanvas::~ListItemCanvas()
{
    SetTextColor(m_dc, m_oldText);
    SetBkColor(m_dc, m_oldBack);
    // GDI cannot delete a pen or brush that is still selected.
    SelectObject(m_dc, m_oldBrush);
    SelectObject(m_dc, m_oldPen);
    DeleteObject(m_pen);
    DeleteObject(m_brush);
}

}  // namespace helper
