// Document lines: sizing, growth, the LF and NUL after the text, attributes, change stamps,
// bad columns, the line-end tables, the record's pool block and the line vector.
#include <windows.h>
#include <gtest/gtest.h>
#include "tests/support/PoolBlocks.h"
#include "text/CQVLine.h"
#include "text/LineBlock.h"
#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdint>
#include <cwchar>
#include <deque>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

std::wstring Text(const CQVLine& l) { return std::wstring(l.GetText(), l.GetLength()); }

void ExpectTerminated(const CQVLine& l, const char* what)
{
    EXPECT_EQ(l.GetText()[l.GetLength()], L'\n') << what;
    EXPECT_EQ(l.GetText()[l.GetLength() + 1], L'\0') << what;
}

TEST(CQVLine, NewLinesAreSizedToTheirText)
{
    const struct {
        const wchar_t* text;
        uint32_t length;
        uint32_t capacity;
    } cases[] = {{nullptr, 0, 1}, {L"", 0, 1}, {L"a", 1, 2}, {L"ab", 2, 3}, {L"abc", 3, 4}, {nullptr, 5, 1}};
    for (const auto& c : cases) {
        CQVLine l(c.text, c.length, QV_EOL_CRLF);
        EXPECT_EQ(l.GetCapacity(), c.capacity) << c.length;
        EXPECT_EQ(l.GetLength(), c.text ? c.length : 0u);
        ExpectTerminated(l, "new line");
        EXPECT_EQ(l.GetEol(), QV_EOL_CRLF);
        EXPECT_EQ(l.GetFlags(), 0);
        EXPECT_NE(l.GetStamp(), 0);
        EXPECT_EQ(l.GetColumnCount(), CQVLine::kColumnCountUnset);
        EXPECT_EQ(l.GetAttributes(), nullptr);
        EXPECT_EQ(l.GetParserState(), 0);
    }
}

TEST(CQVLine, GrowthDoublesOrFitsTheNewLength)
{
    // A new line has room for its length plus one unit.
    const struct {
        uint32_t length, insert, capacity;
        bool moved;  // the text went to a new buffer
    } cases[] = {
        {300, 1, 301, false},  // the slack takes one typed unit in place
        {300, 2, 602, true},   // past the slack the capacity doubles, not 302
        {10, 1000, 1011, true}, // a long insertion takes what it needs plus the slack
        {0, 1, 1, false},
        {0, 2, 3, true},
        {0, 40, 41, true},     // how the loader fills a new empty line
        {2, 2, 6, true},
        {40, 0, 41, false},    // nothing inserted, nothing grown
    };
    for (const auto& c : cases) {
        std::wstring text(c.length, L'x');
        CQVLine l(text.data(), c.length);
        ASSERT_EQ(l.GetCapacity(), c.length + 1);
        const wchar_t* before = l.GetText();
        std::wstring ins(c.insert, L'y');
        EXPECT_TRUE(l.Insert(c.length / 2, ins.data(), c.insert));
        EXPECT_EQ(l.GetCapacity(), c.capacity) << c.length << "+" << c.insert;
        EXPECT_EQ(l.GetText() != before, c.moved) << c.length << "+" << c.insert;
        text.insert(c.length / 2, ins);
        EXPECT_EQ(Text(l), text);
        ExpectTerminated(l, "after growth");
        if (c.moved) {
            // A grown line keeps room for the next typed unit.
            const wchar_t* grown = l.GetText();
            EXPECT_TRUE(l.Append(L"z", 1));
            EXPECT_EQ(l.GetText(), grown) << c.length << "+" << c.insert;
            ExpectTerminated(l, "after the slack");
        }
    }
}

TEST(CQVLine, ReplaceGrowsOnlyToFit)
{
    // Replace all changes many lines once each: a grown line takes its new length plus the
    // slack, not twice its capacity, so the document does not double in memory.
    const struct {
        uint32_t length, column, count;
        const wchar_t* by;
        const wchar_t* result;
        uint32_t capacity;
    } cases[] = {
        {6, 1, 2, L"ZZZ", L"xZZZxxx", 7},     // the slack takes one more unit in place
        {6, 1, 2, L"ZZZZ", L"xZZZZxxx", 9},   // past it: the new length and the slack
        {6, 0, 6, L"", L"", 7},               // shrinking keeps the buffer
        {6, 6, 9, L"ab", L"xxxxxxab", 9},     // the count is clipped to the text
        {300, 0, 1, L"ab", nullptr, 301},
        {300, 0, 1, L"abc", nullptr, 303},
    };
    for (const auto& c : cases) {
        std::wstring text(c.length, L'x');
        CQVLine l(text.data(), c.length);
        const std::wstring by = c.by;
        EXPECT_TRUE(l.Replace(c.column, c.count, by.data(), static_cast<uint32_t>(by.size())));
        text.replace(c.column, c.count, by);
        if (c.result) {
            EXPECT_EQ(text, c.result);
        }
        EXPECT_EQ(Text(l), text) << c.length << " " << c.column;
        EXPECT_EQ(l.GetCapacity(), c.capacity) << c.length << " " << c.column;
        ExpectTerminated(l, "after replace");
    }
    CQVLine l(L"ab", 2);
    EXPECT_FALSE(l.Replace(3, 0, L"z", 1));
    EXPECT_FALSE(l.Replace(0, 1, nullptr, 1));
    EXPECT_EQ(Text(l), L"ab");
}

