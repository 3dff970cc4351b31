// Handing an update install that was cut short to the helper at the editor's start.
#include "frame/CutShortUpdate.h"

#include <shellapi.h>

#include "base/UpdateRules.h"
#include "base/Utility.h"
#include "base/VersionInfo.h"
#include "platform/WideFormat.h"
#include "resources/MainFrameIds.h"

namespace {

enum class JournalAccess { Writable, Denied, Held };

// Whether this user may change the program folder's files: the journal is opened for writing and
// deleting, as the finishing work needs, and closed again at once. Only a refusal of the rights
// asks for elevation; a journal that another program holds open (the update job writing it, or a
// scanner for a moment) is retried for a little while and then taken for a running update.
JournalAccess ProbeJournal(const std::wstring& journal)
{
    for (int attempt = 0;; ++attempt) {
        HANDLE file = CreateFileW(journal.c_str(), GENERIC_WRITE | DELETE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING, 0,
                                  nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return JournalAccess::Writable;
        }
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED)
            return JournalAccess::Denied;
        if (error != ERROR_SHARING_VIOLATION && error != ERROR_LOCK_VIOLATION)
            return JournalAccess::Writable;  // gone meanwhile: the helper finds nothing left to do
        if (attempt == 10)
            return JournalAccess::Held;
        Sleep(200);
    }
}

// The notice shown while the start waits: a caption, the text and a button that stops the wait.
// Lives on the waiting thread; `stopped` is read by the same thread after its messages ran.
class StartNotice {
public:
    ~StartNotice()
    {
        if (m_window)
            DestroyWindow(m_window);
        if (m_font)
            DeleteObject(m_font);
    }
    bool Shown() const { return m_window != nullptr; }
    HWND Window() const { return m_window; }
    bool Stopped() const { return m_stopped; }

    void Show(const std::wstring& text, const std::wstring& button)
    {
        const HINSTANCE instance = GetModuleHandleW(nullptr);
        WNDCLASSEXW type{sizeof type};
        if (!GetClassInfoExW(instance, kStartNoticeClass, &type)) {
            type.lpfnWndProc = &StartNotice::Procedure;
            type.hInstance = instance;
            type.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            type.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            type.lpszClassName = kStartNoticeClass;
            type.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(IDR_MAINFRAME));
            RegisterClassExW(&type);
        }
        NONCLIENTMETRICSW metrics{sizeof metrics};
        if (SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0))
            m_font = CreateFontIndirectW(&metrics.lfMessageFont);
        const HFONT font = m_font ? m_font : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
        // The text's height at a fixed width decides the window's.
        RECT textBox{0, 0, 420, 0};
        HDC dc = GetDC(nullptr);
        const HGDIOBJ before = SelectObject(dc, font);
        DrawTextW(dc, text.c_str(), -1, &textBox, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX);
        SelectObject(dc, before);
        ReleaseDC(nullptr, dc);
        const int margin = 14, buttonWidth = 130, buttonHeight = 26;
        RECT frame{0, 0, textBox.right + 2 * margin, textBox.bottom + buttonHeight + 3 * margin};
        const DWORD style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
        AdjustWindowRectEx(&frame, style, FALSE, WS_EX_DLGMODALFRAME);
        RECT work{};
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
        const int width = frame.right - frame.left, height = frame.bottom - frame.top;
        m_window = CreateWindowExW(WS_EX_DLGMODALFRAME, kStartNoticeClass, L"Vemo", style,
                                   work.left + (work.right - work.left - width) / 2,
                                   work.top + (work.bottom - work.top - height) / 2, width, height, nullptr, nullptr,
                                   instance, this);
        if (!m_window)
            return;
        HWND label = CreateWindowExW(0, L"Static", text.c_str(), WS_CHILD | WS_VISIBLE | SS_LEFT | SS_NOPREFIX, margin,
                                     margin, textBox.right, textBox.bottom, m_window, nullptr, instance, nullptr);
        const std::wstring caption = button.empty() ? ::LoadResourceString(IDS_UPDATE_STOP_WAITING) : button;
        HWND stop = CreateWindowExW(0, L"Button", caption.c_str(), WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                                      margin + textBox.right - buttonWidth, textBox.bottom + 2 * margin, buttonWidth,
                                      buttonHeight, m_window, reinterpret_cast<HMENU>(IDCANCEL), instance, nullptr);
        for (HWND child : {label, stop})
            SendMessageW(child, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
        ShowWindow(m_window, SW_SHOWNORMAL);
        SetForegroundWindow(m_window);
        // Enter, Space and Esc stop the wait as the button does (the waiting loop passes the keys
        // through the dialog keys).
        SetFocus(stop);
    }

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_NCCREATE)
            SetWindowLongPtrW(window, GWLP_USERDATA,
                              reinterpret_cast<LONG_PTR>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams));
        auto* self = reinterpret_cast<StartNotice*>(GetWindowLongPtrW(window, GWLP_USERDATA));
        switch (message) {
        case DM_GETDEFID:
            // The dialog keys ask which button Enter presses: the only one, stop waiting.
            return MAKELRESULT(IDCANCEL, DC_HASDEFID);
        case WM_COMMAND:
            // IDOK: Enter while the focus is elsewhere (another program took the foreground).
            if (LOWORD(wParam) != IDCANCEL && LOWORD(wParam) != IDOK)
                break;
            [[fallthrough]];
        case WM_CLOSE:
            if (self) {
                self->m_stopped = true;
                self->m_window = nullptr;
            }
            DestroyWindow(window);
            return 0;
        default:
            break;
        }
        return DefWindowProcW(window, message, wParam, lParam);
    }

    HWND m_window = nullptr;
    HFONT m_font = nullptr;
    bool m_stopped = false;
};

