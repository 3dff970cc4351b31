// The display list: adding items, dropping and shifting bands, replaying the two layers.
#include "view/CQVCanvas.h"

#include <algorithm>

#include "base/SmallObjectPool.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVRender.h"
#include "settings/CQVFormat.h"
#include "text/CQVLine.h"
#include "text/CodeConv.h"

// The main routine makes this size class in advance, with many blocks per chunk.
static_assert(sizeof(CQVCanvas::Text) == QV_POOL_CANVAS_TEXT_SIZE);

namespace {

// Erases, from the last item to the first, every item the test picks.
template <class T, class Pick>
void EraseIf(GapBufferObj<T>& items, Pick pick)
{
    // Walking down from the end means an erase moves only items already tested. For three items
    // the body sees 2, 1, 0, and an empty list never enters it. The pick runs once per item, so it
    // may have side effects, as in DropOutside.
    for (uint32_t i = items.GetSize(); i-- > 0;) {
        if (pick(*items[i]))
            items.Erase(i, 1);
    }
}

// A low surrogate after a high one: the pair's advance sits on its high unit.
bool IsSecondHalf(const wchar_t* text, int i)
{
    // The test on i comes first so that text[-1] is never read. A low surrogate that opens the run
    // therefore counts as a character of its own.
    return i > 0 && IsLowSurrogate(text[i]) && IsHighSurrogate(text[i - 1]);
}

}  // namespace

CQVCanvas::CQVCanvas(CQVRender* render, CQVDocumentArea* area) : m_pRender(render), m_pArea(area) { BeginPass(); }

void CQVCanvas::BeginPass()
{
    // Without an area the spacing keeps its last value.
    if (m_pArea)
        m_spacing = m_pArea->SpacingNow();
}

CQVCanvas::~CQVCanvas() = default;

CQVFormat* CQVCanvas::Format() const { return m_pArea ? m_pArea->GetPaintFormat() : nullptr; }

COLORREF CQVCanvas::TextColor(int slot) const
{
    const CQVFormat* format = Format();
    // White stands in while there is no area or no format.
    return format ? format->GetTextColor(slot) : 0xFFFFFF;
}

void CQVCanvas::BeginUpdate(const RECT& band)
{
    const CQVFormat* format = Format();
    // Both values outlive this call: DropOutside works with this pitch, and AddText compares style
    // backgrounds with this background. Adding runs after a format change therefore needs a new
    // BeginUpdate first.
    m_pitch = m_pArea ? m_pArea->GetPitch() : 0;
    m_background = format ? format->GetBackColor(0) : 0xFFFFFF;
    const int top = band.top;
    const int bottom = band.bottom;
    const int pitch = m_pitch;
    auto inRow = [top, bottom, pitch](int y) {
        // With band 100..200 and pitch 20, a row at 100 or 190 starts inside and goes, and a row
        // at 90 ends at 110 and goes. A row at 80 ends exactly at 100 and stays, as does one at
        // 200, so the neighbouring rows survive.
        return (top <= y && y < bottom) || (top < y + pitch && y + pitch < bottom);
    };
    auto inRect = [top, bottom](const RECT& r) {
        return (top <= r.top && r.top < bottom) || (top < r.bottom && r.bottom < bottom);
    };
    // Rows of text are judged by their top and the pitch, not by the rectangle's own bottom.
    // Emptied run lists stay in the map for reuse.
    for (auto& [key, runs] : m_texts)
        EraseIf(*runs, [&](const Text& t) { return inRow(t.rect.top); });
    EraseIf(m_backRects, [&](const Rect& r) { return inRect(r.rect); });
    EraseIf(m_rects, [&](const Rect& r) { return inRect(r.rect); });
    for (GapBufferObj<Point>* marks : {&m_spaceMarks, &m_wideSpaceMarks, &m_controlMarks})
        EraseIf(*marks, [&](const Point& p) { return inRow(p.y); });
    EraseIf(m_eolMarks, [&](const Eol& e) { return inRow(e.y); });
}

void CQVCanvas::Offset(int dy)
{
    // Top and bottom move together, so heights stay the same. Items are changed in place, which
    // keeps the drawing order.
    auto shift = [dy](RECT& r) {
        r.top += dy;
        r.bottom += dy;
    };
    for (auto& [key, runs] : m_texts) {
        for (uint32_t i = 0; i < runs->GetSize(); ++i)
            shift((*runs)[i]->rect);
    }
    for (GapBufferObj<Rect>* rects : {&m_backRects, &m_rects}) {
        for (uint32_t i = 0; i < rects->GetSize(); ++i)
            shift((*rects)[i]->rect);
    }
    for (GapBufferObj<Point>* marks : {&m_spaceMarks, &m_wideSpaceMarks, &m_controlMarks}) {
        for (uint32_t i = 0; i < marks->GetSize(); ++i)
            (*marks)[i]->y += dy;
    }
    for (uint32_t i = 0; i < m_eolMarks.GetSize(); ++i)
        m_eolMarks[i]->y += dy;
}

