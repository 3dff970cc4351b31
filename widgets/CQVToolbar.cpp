// CQVToolbar: making the pane tool bar and letting go of its images.
#include "widgets/CQVToolbar.h"

HWND CQVToolbar::Create(HWND parent, UINT id, HIMAGELIST images, const TBBUTTON* buttons, int count, DWORD extendedStyle)
{
    HWND window = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, kStyle, 0, 0, 100, 100, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!window || !SubclassWindow(window)) {
        if (window)
            ::DestroyWindow(window);
        if (images)
            ::ImageList_Destroy(images);
        return nullptr;
    }
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    if (extendedStyle)
        SendMessage(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(extendedStyle));
    if (images) {
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(images, &cx, &cy);
        SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
        SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    }
    if (count > 0)
        SendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
    SendMessage(TB_AUTOSIZE);
    return m_hWnd;
}

LRESULT CQVToolbar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0)))
        ::ImageList_Destroy(images);
    handled = FALSE;
    return 0;
}
