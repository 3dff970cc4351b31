// Shortcut table: the defaults, the accelerator tables built from bindings, editing the list, and
// the binding files (binary, older binary, ".acc" text) with their refusals and failed writes.
#include <gtest/gtest.h>
#include <windows.h>
#include <cstring>
#include <random>
#include <string>
#include <vector>
#include "platform/WideFormat.h"
#include "settings/AccelKeyText.h"
#include "settings/CQVAccelTable.h"
#include "tests/support/ScratchFolder.h"

namespace {

CQVAccelItem Binding(int command, uint8_t ctrl1, uint16_t key1, uint8_t ctrl2 = 0, uint16_t key2 = 0)
{
    CQVAccelItem item;
    item.command = command;
    item.first.ctrl = ctrl1;
    item.first.key = key1;
    item.second.ctrl = ctrl2;
    item.second.key = key2;
    return item;
}

std::vector<ACCEL> AccelEntries(HACCEL accel)
{
    std::vector<ACCEL> entries(accel ? CopyAcceleratorTableW(accel, nullptr, 0) : 0);
    if (!entries.empty())
        CopyAcceleratorTableW(accel, entries.data(), static_cast<int>(entries.size()));
    return entries;
}

std::string RecordBytes(const CQVAccelItems& items)
{
    std::string bytes(4 + 16 * items.size(), '\0');
    int32_t count = static_cast<int32_t>(items.size());
    memcpy(&bytes[0], &count, 4);
    if (!items.empty())
        memcpy(&bytes[4], items.data(), 16 * items.size());
    return bytes;
}

// The defaults with the first binding moved to the end: not the defaults, so it is saved.
CQVAccelItems Reordered()
{
    CQVAccelItems items = GetDefaultAccelItems();
    items.push_back(items.front());
    items.erase(items.begin());
    return items;
}

// Two-stroke bindings with n distinct first strokes (a letter or digit under one of the eight
// modifier sets, then X), at most 288.
CQVAccelItems ManyFirstStrokes(size_t n)
{
    const char keys[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    CQVAccelItems items;
    for (size_t i = 0; i < n; ++i) {
        CQVAccelItem item = Binding(40000 + static_cast<int>(i), 0, static_cast<uint16_t>(keys[i % 36]), 0, 'X');
        item.first.ctrl = (i / 36) & 1;
        item.first.shift = ((i / 36) >> 1) & 1;
        item.first.alt = ((i / 36) >> 2) & 1;
        items.push_back(item);
    }
    return items;
}

TEST(CQVAccelTableTest, DefaultsGiveTheFirstStrokesTheirPlaceholders)
{
    CQVAccelItems items = GetDefaultAccelItems();
    ASSERT_EQ(97u, items.size());
    EXPECT_EQ(33183, items[0].command);
    EXPECT_EQ(VK_F1, items[0].first.key);
    EXPECT_EQ(36001, items[96].command);
    EXPECT_EQ(3u, CountFirstStrokes(items));

    CQVAccelTable table;
    table.ResetToDefault();
    table.Build();
    const struct {
        UINT placeholder;
        BYTE virt;
        WORD key;
        size_t seconds;
    } firsts[] = {
        {33601, FVIRTKEY | FCONTROL, 'K', 6},
        {33602, FVIRTKEY | FCONTROL | FSHIFT, 'C', 3},
        {33603, FVIRTKEY | FCONTROL, VK_OEM_1, 7},
    };
    for (const auto& f : firsts) {
        ACCEL stroke;
        ASSERT_TRUE(table.GetFirstStroke(f.placeholder, stroke)) << f.placeholder;
        EXPECT_EQ(f.virt, stroke.fVirt) << f.placeholder;
        EXPECT_EQ(f.key, stroke.key) << f.placeholder;
        EXPECT_EQ(f.seconds, AccelEntries(table.GetSecondStrokeAccel(f.placeholder)).size()) << f.placeholder;
        EXPECT_TRUE(table.IsFirstStroke(stroke)) << f.placeholder;
    }
    ACCEL stroke;
    EXPECT_FALSE(table.GetFirstStroke(33604, stroke));
    EXPECT_EQ(97u - 16u + 3u, AccelEntries(table.GetMainAccel()).size());
    // Ctrl+K, Ctrl+N runs the next bookmark.
    std::vector<ACCEL> afterK = AccelEntries(table.GetSecondStrokeAccel(33601));
    EXPECT_EQ(33011, afterK[1].cmd);
    EXPECT_EQ('N', afterK[1].key);
    // The fVirt of a first stroke is compared exactly: Ctrl+K without FVIRTKEY is another key.
    EXPECT_FALSE(table.IsFirstStroke(ACCEL{FCONTROL, 'K', 0}));
    EXPECT_FALSE(table.IsFirstStroke(ACCEL{FVIRTKEY, 'K', 0}));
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
        Binding(0x10000 + 57601, 1, 'Q'),  // would reach the frame cut to 16 bits, as "open"
        Binding(33650, 1, 'W'),            // would look like a first stroke
    });
    table.Build();
    std::vector<ACCEL> main = AccelEntries(table.GetMainAccel());
    ASSERT_EQ(5u, main.size());
    EXPECT_EQ(57601, main[0].cmd);
    EXPECT_EQ(QV_ACCEL_STROKE_ID_FIRST, main[1].cmd);
    EXPECT_EQ(FVIRTKEY | FCONTROL, main[1].fVirt);
    EXPECT_EQ('K', main[1].key);
    EXPECT_EQ(QV_ACCEL_STROKE_ID_FIRST + 1, main[2].cmd);

