// CQVClipboardForm: capturing clipboard texts, the list and its preview, and the pane's commands.
#include "panes/CQVClipboardForm.h"
#include <cwchar>
#include <vector>
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "editing/CQVClipboard.h"
#include "editing/CQVCursor.h"
#include "platform/AppModule.h"
#include "platform/ModuleInstance.h"
#include "view/CQVEditorView.h"

CQVClipboardForm::CQVClipboardForm(IQVPaneHost* host) : CQVForm(IDD_CLIPBOARD_FORM), m_host(host) {}

CQVClipboardForm::~CQVClipboardForm() = default;

// Each line is copied and trimmed in turn, and the first that still holds characters wins, so the
// lines "   " and "   total" give "total". The stored text itself is not changed.
std::wstring CQVClipboardForm::MakeCaption(const CQVText& text)
{
    for (int32_t i = 0; i < text.GetCount(); ++i) {
        const wchar_t* characters = text.GetLineText(i);
        // A null line pointer becomes an empty string of length 0, because building a wstring from
        // null is undefined.
        std::wstring line(characters ? characters : L"", static_cast<size_t>(characters ? text.GetLineLength(i) : 0));
        // Each kind in a pass of its own: blanks, then ideographic spaces, then TABs.
        TrimRun(line, L' ');
        TrimRun(line, L'\u3000');
        TrimRun(line, L'\t');
        if (!line.empty())
            return line;
    }
    // A text of nothing but blanks ends here. Capture still adds it, and its row then has an empty
    // caption.
    return std::wstring();
}

// The caller passes the text's length up to its terminating null. Beyond the bound, text[kept] is
// the first unit dropped, and reading it is within range because count is greater than kept. With
// a high surrogate at 262143 and its low one at 262144, the result is 262143, so both halves go.
int32_t CQVClipboardForm::KeptLength(const wchar_t* text, int32_t count)
{
    if (count <= kMaxEntryLength)
        return count;
    int32_t kept = kMaxEntryLength;
    const auto high = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
    const auto low = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
    if (low(text[kept]) && high(text[kept - 1]))
        --kept;
    else if (text[kept] == L'\n' && text[kept - 1] == L'\r')
        --kept;
    return kept;
}

// ---- Creation and layout ----

LRESULT CQVClipboardForm::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    // Paired with LeaveMessageLoop in OnDestroy.
    JoinMessageLoop(this);
    // Both controls are subclassed at most once: a second attach to a window already held is
    // skipped.
    if (!m_list.m_hWnd)
        m_list.SubclassWindow(GetDlgItem(IDC_CLIPBOARD_LIST));
    if (!m_preview.m_hWnd)
        m_preview.SubclassWindow(GetDlgItem(IDC_CLIPBOARD_PREVIEW));
    LoadToolbarImages(IDR_CLIPBOARD_TOOLS);
    MakeToolBar();
    LOGFONTW font{};
    HFONT dialogFont = GetFont();
    ::GetObjectW(dialogFont ? static_cast<HGDIOBJ>(dialogFont) : ::GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font);
    // lfHeight is negative when it gives the character height, so the sign is dropped before 4
    // pixels of spacing are added: -12 gives rows of 16.
    m_list.SendMessage(LB_SETITEMHEIGHT, 0, (font.lfHeight < 0 ? -font.lfHeight : font.lfHeight) + 4);
    // One stop of 4 dialog units: a TAB is about one average character wide.
    const int tabStop = 4;
    ::SendMessageW(m_preview, EM_SETTABSTOPS, 1, reinterpret_cast<LPARAM>(&tabStop));
    // Joining comes last, because a notification may call Capture, which needs the list to be
    // attached.
    JoinViewerChain();
    return 0;
}

