// CQVTagsFileDlg and CQVTagsProgressDlg: choosing the folder, running ctags while the progress
// window shows, and deleting tag files.
#include "search/CQVTagsFileDlg.h"

#include <shlwapi.h>

#include <algorithm>
#include <cwchar>

#include "base/Folders.h"
#include "base/Utility.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"

namespace {

// This section and key are shared by LoadSubFolderOption and SaveSubFolderOption. Changing either
// name loses the choice that earlier runs stored.
constexpr wchar_t kTagsOptionSection[] = L"Tags";
constexpr wchar_t kSubFolderKey[] = L"SubFolder";
// Failure lists longer than this are cut in the message.
constexpr size_t kListedFiles = 20;

// Turns a Win32 error code into the system's message followed by the number in parentheses. When
// the system has no text for the code, the number stands alone, so the result is never empty.
std::wstring TagsErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the function allocates the text itself and stores its address through
    // the pointer passed as the buffer, hence the cast. IGNORE_INSERTS is needed because no
    // arguments are supplied for messages that contain %1 and the like.
    const DWORD n = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                     nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring result = n && text ? std::wstring(text, n) : std::wstring();
    if (text)
        ::LocalFree(text);
    // System messages end in a line break, which would push the code onto a line of its own.
    while (!result.empty() && (result.back() == L'\n' || result.back() == L'\r'))
        result.pop_back();
    const std::wstring code = L"(" + std::to_wstring(error) + L")";
    return result.empty() ? code : result + L" " + code;
}

void AppendTagFileList(std::wstring& text, UINT headingId, const std::vector<std::wstring>& files)
{
    // An empty list adds nothing, not even the heading, so callers can pass each list without
    // checking it first.
    if (files.empty())
        return;
    text += L"\n\n" + LoadResourceString(headingId);
    for (size_t i = 0; i < files.size() && i < kListedFiles; ++i)
        text += L"\n" + files[i];
    // With 25 files, 20 are listed and the dots stand for the other 5. With exactly 20 no dots
    // appear.
    if (files.size() > kListedFiles)
        text += L"\n...";
}

// The first lines of ctags's output, each cut to a length a message box can show, and how many
// lines were left out.
std::wstring ShownCtagsOutput(const std::wstring& output)
{
    std::wstring shown;
    size_t lines = 0, start = 0;
    // The last line has no line break after it, so end falls back to output.size() and start
    // becomes size() + 1, which ends the loop.
    while (start <= output.size()) {
        size_t end = output.find(L'\n', start);
        if (end == std::wstring::npos)
            end = output.size();
        if (lines < CQVTagsProgressDlg::kShownLines) {
            const size_t length = end - start;
            // The break goes before each line but the first, so the shown text does not end in
            // one.
            if (lines)
                shown += L'\n';
            shown.append(output, start, std::min(length, CQVTagsProgressDlg::kShownLineLength));
            if (length > CQVTagsProgressDlg::kShownLineLength)
                shown += L'…';
        }
        // Lines past the limit are still counted, because the number left out is worked out from
        // this total: 25 lines show 20 and report 5.
        ++lines;
        start = end + 1;
    }
    if (lines > CQVTagsProgressDlg::kShownLines)
        shown += L'\n' + FillPlaceholder(LoadResourceString(IDS_QV_TAGS_MORE_LINES),
                                         std::to_wstring(lines - CQVTagsProgressDlg::kShownLines));
    return shown;
}

}  // namespace

// ---- CQVTagsProgressDlg ------------------------------------------------------------------------

CQVTagsProgressDlg::CQVTagsProgressDlg(std::wstring exe, std::wstring folder, bool subFolders)
    : m_run(std::move(exe), std::move(folder), subFolders)
{
}

