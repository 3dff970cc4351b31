// Whole files for the fixtures: a file's bytes out, bytes in.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Reads a file's bytes into `bytes` (a string or a vector of bytes), stopping once `cap` is reached;
// false when the file cannot be opened. Others may hold it open, the program under test included.
template <typename Bytes>
bool ReadFileInto(const std::wstring& path, Bytes& bytes, std::size_t cap = SIZE_MAX)
{
    bytes.clear();
    HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char buffer[4096];
    DWORD got = 0;
    while (bytes.size() < cap && ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got)
        bytes.insert(bytes.end(), buffer, buffer + got);
    CloseHandle(file);
    return true;
}

// A file's bytes; empty when it cannot be opened.
template <typename Bytes = std::string>
Bytes ReadFileBytes(const std::wstring& path, std::size_t cap = SIZE_MAX)
{
    Bytes bytes;
    ReadFileInto(path, bytes, cap);
    return bytes;
}

// Makes `size` bytes at `data` the whole file; false when it cannot be created or not all was written.
inline bool WriteFileBytes(const std::wstring& path, const void* data, std::size_t size)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD put = 0;
    const BOOL ok = WriteFile(file, data, static_cast<DWORD>(size), &put, nullptr);
    CloseHandle(file);
    return ok && put == size;
}

inline bool WriteFileBytes(const std::wstring& path, const std::string& bytes)
{
    return WriteFileBytes(path, bytes.data(), bytes.size());
}

inline bool WriteFileBytes(const std::wstring& path, const std::vector<unsigned char>& bytes)
{
    return WriteFileBytes(path, bytes.data(), bytes.size());
}
