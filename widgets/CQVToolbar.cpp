// CQVToolbar: making the pane tool bar and letting go of its images.
#include "widgets/CQVToolbar.h"

#include "base/CUpdateCmdUI.h"
#include "platform/ModuleInstance.h"
#include "settings/CQVProfile.h"

// Makes the tool bar and its layouts, with m_available as the shared stock of placeable buttons.
// StoreButtons copies the buttons on the bar into that stock, so it has to run before
// SetDefaultButtons or LoadLayout, which empty the bar and refill it from the stock. GetLayout,
// SaveLayout and LoadLayout pass a layout along as command ids with -1 for a separator. The
// customise dialog works on the same stock through OnReflectedNotify, and Customize saves the
// result. The image list belongs to the bar from the call of Create on, and OnDestroy frees it.
HWND CQVToolbar::Create(HWND parent, UINT id, HIMAGELIST images, const TBBUTTON* buttons, int count, DWORD extendedStyle)
{
    HWND window = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, kStyle, 0, 0, 100, 100, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), nullptr, nullptr);
    if (!window || !SubclassWindow(window)) {
        // Without the subclass OnDestroy never runs for this window, and the list is not in the
        // bar yet, so both are released here.
        if (window)
            ::DestroyWindow(window);
        if (images)
            ::ImageList_Destroy(images);
        return nullptr;
    }
    // The control must know the size of TBBUTTON before buttons are added.
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    if (extendedStyle)
        SendMessage(TB_SETEXTENDEDSTYLE, 0, static_cast<LPARAM>(extendedStyle));
    if (images) {
        int cx = 0, cy = 0;
        ::ImageList_GetIconSize(images, &cx, &cy);
        SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(cx, cy));
        SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(images));
    }
    // Buttons go in after the image size and list are set, so the TB_AUTOSIZE below works from the
    // final image size.
    if (count > 0)
        SendMessage(TB_ADDBUTTONSW, static_cast<WPARAM>(count), reinterpret_cast<LPARAM>(buttons));
    SendMessage(TB_AUTOSIZE);
    return m_hWnd;
}

LRESULT CQVToolbar::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Setting a null list returns the previous one. The control does not free it itself, and
    // detaching it first keeps the bar from holding a destroyed list.
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0)))
        ::ImageList_Destroy(images);
    // The control still has to do its own clean-up on WM_DESTROY.
    handled = FALSE;
    return 0;
}

void CQVToolbar::StoreButtons()
{
    m_available.clear();
    const int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)))
            m_available.push_back(button);
    }
}

const std::vector<int>& CQVToolbar::GetDefaultLayout()
{
    static const std::vector<int> layout = {
        57600, 57601, 57603, 33181, -1, 57635, 57634, 57637, -1, 57643, 57644, -1, 33219,
        33277, 36002, 33044, -1, 32791, 32809, 32808, -1, 32788, 32789, -1, 33194, 33195,
        33309, 33211, 33212, -1, 32845, 32988, -1, 33390, 33267, 33291, 57664,
    };
    return layout;
}

void CQVToolbar::Clear()
{
    // Index 0 is deleted each time because the remaining buttons move down. The count is read
    // once, so a refused deletion cannot loop forever.
    for (int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT)); count > 0; --count)
        SendMessage(TB_DELETEBUTTON, 0);
}

bool CQVToolbar::AppendAvailable(int id)
{
    // The search runs from the back, so among entries with the same id the last one stored is
    // taken.
    for (auto it = m_available.rbegin(); it != m_available.rend(); ++it) {
        if (it->idCommand != id)
            continue;
        TBBUTTON button = *it;
        SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&button));
        return true;
    }
    return false;
}

void CQVToolbar::SetDefaultButtons()
{
    Clear();
    // A bar that lacks some of the buttons shows no separators side by side, first or last.
    bool separatorDue = false;
    for (int id : GetDefaultLayout()) {
        if (id == -1) {
            // A separator is only noted here and inserted in front of the next available button.
            // With A, -1, missing, -1, B the bar gets A, one separator, B. On an empty bar the
            // flag stays false, and one still due at the end is dropped.
            separatorDue = SendMessage(TB_BUTTONCOUNT) > 0;
            continue;
        }
        if (!HasAvailable(id))
            continue;
        if (separatorDue) {
            TBBUTTON separator{};
            separator.fsStyle = BTNS_SEP;
            SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&separator));
            separatorDue = false;
        }
        AppendAvailable(id);
    }
}

bool CQVToolbar::HasAvailable(int id) const
{
    for (const TBBUTTON& button : m_available)
        if (button.idCommand == id)
            return true;
    return false;
}

void CQVToolbar::SetDropDownButtons()
{
    for (UINT id : {57600u, 57601u, 33309u, 32845u}) {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_STYLE;
        // The buttons are looked up by command id, and a negative answer means that the bar does
        // not hold this one.
        if (SendMessage(TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info)) < 0)
            continue;
        info.fsStyle |= BTNS_DROPDOWN;
        SendMessage(TB_SETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
    }
    // The available list is what the customise dialog and the layouts place: it gets the style too.
    for (TBBUTTON& button : m_available)
        if (button.idCommand == 57600 || button.idCommand == 57601 || button.idCommand == 33309 || button.idCommand == 32845)
            button.fsStyle |= BTNS_DROPDOWN;
}