    std::vector<ACCEL> afterK = AccelEntries(table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST));
    ASSERT_EQ(2u, afterK.size());
    EXPECT_EQ(33011, afterK[0].cmd);
    EXPECT_EQ(33013, afterK[1].cmd);
    std::vector<ACCEL> afterJ = AccelEntries(table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST + 1));
    ASSERT_EQ(1u, afterJ.size());
    EXPECT_EQ(FVIRTKEY, afterJ[0].fVirt);
    ACCEL first;
    ASSERT_TRUE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_FIRST + 1, first));
    EXPECT_EQ('J', first.key);
    EXPECT_FALSE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_FIRST + 2, first));
    EXPECT_EQ(nullptr, table.GetSecondStrokeAccel(QV_ACCEL_STROKE_ID_FIRST + 2));

    std::vector<ACCEL> find = AccelEntries(table.GetFindAccel());
    ASSERT_EQ(2u, find.size());
    EXPECT_EQ(32809, find[0].cmd);
    EXPECT_EQ(32791, find[1].cmd);

    CQVAccelItem keys = Binding(0, 1, 'K', 1, 'P');
    ASSERT_NE(nullptr, table.FindBinding(keys));
    EXPECT_EQ(33013, table.FindBinding(keys)->command);
    keys.second.ctrl = 5;   // any non-zero byte is a held key
    EXPECT_NE(nullptr, table.FindBinding(keys));
    keys.second.ctrl = 0;
    EXPECT_EQ(nullptr, table.FindBinding(keys));

    // An editing copy builds nothing.
    CQVAccelTable copy(1);
    copy.ResetToDefault();
    copy.Build();
    EXPECT_EQ(nullptr, copy.GetMainAccel());
}

TEST(CQVAccelTableTest, EntersNoMoreThanTwoHundredFirstStrokes)
{
    CQVAccelTable table;
    table.SetItems(ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES + 5));
    table.Build();
    ACCEL stroke;
    EXPECT_TRUE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_LAST, stroke));
    EXPECT_FALSE(table.GetFirstStroke(QV_ACCEL_STROKE_ID_LAST + 1, stroke));
    std::vector<ACCEL> main = AccelEntries(table.GetMainAccel());
    ASSERT_EQ(QV_ACCEL_MAX_FIRST_STROKES, main.size());
    EXPECT_EQ(QV_ACCEL_STROKE_ID_LAST, main.back().cmd);

    // Keys that would bring a first stroke past the last placeholder are told apart, so that
    // they are not added; a known first stroke and single strokes are still welcome.
    table.SetItems(ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES));
    const CQVAccelItem known = ManyFirstStrokes(1)[0];
    const struct {
        const char* what;
        CQVAccelItem keys;
        bool past;
    } rows[] = {
        {"new first stroke", Binding(1, 1, VK_F5, 0, 'X'), true},
        {"known first stroke", Binding(1, known.first.ctrl, known.first.key, 0, 'Y'), false},
        {"single stroke", Binding(1, 1, VK_F5), false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(row.past, table.AddsFirstStrokePastLimit(row.keys)) << row.what;
}

// Word searches act as find next and previous inside a find dialog.
LRESULT CALLBACK FindDialogStandIn(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_COMMAND)
        SetWindowLongPtrW(h, GWLP_USERDATA, LOWORD(w));
    return DefWindowProcW(h, m, w, l);
}

