// CQVFindBaseDlgT: what every modeless search dialog shares: centring over its frame only when
// the frame moved or changed size since the last centring, the frame's find shortcuts while the
// dialog has the focus, the engine's version beside the regular-expression box, and buttons
// widened for the texts of their shortcut keys.
#pragma once
#include <windows.h>
#include <algorithm>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include "base/Utility.h"
#include "platform/AppModule.h"
#include "platform/MessageLoop.h"
#include "resources/SearchIds.h"
#include "search/CQVFindCondition.h"
#include "search/IQVFindHost.h"
#include "search/RegexEngine.h"
#include "widgets/CQVComboBox.h"

// Shared by the find and replace dialogs: WM_QV_FIND with the condition to a view (lParam 1 for
// an incremental step); nothing without a view.
void SendFindToView(HWND view, const CQVFindCondition& condition, int incremental);
// Whether the search text can be searched: not empty and, with Regexp, taken by the engine.
bool IsUsableFindText(const std::wstring& text, int regexp);
// The text of the list item a combo box has selected now (its edit part still shows the old one
// while CBN_SELCHANGE is sent); empty when none is.
std::wstring GetSelectedComboText(HWND combo);

// The message map entries the dialogs share: the handlers of the base below.
#define QV_FIND_DIALOG_SHARED_HANDLERS()                                \
    VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)                     \
    VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)                           \
    VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)                     \
    VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)                           \
    VM_COMMAND_HANDLER(IDC_QV_FIND_REGEXP, BN_CLICKED, OnSwitchClicked) \
    VM_COMMAND_HANDLER(IDC_QV_FIND_SELECT_ONLY, BN_CLICKED, OnSwitchClicked) \
    VM_COMMAND_CODE_HANDLER(CBN_EDITCHANGE, OnEditChange)               \
    VM_COMMAND_CODE_HANDLER(CBN_SELCHANGE, OnSelChange)

// T derives from its dialog implementation and from this, is a friend of this, and has
// GetFindHost(), DoDataExchange, InitFromCondition, GetCondition, UpdateButtons and
// ShowShortcutKeys. UI thread of the owner frame only.
template <class T>
class CQVFindBaseDlgT {
public:
    // Commands whose keys the search buttons show.
    enum : UINT { QV_CMD_FIND_PREVIOUS = 32808, QV_CMD_FIND_NEXT = 32809 };

    // True when the dialog was never centred, has no frame, or the frame's window rectangle
    // differs from the one it had at the last centring.
    bool IsOwnerRectChanged()
    {
        if (::IsRectEmpty(&m_ownerRect))
            return true;
        RECT now;
        HWND owner = Self().GetFindHost()->GetFindHostWindow();
        return !owner || !::GetWindowRect(owner, &now) || !::EqualRect(&now, &m_ownerRect);
    }
    void SaveOwnerRect()
    {
        HWND owner = Self().GetFindHost()->GetFindHostWindow();
        if (owner)
            ::GetWindowRect(owner, &m_ownerRect);
    }
    void SetOwnerRect(const RECT& rect) { m_ownerRect = rect; }
    const RECT& GetOwnerRect() const { return m_ownerRect; }

    // The dialog keys of the dialog; a key the dialog took may also be one of the frame's find
    // shortcuts (find next, find previous, the find and replace commands).
    BOOL FilterDialogMessage(MSG* msg)
    {
        T& self = Self();
        if (!self.m_hWnd || !::IsWindowVisible(self.m_hWnd) || !self.IsDialogMessage(msg))
            return FALSE;
        self.GetFindHost()->TranslateFindAccelerator(msg);
        return TRUE;
    }

    // The regular-expression box says which engine serves: its caption, a blank and the outside
    // library's version (nothing after the blank for the built-in engine). A library that was
    // refused is told about once.
    void ShowRegexEngineVersion(int controlId)
    {
        T& self = Self();
        const std::wstring caption = self.GetDlgItemText(controlId);
        self.SetDlgItemText(controlId, (caption + L" " + GetRegexEngineVersion()).c_str());
        const std::wstring notice = TakeRegexEngineNotice();
        if (!notice.empty())
            CenteredMessageBox(self.m_hWnd, notice.c_str(), LoadResourceString(kCaptionId).c_str(),
                               MB_OK | MB_ICONWARNING);
    }

