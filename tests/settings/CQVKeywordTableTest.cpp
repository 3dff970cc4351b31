// Keyword tables: bucket and admission rules, case switching, copies and listeners, keyword files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "settings/CQVKeyword.h"
#include "settings/CQVKeywordTable.h"
#include "base/CustomFileIO.h"
#include "text/CharCode.h"
#include "text/TextFileW.h"

namespace {

void Fill(CQVKeywordTable& t, const std::vector<std::wstring>& words)
{
    for (const auto& w : words) t.Add(w.data(), int32_t(w.size()));
}

std::vector<std::wstring> Words(const CQVKeywordTable& t)
{
    std::vector<std::wstring> w;
    t.GetWords(w);
    return w;
}

struct KeywordCountingListener : CQVKeywordMapEventer {
    int calls = 0;
    void OnKeywordMapChanged() override { ++calls; }
};

std::vector<uint8_t> FileBytes(const std::wstring& path)
{
    std::vector<uint8_t> d;
    ReadWholeFile(path, d, 1 << 20);
    return d;
}

}  // namespace

TEST(CQVKeywordTable, BucketAndAdmissionRules)
{
    struct Case {
        const char* name;
        int32_t caseSensitive;
        std::vector<std::wstring> add;
        std::vector<std::wstring> want;  // table order
        int32_t count;
    };
    const Case cases[] = {
        {"case-insensitive: second spelling dropped but counted", 0, {L"Int", L"int"}, {L"Int"}, 2},
        {"case-sensitive: both kept in their buckets", 1, {L"int", L"Int"}, {L"Int", L"int"}, 2},
        {"leading blank, tab, control and empty refused", 0, {L" int", L"\tx", L"\x01y", L""}, {}, 0},
        {"punctuation and Cyrillic admitted", 0, {L"#include", L"ЯЗЫК"}, {L"#include", L"ЯЗЫК"}, 2},
        {"case-sensitive table order by bucket", 1, {L"b", L"A", L"a"}, {L"A", L"a", L"b"}, 3},
    };
    for (const auto& c : cases) {
        CQVKeywordTable t;
        t.SetCaseSensitive(c.caseSensitive);
        Fill(t, c.add);
        EXPECT_EQ(Words(t), c.want) << c.name;
        EXPECT_EQ(t.GetCount(), c.count) << c.name;
    }
    // The bucket is the low byte alone: U+0141 files with 'a' in a case-insensitive table.
    EXPECT_EQ(CQVKeywordTable::BucketIndex(L'\x0141', false), 0x61);
    EXPECT_EQ(CQVKeywordTable::BucketIndex(L'\x0141', true), 0x41);
    EXPECT_EQ(CQVKeywordTable::BucketIndex(L'Z', false), L'z');
}

TEST(CQVKeywordTable, MatchTable)
{
    CQVKeywordTable ci, cs;
    cs.SetCaseSensitive(1);
    for (auto* t : {&ci, &cs}) Fill(*t, {L"if", L"int", L"interface", L"関数", L"#define", L"Begin"});
    struct Case {
        const CQVKeywordTable* table;
        const wchar_t* text;
        int32_t want;  // matched length, 0 for no match
    };
    const Case cases[] = {
        {&ci, L"interface Foo", 9}, {&ci, L"INT x", 3},       {&ci, L"integer", 0}, {&ci, L"if(", 2},
        {&ci, L"関数(", 2},          {&ci, L"関数名", 0},       {&ci, L"#define X", 7}, {&ci, L"begin;", 5},
        {&cs, L"INT x", 0},         {&cs, L"Begin;", 5},      {&cs, L"begin;", 0},  {&ci, L"", 0},
    };
    for (const auto& c : cases) {
        int32_t matched = 0;
        int32_t k = c.table->Match(c.text, int32_t(wcslen(c.text)), &matched);
        EXPECT_EQ(k >= 0 ? matched : 0, c.want) << std::string(c.text, c.text + wcslen(c.text)).size() << " "
                                                 << (c.table == &cs ? "cs " : "ci ") << k;
    }
}

