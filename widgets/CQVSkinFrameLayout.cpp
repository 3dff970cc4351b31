// CQVSkinFrameLayout: the places of a skinned frame's parts, its hit test and its region.
#include "widgets/CQVSkinFrameLayout.h"

#include <algorithm>
#include <vector>

namespace {

// The three tables below share the index of the QV_SKIN_FRAME_ values: the button's picture, the
// item its offset is read from and its hit-test code. A change to the order of that enum needs the
// same change in all three.
const int kButtonParts[QV_SKIN_FRAME_BUTTON_COUNT] = {QV_SKIN_PART_SYS_MIN, QV_SKIN_PART_SYS_MAX, QV_SKIN_PART_SYS_CLOSE};
const int kButtonItems[QV_SKIN_FRAME_BUTTON_COUNT] = {QV_SKIN_ITEM_MIN_BUTTON, QV_SKIN_ITEM_MAXRES_BUTTON,
                                                      QV_SKIN_ITEM_CLOSE_BUTTON};
const int kButtonCodes[QV_SKIN_FRAME_BUTTON_COUNT] = {HTMINBUTTON, HTMAXBUTTON, HTCLOSE};

// Left and top edges count as inside, right and bottom edges do not, so of two rectangles that
// share an edge just one takes a point on it.
bool Inside(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

}  // namespace

// All the skin's values are copied under one lock, so they come from the same skin and the other
// methods need neither the lock nor the manager. Without the frame group the sizes stay zero and
// m_skinned turns GetInsets and HitTest off.
CQVSkinFrameLayout::CQVSkinFrameLayout(const CQVSkinManager& manager, int frameX, int frameY)
    : m_frameX(frameX), m_frameY(frameY)
{
    manager.Lock();
    m_skinned = manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME);
    if (m_skinned) {
        m_border = manager.GetMetric(QV_SKIN_METRIC_BORDER_WIDTH);
        m_top = manager.GetMetric(QV_SKIN_METRIC_TOP_HEIGHT);
        m_caption = manager.GetMetric(QV_SKIN_METRIC_CAPTION_HEIGHT);
        for (int i = 0; i < QV_SKIN_FRAME_BUTTON_COUNT; ++i) {
            m_offsets[i] = manager.GetCaptionButtonOffset(kButtonItems[i]);
            const CQVSkinImage& image = manager.GetImage(kButtonParts[i]);
            // A button is a third as wide as its picture, so a 63 by 20 picture gives a 21 by 20
            // button; a remainder of the division is dropped.
            m_buttons[i] = SIZE{image.GetWidth() / 3, image.GetHeight()};
        }
        m_iconNormal = manager.GetAppIconRect(RECT{0, 0, 0, 0}, false);
        m_iconMaximised = manager.GetAppIconRect(RECT{0, 0, 0, 0}, true);
    }
    manager.Unlock();
}

// A maximised window swaps the skin's borders for the system frame but keeps the caption. With
// border 4, top 5, caption 22 and a frame of 8 by 8, the insets are 4, 27, 4, 5 normally and 8,
// 30, 8, 8 maximised.
RECT CQVSkinFrameLayout::GetInsets(bool maximised) const
{
    if (!m_skinned)
        return RECT{0, 0, 0, 0};
    if (maximised)
        return RECT{m_frameX, m_frameY + m_caption, m_frameX, m_frameY};
    return RECT{m_border, m_top + m_caption, m_border, m_top};
}

// The part of the window that is on the screen: with a frame of 8, a maximised window from (-8,
// -8) to (1928, 1088) gives (0, 0) to (1920, 1080).
RECT CQVSkinFrameLayout::Inner(const RECT& window, bool maximised) const
{
    RECT inner = window;
    if (maximised)
        InflateRect(&inner, -m_frameX, -m_frameY);
    return inner;
}

RECT CQVSkinFrameLayout::GetButtonRect(const RECT& window, int button, bool maximised) const
{
    if (button < 0 || button >= QV_SKIN_FRAME_BUTTON_COUNT)
        return RECT{};
    const RECT inner = Inner(window, maximised);
    RECT r;
    // Horizontal offsets count from the right edge, so buttons follow it on a resize: an x of -20
    // in a window ending at 800 starts the button at 780.
    r.left = inner.right + m_offsets[button].x;
    r.top = inner.top + m_offsets[button].y;
    r.right = r.left + m_buttons[button].cx;
    r.bottom = r.top + m_buttons[button].cy;
    if (maximised) {
        // Without the top border the buttons move up into its place.
        const int up = std::clamp(static_cast<int>(m_offsets[button].y), 1, std::max(1, m_top));
        // The lift is the button's own y offset, held between 1 and the top height. With a top
        // height of 4, an offset of 6 leaves the button 2 below the inner top, and an offset of 2
        // puts it right at the inner top.
        OffsetRect(&r, 1, -up);
    }
    return r;
}

RECT CQVSkinFrameLayout::GetIconRect(const RECT& window, bool maximised) const
{
    const RECT inner = Inner(window, maximised);
    RECT icon = maximised ? m_iconMaximised : m_iconNormal;
    OffsetRect(&icon, inner.left, inner.top);
    return icon;
}

RECT CQVSkinFrameLayout::GetCaptionRect(const RECT& window, bool maximised) const
{
    if (maximised) {
        const RECT inner = Inner(window, true);
        return RECT{inner.left, inner.top, inner.right, inner.top + m_caption};
    }
    return RECT{window.left + m_border, window.top + m_top, window.right - m_border, window.top + m_top + m_caption};
}

