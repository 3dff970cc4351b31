// Bookmarks: the sorted list and its searches, the shift under edits, the file form with the
// option on and off, save-as, the store kept over a frame's close, and a second thread
// toggling while the document is edited.
#include <gtest/gtest.h>
#include <atomic>
#include <string>
#include <thread>
#include <vector>
#include "document/CQVBookmarkStore.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdDelete.h"
#include "settings/CQVProfile.h"
#include "tests/document/DocumentFileFixture.h"
#include "tests/document/DocumentTestDoubles.h"

namespace {

using Lines = std::vector<int32_t>;

class BookmarkTest : public ::testing::Test {
protected:
    BookmarkTest()
    {
        // The members are built by now, so the fake host is already in place. The folder is set
        // before the old store is dropped, so the store made next finds its file in this test's
        // own folder.
        host.settingsFolder = folder.Path();
        CQVBookmarkStore::DestroyInstance();
    }
    // This body runs before the members are destroyed. Destroying a store can write its lists out,
    // so it has to happen while the host and the scratch folder still exist.
    ~BookmarkTest() override { CQVBookmarkStore::DestroyInstance(); }

    std::wstring Ini() const { return folder / L"Bookmark.ini"; }
    // A document of numbered lines "line0" ... with a path (or none) and bookmarks.
    void Fill(CQVDocument& doc, int lines, const std::wstring& path, const Lines& marks)
    {
        std::wstring text;
        // The last line gets no line break; with one, the document would have an empty line more
        // than asked for.
        for (int i = 0; i < lines; ++i)
            text += L"line" + std::to_wstring(i) + (i + 1 < lines ? L"\r\n" : L"");
        SetDocText(doc, text);
        // The path comes before the bookmarks, so they go into the list kept for that path, beside
        // those already read from the file.
        doc.SetPathName(path);
        for (int32_t m : marks)
            doc.SetBookmark(m);
    }

    ScratchFolder folder;
    FakeDocumentHost host;
    // Declared after the host it points to, and therefore destroyed before it.
    HostScope scope{&host};
};

TEST_F(BookmarkTest, ToggleKeepsTheListSortedAndSearchesFindNeighbours)
{
    CRITICAL_SECTION cs;
    InitializeCriticalSection(&cs);
    {
        // The list uses the caller's critical section. The inner block ends the list before the
        // section is deleted.
        CQVBookmarkList list(&cs);
        list.Toggle(5);
        list.Toggle(5);
        EXPECT_EQ(list.GetLines(), Lines{});
        for (int32_t l : {9, 2, 5})
            list.Toggle(l);
        EXPECT_EQ(list.GetLines(), (Lines{2, 5, 9}));

        const struct {
            int32_t line;
            bool nextFound;
            int32_t next;
            bool previousFound;
            int32_t previous;
        } cases[] = {
            {0, true, 0, false, -1}, {2, true, 1, false, -1}, {3, true, 1, true, 0},
            {5, true, 2, true, 0},   {9, false, -1, true, 1}, {12, false, -1, true, 2},
        };
        for (const auto& c : cases) {
            int32_t index = -1;
            // The range to search is given by its first and last positions, both inclusive.
            EXPECT_EQ(list.FindNext(c.line, 0, list.GetCount() - 1, &index), c.nextFound) << c.line;
            if (c.nextFound) {
                EXPECT_EQ(index, c.next) << c.line;
            }
            index = -1;
            EXPECT_EQ(list.FindInsertPos(c.line, 0, list.GetCount() - 1, &index), c.previousFound) << c.line;
            if (c.previousFound) {
                EXPECT_EQ(index, c.previous) << c.line;
            }
        }
        // Insert refuses a line that is already there and keeps the list, where Toggle would
        // remove it.
        EXPECT_FALSE(list.Insert(5));
        EXPECT_TRUE(list.Insert(7));
        EXPECT_EQ(list.GetLines(), (Lines{2, 5, 7, 9}));
    }
    DeleteCriticalSection(&cs);
}

TEST_F(BookmarkTest, EditsMoveAndDropBookmarks)
{
    enum Kind { kInsert, kDelete };
    const struct {
        const char* what;
        Lines marks;
        Kind kind;
        QV_TEXT_POS at, to;  // to: the end of a deletion
        const wchar_t* text;
        Lines expected;
    } cases[] = {
        {"whole lines 4-7 deleted", {3, 5, 8, 10}, kDelete, MakeTextPos(0, 4), MakeTextPos(0, 8), nullptr, {3, 4, 6}},
        {"Enter inside line 3", {3}, kInsert, MakeTextPos(2, 3), {}, L"\r\n", {4}},
        {"Enter at the start of line 3", {3, 6}, kInsert, MakeTextPos(0, 3), {}, L"\r\n", {4, 7}},
        {"two lines pasted inside line 3", {3, 6}, kInsert, MakeTextPos(2, 3), {}, L"x\r\ny", {3, 7}},
        {"line 4 joined onto line 3", {3, 4}, kDelete, MakeTextPos(5, 3), MakeTextPos(0, 4), nullptr, {3, 3}},
        {"text within one line", {3}, kInsert, MakeTextPos(2, 3), {}, L"abc", {3}},
        {"lines inserted below", {3}, kInsert, MakeTextPos(0, 8), {}, L"a\r\nb\r\n", {3}},
    };
    // The store keeps lists by path, so each case gets a file name of its own and sees no
    // bookmarks of an earlier one.
    int n = 0;
    for (const auto& c : cases) {
        CQVDocument doc;
        Fill(doc, 12, folder / (std::to_wstring(++n) + L".txt"), c.marks);
        if (c.kind == kInsert) {
            CQVCmdInsert insert(c.at, c.text, static_cast<int32_t>(wcslen(c.text)));
            doc.ExecuteCommand(&insert);
        } else {
            CQVCmdDelete erase(c.at, c.to);
            doc.ExecuteCommand(&erase);
        }
        EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), c.expected) << c.what;
    }
}

