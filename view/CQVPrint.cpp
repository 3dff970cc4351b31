// Printing a document: the settings of [Print], the printer, pagination with continuation rows,
// and the pages with their header, footer and line numbers.
#include "view/CQVPrint.h"

#include <commdlg.h>
#include <winspool.h>

#include <algorithm>
#include <cwchar>
#include <mutex>
#include <utility>

#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "base/WindowHelpers.h"
#include "document/CQVDocument.h"
#include "layout/CQVCharWidthCache.h"
#include "platform/WideFormat.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"
#include "settings/IQVDocumentFormat.h"
#include "text/CodeConv.h"
#include "view/CQVEditorView.h"
#include "view/CQVPrintDlg.h"

namespace {

// Prints a document from one shared object that holds the printer, its DEVMODE, the settings and
// the pagination. Print records the document and selection, runs the dialog, counts pages on an
// information context and starts a job, which calls back into BeginPrintJob, IsValidPage,
// PrintPage and EndPrintJob. Paginate has to run before a page is drawn, since it fills the font,
// the metrics and the page starts that PrintPage reads. Both use GetLineAdvances, so rows break
// alike in the two. The document's lock is held while lines are read, and BusyScope keeps a second
// command out.
CQVPrint* s_pPrint = nullptr;
const CQVSingletonRegistrar s_printRegistrar(QV_SINGLETON_PRINT, &CQVPrint::DestroyInstance);

constexpr wchar_t kPrintSection[] = L"Print";

// The [Print] keys that hold numbers, with where each lives in the settings.
struct PrintIntKey {
    const wchar_t* key;
    int32_t QV_PRINT_SETTINGS::*value;
};
// LoadSettings and SaveSettings both walk this table, so a new number setting needs a row here to
// be read and written.
constexpr PrintIntKey kPrintIntKeys[] = {
    {L"FontPoint", &QV_PRINT_SETTINGS::FontPoint},       {L"LineGapPoint", &QV_PRINT_SETTINGS::LineGapPoint},
    {L"LineNumber", &QV_PRINT_SETTINGS::LineNumber},     {L"HeaderPos", &QV_PRINT_SETTINGS::HeaderPos},
    {L"FooterPos", &QV_PRINT_SETTINGS::FooterPos},       {L"MarginLeft", &QV_PRINT_SETTINGS::MarginLeft},
    {L"MarginTop", &QV_PRINT_SETTINGS::MarginTop},       {L"MarginRight", &QV_PRINT_SETTINGS::MarginRight},
    {L"MarginBottom", &QV_PRINT_SETTINGS::MarginBottom},
};
struct PrintTextKey {
    const wchar_t* key;
    std::wstring QV_PRINT_SETTINGS::*value;
};
constexpr PrintTextKey kPrintTextKeys[] = {
    {L"FontName", &QV_PRINT_SETTINGS::FontName},
    {L"HeaderTxt", &QV_PRINT_SETTINGS::HeaderTxt},
    {L"FooterTxt", &QV_PRINT_SETTINGS::FooterTxt},
};

// Divides by ten until one digit is left: 0 and 9 give 1, 10 gives 2, 12345 gives 5.
int DecimalDigits(int n)
{
    int digits = 1;
    for (; n >= 10; n /= 10)
        ++digits;
    return digits;
}

// A copy of a global memory block (null for none).
HGLOBAL CopyGlobal(HGLOBAL source)
{
    if (!source)
        return nullptr;
    // GlobalSize gives the allocated size, which can exceed what was asked for, so nothing at the
    // block's end is lost.
    const SIZE_T size = ::GlobalSize(source);
    HGLOBAL copy = ::GlobalAlloc(GMEM_MOVEABLE, size);
    if (!copy)
        return nullptr;
    void* to = ::GlobalLock(copy);
    const void* from = ::GlobalLock(source);
    if (to && from)
        memcpy(to, from, size);
    ::GlobalUnlock(source);
    ::GlobalUnlock(copy);
    // The caller has to free the copy or hand it to a new owner.
    return copy;
}

// Hundredths of a millimetre as device pixels at dpi.
int MarginPixels(int32_t margin, int dpi) { return MulDiv(margin, dpi, 2540); }

// The row rule, a unit at a time: a row ends before the unit that would pass the width; a unit
// of no width stays with the one before, and every row holds at least one unit.
struct PrintRowBreaker {
    int width;
    int x = 0;
    // Whether the unit of this advance begins a new row; either way it is counted in.
    bool Breaks(int advance)
    {
        // With a width of 30, advances of 10, 10, 10, 10, 0 and 40 break at indexes 3 and 5: the
        // third ends at 30 exactly and fits, the 0 stays in its row, and the 40 gets a row to
        // itself although it is too wide.
        const bool breaks = advance > 0 && x > 0 && x + advance > width;
        // The breaking unit is already part of the new row, so x restarts at its advance, not at
        // 0.
        x = (breaks ? 0 : x) + advance;
        return breaks;
    }
};

}  // namespace

// Holds the singleton for one command; a second command meanwhile (another frame's thread)
// finds it taken.
class CQVPrint::BusyScope {
public:
    // exchange sets the flag and returns its old value in one step, so of two threads arriving
    // together just one sees false and takes the object.
    explicit BusyScope(CQVPrint& print) : m_print(print), m_taken(!print.m_busy.exchange(true)) {}
    ~BusyScope()
    {
        // A refused scope must leave the flag alone, or it would release the object under the
        // command that holds it.
        if (m_taken)
            m_print.m_busy = false;
    }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;
    bool Taken() const { return m_taken; }

private:
    CQVPrint& m_print;
    bool m_taken;
};

