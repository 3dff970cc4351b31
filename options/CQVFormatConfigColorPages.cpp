// The Color, ColorExt and DirectWrite pages.
#include "options/CQVFormatConfigColorPages.h"

#include <cmath>
#include <cwchar>
#include <set>

#include "base/Utility.h"
#include "platform/WideFormat.h"

namespace {

// Fills three settings pages from a format record and writes their edits back to it. The colour
// page keeps one list item per colour slot, and the same position indexes the list, the loaded
// entries and the slot order, so LoadPage, ApplyScheme and StorePage have to walk them alike.
// Edits stay in the controls and members until StorePage, which merges them over what LoadPage
// found. The escape page carries a single flag bit. The rendering page holds its values in one
// struct that the controls, the labels and the live preview share.
constexpr const wchar_t* kSizes[] = {L"8",  L"9",  L"10", L"11", L"12", L"14", L"16", L"18",
                                     L"20", L"22", L"24", L"26", L"28", L"36", L"48", L"72"};
// Shares the item's flag word with the QV_COLOR_ITEM bits, which come from GetColorSlotCaps. It
// says that the slot offers the dotted style, whose value the item keeps in ownerValue.
constexpr int32_t kDottedBox = 0x80;
constexpr uint32_t kEscapeInQuotes = 0x10000;
// Sits in DirectWriteFlag above the four low bits, which hold the rendering mode, so either part
// can change without touching the other.
constexpr uint32_t kDirectWriteOn = 0x10000;
// The index is the mode number stored in the record, so the order is part of the saved data. The
// seven entries cover 0 to 6, while the four-bit field can hold up to 15.
constexpr const wchar_t* kRenderingModes[] = {L"標準",    L"Aliased", L"GDI Classic", L"GDI Natural",
                                              L"Natural", L"Natural Symmetric", L"Outline"};

// Falls back to 96 when the device reports nothing usable, because LoadPage divides by the result.
int ScreenDpi()
{
    HDC screen = ::GetDC(nullptr);
    const int dpi = ::GetDeviceCaps(screen, LOGPIXELSY);
    ::ReleaseDC(nullptr, screen);
    return dpi > 0 ? dpi : 96;
}

// Called by EnumFontFamiliesExW through FillFonts. A family can be reported once for each
// character set it supports, so the set of seen names lets the first report in and drops the rest.
// Returning 1 keeps the enumeration going, also after a skipped family.
int CALLBACK AddFontFamily(const LOGFONTW* font, const TEXTMETRICW*, DWORD, LPARAM data)
{
    auto* seen = reinterpret_cast<std::pair<HWND, std::set<std::wstring>*>*>(data);
    // Vertical-writing families begin with an at sign.
    if (font->lfFaceName[0] == L'@' || !seen->second->insert(font->lfFaceName).second)
        return 1;
    // The returned index is used for the item data because a sorted combo box may insert the name
    // anywhere.
    const LRESULT index = ::SendMessageW(seen->first, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(font->lfFaceName));
    // The item data packs what OnFontChosen later unpacks: the character set in the second byte,
    // pitch and family in the low one. A fixed-pitch font with character set 0x80 gives 0x8031,
    // which splits back into 0x80 and 0x31.
    const int pitch = (font->lfPitchAndFamily & 0x3) == FIXED_PITCH ? 0x31 : 0x12;
    ::SendMessageW(seen->first, CB_SETITEMDATA, index, (font->lfCharSet << 8) | pitch);
    return 1;
}

// Row height for the colour list: the system check mark's bitmap height plus 5 pixels, so a
// 13-pixel mark gives 18.
int CheckMarkHeight()
{
    HBITMAP check = ::LoadBitmapW(nullptr, MAKEINTRESOURCEW(OBM_CHECK));
    BITMAP info = {};
    const bool measured = check && ::GetObjectW(check, sizeof info, &info);
    if (check)
        ::DeleteObject(check);
    return (measured ? info.bmHeight : 0) + 5;
}

}  // namespace

// A decimals value other than 1 is treated as 2, so 1.5 is shown as "1.5" for one decimal and as
// "1.50" otherwise.
std::wstring FormatTrackValue(float value, int decimals)
{
    const double shown = static_cast<double>(value);
    return decimals == 1 ? FormatText(L"%.1f", shown) : FormatText(L"%.2f", shown);
}

