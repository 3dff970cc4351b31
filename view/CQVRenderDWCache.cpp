// CQVRenderDW: font selection, cell metrics, and the per-height layout and width caches.
#include <algorithm>
#include <cmath>

#include "layout/CQVDocumentArea.h"
#include "text/CodeConv.h"
#include "view/CQVDWriteTextRenderer.h"
#include "view/CQVRenderDW.h"

#include <mutex>

namespace {
// The character at text as a code point; a pair only when both halves are there.
uint32_t CodePointAt(const wchar_t* text, int left)
{
    // Both halves must lie inside the left units, so a pair cut off at the end of the text is
    // never read past. For U+1F46A the halves are D83D and DC6A: 0x10000 + (0x3D << 10) + 0x6A =
    // 0x1F46A.
    if (left >= 2 && IsHighSurrogate(text[0]) && IsLowSurrogate(text[1]))
        return 0x10000u + ((static_cast<uint32_t>(text[0]) - 0xD800u) << 10) + (static_cast<uint32_t>(text[1]) - 0xDC00u);
    // A lone half is returned as its own value, so it counts as one unit.
    return text[0];
}

int UnitsAt(const wchar_t* text, int left) { return CodePointAt(text, left) > 0xFFFF ? 2 : 1; }

// GDI's height of a font: negative is the character height, positive the cell's; the text
// format takes the character height either way.
int HeightOf(const LOGFONTW& font) { return font.lfHeight < 0 ? -font.lfHeight : font.lfHeight; }

constexpr wchar_t kIdeographicSpace = 0x3000;
// A family portrait emoji: where a colour font draws it, it decides how tall a line must be.
constexpr wchar_t kTallSample[] = L"\U0001F46A";
}  // namespace

// ---- Fonts -------------------------------------------------------------------------------------

std::wstring CQVRenderDW::ResolveFamily(const LOGFONTW& font)
{
    // wcsnlen stops at LF_FACESIZE, so a name that fills the whole array without a terminator is
    // not read past its end.
    const std::wstring face(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE));
    auto known = m_families.find(face);
    if (known != m_families.end())
        return known->second;
    std::wstring family;
    ComPtr<IDWriteFontCollection> fonts;
    // Every frame's UI thread makes views, several at once when frames open together; the shared
    // system collection fills its caches on these first look-ups, so they go one at a time.
    std::lock_guard<std::mutex> hold(GetDWFontLookupLock());
    if (EnsureFactories() && SUCCEEDED(m_dwrite->GetSystemFontCollection(&fonts))) {
        auto exists = [&](const std::wstring& name) {
            UINT32 index = 0;
            BOOL found = FALSE;
            return !name.empty() && SUCCEEDED(fonts->FindFamilyName(name.c_str(), &index, &found)) && found;
        };
        if (exists(face)) {
            family = face;
        } else {
            // GDI maps substitutes and localised names to a real font; its family is one that
            // DirectWrite may know.
            HFONT gdiFont = CreateFontIndirectW(&font);
            HDC dc = CreateCompatibleDC(nullptr);
            if (gdiFont && dc) {
                HGDIOBJ old = SelectObject(dc, gdiFont);
                // The call without a buffer returns the size needed. It is 0 for a font that has
                // no outline metrics, such as a bitmap font, and then the family stays empty.
                const UINT size = GetOutlineTextMetricsW(dc, 0, nullptr);
                if (size >= sizeof(OUTLINETEXTMETRICW)) {
                    std::vector<BYTE> buffer(size);
                    auto* metrics = reinterpret_cast<OUTLINETEXTMETRICW*>(buffer.data());
                    // The name's place is given as an offset from the start of the record.
                    const size_t offset = GetOutlineTextMetricsW(dc, size, metrics)
                                              ? reinterpret_cast<size_t>(metrics->otmpFamilyName)
                                              : size;
                    // A failed second call sets offset to size, which this test refuses. A good
                    // offset lies behind the fixed record and inside the buffer, and the name is
                    // then read no further than the bytes that remain.
                    if (offset >= sizeof(OUTLINETEXTMETRICW) && offset < size) {
                        const auto* name = reinterpret_cast<const wchar_t*>(buffer.data() + offset);
                        const std::wstring candidate(name, wcsnlen(name, (size - offset) / sizeof(wchar_t)));
                        if (exists(candidate))
                            family = candidate;
                    }
                }
                // The old font goes back before the clean-up, since a GDI font must not be deleted
                // while it is selected into a device context.
                SelectObject(dc, old);
            }
            if (dc)
                DeleteDC(dc);
            if (gdiFont)
                DeleteObject(gdiFont);
        }
    }
    // An empty result is remembered too, so a face that was not found costs the look-up only once.
    // GetEntry then falls back to the face name itself.
    m_families[face] = family;
    return family;
}