// One line goes and one comes within the group, so the line count is the same at the end and the
// bookmark on 4 must not move.
TEST_F(BookmarkTest, GroupThatKeepsTheLineCountLeavesBookmarksAlone)
{
    CQVDocument doc;
    Fill(doc, 6, folder / L"a.txt", {1, 4});
    CQVCmdBlock block;
    block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(0, 2), MakeTextPos(0, 3)));
    block.Add(std::make_unique<CQVCmdInsert>(MakeTextPos(0, 2), L"new\r\n", 5));
    doc.ExecuteCommand(&block);
    EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), (Lines{1, 4}));
    // The suspension belongs to the group and must be over when it ends, or later edits would
    // leave the bookmarks where they are.
    EXPECT_FALSE(doc.IsBookmarkShiftSuspended());
}

// A group that deletes whole lines moves the bookmarks below them up; undoing it puts them back
// where they were, and redoing moves them up again.
TEST_F(BookmarkTest, UndoAndRedoOfAGroupDeletingWholeLinesMoveBookmarksBack)
{
    for (int lines : {1, 2}) {
        SCOPED_TRACE(lines);
        CQVDocument doc;
        Fill(doc, 8, folder / (L"u" + std::to_wstring(lines) + L".txt"), {5});
        CQVCmdBlock block;
        block.Add(std::make_unique<CQVCmdDelete>(MakeTextPos(0, 2), MakeTextPos(0, 2 + lines)));
        doc.ExecuteCommand(&block);
        EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), (Lines{5 - lines}));
        ASSERT_TRUE(doc.Undo());
        EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), (Lines{5}));
        ASSERT_TRUE(doc.Redo());
        EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), (Lines{5 - lines}));
    }
}

TEST_F(BookmarkTest, FileKeepsListsOnlyWithTheOptionAndDropsEmptySections)
{
    const std::wstring path = folder / L"a.txt";
    CQVProfile* profile = CQVProfile::GetInstance();
    std::wstring value;

    // Option off: nothing is written, and nothing is read either.
    {
        CQVDocument doc;
        Fill(doc, 10, path, {2, 7});
        CQVBookmarkStore::SaveInstance();
        CQVBookmarkStore::DestroyInstance();
        EXPECT_FALSE(profile->HasSection(path.c_str(), Ini().c_str()));
    }
    // Puts a list into the file by hand. With the option off it must be ignored; it stays there
    // and is what the next part reads with the option on.
    profile->WriteInt(path.c_str(), L"Count", 1, Ini().c_str());
    profile->WriteInt(path.c_str(), L"Item00", 4, Ini().c_str());
    EXPECT_EQ(CQVBookmarkStore::GetInstance()->GetList(path)->GetLines(), Lines{});
    CQVBookmarkStore::DestroyInstance();

    // Option on: the file's list is read, changed, written on a frame's close and read again
    // by the next store.
    host.fileFlag = QV_FILE_KEEP_BOOKMARKS;
    {
        CQVDocument doc;
        Fill(doc, 10, path, {7});
        // 4 comes from the item written by hand above, 7 from Fill: opening joins the file's list
        // with new bookmarks.
        EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), (Lines{4, 7}));
        doc.GetBookmarkEntry()->Toggle(1);
        // The pointer is held across the save on purpose: SaveInstance must write the lists and
        // leave them in memory, because documents still use them.
        CQVBookmarkList* kept = doc.GetBookmarkEntry();
        CQVBookmarkStore::SaveInstance();
        EXPECT_EQ(kept->GetLines(), (Lines{1, 4, 7}));  // the frame's close frees no list
    }
    // Items are numbered from 00 in line order, so the third of {1, 4, 7} is Item02.
    EXPECT_TRUE(profile->GetString(path.c_str(), L"Item02", Ini().c_str(), value));
    EXPECT_EQ(value, L"7");
    CQVBookmarkStore::DestroyInstance();
    // The profile is saved and closed after the store is gone, so the list asked for next has to
    // come out of the file.
    ASSERT_TRUE(profile->SaveFile(Ini().c_str()));
    profile->CloseFile(Ini().c_str());
    EXPECT_EQ(CQVBookmarkStore::GetInstance()->GetList(path)->GetLines(), (Lines{1, 4, 7}));

    // The last bookmark gone: the section loses its count and items, and so disappears.
    CQVBookmarkStore::GetInstance()->GetList(path)->Clear();
    // Destroying the store writes the emptied list out, which is why the section is checked after
    // this call.
    CQVBookmarkStore::DestroyInstance();
    EXPECT_FALSE(profile->HasSection(path.c_str(), Ini().c_str()));
}

