// The Color page (font and the 57 colour slots, with the two built-in schemes), the ColorExt page
// (escapes inside quotes) and the DirectWrite page (rendering values, previewed at once in every
// main frame) of the format settings dialog.
#pragma once
#include <optional>
#include <vector>

#include "options/CQVFormatConfigPage.h"
#include "options/OptionsUi.h"
#include "resources/FormatDialogIds.h"
#include "settings/FormatColors.h"
#include "widgets/CQVArrowButton.h"
#include "widgets/CQVColorControls.h"
#include "widgets/CQVColorListBox.h"
#include "widgets/CQVComboBox.h"

// Thread: the dialog's UI thread only (all three pages).
class CQVFormatConfigColorPage : public CQVFormatConfigPageT<CQVFormatConfigColorPage> {
public:
    enum { IDD = IDD_QV_PAGE_COLOR };

    VM_BEGIN_MSG_MAP(CQVFormatConfigColorPage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_COMMAND_RANGE_HANDLER(IDC_QV_CHECK1, IDC_QV_CHECK4, OnStyleCheck)
        VM_COMMAND_ID_HANDLER(IDC_QV_BUTTON1, OnColorButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_BUTTON2, OnColorButton)
        VM_COMMAND_ID_HANDLER(IDC_QV_BUTTON3, OnSchemeButton)
        VM_COMMAND_HANDLER(IDC_QV_LIST, LBN_SELCHANGE, OnItemChanged)
        VM_COMMAND_HANDLER(IDC_QV_COMBO1, CBN_SELCHANGE, OnFontChosen)
        VM_COMMAND_HANDLER(IDC_QV_COMBO2, CBN_SELCHANGE, OnFontChosen)
        VM_COMMAND_HANDLER(IDC_QV_COMBO2, CBN_EDITCHANGE, OnFontChosen)
        VM_MESSAGE_HANDLER(WM_QV_LISTBOX_COLOR_CLICK, OnColorClick)
        VM_MESSAGE_HANDLER(WM_QV_LISTBOX_ITEM_CHANGED, OnListItemChanged)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigColorPage>)
    VM_END_MSG_MAP()

    // Sets every item from a built-in scheme (the menu's two commands); the font stays.
    void ApplyScheme(QV_COLOR_SCHEME scheme);
    // The item's colour as shown: its own, or that of the first item that has such a box.
    COLORREF EffectiveText(int position) const;
    COLORREF EffectiveBack(int position) const;
    CQVColorListBox& List() { return m_list; }

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnStyleCheck(WORD, WORD id, HWND, BOOL&);
    LRESULT OnColorButton(WORD, WORD id, HWND, BOOL&);
    LRESULT OnSchemeButton(WORD, WORD, HWND, BOOL&);
    LRESULT OnItemChanged(WORD, WORD, HWND, BOOL&)
    {
        RefreshSelected();
        return 0;
    }
    LRESULT OnListItemChanged(UINT, WPARAM, LPARAM, BOOL&)
    {
        RefreshSelected();
        return 0;
    }
    LRESULT OnFontChosen(WORD code, WORD id, HWND, BOOL&);
    LRESULT OnColorClick(UINT, WPARAM box, LPARAM, BOOL&);

    void FillFonts();
    void RefreshSelected();
    void ChooseColor(bool text);
    int Selected() const;
    // The size in the size box; false (beep, focus) when it is not a number.
    bool ReadSize(int& size);
    void RebuildSampleFont();

    CQVComboBox m_faceCombo, m_sizeCombo;
    CQVColorListBox m_list;
    CQVColorButton m_textButton, m_backButton;
    CQVColorStatic m_sample;
    LOGFONTW m_font{};
    int m_size = 12;
    // What the format held of each position's slot when loaded: the parts the page does not
    // show (a style or colour the slot has no box for) are stored back as they were.
    std::vector<std::optional<QV_COLOR_ENTRY>> m_loaded;
};

class CQVFormatConfigColorExtPage : public CQVFormatConfigPageT<CQVFormatConfigColorExtPage> {
public:
    enum { IDD = IDD_QV_PAGE_COLOR_EXT };

    VM_BEGIN_MSG_MAP(CQVFormatConfigColorExtPage)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigColorExtPage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;
};

// A value label's text: fixed-point with the decimals ("1.50").
std::wstring FormatTrackValue(float value, int decimals);

class CQVFormatConfigDirectWritePage : public CQVFormatConfigPageT<CQVFormatConfigDirectWritePage> {
public:
    enum { IDD = IDD_QV_PAGE_DIRECTWRITE };

    VM_BEGIN_MSG_MAP(CQVFormatConfigDirectWritePage)
        VM_MESSAGE_HANDLER(WM_INITDIALOG, OnInitDialog)
        VM_MESSAGE_HANDLER(WM_HSCROLL, OnTrack)
        VM_COMMAND_HANDLER(IDC_QV_BUTTON1, BN_CLICKED, OnDefaults)
        VM_COMMAND_HANDLER(IDC_QV_COMBO1, CBN_SELCHANGE, OnModeChosen)
        VM_CHAIN_MSG_MAP(CQVFormatConfigPageT<CQVFormatConfigDirectWritePage>)
    VM_END_MSG_MAP()

protected:
    void LoadPage(const CQVFormat& format) override;
    bool StorePage(CQVFormat& format) override;

private:
    LRESULT OnInitDialog(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnTrack(UINT, WPARAM, LPARAM, BOOL&);
    LRESULT OnDefaults(WORD, WORD, HWND, BOOL&);
    LRESULT OnModeChosen(WORD, WORD, HWND, BOOL&);
    void ShowValues();
    void SendPreview();

    CQVComboBox m_mode;
    QV_DIRECTWRITE_PREVIEW m_values;
};
