// The main frame's work across its views: the preview beside a view's scroll bar, the switches
// of every document view, new back ends for all views, and previewed DirectWrite values.
#include "frame/CMainFrame.h"

#include <algorithm>
#include <utility>

#include "chrome/CQVSplitterWnd.h"
#include "frame/CChildFrame.h"
#include "frame/CQVDirectWritePreviewPost.h"
#include "frame/CQVMainFrameList.h"
#include "settings/CQVSettings.h"
#include "view/CQVEditorGrepView.h"
#include "view/CQVEditorQuickView.h"
#include "view/QVDWPreviewSettings.h"

namespace {

// [OptionFlag] Flag: the marker bar in place of the standard scroll bar, and its hover preview.
constexpr int kScrollBarMarkers = 0x20000;
constexpr int kHoverPreview = 0x40000;

// Flips the bit of the live options; its new state.
bool FlipFlag(int bit)
{
    // XOR turns over just this bit: with generalFlag at 0x60000, flipping 0x20000 leaves 0x40000
    // and `on` is false. The state is read inside the callback, from the very options just
    // changed.
    bool on = false;
    CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& options) {
        options.generalFlag ^= bit;
        on = (options.generalFlag & bit) != 0;
    });
    return on;
}

bool IsFlagOn(int bit) { return (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::generalFlag) & bit) != 0; }

}  // namespace

// Views come in the order of GetTabWindows and, within one tab, by pane slot, so a split tab can
// add up to four. Panes without a window are left out, which lets callers use m_hWnd unchecked.
// The pointers are borrowed: the list is a snapshot for immediate use, not one to keep.
std::vector<CQVEditorView*> CMainFrame::GetDocumentViews() const
{
    std::vector<CQVEditorView*> views;
    for (HWND tab : GetTabWindows()) {
        CChildFrame* child = GetChildFrameOf(tab);
        if (!child)
            continue;
        CQVSplitterWnd& splitter = child->GetSplitter();
        for (int slot = 0; slot < 4; ++slot)
            if (CQVEditorView* view = splitter.GetPane(slot); view && view->m_hWnd)
                views.push_back(view);
    }
    return views;
}

LRESULT CMainFrame::OnFramePosChanged(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // Left unhandled, so that the message still goes on to the default processing.
    handled = FALSE;
    CChildFrame* child = GetChildFrameOf(GetActiveChild());
    CQVEditorView* view = child ? child->GetView() : nullptr;
    if (view && view->m_hWnd)
        ::PostMessageW(view->m_hWnd, WM_QV_FRAME_MOVED, 0, 0);
    return 0;
}

LRESULT CMainFrame::OnActivateApp(UINT, WPARAM active, LPARAM, BOOL& handled)
{
    handled = FALSE;
    // The parameter is zero when the program loses activation; the listings are refreshed only
    // when it comes back.
    if (active) {
        RefreshExplorerListing();
        RefreshMacroListing();
    }
    return 0;
}

bool CMainFrame::AreScrollBarMarkersOn() const { return IsFlagOn(kScrollBarMarkers); }

bool CMainFrame::IsHoverPreviewOn() const { return IsFlagOn(kHoverPreview); }

// The new state FlipFlag returns isn't needed here, since ApplyViewSwitches reads both flags from
// the settings again.
void CMainFrame::ToggleScrollBarMarkers()
{
    FlipFlag(kScrollBarMarkers);
    TellFramesViewSwitches();
}

void CMainFrame::ToggleHoverPreview()
{
    FlipFlag(kHoverPreview);
    TellFramesViewSwitches();
}

// The option must be changed before this call, because what is applied is read from the settings.
// This frame is served directly and skipped in the loop, so it doesn't apply the switches twice.
// The others get a post, which doesn't wait for their threads.
void CMainFrame::TellFramesViewSwitches()
{
    // The switches are the program's: frames of other threads follow in their own turn.
    ApplyViewSwitches();
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
        if (entry.window && entry.window != m_hWnd)
            ::PostMessageW(entry.window, WM_QV_OPTIONS_REFRESH, kViewSwitchesChanged, 0);
}

void CMainFrame::ApplyViewSwitches()
{
    const bool markers = IsFlagOn(kScrollBarMarkers);
    const bool hover = IsFlagOn(kHoverPreview);
    for (CQVEditorView* view : GetDocumentViews()) {
        // The marker lanes fill from the next highlight scan.
        if (view->SetMarkerBar(markers))
            view->RestartTimer(CQVEditorView::QV_TIMER_HIGHLIGHT);
        view->SetHoverPreview(hover);
    }
    // The preview needs both switches, so turning off either one takes it down. With a null view,
    // ShowQuickView fades it out whichever view it stands beside.
    if (!markers || !hover)
        ShowQuickView(nullptr, nullptr, 0);
}

void CMainFrame::UpdateAllViews()
{
    for (CQVEditorView* view : GetDocumentViews())
        view->CreateRender(nullptr);
    for (CQVEditorGrepView* result : GetGrepEditorViews())
        if (result->m_hWnd)
            result->CreateRender(nullptr);
}

