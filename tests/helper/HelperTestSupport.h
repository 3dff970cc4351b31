// Shared pieces of the helper tests: running a copy of VemoHelper.exe placed in a scratch
// program folder, a settings file as the editor writes it, and byte mutations of it.
#pragma once
#include <windows.h>
#include <random>
#include <string>
#include "base/Folders.h"
#include "tests/support/ScratchFolder.h"

// A program folder of its own with a copy of the built helper in it.
class HelperProgram {
public:
    HelperProgram()
    {
        m_copied = CopyFileW((GetModuleFolder() + L"VemoHelper.exe").c_str(), (m_folder / L"VemoHelper.exe").c_str(),
                             FALSE) != FALSE;
    }
    bool Ready() const { return m_copied; }
    const std::wstring& Folder() const { return m_folder.Path(); }
    std::wstring operator/(const std::wstring& name) const { return m_folder / name; }

    // Starts the helper with the argument text (after the program name) without waiting.
    PROCESS_INFORMATION Start(const std::wstring& arguments) const
    {
        std::wstring line = L"\"" + (m_folder / L"VemoHelper.exe") + L"\"";
        if (!arguments.empty())
            line += L" " + arguments;
        STARTUPINFOW si{sizeof si};
        PROCESS_INFORMATION pi{};
        if (CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, m_folder.Path().c_str(), &si,
                           &pi))
            CloseHandle(pi.hThread);
        return pi;
    }
    // Waits at most a minute for a started helper; its exit code, or -1 when it did not end
    // (it is then ended).
    static int Finish(PROCESS_INFORMATION& pi)
    {
        if (!pi.hProcess)
            return -1;
        DWORD code = static_cast<DWORD>(-1);
        if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
            GetExitCodeProcess(pi.hProcess, &code);
        else
            TerminateProcess(pi.hProcess, static_cast<UINT>(-1));
        CloseHandle(pi.hProcess);
        pi.hProcess = nullptr;
        return static_cast<int>(code);
    }
    int Run(const std::wstring& arguments) const
    {
        PROCESS_INFORMATION pi = Start(arguments);
        return Finish(pi);
    }

private:
    ScratchFolder m_folder;
    bool m_copied = false;
};

// "Vemo.ini" as the editor leaves it: sections in name order, list blocks, a Japanese value in
// code page 932, and the section the helper owns.
inline std::string SampleSettingsFile()
{
    return "[Docking]\r\n"
           "Outline=0A0B\r\n"
           "\r\n"
           "[History]\r\n"
           "Count=2\r\n"
           "Item00=C:\\\x95\x5C\\a.txt\r\n"  // "表" ends in 0x5C
           "Item01=D:\\b.txt\r\n"
           ":List@3\r\n"
           "[Relation]\r\n"
           "Count=99\r\n"
           "# not a comment here\r\n"
           "\r\n"
           "[OptionFlag]\r\n"
           "Window=805306561\r\n"
           "; comment\r\n"
           "a line without equals\r\n"
           "\r\n"
           "[Relation]\r\n"
           "Count=2\r\n"
           "Item00=txt\r\n"
           "Item01=log\r\n"
           "\r\n"
           "[\x81\x5B]\r\n"  // "ー" ends in "["
           "Key=\x83\x65\x83\x58\x83\x67";
}

// The sample with a few bytes changed, inserted or removed (seeded, so a failure repeats).
inline std::string Mutate(const std::string& bytes, std::mt19937& rng)
{
    static const char kInteresting[] = {'\r', '\n', '[', ']', '=', ':', ';', '#', ' ', '\t', '\x81', '\x5B', '\0'};
    std::string out = bytes;
    const int edits = 1 + static_cast<int>(rng() % 6);
    for (int i = 0; i < edits; ++i) {
        const size_t at = out.empty() ? 0 : rng() % (out.size() + 1);
        const char c = rng() % 2 ? kInteresting[rng() % sizeof kInteresting] : static_cast<char>(rng());
        switch (rng() % 3) {
        case 0:
            if (at < out.size())
                out[at] = c;
            break;
        case 1:
            out.insert(out.begin() + static_cast<ptrdiff_t>(at), c);
            break;
        default:
            if (at < out.size())
                out.erase(at, 1 + rng() % 8);
            break;
        }
    }
    return out;
}
