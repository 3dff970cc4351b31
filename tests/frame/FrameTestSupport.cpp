// Helpers of the frame tests.
#include "FrameTestSupport.h"
#include <commctrl.h>
#include <gtest/gtest.h>
#include "base/Folders.h"
#include "base/UpdateRules.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "tests/support/FileBytes.h"
#include "tests/support/SaveBitmap.h"
#include "frame/CQVMainFrameList.h"
#include "platform/AppModule.h"
#include "settings/CQVProfile.h"
#include "settings/CQVSettings.h"

namespace {

// Frames record their tabs in the process's tab history, which the exit saves in the settings
// folder this program shares with the editor built beside it: the tests' scratch files then
// showed in that editor's tab-history menu. Saving it is switched off before the exit.
class TabHistoryKeptOut : public ::testing::Environment {
public:
    void TearDown() override
    {
        // The mask clears one bit and leaves the rest of the flag as it was: 0x40003 becomes 0x3.
        CQVSettings::GetInstance()->ChangeOptions([](CQVOptionSet& o) { o.historyFlag &= ~0x40000; });
    }
};
// Registered while the program's globals are set up, so before RUN_ALL_TESTS. GoogleTest owns the
// object from here on and deletes it, so nothing here may.
const auto* const g_tabHistoryKeptOut = ::testing::AddGlobalTestEnvironment(new TabHistoryKeptOut);

// Every frame asks at its start whether to check for updates while the settings have no answer,
// and checks once a day when they say yes. The test frames, and the editor built beside this
// program (which the tests start with the same settings), are told not to check before any of
// them starts.
class UpdateCheckOff : public ::testing::Environment {
public:
    void SetUp() override
    {
        CQVSettings* settings = CQVSettings::GetInstance();
        // Changed in this process first; the editor started by a test learns of it only through
        // the saved settings.
        settings->ChangeOptions([](CQVOptionSet& o) { o.updateCheck = QV_UPDATE_CHECK_OFF; });
        if (settings->GetBackup().updateCheck != QV_UPDATE_CHECK_OFF)
            settings->Save();
    }
};
const auto* const g_updateCheckOff = ::testing::AddGlobalTestEnvironment(new UpdateCheckOff);

}  // namespace

void PumpMessages()
{
    MSG msg;
    // A null window takes messages of every window of this thread as well as those posted to the
    // thread itself. A WM_QUIT is removed like the others and does not end the loop; only an empty
    // queue does.
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

std::wstring FrameShotsFolder()
{
    wchar_t folder[MAX_PATH] = {};
    const DWORD n = GetEnvironmentVariableW(L"VEMO_FRAME_SHOTS", folder, MAX_PATH);
    // On success n is the length without the terminator. A value that does not fit gives the size
    // it needs, so n >= MAX_PATH means that the buffer holds no usable path.
    return n > 0 && n < MAX_PATH ? std::wstring(folder, n) : std::wstring();
}

void SaveFrameShot(HWND window, const std::wstring& name)
{
    SetForegroundWindow(window);
    RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    // The condition never holds, so this pumps for the full half second, and the screen can catch
    // up before it is copied.
    PumpUntil([] { return false; }, 500);
    RECT rect{};
    GetWindowRect(window, &rect);
    // The pixels come from the screen and not from the window, so another window lying over the
    // rectangle would be in the picture.
    HBITMAP bitmap = CaptureScreen(rect);
    SaveBitmap(bitmap, FrameShotsFolder() + L"\\" + name);
    DeleteObject(bitmap);
}

bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs)
{
    DWORD start = GetTickCount();
    for (;;) {
        PumpMessages();
        // Asked before the clock is looked at, so a condition that already holds succeeds even
        // with a timeout of 0.
        if (done())
            return true;
        // The unsigned difference survives the wrap of the tick count: from 0xFFFFFFF0 to 0x10 it
        // is 0x20, 32 ms.
        if (GetTickCount() - start > timeoutMs)
            return false;
        // Wakes for a message, or after 20 ms at the latest, since a condition met by another
        // thread or process may send this thread no message.
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 20, QS_ALLINPUT);
    }
}

void InitTestAppModule()
{
    static bool done = false;
    if (!done) {
        g_appModule.Init();
        done = true;
    }
}

void ForgetSavedBars()
{
    const std::wstring ini = GetSettingsIniPath();
    // The bar layout goes as a whole section, but of MainFrame only the one key is removed and its
    // other values stay.
    CQVProfile::GetInstance()->DeleteSection(L"ReBar1", ini.c_str());
    CQVProfile::GetInstance()->DeleteKey(L"MainFrame", L"StatusBar", ini.c_str());
}

