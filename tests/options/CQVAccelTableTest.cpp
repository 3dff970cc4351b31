// Shortcut table: the defaults, the accelerator tables built from bindings, and reading the
// binding file.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstdio>
#include <vector>
#include "options/CQVAccelTable.h"

namespace {

// Tests the shortcut table from two sides: bindings set in memory are built into Windows
// accelerator tables, and bindings are read from files in two formats. Binding makes one record,
// and Entries copies a built table back out of its handle so that commands, keys and modifier
// flags can be compared. A two-stroke binding puts its first stroke into the main table under a
// stroke id, and that id then leads to the table of second strokes. The file test writes one byte
// pattern after another to the same temporary file and reads each with a fresh table.
CQVAccelItem Binding(int command, uint8_t ctrl1, uint16_t key1, uint8_t ctrl2 = 0, uint16_t key2 = 0)
{
    CQVAccelItem item;
    item.command = command;
    item.ctrl1 = ctrl1;
    item.key1 = key1;
    item.ctrl2 = ctrl2;
    item.key2 = key2;
    return item;
}

// Asked with a null buffer, CopyAcceleratorTableW returns the number of entries, which sizes the
// vector for the second call. A null handle gives an empty list.
std::vector<ACCEL> Entries(HACCEL accel)
{
    std::vector<ACCEL> entries(accel ? CopyAcceleratorTableW(accel, nullptr, 0) : 0);
    if (!entries.empty())
        CopyAcceleratorTableW(accel, entries.data(), static_cast<int>(entries.size()));
    return entries;
}

TEST(CQVAccelTableTest, DefaultsAreTheNinetySevenBindings)
{
    std::vector<CQVAccelItem> items = GetDefaultAccelItems();
    ASSERT_EQ(97u, items.size());
    EXPECT_EQ(33183, items[0].command);
    EXPECT_EQ(VK_F1, items[0].key1);
    EXPECT_EQ(L"Ctrl+K, Ctrl+N", items[17].GetText());
}

TEST(CQVAccelTableTest, BuildsMainSecondStrokeAndFindTables)
{
    CQVAccelTable table;
    table.SetItems({
        Binding(57601, 1, 'O'),
        Binding(33011, 1, 'K', 1, 'N'),
        Binding(33013, 1, 'K', 1, 'P'),
        Binding(40000, 1, 'J', 0, 'X'),
        Binding(32810, 0, VK_F3),          // find-next-word: find next inside the find dialogs
        Binding(32791, 1, 'F'),
        Binding(0, 0, 0),                  // empty binding
    });
    table.Build();
    std::vector<ACCEL> main = Entries(table.GetMainAccel());
    // Seven bindings give five entries: Ctrl+O, one shared entry for the two Ctrl+K bindings,
    // Ctrl+J, F3 and Ctrl+F. The empty binding is left out.
    ASSERT_EQ(5u, main.size());
    EXPECT_EQ(57601, main[0].cmd);
    EXPECT_EQ(QV_ACCEL_STROKE_ID_FIRST, main[1].cmd);
    EXPECT_EQ(FVIRTKEY | FCONTROL, main[1].fVirt);
    EXPECT_EQ('K', main[1].key);
    // Stroke ids count distinct first strokes in binding order, so Ctrl+J gets the id after
    // Ctrl+K's.
    EXPECT_EQ(QV_ACCEL_STROKE_ID_FIRST + 1, main[2].cmd);

    std::vector<ACCEL> afterK = Entries(table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST));
    ASSERT_EQ(2u, afterK.size());
    EXPECT_EQ(33011, afterK[0].cmd);
    EXPECT_EQ(33013, afterK[1].cmd);
    std::vector<ACCEL> afterJ = Entries(table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST + 1));
    ASSERT_EQ(1u, afterJ.size());
    // X was bound without Ctrl, so its entry has no FCONTROL although the first stroke had it.
    EXPECT_EQ(FVIRTKEY, afterJ[0].fVirt);
    ACCEL first;
    ASSERT_TRUE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_FIRST + 1, first));
    EXPECT_EQ('J', first.key);
    // Two distinct first strokes use up two ids; the third id has neither a first stroke nor a
    // table.
    EXPECT_FALSE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_FIRST + 2, first));
    EXPECT_EQ(nullptr, table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST + 2));

    std::vector<ACCEL> find = Entries(table.GetFindAccel());
    ASSERT_EQ(2u, find.size());
    EXPECT_EQ(32809, find[0].cmd);
    EXPECT_EQ(32791, find[1].cmd);

    // The lookup goes by the keys alone: a command of 0 still finds 33013.
    CQVAccelItem keys = Binding(0, 1, 'K', 1, 'P');
    ASSERT_NE(nullptr, table.FindBinding(keys));
    EXPECT_EQ(33013, table.FindBinding(keys)->command);
    keys.ctrl2 = 5;   // any non-zero byte is a held key
    EXPECT_NE(nullptr, table.FindBinding(keys));
    // Without Ctrl on the second stroke the keys belong to no binding.
    keys.ctrl2 = 0;
    EXPECT_EQ(nullptr, table.FindBinding(keys));
}

