// Small Win32 helpers of the frame, panes, option dialogs and painting code: font sizes,
// rectangle fills, the visual-style test, rebars, menu queries and item-ID lists.
#include "base/WindowHelpers.h"

#include <commctrl.h>
#include <uxtheme.h>
#include <algorithm>
#include <cmath>
#include "base/SingleLock.h"
#include "platform/ModuleInstance.h"
#include "base/Utility.h"

namespace {

// The result is above zero whatever the device reports, because FontHeightToPoints divides by it:
// both a missing screen context and a capability of 0 end as 96.
int ScreenResolution()
{
    HDC screen = GetDC(nullptr);
    int resolution = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    if (screen)
        ReleaseDC(nullptr, screen);
    return resolution > 0 ? resolution : 96;
}

// The memory device context and 1×1 bitmap of AlphaFillRect, made on first use and freed at
// exit. Painting threads of several frames share it, so it is used under a lock.
class AlphaPixel {
public:
    AlphaPixel() { InitializeCriticalSection(&m_section); }
    // The bitmap can't be deleted while it is selected into a device context, so the old one is
    // selected back and the context deleted first. If Fill was never called or Create failed, both
    // handles are still null and just the critical section goes.
    ~AlphaPixel()
    {
        if (m_dc) {
            SelectObject(m_dc, m_oldBitmap);
            DeleteDC(m_dc);
        }
        if (m_bitmap)
            DeleteObject(m_bitmap);
        DeleteCriticalSection(&m_section);
    }
    AlphaPixel(const AlphaPixel&) = delete;
    AlphaPixel& operator=(const AlphaPixel&) = delete;

    // The single pixel holds the colour and AlphaBlend stretches it over the rectangle. Storing
    // the colour and blending it belong in one locked stretch: a colour stored by another thread
    // in between would be painted instead. FALSE means that the pixel could not be made or that
    // the blend failed.
    BOOL Fill(HDC target, const RECT& rect, COLORREF colour, BYTE alpha)
    {
        CSingleLock lock(&m_section);
        if (!m_dc && !Create(target))
            return FALSE;
        // A 24-bit DIB keeps its bytes in the order blue, green, red, while a COLORREF has red
        // lowest. RGB(255, 128, 0) is therefore stored as 0, 128, 255.
        m_bits[0] = GetBValue(colour);
        m_bits[1] = GetGValue(colour);
        m_bits[2] = GetRValue(colour);
        GdiFlush();
        // The last 0 says that the source has no alpha of its own, so the constant alone sets the
        // strength: 0 leaves the target as it was, 255 covers it and 128 mixes about half and
        // half.
        BLENDFUNCTION blend{AC_SRC_OVER, 0, alpha, 0};
        return AlphaBlend(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, m_dc, 0, 0, 1,
                          1, blend);
    }

private:
    // The members are set after both GDI objects exist. A failure thus leaves m_dc null, and the
    // next Fill tries again.
    bool Create(HDC target)
    {
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(info.bmiHeader);
        info.bmiHeader.biWidth = 1;
        info.bmiHeader.biHeight = 1;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 24;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HDC dc = CreateCompatibleDC(target);
        if (!dc)
            return false;
        HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap) {
            DeleteDC(dc);
            return false;
        }
        m_dc = dc;
        m_bitmap = bitmap;
        m_bits = static_cast<BYTE*>(bits);
        m_oldBitmap = SelectObject(m_dc, m_bitmap);
        return true;
    }

    CRITICAL_SECTION m_section;
    HDC m_dc = nullptr;
    HBITMAP m_bitmap = nullptr;
    HGDIOBJ m_oldBitmap = nullptr;
    BYTE* m_bits = nullptr;
};

// A local static is built on the first call, once even if several threads arrive together, so a
// process that never blends creates nothing.
AlphaPixel& SharedAlphaPixel()
{
    static AlphaPixel pixel;
    return pixel;
}

}  // namespace

