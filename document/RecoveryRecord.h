// What the two kinds of record a run leaves for the next start share (the copies kept at a fatal
// fault, and the old text of an unfinished in-place save): reading a "name=value" line of a
// record, and the gate that lets one start at a time go through the records.
#pragma once
#include <windows.h>
#include <string>
#include <vector>

// The records in a folder (its path ends in a backslash): the files whose names end in suffix.
std::vector<std::wstring> FindRecords(const std::wstring& folder, const wchar_t* suffix);

// The value of "name=" in the record's lines, or empty.
std::wstring RecordField(const std::wstring& text, const wchar_t* name);

// Held by the start that goes through one kind of record of one settings folder, for the whole
// of it (across processes); a start that cannot have it at once leaves the records to the one
// that has it. Another settings folder (a portable copy beside an installed one) has a gate of
// its own: a start there, waiting on its user's answer, never holds up this folder's records.
class RecoveryGate {
public:
    RecoveryGate(const wchar_t* name, const std::wstring& settingsFolder);
    ~RecoveryGate();
    RecoveryGate(const RecoveryGate&) = delete;
    RecoveryGate& operator=(const RecoveryGate&) = delete;
    bool Held() const { return m_held; }

private:
    HANDLE m_mutex;
    bool m_held = false;
};