TEST(CQVAccelTableTest, FindDialogKeysSendTheFindCommands)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = FindDialogStandIn;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoAccelFindStandIn";
    RegisterClassW(&wc);
    HWND window = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_NE(nullptr, window);
    CQVAccelTable table;
    table.ResetToDefault();
    table.Build();
    BYTE keys[256] = {};
    GetKeyboardState(keys);
    const BYTE saved = keys[VK_CONTROL];
    keys[VK_CONTROL] = 0x80;
    SetKeyboardState(keys);
    MSG msg = {window, WM_KEYDOWN, VK_F3, 0, 0, {}};
    EXPECT_TRUE(TranslateAcceleratorW(window, table.GetFindAccel(), &msg));
    EXPECT_EQ(32809, GetWindowLongPtrW(window, GWLP_USERDATA));
    msg.wParam = 'N';   // Ctrl+N is no find key
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    EXPECT_FALSE(TranslateAcceleratorW(window, table.GetFindAccel(), &msg));
    keys[VK_CONTROL] = saved;
    SetKeyboardState(keys);
    DestroyWindow(window);
}

TEST(CQVAccelTableTest, RemovesAndRestores)
{
    CQVAccelTable table;
    table.ResetToDefault();
    const size_t all = table.GetItems().size();
    table.Remove(Binding(0, 1, 'K', 1, 'N'));
    EXPECT_EQ(all - 1, table.GetItems().size());
    EXPECT_TRUE(table.IsModified());
    EXPECT_EQ(nullptr, table.FindBinding(Binding(0, 1, 'K', 1, 'N')));

    table.SetModified(false);
    table.Remove(Binding(0, 1, 'K', 1, 'N'));   // nothing to remove
    EXPECT_FALSE(table.IsModified());
    table.Remove(Binding(0, 1, 'K'));            // Ctrl+K takes the five two-stroke bindings left
    EXPECT_EQ(all - 6, table.GetItems().size());
    EXPECT_TRUE(table.IsModified());
    ACCEL ctrlK = {FVIRTKEY | FCONTROL, 'K', 0};
    EXPECT_FALSE(table.IsFirstStroke(ctrlK));
    table.SetModified(false);
    table.Remove(Binding(0, 0, 0));              // an empty binding only marks the change
    EXPECT_EQ(all - 6, table.GetItems().size());
    EXPECT_TRUE(table.IsModified());

    table.SetModified(false);
    EXPECT_EQ(0, table.RestoreDefaults());
    EXPECT_TRUE(table.IsModified());
    EXPECT_TRUE(table.IsFirstStroke(ctrlK));
    EXPECT_NE(nullptr, table.GetMainAccel());
    table.SetModified(false);
    EXPECT_EQ(1, table.RestoreDefaults());
    EXPECT_TRUE(table.IsModified());
}

TEST(CQVAccelTableTest, ReadsTheBindingFilesAndRefusesDamagedOnes)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"accelerator2.dat";
    CQVAccelItem item = Binding(57603, 1, 'S');
    const std::string good = RecordBytes({item});
    std::string huge(4, '\0');
    const int32_t big = 0x7FFFFFF0;
    memcpy(&huge[0], &big, 4);
    const struct {
        const char* what;
        std::string bytes;
        HRESULT expected;
        size_t items;
    } cases[] = {
        {"one binding", good, S_OK, 1},
        {"bytes after the records", good + "xyz", S_OK, 1},
        {"truncated record", good.substr(0, good.size() - 1), E_FAIL, 0},
        {"count beyond the records", std::string("\x05\0\0\0", 4), E_FAIL, 0},
        {"huge count", huge + std::string(64, '\0'), E_FAIL, 0},
        {"negative count", "\xFF\xFF\xFF\xFF", E_FAIL, 0},
        {"no count", std::string("\x01\0", 2), E_FAIL, 0},
        {"empty list", std::string(4, '\0'), S_OK, 0},
        // Past the 200th first stroke only those bindings are left out, not the whole file.
        {"too many first strokes", RecordBytes([] {
             CQVAccelItems items = ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES + 1);
             items.push_back(Binding(57603, 1, 'S'));
             return items;
         }()),
         S_OK, QV_ACCEL_MAX_FIRST_STROKES + 1},
        {"as many first strokes as can be", RecordBytes(ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES)), S_OK,
         QV_ACCEL_MAX_FIRST_STROKES},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.bytes));
        CQVAccelTable table;
        EXPECT_EQ(c.expected, table.LoadFile(path)) << c.what;
        ASSERT_EQ(c.items, table.GetItems().size()) << c.what;
        if (c.items == 1 || c.items == QV_ACCEL_MAX_FIRST_STROKES + 1) {
            EXPECT_TRUE(table.GetItems().back().IsIdentical(item)) << c.what;
        }
        EXPECT_LE(CountFirstStrokes(table.GetItems()), QV_ACCEL_MAX_FIRST_STROKES) << c.what;
    }
    // The older file: Windows ACCEL records of 6 bytes.
    ASSERT_TRUE(WriteBytes(path, std::string("\x02\0\0\0"
                                             "\x0D\0S\0\x03\xE0"
                                             "\x10\0\x73\0\x41\xE1",
                                             16)));
    CQVAccelTable legacy;
    ASSERT_EQ(S_OK, legacy.LoadLegacyFile(path));
    ASSERT_EQ(2u, legacy.GetItems().size());
    CQVAccelItem ctrlShiftS = Binding(57347, 1, 'S');
    ctrlShiftS.first.shift = 1;
    EXPECT_TRUE(legacy.GetItems()[0].IsIdentical(ctrlShiftS));
    CQVAccelItem altF4 = Binding(57665, 0, VK_F4);
    altF4.first.alt = 1;
    EXPECT_TRUE(legacy.GetItems()[1].IsIdentical(altF4));
    ASSERT_TRUE(WriteBytes(path, std::string("\x02\0\0\0\x01\0S\0\x03", 9)));
    CQVAccelTable truncated;
    EXPECT_EQ(E_FAIL, truncated.LoadLegacyFile(path));
    EXPECT_TRUE(truncated.GetItems().empty());
    DeleteFileW(path.c_str());
    CQVAccelTable missing;
    EXPECT_EQ(E_FAIL, missing.LoadFile(path));
}

