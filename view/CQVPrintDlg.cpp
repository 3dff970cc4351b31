// The print dialog: the exchange with its controls, the font list, the page range kept inside
// the page count, the printer setup and the header and footer field menu.
#include "view/CQVPrintDlg.h"

#include <commdlg.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cwchar>
#include <utility>

#include "base/Utility.h"
#include "platform/ModuleInstance.h"
#include "resources/FrameCommandIds.h"

namespace {

// The sizes are only suggestions for the combo box: any whole number from 1 to 1000 can be typed
// instead, as kNumberFields allows.
constexpr const wchar_t* kFontSizes[] = {L"8",  L"9",  L"10", L"11", L"12", L"14", L"16", L"18",
                                         L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"};

struct FieldToken {
    UINT command;
    const wchar_t* token;
};
// Case matters here, since %p and %P are different fields. Each token is exactly two characters
// long, and AppendField relies on that when it selects the token it has just added.
constexpr FieldToken kFieldTokens[] = {
    {ID_PRINT_FIELD_PAGE, L"%p"}, {ID_PRINT_FIELD_PAGE_COUNT, L"%P"}, {ID_PRINT_FIELD_PATH, L"%f"},
    {ID_PRINT_FIELD_NAME, L"%F"}, {ID_PRINT_FIELD_DATE, L"%d"},       {ID_PRINT_FIELD_TIME, L"%t"},
};

// Called once per family by EnumFontFamiliesW in FillLists. It returns 1 on each path because 0
// would end the enumeration early.
int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM combo)
{
    // Faces that begin with an at sign are the vertical-writing forms.
    if (font->lfFaceName[0] == L'@')
        return 1;
    HWND list = reinterpret_cast<HWND>(combo);
    // The same face can be reported more than once, so a name the list already holds is not added
    // again.
    if (::SendMessageW(list, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(font->lfFaceName)) !=
        CB_ERR)
        return 1;
    const LRESULT item = ::SendMessageW(list, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    // CB_ADDSTRING answers a negative value when it fails, and then there is no item to attach
    // data to.
    if (item >= 0)
        ::SendMessageW(list, CB_SETITEMDATA, static_cast<WPARAM>(item), (font->lfPitchAndFamily & FIXED_PITCH) ? 49 : 18);
    return 1;
}

// The number fields the print button checks, with the label the user knows each by.
struct NumberField {
    int id;
    const wchar_t* name;
    int least;
    int most;
};
constexpr NumberField kNumberFields[] = {
    {IDC_PRINT_FONT_SIZE, L"サイズ", 1, 1000},
    {IDC_PRINT_LINE_GAP, L"行間", 0, 1000},
    {IDC_PRINT_COPIES, L"部数", 1, 9999},
};

// The field's text as a whole decimal number (blanks around it allowed); false for anything else.
bool ReadNumber(const std::wstring& text, int& value)
{
    // Trims the blanks before parsing: "  12 " gives b = 2 and e = 3, so "12" is parsed. A field
    // that is empty or all blanks fails here, so digits below is never empty. On failure value
    // keeps what the caller put in it.
    const size_t b = text.find_first_not_of(L" \t");
    if (b == std::wstring::npos)
        return false;
    const size_t e = text.find_last_not_of(L" \t");
    const std::wstring digits = text.substr(b, e - b + 1);
    wchar_t* end = nullptr;
    errno = 0;
    const long long n = std::wcstoll(digits.c_str(), &end, 10);
    // The parse must reach the terminator, so "12pt" and "1 2" are refused. ERANGE catches what
    // passes long long, the INT limits what passes int. Negative numbers get through; the callers
    // apply their own ranges.
    if (errno == ERANGE || *end != 0 || n < INT_MIN || n > INT_MAX)
        return false;
    value = static_cast<int>(n);
    return true;
}

// The paper's name when the device mode gives no form name.
std::wstring PaperName(short paper)
{
    switch (paper) {
    case DMPAPER_A3: return L"A3";
    case DMPAPER_A4: return L"A4";
    case DMPAPER_A5: return L"A5";
    case DMPAPER_B4: return L"B4";
    case DMPAPER_B5: return L"B5";
    case DMPAPER_LETTER: return L"Letter";
    case DMPAPER_LEGAL: return L"Legal";
    default: return std::wstring();
    }
}

}  // namespace

CQVPrintDlg::CQVPrintDlg(CQVPrint* print, bool selectionAvailable)
    : m_pPrint(print), m_selectionAvailable(selectionAvailable)
{
    m_values.settings = print->Settings();
}

// With save FALSE it writes m_values to the controls, with save TRUE it reads them back. The first
// FALSE call also attaches the control members, so it has to come before anything that uses them.
// It stops at the first exchange that fails, and fields read before that have already been stored.
BOOL CQVPrintDlg::DoDataExchange(BOOL save, UINT)
{
    if (!save && !m_subclassed) {
        m_subclassed = true;
        m_fontName.Attach(m_hWnd, IDC_PRINT_FONT_NAME);
        m_fontSize.Attach(m_hWnd, IDC_PRINT_FONT_SIZE);
        m_headerPos.Attach(m_hWnd, IDC_PRINT_HEADER_POS);
        m_footerPos.Attach(m_hWnd, IDC_PRINT_FOOTER_POS);
        m_lineGapSpin.SubclassWindow(GetDlgItem(IDC_PRINT_LINE_GAP_SPIN));
        m_copiesSpin.SubclassWindow(GetDlgItem(IDC_PRINT_COPIES_SPIN));
        m_fromSpin.SubclassWindow(GetDlgItem(IDC_PRINT_FROM_SPIN));
        m_toSpin.SubclassWindow(GetDlgItem(IDC_PRINT_TO_SPIN));
    }
    QV_PRINT_SETTINGS& s = m_values.settings;
    if (save) {
        // What is typed counts, also a face that the list does not hold.
        s.FontName = GetDlgItemText(IDC_PRINT_FONT_NAME);
    } else {
        // The list finds faces without regard to case (and may take a full-width name for its
        // half-width twin): only the item of the very same name is selected.
        const int found = m_fontName.FindText(-1, s.FontName.c_str());
        // LF_FACESIZE counts the terminator, so an item is fetched only when its length is below
        // that. Otherwise item stays empty and no entry is selected unless the font name is empty
        // too.
        wchar_t item[LF_FACESIZE] = {};
        if (found >= 0 && ::SendMessageW(m_fontName.m_hWnd, CB_GETLBTEXTLEN, static_cast<WPARAM>(found), 0) < LF_FACESIZE)
            ::SendMessageW(m_fontName.m_hWnd, CB_GETLBTEXT, static_cast<WPARAM>(found), reinterpret_cast<LPARAM>(item));
        ::SendMessageW(m_fontName.m_hWnd, CB_SETCURSEL, s.FontName == item ? static_cast<WPARAM>(found) : static_cast<WPARAM>(-1), 0);
        // Has to follow CB_SETCURSEL, which replaces the edit text or, with -1, clears it. This
        // puts back a face name that the list does not hold.
        SetDlgItemText(IDC_PRINT_FONT_NAME, s.FontName.c_str());
        SetDlgItemText(IDC_PRINT_PRINTER_NAME, m_printerName.c_str());
        SetDlgItemText(IDC_PRINT_PAPER, m_paper.c_str());
    }
    int headerPos = s.HeaderPos, footerPos = s.FooterPos;
    if (!DdxInt(IDC_PRINT_FONT_SIZE, s.FontPoint, save, 1, 1000) || !DdxComboIndex(IDC_PRINT_HEADER_POS, headerPos, save)
        || !DdxComboIndex(IDC_PRINT_FOOTER_POS, footerPos, save))
        return FALSE;
    if (save) {
        // Keeps the position a valid QV_PRINT_POS value: an index of -1, which a combo box gives
        // with nothing selected, becomes QV_PRINT_POS_NONE.
        s.HeaderPos = std::clamp(headerPos, 0, 3);
        s.FooterPos = std::clamp(footerPos, 0, 3);
    }
    // From and To are exchanged without limits because their upper limit is the page count, which
    // CorrectPageField applies.
    if (!DdxInt(IDC_PRINT_LINE_GAP, s.LineGapPoint, save, 0, 1000) || !DdxInt(IDC_PRINT_FROM, m_values.from, save)
        || !DdxInt(IDC_PRINT_TO, m_values.to, save) || !DdxInt(IDC_PRINT_COPIES, m_values.copies, save, 1, 9999)
        || !DdxText(IDC_PRINT_HEADER, s.HeaderTxt, save) || !DdxText(IDC_PRINT_FOOTER, s.FooterTxt, save))
        return FALSE;
    int range = m_values.range;
    if (!DdxRadio(IDC_PRINT_RANGE_ALL, range, save))
        return FALSE;
    if (save)
        m_values.range = std::clamp(range, 0, 2);
    return DdxCheck(IDC_PRINT_LINE_NUMBER, s.LineNumber, save);
}

// The order matters. The first exchange attaches the combo boxes that FillLists fills, and the
// second can select entries only once the lists and settings are loaded. m_initialised is set
// last, so notifications sent by the controls during the setup are ignored by the handlers that
// test it.
LRESULT CQVPrintDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    DoDataExchange(FALSE);
    FillLists();
    LoadFromSettings();
    UpdatePrinterLabels();
    UpdateEnables();
    DoDataExchange(FALSE);
    CenterWindow(GetParent());
    m_initialised = true;
    return TRUE;
}

