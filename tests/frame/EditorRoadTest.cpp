// The editor as a person uses it: the real Vemo.exe opens a file named on its command line in a
// child frame, characters typed into the view change the document, Ctrl+Z undoes, Ctrl+S saves,
// and the file holds its own encoding, byte-order mark and line ends with the typed text.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "resources/MainFrameIds.h"
#include "tests/support/FileBytes.h"

namespace {

using Bytes = std::vector<unsigned char>;

std::wstring TextOf(HWND window)
{
    wchar_t text[1024] = {};
    GetWindowTextW(window, text, 1024);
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

// The frame's MDI child and the editor view inside its splitter.
struct Windows {
    HWND frame = nullptr;
    HWND child = nullptr;
    HWND view = nullptr;
};

Windows FindWindows(DWORD processId)
{
    Windows w;
    std::vector<HWND> frames = FindProcessFrames(processId);
    if (frames.size() != 1)
        return w;
    w.frame = frames[0];
    HWND client = GetDlgItem(w.frame, ID_MDI_CLIENT);
    w.child = client ? FindWindowExW(client, nullptr, L"VemoChildFrame", nullptr) : nullptr;
    HWND splitter = w.child ? FindWindowExW(w.child, nullptr, L"VemoSplitter", nullptr) : nullptr;
    w.view = splitter ? GetWindow(splitter, GW_CHILD) : nullptr;
    return w;
}

// A key with Ctrl held, through the system's input as a person presses it.
void PressCtrl(WORD key)
{
    INPUT inputs[4] = {};
    for (INPUT& input : inputs)
        input.type = INPUT_KEYBOARD;
    inputs[0].ki.wVk = VK_CONTROL;
    inputs[1].ki.wVk = key;
    inputs[2].ki.wVk = key;
    inputs[2].ki.dwFlags = KEYEVENTF_KEYUP;
    inputs[3].ki.wVk = VK_CONTROL;
    inputs[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, inputs, sizeof(INPUT));
}

// Ctrl and the key pressed once at the frame, then done() waited for. Another program on the same
// desktop may take the foreground around the press, and the key then goes to it: only then is the
// frame brought forward and the key pressed again. A key pressed again while the first one is still
// on its way would act twice, and a late undo would take back what is typed after it.
bool PressCtrlAtFrameUntil(HWND frame, WORD key, const std::function<bool()>& done)
{
    for (int attempt = 0; attempt < 12; ++attempt) {
        SetForegroundWindow(frame);
        for (int i = 0; i < 100 && GetForegroundWindow() != frame; ++i)
            Sleep(50);
        if (GetForegroundWindow() != frame)
            continue;
        PressCtrl(key);
        if (GetForegroundWindow() == frame)
            return WaitFor(done);
        for (int i = 0; i < 100; ++i) {
            if (done())
                return true;
            Sleep(50);
        }
    }
    return done();
}

// One 'X' typed into the view. The view refuses characters until the file has been read; a
// character it takes marks the caption before the message returns. A refused one is sent again, a
// taken one never: exactly one 'X' waits to be undone.
bool TypeOneX(HWND view, HWND child, const std::wstring& path)
{
    for (int i = 0; i < 1200; ++i) {
        SendMessageW(view, WM_CHAR, L'X', 1);
        if (TextOf(child) == path + L"*")
            return true;
        Sleep(50);
    }
    return false;
}

struct Case {
    const char* what;
    const wchar_t* name;
    Bytes original;
    Bytes typedBytes;  // "あい" in the file's encoding
    size_t insertAt;   // after the byte-order mark
};

}  // namespace

TEST(EditorRoadTest, OpensTypesUndoesAndSavesInTheFilesOwnEncoding)
{
    SHCreateDirectoryExW(nullptr, GetSettingsFolder().c_str(), nullptr);
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring folder = std::wstring(temp) + L"vemo-road-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    const std::wstring report = GetModuleFolder() + L"FatalError.txt";

    const Case cases[] = {
        // "日本語のテキスト" CR LF "line two" CR LF
        {"Shift_JIS with CR LF", L"sjis.txt",
         {0x93, 0xFA, 0x96, 0x7B, 0x8C, 0xEA, 0x82, 0xCC, 0x83, 0x65, 0x83, 0x4C, 0x83, 0x58, 0x83, 0x67, 0x0D, 0x0A,
          'l', 'i', 'n', 'e', ' ', 't', 'w', 'o', 0x0D, 0x0A},
         {0x82, 0xA0, 0x82, 0xA2}, 0},
        // byte-order mark, "日本語" LF "line" LF
        {"UTF-8 with a byte-order mark and LF", L"utf8.txt",
         {0xEF, 0xBB, 0xBF, 0xE6, 0x97, 0xA5, 0xE6, 0x9C, 0xAC, 0xE8, 0xAA, 0x9E, 0x0A, 'l', 'i', 'n', 'e', 0x0A},
         {0xE3, 0x81, 0x82, 0xE3, 0x81, 0x84}, 3},
        // byte-order mark, "日本" CR "ab" CR
        {"UTF-16 with CR", L"utf16.txt",
         {0xFF, 0xFE, 0xE5, 0x65, 0x2C, 0x67, 0x0D, 0x00, 'a', 0x00, 'b', 0x00, 0x0D, 0x00},
         {0x42, 0x30, 0x44, 0x30}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        DeleteFileW(report.c_str());
        const std::wstring path = folder + c.name;
        WriteFileBytes(path, c.original);
        StartedProgram vemo(L"Vemo.exe", L"\"" + path + L"\"");
        ASSERT_TRUE(vemo.Started());
        Windows w;
        ASSERT_TRUE(WaitFor([&] {
            w = FindWindows(vemo.Id());
            return w.view != nullptr && TextOf(w.child) == path;
        })) << "no child frame shows the file";

        ASSERT_TRUE(TypeOneX(w.view, w.child, path));
        ASSERT_TRUE(PressCtrlAtFrameUntil(w.frame, 'Z', [&] { return TextOf(w.child) == path; })) << "Ctrl+Z did not undo";

        SendMessageW(w.view, WM_KEYDOWN, VK_HOME, 1);
        SendMessageW(w.view, WM_CHAR, L'あ', 1);
        SendMessageW(w.view, WM_CHAR, L'い', 1);
        EXPECT_EQ(path + L"*", TextOf(w.child));
        Bytes expected = c.original;
        expected.insert(expected.begin() + static_cast<std::ptrdiff_t>(c.insertAt), c.typedBytes.begin(),
                        c.typedBytes.end());
        // What the save wrote, should it differ: a stray key shows in the bytes.
        EXPECT_TRUE(PressCtrlAtFrameUntil(w.frame, 'S', [&] { return ReadFileBytes<Bytes>(path) == expected; }))
            << "Ctrl+S did not write the expected bytes: " << testing::PrintToString(ReadFileBytes<Bytes>(path))
            << " instead of " << testing::PrintToString(expected);
        EXPECT_TRUE(WaitFor([&] { return TextOf(w.child) == path; })) << "the saved document still shows a change";

        PostMessageW(w.frame, WM_CLOSE, 0, 0);
        EXPECT_EQ(0, vemo.WaitForExit());
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(report.c_str())) << "the program crashed";
        DeleteFileW(path.c_str());
    }
    RemoveDirectoryW(folder.c_str());
}