TEST(CQVKeywordTable, SwitchingCaseRefilesWords)
{
    CQVKeywordTable t;
    t.SetCaseSensitive(1);
    Fill(t, {L"ABC", L"abc", L"Zed"});
    t.SetCaseSensitive(0);
    EXPECT_EQ(Words(t).size(), 2u);
    int32_t m = 0;
    EXPECT_GE(t.Match(L"zed", 3, &m), 0);  // 'Zed' now lies in bucket 'z'
    t.SetCaseSensitive(1);
    EXPECT_LT(t.Match(L"zed", 3, &m), 0);
    EXPECT_GE(t.Match(L"Zed", 3, &m), 0);
}

TEST(CQVKeywordTable, RemoveCopyEqualAndListeners)
{
    CQVKeywordTable a, b;
    Fill(a, {L"alpha", L"beta", L"Gamma"});
    EXPECT_EQ(a.Remove(L"zeta", 4), S_OK);    // no bucket: nothing to do
    EXPECT_EQ(a.Remove(L"alp", 3), E_FAIL);   // no word of exactly that length
    EXPECT_EQ(a.Remove(L"GAMMA", 5), S_OK);   // case-insensitive table
    EXPECT_EQ(Words(a), (std::vector<std::wstring>{L"alpha", L"beta"}));
    EXPECT_EQ(a.GetCount(), 3);               // removals do not lower the count

    KeywordCountingListener l1, l2;
    b.AddListener(&l1);
    b.AddListener(&l2);
    b.RemoveListener(&l2);
    b.CopyFrom(a);
    EXPECT_EQ(l1.calls, 1);
    EXPECT_EQ(l2.calls, 0);
    EXPECT_EQ(Words(b), Words(a));
    EXPECT_FALSE(b.IsEqual(a));  // a still holds the emptied bucket of 'Gamma', the copy has none
    CQVKeywordTable e;
    e.CopyFrom(b);
    EXPECT_TRUE(e.IsEqual(b));
    EXPECT_EQ(b.GetCount(), 2);
    e.SetCaseSensitive(1);
    EXPECT_FALSE(e.IsEqual(b));

    // An emptied bucket differs from an absent one.
    CQVKeywordTable c, d;
    Fill(c, {L"x"});
    c.Remove(L"x", 1);
    EXPECT_FALSE(c.IsEqual(d));
    c.Clear();
    EXPECT_TRUE(c.IsEqual(d));
}