// The folder is copied into m_run before deletion is moved from, because members are initialized
// in the order the class declares them and m_run comes before m_deletion. Declaring them the other
// way round would hand m_run a moved-from folder. The empty program name does no harm, since the
// worker never calls Run while m_deleting is set.
CQVTagsProgressDlg::CQVTagsProgressDlg(QV_TAGS_DELETION deletion)
    : m_run(std::wstring(), deletion.folder, false), m_deleting(true), m_deletion(std::move(deletion))
{
}

CQVTagsProgressDlg::~CQVTagsProgressDlg()
{
    // The worker uses members of this object, and destroying a std::thread that is still joinable
    // ends the program. After OnDone has joined it, there is nothing left to do here.
    if (m_worker.joinable()) {
        // Both stops are set because each kind of work watches its own: DeleteTags polls m_stop, a
        // ctags run is ended by Cancel.
        m_stop = true;
        m_run.Cancel();
        m_worker.join();
    }
}

LRESULT CQVTagsProgressDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    CenterWindowOverOwner(m_hWnd, GetParent());
    if (m_deleting) {
        ::SetWindowTextW(m_hWnd, LoadResourceString(IDS_QV_TAGS_DELETING_CAPTION).c_str());
        ::SetDlgItemTextW(m_hWnd, IDC_QV_TAGS_PROGRESS_TEXT, LoadResourceString(IDS_QV_TAGS_DELETING).c_str());
    }
    // The handle is copied so that the worker posts to a fixed window and does not read m_hWnd
    // from another thread.
    HWND window = m_hWnd;
    // The thread starts last, after the texts are set. Even if it finishes at once, its IDOK is
    // posted and waits in the queue until this handler has returned.
    m_worker = std::thread([this, window] {
        if (m_deleting)
            m_deleteResult =
                CQVTagsFileDlg::DeleteTags(m_deletion.name, m_deletion.folder, m_deletion.subFolders, &m_stop);
        else
            m_result = m_run.Run();
        // The result must be written before this flag and the flag set before the post. OnDone
        // ignores an IDOK that arrives while the flag is clear, and as the worker posts only once,
        // the window would then stay open.
        m_finished = true;
        ::PostMessageW(window, WM_COMMAND, IDOK, 0);
    });
    return TRUE;
}

LRESULT CQVTagsProgressDlg::OnDone(WORD, WORD, HWND, BOOL&)
{
    // Only the worker's IDOK, once it has finished, ends the dialog: Enter does nothing while
    // the work goes on, and the window never waits for it.
    if (!m_finished || !m_worker.joinable())
        return 0;
    // The worker has at most its PostMessageW call left, so this join is short. It also makes the
    // results readable here, and a second IDOK is turned away because the thread is no longer
    // joinable.
    m_worker.join();
    // What the work reports decides, not m_stop: a stop pressed after the last folder was handled
    // still ends with IDOK.
    const bool stopped = m_deleting ? m_deleteResult.stopped : m_result.outcome == QV_CTAGS_OUTCOME::kCancelled;
    EndDialog(stopped ? IDCANCEL : IDOK);
    return 0;
}

// Asks the work to stop but leaves the dialog open. The worker notices, returns and posts IDOK,
// and OnDone then closes the window. The button is disabled to show that the request was taken.
LRESULT CQVTagsProgressDlg::OnStop(WORD, WORD, HWND, BOOL&)
{
    m_stop = true;
    m_run.Cancel();
    if (HWND stop = GetDlgItem(IDCANCEL))
        ::EnableWindow(stop, FALSE);
    return 0;
}

std::wstring CQVTagsProgressDlg::GetResultText() const { return DescribeResult(m_result); }

