// Starts of the real program made while another one starts or closes: two started at once hand
// their files to one instance, and a start made while a frame asks whether to save before closing
// does not give its file to the frame that closes. Every file opens exactly once, and nothing is
// dropped without a word.
//
// The program runs from a folder of its own whose standard format draws with GDI, so that a frame
// starts in the time the hand-over is meant for (see ManyFramesTest).
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>
#include "FrameTestSupport.h"
#include "base/Folders.h"

namespace hand_over_program {

const wchar_t kFolder[] = L"hand-over\\";

std::wstring ProgramFolder() { return GetModuleFolder() + kFolder; }
std::wstring FilesFolder() { return ProgramFolder() + L"files\\"; }

void PrepareProgramFolder()
{
    const std::wstring folder = ProgramFolder();
    const std::wstring formats = folder + L"users\\portable\\Format\\Default\\";
    const int made = SHCreateDirectoryExW(nullptr, formats.c_str(), nullptr);
    ASSERT_TRUE(made == ERROR_SUCCESS || made == ERROR_ALREADY_EXISTS) << made;
    ASSERT_TRUE(CopyFileW((GetModuleFolder() + L"Vemo.exe").c_str(), (folder + L"Vemo.exe").c_str(), FALSE));
    CloseHandle(CreateFileW((folder + L"Vemo.portable").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
    // No question about update checks at the frames' start.
    ASSERT_TRUE(WritePrivateProfileStringW(L"UpdateCheck", L"UpdateCheck", L"2",
                                           (folder + L"users\\portable\\Vemo.ini").c_str()));
    ASSERT_TRUE(WritePrivateProfileStringW(L"DirectWrite", L"Flag", L"-131069", (formats + L"Standard.ini").c_str()));
    CreateDirectoryW(FilesFolder().c_str(), nullptr);
    for (const wchar_t* name : {L"a.txt", L"b.txt", L"c.txt"}) {
        HANDLE h = CreateFileW((FilesFolder() + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, "text\r\n", 6, &written, nullptr);
        CloseHandle(h);
    }
}

std::wstring TextOf(HWND window)
{
    wchar_t text[MAX_PATH] = {};
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window, WM_GETTEXT, MAX_PATH, reinterpret_cast<LPARAM>(text), SMTO_ABORTIFHUNG, 5000,
                        &ignored);
    return text;
}

// The document windows of the processes' frames, as "process index: caption".
std::vector<std::wstring> Documents(const std::vector<const StartedProgram*>& programs)
{
    std::vector<std::wstring> documents;
    for (size_t i = 0; i < programs.size(); ++i) {
        for (HWND frame : FindProcessWindows(programs[i]->Id(), L"VemoMainFrame")) {
            HWND client = FindWindowExW(frame, nullptr, L"MDIClient", nullptr);
            for (HWND w = client ? GetWindow(client, GW_CHILD) : nullptr; w; w = GetWindow(w, GW_HWNDNEXT))
                if (!GetWindow(w, GW_OWNER))
                    documents.push_back(std::to_wstring(i) + L": " + TextOf(w));
        }
    }
    return documents;
}

// How many document windows show the file.
size_t Count(const std::vector<std::wstring>& documents, const std::wstring& name)
{
    size_t n = 0;
    for (const std::wstring& d : documents)
        n += d.find(name) != std::wstring::npos;
    return n;
}

std::vector<HWND> Boxes(const std::vector<const StartedProgram*>& programs)
{
    std::vector<HWND> boxes;
    for (const StartedProgram* program : programs)
        for (HWND box : FindProcessWindows(program->Id(), L"#32770"))
            boxes.push_back(box);
    return boxes;
}

// Polls for up to 60 s until done() holds.
template <class Done> bool WaitUntil(Done done)
{
    for (int i = 0; i < 1200; ++i) {
        if (done())
            return true;
        Sleep(50);
    }
    return done();
}

// Closes every frame of the programs (whose documents are unchanged) and waits for their end.
void CloseAll(const std::vector<const StartedProgram*>& programs)
{
    for (const StartedProgram* program : programs) {
        for (HWND frame : FindProcessWindows(program->Id(), L"VemoMainFrame"))
            PostMessageW(frame, WM_CLOSE, 0, 0);
    }
    for (const StartedProgram* program : programs)
        EXPECT_EQ(0, const_cast<StartedProgram*>(program)->WaitForExit());
}

class HandOverProgramTest : public testing::Test {
protected:
    void SetUp() override { PrepareProgramFolder(); }
    std::unique_ptr<StartedProgram> Start(const std::wstring& arguments)
    {
        return std::make_unique<StartedProgram>(std::wstring(kFolder) + L"Vemo.exe",
                                                arguments + L" /NoMultipleBoot", FilesFolder());
    }
};

TEST_F(HandOverProgramTest, TwoStartsAtOnceOpenEachFileOnce)
{
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(testing::Message() << "round " << round);
        auto a = Start(L"a.txt");
        auto b = Start(L"b.txt");
        ASSERT_TRUE(a->Started() && b->Started());
        const std::vector<const StartedProgram*> both = {a.get(), b.get()};
        const bool shown = WaitUntil([&] {
            const std::vector<std::wstring> documents = Documents(both);
            return (Count(documents, L"a.txt") && Count(documents, L"b.txt")) || !Boxes(both).empty();
        });
        // A start that handed its files over ends by itself; then nothing more is on its way.
        WaitUntil([&] {
            return WaitForSingleObject(a->Handle(), 0) == WAIT_OBJECT_0 ||
                   WaitForSingleObject(b->Handle(), 0) == WAIT_OBJECT_0 || !Boxes(both).empty();
        });
        const std::vector<std::wstring> documents = Documents(both);
        EXPECT_TRUE(shown) << testing::PrintToString(documents);
        EXPECT_TRUE(Boxes(both).empty()) << "no start says the other one does not answer";
        EXPECT_EQ(1u, Count(documents, L"a.txt")) << testing::PrintToString(documents);
        EXPECT_EQ(1u, Count(documents, L"b.txt")) << testing::PrintToString(documents);
        for (HWND box : Boxes(both))
            PostMessageW(box, WM_COMMAND, IDOK, 0);
        CloseAll(both);
        if (HasFailure())
            return;
    }
}

TEST_F(HandOverProgramTest, StartDuringTheCloseQuestionDoesNotLoseItsFile)
{
    DeleteFileW((ProgramFolder() + L"users\\portable\\LastOpen.ini").c_str());
    auto first = Start(L"a.txt");
    ASSERT_TRUE(first->Started());
    std::vector<const StartedProgram*> programs = {first.get()};
    ASSERT_TRUE(WaitUntil([&] { return Count(Documents(programs), L"a.txt") == 1; }));
    // a.txt is changed: the frame's close asks whether to save it.
    HWND frame = FindProcessWindows(first->Id(), L"VemoMainFrame").at(0);
    // The document's view holds the frame thread's focus (on a busy machine some time after the
    // document is listed).
    HWND view = nullptr;
    WaitUntil([&] {
        GUITHREADINFO thread = {sizeof thread};
        view = GetGUIThreadInfo(GetWindowThreadProcessId(frame, nullptr), &thread) ? thread.hwndFocus : nullptr;
        return view && IsChild(frame, view);
    });
    ASSERT_TRUE(view && IsChild(frame, view));
    PostMessageW(view, WM_CHAR, L'x', 1);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Boxes(programs).size() == 1; }));
    HWND question = Boxes(programs)[0];

    auto second = Start(L"c.txt");
    ASSERT_TRUE(second->Started());
    programs.push_back(second.get());
    EXPECT_TRUE(WaitUntil([&] { return Count(Documents(programs), L"c.txt") >= 1; }));
    EXPECT_TRUE(IsWindow(question)) << "the question is still open";
    // The second start's frame comes up, and the question is still in front of it, to be answered.
    HWND secondFrame = nullptr;
    ASSERT_TRUE(WaitUntil([&] {
        const std::vector<HWND> frames = FindProcessWindows(second->Id(), L"VemoMainFrame");
        secondFrame = frames.empty() ? nullptr : frames[0];
        return secondFrame && IsWindowVisible(secondFrame);
    }));
    auto questionInFront = [&] {
        for (HWND w = GetTopWindow(nullptr); w; w = GetWindow(w, GW_HWNDNEXT)) {
            if (w == question)
                return GetForegroundWindow() == question;
            if (w == secondFrame)
                return false;
        }
        return false;
    };
    EXPECT_TRUE(WaitUntil(questionInFront)) << "the new frame hides the question";
    // いいえ: the closing frame goes with a.txt unsaved; c.txt stays open.
    PostMessageW(question, WM_COMMAND, IDNO, 0);
    EXPECT_EQ(0, first->WaitForExit());
    const std::vector<std::wstring> documents = Documents(programs);
    EXPECT_EQ(1u, Count(documents, L"c.txt")) << testing::PrintToString(documents);
    EXPECT_TRUE(Boxes(programs).empty());
    CloseAll({second.get()});

    // The next start reopens the files of both: the second start's frame, closed last, kept what
    // the first one recorded before it asked.
    const std::wstring lastOpen = ProgramFolder() + L"users\\portable\\LastOpen.ini";
    std::vector<std::wstring> recorded;
    const int count = GetPrivateProfileIntW(L"FileOpenState", L"Count", 0, lastOpen.c_str());
    for (int i = 0; i < count && i < 10; ++i) {
        wchar_t path[MAX_PATH] = {};
        GetPrivateProfileStringW(L"FileOpenState", (L"Item0" + std::to_wstring(i)).c_str(), L"", path, MAX_PATH,
                                 lastOpen.c_str());
        recorded.push_back(PathFindFileNameW(path));
    }
    EXPECT_EQ(recorded, (std::vector<std::wstring>{L"a.txt", L"c.txt"}));
}

