// CQVInputOutlineDlg: the rule's texts and its parent choice in and out.
#include "widgets/CQVInputOutlineDlg.h"

#include "base/Utility.h"

// Edits one rule's two texts and its parent choice. The caller adds the choices and presets the
// members before the dialog opens; OnInitDialog puts them into the controls, and OnClose reads
// them back for both buttons. List positions and m_choices differ by one, because the list starts
// with an entry for no parent.
CQVInputOutlineDlg::CQVInputOutlineDlg(UINT captionId) : m_caption(LoadResourceString(captionId)) {}

LRESULT CQVInputOutlineDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_parentCombo.m_hWnd)
        m_parentCombo.Attach(m_hWnd, IDC_QV_OUTLINE_PARENT);
    SetWindowText(m_caption.c_str());
    HWND combo = GetDlgItem(IDC_QV_OUTLINE_PARENT);
    ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L"なし"));
    // The value travels as item data: with choices valued 7 and 9, list position 2 yields 9 in
    // OnClose.
    for (const auto& [name, value] : m_choices) {
        const LRESULT index = ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        if (index >= 0)
            ::SendMessageW(combo, CB_SETITEMDATA, static_cast<WPARAM>(index), static_cast<LPARAM>(value));
    }
    CenterWindowOverOwner(m_hWnd, GetParent());
    for (const auto& [id, text] : {std::pair{IDC_QV_OUTLINE_CONDITION, &m_condition},
                                   std::pair{IDC_QV_OUTLINE_FORMAT, &m_displayFormat}}) {
        if (!SetDlgItemText(id, text->c_str())) {
            ::MessageBeep(static_cast<UINT>(-1));
            ::SetFocus(GetDlgItem(id));
        }
    }
    ::SendMessageW(combo, CB_SETCURSEL, static_cast<WPARAM>(m_selected), 0);
    return TRUE;
}

LRESULT CQVInputOutlineDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    m_condition = GetDlgItemText(IDC_QV_OUTLINE_CONDITION);
    m_displayFormat = GetDlgItemText(IDC_QV_OUTLINE_FORMAT);
    HWND combo = GetDlgItem(IDC_QV_OUTLINE_PARENT);
    m_selected = static_cast<int>(::SendMessageW(combo, CB_GETCURSEL, 0, 0));
    // Cancel leaves m_chosenValue alone. Position 0, and CB_ERR for no selection, both give -1.
    if (id == IDOK)
        m_chosenValue = m_selected > 0
                            ? static_cast<int32_t>(::SendMessageW(combo, CB_GETITEMDATA, static_cast<WPARAM>(m_selected), 0))
                            : -1;
    EndDialog(id);
    return 0;
}
