// DialogImpl: the dialog procedure, modal and modeless creation, and data exchange.
#include "platform/DialogImpl.h"
#include "platform/CallbackException.h"
#include "platform/ModuleInstance.h"
#include <cerrno>
#include <cwchar>
#include <vector>

// Ties a dialog window to a C++ object, runs it modal or modeless, and moves values between its
// controls and variables. DoModal and Create leave the object in the pending slot; the dialog
// procedure takes it from there at the first message whose handle has no object yet, binds it, and
// hands that message and the later ones to RouteDialogMessage, which turns a handler's result into
// what the system expects of a dialog procedure. The Ddx functions work both ways: with save set
// they read the control into the variable, otherwise they write the variable to the control.
INT_PTR CALLBACK DialogImplRoot::DialogProc(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    auto* self = static_cast<DialogImplRoot*>(FromHandle(hWnd));
    if (!self) {
        self = static_cast<DialogImplRoot*>(GetPendingObject());
        // Emptied before the message is dispatched: a handler may create more windows, and those
        // must not pick up this object.
        SetPendingObject(nullptr);
        if (!self)
            return FALSE;
        self->Bind(hWnd);
    }
    return self->RouteDialogMessage(hWnd, uMsg, wParam, lParam);
}

INT_PTR DialogImplRoot::RouteDialogMessage(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    MSG msg{hWnd, uMsg, wParam, lParam, 0, {0, 0}};
    const MSG* savedMsg = nullptr;
    LRESULT result = 0;
    BOOL handled = BeginDispatch(msg, savedMsg, result);
    EndDispatch(hWnd, uMsg, savedMsg);  // may delete this: only locals below
    if (!handled)
        return uMsg == WM_INITDIALOG;  // without a handler the system sets the first focus
    switch (uMsg) {
    // These answer in the return value itself, not in DWLP_MSGRESULT.
    case WM_INITDIALOG:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return (INT_PTR)result;
    default:
        // For the remaining messages the system takes the result from DWLP_MSGRESULT once TRUE is
        // returned. The handler may have destroyed the window, hence the test.
        if (::IsWindow(hWnd))
            ::SetWindowLongPtrW(hWnd, DWLP_MSGRESULT, result);
        return TRUE;
    }
}

// Returns the value given to EndDialog, or -1 when the object already has a window, the same value
// the system gives for a failed creation. A template in memory is preferred to the resource id.
INT_PTR DialogImplRoot::DoModal(HWND hWndOwner, LPARAM initParam)
{
    if (m_hWnd)
        return -1;
    m_modal = true;
    // Another window's creation may still have its object waiting here. Putting it back afterwards
    // also clears this object when creation failed before any message took it.
    WindowImplRoot* saved = GetPendingObject();
    SetPendingObject(this);
    HINSTANCE inst = platform::ThisModule();
    INT_PTR r;
    if (m_charSet == platform::CharSet::Ansi)
        r = m_pTemplate ? ::DialogBoxIndirectParamA(inst, m_pTemplate, hWndOwner, &DialogProc, initParam)
                        : ::DialogBoxParamA(inst, MAKEINTRESOURCEA(GetTemplateId()), hWndOwner,
                                            &DialogProc, initParam);
    else
        r = m_pTemplate ? ::DialogBoxIndirectParamW(inst, m_pTemplate, hWndOwner, &DialogProc, initParam)
                        : ::DialogBoxParamW(inst, MAKEINTRESOURCEW(GetTemplateId()), hWndOwner,
                                            &DialogProc, initParam);
    SetPendingObject(saved);
    // Comes after the slot is restored, since an exception leaving here skips the rest.
    platform::RethrowCallbackException();
    return r;
}

HWND DialogImplRoot::Create(HWND hWndOwner, LPARAM initParam)
{
    if (m_hWnd)
        return nullptr;
    m_modal = false;
    WindowImplRoot* saved = GetPendingObject();
    SetPendingObject(this);
    HINSTANCE inst = platform::ThisModule();
    HWND h;
    if (m_charSet == platform::CharSet::Ansi)
        h = m_pTemplate ? ::CreateDialogIndirectParamA(inst, m_pTemplate, hWndOwner, &DialogProc, initParam)
                        : ::CreateDialogParamA(inst, MAKEINTRESOURCEA(GetTemplateId()), hWndOwner,
                                               &DialogProc, initParam);
    else
        h = m_pTemplate ? ::CreateDialogIndirectParamW(inst, m_pTemplate, hWndOwner, &DialogProc, initParam)
                        : ::CreateDialogParamW(inst, MAKEINTRESOURCEW(GetTemplateId()), hWndOwner,
                                               &DialogProc, initParam);
    SetPendingObject(saved);
    return h ? m_hWnd : nullptr;
}

// A modal dialog must end through the system's EndDialog, which stops its message loop; a modeless
// one is destroyed directly and the result is dropped.
BOOL DialogImplRoot::EndDialog(INT_PTR result)
{
    if (!m_hWnd)
        return FALSE;
    if (m_modal)
        return ::EndDialog(m_hWnd, result);
    return ::DestroyWindow(m_hWnd);
}

BOOL DialogImplRoot::DoDataExchange(BOOL, UINT)
{
    return TRUE;
}

