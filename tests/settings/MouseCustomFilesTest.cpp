// Mouse gestures and assignments: "Mouse.ini" rules, the ".qmg" / ".qma" exchange lines and damaged input.
#include <gtest/gtest.h>

#include "settings/CQVProfile.h"
#include "settings/MouseCustomFiles.h"
#include "text/CQVTextFileLines.h"

namespace {

// Only makes up the path; the caller writes the file and deletes it. The process id keeps test
// runs side by side apart. GetTempPathW ends its path with a backslash, so none is added.
std::wstring TempIni(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    GetTempPathW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"vemo_mouse_" + std::to_wstring(GetCurrentProcessId()) + L"_" + name;
    DeleteFileW(path.c_str());
    return path;
}

void WriteIni(const std::wstring& path, const std::vector<std::wstring>& lines)
{
    // ASSERT_TRUE leaves only this helper: the test is marked as failed, but the caller goes on.
    ASSERT_TRUE(WriteTextLinesCp932(path, lines));
}

// The exchange lines as written to a file in code page 932 and read back.
std::vector<std::wstring> ThroughFile(const std::vector<std::wstring>& lines)
{
    const std::wstring path = TempIni(L"exchange.txt");
    std::vector<std::wstring> back;
    // EXPECT instead of ASSERT, which cannot be used in a function that returns a value.
    EXPECT_TRUE(WriteTextLinesCp932(path, lines));
    {
        // The scope ends the reader's life before the file is deleted, as an open file generally
        // cannot be deleted.
        CQVTextFileLines file;
        EXPECT_TRUE(file.Open(path));
        for (std::wstring line; file.Next(line);)
            back.push_back(line);
    }
    DeleteFileW(path.c_str());
    return back;
}

}  // namespace

TEST(MouseCustomFiles, GestureSectionRules)
{
    struct Case {
        const char* name;
        std::vector<std::wstring> ini;
        bool hasSection;
        std::vector<QV_GESTURE_ITEM> want;
    };
    // Count is a limit on the rows, not a promise: without it none are read, and with 2147483647
    // just the one present is. A row with command 0 or an empty stroke is skipped and the rows
    // after it still count. Command 32900 comes back as 33399.
    const Case cases[] = {
        {"no section", {L"[Assign]", L"Item00000000=1"}, false, {}},
        {"no count", {L"[Gesture]", L"Command00=5", L"Gesture00=↑"}, true, {}},
        {"old recent-files command, bad rows skipped",
         {L"[Gesture]", L"Count=4", L"Command00=32900", L"Gesture00=↓→↑", L"Command01=0", L"Gesture01=↑",
          L"Command02=7", L"Gesture02=", L"Command03=8", L"Gesture03=←"},
         true, {{33399, L"↓→↑"}, {8, L"←"}}},
        {"absurd count", {L"[Gesture]", L"Count=2147483647", L"Command00=1", L"Gesture00=→"}, true, {{1, L"→"}}},
    };
    for (const auto& c : cases) {
        std::wstring path = TempIni(L"g.ini");
        WriteIni(path, c.ini);
        CQVProfile profile;
        // The list starts with a stray entry, so the "no count" case shows that a section without
        // rows empties it. Without a section the list is not checked.
        std::vector<QV_GESTURE_ITEM> got{{99, L"x"}};
        EXPECT_EQ(ReadGestureSection(profile, path, got), c.hasSection) << c.name;
        if (c.hasSection) {
            EXPECT_EQ(got, c.want) << c.name;
        }
        DeleteFileW(path.c_str());
    }
}

