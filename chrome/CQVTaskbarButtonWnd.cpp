// CQVTaskbarButtonWnd: the stand-in window's messages, and the pictures it hands the taskbar.
#include "chrome/CQVTaskbarButtonWnd.h"

#include <algorithm>
#include <cstdint>

#include "base/CQVDwmApi.h"
#include "widgets/CQVSkinManager.h"

namespace {

// DWMWA_FORCE_ICONIC_REPRESENTATION and DWMWA_HAS_ICONIC_BITMAP.
constexpr DWORD kForceIconic = 7;
constexpr DWORD kHasIconicBitmap = 10;
constexpr DWORD kDisplayFrame = 1;  // DWM_SIT_DISPLAYFRAME

// A 32-bit top-down section; bits points at its pixels.
HBITMAP CreateTopDownSection(int width, int height, uint32_t** bits)
{
    // Both the sides and the area are bounded: 7680 x 4320 is just accepted, while 32767 x 2000
    // has valid sides but too many pixels. Nothing is written to bits on a refusal.
    if (width <= 0 || height <= 0 || width > CQVTaskbarButtonWnd::kMaxSide || height > CQVTaskbarButtonWnd::kMaxSide
        || int64_t{width} * height > CQVTaskbarButtonWnd::kMaxPixels)
        return nullptr;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    // A negative height puts the top row first in memory.
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* pixels = nullptr;
    HBITMAP section = ::CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &pixels, nullptr, 0);
    if (!section)
        return nullptr;
    *bits = static_cast<uint32_t*>(pixels);
    return section;
}

// The taskbar draws the pictures with their alpha: every pixel is made opaque.
void MakeOpaque(uint32_t* bits, int width, int height)
{
    ::GdiFlush();
    // Rows of 32-bit pixels have no padding, so the section is one run of width x height values.
    // The flush above finishes GDI's queued drawing before the pixels are touched directly.
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    for (size_t i = 0; i < count; ++i)
        bits[i] |= 0xFF000000u;
}

HRESULT LastErrorResult()
{
    const DWORD error = ::GetLastError();
    // With no error recorded, the conversion would turn 0 into S_OK, so a failure is reported as
    // E_FAIL instead.
    return error ? HRESULT_FROM_WIN32(error) : E_FAIL;
}

// A memory device context with a bitmap selected for its scope.
class SelectedBitmap {
public:
    // The device context may be null when it cannot be made; users test Dc() before they draw.
    explicit SelectedBitmap(HBITMAP bitmap) : m_dc(::CreateCompatibleDC(nullptr))
    {
        if (m_dc)
            m_old = ::SelectObject(m_dc, bitmap);
    }
    ~SelectedBitmap()
    {
        // The old bitmap goes back first, since a bitmap still selected in a device context cannot
        // be deleted. Callers therefore close this object's scope before they delete their
        // section.
        if (m_dc) {
            ::SelectObject(m_dc, m_old);
            ::DeleteDC(m_dc);
        }
    }
    SelectedBitmap(const SelectedBitmap&) = delete;
    SelectedBitmap& operator=(const SelectedBitmap&) = delete;
    HDC Dc() const { return m_dc; }

private:
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

}  // namespace

CQVTaskbarButtonWnd::CQVTaskbarButtonWnd(HWND child, HWND frame, HWND mdiClient, IQVTaskbarButtonHost* host)
    : m_child(child), m_frame(frame), m_mdiClient(mdiClient), m_host(host)
{
}

CQVTaskbarButtonWnd::~CQVTaskbarButtonWnd()
{
    // Destroying the window here sends WM_DESTROY while the object still exists, so the tab is
    // unregistered too.
    if (m_hWnd)
        ::DestroyWindow(m_hWnd);
}

HWND CQVTaskbarButtonWnd::CreateProxy(const std::wstring& caption)
{
    RECT empty{};
    if (!Create(m_child, &empty, TitleOf(caption).c_str(), WS_POPUP | WS_CLIPSIBLINGS,
                WS_EX_NOACTIVATE | WS_EX_WINDOWEDGE))
        return nullptr;
    // The window's own small icon is preferred, then its class's. The handle is only borrowed from
    // the document window, so it is not destroyed here.
    HICON icon = reinterpret_cast<HICON>(::SendMessageW(m_child, WM_GETICON, ICON_SMALL, 0));
    if (!icon)
        icon = reinterpret_cast<HICON>(::GetClassLongPtrW(m_child, GCLP_HICONSM));
    if (icon)
        ::SendMessageW(m_hWnd, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(icon));
    return m_hWnd;
}

std::wstring CQVTaskbarButtonWnd::TitleOf(const std::wstring& caption)
{
    const size_t slash = caption.rfind(L'\\');
    // "C:\docs\a.txt" gives "a.txt". A caption without a backslash is kept whole, and one ending
    // in a backslash gives an empty title.
    return slash == std::wstring::npos ? caption : caption.substr(slash + 1);
}

