// CQVPrint: prints a document as monospaced text, a document line per printed line and its
// continuation rows where it is wider than the page, with optional line numbers and a header
// and footer made from templates; keeps the print settings ([Print] of Vemo.ini), the chosen
// printer and its device mode.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "document/QVTextPos.h"
#include "platform/PrintJob.h"

class CQVCharWidthCache;
class CQVDocument;
class CQVEditorView;
class CQVPrintDlg;

enum QV_PRINT_RANGE : int32_t {
    QV_PRINT_RANGE_ALL = 0,
    QV_PRINT_RANGE_SELECTION = 1,
    QV_PRINT_RANGE_PAGES = 2,
};

enum QV_PRINT_POS : int32_t {
    QV_PRINT_POS_NONE = 0,
    QV_PRINT_POS_LEFT = 1,
    QV_PRINT_POS_CENTER = 2,
    QV_PRINT_POS_RIGHT = 3,
};

// The settings of [Print]; the member initialisers are the values of missing keys.
struct QV_PRINT_SETTINGS {
    std::wstring FontName = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";  // ＭＳ ゴシック
    int32_t FontPoint = 10;
    int32_t LineGapPoint = 0;
    int32_t LineNumber = 0;
    int32_t HeaderPos = QV_PRINT_POS_LEFT;
    int32_t FooterPos = QV_PRINT_POS_CENTER;
    std::wstring HeaderTxt = L"%f";
    std::wstring FooterTxt = L"- %p - ";
    // The margins chosen in page setup, in hundredths of a millimetre from the paper's edges;
    // -1 (never chosen) keeps 3 character widths at the sides and 3 line heights above and below.
    int32_t MarginLeft = -1;
    int32_t MarginTop = -1;
    int32_t MarginRight = -1;
    int32_t MarginBottom = -1;

    bool operator==(const QV_PRINT_SETTINGS&) const = default;
};

// What the print dialog hands over when the user prints.
struct QV_PRINT_DIALOG_VALUES {
    QV_PRINT_SETTINGS settings;
    int32_t range = QV_PRINT_RANGE_ALL;
    int32_t from = 1;
    int32_t to = 1;
    int32_t copies = 1;
};

// The values the header and footer fields stand for.
struct QV_PRINT_TOKEN_VALUES {
    int page = 1;
    int pageCount = 1;
    std::wstring path;  // the document's path, or its untitled name
    SYSTEMTIME time{};  // local time of the job
};

// Where a printed page starts: a document line and the row of it (rows past the first are the
// continuation of a line wider than the page), with the row's first unit and the line's width
// before it, so that a page of a long line is measured from there and not from the line's start.
struct QV_PRINT_PAGE_START {
    int32_t line = 0;
    int32_t row = 0;
    int32_t unit = 0;
    int x = 0;
};

// Thread: every member belongs to the UI thread that runs Print or PageSetup; frames of other
// UI threads share the singleton, so both take it for their whole run through m_busy and a
// second caller meanwhile is refused (Print and PageSetup answer false) instead of waiting.
// The document's lines are read under the document's lock, which the pagination takes for slices
// of kPaginateSliceLines lines so that another frame's edit of a long document waits for one
// slice, not the whole pass.
class CQVPrint : public CPrintJobInfo {
public:
    static constexpr int32_t kPaginateSliceLines = 4096;
    static CQVPrint* GetInstance();
    static void DestroyInstance();

    // Settings from iniPath (Vemo.ini of the settings folder for the singleton); the printer is
    // the system's default one, when there is one and it is asked for.
    explicit CQVPrint(const std::wstring& iniPath, bool takeDefaultPrinter = true);
    ~CQVPrint() override;
    CQVPrint(const CQVPrint&) = delete;
    CQVPrint& operator=(const CQVPrint&) = delete;

    // The print command: the dialog, then the job. False when nothing could start (no
    // document, another frame printing, no printer: the user is told of the last).
    bool Print(CQVDocument* document, CQVEditorView* view);
    // The page-setup command: paper, orientation, printer and margins.
    bool PageSetup();

    void LoadSettings();
    // Writes only the values that differ from the defaults and flushes the file.
    void SaveSettings();
    QV_PRINT_SETTINGS& Settings() { return m_settings; }

    // ---- The printer ----
    bool HasPrinter() const { return !m_printerName.empty(); }
    const std::wstring& GetPrinterName() const { return m_printerName; }
    // The kept device mode (locked while the pointer is used), or null.
    HGLOBAL GetDevMode() const { return m_devMode; }
    // Takes the printer and a device mode (the global memory is owned from here on; null asks
    // the printer for its own). False when the printer cannot be opened: nothing changes.
    bool ChoosePrinter(const std::wstring& name, HGLOBAL devMode);
    // The devices of the kept printer as a DEVNAMES block for the common dialogs (caller frees).
    HGLOBAL MakeDevNames() const;
    // Takes what a print or page-setup common dialog handed back (both blocks freed here).
    bool TakeDialogPrinter(HGLOBAL devMode, HGLOBAL devNames);

    // ---- Used by the dialog ----
    // The pages the settings give on the kept printer (the selection only when asked); 0 when
    // no device context can be made for the printer.
    int GetPageCount(bool selectionOnly);
    void TakeDialogValues(const QV_PRINT_DIALOG_VALUES& values);
    bool HasSelection() const;