// Entries are keyed by height alone, so one height holds one face at a time. Asking for another
// face at that height drops the old entry, and pointers to it that callers still hold become
// invalid. If a later step fails, null is returned and the height is left without an entry.
QV_LAYOUT_CACHE_ENTRY* CQVRenderDW::GetEntry(const LOGFONTW& font)
{
    const int height = HeightOf(font);
    const std::wstring face(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE));
    auto it = m_cache.find(height);
    if (it != m_cache.end()) {
        if (it->second->face == face)
            return it->second.get();
        // Same height, another face: what was cached shows the old face.
        DropEntry(it);
    }
    if (!EnsureFactories())
        return nullptr;
    std::wstring family = ResolveFamily(font);
    if (family.empty())
        family = face;
    ComPtr<IDWriteTextFormat> format;
    // Weight and style are fixed here and not taken from the LOGFONTW. Fonts that differ only in
    // bold or italic therefore share one entry, and SelectFont keeps those traits as flags.
    if (FAILED(m_dwrite->CreateTextFormat(family.c_str(), nullptr, DWRITE_FONT_WEIGHT_LIGHT, DWRITE_FONT_STYLE_NORMAL,
                                          DWRITE_FONT_STRETCH_NORMAL, static_cast<float>(height) + 0.5f, L"ja-JP",
                                          &format)))
        return nullptr;
    // CreateLayout gives every layout a maximum width of 0, so with wrapping on the text would
    // break into many lines instead of running on in one.
    format->SetWordWrapping(DWRITE_WORD_WRAPPING_NO_WRAP);
    format->SetTextAlignment(DWRITE_TEXT_ALIGNMENT_LEADING);
    format->SetParagraphAlignment(DWRITE_PARAGRAPH_ALIGNMENT_NEAR);
    auto entry = std::make_unique<QV_LAYOUT_CACHE_ENTRY>();
    entry->format = format.Get();
    entry->face = face;
    // The entry is moved into m_cache below, but the object itself stays where it is, so this
    // pointer remains good until DropEntry erases it.
    QV_LAYOUT_CACHE_ENTRY* made = entry.get();
    m_cache[height] = std::move(entry);
    MeasureEntryCell(*made);
    return made;
}

// The X comes first because WidthOf compares later widths with cellNatural, and the space measured
// at the end already goes through it.
void CQVRenderDW::MeasureEntryCell(QV_LAYOUT_CACHE_ENTRY& entry)
{
    DWRITE_TEXT_METRICS metrics{};
    ComPtr<IDWriteTextLayout> x = GetEntryLayout(entry, L"X", 1);
    if (x && SUCCEEDED(x->GetMetrics(&metrics))) {
        entry.cellNatural = metrics.widthIncludingTrailingWhitespace;
        entry.cellWidth = CeilPixels(metrics.widthIncludingTrailingWhitespace);
        entry.xHeight = CeilPixels(metrics.height);
    }
    ComPtr<IDWriteTextLayout> tall = GetEntryLayout(entry, kTallSample, 2);
    if (tall && SUCCEEDED(tall->GetMetrics(&metrics)))
        entry.tallHeight = CeilPixels(metrics.height);
    // A tall sample that is lower than the X, or could not be measured, counts as the X's height,
    // so the difference SelectFont takes is not negative.
    entry.tallHeight = std::max(entry.tallHeight, entry.xHeight);
    // The ideographic space is answered from the space.
    MeasureIntoCache(entry, L" ", 1);
}

