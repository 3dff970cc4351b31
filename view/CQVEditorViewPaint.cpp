// The paint pass of the editor view: under the document lock, the background, the visible lines
// cut into runs of one colour item and laid out by the painter, then the display list replayed
// with the bands and marks around it.
#include "view/CQVEditorView.h"

#include <algorithm>
#include <climits>

#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVParser.h"
#include "layout/CQVRender.h"
#include "search/FindText.h"
#include "settings/CQVFormat.h"
#include "text/CharClass.h"
#include "text/CodeConv.h"
#include "view/CQVCanvas.h"
#include "view/CQVPaint.h"
#include "view/CQVPaintMarks.h"
#include "view/CQVPaintSV.h"
#include "widgets/CQVMemoryDC.h"

namespace {

// While a file loads, its last lines may still grow: they are not painted yet.
constexpr int kLoadingTail = 100;

// ASCII characters that stand alone as a one-character run.
bool IsTokenChar(wchar_t c)
{
    switch (c) {
    case L'!': case L'&': case L'(': case L')': case L'*': case L',': case L'-': case L'.':
    case L':': case L';': case L'<': case L'=': case L'>': case L'[': case L']': case L'{':
        return true;
    default:
        return false;
    }
}

bool IsBlank(wchar_t c) { return c == L'\t' || c == L' ' || c == 0x3000; }

int AttrKind(const uint8_t* attrs, const wchar_t* text, const wchar_t* p)
{
    return attrs ? GetAttrKind(attrs[p - text]) : QV_ATTR_PLAIN;
}

// Where a plain run starting at p ends: at most kMaxRun characters, a one-character token alone,
// else up to a change of character class (combining marks take their base's class). cut tells
// whether the run stopped at the line end or the length limit rather than at a boundary.
int FindRunEnd(const wchar_t* text, const uint8_t* attrs, const wchar_t* p, const wchar_t* end, bool combining,
               bool* cut)
{
    *cut = false;
    const int first = GetCharClassAt(text, static_cast<int>(p - text));
    const wchar_t c0 = *p;
    if (first == QV_CHARCLASS_CONTROL || first == QV_CHARCLASS_TAB || first == QV_CHARCLASS_SPACE || c0 == L'"' ||
        c0 == L'\'' || c0 == 0x3000 || IsTokenChar(c0))
        return 1;
    const wchar_t* limit = std::min(end, p + CQVEditorView::kMaxRun);
    const wchar_t* q = p + 1;
    for (; q < limit; ++q) {
        int cls = GetCharClassAt(text, static_cast<int>(q - text));
        if (combining && cls == QV_CHARCLASS_WIDE && IsCombiningChar(q, static_cast<size_t>(end - q)))
            cls = first;
        if (first == QV_CHARCLASS_WIDE) {
            if (cls != QV_CHARCLASS_WIDE || *q == 0x3000)
                break;
            continue;
        }
        if (cls == QV_CHARCLASS_CONTROL || cls == QV_CHARCLASS_TAB || cls == QV_CHARCLASS_SPACE ||
            cls == QV_CHARCLASS_WIDE || *q == L'"' || *q == L'\'' || AttrKind(attrs, text, q) != QV_ATTR_PLAIN ||
            IsTokenChar(*q) || cls != first)
            break;
    }
    *cut = q == limit;
    return static_cast<int>(q - p);
}

}  // namespace

// One line cut into runs: the state of the character loop and the decisions of each step.
class CQVEditorView::LinePainting {
public:
    LinePainting(CQVEditorView& view, CQVPaint& painter, int line, int* x, int* y)
        : m_view(view), m_painter(painter), m_line(line), m_x(x), m_y(y)
    {
        CQVDocument& document = *view.m_pDocument;
        m_format = view.GetPaintFormat();
        m_parser = dynamic_cast<const CQVParser*>(m_format->GetParser());
        if (m_parser)
            m_keywords = m_parser->GetKeywordWords();
        m_markers = m_format->GetParser()->GetCommentMarkers();
        m_escapes = m_parser && m_parser->GetEscape() != 0;
        m_separated = document.GetDisplayMode() != QV_DISPLAY_NORMAL;
        m_columns = dynamic_cast<CQVPaintSV*>(&painter);
        m_tabSeparated = document.GetDisplayMode() == QV_DISPLAY_TSV;
        m_separator = document.GetSeparator();
        const CQVLine* record = document.GetLine(line);
        m_record = record;
        // Asked first: a line left for a later parse is parsed here, which may change the state
        // it carries and its combining mark.
        uint8_t* attrs = record ? document.GetLineAttributes(line) : nullptr;
        const int state = record ? record->GetParserState() : 0;
        m_state = state;
        m_blockIndex = state >> 4;
        m_inBlockComment = (state & 3) == 2 && m_format->IsColorFlagSet(QV_ITEM_BLOCK_COMMENT + m_blockIndex, 1);
        m_text = record ? record->GetText() : L"";
        m_end = m_text + (record ? record->GetLength() : 0);
        m_combining = record && (record->GetFlags() & 0x0C) != 0x08;
        m_attrs = m_end > m_text ? attrs : nullptr;
    }