void CQVTaskbarButtonWnd::SetTitle(const std::wstring& caption)
{
    if (m_hWnd)
        ::SetWindowTextW(m_hWnd, TitleOf(caption).c_str());
}

LRESULT CQVTaskbarButtonWnd::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The two attributes make the system ask this window for its pictures by message instead of
    // using what the window draws. Where the function is missing, the tab is still registered,
    // just without them.
    const CQVDwmApi* dwm = CQVDwmApi::GetInstance();
    if (dwm && dwm->DwmSetWindowAttribute) {
        const BOOL on = TRUE;
        dwm->DwmSetWindowAttribute(m_hWnd, kForceIconic, &on, sizeof on);
        dwm->DwmSetWindowAttribute(m_hWnd, kHasIconicBitmap, &on, sizeof on);
    }
    if (m_host)
        m_host->RegisterTaskbarTab(m_hWnd);
    // Left unhandled so that the normal processing of the message goes on.
    handled = FALSE;
    return 0;
}

LRESULT CQVTaskbarButtonWnd::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Unregistered while the handle is still valid, as the host knows the tab by it.
    if (m_host)
        m_host->UnregisterTaskbarTab(m_hWnd);
    handled = FALSE;
    return 0;
}

LRESULT CQVTaskbarButtonWnd::OnActivate(UINT, WPARAM wParam, LPARAM, BOOL& handled)
{
    // The user clicked the thumbnail: the document window comes up in its frame.
    if (LOWORD(wParam) != WA_ACTIVE) {
        // Only an activation is taken over; a deactivation gets the default treatment.
        handled = FALSE;
        return 0;
    }
    // A minimized frame is restored first, so that the document window is activated inside a frame
    // the user can see.
    if (::IsIconic(m_frame))
        ::ShowWindow(m_frame, SW_RESTORE);
    ::SetForegroundWindow(m_frame);
    ::SendMessageW(m_mdiClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_child), 0);
    return 0;
}

LRESULT CQVTaskbarButtonWnd::OnClose(UINT, WPARAM, LPARAM, BOOL&)
{
    // The thumbnail's close button closes the tab the usual way, question included.
    ::PostMessageW(m_child, WM_CLOSE, 0, 0);
    return 0;
}

LRESULT CQVTaskbarButtonWnd::OnWindowPosChanging(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    if (auto* position = reinterpret_cast<WINDOWPOS*>(lParam))
        position->flags &= ~SWP_SHOWWINDOW;
    handled = FALSE;
    return 0;
}

// This message packs the width in the high word and the height in the low one: 0x00C80078 asks for
// 200 x 120.
LRESULT CQVTaskbarButtonWnd::OnSendIconicThumbnail(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    // The system takes 0 from a window that handled the ask; a failed picture leaves the old one.
    SendThumbnail(HIWORD(lParam), LOWORD(lParam));
    return 0;
}

LRESULT CQVTaskbarButtonWnd::OnSendLivePreview(UINT, WPARAM, LPARAM, BOOL&)
{
    SendLivePreview();
    return 0;
}

SIZE CQVTaskbarButtonWnd::ThumbnailSize(int width, int height)
{
    if (width <= 0 || height <= 0)
        return SIZE{0, 0};
    // The longer side decides the scale: 2048 x 1024 becomes 1024 x 512. A very thin ask keeps at
    // least one pixel, so 5000 x 2 becomes 1024 x 1 instead of having no height. The 0 x 0 given
    // for an empty ask makes StretchPicture fail.
    const int64_t longer = std::max(width, height);
    if (longer <= kMaxThumbnailSide)
        return SIZE{width, height};
    return SIZE{static_cast<LONG>(std::max<int64_t>(int64_t{width} * kMaxThumbnailSide / longer, 1)),
                static_cast<LONG>(std::max<int64_t>(int64_t{height} * kMaxThumbnailSide / longer, 1))};
}