// The GDI side is told of each selection while m_bGdiPaint is set, even one that the checks below
// ignore. A style that is out of range or already selected changes nothing else.
void CQVRenderDW::SelectFont(int style)
{
    if (m_bGdiPaint)
        m_gdi->SelectFont(style);
    CQVDocumentArea* area = GetArea();
    if (style == m_style || !area || style < 0 || style >= CQVDocumentArea::kFontCount)
        return;
    const LOGFONTW& font = area->GetLogFont(style);
    m_style = style;
    m_underline = font.lfUnderline != 0;
    m_bold = font.lfWeight == FW_BOLD;
    m_italic = font.lfItalic != 0;
    const int height = HeightOf(font);
    const std::wstring face(font.lfFaceName, wcsnlen(font.lfFaceName, LF_FACESIZE));
    // The flags above are already updated here, so switching between two styles of equal face and
    // height changes underline, bold and italic but keeps the entry and metrics.
    if (face == m_face && height == m_height)
        return;
    m_face = face;
    m_height = height;
    // Marks the height as in use, so that EvictUnusedHeights spares its entry.
    m_usedHeights.insert(height);
    GetFontCache(true);
    if (!m_current)
        return;
    m_cellWidth = m_current->cellWidth;
    if (style == CQVDocumentArea::kRulerFont) {
        m_textYOffset = 0.0f;
        m_cellHeight = m_current->xHeight;
    } else {
        // A taller colour glyph moves the text down by half the difference.
        const int extra = m_current->tallHeight - m_current->xHeight;
        // With an X height of 20 and a tall height of 25, extra is 5: the text moves down by 2.5
        // and the cell is 25 - 3 = 22 high.
        m_textYOffset = static_cast<float>(extra) * 0.5f;
        m_cellHeight = m_current->tallHeight - CeilPixels(static_cast<float>(extra) * 0.5f);
    }
}

SIZE CQVRenderDW::GetCharCellSize(CQVDocumentArea* area)
{
    SetArea(area);
    // Everything SelectFont compares against is reset, so that selecting style 0 looks up the
    // entry again even if the same font was current. The measuring entry is forgotten too, as it
    // may belong to the former area's font. If no entry can be made, the size is 0 by 0.
    m_measure = nullptr;
    m_style = -1;
    m_face.clear();
    m_height = 0;
    m_cellWidth = m_cellHeight = 0;
    SelectFont(0);
    return SIZE{m_cellWidth, m_cellHeight};
}

// ---- Cache entries -----------------------------------------------------------------------------

QV_LAYOUT_CACHE_ENTRY* CQVRenderDW::GetFontCache(bool fresh)
{
    // Without fresh the current entry is reused as it is. SelectFont passes true after setting
    // m_style, because the look-up below reads the font from that style.
    if (!fresh && m_current)
        return m_current;
    CQVDocumentArea* area = GetArea();
    if (!area || m_style < 0)
        return m_current;
    m_current = GetEntry(area->GetLogFont(m_style));
    return m_current;
}

// Widths are measured with font 0, whichever style is selected for drawing. The pointer is kept
// until DropEntry or GetCharCellSize clears it. GetEntry may replace an entry of the same height
// but another face, and that can clear m_current.
QV_LAYOUT_CACHE_ENTRY* CQVRenderDW::GetMeasureCache()
{
    if (m_measure)
        return m_measure;
    // A paint that selected no font evicted every entry: the plain font's comes back here.
    if (CQVDocumentArea* area = GetArea())
        m_measure = GetEntry(area->GetLogFont(0));
    return m_measure;
}

std::vector<int> CQVRenderDW::GetCachedHeights() const
{
    std::vector<int> heights;
    for (const auto& [height, entry] : m_cache)
        heights.push_back(height);
    return heights;
}

// Both shortcuts into the entry are cleared first, so neither is left pointing at freed memory.
// The drawings are uncounted while the entry still exists.
void CQVRenderDW::DropEntry(std::map<int, std::unique_ptr<QV_LAYOUT_CACHE_ENTRY>>::iterator it)
{
    QV_LAYOUT_CACHE_ENTRY* entry = it->second.get();
    if (m_current == entry)
        m_current = nullptr;
    if (m_measure == entry)
        m_measure = nullptr;
    // The keys are views of the pool's text, so they can still be read after the entry is erased.
    std::vector<std::wstring_view> keys;
    keys.reserve(entry->layouts.size());
    for (const auto& [key, kept] : entry->layouts) {
        keys.push_back(key);
        UncountDrawings(kept);
    }
    for (const QV_KEPT_LAYOUT& kept : entry->singles)
        UncountDrawings(kept);
    m_cache.erase(it);
    for (std::wstring_view key : keys) {
        // A string leaves the pool only when no other height uses it. If heights 16 and 20 both
        // hold "abc", dropping 16 keeps the text and dropping 20 afterwards removes it.
        const bool needed = std::any_of(m_cache.begin(), m_cache.end(),
                                        [&](const auto& other) { return other.second->layouts.count(key) != 0; });
        if (!needed)
            m_pool.Remove(key);
    }
}

