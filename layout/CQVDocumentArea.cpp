// The line layout of one document: advances, tab stops, the row rule and its cache, and the
// position questions of the caret, the mouse and the painters.
#include "layout/CQVDocumentArea.h"

#include <algorithm>
#include <climits>

#include "settings/CQVFormat.h"
#include "layout/CQVGdiCache.h"
#include "settings/CQVSettings.h"
#include "text/CharClass.h"
#include "text/CodeConv.h"
#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVParser.h"
#include "layout/CQVRender.h"
#include "platform/ThreadLocal.h"

namespace {

// Areas of one frame share its UI thread, so one scratch array per thread serves them all. Not a
// thread_local: it has a destructor (see ThreadLocal).
platform::ThreadLocal<std::vector<int>> t_widthBuffer;

}  // namespace

// A walk along one line: the pen moves over each character by the tab, separator and advance
// rules, and with wrapping starts the next row by the row rule.
struct CQVDocumentArea::Walk {
    CQVDocumentArea& area;
    const wchar_t* text = L"";
    int length = 0;
    const uint8_t* attrs = nullptr;  // read only in separated-values mode
    bool separated = false;
    bool tabSeparated = false;
    wchar_t separator = 0;
    bool wrap = false;
    int c = 1;
    int wrapWidth = 0;
    CQVDocumentArea::Spacing spacing;  // read once for the whole walk
    int x = 0;
    int row = 0;
    int column = 0;
    int columnStart = 0;
    int columnEnd = 0;
    bool tab = false;  // the last character went to a tab stop
    int rowMax = INT_MIN;
    const CQVLine* record = nullptr;
    int start = 0;  // the first index the question steps
    // The marks of the line, extended when the walk passes the place of the next one.
    std::vector<WalkMark>* marks = nullptr;
    int nextMark = INT_MAX;

    // A plain run of text (rows are measured only outside separated-values mode).
    Walk(CQVDocumentArea& owner, const wchar_t* run, int count) : area(owner), text(run), length(count)
    {
        wrap = area.IsWrapping();
        spacing = area.SpacingNow();
        c = area.Cell();
        wrapWidth = area.WrapWidth();
    }

    Walk(CQVDocumentArea& owner, int line) : Walk(owner, L"", 0)
    {
        CQVDocument* document = area.m_pDocument;
        if (line >= 0 && line < document->GetLineCount()) {
            if (const CQVLine* p = document->GetLine(line)) {
                record = p;
                text = p->GetText();
                length = static_cast<int>(p->GetLength());
            }
        }
        separated = area.IsSeparated();
        tabSeparated = area.IsTabSeparated();
        if (separated) {
            separator = document->GetSeparator();
            if (length > 0)
                attrs = document->GetLineAttributes(line);
            columnEnd = ColumnWidth(0) * c;
        }
    }

    int ColumnWidth(int j) const { return area.m_pDocument->GetColumnWidth(j); }

    void Resume(const WalkMark& mark)
    {
        start = mark.index;
        x = mark.x;
        row = mark.row;
        rowMax = mark.rowMax;
    }

    // Before the character at k: the next mark, when k is its place.
    void Pass(int k)
    {
        if (k != nextMark)
            return;
        marks->push_back(WalkMark{k, x, row, rowMax});
        nextMark += kMarkSpacing;
    }

    // The low half of a pair belongs to the row of its high half, never starts one.
    bool IsLowHalfAt(int k) const { return k > 0 && IsLowSurrogate(text[k]) && IsHighSurrogate(text[k - 1]); }
    int After(int k) const { return k + 1 < length && IsLowHalfAt(k + 1) ? k + 2 : k + 1; }

    bool IsSeparatorAt(int k) const
    {
        return separated && text[k] == separator && (!attrs || GetAttrKind(attrs[k]) != QV_ATTR_DQUOTE);
    }

    // Moves the pen over text[k]; answers the character's advance (0 for a tab stop or a column).
    int Step(int k)
    {
        tab = false;
        if (text[k] == L'\t' && !tabSeparated) {
            x = area.TabStop(x, spacing.tabWidth);
            rowMax = std::max(rowMax, x);
            tab = true;
            return 0;
        }
        if (IsSeparatorAt(k)) {
            ++column;
            columnStart = area.m_pDocument->GetColumnX(column) * c;
            columnEnd = columnStart + ColumnWidth(column) * c;
            x = columnStart;
            return 0;
        }
        const int w = area.GetCharAdvance(text, length, k, spacing);
        x += w;
        rowMax = std::max(rowMax, x);
        return w;
    }

    // A pen at or past the wrap width ends the row: the next starts at 0 after a tab or an exact
    // fill, else with the character that crossed.
    bool Break(int advance)
    {
        if (!wrap || x < wrapWidth)
            return false;
        ++row;
        x = (tab || x == wrapWidth) ? 0 : advance;
        rowMax = x;
        return true;
    }
};

