// CQVFormatConfigDlg: the modal format settings dialog: a format chooser, a tree of thirteen
// pages that edit the chosen format in memory, apply that saves every changed format, the
// configuration list, and the export and import of whole formats.
#pragma once
#include <windows.h>

#include <memory>
#include <set>
#include <string>

#include "options/CQVFormatConfigPage.h"
#include "platform/CQVStatic.h"
#include "platform/DialogImpl.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVTreeViewCtrl.h"

class CQVFormatManager;
class CQVProfile;
class CQVSettings;

// Makes the page object of a page number (1-13); null for any other number.
std::unique_ptr<IQVFormatConfigPage> MakeFormatConfigPage(int number, CQVSettings* settings);

// Thread: the UI thread of the frame that runs it. The formats are the process's; the dialog
// changes their live records only on this thread, and asks the other frames to redraw by posting.
class CQVFormatConfigDlg : public DialogImpl<CQVFormatConfigDlg> {
public:
    enum { IDD = IDD_QV_FORMAT_CONFIG };
    static constexpr int kPageCount = 13;

    // Null manager, settings or store: the process's own.
    explicit CQVFormatConfigDlg(CQVFormat* initial, CQVFormatManager* manager = nullptr,
                                CQVSettings* settings = nullptr, CQVProfile* profile = nullptr);
    ~CQVFormatConfigDlg() override;

    VM_BEGIN_MSG_MAP(CQVFormatConfigDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_PAINT, OnPaint)
        VM_NOTIFY_HANDLER(IDC_QV_FORMAT_TREE, TVN_SELCHANGEDW, OnTreeSelChanged)
        VM_COMMAND_HANDLER(IDC_QV_FORMAT_COMBO, CBN_SELCHANGE, OnFormatChosen)
        VM_COMMAND_ID_HANDLER(IDC_QV_FORMAT_LIST, OnListButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_FORMAT_APPLY, OnApplyButton)
        VM_COMMAND_HANDLER(IDC_QV_FORMAT_MENU, BN_CLICKED, OnMenuButton)
        VM_COMMAND_ID_HANDLER(IDOK, OnOk)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnCancel)
        VM_REFLECT_NOTIFICATIONS()
    VM_END_MSG_MAP()

    // Stores every page and saves every format that changed. False when a page refused a value
    // (the user is told) or a format file could not be written (its save told the user); nothing
    // more is saved then.
    bool Apply();
    // The page window of a number, made on first use and bound to the chosen format.
    HWND CreatePage(int number);
    IQVFormatConfigPage* GetPage(int number) const;
    void ShowPage(HTREEITEM item);
    // Chooses the format in the combo box as the user would (pages store, then load it).
    bool ChooseFormat(CQVFormat* format);
    CQVFormat* GetChosenFormat() const;
    // Fills the combo box again after the list or an import changed the formats.
    void RefreshFormats();
    void OnList();
    void ExportFormat();
    void ImportFormat();
    // Puts back what the pages stored into the formats since the last apply (Cancel).
    void RestoreFormats();
    HTREEITEM FindTreeItem(const wchar_t* caption) const;

    // The caption of the tree item shown when a dialog last closed (all frames share it).
    static std::wstring GetRememberedCaption();
    static void SetRememberedCaption(const std::wstring& caption);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnPaint(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTreeSelChanged(int, NMHDR* header, BOOL&);
    LRESULT OnFormatChosen(WORD, WORD, HWND, BOOL&);
    LRESULT OnListButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnApplyButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnMenuButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnOk(WORD, WORD, HWND, BOOL&);
    LRESULT OnCancel(WORD, WORD, HWND, BOOL&);

    void FillFormatCombo();
    void SelectStartPage();
    void ShowFormatMenu();
    // Sends the notice to every page window; true when every page took all its values.
    bool NotifyPages(WPARAM kind, CQVFormat* format);
    std::vector<CQVFormat*> AllFormats() const;
    void Remember();

    CQVStatic m_caption;
    CQVComboBox m_combo;
    CQVTreeViewCtrl m_tree;
    CQVArrowButton m_menuButton{CQVArrowButton::kDown, CQVArrowButton::kCentre};
    std::wstring m_captionText;
    CQVFormat* m_pInitial;
    CQVFormatManager* m_pManager;
    CQVSettings* m_pSettings;
    CQVProfile* m_pProfile;
    std::unique_ptr<IQVFormatConfigPage> m_pages[kPageCount + 1];  // slot 0 unused
    HWND m_pageWindows[kPageCount + 1] = {};
    HTREEITEM m_shownItem = nullptr;
    // Formats the pages were bound to since the last apply: Cancel restores them.
    std::set<CQVFormat*> m_touched;
    // The program-wide completion flag as last saved: the completion page changes it at once.
    int m_savedInputSupportFlag = 0;
};
