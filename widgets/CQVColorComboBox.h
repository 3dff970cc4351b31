// CQVColorComboBox: an owner-drawn drop-down list whose items are colour swatches with their
// names, drawn by the control itself when its parent reflects the owner-draw messages.
#pragma once
#include <windows.h>

#include <map>
#include <utility>

#include "platform/MessageMap.h"
#include "platform/WindowImpl.h"

class CQVColorComboBox : public WindowImpl<CQVColorComboBox> {
public:
    // The pair an item is drawn with; items without one are black on white.
    void SetItemColors(int index, COLORREF text, COLORREF back) { m_colors[index] = {text, back}; }

    VM_BEGIN_MSG_MAP(CQVColorComboBox)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DRAWITEM, OnDrawItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_MEASUREITEM, OnMeasureItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_COMPAREITEM, OnCompareItem)
        VM_MESSAGE_HANDLER(kReflectBase + WM_DELETEITEM, OnDeleteItem)
        VM_DEFAULT_REFLECTION_HANDLER()
    VM_END_MSG_MAP()

    virtual void DrawItem(const DRAWITEMSTRUCT& item);

private:
    LRESULT OnDrawItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMeasureItem(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnCompareItem(UINT, WPARAM, LPARAM, BOOL&) { return 0; }
    LRESULT OnDeleteItem(UINT, WPARAM, LPARAM, BOOL&) { return 0; }

    std::map<int, std::pair<COLORREF, COLORREF>> m_colors;
};
