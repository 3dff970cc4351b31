// Mouse gestures and assignments: "Mouse.ini" sections and the ".qmg" / ".qma" exchange lines.
#include "settings/MouseCustomFiles.h"

#include <algorithm>
#include <cwchar>

#include "base/Utility.h"
#include "platform/WideFormat.h"
#include "settings/CQVProfile.h"
#include "settings/DefaultTables.h"
#include "settings/IniDialect.h"
#include "text/CQVTextFileLines.h"

namespace {

// Carries gesture lists and mouse tables between memory, the [Gesture] and [Assign] sections and
// tab-separated exchange lines. A section is not kept for values equal to the built-in ones, so
// the section readers answer false when it is missing. The writers compare the live values with a
// backup before they touch the file, and the merges also take in what is on disk. The exchange
// parsers fill a local result and hand it over only at the end.
constexpr wchar_t kGestureTag[] = L";Vemo MouseGesture Format";
constexpr wchar_t kAssignTag[] = L";Vemo MouseAssign Format";
// Built-in tables are read up to their end row and at most this many rows.
constexpr int kMaxDefaultRows = 999;
// A damaged "Count" must not turn a load into billions of look-ups; nobody draws this many gestures.
constexpr int kMaxGestureCount = 9999;
// "Recent files" once had the number that now belongs to "the file closed last".
constexpr int kOldRecentFileCommand = 32900;
constexpr int kLastClosedFileCommand = 33399;

// The fields are type, Ctrl, Shift and Alt, two digits each: type 3 with Ctrl and Alt gives
// "Item03010001". Reading and writing share this function, so another order or width would leave
// stored keys unfound.
std::wstring AssignKey(int type, int ctrl, int shift, int alt)
{
    return FormatText(L"Item%02d%02d%02d%02d", type, ctrl, shift, alt);
}


// The leading semicolon is what makes the parsers skip the line. An empty caption function would
// throw when called, so it is tested first and leaves a bare semicolon.
std::wstring CommentFor(const QV_COMMAND_CAPTION& caption, int command)
{
    return L";" + (caption ? caption(command) : std::wstring());
}

// A gesture line of an exchange file, "command<TAB>stroke". False for comments, and for a
// gesture without a stroke or a command: it could not be exported and read back, and
// "Mouse.ini" drops it at the next start.
bool ReadGestureExportLine(const std::wstring& line, QV_GESTURE_ITEM* item)
{
    if (line.starts_with(L";")) return false;
    auto f = SplitString(line, L'\t', 2);
    if (f.size() < 2) return false;
    const int command = ParseIniInt(f[0].c_str());
    if (command == 0 || f[1].empty()) return false;
    // Counting passes null here, so CountGestureExport and ParseGestureExport accept the same
    // lines.
    if (item) *item = {command, std::move(f[1])};
    return true;
}

}  // namespace

std::vector<QV_GESTURE_ITEM> GetDefaultGestures()
{
    std::vector<QV_GESTURE_ITEM> list;
    // The first row with command 0 ends the table. A null stroke becomes an empty one, because a
    // string cannot be built from a null pointer.
    for (int i = 0; i < kMaxDefaultRows && g_defaultGestures[i].command != 0; ++i)
        list.push_back({g_defaultGestures[i].command, g_defaultGestures[i].stroke ? g_defaultGestures[i].stroke : L""});
    return list;
}

QV_MOUSE_TABLES GetDefaultMouseAssign()
{
    QV_MOUSE_TABLES t;
    // Full length from the start: MouseTablesEqual compares lengths too, so a short table would
    // never equal one that was read from a file.
    for (auto& table : t) table.assign(QV_MOUSE_EVENT_COUNT, 0);
    for (int i = 0; i < kMaxDefaultRows && g_defaultMouseAssign[i].command != 0; ++i) {
        const auto& row = g_defaultMouseAssign[i];
        SetMouseAssign(t, MouseTableIndex(row.ctrl, row.shift, row.alt), row.type, row.command);
    }
    return t;
}

