// Stand-in helper program: "MoveFile" "source" "target" copies the source over the target in
// 10240-byte blocks and deletes the source when the whole copy succeeded. Exit code 0 on success.
#include <windows.h>
#include <shellapi.h>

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
    bool Close()
    {
        HANDLE h = m_h;
        m_h = INVALID_HANDLE_VALUE;
        return CloseHandle(h) != FALSE;
    }

private:
    HANDLE m_h;
};

bool CopyOver(const wchar_t* source, const wchar_t* target)
{
    Handle in(CreateFileW(source, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!in.Valid())
        return false;
    Handle out(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    if (!out.Valid())
        return false;
    static char block[10240];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(in.Get(), block, sizeof(block), &got, nullptr))
            return false;
        if (got == 0)
            break;
        DWORD put = 0;
        if (!WriteFile(out.Get(), block, got, &put, nullptr) || put != got)
            return false;
    }
    return out.Close();
}

}  // namespace

int WINAPI wWinMain(HINSTANCE, HINSTANCE, LPWSTR, int)
{
    int argc = 0;
    wchar_t** argv = CommandLineToArgvW(GetCommandLineW(), &argc);
    if (!argv)
        return 2;
    int result = 2;
    if (argc == 4 && lstrcmpiW(argv[1], L"MoveFile") == 0) {
        result = 1;
        if (CopyOver(argv[2], argv[3]) && DeleteFileW(argv[2]))
            result = 0;
    }
    LocalFree(argv);
    return result;
}