TEST(CQVLine, EditsKeepTheTextTerminatedAndTakeNewStamps)
{
    CQVLine l(L"hello world", 11);
    struct Step {
        const char* what;
        std::function<bool(CQVLine&)> edit;
        const wchar_t* result;
        bool stamps;
    };
    const Step steps[] = {
        {"insert in place", [](CQVLine& x) { return x.Insert(5, L",", 1); }, L"hello, world", true},
        {"insert at end", [](CQVLine& x) { return x.Append(L"!!", 2); }, L"hello, world!!", true},
        {"insert nothing", [](CQVLine& x) { return x.Insert(3, L"zz", 0); }, L"hello, world!!", false},
        {"remove middle", [](CQVLine& x) { return x.Remove(5, 2); }, L"helloworld!!", true},
        {"remove clipped", [](CQVLine& x) { return x.Remove(10, 50); }, L"helloworld", true},
        {"remove nothing", [](CQVLine& x) { return x.Remove(2, 0); }, L"helloworld", false},
        {"truncate", [](CQVLine& x) { x.Truncate(5); return true; }, L"hello", true},
        {"truncate past end", [](CQVLine& x) { x.Truncate(9); return true; }, L"hello", false},
        {"insert at front", [](CQVLine& x) { return x.Insert(0, L">", 1); }, L">hello", true},
        {"remove all", [](CQVLine& x) { return x.Remove(0, 6); }, L"", true},
        {"column past end", [](CQVLine& x) { return !x.Insert(1, L"a", 1); }, L"", false},
        {"null text", [](CQVLine& x) { return !x.Insert(0, nullptr, 3); }, L"", false},
        {"remove past end", [](CQVLine& x) { return !x.Remove(1, 1); }, L"", false},
    };
    for (const Step& s : steps) {
        const int32_t stamp = l.GetStamp();
        EXPECT_TRUE(s.edit(l)) << s.what;
        EXPECT_EQ(Text(l), s.result) << s.what;
        ExpectTerminated(l, s.what);
        if (s.stamps)
            EXPECT_NE(l.GetStamp(), stamp) << s.what;
        else
            EXPECT_EQ(l.GetStamp(), stamp) << s.what;
    }
}

TEST(CQVLine, AttributesOnGrowthReserveAndRemove)
{
    // Growth by Insert: a parsed line gets a fresh buffer, an unparsed one loses it.
    for (bool parsed : {true, false}) {
        CQVLine l(L"ab", 2);
        ASSERT_NE(l.EnsureAttributes(), nullptr);
        if (parsed)
            l.AddFlags(QV_LINE_PARSED);
        l.Insert(2, L"cdef", 4);
        EXPECT_EQ(l.GetAttributes() != nullptr, parsed);
    }
    CQVLine empty(nullptr, 0);
    EXPECT_NE(empty.EnsureAttributes(), nullptr);
    empty.Append(L"abc", 3);
    // Reserve keeps the bytes; Remove moves them with the text.
    CQVLine l(L"abcd", 4);
    uint8_t* a = l.EnsureAttributes();
    for (int i = 0; i < 4; ++i)
        a[i] = uint8_t(10 + i);
    l.Reserve(100);
    EXPECT_EQ(l.GetCapacity(), 105u);  // 4 + 100 and the slack
    EXPECT_EQ(Text(l), L"abcd");
    ExpectTerminated(l, "reserve");
    ASSERT_NE(l.GetAttributes(), nullptr);
    EXPECT_EQ(l.GetAttributes()[3], 13);
    l.Remove(1, 2);
    EXPECT_EQ(Text(l), L"ad");
    EXPECT_EQ(l.GetAttributes()[0], 10);
    EXPECT_EQ(l.GetAttributes()[1], 13);
}

TEST(CQVLine, ChangeStampsIncrease)
{
    CQVLine a(L"x", 1), b(L"y", 1);
    EXPECT_NE(a.GetStamp(), b.GetStamp());  // new lines never share a stamp
    a.Append(L"1", 1);
    b.Append(L"2", 1);
    a.Append(L"3", 1);
    EXPECT_GT(b.GetStamp(), 0);
    EXPECT_GT(a.GetStamp(), b.GetStamp());
}

TEST(CQVLine, LineEndTables)
{
    const struct {
        int32_t kind;
        const wchar_t* text;
    } cases[] = {{QV_EOL_NONE, L""}, {QV_EOL_CRLF, L"\r\n"}, {QV_EOL_LFCR, L"\n\r"}, {QV_EOL_LF, L"\n"},
                 {QV_EOL_CR, L"\r"}, {-1, L""}, {5, L""}, {1000, L""}};
    for (const auto& c : cases) {
        EXPECT_EQ(std::wstring(GetEolText(c.kind)), c.text) << c.kind;
        EXPECT_EQ(GetEolLength(c.kind), int32_t(std::wcslen(c.text))) << c.kind;
    }
}

TEST(CQVLine, LineEndKindsOutsideTheTableAreStoredAsNone)
{
    // The kind is kept in one byte: a kind that is no table index must not wrap onto one
    // (259 would otherwise read as LF).
    const struct {
        int32_t given, kept;
    } cases[] = {{QV_EOL_NONE, QV_EOL_NONE}, {QV_EOL_CRLF, QV_EOL_CRLF}, {QV_EOL_LFCR, QV_EOL_LFCR},
                 {QV_EOL_LF, QV_EOL_LF},     {QV_EOL_CR, QV_EOL_CR},     {-1, QV_EOL_NONE},
                 {5, QV_EOL_NONE},           {259, QV_EOL_NONE},         {INT32_MIN, QV_EOL_NONE}};
    for (const auto& c : cases) {
        CQVLine made(L"a", 1, c.given);
        EXPECT_EQ(made.GetEol(), c.kept) << c.given;
        CQVLine set(L"a", 1, QV_EOL_CR);
        set.SetEol(c.given);
        EXPECT_EQ(set.GetEol(), c.kept) << c.given;
    }
}