void CQVRenderDW::EvictUnusedHeights()
{
    for (auto it = m_cache.begin(); it != m_cache.end();) {
        // The next position is taken first, because DropEntry erases the element at it. With
        // heights 12, 16 and 20 cached and only 16 in use, 12 and 20 go.
        auto next = std::next(it);
        if (!m_usedHeights.count(it->first))
            DropEntry(it);
        it = next;
    }
    if (m_usedHeights.empty())
        m_current = nullptr;
}

void CQVRenderDW::UncountDrawings(const QV_KEPT_LAYOUT& kept)
{
    // The subtraction is capped at the current total, so the count stops at zero and does not wrap
    // round. Callers must do this before they clear or erase the drawings, as the sizes are read
    // from them.
    m_drawingBytes -= std::min(m_drawingBytes, kept.DrawingBytes());
    m_stats.drawingsDropped += kept.drawings.size();
}

// Removes one string's layouts at every height, then its text. The pool comes last because the
// keys in layouts, and pooled itself, point into that text.
void CQVRenderDW::DropString(std::wstring_view pooled)
{
    for (auto& [height, entry] : m_cache) {
        auto it = entry->layouts.find(pooled);
        if (it == entry->layouts.end())
            continue;
        UncountDrawings(it->second);
        entry->layouts.erase(it);
    }
    m_pool.Remove(pooled);
}

void CQVRenderDW::TrimDrawings(std::wstring_view keep)
{
    // Each pass drops one whole string at all heights, so the loop ends when the total fits, the
    // pool is empty or keep is the oldest left. keep should be the string used last, otherwise it
    // would stop the loop while newer ones remain.
    while (m_drawingBytes > m_drawingByteLimit) {
        const std::wstring_view oldest = m_pool.Oldest();
        if (oldest.empty() || oldest == keep)
            break;
        DropString(oldest);
        ++m_stats.layoutsEvicted;
    }
    if (m_drawingBytes <= m_drawingByteLimit)
        return;
    // Only the single characters' drawings (and keep's) are left: they start again.
    for (auto& [height, entry] : m_cache) {
        for (QV_KEPT_LAYOUT& kept : entry->singles) {
            // Only the drawings go; the layouts in these slots stay and can be drawn from again.
            UncountDrawings(kept);
            kept.drawings.clear();
        }
    }
}

// ---- Layouts -----------------------------------------------------------------------------------

ComPtr<IDWriteTextLayout> CQVRenderDW::CreateLayout(const QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length)
{
    ComPtr<IDWriteTextLayout> layout;
    if (!m_dwrite || !entry.format || length <= 0 ||
        FAILED(m_dwrite->CreateTextLayout(text, static_cast<UINT32>(length), entry.format, 0.0f, 0.0f, &layout)))
        return nullptr;
    return layout;
}