void CQVClipboardForm::MakeToolBar()
{
    m_rebar = CreateReBar(m_hWnd);
    if (!m_rebar)
        return;
    HIMAGELIST images = ::ImageList_LoadImageW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_CLIPBOARD_TOOLS), 16, 1,
                                               RGB(192, 192, 192), IMAGE_BITMAP, LR_CREATEDIBSECTION);
    // Pairs each picture in the image strip with its command. The order here is the order of the
    // buttons.
    const struct {
        int image;
        int command;
    } order[] = {{0, ID_CLIPBOARD_COPY}, {1, ID_CLIPBOARD_PASTE}, {2, ID_CLIPBOARD_DELETE}, {3, ID_CLIPBOARD_CLEAR}};
    TBBUTTON buttons[4] = {};
    for (int i = 0; i < 4; ++i) {
        buttons[i].iBitmap = order[i].image;
        buttons[i].idCommand = order[i].command;
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON | BTNS_AUTOSIZE;
        buttons[i].iString = -1;
    }
    // Without a tool bar there is nothing to put in a band. The form works on, and its other
    // commands do not depend on the bar.
    if (!m_toolBar.Create(m_rebar, 0xE801, images, buttons, 4, TBSTYLE_EX_DRAWDDARROWS))
        return;
    InsertReBarBand(m_rebar, m_toolBar, 0xE801, RBBS_BREAK | RBBS_USECHEVRON, 0);
    AddToolBar(m_toolBar);
}

// The rebar takes its own height at the top, the preview keeps the height it has now at the
// bottom, and the list gets what is left. With a height of 400, a rebar of 28 and a preview of 80,
// the list runs from 30 to 316 and the preview from 318 to 398.
LRESULT CQVClipboardForm::OnSize(UINT, WPARAM, LPARAM lParam, BOOL&)
{
    const int width = LOWORD(lParam), height = HIWORD(lParam);
    int rebarHeight = 0;
    if (m_rebar) {
        rebarHeight = static_cast<int>(::SendMessageW(m_rebar, RB_GETBARHEIGHT, 0, 0));
        ::MoveWindow(m_rebar, 0, 0, width, rebarHeight, TRUE);
    }
    RECT edit{};
    ::GetWindowRect(m_preview, &edit);
    const int editHeight = edit.bottom - edit.top;
    ::MoveWindow(m_list, 2, rebarHeight + 2, width - 6, height - 6 - editHeight - rebarHeight, TRUE);
    ::MoveWindow(m_preview, 2, height - 2 - editHeight, width - 6, editHeight, TRUE);
    return 0;
}

void CQVClipboardForm::FocusMainControl()
{
    m_list.SetFocus();
}

BOOL CQVClipboardForm::OnIdle()
{
    UpdateToolBar(m_toolBar);
    return FALSE;
}

BOOL CQVClipboardForm::ProcessUpdateCmdUI(UINT id, CCmdUI* ui)
{
    switch (id) {
    case ID_CLIPBOARD_COPY:
        ui->Enable(SingleSelection() != nullptr);
        return TRUE;
    case ID_CLIPBOARD_PASTE: {
        // These are the conditions PasteSelection tests again before it inserts; keep the two in
        // step, or the button will be enabled for a paste that does nothing.
        const CQVEditorView* view = m_host && m_host->GetActiveDocumentWindow() ? m_host->GetActiveEditorView() : nullptr;
        const CQVDocument* document = view ? view->GetDocument() : nullptr;
        ui->Enable(SingleSelection() && document && !document->IsReadOnly());
        return TRUE;
    }
    case ID_CLIPBOARD_DELETE:
        // A count above 0 also rules out LB_ERR, which is negative.
        ui->Enable(m_list.m_hWnd && m_list.SendMessage(LB_GETSELCOUNT) > 0);
        return TRUE;
    case ID_CLIPBOARD_CLEAR:
        ui->Enable(GetEntryCount() > 0);
        return TRUE;
    default:
        return FALSE;
    }
}

LRESULT CQVClipboardForm::OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
{
    // The chain is left while the window still exists, since the other viewers go on sending to
    // this handle until it is unlinked.
    LeaveViewerChain();
    LeaveMessageLoop(this);
    // Left unhandled so that the base classes also see the destruction.
    handled = FALSE;
    return 0;
}

// ---- The viewer chain ----

