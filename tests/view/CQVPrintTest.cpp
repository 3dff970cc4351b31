// Printing: rows broken at the page width, pagination (wrapping, double-width text, selections,
// page ranges and copies), header and footer fields, the [Print] settings, what a page draws
// (into an enhanced metafile), and one print command at a time across threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "document/CQVCmdDelete.h"
#include "document/CQVCmdInsert.h"
#include "settings/CQVProfile.h"
#include "tests/document/DocumentTestDoubles.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/TestLayout.h"
#include "view/CQVPrint.h"

namespace {

std::wstring Repeat(const std::wstring& unit, int n)
{
    std::wstring s;
    for (int i = 0; i < n; ++i)
        s += unit;
    return s;
}

// n lines of "line i" text joined by "\n".
std::wstring Lines(int n, int firstNumber = 1)
{
    std::wstring s;
    // The break goes before each number but the first, so Lines(3) is "1\n2\n3": three document
    // lines and no empty fourth. The page counts expected below depend on that.
    for (int i = 0; i < n; ++i)
        s += (i ? L"\n" : L"") + std::to_wstring(firstNumber + i);
    return s;
}

// A print object over a scratch Vemo.ini that measures on a screen-compatible DC with a font of
// known cells: at 12 points on 96 dpi the print font is 16 pixels, 8 for ASCII and 16 for kanji.
struct PrintBench {
    ScratchFolder folder;
    TestLayout layout;
    // Declared after folder and layout: its initializer takes the path from folder, and members
    // are destroyed in reverse, so the print object goes before the document that SetDocument
    // pointed it at.
    CQVPrint print{folder / L"Vemo.ini"};
    HDC dc = CreateCompatibleDC(nullptr);

    PrintBench()
    {
        print.Settings().FontPoint = 12;
        print.Settings().FontName = L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF";  // ＭＳ ゴシック
    }
    ~PrintBench() { DeleteDC(dc); }

    void WithoutHeaderAndFooter()
    {
        print.Settings().HeaderPos = QV_PRINT_POS_NONE;
        print.Settings().FooterPos = QV_PRINT_POS_NONE;
    }

    // The page metrics the font gives, found by paginating one line.
    void Measure(int& linesPerPage, int& columns)
    {
        // One character is enough, since only the metrics are wanted. The pass has to run before
        // the getters are read, and it leaves the bench pointed at layout.document, which later
        // steps rely on when they change only the text.
        layout.SetText(L"x");
        print.SetDocument(&layout.document);
        print.Paginate(dc, false);
        linesPerPage = print.GetLinesPerPage();
        // Six character widths are margin, three of them on the left, where the drawing test finds
        // the text to start. On a device 1920 pixels wide with 8-pixel cells, 1920 - 48 = 1872
        // pixels give 234 columns; a partial cell is dropped. This holds for pages without line
        // numbers.
        const int width = GetDeviceCaps(dc, HORZRES) - 6 * print.GetCharWidth();
        columns = width / print.GetCharWidth();
    }
};

// Reduces each page start to its line and the wrapped row within that line, which is all the
// expected tables spell out; AllStarts keeps the other two fields as well.
std::vector<std::pair<int, int>> Starts(const CQVPrint& print)
{
    std::vector<std::pair<int, int>> out;
    for (const QV_PRINT_PAGE_START& s : print.GetPageStarts())
        out.emplace_back(s.line, s.row);
    return out;
}

// A print object that runs a step of the test between slices of its pagination.
class SlicedPrint : public CQVPrint {
public:
    using CQVPrint::CQVPrint;
    std::function<void()> betweenSlices;

protected:
    // Paginate calls this hook between two slices of its pass, so whatever the test puts into
    // betweenSlices runs in the middle of a pagination. An empty function is skipped, which lets
    // the same object run an undisturbed pass too.
    void BetweenPaginationSlices() override
    {
        if (betweenSlices)
            betweenSlices();
    }
};

// Takes all four fields of a page start, so that comparing two passes also covers the unit and the
// horizontal place at which a page resumes inside a wrapped line.
std::vector<std::tuple<int32_t, int32_t, int32_t, int>> AllStarts(const CQVPrint& print)
{
    std::vector<std::tuple<int32_t, int32_t, int32_t, int>> out;
    for (const QV_PRINT_PAGE_START& s : print.GetPageStarts())
        out.emplace_back(s.line, s.row, s.unit, s.x);
    return out;
}

}  // namespace