ComPtr<IDWriteTextLayout> CQVRenderDW::GetEntryLayout(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length,
                                                      bool* made, QV_KEPT_LAYOUT** kept)
{
    if (made)
        *made = false;
    if (kept)
        *kept = nullptr;
    if (!text || length <= 0)
        return nullptr;
    // Low single characters have a fixed slot in the entry and bypass the pool, so DropString does
    // not touch them and they live as long as the entry. A failed creation leaves the slot empty
    // and is tried again on the next call.
    if (length == 1 && text[0] < QV_LAYOUT_CACHE_ENTRY::kSingleCount) {
        QV_KEPT_LAYOUT& slot = entry.singles[text[0]];
        if (!slot.layout) {
            slot.layout = CreateLayout(entry, text, length);
            if (made)
                *made = true;
        }
        if (kept && slot.layout)
            *kept = &slot;
        return slot.layout;
    }
    const std::wstring_view key(text, static_cast<size_t>(length));
    auto it = entry.layouts.find(key);
    if (it != entry.layouts.end()) {
        // A hit counts as a use, which keeps the string away from the end where DropString takes
        // its victims.
        m_pool.Touch(it->first);
        if (kept)
            *kept = &it->second;
        return it->second.layout;
    }
    if (made)
        *made = true;
    ComPtr<IDWriteTextLayout> layout = CreateLayout(entry, text, length);
    // A string the pool does not take still gets its layout, but nothing is stored and kept stays
    // null. The caller then holds the only reference.
    if (!layout || !QV_STRING_POOL::IsPoolable(key.size()))
        return layout;
    // The pool is full: the strings used least recently make room (another height may have
    // pooled this one already).
    if (m_pool.Find(key).empty()) {
        // DropString may also erase layouts of this same entry, so the slot is taken only after
        // room has been made.
        while (!m_pool.Fits(key.size()) && m_pool.GetCount() > 0) {
            DropString(m_pool.Oldest());
            ++m_stats.layoutsEvicted;
        }
    }
    // The key must be the view returned by the pool and not the caller's text, which may be gone
    // before the next look-up. The pointer handed out through kept is good only until the string
    // or its entry is dropped.
    QV_KEPT_LAYOUT& slot = entry.layouts[m_pool.Add(key)];
    slot.layout = layout;
    if (kept)
        *kept = &slot;
    return layout;
}

ComPtr<IDWriteTextLayout> CQVRenderDW::GetKeptLayout(const wchar_t* text, int length, QV_KEPT_LAYOUT** kept)
{
    *kept = nullptr;
    QV_LAYOUT_CACHE_ENTRY* entry = GetFontCache(false);
    if (!entry)
        return nullptr;
    bool made = false;
    ComPtr<IDWriteTextLayout> layout = GetEntryLayout(*entry, text, length, &made, kept);
    ++(made ? m_stats.layoutMisses : m_stats.layoutHits);
    return layout;
}

ComPtr<IDWriteTextLayout> CQVRenderDW::GetTextLayout(const wchar_t* text, int length, bool* kept)
{
    QV_KEPT_LAYOUT* slot = nullptr;
    ComPtr<IDWriteTextLayout> layout = GetKeptLayout(text, length, &slot);
    if (kept)
        *kept = slot != nullptr;
    return layout;
}

void CQVRenderDW::ForgetCharLayout(const wchar_t* text, int length)
{
    // Characters below kSingleCount are not in the pool, so there is nothing to drop for them.
    if (!text || length != 1 || text[0] < QV_LAYOUT_CACHE_ENTRY::kSingleCount)
        return;
    const std::wstring_view pooled = m_pool.Find(std::wstring_view(text, 1));
    if (!pooled.empty())
        DropString(pooled);
}

// ---- Widths ------------------------------------------------------------------------------------

bool CQVRenderDW::Measure(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int length, std::vector<float>& out)
{
    // Single characters below U+00FF keep their layout (it is drawn often); a measured run's is
    // not drawn again.
    ComPtr<IDWriteTextLayout> layout =
        length == 1 ? GetEntryLayout(entry, text, length) : CreateLayout(entry, text, length);
    if (!layout)
        return false;
    // One float per UTF-16 unit, all starting at 0. Drawing with the calculating renderer fills in
    // the advances, and callers treat a unit that stays at 0 as not measured.
    out.assign(static_cast<size_t>(length), 0.0f);
    QV_DW_CALC_CONTEXT context{out.data(), length};
    CQVDWriteTextRendererCalc renderer;
    ++m_stats.measurements;
    return SUCCEEDED(layout->Draw(&context, &renderer, 0.0f, 0.0f));
}

// If X is 7.4 wide, the cell is 8. A full-width character of 14.8 would round up to 15, but as it
// is twice 7.4 it gets 2 * 8 = 16 and stays on the cell grid.
int CQVRenderDW::WidthOf(const QV_LAYOUT_CACHE_ENTRY& entry, float natural)
{
    // A full-width character of a fixed-pitch font takes exactly two cells, even when rounding
    // each up on its own would give it a pixel less.
    if (entry.cellNatural > 0.0f && std::fabs(natural - 2.0f * entry.cellNatural) <= 0.01f)
        return 2 * entry.cellWidth;
    return CeilPixels(natural);
}

