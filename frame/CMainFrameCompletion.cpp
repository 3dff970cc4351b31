// The frame's completion popup, shared by its views.
#include "automation/CQVInputSupportWnd.h"
#include "frame/CMainFrame.h"
#include "frame/CQVFrameCompletionDocuments.h"

// Made on first use, then kept. If LoadSize fails, the new popup is discarded and null returned,
// so the next call tries again.
IQVCompletionPopup* CMainFrame::GetCompletionPopup()
{
    if (!m_pCompletion && m_hWnd) {
        auto popup = std::make_unique<CQVInputSupportWnd>(&CQVFrameCompletionDocuments::GetInstance());
        if (!popup->LoadSize(m_hWnd))
            return nullptr;
        m_pCompletion = std::move(popup);
    }
    return m_pCompletion.get();
}