int FontHeightToPoints(LONG height)
{
    // A LOGFONT height may be negative (character height) or positive (cell height); the sign is
    // dropped before rounding. At 96 dpi, -16 gives 12 + 0.5, cut to 12, and -18 gives 13.5 + 0.5
    // = 14.
    return static_cast<int>(std::fabs(static_cast<double>(height) * 72.0 / ScreenResolution()) + 0.5);
}

LONG PointToFontHeight(int points, HDC dc)
{
    int resolution = dc ? GetDeviceCaps(dc, LOGPIXELSY) : ScreenResolution();
    if (resolution <= 0)
        resolution = ScreenResolution();
    // The minus asks the font mapper for a character height rather than a cell height. MulDiv
    // rounds to nearest: 10 points at 96 dpi are 13.33, so -13.
    return -MulDiv(points, resolution, 72);
}

void FillRoundRect(HDC dc, const RECT& rect, COLORREF colour)
{
    DrawFramed(dc, colour, GetSysColor(COLOR_BTNSHADOW),
               [&] { RoundRect(dc, rect.left, rect.top, rect.right, rect.bottom, 5, 5); });
}

BOOL AlphaFillRect(HDC dc, const RECT& rect, COLORREF colour, BYTE alpha)
{
    return SharedAlphaPixel().Fill(dc, rect, colour, alpha);
}

bool IsThemeUnavailable(HWND window)
{
    HMODULE theme = LoadSystemLibrary(L"uxtheme.dll");
    if (!theme)
        return false;
    using OpenThemeDataFn = HTHEME(WINAPI*)(HWND, LPCWSTR);
    using CloseThemeDataFn = HRESULT(WINAPI*)(HTHEME);
    auto open = reinterpret_cast<OpenThemeDataFn>(reinterpret_cast<void*>(GetProcAddress(theme, "OpenThemeData")));
    auto close = reinterpret_cast<CloseThemeDataFn>(reinterpret_cast<void*>(GetProcAddress(theme, "CloseThemeData")));
    // Starts as true so that a library without the OpenThemeData export counts the same as one
    // that opens no theme.
    bool unavailable = true;
    if (open) {
        if (HTHEME handle = open(window, L"Window")) {
            unavailable = false;
            if (close)
                close(handle);
        }
    }
    FreeLibrary(theme);
    return unavailable;
}

HIMAGELIST CreateImageListFromBitmap(UINT bitmapId)
{
    HBITMAP bitmap = static_cast<HBITMAP>(::LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(bitmapId), IMAGE_BITMAP, 0,
                                                       0, LR_CREATEDIBSECTION));
    if (!bitmap)
        return nullptr;
    BITMAP info{};
    ::GetObjectW(bitmap, sizeof info, &info);
    // The height, made positive, is the side of each image, and the width tells how many there
    // are: a 160 × 16 bitmap makes room for ten 16 × 16 images.
    const int size = info.bmHeight > 0 ? info.bmHeight : -info.bmHeight;
    const UINT depth = info.bmBitsPixel == 32 ? ILC_COLOR32 : ILC_COLOR24;
    HIMAGELIST list = size > 0 ? ::ImageList_Create(size, size, depth | ILC_MASK, info.bmWidth / size, 1) : nullptr;
    // AddMasked cuts the strip into images itself and answers the index of the first, or -1 on
    // failure. It copies the pixels, so the bitmap is deleted on either outcome.
    if (list && ::ImageList_AddMasked(list, bitmap, RGB(255, 0, 255)) < 0) {
        ::ImageList_Destroy(list);
        list = nullptr;
    }
    ::DeleteObject(bitmap);
    return list;
}

