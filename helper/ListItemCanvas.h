// ListItemCanvas: one item of the helper's owner-drawn lists while it is drawn. It selects a
// white pen and brush and black text on white into the item's device context, paints the item's
// background (the program's selection background when the item is selected, else white), and
// puts the context back as it was and deletes its pen and brush when it goes. Used on the
// drawing list's thread, within one draw request.
#pragma once
#include <windows.h>

namespace helper {

class ListItemCanvas {
public:
    explicit ListItemCanvas(const DRAWITEMSTRUCT& draw);
    ~ListItemCanvas();
    ListItemCanvas(const ListItemCanvas&) = delete;
    ListItemCanvas& operator=(const ListItemCanvas&) = delete;

    HDC GetHdc() const { return m_dc; }

private:
    HDC m_dc;
    HPEN m_pen;
    HBRUSH m_brush;
    HGDIOBJ m_oldPen;
    HGDIOBJ m_oldBrush;
    COLORREF m_oldText;
    COLORREF m_oldBack;
};

}  // namespace helper