TEST(CQVAccelTableTest, KeysPastTheFirstStrokeLimitAreToldAndKeptInTheFile)
{
    ScratchFolder folder;
    const std::wstring acc = folder / L"many.acc";
    CQVAccelItems many = ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES + 1);
    const CQVAccelItem past = many.back();
    CQVAccelTable source;
    source.SetItems(many);
    ASSERT_EQ(S_OK, source.Export(acc));
    // Import: the left-out key is there to be told, and saving writes it back.
    CQVAccelTable imported(1);
    imported.ResetToDefault();
    ASSERT_EQ(S_OK, imported.Import(acc));
    ASSERT_EQ(1u, imported.GetLeftOut().size());
    EXPECT_TRUE(imported.GetLeftOut()[0].IsIdentical(past));
    ASSERT_EQ(S_OK, imported.SaveTo(folder.Path()));
    // Load: the same key is left out again, told again, and a later save keeps it.
    CQVAccelTable loaded;
    loaded.LoadSaved(folder.Path());
    EXPECT_EQ(QV_ACCEL_MAX_FIRST_STROKES, loaded.GetItems().size());
    ASSERT_EQ(1u, loaded.GetLeftOut().size());
    // Passed to another table (the keyboard page's copy) and saved from there.
    CQVAccelTable copy(1);
    copy.TakeItems(loaded.GetAllItems());
    EXPECT_EQ(QV_ACCEL_MAX_FIRST_STROKES, copy.GetItems().size());
    copy.Append(Binding(40999, 1, VK_F9));
    ASSERT_EQ(S_OK, copy.SaveTo(folder.Path()));
    CQVAccelTable reloaded;
    reloaded.LoadSaved(folder.Path());
    ASSERT_EQ(1u, reloaded.GetLeftOut().size());
    EXPECT_TRUE(reloaded.GetLeftOut()[0].IsIdentical(past));
}

TEST(CQVAccelTableTest, FirstStrokesAreCountedAsTheyAreDispatched)
{
    // A first stroke whose only command cannot be entered takes no placeholder: it neither
    // pushes a dispatchable one past the limit nor counts against a new one.
    CQVAccelItem outOfRange = Binding(0x1FFFF, 1, VK_F11, 0, 'Z');
    CQVAccelItems items{outOfRange};
    const CQVAccelItems valid = ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES);
    items.insert(items.end(), valid.begin(), valid.end());
    EXPECT_EQ(QV_ACCEL_MAX_FIRST_STROKES, CountFirstStrokes(items));
    CQVAccelItems kept = items;
    EXPECT_EQ(0u, DropFirstStrokesPastLimit(kept));
    CQVAccelTable table;
    table.TakeItems(items);
    EXPECT_TRUE(table.GetLeftOut().empty());
    table.Build();
    ACCEL stroke{};
    const CQVAccelItem last = valid.back();
    bool found = false;
    for (UINT id = QV_ACCEL_STROKE_ID_FIRST; id <= QV_ACCEL_STROKE_ID_LAST; ++id) {
        if (table.GetFirstStroke(id, stroke) && stroke.key == last.first.key && stroke.fVirt == last.first.GetVirt()) {
            found = table.GetSecondStrokeAccel(id) != nullptr;
            break;
        }
    }
    EXPECT_TRUE(found);
}