// The close records the session before it closes the tabs; when that write fails, the box that
// says so is up while the frame is already on its way out. A start made then opens its file in a
// frame that stays.
TEST_F(HandOverProgramTest, StartWhileTheCloseReportsAFailedWriteDoesNotLoseItsFile)
{
    const std::wstring lastOpen = ProgramFolder() + L"users\\portable\\LastOpen.ini";
    SetFileAttributesW(lastOpen.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_TRUE(WritePrivateProfileStringW(L"FileOpenState", L"Count", L"0", lastOpen.c_str()));
    ASSERT_TRUE(SetFileAttributesW(lastOpen.c_str(), FILE_ATTRIBUTE_READONLY));
    auto first = Start(L"a.txt");
    ASSERT_TRUE(first->Started());
    std::vector<const StartedProgram*> programs = {first.get()};
    ASSERT_TRUE(WaitUntil([&] { return Count(Documents(programs), L"a.txt") == 1; }));
    HWND frame = FindProcessWindows(first->Id(), L"VemoMainFrame").at(0);
    PostMessageW(frame, WM_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Boxes(programs).size() == 1; }));
    HWND box = Boxes(programs)[0];

    auto second = Start(L"c.txt");
    ASSERT_TRUE(second->Started());
    programs.push_back(second.get());
    EXPECT_TRUE(WaitUntil([&] {
        return Count(Documents(programs), L"c.txt") >= 1 || WaitForSingleObject(second->Handle(), 0) == WAIT_OBJECT_0;
    }));
    PostMessageW(box, WM_COMMAND, IDOK, 0);
    EXPECT_EQ(0, first->WaitForExit());
    const std::vector<std::wstring> documents = Documents(programs);
    EXPECT_EQ(1u, Count(documents, L"c.txt")) << testing::PrintToString(documents);
    EXPECT_TRUE(Boxes(programs).empty());
    SetFileAttributesW(lastOpen.c_str(), FILE_ATTRIBUTE_NORMAL);
    CloseAll({second.get()});
}

