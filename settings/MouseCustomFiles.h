// Mouse gestures and mouse assignments in their files: the sections of "Mouse.ini" and the
// text exchange files ".qmg" (gestures) and ".qma" (assignments).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "settings/CQVOptionSet.h"
#include "text/CQVTextFileLines.h"

class CQVProfile;

using QV_MOUSE_TABLES = std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>;
using QV_COMMAND_CAPTION = std::function<std::wstring(int32_t)>;

// Table index of a modifier combination.
inline int MouseTableIndex(bool ctrl, bool shift, bool alt) { return (ctrl ? 4 : 0) + (shift ? 2 : 0) + (alt ? 1 : 0); }

std::vector<QV_GESTURE_ITEM> GetDefaultGestures();
QV_MOUSE_TABLES GetDefaultMouseAssign();
// Tables are equal when all eight have the same length and the same entries.
inline bool MouseTablesEqual(const QV_MOUSE_TABLES& a, const QV_MOUSE_TABLES& b) { return a == b; }
// Stores into a table after extending a shorter one to eight entries; types outside 0-7 are ignored.
void SetMouseAssign(QV_MOUSE_TABLES& tables, int table, int type, int command);

// [Gesture] of "Mouse.ini". False when the file has no such section (the caller then takes the
// built-in list); entries without a command or a stroke are skipped; 32900 is read as 33399.
bool ReadGestureSection(CQVProfile& profile, const std::wstring& path, std::vector<QV_GESTURE_ITEM>& gestures);
// Rewrites [Gesture] when live differs from backup or equals the built-in list; a list equal
// to the built-in one leaves no section. False when it left the section alone.
bool WriteGestureSection(CQVProfile& profile, const std::wstring& path, const std::vector<QV_GESTURE_ITEM>& live,
                         const std::vector<QV_GESTURE_ITEM>& backup);

// Another running Vemo saved its own lists meanwhile (disk): this Vemo's changes since it read or
// last saved them (live against backup) are laid over those. A button set here takes its new
// command and every other keeps the disk's; gestures removed here leave the disk's list and those
// added here join its end, taking a stroke over from a disk gesture that had it.
QV_MOUSE_TABLES MergeMouseAssign(const QV_MOUSE_TABLES& disk, const QV_MOUSE_TABLES& live, const QV_MOUSE_TABLES& backup);
std::vector<QV_GESTURE_ITEM> MergeGestures(const std::vector<QV_GESTURE_ITEM>& disk, const std::vector<QV_GESTURE_ITEM>& live,
                                           const std::vector<QV_GESTURE_ITEM>& backup);

// [Assign] of "Mouse.ini": false when the section is missing; missing keys read as 0.
bool ReadAssignSection(CQVProfile& profile, const std::wstring& path, QV_MOUSE_TABLES& tables);
// Rewrites [Assign] as WriteGestureSection does [Gesture]; false when it left the section alone.
bool WriteAssignSection(CQVProfile& profile, const std::wstring& path, const QV_MOUSE_TABLES& live,
                        const QV_MOUSE_TABLES& backup);

// Exchange files as lines without line ends. The parsers return false when the first line is
// not the format tag with version "1"; the output is then untouched. A gesture list keeps at
// most 9999 gestures, as "Mouse.ini" does.
std::vector<std::wstring> FormatGestureExport(const std::vector<QV_GESTURE_ITEM>& gestures, const QV_COMMAND_CAPTION& caption);
// expected: the gestures a first reading counted (CountGestureExport), so that the list is
// made once at its size instead of growing to twice what it holds while the file is read.
bool ParseGestureExport(IQVLineSource& lines, std::vector<QV_GESTURE_ITEM>& gestures, size_t expected = 0);
size_t CountGestureExport(IQVLineSource& lines);
bool ParseGestureExport(const std::vector<std::wstring>& lines, std::vector<QV_GESTURE_ITEM>& gestures);
std::vector<std::wstring> FormatMouseAssignExport(const QV_MOUSE_TABLES& tables, const QV_COMMAND_CAPTION& caption);
bool ParseMouseAssignExport(IQVLineSource& lines, QV_MOUSE_TABLES& tables);
bool ParseMouseAssignExport(const std::vector<std::wstring>& lines, QV_MOUSE_TABLES& tables);