CQVDocumentArea::CQVDocumentArea(CQVDocument* document, HWND window)
    : m_pDocument(document), m_hWnd(window), m_ownerThreadId(GetCurrentThreadId())
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = m_pDocument->GetFormat()->GetDocumentSettings();
    const QV_DOCUMENT_FORMAT_SETTINGS& s = *held;
    m_bWrap = s.TurnLine != 0;
    m_nWrapColumn = m_bWrap ? s.LineLimit : 0;
    m_nWrapMode = s.TurnLine;
    CreateFonts();
}

CQVDocumentArea::~CQVDocumentArea()
{
    ReleaseFonts();
    ClearCache();
}

CQVFormat* CQVDocumentArea::GetFormat() const { return m_pDocument->GetFormat()->GetFullFormat(); }

CQVFormat* CQVDocumentArea::GetPaintFormat() const
{
    CQVFormat* format = GetFormat();
    return format ? format : FallbackFormat();
}

CQVFormat* CQVDocumentArea::FallbackFormat()
{
    if (CQVFormat* builtin = GetBuiltinDocumentFormat(0)->GetFullFormat())
        return builtin;
    static CQVFormat* const defaults = [] {
        // Kept to the end of the process: views of any frame may paint with it until then.
        auto* format = new CQVFormat(-1);
        CQVFormatRecord record;
        CQVFormat::ApplyFileDefaults(record);
        format->AssignRecord(record);
        return format;
    }();
    return defaults;
}

int CQVDocumentArea::GetPitch() const { return m_nLineHeight + GetPaintFormat()->GetDocumentSettings()->LineGap; }

bool CQVDocumentArea::IsSeparated() const { return m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL; }

bool CQVDocumentArea::IsTabSeparated() const { return m_pDocument->GetDisplayMode() == QV_DISPLAY_TSV; }

bool CQVDocumentArea::IsWrapping() const { return m_bWrap && !IsSeparated() && WrapWidth() > 0; }

int CQVDocumentArea::TabWidthNow() const
{
    if (IsSeparated())
        return 1;
    return std::max(m_pDocument->GetFormat()->GetDocumentSettings()->TabWidth, 1);
}

int CQVDocumentArea::TabStop(int x, int tabWidth) const
{
    const int c = Cell();
    const int t = std::max(tabWidth, 1);
    return ((x / c) / t + 1) * t * c;
}

// ---- Render link, metrics and fonts ---------------------------------------------------------

void CQVDocumentArea::SetRender(CQVRender* render)
{
    m_pRender = render;
    m_pLastRender = render;
}

void CQVDocumentArea::SetZoom(int percent)
{
    if (!IsOwnerThread()) {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        m_pending.zoom = percent;
        m_changesPending = true;
        return;
    }
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        m_pending.zoom = 0;
    }
    m_nZoom = percent;
}

bool CQVDocumentArea::GetRenderCellSize(int* width, int* height)
{
    CQVRender* render = m_pRender ? m_pRender : m_pLastRender;
    // The target draws and measures on the owner's thread only; the owner measures the cell
    // when it takes up the fonts another thread asked for.
    if (!render || !IsOwnerThread())
        return false;
    m_pRender = render;
    const SIZE cell = render->GetCharCellSize(this);
    *width = cell.cx;
    *height = cell.cy;
    return true;
}

void CQVDocumentArea::SetCellMetrics(int charWidth, int lineHeight)
{
    if (!IsOwnerThread())
        return;
    m_nCharWidth = charWidth;
    m_nLineHeight = lineHeight;
}

void CQVDocumentArea::SetWrap(bool on, int column, int mode)
{
    {
        std::lock_guard<std::mutex> guard(m_pendingLock);
        if (!IsOwnerThread()) {
            m_pending.wrap = true;
            m_pending.wrapOn = on;
            m_pending.wrapColumn = column;
            m_pending.wrapMode = mode;
            m_changesPending = true;
            return;
        }
        m_pending.wrap = false;
    }
    m_bWrap = on ? 1 : 0;
    m_nWrapColumn = column;
    m_nWrapMode = mode;
}

int CQVDocumentArea::UpdateCharSize()
{
    CreateFonts();
    int w = 0, h = 0;
    if (GetRenderCellSize(&w, &h))
        SetCellMetrics(w + m_pDocument->GetFormat()->GetDocumentSettings()->CharGap, h + 1);
    return m_nLineHeight;
}

const LOGFONTW& CQVDocumentArea::GetLogFont(int style) const
{
    return m_logFonts[style >= 0 && style < kFontCount ? style : 0];
}

void CQVDocumentArea::ReleaseFonts()
{
    for (HFONT& font : m_fonts) {
        if (font)
            CQVGdiCache::GetInstance()->ReleaseFont(font);
        font = nullptr;
    }
}