CQVPrint* CQVPrint::GetInstance()
{
    // The UI threads of two frames may ask for it first at the same moment.
    static std::mutex s_creation;
    std::lock_guard<std::mutex> guard(s_creation);
    if (!s_pPrint)
        s_pPrint = new CQVPrint(GetSettingsIniPath());
    return s_pPrint;
}

// The pointer is nulled before the delete, so a second call does nothing and a later GetInstance
// makes a new object.
void CQVPrint::DestroyInstance() { delete std::exchange(s_pPrint, nullptr); }

// Without takeDefaultPrinter, or when Windows has no default printer, the object has its settings
// but no printer until ChoosePrinter opens one.
CQVPrint::CQVPrint(const std::wstring& iniPath, bool takeDefaultPrinter) : m_iniPath(iniPath)
{
    LoadSettings();
    if (!takeDefaultPrinter)
        return;
    // The first call just fetches the length, closing null included, to size the string for the
    // second.
    DWORD length = 0;
    ::GetDefaultPrinterW(nullptr, &length);
    std::wstring name(length, L'\0');
    if (length && ::GetDefaultPrinterW(name.data(), &length)) {
        // Cuts the closing null, which MakeDevNames would otherwise count as part of the name.
        name.resize(wcslen(name.c_str()));
        ChoosePrinter(name, nullptr);
    }
}

CQVPrint::~CQVPrint()
{
    ClosePrinter();
    if (m_devMode)
        ::GlobalFree(m_devMode);
    DeletePrintFont();
}

void CQVPrint::ClosePrinter()
{
    if (m_printer)
        ::ClosePrinter(m_printer);
    m_printer = nullptr;
}

// Takes ownership of devMode: kept on success, freed on failure, so the caller must not use it
// afterwards. The old printer is let go after the new one has opened, so a failed choice leaves
// the handle, name and DEVMODE as they were.
bool CQVPrint::ChoosePrinter(const std::wstring& name, HGLOBAL devMode)
{
    HANDLE printer = nullptr;
    if (name.empty() || !::OpenPrinterW(const_cast<wchar_t*>(name.c_str()), &printer, nullptr)) {
        if (devMode)
            ::GlobalFree(devMode);
        return false;
    }
    if (!devMode) {
        // A mode of 0 asks for the size, because the driver may append private data to the
        // DEVMODE.
        const LONG size = ::DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(name.c_str()), nullptr, nullptr, 0);
        if (size > 0 && (devMode = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<SIZE_T>(size)))) {
            auto* mode = static_cast<DEVMODEW*>(::GlobalLock(devMode));
            const LONG got = ::DocumentPropertiesW(nullptr, printer, const_cast<wchar_t*>(name.c_str()), mode, nullptr,
                                                   DM_OUT_BUFFER);
            ::GlobalUnlock(devMode);
            // Without the driver's defaults the printer is still taken, with a null DEVMODE that
            // CreatePrinterIC and RunJob allow for.
            if (got != IDOK) {
                ::GlobalFree(devMode);
                devMode = nullptr;
            }
        }
    }
    ClosePrinter();
    if (m_devMode)
        ::GlobalFree(m_devMode);
    m_printer = printer;
    m_printerName = name;
    m_devMode = devMode;
    return true;
}

// Builds the block the page setup dialog takes: a DEVNAMES header, then the driver, device and
// port names, each closed by a null. The caller owns it. Null comes back when there is no printer
// name or no memory.
HGLOBAL CQVPrint::MakeDevNames() const
{
    if (m_printerName.empty())
        return nullptr;
    std::wstring driver, port;
    // The information varies in size, so the first call asks for the room needed. If either call
    // fails, driver and port stay empty and the block is still built.
    DWORD needed = 0;
    ::GetPrinterW(m_printer, 2, nullptr, 0, &needed);
    std::vector<BYTE> info(needed);
    if (needed && ::GetPrinterW(m_printer, 2, info.data(), needed, &needed)) {
        const auto* printer = reinterpret_cast<const PRINTER_INFO_2W*>(info.data());
        driver = printer->pDriverName ? printer->pDriverName : L"";
        port = printer->pPortName ? printer->pPortName : L"";
    }
    const size_t chars = driver.size() + 1 + m_printerName.size() + 1 + port.size() + 1;
    HGLOBAL names = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DEVNAMES) + chars * sizeof(wchar_t));
    if (!names)
        return nullptr;
    auto* block = static_cast<DEVNAMES*>(::GlobalLock(names));
    auto* text = reinterpret_cast<wchar_t*>(block + 1);
    // Offsets count characters from the start of the block. DEVNAMES is four WORDs, 8 bytes, so
    // the text begins at 4. A driver ABC puts the device name at 4 + 3 + 1 = 8, and a printer
    // Laser puts the port at 8 + 5 + 1 = 14.
    const WORD base = sizeof(DEVNAMES) / sizeof(wchar_t);
    block->wDriverOffset = base;
    wcscpy(text, driver.c_str());
    block->wDeviceOffset = static_cast<WORD>(base + driver.size() + 1);
    wcscpy(text + driver.size() + 1, m_printerName.c_str());
    block->wOutputOffset = static_cast<WORD>(block->wDeviceOffset + m_printerName.size() + 1);
    wcscpy(text + driver.size() + 1 + m_printerName.size() + 1, port.c_str());
    ::GlobalUnlock(names);
    return names;
}