    // Paints the line's characters while they are inside the clip; true when it reached the
    // end of the text. A long line starts at its last checkpoint before the clip and notes the
    // checkpoints it passes.
    bool Paint(const RECT& clip, bool stopAtRight, int rightEdge)
    {
        const int clipBottom = clip.bottom;
        m_painter.SetLine(m_line);
        m_painter.SetZeroWidthMarks(m_combining);
        m_view.m_markerRanges.SetLine(m_line, m_text, static_cast<int>(m_end - m_text));
        m_view.PaintLineBackground(&m_painter, m_line, *m_y, clip.right);
        const int prefix = m_view.GetLinePrefixLength(m_line);
        m_prefixEnd = m_text + prefix;
        m_lineX = *m_x;
        m_lineY = *m_y;
        m_painter.SetFarthestX(*m_x);
        // The state carried in, the line's marks and attributes and its prefix start the walk
        // as much as its text does.
        const uint64_t context = static_cast<uint64_t>(m_state & 0xFF) | (m_combining ? 0x100u : 0u) |
                                 (m_attrs ? 0x200u : 0u) | (static_cast<uint64_t>(static_cast<uint32_t>(prefix)) << 32);
        std::vector<CQVPaintMarks::Mark>* marks =
            m_record ? m_view.m_paintMarks.Get(m_record, context, m_view.m_pArea->GetLineChanges()) : nullptr;
        const wchar_t* p = m_text;
        if (!marks || !Resume(*marks, clip, &p))
            m_hasHit = m_view.FindHighlightInLine(m_text, static_cast<int>(m_end - m_text) + 1, 0, &m_hitStart,
                                                  &m_hitLength);
        if (marks)
            m_nextMark = (marks->empty() ? 0 : marks->back().offset) + CQVPaintMarks::kSpacing;
        while (p < m_end && *m_y < clipBottom && (!stopAtRight || Left() <= rightEdge)) {
            if (marks && p - m_text >= m_nextMark)
                Note(*marks, p);
            p = Step(p);
        }
        return p >= m_end;
    }

private:
    using Mark = CQVPaintMarks::Mark;

    int Length(const wchar_t* p) const { return static_cast<int>(m_end - p); }

    // The pen, or in separated values the start of its column: a column's text may run past its
    // cut, but the columns after it start further right.
    int Left() const { return m_columns ? m_columns->GetColumnLeft() : *m_x; }

    // Starts at the last checkpoint before which nothing shows in the clip: on rows wholly
    // above it, or left of it on one row. False when there is none.
    bool Resume(const std::vector<Mark>& marks, const RECT& clip, const wchar_t** p)
    {
        if (m_columns)
            return ResumeInColumn(marks, clip, p);
        const bool wrapping = m_view.m_pArea->IsWrapping();
        const int rowHeight = std::max(m_view.GetLineHeight(), m_view.m_pArea->GetPitch());
        // The pen only goes down, and on one row only right.
        const auto after = std::partition_point(marks.begin(), marks.end(), [&](const Mark& m) {
            return wrapping ? m_lineY + m.y + rowHeight <= clip.top
                            : clip.right > clip.left && m_lineX + m.farthest <= clip.left;
        });
        if (after == marks.begin())
            return false;
        const Mark& m = *(after - 1);
        *m_x = m_lineX + m.x;
        *m_y = m_lineY + m.y;
        m_painter.SetFarthestX(m_lineX + m.farthest);
        Restore(m, p);
        return true;
    }