void CQVDocumentArea::CreateFonts()
{
    {
        // The owner may be painting with the fonts that would be released here.
        std::lock_guard<std::mutex> guard(m_pendingLock);
        if (!IsOwnerThread()) {
            m_pending.fonts = true;
            m_changesPending = true;
            return;
        }
        m_pending.fonts = false;
    }
    ReleaseFonts();
    HDC screen = GetDC(nullptr);
    LOGFONTW base = GetPaintFormat()->GetDocumentSettings()->Font;
    const LOGFONTW unzoomed = base;
    if (m_nZoom != 100)
        base.lfHeight = static_cast<LONG>(static_cast<float>(m_nZoom) / 100.0f * static_cast<float>(base.lfHeight));

    // Weight, italic and underline of styles 0-7; -1 keeps the format's value.
    static const int kStyles[8][3] = {
        {-1, -1, -1}, {700, -1, -1}, {700, 1, -1}, {700, 0, 1},
        {700, 1, 1},  {400, 1, 0},   {400, 1, 1},  {400, 0, 1},
    };
    for (int i = 0; i < 8; ++i) {
        LOGFONTW font = base;
        if (kStyles[i][0] >= 0)
            font.lfWeight = kStyles[i][0];
        if (kStyles[i][1] >= 0)
            font.lfItalic = static_cast<BYTE>(kStyles[i][1]);
        if (kStyles[i][2] >= 0)
            font.lfUnderline = static_cast<BYTE>(kStyles[i][2]);
        m_logFonts[i] = font;
        m_fonts[i] = CQVGdiCache::GetInstance()->GetFont(font);
    }

    // The ruler's size follows the ruler height option, not the zoom.
    LOGFONTW ruler = unzoomed;
    ruler.lfWeight = 400;
    ruler.lfItalic = 0;
    ruler.lfUnderline = 0;
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
    const int rulerHeight = CQVSettings::GetInstance()->GetOptions().rulerHeight;
    int size = static_cast<int>(rulerHeight * 10 * 0.8);
    size = static_cast<int>(static_cast<float>(size) / (static_cast<float>(dpi) / 96.0f));
    POINT points[2] = {{0, MulDiv(dpi, size, 720)}, {0, 0}};
    if (screen)
        DPtoLP(screen, points, 2);
    ruler.lfHeight = -std::abs(points[0].y - points[1].y);
    m_logFonts[kRulerFont] = ruler;
    m_fonts[kRulerFont] = CQVGdiCache::GetInstance()->GetFont(ruler);
    if (screen)
        ReleaseDC(nullptr, screen);

    m_nLineHeight = 0;
    m_nCharWidth = 0;
    if (m_pRender)
        m_pLastRender = m_pRender;
    m_pRender = nullptr;
    ++m_fontsMade;
}

// ---- Measuring --------------------------------------------------------------------------------

CQVDocumentArea::Spacing CQVDocumentArea::SpacingNow() const
{
    const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = m_pDocument->GetFormat()->GetDocumentSettings();
    Spacing spacing;
    spacing.gap = held->CharGap;
    spacing.fixedPitch = (held->FontPitchAndFamily & FIXED_PITCH) != 0;
    spacing.tabWidth = IsSeparated() ? 1 : std::max(held->TabWidth, 1);
    return spacing;
}

int CQVDocumentArea::Spacing::Of(const wchar_t* ch) const
{
    if (gap == 0)
        return 0;
    if (fixedPitch && GetCharClass(ch) == QV_CHARCLASS_WIDE)
        return 2 * gap;
    return gap;
}

int CQVDocumentArea::GetCharAdvance(const wchar_t* text, int length, int index, const Spacing& spacing)
{
    const wchar_t ch = text[index];
    if (IsLowSurrogate(ch))
        return index > 0 && IsHighSurrogate(text[index - 1]) ? 0 : m_nCharWidth;
    if (IsCombiningChar(text + index, static_cast<size_t>(length - index)))
        return 0;
    if (!m_pRender)
        return m_nCharWidth;
    const wchar_t* p = text + index;
    int left = length - index;
    if (GetCharClassAt(text, index) == QV_CHARCLASS_CONTROL) {
        p = L" ";
        left = 1;
    }
    return m_pRender->MeasureChar(p, left) + spacing.Of(p);
}

int* CQVDocumentArea::GetWidthBuffer(int count)
{
    std::vector<int>* scratch = t_widthBuffer.Get();
    if (!scratch)
        throw std::bad_alloc();
    std::vector<int>& buffer = *scratch;
    if (buffer.empty())
        buffer.resize(1024);
    if (count >= 0 && static_cast<size_t>(count) >= buffer.size())
        buffer.resize(2 * static_cast<size_t>(count));
    return buffer.data();
}

int* CQVDocumentArea::GetRunAdvances(const wchar_t* text, int count)
{
    int* advances = GetWidthBuffer(count);
    const Spacing spacing = SpacingNow();
    int j = 0;
    for (int i = 0; i < count; ++i) {
        if (IsCombiningChar(text + i, static_cast<size_t>(count - i)))
            continue;
        const int measured = m_pRender ? m_pRender->MeasureChar(text + i, count - i) : m_nCharWidth;
        advances[j++] = spacing.Of(text + i) + measured;
    }
    return advances;
}