// ---- Color --------------------------------------------------------------------------------------------

LRESULT CQVFormatConfigColorPage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_faceCombo.Attach(m_hWnd, IDC_QV_COMBO1);
    m_sizeCombo.Attach(m_hWnd, IDC_QV_COMBO2);
    m_list.SubclassWindow(GetDlgItem(IDC_QV_LIST));
    m_textButton.SubclassWindow(GetDlgItem(IDC_QV_BUTTON1));
    m_backButton.SubclassWindow(GetDlgItem(IDC_QV_BUTTON2));
    m_sample.SubclassWindow(GetDlgItem(IDC_QV_LABEL1));
    const int* order = GetColorPageOrder();
    const int height = CheckMarkHeight();
    // Items go in by page position, not by slot number. The row height is set after its item is
    // added, because the message addresses an existing row.
    for (int position = 0; position < QV_COLOR_SLOT_COUNT; ++position) {
        const int slot = order[position];
        m_list.AddItem(GetColorSlotName(slot), static_cast<int32_t>(GetColorSlotCaps(slot)));
        ::SendMessageW(m_list.m_hWnd, LB_SETITEMHEIGHT, position, height);
    }
    ::SendMessageW(m_list.m_hWnd, LB_SETCURSEL, 0, 0);
    FillFonts();
    for (const wchar_t* size : kSizes)
        ::SendMessageW(m_sizeCombo.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(size));
    // LoadPage and ApplyScheme write into this by index, so it needs its full length before either
    // runs.
    m_loaded.assign(QV_COLOR_SLOT_COUNT, std::nullopt);
    RefreshSelected();
    return TRUE;
}

// An empty face name with DEFAULT_CHARSET asks Windows for the families of all character sets. The
// pair carries the combo box and the set of seen names through the callback's single parameter.
// Both live on this stack frame, which is enough since the enumeration finishes before the call
// returns.
void CQVFormatConfigColorPage::FillFonts()
{
    std::set<std::wstring> seen;
    std::pair<HWND, std::set<std::wstring>*> data(m_faceCombo.m_hWnd, &seen);
    LOGFONTW any = {};
    any.lfCharSet = DEFAULT_CHARSET;
    HDC screen = ::GetDC(nullptr);
    ::EnumFontFamiliesExW(screen, &any, &AddFontFamily, reinterpret_cast<LPARAM>(&data), 0);
    ::ReleaseDC(nullptr, screen);
}

// Gives LB_ERR, which is -1, when nothing is selected, so callers test for a negative value before
// indexing the items.
int CQVFormatConfigColorPage::Selected() const
{
    return static_cast<int>(::SendMessageW(m_list.m_hWnd, LB_GETCURSEL, 0, 0));
}

// Tries the item itself and then item 0, so a slot without a text box is shown in the colour of
// the first row. Black is the last resort. A position of -1 is skipped by the range test.
COLORREF CQVFormatConfigColorPage::EffectiveText(int position) const
{
    for (int p : {position, 0}) {
        if (p >= 0 && p < static_cast<int>(m_list.m_items.size()) && (m_list.m_items[p].flags & QV_COLOR_ITEM_TEXT))
            return m_list.m_items[p].textColor;
    }
    return 0;
}

// Unlike the text colour, the fallback here searches the whole list for the first item with a
// background box, and ends at white.
COLORREF CQVFormatConfigColorPage::EffectiveBack(int position) const
{
    if (position >= 0 && position < static_cast<int>(m_list.m_items.size()) &&
        (m_list.m_items[position].flags & QV_COLOR_ITEM_BACK))
        return m_list.m_items[position].backColor;
    for (const QV_COLOR_ITEM& item : m_list.m_items) {
        if (item.flags & QV_COLOR_ITEM_BACK)
            return item.backColor;
    }
    return 0xFFFFFF;
}

