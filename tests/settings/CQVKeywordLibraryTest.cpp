// The keyword library: set names from "KeywordList.ini", tables filled from word files on first use.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "tests/support/ScratchFolder.h"
#include "settings/CQVKeywordLibrary.h"
#include "settings/CQVProfile.h"
#include "base/CustomFileIO.h"

TEST(CQVKeywordLibrary, SetsAndWordFiles)
{
    // The library is given the scratch folder and looks in its Keyword subfolder, so that folder
    // has to exist before the files are written.
    ScratchFolder dir;
    CreateDirectoryW((dir / L"Keyword").c_str(), nullptr);
    // Name00 and Name02 are both C++, which lets the lookup below show which one wins. Data01=1 is
    // what makes SQL case-sensitive; C++ has no Data key and comes out case-insensitive. The
    // length passed on is sizeof less one, so the closing NUL stays out of the file.
    const char list[] = "[Keyword]\r\nCount=3\r\nName00=C++\r\nName01=SQL\r\nData01=1\r\nName02=C++\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\KeywordList.ini", list, sizeof list - 1));
    const char cpp[] = "int\r\nclass\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\Keyword00.txt", cpp, sizeof cpp - 1));
    // These two words differ only in letter case, so both survive only in a case-sensitive table.
    const char sql[] = "SELECT\r\nselect\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\Keyword01.txt", sql, sizeof sql - 1));

    CQVProfile profile;
    CQVKeywordLibrary lib(&profile, dir.Path());
    lib.Load();
    ASSERT_EQ(lib.GetSets().size(), 3u);
    EXPECT_EQ(lib.GetWordFilePath(1), dir / L"Keyword\\Keyword01.txt");
    EXPECT_EQ(lib.FindSet(L"c++"), nullptr);  // names compare exactly
    EXPECT_EQ(lib.FindSet(L"none"), nullptr);

    CQVKeywordTable* c = lib.FindSet(L"C++");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c, lib.FindSet(L"C++"));  // the first set of that name, made once
    EXPECT_EQ(c->IsCaseSensitive(), 0);
    int32_t m = 0;
    // The text is upper case and the stored word lower case, so a match here also proves the table
    // folds case.
    EXPECT_GE(c->Match(L"CLASS x", 7, &m), 0);

    CQVKeywordTable* s = lib.FindSet(L"SQL");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->IsCaseSensitive(), 1);
    std::vector<std::wstring> words;
    s->GetWords(words);
    EXPECT_EQ(words, (std::vector<std::wstring>{L"SELECT", L"select"}));
}

TEST(CQVKeywordLibrary, MissingOrDamagedList)
{
    ScratchFolder dir;
    CQVProfile profile;
    CQVKeywordLibrary none(&profile, dir.Path());
    none.Load();
    EXPECT_TRUE(none.GetSets().empty());

    CreateDirectoryW((dir / L"Keyword").c_str(), nullptr);
    // The list promises 2147483647 sets but names just one. Loading has to end at a bounded number
    // of sets instead of trusting Count.
    const char list[] = "[Keyword]\r\nCount=2147483647\r\nName00=A\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\KeywordList.ini", list, sizeof list - 1));
    // A fresh profile reads the new list, whatever the first one may have remembered about the
    // file being absent.
    CQVProfile profile2;
    CQVKeywordLibrary lib(&profile2, dir.Path());
    lib.Load();
    EXPECT_LE(lib.GetSets().size(), 9999u);
    CQVKeywordTable* a = lib.FindSet(L"A");  // its word file is missing: an empty table
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetCount(), 0);
}

TEST(CQVKeywordLibrary, ThreadsAskingAtOnceShareOneLibraryAndOneTablePerSet)
{
    ScratchFolder dir;
    CreateDirectoryW((dir / L"Keyword").c_str(), nullptr);
    const char list[] = "[Keyword]\r\nCount=1\r\nName00=C++\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\KeywordList.ini", list, sizeof list - 1));
    const char cpp[] = "int\r\nclass\r\n";
    ASSERT_TRUE(ReplaceFileContents(dir / L"Keyword\\Keyword00.txt", cpp, sizeof cpp - 1));
    CQVProfile profile;
    CQVKeywordLibrary lib(&profile, dir.Path());
    // Loading finishes before any thread starts, so the threads compete only for the first filling
    // of the table and for creating the shared instance.
    lib.Load();
    CQVKeywordLibrary::DestroyInstance();
    const int n = 4;
    // Both vectors get their full size here and each thread writes only its own slot, so the
    // results need no lock.
    std::vector<CQVKeywordLibrary*> instances(n);
    std::vector<CQVKeywordTable*> tables(n);
    std::vector<std::thread> threads;
    for (int i = 0; i < n; ++i)
        threads.emplace_back([&, i] {
            instances[i] = CQVKeywordLibrary::GetInstance();
            tables[i] = lib.FindSet(L"C++");
        });
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(instances[i], instances[0]);
        EXPECT_EQ(tables[i], tables[0]);
    }
    // The equality checks above would also pass if every thread had got null.
    ASSERT_NE(tables[0], nullptr);
    // Repeated words still raise a table's count, so filling it twice from the two-word file would
    // give 4 here.
    EXPECT_EQ(tables[0]->GetCount(), 2);
    CQVKeywordLibrary::DestroyInstance();
}
