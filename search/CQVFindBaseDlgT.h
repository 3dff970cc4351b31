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
#include "base/Utility.h"
#include "platform/AppModule.h"
#include "platform/MessageLoop.h"
#include "search/CQVFindCondition.h"
#include "search/IQVFindHost.h"
#include "search/RegexEngine.h"

// Shared by the find and replace dialogs: WM_QV_FIND with the condition to a view (lParam 1 for
// an incremental step); nothing without a view.
void SendFindToView(HWND view, const CQVFindCondition& condition, int incremental);
// Whether the search text can be searched: not empty and, with Regexp, taken by the engine.
bool IsUsableFindText(const std::wstring& text, int regexp);
// The text of the list item a combo box has selected now (its edit part still shows the old one
// while CBN_SELCHANGE is sent); empty when none is.
std::wstring GetSelectedComboText(HWND combo);

// T derives from its dialog implementation and from this, and has GetFindHost(). UI thread of
// the owner frame only.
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

protected:
    static constexpr UINT kCaptionId = 5;  // "確認"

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
};
