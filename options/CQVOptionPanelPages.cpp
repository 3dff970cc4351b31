// The panel and cursor-operation pages: their controls against the Panel and Window options.
#include "options/CQVOptionPanelPages.h"

#include "options/OptionsUi.h"

namespace {

// Carries colours, click flags, the browser path and the wheel step between CQVOptionSet and the
// controls of two dialog pages. Load fills the controls once the page's window exists, and Store
// writes back only the bits named here, so the other bits of panelFlag and windowFlag pass through
// unchanged. In between, a picked colour lives only in its button and a picked browser only in its
// edit field, so neither reaches the options before Store runs.
enum : uint32_t {
    kSingleClickRuns = 0x1,     // of the Panel flag
    kSingleClickExpands = 0x2,
    kUrlClickSelects = 0x100,   // of the Window word
    kUrlDoubleClickOpens = 0x200,
    kNoCaretAcceleration = 0x400,
    kNoWheelAcceleration = 0x2000,
};

// Lines a wheel step may scroll: at 0 the wheel would scroll nothing.
constexpr int kMaxWheelLines = 1000;

}  // namespace

// ---- Panel ----------------------------------------------------------------------------------------

void CQVOptionPanelPage::Prepare()
{
    AttachCaptions({IDC_QV_OPT_CAPTION});
    m_text.SubclassWindow(GetDlgItem(IDC_QV_OPT_BUTTON1));
    m_back.SubclassWindow(GetDlgItem(IDC_QV_OPT_BUTTON2));
}

void CQVOptionPanelPage::Load(const CQVOptionSet& options)
{
    m_text.m_color = static_cast<COLORREF>(options.panelTextColor);
    m_back.m_color = static_cast<COLORREF>(options.panelBkColor);
    m_text.Invalidate();
    m_back.Invalidate();
    ShowBit(IDC_QV_OPT_CHECK1, options.panelFlag, kSingleClickExpands);
    ShowBit(IDC_QV_OPT_CHECK2, options.panelFlag, kSingleClickRuns);
}

void CQVOptionPanelPage::ChooseColor(int button)
{
    // An id other than the first button's means the background.
    CQVColorButton& target = button == IDC_QV_OPT_BUTTON1 ? m_text : m_back;
    // The chooser works on a copy, so a false answer leaves the button's colour as it was.
    COLORREF color = target.m_color;
    if (!OptionsUi().chooseColor(m_hWnd, color))
        return;
    target.m_color = color;
    target.Invalidate();
}

int CQVOptionPanelPage::Store(CQVOptionSet& options)
{
    options.panelTextColor = static_cast<int>(m_text.m_color);
    options.panelBkColor = static_cast<int>(m_back.m_color);
    ReadBit(IDC_QV_OPT_CHECK1, options.panelFlag, kSingleClickExpands);
    ReadBit(IDC_QV_OPT_CHECK2, options.panelFlag, kSingleClickRuns);
    return 0;
}

// ---- Cursor operation --------------------------------------------------------------------------------

void CQVOptionOperationPage::Load(const CQVOptionSet& options)
{
    const int window = options.windowFlag;
    ShowBit(IDC_QV_OPT_URL_SELECT, window, kUrlClickSelects);
    ShowBit(IDC_QV_OPT_URL_OPEN, window, kUrlDoubleClickOpens);
    SetDlgItemText(IDC_QV_OPT_EDIT1, options.browser.c_str());
    // Inverted, as the bit switches acceleration off: with 0x400 set the box is clear, and ticking
    // it makes Store clear the bit.
    ShowBit(IDC_QV_OPT_CARET_ACCEL, window, kNoCaretAcceleration, true);
    ShowBit(IDC_QV_OPT_WHEEL_ACCEL, window, kNoWheelAcceleration, true);
    ShowNumber(IDC_QV_OPT_EDIT2, options.wheelScrollVol);
}

LRESULT CQVOptionOperationPage::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    std::wstring path = GetDlgItemText(IDC_QV_OPT_EDIT1);
    if (OptionsUi().pickFile(m_hWnd, true, L"exe", L"ブラウザ (*.exe)|*.exe|すべてのファイル (*.*)|*.*", path))
        SetDlgItemText(IDC_QV_OPT_EDIT1, path.c_str());
    return 0;
}

int CQVOptionOperationPage::Store(CQVOptionSet& options)
{
    int lines = options.wheelScrollVol;
    // The one check that can refuse comes before the first write, so a refusal leaves this page's
    // options untouched. A stored 0 that is still shown passes despite the lower limit of 1, while
    // a 0 typed over a 3 is refused.
    if (!ReadNumber(IDC_QV_OPT_EDIT2, lines, 1, kMaxWheelLines))
        return IDC_QV_OPT_EDIT2;
    int& window = options.windowFlag;
    ReadBit(IDC_QV_OPT_URL_SELECT, window, kUrlClickSelects);
    ReadBit(IDC_QV_OPT_URL_OPEN, window, kUrlDoubleClickOpens);
    options.browser = GetDlgItemText(IDC_QV_OPT_EDIT1);
    ReadBit(IDC_QV_OPT_CARET_ACCEL, window, kNoCaretAcceleration, true);
    ReadBit(IDC_QV_OPT_WHEEL_ACCEL, window, kNoWheelAcceleration, true);
    options.wheelScrollVol = lines;
    return 0;
}
