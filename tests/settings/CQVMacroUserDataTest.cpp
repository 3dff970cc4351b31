// The named texts of key macros and their files: the round trip, the order of names, the older
// code-page-932 file carried over once, damaged files refused, and writes that fail.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <random>
#include <string>

#include "settings/CQVMacroUserData.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Copies the value as it lies in memory, which on Windows is low byte first: 1 becomes 01 00 00
// 00.
std::string Int32Bytes(int32_t value)
{
    std::string bytes(4, '\0');
    memcpy(&bytes[0], &value, 4);
    return bytes;
}

// An entry of the older file: byte lengths, code-page-932 strings.
std::string LegacyEntry(const std::string& name, const std::string& text)
{
    // The lengths come from size(), so a two-character name in code page 932 such as
    // "\x96\xbc\x91\x4f" is written with length 4.
    return Int32Bytes(static_cast<int32_t>(name.size())) + name + Int32Bytes(static_cast<int32_t>(text.size())) + text;
}

// An entry of the newer file. The lengths count UTF-16 units while the data takes two bytes a
// unit, with no terminator: "path" gives the number 4 and then 8 bytes, and an empty text is just
// the number 0.
std::string WideEntry(const std::wstring& name, const std::wstring& text)
{
    std::string bytes = Int32Bytes(static_cast<int32_t>(name.size()));
    bytes.append(reinterpret_cast<const char*>(name.data()), name.size() * 2);
    bytes += Int32Bytes(static_cast<int32_t>(text.size()));
    bytes.append(reinterpret_cast<const char*>(text.data()), text.size() * 2);
    return bytes;
}

std::wstring StoredText(const CQVMacroUserData& store, const std::wstring& name)
{
    std::wstring text;
    return store.Get(name, text) ? text : L"<none>";
}

TEST(CQVMacroUserDataTest, TextsRoundTripInOrdinalOrderOfNames)
{
    ScratchFolder folder;
    {
        CQVMacroUserData store(folder.Path());
        // With no file yet Load fails, but the store stays usable: the texts set next are saved
        // normally.
        EXPECT_EQ(E_FAIL, store.Load());
        store.Set(L"path", L"c:\\小さい");
        store.Set(L"Path", L"ｶﾀｶﾅ");
        store.Set(L"empty", L"");
        EXPECT_EQ(S_OK, store.Save());
    }
    // The names were set as path, Path, empty, but the file has them by code unit: 'P' is 0x50,
    // 'e' 0x65 and 'p' 0x70. The exact bytes are compared, so a change of order or layout shows
    // here even if the reader were changed along with the writer.
    const std::string expected = Int32Bytes(3) + WideEntry(L"Path", L"ｶﾀｶﾅ") + WideEntry(L"empty", L"") +
                                 WideEntry(L"path", L"c:\\小さい");
    EXPECT_EQ(expected, ReadFileBytes(folder / L"MacroUserW.dat"));
    CQVMacroUserData again(folder.Path());
    ASSERT_EQ(S_OK, again.Load());
    EXPECT_EQ(L"c:\\小さい", StoredText(again, L"path"));
    EXPECT_EQ(L"ｶﾀｶﾅ", StoredText(again, L"Path"));
    EXPECT_EQ(L"", StoredText(again, L"empty"));
    // Names are matched by case: "path" and "Path" are two entries, and "PATH" is neither of them.
    EXPECT_EQ(L"<none>", StoredText(again, L"PATH"));
    EXPECT_FALSE(again.IsChanged());

    again.Remove(L"nothing");
    EXPECT_FALSE(again.IsChanged()) << "removing a name without an entry changes nothing";
    again.RemoveAll();
    EXPECT_EQ(S_OK, again.Save());
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder / L"MacroUserW.dat").c_str()))
        << "an empty store deletes the file";
}

TEST(CQVMacroUserDataTest, TextsLongerThanTheFileTakesAreCutSoTheFileStaysReadable)
{
    ScratchFolder folder;
    const std::wstring longText(400, L'字');
    {
        CQVMacroUserData store(folder.Path());
        store.Set(L"long", longText);
    }   // written when the store ends
    CQVMacroUserData again(folder.Path());
    // Load succeeding is half of the check. A reader that refuses lengths past the limit would
    // reject the whole file if the 400 units had been written uncut.
    ASSERT_EQ(S_OK, again.Load());
    EXPECT_EQ(longText.substr(0, CQVMacroUserData::kMaxLength), StoredText(again, L"long"));
}

