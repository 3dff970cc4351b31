// CQVSkinDlg: the skin list, applying the selected skin, and its read-me with its web links.
#include "chrome/CQVSkinDlg.h"

#include <utility>

#include "base/Utility.h"
#include "settings/CQVSettings.h"
#include "settings/LinkOpening.h"
#include "widgets/CQVSkinManager.h"

namespace {
// Row 0 of the list box. GetEntryName gives an empty name for it, and that empty name is what
// LoadSkin and the skin option then receive.
constexpr wchar_t kNoSkinEntry[] = L"適用なし";
}  // namespace

CQVSkinDlg::CQVSkinDlg(std::function<void()> announce, std::function<void(HWND, const std::wstring&)> openLink)
    : m_announce(std::move(announce)), m_openLink(std::move(openLink))
{
    // After this OpenLink can call m_openLink without a test. m_announce gets no default, so it is
    // tested where it is called.
    if (!m_openLink)
        m_openLink = [](HWND owner, const std::wstring& url) { OpenUrl(owner, url); };
}

LRESULT CQVSkinDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    if (!m_list.m_hWnd)
        m_list.SubclassWindow(GetDlgItem(IDC_QV_SKIN_LIST));
    CenterWindowOverOwner(m_hWnd, GetParent());
    CreateReadmeView();
    FillSkinList();
    return TRUE;
}

void CQVSkinDlg::CreateReadmeView()
{
    m_text = GetDlgItem(IDC_QV_SKIN_README);
    m_links = GetDlgItem(IDC_QV_SKIN_LINKS);
    m_open = GetDlgItem(IDC_QV_SKIN_LINK_OPEN);
    ShowReadme();
}

// Runs at start and again after a failed load. LB_SETCURSEL sends no LBN_SELCHANGE, so refilling
// the list does not load a skin.
void CQVSkinDlg::FillSkinList()
{
    ::SendMessageW(m_list, LB_RESETCONTENT, 0, 0);
    ::SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(kNoSkinEntry));
    const std::wstring current = CQVSkinManager::GetInstance()->GetSkinName();
    int selected = 0;
    for (const std::wstring& name : GetSkinFolders()) {
        const int index = static_cast<int>(::SendMessageW(m_list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str())));
        // LB_ADDSTRING returns a negative value on failure. With no matching folder selected stays
        // 0, which highlights the no-skin row.
        if (selected == 0 && index >= 0 && !current.empty() && name == current)
            selected = index;
    }
    ::SendMessageW(m_list, LB_SETCURSEL, selected, 0);
}

std::wstring CQVSkinDlg::GetEntryName(int index) const
{
    // A negative index such as LB_ERR also gives an empty name, so a caller must rule out "no
    // selection" first, as OnSkinSelChange does.
    return index <= 0 ? std::wstring() : m_list.GetLineText(index);
}

void CQVSkinDlg::ShowReadme()
{
    // The result can be ignored: ReadSkinReadme empties m_readme before it opens the file, so a
    // failed read clears the previous skin's text and links.
    ReadSkinReadme(CQVSkinManager::GetInstance()->GetReadmePath(), m_readme);
    std::wstring text = m_readme.text;
    if (m_readme.cut)
        text += L"\r\n\r\n(以下省略)";
    if (m_text)
        ::SetWindowTextW(m_text, text.c_str());
    if (m_links) {
        ::SendMessageW(m_links, LB_RESETCONTENT, 0, 0);
        // OpenLink uses the row number as an index into m_readme.links, so rows and links must
        // stay in the same order.
        for (const QV_README_LINK& link : m_readme.links) {
            const std::wstring line = link.label == link.url ? link.url : link.label + L" - " + link.url;
            ::SendMessageW(m_links, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
        }
    }
    // The refilled link list has no selection; OnLinkSelChange enables the button once there is
    // one.
    if (m_open)
        ::EnableWindow(m_open, FALSE);
}

LRESULT CQVSkinDlg::OnSkinSelChange(WORD, WORD, HWND, BOOL&)
{
    const int index = static_cast<int>(::SendMessageW(m_list, LB_GETCURSEL, 0, 0));
    if (index < 0)
        return 0;
    const std::wstring name = GetEntryName(index);
    CQVSkinManager* manager = CQVSkinManager::GetInstance();
    // Choosing the skin already in use ends here, without a reload, an announcement or a settings
    // change.
    if (name == manager->GetSkinName())
        return 0;
    if (!manager->LoadSkin(name)) {
        // The folder went away while the dialog was open: say so and list what is there now.
        const std::wstring folder = manager->GetSkinsFolder() + L"\\" + name;
        CenteredMessageBox(m_hWnd, (L"スキンのフォルダが見つかりません。\r\n" + folder).c_str(), L"スキン",
                           MB_OK | MB_ICONWARNING);
        FillSkinList();
        return 0;
    }
    if (m_announce)
        m_announce();
    // Reached only after LoadSkin succeeded, so a name that could not be loaded is not stored.
    CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& options) { options.skin = name; });
    ShowReadme();
    return 0;
}

LRESULT CQVSkinDlg::OnLinkSelChange(WORD, WORD, HWND, BOOL&)
{
    if (m_open)
        ::EnableWindow(m_open, ::SendMessageW(m_links, LB_GETCURSEL, 0, 0) >= 0);
    return 0;
}

LRESULT CQVSkinDlg::OnLinkOpen(WORD, WORD, HWND, BOOL&)
{
    OpenLink(static_cast<int>(::SendMessageW(m_links, LB_GETCURSEL, 0, 0)));
    return 0;
}

void CQVSkinDlg::OpenLink(int index)
{
    // LB_GETCURSEL gives -1 without a selection, so the sign is tested before the cast to size_t.
    if (index < 0 || static_cast<size_t>(index) >= m_readme.links.size())
        return;
    // Checked again at the hand-over: only a web link ever leaves the dialog.
    const std::wstring url = ReadmeWebLink(m_readme.links[static_cast<size_t>(index)].url);
    if (!url.empty())
        m_openLink(m_hWnd, url);
}

LRESULT CQVSkinDlg::OnEnd(WORD, WORD id, HWND, BOOL&)
{
    // The skin applied last stays either way.
    EndDialog(id);
    return 0;
}