TEST(CQVLine, LineEndKindAndFlagsShareOneByteWithoutMixing)
{
    const uint8_t all = QV_LINE_PIECE | QV_LINE_MODIFIED | QV_LINE_COMBINING | QV_LINE_COMBINING_CHECKED | QV_LINE_PARSED;
    for (int32_t eol = QV_EOL_NONE; eol < QV_EOL_COUNT; ++eol) {
        for (uint8_t flags = 0; flags <= all; ++flags) {
            CQVLine l(L"a", 1, eol);
            l.SetFlags(flags);
            EXPECT_EQ(l.GetEol(), eol) << int(flags);
            EXPECT_EQ(l.GetFlags(), flags) << eol;
            // Every kind can be set under every flag combination, and back.
            for (int32_t other = QV_EOL_NONE; other < QV_EOL_COUNT; ++other) {
                l.SetEol(other);
                EXPECT_EQ(l.GetEol(), other);
                EXPECT_EQ(l.GetFlags(), flags) << eol << " -> " << other;
            }
            l.SetEol(eol);
            l.ClearFlags(all);
            EXPECT_EQ(l.GetFlags(), 0);
            EXPECT_EQ(l.GetEol(), eol);
            l.AddFlags(flags);
            EXPECT_EQ(l.GetFlags(), flags);
            EXPECT_EQ(l.GetEol(), eol);
        }
    }
}

TEST(CQVLine, ColumnCountsAboveTheLargestKeptAreKeptAsTheLargest)
{
    const struct {
        int32_t given, kept;
    } cases[] = {{0, 0},
                 {1, 1},
                 {32767, 32767},
                 {65534, 65534},
                 {65535, CQVLine::kColumnCountMax},
                 {1000000, CQVLine::kColumnCountMax},
                 {INT32_MAX, CQVLine::kColumnCountMax},
                 {CQVLine::kColumnCountUnset, CQVLine::kColumnCountUnset},
                 {INT32_MIN, CQVLine::kColumnCountUnset}};
    for (const auto& c : cases) {
        CQVLine l(L"a", 1, QV_EOL_LF);
        l.SetColumnCount(c.given);
        EXPECT_EQ(l.GetColumnCount(), c.kept) << c.given;
        EXPECT_EQ(l.GetEol(), QV_EOL_LF) << c.given;
        EXPECT_EQ(l.GetFlags(), 0) << c.given;
    }
}

TEST(CQVLine, RecordsComeFromThePoolClassOfTheirSize)
{
    ASSERT_NE(g_pSmallObjectPool, nullptr);
    CQVLine* keep = new CQVLine(L"a", 1);  // makes sure the size class exists
    const CQVFixedAllocator* a = g_pSmallObjectPool->GetSizeClass(sizeof(CQVLine));
    ASSERT_NE(a, nullptr);
    const int before = FreeBlocks(a);
    CQVLine* line = new CQVLine(L"a", 1);
    EXPECT_EQ(FreeBlocks(a), before - 1);
    delete line;
    EXPECT_EQ(FreeBlocks(a), before);
    delete keep;
}

