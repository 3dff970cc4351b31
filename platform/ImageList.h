// ImageList: owns one image list and destroys it when it goes.
#pragma once
#include <windows.h>
#include <commctrl.h>
#include "platform/ModuleInstance.h"

class ImageList {
public:
    ImageList() = default;
    explicit ImageList(HIMAGELIST h) : m_h(h) {}
    ~ImageList() { Destroy(); }
    ImageList(const ImageList&) = delete;
    ImageList& operator=(const ImageList&) = delete;
    ImageList(ImageList&& other) noexcept : m_h(other.Detach()) {}
    ImageList& operator=(ImageList&& other) noexcept
    {
        if (this != &other)
            Attach(other.Detach());
        return *this;
    }

    operator HIMAGELIST() const { return m_h; }
    HIMAGELIST Get() const { return m_h; }

    BOOL Create(int cx, int cy, UINT flags = ILC_COLOR32 | ILC_MASK, int initial = 0, int grow = 4)
    {
        Attach(::ImageList_Create(cx, cy, flags, initial, grow));
        return m_h != nullptr;
    }
    // A strip of images of width cx from a bitmap resource of the program; mask colour or
    // CLR_NONE. The images keep true colours whatever the bitmap's depth (a strip may be stored
    // with a colour table to keep it small): the list is made with 24-bit images, or 32-bit ones
    // for a 32-bit bitmap, and the bitmap drawn into it.
    BOOL CreateFromBitmap(UINT bitmapId, int cx, COLORREF mask = CLR_NONE, int grow = 4)
    {
        Destroy();
        HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP,
                                                           0, 0, LR_CREATEDIBSECTION));
        if (!bitmap)
            return FALSE;
        BITMAP info{};
        if (cx > 0 && ::GetObjectW(bitmap, sizeof info, &info) && info.bmWidth >= cx) {
            const UINT depth = info.bmBitsPixel == 32 ? ILC_COLOR32 : ILC_COLOR24;
            m_h = ::ImageList_Create(cx, info.bmHeight, depth | (mask == CLR_NONE ? 0 : ILC_MASK), info.bmWidth / cx, grow);
            const int added = !m_h ? -1
                              : mask == CLR_NONE ? ::ImageList_Add(m_h, bitmap, nullptr)
                                                 : ::ImageList_AddMasked(m_h, bitmap, mask);
            if (added < 0)
                Destroy();
        }
        ::DeleteObject(bitmap);
        return m_h != nullptr;
    }
    void Attach(HIMAGELIST h)
    {
        if (h != m_h)
            Destroy();
        m_h = h;
    }
    HIMAGELIST Detach()
    {
        HIMAGELIST h = m_h;
        m_h = nullptr;
        return h;
    }
    void Destroy()
    {
        if (m_h)
            ::ImageList_Destroy(m_h);
        m_h = nullptr;
    }

    int GetImageCount() const { return m_h ? ::ImageList_GetImageCount(m_h) : 0; }
    int AddIcon(HICON icon) { return ::ImageList_ReplaceIcon(m_h, -1, icon); }
    int Add(HBITMAP bitmap, HBITMAP mask = nullptr) { return ::ImageList_Add(m_h, bitmap, mask); }
    int Add(HBITMAP bitmap, COLORREF mask) { return ::ImageList_AddMasked(m_h, bitmap, mask); }
    BOOL Remove(int index) { return ::ImageList_Remove(m_h, index); }
    BOOL Draw(int index, HDC dc, int x, int y, UINT style = ILD_NORMAL) const
    {
        return ::ImageList_Draw(m_h, index, dc, x, y, style);
    }

private:
    HIMAGELIST m_h = nullptr;
};