// Starts from a copy of m_font, which holds face and size, and lays the selected item's styles
// over it. A style counts only if the slot has a box for it, so a value loaded for a style the
// page does not offer stays out of the sample. With no selection m_font is used unchanged and the
// sample's colours stay.
void CQVFormatConfigColorPage::RebuildSampleFont()
{
    const int selected = Selected();
    LOGFONTW font = m_font;
    if (selected >= 0) {
        const QV_COLOR_ITEM& item = m_list.m_items[static_cast<size_t>(selected)];
        font.lfWeight = (item.flags & QV_COLOR_ITEM_BOLD) && item.bold ? FW_BOLD : FW_NORMAL;
        font.lfItalic = (item.flags & QV_COLOR_ITEM_ITALIC) && item.italic;
        font.lfUnderline = (item.flags & QV_COLOR_ITEM_UNDERLINE) && item.underline;
        m_sample.m_textColor = EffectiveText(selected);
        m_sample.m_backColor = EffectiveBack(selected);
    }
    m_sample.SetSampleFont(::CreateFontIndirectW(&font));
    ::InvalidateRect(m_sample.m_hWnd, nullptr, TRUE);
}

// Brings the check boxes, colour buttons and sample in line with the selected item. It has to run
// after anything that changes the selection or the item's values. Boxes the slot does not offer
// are cleared as well as disabled.
void CQVFormatConfigColorPage::RefreshSelected()
{
    const int selected = Selected();
    if (selected < 0)
        return;
    const QV_COLOR_ITEM& item = m_list.m_items[static_cast<size_t>(selected)];
    const int32_t boxes = item.flags;
    Check(IDC_QV_CHECK1, (boxes & QV_COLOR_ITEM_BOLD) && item.bold);
    Check(IDC_QV_CHECK2, (boxes & QV_COLOR_ITEM_ITALIC) && item.italic);
    Check(IDC_QV_CHECK3, (boxes & QV_COLOR_ITEM_UNDERLINE) && item.underline);
    Check(IDC_QV_CHECK4, (boxes & kDottedBox) && item.ownerValue);
    ::EnableWindow(GetDlgItem(IDC_QV_CHECK1), (boxes & QV_COLOR_ITEM_BOLD) != 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CHECK2), (boxes & QV_COLOR_ITEM_ITALIC) != 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CHECK3), (boxes & QV_COLOR_ITEM_UNDERLINE) != 0);
    ::EnableWindow(GetDlgItem(IDC_QV_CHECK4), (boxes & kDottedBox) != 0);
    ::EnableWindow(m_textButton.m_hWnd, (boxes & QV_COLOR_ITEM_TEXT) != 0);
    ::EnableWindow(m_backButton.m_hWnd, (boxes & QV_COLOR_ITEM_BACK) != 0);
    m_textButton.m_color = EffectiveText(selected);
    m_backButton.m_color = EffectiveBack(selected);
    ::InvalidateRect(m_textButton.m_hWnd, nullptr, TRUE);
    ::InvalidateRect(m_backButton.m_hWnd, nullptr, TRUE);
    RebuildSampleFont();
}

LRESULT CQVFormatConfigColorPage::OnStyleCheck(WORD, WORD id, HWND, BOOL&)
{
    const int selected = Selected();
    if (selected < 0)
        return 0;
    const int32_t on = IsChecked(id) ? 1 : 0;
    switch (id) {
    case IDC_QV_CHECK1: m_list.SetItemBold(selected, on); break;
    case IDC_QV_CHECK2: m_list.SetItemItalic(selected, on); break;
    case IDC_QV_CHECK3: m_list.SetItemUnderline(selected, on); break;
    // The fourth box is written straight to ownerValue, which the sample font does not use.
    default: m_list.m_items[static_cast<size_t>(selected)].ownerValue = on; break;
    }
    return 0;
}

// Offers the displayed colour as the starting point, which may be borrowed from another row, but
// stores the choice in the selected item itself. Cancelling the chooser leaves the item as it was.
void CQVFormatConfigColorPage::ChooseColor(bool text)
{
    const int selected = Selected();
    if (selected < 0)
        return;
    COLORREF color = text ? EffectiveText(selected) : EffectiveBack(selected);
    if (!OptionsUi().chooseColor(m_hWnd, color))
        return;
    if (text)
        m_list.SetItemTextColor(selected, color);
    else
        m_list.SetItemBackColor(selected, color);
    RefreshSelected();
}