std::vector<int> CQVToolbar::GetLayout() const
{
    std::vector<int> layout;
    const int count = static_cast<int>(SendMessage(TB_BUTTONCOUNT));
    for (int i = 0; i < count; ++i) {
        TBBUTTON button{};
        if (SendMessage(TB_GETBUTTON, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&button)))
            layout.push_back(button.fsStyle & BTNS_SEP ? -1 : button.idCommand);
    }
    return layout;
}

namespace {
std::wstring ToolbarLayoutKey(HWND toolbar)
{
    // Ids below 10 get a leading zero: 7 gives "Toolbar07", 12 gives "Toolbar12".
    return L"Toolbar" + std::wstring(GetDlgCtrlID(toolbar) < 10 ? L"0" : L"") + std::to_wstring(GetDlgCtrlID(toolbar));
}
}  // namespace

void CQVToolbar::SaveLayout(const std::wstring& iniPath)
{
    // The value is a comma-separated list such as "57600,-1,57601". An empty bar gives an empty
    // value, which LoadLayout treats as nothing saved.
    std::wstring value;
    for (int id : GetLayout()) {
        if (!value.empty())
            value += L',';
        value += std::to_wstring(id);
    }
    CQVProfile::GetInstance()->WriteString(L"Toolbar", ToolbarLayoutKey(m_hWnd).c_str(), value.c_str(), iniPath.c_str());
    // The user is told at once; the layout stays to be written by the next save or flush.
    if (!CQVProfile::GetInstance()->SaveFile(iniPath.c_str()))
        CQVProfile::GetInstance()->ReportWriteFailure(iniPath);
}

HRESULT CQVToolbar::LoadLayout(const std::wstring& iniPath)
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(L"Toolbar", ToolbarLayoutKey(m_hWnd).c_str(), iniPath.c_str(), value)
        || value.empty())
        return E_FAIL;
    Clear();
    size_t start = 0;
    // The comparison includes the end of the string, so a trailing comma yields one last empty
    // entry. For "57600,-1" start goes 0, 6, 9 and the loop ends, as 9 is past the length 8.
    while (start <= value.size()) {
        size_t comma = value.find(L',', start);
        if (comma == std::wstring::npos)
            comma = value.size();
        const int id = _wtoi(value.substr(start, comma - start).c_str());
        if (id == -1) {
            TBBUTTON separator{};
            separator.fsStyle = BTNS_SEP;
            SendMessage(TB_INSERTBUTTONW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&separator));
        } else {
            // 0 (also an empty or non-numeric entry) is the id of the available separators.
            AppendAvailable(id);
        }
        start = comma + 1;
    }
    return S_OK;
}

bool CQVToolbar::IsHelpAvailable() const
{
    if (!m_helpCommand)
        return false;
    // Help counts as available only if SendUpdateCmdUI succeeds for the command and the probe is
    // enabled afterwards.
    CPreCmdUI probe;
    probe.m_nID = m_helpCommand;
    return SendUpdateCmdUI(GetTopLevelParent(), m_helpCommand, &probe) && probe.IsEnabled();
}

void CQVToolbar::Customize(const std::wstring& iniPath)
{
    // The message returns only once the modal dialog has closed, so the layout saved next is the
    // user's final one.
    SendMessage(TB_CUSTOMIZE);
    SaveLayout(iniPath);
}

LRESULT CQVToolbar::OnReflectedNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    auto* header = reinterpret_cast<NMHDR*>(lParam);
    switch (header->code) {
    case TBN_QUERYINSERT:
    case TBN_QUERYDELETE:
        // TRUE allows the insertion or deletion, for whichever button is asked about.
        return TRUE;
    case TBN_RESET:
        SetDefaultButtons();
        return 0;
    case TBN_INITCUSTOMIZE:
        // A help button that would do nothing is not shown.
        return IsHelpAvailable() ? 0 : TBNRF_HIDEHELP;
    case TBN_CUSTHELP:
        // Checked again because the command's state can change while the dialog is open. Posting
        // lets this notification return before the command runs.
        if (IsHelpAvailable())
            ::PostMessageW(GetTopLevelParent(), WM_COMMAND, m_helpCommand, 0);
        return 0;
    case TBN_GETBUTTONINFOW: {
        auto* info = reinterpret_cast<NMTOOLBARW*>(lParam);
        // The dialog asks for index 0, 1, 2 and so on until it gets FALSE, so the end of
        // m_available ends its list.
        if (info->iItem < 0 || info->iItem >= static_cast<int>(m_available.size()))
            return FALSE;
        info->tbButton = m_available[info->iItem];
        // The tool-tip part of the command's string: the text after its first line feed.
        const wchar_t* text = nullptr;
        // With a buffer size of 0, LoadStringW returns a pointer into the resource itself. That
        // text need not end in a null, so the string is built from the returned length.
        const int length = LoadStringW(platform::ThisModule(), static_cast<UINT>(info->tbButton.idCommand),
                                       reinterpret_cast<LPWSTR>(&text), 0);
        std::wstring name = text && length > 0 ? std::wstring(text, length) : std::wstring();
        // "Open a file\nOpen" becomes "Open"; a string without a line feed is used whole.
        const size_t feed = name.find(L'\n');
        if (feed != std::wstring::npos)
            name.erase(0, feed + 1);
        // The copy is cut to the dialog's buffer and always terminated.
        if (info->pszText && info->cchText > 0)
            lstrcpynW(info->pszText, name.c_str(), info->cchText);
        return TRUE;
    }
    default:
        handled = FALSE;
        return 0;
    }
}