HWND CreateReBar(HWND parent)
{
    // CCS_NOPARENTALIGN keeps the control from moving itself to the parent's edge, so placing it
    // is left to the parent. The rebar window class must be registered by the common controls
    // beforehand, or creation fails.
    DWORD style = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN | RBS_AUTOSIZE | RBS_BANDBORDERS |
                  RBS_VARHEIGHT | CCS_NODIVIDER | CCS_NOPARENTALIGN;
    HWND rebar = CreateWindowExW(0, REBARCLASSNAMEW, nullptr, style, 0, 0, 100, 100, parent,
                                 reinterpret_cast<HMENU>(static_cast<UINT_PTR>(0xE800)), GetModuleHandleW(nullptr),
                                 nullptr);
    if (!rebar)
        return nullptr;
    REBARINFO info{};
    info.cbSize = sizeof(info);
    if (!SendMessageW(rebar, RB_SETBARINFO, 0, reinterpret_cast<LPARAM>(&info))) {
        DestroyWindow(rebar);
        return nullptr;
    }
    return rebar;
}

bool InsertReBarBand(HWND rebar, HWND toolbar, UINT bandId, UINT bandStyle, int width)
{
    REBARBANDINFOW band{};
    band.cbSize = sizeof(band);
    band.fMask = RBBIM_STYLE | RBBIM_TEXT | RBBIM_CHILD | RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_BACKGROUND | RBBIM_ID |
                 RBBIM_IDEALSIZE;
    band.fStyle = bandStyle | RBBS_FIXEDBMP;
    band.lpText = nullptr;
    band.hbmBack = nullptr;
    band.hwndChild = toolbar;
    band.wID = bandId;

    // Button rectangles are relative to the toolbar, so in a single row the last right edge is the
    // full width. Three 24 × 22 buttons from x = 0 give a minimum of 24 × 22 (one button stays
    // visible) and an ideal width of 72. A toolbar without buttons has no such rectangles and its
    // window is measured instead.
    int buttons = static_cast<int>(SendMessageW(toolbar, TB_BUTTONCOUNT, 0, 0));
    if (buttons > 0) {
        RECT first{}, last{};
        SendMessageW(toolbar, TB_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first));
        SendMessageW(toolbar, TB_GETITEMRECT, static_cast<WPARAM>(buttons - 1), reinterpret_cast<LPARAM>(&last));
        band.cxMinChild = static_cast<UINT>(first.right);
        band.cyMinChild = static_cast<UINT>(last.bottom - last.top);
        band.cxIdeal = static_cast<UINT>(last.right);
        band.cx = static_cast<UINT>(width ? width : last.right);
    } else {
        RECT window{};
        GetWindowRect(toolbar, &window);
        band.cxMinChild = 0;
        band.cyMinChild = static_cast<UINT>(window.bottom - window.top);
        band.cx = static_cast<UINT>(width ? width : window.right - window.left);
        band.cxIdeal = static_cast<UINT>(window.right);
    }
    return SendMessageW(rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band)) != 0;
}

std::wstring GetMenuCommandText(HMENU menu, UINT item, UINT flags)
{
    UINT by = (flags & MF_BYPOSITION) ? MF_BYPOSITION : MF_BYCOMMAND;
    int length = GetMenuStringW(menu, item, nullptr, 0, by);
    if (length <= 0)
        return std::wstring();
    // The first call's length leaves out the terminating null, which the second call writes, hence
    // the extra character that the resize then drops.
    std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
    length = GetMenuStringW(menu, item, caption.data(), length + 1, by);
    caption.resize(length > 0 ? static_cast<size_t>(length) : 0);
    size_t paren = caption.find(L'(');
    if (paren != std::wstring::npos)
        caption.resize(paren);
    std::wstring text;
    for (wchar_t c : caption)
        if (c != L'&')
            text += c;
    return text;
}

std::wstring EscapeMenuText(const std::wstring& text)
{
    std::wstring escaped;
    escaped.reserve(text.size());
    for (wchar_t c : text) {
        if (c == L'&')
            escaped += L'&';
        escaped += c;
    }
    return escaped;
}