// The first start reopens a last session of 100 files; a start made 2 s later hands its file to
// it. The file opens once, in the first start's frame, and every file of the session opens too.
TEST_F(HandOverProgramTest, StartWhileTheFirstReopensALargeSessionOpensItsFileThere)
{
    const std::wstring settings = ProgramFolder() + L"users\\portable\\";
    const std::wstring lastOpen = settings + L"LastOpen.ini";
    const std::wstring vemoIni = settings + L"Vemo.ini";
    SetFileAttributesW(lastOpen.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(lastOpen.c_str());
    constexpr int kFiles = 100;
    std::string ini = "[FileOpenState]\r\nCount=" + std::to_string(kFiles) + "\r\nActive=0\r\nMaximize=1\r\n";
    for (int i = 0; i < kFiles; ++i) {
        char name[16];
        snprintf(name, sizeof name, "r%03d.txt", i);
        const std::wstring path = FilesFolder() + std::wstring(name, name + strlen(name));
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        ASSERT_NE(INVALID_HANDLE_VALUE, h);
        DWORD written = 0;
        WriteFile(h, "text\r\n", 6, &written, nullptr);
        CloseHandle(h);
        char key[16];
        snprintf(key, sizeof key, "Item%02d=", i);
        char narrow[MAX_PATH];
        WideCharToMultiByte(CP_ACP, 0, path.c_str(), -1, narrow, MAX_PATH, nullptr, nullptr);
        ini += std::string(key) + narrow + "\r\n";
    }
    HANDLE h = CreateFileW(lastOpen.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    DWORD written = 0;
    WriteFile(h, ini.data(), static_cast<DWORD>(ini.size()), &written, nullptr);
    CloseHandle(h);
    // Start-up mode 2: the last open files.
    ASSERT_TRUE(WritePrivateProfileStringW(L"OptionFlag", L"Window", L"536871873", vemoIni.c_str()));
    struct Restore {
        std::wstring ini;
        ~Restore() { WritePrivateProfileStringW(L"OptionFlag", L"Window", nullptr, ini.c_str()); }
    } restore{vemoIni};

    auto first = Start(L"");
    ASSERT_TRUE(first->Started());
    Sleep(2000);
    auto second = Start(L"c.txt");
    ASSERT_TRUE(second->Started());
    const std::vector<const StartedProgram*> both = {first.get(), second.get()};
    // Documents of the first start's frame that show a name with the part.
    auto inFirst = [](const std::vector<std::wstring>& documents, const wchar_t* part) {
        size_t n = 0;
        for (const std::wstring& d : documents)
            n += d.rfind(L"0: ", 0) == 0 && d.find(part) != std::wstring::npos;
        return n;
    };
    auto restored = [&](const std::vector<std::wstring>& documents) { return inFirst(documents, L"r0"); };
    bool done = false;
    for (int i = 0; i < 4800 && !done; ++i) {
        const std::vector<std::wstring> documents = Documents(both);
        done = (Count(documents, L"c.txt") && restored(documents) >= kFiles) || !Boxes(both).empty();
        if (!done)
            Sleep(50);
    }
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(second->Handle(), 60000)) << "the second start ends by itself";
    const std::vector<std::wstring> documents = Documents(both);
    EXPECT_TRUE(Boxes(both).empty());
    EXPECT_EQ(1u, inFirst(documents, L"c.txt")) << testing::PrintToString(documents);
    EXPECT_EQ(1u, Count(documents, L"c.txt")) << testing::PrintToString(documents);
    EXPECT_EQ(static_cast<size_t>(kFiles), restored(documents));
    for (HWND box : Boxes(both))
        PostMessageW(box, WM_COMMAND, IDOK, 0);
    // A frame of 101 tabs takes a while to close on a loaded machine.
    for (HWND frame : FindProcessWindows(first->Id(), L"VemoMainFrame"))
        PostMessageW(frame, WM_CLOSE, 0, 0);
    for (int i = 0; i < 2400 && WaitForSingleObject(first->Handle(), 0) != WAIT_OBJECT_0; ++i) {
        ASSERT_TRUE(Boxes(both).empty()) << "the close asks or reports something";
        Sleep(100);
    }
    CloseAll(both);
}

}  // namespace hand_over_program