TEST(MouseCustomFiles, GestureSectionWrittenOnlyWhenNeeded)
{
    const auto builtIn = GetDefaultGestures();
    ASSERT_EQ(builtIn.size(), 15u);
    const std::vector<QV_GESTURE_ITEM> mine{{33024, L"→"}, {32995, L"↓→"}};
    struct Case {
        const char* name;
        std::vector<QV_GESTURE_ITEM> live, backup;
        bool sectionAfter;
    };
    const Case cases[] = {
        {"built-in list loses the section even when unchanged", builtIn, builtIn, false},
        {"unchanged own list is not rewritten", mine, mine, true},  // the section was there before
        {"changed list is written", mine, builtIn, true},
    };
    for (const auto& c : cases) {
        std::wstring path = TempIni(L"w.ini");
        WriteIni(path, {L"[Gesture]", L"Count=1", L"Command00=1", L"Gesture00=↑", L"[Other]", L"Keep=1"});
        CQVProfile profile;
        WriteGestureSection(profile, path, c.live, c.backup);
        ASSERT_TRUE(profile.SaveFile(path.c_str()));
        // A second profile, so the result comes from the saved file and not from what the first
        // one holds in memory.
        CQVProfile reread;
        std::vector<QV_GESTURE_ITEM> got;
        EXPECT_EQ(ReadGestureSection(reread, path, got), c.sectionAfter) << c.name;
        // The unchanged case is left out: the file then still holds its old single row, command 1
        // with "↑", not the live list.
        if (c.sectionAfter && c.live != c.backup) {
            EXPECT_EQ(got, c.live) << c.name;
        }
        EXPECT_TRUE(reread.HasSection(L"Other", path.c_str())) << c.name;
        DeleteFileW(path.c_str());
    }
}

TEST(MouseCustomFiles, AssignSectionRoundTripAndDefaults)
{
    auto tables = GetDefaultMouseAssign();
    EXPECT_EQ(tables[MouseTableIndex(true, false, false)][4], 33049);
    EXPECT_EQ(tables[MouseTableIndex(true, true, false)][6], 32810);
    EXPECT_EQ(tables[MouseTableIndex(false, true, false)][4], 32791);

    QV_MOUSE_TABLES mine;
    for (auto& t : mine) t.assign(8, 0);
    SetMouseAssign(mine, MouseTableIndex(true, false, false), 5, 33046);
    SetMouseAssign(mine, 7, 7, 1234);
    std::wstring path = TempIni(L"a.ini");
    {
        CQVProfile profile;
        WriteAssignSection(profile, path, mine, GetDefaultMouseAssign());
        ASSERT_TRUE(profile.SaveFile(path.c_str()));
    }
    CQVProfile reread;
    // The key is built from two digits each for the event type and the three modifiers: type 05,
    // then 01, 00, 00 for the first modifier alone.
    EXPECT_STREQ(reread.GetString(L"Assign", L"Item05010000", path.c_str()), L"33046");
    QV_MOUSE_TABLES got;
    ASSERT_TRUE(ReadAssignSection(reread, path, got));
    // Slots of 0 must come back as 0 and not as their defaults: the first modifier's table has
    // 33049 at type 4 by default, but 0 in mine.
    EXPECT_EQ(got, mine);
    DeleteFileW(path.c_str());
}

TEST(MouseCustomFiles, GestureExportImport)
{
    const std::vector<QV_GESTURE_ITEM> gestures{{33024, L"→"}, {32995, L"↓→"}};
    // Each gesture is preceded by a comment line with the name from the callback; 32995 gets an
    // empty name and so a bare ";".
    auto lines = FormatGestureExport(gestures, [](int32_t id) { return id == 33024 ? L"左のタブ" : L""; });
    const std::vector<std::wstring> want{L";Vemo MouseGesture Format\t1", L";左のタブ", L"33024\t→", L";",
                                         L"32995\t↓→"};
    EXPECT_EQ(lines, want);
    std::vector<QV_GESTURE_ITEM> got;
    ASSERT_TRUE(ParseGestureExport(ThroughFile(lines), got));
    EXPECT_EQ(got, gestures);

    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        bool ok;
        size_t count;
    };
    const Case cases[] = {
        {"version 2 refused", {L";Vemo MouseGesture Format\t2", L"1\t→"}, false, 0},
        {"other tag refused", {L";Vemo MouseAssign Format\t1", L"1\t→"}, false, 0},
        {"empty file refused", {}, false, 0},
        {"short and comment lines skipped", {L";Vemo MouseGesture Format\t1", L"5", L";1\t→", L"", L"6\t↑\textra"}, true, 1},
        {"only the header empties the list", {L";Vemo MouseGesture Format\t1"}, true, 0},
        // Entries the export could not write back, nor "Mouse.ini" keep, are not taken.
        {"empty stroke or no command skipped", {L";Vemo MouseGesture Format\t1", L"33000\t\t", L"0\t↑", L"7\t↓"}, true, 1},
    };
    for (const auto& c : cases) {
        // Two entries to begin with tell replacing from adding: an import that takes one row
        // leaves 1, not 3. A refused text leaves both.
        std::vector<QV_GESTURE_ITEM> list{{1, L"↑"}, {2, L"↓"}};
        EXPECT_EQ(ParseGestureExport(c.lines, list), c.ok) << c.name;
        EXPECT_EQ(list.size(), c.ok ? c.count : 2u) << c.name;
    }
}