TEST(CQVLine, CarvedLinesShareBlocksThatGoWithTheirLastLine)
{
    const size_t before = GetLineBlocksInUse();
    std::vector<CQVLine*> lines;
    {
        CQVLineCarver carver;
        for (int i = 0; i < 40000; ++i) {
            const std::wstring text = L"line " + std::to_wstring(i);
            lines.push_back(CQVLine::MakeCarved(carver, text.c_str(), uint32_t(text.size()), QV_EOL_LF));
        }
        // A text too long to carve is the pool's; the line works all the same.
        const std::wstring longText(CQVLineCarver::kMaxTextBytes, L'x');
        lines.push_back(CQVLine::MakeCarved(carver, longText.c_str(), uint32_t(longText.size()), QV_EOL_CR));
        EXPECT_LE(carver.GetBlocksStarted(), 3u);  // 40000 short lines with their records: about 2.3 MB
        EXPECT_EQ(GetLineBlocksInUse(), before + carver.GetBlocksStarted());
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::wstring want = i < 40000 ? L"line " + std::to_wstring(i) : std::wstring(CQVLineCarver::kMaxTextBytes, L'x');
        ASSERT_EQ(Text(*lines[i]), want);
        ExpectTerminated(*lines[i], "carved line");
        EXPECT_EQ(lines[i]->GetCapacity(), want.size() + CQVLine::kSlack);
    }
    // Edits: in place within the slack, to the pool past it, shrinking in place.
    const struct {
        const char* what;
        std::function<void(CQVLine&)> edit;
        const wchar_t* text;
    } edits[] = {
        {"typed unit", [](CQVLine& l) { l.Append(L"!", 1); }, L"line 0!"},
        {"grown", [](CQVLine& l) { l.Insert(0, L"a long insertion ", 17); }, L"a long insertion line 1"},
        {"removed", [](CQVLine& l) { l.Remove(0, 5); }, L"2"},
        {"truncated", [](CQVLine& l) { l.Truncate(2); }, L"li"},
        {"replaced", [](CQVLine& l) { l.Replace(0, 4, L"LINE LINE", 9); }, L"LINE LINE 4"},
        {"attributes", [](CQVLine& l) { l.AddFlags(QV_LINE_PARSED); l.EnsureAttributes()[0] = 7; l.Reserve(100); }, L"line 5"},
    };
    for (size_t i = 0; i < std::size(edits); ++i) {
        edits[i].edit(*lines[i]);
        EXPECT_EQ(Text(*lines[i]), edits[i].text) << edits[i].what;
        ExpectTerminated(*lines[i], edits[i].what);
    }
    EXPECT_EQ(lines[5]->GetAttributes()[0], 7);
    // A block stays while any of its lines holds a piece of it.
    for (size_t i = 1; i < lines.size(); ++i)
        delete lines[i];
    EXPECT_EQ(GetLineBlocksInUse(), before + 1);
    delete lines[0];
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

// A line written in place may fill all the room the carver gives: its text, spare unit and
// terminator then end right at the records below, at each block's end; every line reads back
// whole, and so does every record.
TEST(CQVLine, LinesWrittenInPlaceThatFillTheirRoomLeaveTheRecordsWhole)
{
    const size_t before = GetLineBlocksInUse();
    std::vector<CQVLine*> lines;
    std::vector<std::wstring> want;
    {
        CQVLineCarver carver;
        for (size_t i = 0; carver.GetBlocksStarted() < 3; ++i) {
            uint32_t units = 0;
            wchar_t* room = CQVLine::CarvingRoom(carver, 1, units);
            ASSERT_GE(units, 1u);
            // Every third line takes the whole room; the others are short, so that the rooms at
            // the blocks' ends come in many sizes.
            const uint32_t length = i % 3 == 0 ? units : std::min<uint32_t>(units, uint32_t(1 + i * 37 % 900));
            std::wstring text(length, L'\0');
            for (uint32_t k = 0; k < length; ++k)
                text[k] = wchar_t(L'A' + (i + k) % 26);
            std::copy(text.begin(), text.end(), room);
            want.push_back(text);
            lines.push_back(CQVLine::MakeCarvedInPlace(carver, length, QV_EOL_LF));
        }
    }
    for (size_t i = 0; i < lines.size(); ++i) {
        ASSERT_TRUE(lines[i]->IsTextCarved()) << "line " << i;
        ASSERT_EQ(Text(*lines[i]), want[i]) << "line " << i;
        ExpectTerminated(*lines[i], "a line written in place");
    }
    for (CQVLine* line : lines)
        delete line;
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

// A carver that leaves a block with room (its load ended) gives back the whole pages between the
// texts and the records, which its commit steps had brought in; the pages that hold a piece stay,
// whether or not the free room begins or ends on a page boundary.
TEST(CQVLine, ABlockLeftWithRoomGivesBackThePagesBetweenRecordsAndTexts)
{
    constexpr uintptr_t kPage = 4096;
    // Where a block's first text begins, learnt from a line carved alone.
    size_t textsOffset;
    {
        CQVLineCarver carver;
        std::unique_ptr<CQVLine> probe(CQVLine::MakeCarved(carver, L"a", 1, QV_EOL_LF));
        textsOffset = size_t(reinterpret_cast<uintptr_t>(probe->GetText()) -
                             reinterpret_cast<uintptr_t>(GetLineBlockOf(probe->GetText())));
    }
    static_assert(kPage % sizeof(CQVLine) == 0, "records fill whole pages");
    const struct {
        const char* what;
        size_t count;
        size_t length;
        bool textsEndOnPage;
        bool recordsBeginOnPage;
    } cases[] = {
        {"a few short lines", 3, 3, false, false},
        {"records past the first page", 200, 1, false, false},
        {"a text that ends on a page boundary", 1, (kPage - textsOffset) / sizeof(wchar_t) - 2 - CQVLine::kSlack, true, false},
        {"records that fill whole pages", 2 * kPage / sizeof(CQVLine), 1, false, true},
    };
    for (const auto& c : cases) {
        const size_t before = GetLineBlocksInUse();
        std::vector<CQVLine*> lines;
        std::vector<std::wstring> want;
        {
            CQVLineCarver carver;
            for (size_t i = 0; i < c.count; ++i) {
                want.push_back(std::wstring(c.length, wchar_t(L'a' + i % 26)));
                lines.push_back(CQVLine::MakeCarved(carver, want.back().c_str(), uint32_t(c.length), QV_EOL_LF));
            }
            ASSERT_EQ(carver.GetBlocksStarted(), 1u) << c.what;
        }
        auto state = [](uintptr_t at) {
            MEMORY_BASIC_INFORMATION info{};
            VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info);
            return info.State;
        };
        // Texts go up from the block's front, records down from its back: the last line carved
        // has the highest text and the lowest record.
        const CQVLine& last = *lines.back();
        const uintptr_t textsEnd = reinterpret_cast<uintptr_t>(last.GetText() + last.GetCapacity() + 2);
        const uintptr_t recordsStart = reinterpret_cast<uintptr_t>(&last);
        EXPECT_EQ(c.textsEndOnPage, textsEnd % kPage == 0) << c.what;
        EXPECT_EQ(c.recordsBeginOnPage, recordsStart % kPage == 0) << c.what;
        EXPECT_EQ(state(textsEnd - 1), DWORD(MEM_COMMIT)) << c.what;
        EXPECT_EQ(state(recordsStart), DWORD(MEM_COMMIT)) << c.what;
        const uintptr_t firstFree = (textsEnd + kPage - 1) & ~(kPage - 1);
        const uintptr_t lastFree = (recordsStart & ~(kPage - 1)) - kPage;
        ASSERT_LT(firstFree, lastFree) << c.what;
        EXPECT_EQ(state(firstFree), DWORD(MEM_RESERVE)) << c.what;
        EXPECT_EQ(state(lastFree), DWORD(MEM_RESERVE)) << c.what;
        // Every piece is still there to read and to type into.
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(Text(*lines[i]), want[i]) << c.what << ", line " << i;
            ASSERT_TRUE(lines[i]->Append(L"!", 1));
            ExpectTerminated(*lines[i], c.what);
        }
        for (CQVLine* line : lines)
            delete line;
        EXPECT_EQ(GetLineBlocksInUse(), before) << c.what;
    }
}

