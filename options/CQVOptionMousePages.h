// The mouse gesture page (gestures drawn with the mouse, each bound to a command) and the mouse
// assignment page (commands for eight mouse events under each Ctrl, Shift and Alt combination)
// of the options dialog.
#pragma once
#include <array>
#include <string>

#include "options/CQVCommandChooser.h"
#include "options/CQVOptionPageBase.h"
#include "resources/OptionDialogIds.h"
#include "widgets/CQVListViewCtrl.h"

// Thread: the dialog's UI thread only (both pages). The pages edit their own lists; the live
// set changes at Store, and at once by a macro binding, a load and the built-in entry, which
// Cancel of the dialog undoes.
class CQVOptionMouseGesturePage : public CQVOptionDialogPageT<CQVOptionMouseGesturePage> {
public:
    enum { IDD = IDD_QV_OPTION_GESTURE };
    CQVOptionMouseGesturePage() : m_chooser(false, IDC_QV_GESTURE_CHOOSE_MACRO), m_settingsButton(CQVArrowButton::kDown, CQVArrowButton::kRight) {}

    VM_BEGIN_MSG_MAP(CQVOptionMouseGesturePage)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_GESTURE_UP, IDC_QV_GESTURE_RIGHT, OnDirection)
        VM_COMMAND_ID_HANDLER(IDC_QV_GESTURE_CLEAR, OnClear)
        VM_COMMAND_ID_HANDLER(IDC_QV_GESTURE_ASSIGN, OnAssign)
        VM_COMMAND_ID_HANDLER(IDC_QV_GESTURE_DELETE, OnDelete)
        VM_COMMAND_ID_HANDLER(IDC_QV_GESTURE_CHOOSE_MACRO, OnChooseMacro)
        VM_COMMAND_ID_HANDLER(IDC_QV_GESTURE_SETTINGS, OnSettings)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_CATEGORY, CBN_SELCHANGE, OnCategory)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE, OnCommand)
        VM_NOTIFY_HANDLER(IDC_QV_GESTURE_LIST, LVN_ITEMCHANGED, OnListChanged)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionMouseGesturePage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;

    // The stroke text being composed (arrows), as edit 1001 shows it.
    const std::wstring& GetGestureText() const { return m_gesture; }
    bool IsGestureListed(const std::wstring& text) const;
    CQVCommandChooser& Chooser() { return m_chooser; }

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnDirection(WORD, WORD id, HWND, BOOL&);
    LRESULT OnClear(WORD, WORD, HWND, BOOL&);
    LRESULT OnAssign(WORD, WORD, HWND, BOOL&);
    LRESULT OnDelete(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseMacro(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnCategory(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnListChanged(int, NMHDR*, BOOL&);

    void LoadGestureList();
    void ShowGestureText();
    void UpdateAssignButton();
    void RenameCommandRows(int command);

    CQVCommandChooser m_chooser;
    CQVListViewCtrl m_list;
    CQVArrowButton m_settingsButton;
    std::wstring m_gesture;
};

class CQVOptionMouseAssignPage : public CQVOptionDialogPageT<CQVOptionMouseAssignPage> {
public:
    enum { IDD = IDD_QV_OPTION_MOUSE_ASSIGN };
    CQVOptionMouseAssignPage() : m_chooser(false, IDC_QV_MOUSE_CHOOSE_MACRO), m_settingsButton(CQVArrowButton::kDown, CQVArrowButton::kRight) {}

    VM_BEGIN_MSG_MAP(CQVOptionMouseAssignPage)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_MOUSE_CTRL, IDC_QV_MOUSE_ALT, OnModifier)
        VM_COMMAND_ID_HANDLER(IDC_QV_MOUSE_ASSIGN, OnAssign)
        VM_COMMAND_ID_HANDLER(IDC_QV_MOUSE_UNASSIGN, OnUnassign)
        VM_COMMAND_ID_HANDLER(IDC_QV_MOUSE_CHOOSE_MACRO, OnChooseMacro)
        VM_COMMAND_ID_HANDLER(IDC_QV_MOUSE_SETTINGS, OnSettings)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_CATEGORY, CBN_SELCHANGE, OnCategory)
        VM_COMMAND_HANDLER(IDC_QV_CHOOSER_COMMANDS, LBN_SELCHANGE, OnCommand)
        VM_NOTIFY_HANDLER(IDC_QV_MOUSE_EVENTS, LVN_ITEMCHANGED, OnListChanged)
        VM_CHAIN_MSG_MAP(CQVOptionDialogPageT<CQVOptionMouseAssignPage>)
    VM_END_MSG_MAP()

    int Store(CQVOptionSet& options) override;

    // The table the check boxes choose: 4 x Ctrl + 2 x Shift + Alt.
    int GetShownTable() const;
    const std::array<std::array<int, 8>, 8>& GetTables() const { return m_tables; }
    CQVCommandChooser& Chooser() { return m_chooser; }

protected:
    void Prepare() override;
    void Load(const CQVOptionSet& options) override;

private:
    LRESULT OnModifier(WORD, WORD, HWND, BOOL&);
    LRESULT OnAssign(WORD, WORD, HWND, BOOL&);
    LRESULT OnUnassign(WORD, WORD, HWND, BOOL&);
    LRESULT OnChooseMacro(WORD, WORD, HWND, BOOL&);
    LRESULT OnSettings(WORD, WORD, HWND, BOOL&);
    LRESULT OnCategory(WORD, WORD, HWND, BOOL&);
    LRESULT OnCommand(WORD, WORD, HWND, BOOL&);
    LRESULT OnListChanged(int, NMHDR*, BOOL&);

    void LoadAssignTables();
    void ShowAssignTable();
    void UpdateButtons();
    int SelectedEvent() const;

    CQVCommandChooser m_chooser;
    CQVListViewCtrl m_list;
    CQVArrowButton m_settingsButton;
    std::array<std::array<int, 8>, 8> m_tables{};
};