TEST(CQVMacroUserDataTest, TheOlderFileIsReadAndMovedAsideOnlyOnceTheNewOneIsWritten)
{
    ScratchFolder folder;
    // "名前" and "ﾃｷｽﾄ" (half-width katakana) in code page 932.
    const std::string legacy = Int32Bytes(2) + LegacyEntry("\x96\xbc\x91\x4f", "\xc3\xb7\xbd\xc4") + LegacyEntry("a", "b");
    ASSERT_TRUE(WriteFileBytes(folder / L"MacroUser.dat", legacy));
    {
        CQVMacroUserData store(folder.Path());
        // Load looks for MacroUserW.dat, which is not there yet. The older file is read only
        // through the separate LoadAnsi call.
        EXPECT_EQ(E_FAIL, store.Load());
        ASSERT_EQ(S_OK, store.LoadAnsi());
        EXPECT_EQ(L"ﾃｷｽﾄ", StoredText(store, L"名前"));
        // Reading the older file does not count as a change, so this Save reports S_OK without
        // writing a new file or moving the old one.
        EXPECT_EQ(S_OK, store.Save());
    }
    EXPECT_EQ(legacy, ReadFileBytes(folder / L"MacroUser.dat")) << "left alone when nothing changed";
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder / L"MacroUserW.dat").c_str()));

    // The new file cannot be written (a read-only file of that name): the old one stays.
    const std::wstring wide = folder / L"MacroUserW.dat";
    // A count of 0 is a complete file without entries. Its four known bytes show below whether the
    // failed save touched it.
    ASSERT_TRUE(WriteFileBytes(wide, Int32Bytes(0)));
    SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY);
    {
        CQVMacroUserData store(folder.Path());
        ASSERT_EQ(S_OK, store.LoadAnsi());
        // Without a change Save would return S_OK without trying to write, as in the block above,
        // and the read-only file would not be put to the test.
        store.Set(L"x", L"y");
        EXPECT_EQ(E_FAIL, store.Save());
        EXPECT_EQ(Int32Bytes(0), ReadFileBytes(wide));
        EXPECT_EQ(legacy, ReadFileBytes(folder / L"MacroUser.dat")) << "not moved aside when the new file failed";
        // The same store tries again once the file is writable. The failed save must have kept the
        // change pending, or this one would have nothing to write and the older file would stay
        // where it is.
        SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_NORMAL);
        EXPECT_EQ(S_OK, store.Save());
    }
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((folder / L"MacroUser.dat").c_str()));
    EXPECT_EQ(legacy, ReadFileBytes(folder / L"MacroUser.dat.bak"));
    // The new file has to hold the entries carried over from the older one as well as the one set
    // afterwards.
    CQVMacroUserData again(folder.Path());
    ASSERT_EQ(S_OK, again.Load());
    EXPECT_EQ(L"ﾃｷｽﾄ", StoredText(again, L"名前"));
    EXPECT_EQ(L"y", StoredText(again, L"x"));
}

TEST(CQVMacroUserDataTest, ALockedFileFailsTheSaveAndKeepsItsBytes)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"MacroUserW.dat";
    const std::string old = Int32Bytes(1) + WideEntry(L"a", L"old");
    ASSERT_TRUE(WriteFileBytes(path, old));
    CQVMacroUserData store(folder.Path());
    ASSERT_EQ(S_OK, store.Load());
    store.Set(L"a", L"new");
    // Share mode 0 refuses other opens of the file until the handle is closed, which stands in for
    // another program holding it.
    HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    EXPECT_EQ(E_FAIL, store.Save());
    // The handle has to go before the bytes are compared, since the lock would keep ReadFileBytes
    // out as well.
    CloseHandle(locked);
    EXPECT_EQ(old, ReadFileBytes(path));
    EXPECT_EQ(S_OK, store.Save()) << "still changed: the next save writes it";
    store.RemoveAll();
}