std::wstring CQVTagsProgressDlg::DescribeResult(const QV_CTAGS_RESULT& result)
{
    // On a failure the most telling reason wins: ctags's own output, then a missing program named
    // by its path, then the system's text for the error, and last the exit code when no error was
    // recorded.
    switch (result.outcome) {
    case QV_CTAGS_OUTCOME::kCreated: {
        std::wstring text = LoadResourceString(IDS_QV_TAGS_CREATED);
        if (!result.output.empty())
            text += L"\n\n" + ShownCtagsOutput(result.output);
        return text;
    }
    case QV_CTAGS_OUTCOME::kCancelled:
        return LoadResourceString(IDS_QV_TAGS_CANCELLED);
    default: {
        std::wstring text = LoadResourceString(IDS_QV_TAGS_FAILED);
        if (!result.output.empty())
            text += L"\n\n" + ShownCtagsOutput(result.output);
        else if ((result.error == ERROR_FILE_NOT_FOUND || result.error == ERROR_PATH_NOT_FOUND) &&
                 !result.program.empty())
            text += L"\n\n" + FillPlaceholder(LoadResourceString(IDS_QV_TAGS_NO_CTAGS), result.program);
        else if (result.error)
            text += L"\n\n" + TagsErrorText(result.error);
        else
            text += L"\n\n" + FillPlaceholder(LoadResourceString(IDS_QV_TAGS_EXIT_CODE), std::to_wstring(result.exitCode));
        return text;
    }
    }
}

// ---- CQVTagsFileDlg ----------------------------------------------------------------------------

CQVTagsFileDlg::CQVTagsFileDlg(std::wstring folder, CQVHistoryData* history, bool closeAfterCreate)
    : m_pHistory(history), m_closeAfterCreate(closeAfterCreate), m_exe(CQVCtagsRun::GetDefaultExecutable())
{
    m_switch.m_folder = std::move(folder);
}

// Returns 0 when nothing is stored. Text that does not start with a number also gives 0, since
// wcstol converts nothing. The callers treat only the value 1 as including sub-folders.
int CQVTagsFileDlg::LoadSubFolderOption()
{
    std::wstring value;
    if (!CQVProfile::GetInstance()->GetString(kTagsOptionSection, kSubFolderKey, GetSettingsIniPath().c_str(), value))
        return 0;
    return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10));
}

void CQVTagsFileDlg::SaveSubFolderOption(int value)
{
    CQVProfile::GetInstance()->WriteInt(kTagsOptionSection, kSubFolderKey, value, GetSettingsIniPath().c_str());
}

LRESULT CQVTagsFileDlg::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&)
{
    m_switch.Exchange(m_hWnd, false);
    CenterWindowOverOwner(m_hWnd, GetParent());
    // The history is filled in before the stored option is loaded, and the second Exchange then
    // shows both in the controls.
    m_switch.FillHistory(m_pHistory, QV_HISTORY_TAGS);
    m_switch.m_subFolder = LoadSubFolderOption();
    m_switch.Exchange(m_hWnd, false);
    UpdateButtons();
    return TRUE;
}

// Create and Delete are usable only with a folder. Each handler that changes the folder calls this
// afterwards, or the buttons would keep the state of the previous one.
void CQVTagsFileDlg::UpdateButtons()
{
    const bool folder = m_switch.HasFolder();
    for (int id : {IDC_QV_TAGS_CREATE, IDC_QV_TAGS_DELETE})
        if (HWND button = GetDlgItem(id))
            ::EnableWindow(button, folder);
}

LRESULT CQVTagsFileDlg::OnSelChange(WORD, WORD, HWND, BOOL&)
{
    m_switch.TakeSelection(m_hWnd);
    UpdateButtons();
    return 0;
}

LRESULT CQVTagsFileDlg::OnEditChange(WORD, WORD, HWND, BOOL&)
{
    m_switch.Exchange(m_hWnd, true);
    UpdateButtons();
    return 0;
}

LRESULT CQVTagsFileDlg::OnBrowse(WORD, WORD, HWND, BOOL&)
{
    m_switch.Browse(m_hWnd);
    UpdateButtons();
    return 0;
}

LRESULT CQVTagsFileDlg::OnParent(WORD, WORD, HWND, BOOL&)
{
    m_switch.GoToParent(m_hWnd);
    UpdateButtons();
    return 0;
}

