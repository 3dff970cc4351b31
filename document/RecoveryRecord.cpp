/*
 * Finds record files by suffix, reads single fields from their text, and uses a named mutex to let
 * one holder at a time work through a folder's records. The search and the field reader share no
 * state. A caller going through records creates the gate first, checks Held, and keeps it alive
 * until finished.
 */
#include "document/RecoveryRecord.h"
#include <cstdint>

std::vector<std::wstring> FindRecords(const std::wstring& folder, const wchar_t* suffix)
{
    std::vector<std::wstring> records;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*" + suffix).c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return records;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            records.push_back(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return records;
}

std::wstring RecordField(const std::wstring& text, const wchar_t* name)
{
    // The leading newline lets the first line match and keeps Size from matching inside NewSize.
    const std::wstring start = std::wstring(L"\n") + name + L"=";
    const size_t at = (L"\n" + text).find(start);
    if (at == std::wstring::npos)
        return std::wstring();
    // Drops the added newline: for "Size=42", at is 0 and start has 6 characters, so the value
    // begins at 5.
    const size_t from = at + start.size() - 1;
    const size_t end = text.find_first_of(L"\r\n", from);
    return text.substr(from, end == std::wstring::npos ? std::wstring::npos : end - from);
}

namespace {
// The gate's name for one settings folder: the folder's name, case folded, hashed (FNV-1a), since
// a backslash cannot stand in an object's name.
std::wstring GateName(const wchar_t* name, const std::wstring& settingsFolder)
{
    std::wstring folded = settingsFolder;
    if (!folded.empty())
        CharUpperBuffW(folded.data(), static_cast<DWORD>(folded.size()));
    uint64_t hash = 14695981039346656037ull;
    for (wchar_t c : folded) {
        hash ^= static_cast<uint16_t>(c);
        hash *= 1099511628211ull;
    }
    wchar_t text[17];
    for (int i = 15; i >= 0; --i, hash >>= 4)
        text[i] = L"0123456789ABCDEF"[hash & 0xF];
    text[16] = L'\0';
    return std::wstring(name) + L"-" + text;
}
}  // namespace

RecoveryGate::RecoveryGate(const wchar_t* name, const std::wstring& settingsFolder)
    : m_mutex(CreateMutexW(nullptr, FALSE, GateName(name, settingsFolder).c_str()))
{
    const DWORD got = m_mutex ? WaitForSingleObject(m_mutex, 0) : WAIT_FAILED;
    // An abandoned mutex, whose owner ended without releasing it, is still acquired by this wait.
    m_held = got == WAIT_OBJECT_0 || got == WAIT_ABANDONED;
}

RecoveryGate::~RecoveryGate()
{
    // Only the owning thread can release a mutex, so destroy the gate on the thread that created
    // it.
    if (m_held)
        ReleaseMutex(m_mutex);
    if (m_mutex)
        CloseHandle(m_mutex);
}