    // ---- The job (also driven directly on a metafile or memory DC) ----
    // Sets the document and the selection that a page count or a job measures.
    void SetDocument(CQVDocument* document, const QV_TEXT_POS* anchor = nullptr, const QV_TEXT_POS* caret = nullptr,
                     int32_t selMode = QV_SELMODE_NONE);
    void SetPageRange(int32_t range, int32_t from, int32_t to) { m_range = range, m_from = from, m_to = to; }
    // Measures the DC and lays the lines out onto pages; answers the page count.
    int Paginate(HDC dc, bool selectionOnly);
    bool BeginPrintJob(HDC dc) override;
    void EndPrintJob(HDC dc, bool done) override;
    bool PrintPage(UINT jobPage, HDC dc) override;
    bool IsValidPage(UINT jobPage) override;

    int GetLinesPerPage() const { return m_linesPerPage; }
    int GetLineHeight() const { return m_lineHeight; }
    int GetCharWidth() const { return m_charWidth; }
    int GetFirstLine() const { return m_firstLine; }
    int GetEndLine() const { return m_endLine; }
    const std::vector<QV_PRINT_PAGE_START>& GetPageStarts() const { return m_pages; }
    void SetJobTime(const SYSTEMTIME& time) { m_jobTime = time; }

    // ---- The rules, with nothing of a printer in them ----
    // The document page that job page p (from 1) prints: the pages from..to over and over, one
    // pass per copy.
    static int DocumentPageOf(int jobPage, int from, int to);
    // The lines a selection prints, [first, end): an end at column 0 of its line leaves that
    // line out (a box: the column of the end further right decides).
    static void SelectionLines(const QV_TEXT_POS& anchor, const QV_TEXT_POS& caret, int32_t selMode, int32_t& first,
                               int32_t& end);
    // The template with %p, %P, %f, %F, %d and %t replaced in one pass over it, so that what a
    // field puts in (a path holding "%d") is never read as a field again.
    static std::wstring ExpandTokens(const std::wstring& text, const QV_PRINT_TOKEN_VALUES& values);
    // Where the rows of a line start, as indexes into it: a row ends before the unit that would
    // pass width; a unit of no width (a low surrogate, a combining mark) stays with the one
    // before, and every row holds at least one unit. An empty line is one row.
    static std::vector<int32_t> BreakRows(const int* advances, int32_t length, int width);

    // Tells the user (a message box over the active window); tests record it instead.
    virtual void TellUser(const std::wstring& text);

protected:
    // Runs the print dialog; IDOK hands its values over through values. Tests answer it.
    virtual INT_PTR RunDialog(bool selectionAvailable, QV_PRINT_DIALOG_VALUES& values);
    // Runs the job on the kept printer; false with the user told when it failed.
    virtual bool RunJob(const std::wstring& jobName, UINT jobPages);
    // Called between two slices of the pagination, with the document's lock released: the
    // default gives the processor to another thread. Tests edit the document there.
    virtual void BetweenPaginationSlices();

private:
    class BusyScope;

    // The advance of the unit at index (x: the line's width before it, for a tab's stop).
    int GetUnitAdvance(HDC dc, const wchar_t* text, int32_t length, int32_t index, int x);
    // The advances of the line's units from start on into m_advances (x: the line's width
    // before start), breaking it into rows at the text's width as BreakRows does, no more than
    // maxRows of them: starts gets where each row begins; answers where the last one ends.
    int32_t GetLineAdvances(HDC dc, const wchar_t* text, int32_t length, int32_t start, int x, int32_t maxRows,
                        std::vector<int32_t>& starts);
    int GetCharWidth(HDC dc, const wchar_t* text, size_t left);
    void CreatePrintFont(HDC dc);
    void DeletePrintFont();
    void DrawHeader(HDC dc, RECT& area, int page);
    void DrawFooter(HDC dc, RECT& area, int page);
    void DrawBand(HDC dc, const RECT& band, const std::wstring& text, int32_t pos, int page);
    // The printable area of the page before the header and footer bands.
    RECT PageArea(HDC dc) const;
    HDC CreatePrinterIC() const;
    QV_PRINT_TOKEN_VALUES TokenValues(int page) const;
    void ClosePrinter();

    std::wstring m_iniPath;
    QV_PRINT_SETTINGS m_settings;
    std::wstring m_printerName;
    HANDLE m_printer = nullptr;
    HGLOBAL m_devMode = nullptr;
    std::atomic<bool> m_busy{false};

    CQVDocument* m_pDocument = nullptr;
    bool m_selectionPresent = false;
    QV_TEXT_POS m_anchor;
    QV_TEXT_POS m_caret;
    int32_t m_selMode = QV_SELMODE_NONE;

    std::vector<int> m_advances = std::vector<int>(1024);
    std::vector<int32_t> m_rowStarts;
    std::wstring m_rowText;
    HFONT m_font = nullptr;
    std::unique_ptr<CQVCharWidthCache> m_widths;
    int m_lineHeight = 0;
    int m_charWidth = 0;
    int m_lineGap = 0;
    int m_linesPerPage = 1;
    int m_numberDigits = 4;
    int m_textLeft = 0;   // x of the text, after the line numbers
    int m_textWidth = 0;  // the width rows are broken at
    int m_tabWidth = 4;
    RECT m_pageArea{};
    int32_t m_firstLine = 0;
    int32_t m_endLine = 0;
    std::vector<QV_PRINT_PAGE_START> m_pages;
    int32_t m_range = QV_PRINT_RANGE_ALL;
    int32_t m_from = 1;
    int32_t m_to = 1;
    int32_t m_copies = 1;
    SYSTEMTIME m_jobTime{};
};