    // Separated values: a mark holds the pen from its column's start, so that it outlives width
    // changes. What was painted before it lies left of its column's start (the columns before
    // are cut at their ends) or left of the farthest the pen reached in its column. A column's
    // text may run past its cut, so later marks may reach less far: the last that shows nothing
    // is taken.
    bool ResumeInColumn(const std::vector<Mark>& marks, const RECT& clip, const wchar_t** p)
    {
        if (clip.right <= clip.left)
            return false;
        const int columns = m_view.m_pDocument->GetColumnCount();
        for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
            const Mark& m = *it;
            if (m.column >= columns || m_columns->ColumnLeft(m.column) + m.farthest > clip.left)
                continue;
            m_columns->SetColumn(m.column);
            *m_x = m_columns->GetColumnLeft() + m.x;
            *m_y = m_lineY + m.y;
            m_painter.SetFarthestX(m_columns->GetColumnLeft() + m.farthest);
            Restore(m, p);
            return true;
        }
        return false;
    }

    // The colouring loop as the mark holds it, and the text from the mark on.
    void Restore(const Mark& m, const wchar_t** p)
    {
        m_reach = m.textReach;
        m_colour = m.colour;
        m_current = m.current;
        m_back = m.back;
        m_quote = m.quote;
        m_inLineComment = m.inLineComment;
        m_lineCommentIndex = m.lineCommentIndex;
        m_inBlockComment = m.inBlockComment;
        m_blockIndex = m.blockIndex;
        m_continued = m.continued;
        // The hit at hand is searched again from where it was: the text after the checkpoint
        // may have changed.
        m_hitFrom = m.hitFrom;
        m_hasHit = m_view.FindHighlightInLine(m_text, static_cast<int>(m_end - m_text) + 1, m_hitFrom, &m_hitStart,
                                              &m_hitLength);
        if (m_current != -1)
            m_painter.SetForeColor(m_view.GetItemTextColor(m_current));
        if (m_back != -1)
            m_painter.SetBackColor(m_view.GetFormatColor(m_back, m_line));
        *p = m_text + m.offset;
    }

    // Notes the walk before the run at p.
    void Note(std::vector<Mark>& marks, const wchar_t* p)
    {
        // A column without a width yet (the widths are measured after the text came) moves no pen.
        if (m_columns && m_columns->GetColumn() >= m_view.m_pDocument->GetColumnCount()) {
            m_nextMark = static_cast<int32_t>(p - m_text) + CQVPaintMarks::kSpacing;
            return;
        }
        Mark m;
        m.offset = static_cast<int32_t>(p - m_text);
        // From the line's start, or in separated values from the column's start.
        const int left = m_columns ? m_columns->GetColumnLeft() : m_lineX;
        m.x = *m_x - left;
        m.y = *m_y - m_lineY;
        m.farthest = m_painter.GetFarthestX() - left;
        m.textReach = m_reach;
        m.reach = static_cast<int32_t>(
            std::min<int64_t>(static_cast<int64_t>(m_reach) + m_view.m_paintMarks.GetLookAhead(), INT_MAX));
        m.colour = m_colour;
        m.current = m_current;
        m.back = m_back;
        m.quote = m_quote;
        m.inLineComment = m_inLineComment;
        m.lineCommentIndex = m_lineCommentIndex;
        m.inBlockComment = m_inBlockComment;
        m.blockIndex = m_blockIndex;
        m.continued = m_continued;
        if (m_columns)
            m.column = m_columns->GetColumn();
        m.hitFrom = m_hitFrom;
        marks.push_back(m);
        m_nextMark = m.offset + CQVPaintMarks::kSpacing;
    }

    // The text read up to q (exclusive); a character's class may look at the one after it.
    void Read(const wchar_t* q) { m_reach = std::max(m_reach, static_cast<int32_t>(q - m_text) + 1); }

    // One run from p; answers where the next begins.
    const wchar_t* Step(const wchar_t* p)
    {
        const wchar_t* next = StepRun(p);
        Read(next + 1);
        return next;
    }

    const wchar_t* StepRun(const wchar_t* p)
    {
        if (m_hasHit && p >= m_hitStart + m_hitLength) {
            const int from = static_cast<int>(m_hitStart - m_text) + m_hitLength;
            m_hitFrom = from;
            m_hasHit = m_view.FindHighlightInLine(m_text, static_cast<int>(m_end - m_text) + 1, from, &m_hitStart,
                                                  &m_hitLength);
        }
        m_class = GetCharClassAt(m_text, static_cast<int>(p - m_text));
        m_digit = *p >= L'0' && *p <= L'9';
        bool lineCommentStart = false, blockCommentStart = false, url = false;
        int run = 0;
        if (m_continued) {
            run = NextPlainRun(p, true);
            return PaintRunAt(p, run);
        }
        int n = 0;
        if (p < m_prefixEnd) {
            m_colour = QV_ITEM_FILE_PATH;
            run = static_cast<int>(m_prefixEnd - p);
        } else if (m_inLineComment) {
            run = FindRun(p) + (m_quote && *p == L'\\' && Length(p) > 1 ? 1 : 0);
        } else if (MatchUrl(p, Length(p), &n) && n > 0) {
            run = n;
            url = true;
        } else if (m_quote) {
            run = FindRun(p) + (*p == L'\\' && Length(p) > 1 ? 1 : 0);
        } else if (int kind = AttrKind(m_attrs, m_text, p); kind == QV_ATTR_BLOCK_COMMENT_START &&
                   m_format->IsColorFlagSet(QV_ITEM_BLOCK_COMMENT + GetAttrNumber(m_attrs[p - m_text]), 1)) {
            run = GetMarkedLength(m_markers->blockStarts, GetAttrNumber(m_attrs[p - m_text]), p, Length(p));
            blockCommentStart = true;
        } else if (kind == QV_ATTR_LINE_COMMENT_START &&
                   m_format->IsColorFlagSet(QV_ITEM_LINE_COMMENT + GetAttrNumber(m_attrs[p - m_text]), 1)) {
            m_lineCommentIndex = GetAttrNumber(m_attrs[p - m_text]);
            run = LineCommentLength(p);
            lineCommentStart = true;
        } else {
            run = MatchKeyword(p);
        }
        if (run <= 0)
            run = NextPlainRun(p, false);

        // The colour, by the character the run starts with.
        const wchar_t c = *p;
        if (c == L'\t') {
            int item = m_hasHit && p >= m_hitStart && p < m_hitStart + m_hitLength ? QV_ITEM_HIGHLIGHT : QV_ITEM_TAB;
            if (m_tabSeparated && item == QV_ITEM_TAB)
                item = QV_ITEM_SEPARATOR;
            Apply(item);
            m_painter.SelectStyle(item);
            if (m_quote && m_tabSeparated) {
                const std::wstring& mark = m_view.GetTabMark();
                m_painter.PaintRun(m_x, m_y, mark.c_str(), std::min<int>(1, static_cast<int>(mark.size())), item);
            } else {
                m_view.PaintTab(&m_painter, m_x, m_y, p, 1);
            }
            return p + 1;
        }
        if (c == L' ') {
            m_colour = QV_ITEM_TEXT;
            m_view.PaintSpace(&m_painter, m_x, m_y, p, 1);
            return p + 1;
        }
        if (c == 0x3000) {
            m_colour = QV_ITEM_TEXT;
            m_view.PaintWideSpace(&m_painter, m_x, m_y, p, 1);
            return p + 1;
        }
        if (m_inLineComment || lineCommentStart) {
            m_inLineComment = true;
            m_colour = QV_ITEM_LINE_COMMENT + m_lineCommentIndex;
        } else if (m_inBlockComment || blockCommentStart) {
            if (AttrKind(m_attrs, m_text, p) == QV_ATTR_BLOCK_COMMENT_START) {
                m_inBlockComment = true;
                m_blockIndex = GetAttrNumber(m_attrs[p - m_text]);
            }
            const wchar_t* after = p + run;
            // The comment's last character closes it; the next run paints it in the comment's
            // colour, which a plain run keeps inside a comment.
            if (after < m_end && !IsBlank(*after) && m_inBlockComment &&
                AttrKind(m_attrs, m_text, after) == QV_ATTR_BLOCK_COMMENT_END)
                m_inBlockComment = false;
            m_colour = QV_ITEM_BLOCK_COMMENT + m_blockIndex;
        } else if (c == L'"' || (c == L'\'' && !m_separated) || m_quote) {
            run = StringRun(p, run);
        } else if (m_class == QV_CHARCLASS_CONTROL) {
            m_colour = QV_ITEM_TEXT;
            m_view.PaintControlChar(&m_painter, m_x, m_y, p, 1);
            return p + 1;
        } else if (url) {
            m_colour = QV_ITEM_URL;
        } else if (m_separated && c == m_separator && run == 1) {
            m_colour = QV_ITEM_SEPARATOR;
        }
        return PaintRunAt(p, run);
    }

    const wchar_t* PaintRunAt(const wchar_t* p, int run)
    {
        run = std::max(1, std::min(run, Length(p)));
        Apply(m_colour);
        m_painter.PaintRun(m_x, m_y, p, run, m_colour);
        return p + run;
    }

    int FindRun(const wchar_t* p) const
    {
        bool cut = false;
        return FindRunEnd(m_text, m_attrs, p, m_end, m_combining, &cut);
    }

    // A plain run: symbols, numbers or text, or the colour kept inside a block comment (and
    // for the rest of a run that was cut).
    int NextPlainRun(const wchar_t* p, bool keepColour)
    {
        bool cut = false;
        const int run = FindRunEnd(m_text, m_attrs, p, m_end, m_combining, &cut);
        const int kind = AttrKind(m_attrs, m_text, p);
        if (!keepColour && kind != QV_ATTR_BLOCK_COMMENT_END && kind != QV_ATTR_BLOCK_COMMENT)
            m_colour = m_class == QV_CHARCLASS_PUNCT ? QV_ITEM_SYMBOL : m_digit ? QV_ITEM_NUMBER : QV_ITEM_TEXT;
        m_continued = cut;
        return run;
    }

    // A keyword at p, or in the word that starts there; its length, 0 for none.
    int MatchKeyword(const wchar_t* p)
    {
        if (!m_parser)
            return 0;
        int group = 0, length = 0;
        if (CQVParser::MatchKeyword(m_keywords, p, Length(p), &group, &length) && length > 0) {
            m_colour = QV_ITEM_KEYWORD + group;
            return length;
        }
        if (m_class != QV_CHARCLASS_WORD)
            return 0;
        const wchar_t* q = p + 1;
        while (q < m_end && GetCharClassAt(m_text, static_cast<int>(q - m_text)) == QV_CHARCLASS_WORD)
            ++q;
        Read(q + 1);
        if (CQVParser::MatchKeyword(m_keywords, p, static_cast<int>(q - p), &group, &length) && length > 0) {
            m_colour = QV_ITEM_KEYWORD + group;
            return length;
        }
        return 0;
    }

    int LineCommentLength(const wchar_t* p) const
    {
        // The marker the lexer found here, looked up in the set this painting holds; a set
        // replaced since the parse may hold none there (the line is parsed again once told).
        const int length = GetMarkedLength(m_markers->lineComments, m_lineCommentIndex, p, Length(p));
        return length > 0 ? length : std::min(1, Length(p));
    }

    // A quote opens or closes a string; the run goes on over the string's characters of the
    // run's class up to the closing quote, which it takes and closes the string with.
    int StringRun(const wchar_t* p, int run)
    {
        const wchar_t c = *p;
        wchar_t quote = m_quote;
        bool closing = false;
        if (c == L'"' || (c == L'\'' && !m_separated)) {
            if (!m_quote) {
                m_quote = quote = c;
            } else if (c == m_quote) {
                closing = true;
            }
        }
        m_colour = quote == L'\'' ? QV_ITEM_SQUOTE : QV_ITEM_DQUOTE;
        if (closing) {
            m_quote = 0;
            return 1;
        }
        const wchar_t* q = p + run;
        bool first = true;
        while (m_quote && q < m_end && *q != m_quote && !IsBlank(*q) &&
               (first || GetCharClassAt(m_text, static_cast<int>(q - m_text)) == m_class)) {
            q += m_escapes && !m_separated && *q == L'\\' && q + 1 < m_end ? 2 : 1;
            first = false;
        }
        if (m_quote && q < m_end && *q == m_quote) {
            ++q;
            m_quote = 0;
        }
        return static_cast<int>(q - p);
    }

    // Colours go to the painter only when the item changes, the background only around the
    // explicit highlight.
    void Apply(int item)
    {
        if (item == m_current)
            return;
        m_painter.SetForeColor(m_view.GetItemTextColor(item));
        if (m_current == -1 || m_current == QV_ITEM_HIGHLIGHT || item == QV_ITEM_HIGHLIGHT) {
            m_painter.SetBackColor(m_view.GetFormatColor(item, m_line));
            m_back = item;
        }
        m_current = item;
    }

    CQVEditorView& m_view;
    CQVPaint& m_painter;
    CQVPaintSV* m_columns = nullptr;  // the painter, when it lays out separated values
    const int m_line;
    int* m_x;
    int* m_y;
    const CQVLine* m_record = nullptr;
    int m_state = 0;
    // Where the line's first row starts, from which checkpoints count.
    int m_lineX = 0;
    int m_lineY = 0;
    int32_t m_nextMark = 0;
    int32_t m_reach = 0;
    CQVFormat* m_format = nullptr;
    const CQVParser* m_parser = nullptr;
    QV_KEYWORD_GROUPS m_keywords;  // the format's keywords as the line painting began
    std::shared_ptr<const QV_COMMENT_MARKERS> m_markers;  // and its comment markers
    bool m_escapes = false;
    bool m_separated = false;
    bool m_tabSeparated = false;
    wchar_t m_separator = 0;
    const wchar_t* m_text = L"";
    const wchar_t* m_end = L"";
    const uint8_t* m_attrs = nullptr;
    bool m_combining = true;
    const wchar_t* m_prefixEnd = nullptr;
    bool m_hasHit = false;
    const wchar_t* m_hitStart = nullptr;
    int m_hitLength = 0;
    int m_hitFrom = 0;
    // The per-line state of the character loop.
    int m_colour = QV_ITEM_TEXT;
    int m_current = -1;
    int m_back = -1;  // the item whose background the painter holds
    wchar_t m_quote = 0;
    bool m_inLineComment = false;
    int m_lineCommentIndex = 0;
    bool m_inBlockComment = false;
    int m_blockIndex = 0;
    bool m_continued = false;
    int m_class = 0;
    bool m_digit = false;
};