int CQVRenderDW::LookupWidth(const QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int left) const
{
    if (text[0] == kIdeographicSpace) {
        const int space = entry.GetWidth(L' ');
        // Zero means not known yet, so it is passed on as zero. A space of 8 gives 16.
        return space > 0 ? 2 * space : 0;
    }
    return entry.GetWidth(CodePointAt(text, left));
}

void CQVRenderDW::MeasureIntoCache(QV_LAYOUT_CACHE_ENTRY& entry, const wchar_t* text, int left)
{
    // The second half of a pair has no width of its own; the pair's width is stored under the code
    // point read at its first half.
    if (IsLowSurrogate(text[0]))
        return;
    const wchar_t* measured = text[0] == kIdeographicSpace ? L" " : text;
    const int units = text[0] == kIdeographicSpace ? 1 : UnitsAt(text, left);
    // A width of zero is not stored, so a character without an advance keeps looking unknown and
    // is measured again the next time.
    if (Measure(entry, measured, units, m_scratch) && m_scratch[0] > 0.0f)
        entry.SetWidth(CodePointAt(measured, units), WidthOf(entry, m_scratch[0]));
}

int CQVRenderDW::LookupCharWidth(const wchar_t* text, int left)
{
    QV_LAYOUT_CACHE_ENTRY* entry = text && left > 0 ? GetMeasureCache() : nullptr;
    return entry ? LookupWidth(*entry, text, left) : 0;
}

void CQVRenderDW::MeasureCharIntoCache(const wchar_t* text, int left)
{
    if (QV_LAYOUT_CACHE_ENTRY* entry = text && left > 0 ? GetMeasureCache() : nullptr)
        MeasureIntoCache(*entry, text, left);
}

int CQVRenderDW::MeasureChar(const wchar_t* text, int left)
{
    const int width = LookupCharWidth(text, left);
    if (width > 0) {
        ++m_stats.widthHits;
        return width;
    }
    ++m_stats.widthMisses;
    MeasureCharIntoCache(text, left);
    // The second look-up, and not the measured value, gives the answer, so the rule for the
    // ideographic space applies here as well. It is 0 if measuring failed.
    return LookupCharWidth(text, left);
}

// Fills one advance per unit and returns their sum. For a letter 8 wide followed by a surrogate
// pair 16 wide, advances are 8, 16, 0 and the result is 24. With bad arguments or no entry it
// returns 0 and leaves advances untouched.
int CQVRenderDW::MeasureRun(const wchar_t* text, int count, int* advances)
{
    QV_LAYOUT_CACHE_ENTRY* entry = text && advances && count > 0 ? GetMeasureCache() : nullptr;
    if (!entry)
        return 0;
    int sum = 0;
    bool runMeasured = false;
    for (int i = 0; i < count; ++i) {
        const int left = count - i;
        if (IsLowSurrogate(text[i]) || IsCombiningChar(text + i, static_cast<size_t>(left))) {
            advances[i] = 0;
            continue;
        }
        int width = LookupWidth(*entry, text + i, left);
        if (width > 0) {
            ++m_stats.widthHits;
        } else {
            ++m_stats.widthMisses;
            // One measurement of the rest of the run caches every character in it; what it
            // cannot tell (a ligature) is measured on its own.
            if (!runMeasured && Measure(*entry, text + i, left, m_scratch)) {
                // m_scratch counts from i, the first unknown character, so k is an offset from
                // there. All widths are copied out now, because MeasureIntoCache below overwrites
                // the same buffer.
                for (int k = 0; k < left; ++k) {
                    const wchar_t* at = text + i + k;
                    if (IsLowSurrogate(*at) || IsCombiningChar(at, static_cast<size_t>(left - k)))
                        continue;
                    if (m_scratch[static_cast<size_t>(k)] > 0.0f)
                        entry->SetWidth(CodePointAt(at, left - k), WidthOf(*entry, m_scratch[static_cast<size_t>(k)]));
                }
            }
            // Set even when the measurement failed, so the long measurement is tried at most once
            // per call and later misses are measured one by one.
            runMeasured = true;
            width = LookupWidth(*entry, text + i, left);
            if (width <= 0) {
                MeasureIntoCache(*entry, text + i, left);
                width = LookupWidth(*entry, text + i, left);
            }
        }
        // A character that could not be measured gets 0 and adds nothing to the sum.
        advances[i] = width;
        sum += width;
    }
    return sum;
}
