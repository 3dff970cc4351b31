// The completion pages of the format settings dialog: InputSupport (automatic display, the
// sources of candidates, the history size; one program-wide option), InputSupportPickup (case and
// Japanese words) and EtcRefFile (the folders searched for a file named in the text).
#pragma once
#include "options/CQVFormatConfigPage.h"
#include "options/CQVFormatListPage.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVListBox.h"

class CQVSettings;

// The completion flag's bits.
enum : uint32_t {
    QV_INPUT_AUTO_SHOW = 0x01,
    QV_INPUT_KEYWORDS = 0x02,
    QV_INPUT_THIS_DOCUMENT = 0x04,
    QV_INPUT_OPEN_DOCUMENTS = 0x08,
    QV_INPUT_HISTORY = 0x10,
    QV_INPUT_DICTIONARIES = 0x20,
    QV_INPUT_TAGS = 0x40,
    QV_INPUT_NO_JAPANESE = 0x80,
    QV_INPUT_IGNORE_CASE = 0x100,
};

// Thread: the dialog's UI thread only (all three pages).
class CQVFormatConfigInputSupportPage : public CQVFormatConfigPageT<CQVFormatConfigInputSupportPage> {
public:
    enum { IDD = IDD_QV_PAGE_INPUT_SUPPORT };

    explicit CQVFormatConfigInputSupportPage(CQVSettings* settings) : m_pSettings(settings) {}

    // The one switch of the program's input support word this page sets ("select the first
    // candidate"); the dialog's Cancel puts back this switch alone.
    static constexpr int kAutoSelect = 0x01;

    VM_BEGIN_MSG_MAP(CQVFormatConfigInputSupportPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDC_QV_BUTTON1, OnDictionaries)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigInputSupportPage>)
    VM_END_MSG_MAP()

    // The dictionary files the page holds for its format until it stores them.
    const std::vector<std::wstring>& GetDictionaryFiles() const { return m_dictionaryFiles; }

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDictionaries(WORD, WORD, HWND, BOOL&);

    CQVSettings* m_pSettings;
    int m_historyCount = 20;
    std::vector<std::wstring> m_dictionaryFiles;
};

class CQVFormatConfigInputSupportPickupPage : public CQVFormatConfigPageT<CQVFormatConfigInputSupportPickupPage> {
public:
    enum { IDD = IDD_QV_PAGE_PICKUP };

    VM_BEGIN_MSG_MAP(CQVFormatConfigInputSupportPickupPage)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigInputSupportPickupPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;
};

class CQVFormatConfigEtcRefFile : public CQVFormatListPageT<CQVFormatConfigEtcRefFile> {
public:
    enum { IDD = IDD_QV_PAGE_REFER_FOLDER };
    static constexpr int kAddButton = IDC_QV_LIST_ADD, kEditButton = IDC_QV_LIST_EDIT, kDeleteButton = IDC_QV_LIST_DELETE,
                         kUpButton = IDC_QV_LIST_UP, kDownButton = IDC_QV_LIST_DOWN;

    VM_BEGIN_MSG_MAP(CQVFormatConfigEtcRefFile)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_HANDLER(IDC_QV_LIST, LBN_SELCHANGE, OnSelChange)
        VM_CHAIN_MSG_MAP(CQVFormatListPageT<CQVFormatConfigEtcRefFile>)
    VM_END_MSG_MAP()

    std::vector<std::wstring> Folders() const;
    int Selected() const;
    void Select(int index);
    void AddItem();
    void EditSelected();
    void DeleteSelected();
    void MoveSelected(int step);

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnSelChange(WORD, WORD, HWND, BOOL&)
    {
        UpdateButtons();
        return 0;
    }
    void UpdateButtons();

    CQVListBox m_list;
};
