// CQVBigIconListBox: the property dialog's icon picker, an owner-drawn multi-column list box
// that shows every icon of one file at 32 x 32. Item i is the file's icon i (its string is i as
// three digits); the picker owns the icon handles. Used on the dialog's thread only.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "platform/WindowImpl.h"

namespace helper {

class CQVBigIconListBox : public WindowImpl<CQVBigIconListBox> {
public:
    // Files claiming more icons are shown with their first ones only.
    static constexpr int kMaxIcons = 4096;

    CQVBigIconListBox() = default;
    ~CQVBigIconListBox() override { DestroyIcons(); }

    VM_BEGIN_MSG_MAP(CQVBigIconListBox)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    // Shows the icons of the file and selects the one at index (none when there is no such
    // icon); the file is remembered, also when it has no icon.
    void LoadIcons(const std::wstring& iconFile, int index);
    // Destroys every icon and deletes every item.
    void Clear();
    // The file last loaded; empty before the first load.
    const std::wstring& GetIconFile() const { return m_iconFile; }
    void DrawItem(const DRAWITEMSTRUCT& draw);

    // How many icons the file holds (0 for a missing file or one without icons).
    static int CountIcons(const std::wstring& iconFile);

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    void DestroyIcons();

    std::vector<HICON> m_icons;
    std::wstring m_iconFile;
};

}  // namespace helper