void CQVClipboardForm::JoinViewerChain()
{
    // A second join would make the window its own next viewer, and each notification would then be
    // sent round to itself.
    if (m_joined)
        return;
    // Windows sends a new viewer one WM_DRAWCLIPBOARD on joining, though nothing was copied;
    // m_skipFirst absorbs it.
    m_nextViewer = ::SetClipboardViewer(m_hWnd);
    m_captureFirst = false;
    m_joined = true;
}

void CQVClipboardForm::LeaveViewerChain()
{
    if (m_joined)
        ::ChangeClipboardChain(m_hWnd, m_nextViewer);
    m_nextViewer = nullptr;
    // Back to the starting state, so that a later join skips its first notification again.
    m_skipFirst = true;
    m_captureFirst = false;
    m_joined = false;
}

LRESULT CQVClipboardForm::OnDrawClipboard(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // Sent, not posted: the next viewer reads the clipboard as it is now.
    if (m_nextViewer)
        ::SendMessageW(m_nextViewer, WM_DRAWCLIPBOARD, wParam, lParam);
    // This runs once per join. Later notifications go straight to Capture.
    if (m_skipFirst) {
        m_skipFirst = false;
        if (m_captureFirst) {
            m_captureFirst = false;
            Capture();
        }
        return 0;
    }
    Capture();
    return 0;
}

LRESULT CQVClipboardForm::OnChangeChain(UINT, WPARAM removed, LPARAM next, BOOL&)
{
    // When the window leaving is the one right after this form, the link is moved to its
    // successor. Any other removal concerns a viewer further on and is passed along; dropping it
    // would leave a dead handle in the chain.
    if (reinterpret_cast<HWND>(removed) == m_nextViewer)
        m_nextViewer = reinterpret_cast<HWND>(next);
    else if (m_nextViewer)
        ::SendMessageW(m_nextViewer, WM_CHANGECBCHAIN, removed, next);
    return 0;
}

// ---- Entries ----

bool CQVClipboardForm::Capture()
{
    // The pane's own copy is no new entry.
    if (!m_capture || ::GetClipboardOwner() == m_hWnd)
        return false;
    // The unique_ptr owns the entry until a list item takes it over, so each early return below
    // frees it.
    auto entry = std::make_unique<QV_CLIPBOARD_ENTRY>();
    {
        // The clipboard is closed when this scope ends, whatever happens in it.
        CQVClipboard clipboard;
        if (!clipboard.Open(m_hWnd))
            return false;
        const wchar_t* text = nullptr;
        int32_t count = 0;
        clipboard.GetText(&text, &count);
        // No text, an empty block and a text that starts with its terminator all add nothing.
        if (!text || count == 0 || text[0] == L'\0')
            return false;
        // The text ends at its terminating null; the memory block holding it may be larger.
        count = static_cast<int32_t>(wcsnlen(text, static_cast<size_t>(count)));
        const int32_t kept = KeptLength(text, count);
        entry->cut = kept < count;
        entry->text.SetText(text, kept);
        // The markers are read in the same opening as the text, so that both describe one copy.
        // PasteSelection later chooses the kind of insertion by them.
        entry->box = clipboard.HasFormat(kBoxCopyFormat);
        entry->lines = clipboard.HasFormat(kLineCopyFormat);
    }
    // Only the newest entry is compared, and only by its kept text: copying A, A, B, A leaves A,
    // B, A. Two long copies that differ only beyond the bound count as the same.
    if (const QV_CLIPBOARD_ENTRY* newest = GetEntry(0))
        if (newest->text.Equals(entry->text))
            return false;
    const std::wstring caption = entry->cut ? kCutMark + MakeCaption(entry->text) : MakeCaption(entry->text);
    // Position 0 keeps the newest on top. A negative answer is LB_ERR or LB_ERRSPACE, and the
    // entry is then still ours to free.
    const LRESULT index = m_list.SendMessage(LB_INSERTSTRING, 0, reinterpret_cast<LPARAM>(caption.c_str()));
    if (index < 0)
        return false;
    // Ownership passes to the list item here. From now on the entry is freed by OnDeleteItem and
    // must not be deleted elsewhere.
    m_list.SendMessage(LB_SETITEMDATA, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(entry.release()));
    // Index 100 is the 101st row, so the oldest entry goes. Its memory is released through
    // WM_DELETEITEM.
    while (GetEntryCount() > kMaxEntries)
        m_list.SendMessage(LB_DELETESTRING, kMaxEntries);
    return true;
}