HBITMAP CQVTaskbarButtonWnd::CaptureWindow(HWND child, HWND mdiClient)
{
    // The picture takes its size from the MDI client, not from the document window, so both
    // previews show the area in which the document lies.
    RECT area{};
    if (!::GetWindowRect(mdiClient, &area))
        return nullptr;
    const int width = area.right - area.left, height = area.bottom - area.top;
    uint32_t* bits = nullptr;
    HBITMAP section = CreateTopDownSection(width, height, &bits);
    if (!section)
        return nullptr;
    {
        // The inner block ends the selection before the pixels are changed and the section is
        // handed out.
        SelectedBitmap target(section);
        if (!target.Dc()) {
            ::DeleteObject(section);
            return nullptr;
        }
        // Selecting a clip region copies it, so the original can be deleted at once. If it could
        // not be made, the null handle merely leaves the drawing unclipped.
        HRGN clip = ::CreateRectRgn(0, 0, width, height);
        ::SelectClipRgn(target.Dc(), clip);
        if (clip)
            ::DeleteObject(clip);
        // Opaque text output without any text fills the rectangle with the background colour,
        // giving the white ground the window then paints over.
        const RECT all{0, 0, width, height};
        ::SetBkColor(target.Dc(), RGB(0xFF, 0xFF, 0xFF));
        ::ExtTextOutW(target.Dc(), 0, 0, ETO_OPAQUE, &all, nullptr, 0, nullptr);
        ::SendMessageW(child, WM_PRINTCLIENT, reinterpret_cast<WPARAM>(target.Dc()),
                       PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    }
    // GDI drawing generally leaves the alpha byte at 0, which would make the painted parts
    // transparent.
    MakeOpaque(bits, width, height);
    return section;
}

HBITMAP CQVTaskbarButtonWnd::StretchPicture(HBITMAP picture, int width, int height)
{
    BITMAP source{};
    if (!picture || !::GetObjectW(picture, sizeof source, &source))
        return nullptr;
    uint32_t* bits = nullptr;
    HBITMAP section = CreateTopDownSection(width, height, &bits);
    if (!section)
        return nullptr;
    // The result is carried out of the block, because the section can be deleted only after it has
    // been deselected.
    bool drawn = false;
    {
        SelectedBitmap target(section);
        SelectedBitmap from(picture);
        // The brush origin is set after the HALFTONE mode, as that mode requires, to keep the
        // pattern aligned.
        if (target.Dc() && from.Dc()) {
            ::SetStretchBltMode(target.Dc(), HALFTONE);
            ::SetBrushOrgEx(target.Dc(), 0, 0, nullptr);
            drawn = ::StretchBlt(target.Dc(), 0, 0, width, height, from.Dc(), 0, 0, source.bmWidth,
                                 std::abs(source.bmHeight), SRCCOPY) != FALSE;
        }
    }
    if (!drawn) {
        ::DeleteObject(section);
        return nullptr;
    }
    MakeOpaque(bits, width, height);
    return section;
}

HRESULT CQVTaskbarButtonWnd::SendThumbnail(int width, int height)
{
    const CQVDwmApi* dwm = CQVDwmApi::GetInstance();
    // Tested before the capture, so that no picture is drawn when it could not be delivered.
    if (!dwm || !dwm->DwmSetIconicThumbnail)
        return E_NOTIMPL;
    HBITMAP capture = CaptureWindow(m_child, m_mdiClient);
    if (!capture)
        return LastErrorResult();
    // The capture is stretched to the full computed size, so its proportions follow the ask and
    // not the window.
    const SIZE size = ThumbnailSize(width, height);
    HBITMAP thumbnail = StretchPicture(capture, size.cx, size.cy);
    ::DeleteObject(capture);
    if (!thumbnail)
        return LastErrorResult();
    // The system works with its own copy, so the thumbnail is deleted here whether or not the call
    // succeeds.
    const HRESULT result = dwm->DwmSetIconicThumbnail(m_hWnd, thumbnail, kDisplayFrame);
    ::DeleteObject(thumbnail);
    return result;
}

POINT CQVTaskbarButtonWnd::LivePreviewOffset(HWND frame, HWND mdiClient, bool skinnedFrame)
{
    RECT client{};
    ::GetWindowRect(mdiClient, &client);
    // With the MDI client at (110, 180) on the screen, a skinned frame whose window starts at
    // (100, 100) gives (10, 80). An unskinned one whose client area starts at (108, 131) gives (2,
    // 49).
    POINT offset{client.left, client.top};
    if (skinnedFrame) {
        RECT window{};
        ::GetWindowRect(frame, &window);
        offset.x -= window.left;
        offset.y -= window.top;
    } else {
        ::ScreenToClient(frame, &offset);
    }
    return offset;
}

HRESULT CQVTaskbarButtonWnd::SendLivePreview()
{
    const CQVDwmApi* dwm = CQVDwmApi::GetInstance();
    if (!dwm || !dwm->DwmSetIconicLivePreviewBitmap)
        return E_NOTIMPL;
    // The live preview goes out at the captured size, without the stretching a thumbnail gets.
    HBITMAP capture = CaptureWindow(m_child, m_mdiClient);
    if (!capture)
        return LastErrorResult();
    const CQVSkinManager* skin = CQVSkinManager::GetInstance();
    // A loaded skin group 0 counts as a skinned frame; without a skin manager the offset is taken
    // from the client corner.
    POINT offset = LivePreviewOffset(m_frame, m_mdiClient, skin && skin->IsGroupLoaded(0));
    const HRESULT result = dwm->DwmSetIconicLivePreviewBitmap(m_hWnd, capture, &offset, 0);
    ::DeleteObject(capture);
    return result;
}
