// The main frame's work across its views: the preview beside a view's scroll bar.
#include "frame/CMainFrame.h"

#include "view/CQVEditorQuickView.h"

void CMainFrame::ShowQuickView(CQVEditorView* view, CQVDocument* document, int32_t line)
{
    if (!document || !view || !view->m_hWnd) {
        if (m_pQuickView)
            m_pQuickView->FadeOut();
        return;
    }
    if (!m_pQuickView) {
        auto quick = std::make_unique<CQVEditorQuickView>();
        if (!quick->CreatePopup(m_hWnd))
            return;
        m_pQuickView = std::move(quick);
    }
    CQVEditorQuickView& quick = *m_pQuickView;
    RECT viewRect{};
    ::GetWindowRect(view->m_hWnd, &viewRect);
    POINT pointer{};
    ::GetCursorPos(&pointer);
    const RECT place = CQVEditorQuickView::PlaceBeside(viewRect, pointer, ::GetSystemMetrics(SM_CXHSCROLL),
                                                       ::GetSystemMetrics(SM_CYHSCROLL));
    if (::IsRectEmpty(&place)) {
        quick.FadeOut();
        return;
    }
    quick.ShowDocument(document);
    quick.CopyHighlights(*view);
    ::SetWindowPos(quick.m_hWnd, HWND_TOP, place.left, place.top, place.right - place.left, place.bottom - place.top,
                   SWP_NOACTIVATE);
    // The line is centred in the window as it is now placed.
    quick.ShowLine(line);
    ::RedrawWindow(quick.m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_FRAME | RDW_UPDATENOW);
    quick.FadeIn();
}

void CMainFrame::ForgetQuickView(const CQVDocument* document)
{
    if (m_pQuickView && document && m_pQuickView->GetShownDocument() == document)
        m_pQuickView->Release();
}
