// CQVIconList: the bitmap through an image list into icons of their own.
#include "widgets/CQVIconList.h"

#include <commctrl.h>

#include "platform/ModuleInstance.h"
#include "resources/ChromeIds.h"

// Cuts one bitmap resource into small icons that the object owns. LoadIcons drops the earlier
// icons before it loads, so handles lent out by GetIcon end with the next load or with the object.
CQVIconList::~CQVIconList() { Clear(); }

void CQVIconList::Clear()
{
    for (HICON icon : m_icons)
        ::DestroyIcon(icon);
    m_icons.clear();
}

bool CQVIconList::LoadIcons()
{
    Clear();
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(IDB_QV_PANE_ICONS),
                                                       IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return false;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    // Whole columns only: a width of 96 gives 6 icons, and so does 100.
    const int count = info.bmWidth / 16;
    HIMAGELIST images = ::ImageList_Create(16, 16, ILC_COLOR24 | ILC_MASK, count, 0);
    if (images) {
        ::ImageList_AddMasked(images, bitmap, RGB(255, 0, 255));
        // Each icon is a new one made from the image and its mask, so the image list and the
        // bitmap can go afterwards.
        for (int i = 0; i < count; ++i)
            if (HICON icon = ::ImageList_GetIcon(images, i, ILD_NORMAL))
                m_icons.push_back(icon);
        ::ImageList_Destroy(images);
    }
    ::DeleteObject(bitmap);
    return images != nullptr;
}

HICON CQVIconList::GetIcon(int index) const
{
    return index >= 0 && index < static_cast<int>(m_icons.size()) ? m_icons[static_cast<size_t>(index)] : nullptr;
}
