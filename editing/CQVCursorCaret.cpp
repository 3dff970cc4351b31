// The system caret of a cursor's view window: its width for insert and overwrite, its colour for
// the IME state, its place, and the IME composition window and font that follow it.
#include "editing/CQVCursor.h"

#include <imm.h>

#include "base/SingleLock.h"
#include "document/CQVDocument.h"
#include "layout/CQVDocumentArea.h"
#include "settings/CQVFormat.h"
#include "settings/FormatColors.h"

namespace {

// The format's caret items by IME state.
constexpr int kCaretItemImeOn = 42;
constexpr int kCaretItemImeOff = 43;

// The window's input context for the life of the scope; null when the window has none.
class InputContext {
public:
    explicit InputContext(HWND window) : m_window(window), m_imc(window ? ImmGetContext(window) : nullptr) {}
    // The release needs the same window the context was taken from, so both are kept. A null
    // context is not released.
    ~InputContext()
    {
        if (m_imc)
            ImmReleaseContext(m_window, m_imc);
    }
    // A copy would release the same context a second time.
    InputContext(const InputContext&) = delete;
    InputContext& operator=(const InputContext&) = delete;
    HIMC Get() const { return m_imc; }

private:
    HWND m_window;
    HIMC m_imc;
};

}  // namespace

bool CQVCursor::IsImeOpen() const
{
    InputContext imc(m_pView->GetCaretWindow());
    return imc.Get() && ImmGetOpenStatus(imc.Get());
}

// Creates the caret hidden, as CreateCaret does; ResetCaret places and shows it. In insert mode it
// is a bar 2 pixels wide, in overwrite mode one character cell wide.
void CQVCursor::MakeCaret()
{
    HWND window = m_pView->GetCaretWindow();
    if (!window)
        return;
    const int width = m_overwrite ? m_pArea->GetCharWidth() : 2;
    const int height = m_pArea->GetLineHeight() - 1;
    CreateCaret(window, GetCaretBitmap(width, height, IsImeOpen()), width, height);
}

// Returns null when there is no format, the item is not flagged as shown, the size is not positive
// or GDI fails. CreateCaret then draws a solid caret, so null is a valid result for MakeCaret. The
// cursor keeps the bitmap it returns and reuses it while size and colour stay the same.
HBITMAP CQVCursor::GetCaretBitmap(int width, int height, bool imeOpen)
{
    CQVFormat* format = m_pArea->GetFormat();
    const int item = imeOpen ? kCaretItemImeOn : kCaretItemImeOff;
    if (!format || !format->TestColorFlag(item, QV_COLOR_SHOWN))
        return nullptr;
    // The system caret inverts what lies under it, so the bitmap holds the colour that turns the
    // text background into the item's colour.
    const COLORREF color = (format->GetTextColor(item) ^ format->GetBackColor(0)) & 0xFFFFFF;
    if (m_hCaretBitmap && width == m_caretBitmapWidth && height == m_caretBitmapHeight &&
        color == m_caretBitmapColor)
        return m_hCaretBitmap;
    // The system caret uses this bitmap without owning it, so a caret built on it must be
    // destroyed first, as ResetCaret does before MakeCaret.
    if (m_hCaretBitmap)
        DeleteObject(m_hCaretBitmap);
    // Cleared before the steps that can fail, so no early return leaves a deleted handle behind.
    // With a null handle the next call tries again even if size and colour match.
    m_hCaretBitmap = nullptr;
    m_caretBitmapWidth = width;
    m_caretBitmapHeight = height;
    m_caretBitmapColor = color;
    if (width <= 0 || height <= 0)
        return nullptr;
    HDC screen = GetDC(nullptr);
    if (!screen)
        return nullptr;
    HBITMAP bitmap = CreateCompatibleBitmap(screen, width, height);
    HDC dc = bitmap ? CreateCompatibleDC(screen) : nullptr;
    if (dc) {
        HGDIOBJ old = SelectObject(dc, bitmap);
        const COLORREF oldBack = SetBkColor(dc, color);
        const RECT rect = {0, 0, width, height};
        // A count of 0 draws no characters; ETO_OPAQUE alone fills the rectangle with the
        // background colour, so no brush is needed.
        ExtTextOutW(dc, 0, 0, ETO_OPAQUE, &rect, L"", 0, nullptr);
        SetBkColor(dc, oldBack);
        SelectObject(dc, old);
        DeleteDC(dc);
    } else if (bitmap) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    ReleaseDC(nullptr, screen);
    m_hCaretBitmap = bitmap;
    return bitmap;
}

