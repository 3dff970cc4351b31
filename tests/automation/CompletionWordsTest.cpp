// Completion's words: which candidates a prefix gets from which source and in which order, the
// words of dictionary lines and files, and the history of closed documents in its files.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <memory>
#include <random>
#include <thread>
#include <tuple>

#include "automation/CQVInputSupportDic.h"
#include "automation/CQVInputSupportHistDic.h"
#include "automation/QVCompletionCandidates.h"
#include "automation/QVCurrentDocumentWords.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVCmdDelete.h"
#include "layout/CQVParser.h"
#include "platform/WideFormat.h"
#include "settings/CQVFormat.h"
#include "settings/CQVFormatManager.h"
#include "settings/CQVProfile.h"
#include "text/CQVTextFileLines.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::unique_ptr<CQVKeywordTable> Table(std::initializer_list<const wchar_t*> words, bool caseSensitive = false)
{
    auto table = std::make_unique<CQVKeywordTable>();
    table->SetCaseSensitive(caseSensitive ? 1 : 0);
    for (const wchar_t* w : words)
        table->Add(w, static_cast<int32_t>(wcslen(w)));
    return table;
}

// "word:kind" for every candidate as shown, blank-separated.
std::wstring Listed(const CQVCompletionList& list, const std::wstring& prefix)
{
    std::wstring s;
    for (int32_t i : CandidateDisplayOrder(list, prefix)) {
        const CQVCompletionList::CQVItem* item = list.GetItem(i);
        s += (s.empty() ? L"" : L" ") + std::wstring(item->GetText(), item->GetLength()) + L":" +
             std::to_wstring(item->GetValue());
    }
    return s;
}

std::wstring Build(const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources)
{
    CQVCompletionList list(1);
    PrepareCandidateList(list, sources.flag);
    CreateNomineeList(list, prefix, sources);
    return Listed(list, prefix);
}

std::wstring Words(const CQVKeywordTable& table)
{
    std::vector<std::wstring> words;
    table.GetWords(words);
    std::wstring s;
    for (const std::wstring& w : words)
        s += (s.empty() ? L"" : L" ") + w;
    return s;
}

// The list as it was made before the merge: every word of the sources, in source order and each
// bucket's order, looked up with CQVKeywordSort::Find and then inserted at its sorted place.
// "word:kind" for every candidate in the list's order.
std::wstring InsertedOneByOne(const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources)
{
    CQVKeywordSort list((sources.flag & QV_COMPLETION_IGNORE_CASE) ? 0 : 1);
    auto fold = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c + 32) : c; };
    auto bucket = [&](const CQVKeywordSort* words, int32_t kind) {
        for (int32_t i = 0; words && i < words->GetCount(); ++i) {
            const CQVKeywordSort::CQVItem* item = words->GetItem(i);
            const wchar_t* text = item->GetText();
            const bool wide = text[0] >= 0x80 && !(text[0] >= 0xFF61 && text[0] <= 0xFF9F) && text[0] >= 0xA0;
            if (item->GetLength() > 50 || item->GetLength() < static_cast<int32_t>(prefix.size()))
                continue;
            bool begins = true;
            for (size_t k = 0; k < prefix.size(); ++k)
                begins = begins && (wide ? text[k] == prefix[k] : fold(text[k]) == fold(prefix[k]));
            if (begins && list.Find(text, item->GetLength(), nullptr) < 0)
                list.Insert(text, item->GetLength(), kind);
        }
    };
    auto table = [&](const CQVKeywordWords* words, int32_t kind) {
        if (!words)
            return;
        const bool cased = words->IsCaseSensitive() != 0;
        if (prefix.empty()) {
            for (int c = 'a'; c <= 'z'; ++c) {
                if (cased)
                    bucket(words->GetBucketAt(c - 32), kind);
                bucket(words->GetBucketAt(c), kind);
            }
            return;
        }
        bucket(words->GetBucket(prefix[0]), kind);
        if (cased && GetCharClass(prefix.data()) == QV_CHARCLASS_WORD) {
            const int other = prefix[0] >= L'A' && prefix[0] <= L'Z' ? prefix[0] + 32 : (prefix[0] & 0xDF);
            if (other != CQVKeywordTable::BucketIndex(prefix[0], true))
                bucket(words->GetBucketAt(other), kind);
        }
    };
    auto files = [&](const QV_COMPLETION_WORD_FILES* list, int32_t kind) {
        for (const QV_COMPLETION_WORD_FILE& file : list ? *list : QV_COMPLETION_WORD_FILES())
            if (std::none_of(sources.paths.begin(), sources.paths.end(),
                             [&](const std::wstring& p) { return _wcsicmp(p.c_str(), file.path.c_str()) == 0; }))
                table(&file.words->Words(), kind);
    };
    const uint32_t f = sources.flag;
    if (!sources.classContext) {
        auto words = [](const CQVKeywordTable* t) { return t ? &t->Words() : nullptr; };
        for (const auto& group : sources.keywords)
            table((f & QV_COMPLETION_KEYWORDS) ? group.get() : nullptr, QV_COMPLETION_KIND_KEYWORD);
        table((f & QV_COMPLETION_THIS_DOCUMENT) ? words(sources.current) : nullptr, QV_COMPLETION_KIND_DOCUMENT);
        for (const CQVKeywordTable* open : sources.openDocuments)
            table((f & QV_COMPLETION_OPEN_DOCUMENTS) ? words(open) : nullptr, QV_COMPLETION_KIND_OPEN_DOCUMENT);
        files((f & QV_COMPLETION_HISTORY) ? sources.history.get() : nullptr, QV_COMPLETION_KIND_HISTORY);
        files((f & QV_COMPLETION_DICTIONARIES) ? sources.dictionaries.get() : nullptr, QV_COMPLETION_KIND_DICTIONARY);
    }
    for (int32_t g = 0; g < 4; ++g)
        table((f & QV_COMPLETION_TAGS) && sources.tags[g] ? &sources.tags[g]->Words() : nullptr, QV_COMPLETION_KIND_TAG + g);
    std::wstring s;
    for (int32_t i = 0; i < list.GetCount(); ++i)
        s += (s.empty() ? L"" : L" ") + std::wstring(list.GetItem(i)->GetText(), list.GetItem(i)->GetLength()) + L":" +
             std::to_wstring(list.GetItem(i)->GetValue());
    return s;
}

std::wstring Merged(const std::wstring& prefix, const QV_COMPLETION_SOURCES& sources)
{
    CQVCompletionList list(1);
    PrepareCandidateList(list, sources.flag);
    CreateNomineeList(list, prefix, sources);
    std::wstring s;
    for (int32_t i = 0; i < list.GetCount(); ++i) {
        const CQVCompletionList::CQVItem* item = list.GetItem(i);
        s += (s.empty() ? L"" : L" ") + std::wstring(item->GetText(), item->GetLength()) + L":" +
             std::to_wstring(item->GetValue());
    }
    return s;
}

}  // namespace

