// The outline pages of the format settings dialog: Outline (analysis on or off, limit, type,
// grouping, comments, and the ordered rules), OutlineWnd (how the pane shows the outline) and
// OutlineBar (whether the bar shows by default). For the search-result format they only show.
#pragma once
#include "options/CQVFormatConfigPage.h"
#include "options/CQVFormatListPage.h"
#include "options/OptionsUi.h"
#include "options/OutlineRuleLevels.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVOutlineListViewCtrl.h"

// The outline flag's bits that the pages edit.
enum : uint32_t {
    QV_OUTLINE_FLAG_BAR = 0x01,
    QV_OUTLINE_FLAG_SHORT = 0x04,
    QV_OUTLINE_FLAG_ANALYSE = 0x08,
    QV_OUTLINE_FLAG_SORT = 0x10,
    QV_OUTLINE_FLAG_GROUP = 0x20,
    QV_OUTLINE_FLAG_SKIP_COMMENTS = 0x40,
};

// The analysis limit typed into the field: an unsigned decimal number, above 2147483647 taken as
// 2147483647. False for an empty field, anything not a number, or 0 (which would switch the
// outline off without a word).
bool ParseOutlineLimit(const std::wstring& text, int& limit);

// Thread: the dialog's UI thread only (all three pages).
class CQVFormatConfigOutlinePage : public CQVFormatListPageT<CQVFormatConfigOutlinePage> {
public:
    enum { IDD = IDD_QV_PAGE_OUTLINE };
    static constexpr int kAddButton = IDC_QV_LIST_ADD, kEditButton = IDC_QV_LIST_EDIT, kDeleteButton = IDC_QV_LIST_DELETE,
                         kUpButton = IDC_QV_LIST_UP, kDownButton = IDC_QV_LIST_DOWN;

    VM_BEGIN_MSG_MAP(CQVFormatConfigOutlinePage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_NOTIFY_HANDLER(IDC_QV_LIST, LVN_ITEMCHANGED, OnItemChanged)
        VM_CHAIN_MSG_MAP(CQVFormatListPageT<CQVFormatConfigOutlinePage>)
    VM_END_MSG_MAP()

    void AddItem();
    void EditSelected();
    void DeleteSelected();
    void MoveSelected(int direction);
    const QV_OUTLINE_RULES& Rules() const { return m_rules; }
    int Selected() const;
    void Select(int index);

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnItemChanged(int, NMHDR*, BOOL&)
    {
        UpdateButtons();
        return 0;
    }
    // The rule dialog, asked again while the pattern does not compile (the user is told why);
    // false when cancelled or left empty.
    bool AskRule(QV_OUTLINE_RULE_INPUT& input);
    void ShowRules(int select);
    void SizeColumns();
    void UpdateButtons();

    CQVOutlineListViewCtrl m_list;
    CQVComboBox m_type;
    QV_OUTLINE_RULES m_rules;
    bool m_editable = true;
};

class CQVFormatConfigOutlineWndPage : public CQVFormatConfigPageT<CQVFormatConfigOutlineWndPage> {
public:
    enum { IDD = IDD_QV_PAGE_OUTLINE_WND };

    VM_BEGIN_MSG_MAP(CQVFormatConfigOutlineWndPage)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigOutlineWndPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    int m_syncLevel = 3;
};

class CQVFormatConfigOutlineBarPage : public CQVFormatConfigPageT<CQVFormatConfigOutlineBarPage> {
public:
    enum { IDD = IDD_QV_PAGE_OUTLINE_BAR };

    VM_BEGIN_MSG_MAP(CQVFormatConfigOutlineBarPage)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigOutlineBarPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;
};

// The search-result format's outline is the program's own: its pages only show it.
bool IsOutlineEditable(const CQVFormat& format);
// Enables or disables every child of a page except the listed section captions.
void EnablePageControls(HWND page, bool enable, std::initializer_list<int> keep = {});
