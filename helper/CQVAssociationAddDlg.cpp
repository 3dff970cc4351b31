// CQVAssociationAddDlg: the offered extensions and the cleaning of the typed text.
#include "helper/CQVAssociationAddDlg.h"

#include "base/Utility.h"

namespace helper {

std::wstring CQVAssociationAddDlg::CleanText(const std::wstring& text)
{
    std::wstring clean;
    for (wchar_t c : text) {
        if (c == L'.')
            continue;
        clean += c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c;
    }
    return clean;
}

LRESULT CQVAssociationAddDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOverOwner(m_hWnd, GetParent());
    static const wchar_t* const kOffered[] = {
        L"txt", L"ini", L"log", L"java", L"txt;ini;log", L"c;cpp;h;hpp;inl;rc", L"bas;frm;cls;vb", L"html;htm;css;php",
        L"csv;tsv",
    };
    HWND combo = GetDlgItem(IDC_ASSOCIATION_ADD_TEXT);
    for (const wchar_t* offered : kOffered)
        ::SendMessageW(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(offered));
    return TRUE;
}

LRESULT CQVAssociationAddDlg::OnOK(WORD, WORD, HWND, BOOL&)
{
    m_text = CleanText(GetDlgItemText(IDC_ASSOCIATION_ADD_TEXT));
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVAssociationAddDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

}  // namespace helper