// A copy in the pool carries everything the line does, whether the line was carved, grew out of
// its block or was the pool's; a block is taken as largely given back only once its carver has
// left and at most two thirds of its pieces are in use.
TEST(CQVLine, CopiesToThePoolCarryEverythingAndLeaveTheBlock)
{
    const size_t before = GetLineBlocksInUse();
    std::vector<CQVLine*> lines;
    {
        CQVLineCarver carver;
        for (int i = 0; i < 30; ++i) {
            const std::wstring text = L"carved " + std::to_wstring(i);
            lines.push_back(CQVLine::MakeCarved(carver, text.c_str(), uint32_t(text.size()), QV_EOL_LF));
        }
        EXPECT_FALSE(lines[0]->IsInSparseBlock());  // still carved from
    }
    EXPECT_FALSE(lines[0]->IsInSparseBlock());
    lines[1]->Insert(0, L"grown out of its block ", 23);
    lines.push_back(new CQVLine(L"pooled", 6, QV_EOL_CR));
    const struct {
        const char* what;
        size_t index;
    } cases[] = {{"carved", 0}, {"grown", 1}, {"pooled", 30}};
    for (const auto& c : cases) {
        CQVLine& line = *lines[c.index];
        line.SetFlags(QV_LINE_MODIFIED | QV_LINE_PARSED);
        line.SetColumnCount(3);
        line.SetParserState(5);
        line.EnsureAttributes()[line.GetLength() - 1] = 9;
        const std::wstring text = Text(line);
        const int32_t eol = line.GetEol(), stamp = line.GetStamp();
        const uint8_t flags = line.GetFlags();
        // Text already in the pool is handed over, not copied.
        const wchar_t* pooled = line.IsTextCarved() ? nullptr : line.GetText();
        CQVLine* copy = line.MoveToPool();
        EXPECT_EQ(Text(*copy), text) << c.what;
        ExpectTerminated(*copy, c.what);
        if (pooled) {
            EXPECT_EQ(copy->GetText(), pooled) << c.what;
        }
        EXPECT_EQ(copy->GetEol(), eol) << c.what;
        EXPECT_EQ(copy->GetFlags(), flags) << c.what;
        EXPECT_EQ(copy->GetStamp(), stamp) << c.what;
        EXPECT_EQ(copy->GetColumnCount(), 3) << c.what;
        EXPECT_EQ(copy->GetParserState(), 5) << c.what;
        ASSERT_NE(copy->GetAttributes(), nullptr) << c.what;
        EXPECT_EQ(copy->GetAttributes()[copy->GetLength() - 1], 9) << c.what;
        EXPECT_FALSE(copy->IsInSparseBlock()) << c.what;
        delete lines[c.index];
        lines[c.index] = copy;
    }
    // 30 lines were carved, a record and a text each: the two copied out leave 56 of 60 pieces.
    EXPECT_FALSE(lines[2]->IsInSparseBlock());
    for (size_t i = 2; i < 11; ++i) {
        delete lines[i];
        lines[i] = nullptr;
    }
    // 38 of 60: two thirds or less.
    EXPECT_TRUE(lines[11]->IsInSparseBlock());
    EXPECT_EQ(GetLineBlocksInUse(), before + 1);
    for (CQVLine* line : lines)
        delete line;
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

TEST(CQVLine, AGrownCarvedLineKeepsItsBlockForItsRecordOnly)
{
    const size_t before = GetLineBlocksInUse();
    CQVLine* line;
    {
        CQVLineCarver carver;
        line = CQVLine::MakeCarved(carver, L"ab", 2, QV_EOL_CRLF);
    }
    line->Insert(1, L"0123456789", 10);  // the text moves to the pool
    EXPECT_EQ(Text(*line), L"a0123456789b");
    EXPECT_EQ(GetLineBlocksInUse(), before + 1);
    delete line;
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

// Texts that grew out of their block give its memory back, while the texts still there and
// every record stay: an edit that lengthens every line of a large file must not keep the old
// texts as well.
TEST(CQVLine, TextsGrownOutOfTheirBlockGiveItsMemoryBack)
{
    const struct {
        const char* what;
        size_t every;  // every so many lines grows
    } cases[] = {{"every line grew", 1}, {"every other line grew", 2}};
    for (const auto& c : cases) {
        const size_t before = GetLineBlocksInUse();
        std::vector<CQVLine*> lines;
        std::vector<std::wstring> want;
        {
            CQVLineCarver carver;
            for (int i = 0; i < 6000; ++i) {  // about 700 KB with the records: one block
                want.push_back(L"line " + std::to_wstring(i) + std::wstring(36, L'-'));
                lines.push_back(CQVLine::MakeCarved(carver, want.back().c_str(), uint32_t(want.back().size()), QV_EOL_LF));
            }
            ASSERT_EQ(carver.GetBlocksStarted(), 1u);
        }
        std::vector<const wchar_t*> oldTexts;
        for (size_t i = 0; i < lines.size(); i += c.every) {
            oldTexts.push_back(lines[i]->GetText());
            lines[i]->Append(L" grown", 6);
            want[i] += L" grown";
        }
        for (size_t i = 0; i < lines.size(); ++i) {
            ASSERT_EQ(Text(*lines[i]), want[i]) << c.what << ", line " << i;
            ExpectTerminated(*lines[i], c.what);
        }
        // The records fill the block from its end; before the step of the last one, only texts.
        constexpr uintptr_t kStep = 64 * 1024;
        const uintptr_t recordSteps = reinterpret_cast<uintptr_t>(lines.back()) / kStep;
        const uintptr_t headerStep = reinterpret_cast<uintptr_t>(GetLineBlockOf(lines[0])) / kStep;  // stays
        size_t decommitted = 0;
        for (const wchar_t* old : oldTexts) {
            MEMORY_BASIC_INFORMATION info{};
            ASSERT_NE(VirtualQuery(old, &info, sizeof info), 0u);
            const bool onlyTexts = reinterpret_cast<uintptr_t>(old) / kStep < recordSteps &&
                                   reinterpret_cast<uintptr_t>(old) / kStep != headerStep;
            // Given back where nothing is left; kept where a text or record still is.
            EXPECT_EQ(info.State, DWORD(c.every == 1 && onlyTexts ? MEM_RESERVE : MEM_COMMIT)) << c.what;
            decommitted += info.State == MEM_RESERVE;
        }
        if (c.every == 1) {
            EXPECT_GT(decommitted, oldTexts.size() / 2) << c.what;
        }
        EXPECT_EQ(GetLineBlocksInUse(), before + 1) << c.what;
        for (CQVLine* line : lines)
            delete line;
        EXPECT_EQ(GetLineBlocksInUse(), before) << c.what;
    }
}

// Lines are deleted on another thread while their carver still carves in their block (a
// document that closes during its load): every block goes when its last line does.
TEST(CQVLine, CarvedLinesDeletedOnAnotherThreadWhileCarvingGoOnFreeTheirBlocks)
{
    const size_t before = GetLineBlocksInUse();
    std::mutex lock;
    std::deque<CQVLine*> made;
    bool done = false;
    std::atomic<bool> changed{false};
    std::thread deleter([&] {
        for (;;) {
            CQVLine* line = nullptr;
            {
                std::lock_guard<std::mutex> guard(lock);
                if (!made.empty()) {
                    line = made.front();
                    made.pop_front();
                } else if (done) {
                    return;
                }
            }
            if (!line) {
                std::this_thread::yield();
                continue;
            }
            if (line->GetLength() == 0 || line->GetText()[0] != L'l')
                changed = true;
            delete line;
        }
    });
    {
        CQVLineCarver carver;
        for (int i = 0; i < 60000; ++i) {
            const std::wstring text = L"line " + std::to_wstring(i);
            CQVLine* line = CQVLine::MakeCarved(carver, text.c_str(), uint32_t(text.size()), QV_EOL_LF);
            if (i % 3 == 0)
                line->Append(L" grown out", 10);  // its text leaves the block first
            std::lock_guard<std::mutex> guard(lock);
            made.push_back(line);
        }
        EXPECT_GE(carver.GetBlocksStarted(), 3u);
    }
    {
        std::lock_guard<std::mutex> guard(lock);
        done = true;
    }
    deleter.join();
    EXPECT_FALSE(changed.load()) << "a line read other than it was made";
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

namespace {

constexpr uintptr_t kCommitStep = 64 * 1024;

uintptr_t StepOf(const void* p) { return reinterpret_cast<uintptr_t>(p) / kCommitStep; }

DWORD StateOfStep(uintptr_t step)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(reinterpret_cast<const void*>(step * kCommitStep), &info, sizeof info);
    return info.State;
}

// count lines of one length carved in one block; want: their texts.
std::vector<CQVLine*> CarveEqualLines(size_t count, std::vector<std::wstring>& want)
{
    std::vector<CQVLine*> lines;
    CQVLineCarver carver;
    for (size_t i = 0; i < count; ++i) {
        std::wstring number = std::to_wstring(i);
        number.insert(0, 6 - number.size(), L'0');  // every text one length
        want.push_back(number + std::wstring(42, L'a' + wchar_t(i % 26)));
        lines.push_back(CQVLine::MakeCarved(carver, want.back().c_str(), uint32_t(want.back().size()), QV_EOL_LF));
    }
    EXPECT_EQ(carver.GetBlocksStarted(), 1u);
    return lines;
}

}  // namespace

// Memory is given back in 64 KB steps. A text or record that lies across two steps keeps both while
// it lives, even when everything else in them is gone, and both go back once it goes.
TEST(CQVLine, APieceAcrossTwoStepsKeepsBothUntilItGoes)
{
    const size_t before = GetLineBlocksInUse();
    std::vector<std::wstring> want;
    // The texts fill the front of the block, past its second step; 4,200 records its back.
    std::vector<CQVLine*> lines = CarveEqualLines(4200, want);
    const size_t textBytes = (want[0].size() + CQVLine::kSlack + 2) * sizeof(wchar_t);
    auto crosses = [](const void* p, size_t bytes) { return StepOf(p) != StepOf(static_cast<const uint8_t*>(p) + bytes - 1); };
    const uintptr_t headerStep = StepOf(lines[0]->GetText());  // stays while the block does
    const uintptr_t textsTo = StepOf(lines.back()->GetText());  // the texts go up from the block's start

    // A text across two steps: every other text in them grows out of the block.
    size_t x = lines.size();
    for (size_t i = 0; i < lines.size() && x == lines.size(); ++i)
        if (StepOf(lines[i]->GetText()) != headerStep && crosses(lines[i]->GetText(), textBytes))
            x = i;
    ASSERT_LT(x, lines.size());
    const uintptr_t low = StepOf(lines[x]->GetText()), high = low + 1;
    for (size_t i = 0; i < lines.size(); ++i) {
        const uintptr_t first = StepOf(lines[i]->GetText());
        const uintptr_t last = StepOf(reinterpret_cast<const uint8_t*>(lines[i]->GetText()) + textBytes - 1);
        if (i != x && last >= low && first <= high) {
            lines[i]->Append(L" grown out", 10);
            want[i] += L" grown out";
        }
    }
    EXPECT_EQ(StateOfStep(low), DWORD(MEM_COMMIT));
    EXPECT_EQ(StateOfStep(high), DWORD(MEM_COMMIT));
    EXPECT_EQ(Text(*lines[x]), want[x]);
    ExpectTerminated(*lines[x], "the text across two steps");
    lines[x]->Append(L" grown out", 10);
    want[x] += L" grown out";
    EXPECT_EQ(StateOfStep(low), DWORD(MEM_RESERVE));
    EXPECT_EQ(StateOfStep(high), DWORD(MEM_RESERVE));

    // A step of records below the block's last: every other line with a record there is deleted.
    const uintptr_t second = StepOf(lines[0]) - 1;  // the records go down from the block's end
    ASSERT_GT(second, textsTo);  // no text lies in it
    size_t r = lines.size();
    for (size_t i = 0; i < lines.size() && r == lines.size(); ++i)
        if (StepOf(lines[i]) == second && !crosses(lines[i], sizeof(CQVLine)))
            r = i;
    ASSERT_LT(r, lines.size());
    for (size_t i = 0; i < lines.size(); ++i) {
        const uint8_t* record = reinterpret_cast<const uint8_t*>(lines[i]);
        if (i != r && (StepOf(record) == second || StepOf(record + sizeof(CQVLine) - 1) == second)) {
            delete lines[i];
            lines[i] = nullptr;
        }
    }
    EXPECT_EQ(StateOfStep(second), DWORD(MEM_COMMIT));
    EXPECT_EQ(Text(*lines[r]), want[r]);
    EXPECT_EQ(lines[r]->GetEol(), QV_EOL_LF);
    delete lines[r];
    lines[r] = nullptr;
    EXPECT_EQ(StateOfStep(second), DWORD(MEM_RESERVE));

    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i]) {
            EXPECT_EQ(Text(*lines[i]), want[i]) << "line " << i;
            delete lines[i];
        }
    }
    EXPECT_EQ(GetLineBlocksInUse(), before);
}

