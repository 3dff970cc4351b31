// CMainFrameFind: the stored condition, the dialogs of the pair and their place, the search
// commands without a dialog, and the replace with its status texts.
#include "frame/CMainFrameFind.h"
#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "editing/CQVCursor.h"
#include "platform/CommandProbe.h"
#include "settings/CQVAccelTable.h"
#include "resources/MainFrameIds.h"
#include "resources/SearchIds.h"
#include "search/CQVFindDlg.h"
#include "search/CQVReplaceDlg.h"
#include "search/RegexEngine.h"
#include "view/CQVEditorView.h"

CMainFrameFind::CMainFrameFind() = default;

CMainFrameFind::~CMainFrameFind()
{
    // The dialogs' windows are owned by the frame and go with it; a window still there (a frame
    // that never got its own) goes before its object.
    for (HWND window : {m_pFindDlg ? m_pFindDlg->m_hWnd : nullptr, m_pReplaceDlg ? m_pReplaceDlg->m_hWnd : nullptr})
        if (window && ::IsWindow(window))
            ::DestroyWindow(window);
}

CQVFindCondition& CMainFrameFind::Condition()
{
    if (!m_pCondition) {
        m_pCondition = std::make_unique<CQVFindCondition>();
        m_pCondition->Load();
    }
    return *m_pCondition;
}

void CMainFrameFind::GetFindCondition(CQVFindCondition& condition)
{
    // A selection-only search belongs to the selection it was made for, never to the next one.
    Condition().SelectOnly = 0;
    condition = Condition();
}

void CMainFrameFind::SetFindCondition(const CQVFindCondition& condition)
{
    Condition() = condition;
    Condition().SelectOnly = 0;
}

bool CMainFrameFind::IsMultiLineSelection()
{
    HWND view = GetFocusedViewHandle();
    if (!view || !::IsWindow(view))
        return false;
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_VIEW;
    SendQuery(view, query);
    auto* editor = static_cast<CQVEditorView*>(query.pAnswer);
    if (!editor)
        return false;
    const CQVCursor& cursor = editor->GetCursor();
    return cursor.GetAnchor().line != cursor.GetCaret().line;
}

std::wstring CMainFrameFind::GetShortcutText(UINT command)
{
    const CQVAccelTable* table = GetShortcutTable();
    const CQVAccelItem* item = table ? table->FindCommand(static_cast<int>(command)) : nullptr;
    return item ? item->GetText() : std::wstring();
}

BOOL CMainFrameFind::TranslateFindAccelerator(MSG* msg)
{
    const CQVAccelTable* table = GetShortcutTable();
    if (!table || !table->GetFindAccel() || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN))
        return FALSE;
    return ::TranslateAcceleratorW(GetFrameHandle(), table->GetFindAccel(), msg);
}

void CMainFrameFind::RememberDialogPlace(QV_FIND_DIALOG_PAIR pair, POINT topLeft)
{
    m_pairPlace[pair == QV_FIND_PAIR_FOLDER ? 1 : 0] = topLeft;
}

std::wstring CMainFrameFind::GetActiveViewFindText()
{
    HWND view = GetFocusedViewHandle();
    if (!view || !::IsWindow(view))
        return std::wstring();
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_FIND_TEXT;
    SendQuery(view, query);
    return query.text;
}

void CMainFrameFind::PickUpFindText()
{
    std::wstring text = GetActiveViewFindText();
    if (!text.empty())
        Condition().Text = std::move(text);
}

void CMainFrameFind::CreateFindDlg()
{
    if (m_pFindDlg)
        return;
    m_pFindDlg = std::make_unique<CQVFindDlg>(this);
    if (!m_pFindDlg->Create(GetFrameHandle()))
        SetLastError(ERROR_OUTOFMEMORY);
}

void CMainFrameFind::CreateReplaceDlg()
{
    if (m_pReplaceDlg)
        return;
    m_pReplaceDlg = std::make_unique<CQVReplaceDlg>(this);
    if (!m_pReplaceDlg->Create(GetFrameHandle()))
        SetLastError(ERROR_OUTOFMEMORY);
}