void SetMouseAssign(QV_MOUSE_TABLES& tables, int table, int type, int command)
{
    if (table < 0 || table >= QV_MOUSE_TABLE_COUNT || type < 0 || type >= QV_MOUSE_EVENT_COUNT) return;
    auto& t = tables[size_t(table)];
    if (t.size() < QV_MOUSE_EVENT_COUNT) t.resize(QV_MOUSE_EVENT_COUNT, 0);
    t[size_t(type)] = command;
}

bool ReadGestureSection(CQVProfile& profile, const std::wstring& path, std::vector<QV_GESTURE_ITEM>& gestures)
{
    const wchar_t* ini = path.c_str();
    if (!profile.HasSection(L"Gesture", ini)) return false;
    // Cleared only once the section is known to exist, so a false result leaves the caller's list
    // as it was.
    gestures.clear();
    std::wstring value;
    if (!profile.GetString(L"Gesture", L"Count", ini, value)) return true;
    int count = std::min(ParseIniInt(value.c_str()), kMaxGestureCount);
    // A zero or negative count runs no pass. Incomplete entries are passed over and the list
    // closes up: with Count 3 and no Command01, entries 0 and 2 become items 0 and 1.
    for (int i = 0; i < count; ++i) {
        if (!profile.GetString(L"Gesture", NumberedKey(L"Command%02d", i).c_str(), ini, value)) continue;
        int command = ParseIniInt(value.c_str());
        if (command == 0) continue;
        std::wstring stroke;
        if (!profile.GetString(L"Gesture", NumberedKey(L"Gesture%02d", i).c_str(), ini, stroke) || stroke.empty()) continue;
        if (command == kOldRecentFileCommand) command = kLastClosedFileCommand;
        gestures.push_back({command, stroke});
    }
    return true;
}

bool WriteGestureSection(CQVProfile& profile, const std::wstring& path, const std::vector<QV_GESTURE_ITEM>& live,
                         const std::vector<QV_GESTURE_ITEM>& backup)
{
    const auto builtIn = GetDefaultGestures();
    const bool isBuiltIn = live == builtIn;
    // Equal to the backup means nothing to save, except for the built-in list: that goes on, so
    // that a section left from earlier is removed.
    if (live == backup && !isBuiltIn) return false;
    const wchar_t* ini = path.c_str();
    profile.LoadFile(ini);
    // The whole section goes first, or a list cut from five gestures to three would leave
    // Command03 and Command04 behind.
    profile.DeleteSection(L"Gesture", ini);
    if (isBuiltIn) return true;
    // An empty list still writes Count 0. That keeps the section in place and tells "no gestures"
    // from the built-in list, which has no section.
    profile.WriteInt(L"Gesture", L"Count", int(live.size()), ini);
    for (size_t i = 0; i < live.size(); ++i) {
        profile.WriteInt(L"Gesture", NumberedKey(L"Command%02d", int(i)).c_str(), live[i].command, ini);
        profile.WriteString(L"Gesture", NumberedKey(L"Gesture%02d", int(i)).c_str(), live[i].stroke.c_str(), ini);
    }
    return true;
}

QV_MOUSE_TABLES MergeMouseAssign(const QV_MOUSE_TABLES& disk, const QV_MOUSE_TABLES& live, const QV_MOUSE_TABLES& backup)
{
    auto cell = [](const QV_MOUSE_TABLES& tables, size_t t, size_t type) {
        return type < tables[t].size() ? tables[t][type] : 0;
    };
    QV_MOUSE_TABLES merged = disk;
    for (size_t t = 0; t < merged.size(); ++t) {
        for (size_t type = 0; type < QV_MOUSE_EVENT_COUNT; ++type) {
            // With 5 in the backup and 9 on disk, a live 5 keeps the 9, a live 7 stores 7, and a
            // live 0 clears the slot, since clearing is a change too.
            if (cell(live, t, type) != cell(backup, t, type))
                SetMouseAssign(merged, int(t), int(type), cell(live, t, type));
        }
    }
    return merged;
}