// Many lines deleted while a release lives on the thread (a document closing): a block whose lines
// all go is freed whole, with no step given back first; one that keeps lines gives back the steps
// nothing uses any more, adjacent ones in one call; another thread deleting lines of the same blocks
// meanwhile changes neither.
TEST(CQVLine, LinesDeletedTogetherFreeTheirBlocksWhole)
{
    const struct {
        const char* what;
        size_t deleted;    // the first so many lines are deleted while the release lives
        bool otherThread;  // the rest are deleted on another thread meanwhile
        size_t decommits;  // calls that give back emptied steps (SIZE_MAX: not checked)
    } cases[] = {
        {"all lines", 6000, false, 0},
        {"the first half", 3000, false, 2},  // the texts' steps at the front in one range, a step of records
        {"the first half, the rest on another thread", 3000, true, SIZE_MAX},
    };
    for (const auto& c : cases) {
        const size_t before = GetLineBlocksInUse();
        std::vector<std::wstring> want;
        std::vector<CQVLine*> lines = CarveEqualLines(6000, want);
        const uintptr_t firstTextStep = StepOf(lines[0]->GetText());
        const uintptr_t lastTextStep = StepOf(lines[c.deleted - 1]->GetText());
        const uintptr_t keptTextStep = StepOf(lines[c.deleted]->GetText());  // holds a text kept
        std::thread other;
        if (c.otherThread) {
            other = std::thread([&] {
                for (size_t i = lines.size(); i-- > c.deleted;)
                    delete lines[i];
            });
        }
        const size_t decommitsBefore = GetLineStepDecommits();
        {
            CarvedPieceRelease release;
            for (size_t i = 0; i < c.deleted; ++i)
                delete lines[i];
            if (c.deleted == lines.size()) {
                EXPECT_EQ(GetLineBlocksInUse(), before) << c.what << ": the block goes with its last line";
            }
        }
        if (other.joinable())
            other.join();
        if (c.decommits != SIZE_MAX) {
            EXPECT_EQ(GetLineStepDecommits() - decommitsBefore, c.decommits) << c.what;
        }
        if (c.deleted < lines.size() && !c.otherThread) {
            EXPECT_EQ(GetLineBlocksInUse(), before + 1) << c.what;
            // The texts are carved from the front: the steps of the first ones deleted are empty,
            // but for the block's first, which holds what the block keeps of itself.
            for (uintptr_t step = firstTextStep + 1; step < lastTextStep; ++step) {
                EXPECT_EQ(StateOfStep(step), DWORD(MEM_RESERVE)) << c.what << ", step " << step;
            }
            EXPECT_EQ(StateOfStep(keptTextStep), DWORD(MEM_COMMIT)) << c.what;
            for (size_t i = c.deleted; i < lines.size(); ++i) {
                ASSERT_EQ(Text(*lines[i]), want[i]) << c.what << ", line " << i;
                delete lines[i];
            }
        }
        EXPECT_EQ(GetLineBlocksInUse(), before) << c.what;
    }
}