// ---- Window messages ------------------------------------------------------------------------

LRESULT CQVEditorView::OnPaint(UINT, WPARAM, LPARAM, BOOL&)
{
    // What this paint shows of the window, taken before BeginPaint empties it.
    HRGN update = ::CreateRectRgn(0, 0, 0, 0);
    if (update && ::GetUpdateRgn(m_hWnd, update, FALSE) == ERROR) {
        ::DeleteObject(update);
        update = nullptr;
    }
    PAINTSTRUCT ps;
    HDC dc = ::BeginPaint(m_hWnd, &ps);
    if (IsRectEmpty(&ps.rcPaint)) {
        // Only the frame (the scroll bar) was to be drawn, which BeginPaint has done.
    } else if (dc && m_pCanvas && m_paintingEnabled) {
        // The system caret would leave its inverted pixels in the copied picture.
        const bool caretShown = m_cursor.IsCaretShown();
        if (caretShown)
            m_cursor.RemoveCaret();
        if (update) {
            const ScreenPass pass(*this, update);
            Paint(dc, &ps.rcPaint);
        } else {
            // Without a region to tell what it reached, the next caret redraw is a whole one.
            Paint(dc, &ps.rcPaint);
            m_drawnOverlay.rowsOnly = false;
        }
        if (caretShown)
            m_cursor.ResetCaret();
    } else if (dc) {
        // Nothing to show yet (the text is still being read): the text's background, never
        // what the screen held before, such as another document's text.
        const CQVFormat* format = GetPaintFormat();
        SetBkColor(dc, format ? format->GetBackColor(QV_ITEM_TEXT) : GetSysColor(COLOR_WINDOW));
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &ps.rcPaint, nullptr, 0, nullptr);
    }
    ::EndPaint(m_hWnd, &ps);
    if (update)
        ::DeleteObject(update);
    return 0;
}

