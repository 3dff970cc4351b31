// CQVAccelEdit: capturing one or two strokes as the user presses them.
#include "widgets/CQVAccelEdit.h"

#include "settings/AccelKeyText.h"

CQVAccelEdit::CQVAccelEdit()
{
    ForgetStrokes();
}

CQVAccelEdit::~CQVAccelEdit()
{
    if (m_hWnd)
        UnsubclassWindow();
}

BOOL CQVAccelEdit::Attach(HWND dialog, int id)
{
    HWND edit = ::GetDlgItem(dialog, id);
    return edit && SubclassWindow(edit);
}

void CQVAccelEdit::ForgetStrokes()
{
    m_first = ACCEL{};
    m_second = ACCEL{};
    m_count = 0;
}

void CQVAccelEdit::Clear()
{
    ForgetStrokes();
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, L"");
}

BYTE CQVAccelEdit::HeldModifiers()
{
    BYTE held = 0;
    if (GetKeyState(VK_CONTROL) < 0)
        held |= FCONTROL;
    if (GetKeyState(VK_SHIFT) < 0)
        held |= FSHIFT;
    if (GetKeyState(VK_MENU) < 0)
        held |= FALT;
    return held;
}

LRESULT CQVAccelEdit::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_armed = 0;
    handled = FALSE;
    return 0;
}

LRESULT CQVAccelEdit::OnButtonDown(UINT, WPARAM, LPARAM, BOOL& handled)
{
    m_armed = 1;
    ::SetFocus(m_hWnd);
    handled = FALSE;
    return 0;
}

LRESULT CQVAccelEdit::OnKey(UINT message, WPARAM key, LPARAM, BOOL& handled)
{
    if (!m_armed) {
        m_armed = 1;
        return 0;
    }
    const bool down = message == WM_KEYDOWN || message == WM_SYSKEYDOWN;
    if (key == VK_BACK) {
        if (!down) {
            handled = FALSE;
            return 0;
        }
        Clear();
        return 0;
    }
    if (down && m_count == 2) {
        // A new capture: a modifier still held belongs to its first stroke.
        ForgetStrokes();
        m_first.fVirt = HeldModifiers();
    }
    if (key == VK_SHIFT || key == VK_CONTROL || key == VK_MENU) {
        const BYTE bit = key == VK_SHIFT ? FSHIFT : key == VK_CONTROL ? FCONTROL : FALT;
        if (m_count < 2) {
            ACCEL& stroke = m_count == 0 ? m_first : m_second;
            stroke.fVirt = static_cast<BYTE>(down ? stroke.fVirt | bit : stroke.fVirt & ~bit);
        }
        handled = FALSE;
        return 0;
    }
    if (key == VK_PROCESSKEY || !down) {
        handled = FALSE;
        return 0;
    }
    ACCEL& stroke = m_count == 0 ? m_first : m_second;
    stroke.key = static_cast<WORD>(key);
    // A modifier held now counts even when its own message went elsewhere: the press that armed
    // the edit (focus given by the program, the user already holding Ctrl) is swallowed.
    stroke.fVirt |= FVIRTKEY | HeldModifiers();
    ++m_count;
    if (m_count == 1)
        m_second.fVirt = HeldModifiers();   // so that a modifier still held is part of the next stroke
    std::wstring text = GetAccelPairText(&m_first, m_count == 2 ? &m_second : nullptr);
    ::SetWindowTextW(m_hWnd, text.c_str());
    return 0;
}