QV_FINISHING_HELPER_RUN RunHelperThroughShell(const std::wstring& programFolder, const std::wstring& helper,
                                              bool elevated)
{
    QV_FINISHING_HELPER_RUN run;
    SHELLEXECUTEINFOW info{sizeof info};
    info.fMask = SEE_MASK_NOCLOSEPROCESS | SEE_MASK_FLAG_NO_UI;
    info.lpVerb = elevated && !IsWindowsMajor5() ? L"runas" : nullptr;
    info.lpFile = helper.c_str();
    info.lpParameters = kFinishUpdateCommand;
    info.nShow = SW_SHOWNORMAL;
    if (!ShellExecuteExW(&info)) {
        const DWORD error = GetLastError();
        run.startError = error ? error : ERROR_GEN_FAILURE;
        return run;
    }
    if (!info.hProcess) {
        run.startError = ERROR_GEN_FAILURE;
        return run;
    }
    // The helper shows its own windows (the editors it closes ask about their documents) and its
    // messages: they may come to the front. A notice says what this start waits for.
    AllowSetForegroundWindow(GetProcessId(info.hProcess));
    if (!WaitShowingNotice(info.hProcess, nullptr, FormatResource(IDS_UPDATE_WAITING_FOR_HELPER, programFolder))) {
        CloseHandle(info.hProcess);
        run.stopped = true;
        return run;
    }
    if (!GetExitCodeProcess(info.hProcess, &run.exitCode))
        run.exitCode = 0;
    CloseHandle(info.hProcess);
    return run;
}

// Whether an update job, or a helper putting a cut-short install right, holds the update lock.
// A lock made by an elevated helper may refuse this user even the look: it is there all the same.
bool UpdateWorkRuns()
{
    HANDLE lock = OpenMutexW(SYNCHRONIZE, FALSE, kUpdateJobMutexName);
    if (lock) {
        CloseHandle(lock);
        return true;
    }
    return GetLastError() == ERROR_ACCESS_DENIED;
}

bool IsFile(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// A take-back while this editor's program ran renamed that program aside
// ("<file>.vemo-new.vemo-old-<tag>") and could not always delete it then: once the folder is
// whole, such copies go (one still running stays until a later start).
void DeleteProgramsRenamedAside(const std::wstring& programFolder)
{
    WIN32_FIND_DATAW found;
    HANDLE find = FindFirstFileW((programFolder + L"*.vemo-new.vemo-old-*").c_str(), &found);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            DeleteFileW((programFolder + found.cFileName).c_str());
    } while (FindNextFileW(find, &found));
    FindClose(find);
}

// The name of a session-wide object of the program folder: the prefix and a hash of the folder.
// One folder has one name however it was reached: the hash is of the folder's long path (not an
// 8.3 short name some launchers pass) in capitals.
std::wstring FolderObjectName(const wchar_t* prefix, const std::wstring& programFolder)
{
    std::wstring upper = programFolder;
    std::wstring longPath(32768, L'\0');
    const DWORD length = GetLongPathNameW(programFolder.c_str(), &longPath[0], static_cast<DWORD>(longPath.size()));
    if (length > 0 && length < longPath.size())
        upper.assign(longPath, 0, length);
    if (!upper.empty())
        CharUpperBuffW(&upper[0], static_cast<DWORD>(upper.size()));
    unsigned long long hash = 1469598103934665603ull;
    for (wchar_t c : upper) {
        hash ^= static_cast<unsigned short>(c);
        hash *= 1099511628211ull;
    }
    return FormatText(L"%ls%016llx", prefix, hash);
}

}  // namespace

