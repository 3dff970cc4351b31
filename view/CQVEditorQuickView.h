// CQVEditorQuickView: the hover preview of a main frame: a borderless layered pop-up that shows a
// part of another view's document at three quarters of its size, without gutter, ruler, scroll
// bars, cursor lines or white-space marks, and fades in and out.
#pragma once
#include <windows.h>

#include <memory>

#include "view/CQVEditorView.h"

class CQVDocument;
class CQVDocumentArea;

// One tick of a fade: the opacity after it, whether the timer stops, whether the window hides.
struct QV_FADE_STEP {
    int alpha;
    bool stop;
    bool hide;
    bool operator==(const QV_FADE_STEP&) const = default;
};

// Threads: the UI thread of its frame only. While a document is previewed the view draws it
// under that document's lock (as every view does) and listens to it: a change made on another
// thread (the loader, another frame's view) reaches the view through its event queue, guarded by
// the queue lock, and is followed on the UI thread in the order it was made. The view holds the
// document only until the fade-out ends or the frame calls Release, which stops the listening
// (waiting for a notice in progress, which never waits for the UI thread).
class CQVEditorQuickView : public CQVEditorView {
public:
    enum : int { QV_FADE_NONE = 0, QV_FADE_IN = 1, QV_FADE_OUT = 2 };
    static constexpr UINT_PTR kFadeTimer = 0;
    static constexpr UINT kFadeInMs = 100;
    static constexpr UINT kFadeOutMs = 10;
    static constexpr int kZoom = 75;
    // Magenta is transparent in the layered window.
    static constexpr COLORREF kColourKey = RGB(0xFF, 0x00, 0xFF);

    CQVEditorQuickView();
    ~CQVEditorQuickView() override;

    VM_BEGIN_MSG_MAP(CQVEditorQuickView)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroyQuick)
        VM_MESSAGE_HANDLER(WM_TIMER, OnTimerQuick)
        VM_MESSAGE_HANDLER(WM_NCHITTEST, OnNcHitTestQuick)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivateQuick)
        VM_CHAIN_MSG_MAP(CQVEditorView)
    VM_END_MSG_MAP()

    // The pop-up window over the frame (its owner), hidden until the first fade-in.
    HWND CreatePopup(HWND frame);

    // Shows the document (not owned) from now on: a new display list, an own area on the
    // document at 75 %. Showing the document it shows already keeps both.
    void ShowDocument(CQVDocument* document);
    // The line comes to the middle of the preview. The same rows draw nothing again; a move of
    // less than a page scrolls the rows still shown with their layout.
    void ShowLine(int32_t line);
    // One pointer move over the source view's bar: the document, its marks, the place (screen
    // rectangle) and the line to centre, drawn again only where they changed; a hidden preview
    // fades in.
    void ShowAt(CQVEditorView& source, CQVDocument* document, int32_t line, const RECT& place);
    // The source view's highlights and markers, and its caret, whose line shows no word-at-the-
    // caret marks there and none here; the preview is drawn again when they changed.
    void ShowMarksOf(CQVEditorView& source);
    // The previewed document, null while the view shows its own empty one.
    CQVDocument* GetShownDocument() const;
    // Whether the preview shows a document beside that view (the last ShowAt's), as it fades in,
    // stays or fades out.
    bool IsBeside(HWND source) const;
    // Stops showing the document (before it goes): the view hides at once and points back at its
    // own document.
    void Release();

    // A hidden view fades in from nothing; one that fades out turns round from where it is.
    void FadeIn();
    // A shown view fades out from where it is; a hidden one stays hidden.
    void FadeOut();
    int GetAlpha() const { return m_alpha; }
    int GetFadeDirection() const { return m_fadeDirection; }

    // The fade's rule: in, +100 a tick up to 255 and a stop on the tick after; out, -15 a tick
    // down to 0 and a hide on the tick after.
    static QV_FADE_STEP NextFadeStep(int alpha, int direction);
    // Where the preview of a view (window rectangle) goes for a pointer (screen point): the
    // right half of the view up to its scroll bar, three quarters of its height without two
    // scroll-bar heights, centred on the pointer's row. Empty for a view too small for one.
    static RECT PlaceBeside(const RECT& view, POINT pointer, int cxHScroll, int cyHScroll);

    // ---- Overrides of the editor view ----
    void BindDocument() override;
    void DrawCursorLine() override {}
    void DrawCursorColumnLine() override {}
    void PaintSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count) override;
    void PaintWideSpace(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count) override;
    void PaintControlChar(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count) override;
    void PaintTab(CQVPaint* painter, int* x, int* y, const wchar_t* text, int count) override;
    void PaintEol(CQVPaint* painter, int* x, int* y, int kind) override;
    void PaintEof(CQVPaint* painter, int* x, int* y) override;
    void UpdateVScrollBar(bool) override {}
    void UpdateHScrollBar() override {}
    bool UpdateGutterWidth() override;
    void UpdateRulerHeight() override;
    QV_TEXT_POS GetMarksCaret() override { return m_sourceCaret; }

    // ---- Following the previewed document ----
    // Changes are followed as another window's: the shown text keeps its place, no caret moves.
    bool IsActiveView() override { return false; }
    void AdjustAfterForeignEdit(const QV_TEXT_POS& start, const QV_TEXT_POS& oldEnd, const QV_TEXT_POS& newEnd,
                                int32_t wide) override;
    // A change queued before ShowLine placed the top from the text it made keeps the top where
    // ShowLine put it.
    void ApplyQueuedTextChange(const EventTextChanged& change) override;
    void OnLineEndsChanged(const std::vector<int32_t>&, int32_t) override { InvalidateAll(); }
    void OnWidthChanged() override { InvalidateAll(); }
    // A new format, a reload (cleared, then its lines coming in): the whole preview is laid out
    // again on the UI thread.
    void OnFormatReset() override;
    void OnCleared() override { OnFormatReset(); }
    void OnBeforeReload() override {}
    void OnSaved() override {}
    void OnLoadProgress(int32_t kind, const QV_DOCUMENT_OPEN_INFO*) override;

private:
    LRESULT OnDestroyQuick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTimerQuick(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnNcHitTestQuick(UINT, WPARAM, LPARAM, BOOL&) { return HTTRANSPARENT; }
    LRESULT OnMouseActivateQuick(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    void ApplyAlpha();
    // The view, its cursor and a new display list take the document and the area.
    void Point(CQVDocument* document, CQVDocumentArea* area);
    // Hides the window and stops the fade; the display list starts empty at the next show.
    void Hide();
    // The first shown row inside the document (under its lock).
    void KeepTopInside();
    // Listening to the previewed document, or not.
    void Listen(CQVDocument* document, bool on);

    std::unique_ptr<CQVDocument> m_ownDocument;
    std::unique_ptr<CQVDocumentArea> m_ownArea;
    // The area on the previewed document while there is one (registered with that document).
    std::unique_ptr<CQVDocumentArea> m_shownArea;
    QV_TEXT_POS m_sourceCaret{};
    // The view whose pointer placed the preview last (compared, never used).
    HWND m_sourceWindow = nullptr;
    // The shown document's text serial when ShowLine last placed the top row; whether the change
    // being applied is older than that (its lines are in the top already).
    uint32_t m_topSerial = 0;
    bool m_changeInTop = false;
    // The format the render object was made for (compared, never used).
    const void* m_renderFormat = nullptr;
    // The display list is new: the next ShowLine draws every row.
    bool m_drawAll = true;
    int m_alpha = 0;
    int m_fadeDirection = QV_FADE_NONE;
};