TEST_F(BookmarkTest, BookmarksSurviveSaveAndReload)
{
    const std::wstring path = folder / L"a.txt";
    ASSERT_TRUE(WriteBytes(path, "a\r\nb\r\nc\r\nd\r\n"));
    CQVDocument doc;
    ASSERT_TRUE(OpenNow(doc, path));
    doc.SetBookmark(2);
    CQVCmdInsert insert(MakeTextPos(0, 0), L"top\r\n", 5);
    // Moves the bookmark from 2 to 3 along with its text "c". Saving and reloading must keep the
    // moved position, not the one first set.
    doc.ExecuteCommand(&insert);
    ASSERT_EQ(doc.Save(path, 0, false, 0), S_OK);
    ASSERT_EQ(doc.Reload(0), S_OK);
    // The reload may still be running when the call returns, so the lines and bookmarks are read
    // once the document is idle.
    ASSERT_TRUE(WaitIdle(doc));
    EXPECT_EQ(doc.GetBookmarkEntry()->GetLines(), Lines{3});
    // The text is taken with its length and does not rely on a terminator at the end of the line.
    EXPECT_EQ(std::wstring(doc.GetLineText(3), static_cast<size_t>(doc.GetLineLength(3))), L"c");
}

TEST_F(BookmarkTest, SaveAsMovesUntitledListsAndCopiesTitledOnes)
{
    const std::wstring first = folder / L"first.txt", second = folder / L"second.txt";
    CQVBookmarkStore* store = CQVBookmarkStore::GetInstance();
    CQVDocument doc;
    SetDocText(doc, L"a\r\nb\r\nc");
    // The name is set before the bookmark, so the bookmark goes into the list kept under that
    // name. Saving then moves this list to the path, and nothing is found under the old name.
    doc.SetUntitledName(L"無題1");
    doc.SetBookmark(1);
    ASSERT_EQ(doc.Save(first, 0, false, 0), S_OK);
    EXPECT_EQ(store->FindUntitledList(L"無題1"), nullptr);
    EXPECT_EQ(store->GetList(first)->GetLines(), Lines{1});

    // A file that had bookmarks of its own at the new path takes the document's.
    store->GetList(second)->SetLines({0, 2});
    doc.SetBookmark(2);
    ASSERT_EQ(doc.Save(second, 0, false, 0), S_OK);
    EXPECT_EQ(store->GetList(second)->GetLines(), (Lines{1, 2}));
    EXPECT_EQ(store->GetList(first)->GetLines(), (Lines{1, 2}));

    // A document without bookmarks leaves none at the new path either.
    CQVDocument other;
    SetDocText(other, L"x");
    other.SetUntitledName(L"無題2");
    // Gives the target a bookmark beforehand; otherwise an empty list after the save would prove
    // nothing.
    store->GetList(first)->SetLines({0});
    ASSERT_EQ(other.Save(first, 0, false, 0), S_OK);
    EXPECT_EQ(store->GetList(first)->GetLines(), Lines{});
}

TEST_F(BookmarkTest, AnotherThreadTogglesWhileTheDocumentIsEdited)
{
    CQVDocument doc;
    Fill(doc, 1000, folder / L"a.txt", {950});
    // Taken once, before the thread starts; both threads then work on this same list while the
    // document shifts it.
    CQVBookmarkList* list = doc.GetBookmarkEntry();
    std::atomic<bool> stop{false};
    std::atomic<bool> unsorted{false};
    // Until the join below nothing may leave the test early: destroying a thread that is still
    // joinable ends the process.
    std::thread toggler([&] {
        while (!stop) {
            list->Toggle(5);
            Lines lines = list->GetLines();
            for (size_t i = 1; i < lines.size(); ++i)
                if (lines[i - 1] > lines[i])
                    unsorted = true;
            list->Toggle(5);
        }
    });
    for (int i = 0; i < 500; ++i) {
        CQVCmdInsert insert(MakeTextPos(0, 900), L"x\r\n", 3);
        doc.ExecuteCommand(&insert);
    }
    stop = true;
    // The thread finishes its pair of toggles before the list is read, so no bookmark on 5 is
    // left.
    toggler.join();
    EXPECT_FALSE(unsorted);
    // 500 single lines inserted above the bookmark: 950 + 500 = 1450. A shift lost between the
    // threads would give a smaller number.
    EXPECT_EQ(list->GetLines(), Lines{1450});
}

}  // namespace