TEST(CompletionCandidates, PrefixSourcesAndOrder)
{
    const std::wstring w50(50, L'w'), w51 = w50 + L"x";
    auto keywords = Table({L"abc", L"ABD", L"foo", L"Foo", L"_under", L"1st", L"Zed"});
    auto document = Table({L"abc", L"abx", L"foo.bar", L"日本語", L"日曜日", w50.c_str(), w51.c_str()});
    auto open = Table({L"abz"});
    auto sensitive = Table({L"Foo", L"foo"}, true);
    auto member = Table({L"member", L"mode"});
    QV_COMPLETION_WORD_FILES history{{L"C:\\open.txt", Table({L"abOpen"})}, {L"C:\\closed.txt", Table({L"abClosed"})}};
    QV_COMPLETION_WORD_FILES dictionaries{{L"C:\\dic.txt", Table({L"abDic"})}};

    QV_COMPLETION_SOURCES all;
    all.flag = 0x7F;
    all.keywords[0] = keywords->Snapshot();
    all.current = document.get();
    all.openDocuments = {open.get()};
    all.history = std::make_shared<QV_COMPLETION_WORD_FILES>(history);
    all.dictionaries = std::make_shared<QV_COMPLETION_WORD_FILES>(dictionaries);
    all.paths = {L"c:\\OPEN.TXT"};  // open in the editor: its words come as an open document's
    all.tags[1] = member.get();

    const struct {
        const char* what;
        const wchar_t* prefix;
        uint32_t flag;
        std::wstring listed;
    } cases[] = {
        {"every source in order, the first source's kind kept", L"ab", 0x7F,
         L"abc:0 abClosed:3 ABD:0 abDic:4 abx:1 abz:2"},
        {"a source switched off gives nothing", L"ab", 0x02, L"abc:0 ABD:0"},
        {"foo.bar stays out while foo is listed", L"fo", 0x06, L"foo:0"},
        {"a Japanese prefix matches exactly", L"日本", 0x04, L"日本語:1"},
        {"50 characters are offered, 51 are not", L"ww", 0x04, w50 + L":1"},
        {"an empty prefix offers words beginning with a letter", L"", 0x02, L"abc:0 ABD:0 foo:0 Zed:0"},
        {"tags of every group", L"m", 0x40, L"member:6 mode:6"},
    };
    for (const auto& c : cases) {
        QV_COMPLETION_SOURCES sources = all;
        sources.flag = c.flag;
        EXPECT_EQ(Build(c.prefix, sources), c.listed) << c.what;
    }

    // Case: a case-sensitive list keeps both, upper case first after an upper-case letter.
    QV_COMPLETION_SOURCES cased;
    cased.flag = 0x02;
    cased.keywords[0] = sensitive->Snapshot();
    EXPECT_EQ(Build(L"F", cased), L"Foo:0 foo:0");
    EXPECT_EQ(Build(L"f", cased), L"foo:0 Foo:0");
    cased.flag |= QV_COMPLETION_IGNORE_CASE;
    EXPECT_EQ(Build(L"f", cased).size(), std::wstring(L"foo:0").size());

    // Whatever lies between them in the list, a listed word keeps out a word that goes on from
    // it in another character class.
    auto around = Table({L"foo", L"fooa", L"foob", L"foo~x"});
    auto around2 = Table({L"_1", L"_11B", L"_1A"});
    auto around3 = Table({L"_1::x"});
    QV_COMPLETION_SOURCES between;
    between.flag = 0x06;
    between.keywords[0] = around->Snapshot();
    EXPECT_EQ(Build(L"fo", between), L"foo:0 fooa:0 foob:0");
    between.keywords[0] = around2->Snapshot();
    between.current = around3.get();
    EXPECT_EQ(Build(L"_", between), L"_1:0 _11B:0 _1A:0");

    // A class context offers the tags alone.
    QV_COMPLETION_SOURCES members = all;
    members.classContext = true;
    EXPECT_EQ(Build(L"", members), L"member:6 mode:6");
    members.flag &= ~QV_COMPLETION_TAGS;
    EXPECT_EQ(Build(L"", members), L"");
}

TEST(CompletionCandidates, AListMergedInSlicesGrowsIntoTheWholeListAndKeepsTwinsTogether)
{
    // Words that differ only in letter case stand next to each other, and the display order
    // turns them round after an upper-case prefix: a slice never ends inside such a group.
    auto words = Table({L"ab", L"Ab", L"AB", L"aB", L"abc", L"Abc", L"b", L"B", L"ba", L"bA", L"BA", L"c", L"a.b"}, true);
    auto rows = [](const CQVCompletionList& list, const std::wstring& prefix) {
        std::wstring s;
        for (int32_t i : CandidateDisplayOrder(list, prefix))
            s += std::wstring(list.GetItem(i)->GetText(), list.GetItem(i)->GetLength()) + L" ";
        return s;
    };
    for (const wchar_t* prefix : {L"", L"A", L"a", L"B"}) {
        CQVCompletionList whole(1);
        AddNominees(whole, prefix, *words, 0);
        whole.Merge(prefix);
        ASSERT_TRUE(whole.IsMerged());
        const std::wstring all = rows(whole, prefix);
        for (int32_t slice : {1, 2, 5}) {
            CQVCompletionList list(1);
            AddNominees(list, prefix, *words, 0);
            list.BeginMerge(prefix);
            int32_t before = 0;
            bool merged = false;
            std::vector<int32_t> carried;  // the order carried on over each slice's rows
            while (!merged) {
                merged = list.MergeMore(slice);
                ExtendCandidateDisplayOrder(carried, list, prefix);
                EXPECT_EQ(carried, CandidateDisplayOrder(list, prefix)) << slice;
                EXPECT_TRUE(merged || list.GetCount() >= before + slice) << slice;
                EXPECT_EQ(all.compare(0, rows(list, prefix).size(), rows(list, prefix)), 0)
                    << "prefix " << std::wstring(prefix) << " slice " << slice << " at " << list.GetCount();
                before = list.GetCount();
            }
            EXPECT_TRUE(list.IsMerged());
            EXPECT_EQ(rows(list, prefix), all);
        }
    }
}

TEST(CompletionCandidates, TheMergedListIsTheListOfOneInsertionPerWord)
{
    // Words of one character class each (a word that goes on in another class is left out while
    // its beginning is listed, which the old lookup's bisection could miss: see above): letters
    // of both cases, digits, '_', and wide characters whose low byte is that of a letter (filed
    // with the letters), from a small alphabet so that sources share words.
    std::mt19937 rng(68);
    const std::wstring ascii = L"aAbB_1", wide = L"\u3061\u3041\u6F22\u5B57";
    auto word = [&] {
        const std::wstring& from = rng() % 4 == 0 ? wide : ascii;
        std::wstring w;
        for (int n = 1 + int(rng() % 5); n > 0; --n)
            w += from[rng() % from.size()];
        return w;
    };
    auto words = [&](bool cased) {
        auto table = std::make_unique<CQVKeywordTable>();
        table->SetCaseSensitive(cased ? 1 : 0);
        for (int i = 0; i < 80; ++i) {
            const std::wstring w = word();
            table->Add(w.data(), static_cast<int32_t>(w.size()));
        }
        const std::wstring more[] = {std::wstring(51, L'a'), std::wstring(50, L'b')};
        for (const std::wstring& w : more)
            table->Add(w.data(), static_cast<int32_t>(w.size()));
        return table;
    };
    std::vector<std::unique_ptr<CQVKeywordTable>> tables;
    auto table = [&](bool cased) {
        tables.push_back(words(cased));
        return tables.back().get();
    };
    QV_COMPLETION_SOURCES sources;
    sources.keywords[0] = table(false)->Snapshot();
    sources.keywords[3] = table(true)->Snapshot();
    sources.current = table(true);
    sources.openDocuments = {table(false), table(true)};
    // The first history file is open as a document: its words come through that source.
    sources.history = std::make_shared<QV_COMPLETION_WORD_FILES>(
        QV_COMPLETION_WORD_FILES{{L"C:\\a.txt", words(false)}, {L"C:\\b.txt", words(true)}});
    sources.dictionaries = std::make_shared<QV_COMPLETION_WORD_FILES>(QV_COMPLETION_WORD_FILES{{L"C:\\d.txt", words(false)}});
    sources.paths = {L"c:\\A.TXT"};
    sources.tags[0] = table(true);
    sources.tags[2] = table(false);

    const wchar_t* prefixes[] = {L"", L"a", L"A", L"ab", L"B_", L"_", L"1", L"\u3061", L"\u6F22\u5B57", L"x"};
    for (uint32_t flag : {0x7Fu, 0x7Fu | QV_COMPLETION_IGNORE_CASE, 0x16u}) {
        for (bool classContext : {false, true}) {
            for (const wchar_t* prefix : prefixes) {
                sources.flag = flag;
                sources.classContext = classContext;
                const std::wstring merged = Merged(prefix, sources);
                EXPECT_EQ(merged, InsertedOneByOne(prefix, sources))
                    << "flag " << flag << (classContext ? " class" : "") << " prefix " << wcslen(prefix);
                if (!*prefix && flag == 0x7Fu && !classContext) {
                    EXPECT_GT(merged.size(), 1000u);  // the fixture lists many words
                }
            }
        }
    }
}

namespace {

// A document state as the popup takes it when completion starts; ids far above those of real
// documents.
QV_COMPLETION_DOCUMENT CurrentState(uint64_t id, uint32_t serial, int32_t lines, uint32_t flag = 0x7F)
{
    QV_COMPLETION_DOCUMENT d{nullptr, nullptr, (1ull << 60) + id, L"C:\\typed.txt"};
    d.textSerial = serial;
    d.lineCount = lines;
    d.wordFlag = flag;
    d.settled = true;
    return d;
}

QV_CURRENT_DOCUMENT_LINES Copied(std::vector<std::wstring> lines, bool usable = true)
{
    QV_CURRENT_DOCUMENT_LINES copy;
    copy.usable = usable;
    if (usable)
        copy.lines = std::move(lines);
    return copy;
}

std::wstring WordsOf(const CQVKeywordTable& table)
{
    std::vector<std::wstring> words;
    table.GetWords(words);
    std::sort(words.begin(), words.end());
    std::wstring joined;
    for (const std::wstring& w : words)
        joined += (joined.empty() ? L"" : L" ") + w;
    return joined;
}

}  // namespace