TEST(CQVKeywordTable, AHeldSnapshotKeepsItsWordsWhileTheTableChanges)
{
    CQVKeywordTable t, other;
    Fill(t, {L"alpha", L"beta"});
    Fill(other, {L"gamma"});
    const auto before = t.Snapshot();
    t.Add(L"delta", 5);
    t.ImportLines({L"// CASE=True", L"Epsilon"});
    t.Remove(L"beta", 4);
    std::vector<std::wstring> held;
    before->GetWords(held);
    EXPECT_EQ(held, (std::vector<std::wstring>{L"alpha", L"beta"}));
    EXPECT_EQ(before->IsCaseSensitive(), 0);
    EXPECT_EQ(Words(t), (std::vector<std::wstring>{L"Epsilon", L"alpha", L"delta"}));
    const auto middle = t.Snapshot();
    t.CopyFrom(other);
    t.Clear();
    EXPECT_EQ(middle->GetCount(), 4);
    int32_t m = 0;
    EXPECT_GE(middle->Match(L"delta", 5, &m), 0);
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(CQVKeywordTable, AnotherThreadReadsTheOldWordsOrTheNewOnesWhole)
{
    // Two sets told apart by their first letter and their size; the table is replaced by one and
    // the other while a second thread reads it.
    CQVKeywordTable a, b, t;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring x = L"a" + std::to_wstring(i), y = L"b" + std::to_wstring(i);
        a.Add(x.data(), int32_t(x.size()));
        if (i < 2000) b.Add(y.data(), int32_t(y.size()));
    }
    b.SetCaseSensitive(1);
    t.CopyFrom(a);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            const auto words = t.Snapshot();
            std::vector<std::wstring> list;
            words->GetWords(list);
            const wchar_t first = list.empty() ? 0 : list[0][0];
            const size_t want = first == L'a' ? 3000u : 2000u;
            int32_t m = 0;
            const bool whole = !list.empty() && list.size() == want && words->GetCount() == int32_t(want) &&
                               std::all_of(list.begin(), list.end(), [&](const std::wstring& w) { return w[0] == first; }) &&
                               words->Match(first == L'a' ? L"a1999" : L"b1999", 5, &m) >= 0 && m == 5;
            if (!whole) ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 300 || reads.load() < 20; ++round) {
        t.CopyFrom(round % 2 ? a : b);
        if (round % 7 == 0)
            t.SetCaseSensitive(round % 3 == 0);  // the same words filed again
    }
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(CQVKeywordTable, AnotherThreadCopiesListsAndComparesTheWholeTableWhileItIsReplaced)
{
    // A second window's format dialog copies and compares a file type's table while the first
    // one's OK replaces it: each whole-table reader must see the old words or the new ones.
    CQVKeywordTable a, b, t;
    for (int i = 0; i < 3000; ++i) {
        const std::wstring x = L"a" + std::to_wstring(i), y = L"b" + std::to_wstring(i);
        a.Add(x.data(), int32_t(x.size()));
        if (i < 2000) b.Add(y.data(), int32_t(y.size()));
    }
    t.CopyFrom(a);
    const auto whole = [](const std::vector<std::wstring>& list) {
        const wchar_t first = list.empty() ? 0 : list[0][0];
        return list.size() == (first == L'a' ? 3000u : 2000u) &&
               std::all_of(list.begin(), list.end(), [&](const std::wstring& w) { return w[0] == first; });
    };
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread reader([&] {
        while (!done.load()) {
            CQVKeywordTable copy;
            copy.CopyFrom(t);
            std::vector<std::wstring> copied, listed;
            copy.GetWords(copied);
            t.GetWords(listed);
            // Compared while it changes: either answer is right, only the reading counts.
            (void)t.IsEqual(a);
            if (!whole(copied) || !whole(listed) || !(copy.IsEqual(a) || copy.IsEqual(b)))
                ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 300 || reads.load() < 20; ++round) t.CopyFrom(round % 2 ? a : b);
    done = true;
    reader.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(CQVKeywordTable, WordsKeepTheirTextAcrossBlocksCopiesAndRemovals)
{
    // Enough words to fill many word blocks, and one longer than any block.
    std::vector<std::wstring> words;
    for (int i = 0; i < 6000; ++i)
        words.push_back(L"w" + std::to_wstring(i * 7919 % 6000));
    words.push_back(L"long" + std::wstring(40000, L'x'));
    CQVKeywordTable a;
    Fill(a, words);
    std::vector<std::wstring> listed = Words(a), sorted = words;
    std::sort(listed.begin(), listed.end());
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(listed, sorted);

    // A copy keeps its words when the original is emptied and filled again.
    CQVKeywordTable b;
    b.CopyFrom(a);
    const std::vector<std::wstring> before = Words(a);
    a.Clear();
    Fill(a, {L"other"});
    EXPECT_EQ(Words(b), before);

    // A removed word is no longer found; its neighbours still are.
    EXPECT_EQ(b.Remove(L"w17", 3), S_OK);
    int32_t matched = 0;
    EXPECT_LT(b.Match(L"w17 ", 4, &matched), 0);
    EXPECT_GE(b.Match(L"w170 ", 5, &matched), 0);
    EXPECT_EQ(matched, 4);
    EXPECT_GE(b.Match(L"w16", 3, &matched), 0);
    EXPECT_EQ(Words(b).size(), before.size() - 1);
}

TEST(CQVKeywordTable, ImportLines)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        int32_t caseAfter;
        std::vector<std::wstring> want;
    };
    const Case cases[] = {
        {"header sets case", {L"// C", L"// CASE=True", L"", L"b", L"A", L"a"}, 1, {L"A", L"a", L"b"}},
        {"lower-case value is only a comment", {L"// CASE=True", L"// CASE=true", L"x"}, 1, {L"x"}},
        {"single slash is a word", {L"/", L"// comment"}, 0, {L"/"}},
        {"lines are not trimmed", {L"  y", L"z "}, 0, {L"z "}},
    };
    for (const auto& c : cases) {
        CQVKeywordTable t;
        t.ImportLines(c.lines);
        EXPECT_EQ(t.IsCaseSensitive(), c.caseAfter) << c.name;
        EXPECT_EQ(Words(t), c.want) << c.name;
    }
    // Words already in the table are found under the new rule.
    CQVKeywordTable before;
    Fill(before, {L"Abc"});
    before.ImportLines({L"// CASE=True", L"abc"});
    int32_t m = 0;
    EXPECT_GE(before.Match(L"Abc", 3, &m), 0);
    EXPECT_GE(before.Match(L"abc", 3, &m), 0);

    // A huge line arrives in pieces of at most 1024 units (the second full piece is a duplicate).
    CQVKeywordTable t;
    t.ImportLines({std::wstring(2500, L'w')});
    auto w = Words(t);
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].size(), 452u);
    EXPECT_EQ(w[1].size(), 1024u);
    EXPECT_EQ(t.GetCount(), 3);
}

