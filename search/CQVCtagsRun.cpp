// CQVCtagsRun: starting ctags in a job, reading its output, deciding by its exit code and
// putting the new tag file in place.
#include "search/CQVCtagsRun.h"

#include <memory>

#include "base/Folders.h"
#include "base/Utility.h"

namespace {

constexpr wchar_t kNewTagFile[] = L"tags.new";
constexpr wchar_t kTagFile[] = L"tags";

// Owns one kernel handle.
class CtagsHandle {
public:
    CtagsHandle() = default;
    explicit CtagsHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    ~CtagsHandle() { Reset(); }
    CtagsHandle(const CtagsHandle&) = delete;
    CtagsHandle& operator=(const CtagsHandle&) = delete;
    HANDLE Get() const { return m_handle; }
    HANDLE* Put()
    {
        Reset();
        return &m_handle;
    }
    void Reset()
    {
        if (m_handle)
            ::CloseHandle(m_handle);
        m_handle = nullptr;
    }

private:
    HANDLE m_handle = nullptr;
};

// ctags writes UTF-8 when it can, else the system's code page.
std::wstring DecodeCtagsOutput(const std::string& bytes)
{
    if (bytes.empty())
        return std::wstring();
    const int size = static_cast<int>(bytes.size());
    UINT codePage = CP_UTF8;
    int length = ::MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, bytes.data(), size, nullptr, 0);
    if (length <= 0) {
        codePage = CP_ACP;
        length = ::MultiByteToWideChar(CP_ACP, 0, bytes.data(), size, nullptr, 0);
    }
    if (length <= 0)
        return std::wstring();
    std::wstring text(static_cast<size_t>(length), L'\0');
    ::MultiByteToWideChar(codePage, 0, bytes.data(), size, text.data(), length);
    // Line ends as a message box shows them.
    std::wstring tidy;
    tidy.reserve(text.size());
    for (wchar_t c : text)
        if (c != L'\r')
            tidy += c;
    while (!tidy.empty() && tidy.back() == L'\n')
        tidy.pop_back();
    return tidy;
}

enum class CtagsPipe { kEmpty, kMore, kBroken };

// Reads what the pipe holds now, without blocking, and at most kReadsPerLook buffers of it: a
// child that writes without pause must not keep the caller from looking at the stop. kBroken
// once every writer has closed its end.
CtagsPipe ReadCtagsPipe(HANDLE pipe, std::string& kept, bool& cut)
{
    constexpr int kReadsPerLook = 16;
    for (int read = 0; read < kReadsPerLook; ++read) {
        DWORD waiting = 0;
        if (!::PeekNamedPipe(pipe, nullptr, 0, nullptr, &waiting, nullptr))
            return CtagsPipe::kBroken;
        if (waiting == 0)
            return CtagsPipe::kEmpty;
        char buffer[4096];
        DWORD got = 0;
        if (!::ReadFile(pipe, buffer, static_cast<DWORD>(std::min<size_t>(sizeof buffer, waiting)), &got, nullptr))
            return CtagsPipe::kBroken;
        const size_t room = CQVCtagsRun::kMaxOutputBytes - std::min(kept.size(), CQVCtagsRun::kMaxOutputBytes);
        kept.append(buffer, std::min<size_t>(got, room));
        if (got > room)
            cut = true;
    }
    return CtagsPipe::kMore;
}

}  // namespace

CQVCtagsRun::CQVCtagsRun(std::wstring exe, std::wstring folder, bool subFolders)
    : m_exe(std::move(exe)), m_folder(std::move(folder)), m_subFolders(subFolders),
      m_cancelEvent(::CreateEventW(nullptr, TRUE, FALSE, nullptr))
{
    while (m_folder.size() > 3 && m_folder.back() == L'\\')
        m_folder.pop_back();
}

CQVCtagsRun::~CQVCtagsRun()
{
    if (m_cancelEvent)
        ::CloseHandle(m_cancelEvent);
}

std::wstring CQVCtagsRun::GetDefaultExecutable() { return GetModuleFolder() + L"ctags\\ctags.exe"; }

