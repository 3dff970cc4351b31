// CQVAssociationAddDlg: the offered extensions, the check and the cleaning of the typed text.
#include "helper/CQVAssociationAddDlg.h"

#include "base/Utility.h"
#include "helper/AssociationInfo.h"
#include "helper/HelperUi.h"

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
    const std::wstring typed = GetDlgItemText(IDC_ASSOCIATION_ADD_TEXT);
    // A piece that is no extension is told here, with the dialog and its text kept and the
    // piece selected, so that the user puts it right instead of typing everything again.
    size_t start = 0;
    while (start <= typed.size()) {
        size_t end = typed.find(L';', start);
        if (end == std::wstring::npos)
            end = typed.size();
        const std::vector<std::wstring> pieces = SplitExtensionText(CleanText(typed.substr(start, end - start)));
        if (!pieces.empty() && !IsPlainExtension(pieces.front())) {
            CenteredMessageBox(m_hWnd, FormatHelperString(IDS_EXTENSION_REFUSED, {pieces.front()}).c_str(),
                               ::LoadResourceString(IDS_HELPER_CONFIRM).c_str(), MB_OK | MB_ICONERROR);
            HWND combo = GetDlgItem(IDC_ASSOCIATION_ADD_TEXT);
            ::SetFocus(combo);
            ::SendMessageW(combo, CB_SETEDITSEL, 0, MAKELPARAM(start, end));
            return 0;
        }
        start = end + 1;
    }
    m_text = CleanText(typed);
    EndDialog(IDOK);
    return 0;
}

LRESULT CQVAssociationAddDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

}  // namespace helper
