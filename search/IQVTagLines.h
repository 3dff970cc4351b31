// IQVTagLines: what the outline's tags analysis asks of the tag files: the lines that the tag
// file belonging to a source file gives for it. The owner of the tag files installs the source.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

class IQVTagLines {
public:
    virtual ~IQVTagLines() = default;
    // False when no tag file belongs to the path (the nearest "tags" file from the path's folder
    // upwards). Otherwise true, with lines holding the line number (1-based, as the tag file
    // writes it) of every tag whose file is the path, ascending; a line that several tags name
    // comes as often as it is named. Called on the outline builders' threads (a document's
    // worker, a UI thread), several at once: the source guards its own state.
    virtual bool GetFileLines(const std::wstring& path, std::vector<int32_t>& lines) = 0;
};

// The installed source, or null: without one no file has tags, and a tags outline is empty.
void SetTagLines(IQVTagLines* source);
IQVTagLines* GetTagLines();