// Tests run from the outside in: corners and edges, client area, icon, buttons, caption. The first
// match wins, so changing the order changes who gets a click where parts overlap.
int CQVSkinFrameLayout::HitTest(const RECT& window, POINT p, bool maximised) const
{
    if (!m_skinned || !Inside(window, p))
        return HTNOWHERE;
    const int b = m_border;
    const int c = m_top;
    auto across = [&](int left, int right, int middle) {
        if (p.x < window.left + b)
            return left;
        if (p.x >= window.right - b)
            return right;
        return middle;
    };
    if (p.y < window.top + c)
        return across(HTTOPLEFT, HTTOPRIGHT, HTTOP);
    if (p.y >= window.bottom - c)
        return across(HTBOTTOMLEFT, HTBOTTOMRIGHT, HTBOTTOM);
    if (p.x < window.left + b)
        return HTLEFT;
    if (p.x >= window.right - b)
        return HTRIGHT;
    // The text and the bars come first: a skin's icon or button placed or sized past the caption
    // never takes a click meant for them.
    const RECT insets = GetInsets(maximised);
    const RECT client{window.left + insets.left, window.top + insets.top, window.right - insets.right,
                      window.bottom - insets.bottom};
    if (Inside(client, p))
        return HTNOWHERE;
    const RECT caption = GetCaptionRect(window, maximised);
    // Icon and buttons count only where they overlap the caption band; a part sticking out of it,
    // or an empty rectangle, takes no clicks.
    auto onCaption = [&](const RECT& r) {
        RECT shown;
        return IntersectRect(&shown, &r, &caption) && Inside(shown, p);
    };
    if (onCaption(GetIconRect(window, maximised)))
        return HTSYSMENU;
    for (int i = 0; i < QV_SKIN_FRAME_BUTTON_COUNT; ++i)
        if (onCaption(GetButtonRect(window, i, maximised)))
            return kButtonCodes[i];
    if (Inside(caption, p))
        return HTCAPTION;
    // Reached, for example, in a maximised window whose system frame is 8 wide and skin border 4:
    // a point 5 from the left, below the caption, is in neither the border nor the client area.
    return HTNOWHERE;
}

HRGN BuildSkinRegion(const CQVSkinManager& manager, int width, int height)
{
    if (width <= 0 || height <= 0)
        return nullptr;
    std::vector<RECT> cuts;
    manager.Lock();
    if (!manager.IsGroupLoaded(QV_SKIN_ITEM_FRAME)) {
        manager.Unlock();
        return nullptr;
    }
    // The runs were found when the skin was read: a resize only places them. They lie on the
    // borders along each corner's own edges, so the caption, the bars and the text are never cut,
    // however large or magenta a corner picture is.
    const QV_SKIN_PART corners[] = {QV_SKIN_PART_TOP_LEFT, QV_SKIN_PART_TOP_RIGHT, QV_SKIN_PART_BOTTOM_LEFT,
                                    QV_SKIN_PART_BOTTOM_RIGHT};
    const RECT all{0, 0, width, height};
    for (int i = 0; i < 4; ++i) {
        const CQVSkinImage& image = manager.GetImage(corners[i]);
        // Bit 0 of the index means right and bit 1 means bottom, which ties the loop to the order
        // of corners. For index 3, a 20 by 30 picture in an 800 by 600 window starts at (780,
        // 570).
        const int left = (i & 1) ? width - image.GetWidth() : 0;
        const int top = (i & 2) ? height - image.GetHeight() : 0;
        // Each run is a copy, so moving it leaves the manager's stored runs as they were for the
        // next resize.
        for (RECT run : manager.GetCornerCuts(i)) {
            OffsetRect(&run, left, top);
            RECT placed{};
            // In a window smaller than the corner pictures, runs are trimmed to the window or
            // dropped.
            if (IntersectRect(&placed, &run, &all))
                cuts.push_back(placed);
        }
    }
    manager.Unlock();
    HRGN region = CreateRectRgn(0, 0, width, height);
    if (!region || cuts.empty())
        return region;
    // One block holds the header and then the rectangles, as ExtCreateRegion reads them: 10 cuts
    // take 32 + 160 = 192 bytes.
    std::vector<BYTE> data(sizeof(RGNDATAHEADER) + cuts.size() * sizeof(RECT));
    auto* header = reinterpret_cast<RGNDATA*>(data.data());
    header->rdh.dwSize = sizeof(RGNDATAHEADER);
    header->rdh.iType = RDH_RECTANGLES;
    header->rdh.nCount = static_cast<DWORD>(cuts.size());
    header->rdh.nRgnSize = static_cast<DWORD>(cuts.size() * sizeof(RECT));
    header->rdh.rcBound = RECT{0, 0, width, height};
    std::copy(cuts.begin(), cuts.end(), reinterpret_cast<RECT*>(header->Buffer));
    HRGN cut = ExtCreateRegion(nullptr, static_cast<DWORD>(data.size()), header);
    if (!cut) {
        // Run by run when the system will not take them at once.
        cut = CreateRectRgn(0, 0, 0, 0);
        for (const RECT& r : cuts) {
            HRGN one = CreateRectRgnIndirect(&r);
            CombineRgn(cut, cut, one, RGN_OR);
            DeleteObject(one);
        }
    }
    CombineRgn(region, region, cut, RGN_DIFF);
    DeleteObject(cut);
    return region;
}