std::vector<HWND> FindProcessWindows(DWORD processId, const wchar_t* className)
{
    struct Search {
        DWORD processId;
        const wchar_t* className;
        std::vector<HWND> windows;
    } search{processId, className, {}};
    // The enumeration is over when EnumWindows returns, so the callback may work on the local
    // search through its address.
    EnumWindows(
        [](HWND window, LPARAM param) -> BOOL {
            auto* s = reinterpret_cast<Search*>(param);
            wchar_t name[64] = {};
            GetClassNameW(window, name, 64);
            DWORD pid = 0;
            GetWindowThreadProcessId(window, &pid);
            if (pid == s->processId && wcscmp(name, s->className) == 0 && IsWindowVisible(window))
                s->windows.push_back(window);
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.windows;
}

std::vector<HWND> FindProcessFrames(DWORD processId)
{
    return FindProcessWindows(processId, QV_MAIN_FRAME_CLASS);
}

std::vector<std::wstring> AnswerMessageBoxes(DWORD processId, std::set<HWND>* answered)
{
    std::vector<std::wstring> texts;
    // With a set given, insert reports whether the box is new: one already in it is skipped,
    // giving neither a second text nor a second OK.
    for (HWND box : FindProcessWindows(processId, L"#32770")) {
        // A box answered at an earlier look may take a while to close on a busy machine.
        if (answered && !answered->insert(box).second)
            continue;
        std::wstring text;
        EnumChildWindows(
            box,
            [](HWND child, LPARAM param) -> BOOL {
                wchar_t className[16] = {}, buffer[1024] = {};
                GetClassNameW(child, className, 16);
                // Statics without text, such as one that holds only an icon, add nothing; the
                // texts of several are joined with no separator.
                if (lstrcmpiW(className, L"Static") == 0 && GetWindowTextW(child, buffer, 1024) > 0)
                    *reinterpret_cast<std::wstring*>(param) += buffer;
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&text));
        texts.push_back(text);
        // Posted, not sent, so this does not wait for the box to close. The same box can therefore
        // still be found by the next call.
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    return texts;
}

std::wstring StatusText(HWND statusBar)
{
    wchar_t text[256] = {};
    // The message carries a bare pointer that is not translated between processes, so the status
    // bar must belong to this one.
    SendMessageW(statusBar, SB_GETTEXTW, 0, reinterpret_cast<LPARAM>(text));
    return text;
}

CChildFrame* ChildFrameOf(HWND child)
{
    QV_QUERY_RECORD query;
    query.kind = QV_QUERY_CHILD_FRAME;
    // Only a result of 0 counts as an answer; after anything else pAnswer is not read.
    if (!child || SendQuery(child, query) != 0)
        return nullptr;
    return static_cast<CChildFrame*>(query.pAnswer);
}

StartedProgram::StartedProgram(const std::wstring& program, const std::wstring& arguments,
                               const std::wstring& folder)
{
    // The quotes keep a folder name with spaces from being split, as the command line alone names
    // the program.
    std::wstring commandLine = L"\"" + GetModuleFolder() + program + L"\"";
    if (!arguments.empty())
        commandLine += L" " + arguments;
    STARTUPINFOW si = {sizeof si};
    PROCESS_INFORMATION pi = {};
    // CreateProcessW may write into the command line, so it gets the string's own buffer. On
    // failure m_process stays null, which Started reports.
    if (!CreateProcessW(nullptr, &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr,
                        folder.empty() ? nullptr : folder.c_str(), &si, &pi))
        return;
    CloseHandle(pi.hThread);
    m_process = pi.hProcess;
    m_id = pi.dwProcessId;
}

StartedProgram::~StartedProgram()
{
    if (!m_process)
        return;
    // A wait of 0 ms only asks whether the process has ended; one that has keeps its own exit code
    // instead of 9.
    if (WaitForSingleObject(m_process, 0) != WAIT_OBJECT_0)
        TerminateProcess(m_process, 9);
    CloseHandle(m_process);
}

int StartedProgram::WaitForExit()
{
    // A program that never started gives -1 too. The handle stays open for the destructor, so the
    // exit code can be asked for again.
    if (!m_process || WaitForSingleObject(m_process, 60000) != WAIT_OBJECT_0)
        return -1;
    DWORD code = 0;
    GetExitCodeProcess(m_process, &code);
    return static_cast<int>(code);
}

HWND OpenWrittenFile(CMainFrame* frame, const std::wstring& path, const std::string& bytes)
{
    WriteFileBytes(path, bytes);
    if (!frame->OpenDocument(false, path, 0, 0, 0, 0, std::wstring()))
        return nullptr;
    HWND child = frame->FindChildByPath(path);
    CQVDocument* document = child ? ChildFrameOf(child)->GetDocument() : nullptr;
    // OpenDocument can return while the file is still being read, and messages have to be
    // dispatched meanwhile.
    if (document)
        PumpUntil([&] { return !document->IsLoadRunning(); });
    PumpMessages();
    return child;
}
