// The Keyword page (ten emphasis-keyword groups with their words, case rule and keyword files)
// and the Comment page (block and line comment markers) of the format settings dialog.
#pragma once
#include <memory>
#include <string>

#include "options/CQVFormatConfigPage.h"
#include "options/CQVFormatListPage.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVListBox.h"

// Whether the table would take the word as a new one: not empty, a first character the table
// files, and no word already there that equals it under the table's case rule.
bool KeywordWouldBeAdded(const CQVKeywordTable& table, const std::wstring& word);

// Thread: the dialog's UI thread only (both pages).
class CQVFormatConfigKeywordPage : public CQVFormatListPageT<CQVFormatConfigKeywordPage> {
public:
    enum { IDD = IDD_QV_PAGE_KEYWORD };
    static constexpr int kGroups = CQVFormatRecord::kKeywordGroups;
    // The words are kept sorted: no up and down.
    static constexpr int kAddButton = IDC_QV_BUTTON2, kEditButton = IDC_QV_BUTTON4, kDeleteButton = IDC_QV_BUTTON3,
                         kUpButton = 0, kDownButton = 0;

    CQVFormatConfigKeywordPage();

    VM_BEGIN_MSG_MAP(CQVFormatConfigKeywordPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_HANDLER(IDC_QV_COMBO1, CBN_SELCHANGE, OnGroupChosen)
        VM_COMMAND_ID_HANDLER(IDC_QV_BUTTON6, OnGroupMenu)
        VM_CHAIN_MSG_MAP(CQVFormatListPageT<CQVFormatConfigKeywordPage>)
    VM_END_MSG_MAP()

    // The menu's three commands on the shown group.
    void ImportGroup();
    void ExportGroup();
    void ResetGroup();
    // Asks for a word and adds it to the shown group.
    void AddItem();
    // Adds a word to the shown group, or tells the user why not; false when refused.
    bool AddWord(const std::wstring& word);
    // Asks for the one selected word's new text and replaces it.
    void EditSelected();
    // Replaces the one selected word; the old word stays when the new one is refused.
    bool EditSelected(const std::wstring& word);
    void DeleteSelected();
    const CQVKeywordTable& Group(int group) const { return *m_tables[group]; }
    int ShownGroup() const { return m_group; }

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnGroupChosen(WORD, WORD, HWND, BOOL&);
    LRESULT OnGroupMenu(WORD, WORD, HWND, BOOL&);
    void ShowGroup();
    void TakeCaseCheck();
    std::wstring GroupCaption(int group) const;

    CQVComboBox m_groupCombo;
    CQVListBox m_list;
    CQVArrowButton m_menuButton{CQVArrowButton::kDown, CQVArrowButton::kRight};
    std::unique_ptr<CQVKeywordTable> m_tables[kGroups];
    int m_group = -1;
};

class CQVFormatConfigCommentPage : public CQVFormatConfigPageT<CQVFormatConfigCommentPage> {
public:
    enum { IDD = IDD_QV_PAGE_COMMENT };

    VM_BEGIN_MSG_MAP(CQVFormatConfigCommentPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigCommentPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);

};
