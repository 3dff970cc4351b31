// The device-free part of the render target: size, origin, clip stack, and the mark shapes.
#include "layout/CQVRender.h"

#include <algorithm>

// Holds the state common to every drawing back end and works out the mark outlines as plain
// geometry, with no device call. BeginDraw records the area and format of a paint; EndDraw unwinds
// the clips and origin left over from it. Each PushClip call refreshes the rectangle that GetClip
// reads. The other drawing bodies are empty and the measuring ones answer 0, so a back end gets
// output only from what it overrides.
void QV_MARK_SHAPE::AddLine(std::initializer_list<POINT> line)
{
    // A polyline that does not fit is dropped whole, which keeps lineCount and pointCounts within
    // the fixed arrays.
    if (lineCount >= kMaxLines || line.size() > static_cast<size_t>(kMaxPoints))
        return;
    std::copy(line.begin(), line.end(), points[lineCount]);
    pointCounts[lineCount++] = static_cast<int>(line.size());
}

long CQVRender::Attach(HWND, CQVFormat*) { return 0; }

void CQVRender::Resize(int cx, int cy) { m_size = SIZE{cx, cy}; }

void CQVRender::SetOrigin(int x, int y) { m_origin = POINT{x, y}; }

void CQVRender::BeginDraw(CQVDocumentArea* area, CQVFormat* format, HDC)
{
    m_pArea = area;
    m_pFormat = format;
}

void CQVRender::EndDraw()
{
    // Through the slots, so a back end re-applies its device clip and origin as well.
    while (!m_clips.empty())
        PushClip(nullptr);
    SetOrigin(0, 0);
    // The area stays set, so GetArea still answers between paints while GetFormat gives null.
    m_pFormat = nullptr;
}

void CQVRender::SetAntialias(bool) {}

int CQVRender::MeasureChar(const wchar_t*, int) { return 0; }

int CQVRender::MeasureRun(const wchar_t*, int, int*) { return 0; }

void CQVRender::PushClip(const RECT* rect)
{
    if (rect)
        m_clips.push_back(*rect);
    else if (!m_clips.empty())
        m_clips.pop_back();
    if (m_clips.empty()) {
        m_clip = RECT{0, 0, 0, 0};
        return;
    }
    // The stack keeps the rectangles as they were pushed, so the intersection is rebuilt from the
    // oldest one and a pop can widen the clip again.
    RECT clip = m_clips.front();
    for (size_t i = 1; i < m_clips.size(); ++i) {
        RECT next{};
        // Once two rectangles do not meet, the result stays empty whatever follows.
        if (!IntersectRect(&next, &clip, &m_clips[i]))
            next = RECT{0, 0, 0, 0};
        clip = next;
    }
    m_clip = clip;
}

RECT CQVRender::GetClip() const
{
    if (IsRectEmpty(&m_clip))
        return RECT{0, 0, m_size.cx, m_size.cy};
    return m_clip;
}

void CQVRender::SelectPenColor(COLORREF) {}
void CQVRender::DrawString(const RECT*, const wchar_t*, int, const int*) {}
void CQVRender::DrawLine(int, int, int, int) {}
void CQVRender::FillRectangle(const RECT*, COLORREF, int) {}
void CQVRender::DrawHighlightFrame(const RECT*) {}
void CQVRender::InvertRectangle(const RECT*) {}
void CQVRender::DrawPolyline(const POINT*, int) {}
void CQVRender::DrawEolMark(POINT, int, int, int) {}
void CQVRender::DrawSpaceMark(POINT, int, int) {}
void CQVRender::DrawWideSpaceMark(POINT, int, int) {}
void CQVRender::DrawControlMark(POINT, int, int) {}
void CQVRender::ForgetCharLayout(const wchar_t*, int) {}

QV_MARK_SHAPE CQVRender::GetEolMarkShape(int shape, int w, int h)
{
    QV_MARK_SHAPE mark;
    // With h = 17 the halves and quarters are 8 and 4, so the stem runs from 4 to 12.
    const int top = h / 2 - h / 4;
    const int bottom = h / 2 + h / 4;
    switch (shape) {
    case 0:  // down, then left to an arrow head
        mark.AddLine({{w / 2, top}, {w / 2, bottom}, {0, bottom}});
        mark.AddLine({{w / 3, bottom - 2}, {0, bottom}, {w / 3, bottom + 2}});
        break;
    case 1:  // down to an arrow head
        mark.AddLine({{w / 2, top}, {w / 2, bottom}});
        mark.AddLine({{w / 2 - w / 3, h / 2 + 2}, {w / 2, bottom}, {w / 3 + w / 2, h / 2 + 2}});
        break;
    case 2:  // left to an arrow head
        mark.AddLine({{0, h / 2}, {w, h / 2}});
        mark.AddLine({{2, h / 2 - 2}, {0, h / 2}, {2, h / 2 + 2}});
        break;
    default:
        break;
    }
    return mark;
}

QV_MARK_SHAPE CQVRender::GetSpaceMarkShape(int w, int h)
{
    const int bottom = h - 3;
    // For h = 20 the bottom is 17 and the top 5 * 2 + 2 = 12. A cell 6 wide has 3 < 5, so the top
    // moves to 14 and the sides become w - 3 = 3 tall.
    int top = (h - 3) / 3 * 2 + 2;
    // A narrow cell keeps the U no taller than it is wide.
    if (w - 3 < bottom - top)
        top = h - w;
    QV_MARK_SHAPE mark;
    mark.AddLine({{1, top}, {1, bottom}, {w - 1, bottom}, {w - 1, top}});
    return mark;
}

QV_MARK_SHAPE CQVRender::GetWideSpaceMarkShape(int w, int h)
{
    QV_MARK_SHAPE mark;
    // The first point is repeated to close the outline, which uses all kMaxPoints entries.
    mark.AddLine({{0, 1}, {w - 4, 1}, {w - 4, h - 2}, {0, h - 2}, {0, 1}});
    return mark;
}

QV_MARK_SHAPE CQVRender::GetControlMarkShape(int w, int h)
{
    QV_MARK_SHAPE mark;
    mark.AddLine({{1, 1}, {w - 1, 1}, {w - 1, h - 3}, {1, h - 3}, {1, 1}});
    mark.AddLine({{1, 1}, {w - 1, h - 3}});
    mark.AddLine({{w - 1, 1}, {1, h - 3}});
    return mark;
}