// The sub-folder choice is stored here and nowhere else in this dialog. That is why CreateTags
// closes the window by posting IDCANCEL instead of calling EndDialog itself.
LRESULT CQVTagsFileDlg::OnCancel(WORD, WORD, HWND, BOOL&)
{
    m_switch.Exchange(m_hWnd, true);
    SaveSubFolderOption(m_switch.m_subFolder);
    EndDialog(IDCANCEL);
    return 0;
}

LRESULT CQVTagsFileDlg::OnDelete(WORD, WORD, HWND, BOOL&)
{
    // The controls are read again here, so the deletion uses what the window shows now.
    if (!m_switch.Exchange(m_hWnd, true) || !m_switch.HasFolder())
        return 0;
    // A large tree takes its time: the walk runs beside the window, which offers the stop.
    CQVTagsProgressDlg progress(QV_TAGS_DELETION{L"tags", m_switch.m_folder, m_switch.m_subFolder == 1});
    // The return value is not needed: a stopped walk is marked in the result, and DescribeDeletion
    // puts that before the counts.
    progress.DoModal(m_hWnd);
    ShowMessage(DescribeDeletion(progress.GetDeleteResult()), IDS_QV_TAGS_DELETE_CAPTION);
    return 0;
}

LRESULT CQVTagsFileDlg::OnCreate(WORD, WORD, HWND, BOOL&)
{
    CreateTags();
    return 0;
}

void CQVTagsFileDlg::CreateTags()
{
    if (!m_switch.Exchange(m_hWnd, true) || !m_switch.HasFolder())
        return;
    // One copy serves the run, the history and the combo box, so all three get the same folder.
    const std::wstring folder = m_switch.m_folder;
    CQVTagsProgressDlg progress(m_exe, folder, m_switch.m_subFolder == 1);
    const INT_PTR ended = progress.DoModal(m_hWnd);
    ShowMessage(progress.GetResultText(), IDS_QV_TAGS_CREATE_CAPTION);
    // The folder is remembered whatever the outcome, including a failed or stopped run.
    if (m_pHistory) {
        m_pHistory->AddItem(QV_HISTORY_TAGS, folder);
        m_pHistory->SetCurrent(QV_HISTORY_TAGS, folder);
    }
    if (m_switch.GetCombo().m_hWnd)
        m_switch.GetCombo().PromoteItem(folder, 0);
    // IDOK means only that the run was not stopped, so a failed run closes the dialog as well. The
    // message is posted so that this handler returns before OnCancel ends the dialog.
    if (ended == IDOK && m_closeAfterCreate)
        ::PostMessageW(m_hWnd, WM_COMMAND, IDCANCEL, 0);
}

void CQVTagsFileDlg::ShowMessage(const std::wstring& text, UINT captionId)
{
    // Stored before the message box, which blocks until the user closes it.
    m_lastMessage = text;
    MessageBoxWithResourceCaption(m_hWnd, text.c_str(), captionId, MB_OK | MB_ICONINFORMATION);
}

// Guards DeleteTags against removing an unrelated file that merely has the right name. Only the
// first 4096 bytes are examined, and a file that cannot be opened or read counts as no tag file.
bool CQVTagsFileDlg::LooksLikeTagFile(const std::wstring& path)
{
    // The wide sharing mode lets the file be opened while another program has it open.
    // OPEN_REPARSE_POINT opens a link itself instead of following it to its target.
    HANDLE file = ::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    char head[4096];
    DWORD got = 0;
    const BOOL read = ::ReadFile(file, head, sizeof head, &got, nullptr);
    ::CloseHandle(file);
    if (!read)
        return false;
    if (got == 0)
        return true;
    const std::string text(head, got);
    if (text.compare(0, 6, "!_TAG_") == 0)
        return true;
    // A tag line: a name, a TAB, a file name, a TAB, then an address (a line number or a
    // search pattern).
    const size_t first = text.find('\t');
    // The name before the first TAB must not be empty. For "main", TAB, "main.c", TAB, "12", first
    // is 4, second is 11 and the address starts with '1', so the line is accepted.
    if (first == 0 || first == std::string::npos)
        return false;
    const size_t second = text.find('\t', first + 1);
    if (second == std::string::npos || second == first + 1 || second + 1 >= text.size())
        return false;
    const size_t lineEnd = text.find('\n');
    // Both TABs have to be on the first line. Otherwise ordinary text with a TAB on each of two
    // lines could pass.
    if (lineEnd != std::string::npos && lineEnd < second)
        return false;
    const char address = text[second + 1];
    return (address >= '0' && address <= '9') || address == '/' || address == '?';
}