template <class Dialog, class Partner>
void CMainFrameFind::ShowInPlaceOf(Dialog& dialog, Partner* partner)
{
    if (!dialog.m_hWnd)
        return;
    // While the frame has not moved since the partner was centred over it, this one counts as
    // centred too: it takes the partner's place instead of being centred anew.
    const bool partnerShown = partner && partner->m_hWnd;
    if (partnerShown && !partner->IsOwnerRectChanged())
        dialog.SaveOwnerRect();
    if (::IsWindowVisible(dialog.m_hWnd)) {
        ::SetActiveWindow(dialog.m_hWnd);
        dialog.InitFromCondition();
        return;
    }
    if (partnerShown) {
        const POINT place = m_pairPlace[0];
        ::SetWindowPos(dialog.m_hWnd, nullptr, place.x, place.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    }
    dialog.ShowWindow(SW_SHOW);
}

template <class Dialog, class Partner>
void CMainFrameFind::ShowOrHide(Dialog* dialog, Partner* partner, int command)
{
    if (!dialog || !dialog->m_hWnd)
        return;
    if (command != SW_HIDE) {
        ShowInPlaceOf(*dialog, partner);
        return;
    }
    if (partner && partner->m_hWnd && !partner->IsOwnerRectChanged())
        dialog->SaveOwnerRect();
    dialog->ShowWindow(SW_HIDE);
}

void CMainFrameFind::ShowFindDlg(int command)
{
    if (command != SW_HIDE)
        CreateFindDlg();
    ShowOrHide(m_pFindDlg.get(), m_pReplaceDlg.get(), command);
}

void CMainFrameFind::ShowReplaceDlg(int command)
{
    if (command != SW_HIDE)
        CreateReplaceDlg();
    ShowOrHide(m_pReplaceDlg.get(), m_pFindDlg.get(), command);
}

void CMainFrameFind::OnFind()
{
    ResetFindStatus();
    PickUpFindText();
    ShowReplaceDlg(SW_HIDE);
    ShowFindDlg(SW_SHOW);
}

void CMainFrameFind::OnReplace()
{
    ResetFindStatus();
    PickUpFindText();
    ShowFindDlg(SW_HIDE);
    ShowReplaceDlg(SW_SHOW);
}

void CMainFrameFind::SendFind(const CQVFindCondition& condition)
{
    SendFindToView(GetFocusedViewHandle(), condition, 0);
}

void CMainFrameFind::OnFindNext(bool backward)
{
    CQVFindCondition condition;
    GetFindCondition(condition);
    // What the user typed into a focused dialog counts, whether or not it was searched yet.
    HWND focus = ::GetFocus();
    auto holdsFocus = [focus](HWND dialog) {
        return dialog && focus && ::IsWindowVisible(dialog) && (dialog == focus || ::IsChild(dialog, focus));
    };
    const bool inFind = m_pFindDlg && holdsFocus(m_pFindDlg->m_hWnd);
    const bool inReplace = !inFind && m_pReplaceDlg && holdsFocus(m_pReplaceDlg->m_hWnd);
    // Nothing was searched for yet: the find dialog asks what to search for, with the word at
    // the caret, rather than the key doing nothing.
    if (condition.Text.empty() && !inFind && !inReplace) {
        OnFind();
        return;
    }
    if (inFind) {
        m_pFindDlg->GetCondition(condition);
    } else if (inReplace) {
        CQVFindCondition entries;
        m_pReplaceDlg->GetCondition(entries);
        condition.Text = entries.Text;
        condition.MatchCase = entries.MatchCase;
        condition.WordLap = entries.WordLap;
        condition.Regexp = entries.Regexp;
        condition.Hilight = entries.Hilight;
        condition.Loop = entries.Loop;
        condition.SelectOnly = entries.SelectOnly;
        condition.Incremental = entries.Incremental;
    }
    // The focused dialog holds no text yet: it is where the text is typed.
    if (condition.Text.empty())
        return;
    condition.Reverse = backward ? 1 : 0;
    SendFind(condition);
}

void CMainFrameFind::OnFindWord(bool backward)
{
    const std::wstring text = GetActiveViewFindText();
    if (text.empty())
        return;
    CQVFindCondition condition;
    GetFindCondition(condition);
    condition.Reverse = backward ? 1 : 0;
    condition.Text = text;
    SendFind(condition);
}

int32_t CMainFrameFind::Replace(const CQVFindCondition& condition, QV_REPLACE_REQUEST& request)
{
    SetFindCondition(condition);
    m_replaceRequest = request;
    HWND child = GetActiveChildHandle();
    if (!child)
        return 0;
    m_histories.AddItem(QV_HISTORY_FIND, condition.Text);
    m_histories.AddItem(QV_HISTORY_REPLACE, request.text);
    const std::wstring direction = condition.Reverse ? L"↑" : L"↓";
    const std::wstring all = L"全て";
    const std::wstring before = request.replaceAll
                                    ? FillPlaceholders(LoadResourceString(IDS_QV_REPLACING_ALL),
                                                       {all, condition.Text, request.text})
                                    : FillPlaceholders(LoadResourceString(IDS_QV_REPLACING),
                                                       {direction, condition.Text, request.text});
    ShowFindStatus(before);
    HoldStatus(true);
    // The condition is copied so that the view's answer cannot reach the stored one.
    const CQVFindCondition sent = condition;
    TakeRegexGivenUp();  // a mark an earlier search left is not this one's
    const LRESULT answer = SendLocalRecord(child, WM_QV_REPLACE, &sent, reinterpret_cast<LPARAM>(&request));
    HoldStatus(false);
    m_replaceRequest.count = request.count;
    // A replace-all that changed nothing found nothing, whatever the view answers.
    const bool found = answer >= 0 && (answer & 1) && (!request.replaceAll || request.count > 0);
    if (request.replaceAll) {
        if (found) {
            std::wstring done = FillPlaceholders(FillNumbers(LoadResourceString(IDS_QV_REPLACED_COUNT), {request.count}),
                                                 {all, condition.Text, request.text});
            // Lines the engine gave up were left as they were: the count alone would hide them.
            if (TakeRegexGivenUp())
                done += L"  " + FillPlaceholders(LoadResourceString(IDS_QV_FIND_GIVEN_UP), {L"", condition.Text});
            ShowFindStatus(done);
        } else {
            ShowFindStatus(DescribeFindMiss(L"", condition.Text, condition.Regexp));
        }
    } else if (!found) {
        ShowFindStatus(DescribeFindMiss(direction, condition.Text, condition.Regexp));
    } else if (answer & 2) {
        ShowFindStatus(FillPlaceholders(LoadResourceString(IDS_QV_FIND_WRAPPED), {direction, condition.Text}));
    }
    return found ? 1 : 0;
}

void CMainFrameFind::SaveFindState()
{
    if (m_pCondition)
        m_pCondition->Save();
    m_histories.Save();
}

BOOL CMainFrameFind::UpdateFindCommand(UINT id, CCmdUI* ui)
{
    switch (id) {
    case ID_SEARCH_FIND:
    case ID_SEARCH_FIND_PREV:
    case ID_SEARCH_FIND_NEXT:
    case ID_SEARCH_FIND_WORD_NEXT:
    case ID_SEARCH_FIND_WORD_PREV:
        ui->Enable(GetFocusedViewHandle() != nullptr);
        return TRUE;
    case ID_SEARCH_REPLACE:
        ui->Enable(GetActiveChildHandle() != nullptr);
        return TRUE;
    default:
        return FALSE;
    }
}

BOOL CMainFrameFind::ProcessWindowMessage(HWND, UINT uMsg, WPARAM wParam, LPARAM, LRESULT& lResult, DWORD)
{
    const bool probe = platform::IsCommandProbe(uMsg);
    if (uMsg != WM_COMMAND && !probe)
        return FALSE;
    const UINT id = LOWORD(wParam);
    const bool replace = id == ID_SEARCH_REPLACE;
    if (!replace && id != ID_SEARCH_FIND && (id < ID_SEARCH_FIND_PREV || id > ID_SEARCH_FIND_WORD_PREV))
        return FALSE;
    if (replace ? !GetActiveChildHandle() : !GetFocusedViewHandle())
        return FALSE;
    // The command probe learns that the command is handled here, and nothing runs.
    if (probe) {
        lResult = 1;
        return TRUE;
    }
    switch (id) {
    case ID_SEARCH_REPLACE:
        OnReplace();
        break;
    case ID_SEARCH_FIND:
        OnFind();
        break;
    case ID_SEARCH_FIND_NEXT:
    case ID_SEARCH_FIND_PREV:
        OnFindNext(id == ID_SEARCH_FIND_PREV);
        break;
    default:
        OnFindWord(id == ID_SEARCH_FIND_WORD_PREV);
        break;
    }
    lResult = 0;
    return TRUE;
}
