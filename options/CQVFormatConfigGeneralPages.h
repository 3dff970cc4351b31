// The General page (file names, wrapping, indentation, tabs, display mode, the code and line end
// of new files) and the Display page (line and character gaps, web preview side, scroll bar) of
// the format settings dialog.
#pragma once
#include "options/CQVFormatConfigPage.h"
#include "resources/FormatDialogIds.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVEdit.h"

// The list item of a stored line end, and back; -1 for a line end the list has no item for.
int EolToListItem(int eol);
int ListItemToEol(int item);

// Thread: the dialog's UI thread only (both pages).
class CQVFormatConfigGeneralPage : public CQVFormatConfigPageT<CQVFormatConfigGeneralPage> {
public:
    enum { IDD = IDD_QV_PAGE_GENERAL };

    VM_BEGIN_MSG_MAP(CQVFormatConfigGeneralPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigGeneralPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    void ShowMembers();

    CQVEdit m_tabMark;
    CQVComboBox m_indent, m_charCode, m_eol;
    std::wstring m_ext;
    int m_turnLine = 0, m_lineLimit = 80, m_indentMode = 0, m_tabWidth = 4, m_spaceTab = 0;
    std::wstring m_tabDisplay = L"^";
    int m_displayMode = 0, m_defaultCharCode = 1, m_defaultEol = 1;
    bool m_extEditable = true;
};

class CQVFormatConfigDisplayPage : public CQVFormatConfigPageT<CQVFormatConfigDisplayPage> {
public:
    enum { IDD = IDD_QV_PAGE_DISPLAY };

    VM_BEGIN_MSG_MAP(CQVFormatConfigDisplayPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigDisplayPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    void ShowMembers();

    CQVComboBox m_webDiv;
    int m_lineGap = 0, m_charGap = 0, m_webDivSide = 1, m_hScrollBar = 1;
};
