// CQVAssociationListBox: the association dialog's list of extensions, a sorted owner-drawn list
// box subclassed from the dialog's control. Each item is drawn as ".ext ( type name )" beside the
// small icon of its entry; the list owns those icons and destroys an icon when its item goes or
// its icon is replaced. Used on the dialog's thread only.
#pragma once
#include <windows.h>
#include <map>
#include <string>
#include "helper/AssociationInfo.h"
#include "platform/WindowImpl.h"

namespace helper {

class CQVAssociationListBox : public WindowImpl<CQVAssociationListBox> {
public:
    CQVAssociationListBox() = default;
    ~CQVAssociationListBox() override;

    VM_BEGIN_MSG_MAP(CQVAssociationListBox)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    // Adds the extension with its small icon (none when the file has no such icon); nothing
    // when the extension is listed already.
    void AddItem(const std::wstring& extension, const QV_ASSOCIATION_INFO& info);
    // Replaces the entry's type name and icon and repaints the list.
    void SetItem(const std::wstring& extension, const QV_ASSOCIATION_INFO& info);
    void DeleteItem(int index);
    // The extension of an item; empty for an index without an item.
    std::wstring GetItemText(int index) const;
    void DrawItem(const DRAWITEMSTRUCT& draw);

private:
    struct Item {
        QV_ASSOCIATION_INFO info;
        HICON icon = nullptr;
    };

    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    static HICON ExtractSmallIcon(const QV_ASSOCIATION_INFO& info);

    std::map<std::wstring, Item> m_items;
};

}  // namespace helper
