// The completion builder's way to open documents across frames: from a thread of its own it
// lists the documents of a frame on another UI thread and has that thread pick up their words;
// a document closed meanwhile is read by nobody.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "automation/CQVInputSupportHistDic.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CQVFrameCompletionDocuments.h"
#include "settings/CQVFormat.h"
#include "settings/CQVKeywordTable.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Runs the work on a thread of its own, as the builder does, while this thread answers messages.
void OnBuilderThread(const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::thread builder([&] {
        work();
        done = true;
    });
    PumpUntil([&] { return done.load(); });
    builder.join();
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

}  // namespace

TEST(CQVFrameCompletionDocuments, TheBuilderReadsAnotherFramesDocumentOnItsThreadAndNothingOnceItClosed)
{
    InitTestAppModule();
    ScratchFolder folder;
    FrameThread other;
    HWND child = nullptr;
    const void* format = nullptr;
    const void* identity = nullptr;
    other.Run([&] {
        child = OpenWrittenFile(other.Frame(), folder / L"other.txt", "alpha beta\r\ngamma\r\n");
        if (CQVDocument* document = child ? ChildFrameOf(child)->GetDocument() : nullptr) {
            format = document->GetFormat();
            identity = document;
        }
    });
    ASSERT_NE(identity, nullptr);

    CQVFrameCompletionDocuments& documents = CQVFrameCompletionDocuments::GetInstance();
    const std::function<bool()> never = [] { return false; };
    std::vector<QV_COMPLETION_DOCUMENT> listed;
    std::wstring words;
    bool picked = false;
    OnBuilderThread([&] {
        documents.ListDocuments(format, nullptr, listed, never);
        CQVKeywordTable table;
        if (!listed.empty())
            picked = documents.PickupWords(listed[0], -1, table, never);
        words = Words(table);
    });
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].identity, identity);
    EXPECT_EQ(listed[0].frame, other.Window());
    EXPECT_EQ(listed[0].path, folder / L"other.txt");
    EXPECT_TRUE(picked);
    EXPECT_EQ(words, L"alpha beta gamma");

    // The document excluded (the builder's own) or of another format is not listed.
    std::vector<QV_COMPLETION_DOCUMENT> none;
    OnBuilderThread([&] {
        documents.ListDocuments(format, identity, none, never);
        documents.ListDocuments(&words, nullptr, none, never);
    });
    EXPECT_TRUE(none.empty());

    // Closed on its own thread: the address the builder holds names nothing it may read.
    other.Run([&] { ::SendMessageW(child, WM_CLOSE, 0, 0); });
    PumpUntil([&] { return !IsWindow(child); });
    ASSERT_FALSE(IsWindow(child));
    OnBuilderThread([&] {
        CQVKeywordTable table;
        picked = documents.PickupWords(listed[0], -1, table, never);
        listed.clear();
        documents.ListDocuments(format, nullptr, listed, never);
    });
    EXPECT_FALSE(picked);
    EXPECT_TRUE(listed.empty());

    // A builder that is told to stop gives up at once.
    OnBuilderThread([&] {
        CQVKeywordTable table;
        QV_COMPLETION_DOCUMENT gone{other.Window(), identity, 0, L""};
        picked = documents.PickupWords(gone, -1, table, [] { return true; });
    });
    EXPECT_FALSE(picked);
}

TEST(CQVFrameCompletionDocuments, AClosedDocumentsWordsJoinTheHistoryOfItsFileType)
{
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    HWND child = OpenWrittenFile(frame.get(), folder / L"closed.txt", "closedword another\r\n");
    ASSERT_NE(child, nullptr);
    const std::wstring store =
        CompletionStoreName(dynamic_cast<CQVFormat*>(ChildFrameOf(child)->GetDocument()->GetFormat()));
    ASSERT_FALSE(store.empty());
    SendMessageW(child, WM_CLOSE, 0, 0);
    PumpUntil([&] { return !IsWindow(child); });
    CQVInputSupportHistDic* history = CQVInputSupportHistDic::GetInstance();
    ASSERT_TRUE(history->WaitForQueue(30000));
    auto entries = history->GetEntries(store);
    ASSERT_NE(entries, nullptr);
    ASSERT_FALSE(entries->empty());
    EXPECT_EQ(entries->back().path, folder / L"closed.txt");
    EXPECT_EQ(Words(*entries->back().words), L"another closedword");
}

TEST(CQVFrameCompletionDocuments, AHistorySizeAnotherWindowsDialogHasNotConfirmedCutsNoHistory)
{
    // Another window's file-type dialog has a page with a history of one stored, not confirmed,
    // while documents of that type close here; then the dialog is cancelled.
    InitTestAppModule();
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    CQVFormat* format = nullptr;
    std::wstring store;
    const std::wstring names[] = {L"first.txt", L"second.txt", L"third.txt"};
    for (int i = 0; i < 3; ++i) {
        HWND child = OpenWrittenFile(frame.get(), folder / names[i], "word" + std::to_string(i) + "\r\n");
        ASSERT_NE(child, nullptr);
        format = dynamic_cast<CQVFormat*>(ChildFrameOf(child)->GetDocument()->GetFormat());
        ASSERT_NE(format, nullptr);
        store = CompletionStoreName(format);
        ASSERT_FALSE(store.empty());
        if (i == 2) {
            std::unique_lock<std::mutex> held = format->HoldRecord();
            format->GetRecord().HistoryCount = 1;
        }
        SendMessageW(child, WM_CLOSE, 0, 0);
        PumpUntil([&] { return !IsWindow(child); });
    }
    CQVInputSupportHistDic* history = CQVInputSupportHistDic::GetInstance();
    ASSERT_TRUE(history->WaitForQueue(30000));
    format->AssignRecord(format->GetSavedRecord());
    auto entries = history->GetEntries(store);
    ASSERT_NE(entries, nullptr);
    for (const std::wstring& name : names) {
        const bool kept = std::any_of(entries->begin(), entries->end(),
                                      [&](const QV_COMPLETION_WORD_FILE& entry) { return entry.path == folder / name; });
        EXPECT_TRUE(kept) << name.size();
    }
}