// Accepts handles that were stored earlier: one whose window has closed, or whose value now
// belongs to a window outside this frame's MDI client, gives null. The splitter is part of its
// child frame, so the pointer lasts no longer than that.
CQVSplitterWnd* CMainFrame::GetSplitterOf(HWND child) const
{
    if (!child || !::IsWindow(child) || ::GetParent(child) != m_hWndMDIClient)
        return nullptr;
    CChildFrame* frame = GetChildFrameOf(child);
    return frame ? &frame->GetSplitter() : nullptr;
}

LRESULT CMainFrame::OnDirectWritePreview(UINT, WPARAM, LPARAM, BOOL&)
{
    // Carries nothing itself: any number of moves since the post are read here as their last.
    const QV_DW_PREVIEW_STATE state = CQVDirectWritePreviewPost::GetInstance().Take(m_hWnd);
    // The end of a preview resets every child that showed it, not just the active one. The list is
    // emptied before the loop runs, and children closed meanwhile are skipped by GetSplitterOf.
    if (!state.previewing) {
        for (HWND child : std::exchange(m_directWritePreviewed, {}))
            if (CQVSplitterWnd* splitter = GetSplitterOf(child))
                splitter->ResetRenderers(nullptr);
        return 0;
    }
    const HWND child = GetActiveChild();
    CQVSplitterWnd* splitter = GetSplitterOf(child);
    if (!splitter)
        return 0;
    QV_DW_PREVIEW_SETTINGS settings;
    settings.useDirectWrite = state.values.enabled != 0;
    settings.renderingMode = state.values.renderingMode;
    settings.gamma = state.values.gamma;
    settings.contrast = state.values.contrast;
    settings.clearTypeLevel = state.values.clearTypeLevel;
    splitter->ResetRenderers(&settings);
    // Each child is noted once, however many values it previews. If the active tab changes during
    // the preview, both children are in the list and both are reset at its end.
    if (std::find(m_directWritePreviewed.begin(), m_directWritePreviewed.end(), child) == m_directWritePreviewed.end())
        m_directWritePreviewed.push_back(child);
    return 0;
}

void CMainFrame::ShowQuickView(CQVEditorView* view, CQVDocument* document, int32_t line)
{
    // A call without a document is the request to hide. If the preview already stands beside view
    // B when the hide for view A arrives, IsBeside(A) is false and it stays.
    if (!document || !view || !view->m_hWnd) {
        // The pointer left a view's bar: a preview the pointer brought up beside another view
        // meanwhile stays.
        const bool other = view && view->m_hWnd && m_pQuickView && m_pQuickView->GetShownDocument() &&
                           !m_pQuickView->IsBeside(view->m_hWnd);
        if (m_pQuickView && !other)
            m_pQuickView->FadeOut();
        return;
    }
    // The popup is made at first use and then reused. It is stored only once its window exists, so
    // after a failure the member stays null and the next call tries again.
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
    // An empty rectangle means there is no place for the preview, so one still showing from before
    // is faded out rather than left at its old position.
    if (::IsRectEmpty(&place)) {
        quick.FadeOut();
        return;
    }
    quick.ShowAt(*view, document, line, place);
}

// Documents are compared by address only, and a preview of another document is left alone. The
// popup object itself stays for the next ShowQuickView.
void CMainFrame::ForgetQuickView(const CQVDocument* document)
{
    if (m_pQuickView && document && m_pQuickView->GetShownDocument() == document)
        m_pQuickView->Release();
}

void CMainFrame::ViewMarksChanged(CQVEditorView* view)
{
    if (m_pQuickView && view && view->m_hWnd && m_pQuickView->IsBeside(view->m_hWnd))
        m_pQuickView->ShowMarksOf(*view);
}

namespace {

constexpr int kMultiRowTabs = 0x800;  // of the option word Tab

}  // namespace

bool CMainFrame::AreTabsMultiRow() const
{
    return (CQVSettings::GetInstance()->GetOption(&CQVOptionSet::tabFlag) & kMultiRowTabs) != 0;
}

void CMainFrame::ToggleMultiRowTabs()
{
    CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& options) { options.tabFlag ^= kMultiRowTabs; });
    // Copied after the change, so that ApplyTabSettings sees the flipped bit; the layout follows,
    // once the strip has its new setting.
    const CQVOptionSet options = CQVSettings::GetInstance()->GetOptions();
    ApplyTabSettings(options);
    UpdateLayout();
    // The option is the program's: every other frame lays out its strip again in its own turn.
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
        if (entry.window && entry.window != m_hWnd)
            ::PostMessageW(entry.window, WM_QV_OPTIONS_REFRESH, QV_SETTINGS_CHANGED_FRAME, 0);
}

HWND CMainFrame::GetCodeViewToFocus() const
{
    // The remembered view counts only while it still exists, is visible with all its parents, and
    // lies inside this frame. One in a hidden tab fails the test, and the active editor view is
    // used instead; the result is null if there is none.
    if (m_hWndFocusedView && ::IsWindow(m_hWndFocusedView) && ::IsWindowVisible(m_hWndFocusedView) &&
        ::IsChild(m_hWnd, m_hWndFocusedView))
        return m_hWndFocusedView;
    CQVEditorView* view = GetActiveEditorView();
    return view ? view->m_hWnd : nullptr;
}

void CMainFrame::FocusCodeView()
{
    // Without a view to go to, the focus stays where it is; SetFocus(nullptr) would take the
    // keyboard from every window of the thread.
    if (HWND view = GetCodeViewToFocus())
        ::SetFocus(view);
}