LRESULT CQVFormatConfigColorPage::OnColorButton(WORD, WORD id, HWND, BOOL&)
{
    ChooseColor(id == IDC_QV_BUTTON1);
    return 0;
}

LRESULT CQVFormatConfigColorPage::OnColorClick(UINT, WPARAM box, LPARAM, BOOL&)
{
    // The list sends the clicked box as its item flag, and a value other than the text flag is
    // taken as the background.
    ChooseColor(box == QV_COLOR_ITEM_TEXT);
    return 0;
}

LRESULT CQVFormatConfigColorPage::OnSchemeButton(WORD, WORD, HWND, BOOL&)
{
    RECT button;
    ::GetWindowRect(GetDlgItem(IDC_QV_BUTTON3), &button);
    const UINT command = TrackResourceMenu(m_hWnd, IDR_QV_COLOR_SCHEME_MENU, POINT{button.right, button.bottom},
                                           TPM_RIGHTALIGN | TPM_TOPALIGN);
    if (command == ID_QV_SCHEME_DARK)
        ApplyScheme(QV_COLOR_SCHEME_DARK);
    else if (command == ID_QV_SCHEME_LIGHT)
        ApplyScheme(QV_COLOR_SCHEME_LIGHT);
    return 0;
}

// Changes the page alone; the format gets the scheme's colours when StorePage runs.
void CQVFormatConfigColorPage::ApplyScheme(QV_COLOR_SCHEME scheme)
{
    const int* order = GetColorPageOrder();
    for (int position = 0; position < QV_COLOR_SLOT_COUNT; ++position) {
        const QV_COLOR_ENTRY entry = GetDefaultColor(scheme, order[position]);
        QV_COLOR_ITEM& item = m_list.m_items[static_cast<size_t>(position)];
        item.textColor = entry.text;
        item.backColor = entry.back;
        item.check = (entry.flags & QV_COLOR_SHOWN) != 0;
        item.bold = (entry.flags & QV_COLOR_BOLD) != 0;
        item.italic = (entry.flags & QV_COLOR_ITALIC) != 0;
        item.underline = (entry.flags & QV_COLOR_UNDERLINE) != 0;
        item.ownerValue = (entry.flags & QV_COLOR_DOTTED) != 0;
        // The whole slot follows the scheme, also what the page has no box for.
        m_loaded[static_cast<size_t>(position)] = entry;
    }
    ::InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
    RefreshSelected();
}

// Accepts 1 through 1638 points.
bool CQVFormatConfigColorPage::ReadSize(int& size)
{
    return ReadNumber(IDC_QV_COMBO2, size, 1, 1638);
}