LRESULT CQVEditorView::OnPrintClient(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    HDC target = reinterpret_cast<HDC>(wParam);
    if (!target || !m_pRender)
        return 0;
    const RECT clip = m_pRender->GetClip();
    HBITMAP bitmap = nullptr;
    {
        CQVMemoryDC memory(target, clip, &bitmap);
        if (m_paintingEnabled && m_pCanvas) {
            Paint(memory);
        } else if (const CQVFormat* format = GetPaintFormat()) {
            // Nothing to show yet (a file is being read again): the text's background.
            SetBkColor(memory, format->GetBackColor(QV_ITEM_TEXT));
            ExtTextOutW(memory, 0, 0, ETO_OPAQUE, &clip, nullptr, 0, nullptr);
        }
    }
    if (bitmap)
        DeleteObject(bitmap);
    return 0;
}

LRESULT CQVEditorView::OnNcPaint(UINT, WPARAM, LPARAM, BOOL& handled)
{
    handled = FALSE;
    SCROLLINFO v{sizeof v, SIF_RANGE | SIF_PAGE};
    SCROLLINFO h{sizeof h, SIF_RANGE | SIF_PAGE};
    if (!m_vScrollBar.GetScrollInfo(SB_VERT, &v) || !m_vScrollBar.GetScrollInfo(SB_HORZ, &h))
        return 0;
    if (static_cast<int>(v.nPage) > v.nMax || static_cast<int>(h.nPage) > h.nMax)
        return 0;
    // Both bars scroll: the square where they meet is left to the view to fill.
    RECT window;
    ::GetWindowRect(m_hWnd, &window);
    const int cx = GetSystemMetrics(SM_CXVSCROLL);
    const int cy = GetSystemMetrics(SM_CYHSCROLL);
    const int width = window.right - window.left;
    const int height = window.bottom - window.top;
    RECT corner{width - cx, height - cy, width, height};
    if (HDC dc = ::GetWindowDC(m_hWnd)) {
        FillRect(dc, &corner, GetSysColorBrush(COLOR_BTNFACE));
        ::ReleaseDC(m_hWnd, dc);
    }
    return 0;
}

