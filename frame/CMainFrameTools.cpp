// The main frame's external tools: their command states and running them with the active
// document's values.
#include "frame/CMainFrame.h"

#include "automation/CQVToolConfigDlg.h"
#include "chrome/CQVSplitterWnd.h"
#include "base/ToolMacros.h"
#include "base/Utility.h"
#include "frame/CQVMainFrameList.h"
#include "document/CQVDocument.h"
#include "document/CQVDocumentMacroSource.h"
#include "frame/CChildFrame.h"
#include "platform/WebBrowserHost.h"
#include "resources/ViewIds.h"
#include "settings/CQVToolList.h"
#include "text/CQVText.h"
#include "view/CQVEditorView.h"

#include <algorithm>
#include <vector>

namespace {

// The external tools' band in the frame's rebar.
constexpr UINT kExternalToolBand = 20003;

// The document's own values and what the active view's cursor knows; the selected-tab values
// come from the first tab the user marked with Ctrl-click.
class CFrameToolSource : public CQVDocumentMacroSource {
public:
    CFrameToolSource(CQVDocument* document, CQVEditorView* view)
        : CQVDocumentMacroSource(document, view ? view->GetCursor().GetCaret() : QV_TEXT_POS{}), m_view(view)
    {
    }

    std::wstring GetWordText() override { return m_view ? m_view->GetCursor().GetSelectedTextOrWord() : std::wstring(); }
    size_t GetWordTextLength() override { return m_view ? m_view->GetCursor().GetSelectedTextOrWordLength() : 0; }
    // A stream selection as its text, a box one row a line.
    std::wstring GetSelText() override
    {
        if (!m_view || !m_view->GetCursor().HasSelection())
            return std::wstring();
        CQVText text;
        m_view->GetCursor().GetSelectionText(&text);
        return text.ToString();
    }
    size_t GetSelTextLength() override
    {
        return m_view && m_view->GetCursor().HasSelection() ? m_view->GetCursor().GetSelectionTextLength() : 0;
    }

    // The document of the first marked tab; null leaves the selected-tab values empty.
    void SetSelectedTab(CQVDocument* document) { m_selected = document; }
    // An untitled document is named by a copy written for the tool, as $(FilePath) names it.
    std::wstring GetSelectedTabPath() override
    {
        if (!m_selected)
            return std::wstring();
        const std::wstring path = m_selected->GetPathName();
        return path.empty() ? m_selected->WriteTempCopy() : path;
    }

private:
    CQVEditorView* m_view;
    CQVDocument* m_selected = nullptr;
};

}  // namespace

BOOL CMainFrame::UpdateToolCommand(UINT id, CCmdUI* ui)
{
    if (id < CQVToolList::kFirstToolCommand || id > CQVToolList::kLastToolCommand)
        return FALSE;
    const auto items = CQVToolList::GetInstance().GetItems();
    const size_t n = id - CQVToolList::kFirstToolCommand;
    std::vector<HWND> marked;
    GetSelectedTabWindows(marked);
    ui->Enable(n < items->size() && CQVToolList::CanRun((*items)[n], GetActiveChild() != nullptr, !marked.empty()));
    return TRUE;
}