    // The captions of the two search buttons end in the keys of find previous and find next; the
    // controls and the dialog grow by the wider key text from the width they first had.
    void AddShortcutsToButtons(int upId, int downId, std::initializer_list<int> widened)
    {
        T& self = Self();
        IQVFindHost* host = self.GetFindHost();
        const std::wstring previous = host->GetShortcutText(QV_CMD_FIND_PREVIOUS);
        const std::wstring next = host->GetShortcutText(QV_CMD_FIND_NEXT);
        const int extra = std::max(MeasureText(previous), MeasureText(next));
        SetButtonKey(upId, previous);
        SetButtonKey(downId, next);
        for (int id : widened)
            Widen(id, ::GetDlgItem(self.m_hWnd, id), extra);
        Widen(-1, self.m_hWnd, extra);
    }

    // The dialog's message filter joins and leaves its thread's message loop (WM_INITDIALOG and
    // WM_DESTROY).
    void AddMessageFilter()
    {
        if (MessageLoop* loop = g_appModule.GetMessageLoop())
            loop->AddMessageFilter(&Self());
    }
    void RemoveMessageFilter()
    {
        if (MessageLoop* loop = g_appModule.GetMessageLoop())
            loop->RemoveMessageFilter(&Self());
    }
    // The focus on the text box with its whole text selected, so that typing replaces the text
    // the dialog opened with (a focus the box had already selects nothing by itself).
    void FocusTextBox(int id)
    {
        HWND box = ::GetDlgItem(Self().m_hWnd, id);
        ::SetFocus(box);
        ::SendMessageW(box, CB_SETEDITSEL, 0, MAKELPARAM(0, -1));
    }
    // Centred over the frame when the frame moved or changed size since the last centring.
    void CentreOverMovedOwner()
    {
        if (!IsOwnerRectChanged())
            return;
        CenterWindowOverOwner(Self().m_hWnd, Self().GetFindHost()->GetFindHostWindow());
        SaveOwnerRect();
    }
    // A hidden dialog hands its entries to the frame searching down, and its place to the pair.
    void HandOverOnHide(CQVFindCondition& condition)
    {
        T& self = Self();
        self.GetCondition(condition);
        condition.Reverse = 0;
        self.GetFindHost()->SetFindCondition(condition);
        RECT place;
        ::GetWindowRect(self.m_hWnd, &place);
        self.GetFindHost()->RememberDialogPlace(QV_FIND_PAIR_DOCUMENT, POINT{place.left, place.top});
    }

    // A step of the search as the text is typed: the entries to the frame searching down, and
    // to the view as an incremental step.
    void SendIncrementalFind(CQVFindCondition& condition)
    {
        T& self = Self();
        self.GetCondition(condition);
        condition.Reverse = 0;
        self.GetFindHost()->SetFindCondition(condition);
        SendFindToView(self.GetFindHost()->GetFocusViewWindow(), condition, 1);
    }

    // The handlers both dialogs' message maps name (QV_FIND_DIALOG_SHARED_HANDLERS).
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
    {
        AddMessageFilter();
        ShowRegexEngineVersion(IDC_QV_FIND_REGEXP);
        Self().DoDataExchange(FALSE);
        return TRUE;
    }
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled)
    {
        RemoveMessageFilter();
        handled = FALSE;
        return 0;
    }
    // Shown: centred when the frame moved, filled from the frame's condition, the keys on the
    // buttons. Hidden: the entries and the place handed to the frame. Left to the default too.
    LRESULT OnShowWindow(UINT, WPARAM shown, LPARAM, BOOL& handled)
    {
        handled = FALSE;
        if (shown) {
            CentreOverMovedOwner();
            Self().InitFromCondition();
            Self().ShowShortcutKeys();
            return 0;
        }
        HandOverOnHide(m_condition);
        return 0;
    }
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&)
    {
        Self().ShowWindow(SW_HIDE);
        return 0;
    }
    // The other check boxes are read when the controls are next exchanged.
    LRESULT OnSwitchClicked(WORD, WORD, HWND, BOOL&)
    {
        Self().DoDataExchange(TRUE);
        Self().UpdateButtons();
        return 0;
    }
    // Typing in either text box repeats the incremental search of the search text.
    LRESULT OnEditChange(WORD, WORD, HWND, BOOL&)
    {
        Self().DoDataExchange(TRUE);
        if (m_incremental && !m_selectOnly)
            SendIncrementalFind(m_condition);
        Self().UpdateButtons();
        return 0;
    }
    LRESULT OnSelChange(WORD, WORD id, HWND control, BOOL&)
    {
        Self().DoDataExchange(TRUE);
        Self().TakeListItem(static_cast<int>(id), GetSelectedComboText(control));
        Self().UpdateButtons();
        return 0;
    }