// ---- The pass -------------------------------------------------------------------------------

bool CQVEditorView::IsCanvasCurrent()
{
    return m_pCanvas && m_canvasWhole && m_pDocument && m_canvasSerial == m_pDocument->GetTextSerial();
}

bool CQVEditorView::ValidateCanvas()
{
    if (IsCanvasCurrent())
        return false;
    // Items of rows whose text changed elsewhere may point at freed text: none is kept.
    m_pCanvas->BeginUpdate(RECT{0, INT_MIN / 2, 0, INT_MAX / 2});
    m_canvasWhole = false;
    return true;
}

void CQVEditorView::Paint(HDC dc, const RECT* band)
{
    if (!m_pDocument || !m_pArea || !m_pRender || !m_pCanvas)
        return;
    TextLock lock(m_pDocument);
    if (ValidateCanvas())
        band = nullptr;
    m_pRender->BeginDraw(m_pArea, GetPaintFormat(), dc);
    m_pPaintBand = band;
    try {
        PaintPass(true);
    } catch (...) {
        // A draw left open keeps the drawing back end held, which other frames' paints wait for.
        m_pPaintBand = nullptr;
        m_pRender->EndDraw();
        throw;
    }
    m_pPaintBand = nullptr;
    m_pRender->EndDraw();
    if (!band) {
        m_canvasWhole = true;
        m_canvasSerial = m_pDocument->GetTextSerial();
    }
}

void CQVEditorView::Replay(HDC dc)
{
    if (!m_pDocument || !m_pArea || !m_pRender || !m_pCanvas)
        return;
    TextLock lock(m_pDocument);
    const bool layLines = ValidateCanvas();
    m_pRender->BeginDraw(m_pArea, GetPaintFormat(), dc);
    try {
        PaintPass(layLines);
    } catch (...) {
        m_pRender->EndDraw();
        throw;
    }
    m_pRender->EndDraw();
    if (layLines) {
        m_canvasWhole = true;
        m_canvasSerial = m_pDocument->GetTextSerial();
    }
}