// Takes ownership of both handles: the names are freed here, and the DEVMODE goes to
// ChoosePrinter, which keeps or frees it.
bool CQVPrint::TakeDialogPrinter(HGLOBAL devMode, HGLOBAL devNames)
{
    std::wstring name;
    if (devNames) {
        if (const auto* block = static_cast<const DEVNAMES*>(::GlobalLock(devNames))) {
            name = reinterpret_cast<const wchar_t*>(block) + block->wDeviceOffset;
            ::GlobalUnlock(devNames);
        }
        ::GlobalFree(devNames);
    }
    // The DEVMODE's name is the second choice: its array has 32 characters, so a longer name is
    // cut, and it may lack a closing null, hence wcsnlen.
    if (name.empty() && devMode) {
        if (const auto* mode = static_cast<const DEVMODEW*>(::GlobalLock(devMode))) {
            name.assign(mode->dmDeviceName, wcsnlen(mode->dmDeviceName, CCHDEVICENAME));
            ::GlobalUnlock(devMode);
        }
    }
    return ChoosePrinter(name, devMode);
}

void CQVPrint::LoadSettings()
{
    // SaveSettings leaves out values that equal the defaults, so loading starts from them: an
    // absent key or section means the default.
    m_settings = QV_PRINT_SETTINGS();
    QV_PROFILE_SECTION section;
    if (!CQVProfile::GetInstance()->GetSection(kPrintSection, m_iniPath.c_str(), section))
        return;
    for (const PrintIntKey& k : kPrintIntKeys) {
        const auto found = section.keys.find(k.key);
        if (found != section.keys.end())
            m_settings.*k.value = ParseIniInt(found->second.c_str());
    }
    for (const PrintTextKey& k : kPrintTextKeys) {
        const auto found = section.keys.find(k.key);
        if (found != section.keys.end())
            m_settings.*k.value = found->second;
    }
}

void CQVPrint::SaveSettings()
{
    const QV_PRINT_SETTINGS defaults;
    CQVProfile* profile = CQVProfile::GetInstance();
    // The section is emptied first because defaults are not written: a key saved earlier would
    // stay and bring its old value back.
    profile->DeleteSection(kPrintSection, m_iniPath.c_str());
    for (const PrintTextKey& k : kPrintTextKeys)
        if (m_settings.*k.value != defaults.*k.value)
            profile->WriteString(kPrintSection, k.key, (m_settings.*k.value).c_str(), m_iniPath.c_str());
    for (const PrintIntKey& k : kPrintIntKeys)
        if (m_settings.*k.value != defaults.*k.value)
            profile->WriteInt(kPrintSection, k.key, m_settings.*k.value, m_iniPath.c_str());
    profile->Flush();
}

void CQVPrint::TellUser(const std::wstring& text)
{
    MessageBoxWithResourceCaption(::GetActiveWindow(), text.c_str(), IDS_CONFIRM_CAPTION, MB_OK | MB_ICONEXCLAMATION);
}

bool CQVPrint::HasSelection() const { return m_selectionPresent; }

// The two positions are copied, but the document is held by pointer until Print calls this with
// null at its end. A selection counts only with both ends and a mode other than none.
void CQVPrint::SetDocument(CQVDocument* document, const QV_TEXT_POS* anchor, const QV_TEXT_POS* caret, int32_t selMode)
{
    m_pDocument = document;
    m_selectionPresent = anchor && caret && selMode != QV_SELMODE_NONE;
    if (m_selectionPresent) {
        m_anchor = *anchor;
        m_caret = *caret;
        m_selMode = selMode;
    } else {
        m_selMode = QV_SELMODE_NONE;
    }
}