TEST(MouseCustomFiles, MouseAssignExportImport)
{
    auto tables = GetDefaultMouseAssign();
    auto lines = FormatMouseAssignExport(tables, nullptr);
    EXPECT_EQ(lines[0], L";Vemo MouseAssign Format\t1");
    EXPECT_EQ(lines[1], L";Ctrl\tShift\tAlt\tType\tCommand");
    EXPECT_EQ(lines[3], L"0\t0\t0\t0\t32995");
    QV_MOUSE_TABLES got;
    ASSERT_TRUE(ParseMouseAssignExport(lines, got));
    EXPECT_EQ(got, tables);

    struct Case {
        const char* name;
        std::vector<std::wstring> lines;
        bool ok;
        int table, type, command;  // one entry expected set; every other entry 0
    };
    // The modifiers choose the table: 1 0 0 is table 4 and 1 1 1 is table 7. A type outside 0 to 7
    // has no slot in a table of eight, so such a row must be skipped before its type is used as an
    // index.
    const Case cases[] = {
        {"one assignment clears the rest", {L";Vemo MouseAssign Format\t1", L"1\t0\t0\t5\t33046"}, true, 4, 5, 33046},
        {"modifiers other than 0 and 1 skipped",
         {L";Vemo MouseAssign Format\t1", L"2\t0\t0\t1\t9", L"0\t-1\t0\t1\t9", L"0\t0\t7\t1\t9",
          L"1\t1\t1\t1\t9"},
         true, 7, 1, 9},
        {"event types outside 0-7 skipped",
         {L";Vemo MouseAssign Format\t1", L"0\t0\t0\t8\t1", L"0\t0\t0\t-1\t1", L"0\t0\t0\t2147483647\t1",
          L"0\t0\t0\t3\t5"},
         true, 0, 3, 5},
        {"short lines skipped", {L";Vemo MouseAssign Format\t1", L"0\t0\t0\t3", L"0\t0\t0\t2\t4"}, true, 0, 2, 4},
        {"wrong header", {L";Vemo MouseAssign Format", L"0\t0\t0\t2\t4"}, false, 0, 0, 0},
    };
    for (const auto& c : cases) {
        // Starts from the full defaults, so an accepted file must clear every slot it does not
        // name, and a refused one must leave all as they were.
        QV_MOUSE_TABLES t = tables;
        EXPECT_EQ(ParseMouseAssignExport(c.lines, t), c.ok) << c.name;
        if (!c.ok) {
            EXPECT_EQ(t, tables) << c.name;
            continue;
        }
        for (int i = 0; i < QV_MOUSE_TABLE_COUNT; ++i) {
            // Stops the test if a table does not have eight entries, as the loop below indexes all
            // eight.
            ASSERT_EQ(t[i].size(), 8u);
            for (int e = 0; e < 8; ++e)
                EXPECT_EQ(t[i][e], i == c.table && e == c.type ? c.command : 0) << c.name << " " << i << "/" << e;
        }
    }
}
