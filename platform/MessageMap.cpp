// Notification reflection: messages a control sends its parent, sent back to the control.
#include "platform/MessageMap.h"

namespace {
// The child a reflectable message is about, or null when the message is not one of them.
HWND ReflectionTarget(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam)
{
    switch (uMsg) {
    case WM_COMMAND:
        return (HWND)lParam;  // null for menus and accelerators: nothing to reflect
    case WM_NOTIFY:
        return lParam ? ((NMHDR*)lParam)->hwndFrom : nullptr;
    case WM_PARENTNOTIFY:
        // Only creation and destruction name the child; mouse notices carry a point.
        return (LOWORD(wParam) == WM_CREATE || LOWORD(wParam) == WM_DESTROY) ? (HWND)lParam
                                                                             : nullptr;
    case WM_DRAWITEM:
        return (wParam && lParam) ? ((DRAWITEMSTRUCT*)lParam)->hwndItem : nullptr;
    case WM_MEASUREITEM:
        return (wParam && lParam) ? ::GetDlgItem(hWndParent, ((MEASUREITEMSTRUCT*)lParam)->CtlID)
                                  : nullptr;
    case WM_COMPAREITEM:
        return (wParam && lParam) ? ((COMPAREITEMSTRUCT*)lParam)->hwndItem : nullptr;
    case WM_DELETEITEM:
        return (wParam && lParam) ? ((DELETEITEMSTRUCT*)lParam)->hwndItem : nullptr;
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_HSCROLL:
    case WM_VSCROLL:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        return (HWND)lParam;
    default:
        return nullptr;
    }
}
}  // namespace

BOOL platform::ReflectNotification(HWND hWndParent, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                   LRESULT& lResult)
{
    HWND child = ReflectionTarget(hWndParent, uMsg, wParam, lParam);
    // Only a real child of ours: a forged handle must not route messages to other windows.
    if (!child || !::IsWindow(child) || !::IsChild(hWndParent, child))
        return FALSE;
    lResult = ::SendMessageW(child, kReflectBase + uMsg, wParam, lParam);
    return TRUE;
}

BOOL platform::DefaultReflectionHandler(HWND hWnd, UINT uMsg, WPARAM wParam, LPARAM lParam,
                                        LRESULT& lResult)
{
    if (uMsg < kReflectBase)
        return FALSE;
    switch (uMsg - kReflectBase) {
    case WM_COMMAND: case WM_NOTIFY: case WM_PARENTNOTIFY: case WM_DRAWITEM:
    case WM_MEASUREITEM: case WM_COMPAREITEM: case WM_DELETEITEM: case WM_VKEYTOITEM:
    case WM_CHARTOITEM: case WM_HSCROLL: case WM_VSCROLL: case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG: case WM_CTLCOLOREDIT: case WM_CTLCOLORLISTBOX: case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLORSCROLLBAR: case WM_CTLCOLORSTATIC:
        break;
    default:
        return FALSE;
    }
    lResult = ::DefWindowProcW(hWnd, uMsg - kReflectBase, wParam, lParam);
    return TRUE;
}
