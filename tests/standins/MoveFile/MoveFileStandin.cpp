// Stand-in helper program: "MoveFile" "source" "target" puts the source's bytes in the target's
// place and deletes the source. Exit code 0 only when the target holds the source's bytes; any
// other code leaves the target as it was and the source where it is.
// The environment variable VEMO_STANDIN_MOVEFILE_FAULT makes it a faulty helper for the tests:
// "cut" writes only the first half of the source over the target and exits with 3; "cut-exit0"
// does the same and still claims success.
#include <windows.h>
#include <shellapi.h>
#include <string>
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

bool ReadAll(const wchar_t* path, std::vector<char>* bytes)
{
    Handle in(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    LARGE_INTEGER size;
    if (!in.Valid() || !GetFileSizeEx(in.Get(), &size) || size.QuadPart > 0x7FFFFFFF)
        return false;
    bytes->resize(static_cast<size_t>(size.QuadPart));
    DWORD got = 0;
    return bytes->empty() || (ReadFile(in.Get(), bytes->data(), static_cast<DWORD>(bytes->size()), &got, nullptr) &&
                              got == bytes->size());
}

// Writes the first half of the source straight over the target, as a helper killed half-way would.
bool CutOver(const wchar_t* source, const wchar_t* target)
{
    std::vector<char> bytes;
    if (!ReadAll(source, &bytes))
        return false;
    Handle out(CreateFileW(target, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD put = 0;
    return out.Valid() && WriteFile(out.Get(), bytes.data(), static_cast<DWORD>(bytes.size() / 2), &put, nullptr);
}

// The copy goes beside the target first and then takes its place, so a failure leaves the target whole.
bool MoveOver(const wchar_t* source, const wchar_t* target)
{
    std::wstring fresh = std::wstring(target) + L".vemo-new";
    if (!CopyFileW(source, fresh.c_str(), FALSE))
        return false;
    bool exists = GetFileAttributesW(target) != INVALID_FILE_ATTRIBUTES;
    bool placed = exists ? ReplaceFileW(target, fresh.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr)
                         : MoveFileExW(fresh.c_str(), target, MOVEFILE_WRITE_THROUGH);
    if (!placed) {
        DeleteFileW(fresh.c_str());
        return false;
    }
    DeleteFileW(source);
    return true;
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
        wchar_t fault[32] = {};
        GetEnvironmentVariableW(L"VEMO_STANDIN_MOVEFILE_FAULT", fault, 32);
        if (lstrcmpW(fault, L"cut") == 0)
            result = CutOver(argv[2], argv[3]) ? 3 : 1;
        else if (lstrcmpW(fault, L"cut-exit0") == 0)
            result = CutOver(argv[2], argv[3]) ? 0 : 1;
        else
            result = MoveOver(argv[2], argv[3]) ? 0 : 1;
    }
    LocalFree(argv);
    return result;
}