LRESULT CQVFormatConfigColorPage::OnFontChosen(WORD code, WORD id, HWND, BOOL&)
{
    int size = m_size;
    // When a list entry is picked, the notification arrives before the edit field shows it, so the
    // size is taken from kSizes by index. That needs the combo box to keep the order in which
    // OnInitDialog added the sizes. Typed text and a face change read the field instead.
    if (id == IDC_QV_COMBO2 && code == CBN_SELCHANGE) {
        const LRESULT index = ::SendMessageW(m_sizeCombo.m_hWnd, CB_GETCURSEL, 0, 0);
        if (index >= 0)
            size = _wtoi(kSizes[std::min<LRESULT>(index, std::size(kSizes) - 1)]);
    } else if (!ReadSize(size)) {
        // An unreadable size ends the call before m_font or m_size is touched, and the sample
        // stays as it was.
        return 0;
    }
    const LRESULT face = ::SendMessageW(m_faceCombo.m_hWnd, CB_GETCURSEL, 0, 0);
    if (face >= 0) {
        const std::wstring name = GetDlgItemText(IDC_QV_COMBO1);
        // Copies at most 31 characters, as the field has room for 32 with the terminator. wcsncpy
        // adds no terminator when the name fills that space, hence the next line.
        wcsncpy(m_font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        m_font.lfFaceName[LF_FACESIZE - 1] = 0;
        const LRESULT data = ::SendMessageW(m_faceCombo.m_hWnd, CB_GETITEMDATA, face, 0);
        m_font.lfPitchAndFamily = static_cast<BYTE>(data & 0xFF);
        m_font.lfCharSet = static_cast<BYTE>((data >> 8) & 0xFF);
    }
    m_size = size;
    // A negative height asks for the character height without internal leading, the usual meaning
    // of a point size: 12 points at 96 dpi gives -16.
    m_font.lfHeight = -::MulDiv(size, ScreenDpi(), 72);
    RebuildSampleFont();
    return 0;
}

void CQVFormatConfigColorPage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    m_font = r.Font;
    // Turns the height into whole points with the sign dropped: -16 at 96 dpi gives 12, and -14
    // gives 10.5, which rounds to 11.
    m_size = static_cast<int>(std::lround(std::fabs(m_font.lfHeight * 72.0 / ScreenDpi())));
    const int* order = GetColorPageOrder();
    for (int position = 0; position < QV_COLOR_SLOT_COUNT; ++position) {
        const int slot = order[position];
        const auto found = r.Colors.find(slot);
        QV_COLOR_ITEM& item = m_list.m_items[static_cast<size_t>(position)];
        // Keeps whether the format had this slot at all, since StorePage treats a missing entry
        // differently from one whose bits are clear.
        m_loaded[static_cast<size_t>(position)] =
            found == r.Colors.end() ? std::nullopt : std::optional<QV_COLOR_ENTRY>(found->second);
        const uint32_t flags = found == r.Colors.end() ? 0 : found->second.flags;
        item.textColor = found == r.Colors.end() ? 0xFFFFFF : found->second.text;
        item.backColor = format.GetBackColor(slot);
        item.check = (flags & QV_COLOR_SHOWN) != 0;
        item.bold = (flags & QV_COLOR_BOLD) != 0;
        item.italic = (flags & QV_COLOR_ITALIC) != 0;
        item.underline = (flags & QV_COLOR_UNDERLINE) != 0;
        item.ownerValue = (flags & QV_COLOR_DOTTED) != 0;
    }
    ::InvalidateRect(m_list.m_hWnd, nullptr, TRUE);
    // A face that is not in the list gives CB_ERR, which clears the selection. StorePage then sees
    // no chosen face and leaves the one in the format alone.
    const LRESULT face = ::SendMessageW(m_faceCombo.m_hWnd, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                        reinterpret_cast<LPARAM>(m_font.lfFaceName));
    ::SendMessageW(m_faceCombo.m_hWnd, CB_SETCURSEL, face, 0);
    SetDlgItemText(IDC_QV_COMBO2, std::to_wstring(m_size).c_str());
    RefreshSelected();
}