// True only when RunJob succeeds: a null document, a busy object, no printer, a cancelled dialog
// or a count of 0 pages gives false.
bool CQVPrint::Print(CQVDocument* document, CQVEditorView* view)
{
    if (!document)
        return false;
    BusyScope busy(*this);
    if (!busy.Taken()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    if (!HasPrinter()) {
        TellUser(LoadResourceString(IDS_PRINT_NO_PRINTER));
        return false;
    }
    if (view) {
        const CQVCursor& cursor = view->GetCursor();
        if (cursor.HasSelection())
            SetDocument(document, &cursor.GetAnchor(), &cursor.GetCaret(),
                        cursor.GetSelMode() == QV_SELMODE_BOX ? QV_SELMODE_BOX : QV_SELMODE_STREAM);
        else
            SetDocument(document);
    } else {
        SetDocument(document);
    }

    QV_PRINT_DIALOG_VALUES values;
    values.settings = m_settings;
    bool printed = false;
    if (RunDialog(m_selectionPresent, values) == IDOK) {
        TakeDialogValues(values);
        // Counted on an information context, before there is a job, to limit the chosen range and
        // size the job; BeginPrintJob lays the pages out again.
        const int pages = GetPageCount(m_range == QV_PRINT_RANGE_SELECTION);
        if (pages > 0) {
            // With 10 pages, a range of 0 to 99 becomes 1 to 10, and 12 to 15 becomes 10 to 10.
            m_from = std::max(1, std::min(m_from, pages));
            m_to = std::max(1, std::min(m_to, pages));
            if (m_range != QV_PRINT_RANGE_PAGES) {
                m_from = 1;
                m_to = pages;
            }
            const std::wstring& path = document->GetPathName();
            const std::wstring jobName = FileNameOf(path.empty() ? document->GetUntitledName() : path);
            // Copies are extra job pages: pages 3 to 5 in two copies make (5 - 3 + 1) * 2 = 6,
            // which DocumentPageOf maps back.
            const UINT jobPages = static_cast<UINT>((m_to - m_from + 1) * std::max(1, m_copies));
            printed = RunJob(jobName, jobPages);
        } else {
            TellUser(FillPlaceholder(LoadResourceString(IDS_PRINT_FAILED), m_printerName));
        }
    }
    SetDocument(nullptr);
    SaveSettings();
    return printed;
}

INT_PTR CQVPrint::RunDialog(bool selectionAvailable, QV_PRINT_DIALOG_VALUES& values)
{
    CQVPrintDlg dialog(this, selectionAvailable);
    const INT_PTR result = dialog.DoModal(::GetActiveWindow());
    values = dialog.GetValues();
    return result;
}

bool CQVPrint::RunJob(const std::wstring& jobName, UINT jobPages)
{
    auto* mode = m_devMode ? static_cast<DEVMODEW*>(::GlobalLock(m_devMode)) : nullptr;
    CPrintJob job;
    // This object is passed as the job's callback. Pages 1 to jobPages are job pages, not the
    // document's page numbers.
    const bool done = job.StartPrintJob(m_printerName.c_str(), mode, this, jobName.c_str(), 1, jobPages);
    if (m_devMode)
        ::GlobalUnlock(m_devMode);
    if (!done)
        TellUser(FillPlaceholder(LoadResourceString(IDS_PRINT_FAILED), m_printerName));
    return done;
}

bool CQVPrint::PageSetup()
{
    BusyScope busy(*this);
    if (!busy.Taken()) {
        ::MessageBeep(MB_ICONEXCLAMATION);
        return false;
    }
    if (!HasPrinter()) {
        TellUser(LoadResourceString(IDS_PRINT_NO_PRINTER));
        return false;
    }
    PAGESETUPDLGW setup{};
    setup.lStructSize = sizeof setup;
    setup.hwndOwner = ::GetActiveWindow();
    // The dialog may change or replace the handles it is given, so it gets a copy and m_devMode
    // survives a Cancel.
    setup.hDevMode = CopyGlobal(m_devMode);
    setup.hDevNames = MakeDevNames();
    setup.Flags = PSD_INHUNDREDTHSOFMILLIMETERS;
    const QV_PRINT_SETTINGS& s = m_settings;
    // One negative margin is enough to count the margins as not set; the dialog then starts from
    // its own.
    if (s.MarginLeft >= 0 && s.MarginTop >= 0 && s.MarginRight >= 0 && s.MarginBottom >= 0) {
        setup.Flags |= PSD_MARGINS;
        setup.rtMargin = RECT{s.MarginLeft, s.MarginTop, s.MarginRight, s.MarginBottom};
    }
    // Zero means Cancel as well as an error; either way the handles have to be freed here.
    if (!::PageSetupDlgW(&setup)) {
        if (setup.hDevMode)
            ::GlobalFree(setup.hDevMode);
        if (setup.hDevNames)
            ::GlobalFree(setup.hDevNames);
        return false;
    }
    m_settings.MarginLeft = setup.rtMargin.left;
    m_settings.MarginTop = setup.rtMargin.top;
    m_settings.MarginRight = setup.rtMargin.right;
    m_settings.MarginBottom = setup.rtMargin.bottom;
    // If the chosen printer cannot be opened, the old one stays, and the new margins are saved all
    // the same.
    TakeDialogPrinter(setup.hDevMode, setup.hDevNames);
    SaveSettings();
    return true;
}

void CQVPrint::TakeDialogValues(const QV_PRINT_DIALOG_VALUES& values)
{
    // The margins belong to page setup; the dialog never changes them.
    const QV_PRINT_SETTINGS kept = m_settings;
    m_settings = values.settings;
    m_settings.MarginLeft = kept.MarginLeft;
    m_settings.MarginTop = kept.MarginTop;
    m_settings.MarginRight = kept.MarginRight;
    m_settings.MarginBottom = kept.MarginBottom;
    m_range = values.range;
    m_from = values.from;
    m_to = values.to;
    // A range given backwards, 8 to 3, becomes 3 to 8; Print limits it to the page count later.
    if (m_to < m_from)
        std::swap(m_from, m_to);
    m_copies = std::max(1, values.copies);
}

// An information context gives the printer's resolution and font metrics without starting a job.
// The caller deletes it; null means that there is no printer name or that the context could not be
// made.
HDC CQVPrint::CreatePrinterIC() const
{
    if (m_printerName.empty())
        return nullptr;
    auto* mode = m_devMode ? static_cast<DEVMODEW*>(::GlobalLock(m_devMode)) : nullptr;
    HDC dc = ::CreateICW(L"WINSPOOL", m_printerName.c_str(), nullptr, mode);
    if (m_devMode)
        ::GlobalUnlock(m_devMode);
    return dc;
}

int CQVPrint::GetPageCount(bool selectionOnly)
{
    if (!m_pDocument)
        return 0;
    HDC dc = CreatePrinterIC();
    if (!dc)
        return 0;
    const int pages = Paginate(dc, selectionOnly);
    // The width cache was made with this context, so it goes before the context does. The page
    // starts and metrics stay.
    DeletePrintFont();
    ::DeleteDC(dc);
    return pages;
}

void CQVPrint::CreatePrintFont(HDC dc)
{
    DeletePrintFont();
    LOGFONTW font{};
    font.lfHeight = PointToFontHeight(m_settings.FontPoint, dc);
    font.lfWeight = FW_NORMAL;
    font.lfCharSet = SHIFTJIS_CHARSET;
    font.lfOutPrecision = OUT_STROKE_PRECIS;
    font.lfClipPrecision = CLIP_STROKE_PRECIS;
    font.lfQuality = DRAFT_QUALITY;
    font.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
    // The structure starts zeroed and the copy stops one short of the array, so a name of 32
    // characters or more is cut to 31 and still ends in a null.
    wcsncpy(font.lfFaceName, m_settings.FontName.c_str(), LF_FACESIZE - 1);
    m_font = ::CreateFontIndirectW(&font);
    // Selected just while the width cache is made; a font still selected into a context cannot be
    // deleted.
    HGDIOBJ old = ::SelectObject(dc, m_font);
    m_widths = std::make_unique<CQVCharWidthCache>(dc, m_font);
    ::SelectObject(dc, old);
}

void CQVPrint::DeletePrintFont()
{
    m_widths.reset();
    if (m_font)
        ::DeleteObject(m_font);
    m_font = nullptr;
}

// Needs m_charWidth and m_lineHeight, so Paginate measures the font first. If one margin is
// negative, the area is the fixed one, three cells in from each side.
RECT CQVPrint::PageArea(HDC dc) const
{
    const int width = ::GetDeviceCaps(dc, HORZRES);
    const int height = ::GetDeviceCaps(dc, VERTRES);
    RECT fixed{3 * m_charWidth, 3 * m_lineHeight, width - 3 * m_charWidth, height - 3 * m_lineHeight};
    const QV_PRINT_SETTINGS& s = m_settings;
    if (s.MarginLeft < 0 || s.MarginTop < 0 || s.MarginRight < 0 || s.MarginBottom < 0)
        return fixed;
    // The margins count from the paper's edges; the device draws from its printable area's.
    const int dpiX = ::GetDeviceCaps(dc, LOGPIXELSX), dpiY = ::GetDeviceCaps(dc, LOGPIXELSY);
    const int offsetX = ::GetDeviceCaps(dc, PHYSICALOFFSETX), offsetY = ::GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int paperWidth = std::max(::GetDeviceCaps(dc, PHYSICALWIDTH), width + offsetX);
    const int paperHeight = std::max(::GetDeviceCaps(dc, PHYSICALHEIGHT), height + offsetY);
    // At 600 dpi a margin of 1000 is 236 pixels. With an offset of 100 and paper 4960 wide, of
    // which 4760 can be printed on, left is 236 - 100 = 136 and right is 4960 - 236 - 100 = 4624.
    // The limits keep the area inside what the device can draw on.
    RECT area{std::max(0, MarginPixels(s.MarginLeft, dpiX) - offsetX), std::max(0, MarginPixels(s.MarginTop, dpiY) - offsetY),
              std::min(width, paperWidth - MarginPixels(s.MarginRight, dpiX) - offsetX),
              std::min(height, paperHeight - MarginPixels(s.MarginBottom, dpiY) - offsetY)};
    // Margins that leave no room for a line and its bands print with the fixed ones.
    if (area.right - area.left < 2 * m_charWidth || area.bottom - area.top < 5 * m_lineHeight)
        return fixed;
    // At least five line heights are left here: two for the header, two for the footer and one row
    // of text.
    return area;
}

// Measures the font, breaks the lines into rows and records where each page starts. The font stays
// alive on return, because PrintPage draws with it; GetPageCount and EndPrintJob delete it. The
// result is 0 without a document or without lines to print.
int CQVPrint::Paginate(HDC dc, bool selectionOnly)
{
    CreatePrintFont(dc);
    HGDIOBJ old = ::SelectObject(dc, m_font);
    SIZE extent{};
    ::GetTextExtentPoint32W(dc, L"xx", 2, &extent);
    // Kept at 1 or more because the row count and the tab stops divide by values built from these
    // two.
    m_lineHeight = std::max<int>(1, extent.cy);
    m_charWidth = std::max<int>(1, extent.cx / 2);
    // GDI font heights are negative when they mean character height, so just the size is used.
    m_lineGap = std::abs(static_cast<int>(PointToFontHeight(m_settings.LineGapPoint, dc)));

    m_pageArea = PageArea(dc);
    RECT text = m_pageArea;
    // Two line heights are set aside at each end even when the header or footer is off, so turning
    // one off does not move the page breaks. 1030 pixels left for rows of 40 + 10 hold 20 rows.
    text.top += 2 * m_lineHeight;
    text.bottom -= 2 * m_lineHeight;
    // A page too small for one line still prints one per page.
    m_linesPerPage = std::max(1, static_cast<int>((text.bottom - text.top) / (m_lineGap + m_lineHeight)));

    m_pages.clear();
    m_firstLine = m_endLine = 0;
    if (m_pDocument) {
        {
            CSingleLock lock(m_pDocument->GetLock());
            m_endLine = m_pDocument->GetLineCount();
            IQVDocumentFormat* format = m_pDocument->GetFormat();
            m_tabWidth = std::max(1, format ? format->GetDocumentSettings()->TabWidth : 4);
            if (selectionOnly && m_selectionPresent) {
                SelectionLines(m_anchor, m_caret, m_selMode, m_firstLine, m_endLine);
                // The selection may name lines that are gone by now. The end is limited first and
                // the start to the end, so the range can be empty but not reversed.
                m_endLine = std::min(m_endLine, m_pDocument->GetLineCount());
                m_firstLine = std::min(m_firstLine, m_endLine);
            }
        }
        m_numberDigits = std::max(4, DecimalDigits(m_endLine));
        // For 12345 lines the numbers take 5 cells and a blank one follows, so the text starts 6
        // cells in.
        m_textLeft = m_pageArea.left + (m_settings.LineNumber ? (m_numberDigits + 1) * m_charWidth : 0);
        m_textWidth = std::max<int>(m_charWidth, m_pageArea.right - m_textLeft);
        // Counted as full from the start, so the first row opens page 1 by the same test that
        // opens later pages.
        int rowsOnPage = m_linesPerPage;
        // The lock is held for a slice of lines at a time, so that an edit from another frame
        // waits for one slice, not the whole pass. Lines an edit took away meanwhile are not laid
        // out (printing clamps to the lines there are then, too).
        for (int32_t line = m_firstLine; line < m_endLine;) {
            // The lock of the previous slice ended with the loop body, so none is held by this
            // loop during the pause.
            if (line > m_firstLine)
                BetweenPaginationSlices();
            CSingleLock lock(m_pDocument->GetLock());
            // The line count is read again under each new lock. The end can only come down, so
            // lines added during the pauses do not extend the range.
            m_endLine = std::min(m_endLine, m_pDocument->GetLineCount());
            // Compares the distance left, so the addition is made only where it stays below
            // m_endLine and cannot overflow.
            const int32_t sliceEnd = m_endLine - line > kPaginateSliceLines ? line + kPaginateSliceLines : m_endLine;
            for (; line < sliceEnd; ++line) {
                const wchar_t* chars = m_pDocument->GetLineText(line);
                const int32_t length = chars ? m_pDocument->GetLineLength(line) : 0;
                GetLineAdvances(dc, chars, length, 0, 0, INT32_MAX, m_rowStarts);
                int x = 0;
                int32_t measured = 0;  // the units x holds the advances of
                const int32_t rows = static_cast<int32_t>(m_rowStarts.size());
                for (int32_t row = 0; row < rows; ++row) {
                    if (rowsOnPage == m_linesPerPage) {
                        const int32_t unit = m_rowStarts[static_cast<size_t>(row)];
                        // Adds on from the last page start, not from the line's start, so a line
                        // running over many pages is summed just once.
                        for (; measured < unit; ++measured)
                            x += m_advances[static_cast<size_t>(measured)];
                        // x is the distance from the line's start, which PrintPage needs for tab
                        // stops. With characters of 10 pixels and 80 to a row, row 2 starts at
                        // unit 160 with x at 1600.
                        m_pages.push_back(QV_PRINT_PAGE_START{line, row, unit, x});
                        rowsOnPage = 0;
                    }
                    ++rowsOnPage;
                }
            }
        }
    }
    ::SelectObject(dc, old);
    ::GetLocalTime(&m_jobTime);
    return static_cast<int>(m_pages.size());
}

void CQVPrint::BetweenPaginationSlices()
{
    ::SwitchToThread();  // a thread waiting for the document's lock may take it now
}

int CQVPrint::GetCharWidth(HDC dc, const wchar_t* text, size_t left)
{
    // A surrogate pair is measured at its first unit. The second adds 0, and an advance of 0
    // cannot begin a row, so the pair is not split.
    if (IS_LOW_SURROGATE(*text))
        return 0;
    return m_widths->GetWidth(dc, m_font, text, left);
}

int CQVPrint::GetUnitAdvance(HDC dc, const wchar_t* text, int32_t length, int32_t index, int x)
{
    if (text[index] == L'\t') {
        const int stop = m_tabWidth * m_charWidth;
        // Never 0: with stops every 40 pixels, a tab at 50 advances 30, and one at 80, already on
        // a stop, advances 40.
        return stop - x % stop;
    }
    if (IsCombiningChar(text + index, static_cast<size_t>(length - index)))
        return 0;
    return GetCharWidth(dc, text + index, static_cast<size_t>(length - index));
}

// Fills m_advances from start on and lists where rows begin, up to maxRows of them. Returns the
// unit after the last one laid out, which is where the last row ends. The x passed in must be the
// width of the line before start, or the tabs would come out differently from Paginate's.
int32_t CQVPrint::GetLineAdvances(HDC dc, const wchar_t* text, int32_t length, int32_t start, int x, int32_t maxRows,
                              std::vector<int32_t>& starts)
{
    // Indexed by place in the line, not in the row. Growing to twice the length spares a resize
    // for each slightly longer line.
    if (static_cast<size_t>(length) > m_advances.size())
        m_advances.resize(static_cast<size_t>(length) * 2);
    // A page laid out before the line was shortened (an edit in another frame) starts at its end.
    start = std::clamp(start, 0, std::max(0, length));
    // An empty line also gets one row, so it keeps its place on the page.
    starts.assign(1, start);
    PrintRowBreaker breaker{m_textWidth};
    int32_t i = start;
    for (; i < length; ++i) {
        // x runs on through the whole line while the breaker restarts its own in each row, so tab
        // stops count from the line's start in continuation rows too.
        const int advance = GetUnitAdvance(dc, text, length, i, x);
        if (breaker.Breaks(advance)) {
            // This unit would open a row beyond the limit, so it is left out and i marks the end
            // of the last row.
            if (static_cast<int32_t>(starts.size()) >= maxRows)
                break;
            starts.push_back(i);
        }
        m_advances[static_cast<size_t>(i)] = advance;
        x += advance;
    }
    return i;
}

// Applies the same row rule to advances that are already known; row 0 is there even when the
// length is 0.
std::vector<int32_t> CQVPrint::BreakRows(const int* advances, int32_t length, int width)
{
    std::vector<int32_t> starts{0};
    PrintRowBreaker breaker{width};
    for (int32_t i = 0; i < length; ++i) {
        if (breaker.Breaks(advances[i]))
            starts.push_back(i);
    }
    return starts;
}

// Job pages count from 1. For pages 3 to 5, job pages 1 to 6 give 3, 4, 5, 3, 4, 5, so each copy
// comes out whole before the next.
int CQVPrint::DocumentPageOf(int jobPage, int from, int to)
{
    const int span = std::max(1, to - from + 1);
    return from + (jobPage - 1) % span;
}

void CQVPrint::SelectionLines(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret, int32_t selMode, int32_t& first,
                              int32_t& end)
{
    int32_t decidingColumn;
    const QV_TEXT_POS* earlier;
    const QV_TEXT_POS* later;
    if (selMode == QV_SELMODE_BOX) {
        const bool anchorFirst = CompareRowOrder(anchor, caret) <= 0;
        earlier = anchorFirst ? &anchor : &caret;
        later = anchorFirst ? &caret : &anchor;
        // In a box the corner further right decides, whichever line it is on: with corners at x 0
        // and 50, the column of the one at 50 counts, so the last line is printed although its own
        // corner may be at column 0.
        decidingColumn = (anchor.x >= caret.x ? anchor : caret).column;
    } else {
        const bool anchorFirst = !IsTextPosBefore(caret, anchor);
        earlier = anchorFirst ? &anchor : &caret;
        later = anchorFirst ? &caret : &anchor;
        decidingColumn = later->column;
    }
    first = earlier->line;
    end = later->line + (decidingColumn != 0 ? 1 : 0);
    // A selection that is there prints at least its first line.
    end = std::max(end, first + 1);
}

// Goes through the text once, so a percent sign inside an inserted path is not expanded again. One
// at the very end is copied as it is.
std::wstring CQVPrint::ExpandTokens(const std::wstring& text, const QV_PRINT_TOKEN_VALUES& values)
{
    std::wstring out;
    out.reserve(text.size() + values.path.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != L'%' || i + 1 >= text.size()) {
            out += text[i];
            continue;
        }
        const SYSTEMTIME& t = values.time;
        switch (text[i + 1]) {
        case L'p': out += std::to_wstring(values.page); break;
        case L'P': out += std::to_wstring(values.pageCount); break;
        case L'f': out += values.path; break;
        case L'F': out += FileNameOf(values.path); break;
        case L'd': out += FormatText(L"%04d/%02d/%02d", int(t.wYear), int(t.wMonth), int(t.wDay)); break;
        case L't': out += FormatText(L"%02d:%02d", int(t.wHour), int(t.wMinute)); break;
        // Copies just the percent sign and reads the next character afresh: on page 3, %%p comes
        // out as %3.
        default: out += text[i]; continue;
        }
        ++i;
    }
    return out;
}

