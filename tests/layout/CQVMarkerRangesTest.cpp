// Markers: which requests a rebuild makes, the spans they find in a line and which span wins,
// and the marker section of a format file read back into requests.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <tuple>
#include <vector>

#include "layout/CQVMarkerRanges.h"
#include "settings/CQVFormat.h"
#include "settings/CQVProfile.h"
#include "tests/support/ScratchFolder.h"

namespace {

// The zero defaults ask for a plain search that ignores case and may match inside a word, so
// Condition(L"ab") also finds the end of xab. A test spells out only what departs from that, in
// the order case, whole word, regular expression.
CQVFindCondition Condition(const std::wstring& text, int matchCase = 0, int wholeWord = 0, int regex = 0)
{
    CQVFindCondition c;
    c.Text = text;
    c.MatchCase = matchCase;
    c.WordLap = wholeWord;
    c.Regexp = regex;
    return c;
}

// "begin-end:slot" per span, as offsets into the line.
std::string Spans(const CQVMarkerRangeList& list, const wchar_t* line)
{
    // Spans hold pointers, so line has to be the very buffer that was searched; an equal copy of
    // the text would give meaningless offsets. The end is exclusive: 0-2 covers units 0 and 1.
    // Only spans still in the list are printed, so what a query has consumed no longer shows.
    std::string s;
    for (const auto& span : list.GetSpans()) {
        s += s.empty() ? "" : " ";
        s += std::to_string(span.begin - line) + "-" + std::to_string(span.end - line) + ":" + std::to_string(span.slot);
    }
    return s;
}

}  // namespace

TEST(CQVMarkerRangeList, SpansInALine)
{
    // The expected strings state the merge rule: spans come out sorted by start and never overlap.
    // With cde in slot 46 and abcd in slot 47 over abcdef, the raw matches are 2-5 and 0-4. The
    // one starting first stays whole as 0-4:47, and the other is cut to the unit left over,
    // 4-5:46, although its request was added first. Request order decides only between equal
    // starts.
    const struct {
        const char* what;
        std::vector<CQVMarkerRangeList::Request> requests;
        std::wstring line;
        const char* spans;
    } cases[] = {
        {"one request, every match", {{Condition(L"ab"), 46}}, L"ab xab ab", "0-2:46 4-6:46 7-9:46"},
        {"interleaving markers: each shown wherever the other does not cover it",
         {{Condition(L"abc"), 46}, {Condition(L"b"), 47}},
         L"b abc b abc b",
         "0-1:47 2-5:46 6-7:47 8-11:46 12-13:47"},
        {"an earlier marker matching further right hides no later one",
         {{Condition(L"TODO"), 46}, {Condition(L"検索語"), 47}},
         L"TODO: 検索語 TODO",
         "0-4:46 6-9:47 10-14:46"},
        {"a match at the line end leaves earlier matches of later requests",
         {{Condition(L"abc"), 46}, {Condition(L"x"), 47}},
         L"x abc",
         "0-1:47 2-5:46"},
        {"overlap: the earlier start wins, the later span keeps its rest",
         {{Condition(L"cde"), 46}, {Condition(L"abcd"), 47}},
         L"abcdef",
         "0-4:47 4-5:46"},
        {"overlap at one start: the earlier request wins, a covered span goes",
         {{Condition(L"ab"), 46}, {Condition(L"abc"), 47}, {Condition(L"b"), 48}},
         L"abcd",
         "0-2:46 2-3:47"},
        {"an empty match counts as none", {{Condition(L"q*", 0, 0, 1), 46}, {Condition(L"c"), 47}}, L"abc", "2-3:47"},
        {"case and whole words", {{Condition(L"Ab", 1, 1), 46}}, L"ab Ab Abc Ab", "3-5:46 10-12:46"},
        {"no requests", {}, L"abc", ""},
        {"empty line", {{Condition(L"a"), 46}}, L"", ""},
    };
    for (const auto& c : cases) {
        // Requests add up in a list, so each case needs a new one. The text stays in the table
        // while the spans point into it.
        CQVMarkerRangeList list;
        for (const auto& r : c.requests)
            list.Add(r.condition, r.slot);
        list.FindInLine(c.line.c_str(), int(c.line.size()));
        EXPECT_EQ(Spans(list, c.line.c_str()), c.spans) << c.what;
    }
}