// ---- Rows -----------------------------------------------------------------------------------

int CQVDocumentArea::MeasureRows(int line)
{
    Walk w(*this, line);
    ResumeAtIndex(w, w.length);
    for (int k = w.start; k < w.length; ++k) {
        w.Pass(k);
        w.Break(w.Step(k));
    }
    // No room left for a cell after the last character: the caret takes a row of its own.
    return w.row + 1 + (w.x + m_nCharWidth > w.wrapWidth ? 1 : 0);
}

int CQVDocumentArea::GetLineRows(int line, bool force)
{
    if (!IsWrapping() || (m_pDocument->GetLoadState() == QV_LOAD_LOADING && !force))
        return 1;
    // A worker that edits the document changes the cache under this lock; the view asks for rows
    // while it scrolls without holding it.
    CSingleLock lock(m_pDocument->GetLock());
    if (line < 0 || line >= m_pDocument->GetLineCount())
        return 1;
    const CQVLine* p = m_pDocument->GetLine(line);
    if (!p)
        return 1;
    if (static_cast<size_t>(line) >= m_cache.size())
        m_cache.resize(static_cast<size_t>(line) + kCacheStep, nullptr);
    CLineInfo*& info = m_cache[static_cast<size_t>(line)];
    if (info && info->line == p && info->stamp == p->GetStamp())
        return info->rows;
    // A slot of another line (lines added or taken out above) says nothing of this line's rows.
    const int before = info && info->line == p ? info->rows : -1;
    if (!info)
        info = new CLineInfo;
    info->line = p;
    info->stamp = p->GetStamp();
    info->rows = MeasureRows(line);
    if (before >= 0 && before != info->rows)
        RowsChangedAt(line);
    return info->rows;
}

void CQVDocumentArea::RowsChangedAt(int line)
{
    if (m_measuringEdit || !m_rowBlocks.IsBuilt())
        return;
    // Many at once (a whole recount is due anyway): the blocks are counted again whole.
    if (m_rowsStale.size() >= 64) {
        m_rowBlocks.Clear();
        m_rowsStale.clear();
        return;
    }
    m_rowsStale.push_back(line);
}

int32_t CQVDocumentArea::RowsForIndex(int line)
{
    const bool before = m_measuringEdit;
    m_measuringEdit = true;
    const int32_t rows = GetLineRows(line);
    m_measuringEdit = before;
    return rows;
}

void CQVDocumentArea::ClearCache()
{
    for (CLineInfo* info : m_cache)
        delete info;
    m_cache.clear();
    m_rowBlocks.Clear();
    m_rowsStale.clear();
    m_marks.Clear();
    m_lineChanges.Clear();
}

