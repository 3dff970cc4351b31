// CQVSkinComboBox: the search box over the rebar's skin picture and its delete button.
#include "widgets/CQVSkinComboBox.h"

#include <string>

#include "base/ProgramMessages.h"
#include "base/WindowHelpers.h"
#include "platform/AppModule.h"
#include "platform/GdiDraw.h"
#include "widgets/CQVSkinManager.h"

namespace {

// Paints a combo box and its edit part over the rebar's skin picture, and falls back to the
// ordinary painting when no rebar skin is loaded. The edit is subclassed once, either when the
// combo box announces its creation or at the end of Create. Text changes arrive as EN_UPDATE and
// narrow or widen the edit; the text length remembered there decides whether the cross is drawn
// and whether a click on it counts. A click on the cross only notifies the parent, which has to
// clear the text itself.
bool IsReBarSkinned() { return CQVSkinManager::GetInstance()->IsGroupLoaded(QV_SKIN_ITEM_REBAR); }

// The rectangle of a window in the client coordinates of another.
RECT ComboWindowRectIn(HWND window, HWND in)
{
    RECT r{};
    ::GetWindowRect(window, &r);
    ::MapWindowPoints(nullptr, in, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

}  // namespace

// ---- The edit part ----

LRESULT CQVSkinComboBoxEdit::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The default painting is kept for a caller's device context, for a missing skin and for the
    // focused edit, which needs its selection drawn.
    if (wParam || !IsReBarSkinned() || ::GetFocus() == m_hWnd) {
        handled = FALSE;
        return 0;
    }
    // Without the focus the text lies on the combo box's picture of the rebar.
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    const int length = ::GetWindowTextLengthW(m_hWnd);
    // One character more for the terminating null; the resize below then cuts the string to the
    // count really copied.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    text.resize(static_cast<size_t>(::GetWindowTextW(m_hWnd, text.data(), length + 1)));
    RECT client{};
    GetClientRect(&client);
    GdiSelect font(dc, reinterpret_cast<HGDIOBJ>(SendMessage(WM_GETFONT)), false);
    SetBkMode(dc, TRANSPARENT);
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    if (skin->GetFlag(QV_SKIN_ITEM_REBAR_TEXT_SHADOW)) {
        // The shadow goes one pixel right and down and is drawn first, so that the text covers it.
        RECT shadow = client;
        OffsetRect(&shadow, 1, 1);
        SetTextColor(dc, skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_TEXT_SHADOW));
        DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &shadow, DT_NOPREFIX | DT_VCENTER);
    }
    SetTextColor(dc, skin->GetColor(QV_SKIN_COLOR_COMMANDBAR_TEXT));
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &client, DT_NOPREFIX | DT_VCENTER);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CQVSkinComboBoxEdit::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Under a skin the background is reported as erased without being filled, which keeps the
    // combo box's picture visible behind the transparent text.
    if (!IsReBarSkinned())
        handled = FALSE;
    return 1;
}

LRESULT CQVSkinComboBoxEdit::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The box behind the edit turns white while the edit has the focus.
    ::InvalidateRect(GetParent(), nullptr, FALSE);
    handled = FALSE;
    return 0;
}

LRESULT CQVSkinComboBoxEdit::OnSetText(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // A text set from code changes the room of the delete button as typing does.
    ::PostMessageW(GetParent(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_UPDATE), reinterpret_cast<LPARAM>(m_hWnd));
    handled = FALSE;
    return 0;
}

// ---- The combo box ----