TEST(CompletionCurrentDocument, WordsAreKeptWhileOnlyTheLineTypedInChanges)
{
    const std::vector<std::wstring> typed = {L"alpha beta", L"gam", L"delta"};
    const struct {
        const char* what;
        std::vector<std::wstring> lines;
        int32_t skip;
        uint32_t flag;
        bool usable;
        bool kept;
        const wchar_t* words;
    } cases[] = {
        {"typing on in the line", {L"alpha beta", L"gamma ga", L"delta"}, 1, 0x7F, true, true, L"alpha beta delta"},
        {"another line changed", {L"alpha beta", L"gam", L"delta epsilon"}, 1, 0x7F, true, false,
         L"alpha beta delta epsilon"},
        {"a word gone elsewhere", {L"alpha", L"gam", L"delta"}, 1, 0x7F, true, false, L"alpha delta"},
        {"a line more", {L"alpha beta", L"gam", L"delta", L"zeta"}, 1, 0x7F, true, false, L"alpha beta delta zeta"},
        {"typed in another line", typed, 2, 0x7F, true, false, L"alpha beta gam"},
        {"letter case no longer told", typed, 1, 0x17F, true, false, L"alpha beta delta"},
        {"over the size limit", typed, 1, 0x7F, false, false, L""},
    };
    uint64_t id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ++id;
        QV_CURRENT_DOCUMENT_LINES first = Copied(typed);
        const std::shared_ptr<const CQVKeywordTable> before = PickCurrentDocumentWords(CurrentState(id, 1, 3), 1, first);
        ASSERT_EQ(WordsOf(*before), L"alpha beta delta");
        // Nothing changed: the words kept are handed out without a copy of the text.
        EXPECT_EQ(KeptCurrentDocumentWords(CurrentState(id, 1, 3), 1), before);
        const QV_COMPLETION_DOCUMENT now = CurrentState(id, 2, static_cast<int32_t>(c.lines.size()), c.flag);
        EXPECT_EQ(KeptCurrentDocumentWords(now, c.skip), nullptr);
        QV_CURRENT_DOCUMENT_LINES copy = Copied(c.lines, c.usable);
        const std::shared_ptr<const CQVKeywordTable> after = PickCurrentDocumentWords(now, c.skip, copy);
        EXPECT_EQ(after == before, c.kept);
        EXPECT_EQ(WordsOf(*after), c.words);
        if (c.usable) {
            EXPECT_EQ(KeptCurrentDocumentWords(now, c.skip), after);
        }
        ForgetCurrentDocumentWords(CurrentState(id, 0, 0).id);
        EXPECT_EQ(KeptCurrentDocumentWords(now, c.skip), nullptr);
    }
}