QV_PRINT_TOKEN_VALUES CQVPrint::TokenValues(int page) const
{
    QV_PRINT_TOKEN_VALUES values;
    values.page = page;
    // Counts the whole pagination, not the chosen range: page 3 printed alone out of 10 shows 3
    // and 10.
    values.pageCount = static_cast<int>(m_pages.size());
    if (m_pDocument) {
        const std::wstring& path = m_pDocument->GetPathName();
        values.path = path.empty() ? m_pDocument->GetUntitledName() : path;
    }
    values.time = m_jobTime;
    return values;
}

bool CQVPrint::BeginPrintJob(HDC dc)
{
    // The job's context may measure differently from the information context, so the pages are
    // laid out again on it. The range is not worked out anew; IsValidPage turns down pages that
    // are no longer there.
    Paginate(dc, m_range == QV_PRINT_RANGE_SELECTION);
    return true;
}

void CQVPrint::EndPrintJob(HDC, bool) { DeletePrintFont(); }

bool CQVPrint::IsValidPage(UINT jobPage)
{
    if (!m_pDocument)
        return false;
    // DocumentPageOf wraps round, so job pages beyond the last copy would pass too; the count
    // given in RunJob sets the end.
    const int page = DocumentPageOf(static_cast<int>(jobPage), m_from, m_to);
    return page >= 1 && page <= static_cast<int>(m_pages.size());
}

