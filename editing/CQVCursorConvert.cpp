// Case, width, kana and tab conversions of the selected text, in stream and box selections,
// through the system's locale mapping and the program's own tab routines.
#include "editing/CQVCursor.h"

#include <algorithm>
#include <memory>

#include "base/SingleLock.h"
#include "base/Utility.h"
#include "document/CQVCmdReplace.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "text/TabConversion.h"

namespace {

constexpr wchar_t kBackslash = 0x005C;
constexpr wchar_t kFullWidthYen = 0xFFE5;

// The text mapped by the system's default locale; the text as it was when the mapping fails.
// The result is measured first, so a mapping that grows the text (half-width voiced kana take
// two units) is never cut short.
std::wstring MapString(DWORD flags, const std::wstring& text)
{
    if (text.empty())
        return text;
    const LCID lcid = GetSystemDefaultLCID();
    const int count = static_cast<int>(text.size());
    const int need = LCMapStringW(lcid, flags, text.data(), count, nullptr, 0);
    if (need <= 0)
        return text;
    std::wstring out(static_cast<size_t>(need), L'\0');
    const int got = LCMapStringW(lcid, flags, text.data(), count, out.data(), need);
    if (got <= 0)
        return text;
    out.resize(static_cast<size_t>(got));
    return out;
}

void ReplaceUnit(std::wstring& text, wchar_t from, wchar_t to) { std::replace(text.begin(), text.end(), from, to); }

// Full width, where the backslash becomes the full-width yen sign the Japanese fonts show it as.
std::wstring ToFullWidth(const std::wstring& text)
{
    std::wstring out = MapString(LCMAP_FULLWIDTH, text);
    ReplaceUnit(out, kBackslash, kFullWidthYen);
    return out;
}

}  // namespace

std::wstring CQVCursor::ConvertText(int32_t kind, const wchar_t* source, int32_t count, int32_t column)
{
    if (count <= 0)
        return std::wstring();
    std::wstring text(source, static_cast<size_t>(count));
    switch (kind) {
    case QV_CONVERT_UPPER:
        return MapString(LCMAP_UPPERCASE, text);
    case QV_CONVERT_LOWER:
        return MapString(LCMAP_LOWERCASE, text);
    case QV_CONVERT_HALFWIDTH:
        // Hiragana have no half-width form: they go to katakana first.
        ReplaceUnit(text, kFullWidthYen, kBackslash);
        return MapString(LCMAP_HALFWIDTH, MapString(LCMAP_KATAKANA, text));
    case QV_CONVERT_FULLWIDTH:
        return ToFullWidth(text);
    case QV_CONVERT_HIRAGANA:
        return MapString(LCMAP_HIRAGANA, ToFullWidth(text));
    case QV_CONVERT_KATAKANA:
        return MapString(LCMAP_KATAKANA, ToFullWidth(text));
    case QV_CONVERT_TAB_TO_SPACE:
        return ExpandTabs(text.data(), text.size(), column, TabWidth());
    case QV_CONVERT_SPACE_TO_TAB:
        return CompressTabs(text.data(), text.size(), column, TabWidth());
    default:
        return text;
    }
}

void CQVCursor::ConvertSelection(int32_t kind)
{
    if (kind < QV_CONVERT_UPPER || kind > QV_CONVERT_SPACE_TO_TAB || !HasSelection() || !CanEditText())
        return;
    if (m_selMode == QV_SELMODE_BOX)
        ConvertBoxSelection(kind);
    else
        ConvertStreamSelection(kind);
}

