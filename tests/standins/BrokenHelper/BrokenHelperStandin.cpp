// Stand-in helper that breaks off: "MoveFile" "source" "target" writes only the first half of the
// source straight over the target, as a helper killed half-way would, and leaves the source. It
// exits with the code in the environment variable VEMO_BROKEN_HELPER_EXIT (a helper that claims
// success after all, with "0"), else with 3.
#include <windows.h>
#include <shellapi.h>
#include <cwchar>
#include <vector>

namespace {

class Handle {
public:
    explicit Handle(HANDLE h) : m_h(h) {}
    ~Handle()
    {
        if (m_h != INVALID_HANDLE_VALUE)
            CloseHandle(m_h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    HANDLE Get() const { return m_h; }
    bool Valid() const { return m_h != INVALID_HANDLE_VALUE; }

private:
    HANDLE m_h;
};

bool CutOver(const wchar_t* source, const wchar_t* target)
{
    Handle in(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!in.Valid() || !GetFileSizeEx(in.Get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    std::vector<char> bytes(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    if (!bytes.empty() && !ReadFile(in.Get(), bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr))
        return false;
    Handle out(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    return out.Valid() && WriteFile(out.Get(), bytes.data(), got / 2, &put, nullptr);
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    int result = 2;
    if (argc == 4 && lstrcmpW(argv[1], L"MoveFile") == 0 && CutOver(argv[2], argv[3])) {
        wchar_t code[16] = {};
        result = GetEnvironmentVariableW(L"VEMO_BROKEN_HELPER_EXIT", code, 16) ? _wtoi(code) : 3;
    }
    LocalFree(argv);
    return result;
}
