// CQVPrintDlg: the print dialog: printer, font, line gap, header and footer with their field
// menu, page range, copies and line numbers, with the page count those settings give.
#pragma once
#include <windows.h>

#include <string>

#include "platform/DialogImpl.h"
#include "resources/ViewIds.h"
#include "view/CQVPrint.h"
#include "widgets/CQVComboBox.h"
#include "widgets/CQVSpinCtrl.h"

// Thread: the UI thread that runs it, modally, from CQVPrint::Print.
class CQVPrintDlg : public DialogImpl<CQVPrintDlg> {
public:
    enum { IDD = IDD_QV_PRINT };

    // The settings object's font, size and line gap change as soon as their control loses the
    // focus, so that the page count shown stays true. A page number is put inside the page count
    // when its field is left, never while it is typed in. The print button prints only when
    // every number is one the dialog can print with, and otherwise says which is not.
    CQVPrintDlg(CQVPrint* print, bool selectionAvailable);

    // What the user chose (read after the dialog ended).
    const QV_PRINT_DIALOG_VALUES& GetValues() const { return m_values; }
    int GetPageCount() const { return m_pageCount; }

    VM_BEGIN_MSG_MAP(CQVPrintDlg)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_ID_HANDLER(IDOK, OnClose)
        VM_COMMAND_ID_HANDLER(IDCANCEL, OnClose)
        VM_COMMAND_ID_HANDLER(IDC_PRINT_PRINT, OnPrint)
        VM_COMMAND_ID_HANDLER(IDC_PRINT_SETUP, OnPrinterSetup)
        VM_COMMAND_ID_HANDLER(IDC_PRINT_HEADER_FIELD, OnFieldMenu)
        VM_COMMAND_ID_HANDLER(IDC_PRINT_FOOTER_FIELD, OnFieldMenu)
        VM_COMMAND_HANDLER(IDC_PRINT_LINE_GAP, EN_KILLFOCUS, OnFontControlLeft)
        VM_COMMAND_HANDLER(IDC_PRINT_FONT_NAME, CBN_KILLFOCUS, OnFontControlLeft)
        VM_COMMAND_HANDLER(IDC_PRINT_FONT_SIZE, CBN_KILLFOCUS, OnFontControlLeft)
        VM_COMMAND_HANDLER(IDC_PRINT_FROM, EN_KILLFOCUS, OnPageFieldLeft)
        VM_COMMAND_HANDLER(IDC_PRINT_TO, EN_KILLFOCUS, OnPageFieldLeft)
        VM_COMMAND_RANGE_HANDLER(IDC_PRINT_RANGE_ALL, IDC_PRINT_RANGE_PAGES, OnRangeClicked)
        VM_CHAIN_MSG_MAP_MEMBER(m_lineGapSpin)
        VM_CHAIN_MSG_MAP_MEMBER(m_copiesSpin)
        VM_CHAIN_MSG_MAP_MEMBER(m_fromSpin)
        VM_CHAIN_MSG_MAP_MEMBER(m_toSpin)
    VM_END_MSG_MAP()

    BOOL DoDataExchange(BOOL save = FALSE, UINT ctrlId = (UINT)-1) override;

    // The field menu's command for a token, appended to the header (or footer) text.
    void AppendField(bool header, UINT command);
    // The pop-up of the field menu (shared: never destroyed), null when it is missing.
    static HMENU GetFieldMenu();

protected:
    // Pops the field menu up at the button and answers the chosen command (0 for none).
    virtual UINT TrackFieldMenu(HWND button);
    // The printer-setup common dialog; true when the user chose a printer.
    virtual bool RunPrinterSetup();
    // Tells the user why the dialog did not print (a message box over the dialog).
    virtual void TellUser(const std::wstring& text);

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnClose(WORD, WORD, HWND, BOOL&);
    LRESULT OnPrint(WORD, WORD, HWND, BOOL&);
    LRESULT OnPrinterSetup(WORD, WORD, HWND, BOOL&);
    LRESULT OnFieldMenu(WORD, WORD id, HWND, BOOL&);
    LRESULT OnFontControlLeft(WORD, WORD, HWND, BOOL&);
    LRESULT OnPageFieldLeft(WORD, WORD id, HWND, BOOL&);
    LRESULT OnRangeClicked(WORD, WORD, HWND, BOOL&);

    void FillLists();
    void LoadFromSettings();
    void UpdatePrinterLabels();
    void UpdateEnables();
    void ApplyFontChange();
    // The page field's number put inside 1..page count (a text that is no number gets its last
    // good number back); the other field follows when the range would run backwards. A field
    // is written only when its number changed, so the caret of the other stays where it is.
    void CorrectPageField(int id);
    // The first number field whose text the dialog cannot print with, told to the user and given
    // the focus; false when there is none.
    bool TellBadNumber();

    // Flips m_initialised for an update of the controls, so that the notices the update
    // causes are not taken for the user's typing.
    class Quiet {
    public:
        explicit Quiet(bool& flag) : m_flag(flag) { m_flag = !m_flag; }
        ~Quiet() { m_flag = !m_flag; }
        Quiet(const Quiet&) = delete;
        Quiet& operator=(const Quiet&) = delete;

    private:
        bool& m_flag;
    };

    CQVPrint* m_pPrint;
    bool m_selectionAvailable;
    bool m_initialised = false;
    bool m_subclassed = false;
    int m_pageCount = 0;
    std::wstring m_printerName;
    std::wstring m_paper;
    QV_PRINT_DIALOG_VALUES m_values;
    CQVComboBox m_fontName;
    CQVComboBox m_fontSize;
    CQVComboBox m_headerPos;
    CQVComboBox m_footerPos;
    CQVSpinCtrl m_lineGapSpin;
    CQVSpinCtrl m_copiesSpin;
    CQVSpinCtrl m_fromSpin;
    CQVSpinCtrl m_toSpin;
};
