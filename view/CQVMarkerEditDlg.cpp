// The marker edit dialog: the text to mark and one of the ten marker colours.
#include "view/CQVMarkerEditDlg.h"

#include "settings/CQVFormat.h"

LRESULT CQVMarkerEditDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_colors.SubclassWindow(GetDlgItem(IDC_MARKER_COLOR));
    BOOL focusSet = TRUE;
    if (!SetDlgItemText(IDC_MARKER_TEXT, m_text.c_str())) {
        MessageBeep(static_cast<UINT>(-1));
        ::SetFocus(GetDlgItem(IDC_MARKER_TEXT));
        focusSet = FALSE;
    }
    for (int i = 0; i < kSlotCount; ++i) {
        const std::wstring name = L"\x30DE\x30FC\x30AB\x30FC " + std::to_wstring(i + 1);  // マーカー n
        ::SendMessageW(m_colors.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        const int slot = kFirstSlot + i;
        m_colors.SetItemColors(i, m_pFormat ? m_pFormat->GetTextColor(slot) : 0xFFFFFF,
                               m_pFormat ? m_pFormat->GetBackColor(slot) : 0xFFFFFF);
    }
    ::SendMessageW(m_colors.m_hWnd, CB_SETCURSEL, static_cast<WPARAM>(m_slot - kFirstSlot), 0);
    CenterWindow(GetParent());
    return focusSet;
}

LRESULT CQVMarkerEditDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    m_text = GetDlgItemText(IDC_MARKER_TEXT);
    // Nothing selected reads as -1, so the slot before the first marker colour.
    m_slot = static_cast<int>(::SendMessageW(m_colors.m_hWnd, CB_GETCURSEL, 0, 0)) + kFirstSlot;
    EndDialog(id);
    return 0;
}