protected:
    static constexpr UINT kCaptionId = 5;  // "確認"

    // The search text and the switches both dialogs have, between the members and the controls;
    // the first load into the controls attaches the text box. False when the text cannot be read.
    BOOL ExchangeSearchEntries(BOOL save)
    {
        T& self = Self();
        if (!save && !m_textBox.m_hWnd)
            m_textBox.Attach(self.m_hWnd, IDC_QV_FIND_TEXT);
        if (!self.DdxText(IDC_QV_FIND_TEXT, m_text, save))
            return FALSE;
        const std::pair<int, int*> switches[] = {
            {IDC_QV_FIND_MATCH_CASE, &m_matchCase}, {IDC_QV_FIND_WHOLE_WORD, &m_wordLap},
            {IDC_QV_FIND_REGEXP, &m_regexp},        {IDC_QV_FIND_HIGHLIGHT, &m_hilight},
            {IDC_QV_FIND_LOOP, &m_loop},            {IDC_QV_FIND_SELECT_ONLY, &m_selectOnly},
            {IDC_QV_FIND_INCREMENTAL, &m_incremental},
        };
        for (const auto& [id, value] : switches)
            ExchangeSwitch(id, *value, save);
        return TRUE;
    }
    void ExchangeSwitch(int id, int& value, BOOL save)
    {
        // A stored value the box cannot show counts as off.
        if (!save && (value < 0 || value > 2))
            value = 0;
        Self().DdxCheck(id, value, save);
    }
    // The text and the shared switches into the condition; its other fields keep their values.
    void PutEntries(CQVFindCondition& condition) const
    {
        condition.Text = m_text;
        condition.MatchCase = m_matchCase;
        condition.WordLap = m_wordLap;
        condition.Regexp = m_regexp;
        condition.Hilight = m_hilight;
        condition.Loop = m_loop;
        condition.SelectOnly = m_selectOnly;
        condition.Incremental = m_incremental;
    }
    // The text and the shared switches from the condition, all but SelectOnly, which each
    // dialog takes from the view's selection.
    void TakeEntries(const CQVFindCondition& condition)
    {
        m_text = condition.Text;
        m_matchCase = condition.MatchCase;
        m_wordLap = condition.WordLap;
        m_regexp = condition.Regexp;
        m_hilight = condition.Hilight;
        m_loop = condition.Loop;
        m_incremental = condition.Incremental;
    }
    // The list item the user picked becomes the text of its box.
    void TakeListItem(int id, const std::wstring& item)
    {
        if (id == IDC_QV_FIND_TEXT)
            m_text = item;
    }

    T& Self() { return static_cast<T&>(*this); }

    // The caption cut before its first blank, so that it does not grow on every showing.
    void SetButtonKey(int id, const std::wstring& key)
    {
        T& self = Self();
        std::wstring caption = self.GetDlgItemText(id);
        const size_t blank = caption.find(L' ');
        if (blank != std::wstring::npos)
            caption.resize(blank);
        self.SetDlgItemText(id, (caption + L" " + key).c_str());
    }

    int MeasureText(const std::wstring& text)
    {
        T& self = Self();
        HDC dc = ::GetDC(self.m_hWnd);
        if (!dc)
            return 0;
        HGDIOBJ old = ::SelectObject(dc, reinterpret_cast<HFONT>(::SendMessageW(self.m_hWnd, WM_GETFONT, 0, 0)));
        RECT r{0, 0, 0, 0};
        ::DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_SINGLELINE | DT_CALCRECT);
        ::SelectObject(dc, old);
        ::ReleaseDC(self.m_hWnd, dc);
        return r.right - r.left;
    }

    void Widen(int key, HWND window, int extra)
    {
        if (!window)
            return;
        RECT r;
        ::GetWindowRect(window, &r);
        auto found = m_baseWidths.find(key);
        if (found == m_baseWidths.end())
            found = m_baseWidths.emplace(key, r.right - r.left).first;
        ::SetWindowPos(window, nullptr, 0, 0, found->second + extra, r.bottom - r.top,
                       SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    }

    // The width each widened window had before it was first widened (the dialog under -1).
    std::map<int, int> m_baseWidths;
    RECT m_ownerRect{0, 0, 0, 0};

    CQVComboBox m_textBox;
    std::wstring m_text;  // last exchanged with the text box
    int m_matchCase = 0, m_wordLap = 0, m_regexp = 0, m_hilight = 1, m_loop = 1, m_selectOnly = 0, m_incremental = 0;
    CQVFindCondition m_condition;  // the working copy handed to the frame and the view
};
