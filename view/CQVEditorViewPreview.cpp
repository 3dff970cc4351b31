// The HTML preview over an editor view: shown and taken away, kept up to date, and what the user
// is told when it cannot be shown.
#include "view/CQVEditorView.h"

#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "view/CQVHtmlView.h"
#include "view/IQVViewHost.h"

namespace {

// The document as the user knows it: its path, or its untitled name.
std::wstring DocumentName(CQVDocument* document)
{
    if (!document)
        return std::wstring();
    return document->GetPathName().empty() ? document->GetUntitledName() : document->GetPathName();
}

}  // namespace

bool CQVEditorView::ShowHtmlPreview(bool show, bool tellLater)
{
    if (!m_hWnd)
        return false;
    if (!show) {
        if (!m_pHtmlPreview)
            return false;
        m_pHtmlPreview.reset();
        ::ShowScrollBar(m_hWnd, SB_BOTH, TRUE);
        if (m_previewTookBar) {
            HideVScrollBar(true);
            // The lanes fill from the next scan.
            RestartTimer(QV_TIMER_HIGHLIGHT);
        }
        m_previewTookBar = false;
        UpdateVScrollBar(false);
        UpdateHScrollBar();
        ::InvalidateRect(m_hWnd, nullptr, TRUE);
        return false;
    }
    if (m_pHtmlPreview)
        return true;
    RECT rect;
    ::GetClientRect(m_hWnd, &rect);
    auto preview = std::make_unique<CQVHtmlView>(m_pDocument);
    // The page must not be painted over by the text below it.
    ::SetWindowLongPtrW(m_hWnd, GWL_STYLE, ::GetWindowLongPtrW(m_hWnd, GWL_STYLE) | WS_CLIPCHILDREN);
    const HRESULT hr = preview->CreatePreview(m_hWnd, rect);
    if (FAILED(hr)) {
        m_failureUntold = true;
        m_untoldFailure = preview->GetFailure();
        m_untoldError = HRESULT_FACILITY(hr) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(hr)) : DWORD(hr);
        if (!tellLater) {
            m_failureUntold = false;
            TellPreviewFailure(m_untoldFailure, m_untoldError);
        }
        return false;
    }
    m_pHtmlPreview = std::move(preview);
    TellPreviewTextLost();
    m_previewTookBar = m_vScrollBar.IsEnabled();
    HideVScrollBar(false);
    ::ShowScrollBar(m_hWnd, SB_BOTH, FALSE);
    return true;
}

bool CQVEditorView::SetMarkerBar(bool on)
{
    if (m_pHtmlPreview) {
        // The page hides every scroll bar: the switch waits for it to close.
        m_previewTookBar = on;
        return false;
    }
    if (m_vScrollBar.IsEnabled() == on)
        return false;
    HideVScrollBar(on);
    return on;
}

bool CQVEditorView::TakePreviewFailure(QV_HTML_FAILURE* failure, DWORD* error)
{
    if (!m_failureUntold)
        return false;
    m_failureUntold = false;
    *failure = m_untoldFailure;
    *error = m_untoldError;
    return true;
}

void CQVEditorView::RefreshHtmlPreview()
{
    if (!m_pHtmlPreview)
        return;
    const DWORD error = m_pHtmlPreview->Preview();
    if (error != ERROR_SUCCESS)
        TellPreviewFailure(m_pHtmlPreview->GetFailure(), error);
    else
        TellPreviewTextLost();
}

void CQVEditorView::TellPreviewTextLost()
{
    if (!m_pHtmlPreview || !m_pHtmlPreview->IsTextLost())
        return;
    if (IQVViewHost* host = GetHost())
        host->SetStatusMessage(LoadResourceString(IDS_VIEW_PREVIEW_TEXT_LOST));
}

void CQVEditorView::TellPreviewFailure(QV_HTML_FAILURE failure, DWORD error)
{
    std::wstring text;
    switch (failure) {
    case QV_HTML_FAILURE::NoBrowser:
        text = LoadResourceString(IDS_VIEW_PREVIEW_UNAVAILABLE);
        break;
    case QV_HTML_FAILURE::Copy:
        text = FillPlaceholders(LoadResourceString(IDS_VIEW_PREVIEW_COPY_FAILED),
                                {DocumentName(m_pDocument), CQVDocument::GetErrorText(error)});
        break;
    default:
        text = FillPlaceholder(LoadResourceString(IDS_VIEW_PREVIEW_FAILED), CQVDocument::GetErrorText(error));
        break;
    }
    AskUser(text, IDS_CONFIRM_CAPTION, MB_OK | MB_ICONWARNING);
}
