// Links of the file system underneath the program: made and removed from outside it.
#pragma once
#include <windows.h>
#include <functional>
#include <string>

// Links of the file system underneath, where the program runs under Wine: Wine makes no link
// of its own (it reports success for a symbolic link and makes nothing, and refuses a
// junction), but shows a link of the Unix file system as the folder or file it points to, which
// is what a link is to a program that does not ask. The links are made and removed by the
// system's own ln and rm, which Wine starts like a program of its own; its process cannot be
// waited for, so the link is waited for. Elsewhere there is no such system: nothing is made.
class UnderlyingLinks {
public:
    UnderlyingLinks()
    {
        HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        m_unixName = reinterpret_cast<UnixName>(GetProcAddress(kernel, "wine_get_unix_file_name"));
        m_dosName = reinterpret_cast<DosName>(GetProcAddress(kernel, "wine_get_dos_file_name"));
    }
    // link points at target afterwards (a symbolic link), or is a second name of the file target
    // (a hard link); false when it could not be made.
    bool Make(const std::wstring& link, const std::wstring& target, bool symbolic = true) const
    {
        const std::string from = Unix(target), to = Unix(link);
        return !from.empty() && !to.empty() &&
               Run("/bin/ln", (symbolic ? "-s \"" : "\"") + from + "\" \"" + to + "\"") &&
               WaitUntil([&] { return GetFileAttributesW(link.c_str()) != INVALID_FILE_ATTRIBUTES; });
    }
    // Removes the link itself: Windows' calls would go through it and remove what it points to.
    bool Remove(const std::wstring& link) const
    {
        const std::string path = Unix(link);
        return !path.empty() && Run("/bin/rm", "-f \"" + path + "\"") &&
               WaitUntil([&] { return GetFileAttributesW(link.c_str()) == INVALID_FILE_ATTRIBUTES; });
    }

private:
    using UnixName = char*(CDECL*)(const wchar_t*);
    using DosName = wchar_t*(CDECL*)(const char*);

    std::string Unix(const std::wstring& path) const
    {
        char* name = m_unixName ? m_unixName(path.c_str()) : nullptr;
        if (!name)
            return std::string();
        std::string result(name);
        HeapFree(GetProcessHeap(), 0, name);
        return result.find('"') == std::string::npos ? result : std::string();
    }
    bool Run(const char* program, const std::string& arguments) const
    {
        wchar_t* dos = m_dosName ? m_dosName(program) : nullptr;
        if (!dos)
            return false;
        const std::wstring path(dos);
        HeapFree(GetProcessHeap(), 0, dos);
        std::wstring line = L"\"" + path + L"\" " + std::wstring(arguments.begin(), arguments.end());
        STARTUPINFOW startup{};
        startup.cb = sizeof startup;
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(path.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                            &process))
            return false;
        CloseHandle(process.hThread);
        CloseHandle(process.hProcess);
        return true;
    }
    static bool WaitUntil(const std::function<bool()>& done)
    {
        for (int i = 0; i < 1000; ++i) {
            if (done())
                return true;
            Sleep(10);
        }
        return false;
    }

    UnixName m_unixName = nullptr;
    DosName m_dosName = nullptr;
};