// Gives 0 before the list window is attached and when the list answers LB_ERR.
int CQVClipboardForm::GetEntryCount() const
{
    const LRESULT count = m_list.m_hWnd ? m_list.SendMessage(LB_GETCOUNT) : 0;
    return count > 0 ? static_cast<int>(count) : 0;
}

// The pointer is borrowed: it is valid only until its list item is deleted, which a later capture
// may do when the list is full.
const QV_CLIPBOARD_ENTRY* CQVClipboardForm::GetEntry(int index) const
{
    if (index < 0 || index >= GetEntryCount())
        return nullptr;
    const LRESULT data = m_list.SendMessage(LB_GETITEMDATA, static_cast<WPARAM>(index));
    return data == LB_ERR ? nullptr : reinterpret_cast<const QV_CLIPBOARD_ENTRY*>(data);
}

// The list box sends this for items removed singly, by a reset or when it is destroyed, so no
// other code has to free the history.
LRESULT CQVClipboardForm::OnDeleteItem(UINT, WPARAM, LPARAM lParam, BOOL& handled)
{
    const auto* item = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam);
    if (item->CtlID != IDC_CLIPBOARD_LIST) {
        handled = FALSE;
        return 0;
    }
    // An item whose data was never set carries 0 (an insert that failed half-way).
    delete reinterpret_cast<QV_CLIPBOARD_ENTRY*>(item->itemData);
    return TRUE;
}

const QV_CLIPBOARD_ENTRY* CQVClipboardForm::SingleSelection() const
{
    // The count is tested first because LB_GETSELITEMS with room for one index would also answer 1
    // when several items are selected.
    if (m_list.SendMessage(LB_GETSELCOUNT) != 1)
        return nullptr;
    int index = -1;
    if (m_list.SendMessage(LB_GETSELITEMS, 1, reinterpret_cast<LPARAM>(&index)) != 1)
        return nullptr;
    return GetEntry(index);
}

std::wstring CQVClipboardForm::PreviewText(const CQVText& text)
{
    // An edit box breaks lines only at CR LF: a text copied with bare LF or CR line ends would
    // show as one line.
    std::wstring shown;
    for (int32_t i = 0; i < text.GetCount(); ++i) {
        if (i > 0)
            shown += L"\r\n";
        // A null line adds no characters but keeps its line break, so the lines after it stay in
        // place.
        if (const wchar_t* characters = text.GetLineText(i))
            shown.append(characters, static_cast<size_t>(text.GetLineLength(i)));
    }
    return shown;
}

void CQVClipboardForm::ShowPreview()
{
    const QV_CLIPBOARD_ENTRY* entry = SingleSelection();
    ::SetWindowTextW(m_preview, entry ? PreviewText(entry->text).c_str() : L"");
}

LRESULT CQVClipboardForm::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    ShowPreview();
    return 0;
}

// ---- Commands ----

void CQVClipboardForm::PasteSelection()
{
    const QV_CLIPBOARD_ENTRY* entry = SingleSelection();
    if (!entry || !m_host)
        return;
    HWND child = m_host->GetActiveDocumentWindow();
    if (!child)
        return;
    CQVEditorView* view = m_host->GetActiveEditorView();
    const CQVDocument* document = view ? view->GetDocument() : nullptr;
    // A document that is read-only gets no text, but the focus still moves to its window below.
    if (view && document && !document->IsReadOnly()) {
        const std::wstring text = entry->text.ToString();
        const int32_t count = static_cast<int32_t>(text.size());
        CQVCursor& cursor = view->GetCursor();
        // The box marker takes precedence when an entry has both.
        if (entry->box)
            cursor.InsertBoxText(text.c_str(), count);
        else if (entry->lines)
            cursor.InsertLines(text.c_str(), count);
        else
            cursor.InsertStreamText(text.c_str(), count);
    }
    ::SetFocus(child);
}