TEST(CQVKeywordTable, ExportImportRoundTrip)
{
    ScratchFolder dir;
    CQVKeywordTable t;
    t.SetCaseSensitive(1);
    Fill(t, {L"b", L"A", L"a", L"関数"});
    ASSERT_EQ(t.ExportFile(dir / L"k.kwd", L"C++ キーワード"), S_OK);
    const std::string want = "// C++ \x83L\x81[\x83\x8F\x81[\x83h\r\n// CASE=True\r\n\r\nA\r\na\r\nb\r\n\x8A\xD6\x90\x94\r\n";
    auto bytes = FileBytes(dir / L"k.kwd");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), want);

    // The word list alone, through a writer of another code.
    {
        TextFileW w(QV_CP_UTF8_PAGE);
        ASSERT_TRUE(w.Open((dir / L"w.txt").c_str()) && w.CreateWriter());
        t.WriteWords(w);
        ASSERT_TRUE(w.Close());
    }
    bytes = FileBytes(dir / L"w.txt");
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "A\r\na\r\nb\r\n\xE9\x96\xA2\xE6\x95\xB0\r\n");

    CQVKeywordTable back;
    ASSERT_EQ(back.ImportFile(dir / L"k.kwd"), S_OK);
    EXPECT_TRUE(back.IsEqual(t));
    EXPECT_EQ(back.ImportFile(dir / L"missing.kwd"), E_FAIL);

    // A read-only target is refused and left as it was.
    ASSERT_TRUE(ReplaceFileContents(dir / L"ro.kwd", "keep", 4));
    SetFileAttributesW((dir / L"ro.kwd").c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(t.ExportFile(dir / L"ro.kwd", L"x"), E_FAIL);
    EXPECT_EQ(FileBytes(dir / L"ro.kwd").size(), 4u);
}

TEST(CQVKeywordTable, LoadWordFile)
{
    ScratchFolder dir;
    // UTF-8 with a byte-order mark: one word per line, no header, no comments.
    const char utf8[] = "\xEF\xBB\xBF" "select\r\n// not a comment\nFROM\r\n\r\n\xE9\x96\xA2\xE6\x95\xB0";
    ASSERT_TRUE(ReplaceFileContents(dir / L"w.txt", utf8, sizeof utf8 - 1));
    CQVKeywordTable t;
    Fill(t, {L"old"});
    t.LoadWordFile(dir / L"w.txt");
    EXPECT_EQ(Words(t), (std::vector<std::wstring>{L"// not a comment", L"FROM", L"select", L"関数"}));
    t.LoadWordFile(dir / L"missing.txt");
    EXPECT_EQ(t.GetCount(), 0);
}

TEST(CQVKeyword, PlainList)
{
    CQVKeyword k;
    k.Add(L"//", 2);
    k.Add(L"", 0);
    k.Add(nullptr, 3);
    k.Add(L"/*x", 2);
    ASSERT_EQ(k.GetCount(), 2);
    EXPECT_STREQ(k.GetItem(1)->GetText(), L"/*");
    EXPECT_EQ(k.GetItem(2), nullptr);
    k.RemoveAll();
    EXPECT_EQ(k.GetCount(), 0);
}
