// Word pick-up for completion: word runs, Japanese runs cut where the script changes, the caret
// line, control characters, the format's switches, the size limit, and a pick-up on another
// thread while the document is edited.
#include <gtest/gtest.h>
#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "settings/CQVKeywordTable.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

std::vector<std::wstring> Picked(CQVDocument& doc, int32_t caretLine = -1)
{
    CQVKeywordTable table;
    doc.PickupWord(&table, caretLine);
    std::vector<std::wstring> words;
    table.GetWords(words);
    std::sort(words.begin(), words.end());
    return words;
}

using Words = std::vector<std::wstring>;

TEST(CQVDocumentWordsTest, PicksWordRunsAndJapaneseRuns)
{
    const std::wstring fifty(50, L'a'), fiftyOne(51, L'b');
    const struct {
        std::wstring text;
        uint32_t flag;
        int32_t caretLine;
        Words words;
    } cases[] = {
        {L"count2 _tmp 2nd x", 127, -1, {L"_tmp", L"count2"}},
        {fifty + L" " + fiftyOne, 127, -1, {fifty}},
        {L"変換する", 127, -1, {L"する", L"変換", L"変換する"}},
        {L"コーヒーを飲む", 127, -1, {L"コーヒー", L"コーヒーを", L"を飲", L"飲む"}},
        {L"変換する", 127 | 0x80, -1, {}},
        {L"word\r\nlocal\r\nword", 127, 1, {L"word"}},
        {L"Foo foo", 127, -1, {L"Foo", L"foo"}},
        {L"ok\r\nab\x01" L"cd\r\nmore", 127, -1, {}},
        {L"tab\tseparated", 127, -1, {L"separated", L"tab"}},
    };
    int n = 0;
    for (const auto& c : cases) {
        TestFormat format;
        format.settings.InputSupportFlag = c.flag;
        CQVDocument doc;
        doc.SetFormat(&format);
        SetDocText(doc, c.text);
        Words expected = c.words;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(Picked(doc, c.caretLine), expected) << "case " << n++;
    }

    // Without case the table files "Foo" and "foo" as one word.
    TestFormat format;
    format.settings.InputSupportFlag = 127 | 0x100;
    CQVDocument doc;
    doc.SetFormat(&format);
    SetDocText(doc, L"Foo foo");
    EXPECT_EQ(Picked(doc).size(), 1u);
}

TEST(CQVDocumentWordsTest, FilesAboveTheLimitAreNotScanned)
{
    ScratchFolder folder;
    const struct {
        uint64_t size;
        size_t words;
    } cases[] = {{CQVDocument::kPickupFileLimit, 1}, {CQVDocument::kPickupFileLimit + 1, 0}};
    for (const auto& c : cases) {
        const std::wstring path = folder / L"big.txt";
        ASSERT_TRUE(WriteBytes(path, std::string(static_cast<size_t>(c.size), 'a')));
        CQVDocument doc;
        SetDocText(doc, L"word");
        doc.SetPathName(path);
        EXPECT_EQ(Picked(doc).size(), c.words) << c.size;
    }
}

// A closed document's text is copied for its words only while it is within the limit, whatever
// its file on disk holds by now (shrunk, or deleted by another program).
TEST(CQVDocumentWordsTest, AClosedDocumentLargerThanTheLimitIsNotCopied)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"shrunk.txt";
    ASSERT_TRUE(WriteBytes(path, "a"));
    std::wstring full;
    const std::wstring line(1023, L'a');
    for (uint64_t n = 0; n < CQVDocument::kPickupFileLimit / 1024; ++n)
        full += line + L"\r\n";  // 1023 characters a line and the line break
    const struct {
        const char* what;
        std::wstring text;
        bool copied;
    } cases[] = {
        {"at the limit", full + std::wstring(1024, L'b'), true},
        {"past the limit", full + std::wstring(1025, L'b'), false},
    };
    for (const auto& c : cases) {
        CQVDocument doc;
        SetDocText(doc, c.text);
        doc.SetPathName(path);
        std::vector<std::wstring> lines;
        EXPECT_EQ(doc.CopyLinesForWords(lines), c.copied) << c.what;
        EXPECT_EQ(lines.empty(), !c.copied) << c.what;
    }
}

TEST(CQVDocumentWordsTest, PickupOnAWorkerWhileTheDocumentIsEdited)
{
    CQVDocument doc;
    std::wstring text;
    for (int i = 0; i < 2000; ++i)
        text += L"alpha beta gamma\r\n";
    SetDocText(doc, text);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    std::atomic<bool> wrong{false};
    std::thread worker([&] {
        CQVKeywordTable table;
        while (!stop) {
            doc.PickupWord(&table, -1);
            std::vector<std::wstring> words;
            table.GetWords(words);
            if (words.size() < 3)
                wrong = true;
            ++rounds;
        }
    });
    for (int i = 0; i < 400 || rounds < 3; ++i) {
        CQVCmdInsert insert(MakeTextPos(0, i % 50), L"delta\r\n", 7);
        doc.ExecuteCommand(&insert);
        if (i % 2)
            doc.Undo();
    }
    stop = true;
    worker.join();
    EXPECT_FALSE(wrong);
}

}  // namespace