std::wstring CutShortUpdateText(const std::wstring& programFolder)
{
    return FormatResource(IDS_UPDATE_CUT_SHORT_AT_START, programFolder);
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder, bool anotherEditorRuns,
                                              const QV_RUN_FINISHING_HELPER& runHelper,
                                              const QV_WAIT_FOR_UPDATE_WORK& waitForWork,
                                              const std::function<void(const std::wstring&)>& tell)
{
    const std::wstring journal = programFolder + kUpdateJournalFileName;
    if (!IsFile(journal)) {
        // An update job at work now (downloading, asking its questions, closing the editors) would
        // find an editor opened meanwhile holding the program: this start waits for it.
        if (!waitForWork())
            return QV_CUT_SHORT_START::Stopped;
        if (!IsFile(journal)) {
            if (!anotherEditorRuns)
                DeleteProgramsRenamedAside(programFolder);
            return QV_CUT_SHORT_START::None;
        }
        // The job was cut short meanwhile: its journal is handed over as any other.
    }
    if (anotherEditorRuns) {
        if (!waitForWork())
            return QV_CUT_SHORT_START::Stopped;
        return IsFile(journal) ? QV_CUT_SHORT_START::NotWhole : QV_CUT_SHORT_START::None;
    }
    // Nobody may change a read-only file, not even as administrator: no elevation would help.
    const DWORD journalAttributes = GetFileAttributesW(journal.c_str());
    if (journalAttributes == INVALID_FILE_ATTRIBUTES)
        return QV_CUT_SHORT_START::None;  // a finishing job deleted it meanwhile
    if (journalAttributes & FILE_ATTRIBUTE_READONLY) {
        tell(FormatResource(IDS_UPDATE_JOURNAL_READ_ONLY_AT_START, journal));
        return QV_CUT_SHORT_START::NotWhole;
    }
    // A cut between moving the old helper aside and putting the new one in place leaves none.
    const std::wstring helper = programFolder + L"VemoHelper.exe";
    // Update work going on now is waited for, and the hand-over tried again; a few rounds, so a
    // journal that stays held without any work running does not keep this start for good.
    for (int round = 0; round < 3; ++round) {
        if (!IsFile(journal))
            return QV_CUT_SHORT_START::None;
        const JournalAccess access = ProbeJournal(journal);
        if (access == JournalAccess::Held) {
            if (!waitForWork())
                return QV_CUT_SHORT_START::Stopped;
            continue;
        }
        if (!IsFile(helper)) {
            tell(FormatResource(IDS_UPDATE_HELPER_MISSING_AT_START, programFolder));
            return QV_CUT_SHORT_START::NotWhole;
        }
        const QV_FINISHING_HELPER_RUN run = runHelper(helper, access == JournalAccess::Denied);
        if (run.stopped)
            return QV_CUT_SHORT_START::Stopped;
        if (run.startError == ERROR_FILE_NOT_FOUND || run.startError == ERROR_PATH_NOT_FOUND) {
            tell(FormatResource(IDS_UPDATE_HELPER_MISSING_AT_START, programFolder));
            return QV_CUT_SHORT_START::NotWhole;
        }
        if (run.startError) {
            tell(CutShortUpdateText(programFolder));
            return QV_CUT_SHORT_START::NotWhole;
        }
        switch (run.exitCode) {
        case kFinishUpdateWhole:
            if (!IsFile(journal))
                return QV_CUT_SHORT_START::None;
            break;
        case kFinishUpdateTakenBack:
            if (!IsFile(journal))
                return QV_CUT_SHORT_START::TakenBack;
            break;
        case kFinishUpdateBusy:
            if (!waitForWork())
                return QV_CUT_SHORT_START::Stopped;
            continue;
        case kFinishUpdateFailed:
        case kFinishUpdateEditorsOpen:
            return QV_CUT_SHORT_START::NotWhole;  // the helper told the user what to do
        case 0:
            // A helper from before this editor answers 0 to a command it does not know; it puts
            // the folder right at its start when it can.
            if (!IsFile(journal))
                return QV_CUT_SHORT_START::None;
            tell(FormatResource(IDS_UPDATE_HELPER_TOO_OLD_AT_START, programFolder));
            return QV_CUT_SHORT_START::NotWhole;
        default:
            // Crashed, ended from the task manager or by the log-off: the next start tries again.
            if (!IsFile(journal))
                return QV_CUT_SHORT_START::None;
            tell(FormatResource(IDS_UPDATE_HELPER_ENDED_AT_START, programFolder));
            return QV_CUT_SHORT_START::NotWhole;
        }
        break;  // the helper said the folder is whole, yet the journal is still there
    }
    if (!IsFile(journal))
        return QV_CUT_SHORT_START::None;
    tell(FormatResource(IDS_UPDATE_NOT_PUT_RIGHT_AT_START, programFolder));
    return QV_CUT_SHORT_START::NotWhole;
}