std::vector<QV_GESTURE_ITEM> MergeGestures(const std::vector<QV_GESTURE_ITEM>& disk, const std::vector<QV_GESTURE_ITEM>& live,
                                           const std::vector<QV_GESTURE_ITEM>& backup)
{
    // Each list may hold an item more than once: items are matched one for one.
    auto without = [](std::vector<QV_GESTURE_ITEM> items, const std::vector<QV_GESTURE_ITEM>& taken) {
        for (const QV_GESTURE_ITEM& item : taken) {
            auto it = std::find(items.begin(), items.end(), item);
            if (it != items.end()) items.erase(it);
        }
        return items;
    };
    // With backup A, A, B and live A, C, removed is A, B and added is C; a disk list A, A, B, D
    // then ends as A, D, C. A gesture given another command is in both lists, its old form as
    // removed and its new one as added.
    const std::vector<QV_GESTURE_ITEM> removed = without(backup, live);
    const std::vector<QV_GESTURE_ITEM> added = without(live, backup);
    std::vector<QV_GESTURE_ITEM> merged = without(disk, removed);
    for (const QV_GESTURE_ITEM& item : added) {
        // Runs before each added item joins, so its stroke is in the list once: of two added items
        // with the same stroke the later one stays.
        merged.erase(std::remove_if(merged.begin(), merged.end(), [&](const QV_GESTURE_ITEM& had) { return had.stroke == item.stroke; }),
                     merged.end());
        merged.push_back(item);
    }
    return merged;
}

bool ReadAssignSection(CQVProfile& profile, const std::wstring& path, QV_MOUSE_TABLES& tables)
{
    const wchar_t* ini = path.c_str();
    if (!profile.HasSection(L"Assign", ini)) return false;
    std::wstring value;
    for (int t = 0; t < QV_MOUSE_TABLE_COUNT; ++t) {
        // Old entries are wiped before the keys are read, so a missing key means 0 and not what
        // the caller had.
        tables[size_t(t)].assign(QV_MOUSE_EVENT_COUNT, 0);
        for (int type = 0; type < QV_MOUSE_EVENT_COUNT; ++type) {
            // Undoes MouseTableIndex: table 5 is binary 101, so Ctrl 1, Shift 0, Alt 1, and type 2
            // there is "Item02010001".
            std::wstring key = AssignKey(type, (t >> 2) & 1, (t >> 1) & 1, t & 1);
            if (profile.GetString(L"Assign", key.c_str(), ini, value))
                tables[size_t(t)][size_t(type)] = ParseIniInt(value.c_str());
        }
    }
    return true;
}

bool WriteAssignSection(CQVProfile& profile, const std::wstring& path, const QV_MOUSE_TABLES& live,
                        const QV_MOUSE_TABLES& backup)
{
    const bool isBuiltIn = MouseTablesEqual(live, GetDefaultMouseAssign());
    if (MouseTablesEqual(live, backup) && !isBuiltIn) return false;
    const wchar_t* ini = path.c_str();
    profile.LoadFile(ini);
    profile.DeleteSection(L"Assign", ini);
    if (isBuiltIn) return true;
    for (int t = 0; t < QV_MOUSE_TABLE_COUNT; ++t) {
        const auto& table = live[size_t(t)];
        // The first bound keeps a short table from being read past its end, the second leaves out
        // types the reader does not ask for.
        for (size_t type = 0; type < table.size() && type < QV_MOUSE_EVENT_COUNT; ++type) {
            if (table[type] == 0) continue;
            std::wstring key = AssignKey(int(type), (t >> 2) & 1, (t >> 1) & 1, t & 1);
            profile.WriteInt(L"Assign", key.c_str(), table[type], ini);
        }
    }
    return true;
}

std::vector<std::wstring> FormatGestureExport(const std::vector<QV_GESTURE_ITEM>& gestures, const QV_COMMAND_CAPTION& caption)
{
    std::vector<std::wstring> lines{std::wstring(kGestureTag) + L"\t1"};
    for (const auto& g : gestures) {
        lines.push_back(CommentFor(caption, g.command));
        lines.push_back(std::to_wstring(g.command) + L"\t" + g.stroke);
    }
    return lines;
}