void CQVCursor::ConvertStreamSelection(int32_t kind)
{
    const QV_TEXT_POS first = EarlierEnd(), last = LaterEnd();
    QV_TEXT_POS anchor = m_anchor, caret = m_caret;
    ReleaseSelection();
    std::vector<std::unique_ptr<CQVCmdBase>> commands;
    for (int32_t line = first.line; line <= last.line; ++line) {
        std::wstring converted;
        int32_t a = 0, v = 0;
        {
            CSingleLock lock(LineLock());
            const int32_t length = LineLength(line);
            v = line == last.line ? std::min(last.column, length) : length;
            a = line == first.line ? std::min(first.column, v) : 0;
            if (v == a)
                continue;
            const wchar_t* text = m_pDocument->GetLineText(line);
            int x = 0, subRow = 0;
            m_pArea->GetDisplayPos(line, a, &x, &subRow);
            converted = ConvertText(kind, text + a, v - a, x);
            if (converted.compare(0, std::wstring::npos, text + a, static_cast<size_t>(v - a)) == 0)
                continue;
        }
        const int32_t grown = static_cast<int32_t>(converted.size()) - (v - a);
        // An end right after the piece stays right after it.
        for (QV_TEXT_POS* p : {&anchor, &caret}) {
            if (p->line == line && p->column == v)
                p->column += grown;
        }
        commands.push_back(std::make_unique<CQVCmdReplace>(MakeTextPos(a, line), MakeTextPos(v, line),
                                                           converted.data(), static_cast<int32_t>(converted.size()), 0));
        commands.back()->SetFollow(0);
    }
    ExecuteInReverse(commands, false);
    if (kind == QV_CONVERT_TAB_TO_SPACE || kind == QV_CONVERT_SPACE_TO_TAB) {
        // Tabs and blanks keep the display columns; the columns of the ends are found from them.
        CSingleLock lock(LineLock());
        for (QV_TEXT_POS* p : {&anchor, &caret})
            p->column = m_pArea->GetCharIndex(p->line, p->subRow, p->x, false);
    }
    RestoreSelection(anchor, caret, QV_SELMODE_STREAM);
}

void CQVCursor::ConvertBoxSelection(int32_t kind)
{
    QV_TEXT_POS topLeft, bottomRight;
    GetBoxCorners(topLeft, bottomRight);
    std::vector<std::pair<QV_TEXT_POS, QV_TEXT_POS>> rows;
    GetBoxRowRanges(topLeft, bottomRight, rows);
    const QV_TEXT_POS anchor = m_anchor, caret = m_caret;
    ReleaseSelection();
    std::vector<std::unique_ptr<CQVCmdBase>> commands;
    for (const auto& [left, right] : rows) {
        std::wstring converted;
        {
            CSingleLock lock(LineLock());
            // A row that lies beyond its line's end holds nothing to convert.
            if (right.column <= left.column)
                continue;
            const wchar_t* text = m_pDocument->GetLineText(left.line) + left.column;
            const size_t count = static_cast<size_t>(right.column - left.column);
            int x = 0, subRow = 0;
            m_pArea->GetDisplayPos(left.line, left.column, &x, &subRow);
            converted = ConvertText(kind, text, static_cast<int32_t>(count), x);
            if (converted.compare(0, std::wstring::npos, text, count) == 0)
                continue;
        }
        commands.push_back(std::make_unique<CQVCmdReplace>(left, right, converted.data(),
                                                           static_cast<int32_t>(converted.size()), 0));
        commands.back()->SetFollow(0);
    }
    // The rows of one wrapped line run from the bottom up, so a row's columns stay valid while
    // the replacements of the rows below it run.
    ExecuteInReverse(commands, false);
    // Width conversions change how wide the text is, so the box would no longer frame it.
    if (kind == QV_CONVERT_UPPER || kind == QV_CONVERT_LOWER || kind == QV_CONVERT_TAB_TO_SPACE ||
        kind == QV_CONVERT_SPACE_TO_TAB)
        RestoreSelection(anchor, caret, QV_SELMODE_BOX);
}

void CQVCursor::RestoreSelection(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret, int32_t mode)
{
    if (mode == QV_SELMODE_BOX) {
        // The display places hold; the characters under them may have changed.
        QV_TEXT_POS a = anchor, c = caret;
        {
            CSingleLock lock(LineLock());
            for (QV_TEXT_POS* p : {&a, &c})
                p->column = m_pArea->GetCharIndex(p->line, p->subRow, p->x, false);
        }
        MoveCaret(a, false, false, true);
        m_selMode = QV_SELMODE_BOX;
        m_selState = QV_SELSTATE_BOX_EMPTY;
        MoveCaret(c, true, false, true);
        return;
    }
    if (mode == QV_SELMODE_NONE) {
        MoveCaret(caret, false, true, false);
        return;
    }
    MoveCaret(anchor, false, true, false);
    MoveCaret(caret, true, true, false);
}
