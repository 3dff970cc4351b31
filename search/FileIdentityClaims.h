// FileIdentityClaims: the files a folder job has taken on, known by the file itself (its volume
// and file index) rather than by a name, so that a file that the walk meets under two of its
// names (hard links) is changed once, not once for each name.
#pragma once
#include <windows.h>
#include <mutex>
#include <set>
#include <string>
#include <tuple>

// Threads: any thread may call Claim; m_lock guards m_claimed.
class FileIdentityClaims {
public:
    // False when the file has more than one name and another of them was claimed before; true
    // otherwise (also for a file whose identity cannot be read, which is then not tracked).
    bool Claim(const std::wstring& path);

private:
    std::mutex m_lock;
    std::set<std::tuple<DWORD, DWORD, DWORD>> m_claimed;  // volume, file index high, low
};