void CQVDocumentArea::RecalcAll(bool force)
{
    if (!IsOwnerThread()) {
        // The owner may be walking the cache right now: it counts again itself.
        m_recountPending = true;
        return;
    }
    if (!force && m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        return;
    m_recountPending = false;
    CSingleLock lock(m_pDocument->GetLock());
    ClearCache();
    const int count = m_pDocument->GetLineCount();
    m_cache.assign(static_cast<size_t>(std::max(count, 0)), nullptr);
    // A GDI back end measures with the device context's font.
    HDC dc = m_hWnd ? GetDC(m_hWnd) : nullptr;
    HGDIOBJ old = dc && m_fonts[0] ? SelectObject(dc, m_fonts[0]) : nullptr;
    int32_t total = 0;
    for (int i = 0; i < count; ++i)
        total += GetLineRows(i, force);
    if (dc) {
        if (old)
            SelectObject(dc, old);
        ReleaseDC(m_hWnd, dc);
    }
    m_nTotalRows = total;
    if (m_openEdit.state == OpenEdit::kOpen) {
        // An edit under way: the total holds its lines as they are now, which its end replaces.
        const int64_t lines = static_cast<int64_t>(m_openEdit.rows.size()) + count - m_openEdit.lineCount;
        if (lines < 0 || m_openEdit.first + lines > count) {
            m_openEdit.state = OpenEdit::kLost;
        } else {
            m_openEdit.rows = RowsOfLines(m_openEdit.first, static_cast<int32_t>(lines));
            m_openEdit.lineCount = count;
            m_openEdit.serial = m_pDocument->GetTextSerial();
        }
    }
}

void CQVDocumentArea::DoPendingChanges()
{
    if (!IsOwnerThread())
        return;
    if (m_changesPending.exchange(false)) {
        Pending pending;
        {
            std::lock_guard<std::mutex> guard(m_pendingLock);
            pending = m_pending;
            m_pending = Pending{};
        }
        if (pending.zoom)
            m_nZoom = pending.zoom;
        if (pending.wrap)
            SetWrap(pending.wrapOn, pending.wrapColumn, pending.wrapMode);
        if (pending.fonts || pending.zoom)
            UpdateCharSize();
    }
    if (m_recountPending.exchange(false))
        RecalcAll(true);
}

int32_t CQVDocumentArea::GetTotalRows()
{
    DoPendingChanges();
    CSingleLock lock(m_pDocument->GetLock());
    if (m_editOpen.load())
        FollowOpenEdit();
    return m_nTotalRows;
}

std::vector<int32_t> CQVDocumentArea::RowsOfLines(int32_t first, int32_t count)
{
    std::vector<int32_t> rows;
    rows.reserve(static_cast<size_t>(std::max(count, 0)));
    for (int32_t i = 0; i < count; ++i)
        rows.push_back(RowsForIndex(first + i));
    return rows;
}

void CQVDocumentArea::CountAllAgain()
{
    m_rowBlocks.Clear();
    m_rowsStale.clear();
    m_recountPending = true;
}

void CQVDocumentArea::CloseOpenEdit()
{
    m_openEdit = OpenEdit{};
    m_editOpen = false;
}

void CQVDocumentArea::TakeInOpenEdit(int32_t count)
{
    OpenEdit& edit = m_openEdit;
    // Nothing changed since the last look-up: a paint between the halves of a long paste does
    // not measure the whole run again each time.
    const uint32_t serial = m_pDocument->GetTextSerial();
    if (serial == edit.serial && m_pDocument->GetLineCount() == edit.lineCount &&
        count == static_cast<int64_t>(edit.rows.size()) && m_rowsStale.empty())
        return;
    std::vector<int32_t> rows = RowsOfLines(edit.first, count);
    int32_t change = 0;
    for (int32_t r : rows)
        change += r;
    for (int32_t r : edit.rows)
        change -= r;
    m_nTotalRows += change;
    const int32_t lineCount = m_pDocument->GetLineCount();
    const bool moved = lineCount != edit.lineCount;
    auto rowsOf = [this](int32_t line) { return RowsForIndex(line); };
    // The blocks follow at the cost of the edit's lines; they give up (counted whole at the next
    // look-up) when the lines do not fit.
    if (m_rowBlocks.IsBuilt() && (moved || rows != edit.rows) && m_rowBlocks.Remove(edit.first, edit.rows))
        m_rowBlocks.Insert(edit.first, rows, rowsOf);
    edit.rows = std::move(rows);
    edit.lineCount = lineCount;
    edit.serial = serial;
    if (m_rowsStale.empty())
        return;
    // Rows a look-up met changed meanwhile: the edit's own lines were counted above; a line below
    // them may have been numbered before the edit moved it or after, so then every block goes.
    std::vector<int32_t> stale = std::move(m_rowsStale);
    m_rowsStale.clear();
    const int32_t end = edit.first + count;
    stale.erase(std::remove_if(stale.begin(), stale.end(), [&](int32_t line) { return line >= edit.first && line < end; }),
                stale.end());
    if (moved && std::any_of(stale.begin(), stale.end(), [&](int32_t line) { return line >= end; })) {
        m_rowBlocks.Clear();
        return;
    }
    if (m_rowBlocks.IsBuilt())
        for (int32_t line : stale)
            m_rowBlocks.Recount(line, rowsOf);
}

bool CQVDocumentArea::FollowOpenEdit()
{
    if (m_openEdit.state != OpenEdit::kOpen)
        return m_openEdit.state == OpenEdit::kNone;
    // Only the edit changes the line count between its halves: the change tells how many lines
    // its run holds now (the old ones until the text changes, the new ones after).
    const int32_t lineCount = m_pDocument->GetLineCount();
    const int64_t count = static_cast<int64_t>(m_openEdit.rows.size()) + lineCount - m_openEdit.lineCount;
    if (count < 0 || m_openEdit.first + count > lineCount) {
        m_openEdit.state = OpenEdit::kLost;
        CountAllAgain();
        return false;
    }
    TakeInOpenEdit(static_cast<int32_t>(count));
    return true;
}

void CQVDocumentArea::BeginEditRows(int first, int last)
{
    if (m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        return;
    CSingleLock lock(m_pDocument->GetLock());
    const int32_t lineCount = m_pDocument->GetLineCount();
    // An earlier edit that never told its end: what it changed cannot be told.
    if (m_openEdit.state != OpenEdit::kNone)
        CountAllAgain();
    if (m_rowBlocks.IsBuilt() && m_rowBlocks.GetLineCount() != lineCount) {
        // A line count no edit told of.
        m_rowBlocks.Clear();
        m_rowsStale.clear();
    } else if (!m_rowsStale.empty()) {
        // Lines counted again by their numbers, before the edit moves them.
        const std::vector<int32_t> stale = std::move(m_rowsStale);
        m_rowsStale.clear();
        for (int32_t changed : stale)
            m_rowBlocks.Recount(changed, [this](int32_t line) { return RowsForIndex(line); });
    }
    // The lines stay in the total and the blocks until the edit's end replaces them, or a look-up
    // meanwhile takes in what the edit changed so far.
    m_openEdit.state = OpenEdit::kOpen;
    m_openEdit.first = first;
    m_openEdit.lineCount = lineCount;
    m_openEdit.serial = m_pDocument->GetTextSerial();
    m_openEdit.rows = RowsOfLines(first, std::max(last - first + 1, 0));
    m_editOpen = true;
}

void CQVDocumentArea::EndEditRows(int first, int last)
{
    if (m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        return;
    CSingleLock lock(m_pDocument->GetLock());
    const int32_t count = last - first + 1;
    const int32_t lineCount = m_pDocument->GetLineCount();
    if (m_openEdit.state == OpenEdit::kOpen) {
        const bool fits = first == m_openEdit.first &&
                          count == static_cast<int64_t>(m_openEdit.rows.size()) + lineCount - m_openEdit.lineCount;
        if (fits)
            TakeInOpenEdit(count);
        else
            CountAllAgain();
        CloseOpenEdit();
        return;
    }
    if (m_openEdit.state == OpenEdit::kLost) {
        CountAllAgain();
        CloseOpenEdit();
        return;
    }
    // Lines put in with nothing taken out.
    const std::vector<int32_t> rows = RowsOfLines(first, count);
    for (int32_t r : rows)
        m_nTotalRows += r;
    if (!m_rowBlocks.IsBuilt())
        return;
    if (!m_rowsStale.empty() || m_rowBlocks.GetLineCount() + count != lineCount) {
        m_rowBlocks.Clear();
        m_rowsStale.clear();
        return;
    }
    m_rowBlocks.Insert(first, rows, [this](int32_t line) { return RowsForIndex(line); });
}

void CQVDocumentArea::RemoveRowCount(int first, int last)
{
    // An edit adjusts the total a due recount would otherwise throw away; a recount noted later
    // than this counts the edited text whole.
    DoPendingChanges();
    BeginEditRows(first, last);
}

void CQVDocumentArea::AddRowCount(int first, int last) { EndEditRows(first, last); }

void CQVDocumentArea::LineTextChanged(int line, int32_t oldStamp, int column)
{
    CSingleLock lock(m_pDocument->GetLock());
    if (line < 0 || line >= m_pDocument->GetLineCount())
        return;
    if (const CQVLine* p = m_pDocument->GetLine(line))
        m_lineChanges.Add(p, oldStamp, p->GetStamp(), column);
}

// ---- Checkpoints along long lines ---------------------------------------------------------

std::vector<CQVDocumentArea::WalkMark>* CQVDocumentArea::MarksOf(const Walk& w)
{
    if (!w.record || w.separated || w.length < kMarkedLength)
        return nullptr;
    const MarksKey key{m_nCharWidth,
                       w.wrapWidth,
                       w.wrap,
                       w.spacing.tabWidth,
                       w.spacing.gap,
                       static_cast<uint8_t>(w.spacing.fixedPitch ? FIXED_PITCH : 0),
                       m_pRender,
                       m_fontsMade.load()};
    if (!(key == m_marksKey)) {
        m_marks.Clear();
        m_marksKey = key;
    }
    return &m_marks.Get(w.record, m_lineChanges).marks;
}

void CQVDocumentArea::ResumeAtIndex(Walk& w, int index)
{
    std::vector<WalkMark>* marks = MarksOf(w);
    if (!marks)
        return;
    const size_t before = std::min(static_cast<size_t>(std::max(index, 0) / kMarkSpacing), marks->size());
    if (before > 0)
        w.Resume((*marks)[before - 1]);
    w.marks = marks;
    w.nextMark = static_cast<int>(marks->size() + 1) * kMarkSpacing;
}

void CQVDocumentArea::ResumeBefore(Walk& w, int subRow, int64_t x)
{
    std::vector<WalkMark>* marks = MarksOf(w);
    if (!marks)
        return;
    // Rows and the farthest x on a row only grow along the line.
    const auto after = std::partition_point(marks->begin(), marks->end(), [subRow, x](const WalkMark& m) {
        return m.row < subRow || (m.row == subRow && m.rowMax <= x);
    });
    if (after != marks->begin())
        w.Resume(*(after - 1));
    w.marks = marks;
    w.nextMark = static_cast<int>(marks->size() + 1) * kMarkSpacing;
}

int CQVDocumentArea::OffsetRow(int n, int* line, int* subRow)
{
    int l = *line;
    int s = *subRow;
    const int last = m_pDocument->GetLineCount() - 1;
    for (; n < 0; ++n) {
        if (--s >= 0)
            continue;
        if (l <= 0) {
            s = 0;
            break;
        }
        --l;
        s += GetLineRows(l);
    }
    for (; n > 0; --n) {
        const int rows = GetLineRows(l);
        if (++s < rows)
            continue;
        if (l >= last) {
            s = rows - 1;
            break;
        }
        ++l;
        s = 0;
    }
    const int moved = l != *line || s != *subRow ? 1 : 0;
    *line = l;
    *subRow = s;
    return moved;
}

void CQVDocumentArea::GetPositionOfRow(int32_t row, int* line, int* subRow)
{
    // A recount, wrap or font change noted from another thread changes rows the index counted.
    DoPendingChanges();
    if (IsOwnerThread()) {
        // A new cell or wrap (a format reset) leaves rows of the old one in the cache until the
        // window lays itself out again: counted again now.
        const RowIndexCell cell{true, m_nCharWidth, m_bWrap, m_nWrapColumn, m_nWrapMode};
        if (m_rowIndexCell.set && !(cell == m_rowIndexCell) && m_pDocument->GetLoadState() != QV_LOAD_LOADING)
            RecalcAll(true);
        m_rowIndexCell = cell;
    }
    CSingleLock lock(m_pDocument->GetLock());
    const int count = m_pDocument->GetLineCount();
    const int last = std::max(count - 1, 0);
    row = std::max(row, 0);
    *subRow = 0;
    if (!IsWrapping() || m_pDocument->GetLoadState() == QV_LOAD_LOADING) {
        *line = std::min(row, last);
        return;
    }
    SyncRowIndex(count);
    int32_t l = 0, rowsBefore = 0;
    if (!m_rowBlocks.Find(row, &l, &rowsBefore)) {
        *line = 0;
        return;
    }
    int32_t s = row - rowsBefore;
    for (int rows = GetLineRows(l); s >= rows && l < last; rows = GetLineRows(l)) {
        s -= rows;
        ++l;
    }
    *line = l;
    *subRow = std::min(s, std::max(GetLineRows(l) - 1, 0));
}

void CQVDocumentArea::SyncRowIndex(int lineCount)
{
    auto rowsOf = [this](int32_t line) { return RowsForIndex(line); };
    // Between an edit's two halves: what the edit changed so far comes in first.
    FollowOpenEdit();
    // A line count no edit told of: nothing of the blocks is known to hold.
    if (!m_rowBlocks.IsBuilt() || m_rowBlocks.GetLineCount() != lineCount) {
        m_rowsStale.clear();
        m_rowBlocks.Build(lineCount, rowsOf);
    } else if (!m_rowsStale.empty()) {
        const std::vector<int32_t> stale = std::move(m_rowsStale);
        m_rowsStale.clear();
        for (int32_t changed : stale)
            m_rowBlocks.Recount(changed, rowsOf);
    }
}

int32_t CQVDocumentArea::RowsBeforeLine(int line)
{
    SyncRowIndex(m_pDocument->GetLineCount());
    int32_t l = 0, rows = 0;
    if (!m_rowBlocks.FindLine(line, &l, &rows))
        return 0;
    for (; l < line; ++l)
        rows += GetLineRows(l);
    return rows;
}

int CQVDocumentArea::GetRowDistance(int line1, int subRow1, int line2, int subRow2)
{
    if (line1 == line2 && subRow1 == subRow2)
        return 0;
    int sign = 1;
    if (line2 < line1 || (line2 == line1 && subRow2 < subRow1)) {
        std::swap(line1, line2);
        std::swap(subRow1, subRow2);
        sign = -1;
    }
    const int last = std::max(m_pDocument->GetLineCount() - 1, 0);
    line2 = std::min(line2, last);
    line1 = std::min(line1, line2);
    if (!IsWrapping() || m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        return sign * (line2 - line1);  // a row a line
    if (line2 - line1 > 2 * kRowBlock) {
        CSingleLock lock(m_pDocument->GetLock());
        const int firstRows = GetLineRows(line1);
        int distance = RowsBeforeLine(line2) - RowsBeforeLine(line1) - firstRows + std::max(firstRows - subRow1, 1);
        distance += std::max(std::min(subRow2, GetLineRows(line2) - 1), 0);
        return sign * distance;
    }
    // Whole lines at once: the same count as walking them row by row.
    int distance = 0;
    for (; line1 < line2; ++line1, subRow1 = 0)
        distance += std::max(GetLineRows(line1) - subRow1, 1);
    const int target = std::min(subRow2, GetLineRows(line2) - 1);
    distance += std::max(target - subRow1, 0);
    return sign * distance;
}

// ---- Positions --------------------------------------------------------------------------------

int CQVDocumentArea::GetCharIndex(int line, int subRow, int xCells, bool virtualSpace)
{
    if (line < 0 || line >= m_pDocument->GetLineCount())
        return 0;
    CSingleLock lock(m_pDocument->GetLock());
    Walk w(*this, line);
    const int target = xCells * m_nCharWidth;
    ResumeBefore(w, subRow, target);
    int k = w.start;
    for (; k < w.length; ++k) {
        w.Pass(k);
        const int advance = w.Step(k);
        if (w.separated) {
            if (target < w.x && w.columnStart <= w.x && w.x <= w.columnEnd)
                return k;
            continue;
        }
        if (w.row >= subRow && target < w.x)
            return k;
        if (w.wrap) {
            if (w.Break(advance)) {
                if (w.row == subRow && target < w.x)
                    return k;
            } else if (w.row > subRow && !w.IsLowHalfAt(k)) {
                return k;
            }
        }
    }
    // A row that ended exactly at the line's end: nothing of the asked row lies beyond it.
    if (!virtualSpace || (!w.separated && w.row > subRow))
        return k;
    int blank = 0;
    if (m_pRender)
        blank = m_pRender->MeasureChar(L" ", 1) + GetLetterSpacing(L" ");
    blank = std::max(blank, Cell());
    // Blanks fill the rest of the row; with wrapping they stop at the wrap width, so a target
    // beyond it answers the row's last place instead of walking on.
    for (;; ++k) {
        if (w.wrap && w.x + blank > w.wrapWidth)
            return k;
        w.x += blank;
        if (target < w.x)
            return k;
    }
}

int CQVDocumentArea::GetCharIndexNearest(int line, int subRow, int xPixels)
{
    CSingleLock lock(m_pDocument->GetLock());
    Walk w(*this, line);
    const int half = m_nCharWidth / 2;
    ResumeBefore(w, subRow, static_cast<int64_t>(xPixels) + half);
    for (int k = w.start; k < w.length; ++k) {
        w.Pass(k);
        const int start = w.columnStart;
        const int end = w.columnEnd;
        const int advance = w.Step(k);
        if (w.separated) {
            if (xPixels < w.x - half && start <= w.x && w.x <= end)
                return k;
            continue;
        }
        if (w.row >= subRow && xPixels < w.x - half)
            return k;
        if (!w.wrap)
            continue;
        if (w.x >= w.wrapWidth) {
            if (w.row == subRow)
                return w.x == w.wrapWidth ? w.After(k) : k;
            w.Break(advance);
            if (w.row == subRow && xPixels < w.x - half)
                return k;
        } else if (w.row > subRow && !w.IsLowHalfAt(k)) {
            return k;
        }
    }
    return w.length;
}

void CQVDocumentArea::WalkTo(int line, int index, int* x, int* subRow)
{
    CSingleLock lock(m_pDocument->GetLock());
    Walk w(*this, line);
    index = std::clamp(index, 0, w.length);
    ResumeAtIndex(w, index);
    for (int k = w.start; k < index; ++k) {
        w.Pass(k);
        w.Break(w.Step(k));
    }
    if (w.wrap) {
        // A character that would cross the wrap width is shown at the start of the next row,
        // and so is the caret at a line end with no cell left.
        const int next = index < w.length ? GetCharAdvance(w.text, w.length, index, w.spacing) : m_nCharWidth;
        if (w.x + next > w.wrapWidth) {
            ++w.row;
            w.x = 0;
        }
    }
    *x = w.x;
    *subRow = w.row;
}

void CQVDocumentArea::GetDisplayPos(int line, int index, int* xCells, int* subRow)
{
    const int count = m_pDocument->GetLineCount();
    if (line < 0 || line >= count) {
        *xCells = 0;
        *subRow = count;
        return;
    }
    int x = 0;
    WalkTo(line, index, &x, subRow);
    *xCells = (x + m_nCharWidth / 2) / Cell();
}

POINT CQVDocumentArea::GetClientPoint(const QV_TEXT_POS& pos, const QV_TEXT_POS& origin)
{
    int x = 0, row = 0;
    WalkTo(pos.line, pos.column, &x, &row);
    const int pitch = GetPitch();
    int y = 0;
    for (int l = origin.line; l < pos.line; ++l)
        y += GetLineRows(l) * pitch;
    y += (row - origin.subRow) * pitch;
    return POINT{x - origin.column * m_nCharWidth, y};
}

int CQVDocumentArea::GetRowWidth(int line, int subRow)
{
    if (line < 0 || line >= m_pDocument->GetLineCount())
        return 0;
    if (IsSeparated())
        return GetSeparatedRowWidth(line);
    CSingleLock lock(m_pDocument->GetLock());
    Walk w(*this, line);
    ResumeBefore(w, subRow, INT64_MAX);
    for (int k = w.start; k < w.length; ++k) {
        w.Pass(k);
        const int advance = w.Step(k);
        if (w.wrap && w.x >= w.wrapWidth && w.row == subRow)
            return w.wrapWidth;
        w.Break(advance);
    }
    return w.row == subRow ? w.x : 0;
}

int CQVDocumentArea::GetSeparatedRowWidth(int line)
{
    Walk w(*this, line);
    const wchar_t separator = m_pDocument->GetSeparator();
    std::wstring tabMark = GetPaintFormat()->GetTabMark();
    if (tabMark.empty())
        tabMark = L" ";
    bool quoted = false;
    int column = 0;
    for (int k = 0; k < w.length; ++k) {
        const wchar_t ch = w.text[k];
        if (ch == L'"')
            quoted = !quoted;
        if (ch == separator && !quoted) {
            w.x = m_pDocument->GetColumnX(++column) * w.c;
        } else if (ch == L'\t' && quoted && w.tabSeparated) {
            w.x += GetCharAdvance(tabMark.c_str(), static_cast<int>(tabMark.size()), 0, w.spacing);
        } else {
            w.x += GetCharAdvance(w.text, w.length, k, w.spacing);
        }
    }
    return w.x;
}