void CQVCanvas::DropOutside(int top, int bottom)
{
    const int pitch = m_pitch;
    // Touching an edge is not outside. With top 0, bottom 600 and pitch 20, rows at -20 and 600
    // stay, while rows at -21 and 601 go.
    auto outsideRow = [top, bottom, pitch](int y) { return y + pitch < top || bottom < y; };
    auto outsideRect = [top, bottom](const RECT& r) { return r.bottom < top || bottom < r.top; };
    for (auto& [key, runs] : m_texts) {
        EraseIf(*runs, [&](const Text& t) {
            if (!outsideRow(t.rect.top))
                return false;
            // This runs before EraseIf removes the item, while its text pointer and length can
            // still be read.
            if (m_pRender)
                m_pRender->ForgetCharLayout(t.text, t.length);
            return true;
        });
    }
    EraseIf(m_backRects, [&](const Rect& r) { return outsideRect(r.rect); });
    EraseIf(m_rects, [&](const Rect& r) { return outsideRect(r.rect); });
    for (GapBufferObj<Point>* marks : {&m_spaceMarks, &m_wideSpaceMarks, &m_controlMarks})
        EraseIf(*marks, [&](const Point& p) { return outsideRow(p.y); });
    EraseIf(m_eolMarks, [&](const Eol& e) { return outsideRow(e.y); });
}

void CQVCanvas::AddText(const RECT& rect, const wchar_t* text, int length, int styleKey, bool zeroWidthMarks)
{
    // This copy stays uncut, because the background rectangle below needs the full width.
    RECT moved = rect;
    moved.left += 1;
    moved.right += 1;
    auto* item = new Text;
    item->rect = moved;
    // With a clip right edge of 300, a run at 250..340 is stored as 251..300, while its background
    // becomes 251..341.
    if (!IsRectEmpty(&m_clip) && item->rect.right > m_clip.right)
        item->rect.right = m_clip.right;
    item->text = text;
    item->length = length;
    item->zeroWidthMarks = zeroWidthMarks ? 1 : 0;
    // Looking up a new key inserts a null pointer, so the list is made on the first run of that
    // style.
    std::unique_ptr<GapBufferObj<Text>>& runs = m_texts[styleKey];
    if (!runs)
        runs = std::make_unique<GapBufferObj<Text>>();
    runs->Append(item);
    const CQVFormat* format = Format();
    // Style 0 never gets a rectangle of its own, nor does a style whose background equals the one
    // BeginUpdate took.
    if (styleKey != 0 && format) {
        const COLORREF back = format->GetBackColor(styleKey);
        if (back != m_background) {
            // The background follows the whole run, not the run's cut at the clip.
            auto* under = new Rect;
            under->rect = moved;
            under->color = back;
            // Appended directly, since AddBackRect would cut it at the clip.
            m_backRects.Append(under);
        }
    }
}

void CQVCanvas::AddBackRect(const RECT& rect, COLORREF color)
{
    RECT r = rect;
    if (!IsRectEmpty(&m_clip)) {
        r.right = std::min(r.right, m_clip.right);
        // With a clip right edge of 300, 250..340 becomes 250..300, while 300..340 has no width
        // left and is dropped.
        if (r.left >= r.right)
            return;
    }
    auto* item = new Rect;
    item->rect = r;
    item->color = color;
    m_backRects.Append(item);
}

void CQVCanvas::AddRect(const RECT& rect, COLORREF color)
{
    auto* item = new Rect;
    item->rect = rect;
    item->color = color;
    m_rects.Append(item);
}

void CQVCanvas::AddEolMark(int x, int y, int kind)
{
    auto* item = new Eol;
    item->x = x;
    item->y = y;
    item->kind = kind;
    m_eolMarks.Append(item);
}

void CQVCanvas::AddPoint(GapBufferObj<Point>& marks, int x, int y)
{
    auto* item = new Point;
    item->x = x;
    item->y = y;
    marks.Append(item);
}

