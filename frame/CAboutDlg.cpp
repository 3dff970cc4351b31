// CAboutDlg: the version texts are filled in at start from the program's version block.
#include "frame/CAboutDlg.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "settings/LinkOpening.h"

// Fills the box's labels once at start, then makes two of its controls behave as a link.
// MakeAboutTexts only combines strings, while OnInitDialog reads the version parts and writes the
// controls. A click on the maker's name or logo goes through OnMaker to OpenMakerPage, which ends
// the dialog as OK does.
const wchar_t* const CAboutDlg::kMakerPage = L"https://www.velqor.jp/vemo/";

AboutTexts MakeAboutTexts(const std::wstring& templateName, const std::wstring& version,
                          const std::wstring& privateBuild, const std::wstring& specialBuild)
{
    AboutTexts texts;
    texts.name = templateName + L"(x64)";
    texts.version = privateBuild.empty() ? version : version + L" " + privateBuild;
    texts.buildTag = specialBuild;
    texts.showBuildTag = specialBuild != L"test0";
    return texts;
}

LRESULT CAboutDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_hHandCursor = ::LoadCursorW(nullptr, IDC_HAND);
    const wchar_t* file = m_versionFile.empty() ? nullptr : m_versionFile.c_str();
    // The name control still holds the template's text here and is overwritten below, so a second
    // run would append "(x64)" twice.
    const AboutTexts texts = MakeAboutTexts(GetDlgItemText(IDC_ABOUT_PRODUCT_NAME),
                                            GetProgramVersion(true, true, file), GetPrivateBuild(file),
                                            GetSpecialBuild(file));
    SetDlgItemText(IDC_ABOUT_PRODUCT_NAME, texts.name.c_str());
    SetDlgItemText(IDC_ABOUT_VERSION, texts.version.c_str());
    // Without a tag to show, the control keeps the visibility the template gave it.
    if (texts.showBuildTag) {
        SetDlgItemText(IDC_ABOUT_BUILD_TAG, texts.buildTag.c_str());
        ::ShowWindow(GetDlgItem(IDC_ABOUT_BUILD_TAG), SW_SHOW);
    }
    CenterWindowOverOwner(m_hWnd, GetParent());
    return TRUE;
}

LRESULT CAboutDlg::OnSetCursor(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    const HWND under = reinterpret_cast<HWND>(wParam);
    // If the hand cursor could not be loaded, the default handling picks the cursor.
    if (m_hHandCursor && (under == GetDlgItem(IDC_ABOUT_MAKER_NAME) || under == GetDlgItem(IDC_ABOUT_MAKER_LOGO))) {
        ::SetCursor(m_hHandCursor);
        return TRUE;
    }
    handled = FALSE;
    return FALSE;
}

LRESULT CAboutDlg::OnCtlColorStatic(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    const HDC dc = reinterpret_cast<HDC>(wParam);
    // The maker's name reads as a link.
    if (reinterpret_cast<HWND>(lParam) == GetDlgItem(IDC_ABOUT_MAKER_NAME))
        ::SetTextColor(dc, RGB(0, 0, 255));
    ::SetBkMode(dc, TRANSPARENT);
    // A system colour brush belongs to the system and must not be deleted.
    return reinterpret_cast<LRESULT>(::GetSysColorBrush(COLOR_BTNFACE));
}

LRESULT CAboutDlg::OnClose(WORD, WORD id, HWND, BOOL&)
{
    EndDialog(id);
    return 0;
}

LRESULT CAboutDlg::OnMaker(WORD, WORD, HWND, BOOL&)
{
    OpenMakerPage();
    return 0;
}

void CAboutDlg::OpenMakerPage()
{
    // The box is on its way out after EndDialog, so its owner is passed to OpenUrl instead.
    const HWND owner = GetParent();
    EndDialog(IDOK);
    OpenUrl(owner, kMakerPage);
}