// Rebuilds the caret after its shape, colour or mode changed. The shown flag is set before
// PlaceCaret, which does nothing without it, and is tested again afterwards because PlaceCaret
// clears it when the position is out of view.
void CQVCursor::ResetCaret()
{
    HWND window = m_pView->GetCaretWindow();
    if (!window)
        return;
    DestroyCaret();
    MakeCaret();
    m_caretShown = 1;
    PlaceCaret(m_dropCaretActive ? m_dropPos : m_caret);
    if (m_caretShown)
        ShowCaret(window);
}

void CQVCursor::RemoveCaret()
{
    ::HideCaret(m_pView->GetCaretWindow());
    DestroyCaret();
    m_caretShown = 0;
}

void CQVCursor::PlaceCaret(const QV_TEXT_POS& position)
{
    if (!m_caretShown)
        return;
    IQVCursorView* view = m_pView;
    const int32_t firstColumn = view->GetFirstColumn();
    const int32_t topLine = view->GetTopLine();
    const int32_t topSubRow = view->GetTopSubRow();
    const QV_TEXT_POS top{0, topLine, 0, topSubRow};
    bool visible = false;
    POINT offset = {0, 0};
    {
        CSingleLock lock(LineLock());
        QV_TEXT_POS last = top;
        // The last visible row is found by stepping rows from the top one, since a wrapped line
        // takes several rows.
        m_pArea->OffsetRow(view->GetVisibleRows() - 1, &last.line, &last.subRow);
        // Both horizontal ends count as visible: with first column 10 and 80 visible columns, x
        // may run from 10 to 90.
        visible = CompareRowOrder(top, position) <= 0 && CompareRowOrder(position, last) <= 0 &&
                  firstColumn <= position.x && position.x <= firstColumn + view->GetVisibleColumns();
        if (visible) {
            if (m_selMode == QV_SELMODE_BOX) {
                // A box caret may stand in virtual space: it goes where its x says, not where the
                // row's text ends.
                const int pitch = m_pArea->GetPitch();
                offset.x = (position.x - firstColumn) * m_pArea->GetCharWidth();
                for (int32_t line = topLine; line < position.line; ++line)
                    offset.y += m_pArea->GetLineRows(line) * pitch;
                // The loop counts the top line from its first row, so the rows scrolled off above
                // are taken away here. With topSubRow 1, a top line of 3 rows and the caret on row
                // 0 of the next line, this gives 3 - 1 = 2 pitches.
                offset.y += (position.subRow - topSubRow) * pitch;
            } else {
                QV_TEXT_POS origin{firstColumn, topLine, 0, topSubRow};
                offset = m_pArea->GetClientPoint(position, origin);
            }
        }
    }
    if (!visible) {
        // This also clears the shown flag, so later calls return at once until ResetCaret builds a
        // new caret.
        RemoveCaret();
        return;
    }
    const POINT origin = view->GetTextOrigin();
    SetCaretPos(origin.x + offset.x + 1, origin.y + offset.y);
    InputContext imc(view->GetCaretWindow());
    if (imc.Get()) {
        LOGFONTW font = m_pArea->GetLogFont(0);
        ImmSetCompositionFontW(imc.Get(), &font);
        COMPOSITIONFORM form = {};
        form.dwStyle = CFS_POINT;
        form.ptCurrentPos = {origin.x + offset.x + 2, origin.y + offset.y};
        ImmSetCompositionWindow(imc.Get(), &form);
    }
}

// Returns the mode that was in force before the call. A visible caret is rebuilt because its width
// depends on the mode.
bool CQVCursor::SetInsertMode(bool insert)
{
    const bool wasInsert = !m_overwrite;
    if (wasInsert == insert)
        return wasInsert;
    m_overwrite = insert ? 0 : 1;
    if (m_caretShown) {
        RemoveCaret();
        ResetCaret();
        // Runs over a copy of the list, so an eventer may register or unregister during the call
        // without breaking the loop.
        for (CQVCursorEventer* e : std::vector<CQVCursorEventer*>(m_eventers))
            e->OnInsertModeChanged();
    }
    return wasInsert;
}