// A file that is there but cannot be read holds texts the store does not: a save must not
// replace it with the few texts set since.
TEST(CQVMacroUserDataTest, AFileThatCouldNotBeReadIsNotWrittenOver)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"MacroUserW.dat";
    // Two entries of 12 bytes after the 4-byte count, 28 bytes in all. The damaged case drops the
    // last two, so the final text claims one unit and has none, while the first entry is still
    // whole.
    const std::string good = Int32Bytes(2) + WideEntry(L"a", L"1") + WideEntry(L"b", L"2");
    const struct {
        const char* what;
        std::string bytes;
        bool held;
    } cases[] = {
        {"damaged", good.substr(0, good.size() - 2), false},
        {"held by another program", good, true},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(path, c.bytes));
        HANDLE held = c.held ? CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr)
                             : INVALID_HANDLE_VALUE;
        // A new store for each case, so that the unreadable state of one does not carry over to
        // the next.
        CQVMacroUserData store(folder.Path());
        EXPECT_EQ(E_FAIL, store.Load()) << c.what;
        // Released before Save on purpose: the file could be written by now, so the refusal comes
        // from what the store remembers of the failed Load and not from the lock.
        if (held != INVALID_HANDLE_VALUE)
            CloseHandle(held);
        EXPECT_TRUE(store.IsFileUnreadable()) << c.what;
        store.Set(L"new", L"3");
        EXPECT_EQ(E_FAIL, store.Save()) << c.what;
        EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.what;
        // An emptied store normally deletes its file on Save. After a failed read that must not
        // happen either, as the texts in the file were not seen.
        store.RemoveAll();
        EXPECT_EQ(E_FAIL, store.Save()) << c.what << ": nor deleted";
        EXPECT_EQ(c.bytes, ReadFileBytes(path)) << c.what;
    }
    DeleteFileW(path.c_str());
    CQVMacroUserData missing(folder.Path());
    // Load returns E_FAIL for a missing file too, so callers need IsFileUnreadable to tell it from
    // a damaged or locked one.
    EXPECT_EQ(E_FAIL, missing.Load());
    EXPECT_FALSE(missing.IsFileUnreadable()) << "a missing file is no damage";
}

TEST(CQVMacroUserDataTest, DamagedFilesAreRefusedWhole)
{
    // In the case of the name length past the limit the 520 bytes for 260 units are really there,
    // so it is the limit that refuses the file and not its end.
    const struct {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"count cut short", "\x01\x00"},
        {"negative count", Int32Bytes(-1)},
        {"count past the file", Int32Bytes(1000000)},
        {"name length past the limit", Int32Bytes(1) + Int32Bytes(260) + std::string(520, 'a') + Int32Bytes(0)},
        {"negative name length", Int32Bytes(1) + Int32Bytes(-2) + Int32Bytes(0)},
        {"text past the end", Int32Bytes(1) + Int32Bytes(1) + "a\0" + Int32Bytes(5) + "ab"},
    };
    ScratchFolder folder;
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteFileBytes(folder / L"MacroUserW.dat", c.bytes));
        CQVMacroUserData store(folder.Path());
        // Set before Load to show that a refused file neither drops the entries already in the
        // store nor adds some of its own: the count stays at 1.
        store.Set(L"kept", L"1");
        EXPECT_EQ(E_FAIL, store.Load()) << c.what;
        EXPECT_EQ(1u, store.GetEntries().size()) << c.what;
        store.RemoveAll();
        DeleteFileW((folder / L"MacroUserW.dat").c_str());
        store.Save();
    }
}

TEST(CQVMacroUserDataTest, MutatedFilesAreRefusedOrReadWithinBounds)
{
    ScratchFolder source, work;
    {
        // There is no Save call: the file is written when the store ends, before it is read back
        // below. The text lengths run from 0 to 220 units in steps of 20, so an empty text is
        // among them.
        CQVMacroUserData store(source.Path());
        for (int i = 0; i < 12; ++i)
            store.Set(L"名前" + std::to_wstring(i), std::wstring(static_cast<size_t>(i * 20), L'ｱ'));
    }
    const std::string real = ReadFileBytes(source / L"MacroUserW.dat");
    ASSERT_FALSE(real.empty());
    const std::string legacyReal = Int32Bytes(2) + LegacyEntry("\x96\xbc\x91\x4f", "\xc3\xb7\xbd\xc4") + LegacyEntry("a", "b");
    // The fixed seed gives the same numbers on each run, so the round printed by a failure can be
    // repeated.
    std::mt19937 random(64);
    const DWORD start = GetTickCount();
    // Ends after 400 rounds or about 20 seconds. The unsigned subtraction stays right even if the
    // tick count wraps in between. Even rounds take the newer form, odd ones the older.
    for (int round = 0; round < 400 && GetTickCount() - start < 20000; ++round) {
        const bool legacy = round % 2 != 0;
        ASSERT_TRUE(WriteFileBytes(work / (legacy ? L"MacroUser.dat" : L"MacroUserW.dat"),
                                   MutatedBytes(legacy ? legacyReal : real, random)));
        CQVMacroUserData store(work.Path());
        const HRESULT hr = legacy ? store.LoadAnsi() : store.Load();
        if (FAILED(hr)) {
            // The store was new, so one entry here would mean that a refused file had been taken
            // over in part.
            ASSERT_TRUE(store.GetEntries().empty()) << round;
            continue;
        }
        // A mutated file may still be well formed, so success is allowed as long as no name or
        // text exceeds the limit.
        for (const auto& entry : store.GetEntries()) {
            ASSERT_LE(entry.first.size(), CQVMacroUserData::kMaxLength) << round;
            ASSERT_LE(entry.second.size(), CQVMacroUserData::kMaxLength) << round;
        }
    }
}

}  // namespace