// Captions are compared raw and case-sensitively, with "&" and any shortcut text still in them,
// unlike what GetMenuCommandText returns. Items without text, such as separators, are passed over.
int FindMenuItemByText(HMENU menu, const wchar_t* text)
{
    if (!text)
        return -1;
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        int length = GetMenuStringW(menu, static_cast<UINT>(i), nullptr, 0, MF_BYPOSITION);
        if (length <= 0)
            continue;
        std::wstring caption(static_cast<size_t>(length) + 1, L'\0');
        GetMenuStringW(menu, static_cast<UINT>(i), caption.data(), length + 1, MF_BYPOSITION);
        caption.resize(static_cast<size_t>(length));
        if (caption.find(text) != std::wstring::npos)
            return static_cast<int>(GetMenuItemID(menu, i));
    }
    return -1;
}

bool MenuContainsCommand(HMENU menu, UINT commandId)
{
    int count = GetMenuItemCount(menu);
    for (int i = 0; i < count; ++i) {
        // Sub-menus are tested first because an item that opens one has no command id;
        // GetMenuItemID answers -1 for it. For an invalid menu the count is -1 and the result
        // false.
        if (HMENU sub = GetSubMenu(menu, i)) {
            if (MenuContainsCommand(sub, commandId))
                return true;
        } else if (GetMenuItemID(menu, i) == commandId) {
            return true;
        }
    }
    return false;
}

void RemoveDoubleSeparators(HMENU menu)
{
    auto isSeparator = [menu](int position) {
        MENUITEMINFOW info{};
        info.cbSize = sizeof(info);
        info.fMask = MIIM_FTYPE;
        return GetMenuItemInfoW(menu, static_cast<UINT>(position), TRUE, &info) && (info.fType & MFT_SEPARATOR);
    };
    // After a deletion the next item moves into position i, so i stays and the count is read
    // again. With item, separator, separator, separator, item, position 2 is deleted twice. A
    // failed deletion advances i, which keeps the loop from running forever.
    for (int i = 1; i < GetMenuItemCount(menu);) {
        if (isSeparator(i) && isSeparator(i - 1) && DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION))
            continue;
        ++i;
    }
}

// The result points into the given list and is not a copy, so it lives as long as the list and
// must not be freed by itself.
LPITEMIDLIST FindLastIdListItem(LPITEMIDLIST list)
{
    if (!list)
        return nullptr;
    BYTE* item = reinterpret_cast<BYTE*>(list);
    BYTE* last = item;
    for (;;) {
        // Each item begins with its size in bytes, the size field included, and a size of 0 ends
        // the list. Items of 20 and 30 bytes put the terminator at offset 50, and the item at
        // offset 20 is returned.
        USHORT size = reinterpret_cast<ITEMIDLIST*>(item)->mkid.cb;
        if (size == 0)
            return reinterpret_cast<LPITEMIDLIST>(last);
        last = item;
        item += size;
    }
}

void KeepRectOnScreen(RECT& rect)
{
    if (rect.right <= rect.left || rect.bottom <= rect.top)
        return;
    MONITORINFO monitor{};
    monitor.cbSize = sizeof(monitor);
    if (!::GetMonitorInfoW(::MonitorFromRect(&rect, MONITOR_DEFAULTTONEAREST), &monitor))
        return;
    const RECT& work = monitor.rcWork;
    // Damaged settings may hold extreme coordinates, so the differences are taken in 64 bits,
    // where they can't overflow. Limiting the size first also keeps each lower bound of the clamps
    // at or below its upper bound, as std::clamp requires. With a work area of 0, 0, 1920, 1040,
    // the rectangle 2000, 100, 2800, 700 keeps its 800 × 600, left becomes 1120, and the result is
    // 1120, 100, 1920, 700.
    long long width = std::min<long long>((long long)rect.right - rect.left, work.right - work.left);
    long long height = std::min<long long>((long long)rect.bottom - rect.top, work.bottom - work.top);
    long long left = std::clamp<long long>(rect.left, work.left, work.right - width);
    long long top = std::clamp<long long>(rect.top, work.top, work.bottom - height);
    rect = RECT{(LONG)left, (LONG)top, (LONG)(left + width), (LONG)(top + height)};
}