// QueryFirstSpan changes the list: it drops spans lying behind the piece, so the steps depend on
// each other and must keep their order. What it reports is clipped to the piece, and the offset
// counts from the piece's start, not from the line's.
TEST(CQVMarkerRangeList, FirstSpanOverAPiece)
{
    const std::wstring line = L"0123456789AB";
    const wchar_t* t = line.c_str();
    CQVMarkerRangeList list;
    list.Add(Condition(L"234"), 46);
    list.Add(Condition(L"89A"), 47);
    list.FindInLine(t, int(line.size()));
    ASSERT_EQ(Spans(list, t), "2-5:46 8-11:47");
    // Asked in painting order, so spans behind the piece are consumed.
    const struct {
        // p and n are the start and length of the piece asked about. For 3 and 10 the piece begins
        // inside span 2-5, so the offset is 0 and the length is 5 - 3 = 2. For 6 and 6 the span
        // 2-5 is dropped and 8-11 answers with offset 8 - 6 = 2, which leaves one span.
        int p, n;
        bool found;
        int offset, length, slot;
        size_t spansLeft;
    } steps[] = {
        {0, 12, true, 2, 3, 46, 2},  // the first span starts inside the piece
        {0, 4, true, 2, 2, 46, 2},   // the piece ends inside the span
        {3, 1, true, 0, 1, 46, 2},   // the span covers the piece's start
        {3, 10, true, 0, 2, 46, 2},
        {5, 2, false, 0, 0, 0, 2},   // a span ending exactly at the piece stays
        {6, 6, true, 2, 3, 47, 1},   // one ending before the piece goes
        {9, 3, true, 0, 2, 47, 1},
        {11, 1, false, 0, 0, 0, 1},
    };
    for (const auto& s : steps) {
        // The outputs are compared only when a span is found; for a miss the test demands no
        // particular values of them.
        int offset = -1, length = -1, slot = -1;
        EXPECT_EQ(list.QueryFirstSpan(t + s.p, s.n, &offset, &length, &slot), s.found) << s.p << "+" << s.n;
        if (s.found) {
            EXPECT_EQ(offset, s.offset) << s.p << "+" << s.n;
            EXPECT_EQ(length, s.length) << s.p << "+" << s.n;
            EXPECT_EQ(slot, s.slot) << s.p << "+" << s.n;
        }
        EXPECT_EQ(list.GetSpans().size(), s.spansLeft) << s.p << "+" << s.n;
    }
}

TEST(CQVMarkerRangeList, ALongLineAskedPieceByPieceShowsWhatAWholeSearchShows)
{
    // Far longer than what is searched at once, matches crossing the pieces' edges everywhere.
    std::wstring line;
    // The length follows kWindow, so the line still spans several windows if that constant
    // changes. The repeated text packs in overlapping matches, mixed case and wide characters.
    while (line.size() < 5 * CQVMarkerRangeList::kWindow)
        line += L"Ab abc,x 検索 aB abcab ababa ";
    const wchar_t* t = line.c_str();
    const int n = int(line.size());
    // Each case has matches that depend on where a search begins or ends. In abc,x the two
    // requests share the c, so the second keeps only its last two units. In ababa the pattern aba
    // fits at 0 and at 2, and a search resumed at the wrong place would pick the other one.
    const struct {
        const char* what;
        std::vector<CQVMarkerRangeList::Request> requests;
    } cases[] = {
        {"plain, two requests overlapping", {{Condition(L"abc"), 46}, {Condition(L"c,x"), 47}}},
        {"case ignored, whole words", {{Condition(L"ab", 0, 1), 46}, {Condition(L"検索"), 47}}},
        {"a pattern whose matches may overlap", {{Condition(L"aba", 0), 46}}},
        {"a regular expression", {{Condition(L"a[bc]+", 0, 0, 1), 46}}},
    };
    for (const auto& c : cases) {
        // Painting from the line's start, from a point far on (inside a match or not), and again.
        for (int from : {0, 2 * int(CQVMarkerRangeList::kWindow) + 1, 3 * int(CQVMarkerRangeList::kWindow) + 7}) {
            // Both lists get the same requests, but whole collects its spans for the entire line
            // up front, while windowed is only told the line by SetLine and has to find spans as
            // the pieces are asked for.
            CQVMarkerRangeList whole, windowed;
            for (const auto& r : c.requests) {
                whole.Add(r.condition, r.slot);
                windowed.Add(r.condition, r.slot);
            }
            whole.FindInLine(t, n);
            windowed.SetLine(t, n);
            // Pieces go strictly forward, as consumed spans do not come back. Both lists start at
            // the same point, so a late start also tests that windowed copes with a first question
            // far from the line's beginning.
            for (int p = from; p < n; p += 7) {
                const int piece = std::min(7, n - p);
                int wo = -1, wl = -1, ws = -1, o = -1, l = -1, slot = -1;
                const bool expected = whole.QueryFirstSpan(t + p, piece, &wo, &wl, &ws);
                ASSERT_EQ(windowed.QueryFirstSpan(t + p, piece, &o, &l, &slot), expected) << c.what << " at " << p;
                if (expected) {
                    ASSERT_EQ(std::make_tuple(o, l, slot), std::make_tuple(wo, wl, ws)) << c.what << " at " << p;
                }
            }
        }
    }
}

