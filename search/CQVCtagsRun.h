// CQVCtagsRun: one run of ctags that writes the tag file of a folder. ctags is started as the
// program's own child (never through the command interpreter), inside a job object, with its
// standard output and error read through a pipe; it writes "tags.new" and only a run that ended
// with exit code 0 replaces "tags" with it, so a failed or stopped run leaves the old file alone.
#pragma once
#include <windows.h>

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

enum class QV_CTAGS_OUTCOME {
    kCreated,    // exit code 0 and "tags" replaced
    kFailed,     // not started, a non-zero exit code, or the new file could not be put in place
    kCancelled,  // stopped by Cancel: the job (ctags and whatever it started) was ended
};

struct QV_CTAGS_RESULT {
    QV_CTAGS_OUTCOME outcome = QV_CTAGS_OUTCOME::kFailed;
    DWORD exitCode = 0;    // ctags's exit code, when it ended by itself
    DWORD error = 0;       // the Windows error of a step that failed (start, pipe, replace)
    std::wstring output;   // what ctags wrote on its output and error, decoded; warnings on success
    bool outputCut = false;  // more came than kMaxOutputBytes
    std::wstring program;    // the ctags.exe that was (to be) started
};

// Threads: Run blocks the thread that calls it (the progress dialog's worker); Cancel may be
// called from any thread at any time, also before Run starts or after it ended. The only shared
// state is the cancel event (a kernel object) and the atomic flag beside it.
class CQVCtagsRun {
public:
    // Output kept for the message; more is read and dropped so that ctags never blocks on a full pipe.
    static constexpr size_t kMaxOutputBytes = 64 * 1024;

    // exe: the full path of ctags.exe; folder: where the tag file is made (also ctags's current folder).
    CQVCtagsRun(std::wstring exe, std::wstring folder, bool subFolders);
    ~CQVCtagsRun();
    CQVCtagsRun(const CQVCtagsRun&) = delete;
    CQVCtagsRun& operator=(const CQVCtagsRun&) = delete;

    // "<program folder>ctags\ctags.exe".
    static std::wstring GetDefaultExecutable();
    // The arguments: option files off (a folder's own option files could change what ctags
    // writes and where), line numbers as addresses, prototypes added, the output file, "-R" with
    // sub-folders, and every file of the folder (".\*", so that no file name reads as an option).
    static std::vector<std::wstring> BuildArguments(bool subFolders);
    // One argument as the C runtime's command-line parser reads it back unchanged.
    static std::wstring QuoteArgument(const std::wstring& argument);
    // The quoted executable and the quoted arguments, separated by blanks.
    static std::wstring BuildCommandLine(const std::wstring& exe, const std::vector<std::wstring>& arguments);

    QV_CTAGS_RESULT Run();
    void Cancel();

private:
    bool RunChild(QV_CTAGS_RESULT& result);

    std::wstring m_exe, m_folder;
    bool m_subFolders;
    HANDLE m_cancelEvent;
    std::atomic<bool> m_cancelled{false};
};