// More blocks than a release holds at once, given back in the orders a close meets: one block in two
// halves with twenty others between them (a load worker's block spans two of its runs), and every
// block a line at a time in turn. Every block is freed, the lines read right until they go, and a
// block deleted whole gives back no step first.
TEST(CQVLine, ManyBlocksReleasedInterleavedAreAllFreed)
{
    constexpr size_t kBlocks = 20, kLines = 6000;
    const struct {
        const char* what;
        bool roundRobin;   // a line of each block in turn; otherwise block 0 around the others
        size_t decommits;  // at most so many calls give back emptied steps
    } cases[] = {
        {"one block in two halves around twenty others", false, 1},
        {"a line of every block in turn", true, SIZE_MAX},
    };
    for (const auto& c : cases) {
        const size_t before = GetLineBlocksInUse();
        std::vector<std::vector<std::wstring>> want(kBlocks);
        std::vector<std::vector<CQVLine*>> blocks;
        for (size_t b = 0; b < kBlocks; ++b)
            blocks.push_back(CarveEqualLines(kLines, want[b]));
        ASSERT_EQ(GetLineBlocksInUse(), before + kBlocks) << c.what;
        auto give = [&](size_t b, size_t i) {
            ASSERT_EQ(Text(*blocks[b][i]), want[b][i]) << c.what << ", block " << b << ", line " << i;
            delete blocks[b][i];
        };
        const size_t decommitsBefore = GetLineStepDecommits();
        {
            CarvedPieceRelease release;
            if (c.roundRobin) {
                for (size_t i = 0; i < kLines; ++i)
                    for (size_t b = 0; b < kBlocks; ++b)
                        give(b, i);
            } else {
                for (size_t i = 0; i < kLines / 2; ++i)
                    give(0, i);
                for (size_t b = 1; b < kBlocks; ++b)
                    for (size_t i = 0; i < kLines; ++i)
                        give(b, i);
                for (size_t i = kLines / 2; i < kLines; ++i)
                    give(0, i);
            }
        }
        EXPECT_EQ(GetLineBlocksInUse(), before) << c.what;
        EXPECT_LE(GetLineStepDecommits() - decommitsBefore, c.decommits) << c.what;
    }
}