QV_CUT_SHORT_START HandOverWithFolderLocks(const std::wstring& programFolder, HANDLE* mark,
                                           const QV_RUN_FINISHING_HELPER& runHelper,
                                           const QV_WAIT_FOR_UPDATE_WORK& waitForWork,
                                           const std::function<void(const std::wstring&)>& tell,
                                           DWORD noticeAfterMs)
{
    // A start lock made by an elevated editor refuses this user: the start goes on without it,
    // as the mark of such an editor tells the rest.
    HANDLE startLock = CreateMutexW(nullptr, FALSE, FolderObjectName(L"Local\\VemoStartOf", programFolder).c_str());
    if (startLock &&
        !WaitShowingNotice(startLock, nullptr, FormatResource(IDS_UPDATE_RUNNING_AT_START, programFolder),
                           noticeAfterMs)) {
        CloseHandle(startLock);
        return QV_CUT_SHORT_START::Stopped;
    }
    const bool first = *mark ? true : TakeEditorMark(programFolder, mark);
    const QV_CUT_SHORT_START outcome =
        HandCutShortUpdateToHelper(programFolder, !first, runHelper, waitForWork, tell);
    if (startLock) {
        ReleaseMutex(startLock);
        CloseHandle(startLock);
    }
    return outcome;
}

QV_CUT_SHORT_START HandCutShortUpdateToHelper(const std::wstring& programFolder)
{
    // Held until the process ends: later starts of this folder know an editor of it runs.
    static HANDLE mark = nullptr;
    return HandOverWithFolderLocks(
        programFolder, &mark,
        [&](const std::wstring& helper, bool elevated) { return RunHelperThroughShell(programFolder, helper, elevated); },
        [&] {
            if (!UpdateWorkRuns())
                return true;
            return WaitShowingNotice(nullptr, [] { return !UpdateWorkRuns(); },
                                     FormatResource(IDS_UPDATE_RUNNING_AT_START, programFolder));
        },
        [](const std::wstring& text) {
            MessageBoxWithResourceCaption(nullptr, text.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONWARNING);
        });
}

bool TakeEditorMark(const std::wstring& programFolder, HANDLE* mark)
{
    SetLastError(ERROR_SUCCESS);
    *mark = CreateMutexW(nullptr, FALSE, FolderObjectName(L"Local\\VemoEditorOf", programFolder).c_str());
    const DWORD error = GetLastError();
    if (!*mark)
        return error != ERROR_ACCESS_DENIED;  // one made by an elevated editor refuses this user
    return error != ERROR_ALREADY_EXISTS;
}

bool WaitShowingNotice(HANDLE object, const std::function<bool()>& over, const std::wstring& text,
                       DWORD noticeAfterMs, const std::wstring& button)
{
    const ULONGLONG start = GetTickCount64();
    StartNotice notice;
    for (;;) {
        if (over && over())
            return true;
        const DWORD waited =
            MsgWaitForMultipleObjects(object ? 1 : 0, object ? &object : nullptr, FALSE, 200, QS_ALLINPUT);
        // A mutex whose holder ended without letting go is this thread's all the same.
        if (object && (waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED_0))
            return true;
        if (waited == WAIT_FAILED) {
            if (object)
                WaitForSingleObject(object, INFINITE);
            else
                Sleep(200);
        }
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            if (message.message == WM_QUIT) {
                PostQuitMessage(static_cast<int>(message.wParam));
                return false;
            }
            if (notice.Shown() && IsDialogMessageW(notice.Window(), &message))
                continue;
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        if (notice.Stopped())
            return false;
        if (!notice.Shown() && GetTickCount64() - start >= noticeAfterMs)
            notice.Show(text, button);
    }
}

bool StartProgramAgain(const std::wstring& programFolder, const wchar_t* commandLine)
{
    const std::wstring program = programFolder + L"Vemo.exe";
    std::wstring line = L"\"" + program + L"\"";
    if (commandLine && *commandLine)
        line += std::wstring(L" ") + commandLine;
    STARTUPINFOW startup{sizeof startup};
    PROCESS_INFORMATION process{};
    if (!CreateProcessW(program.c_str(), &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process))
        return false;
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
    return true;
}