bool CQVFormatConfigColorPage::StorePage(CQVFormat& format)
{
    CQVFormatRecord& r = format.GetRecord();
    int size = m_size;
    // A refused size does not stop the store: the face and the colours still go into the record,
    // and the false result reports the refusal.
    const bool took = ReadSize(size);
    // Working on a copy of the record's font carries over the fields this page has no control for,
    // and the height when the size was refused. A height of -14 at 96 dpi shows as 11 points,
    // which would convert back to -15, so an unchanged size must not be recalculated.
    LOGFONTW font = r.Font;
    const LRESULT face = ::SendMessageW(m_faceCombo.m_hWnd, CB_GETCURSEL, 0, 0);
    if (face >= 0) {
        font.lfFaceName[0] = 0;
        const std::wstring name = GetDlgItemText(IDC_QV_COMBO1);
        wcsncpy(font.lfFaceName, name.c_str(), LF_FACESIZE - 1);
        font.lfPitchAndFamily = m_font.lfPitchAndFamily;
        font.lfCharSet = m_font.lfCharSet;
    }
    // The loaded height stays unless the size was changed: points do not give every height back.
    if (took && size != m_size)
        font.lfHeight = -::MulDiv(size, ScreenDpi(), 72);
    else if (took)
        font.lfHeight = m_font.lfHeight;
    r.Font = font;
    // From here on the page's own font matches the record, so a second store compares against what
    // was stored last.
    m_font = font;
    m_size = size;

    const int* order = GetColorPageOrder();
    for (int position = 0; position < QV_COLOR_SLOT_COUNT; ++position) {
        const QV_COLOR_ITEM& item = m_list.m_items[static_cast<size_t>(position)];
        const int32_t boxes = item.flags;
        const std::optional<QV_COLOR_ENTRY>& loaded = m_loaded[static_cast<size_t>(position)];
        // A slot the format had no entry for gets one with what the page shows for it.
        QV_COLOR_ENTRY entry = loaded ? *loaded : QV_COLOR_ENTRY{EffectiveText(position), EffectiveBack(position), 0};
        if (boxes & QV_COLOR_ITEM_TEXT)
            entry.text = item.textColor;
        if (boxes & QV_COLOR_ITEM_BACK)
            entry.back = item.backColor;
        // Writes a flag if the slot has the box or if the format had no entry. Otherwise the
        // loaded bit stays: a slot without an underline box that was loaded with underline keeps
        // it.
        auto put = [&](bool allowed, uint32_t bit, int32_t value) {
            if (allowed || !loaded)
                SetBit(entry.flags, bit, value != 0);
        };
        put(boxes & QV_COLOR_ITEM_CHECK, QV_COLOR_SHOWN, item.check);
        put(boxes & QV_COLOR_ITEM_BOLD, QV_COLOR_BOLD, item.bold);
        put(boxes & QV_COLOR_ITEM_ITALIC, QV_COLOR_ITALIC, item.italic);
        put(boxes & QV_COLOR_ITEM_UNDERLINE, QV_COLOR_UNDERLINE, item.underline);
        put(boxes & kDottedBox, QV_COLOR_DOTTED, item.ownerValue);
        r.Colors[order[position]] = entry;
    }
    return took;
}

// ---- ColorExt ---------------------------------------------------------------------------------------

void CQVFormatConfigColorExtPage::LoadPage(const CQVFormat& format)
{
    Check(IDC_QV_CHECK1, (format.GetRecord().ColorFlag & kEscapeInQuotes) != 0);
}

bool CQVFormatConfigColorExtPage::StorePage(CQVFormat& format)
{
    // The other bits of ColorFlag stay as they are.
    SetBit(format.GetRecord().ColorFlag, kEscapeInQuotes, IsChecked(IDC_QV_CHECK1));
    return true;
}

// ---- DirectWrite -------------------------------------------------------------------------------------

LRESULT CQVFormatConfigDirectWritePage::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    AttachCaptions({IDC_QV_SECTION1});
    m_mode.Attach(m_hWnd, IDC_QV_COMBO1);
    for (const wchar_t* mode : kRenderingModes)
        ::SendMessageW(m_mode.m_hWnd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(mode));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_GAMMA, TBM_SETRANGE, TRUE, MAKELPARAM(100, 300));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_CONTRAST, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_CLEARTYPE, TBM_SETRANGE, TRUE, MAKELPARAM(0, 100));
    // The ranges have to be set before this, because a track bar limits a position to its current
    // range.
    ShowValues();
    return TRUE;
}

// Track bars hold whole numbers, so the values are scaled: gamma and ClearType level by 100,
// contrast by 10. Gamma 1.5 puts its bar at 150 and contrast 1.0 at 10. The cast drops a remaining
// fraction, while the labels are made from the unscaled values.
void CQVFormatConfigDirectWritePage::ShowValues()
{
    Check(IDC_QV_CHECK1, m_values.enabled != 0);
    ShowChoice(IDC_QV_COMBO1, m_values.renderingMode, static_cast<int>(std::size(kRenderingModes)));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_GAMMA, TBM_SETPOS, TRUE, static_cast<LPARAM>(m_values.gamma * 100));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_CONTRAST, TBM_SETPOS, TRUE, static_cast<LPARAM>(m_values.contrast * 10));
    ::SendDlgItemMessageW(m_hWnd, IDC_QV_TRACK_CLEARTYPE, TBM_SETPOS, TRUE,
                          static_cast<LPARAM>(m_values.clearTypeLevel * 100));
    SetDlgItemText(IDC_QV_LABEL1, FormatTrackValue(m_values.gamma, 2).c_str());
    SetDlgItemText(IDC_QV_LABEL2, FormatTrackValue(m_values.contrast, 1).c_str());
    SetDlgItemText(IDC_QV_LABEL3, FormatTrackValue(m_values.clearTypeLevel, 2).c_str());
}