HWND CQVSkinComboBox::Create(HWND parent, const RECT& rect, DWORD style, UINT id)
{
    WindowClassSpec spec;
    spec.name = L"VemoSkinComboBox";
    spec.superclassOf = WC_COMBOBOXW;
    static const char key = 0;
    const ATOM atom = platform::RegisterWindowClass(spec, &key, &WindowImplRoot::StartWindowProc, &m_defaultProc);
    if (!atom)
        return nullptr;
    // The edit may already be attached when this returns, since WM_PARENTNOTIFY arrives while the
    // combo box creates its children.
    HWND combo = CreateImpl(MAKEINTATOM(atom), parent, &rect, nullptr, style | WS_CHILD | CBS_DROPDOWN, 0, id, nullptr);
    // The edit is taken when its creation is announced; a combo box that announced nothing
    // gives it here.
    if (combo && !m_skinEdit.m_hWnd)
        AttachEdit(::GetDlgItem(combo, kEditId));
    return combo;
}

// Both the creation notice and Create call this; the handle test keeps the edit from being
// subclassed twice.
void CQVSkinComboBox::AttachEdit(HWND edit)
{
    if (edit && !m_skinEdit.m_hWnd)
        m_skinEdit.SubclassWindow(edit);
}

RECT CQVSkinComboBox::GetEditRect() const
{
    return m_skinEdit.m_hWnd ? ComboWindowRectIn(m_skinEdit.m_hWnd, m_hWnd) : RECT{};
}

RECT CQVSkinComboBox::GetDeleteButtonRect() const
{
    // An edit ending at 100 gives a button from 100 to 112. The rectangle is computed even without
    // text, so callers test the text length as well.
    const RECT edit = GetEditRect();
    return RECT{edit.right, edit.top, edit.right + kButtonSize, edit.bottom};
}

LRESULT CQVSkinComboBox::OnParentNotify(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // For WM_CREATE the high word holds the child's id and lParam its window.
    if (LOWORD(wParam) == WM_CREATE && HIWORD(wParam) == kEditId)
        AttachEdit(reinterpret_cast<HWND>(lParam));
    handled = FALSE;
    return 0;
}

LRESULT CQVSkinComboBox::OnCommand(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (HIWORD(wParam) == EN_UPDATE)
        UpdateEditWidth();
    handled = FALSE;
    return 0;
}

// Moves the edit's right side only when the text changes between empty and not empty. With the
// right side at 112, typing the first character moves it to 100, further typing leaves it there,
// and clearing the text moves it back to 112. Without the remembered length each keystroke would
// take another 12 pixels.
void CQVSkinComboBox::UpdateEditWidth()
{
    if (!m_skinEdit.m_hWnd)
        return;
    const int now = ::GetWindowTextLengthW(m_hWnd);
    RECT edit = GetEditRect();
    if (m_textLength == 0 && now > 0)
        edit.right -= kButtonSize;
    else if (m_textLength > 0 && now == 0)
        edit.right += kButtonSize;
    m_textLength = now;
    ::MoveWindow(m_skinEdit.m_hWnd, edit.left, edit.top, edit.right - edit.left, edit.bottom - edit.top, TRUE);
}

LRESULT CQVSkinComboBox::OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    // The casts keep the sign, as client coordinates can be negative.
    const POINT at{static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))};
    const RECT button = GetDeleteButtonRect();
    // The length test matters: without text the edit covers this area and no cross is drawn.
    if (m_textLength > 0 && ::PtInRect(&button, at)) {
        // The list does not drop down for the cross.
        ::PostMessageW(GetParent(), WM_QV_COMBO_DELETE_BUTTON, 0, 0);
        return 0;
    }
    handled = FALSE;
    return 0;
}

LRESULT CQVSkinComboBox::OnEraseBackground(UINT, WPARAM, LPARAM, BOOL& handled)
{
    if (!IsReBarSkinned())
        handled = FALSE;
    return 1;
}

LRESULT CQVSkinComboBox::OnPaint(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    if (wParam) {
        handled = FALSE;
        return 0;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    PaintCombo(dc);
    ::EndPaint(m_hWnd, &ps);
    return 0;
}

LRESULT CQVSkinComboBox::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    PaintCombo(reinterpret_cast<HDC>(wParam));
    return 0;
}