TEST(CQVMarkerRanges, RebuildMakesTheRequests)
{
    CQVFormat format(-1);
    CQVMarkerList& markers = format.GetRecord().Markers;
    // Missing() is assigned before the Add calls because it replaces the whole list. Of the four
    // markers added, two become requests: the disabled one and the one without text are left out,
    // while the hidden one counts like any other.
    markers = CQVMarkerList::Missing();  // built-in markers on, whole words
    markers.Add({{L"Text", L"todo"}, {L"MatchCase", L"1"}}, 46, true, false, L"a");
    markers.Add({{L"Text", L"off"}}, 47, false, false, L"disabled");
    markers.Add({}, 48, true, false, L"no text");
    markers.Add({{L"Text", L"fixme"}, {L"Regexp", L"1"}}, 49, true, true, L"hidden still shows");

    CQVMarkerRanges ranges;
    ranges.highlight = Condition(L"hi");
    ranges.selection = Condition(L"sel", 1, 0);
    ranges.autoWord = Condition(L"word", 1, 0);
    QV_TEXT_POS caret = MakeTextPos(0, 3);
    ranges.Rebuild(caret, format);
    EXPECT_EQ(ranges.GetCurrentLine(), -1);

    const auto& highlight = ranges.GetHighlightList().GetRequests();
    ASSERT_EQ(highlight.size(), 1u);
    EXPECT_EQ(highlight[0].slot, 19);
    // The built-in markers give their case and whole-word rules.
    const auto& autoList = ranges.GetAutoList().GetRequests();
    ASSERT_EQ(autoList.size(), 1u);
    EXPECT_EQ(autoList[0].slot, 44);
    EXPECT_EQ(autoList[0].condition.MatchCase, 0);
    EXPECT_EQ(autoList[0].condition.WordLap, 1);
    const auto& selection = ranges.GetSelectionList().GetRequests();
    ASSERT_EQ(selection.size(), 1u);
    EXPECT_EQ(selection[0].slot, 45);
    EXPECT_EQ(selection[0].condition.Text, L"sel");
    EXPECT_EQ(selection[0].condition.MatchCase, 0);
    const auto& user = ranges.GetMarkerList().GetRequests();
    ASSERT_EQ(user.size(), 2u);
    EXPECT_EQ(user[0].condition.Text, L"todo");
    EXPECT_EQ(user[0].condition.MatchCase, 1);
    EXPECT_EQ(user[0].slot, 46);
    EXPECT_EQ(user[1].condition.Regexp, 1);
    EXPECT_EQ(user[1].slot, 49);

    // Nothing to mark, or the built-in markers off: no requests.
    CQVMarkerList off;
    // The single marker is disabled, so the user list must come out empty. The selection condition
    // is left as it was, and its one request shows that the built-in markers are still on in a
    // list that never mentions them.
    off.Add({{L"Text", L"x"}}, 46, false, false, L"");
    format.GetRecord().Markers = off;  // a list without section: built-in markers enabled
    ranges.highlight = Condition(L"");
    ranges.autoWord = Condition(L"");
    ranges.Rebuild(caret, format);
    EXPECT_TRUE(ranges.GetHighlightList().GetRequests().empty());
    EXPECT_TRUE(ranges.GetAutoList().GetRequests().empty());
    EXPECT_EQ(ranges.GetSelectionList().GetRequests().size(), 1u);
    EXPECT_TRUE(ranges.GetMarkerList().GetRequests().empty());
}