LRESULT CMainFrame::OnToolCommand(WORD, WORD id, HWND, BOOL&)
{
    CChildFrame* child = GetActiveChildFrame();
    CQVDocument* document = child ? child->GetDocument() : nullptr;
    CQVEditorView* view = child ? child->GetActiveView() : nullptr;
    CFrameToolSource source(view ? document : nullptr, view);
    std::vector<HWND> selectedTabs;
    GetSelectedTabWindows(selectedTabs);
    if (!selectedTabs.empty())
        source.SetSelectedTab(GetChildDocument(selectedTabs.front()));
    // A file deleted or moved since it was opened: the tool would be started on a name that is
    // no longer there, and the user would not know why it found nothing.
    const size_t n = id - CQVToolList::kFirstToolCommand;
    const auto items = CQVToolList::GetInstance().GetItems();
    if (n < items->size()) {
        const CQVToolItem& tool = (*items)[n];
        const auto names = [&](bool selectedTab) {
            return NamesToolFile(tool.ToolPath, selectedTab) || NamesToolFile(tool.CommandLine, selectedTab) ||
                   NamesToolFile(tool.WorkPath, selectedTab);
        };
        CQVDocument* marked = selectedTabs.empty() ? nullptr : GetChildDocument(selectedTabs.front());
        for (CQVDocument* named : {names(false) && view ? document : nullptr, names(true) ? marked : nullptr}) {
            const std::wstring path = named ? named->GetPathName() : std::wstring();
            if (!path.empty() && ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) {
                MessageBoxWithResourceCaption(m_hWnd, FillPlaceholders(LoadResourceString(IDS_TOOL_FILE_GONE), {tool.Title, path}).c_str(),
                                              IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
                return 0;
            }
        }
    }
    std::wstring failure;
    if (CQVToolList::GetInstance().Execute(&source, id - CQVToolList::kFirstToolCommand, failure) == E_FAIL &&
        !failure.empty())
        MessageBoxWithResourceCaption(m_hWnd, failure.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONERROR);
    return 0;
}

LRESULT CMainFrame::OnToolConfig(WORD, WORD, HWND, BOOL&)
{
    CQVToolConfigDlg dialog;
    dialog.m_onApplied = &CMainFrame::TellFramesToolsApplied;
    dialog.DoModal(m_hWnd);
    return 0;
}

void CMainFrame::TellFramesToolsApplied()
{
    // Each frame fills its bar on its own thread; a frame that hangs is given up on rather than
    // waited for, and this thread answers what the others send it meanwhile.
    for (const CQVMainFrameList::Entry& entry : CQVMainFrameList::GetInstance()->GetOpenEntries()) {
        DWORD_PTR result = 0;
        if (entry.window)
            ::SendMessageTimeoutW(entry.window, WM_QV_TOOLS_APPLIED, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG, 10000, &result);
    }
}

LRESULT CMainFrame::OnToolsApplied(UINT, WPARAM, LPARAM, BOOL&)
{
    m_externalToolBar.Refill();
    FitExternalToolBand();
    return 0;
}

void CMainFrame::CreateExternalToolBar()
{
    if (!m_reBar || !m_externalToolBar.Create(m_reBar))
        return;
    AddToolBar(m_externalToolBar);
    FitExternalToolBand();
    UpdateLayout();
}

void CMainFrame::FitExternalToolBand()
{
    if (!m_externalToolBar.m_hWnd)
        return;
    const DWORD buttonSize = static_cast<DWORD>(m_externalToolBar.SendMessage(TB_GETBUTTONSIZE));
    SIZE size{};
    m_externalToolBar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
    size.cy = std::max<LONG>(size.cy, HIWORD(buttonSize));
    m_externalToolBar.SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    const int index = m_reBar.IdToIndex(kExternalToolBand);
    if (index < 0) {
        m_reBar.AddBand(m_externalToolBar, kExternalToolBand);
        return;
    }
    REBARBANDINFOW band{};
    band.fMask = RBBIM_CHILDSIZE | RBBIM_SIZE | RBBIM_IDEALSIZE;
    band.cyMinChild = static_cast<UINT>(size.cy);
    band.cx = static_cast<UINT>(size.cx + 15);
    band.cxIdeal = static_cast<UINT>(size.cx);
    m_reBar.SetBandInfo(index, &band);
    UpdateLayout();
}

bool CMainFrame::IsExternalToolBandChosen() const
{
    return IsBandChosen(kExternalToolBand);
}

LRESULT CMainFrame::OnViewToolsBar(WORD, WORD, HWND, BOOL&)
{
    ToggleBand(kExternalToolBand);
    return 0;
}

namespace {
// Why the web preview cannot be shown here, from the texts its failure box uses: their last
// paragraph, with the system's reason for a failure other than a missing component.
std::wstring WebPreviewUnavailableText(HRESULT failure)
{
    const bool missing = failure == REGDB_E_CLASSNOTREG;
    std::wstring text = LoadResourceString(missing ? IDS_VIEW_PREVIEW_UNAVAILABLE : IDS_VIEW_PREVIEW_FAILED);
    const size_t paragraph = text.rfind(L"\n\n");
    if (paragraph != std::wstring::npos)
        text.erase(0, paragraph + 2);
    if (missing)
        return text;
    const size_t placeholder = text.find(L"%s");
    if (placeholder != std::wstring::npos)
        text.replace(placeholder, 2, CQVDocument::GetErrorText(HRESULT_FACILITY(failure) == FACILITY_WIN32 ? DWORD(HRESULT_CODE(failure)) : DWORD(failure)));
    return text;
}
}  // namespace

LRESULT CMainFrame::OnToolTipText(int, NMHDR* header, BOOL& handled)
{
    auto* tip = reinterpret_cast<NMTTDISPINFOW*>(header);
    const UINT_PTR id = header->idFrom;
    if (id == 0 || (tip->uFlags & TTF_IDISHWND)) {
        handled = FALSE;
        return 0;
    }
    if (id < CQVToolList::kFirstToolCommand || id > CQVToolList::kLastToolCommand) {
        // A button of the tool bar or the web preview bar: the name after the line feed of the
        // command's string.
        auto tipsOf = [](HWND bar) { return bar ? reinterpret_cast<HWND>(::SendMessageW(bar, TB_GETTOOLTIPS, 0, 0)) : nullptr; };
        if (!header->hwndFrom || (header->hwndFrom != tipsOf(m_toolBar) && header->hwndFrom != tipsOf(m_webBar.m_hWnd))) {
            handled = FALSE;
            return 0;
        }
        const std::wstring name = ButtonName(static_cast<UINT>(id));
        HRESULT unavailable = S_OK;
        if (id == CQVSplitterWnd::QV_ID_WEB_PREVIEW && !WebBrowserHost::IsAvailable(&unavailable)) {
            // The greyed button says why it is greyed; the text may be longer than the tip's own room.
            m_toolTipText = name + L"\r\n" + WebPreviewUnavailableText(unavailable);
            tip->szText[0] = L'\0';
            tip->hinst = nullptr;
            tip->lpszText = const_cast<wchar_t*>(m_toolTipText.c_str());
            ::SendMessageW(header->hwndFrom, TTM_SETMAXTIPWIDTH, 0, 400);
            return 0;
        }
        const size_t room = sizeof(tip->szText) / sizeof(tip->szText[0]) - 1;
        name.copy(tip->szText, room);
        tip->szText[std::min(name.size(), room)] = L'\0';
        tip->lpszText = tip->szText;
        tip->hinst = nullptr;
        // A name is kept by the tip; an empty one is asked for again next time.
        if (!name.empty())
            tip->uFlags |= TTF_DI_SETITEM;
        return 0;
    }
    // The title is handed over whole through the text pointer, which must stay valid until the
    // tip has copied it: the frame keeps it.
    m_toolTipText = ButtonName(static_cast<UINT>(id));
    tip->szText[0] = L'\0';
    tip->hinst = nullptr;
    tip->lpszText = const_cast<wchar_t*>(m_toolTipText.c_str());
    return 0;
}
