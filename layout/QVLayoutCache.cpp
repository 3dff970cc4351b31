// The string pool and the width slots of the DirectWrite layout caches.
#include "layout/QVLayoutCache.h"

#include <algorithm>

// Holds the strings, character widths and recorded drawings that text drawing reuses. The pool's
// list owns each string, while its index and the layout maps are keyed by views into the list's
// nodes, so layouts keyed by a string must go before the string does. Add does not check the
// limits: the caller asks Fits first and removes Oldest until there is room. Byte counts of
// drawings are summed from figures stored with each drawing.
size_t QVStringHash::operator()(std::wstring_view text) const
{
    uint64_t h = 14695981039346656037ull;
    for (wchar_t unit : text) {
        h = (h ^ static_cast<uint8_t>(unit & 0xFF)) * 1099511628211ull;
        h = (h ^ static_cast<uint8_t>((unit >> 8) & 0xFF)) * 1099511628211ull;
    }
    return static_cast<size_t>(h ^ (h >> 32));
}

// Leaves the order of use alone; Touch or Add moves a string to the front.
std::wstring_view QV_STRING_POOL::Find(std::wstring_view text) const
{
    auto it = m_index.find(text);
    return it == m_index.end() ? std::wstring_view() : std::wstring_view(*it->second);
}

std::wstring_view QV_STRING_POOL::Add(std::wstring_view text)
{
    auto it = m_index.find(text);
    if (it != m_index.end()) {
        // splice relinks the node without copying the string, so the stored iterator and all views
        // of it stay valid.
        m_order.splice(m_order.begin(), m_order, it->second);
        return *it->second;
    }
    m_order.emplace_front(text);
    // The key must view the node's own text; the caller's storage may be gone by the next lookup.
    const std::wstring_view pooled(m_order.front());
    m_index.emplace(pooled, m_order.begin());
    m_units += text.size();
    return pooled;
}

void QV_STRING_POOL::Touch(std::wstring_view text)
{
    auto it = m_index.find(text);
    if (it != m_index.end())
        m_order.splice(m_order.begin(), m_order, it->second);
}

// text may itself be a view of the pooled copy, such as Oldest returns. It is not read after the
// node is erased, and such views dangle from then on.
void QV_STRING_POOL::Remove(std::wstring_view text)
{
    auto it = m_index.find(text);
    if (it == m_index.end())
        return;
    const Order::iterator node = it->second;
    m_units -= node->size();
    // The index entry goes first, since its key views the text in the node.
    m_index.erase(it);
    m_order.erase(node);
}

std::wstring_view QV_STRING_POOL::Oldest() const
{
    return m_order.empty() ? std::wstring_view() : std::wstring_view(m_order.back());
}

bool QV_STRING_POOL::Fits(size_t units) const
{
    // The count must be below the limit because the new copy adds one; the units may reach theirs
    // exactly.
    return m_index.size() < kMaxStrings && m_units + units <= kMaxUnits;
}

void QV_STRING_POOL::Clear()
{
    m_index.clear();
    m_order.clear();
    m_units = 0;
}

namespace {
// The slot of a code point in the width array, or -1 when it lives in the map.
int WidthSlot(uint32_t codePoint)
{
    if (codePoint < QV_LAYOUT_CACHE_ENTRY::kSingleCount)
        return static_cast<int>(codePoint);
    // Hiragana follows the first 255 slots: U+3042 gets 255 + 1 = 256. U+00FF falls in neither
    // range and goes to the map.
    if (codePoint >= QV_LAYOUT_CACHE_ENTRY::kHiraganaFirst && codePoint <= QV_LAYOUT_CACHE_ENTRY::kHiraganaLast)
        return QV_LAYOUT_CACHE_ENTRY::kSingleCount + static_cast<int>(codePoint - QV_LAYOUT_CACHE_ENTRY::kHiraganaFirst);
    return -1;
}
}  // namespace

int QV_LAYOUT_CACHE_ENTRY::GetWidth(uint32_t codePoint) const
{
    const int slot = WidthSlot(codePoint);
    if (slot >= 0)
        return widths[slot];
    auto it = widthMap.find(codePoint);
    return it == widthMap.end() ? 0 : it->second;
}

void QV_LAYOUT_CACHE_ENTRY::SetWidth(uint32_t codePoint, int width)
{
    // 0 stands for a missing width, so a width of 0 or less is not stored.
    if (width <= 0)
        return;
    const int slot = WidthSlot(codePoint);
    if (slot >= 0)
        widths[slot] = width;
    else
        widthMap[codePoint] = width;
}

// The run borrows the font face and arrays of this record, so it may be used only while the record
// lives and its vectors are unchanged.
DWRITE_GLYPH_RUN QV_RECORDED_RUN::GetRun() const
{
    DWRITE_GLYPH_RUN run{};
    run.fontFace = fontFace.Get();
    run.fontEmSize = fontEmSize;
    run.glyphCount = static_cast<UINT32>(glyphs.size());
    run.glyphIndices = glyphs.empty() ? nullptr : glyphs.data();
    run.glyphAdvances = advances.empty() ? nullptr : advances.data();
    run.glyphOffsets = offsets.empty() ? nullptr : offsets.data();
    run.isSideways = isSideways;
    run.bidiLevel = bidiLevel;
    return run;
}

bool QV_RECORDED_STRING::Matches(int drawStyle, const int* given, int length, float offset) const
{
    if (drawStyle != style || offset != yOffset)
        return false;
    // Without given advances, only a drawing recorded without them matches.
    if (!given)
        return advances.empty();
    // Both lengths are compared before std::equal reads given, and the sign is tested before the
    // cast to size_t.
    return length > 0 && advances.size() == static_cast<size_t>(length) &&
           std::equal(advances.begin(), advances.end(), given);
}

size_t QV_RECORDED_STRING::CountBytes() const
{
    // Capacities are counted rather than sizes, because they are what the vectors have allocated.
    size_t n = sizeof(*this) + advances.capacity() * sizeof(int) + runs.capacity() * sizeof(QV_RECORDED_RUN);
    for (const QV_RECORDED_RUN& run : runs)
        n += run.glyphs.capacity() * sizeof(UINT16) + run.advances.capacity() * sizeof(float) +
             run.offsets.capacity() * sizeof(DWRITE_GLYPH_OFFSET);
    return n;
}

size_t QV_KEPT_LAYOUT::DrawingBytes() const
{
    size_t n = 0;
    for (const QV_RECORDED_STRING& drawn : drawings)
        n += drawn.bytes;
    return n;
}

size_t QV_LAYOUT_CACHE_ENTRY::DrawingBytes() const
{
    size_t n = 0;
    for (const auto& [key, kept] : layouts)
        n += kept.DrawingBytes();
    for (const QV_KEPT_LAYOUT& kept : singles)
        n += kept.DrawingBytes();
    return n;
}

// The layouts themselves stay, so the strings can be recorded again without being laid out anew.
size_t QV_LAYOUT_CACHE_ENTRY::ClearDrawings()
{
    size_t n = 0;
    for (auto& [key, kept] : layouts) {
        n += kept.drawings.size();
        kept.drawings.clear();
    }
    for (QV_KEPT_LAYOUT& kept : singles) {
        n += kept.drawings.size();
        kept.drawings.clear();
    }
    return n;
}
