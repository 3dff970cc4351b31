// A fault that ends the real Vemo.exe keeps the user's text: with two changed documents open, an
// access violation forced from outside ends the process, "FatalError.txt" says where the fault
// was, and the next start asks about each document by its name, its default answer opening the
// text that was kept.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <functional>
#include <set>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "resources/MainFrameIds.h"
#include "tests/support/FileBytes.h"

namespace {

const wchar_t kFolder[] = L"crash-recovery\\";

std::wstring TextOf(HWND window)
{
    wchar_t text[2048] = {};
    GetWindowTextW(window, text, 2048);
    return text;
}

bool WaitFor(const std::function<bool()>& done)
{
    for (int i = 0; i < 1200; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    return false;
}

// The child frames of the process's one main frame.
std::vector<HWND> Children(DWORD processId)
{
    std::vector<HWND> children;
    std::vector<HWND> frames = FindProcessFrames(processId);
    if (frames.size() != 1)
        return children;
    HWND client = GetDlgItem(frames[0], ID_MDI_CLIENT);
    for (HWND child = client ? FindWindowExW(client, nullptr, L"VemoChildFrame", nullptr) : nullptr; child;
         child = FindWindowExW(client, child, L"VemoChildFrame", nullptr))
        children.push_back(child);
    return children;
}

HWND ViewOf(HWND child)
{
    HWND splitter = FindWindowExW(child, nullptr, L"VemoSplitter", nullptr);
    return splitter ? GetWindow(splitter, GW_CHILD) : nullptr;
}

HWND ChildShowing(DWORD processId, const std::wstring& title)
{
    for (HWND child : Children(processId)) {
        if (TextOf(child) == title)
            return child;
    }
    return nullptr;
}

std::wstring Utf16File(const std::wstring& path)
{
    const std::string bytes = ReadFileBytes(path);
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
}

}  // namespace

TEST(CrashRecoveryRoadTest, AFaultKeepsUnsavedTextAndTheNextStartOffersItBack)
{
    // A portable copy of the program with settings of its own: another test's editor, started
    // meanwhile, must not be the one that finds the kept text.
    const std::wstring program = GetModuleFolder() + kFolder;
    const std::wstring settings = program + L"users\\portable\\";
    const int made = SHCreateDirectoryExW(nullptr, settings.c_str(), nullptr);
    ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
    ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"Vemo.exe").c_str(), (program + L"Vemo.exe").c_str(), FALSE));
    ASSERT_TRUE(WriteFileBytes(program + L"Vemo.portable", ""));
    // No question about update checks at the start.
    ASSERT_TRUE(WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2", (settings + L"Vemo.ini").c_str()));
    // Several instances: another test's editor running meanwhile must not be handed these starts'
    // files (the default hands them to the running one, and this start ends at once).
    ASSERT_TRUE(WritePrivateProfileStringW(L"OptionFlag", L"Window", L"268436419", (settings + L"Vemo.ini").c_str()));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring id = std::to_wstring(GetCurrentProcessId());
    const std::wstring folder = std::wstring(temp) + L"vemo-crash-" + id + L"\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring report = program + L"FatalError.txt";
    DeleteFileW(report.c_str());

    const struct {
        std::wstring path;
        const char* bytes;
        std::wstring kept;  // the copy's text after 'X' was typed at the start
    } files[] = {
        {folder + L"crash-one-" + id + L".txt", "first\r\n", L"\xFEFFXfirst\r\n"},
        {folder + L"crash-two-" + id + L".txt", "second", L"\xFEFFXsecond"},
    };
    for (const auto& f : files)
        ASSERT_TRUE(WriteFileBytes(f.path, f.bytes));
    const std::wstring autoSave = settings + L"AutoSave\\";
    // What an earlier run of this test left (a run stopped half-way) would be offered first and
    // hold up this start: the program folder is this test's own, so its kept copies go.
    WIN32_FIND_DATAW found;
    HANDLE walk = FindFirstFileW((autoSave + L"*").c_str(), &found);
    if (walk != INVALID_HANDLE_VALUE) {
        do {
            if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
                DeleteFileW((autoSave + found.cFileName).c_str());
        } while (FindNextFileW(walk, &found));
        FindClose(walk);
    }
    // The handle of the run that faults is held to the end, as the program that started an
    // editor may hold it: the next start must still tell that the run has ended.
    StartedProgram faulting(std::wstring(kFolder) + L"Vemo.exe",
                            L"\"" + files[0].path + L"\" \"" + files[1].path + L"\"");
    {
        StartedProgram& vemo = faulting;
        ASSERT_TRUE(vemo.Started());
        for (const auto& f : files) {
            HWND child = nullptr;
            ASSERT_TRUE(WaitFor([&] { return (child = ChildShowing(vemo.Id(), f.path)) && ViewOf(child); }))
                << "no child frame shows the file";
            // Typing is refused until the file has been read: the first character shows when it took.
            ASSERT_TRUE(WaitFor([&] {
                SendMessageW(ViewOf(child), WM_CHAR, L'X', 1);
                return TextOf(child) == f.path + L"*";
            }));
        }

        // A thread of the program's own that starts where no code is.
        HANDLE fault = CreateRemoteThread(vemo.Handle(), nullptr, 0, reinterpret_cast<LPTHREAD_START_ROUTINE>(0x10),
                                          nullptr, 0, nullptr);
        ASSERT_TRUE(fault);
        CloseHandle(fault);
        EXPECT_EQ(static_cast<int>(0xC0000005), vemo.WaitForExit());
    }
    const std::string log = ReadFileBytes(report);
    EXPECT_NE(log.find("ExceptionCode=ACCESS_VIOLATION"), std::string::npos) << log;
    EXPECT_NE(log.find("\r\n[Fault]\r\nAddress=0x00000010\r\n"), std::string::npos) << log;
    for (const auto& f : files) {
        const std::wstring copy = autoSave + f.path.substr(folder.size());
        EXPECT_EQ(Utf16File(copy), f.kept);
    }

    // The next start asks about each document, naming it; the default answer opens what was kept.
    {
        StartedProgram vemo(std::wstring(kFolder) + L"Vemo.exe");
        ASSERT_TRUE(vemo.Started());
        std::set<std::wstring> asked;
        std::set<HWND> answered;
        const bool askedBoth = WaitFor([&] {
            for (HWND box : FindProcessWindows(vemo.Id(), L"#32770")) {
                if (answered.count(box))
                    continue;
                const std::wstring text = TextOf(GetDlgItem(box, 0xFFFF));
                bool ours = false;
                for (const auto& f : files) {
                    if (text.find(f.path) != std::wstring::npos) {
                        ours = true;
                        EXPECT_NE(text.find(autoSave + f.path.substr(folder.size())), std::wstring::npos)
                            << "names the copy";
                        if (asked.empty() && !FrameShotsFolder().empty())
                            SaveFrameShot(box, L"crash-copy-question.bmp");
                        asked.insert(f.path);
                    }
                }
                if (ours) {
                    const LONG_PTR style = GetWindowLongPtrW(GetDlgItem(box, IDYES), GWL_STYLE);
                    EXPECT_EQ(BS_DEFPUSHBUTTON, style & BS_TYPEMASK) << "the default opens the copy";
                }
                // What an earlier run left is put off, not decided here.
                PostMessageW(box, WM_COMMAND, ours ? IDYES : IDCANCEL, 0);
                answered.insert(box);
            }
            return asked.size() == 2;
        });
        ASSERT_TRUE(askedBoth) << "the next start asked about " << asked.size() << " of the 2 documents";
        for (const auto& f : files) {
            const std::wstring copy = autoSave + f.path.substr(folder.size());
            EXPECT_TRUE(WaitFor([&] { return ChildShowing(vemo.Id(), copy) != nullptr; })) << "the copy is open";
        }
        std::vector<HWND> frames = FindProcessFrames(vemo.Id());
        ASSERT_EQ(frames.size(), 1u);
        PostMessageW(frames[0], WM_CLOSE, 0, 0);
        EXPECT_EQ(0, vemo.WaitForExit());
    }
    for (const auto& f : files) {
        const std::wstring copy = autoSave + f.path.substr(folder.size());
        EXPECT_EQ(Utf16File(copy), f.kept) << "an opened copy stays the user's file";
        DeleteFileW(copy.c_str());
        DeleteFileW((copy + L".crashcopy").c_str());
        DeleteFileW(f.path.c_str());
    }
    DeleteFileW(report.c_str());
    RemoveDirectoryW(folder.c_str());
}
