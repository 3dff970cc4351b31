// CQVExternalToolbar: filling the external tools' bar from the tool list.
#include "widgets/CQVExternalToolbar.h"

#include <cstdlib>
#include <string>
#include <vector>

#include "widgets/CQVToolIconReadAhead.h"

CQVExternalToolbar::~CQVExternalToolbar()
{
    // When the object goes first, the images go with it; when the window went first, they went
    // with the window.
    if (m_images && m_hWnd && ::IsWindow(m_hWnd) &&
        reinterpret_cast<HIMAGELIST>(SendMessage(TB_GETIMAGELIST)) == m_images) {
        SendMessage(TB_SETIMAGELIST, 0, 0);
        ::ImageList_Destroy(m_images);
    }
}

SIZE CQVExternalToolbar::ButtonSize(int fontHeight)
{
    const int h = std::abs(fontHeight);
    return h < 16 ? SIZE{23, 23} : SIZE{23, h + 7};
}

SIZE CQVExternalToolbar::BitmapSize(int fontHeight)
{
    const int h = std::abs(fontHeight);
    return SIZE{16, h < 16 ? 16 : h};
}

HWND CQVExternalToolbar::Create(HWND parent)
{
    const DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | TBSTYLE_FLAT | TBSTYLE_TOOLTIPS |
                        CCS_NODIVIDER | CCS_NOPARENTALIGN | CCS_NORESIZE;
    HWND window = ::CreateWindowExW(0, TOOLBARCLASSNAMEW, nullptr, style, 0, 0, 10, 10, parent,
                                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(kControlId)), nullptr, nullptr);
    if (!window)
        return nullptr;
    if (!SubclassWindow(window)) {
        ::DestroyWindow(window);
        return nullptr;
    }
    Fill();
    return m_hWnd;
}

void CQVExternalToolbar::Fill()
{
    if (!m_hWnd || m_filling)
        return;
    struct Filling {
        bool& flag;
        explicit Filling(bool& f) : flag(f) { flag = true; }
        ~Filling() { flag = false; }
    } filling(m_filling);
    SendMessage(TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON));
    HFONT font = reinterpret_cast<HFONT>(SendMessage(WM_GETFONT));
    LOGFONTW look{};
    ::GetObjectW(font ? static_cast<HGDIOBJ>(font) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof look, &look);
    const int height = look.lfHeight;

    const std::vector<std::wstring> paths = GetToolPaths(&List());
    m_images = ::ImageList_Create(16, 16, ILC_COLOR32 | ILC_MASK, static_cast<int>(paths.size()), 1);
    // The system's image list is made on first use, which takes a while: without tools it is not
    // asked for, and the first bar of a start takes the icons read meanwhile on another thread.
    // When that reader is slow the bar shows the system's program icon until it is done.
    QV_TOOL_ICONS icons;
    m_standIns = false;
    if (!paths.empty()) {
        switch (CQVToolIconReadAhead::Take(paths, icons, kReadAheadWaitMs, m_hWnd, WM_QV_TOOLBAR_REFILL)) {
        case CQVToolIconReadAhead::TakeResult::kTaken:
            break;
        case CQVToolIconReadAhead::TakeResult::kLate:
            m_standIns = true;
            break;
        case CQVToolIconReadAhead::TakeResult::kNone:
            icons = ReadToolIcons(paths);
            break;
        }
    }
    if (m_images && (icons.system || m_standIns)) {
        for (size_t n = 0; n < paths.size(); ++n) {
            // A program that is not there shows the system's icon of a program (shared).
            HICON icon = n < icons.icons.size() ? icons.icons[n] : nullptr;
            ::ImageList_AddIcon(m_images, icon ? icon : ::LoadIconW(nullptr, IDI_APPLICATION));
        }
    }
    DestroyToolIcons(icons);
    SendMessage(TB_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(m_images));

    std::vector<TBBUTTON> buttons(paths.size());
    for (size_t n = 0; n < buttons.size(); ++n) {
        buttons[n].iBitmap = static_cast<int>(n);
        buttons[n].idCommand = static_cast<int>(CQVToolList::kFirstToolCommand + n);
        buttons[n].fsState = TBSTATE_ENABLED;
        buttons[n].fsStyle = BTNS_BUTTON;
        buttons[n].iString = -1;
    }
    if (!buttons.empty())
        SendMessage(TB_ADDBUTTONSW, buttons.size(), reinterpret_cast<LPARAM>(buttons.data()));
    const SIZE bitmap = BitmapSize(height), button = ButtonSize(height);
    SendMessage(TB_SETBITMAPSIZE, 0, MAKELPARAM(bitmap.cx, bitmap.cy));
    SendMessage(TB_SETBUTTONSIZE, 0, MAKELPARAM(button.cx, button.cy));
}

void CQVExternalToolbar::Refill()
{
    if (!m_hWnd)
        return;
    if (m_filling) {
        PostMessage(WM_QV_TOOLBAR_REFILL);
        return;
    }
    if (HIMAGELIST images = reinterpret_cast<HIMAGELIST>(SendMessage(TB_SETIMAGELIST, 0, 0)))
        ::ImageList_Destroy(images);
    m_images = nullptr;
    while (SendMessage(TB_DELETEBUTTON, 0))
        ;
    Fill();
}