TEST(CQVAccelTableTest, ReadsTheBindingFileAndRefusesATruncatedOne)
{
    wchar_t folder[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, folder);
    std::wstring path = std::wstring(folder) + L"vemo_accel_test.dat";
    auto write = [&](const std::vector<unsigned char>& bytes) {
        // "wb" empties the file first, so a short case keeps no bytes of a longer one before it.
        FILE* f = _wfopen(path.c_str(), L"wb");
        ASSERT_NE(nullptr, f);
        fwrite(bytes.data(), 1, bytes.size(), f);
        fclose(f);
    };
    CQVAccelItem item = Binding(57603, 1, 'S');
    // A 4-byte count followed by one 16-byte record; the count is little-endian, so a first byte
    // of 1 means one binding.
    std::vector<unsigned char> good(4 + 16);
    good[0] = 1;
    // The record is the item's own bytes, which ties the field layout of CQVAccelItem to the file
    // format.
    memcpy(&good[4], &item, 16);
    struct Case {
        const char* what;
        std::vector<unsigned char> bytes;
        HRESULT expected;
        size_t items;
    } cases[] = {
        {"one binding", good, S_OK, 1},
        {"truncated record", std::vector<unsigned char>(good.begin(), good.end() - 1), E_FAIL, 0},
        {"count beyond the records", {5, 0, 0, 0}, E_FAIL, 0},
        {"negative count", {0xFF, 0xFF, 0xFF, 0xFF}, E_FAIL, 0},
        {"no count", {1, 0}, E_FAIL, 0},
        {"empty list", {0, 0, 0, 0}, S_OK, 0},
    };
    for (const Case& c : cases) {
        write(c.bytes);
        CQVAccelTable table;
        EXPECT_EQ(c.expected, table.LoadFile(path)) << c.what;
        ASSERT_EQ(c.items, table.GetItems().size()) << c.what;
        if (c.items) {
            EXPECT_EQ(57603, table.GetItems()[0].command);
        }
    }
    // The older file: Windows ACCEL records of 6 bytes.
    write({2, 0, 0, 0, FVIRTKEY | FCONTROL | FSHIFT, 0, 'S', 0, 0x03, 0xE0, FALT, 0, VK_F4, 0, 0x41, 0xE1});
    CQVAccelTable legacy;
    // Command bytes come low first: 0x03, 0xE0 is 0xE003 = 57347, and 0x41, 0xE1 is 0xE141 =
    // 57665.
    ASSERT_EQ(S_OK, legacy.LoadLegacyFile(path));
    ASSERT_EQ(2u, legacy.GetItems().size());
    EXPECT_EQ(57347, legacy.GetItems()[0].command);
    EXPECT_EQ(L"Ctrl+Shift+S", legacy.GetItems()[0].GetText());
    EXPECT_EQ(57665, legacy.GetItems()[1].command);
    EXPECT_EQ(L"Alt+F4", legacy.GetItems()[1].GetText());
    // The count promises two records, but the first already ends one byte short of its six.
    write({2, 0, 0, 0, FVIRTKEY, 0, 'S', 0, 0x03});
    CQVAccelTable truncated;
    EXPECT_EQ(E_FAIL, truncated.LoadLegacyFile(path));
    EXPECT_TRUE(truncated.GetItems().empty());
    DeleteFileW(path.c_str());
    CQVAccelTable missing;
    EXPECT_EQ(E_FAIL, missing.LoadFile(path));
}

}  // namespace