void CQVEditorView::RepaintBand(const RECT& band)
{
    if (!m_hWnd || !m_paintingEnabled)
        return;
    HDC dc = ::GetDC(m_hWnd);
    if (!dc)
        return;
    // The window DC's clip limits the drawing and the copy to the band.
    IntersectClipRect(dc, band.left, band.top, band.right, band.bottom);
    // Without a region to tell what it reached, the next caret redraw is a whole one: the caret
    // may have moved unseen, and this pass drawn its marks on a row the record does not name.
    if (HRGN shown = ::CreateRectRgnIndirect(&band)) {
        const ScreenPass pass(*this, shown);
        Paint(dc, &band);
        ::DeleteObject(shown);
    } else {
        Paint(dc, &band);
        m_drawnOverlay.rowsOnly = false;
    }
    ::ReleaseDC(m_hWnd, dc);
}

void CQVEditorView::PaintPass(bool layLines)
{
    PaintBackground();
    SetPaintOrigin();
    PushTextClip();
    if (layLines)
        PaintLines();
    m_pCanvas->Draw(false);
    m_pRender->PushClip(nullptr);
    PaintColumnGuides();
    PaintWrapGuide();
    PaintLineNumbers();
    PaintRuler();
    PaintOverlays();
}

void CQVEditorView::PaintBackground()
{
    CQVFormat* format = GetPaintFormat();
    const RECT clip = m_pRender->GetClip();
    const SIZE size = m_pRender->GetSize();
    RECT r{0, 0, m_clientWidth, m_clientHeight};
    r.right = std::max<LONG>(r.right, std::min<LONG>(clip.right, size.cx));
    r.bottom = std::max<LONG>(r.bottom, std::min<LONG>(clip.bottom, size.cy));
    const RECT ruler{r.left, r.top, r.right, r.top + m_rulerHeight};
    const RECT gutter{r.left, m_rulerHeight, m_textLeft, r.bottom};
    const RECT text{m_textLeft - GetCellWidth() / 2, m_rulerHeight, r.right, r.bottom};
    m_pRender->FillRectangle(&ruler, format->GetBackColor(QV_ITEM_RULER), 255);
    m_pRender->FillRectangle(&gutter, format->GetBackColor(QV_ITEM_LINE_NUMBER), 255);
    m_pRender->FillRectangle(&text, format->GetBackColor(QV_ITEM_TEXT), 255);
}

void CQVEditorView::SetPaintOrigin()
{
    m_pRender->SetOrigin(m_leftMargin - GetFirstColumn() * GetCellWidth() + 1, 0);
    m_pRender->SelectFont(0);
    m_pRender->SetAntialias(false);
}

void CQVEditorView::PushTextClip()
{
    RECT clip;
    clip.left = m_textLeft + GetFirstColumn() * GetCellWidth();
    clip.top = m_topMargin + m_rulerHeight;
    clip.right = clip.left + m_clientWidth;
    clip.bottom = clip.top + m_clientHeight;
    m_pRender->PushClip(&clip);
}

int CQVEditorView::GetLineTop(int32_t line)
{
    const int lineHeight = GetLineHeight();
    int y = m_topMargin + m_rulerHeight - m_topSubRow * lineHeight;
    if (line < m_topLine)
        return INT_MIN / 2;
    // Walked down no further than the window: rows below it are not laid out anyway.
    for (int32_t l = m_topLine; l < line && y <= m_clientHeight; ++l)
        y += m_pArea->GetLineRows(l) * lineHeight;
    return y <= m_clientHeight ? y : INT_MAX / 2;
}

void CQVEditorView::ForgetLines(int32_t first, int32_t last, bool down)
{
    if (!m_pCanvas || !m_pDocument)
        return;
    // A change made elsewhere since the list was made is not known row by row: the next pass
    // lays everything out again.
    if (!m_pDocument->IsTextChangedOnlyBy(m_ownerThreadId, m_canvasSerial)) {
        m_canvasWhole = false;
        return;
    }
    RECT band{0, GetLineTop(first), 0, INT_MAX / 2};
    if (!down && band.top < INT_MAX / 2) {
        const int bottom = GetLineTop(last);
        band.bottom = bottom >= INT_MAX / 2 ? bottom : bottom + m_pArea->GetLineRows(last) * GetLineHeight();
    }
    m_pCanvas->BeginUpdate(band);
    m_canvasSerial = m_pDocument->GetTextSerial();
}

void CQVEditorView::ScrollCanvas(int dy)
{
    if (!m_pCanvas || !m_pDocument)
        return;
    TextLock lock(m_pDocument);
    // Dropping items tells the render target their text, which must still be there.
    if (ValidateCanvas())
        return;
    m_pCanvas->Offset(dy);
    m_pCanvas->DropOutside(m_topMargin + m_rulerHeight, m_clientHeight);
}

