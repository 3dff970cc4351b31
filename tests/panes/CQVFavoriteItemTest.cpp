// The favorites tree and its files: FavoriteW.dat byte for byte, the older Favorite.dat and its
// retirement, damaged files that must not be saved over, failed writes, and the listeners.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "panes/CQVFavoriteItem.h"
#include "settings/CQVProfile.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::vector<std::wstring> g_favoriteFailures;

// Records in the files' layout.
std::string FavInt(int32_t v) { return std::string(reinterpret_cast<const char*>(&v), 4); }
std::string FavWide(const std::wstring& s)
{
    return FavInt(static_cast<int32_t>(s.size())) + std::string(reinterpret_cast<const char*>(s.data()), s.size() * 2);
}
std::string FavNarrow(const std::string& s) { return FavInt(static_cast<int32_t>(s.size())) + s; }

class FavoriteItemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_favoriteFailures.clear();
        CQVProfile::SetWriteFailureReporter([](const std::wstring& path) { g_favoriteFailures.push_back(path); });
    }
    void TearDown() override
    {
        CQVProfile::SetWriteFailureReporter(nullptr);
        SetFileAttributesW(NewFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    }
    std::wstring NewFile() const { return m_folder / L"FavoriteW.dat"; }
    std::wstring OldFile() const { return m_folder / L"Favorite.dat"; }
    // The tree of a small real file: a file, a folder with a file, an empty folder.
    static void Fill(CQVFavoriteItem& root)
    {
        root.AddChild(QV_FAVORITE_TYPE_PATH, L"メモ", L"C:\\memo.txt");
        CQVFavoriteItem* folder = root.AddChild(QV_FAVORITE_TYPE_FOLDER, L"src", L"");
        folder->AddChild(QV_FAVORITE_TYPE_PATH, L"", L"C:\\src\\a.cpp");
        root.AddChild(QV_FAVORITE_TYPE_FOLDER, L"empty", L"");
    }
    static std::string Expected()
    {
        return FavInt(0) + FavInt(0) + FavInt(0) + FavInt(3) +                                   // root
               FavInt(0) + FavWide(L"メモ") + FavWide(L"C:\\memo.txt") + FavInt(0) +            // entry
               FavInt(1) + FavWide(L"src") + FavInt(0) + FavInt(1) +                            // folder
               FavInt(0) + FavInt(0) + FavWide(L"C:\\src\\a.cpp") + FavInt(0) +                 // its entry
               FavInt(1) + FavWide(L"empty") + FavInt(0) + FavInt(0);                           // empty folder
    }
    ScratchFolder m_folder;
};

TEST_F(FavoriteItemTest, TreeRoundTripsByteForByte)
{
    CQVFavoriteItem root;
    Fill(root);
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    EXPECT_EQ(ReadBytes(NewFile()), Expected());
    CQVFavoriteItem again;
    EXPECT_EQ(again.Load(m_folder.Path()), 0);
    ASSERT_EQ(again.children.size(), 3u);
    EXPECT_EQ(again.children[0]->name, L"メモ");
    EXPECT_EQ(again.children[1]->children[0]->path, L"C:\\src\\a.cpp");
    EXPECT_EQ(again.children[2]->type, QV_FAVORITE_TYPE_FOLDER);
    EXPECT_TRUE(again.children[2]->children.empty());
    EXPECT_FALSE(again.IsModified());  // loading marks nothing
}

TEST_F(FavoriteItemTest, LongStringsComeBackWhole)
{
    CQVFavoriteItem root;
    const std::wstring longPath = L"C:\\" + std::wstring(600, L'x') + L".txt";
    root.AddChild(QV_FAVORITE_TYPE_PATH, std::wstring(300, L'n'), longPath);
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    CQVFavoriteItem again;
    ASSERT_EQ(again.Load(m_folder.Path()), 0);
    EXPECT_EQ(again.children[0]->path, longPath);
}

