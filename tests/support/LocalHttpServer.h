// A local HTTP server for one test: Debian's python3 serving a folder on 127.0.0.1 (through
// tests/data/update/serve.py, started as a Unix program, which Wine runs directly). The test is
// skipped where python3 is missing; the server ends with the object, or by itself after minutes.
#pragma once
#include <windows.h>

#include <string>

#include "base/HttpGet.h"
#include "tests/support/ScratchFolder.h"

class LocalHttpServer {
public:
    static bool Available() { return GetFileAttributesW(L"Z:\\usr\\bin\\python3") != INVALID_FILE_ATTRIBUTES; }

    // Serves `folder` (a Windows path ending in a backslash). Started() tells whether it answers.
    explicit LocalHttpServer(const std::wstring& folder)
    {
        const std::wstring portFile = m_scratch / L"port";
        std::wstring script = VEMO_TEST_DATA L"\\update\\serve.py";
        std::wstring command = L"/usr/bin/python3 \"" + UnixPath(script) + L"\" \"" + UnixPath(folder) + L"\" \"" +
                               UnixPath(portFile) + L"\"";
        STARTUPINFOW start{sizeof start};
        PROCESS_INFORMATION process{};
        if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &start, &process))
            return;
        if (process.hThread)
            CloseHandle(process.hThread);
        if (process.hProcess)
            CloseHandle(process.hProcess);
        for (int i = 0; i < 200 && m_port == 0; ++i) {
            Sleep(50);
            std::string text = ReadAll(portFile);
            if (!text.empty())
                m_port = atoi(text.c_str());
        }
    }
    ~LocalHttpServer()
    {
        if (m_port) {
            QV_HTTP_REQUEST quit;
            quit.url = Url(L"/quit");
            quit.maxBytes = 16;
            quit.timeoutMs = 5000;
            HttpGet(quit, [](DWORD) { return true; }, [](const uint8_t*, size_t) { return true; });
        }
    }
    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    bool Started() const { return m_port != 0; }
    // "http://127.0.0.1:port"
    std::wstring Root() const { return L"http://127.0.0.1:" + std::to_wstring(m_port); }
    std::wstring Url(const std::wstring& path) const { return Root() + path; }

private:
    // Windows paths under Z: are the Unix paths themselves.
    static std::wstring UnixPath(const std::wstring& path)
    {
        std::wstring unix = path;
        if (unix.size() >= 2 && (unix[0] == L'Z' || unix[0] == L'z') && unix[1] == L':')
            unix = unix.substr(2);
        else
            unix = ToUnixName(path);
        for (auto& c : unix)
            if (c == L'\\')
                c = L'/';
        return unix;
    }
    static std::wstring ToUnixName(const std::wstring& path)
    {
        using ToUnix = char*(CDECL*)(const wchar_t*);
        auto toUnix =
            reinterpret_cast<ToUnix>(GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name"));
        if (!toUnix)
            return path;
        char* name = toUnix(path.c_str());
        if (!name)
            return path;
        std::wstring wide;
        for (const char* p = name; *p; ++p)
            wide += static_cast<wchar_t>(static_cast<unsigned char>(*p));  // ASCII paths only
        HeapFree(GetProcessHeap(), 0, name);
        return wide;
    }
    static std::string ReadAll(const std::wstring& path)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h == INVALID_HANDLE_VALUE)
            return {};
        char buffer[32] = {};
        DWORD got = 0;
        ReadFile(h, buffer, sizeof buffer - 1, &got, nullptr);
        CloseHandle(h);
        return std::string(buffer, got);
    }

    ScratchFolder m_scratch;
    int m_port = 0;
};