// Uses the source up, to its end or to the limit, so a parse that follows needs it at the start
// again. A wrong tag and a file without gestures both give 0.
size_t CountGestureExport(IQVLineSource& lines)
{
    if (!ReadFormatTag(lines, kGestureTag)) return 0;
    size_t count = 0;
    std::wstring line;
    while (count < size_t(kMaxGestureCount) && lines.Next(line))
        count += ReadGestureExportLine(line, nullptr);
    return count;
}

bool ParseGestureExport(IQVLineSource& lines, std::vector<QV_GESTURE_ITEM>& gestures, size_t expected)
{
    if (!ReadFormatTag(lines, kGestureTag)) return false;
    std::vector<QV_GESTURE_ITEM> read;
    // The expected number is a hint only: one too low lets the vector grow, and one too high is
    // cut to the limit.
    read.reserve(std::min(expected, size_t(kMaxGestureCount)));
    std::wstring line;
    QV_GESTURE_ITEM item;
    // Nobody draws more gestures than "Mouse.ini" keeps; the rest of a larger file is skipped.
    while (read.size() < size_t(kMaxGestureCount) && lines.Next(line))
        if (ReadGestureExportLine(line, &item)) read.push_back(std::move(item));
    gestures = std::move(read);
    return true;
}

bool ParseGestureExport(const std::vector<std::wstring>& lines, std::vector<QV_GESTURE_ITEM>& gestures)
{
    CQVLineList source(lines);
    return ParseGestureExport(source, gestures);
}

std::vector<std::wstring> FormatMouseAssignExport(const QV_MOUSE_TABLES& tables, const QV_COMMAND_CAPTION& caption)
{
    std::vector<std::wstring> lines{std::wstring(kAssignTag) + L"\t1", L";Ctrl\tShift\tAlt\tType\tCommand"};
    for (int ctrl = 0; ctrl < 2; ++ctrl)
        for (int shift = 0; shift < 2; ++shift)
            for (int alt = 0; alt < 2; ++alt) {
                const auto& table = tables[size_t(MouseTableIndex(ctrl, shift, alt))];
                for (size_t type = 0; type < table.size() && type < QV_MOUSE_EVENT_COUNT; ++type) {
                    int command = table[type];
                    // Empty slots need no line, because the parser starts from tables full of
                    // zeros.
                    if (command == 0) continue;
                    lines.push_back(CommentFor(caption, command));
                    lines.push_back(FormatText(L"%d\t%d\t%d\t%d\t%d", ctrl, shift, alt, int(type), command));
                }
            }
    return lines;
}

bool ParseMouseAssignExport(IQVLineSource& lines, QV_MOUSE_TABLES& tables)
{
    if (!ReadFormatTag(lines, kAssignTag)) return false;
    QV_MOUSE_TABLES read;
    // The import replaces all the tables: a slot the file does not name ends as 0, whatever the
    // caller had there.
    for (auto& t : read) t.assign(QV_MOUSE_EVENT_COUNT, 0);
    std::wstring line;
    while (lines.Next(line)) {
        if (line.starts_with(L";")) continue;
        auto f = SplitString(line, L'\t', 5);
        if (f.size() < 5) continue;
        const int ctrl = ParseIniInt(f[0].c_str()), shift = ParseIniInt(f[1].c_str()), alt = ParseIniInt(f[2].c_str());
        // A modifier other than 0 or 1, or an event type outside 0-7, names no slot: the line
        // is skipped.
        auto isFlag = [](int v) { return v == 0 || v == 1; };
        // Tested as numbers, because the conversion to bool below would take a 2 for a pressed
        // key.
        if (!isFlag(ctrl) || !isFlag(shift) || !isFlag(alt))
            continue;
        // SetMouseAssign drops a type out of range. Of two lines for one slot the later wins.
        SetMouseAssign(read, MouseTableIndex(ctrl != 0, shift != 0, alt != 0), ParseIniInt(f[3].c_str()),
                       ParseIniInt(f[4].c_str()));
    }
    tables = std::move(read);
    return true;
}

bool ParseMouseAssignExport(const std::vector<std::wstring>& lines, QV_MOUSE_TABLES& tables)
{
    CQVLineList source(lines);
    return ParseMouseAssignExport(source, tables);
}
