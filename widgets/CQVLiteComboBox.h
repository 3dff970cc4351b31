// CQVLiteComboBox: a flat, owner-drawn stand-in for a drop-down-list combo box (the outline bar's):
// the box shows the selected entry and an arrow; a click opens a borderless list under it that
// never takes the activation from the editor. While the list is open, thread hooks close it on a
// click elsewhere or when a window of the thread is deactivated, and take the list's keys (Up,
// Down, Escape, Enter) away from the focused window; every other key goes where it always goes.
// Choosing an entry (a click, or Enter on the highlighted one) sets the selection and posts
// WM_COMMAND with CBN_SELCHANGE to the parent.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>
#include "base/ProgramMessages.h"
#include "platform/WindowImpl.h"

class CQVLiteComboBox;

// The pop-up list of a CQVLiteComboBox, made on the first click and kept until the box goes.
class CQVLiteComboBoxList : public WindowImpl<CQVLiteComboBoxList> {
public:
    static constexpr int kVisibleRows = 20;
    static constexpr DWORD kKeyIntervalMs = 50;  // a held key moves the highlight at most this often

    VM_DECLARE_WND_CLASS_EX(L"VemoLiteComboList", CS_DBLCLKS, COLOR_WINDOW + 1)

    explicit CQVLiteComboBoxList(CQVLiteComboBox& owner) : m_owner(owner) {}
    ~CQVLiteComboBoxList() override;

    int GetHotIndex() const { return m_hotIndex; }
    int GetItemHeight() const { return m_itemHeight; }
    int GetScrollPosition() const;
    // The entry under a client point, or -1.
    int HitTest(POINT point) const;
    // Moves the highlight for a key (VK_UP, VK_DOWN), closes the list (VK_ESCAPE) or chooses the
    // highlighted entry (VK_RETURN).
    void OnSelectKey(UINT key);

    // The keyboard hook's decision for one key event of the thread while a list is open: true
    // when the event is the list's (it is then kept from every window); a press of one of the
    // list's keys is handed to it, at most once per kKeyIntervalMs while the key repeats.
    // flags is the hook's lParam; now a tick count.
    static bool TakeKey(UINT key, LPARAM flags, DWORD now);
    // The open list of the calling thread, or null.
    static HWND GetOpenList();

    VM_BEGIN_MSG_MAP(CQVLiteComboBoxList)
        VM_MESSAGE_HANDLER(WM_CREATE, OnCreate)
        VM_MESSAGE_HANDLER(WM_SHOWWINDOW, OnShowWindow)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_ERASEBKGND, OnEraseBackground)
        VM_MESSAGE_HANDLER(WM_MOUSEACTIVATE, OnMouseActivate)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_VSCROLL, OnScroll)
        VM_MESSAGE_HANDLER(WM_MOUSEWHEEL, OnScroll)
        VM_MESSAGE_HANDLER(WM_QV_LITECOMBO_SELECT, OnSelectKeyMessage)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    VM_END_MSG_MAP()

private:
    LRESULT OnCreate(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnShowWindow(UINT, WPARAM show, LPARAM, BOOL& handled);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnEraseBackground(UINT, WPARAM, LPARAM, BOOL&) { return 1; }
    LRESULT OnMouseActivate(UINT, WPARAM, LPARAM, BOOL&) { return MA_NOACTIVATE; }
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnScroll(UINT message, WPARAM wParam, LPARAM, BOOL&);
    LRESULT OnSelectKeyMessage(UINT, WPARAM key, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    void InvalidateRow(int index) const;
    void ScrollTo(int position) const;
    // Hides the list, makes the entry the box's selection and tells the box's parent.
    void Choose(int index);
    void InstallHooks();
    void RemoveHooks();

    CQVLiteComboBox& m_owner;
    int m_count = 0;       // entries when the list was last shown
    int m_hotIndex = -1;   // the highlighted entry
    int m_itemHeight = 10;
    bool m_tracking = false;  // WM_MOUSELEAVE asked for
};

// Thread: everything runs on the UI thread that made the box; the hooks are that thread's, and
// each thread has at most one open list.
class CQVLiteComboBox : public WindowImpl<CQVLiteComboBox> {
public:
    VM_DECLARE_WND_CLASS_EX(L"VemoLiteCombo", CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS, COLOR_WINDOW + 1)

    CQVLiteComboBox() : m_list(*this) {}

    // Appends an entry with data 0; its index.
    int AddString(const std::wstring& text);
    // Inserts an entry with data 0 at the index (at most the count).
    void InsertString(int index, const std::wstring& text);
    // Removes the entry; nothing for an index at or past the count. The count after.
    int DeleteString(int index);
    // Removes every entry; the selection stays as it is.
    void Clear();
    int GetCount() const { return static_cast<int>(m_texts.size()); }
    const std::wstring& GetText(int index) const { return m_texts[static_cast<size_t>(index)]; }
    const std::vector<std::wstring>& GetTexts() const { return m_texts; }
    // Sets the selection (any value; one outside the entries shows nothing) and repaints.
    void SetSelection(int index);
    CQVLiteComboBoxList& GetList() { return m_list; }
    // Opens the list when it is closed and closes it when it is open (a click on the box).
    void ToggleList();
    bool IsListOpen() const { return m_list.m_hWnd && ::IsWindowVisible(m_list.m_hWnd); }

    // The tint of the hot box and the hot entry: 85 % of the way from the highlight to the
    // window colour.
    static COLORREF HotTint();

    int m_selection = -1;
    std::vector<uint64_t> m_data;  // one value per entry, the owner's

    VM_BEGIN_MSG_MAP(CQVLiteComboBox)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_MESSAGE_HANDLER(WM_MOUSEMOVE, OnMouseMove)
        VM_MESSAGE_HANDLER(WM_MOUSELEAVE, OnMouseLeave)
        VM_MESSAGE_HANDLER(WM_LBUTTONDOWN, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_LBUTTONDBLCLK, OnLButtonDown)
        VM_MESSAGE_HANDLER(WM_DESTROY, OnDestroy)
    VM_END_MSG_MAP()

private:
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnMouseMove(UINT, WPARAM, LPARAM lParam, BOOL&);
    LRESULT OnMouseLeave(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnLButtonDown(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDestroy(UINT, WPARAM, LPARAM, BOOL& handled);

    bool m_hot = false;
    CQVLiteComboBoxList m_list;
    std::vector<std::wstring> m_texts;
};
