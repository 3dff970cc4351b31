// CMainFrame: the search bar's band in the rebar, the frame's side of the bar's commands, and
// what the bar asks of the frame.
#include <commctrl.h>

#include <algorithm>

#include "automation/CQVInputSupportDic.h"
#include "automation/CQVInputSupportHistDic.h"
#include "base/Utility.h"
#include "frame/CMainFrame.h"
#include "frame/CQVMainFrameList.h"
#include "platform/ThreadLocal.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchBarIds.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/LinkOpening.h"

namespace {

// A format was saved (on any UI thread): completion's stores follow its settings, and every frame's search bar draws its marker images and
// buttons again, on the frame's own thread.
void TellSearchBarsOfFormatChange(CQVFormat* format, uint32_t bits)
{
    // New completion settings: the dictionaries are read again and the history is cut to the
    // new size (or deleted with the option) at the next use.
    if ((bits & QV_FORMAT_CHANGE_COMPLETION) && bits != QV_FORMAT_CHANGE_DELETED) {
        const std::wstring store = CompletionStoreName(format);
        if (!store.empty()) {
            CQVInputSupportDic::GetInstance()->Reset(store);
            const std::shared_ptr<const QV_DOCUMENT_FORMAT_SETTINGS> settings = format->GetDocumentSettings();
            CQVInputSupportHistDic::GetInstance()->FlushFormat(
                store, settings && (settings->InputSupportFlag & QV_COMPLETION_HISTORY) ? settings->HistoryCount : 0);
        }
    }
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries())
        if (entry.window)
            ::PostMessageW(entry.window, WM_QV_SEARCHBAR_IMAGES, 0, 0);
}

// Set while a frame being made takes the renumberings found at start-up: history that cannot
// follow is then told once the frame is up, in one message, instead of from inside its creation.
enum : int { kHistoryWarningShown = 0, kHistoryWarningHeld = 1, kHistoryWarningWaits = 2 };
const platform::ThreadValue<int> t_historyWarning;

// Registered formats were added, deleted or moved: completion's stores, kept by a format's
// number, follow their formats.
void MoveCompletionStores(QV_FORMAT_RENUMBER what, int index, int other)
{
    CQVInputSupportDic::GetInstance()->Clear();
    if (CQVInputSupportHistDic::GetInstance()->FormatsRenumbered(what, index, other))
        return;
    if (t_historyWarning.Get() != kHistoryWarningShown)
        t_historyWarning.Set(kHistoryWarningWaits);
    else
        MessageBoxWithResourceCaption(::GetActiveWindow(), LoadResourceString(IDS_COMPLETION_HISTORY_STRANDED).c_str(),
                                      IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
}

}  // namespace

void CMainFrame::CreateSearchBar()
{
    CQVFormat::SetChangeHook(&TellSearchBarsOfFormatChange);
    t_historyWarning.Set(kHistoryWarningHeld);
    CQVFormatManager::GetInstance()->SetRenumberHook(&MoveCompletionStores);
    if (t_historyWarning.Get() == kHistoryWarningWaits)
        m_historyStrandedToTell = true;
    t_historyWarning.Set(kHistoryWarningShown);
    if (!m_reBar || !m_searchBar.Create(m_reBar))
        return;
    SIZE size{};
    m_searchBar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    const DWORD buttonSize = static_cast<DWORD>(m_searchBar.SendMessage(TB_GETBUTTONSIZE));
    size.cy = std::max<LONG>(size.cy, HIWORD(buttonSize));
    m_searchBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_reBar.AddBand(m_searchBar, ID_SEARCH_BAR_REBAR_BAND);
    // Sharing its row with the tool bar in a narrow window, the band would be squeezed until the
    // box showed a few pixels: it keeps the buttons before the box and two thirds of the box.
    RECT box{};
    if (::GetWindowRect(m_searchBar.GetBox(), &box)) {
        ::MapWindowPoints(nullptr, m_searchBar, reinterpret_cast<POINT*>(&box), 2);
        REBARBANDINFOW band{};
        band.fMask = RBBIM_CHILDSIZE;
        band.cyMinChild = static_cast<UINT>(size.cy);
        band.cxMinChild = static_cast<UINT>(std::max<LONG>(box.left + (box.right - box.left) * 2 / 3, 0));
        m_reBar.SetBandInfo(m_reBar.IdToIndex(ID_SEARCH_BAR_REBAR_BAND), &band);
    }
    m_searchBar.FindCurrentText();
}

LRESULT CMainFrame::OnSearchBarImages(UINT, WPARAM, LPARAM, BOOL&)
{
    m_searchBar.RefreshMarkerImages();
    m_searchBar.FindCurrentText();
    return 0;
}

LRESULT CMainFrame::OnSearchBarCommand(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // Menus and shortcuts (no window), and the bar's own buttons; a control of another window
    // with a colliding id is not the bar's.
    HWND from = reinterpret_cast<HWND>(lParam);
    if ((from && from != m_searchBar.m_hWnd) || !m_searchBar.HandleFrameCommand(LOWORD(wParam)))
        handled = FALSE;
    return 0;
}

LRESULT CMainFrame::OnSearchBarNotify(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header || !m_searchBar.HandleFrameNotify(header)) {
        handled = FALSE;
        return 0;
    }
    return TBDDRET_DEFAULT;
}

LRESULT CMainFrame::OnViewSearchBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBand(ID_SEARCH_BAR_REBAR_BAND);
    return 0;
}

// ---- What the bar asks ----

void CMainFrame::CSearchBarHost::GetFindCondition(CQVFindCondition& condition)
{
    m_frame.CMainFrameFind::GetFindCondition(condition);
}

void CMainFrame::CSearchBarHost::SetFindCondition(const CQVFindCondition& condition)
{
    m_frame.CMainFrameFind::SetFindCondition(condition);
}

CQVHistoryData& CMainFrame::CSearchBarHost::GetHistories() { return m_frame.GetHistories(); }

HWND CMainFrame::CSearchBarHost::GetLastActiveView() { return m_frame.m_hWndFocusedView; }

CQVEditorView* CMainFrame::CSearchBarHost::GetActiveChildView() { return m_frame.GetActiveEditorView(); }

UINT CMainFrame::CSearchBarHost::TrackPopupMenu(HMENU menu, UINT flags, int x, int y)
{
    return m_frame.TrackPopupMenu(menu, flags, x, y);
}

void CMainFrame::CSearchBarHost::ShowFindInFolder() { m_frame.ShowFindInFolderDlg(); }

void CMainFrame::CSearchBarHost::ShowFindDialog()
{
    m_frame.ShowReplaceDlg(SW_HIDE);
    m_frame.ShowFindDlg(SW_SHOW);
}

std::wstring CMainFrame::CSearchBarHost::GetShortcutText(UINT command) { return m_frame.GetShortcutText(command); }

void CMainFrame::CSearchBarHost::OpenWebAddress(const std::wstring& url) { OpenUrl(m_frame.m_hWnd, url); }