void CQVCanvas::Draw(bool textLayer)
{
    if (!m_pRender)
        return;
    CQVRender& render = *m_pRender;
    render.SelectFont(0);
    if (!textLayer) {
        // The order matters: where the two lists overlap, the background rectangles cover the
        // plain ones.
        for (GapBufferObj<Rect>* rects : {&m_rects, &m_backRects}) {
            for (uint32_t i = 0; i < rects->GetSize(); ++i)
                render.FillRectangle(&(*rects)[i]->rect, (*rects)[i]->color, 255);
        }
        return;
    }
    const CQVFormat* format = Format();
    const int charWidth = m_pArea ? m_pArea->GetCharWidth() : 0;
    const int lineHeight = m_pArea ? m_pArea->GetLineHeight() : 0;
    render.SetAntialias(true);
    // Forces both selections for the first style. Without it, a first style with font 0 or colour
    // 0 would match the starting values and its selection would be skipped.
    bool first = true;
    int font = 0;
    COLORREF color = 0;
    for (auto& [key, runs] : m_texts) {
        const COLORREF keyColor = TextColor(key);
        const int keyFont = format ? format->GetFontStyle(key) : 0;
        if (first || keyFont != font)
            render.SelectFont(keyFont);
        if (first || keyColor != color)
            render.SelectTextColor(keyColor);
        first = false;
        font = keyFont;
        color = keyColor;
        for (uint32_t i = 0; i < runs->GetSize(); ++i) {
            // The widths lie in a shared scratch array that the next GetCharWidths call
            // overwrites, so each run is drawn before the next is measured.
            const Text& t = *(*runs)[i];
            render.DrawString(&t.rect, t.text, t.length, GetCharWidths(t.text, t.length, t.zeroWidthMarks != 0));
        }
    }
    render.SelectPen(0);
    render.SelectPenColor(TextColor(2));
    for (uint32_t i = 0; i < m_eolMarks.GetSize(); ++i) {
        const Eol& e = *m_eolMarks[i];
        // A kind other than these three gives -1 and draws nothing.
        const int shape = e.kind == QV_EOL_CRLF ? 0 : e.kind == QV_EOL_LF ? 1 : e.kind == QV_EOL_CR ? 2 : -1;
        if (shape >= 0)
            render.DrawEolMark(POINT{e.x, e.y}, shape, charWidth, lineHeight);
    }
    render.SetAntialias(false);
    // The letter spacing is not added here, unlike in the text advances. If a blank measures 8,
    // the wide mark below is drawn 16 wide.
    const int blank = render.MeasureChar(L" ", 1);
    if (m_spaceMarks.GetSize()) {
        render.SelectPen(8);
        render.SelectPenColor(TextColor(5));
        for (uint32_t i = 0; i < m_spaceMarks.GetSize(); ++i)
            render.DrawSpaceMark(POINT{m_spaceMarks[i]->x, m_spaceMarks[i]->y}, blank, lineHeight);
    }
    if (m_controlMarks.GetSize()) {
        render.SelectPen(10);
        for (uint32_t i = 0; i < m_controlMarks.GetSize(); ++i)
            render.DrawControlMark(POINT{m_controlMarks[i]->x, m_controlMarks[i]->y}, charWidth, lineHeight);
    }
    if (m_wideSpaceMarks.GetSize()) {
        render.SelectPen(9);
        render.SelectPenColor(TextColor(6));
        for (uint32_t i = 0; i < m_wideSpaceMarks.GetSize(); ++i)
            render.DrawWideSpaceMark(POINT{m_wideSpaceMarks[i]->x, m_wideSpaceMarks[i]->y}, 2 * blank, lineHeight);
    }
}

int* CQVCanvas::GetCharWidths(const wchar_t* text, int count, bool zeroWidthMarks)
{
    int* widths = CQVDocumentArea::GetWidthBuffer(count);
    for (int i = 0; i < count; ++i) {
        // The rest of the run is passed along, so a high surrogate is measured with its low half
        // in view. A pair followed by a letter gives the pair's advance, 0, then the letter's
        // advance.
        if (IsSecondHalf(text, i) || (zeroWidthMarks && IsCombiningChar(text + i, static_cast<size_t>(count - i))))
            widths[i] = 0;
        else
            widths[i] = m_spacing.Of(text + i) + m_pRender->MeasureChar(text + i, count - i);
    }
    return widths;
}

int CQVCanvas::MeasureCharSpaced(const wchar_t* text, int count)
{
    // Only the unit at text is looked at, so every low surrogate answers 0, and stepping unit by
    // unit counts a pair once. The unit is read whatever count says, so the text must not be
    // empty.
    if (IsLowSurrogate(text[0]))
        return 0;
    return m_pRender->MeasureChar(text, count) + m_spacing.Of(text);
}

int CQVCanvas::MeasureRunSpaced(bool zeroWidthMarks, const wchar_t* text, int count, int* advances)
{
    // The whole run is measured in one call and then corrected in place. With spacing 1, advances
    // of 10, 3, 8 whose middle unit is a zero-width mark become 11, 0, 9, and the sum is 20.
    m_pRender->MeasureRun(text, count, advances);
    int sum = 0;
    for (int i = 0; i < count; ++i) {
        if (IsSecondHalf(text, i) || (zeroWidthMarks && IsCombiningChar(text + i, static_cast<size_t>(count - i))))
            advances[i] = 0;
        else
            advances[i] += m_spacing.Of(text + i);
        sum += advances[i];
    }
    return sum;
}
