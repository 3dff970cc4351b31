// CQVIconList: the small icons of the main frame's panes, cut from one bitmap resource (201):
// 0 search results, 1 outline, 2 explorer, 3 favourites, 4 macro, 5 clipboard.
#pragma once
#include <windows.h>
#include <vector>

// UI thread of the frame that loads it; the icons are owned and destroyed with the list.
class CQVIconList {
public:
    CQVIconList() = default;
    ~CQVIconList();
    CQVIconList(const CQVIconList&) = delete;
    CQVIconList& operator=(const CQVIconList&) = delete;

    // One 16 x 16 icon per 16-pixel column of bitmap 201, magenta RGB(255, 0, 255) transparent;
    // false when the bitmap cannot be loaded.
    bool LoadIcons();
    // The icon at the index; null beyond the list.
    HICON GetIcon(int index) const;
    int GetCount() const { return static_cast<int>(m_icons.size()); }

private:
    void Clear();
    std::vector<HICON> m_icons;
};