void CQVPrint::DrawBand(HDC dc, const RECT& band, const std::wstring& text, int32_t pos, int page)
{
    const UINT align = pos == QV_PRINT_POS_CENTER ? DT_CENTER : pos == QV_PRINT_POS_RIGHT ? DT_RIGHT : DT_LEFT;
    const std::wstring expanded = ExpandTokens(text, TokenValues(page));
    RECT r = band;
    // No prefix: an ampersand in a file name is printed, not taken for an accelerator.
    ::DrawTextW(dc, expanded.c_str(), static_cast<int>(expanded.size()), &r,
                align | DT_SINGLELINE | DT_NOPREFIX | DT_TOP | DT_END_ELLIPSIS);
}

void CQVPrint::DrawHeader(HDC dc, RECT& area, int page)
{
    if (m_settings.HeaderPos == QV_PRINT_POS_NONE)
        return;
    DrawBand(dc, RECT{area.left, area.top, area.right, area.top + m_lineHeight}, m_settings.HeaderTxt,
             m_settings.HeaderPos, page);
    area.top += 2 * m_lineHeight;
}

void CQVPrint::DrawFooter(HDC dc, RECT& area, int page)
{
    if (m_settings.FooterPos == QV_PRINT_POS_NONE)
        return;
    DrawBand(dc, RECT{area.left, area.bottom - m_lineHeight, area.right, area.bottom}, m_settings.FooterTxt,
             m_settings.FooterPos, page);
    // PrintPage does not read this bottom edge; m_linesPerPage already leaves room for the footer.
    area.bottom -= 2 * m_lineHeight;
}