TEST(CQVPrint, BreaksRowsAtTheWidth)
{
    // Each case gives one advance per UTF-16 unit and expects the index of the unit that starts
    // each row. In "mixed widths" 10 + 10 + 20 = 40 fits in 50, the next 20 would make 60, so row
    // two starts at unit 3. Units of zero advance add nothing and stay on the row of the unit
    // before them, even when that row is full; an empty line still has one row, starting at 0.
    const struct {
        const char* what;
        std::vector<int> advances;
        int width;
        std::vector<int32_t> starts;
    } cases[] = {
        {"empty line", {}, 50, {0}},
        {"fits exactly", {10, 10, 10, 10, 10}, 50, {0}},
        {"one over", {10, 10, 10, 10, 10, 10}, 50, {0, 5}},
        {"double width", {20, 20, 20, 20, 20}, 50, {0, 2, 4}},
        {"mixed widths", {10, 10, 20, 20, 10}, 50, {0, 3}},
        {"a mark of no width stays with its base", {10, 10, 10, 10, 10, 0, 10}, 50, {0, 6}},
        {"a surrogate pair is not split", {10, 10, 10, 10, 20, 0}, 50, {0, 4}},
        {"a unit wider than the row gets a row of its own", {60, 60, 10}, 50, {0, 1, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVPrint::BreakRows(c.advances.data(), static_cast<int32_t>(c.advances.size()), c.width), c.starts)
            << c.what;
}

TEST(CQVPrint, PaginatesWithWrappingWideTextAndSelections)
{
    PrintBench bench;
    int lpp = 0, columns = 0;
    bench.Measure(lpp, columns);
    ASSERT_EQ(bench.print.GetCharWidth(), 8);
    ASSERT_GT(lpp, 10);
    ASSERT_GT(columns, 20);
    // Kanji take two cells, so an odd column is left blank: 21 columns are 168 pixels, which hold
    // 10 kanji of 16 pixels.
    const int wideFit = columns * 8 / 16;  // kanji in one row

    const QV_TEXT_POS selStart = MakeTextPos(2, 3), selEnd = MakeTextPos(0, 3 + lpp + 5);
    QV_TEXT_POS boxLeft = MakeTextPos(0, 4), boxRight = MakeTextPos(1, 6);
    boxRight.x = 1;
    // The expected starts are (line, row) pairs, both from 0. In the carry-over case lpp - 1 short
    // lines leave one free row on page one; the kanji line needs three rows, its row 0 takes the
    // free one, and page two starts at {lpp - 1, 1}. In the two wrapping cases before and after
    // it, the wrapped text takes three rows and lpp - 3 short lines fill the page exactly, so one
    // row too many would show as a second page.
    const struct {
        const char* what;
        std::wstring text;
        bool selection;
        QV_TEXT_POS anchor, caret;
        int32_t mode;
        std::vector<std::pair<int, int>> starts;
    } cases[] = {
        {"two full pages", Lines(2 * lpp), false, {}, {}, 0, {{0, 0}, {lpp, 0}}},
        {"one line more starts a third", Lines(2 * lpp + 1), false, {}, {}, 0, {{0, 0}, {lpp, 0}, {2 * lpp, 0}}},
        {"a line twice the width and one more takes three rows",
         Repeat(L"a", 2 * columns + 1) + L"\n" + Lines(lpp - 3), false, {}, {}, 0, {{0, 0}}},
        {"a wrapped line carries over to the next page",
         Lines(lpp - 1) + L"\n" + Repeat(L"\x6F22", 2 * wideFit + 1), false, {}, {}, 0, {{0, 0}, {lpp - 1, 1}}},
        {"double-width text wraps at half the characters",
         Repeat(L"\x6F22", wideFit) + L"\n" + Repeat(L"\x6F22", wideFit + 1) + L"\n" + Lines(lpp - 3), false, {}, {}, 0,
         {{0, 0}}},
        {"a stream selection ending at a line's start leaves that line out", Lines(3 * lpp), true, selEnd, selStart,
         QV_SELMODE_STREAM, {{3, 0}, {3 + lpp, 0}}},
        {"a box selection counts its right column", Lines(20), true, boxLeft, boxRight, QV_SELMODE_BOX, {{4, 0}}},
    };
    for (const auto& c : cases) {
        bench.layout.SetText(c.text);
        if (c.selection)
            bench.print.SetDocument(&bench.layout.document, &c.anchor, &c.caret, c.mode);
        else
            bench.print.SetDocument(&bench.layout.document);
        const int pages = bench.print.Paginate(bench.dc, c.selection);
        EXPECT_EQ(Starts(bench.print), c.starts) << c.what;
        EXPECT_EQ(pages, static_cast<int>(c.starts.size())) << c.what;
    }
    // The selection cases' printed lines.
    bench.layout.SetText(Lines(3 * lpp));
    // The loop leaves only its last case's state behind, so both selections are set and paginated
    // again before their line ranges are read.
    bench.print.SetDocument(&bench.layout.document, &selEnd, &selStart, QV_SELMODE_STREAM);
    bench.print.Paginate(bench.dc, true);
    EXPECT_EQ(bench.print.GetFirstLine(), 3);
    EXPECT_EQ(bench.print.GetEndLine(), 3 + lpp + 5);
    bench.print.SetDocument(&bench.layout.document, &boxLeft, &boxRight, QV_SELMODE_BOX);
    bench.print.Paginate(bench.dc, true);
    EXPECT_EQ(bench.print.GetEndLine(), 7);
}

TEST(CQVPrint, HeaderOffKeepsTheLinesPerPageAndATinyPageStillPrints)
{
    PrintBench bench;
    int lpp = 0, columns = 0;
    bench.Measure(lpp, columns);
    bench.WithoutHeaderAndFooter();
    bench.print.Paginate(bench.dc, false);
    // Leaving out the header moves the text up but does not add lines to the page, so switching it
    // on or off does not change which lines fall on which page.
    EXPECT_EQ(bench.print.GetLinesPerPage(), lpp);

    // A font taller than the page: one line a page, never a division by zero.
    bench.print.Settings().FontPoint = 1000;
    // Only the text changes here; the print object still points at this document from Measure. The
    // lines are single digits because one character takes one row however narrow the row is, so
    // three lines give exactly three pages.
    bench.layout.SetText(Lines(3));
    EXPECT_EQ(bench.print.Paginate(bench.dc, false), 3);
    EXPECT_EQ(bench.print.GetLinesPerPage(), 1);
}

TEST(CQVPrint, JobPagesRepeatTheRangeOncePerCopy)
{
    // Copies come out collated: two copies of pages 2-3 are 2, 3, 2, 3 and not 2, 2, 3, 3. The
    // cases agree with from + (p - 1) mod (to - from + 1); job page 3 of that range gives 2 + 2
    // mod 2 = 2.
    const struct {
        int from, to;
        std::vector<int> pages;  // job pages 1.. map to these document pages
    } cases[] = {
        {2, 3, {2, 3, 2, 3}},
        {1, 1, {1, 1, 1}},
        {1, 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        std::vector<int> got;
        for (int p = 1; p <= static_cast<int>(c.pages.size()); ++p)
            got.push_back(CQVPrint::DocumentPageOf(p, c.from, c.to));
        EXPECT_EQ(got, c.pages) << c.from << "-" << c.to;
    }
}

TEST(CQVPrint, ExpandsHeaderAndFooterFieldsOnce)
{
    QV_PRINT_TOKEN_VALUES v;
    v.page = 2;
    v.pageCount = 5;
    v.path = L"C:\\%d\\%p\\\x8A66\x9A13.txt";  // 試験
    v.time.wYear = 2026, v.time.wMonth = 3, v.time.wDay = 7, v.time.wHour = 9, v.time.wMinute = 5;
    // Fields are case-sensitive: %p is the page and %P the page count, %F the file name and %f the
    // whole path. An unknown field such as %x, a percent sign before a space and one at the end of
    // the text are kept as written.
    const struct {
        std::wstring text, expected;
    } cases[] = {
        {L"- %p - ", L"- 2 - "},
        {L"%p/%P", L"2/5"},
        {L"%F", L"\x8A66\x9A13.txt"},
        {L"%f", L"C:\\%d\\%p\\\x8A66\x9A13.txt"},  // what the path holds is not read as fields
        {L"%d %t", L"2026/03/07 09:05"},
        {L"100% %x %", L"100% %x %"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CQVPrint::ExpandTokens(c.text, v), c.expected);

    // A path without a backslash is its own file name, so an untitled document's name is printed
    // whole.
    QV_PRINT_TOKEN_VALUES untitled;
    untitled.path = L"\x7121\x984C-3";  // 無題-3
    EXPECT_EQ(CQVPrint::ExpandTokens(L"%F", untitled), L"\x7121\x984C-3");
}

TEST(CQVPrint, KeepsOnlyChangedSettingsInThePrintSection)
{
    ScratchFolder folder;
    const std::wstring ini = folder / L"Vemo.ini";
    CQVProfile* profile = CQVProfile::GetInstance();
    {
        CQVPrint print(ini);
        EXPECT_EQ(print.Settings(), QV_PRINT_SETTINGS());
        EXPECT_EQ(print.Settings().FontName, L"\xFF2D\xFF33 \x30B4\x30B7\x30C3\x30AF");
        EXPECT_EQ(print.Settings().FooterTxt, L"- %p - ");
        // Nothing differs from the defaults yet, so saving must not even create the section.
        print.SaveSettings();
        EXPECT_FALSE(profile->HasSection(L"Print", ini.c_str()));

        print.Settings().LineNumber = 1;
        print.Settings().HeaderTxt = L"%F %d";
        print.SaveSettings();
        QV_PROFILE_SECTION section;
        ASSERT_TRUE(profile->GetSection(L"Print", ini.c_str(), section));
        // The whole key map is compared, so a default value written beside the two changed ones
        // fails the test as surely as a missing key.
        const std::map<std::wstring, std::wstring> expected{{L"HeaderTxt", L"%F %d"}, {L"LineNumber", L"1"}};
        EXPECT_EQ(section.keys, expected);
    }
    // A second object reads back what the first one saved. FontPoint was not written, so it comes
    // from the defaults.
    CQVPrint again(ini);
    EXPECT_EQ(again.Settings().LineNumber, 1);
    EXPECT_EQ(again.Settings().HeaderTxt, L"%F %d");
    EXPECT_EQ(again.Settings().FontPoint, 10);
    profile->CloseFile(ini.c_str());
}

namespace {

// One text output call as the metafile recorded it: its string, its reference point and one
// advance per unit, or no advances when the record carries none.
struct DrawnText {
    std::wstring text;
    int x, y;
    std::vector<int> advances;
};

// Called by EnumEnhMetaFile for each record, with out pointing at the vector DrawPage fills. The
// string and advance offsets in a text record count from the start of the record, hence the byte
// pointer.
int CALLBACK CollectText(HDC, HANDLETABLE*, const ENHMETARECORD* record, int, LPARAM out)
{
    if (record->iType == EMR_EXTTEXTOUTW) {
        const auto* t = reinterpret_cast<const EMREXTTEXTOUTW*>(record);
        const BYTE* base = reinterpret_cast<const BYTE*>(record);
        const auto* chars = reinterpret_cast<const wchar_t*>(base + t->emrtext.offString);
        std::vector<int> advances;
        if (t->emrtext.offDx) {
            const auto* dx = reinterpret_cast<const INT*>(base + t->emrtext.offDx);
            advances.assign(dx, dx + t->emrtext.nChars);
        }
        reinterpret_cast<std::vector<DrawnText>*>(out)->push_back({std::wstring(chars, t->emrtext.nChars),
                                                                    t->emrtext.ptlReference.x,
                                                                    t->emrtext.ptlReference.y, advances});
    }
    // A nonzero result goes on to the next record; zero would end the enumeration there.
    return 1;
}

// The texts one page draws, recorded in an enhanced metafile.
std::vector<DrawnText> DrawPage(CQVPrint& print, UINT jobPage)
{
    HDC screen = GetDC(nullptr);
    HDC dc = CreateEnhMetaFileW(screen, nullptr, nullptr, nullptr);
    ReleaseDC(nullptr, screen);
    // Each call runs a whole job around a single page, in the order begin, pre-print, print,
    // post-print, end. Settings changed between two calls therefore show in the second.
    EXPECT_TRUE(print.BeginPrintJob(dc));
    print.PrePrintPage(jobPage, dc);
    print.PrintPage(jobPage, dc);
    print.PostPrintPage(jobPage, dc);
    print.EndPrintJob(dc, true);
    // Closing ends the recording and uses up the device context; what remains is the metafile
    // handle, which must be deleted after it has been read.
    HENHMETAFILE file = CloseEnhMetaFile(dc);
    std::vector<DrawnText> out;
    EnumEnhMetaFile(nullptr, file, CollectText, &out, nullptr);
    DeleteEnhMetaFile(file);
    return out;
}

const DrawnText* Find(const std::vector<DrawnText>& texts, const std::wstring& text)
{
    for (const DrawnText& t : texts)
        if (t.text == text)
            return &t;
    return nullptr;
}

}  // namespace

TEST(CQVPrint, DrawsAPageWithHeaderFooterAndLineNumbers)
{
    PrintBench bench;
    int lpp = 0, columns = 0;
    bench.Measure(lpp, columns);
    std::wstring text;
    for (int i = 1; i <= 3 * lpp; ++i)
        text += (i > 1 ? L"\n" : L"") + std::wstring(L"\x884C") + std::to_wstring(i) + (i == lpp + 2 ? L"\tx" : L"");
    bench.layout.SetText(text);
    bench.layout.document.SetPathName(L"C:\\docs\\R&D\\\x8A66\x9A13.txt");
    // A reference to the live settings: the changes to s further down reach the print object
    // directly.
    QV_PRINT_SETTINGS& s = bench.print.Settings();
    s.HeaderTxt = L"%F (%p/%P)";
    s.HeaderPos = QV_PRINT_POS_RIGHT;
    s.LineNumber = 1;
    bench.print.SetDocument(&bench.layout.document);
    bench.print.SetPageRange(QV_PRINT_RANGE_PAGES, 2, 3);

    // Job page 3 of two copies of pages 2-3 is document page 2 again.
    const std::vector<DrawnText> page = DrawPage(bench.print, 3);
    const DrawnText* header = Find(page, L"\x8A66\x9A13.txt (2/3)");
    const DrawnText* footer = Find(page, L"- 2 - ");
    const DrawnText* first = Find(page, L"\x884C" + std::to_wstring(lpp + 1));
    const DrawnText* last = Find(page, L"\x884C" + std::to_wstring(2 * lpp));
    const DrawnText* number = Find(page, std::to_wstring(lpp + 1));
    ASSERT_TRUE(header && footer && first && last && number);
    EXPECT_TRUE(Find(page, L"\x884C" + std::to_wstring(lpp + 2) + L" x")) << "a tab prints as a blank";
    // Lines lpp and 2 * lpp + 1 are the neighbours on pages 1 and 3; finding either would mean the
    // page is off by a line.
    EXPECT_FALSE(Find(page, L"\x884C" + std::to_wstring(lpp)));
    EXPECT_FALSE(Find(page, L"\x884C" + std::to_wstring(2 * lpp + 1)));
    const int cw = bench.print.GetCharWidth(), lh = bench.print.GetLineHeight();
    EXPECT_LT(header->y, first->y);
    EXPECT_GT(footer->y, last->y);
    EXPECT_GT(header->x, first->x) << "right-aligned header";
    // Three cells of margin, four of digits and one of gap. With 8-pixel cells the text starts at
    // 64. Numbers are right-aligned in their four cells, so a two-digit one starts at 24 + 8 * 2 =
    // 40.
    EXPECT_EQ(first->x, 3 * cw + 5 * cw) << "the text follows the four-digit number column and a gap";
    EXPECT_EQ(first->y, 3 * lh + 2 * lh);
    EXPECT_EQ(number->x, 3 * cw + cw * (4 - static_cast<int>(std::to_wstring(lpp + 1).size())));

    // Without a header the text starts two line heights higher.
    s.HeaderPos = QV_PRINT_POS_NONE;
    s.LineNumber = 0;
    // Job page 1 of the range 2-3 is document page 2, which still begins with line lpp + 1 because
    // the lines per page do not depend on the header.
    const std::vector<DrawnText> bare = DrawPage(bench.print, 1);
    const DrawnText* bareFirst = Find(bare, L"\x884C" + std::to_wstring(lpp + 1));
    ASSERT_TRUE(bareFirst);
    EXPECT_EQ(bareFirst->y, 3 * lh);
    EXPECT_EQ(bareFirst->x, 3 * cw);
    EXPECT_FALSE(Find(bare, L"\x8A66\x9A13.txt (2/3)"));
}

// A page deep in a line that wraps over several pages is measured from where it starts: its rows
// go on from the last page's, and a tab still reaches the next stop counted from the line's start.
TEST(CQVPrint, PagesOfALongLineGoOnWhereTheLastOneEnded)
{
    PrintBench bench;
    int lpp = 0, columns = 0;
    bench.Measure(lpp, columns);
    bench.WithoutHeaderAndFooter();
    // The repeated piece has eight units, so the line would need 8 / 3, or about 2.7, pages if
    // each tab took only one cell. Tabs reaching for their stops can only add to that, hence at
    // least three pages.
    const std::wstring line = Repeat(L"ab\tcde\tf", columns * lpp / 3);
    bench.layout.SetText(line);
    bench.print.SetDocument(&bench.layout.document);
    const int pages = bench.print.Paginate(bench.dc, false);
    ASSERT_GE(pages, 3);
    bench.print.SetPageRange(QV_PRINT_RANGE_ALL, 1, pages);

    std::wstring printed;
    std::vector<int> advances;
    for (int page = 1; page <= pages; ++page) {
        // The rows are joined as drawn, without any filtering. That works only because header and
        // footer are off, as their texts would otherwise end up between the pages.
        for (const DrawnText& row : DrawPage(bench.print, static_cast<UINT>(page))) {
            printed += row.text;
            advances.insert(advances.end(), row.advances.begin(), row.advances.end());
        }
    }
    std::wstring blanks = line;
    std::replace(blanks.begin(), blanks.end(), L'\t', L' ');
    ASSERT_EQ(printed, blanks) << "every unit once, in order";
    const int stop = bench.layout.document.GetFormat()->GetDocumentSettings()->TabWidth * bench.print.GetCharWidth();
    std::vector<int> expected;
    // x runs on from the line's start and is not reset at a row or page break. With stops 32
    // pixels apart and 8-pixel cells, "ab" ends at 16 and its tab is 16 wide; "cde" then ends at
    // 56 and its tab is 8 wide. A tab exactly on a stop takes a full 32.
    int x = 0;
    for (wchar_t c : line) {
        expected.push_back(c == L'\t' ? stop - x % stop : bench.print.GetCharWidth());
        x += expected.back();
    }
    EXPECT_EQ(advances, expected);
}

// Another frame edits a long document while it is paginated: between slices of the pass the
// lock is free, so the edit goes in then instead of waiting for the whole pass, and the pages
// come out as for the edited text: lines it took away are not laid out, a line it lengthened
// is laid out as it is now.
TEST(CQVPrint, AnEditFromAnotherThreadGoesInBetweenSlicesOfThePagination)
{
    constexpr int32_t kSlice = CQVPrint::kPaginateSliceLines;
    // Long enough for several breaks in the pass, so an edit made at the first break can touch
    // slices that are not laid out yet.
    constexpr int32_t kLines = 3 * kSlice + 100;
    struct Case {
        const char* name;
        bool selection;
        std::function<void(CQVDocument&)> edit;
    };
    // Deletes from the end of line - 1 to the end of the last line, including the break between
    // them, so exactly line lines remain and no empty one is left at the end.
    const auto cutFrom = [](CQVDocument& doc, int32_t line) {
        const int32_t last = doc.GetLineCount() - 1;
        CQVCmdDelete cut(MakeTextPos(doc.GetLineLength(line - 1), line - 1), MakeTextPos(doc.GetLineLength(last), last));
        doc.ExecuteCommand(&cut, false);
    };
    const Case cases[] = {
        {"the lines after the first slice taken away", false, [&](CQVDocument& doc) { cutFrom(doc, kSlice); }},
        {"the last slice partly taken away", false, [&](CQVDocument& doc) { cutFrom(doc, 2 * kSlice + 7); }},
        {"a later line lengthened to wrap over pages", false,
         [](CQVDocument& doc) {
             const std::wstring wide = Repeat(L"\x6F22", 20000);
             CQVCmdInsert insert(MakeTextPos(0, 2 * kSlice + 3), wide.c_str(), static_cast<int32_t>(wide.size()));
             doc.ExecuteCommand(&insert, false);
         }},
        {"a selection's end taken away", true, [&](CQVDocument& doc) { cutFrom(doc, kSlice + 50); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder folder;
        TestLayout layout;
        SlicedPrint print(folder / L"Vemo.ini");
        HDC dc = CreateCompatibleDC(nullptr);
        SetDocText(layout.document, Lines(kLines));
        const QV_TEXT_POS anchor = MakeTextPos(0, 10), caret = MakeTextPos(0, kLines - 10);
        // The selection is set in every case, but the flag given to Paginate decides whether it
        // counts; with false the whole document is laid out.
        print.SetDocument(&layout.document, &anchor, &caret, QV_SELMODE_STREAM);
        int slicesSeen = 0;
        bool editWentIn = false;
        // Only the first break makes the edit; later breaks are just counted. std::launch::async
        // forces a thread of its own, and the future waits for that thread when it goes out of
        // scope, so the edit cannot outlive what it refers to.
        print.betweenSlices = [&] {
            if (++slicesSeen != 1)
                return;
            // The edit runs on another thread, as another frame's would; it must be through
            // while the pass waits here.
            auto edit = std::async(std::launch::async, [&] { c.edit(layout.document); });
            editWentIn = edit.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
        };
        const int pages = print.Paginate(dc, c.selection);
        EXPECT_GE(slicesSeen, 1);
        EXPECT_TRUE(editWentIn) << "the edit waited for the whole pass";
        // Copied before the next Paginate replaces the page starts. The second pass runs
        // undisturbed over the edited text and serves as the reference: the interrupted pass must
        // agree with it in page count, starts and end line.
        const auto during = AllStarts(print);
        const int32_t endDuring = print.GetEndLine();
        print.betweenSlices = nullptr;
        EXPECT_EQ(pages, print.Paginate(dc, c.selection));
        EXPECT_EQ(during, AllStarts(print)) << "the pages differ from those of the edited text";
        EXPECT_EQ(endDuring, print.GetEndLine());
        for (const QV_PRINT_PAGE_START& start : print.GetPageStarts())
            EXPECT_LT(start.line, layout.document.GetLineCount());
        DeleteDC(dc);
        CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
    }
}

namespace {

// The print command with its dialog and job answered by the test; the dialog waits until the
// test lets it go, so that a second thread meets the command running.
class HeldPrint : public CQVPrint {
public:
    using CQVPrint::CQVPrint;
    // The handshake between the two threads: the command sets inside when it reaches the dialog or
    // a notice, then waits there until the test sets release. Both are atomic because one thread
    // polls what the other writes.
    std::atomic<bool> inside{false};
    std::atomic<bool> release{false};
    std::vector<std::wstring> told;
    bool dialogRan = false;

    // A notice holds the command just as the dialog does, so the test also works on a machine
    // without a printer, where the command gets no further than this.
    void TellUser(const std::wstring& text) override
    {
        told.push_back(text);
        Hold();
    }

protected:
    // Answers with cancel, so no job is started once the test lets go.
    INT_PTR RunDialog(bool, QV_PRINT_DIALOG_VALUES&) override
    {
        dialogRan = true;
        Hold();
        return IDCANCEL;
    }

private:
    void Hold()
    {
        inside = true;
        while (!release)
            Sleep(1);
    }
};

}  // namespace

TEST(CQVPrint, ASecondFrameCannotPrintWhileOnePrints)
{
    ScratchFolder folder;
    TestLayout layout;
    layout.SetText(Lines(5));
    HeldPrint print(folder / L"Vemo.ini");
    std::thread first([&] { print.Print(&layout.document, nullptr); });
    // Waits until the first command is surely under way; otherwise the calls below could come
    // first and run themselves.
    while (!print.inside)
        Sleep(1);
    // Both calls must come back while release is still false. A refused command therefore shows
    // neither dialog nor notice, as either would wait in Hold.
    EXPECT_FALSE(print.Print(&layout.document, nullptr));
    EXPECT_FALSE(print.PageSetup());
    print.release = true;
    first.join();
    // Once it is over, the command runs again (to the dialog or to the no-printer notice).
    print.inside = false;
    // release is still true, so Hold returns at once on this thread, and inside turning true again
    // shows that the command got past the refusal.
    print.Print(&layout.document, nullptr);
    EXPECT_TRUE(print.inside);
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}

TEST(CQVPrint, WithoutAPrinterTheUserIsToldAndNothingOpens)
{
    ScratchFolder folder;
    TestLayout layout;
    layout.SetText(Lines(5));
    HeldPrint print(folder / L"Vemo.ini", false);
    // Set beforehand because the notices come on this very thread, and nobody else could end the
    // wait in Hold.
    print.release = true;
    ASSERT_FALSE(print.HasPrinter());
    EXPECT_FALSE(print.Print(&layout.document, nullptr));
    EXPECT_FALSE(print.PageSetup());
    // One notice for each of the two commands.
    ASSERT_EQ(print.told.size(), 2u);
    EXPECT_NE(print.told[0].find(L"\x30D7\x30EA\x30F3\x30BF"), std::wstring::npos) << "it names the printer";  // プリンタ
    EXPECT_FALSE(print.dialogRan);
    print.SetDocument(&layout.document);
    EXPECT_EQ(print.GetPageCount(false), 0) << "nothing to measure without a printer";
    CQVProfile::GetInstance()->CloseFile((folder / L"Vemo.ini").c_str());
}