TEST(CQVAccelTableTest, SavesBesideTheOldFileAndKeepsItWhenTheWriteFails)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"accelerator2.dat";
    const std::wstring legacy = folder / L"accelerator.dat";
    CQVAccelTable table;
    table.SetItems(Reordered());

    // A list that differs from the defaults only in order is saved, and reads back the same.
    ASSERT_TRUE(WriteBytes(legacy, "old"));
    ASSERT_EQ(S_OK, table.SaveTo(folder.Path()));
    EXPECT_EQ(RecordBytes(Reordered()), ReadBytes(path));
    EXPECT_EQ("<missing>", ReadBytes(legacy));
    EXPECT_EQ("old", ReadBytes(legacy + L".bak"));
    CQVAccelTable back;
    ASSERT_EQ(S_OK, back.LoadFile(path));
    EXPECT_TRUE(AreIdenticalAccelItems(Reordered(), back.GetItems()));

    // An older file put back in place goes aside over the earlier ".bak", so that its keys do not
    // come back at the next start; one that cannot go aside is a failed save.
    ASSERT_TRUE(WriteBytes(legacy, "newer"));
    ASSERT_EQ(S_OK, table.SaveTo(folder.Path()));
    EXPECT_EQ("<missing>", ReadBytes(legacy));
    EXPECT_EQ("newer", ReadBytes(legacy + L".bak"));
    ASSERT_TRUE(DeleteFileW((legacy + L".bak").c_str()));
    ASSERT_TRUE(CreateDirectoryW((legacy + L".bak").c_str(), nullptr));
    ASSERT_TRUE(WriteBytes(legacy, "newer"));
    EXPECT_EQ(E_FAIL, table.SaveTo(folder.Path()));
    EXPECT_EQ("newer", ReadBytes(legacy));
    RemoveDirectoryW((legacy + L".bak").c_str());
    ASSERT_EQ(S_OK, table.SaveTo(folder.Path()));

    // Failed writes: the old file stays byte for byte and the save says so.
    const std::string before = ReadBytes(path);
    table.SetItems({Binding(57601, 1, 'O')});
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(E_FAIL, table.SaveTo(folder.Path())) << "read-only file";
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadBytes(path));
    {
        HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, locked);
        EXPECT_EQ(E_FAIL, table.SaveTo(folder.Path())) << "file held open by another program";
        CloseHandle(locked);
        EXPECT_EQ(before, ReadBytes(path));
    }
    EXPECT_EQ(E_FAIL, table.SaveTo(folder / L"no such folder\\")) << "folder that cannot be written";

    // The defaults leave no file behind; a file that cannot be deleted is a failed save.
    table.ResetToDefault();
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(E_FAIL, table.SaveTo(folder.Path()));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(before, ReadBytes(path));
    EXPECT_EQ(S_OK, table.SaveTo(folder.Path()));
    EXPECT_EQ("<missing>", ReadBytes(path));
    EXPECT_EQ(S_OK, table.SaveTo(folder.Path())) << "nothing to delete";
}

// The layout's own name of a modifier, as the exchange file writes it.
std::wstring ModifierText(UINT key)
{
    std::wstring text;
    GetKeyDisplayName(text, key, false);
    return text;
}

TEST(CQVAccelTableTest, ExportsAndImportsTheExchangeText)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"keys.acc";
    CQVAccelTable table;
    table.ResetToDefault();
    ASSERT_EQ(S_OK, table.Export(path));
    const std::string text = ReadBytes(path);
    EXPECT_EQ(0u, text.find(";Vemo Accel Format\t1\r\n"));
    // The data line of "copy", with the command's caption in code page 932 above it.
    const std::wstring ctrlC = FormatText(L"57634\t%lsC\r\n", ModifierText(VK_CONTROL).c_str());
    char expected[64] = {};
    WideCharToMultiByte(932, 0, ctrlC.c_str(), -1, expected, sizeof expected, nullptr, nullptr);
    EXPECT_NE(std::string::npos, text.find(std::string(";\x83\x52\x83\x73\x81\x5B\r\n") + expected)) << text.substr(0, 200);

    // Every default binding reads back as it was, whatever the layout calls the modifiers.
    table.SetModified(false);
    EXPECT_EQ(S_FALSE, table.Import(path));
    EXPECT_FALSE(table.IsModified());
    CQVAccelTable other;
    other.SetItems({Binding(1, 1, 'A')});
    ASSERT_EQ(S_OK, other.Import(path));
    EXPECT_TRUE(other.IsModified());
    EXPECT_TRUE(AreIdenticalAccelItems(GetDefaultAccelItems(), other.GetItems()));
    EXPECT_NE(nullptr, other.GetMainAccel()) << "an import builds the tables";
}