bool CQVPrint::PrintPage(UINT jobPage, HDC dc)
{
    const int page = DocumentPageOf(static_cast<int>(jobPage), m_from, m_to);
    if (!m_pDocument || page < 1 || page > static_cast<int>(m_pages.size()))
        return true;
    HGDIOBJ oldFont = ::SelectObject(dc, m_font);
    ::SetTextColor(dc, RGB(0, 0, 0));
    ::SetBkColor(dc, RGB(255, 255, 255));
    ::SetBkMode(dc, TRANSPARENT);
    // A copy, because the header and footer shrink it and m_pageArea has to serve the next page as
    // well.
    RECT area = m_pageArea;
    DrawHeader(dc, area, page);
    DrawFooter(dc, area, page);

    const int x = m_textLeft;
    int y = area.top;
    // Held until the page is drawn, so no edit comes between measuring a line and drawing it.
    CSingleLock lock(m_pDocument->GetLock());
    const int32_t endLine = std::min(m_endLine, m_pDocument->GetLineCount());
    // A copy that the loop moves on. Just the page's first line can start in the middle; row, unit
    // and x go back to 0 for the lines after it.
    QV_PRINT_PAGE_START at = m_pages[static_cast<size_t>(page - 1)];
    // Only what the page shows is measured: a page deep in a long line starts where it starts.
    for (int printed = 0; printed < m_linesPerPage && at.line < endLine; ++at.line, at.row = 0, at.unit = 0, at.x = 0) {
        const wchar_t* chars = m_pDocument->GetLineText(at.line);
        const int32_t length = chars ? m_pDocument->GetLineLength(at.line) : 0;
        const int32_t end = GetLineAdvances(dc, chars, length, at.unit, at.x, m_linesPerPage - printed, m_rowStarts);
        for (size_t r = 0; r < m_rowStarts.size(); ++r, ++printed) {
            // When a page opens with a continuation row, r is 0 but at.row is not, so the line's
            // number is not repeated.
            if (m_settings.LineNumber && at.row == 0 && r == 0) {
                const std::wstring number = std::to_wstring(at.line + 1);
                // Aligned to the right: with 4 digits, the number 12 starts two cells in.
                const int numberX = m_pageArea.left + m_charWidth * (m_numberDigits - static_cast<int>(number.size()));
                RECT box{m_pageArea.left, y, x - m_charWidth, y + m_lineHeight};
                // One cell for each digit, whatever its width in the font, so the digits stand in
                // columns.
                std::vector<int> numberAdvances(number.size(), m_charWidth);
                ::ExtTextOutW(dc, numberX, y, ETO_CLIPPED | ETO_OPAQUE, &box, number.c_str(),
                              static_cast<UINT>(number.size()), numberAdvances.data());
            }
            const int32_t start = m_rowStarts[r];
            const int32_t stop = r + 1 < m_rowStarts.size() ? m_rowStarts[r + 1] : end;
            // Tabs were given their width as advances; a blank stands for their glyph.
            m_rowText.assign(chars ? chars + start : L"", static_cast<size_t>(stop - start));
            std::replace(m_rowText.begin(), m_rowText.end(), L'\t', L' ');
            // Clips a unit wider than the row, which the row rule lets through when it stands
            // alone.
            RECT box{x, y, x + m_textWidth, y + m_lineHeight};
            ::ExtTextOutW(dc, x, y, ETO_CLIPPED | ETO_OPAQUE, &box, m_rowText.c_str(), static_cast<UINT>(m_rowText.size()),
                          m_advances.data() + start);
            y += m_lineGap + m_lineHeight;
        }
    }
    if (m_settings.LineNumber) {
        // The rule runs down the middle of the blank cell between numbers and text, and ends below
        // the last row printed.
        const int lineX = x - m_charWidth / 2;
        ::MoveToEx(dc, lineX, area.top, nullptr);
        ::LineTo(dc, lineX, y);
    }
    ::SelectObject(dc, oldFont);
    return true;
}
