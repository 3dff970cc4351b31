// A running editor as the settings hand-over sees it: the SettingsEditorStandin program copied
// as "Vemo.exe" into a program folder of its own (or the one given), whose settings folder (by
// the editor's rule) holds a "Vemo.ini". It answers or refuses the hand-over requests and keeps
// what it saw.
#pragma once
#include <windows.h>
#include <string>
#include <cwchar>
#include "base/Folders.h"
#include "base/ProgramMessages.h"
#include "tests/support/ScratchFolder.h"

class EditorStandIn {
public:
    // mode: "answer", "refuse", "busy" or "slow".
    EditorStandIn(const wchar_t* mode, const std::string& iniBytes, const std::wstring& programFolder = L"")
        : m_folder(programFolder.empty() ? m_program.Path() : programFolder)
    {
        QV_SETTINGS_FOLDER_INPUT input = GetSettingsFolderInput();
        input.programFolder = m_folder;
        m_settings = ChooseSettingsFolder(input);
        CreateDirectoryW((m_folder + L"users").c_str(), nullptr);
        CreateDirectoryW(m_settings.c_str(), nullptr);
        WriteBytes(IniPath(), iniBytes);
        const std::wstring exe = m_folder + L"Vemo.exe";
        std::wstring line = L"\"" + exe + L"\" " + mode + L" \"" + IniPath() + L"\" \"" + (m_program / L"seen-") + L"\"";
        // A second stand-in of the same folder runs the copy the first one made (and holds open).
        // Test programs running side by side copy and start the same stand-in at once; a copy or a
        // start that meets the other's open handle is tried again a few times.
        bool started = false;
        for (int attempt = 0; attempt < 5 && !started; ++attempt) {
            if (attempt)
                Sleep(200);
            const bool copied =
                CopyFileW((GetModuleFolder() + L"standins\\SettingsEditorStandin.exe").c_str(), exe.c_str(), FALSE) != FALSE;
            if (!copied && attempt < 4)
                continue;
            STARTUPINFOW si{sizeof si};
            started = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                                     &m_process) != FALSE;
        }
        if (!started)
            return;
        CloseHandle(m_process.hThread);
        for (int i = 0; i < 600 && !m_window; ++i) {
            EnumWindows(
                [](HWND window, LPARAM param) -> BOOL {
                    auto* self = reinterpret_cast<EditorStandIn*>(param);
                    DWORD pid = 0;
                    GetWindowThreadProcessId(window, &pid);
                    // Its main frame, not another window the system made for the process.
                    wchar_t name[32] = {};
                    if (pid == self->m_process.dwProcessId && GetClassNameW(window, name, 32) &&
                        wcscmp(name, QV_MAIN_FRAME_CLASS) == 0) {
                        self->m_window = window;
                        return FALSE;
                    }
                    return TRUE;
                },
                reinterpret_cast<LPARAM>(this));
            if (!m_window)
                Sleep(50);
        }
    }
    ~EditorStandIn()
    {
        if (m_window)
            PostMessageW(m_window, WM_CLOSE, 0, 0);
        if (m_process.hProcess) {
            if (WaitForSingleObject(m_process.hProcess, 10000) != WAIT_OBJECT_0)
                TerminateProcess(m_process.hProcess, 1);
            CloseHandle(m_process.hProcess);
        }
    }
    EditorStandIn(const EditorStandIn&) = delete;
    EditorStandIn& operator=(const EditorStandIn&) = delete;

    bool Ready() const { return m_window != nullptr; }
    HWND Window() const { return m_window; }
    const std::wstring& SettingsFolder() const { return m_settings; }
    std::wstring IniPath() const { return m_settings + L"Vemo.ini"; }
    // "release\n", "reload\n" lines in the order of the requests; empty when none came.
    std::string Requests() const
    {
        const std::string log = ReadBytes(m_program / L"seen-log");
        return log == "<missing>" ? std::string() : log;
    }
    // "Vemo.ini" as it was at the last request of the kind ("release" or "reload").
    std::string SeenAt(const wchar_t* request) const { return ReadBytes(m_program / (std::wstring(L"seen-") + request + L".ini")); }

private:
    ScratchFolder m_program;
    std::wstring m_folder;  // the program folder, with a trailing backslash
    std::wstring m_settings;
    PROCESS_INFORMATION m_process{};
    HWND m_window = nullptr;
};