void CQVFormatConfigDirectWritePage::SendPreview()
{
    // The check box has no handler of its own, so its state is picked up here, just before the
    // values go out.
    m_values.enabled = IsChecked(IDC_QV_CHECK1) ? 1 : 0;
    ReadChoice(IDC_QV_COMBO1, m_values.renderingMode);
    OptionsUi().previewDirectWrite(m_values);
}

LRESULT CQVFormatConfigDirectWritePage::OnTrack(UINT, WPARAM, LPARAM, BOOL&)
{
    // Reads the three bars whichever one moved, undoing the scaling in ShowValues. Their ranges
    // give gamma 1.00 to 3.00, contrast 0.0 to 10.0 and ClearType level 0.00 to 1.00.
    auto position = [&](int id) {
        return static_cast<float>(::SendDlgItemMessageW(m_hWnd, id, TBM_GETPOS, 0, 0));
    };
    m_values.gamma = position(IDC_QV_TRACK_GAMMA) / 100.0f;
    m_values.contrast = position(IDC_QV_TRACK_CONTRAST) / 10.0f;
    m_values.clearTypeLevel = position(IDC_QV_TRACK_CLEARTYPE) / 100.0f;
    SetDlgItemText(IDC_QV_LABEL1, FormatTrackValue(m_values.gamma, 2).c_str());
    SetDlgItemText(IDC_QV_LABEL2, FormatTrackValue(m_values.contrast, 1).c_str());
    SetDlgItemText(IDC_QV_LABEL3, FormatTrackValue(m_values.clearTypeLevel, 2).c_str());
    SendPreview();
    return 0;
}

LRESULT CQVFormatConfigDirectWritePage::OnDefaults(WORD, WORD, HWND, BOOL&)
{
    // The check box and mode are kept, not reset. They are read into m_values first because
    // ShowValues writes the struct back to the controls and would otherwise undo a choice made
    // since the last read.
    m_values.enabled = IsChecked(IDC_QV_CHECK1) ? 1 : 0;
    ReadChoice(IDC_QV_COMBO1, m_values.renderingMode);
    m_values.gamma = 1.5f;
    m_values.contrast = 1.0f;
    m_values.clearTypeLevel = 0.5f;
    ShowValues();
    SendPreview();
    return 0;
}

LRESULT CQVFormatConfigDirectWritePage::OnModeChosen(WORD, WORD, HWND, BOOL&)
{
    SendPreview();
    return 0;
}

void CQVFormatConfigDirectWritePage::LoadPage(const CQVFormat& format)
{
    const CQVFormatRecord& r = format.GetRecord();
    m_values.enabled = (r.DirectWriteFlag & kDirectWriteOn) ? 1 : 0;
    // A stored 0x10003 means enabled with mode 3, which the list shows as GDI Natural.
    m_values.renderingMode = static_cast<int32_t>(r.DirectWriteFlag & 0xF);
    m_values.gamma = r.Gamma;
    m_values.contrast = r.Contrast;
    m_values.clearTypeLevel = r.ClearTypeLv;
    ShowValues();
}

bool CQVFormatConfigDirectWritePage::StorePage(CQVFormat& format)
{
    CQVFormatRecord& r = format.GetRecord();
    SetBit(r.DirectWriteFlag, kDirectWriteOn, IsChecked(IDC_QV_CHECK1));
    // A mode the list has no item for stays as it was.
    const LRESULT mode = ::SendDlgItemMessageW(m_hWnd, IDC_QV_COMBO1, CB_GETCURSEL, 0, 0);
    // CB_ERR is negative and skips the write. The mask replaces just the four mode bits, so
    // choosing mode 4 over 0x10003 gives 0x10004.
    if (mode >= 0)
        r.DirectWriteFlag = (r.DirectWriteFlag & ~0xFu) | static_cast<uint32_t>(mode);
    // The values the track bars set; untouched ones are what was loaded, not the rounded labels.
    r.Gamma = m_values.gamma;
    r.Contrast = m_values.contrast;
    r.ClearTypeLv = m_values.clearTypeLevel;
    return true;
}