std::vector<std::wstring> CQVCtagsRun::BuildArguments(bool subFolders)
{
    // --quiet first: it also silences the notice that option files are not read.
    std::vector<std::wstring> arguments = {L"--quiet",    L"--options=NONE", L"--excmd=number",
                                           L"--c-kinds=+p", L"-f",           kNewTagFile};
    if (subFolders)
        arguments.push_back(L"-R");
    // ctags's runtime expands the pattern to the names of the folder; with the folder in front
    // a file called like an option ("--options=x") stays a file name. The tag file model reads
    // the names without it.
    arguments.push_back(L".\\*");
    return arguments;
}

std::wstring CQVCtagsRun::QuoteArgument(const std::wstring& argument)
{
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring::npos)
        return argument;
    return ::QuoteArgument(argument);
}

std::wstring CQVCtagsRun::BuildCommandLine(const std::wstring& exe, const std::vector<std::wstring>& arguments)
{
    std::wstring line = QuoteArgument(exe);
    for (const std::wstring& argument : arguments)
        line += L' ' + QuoteArgument(argument);
    return line;
}

void CQVCtagsRun::Cancel()
{
    m_cancelled = true;
    if (m_cancelEvent)
        ::SetEvent(m_cancelEvent);
}

QV_CTAGS_RESULT CQVCtagsRun::Run()
{
    QV_CTAGS_RESULT result;
    result.program = m_exe;
    if (m_cancelled) {
        result.outcome = QV_CTAGS_OUTCOME::kCancelled;
        return result;
    }
    const std::wstring newFile = m_folder + L"\\" + kNewTagFile;
    const std::wstring tagFile = m_folder + L"\\" + kTagFile;
    // A "tags.new" left in the folder (by an earlier run, or planted as a link to somewhere
    // else) goes first: ctags must write a file of its own, not through a link.
    if (!::DeleteFileW(newFile.c_str()) && ::GetLastError() != ERROR_FILE_NOT_FOUND) {
        result.error = ::GetLastError();
        return result;
    }
    const bool ended = RunChild(result);
    if (!ended || m_cancelled || result.exitCode != 0) {
        ::DeleteFileW(newFile.c_str());
        if (m_cancelled)
            result.outcome = QV_CTAGS_OUTCOME::kCancelled;
        return result;
    }
    if (!::MoveFileExW(newFile.c_str(), tagFile.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        result.error = ::GetLastError();
        ::DeleteFileW(newFile.c_str());
        return result;
    }
    result.outcome = QV_CTAGS_OUTCOME::kCreated;
    return result;
}

bool CQVCtagsRun::RunChild(QV_CTAGS_RESULT& result)
{
    if (!m_cancelEvent) {
        result.error = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
    // Everything ctags starts stays in the job; closing the job's last handle ends them all.
    CtagsHandle job(::CreateJobObjectW(nullptr, nullptr));
    if (!job.Get()) {
        result.error = ::GetLastError();
        return false;
    }
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    ::SetInformationJobObject(job.Get(), JobObjectExtendedLimitInformation, &limits, sizeof limits);

    // Only the pipe's write end and the null input go to the child.
    CtagsHandle readEnd, writeEnd;
    if (!::CreatePipe(readEnd.Put(), writeEnd.Put(), nullptr, 64 * 1024) ||
        !::SetHandleInformation(writeEnd.Get(), HANDLE_FLAG_INHERIT, HANDLE_FLAG_INHERIT)) {
        result.error = ::GetLastError();
        return false;
    }
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    CtagsHandle nullInput(::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                                   nullptr));
    if (!nullInput.Get()) {
        result.error = ::GetLastError();
        return false;
    }
    HANDLE inherited[2] = {writeEnd.Get(), nullInput.Get()};
    SIZE_T attributeSize = 0;
    ::InitializeProcThreadAttributeList(nullptr, 1, 0, &attributeSize);
    std::unique_ptr<char[]> attributeBytes(new char[attributeSize]);
    auto* attributes = reinterpret_cast<LPPROC_THREAD_ATTRIBUTE_LIST>(attributeBytes.get());
    if (!::InitializeProcThreadAttributeList(attributes, 1, 0, &attributeSize)) {
        result.error = ::GetLastError();
        return false;
    }
    struct AttributeListEnd {
        LPPROC_THREAD_ATTRIBUTE_LIST list;
        ~AttributeListEnd() { ::DeleteProcThreadAttributeList(list); }
    } attributeListEnd{attributes};
    if (!::UpdateProcThreadAttribute(attributes, 0, PROC_THREAD_ATTRIBUTE_HANDLE_LIST, inherited, sizeof inherited,
                                     nullptr, nullptr)) {
        result.error = ::GetLastError();
        return false;
    }
    STARTUPINFOEXW startup{};
    startup.StartupInfo.cb = sizeof startup;
    startup.StartupInfo.dwFlags = STARTF_USESTDHANDLES | STARTF_USESHOWWINDOW;
    startup.StartupInfo.wShowWindow = SW_HIDE;
    startup.StartupInfo.hStdInput = nullInput.Get();
    startup.StartupInfo.hStdOutput = writeEnd.Get();
    startup.StartupInfo.hStdError = writeEnd.Get();
    startup.lpAttributeList = attributes;

    std::wstring commandLine = BuildCommandLine(m_exe, BuildArguments(m_subFolders));
    PROCESS_INFORMATION process{};
    // Suspended until it is in the job, so that nothing it starts escapes the job.
    if (!::CreateProcessW(m_exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                          CREATE_SUSPENDED | CREATE_NO_WINDOW | EXTENDED_STARTUPINFO_PRESENT | CREATE_UNICODE_ENVIRONMENT,
                          nullptr, m_folder.c_str(), &startup.StartupInfo, &process)) {
        result.error = ::GetLastError();
        return false;
    }
    CtagsHandle processHandle(process.hProcess), threadHandle(process.hThread);
    if (!::AssignProcessToJobObject(job.Get(), processHandle.Get())) {
        result.error = ::GetLastError();
        ::TerminateProcess(processHandle.Get(), 1);
        ::WaitForSingleObject(processHandle.Get(), INFINITE);
        return false;
    }
    ::ResumeThread(threadHandle.Get());
    // Our copies go, so that the pipe breaks when ctags (and anything it started) has ended.
    writeEnd.Reset();
    nullInput.Reset();

    std::string output;
    const HANDLE waits[2] = {processHandle.Get(), m_cancelEvent};
    CtagsPipe pipe = CtagsPipe::kEmpty;
    for (;;) {
        // While the pipe has more, only a look at the process and the stop between reads.
        const DWORD woke = ::WaitForMultipleObjects(2, waits, FALSE, pipe == CtagsPipe::kMore ? 0 : 50);
        pipe = ReadCtagsPipe(readEnd.Get(), output, result.outputCut);
        if (woke == WAIT_OBJECT_0 + 1 || m_cancelled) {
            ::TerminateJobObject(job.Get(), 1);
            ::WaitForSingleObject(processHandle.Get(), 5000);
            return false;
        }
        if (woke == WAIT_OBJECT_0)
            break;
        if (woke == WAIT_FAILED) {
            result.error = ::GetLastError();
            ::TerminateJobObject(job.Get(), 1);
            return false;
        }
    }
    // ctags has ended: what it wrote last is still in the pipe. A process it left behind would
    // hold the write end open (and could write for ever): it goes first, as it would when the
    // job is closed, so the pipe holds no more than it holds now.
    ::TerminateJobObject(job.Get(), 1);
    while (ReadCtagsPipe(readEnd.Get(), output, result.outputCut) == CtagsPipe::kMore && !m_cancelled) {
    }
    DWORD exitCode = 1;
    ::GetExitCodeProcess(processHandle.Get(), &exitCode);
    result.exitCode = exitCode;
    result.output = DecodeCtagsOutput(output);
    return true;
}
