// Section "Relation" of "Vemo.ini": the extensions the user associated with the editor, written
// only by the helper ("Count" and "Item00", "Item01", ... without the period, in name order).
// Keys past a shortened list are taken out, so that no extension stays named that is not one.
#pragma once
#include <string>
#include <vector>

namespace helper {

// The listed extensions in item order, as they stand (not checked); none when the file or the
// section is missing.
std::vector<std::wstring> ReadRelationList(const std::wstring& iniPath);
// Writes the list through the helper's store and writes the file out; false when the file
// could not be written (it then stays as it was).
bool SaveRelationList(const std::wstring& iniPath, const std::vector<std::wstring>& extensions);

}  // namespace helper