TEST(CQVAccelTableTest, ImportReadsLooseLinesAndRefusesForeignFiles)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"keys.acc";
    const CQVAccelItems current = {Binding(57601, 1, 'O')};
    std::string manyLines = ";Vemo Accel Format\t1\r\n";
    for (size_t i = 0; i <= QV_ACCEL_MAX_BINDINGS; ++i)
        manyLines += "57601\tF1\r\n";
    using F = QV_ACCEL_READ_FAULT;
    const struct {
        const char* what;
        std::string text;
        HRESULT expected;
        CQVAccelItems items;
        QV_ACCEL_READ_FAULT fault;
    } cases[] = {
        {"empty file", "", E_FAIL, current, F::notExchange},
        {"no header line", "57601\tCtrl+O\r\n", E_FAIL, current, F::notExchange},
        {"third header field", ";Vemo Accel Format\t1\tx\r\n", E_FAIL, current, F::notExchange},
        {"other version", ";Vemo Accel Format\t2\r\n", E_FAIL, current, F::notExchange},
        {"header in other case", ";vemo accel format\t1\r\n", E_FAIL, current, F::notExchange},
        {"header alone: no bindings", ";Vemo Accel Format\t1\r\n", S_OK, {}},
        {"same bindings", ";Vemo Accel Format\t1\n;開く\n57601\tCtrl+O\n", S_FALSE, current},
        {"comments, short lines, extra fields, bad numbers and names",
         ";Vemo Accel Format\t1\r\n;x\r\n57603\r\n\r\n57603\tCtrl+S\tF5\textra\r\nabc\tF1\r\n33011\tNo such key\r\n", S_OK,
         {[] {
              CQVAccelItem i = Binding(57603, 1, 'S');
              i.second.key = VK_F5;
              return i;
          }(),
          Binding(0, 0, VK_F1), Binding(33011, 0, 0)}},
        {"more bindings than a table takes", manyLines, E_FAIL, current, F::tooMany},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteBytes(path, c.text));
        CQVAccelItems read{Binding(1, 1, 'A')};
        F fault = F::unreadable;
        EXPECT_EQ(c.fault == F::none, CQVAccelTable::ReadExchange(path, read, &fault)) << c.what;
        EXPECT_EQ(c.fault, fault) << c.what;
        if (c.fault != F::none) {
            EXPECT_TRUE(read.empty()) << c.what;
        }
        CQVAccelTable table;
        table.SetItems(current);
        EXPECT_EQ(c.expected, table.Import(path)) << c.what;
        EXPECT_TRUE(AreIdenticalAccelItems(c.items, table.GetItems())) << c.what;
        EXPECT_EQ(c.expected == S_OK, table.IsModified()) << c.what;
    }
    // More than 200 first strokes cannot be dispatched: the bindings past them are left out and
    // the rest is taken.
    CQVAccelTable many;
    many.SetItems(ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES + 1));
    ASSERT_EQ(S_OK, many.Export(path));
    CQVAccelTable table;
    table.SetItems(current);
    EXPECT_EQ(S_OK, table.Import(path));
    EXPECT_TRUE(AreIdenticalAccelItems(ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES), table.GetItems()));
    EXPECT_EQ(E_FAIL, table.Import(folder / L"missing.acc"));
    CQVAccelItems read;
    F fault = F::none;
    EXPECT_FALSE(CQVAccelTable::ReadExchange(folder / L"missing.acc", read, &fault));
    EXPECT_EQ(F::unreadable, fault);
}