TEST_F(FavoriteItemTest, OlderFileIsReadAndRetired)
{
    const std::string legacy = FavInt(0) + FavNarrow("") + FavNarrow("") + FavInt(2) +
                               FavInt(0) + FavNarrow("\x83\x81\x83\x82") + FavNarrow("C:\\a.txt") + FavInt(0) +
                               FavInt(1) + FavInt(-3) + FavNarrow("") + FavInt(0);
    ASSERT_TRUE(WriteBytes(OldFile(), legacy));
    CQVFavoriteItem root;
    root.LoadBoth(m_folder.Path());
    ASSERT_EQ(root.children.size(), 2u);
    EXPECT_EQ(root.children[0]->name, L"メモ");
    EXPECT_EQ(root.children[1]->name, L"");
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    EXPECT_EQ(ReadBytes(OldFile()), "<missing>");
    EXPECT_EQ(ReadBytes(OldFile() + L".bak"), legacy);
    // With both present the new file wins.
    ASSERT_TRUE(WriteBytes(OldFile(), legacy));
    CQVFavoriteItem again;
    again.LoadBoth(m_folder.Path());
    EXPECT_EQ(again.children[0]->name, L"メモ");
    EXPECT_EQ(again.children[1]->type, QV_FAVORITE_TYPE_FOLDER);
}

TEST_F(FavoriteItemTest, EmptyTreeDeletesTheFile)
{
    CQVFavoriteItem root;
    Fill(root);
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    root.children.clear();
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    EXPECT_EQ(ReadBytes(NewFile()), "<missing>");
}

// A file cut short used to load as a partial tree that the next save made permanent.
TEST_F(FavoriteItemTest, DamagedFileIsNeitherReadNorSavedOver)
{
    const std::string full = Expected();
    const std::string damaged[] = {
        full.substr(0, full.size() - 3),                                 // cut short
        full.substr(0, 20),                                              // cut inside a string
        FavInt(0) + FavInt(0) + FavInt(0) + FavInt(0x7FFFFFFF),          // a child count no file holds
        FavInt(0) + FavInt(0x40000000) + FavInt(0) + FavInt(0),          // a length past the end
        FavInt(0) + FavInt(-1) + FavInt(0) + FavInt(0),                  // a negative length
    };
    for (const std::string& bytes : damaged) {
        ASSERT_TRUE(WriteBytes(NewFile(), bytes));
        CQVFavoriteItem root;
        EXPECT_EQ(root.Load(m_folder.Path()), QV_FAVORITE_DAMAGED);
        EXPECT_TRUE(root.children.empty());
        root.AddChild(QV_FAVORITE_TYPE_PATH, L"new", L"C:\\new.txt");
        EXPECT_EQ(root.Save(m_folder.Path()), QV_FAVORITE_REFUSED);
        EXPECT_EQ(ReadBytes(NewFile()), bytes);
    }
    EXPECT_EQ(g_favoriteFailures.size(), 1u);  // told once until a write of the file succeeds
}