// Puts the focus on the refused field with its whole text selected, so that typing replaces it.
void DialogImplRoot::OnDataExchangeError(int id)
{
    ::MessageBeep(MB_ICONEXCLAMATION);
    HWND ctl = GetDlgItem(id);
    if (!ctl)
        return;
    ::SetFocus(ctl);
    ::SendMessageW(ctl, EM_SETSEL, 0, -1);
}

BOOL DialogImplRoot::DdxText(int id, std::wstring& value, BOOL save, int maxLength)
{
    HWND ctl = GetDlgItem(id);
    // A missing control fails only a save; a load just skips it.
    if (!ctl)
        return !save;
    if (save) {
        std::wstring text = Window(ctl).GetWindowText();
        // The edit limit does not hold for text set by program, so check it here too.
        if (maxLength > 0 && (int)text.size() > maxLength) {
            OnDataExchangeError(id);
            return FALSE;
        }
        // Assigned only after the length check, so a refused text leaves the variable as it was. A
        // maxLength of 0 means no limit.
        value = text;
    } else {
        if (maxLength > 0)
            ::SendMessageW(ctl, EM_LIMITTEXT, maxLength, 0);
        ::SetWindowTextW(ctl, value.c_str());
    }
    return TRUE;
}

BOOL DialogImplRoot::DdxInt(int id, int& value, BOOL save, int minValue, int maxValue)
{
    HWND ctl = GetDlgItem(id);
    if (!ctl)
        return !save;
    if (!save) {
        ::SetWindowTextW(ctl, std::to_wstring(value).c_str());
        return TRUE;
    }
    std::wstring text = Window(ctl).GetWindowText();
    size_t b = text.find_first_not_of(L" \t");
    size_t e = text.find_last_not_of(L" \t");
    // Blanks around the number are dropped: two spaces, 42 and a space give b = 2 and e = 3, so
    // substr(2, 2) keeps "42".
    text = b == std::wstring::npos ? std::wstring() : text.substr(b, e - b + 1);
    wchar_t* end = nullptr;
    errno = 0;
    long long n = text.empty() ? 0 : std::wcstoll(text.c_str(), &end, 10);
    // The empty test must come first, because end is still null then. "12a" stops at the a and is
    // refused; 3000000000 is compared in 64 bits, so it fails the range instead of wrapping in the
    // cast below.
    if (text.empty() || errno == ERANGE || *end != 0 || n < minValue || n > maxValue) {
        OnDataExchangeError(id);
        return FALSE;
    }
    value = (int)n;
    return TRUE;
}

BOOL DialogImplRoot::DdxCheck(int id, int& value, BOOL save)
{
    HWND ctl = GetDlgItem(id);
    if (!ctl)
        return !save;
    if (save) {
        LRESULT s = ::SendMessageW(ctl, BM_GETCHECK, 0, 0);
        // The third state travels as 2, and the bool overload turns it into true.
        value = s == BST_CHECKED ? 1 : s == BST_INDETERMINATE ? 2 : 0;
    } else {
        ::SendMessageW(ctl, BM_SETCHECK,
                       value == 1 ? BST_CHECKED : value == 2 ? BST_INDETERMINATE : BST_UNCHECKED, 0);
    }
    return TRUE;
}

BOOL DialogImplRoot::DdxCheck(int id, bool& value, BOOL save)
{
    int v = value ? 1 : 0;
    if (!DdxCheck(id, v, save))
        return FALSE;
    if (save)
        value = v != 0;
    return TRUE;
}

BOOL DialogImplRoot::DdxRadio(int firstId, int& value, BOOL save)
{
    HWND ctl = GetDlgItem(firstId);
    if (!ctl)
        return !save;
    // Stays -1 when no button is checked. Loading -1 matches no index and so unchecks the whole
    // group; a checked third button saves as 2.
    if (save)
        value = -1;
    // The group runs from the first button to the next control with WS_GROUP.
    int index = 0;
    for (HWND h = ctl; h; h = ::GetWindow(h, GW_HWNDNEXT), ++index) {
        if (h != ctl && (::GetWindowLongPtrW(h, GWL_STYLE) & WS_GROUP))
            break;
        if (save) {
            if (::SendMessageW(h, BM_GETCHECK, 0, 0) == BST_CHECKED)
                value = index;
        } else {
            ::SendMessageW(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
        }
    }
    return TRUE;
}

BOOL DialogImplRoot::DdxComboIndex(int id, int& value, BOOL save)
{
    HWND ctl = GetDlgItem(id);
    if (!ctl)
        return !save;
    wchar_t cls[32] = {};
    ::GetClassNameW(ctl, cls, 32);
    bool list = _wcsicmp(cls, L"ListBox") == 0;
    if (save) {
        LRESULT s = ::SendMessageW(ctl, list ? LB_GETCURSEL : CB_GETCURSEL, 0, 0);
        // No selection comes back negative and is stored as -1; writing -1 clears the selection
        // again.
        value = s < 0 ? -1 : (int)s;
    } else {
        ::SendMessageW(ctl, list ? LB_SETCURSEL : CB_SETCURSEL, (WPARAM)value, 0);
    }
    return TRUE;
}