// A copy of the keys made through the exchange file keeps the keys set aside past the
// first-stroke limit; a file without them takes them away only as a change of the table.
TEST(CQVAccelTableTest, ExportedKeysKeepThoseSetAside)
{
    ScratchFolder folder;
    const std::wstring acc = folder / L"copy.acc";
    const CQVAccelItems many = ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES + 1);
    CQVAccelTable table(1);
    table.TakeItems(many);
    ASSERT_EQ(1u, table.GetLeftOut().size());
    ASSERT_EQ(S_OK, table.Export(acc));
    // Read back into the same table: nothing changed, the key set aside is still there and saved.
    table.SetModified(false);
    EXPECT_EQ(S_FALSE, table.Import(acc));
    EXPECT_FALSE(table.IsModified());
    ASSERT_EQ(S_OK, table.SaveTo(folder.Path()));
    CQVAccelTable reloaded(1);
    reloaded.LoadSaved(folder.Path());
    EXPECT_TRUE(AreIdenticalAccelItems(many, reloaded.GetAllItems()));
    // Into another table: the key is set aside there too.
    CQVAccelTable other(1);
    other.ResetToDefault();
    ASSERT_EQ(S_OK, other.Import(acc));
    EXPECT_TRUE(AreIdenticalAccelItems(many, other.GetAllItems()));
    // A file of the visible keys alone would lose the one set aside: it is named before it goes.
    CQVAccelItems visible(many.begin(), many.end() - 1);
    EXPECT_TRUE(AreIdenticalAccelItems({many.back()}, table.LeftOutMissingFrom(visible)));
    EXPECT_TRUE(table.LeftOutMissingFrom(many).empty());
    EXPECT_EQ(S_OK, table.TakeImported(visible));
    EXPECT_TRUE(table.IsModified());
    EXPECT_TRUE(table.GetLeftOut().empty());
}

// A pair set aside whose first stroke became a one-stroke key would come back under it once a
// first stroke is free: it is taken out, as a listed pair is, and handed back to be told.
TEST(CQVAccelTableTest, PairsUnderAOneStrokeKeyAreTakenOutKeptOnesToo)
{
    ScratchFolder folder;
    CQVAccelItems items = ManyFirstStrokes(QV_ACCEL_MAX_FIRST_STROKES);
    const CQVAccelItem kept = Binding(41000, 1, VK_F7, 0, 'X');
    items.push_back(kept);
    CQVAccelTable table(1);
    table.TakeItems(items);
    ASSERT_EQ(1u, table.GetLeftOut().size());
    // Ctrl+F7 assigned alone, then one other first stroke freed.
    const CQVAccelItem single = Binding(57601, 1, VK_F7);
    table.Remove(single);
    table.Append(single);
    table.Remove(items.front());
    EXPECT_TRUE(AreIdenticalAccelItems({kept}, table.RemoveShadowedPairs()));
    EXPECT_TRUE(table.GetLeftOut().empty());
    ASSERT_EQ(S_OK, table.SaveTo(folder.Path()));
    CQVAccelTable reloaded(1);
    reloaded.LoadSaved(folder.Path());
    EXPECT_EQ(nullptr, reloaded.FindBinding(kept));
    EXPECT_NE(nullptr, reloaded.FindBinding(single));
    // A listed pair under a one-stroke key goes too; pairs under other first strokes stay.
    CQVAccelTable listed(1);
    listed.SetItems({Binding(1, 1, 'K', 0, 'N'), Binding(2, 1, 'K'), Binding(3, 1, 'J', 0, 'N')});
    const CQVAccelItems removed = listed.RemoveShadowedPairs();
    EXPECT_TRUE(AreIdenticalAccelItems({Binding(1, 1, 'K', 0, 'N')}, removed));
    EXPECT_TRUE(AreIdenticalAccelItems({Binding(2, 1, 'K'), Binding(3, 1, 'J', 0, 'N')}, listed.GetItems()));
    // A one-stroke key whose command the frame cannot take is never in its table: it shadows nothing.
    CQVAccelTable outOfRange(1);
    outOfRange.SetItems({Binding(70000, 1, 'K'), Binding(1, 1, 'K', 0, 'N')});
    EXPECT_TRUE(outOfRange.RemoveShadowedPairs().empty());
    EXPECT_EQ(2u, outOfRange.GetItems().size());
}

// Two commands with the same keys (an older file may hold them): removing one command's binding
// leaves the other's.
TEST(CQVAccelTableTest, RemovingACommandsKeyLeavesAnotherCommandsSameKey)
{
    for (const CQVAccelItem& keys : {Binding(0, 1, VK_F7, 0, 'X'), Binding(0, 1, 'Q')}) {
        CQVAccelItem a = keys, b = keys;
        a.command = 1;
        b.command = 2;
        CQVAccelTable table(1);
        table.SetItems({b, a});
        table.Remove(a);
        EXPECT_TRUE(AreIdenticalAccelItems({b}, table.GetItems())) << keys.GetStrokeCount();
    }
}

TEST(CQVAccelTableTest, ExportFailsWithoutTouchingTheTarget)
{
    ScratchFolder folder;
    const std::wstring path = folder / L"keys.acc";
    ASSERT_TRUE(WriteBytes(path, "before"));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    CQVAccelTable table;
    table.ResetToDefault();
    EXPECT_EQ(E_FAIL, table.Export(path));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ("before", ReadBytes(path));
    EXPECT_EQ(E_FAIL, table.Export(folder / L"no such folder\\keys.acc"));
}

