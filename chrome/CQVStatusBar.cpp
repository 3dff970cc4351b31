// CQVStatusBar: the frame's panes, and the clicks that open the encoding and line-end menus.
#include "chrome/CQVStatusBar.h"

#include "platform/AppModule.h"
#include "resources/FrameCommandIds.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"

namespace {
// Left to right; each fixed pane is as wide as its id's sample string ("12345678行 12345桁",
// " 0x0000 ", "Unicode(UTF-16,BE,BOM)", "CR+LF", "REC", "挿入").
const int kFramePanes[] = {ID_PANE_DEFAULT,  ID_PANE_POSITION,  ID_PANE_CHARACTER,  ID_PANE_ENCODING,
                           ID_PANE_LINE_END, ID_PANE_RECORDING, ID_PANE_INSERT_MODE};

POINT StatusClickPoint(LPARAM lParam)
{
    // Each half goes through short to keep its sign: 0xFFFF is read as -1, not 65535.
    return POINT{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
}
}  // namespace

CQVStatusBar::~CQVStatusBar() { DeleteOwnedFont(); }

HWND CQVStatusBar::Create(HWND frame) { return CQVSkinStatusBar::Create(frame, IDS_IDLE_MESSAGE, ID_STATUS_BAR); }

BOOL CQVStatusBar::SetFramePanes() { return SetPanes(kFramePanes, ARRAYSIZE(kFramePanes)); }

int CQVStatusBar::GetPaneIdAt(POINT client) const
{
    // Panes are tried from the left and the first hit wins. PtInRect leaves out the right and
    // bottom edges, and a pane whose rectangle cannot be had is passed over.
    for (int i = 0; i < GetPaneCount(); ++i) {
        RECT pane{};
        if (Bar().GetRect(i, &pane) && ::PtInRect(&pane, client))
            return m_paneIds[static_cast<size_t>(i)];
    }
    return 0;
}

void CQVStatusBar::ClearDocumentPanes()
{
    for (int id : m_paneIds)
        if (id != ID_PANE_DEFAULT)
            SetPaneText(id, L"");
}

void CQVStatusBar::SetOwnedFont(HFONT font)
{
    // The bar takes the new font before the old one is deleted, so it never draws with a deleted
    // handle. The same font given again is kept.
    SetFont(font);
    if (font != m_ownedFont)
        DeleteOwnedFont();
    m_ownedFont = font;
}

void CQVStatusBar::DeleteOwnedFont()
{
    if (m_ownedFont)
        DeleteObject(m_ownedFont);
    m_ownedFont = nullptr;
}

// The handle is nulled after deletion, so the destructor's own call then finds nothing left to
// free.
void CQVStatusBar::OnFinalMessage(HWND) { DeleteOwnedFont(); }

LRESULT CQVStatusBar::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int id = GetPaneIdAt(StatusClickPoint(lParam));
    // A click on one of the other panes, or beside them all, gives -1 and ends here.
    const int subMenu = id == ID_PANE_ENCODING ? kReopenMenu : id == ID_PANE_LINE_END ? kLineEndMenu : -1;
    if (subMenu < 0)
        return 0;
    // The popup belongs to the loaded menu, so destroying that menu at the end frees both. It has
    // to stay alive until the tracking returns.
    HMENU menu = LoadMenuW(g_appModule.GetResourceInstance(), MAKEINTRESOURCEW(IDR_COMMAND_LIST));
    HMENU popup = menu ? GetSubMenu(menu, subMenu) : nullptr;
    RECT pane{};
    if (popup && GetPaneRect(id, &pane)) {
        // The pane's rectangle is in client coordinates, while the menu is placed on the screen.
        POINT at{pane.left, pane.top};
        ::ClientToScreen(m_hWnd, &at);
        const UINT flags = TPM_RIGHTBUTTON | TPM_VERTICAL;
        if (m_menuTracker)
            m_menuTracker(popup, flags, at);
        else
            ::TrackPopupMenuEx(popup, flags, at.x, at.y, ::GetAncestor(m_hWnd, GA_ROOT), nullptr);
    }
    if (menu)
        DestroyMenu(menu);
    return 0;
}

LRESULT CQVStatusBar::OnLButtonDblClk(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The command is posted, so this handler has returned before the jump starts.
    if (GetPaneIdAt(StatusClickPoint(lParam)) == ID_PANE_POSITION)
        ::PostMessageW(::GetAncestor(m_hWnd, GA_ROOT), WM_COMMAND, ID_EDIT_JUMP, 0);
    return 0;
}