TEST(CompletionCurrentDocument, TypingCopiesOnlyTheChangedLinesAndTheWordsFollowTheText)
{
    // The document's thread copies only what changed since the last completion; the builder
    // brings the kept text up to date, and the words are those of a whole pick.
    CQVDocument doc;
    std::wstring text;
    for (int i = 0; i < 300; ++i)
        text += L"alpha beta" + std::to_wstring(i) + L"\r\n";
    CQVCmdInsert fill(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
    doc.ExecuteCommand(&fill, false);
    auto state = [&] {
        QV_COMPLETION_DOCUMENT d{nullptr, &doc, doc.GetDocumentId(), doc.GetPathName()};
        d.textSerial = doc.GetTextSerial();
        d.lineCount = doc.GetLineCount();
        d.wordFlag = 0x7F;
        d.settled = true;
        return d;
    };
    auto complete = [&](int32_t line, size_t* copied) {
        QV_CURRENT_DOCUMENT_LINES copy;
        CopyCurrentDocumentLines(doc, state(), copy);
        EXPECT_TRUE(copy.usable);
        *copied = copy.whole ? copy.lines.size() : copy.changed.lines.size();
        return PickCurrentDocumentWords(state(), line, copy);
    };
    size_t copied = 0;
    complete(5, &copied);
    EXPECT_EQ(copied, static_cast<size_t>(doc.GetLineCount()));
    const struct {
        const char* what;
        QV_TEXT_POS at;
        const wchar_t* typed;
        int32_t line;  // where the next completion starts
        size_t copied;
    } steps[] = {
        {"a word typed", MakeTextPos(0, 5), L"gamma ", 5, 1},
        {"a line broken", MakeTextPos(3, 5), L"\r\nzeta ", 6, 2},
        {"a line elsewhere", MakeTextPos(0, 200), L"omega ", 6, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        CQVCmdInsert insert(step.at, step.typed, static_cast<int32_t>(wcslen(step.typed)));
        doc.ExecuteCommand(&insert);
        const std::shared_ptr<const CQVKeywordTable> words = complete(step.line, &copied);
        EXPECT_EQ(copied, step.copied);
        CQVKeywordTable whole;
        doc.PickupWord(&whole, step.line);
        EXPECT_EQ(WordsOf(*words), WordsOf(whole));
    }
    ForgetCurrentDocumentWords(doc.GetDocumentId());
    complete(6, &copied);
    EXPECT_EQ(copied, static_cast<size_t>(doc.GetLineCount()));
    ForgetCurrentDocumentWords(doc.GetDocumentId());
}

static void TypeInto(CQVDocument& doc, QV_TEXT_POS at, const wchar_t* text, int32_t length)
{
    CQVCmdInsert insert(at, text, length);
    doc.ExecuteCommand(&insert);
}

TEST(CompletionCurrentDocument, TwoCompletionsCopiedBeforeEitherIsPickedListTheTextOfEach)
{
    // Completion A copies its changes, a word is typed, completion B copies before A's builder
    // ran; the builders then run in either order, and a third completion follows. Each list is
    // the words of the text it was asked in.
    for (bool laterFirst : {false, true}) {
        SCOPED_TRACE(laterFirst ? "the later builder first" : "in order");
        CQVDocument doc;
        std::wstring text = L"alpha\r\nbeta\r\n\r\n";
        CQVCmdInsert fill(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        doc.ExecuteCommand(&fill, false);
        auto state = [&] {
            QV_COMPLETION_DOCUMENT d{nullptr, &doc, doc.GetDocumentId(), doc.GetPathName()};
            d.textSerial = doc.GetTextSerial();
            d.lineCount = doc.GetLineCount();
            d.wordFlag = 0x7F;
            d.settled = true;
            return d;
        };
        auto wholePick = [&] {
            CQVKeywordTable whole;
            doc.PickupWord(&whole, 2);
            return WordsOf(whole);
        };
        QV_CURRENT_DOCUMENT_LINES first;
        CopyCurrentDocumentLines(doc, state(), first);
        PickCurrentDocumentWords(state(), 2, first);
        TypeInto(doc, MakeTextPos(0, 1), L"gamma ", 6);
        QV_CURRENT_DOCUMENT_LINES copyA;
        const QV_COMPLETION_DOCUMENT stateA = state();
        CopyCurrentDocumentLines(doc, stateA, copyA);
        EXPECT_FALSE(copyA.whole);
        const std::wstring wordsA = wholePick();
        TypeInto(doc, MakeTextPos(0, 0), L"delta ", 6);
        QV_CURRENT_DOCUMENT_LINES copyB;
        const QV_COMPLETION_DOCUMENT stateB = state();
        CopyCurrentDocumentLines(doc, stateB, copyB);
        // A's request holds the kept text, so B copies the whole text.
        EXPECT_TRUE(copyB.whole);
        const std::wstring wordsB = wholePick();
        std::shared_ptr<const CQVKeywordTable> a, b;
        if (laterFirst) {
            b = PickCurrentDocumentWords(stateB, 2, copyB);
            a = PickCurrentDocumentWords(stateA, 2, copyA);
        } else {
            a = PickCurrentDocumentWords(stateA, 2, copyA);
            b = PickCurrentDocumentWords(stateB, 2, copyB);
        }
        EXPECT_EQ(WordsOf(*a), wordsA);
        EXPECT_EQ(WordsOf(*b), wordsB);
        TypeInto(doc, MakeTextPos(0, 1), L"epsilon ", 8);
        QV_CURRENT_DOCUMENT_LINES copyC;
        CopyCurrentDocumentLines(doc, state(), copyC);
        EXPECT_EQ(WordsOf(*PickCurrentDocumentWords(state(), 2, copyC)), wholePick());
        ForgetCurrentDocumentWords(doc.GetDocumentId());
    }
}

TEST(CompletionCurrentDocument, OnlyTheDocumentsCompletedInLastKeepTheirText)
{
    // Completing in one document after another: those completed in longest ago give up their
    // text (their next completion copies it whole), the latest keep it.
    std::vector<std::unique_ptr<CQVDocument>> docs;
    for (int i = 0; i < 6; ++i) {
        docs.push_back(std::make_unique<CQVDocument>());
        std::wstring text = L"alpha\r\nbeta" + std::to_wstring(i) + L"\r\n";
        CQVCmdInsert fill(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        docs.back()->ExecuteCommand(&fill, false);
    }
    auto state = [](CQVDocument& doc) {
        QV_COMPLETION_DOCUMENT d{nullptr, &doc, doc.GetDocumentId(), doc.GetPathName()};
        d.textSerial = doc.GetTextSerial();
        d.lineCount = doc.GetLineCount();
        d.wordFlag = 0x7F;
        d.settled = true;
        return d;
    };
    for (auto& doc : docs) {
        QV_CURRENT_DOCUMENT_LINES copy;
        CopyCurrentDocumentLines(*doc, state(*doc), copy);
        PickCurrentDocumentWords(state(*doc), 2, copy);
        EXPECT_NE(KeptCurrentDocumentTextBytes(doc->GetDocumentId()), 0u);
    }
    for (size_t i = docs.size(); i-- > 0;) {
        SCOPED_TRACE(i);
        CQVDocument& doc = *docs[i];
        const bool kept = i >= docs.size() - 4;
        EXPECT_EQ(KeptCurrentDocumentTextBytes(doc.GetDocumentId()) != 0, kept);
        TypeInto(doc, MakeTextPos(0, 0), L"x", 1);
        QV_CURRENT_DOCUMENT_LINES copy;
        CopyCurrentDocumentLines(doc, state(doc), copy);
        EXPECT_EQ(copy.whole, !kept);
    }
    for (auto& doc : docs)
        ForgetCurrentDocumentWords(doc->GetDocumentId());
}

TEST(CompletionCurrentDocument, BuildersOfTwoWindowsAndAClosingDocumentMeetOnOneDocumentsWords)
{
    // Two builders complete in one document at once, each with its own copy of the text, while
    // its frame closes it now and then: every list is its own copy's words.
    const std::vector<std::wstring> a = {L"apple apricot", L"x", L"avocado"};
    const std::vector<std::wstring> b = {L"banana", L"x", L"blueberry blackberry"};
    const uint64_t id = 900;
    std::atomic<bool> done{false};
    std::atomic<int> wrong{0};
    auto builder = [&](const std::vector<std::wstring>& lines, const wchar_t* expected, uint32_t serial) {
        for (int i = 0; i < 400; ++i) {
            QV_CURRENT_DOCUMENT_LINES copy = Copied(lines);
            const QV_COMPLETION_DOCUMENT state = CurrentState(id, serial, 3);
            std::shared_ptr<const CQVKeywordTable> words = KeptCurrentDocumentWords(state, 1);
            if (!words)
                words = PickCurrentDocumentWords(state, 1, copy);
            if (WordsOf(*words) != expected)
                ++wrong;
        }
    };
    std::thread closer([&] {
        while (!done)
            ForgetCurrentDocumentWords(CurrentState(id, 0, 0).id);
    });
    std::thread first(builder, a, L"apple apricot avocado", 1u);
    builder(b, L"banana blackberry blueberry", 2u);
    first.join();
    done = true;
    closer.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(CompletionCurrentDocument, ADocumentClosedBeforeOrWhileItsWordsArePickedKeepsNothing)
{
    // Its lines were copied for a completion; the document closes before the builder picks
    // them, or while it does (a long pick).
    for (bool during : {false, true}) {
        SCOPED_TRACE(during);
        const uint64_t id = during ? 951 : 950;
        const std::vector<std::wstring> lines(during ? 200000 : 3, L"alpha beta");
        const QV_COMPLETION_DOCUMENT state = CurrentState(id, 1, static_cast<int32_t>(lines.size()));
        QV_CURRENT_DOCUMENT_LINES copy = Copied(lines);
        std::shared_ptr<const CQVKeywordTable> words;
        if (during) {
            std::atomic<bool> started{false};
            std::thread builder([&] {
                started = true;
                words = PickCurrentDocumentWords(state, 0, copy);
            });
            while (!started) {
            }
            ForgetCurrentDocumentWords(state.id);
            builder.join();
        } else {
            ForgetCurrentDocumentWords(state.id);
            words = PickCurrentDocumentWords(state, 0, copy);
        }
        ASSERT_NE(words, nullptr);
        EXPECT_EQ(WordsOf(*words), L"alpha beta");
        EXPECT_EQ(KeptCurrentDocumentWords(state, 0), nullptr);
    }
}

TEST(CompletionDictionary, WordsOfALine)
{
    const struct {
        const wchar_t* line;
        const wchar_t* words;
    } cases[] = {
        {L"alpha  beta\tgamma", L"alpha beta gamma"},
        {L"x y", L""},
        {L"std::string value", L"std::string value"},
        {L"Apple apple", L"Apple"},
        {L"日本語　テキスト", L"テキスト 日本語"},
        {L"１２３ abc", L"abc"},
    };
    for (const auto& c : cases) {
        CQVKeywordTable table;
        AddDictionaryLine(c.line, static_cast<int32_t>(wcslen(c.line)), table);
        EXPECT_EQ(Words(table), c.words) << std::string(c.line, c.line + wcslen(c.line));
    }
}

TEST(CompletionDictionary, FilesInEitherCodeAreReadOnceUntilReset)
{
    ScratchFolder folder;
    WriteFileBytes(folder / L"utf8.txt", std::string("\xEF\xBB\xBF" "alpha beta\r\n"));
    WriteFileBytes(folder / L"sjis.txt", std::string("\x93\xFA\x96\x7B\x8C\xEA gamma\r\n"));
    CQVInputSupportDic dictionaries;
    const std::vector<std::wstring> files{folder / L"utf8.txt", folder / L"sjis.txt", folder / L"missing.txt"};
    auto first = dictionaries.GetDictionaries(L"Std", files);
    ASSERT_EQ(first->size(), 3u);
    EXPECT_EQ(Words(*(*first)[0].words), L"alpha beta");
    EXPECT_EQ(Words(*(*first)[1].words), L"gamma 日本語");
    EXPECT_EQ((*first)[2].words->GetCount(), 0);

    WriteFileBytes(folder / L"utf8.txt", std::string("delta\r\n"));
    EXPECT_EQ(dictionaries.GetDictionaries(L"Std", files), first);
    dictionaries.Reset(L"Std");
    auto second = dictionaries.GetDictionaries(L"Std", files);
    EXPECT_EQ(Words(*(*second)[0].words), L"delta");
    EXPECT_EQ(Words(*(*first)[0].words), L"alpha beta");  // a reader's list never changes
}

namespace {

// The first line of each numbered file of the folder, in order of number.
std::vector<std::wstring> HistoryPaths(const std::wstring& folder)
{
    std::vector<std::wstring> paths;
    for (const std::wstring& file : ListHistoryFiles(folder)) {
        CQVTextFileLines lines;
        std::wstring line;
        paths.push_back(lines.Open(file) && lines.Next(line) ? line : L"?");
    }
    return paths;
}

std::wstring Doc(int n) { return L"C:\\doc" + std::to_wstring(n) + L".txt"; }

}  // namespace

TEST(CompletionHistory, ClosingKeepsTheNewestDocumentsNumberedFromZero)
{
    ScratchFolder root;
    CQVInputSupportHistDic history(root.Path());
    const std::wstring folder = history.GetFolder(L"Std");
    for (int n = 1; n <= 21; ++n)
        history.AddEntry(L"Std", Doc(n), Table({L"word", L"common"}), 20);
    // The same file closed again keeps one entry, at the end, with the later words.
    history.AddEntry(L"Std", L"c:\\DOC5.TXT", Table({L"later"}), 20);
    history.AddEntry(L"Std", L"C:\\untouched.txt", Table({}), 20);  // no words: nothing
    history.SaveAll();
    std::vector<std::wstring> paths = HistoryPaths(folder);
    ASSERT_EQ(paths.size(), 20u);
    EXPECT_EQ(paths.front(), Doc(2));  // 00.dic: the oldest kept (doc 1 went to the limit)
    EXPECT_EQ(paths.back(), L"c:\\DOC5.TXT");
    EXPECT_EQ(ListHistoryFiles(folder).back(), folder + L"19.dic");

    // Read back in a later run, with the words of each file.
    CQVInputSupportHistDic later(root.Path());
    auto entries = later.GetEntries(L"Std");
    ASSERT_EQ(entries->size(), 20u);
    EXPECT_EQ(Words(*entries->back().words), L"later");

    // Lowering the count keeps the newest, renumbered from 00; switching the history off empties it.
    later.FlushFormat(L"Std", 5);
    paths = HistoryPaths(folder);
    ASSERT_EQ(paths.size(), 5u);
    EXPECT_EQ(paths.front(), Doc(18));  // 18 to 21, then 5 closed again
    EXPECT_EQ(ListHistoryFiles(folder).back(), folder + L"04.dic");
    later.FlushFormat(L"Std", 0);
    EXPECT_TRUE(ListHistoryFiles(folder).empty());
}

TEST(CompletionHistory, AGapInTheNumbersLosesNothingAndALockedFileStaysAsItWas)
{
    ScratchFolder root;
    CQVInputSupportHistDic history(root.Path());
    const std::wstring folder = history.GetFolder(L"07");
    CreateDirectoryW(folder.c_str(), nullptr);
    WriteFileBytes(folder + L"00.dic", std::string("C:\\a.txt\r\nalpha\r\n"));
    WriteFileBytes(folder + L"01.dic", std::string("C:\\b.txt\r\nbeta\r\n"));
    WriteFileBytes(folder + L"03.dic", std::string("C:\\d.txt\r\ndelta\r\n"));
    ASSERT_EQ(history.GetEntries(L"07")->size(), 3u);

    // 00.dic cannot be replaced while another program holds it: b and d keep their own files
    // rather than take its number, and nothing is lost.
    const std::string lockedBytes = "C:\\a.txt\r\nalpha\r\n";
    HANDLE locked = CreateFileW((folder + L"00.dic").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(locked, INVALID_HANDLE_VALUE);
    history.AddEntry(L"07", L"C:\\a.txt", Table({L"again"}), 20);
    history.SaveAll();
    CloseHandle(locked);
    EXPECT_EQ(ReadFileBytes<std::string>(folder + L"00.dic"), lockedBytes);
    std::vector<std::wstring> paths = HistoryPaths(folder);
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\b.txt"), paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), L"C:\\d.txt"), paths.end());
}

TEST(CompletionDictionary, WordsReadAcrossAResetAreNotKept)
{
    ScratchFolder folder;
    WriteFileBytes(folder / L"old.txt", std::string("oldword\r\n"));
    WriteFileBytes(folder / L"new.txt", std::string("newword\r\n"));
    CQVInputSupportDic dictionaries;
    // A builder took the old list, then the format's settings changed before it read the files.
    const uint64_t before = dictionaries.GetGeneration();
    dictionaries.Reset(L"01");
    auto stale = dictionaries.GetDictionaries(L"01", {folder / L"old.txt"}, before);
    EXPECT_EQ(Words(*(*stale)[0].words), L"oldword");  // its own completion still gets them
    auto fresh = dictionaries.GetDictionaries(L"01", {folder / L"new.txt"});
    EXPECT_EQ(Words(*(*fresh)[0].words), L"newword");
}

TEST(CompletionHistory, StoresFollowTheirFormatsWhenFormatsAreDeletedMovedOrAdded)
{
    ScratchFolder root;
    CQVInputSupportHistDic history(root.Path());
    auto folderOf = [&](int n) { return history.GetFolder(FormatText(L"%02d", n)); };
    // The first document path of each format's folder 00 to 04, "-" for none.
    auto owners = [&] {
        std::wstring s;
        for (int n = 0; n < 5; ++n) {
            const std::vector<std::wstring> paths = HistoryPaths(folderOf(n));
            s += (s.empty() ? L"" : L" ") + (paths.empty() ? std::wstring(L"-") : paths.front());
        }
        return s;
    };
    for (int n = 0; n < 4; ++n) {
        CreateDirectoryW(folderOf(n).c_str(), nullptr);
        WriteFileBytes(folderOf(n) + L"00.dic", "C:\\f" + std::to_string(n) + ".txt\r\nword" + std::to_string(n) + "\r\n");
    }
    ASSERT_EQ(owners(), L"C:\\f0.txt C:\\f1.txt C:\\f2.txt C:\\f3.txt -");
    // Loaded and added to before the change: what is only in memory goes with its format.
    history.GetEntries(L"02");
    history.AddEntry(L"03", L"C:\\late3.txt", Table({L"late"}), 20);
    const uint64_t before = history.GetNumbering();

    const struct {
        QV_FORMAT_RENUMBER what;
        int index, other;
        const wchar_t* owners;
    } steps[] = {
        {QV_FORMAT_RENUMBER_DELETED, 1, 1, L"C:\\f0.txt C:\\f2.txt C:\\f3.txt - -"},
        {QV_FORMAT_RENUMBER_SWAPPED, 0, 2, L"C:\\f3.txt C:\\f2.txt C:\\f0.txt - -"},
        {QV_FORMAT_RENUMBER_SWAPPED, 2, 3, L"C:\\f3.txt C:\\f2.txt - C:\\f0.txt -"},
        {QV_FORMAT_RENUMBER_ADDED, 1, 1, L"C:\\f3.txt - - C:\\f0.txt -"},
    };
    for (const auto& step : steps) {
        history.FormatsRenumbered(step.what, step.index, step.other);
        EXPECT_EQ(owners(), step.owners) << step.what << " " << step.index;
    }
    // The later entry of the deleted-over format stayed with it, now in folder 00.
    std::vector<std::wstring> paths = HistoryPaths(folderOf(0));
    EXPECT_EQ(paths, (std::vector<std::wstring>{L"C:\\f3.txt", L"C:\\late3.txt"}));
    ASSERT_NE(history.GetEntries(L"00"), nullptr);
    EXPECT_EQ(history.GetEntries(L"00")->size(), 2u);
    // A builder that took its store name before the change reads nothing rather than another's.
    EXPECT_EQ(history.GetEntries(L"00", before), nullptr);
}

namespace {

// The first lines of the entries each of stores 00 to 03 offers, comma-separated, "-" for none.
std::wstring Offered(CQVInputSupportHistDic& history)
{
    std::wstring s;
    for (int n = 0; n < 4; ++n) {
        std::wstring store;
        auto entries = history.GetEntries(FormatText(L"%02d", n));
        for (const QV_COMPLETION_WORD_FILE& entry : entries ? *entries : QV_COMPLETION_WORD_FILES())
            store += (store.empty() ? L"" : L",") + entry.path;
        s += (s.empty() ? L"" : L" ") + (store.empty() ? std::wstring(L"-") : store);
    }
    return s;
}

// Every byte of every file under the folder and its subfolders.
std::string AllBytesUnder(const std::wstring& folder)
{
    std::string all;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return all;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        all += (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ? AllBytesUnder(folder + name + L"\\")
                                                                  : ReadFileBytes<std::string>(folder + name) + "\n";
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return all;
}

}  // namespace

// Another program holding a history file (without letting it be deleted) or a history folder (a
// command window's current folder) while file types are renumbered: only what it holds waits, the
// rest follows its type, and what waited is put in place the next time the history starts.
TEST(CompletionHistory, WhatAnotherProgramHoldsWaitsForTheNextStartAndTheRestFollows)
{
    enum Hold { kReadOnlyFile, kFile, kFolder, kNameTaken, kMadeAndHeld };
    const struct {
        const char* what;
        QV_FORMAT_RENUMBER renumbered;
        int index, other;
        std::vector<std::pair<Hold, const wchar_t*>> holds;  // under the root
        bool followed;
        const wchar_t* offered;  // right after the renumbering
        // After store 01 got the entry "new", the holds ended and the history started again.
        const wchar_t* offeredLater;
    } cases[] = {
        // A read-only file is ours to delete.
        {"deleted, read-only", QV_FORMAT_RENUMBER_DELETED, 1, 1, {{kReadOnlyFile, L"01\\00.dic"}}, true,
         L"a0,b0 a2,b2 a3,b3 -", L"a0,b0 a2,b2,new a3,b3 -"},
        {"deleted, its file held", QV_FORMAT_RENUMBER_DELETED, 1, 1, {{kFile, L"01\\00.dic"}}, false,
         L"a0,b0 a2,b2 a3,b3 -", L"a0,b0 a2,b2,new a3,b3 -"},
        {"deleted, a later folder held", QV_FORMAT_RENUMBER_DELETED, 1, 1, {{kFolder, L"02"}}, true,
         L"a0,b0 a2,b2 a3,b3 -", L"a0,b0 a2,b2,new a3,b3 -"},
        {"deleted, a later folder and its file held", QV_FORMAT_RENUMBER_DELETED, 1, 1,
         {{kFolder, L"02"}, {kFile, L"02\\00.dic"}}, false, L"a0,b0 b2 a3,b3 -", L"a0,b0 b2,new,a2 a3,b3 -"},
        {"exchanged, a file of the first held", QV_FORMAT_RENUMBER_SWAPPED, 0, 2,
         {{kFolder, L"00"}, {kFile, L"00\\01.dic"}}, false, L"a2,b2 a1,b1 a0 a3,b3",
         L"a2,b2 a1,b1,new a0,b0 a3,b3"},
        {"exchanged, the name to go aside taken", QV_FORMAT_RENUMBER_SWAPPED, 0, 2, {{kNameTaken, L"00-02.moving"}},
         false, L"a2,b2 a1,b1 - a3,b3", L"a2,b2 a1,b1,new a0,b0 a3,b3"},
        // The second folder cannot be renamed and its files cannot be listed to go: nothing of
        // it moves, so the set-aside history must not go into it either.
        {"exchanged, the second folder and the waiting list held", QV_FORMAT_RENUMBER_SWAPPED, 0, 2,
         {{kFolder, L"02"}, {kMadeAndHeld, L"leftovers.txt"}}, false, L"- a1,b1 a2,b2 a3,b3",
         L"a2,b2 a1,b1,new a0,b0 a3,b3"},
        {"added, a file left there held", QV_FORMAT_RENUMBER_ADDED, 1, 1, {{kFile, L"01\\00.dic"}}, false,
         L"a0,b0 - a2,b2 a3,b3", L"a0,b0 new a2,b2 a3,b3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder root;
        for (int n = 0; n < 4; ++n) {
            const std::wstring folder = root.Path() + FormatText(L"%02d\\", n);
            CreateDirectoryW(folder.c_str(), nullptr);
            WriteFileBytes(folder + L"00.dic", "a" + std::to_string(n) + "\r\nword\r\n");
            WriteFileBytes(folder + L"01.dic", "b" + std::to_string(n) + "\r\nword\r\n");
        }
        std::vector<HANDLE> held;
        for (const auto& [hold, name] : c.holds) {
            const std::wstring path = root / name;
            if (hold == kReadOnlyFile) {
                SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
            } else if (hold == kNameTaken) {
                WriteFileBytes(path, "");
            } else {
                if (hold == kMadeAndHeld)
                    WriteFileBytes(path, "");
                // Shared for reading and writing, not for deleting or renaming.
                held.push_back(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                           OPEN_EXISTING, hold == kFolder ? FILE_FLAG_BACKUP_SEMANTICS : 0, nullptr));
                ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
            }
        }
        {
            CQVInputSupportHistDic history(root.Path());
            EXPECT_EQ(history.FormatsRenumbered(c.renumbered, c.index, c.other), c.followed);
            EXPECT_EQ(Offered(history), c.offered);
            history.AddEntry(L"01", L"new", Table({L"new"}), 20);
            history.SaveAll();
        }
        for (HANDLE h : held)
            CloseHandle(h);
        CQVInputSupportHistDic later(root.Path());
        EXPECT_EQ(Offered(later), c.offeredLater);
        // A deleted type's words are gone; nothing is left aside or waiting.
        const std::string all = AllBytesUnder(root.Path());
        if (c.renumbered == QV_FORMAT_RENUMBER_DELETED) {
            EXPECT_EQ(all.find("a1\r\n"), std::string::npos);
            EXPECT_EQ(all.find("b1\r\n"), std::string::npos);
        }
        EXPECT_EQ(GetFileAttributesW((root / L"04").c_str()), INVALID_FILE_ATTRIBUTES);
        const DWORD aside = GetFileAttributesW((root / L"00-02.moving").c_str());
        EXPECT_TRUE(aside == INVALID_FILE_ATTRIBUTES || !(aside & FILE_ATTRIBUTE_DIRECTORY));
        EXPECT_EQ(GetFileAttributesW((root / L"leftovers.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CompletionHistory, HistoryLeftAsideIsPutInPlaceWhenTheHistoryStartsAgain)
{
    const struct {
        const char* what;
        const wchar_t* aside;    // holds "was0"
        const wchar_t* was2In;   // the folder holding "was2", empty for none
        const wchar_t* offered;  // by stores 00 to 03
        // The aside's file is listed as waiting for 02 (it went aside file by file, or the last
        // move started), and the second move was marked done.
        bool listed = false, secondDone = false;
        const char* alreadyIn02 = nullptr;  // a file the last move had moved
    } cases[] = {
        // Formats 00 and 02 exchanged places; 00's history went aside, then the program ended.
        {"before the second move", L"00-02.moving", L"02", L"was2 - was0 -"},
        {"after the second move", L"00-02.moving", L"00", L"was2 - was0 -"},
        {"gone aside file by file, before the second move", L"00-02.moving", L"02", L"was2 - was0 -", true},
        {"the last move cut short", L"00-02.moving", L"00", L"was2 - was0b,was0 -", true, true, "was0b\r\nword\r\n"},
        // Left by earlier versions, which did not name where it goes: it goes back where it came from.
        {"unnamed, its place free", L"00.moving", L"02", L"was0 - was2 -"},
        {"unnamed, its place taken", L"00.moving", L"00", L"was2,was0 - - -"},
        {"unnamed, empty", L"01.moving", L"", L"- - - -"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder root;
        const std::wstring aside = root / c.aside + L"\\";
        CreateDirectoryW(aside.c_str(), nullptr);
        if (c.aside[1] == L'0')
            WriteFileBytes(aside + L"00.dic", "was0\r\nword\r\n");
        if (*c.was2In) {
            CreateDirectoryW((root / c.was2In).c_str(), nullptr);
            WriteFileBytes(root / c.was2In + L"\\00.dic", "was2\r\nword\r\n");
        }
        if (c.alreadyIn02) {
            CreateDirectoryW((root / L"02").c_str(), nullptr);
            WriteFileBytes(root / L"02\\00.dic", c.alreadyIn02);
        }
        if (c.listed)
            WriteFileBytes(root / L"leftovers.txt", "00-02.moving\t00.dic\t02\r\n");
        if (c.secondDone)
            WriteFileBytes(root / L"00-02.moved", "");
        CQVInputSupportHistDic history(root.Path());
        EXPECT_EQ(Offered(history), c.offered);
        EXPECT_EQ(GetFileAttributesW(aside.c_str()), INVALID_FILE_ATTRIBUTES);
        EXPECT_EQ(GetFileAttributesW((root / L"00-02.moved").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CompletionHistory, ALineOfTheWaitingListThatOutlivedItsFileLeavesANewerFileAlone)
{
    // The list could not be rewritten after its file went; store 01 has saved a file of the
    // same name since. A line without a stamp is an earlier version's and is acted on.
    for (int stamp : {0, 1, 2}) {  // none, that of the file there now, that of the file gone
        SCOPED_TRACE(stamp);
        ScratchFolder root;
        CreateDirectoryW((root / L"01").c_str(), nullptr);
        const std::wstring file = root / L"01\\00.dic";
        WriteFileBytes(file, "newer\r\nword\r\n");
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(file.c_str(), GetFileExInfoStandard, &data));
        const unsigned long long time =
            (static_cast<unsigned long long>(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime;
        char now[40];
        std::snprintf(now, sizeof now, "%llx.%llx", static_cast<unsigned long long>(data.nFileSizeLow), time);
        const std::string line = stamp == 0 ? "01\t00.dic\t" : "01\t00.dic\t\t" + (stamp == 1 ? std::string(now) : std::string("3.1d9"));
        WriteFileBytes(root / L"leftovers.txt", line + "\r\n");
        CQVInputSupportHistDic history(root.Path());
        EXPECT_EQ(GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES, stamp != 2);
        EXPECT_EQ(GetFileAttributesW((root / L"leftovers.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CompletionHistory, AWaitingFileCopiedWithoutItsTimeStillGoesAndAChangedOneStays)
{
    // A deleted type's file was held, so it waits in the list to be deleted. Before the next
    // start the settings folder is copied by a tool that does not keep times, or the file is
    // written again.
    enum Change { kNothing, kTimeOnly, kSameSizeOtherContent, kOtherSize };
    const struct {
        Change change;
        bool deleted;
    } cases[] = {{kNothing, true}, {kTimeOnly, true}, {kSameSizeOtherContent, false}, {kOtherSize, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        ScratchFolder root;
        for (int n = 0; n < 3; ++n) {
            const std::wstring folder = root.Path() + FormatText(L"%02d\\", n);
            CreateDirectoryW(folder.c_str(), nullptr);
            WriteFileBytes(folder + L"00.dic", "a" + std::to_string(n) + "\r\nword\r\n");
        }
        HANDLE held = CreateFileW((root / L"01\\00.dic").c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        {
            CQVInputSupportHistDic history(root.Path());
            EXPECT_FALSE(history.FormatsRenumbered(QV_FORMAT_RENUMBER_DELETED, 1, 1));
        }
        CloseHandle(held);
        // The waiting file, wherever the deletion left it.
        const std::string list = ReadFileBytes<std::string>(root / L"leftovers.txt");
        const size_t tab = list.find('\t'), tab2 = list.find('\t', tab + 1);
        ASSERT_NE(tab2, std::string::npos) << list;
        const std::wstring file = root / (std::wstring(list.begin(), list.begin() + tab) + L"\\" +
                                          std::wstring(list.begin() + tab + 1, list.begin() + tab2));
        const std::string before = ReadFileBytes<std::string>(file);
        ASSERT_EQ(before, "a1\r\nword\r\n");
        FILETIME written{};
        HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(h, INVALID_HANDLE_VALUE);
        GetFileTime(h, nullptr, nullptr, &written);
        CloseHandle(h);
        if (c.change == kSameSizeOtherContent)
            WriteFileBytes(file, "z1\r\nword\r\n");
        else if (c.change == kOtherSize)
            WriteFileBytes(file, "a1\r\nword\r\nmore\r\n");
        if (c.change != kNothing) {
            // Same-size rewrite keeps the old time; a copy has a new one.
            FILETIME now = written;
            if (c.change != kSameSizeOtherContent)
                now.dwHighDateTime += 1;
            h = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(h, INVALID_HANDLE_VALUE);
            SetFileTime(h, nullptr, nullptr, &now);
            CloseHandle(h);
        }
        CQVInputSupportHistDic later(root.Path());
        EXPECT_EQ(GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted);
        EXPECT_EQ(GetFileAttributesW((root / L"leftovers.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CompletionHistory, AWaitingFileHeldWithoutSharingKeepsItsLineAndItsStamp)
{
    // A deleted type's file is held by another program that allows no reading, either while the
    // type is deleted or at the next start. Its line keeps waiting, and a newer file of that name
    // written since is not taken for it.
    const struct {
        const char* what;
        bool heldAtDeletion, heldAtNextStart, rewritten, deleted;
    } cases[] = {
        {"held at the next start", false, true, false, true},
        {"held at the deletion, then let go", true, false, false, true},
        {"held at the deletion, then written again", true, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder root;
        for (int n = 0; n < 3; ++n) {
            const std::wstring folder = root.Path() + FormatText(L"%02d\\", n);
            CreateDirectoryW(folder.c_str(), nullptr);
            WriteFileBytes(folder + L"00.dic", "a" + std::to_string(n) + "\r\nword\r\n");
        }
        HANDLE held = CreateFileW((root / L"01\\00.dic").c_str(), GENERIC_READ,
                                  c.heldAtDeletion ? 0 : FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        ASSERT_NE(held, INVALID_HANDLE_VALUE);
        {
            CQVInputSupportHistDic history(root.Path());
            EXPECT_FALSE(history.FormatsRenumbered(QV_FORMAT_RENUMBER_DELETED, 1, 1));
        }
        CloseHandle(held);
        const std::string list = ReadFileBytes<std::string>(root / L"leftovers.txt");
        const size_t tab = list.find('\t'), tab2 = list.find('\t', tab + 1);
        ASSERT_NE(tab2, std::string::npos) << list;
        const std::wstring file = root / (std::wstring(list.begin(), list.begin() + tab) + L"\\" +
                                          std::wstring(list.begin() + tab + 1, list.begin() + tab2));
        ASSERT_EQ(ReadFileBytes<std::string>(file), "a1\r\nword\r\n");
        if (c.rewritten)
            WriteFileBytes(file, "newer\r\nwords\r\n");
        if (c.heldAtNextStart) {
            held = CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held, INVALID_HANDLE_VALUE);
            { CQVInputSupportHistDic later(root.Path()); }
            CloseHandle(held);
            EXPECT_EQ(ReadFileBytes<std::string>(root / L"leftovers.txt"), list);
        }
        CQVInputSupportHistDic last(root.Path());
        EXPECT_EQ(GetFileAttributesW(file.c_str()) == INVALID_FILE_ATTRIBUTES, c.deleted);
        EXPECT_EQ(GetFileAttributesW((root / L"leftovers.txt").c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

TEST(CompletionHistory, MutatedHistoryAndDictionaryFilesAreReadWithinBounds)
{
    // Real files: a history folder written by the store, and dictionaries in both codes.
    ScratchFolder source, work;
    {
        CQVInputSupportHistDic history(source.Path());
        history.AddEntry(L"Std", L"C:\\長い名前のフォルダ\\document.txt",
                         Table({L"alpha", L"beta", L"日本語", L"std::string", L"x_y_z"}), 20);
        history.SaveAll();
    }
    const std::string realHistory = ReadFileBytes<std::string>(source.Path() + L"Std\\00.dic");
    const std::string realDictionaries[] = {std::string("\xEF\xBB\xBF" "alpha  beta\tgamma\r\nstd::string value\r\n"),
                                            std::string("\x93\xFA\x96\x7B\x8C\xEA gamma\r\n\x83\x65\x83\x4C\x83\x58\x83\x67\r\n")};
    ASSERT_FALSE(realHistory.empty());
    const std::wstring folder = work.Path() + L"Std\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    std::mt19937 random(68);
    const DWORD start = GetTickCount();
    for (int round = 0; round < 300 && GetTickCount() - start < 20000; ++round) {
        const std::string history = MutatedBytes(realHistory, random);
        ASSERT_TRUE(WriteFileBytes(folder + L"00.dic", history));
        CQVInputSupportHistDic store(work.Path());
        auto entries = store.GetEntries(L"Std");
        ASSERT_NE(entries, nullptr);
        for (const QV_COMPLETION_WORD_FILE& entry : *entries) {
            ASSERT_LE(entry.path.size(), CQVInputSupportHistDic::kMaxPathLength) << round;
            std::vector<std::wstring> words;
            entry.words->GetWords(words);
            ASSERT_LE(words.size(), history.size()) << round;
            for (const std::wstring& w : words)
                ASSERT_LE(w.size(), CQVInputSupportHistDic::kMaxWordLength) << round;
        }

        const std::string dictionary = MutatedBytes(realDictionaries[round % 2], random);
        ASSERT_TRUE(WriteFileBytes(work / L"dic.txt", dictionary));
        std::unique_ptr<CQVKeywordTable> words = LoadDictionaryFile(work / L"dic.txt");
        ASSERT_NE(words, nullptr);
        std::vector<std::wstring> listed;
        words->GetWords(listed);
        size_t letters = 0;
        for (const std::wstring& w : listed) {
            ASSERT_GE(w.size(), 2u) << round;  // one-character words are never kept
            letters += w.size();
        }
        ASSERT_LE(letters, dictionary.size()) << round;
    }
}

TEST(CompletionCandidates, AnotherFramesListAndPaintingReadAFileTypesKeywordsWholeWhileTheyAreReplaced)
{
    // Two keyword sets told apart by their first letter and size. The file type's tables are
    // replaced as the format dialog stores them and as a cancelled dialog or an import puts a
    // record back, while another frame's thread builds its list and matches keywords to paint.
    ScratchFolder folder;
    CQVProfile profile;
    CQVFormat format(-1, &profile, folder.Path());
    CQVFormatRecord a, b;
    a.Keywords[0] = std::make_unique<CQVKeywordTable>();
    b.Keywords[0] = std::make_unique<CQVKeywordTable>();
    for (int i = 0; i < 2000; ++i) {
        const std::wstring x = L"a" + std::to_wstring(i), y = L"b" + std::to_wstring(i);
        a.Keywords[0]->Add(x.data(), static_cast<int32_t>(x.size()));
        if (i < 1500)
            b.Keywords[0]->Add(y.data(), static_cast<int32_t>(y.size()));
    }
    format.AssignRecord(a);
    std::atomic<bool> done{false};
    std::atomic<int> reads{0}, torn{0};
    std::thread other([&] {
        QV_COMPLETION_SOURCES sources;
        sources.flag = QV_COMPLETION_KEYWORDS;
        while (!done.load()) {
            sources.keywords[0] = format.GetKeywordWords(0);
            const std::wstring listed = Build(L"", sources);
            const bool isA = listed.compare(0, 2, L"a0") == 0;
            const size_t count = static_cast<size_t>(std::count(listed.begin(), listed.end(), L' ') + 1);
            if (count != (isA ? 2000u : 1500u) || listed.find(isA ? L'b' : L'a') != std::wstring::npos)
                ++torn;
            int group = -1, length = 0;
            const QV_KEYWORD_GROUPS painted = format.GetParser()->GetKeywordWords();
            const bool matched = CQVParser::MatchKeyword(painted, L"a1999 ", 6, &group, &length);
            const bool matchedB = CQVParser::MatchKeyword(painted, L"b1499 ", 6, &group, &length);
            if (matched == matchedB || length != 5)
                ++torn;
            ++reads;
        }
    });
    for (int round = 0; round < 200 || reads.load() < 20; ++round) {
        if (round % 5 == 4)
            format.AssignRecord(round % 2 ? a : b);
        else
            format.GetKeyword(0, true)->CopyFrom(*(round % 2 ? a : b).Keywords[0]);
    }
    done = true;
    other.join();
    EXPECT_EQ(torn.load(), 0);
    EXPECT_GT(reads.load(), 0);
}

TEST(CompletionHistory, MutatedListsOfWaitingFilesTouchNothingOutsideTheHistory)
{
    // As the store writes it: a file of a deleted format, one waiting for 01, one set aside.
    const std::string realList = "01\t00.dic\t\r\n02\t01.dic\t01\r\n00-02.moving\t00.dic\t02\r\n";
    ScratchFolder outside;
    const std::wstring root = outside.Path() + L"history\\";
    WriteFileBytes(outside / L"00.dic", "outside\r\nword\r\n");
    std::mt19937 random(6870);
    const DWORD start = GetTickCount();
    for (int round = 0; round < 200 && GetTickCount() - start < 20000; ++round) {
        ScratchFolder::Remove(root);
        CreateDirectoryW(root.c_str(), nullptr);
        for (const wchar_t* folder : {L"01", L"02", L"00-02.moving"}) {
            CreateDirectoryW((root + folder).c_str(), nullptr);
            WriteFileBytes(root + folder + L"\\00.dic", "kept\r\nword\r\n");
            WriteFileBytes(root + folder + L"\\01.dic", "kept\r\nword\r\n");
        }
        ASSERT_TRUE(WriteFileBytes(root + CQVInputSupportHistDic::kLeftoverList, MutatedBytes(realList, random)));
        CQVInputSupportHistDic history(root);
        for (const wchar_t* store : {L"00", L"01", L"02"})
            ASSERT_NE(history.GetEntries(store), nullptr);
        ASSERT_EQ(ReadFileBytes<std::string>(outside / L"00.dic"), "outside\r\nword\r\n") << round;
    }
}

TEST(CompletionHistory, ReadersKeepWholeListsWhileAnotherThreadChangesTheStores)
{
    ScratchFolder root, files;
    WriteFileBytes(files / L"dic.txt", std::string("alpha beta\r\n"));
    const std::vector<std::wstring> dictionaryFiles{files / L"dic.txt"};
    CQVInputSupportHistDic history(root.Path());
    CQVInputSupportDic dictionaries;
    std::atomic<bool> done{false};
    std::thread writer([&] {
        for (int i = 0; i < 200; ++i) {
            history.AddEntry(L"01", Doc(i), Table({L"word", L"other"}), 5);
            if (i % 25 == 0)
                history.FlushFormat(L"01", 5);
            if (i % 60 == 0)
                history.FormatsRenumbered(QV_FORMAT_RENUMBER_SWAPPED, 1, 2);
            dictionaries.Reset(L"01");
            if (i % 7 == 0)
                dictionaries.Clear();
        }
        done = true;
    });
    int reads = 0;
    while (!done || reads == 0) {
        ++reads;
        if (auto entries = history.GetEntries(L"01")) {
            ASSERT_LE(entries->size(), 5u);
            for (const QV_COMPLETION_WORD_FILE& entry : *entries) {
                ASSERT_NE(entry.words, nullptr);
                EXPECT_EQ(Words(*entry.words), L"other word");
            }
        }
        auto listed = dictionaries.GetDictionaries(L"01", dictionaryFiles);
        ASSERT_EQ(listed->size(), 1u);
        EXPECT_EQ(Words(*(*listed)[0].words), L"alpha beta");
    }
    writer.join();
}

TEST(CompletionHistory, ClosedDocumentsHandedOverAreCollectedOnTheWorker)
{
    ScratchFolder root;
    CQVInputSupportHistDic history(root.Path());
    const uint64_t numbering = history.GetNumbering();
    // Handed over from another thread, as a second frame closes its documents.
    std::thread frame([&] {
        for (int n = 1; n <= 21; ++n) {
            QV_CLOSED_DOCUMENT closed{L"Std", numbering, Doc(n), {L"alpha beta", L"doc" + std::to_wstring(n)}, 0x7F, 20};
            history.QueueClosedDocument(std::move(closed));
        }
        // A line with a control character: the document gives no words and no entry.
        history.QueueClosedDocument(QV_CLOSED_DOCUMENT{L"Std", numbering, L"C:\\binary.txt", {L"ab\x01" L"cd"}, 0x7F, 20});
    });
    frame.join();
    ASSERT_TRUE(history.WaitForQueue(30000));
    auto entries = history.GetEntries(L"Std");
    ASSERT_EQ(entries->size(), 20u);
    EXPECT_EQ(entries->front().path, Doc(2));
    EXPECT_EQ(entries->back().path, Doc(21));
    EXPECT_EQ(Words(*entries->back().words), L"alpha beta doc21");
}

// A document closed just before file types were added, deleted or exchanged keeps its history
// entry: it lands in its own type's store under the type's new number.
TEST(CompletionHistory, ADocumentClosedBeforeFileTypesWereRenumberedLandsInItsTypesNewStore)
{
    constexpr QV_FORMAT_RENUMBER kAdded = QV_FORMAT_RENUMBER_ADDED, kDeleted = QV_FORMAT_RENUMBER_DELETED,
                                 kSwapped = QV_FORMAT_RENUMBER_SWAPPED;
    const struct {
        const char* what;
        std::vector<std::tuple<QV_FORMAT_RENUMBER, int, int>> renumbered;
        const wchar_t* closedIn;
        bool settled;
        const wchar_t* landsIn;  // empty: nowhere
    } cases[] = {
        {"added", {{kAdded, 5, 5}}, L"03", true, L"03"},
        {"standard type", {{kDeleted, 0, 0}}, L"Std", false, L"Std"},
        {"after the deleted one", {{kDeleted, 1, 1}}, L"03", true, L"02"},
        {"before the deleted one", {{kDeleted, 1, 1}}, L"00", true, L"00"},
        {"the deleted one", {{kDeleted, 1, 1}}, L"01", true, L""},
        {"exchanged", {{kSwapped, 0, 3}}, L"03", true, L"00"},
        {"not exchanged", {{kSwapped, 0, 3}}, L"01", true, L"01"},
        {"two in a row", {{kDeleted, 1, 1}, {kSwapped, 0, 2}}, L"03", true, L"00"},
        // Taken while a renumbering was under way, the name may be the old or the new one.
        {"not settled", {{kAdded, 5, 5}}, L"03", false, L""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchFolder root;
        CQVInputSupportHistDic history(root.Path());
        const uint64_t numbering = history.GetNumbering();
        for (const auto& [what, index, other] : c.renumbered)
            history.FormatsRenumbered(what, index, other);
        history.QueueClosedDocument(
            QV_CLOSED_DOCUMENT{c.closedIn, numbering, L"C:\\closed.txt", {L"closed words"}, 0x7F, 20, c.settled});
        ASSERT_TRUE(history.WaitForQueue(30000));
        std::wstring landed;
        for (const wchar_t* store : {L"Std", L"00", L"01", L"02", L"03", L"04", L"05"}) {
            if (!history.GetEntries(store)->empty())
                landed += store;
        }
        EXPECT_EQ(landed, c.landsIn);
    }
}

namespace {

CQVInputSupportHistDic* g_following = nullptr;
void FollowFormats(QV_FORMAT_RENUMBER what, int index, int other) { g_following->FormatsRenumbered(what, index, other); }

}  // namespace

// A file type whose file was renumbered at start-up to close a gap before it (a file lost, or a
// deletion cut short) keeps its own history rather than reading the lost type's.
TEST(CompletionHistory, FileTypesRenumberedAtStartUpTakeTheirHistoryAlong)
{
    ScratchFolder settings;
    CreateDirectoryW((settings / L"Format").c_str(), nullptr);
    CreateDirectoryW((settings / L"Format\\Registered").c_str(), nullptr);
    WriteFileBytes(settings / L"Format\\Registered\\Registered00.ini", std::string("[Config]\r\nName=Zero\r\n"));
    WriteFileBytes(settings / L"Format\\Registered\\Registered02.ini", std::string("[Config]\r\nName=Two\r\n"));
    ScratchFolder root;
    CQVInputSupportHistDic history(root.Path());
    for (const char* n : {"00", "01", "02"}) {
        const std::wstring folder = history.GetFolder(std::wstring(n, n + 2));
        CreateDirectoryW(folder.c_str(), nullptr);
        WriteFileBytes(folder + L"00.dic", std::string("C:\\type") + n + ".txt\r\nword\r\n");
    }
    CQVProfile profile;
    CQVFormatManager formats(&profile, settings.Path());
    formats.LoadRegistered();
    ASSERT_EQ(formats.GetRegisteredCount(), 2);
    g_following = &history;
    formats.SetRenumberHook(&FollowFormats);
    EXPECT_EQ(HistoryPaths(history.GetFolder(L"00")), std::vector<std::wstring>{L"C:\\type00.txt"});
    EXPECT_EQ(HistoryPaths(history.GetFolder(L"01")), std::vector<std::wstring>{L"C:\\type02.txt"});
    EXPECT_TRUE(HistoryPaths(history.GetFolder(L"02")).empty());
    formats.SetRenumberHook(nullptr);
    g_following = nullptr;
}