// A file that is there but held by another program at start-up used to read as no file at all:
// the tree came up empty (or from the older file), and the next save replaced the user's
// favorites with it.
TEST_F(FavoriteItemTest, AFileThatCannotBeOpenedIsNotSavedOver)
{
    CQVFavoriteItem real;
    Fill(real);
    ASSERT_EQ(real.Save(m_folder.Path()), 0);
    const std::string saved = ReadBytes(NewFile());
    ASSERT_TRUE(WriteBytes(OldFile(), FavInt(0) + FavNarrow("") + FavNarrow("") + FavInt(0)));

    HANDLE other = CreateFileW(NewFile().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(other, INVALID_HANDLE_VALUE);
    CQVFavoriteItem root;
    root.LoadBoth(m_folder.Path());
    CloseHandle(other);
    root.AddChild(QV_FAVORITE_TYPE_PATH, L"new", L"C:\\new.txt");
    EXPECT_EQ(root.Save(m_folder.Path()), QV_FAVORITE_REFUSED);
    EXPECT_EQ(ReadBytes(NewFile()), saved);
    EXPECT_EQ(g_favoriteFailures.size(), 1u) << "the user is told";

    // Only a file that is not there reads as an empty tree that may be saved.
    ScratchFolder empty;
    CQVFavoriteItem fresh;
    EXPECT_LT(fresh.Load(empty.Path()), 0);
    fresh.AddChild(QV_FAVORITE_TYPE_PATH, L"new", L"C:\\new.txt");
    EXPECT_EQ(fresh.Save(empty.Path()), 0);
}

TEST_F(FavoriteItemTest, DeepNestingIsRefused)
{
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += FavInt(1) + FavInt(0) + FavInt(0) + FavInt(1);
    bytes += FavInt(0) + FavInt(0) + FavInt(0) + FavInt(0);
    ASSERT_TRUE(WriteBytes(NewFile(), bytes));
    CQVFavoriteItem root;
    EXPECT_EQ(root.Load(m_folder.Path()), QV_FAVORITE_DAMAGED);
}

TEST_F(FavoriteItemTest, FailedWriteKeepsTheOldFileAndTellsTheUser)
{
    CQVFavoriteItem root;
    Fill(root);
    ASSERT_EQ(root.Save(m_folder.Path()), 0);
    const std::string old = ReadBytes(NewFile());
    root.AddChild(QV_FAVORITE_TYPE_PATH, L"more", L"C:\\more.txt");
    ASSERT_TRUE(SetFileAttributesW(NewFile().c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_LT(root.Save(m_folder.Path()), 0);
    EXPECT_EQ(ReadBytes(NewFile()), old);
    SetFileAttributesW(NewFile().c_str(), FILE_ATTRIBUTE_NORMAL);
    HANDLE lock = CreateFileW(NewFile().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(lock, INVALID_HANDLE_VALUE);
    EXPECT_LT(root.Save(m_folder.Path()), 0);
    CloseHandle(lock);
    EXPECT_EQ(ReadBytes(NewFile()), old);
    EXPECT_EQ(g_favoriteFailures.size(), 1u);  // told once until a write succeeds
    EXPECT_EQ(root.Save(m_folder.Path()), 0);
    EXPECT_NE(ReadBytes(NewFile()), old);
}

TEST_F(FavoriteItemTest, ChangesReachTheListenersOnce)
{
    struct Listener : CQVFavoriteEventer {
        int calls = 0;
        void OnFavoritesChanged() override { ++calls; }
    } listener;
    CQVFavoriteItem root;
    root.AddEventer(&listener);
    root.NotifyChanged();
    EXPECT_EQ(listener.calls, 0);
    CQVFavoriteItem stranger;
    EXPECT_FALSE(root.RemoveChild(&stranger));  // not a child, yet the parent counts as changed
    root.NotifyChanged();
    root.NotifyChanged();
    EXPECT_EQ(listener.calls, 1);
    CQVFavoriteItem* a = root.AddChild(QV_FAVORITE_TYPE_PATH, L"a", L"C:\\a");
    root.AddChild(QV_FAVORITE_TYPE_PATH, L"b", L"C:\\b");
    root.ClearModified();
    CQVFavoriteItem* moved = root.DetachChildAt(0);
    ASSERT_EQ(moved, a);
    root.InsertChildAt(5, moved);
    EXPECT_EQ(root.children.back()->name, L"a");
    root.NotifyChanged();
    EXPECT_EQ(listener.calls, 2);
    root.RemoveEventer(&listener);
}

TEST_F(FavoriteItemTest, MutatedFilesReadSafely)
{
    CQVFavoriteItem real;
    Fill(real);
    ASSERT_EQ(real.Save(m_folder.Path()), 0);
    const std::string bytes = ReadBytes(NewFile());
    std::mt19937 random(15);
    const DWORD end = GetTickCount() + 2000;
    while (GetTickCount() < end) {
        const std::string mutated = MutatedBytes(bytes, random);
        const bool legacy = random() % 2 != 0;
        ASSERT_TRUE(WriteBytes(legacy ? OldFile() : NewFile(), mutated));
        CQVFavoriteItem root;
        const int32_t status = legacy ? root.LoadLegacy(m_folder.Path()) : root.Load(m_folder.Path());
        ASSERT_TRUE(status == 0 || status == QV_FAVORITE_DAMAGED);
        if (status == QV_FAVORITE_DAMAGED) {
            ASSERT_TRUE(root.children.empty());
        }
    }
}

}  // namespace