TEST(CQVMarkerRanges, TheCaretsLineHasNoAutomaticMarks)
{
    CQVFormat format(-1);
    format.GetRecord().Markers = CQVMarkerList::Missing();
    CQVMarkerRanges ranges;
    // Neither condition asks for whole words. That abcd at 4-8 stays unmarked below is due to the
    // built-in markers' rule, applied by Rebuild.
    ranges.autoWord = Condition(L"abc");
    ranges.selection = Condition(L"abc");
    ranges.Rebuild(MakeTextPos(2, 5), format);
    const std::wstring line = L"abc abcd abc";
    const wchar_t* t = line.c_str();
    ranges.SetLine(4, t, int(line.size()));
    EXPECT_EQ(ranges.GetCurrentLine(), 4);
    EXPECT_EQ(Spans(ranges.GetAutoList(), t), "0-3:44 9-12:44");  // whole words only
    EXPECT_EQ(Spans(ranges.GetSelectionList(), t), "0-3:45 9-12:45");
    ranges.SetLine(5, t, int(line.size()));
    EXPECT_EQ(Spans(ranges.GetAutoList(), t), "");
    EXPECT_EQ(Spans(ranges.GetSelectionList(), t), "0-3:45 9-12:45");
}

TEST(CQVMarkerRanges, MarkerSectionReadsBackIntoRequests)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"Registered00.ini";
    CQVProfile profile;
    CQVMarkerList saved = CQVMarkerList::Missing();
    // Marker 1 is disabled and marker 2 hidden, so both flags have to survive the file, as must
    // the names outside ASCII.
    for (int i = 0; i < 5; ++i)
        saved.Add({{L"Text", L"m" + std::to_wstring(i)}, {L"WordLap", L"1"}}, 46 + i, i != 1, i == 2,
                  L"\x30DE\x30FC\x30AB\x30FC" + std::to_wstring(i));
    CQVMarkerList::Save(saved, profile, path.c_str());
    CQVMarkerList loaded;
    CQVMarkerList::Load(loaded, profile, path.c_str());
    EXPECT_TRUE(loaded.IsEqual(saved));

    CQVFormat format(-1);
    format.GetRecord().Markers = loaded;
    CQVMarkerRanges ranges;
    ranges.Rebuild(QV_TEXT_POS{}, format);
    // Only m1 is missing from the requests, as it was saved disabled; the hidden m2 is still
    // searched for.
    std::vector<std::wstring> texts;
    for (const auto& r : ranges.GetMarkerList().GetRequests()) {
        texts.push_back(r.condition.Text);
        EXPECT_EQ(r.condition.WordLap, 1);
    }
    EXPECT_EQ(texts, (std::vector<std::wstring>{L"m0", L"m2", L"m3", L"m4"}));

    // Three markers saved over five: exactly three are left.
    CQVMarkerList three;
    for (int i = 0; i < 3; ++i)
        three.Add({{L"Text", L"n"}}, 46, true, false, L"");
    // Saving a shorter list must also remove the keys of the old markers 03 and 04, or they would
    // linger in the section. Numbering starts at 00, so 02 is the last one to remain.
    CQVMarkerList::Save(three, profile, path.c_str());
    EXPECT_EQ(std::wstring(profile.GetString(L"Marker", L"Count", path.c_str())), L"3");
    std::wstring value;
    EXPECT_TRUE(profile.GetString(L"Marker", L"Marker02-Text", path.c_str(), value));
    EXPECT_FALSE(profile.GetString(L"Marker", L"Marker03-Text", path.c_str(), value));
    EXPECT_FALSE(profile.GetString(L"Marker", L"Marker04-Color", path.c_str(), value));

    // A section without the built-in markers' keys: enabled, whole words.
    profile.DeleteSection(L"Marker", path.c_str());
    profile.WriteString(L"Marker", L"Count", L"0", path.c_str());
    // The list still holds the five markers loaded before, so Load has to replace its contents
    // rather than add to them.
    CQVMarkerList::Load(loaded, profile, path.c_str());
    EXPECT_TRUE(loaded.GetAutoMarker().enabled);
    EXPECT_EQ(GetMarkerCondition(loaded.GetAutoMarker()).WordLap, 1);
    EXPECT_EQ(GetMarkerCondition(loaded.GetSelectMarker()).WordLap, 1);
    // An index past the end yields a default item instead of failing: no colour (-1), enabled, not
    // hidden, no name.
    const CQVMarkerItem none = loaded.GetAt(7);
    EXPECT_EQ(none.color, -1);
    EXPECT_TRUE(none.enabled);
    EXPECT_FALSE(none.hidden);
    EXPECT_TRUE(none.name.empty());
}