LRESULT CQVClipboardForm::OnPaste(WORD, WORD, HWND, BOOL&)
{
    PasteSelection();
    return 0;
}

LRESULT CQVClipboardForm::OnDoubleClick(WORD, WORD, HWND, BOOL&)
{
    // Only a double click on an item: not on the empty part below the last one.
    const DWORD at = ::GetMessagePos();
    // LBN_DBLCLK carries no position, so the message's screen position is used. PointFromLParam
    // keeps the sign, which matters on a monitor left of or above the primary one.
    POINT point = PointFromLParam(static_cast<LPARAM>(at));
    m_list.ScreenToClient(&point);
    // The low word names the nearest item even on a miss; the high word tells whether the point
    // hit.
    const LRESULT hit = m_list.SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(point.x, point.y));
    if (HIWORD(hit) == 0)
        PasteSelection();
    return 0;
}

LRESULT CQVClipboardForm::OnRun(int, NMHDR*, BOOL&)
{
    PasteSelection();
    return 0;
}

LRESULT CQVClipboardForm::OnCopy(WORD, WORD, HWND, BOOL&)
{
    const QV_CLIPBOARD_ENTRY* entry = SingleSelection();
    if (!entry)
        return 0;
    // Writing the clipboard notifies the viewers, this form among them. The flag stops Capture
    // during the write, and its owner test covers a notification that comes later.
    m_capture = false;
    // Plain text: the markers are the editor's own word for its copies, not the pane's.
    CQVClipboard::SetText(m_hWnd, entry->text, false, false);
    m_capture = true;
    return 0;
}

LRESULT CQVClipboardForm::OnDelete(WORD, WORD, HWND, BOOL&)
{
    const LRESULT selected = m_list.SendMessage(LB_GETSELCOUNT);
    if (selected <= 0)
        return 0;
    std::vector<int> indexes(static_cast<size_t>(selected));
    const LRESULT got = m_list.SendMessage(LB_GETSELITEMS, static_cast<WPARAM>(selected), reinterpret_cast<LPARAM>(indexes.data()));
    if (got <= 0)
        return 0;
    indexes.resize(static_cast<size_t>(got));
    // Deletes from the highest index down, because each deletion moves the rows below it up. For 1
    // and 3, starting with 1 would turn row 3 into row 2.
    for (auto it = indexes.rbegin(); it != indexes.rend(); ++it)
        m_list.SendMessage(LB_DELETESTRING, static_cast<WPARAM>(*it));
    const int count = GetEntryCount();
    if (count > 0) {
        // Selects what moved into the first deleted place, or the last row if nothing did. Of 5
        // rows, deleting 1 and 3 selects 1; deleting 3 and 4 selects 2.
        const int next = indexes.front() < count ? indexes.front() : count - 1;
        // LB_SETSEL sends no LBN_SELCHANGE, so the preview has to be refreshed by hand.
        m_list.SendMessage(LB_SETSEL, TRUE, next);
    }
    // The preview follows: it must not show a text that is gone.
    ShowPreview();
    return 0;
}

LRESULT CQVClipboardForm::OnClear(WORD, WORD, HWND, BOOL&)
{
    // Each item's entry is freed through OnDeleteItem during the reset.
    m_list.SendMessage(LB_RESETCONTENT);
    ::RedrawWindow(m_list, nullptr, nullptr, RDW_UPDATENOW | RDW_ERASE | RDW_INVALIDATE);
    ShowPreview();
    return 0;
}

// Acts only while the preview has the focus; with the focus in the list the command changes
// nothing.
LRESULT CQVClipboardForm::OnSelectAll(WORD, WORD, HWND, BOOL&)
{
    if (::GetFocus() == m_preview.m_hWnd) {
        ::SendMessageW(m_preview, EM_SETSEL, 0, -1);
        ::SendMessageW(m_preview, EM_SCROLLCARET, 0, 0);
    }
    return 0;
}