void CQVSkinComboBox::PaintCombo(HDC dc)
{
    // Held over the test and the painting, so that both work with the same skin.
    CQVSkinLock lock;
    if (IsReBarSkinned()) {
        PaintOverReBar(dc);
    } else {
        const RECT edit = GetEditRect();
        const int saved = SaveDC(dc);
        // Keeps the default painting out of the edit's area, which the edit paints itself.
        ExcludeClipRect(dc, edit.left, edit.top, edit.right, edit.bottom);
        // The combo box's own procedure draws into the device context passed as wParam.
        DefWindowProc(WM_PAINT, reinterpret_cast<WPARAM>(dc), 0);
        RestoreDC(dc, saved);
    }
    DrawDeleteButton(dc);
}

void CQVSkinComboBox::PaintOverReBar(HDC dc)
{
    CQVSkinManager* skin = CQVSkinManager::GetInstance();
    RECT box{};
    GetClientRect(&box);
    box.right -= 1;
    box.bottom -= 1;
    const int thumb = GetSystemMetrics(SM_CXHTHUMB);
    const RECT arrow{box.right - thumb, box.top, box.right, box.bottom};
    // The picture is laid as the rebar lays it, so that its pattern lines up with the bar behind.
    HWND rebar = ::GetParent(GetParent());
    // Usually starts left of the box: a box 200 pixels into the rebar gets a left of -200, and the
    // clip region lets through only the part of the picture behind it.
    const RECT rebarRect = rebar ? ComboWindowRectIn(rebar, m_hWnd) : box;
    HWND focus = ::GetFocus();
    const bool focused = focus && (focus == m_hWnd || ::IsChild(m_hWnd, focus));
    const int saved = SaveDC(dc);
    // With the focus only the arrow part shows the picture; the rest stays white for typing.
    const RECT& veiled = focused ? arrow : box;
    if (focused)
        FillSolidRect(dc, box, RGB(255, 255, 255));
    IntersectClipRect(dc, veiled.left, veiled.top, veiled.right, veiled.bottom);
    DrawSkinImage(dc, skin->GetImage(QV_SKIN_PART_REBAR), skin->GetSkinType(QV_SKIN_ITEM_REBAR), rebarRect);
    AlphaFillRect(dc, veiled, RGB(255, 255, 255), 128);
    RestoreDC(dc, saved);

    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xC0, 0xC0, 0xC0));
    {
        GdiSelect selectPen(dc, pen, true);
        GdiSelect hollow(dc, GetStockObject(NULL_BRUSH), false);
        Rectangle(dc, box.left, box.top, box.right, box.bottom);
        MoveToEx(dc, box.right - thumb, box.top, nullptr);
        LineTo(dc, box.right - thumb, box.bottom);
    }
    const int cx = (arrow.left + arrow.right) / 2;
    const int cy = (box.top + box.bottom) / 2;
    // For a centre of (100, 10) the corners are (97, 8), (103, 8) and (100, 11), a small triangle
    // pointing down.
    const POINT triangle[] = {{cx - 3, cy - 2}, {cx + 3, cy - 2}, {cx, cy + 1}};
    {
        GdiSelect blackPen(dc, GetStockObject(BLACK_PEN), false);
        GdiSelect blackBrush(dc, GetStockObject(BLACK_BRUSH), false);
        Polygon(dc, triangle, 3);
    }
}

bool CQVSkinComboBox::LoadDeleteButtonImage()
{
    return m_deleteButton.LoadResource(g_appModule.GetResourceInstance(), L"IDP_CMB_DELBTN", L"PNG");
}

void CQVSkinComboBox::DrawDeleteButton(HDC dc)
{
    if (m_textLength <= 0)
        return;
    // A resource that cannot be read now is tried again at the next paint.
    if (m_deleteButton.IsNull() && !LoadDeleteButtonImage())
        return;
    const RECT edit = GetEditRect();
    // The 6 is half the button's size, which centres a picture 12 high on the edit.
    m_deleteButton.Draw(dc, edit.right, (edit.top + edit.bottom) / 2 - 6);
}