// Two threads, each with a release, delete alternate lines of the same blocks: the holds of both
// count, and the blocks go once both threads are done, whichever lets go last. Each release counts
// the pieces of its own thread only (a record and a text a line), one made later on the same thread
// those from then on.
TEST(CQVLine, TwoReleasesOnTwoThreadsShareBlocks)
{
    for (int round = 0; round < 4; ++round) {
        const size_t before = GetLineBlocksInUse();
        std::vector<CQVLine*> lines;
        for (int b = 0; b < 3; ++b) {
            std::vector<std::wstring> want;
            std::vector<CQVLine*> block = CarveEqualLines(6000, want);
            lines.insert(lines.end(), block.begin(), block.end());
        }
        struct Counts {
            size_t deleted = 0, deletedLater = 0, released = 0, releasedLater = 0;
        };
        auto deleteEvery = [&](size_t first, Counts& counts) {
            CarvedPieceRelease release;
            size_t i = first;
            for (; i < lines.size() / 2; i += 2, ++counts.deleted)
                delete lines[i];
            CarvedPieceRelease later;
            for (; i < lines.size(); i += 2, ++counts.deletedLater)
                delete lines[i];
            counts.released = release.GetReleased();
            counts.releasedLater = later.GetReleased();
        };
        Counts mine, others;
        std::thread other(deleteEvery, size_t(round % 2), std::ref(others));
        deleteEvery(size_t(1 - round % 2), mine);
        other.join();
        EXPECT_EQ(GetLineBlocksInUse(), before) << "round " << round;
        for (const Counts& c : {mine, others}) {
            EXPECT_EQ(c.released, 2 * (c.deleted + c.deletedLater)) << "round " << round;
            EXPECT_EQ(c.releasedLater, 2 * c.deletedLater) << "round " << round;
        }
    }
}

TEST(CQVLineVector, GrowsNeverShrinksAndRefusesBadIndexes)
{
    CQVLine l1(L"a", 1), l2(L"b", 1);
    CQVLineVector v(3);
    EXPECT_EQ(v.GetSize(), 3);
    EXPECT_EQ(v.GetAt(2), nullptr);
    v.SetAt(1, &l1);
    v.Resize(2);
    EXPECT_EQ(v.GetSize(), 3);
    EXPECT_TRUE(v.SetAt(40, &l2));  // beyond the size: grows to 41
    EXPECT_EQ(v.GetSize(), 41);
    EXPECT_EQ(v.GetAt(1), &l1);
    EXPECT_EQ(v.GetAt(40), &l2);
    EXPECT_EQ(v.GetAt(39), nullptr);
    EXPECT_EQ(v.GetAt(41), nullptr);
    EXPECT_EQ(v.GetAt(-1), nullptr);
    EXPECT_FALSE(v.SetAt(-1, &l1));
    CQVLineVector empty;
    EXPECT_EQ(empty.GetSize(), 0);
    EXPECT_EQ(empty.GetData(), nullptr);
}

}  // namespace