void CQVEditorView::PaintLines()
{
    int lineCount = m_pDocument->GetLineCount();
    if (m_pDocument->GetLoadState() == QV_LOAD_LOADING)
        lineCount = std::max(0, lineCount - kLoadingTail);
    const POINT origin = m_pRender->GetOrigin();
    RECT clip = m_pRender->GetClip();
    if (m_pPaintBand) {
        clip.top = std::max(clip.top, m_pPaintBand->top);
        clip.bottom = std::min(clip.bottom, m_pPaintBand->bottom);
    }
    if (clip.top >= clip.bottom)
        return;
    std::unique_ptr<CQVPaint> painter(CreatePainter(m_pPaintBand));
    m_pCanvas->BeginUpdate(clip);
    UsePaintMarks();

    // The first line with a row in the clip, from the first row of that line.
    const int lineHeight = GetLineHeight();
    int y = m_topMargin + m_rulerHeight - m_topSubRow * lineHeight;
    int32_t line = m_topLine;
    int row = 0;
    int rows = line < lineCount ? m_pArea->GetLineRows(line) : 1;
    while (y < clip.bottom && clip.top >= y + lineHeight) {
        ++row;
        y += lineHeight;
        if (row >= rows) {
            if (line + 1 >= lineCount)
                break;
            row -= rows;
            ++line;
            rows = m_pArea->GetLineRows(line);
        }
    }
    y -= row * lineHeight;

    const bool stopAtRight = m_pDocument->GetDisplayMode() != QV_DISPLAY_NORMAL || !m_pArea->IsWrapping();
    const int rightEdge = m_clientWidth - origin.x;
    int x = m_textLeft;
    for (; line < lineCount && y < clip.bottom; ++line) {
        x = m_textLeft;
        LinePainting piece(*this, *painter, line, &x, &y);
        const bool whole = piece.Paint(clip, stopAtRight, rightEdge);
        if (line + 1 < lineCount) {
            if (whole)
                PaintEol(painter.get(), &x, &y, m_pDocument->GetLineEnd(line));
            y += lineHeight;
        }
    }
    if (line == lineCount && y < clip.bottom) {
        painter->SelectStyle(QV_ITEM_EOF);
        PaintEof(painter.get(), &x, &y);
    }
    // A separated-values painter leaves its column cut behind.
    m_pCanvas->SetClipRect(RECT{0, 0, 0, 0});
}

void CQVEditorView::UsePaintMarks()
{
    const CQVFormat* format = GetPaintFormat();
    CQVPaintMarks::Key key;
    key.format = format;
    key.render = m_pRender.get();
    key.charWidth = m_pArea->GetCharWidth();
    key.lineHeight = GetLineHeight();
    key.zoom = m_pArea->GetZoom();
    key.fontsMade = m_pArea->GetFontsMade();
    key.wrapping = m_pArea->IsWrapping();
    key.wrapColumn = m_pArea->GetWrapColumn();
    {
        const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> held = format->GetDocumentSettings();
        key.tabWidth = held->TabWidth;
        key.charGap = held->CharGap;
    }
    key.originX = m_textLeft;
    key.displayMode = m_pDocument->GetDisplayMode();
    key.tabMark = GetTabMark();
    key.highlight = m_highlightCondition.Text;
    key.highlightCase = m_highlightCondition.MatchCase != 0;
    key.highlightWord = m_highlightCondition.WordLap != 0;
    key.highlightRegexp = m_highlightCondition.Regexp != 0;
    m_paintMarks.Use(key, *format);
}

bool CQVEditorView::FindHighlightInLine(const wchar_t* text, int count, int from, const wchar_t** start, int* length)
{
    const CQVFindCondition& c = m_highlightCondition;
    if (c.Text.empty() || from < 0 || from >= count)
        return false;
    size_t matched = 0;
    const size_t at = FindTextForward(text, static_cast<size_t>(count), static_cast<size_t>(from), c.Text.c_str(),
                                      c.Text.size(), c.MatchCase, c.WordLap, c.Regexp, &matched);
    if (at == QV_NOT_FOUND)
        return false;
    *start = text + at;
    *length = static_cast<int>(matched);
    return true;
}

// ---- Marks of the line loop ---------------------------------------------------------------

void CQVEditorView::PaintSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintSpace(GetPaintFormat()->IsColorFlagSet(QV_ITEM_SPACE, 1), x, y, text, count);
}

void CQVEditorView::PaintWideSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintWideSpace(GetPaintFormat()->IsColorFlagSet(QV_ITEM_WIDE_SPACE, 1), x, y, text, count);
}

void CQVEditorView::PaintControlChar(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintControlChar(GetPaintFormat()->IsColorFlagSet(QV_ITEM_CONTROL, 1), x, y, text, count);
}

void CQVEditorView::PaintTab(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count)
{
    painter->PaintTab(GetPaintFormat()->IsColorFlagSet(QV_ITEM_TAB, 1), x, y, text, count);
}

void CQVEditorView::PaintEol(CQVPaint* painter, int* x, int* y, int kind)
{
    painter->PaintEol(GetPaintFormat()->IsColorFlagSet(QV_ITEM_EOL, 1), x, y, kind);
}

void CQVEditorView::PaintEof(CQVPaint* painter, int* x, int* y)
{
    painter->PaintEof(GetPaintFormat()->IsColorFlagSet(QV_ITEM_EOF, 1), x, y);
}