// Mutated copies of real binding files: every load either refuses the file or takes bindings
// within the table's bounds; an import that fails leaves the list as it was.
TEST(CQVAccelTableTest, MutatedFilesAreRefusedOrReadWithinBounds)
{
    ScratchFolder folder;
    const std::wstring dat = folder / L"accelerator2.dat";
    const std::wstring acc = folder / L"keys.acc";
    CQVAccelTable source;
    source.SetItems(Reordered());
    ASSERT_EQ(S_OK, source.SaveTo(folder.Path()));
    ASSERT_EQ(S_OK, source.Export(acc));
    const std::string realDat = ReadBytes(dat);
    const std::string realAcc = ReadBytes(acc);
    std::mt19937 random(55);
    const DWORD start = GetTickCount();
    for (int round = 0; round < 300 && GetTickCount() - start < 20000; ++round) {
        for (int kind = 0; kind < 2; ++kind) {
            std::string bytes = kind == 0 ? realDat : realAcc;
            switch (random() % 4) {
            case 0:   // truncated
                bytes.resize(random() % (bytes.size() + 1));
                break;
            case 1:   // bytes flipped
                for (int n = 1 + random() % 8; n > 0 && !bytes.empty(); --n)
                    bytes[random() % bytes.size()] = static_cast<char>(random());
                break;
            case 2:   // the count or a line start overwritten
                for (size_t i = 0; i < 4 && i < bytes.size(); ++i)
                    bytes[kind == 0 ? i : random() % bytes.size()] = static_cast<char>(random());
                break;
            default:   // a block repeated
                if (!bytes.empty()) {
                    size_t at = random() % bytes.size();
                    std::string block = bytes.substr(at, random() % 64);
                    for (int n = random() % 50; n > 0; --n)
                        bytes.insert(at, block);
                }
                break;
            }
            const std::wstring& path = kind == 0 ? dat : acc;
            ASSERT_TRUE(WriteBytes(path, bytes));
            CQVAccelTable table;
            table.SetItems({Binding(57601, 1, 'O')});
            HRESULT hr = kind == 0 ? table.LoadFile(path) : table.Import(path);
            if (FAILED(hr)) {
                ASSERT_EQ(1u, table.GetItems().size()) << round;
                continue;
            }
            ASSERT_LE(table.GetItems().size(), QV_ACCEL_MAX_BINDINGS + 1) << round;
            ASSERT_LE(CountFirstStrokes(table.GetItems()), QV_ACCEL_MAX_FIRST_STROKES) << round;
            table.Build();
        }
    }
}

}  // namespace

// Edits of one copy made over keys another saved meanwhile: each side's additions and removals
// stay, and an added key takes the place of saved keys it collides with, as assigning it does.
TEST(CQVAccelTableTest, EditsMadeOverKeysSavedMeanwhile)
{
    const CQVAccelItem ctrlK = Binding(100, 1, 'K'), ctrlQ = Binding(101, 1, 'Q'), ctrlW = Binding(102, 1, 'W');
    const CQVAccelItem pairKN = Binding(103, 1, 'K', 1, 'N'), ctrlKAgain = Binding(104, 1, 'K');
    const struct {
        const char* what;
        CQVAccelItems base, mine, saved, merged;
    } cases[] = {
        {"both add", {ctrlK}, {ctrlK, ctrlQ}, {ctrlK, ctrlW}, {ctrlK, ctrlW, ctrlQ}},
        {"mine removes, theirs adds", {ctrlK, ctrlQ}, {ctrlQ}, {ctrlK, ctrlQ, ctrlW}, {ctrlQ, ctrlW}},
        {"theirs removes", {ctrlK, ctrlQ}, {ctrlK, ctrlQ, ctrlW}, {ctrlQ}, {ctrlQ, ctrlW}},
        {"same keys, mine wins", {ctrlQ}, {ctrlQ, ctrlKAgain}, {ctrlQ, ctrlK}, {ctrlQ, ctrlKAgain}},
        {"my pair under their single", {ctrlQ}, {ctrlQ, pairKN}, {ctrlQ, ctrlK}, {ctrlQ, pairKN}},
        {"my single over their pair", {ctrlQ}, {ctrlQ, ctrlK}, {ctrlQ, pairKN}, {ctrlQ, ctrlK}},
    };
    for (const auto& c : cases)
        EXPECT_TRUE(AreIdenticalAccelItems(MergeAccelItems(c.base, c.mine, c.saved), c.merged)) << c.what;
}
