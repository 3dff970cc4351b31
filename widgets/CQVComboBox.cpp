// CQVComboBox and CQVComboBoxEdit: list synchronisation and the edit part's keys.
#include "widgets/CQVComboBox.h"

// Handles the keys of a combo box's edit part and keeps the combo box's list in step with a
// history. The edit part claims all keys from the dialog, so Tab, Enter and Escape have to be
// carried out here: they move the focus, close an open list or become dialog commands. The list
// methods work directly on the control's strings and keep no copy, so Attach has to succeed before
// they are used.
LRESULT CQVComboBoxEdit::OnKeyDown(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    if ((key == VK_UP || key == VK_DOWN) && !IsDropped())
        ::SendMessageW(Combo(), CB_SHOWDROPDOWN, TRUE, 0);
    else if ((key == VK_LEFT || key == VK_RIGHT) && IsDropped())
        ::SendMessageW(Combo(), CB_SHOWDROPDOWN, FALSE, 0);
    handled = FALSE;  // the edit box moves its caret or selection as usual
    return 0;
}

LRESULT CQVComboBoxEdit::OnChar(UINT, WPARAM key, LPARAM, BOOL& handled)
{
    HWND combo = Combo();
    HWND dialog = ::GetParent(combo);
    // The search for the next control starts from the combo box, because that is the dialog's
    // control and the edit part is only its child.
    if (key == VK_TAB) {
        ::SetFocus(::GetNextDlgTabItem(dialog, combo, (GetKeyState(VK_SHIFT) & 0x8000) != 0));
        return 0;
    }
    if (key != VK_RETURN && key != VK_ESCAPE) {
        handled = FALSE;
        return 0;
    }
    // With the list open, Enter or Escape only closes it; the dialog hears of the key when it is
    // pressed again.
    if (IsDropped()) {
        ::SendMessageW(combo, CB_SHOWDROPDOWN, FALSE, 0);
        return 0;
    }
    ::SendMessageW(dialog, WM_QV_COMBO_KEY, key, ::GetDlgCtrlID(combo));
    // The dialog has finished handling WM_QV_COMBO_KEY by now, as that was sent; the command is
    // posted and follows later.
    if (key == VK_ESCAPE) {
        ::PostMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
    } else {
        // The default button is clicked: its id alone, as a click of it would send.
        LRESULT defId = ::SendMessageW(dialog, DM_GETDEFID, 0, 0);
        // Without a default button, Enter does nothing beyond the message already sent.
        if (HIWORD(defId) == DC_HASDEFID)
            ::PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(LOWORD(defId), BN_CLICKED), 0);
    }
    return 0;
}

bool CQVComboBoxEdit::IsDropped() const
{
    return ::SendMessageW(Combo(), CB_GETDROPPEDSTATE, 0, 0) != FALSE;
}

BOOL CQVComboBox::Attach(HWND dialog, int id)
{
    HWND combo = ::GetDlgItem(dialog, id);
    if (!combo || !SubclassWindow(combo))
        return FALSE;
    // A drop-down list has no edit part.
    if (HWND edit = ::GetWindow(combo, GW_CHILD))
        m_edit.SubclassWindow(edit);
    return TRUE;
}

namespace {
std::wstring ItemText(HWND combo, int index)
{
    LRESULT length = ::SendMessageW(combo, CB_GETLBTEXTLEN, static_cast<WPARAM>(index), 0);
    if (length <= 0)
        return std::wstring();
    // The reported length leaves out the terminating null that CB_GETLBTEXT writes, hence one
    // character more; the resize below cuts it off again.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    LRESULT got = ::SendMessageW(combo, CB_GETLBTEXT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(text.data()));
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}
}  // namespace

// Compares position by position and replaces what differs. For a list A, B, C and wanted items A,
// C: A stays, B is replaced by C giving A, C, C, and the surplus third item is deleted. A
// replacement deletes one item and inserts one, so count stays right during the loop.
void CQVComboBox::SyncItems(const std::vector<std::wstring>& items)
{
    const int wanted = static_cast<int>(items.size());
    int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    for (int i = 0; i < wanted; ++i) {
        if (i < count) {
            if (ItemText(m_hWnd, i) == items[static_cast<size_t>(i)])
                continue;
            SendMessage(CB_DELETESTRING, static_cast<WPARAM>(i));
            SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(items[static_cast<size_t>(i)].c_str()));
        } else {
            SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(items[static_cast<size_t>(i)].c_str()));
        }
    }
    // Later items move up after each deletion, so the surplus is always deleted at the same index.
    for (count = static_cast<int>(SendMessage(CB_GETCOUNT)); count > wanted; --count)
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(wanted));
    // The next call compares this empty item like any other and replaces it when the first wanted
    // text is not empty.
    if (SendMessage(CB_GETCOUNT) == 0)
        SendMessage(CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(L""));
}

int CQVComboBox::FindText(int start, const wchar_t* text) const
{
    if (!text)
        return CB_ERR;
    if (*text)
        return static_cast<int>(SendMessage(CB_FINDSTRINGEXACT, static_cast<WPARAM>(start), reinterpret_cast<LPARAM>(text)));
    // The combo box's own search cannot look for an empty text.
    const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)) == 0)
            return i;
    return CB_ERR;
}

// With position 0 and the text found at 3, the item is deleted there, inserted at 0 and selected.
// The search ignores case, so a moved item takes on the spelling of the text passed in.
int CQVComboBox::PromoteItem(const std::wstring& text, int position)
{
    const int found = FindText(-1, text.c_str());
    if (found == position)
        return found;
    // CB_ERR is -1 and would also be below the position, so it is excluded first.
    if (found != CB_ERR && found < position)
        return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(found)));
    if (found != CB_ERR)
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(found));
    // A position past the end (a short history) appends: the combo box refuses such an index.
    const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    const int at = position > count ? count : position;
    const LRESULT inserted = SendMessage(CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text.c_str()));
    return static_cast<int>(SendMessage(CB_SETCURSEL, static_cast<WPARAM>(inserted)));
}

void CQVComboBox::RemoveEmptyItems()
{
    std::vector<int> empty;
    const int count = static_cast<int>(SendMessage(CB_GETCOUNT));
    for (int i = 0; i < count; ++i)
        if (SendMessage(CB_GETLBTEXTLEN, static_cast<WPARAM>(i)) <= 0)
            empty.push_back(i);
    // Deletes from the highest index down so that the collected indexes stay right: with empty
    // items at 1 and 3, deleting 1 first would move the other to 2.
    for (auto it = empty.rbegin(); it != empty.rend(); ++it)
        SendMessage(CB_DELETESTRING, static_cast<WPARAM>(*it));
}