QV_TAGS_DELETE_RESULT CQVTagsFileDlg::DeleteTags(const std::wstring& name, const std::wstring& folder, bool subFolders,
                                                 const std::atomic<bool>* stop)
{
    QV_TAGS_DELETE_RESULT result;
    std::wstring top = folder;
    // Trailing backslashes go, but three characters stay so that a drive root keeps its own:
    // "C:\src\" becomes "C:\src", while "C:\" is unchanged. The folder must not be empty, because
    // current.back() is called on it below.
    while (top.size() > 3 && top.back() == L'\\')
        top.pop_back();
    // An explicit stack: a deep tree cannot overflow the thread's stack.
    std::vector<std::wstring> pending = {top};
    while (!pending.empty()) {
        // Checked once for each folder, so a stop takes effect before the next folder and what was
        // already deleted stays in the result.
        if (stop && *stop) {
            result.stopped = true;
            break;
        }
        const std::wstring current = pending.back();
        pending.pop_back();
        const std::wstring base = current.back() == L'\\' ? current : current + L"\\";
        const std::wstring path = base + name;
        const DWORD attributes = ::GetFileAttributesW(path.c_str());
        // A missing file is the normal case and is not reported. A directory of that name is not a
        // candidate either.
        if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
            // A link is skipped without being opened, and the attribute test comes first for that
            // reason.
            if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) || !LooksLikeTagFile(path))
                result.skipped.push_back(path);
            else if (::DeleteFileW(path.c_str()))
                ++result.deleted;
            else
                result.failed.push_back(path);
        }
        if (!subFolders)
            continue;
        WIN32_FIND_DATAW data;
        HANDLE find = ::FindFirstFileExW((base + L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr, 0);
        // A folder that cannot be listed is passed over and the walk goes on with the others.
        if (find == INVALID_HANDLE_VALUE)
            continue;
        std::vector<std::wstring> below;
        do {
            // In a do-while loop, continue jumps to the condition, so FindNextFileW still moves
            // on. Leaving out reparse points keeps the walk inside the tree and out of link
            // cycles.
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
                continue;
            // Following "." or ".." would visit the same folder again without end, or climb out of
            // the chosen one.
            if (std::wcscmp(data.cFileName, L".") == 0 || std::wcscmp(data.cFileName, L"..") == 0)
                continue;
            below.push_back(base + data.cFileName);
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
        // In name order, the first on top of the stack.
        pending.insert(pending.end(), below.rbegin(), below.rend());
    }
    return result;
}

std::wstring CQVTagsFileDlg::DescribeDeletion(const QV_TAGS_DELETE_RESULT& result)
{
    std::wstring text = result.stopped ? LoadResourceString(IDS_QV_TAGS_DELETE_STOPPED) + L"\n\n" : std::wstring();
    // A stopped walk still reports its count and lists, since the files deleted before the stop
    // are gone.
    if (result.deleted > 0)
        text += LoadResourceString(IDS_QV_TAGS_DELETED) +
                FillPlaceholder(LoadResourceString(IDS_QV_TAGS_DELETED_COUNT), std::to_wstring(result.deleted));
    else
        text += LoadResourceString(IDS_QV_TAGS_NONE_DELETED);
    AppendTagFileList(text, IDS_QV_TAGS_DELETE_FAILED, result.failed);
    AppendTagFileList(text, IDS_QV_TAGS_DELETE_SKIPPED, result.skipped);
    return text;
}
