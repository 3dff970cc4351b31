// How the context menu hands a selection to the editor: the paths in their long full form, and
// "Vemo.exe" started with them as quoted arguments, in as many starts as the command-line limit
// asks (a running editor takes every start over through its single-instance hand-over).
// Plain functions; the handler calls them on Explorer's thread.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>

namespace shellext {

// Most characters of one start's parameters: well below the system's limit of a command line,
// with room for the program's path.
constexpr size_t kMaxParameterChars = 8000;

// The full path of path in its long form (its short form or as given when the long form cannot
// be found out); false when not even the full path can. Any length.
bool GetLongFullPath(const std::wstring& path, std::wstring& out);

// The parameters of each start. When the first path is a folder: one start, "-G" and that
// folder (the editor's find in folder); every other path is left out. Otherwise every path that
// is no folder, quoted by the usual argument rules (a drive root "C:\" keeps its closing quote), in order, one blank between two, cut into starts of at most maxChars
// characters (a single longer path gets a start of its own). None when nothing is left.
std::vector<std::wstring> BuildLaunchParameters(const std::vector<std::wstring>& paths,
                                                const std::function<bool(const std::wstring&)>& isFolder,
                                                size_t maxChars = kMaxParameterChars);

// Starts program once per parameter string, in order; each start but the last is given a
// moment to become the editor or to hand its files over, so that the starts keep their order.
// False when a start failed (the rest are not tried).
bool StartProgram(const std::wstring& program, const std::vector<std::wstring>& parameters);

// The folder of the module (with a trailing backslash); empty when it cannot be found out.
std::wstring GetModuleFolderOf(HMODULE module);

}  // namespace shellext