void CQVPrintDlg::FillLists()
{
    HDC dc = ::GetDC(m_hWnd);
    ::EnumFontFamiliesW(dc, nullptr, AddFontFamily, reinterpret_cast<LPARAM>(m_fontName.m_hWnd));
    ::ReleaseDC(m_hWnd, dc);
    for (const wchar_t* size : kFontSizes)
        ::SendMessageW(m_fontSize.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    // Adds the names in enum order so that an entry's index equals its QV_PRINT_POS value, which
    // DoDataExchange exchanges directly. The string IDs must stay consecutive from
    // IDS_PRINT_POS_NONE in the same order.
    for (int pos = QV_PRINT_POS_NONE; pos <= QV_PRINT_POS_RIGHT; ++pos) {
        const std::wstring name = LoadResourceString(IDS_PRINT_POS_NONE + pos);
        ::SendMessageW(m_headerPos.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
        ::SendMessageW(m_footerPos.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name.c_str()));
    }
}

void CQVPrintDlg::LoadFromSettings()
{
    m_values.settings = m_pPrint->Settings();
    m_pageCount = m_pPrint->GetPageCount(false);
    // The page count is 0 when the printer gives no device context; the range then still ends at
    // page 1.
    m_values.to = std::max(1, m_pageCount);
    if (m_selectionAvailable)
        m_values.range = QV_PRINT_RANGE_SELECTION;
}

void CQVPrintDlg::UpdatePrinterLabels()
{
    m_printerName = m_pPrint->GetPrinterName();
    m_paper.clear();
    // The handle still belongs to CQVPrint, so it is only locked and unlocked here, not freed.
    HGLOBAL handle = m_pPrint->GetDevMode();
    if (const auto* mode = handle ? static_cast<const DEVMODEW*>(::GlobalLock(handle)) : nullptr) {
        // A form name that fills the whole array has no terminator, so its length is bounded by
        // CCHFORMNAME.
        std::wstring form(mode->dmFormName, wcsnlen(mode->dmFormName, CCHFORMNAME));
        if (form.empty())
            form = PaperName(mode->dmPaperSize);
        // dmOrientation means something only when dmFields has DM_ORIENTATION; without the flag
        // the label says portrait.
        const bool landscape = (mode->dmFields & DM_ORIENTATION) && mode->dmOrientation == DMORIENT_LANDSCAPE;
        m_paper = form + L" " + LoadResourceString(landscape ? IDS_PRINT_LANDSCAPE : IDS_PRINT_PORTRAIT);
        ::GlobalUnlock(handle);
    }
}

void CQVPrintDlg::UpdateEnables()
{
    const bool pages = m_values.range == QV_PRINT_RANGE_PAGES;
    for (int id : {IDC_PRINT_FROM, IDC_PRINT_FROM_SPIN, IDC_PRINT_TO, IDC_PRINT_TO_SPIN})
        ::EnableWindow(GetDlgItem(id), pages);
    ::EnableWindow(GetDlgItem(IDC_PRINT_RANGE_SELECTION), m_selectionAvailable);
}

LRESULT CQVPrintDlg::OnClose(WORD, WORD, HWND, BOOL&)
{
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CQVPrintDlg::OnPrint(WORD, WORD, HWND, BOOL&)
{
    // The page range is put right where the user sees it; any other number that cannot be
    // printed with keeps the dialog open, rather than print with another one than is shown.
    if (m_values.range == QV_PRINT_RANGE_PAGES) {
        CorrectPageField(IDC_PRINT_FROM);
        CorrectPageField(IDC_PRINT_TO);
    }
    if (TellBadNumber())
        return 0;
    DoDataExchange(TRUE);
    EndDialog(IDOK);
    return 0;
}

// Answers true when a number was bad and the user has been told. It stops at the first such field,
// so there is one message per attempt, and leaves that field focused with its text selected. The
// page fields are not in the table because CorrectPageField repairs them instead.
bool CQVPrintDlg::TellBadNumber()
{
    for (const NumberField& field : kNumberFields) {
        int value = 0;
        if (ReadNumber(GetDlgItemText(field.id), value) && value >= field.least && value <= field.most)
            continue;
        TellUser(FillPlaceholders(LoadResourceString(IDS_PRINT_NUMBER_RANGE),
                                  {field.name, std::to_wstring(field.least), std::to_wstring(field.most)}));
        // The size field is a combo box, whose CB_SETEDITSEL packs start and end into lParam; the
        // others are edit controls, whose EM_SETSEL takes the end alone. Both select from 0 to -1,
        // the whole text.
        HWND control = GetDlgItem(field.id);
        ::SetFocus(control);
        ::SendMessageW(control, field.id == IDC_PRINT_FONT_SIZE ? CB_SETEDITSEL : EM_SETSEL, 0,
                       field.id == IDC_PRINT_FONT_SIZE ? MAKELPARAM(0, -1) : -1);
        return true;
    }
    return false;
}

void CQVPrintDlg::TellUser(const std::wstring& text)
{
    CenteredMessageBox(m_hWnd, text.c_str(), GetWindowText().c_str(), MB_OK | MB_ICONWARNING);
}

void CQVPrintDlg::ApplyFontChange()
{
    // Quiet is given the flag that the notification handlers test, because the exchanges below
    // change controls.
    Quiet quiet(m_initialised);
    DoDataExchange(TRUE);
    // GetPageCount lays out with CQVPrint's settings, so the dialog's values must be handed over
    // first. They therefore reach CQVPrint before the user presses print.
    m_pPrint->TakeDialogValues(m_values);
    m_pageCount = m_pPrint->GetPageCount(false);
    m_values.from = std::min(m_values.from, m_pageCount);
    // An end at or past the last page follows the new count, a smaller one stays. With pages 3 to
    // 10 and a count that falls to 6, the range becomes 3 to 6; if it grows to 14, To stays 10
    // unless all pages are chosen. A count of 0 is raised to 1 below.
    if (m_values.to >= m_pageCount || m_values.range == QV_PRINT_RANGE_ALL)
        m_values.to = m_pageCount;
    m_values.from = std::max(1, m_values.from);
    m_values.to = std::max(1, m_values.to);
    DoDataExchange(FALSE);
}

// Takes the field just edited, clamps it to the page count and moves the other end if the two have
// crossed. With 10 pages and To at 5, typing 15 in From gives 10 and pulls To up to 10; with From
// at 6, typing 2 in To pulls From down to 2.
void CQVPrintDlg::CorrectPageField(int id)
{
    Quiet quiet(m_initialised);
    const int last = std::max(1, m_pageCount);
    int& value = id == IDC_PRINT_FROM ? m_values.from : m_values.to;
    int typed = value;
    // Text that is not a number leaves the last accepted value in place, and the loop below writes
    // it back to the field.
    if (ReadNumber(GetDlgItemText(id), typed))
        value = std::clamp(typed, 1, last);
    if (m_values.from > m_values.to) {
        if (id == IDC_PRINT_FROM)
            m_values.to = m_values.from;
        else
            m_values.from = m_values.to;
    }
    for (const auto& [field, number] : {std::pair<int, int>{IDC_PRINT_FROM, m_values.from}, {IDC_PRINT_TO, m_values.to}}) {
        int shown = 0;
        // A field that already shows the right number is not rewritten, which leaves its text and
        // caret alone.
        if (!ReadNumber(GetDlgItemText(field), shown) || shown != number)
            ::SetDlgItemInt(m_hWnd, field, static_cast<UINT>(number), FALSE);
    }
}

LRESULT CQVPrintDlg::OnFontControlLeft(WORD, WORD, HWND, BOOL&)
{
    if (m_initialised)
        ApplyFontChange();
    return 0;
}

LRESULT CQVPrintDlg::OnPageFieldLeft(WORD, WORD id, HWND, BOOL&)
{
    if (m_initialised)
        CorrectPageField(id);
    return 0;
}

LRESULT CQVPrintDlg::OnRangeClicked(WORD, WORD, HWND, BOOL&)
{
    if (m_initialised) {
        // The exchange stores the clicked range in m_values.range, which UpdateEnables reads.
        DoDataExchange(TRUE);
        UpdateEnables();
    }
    return 0;
}

// Runs the system's printer setup on copies of the printer data. Answers false when the user
// cancels, the dialog fails or the chosen printer is not taken.
bool CQVPrintDlg::RunPrinterSetup()
{
    PRINTDLGW setup{};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = m_hWnd;
    HGLOBAL mode = m_pPrint->GetDevMode();
    if (mode) {
        const SIZE_T size = ::GlobalSize(mode);
        // PrintDlgW may free or replace the block it is given, so it gets a copy and CQVPrint's
        // own handle stays valid if the user cancels. If the allocation fails, hDevMode stays
        // null.
        if ((setup.hDevMode = ::GlobalAlloc(GMEM_MOVEABLE, size))) {
            memcpy(::GlobalLock(setup.hDevMode), ::GlobalLock(mode), size);
            ::GlobalUnlock(mode);
            ::GlobalUnlock(setup.hDevMode);
        }
    }
    setup.hDevNames = m_pPrint->MakeDevNames();
    setup.Flags = PD_PRINTSETUP;
    // After a cancel or an error the blocks are still owned here and must be freed. After success
    // TakeDialogPrinter takes both over and frees them, so they must not be touched again.
    if (!::PrintDlgW(&setup)) {
        if (setup.hDevMode)
            ::GlobalFree(setup.hDevMode);
        if (setup.hDevNames)
            ::GlobalFree(setup.hDevNames);
        return false;
    }
    return m_pPrint->TakeDialogPrinter(setup.hDevMode, setup.hDevNames);
}

LRESULT CQVPrintDlg::OnPrinterSetup(WORD, WORD, HWND, BOOL&)
{
    if (!RunPrinterSetup())
        return 0;
    // Comes before ApplyFontChange, whose closing exchange writes the new printer and paper names
    // to the controls.
    UpdatePrinterLabels();
    // Another printer lays the pages out anew.
    ApplyFontChange();
    return 0;
}

HMENU CQVPrintDlg::GetFieldMenu()
{
    // Loaded once and kept for later calls. The submenu returned below is part of it, so callers
    // must not destroy it.
    static HMENU s_menu = ::LoadMenuW(platform::ThisModule(), MAKEINTRESOURCEW(IDR_COMMAND_LIST));
    const int count = s_menu ? ::GetMenuItemCount(s_menu) : 0;
    for (int i = 0; i < count; ++i) {
        wchar_t name[32] = {};
        ::GetMenuStringW(s_menu, static_cast<UINT>(i), name, 32, MF_BYPOSITION);
        // The submenu is found by its top-level text, so its position in the resource can change
        // but its name cannot.
        if (wcscmp(name, L"PrintHeader") == 0)
            return ::GetSubMenu(s_menu, i);
    }
    return nullptr;
}

// Answers the chosen command, or 0 when the menu is missing or was dismissed. TPM_RETURNCMD makes
// the call return the command instead of sending WM_COMMAND.
UINT CQVPrintDlg::TrackFieldMenu(HWND button)
{
    HMENU menu = GetFieldMenu();
    if (!menu)
        return 0;
    RECT r{};
    ::GetWindowRect(button, &r);
    POINT at{r.left, r.bottom};
    // The button's lower left corner can lie off every monitor, for example when the dialog hangs
    // below the screen. The point then moves into the nearest work area; right and bottom are
    // exclusive, hence the - 1.
    if (!::MonitorFromPoint(at, MONITOR_DEFAULTTONULL)) {
        MONITORINFO info{sizeof info};
        ::GetMonitorInfoW(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &info);
        at.x = std::clamp(at.x, info.rcWork.left, info.rcWork.right - 1);
        at.y = std::clamp(at.y, info.rcWork.top, info.rcWork.bottom - 1);
    }
    return static_cast<UINT>(::TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON, at.x, at.y, 0, m_hWnd, nullptr));
}

void CQVPrintDlg::AppendField(bool header, UINT command)
{
    const auto found = std::find_if(std::begin(kFieldTokens), std::end(kFieldTokens),
                                    [&](const FieldToken& t) { return t.command == command; });
    if (found == std::end(kFieldTokens))
        return;
    {
        Quiet quiet(m_initialised);
        // Reads the controls first, so that text typed but not yet stored is kept when the token
        // is added and everything is written back.
        DoDataExchange(TRUE);
        (header ? m_values.settings.HeaderTxt : m_values.settings.FooterTxt) += found->token;
        DoDataExchange(FALSE);
    }
    HWND edit = GetDlgItem(header ? IDC_PRINT_HEADER : IDC_PRINT_FOOTER);
    ::SetFocus(edit);
    // Selects the token just added, the last two characters: "%f" with "%p" added has length 4, so
    // 2 to 4 is selected.
    const int length = ::GetWindowTextLengthW(edit);
    ::SendMessageW(edit, EM_SETSEL, static_cast<WPARAM>(std::max(0, length - 2)), length);
    ::SendMessageW(edit, EM_SCROLLCARET, 0, 0);
}

LRESULT CQVPrintDlg::OnFieldMenu(WORD, WORD id, HWND, BOOL&)
{
    if (const UINT command = TrackFieldMenu(GetDlgItem(id)))
        AppendField(id == IDC_PRINT_HEADER_FIELD, command);
    return 0;
}
