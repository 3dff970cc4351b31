// Command-line grammar and the WM_COPYDATA records of the single-instance hand-over.
#include <gtest/gtest.h>
#include <cstring>
#include <shlobj.h>
#include "frame/CommandLine.h"
#include <atomic>
#include <functional>
#include <thread>
#include "frame/CutShortUpdate.h"
#include "frame/HandOverClaim.h"
#include "resources/MainFrameIds.h"
#include "tests/support/SaveBitmap.h"
#include "base/Utility.h"
#include "platform/WideFormat.h"

namespace {

struct Expected {
    const wchar_t* path;
    int line;
    const wchar_t* type;
    int findInFolder;
};

struct ParseCase {
    const wchar_t* commandLine;
    bool noMultipleBoot;
    std::vector<Expected> items;
};

TEST(CommandLineTest, ParsesTheGrammar)
{
    const ParseCase cases[] = {
        {L"", false, {}},
        {L"   \t ", false, {}},
        {L"a.txt", false, {{L"a.txt", 0, L"", 0}}},
        {L"a.txt -y:10 b.txt", false, {{L"a.txt", 10, L"", 0}, {L"b.txt", 0, L"", 0}}},
        {L"-y:10 a.txt", false, {{L"a.txt", 10, L"", 0}}},
        {L"-y5 a.txt", false, {{L"a.txt", 0, L"", 0}}},
        {L"a.txt -y:-3x", false, {{L"a.txt", -3, L"", 0}}},
        {L"a.txt -y:abc", false, {{L"a.txt", 0, L"", 0}}},
        {L"a.txt -y:99999999999", false, {{L"a.txt", 2147483647, L"", 0}}},
        {L"-f:a.txt -f:b.txt", false, {{L"b.txt", 0, L"", 0}}},
        {L"\"-f:C:\\My Files\\a.txt\"", false, {{L"C:\\My Files\\a.txt", 0, L"", 0}}},
        {L"-f:\"C:\\My Files\\a.txt\"", false, {{L"C:\\My Files\\a.txt", 0, L"", 0}}},
        {L"'C:\\My Files\\a.txt'", false, {{L"'C:\\My Files\\a.txt'", 0, L"", 0}}},
        {L"\"it's here.txt\"", false, {{L"it's here.txt", 0, L"", 0}}},
        {L"-c:txt a", false, {{L"a", 0, L".txt", 0}}},
        {L"/C:\"c p p\" a", false, {{L"a", 0, L".c p p", 0}}},
        {L"-G \"C:\\src\"", false, {{L"C:\\src", 0, L"", 1}}},
        {L"a.txt -G C:\\src", false, {{L"a.txt", 0, L"", 1}}},
        {L"b.txt x.txt -G C:\\src y.txt", false, {{L"x.txt", 0, L"", 1}}},
        {L"-G C:\\src x.txt /NoMultipleBoot", false, {{L"C:\\src", 0, L"", 1}}},
        {L"-g:long a.txt", false, {{L"a.txt", 0, L"", 0}}},
        {L"/NoMultipleBoot a.txt", true, {{L"a.txt", 0, L"", 0}}},
        {L"-NoMultipleBoot", true, {}},
        {L"-nomultipleboot", false, {}},
        {L"/NoMultipleBootX", false, {}},
        {L"/RunFromUpdate", false, {}},
        {L"-y:4", false, {}},
        {L"a.txt a.txt", false, {{L"a.txt", 0, L"", 0}, {L"a.txt", 0, L"", 0}}},
        {L"a.txt\tb.txt", false, {{L"a.txt\tb.txt", 0, L"", 0}}},
        {L"\x3000" L"a.txt\x3000", false, {{L"a.txt", 0, L"", 0}}},
        {L"\"unterminated name", false, {{L"unterminated name", 0, L"", 0}}},
        {L"\"\" a.txt", false, {{L"a.txt", 0, L"", 0}}},
    };
    for (const ParseCase& c : cases) {
        std::vector<QV_COMMAND_LINE_ITEM> items;
        bool flag = false;
        ParseCommandLine(c.commandLine, items, flag);
        SCOPED_TRACE(testing::Message() << "command line: " << testing::PrintToString(std::wstring(c.commandLine)));
        EXPECT_EQ(c.noMultipleBoot, flag);
        ASSERT_EQ(c.items.size(), items.size());
        for (size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(std::wstring(c.items[i].path), items[i].path);
            EXPECT_EQ(c.items[i].line, items[i].line);
            EXPECT_EQ(0, items[i].column);
            EXPECT_EQ(std::wstring(c.items[i].type), items[i].type);
            EXPECT_EQ(c.items[i].findInFolder, items[i].findInFolder);
        }
    }
}

// A switch the program does not know is still ignored, but it is reported, so that a name meant as
// a file (a path that starts with "/") does not vanish without a word.
TEST(CommandLineTest, ReportsTheSwitchesItDoesNotKnow)
{
    const struct {
        const wchar_t* commandLine;
        std::vector<std::wstring> unknown;
        size_t items;
    } cases[] = {
        {L"a.txt -y:10 -c:txt -f:b.txt -G /NoMultipleBoot", {}, 1},
        {L"/RunFromUpdate", {}, 0},
        {L"/root/notes/memo.txt", {L"/root/notes/memo.txt"}, 0},
        {L"a.txt /home/taro/b.txt -x -y5 /?", {L"/home/taro/b.txt", L"-x", L"-y5", L"/?"}, 1},
        {L"-nomultipleboot /NoMultipleBootX -g:long", {L"-nomultipleboot", L"/NoMultipleBootX", L"-g:long"}, 0},
        {L"\"/tmp/my notes.txt\" -", {L"/tmp/my notes.txt", L"-"}, 0},
        // What follows a folder search is not read, so it is not reported either.
        {L"-G C:\\src x.txt -z", {}, 1},
    };
    for (const auto& c : cases) {
        std::vector<QV_COMMAND_LINE_ITEM> items;
        std::vector<std::wstring> unknown;
        bool flag = false;
        ParseCommandLine(c.commandLine, items, flag, &unknown);
        EXPECT_EQ(c.unknown, unknown) << testing::PrintToString(std::wstring(c.commandLine));
        EXPECT_EQ(c.items, items.size()) << testing::PrintToString(std::wstring(c.commandLine));
    }
}

TEST(CommandLineTest, UnknownSwitchesMessageNamesThemAndTheWayToGiveSuchAName)
{
    EXPECT_EQ(L"", UnknownSwitchesMessage({}));
    const std::wstring text = UnknownSwitchesMessage({L"/root/a.txt", L"-x"});
    EXPECT_NE(std::wstring::npos, text.find(L"/root/a.txt\r\n-x\r\n")) << text;
    EXPECT_NE(std::wstring::npos, text.find(L"-f:")) << text;
}

TEST(CommandLineTest, FlagIsNeverCleared)
{
    std::vector<QV_COMMAND_LINE_ITEM> items;
    bool flag = true;
    ParseCommandLine(L"a.txt", items, flag);
    EXPECT_TRUE(flag);
    ParseCommandLine(nullptr, items, flag);
    EXPECT_EQ(1u, items.size());
}

TEST(CommandLineTest, RecordsRefuseNamesThatDoNotFit)
{
    QV_COPYDATA_OPEN open;
    std::wstring fits(259, L'a'), tooLong(260, L'a');
    ASSERT_TRUE(MakeCopyDataOpen(fits, 3, 0, L".txt", open));
    EXPECT_EQ(0, open.kind);
    EXPECT_EQ(3, open.line);
    EXPECT_EQ(0, open.path[259]);
    EXPECT_EQ(0, memcmp(open.type, L".txt", 10));
    EXPECT_FALSE(MakeCopyDataOpen(tooLong, 0, 0, L"", open));
    EXPECT_FALSE(MakeCopyDataOpen(L"C:\\a", 0, 0, tooLong, open));
    QV_COPYDATA_FIND_IN_FOLDER folder;
    ASSERT_TRUE(MakeCopyDataFindInFolder(L"C:\\src", folder));
    EXPECT_EQ(1, folder.kind);
    EXPECT_FALSE(MakeCopyDataFindInFolder(tooLong, folder));
}

// A record as it arrives: any bytes, any size, any dwData.
struct RawRecord {
    ULONG_PTR dwData;
    std::vector<unsigned char> bytes;
};

RawRecord OpenRecord(const std::wstring& path, const std::wstring& type, int line = 0)
{
    QV_COPYDATA_OPEN rec;
    EXPECT_TRUE(MakeCopyDataOpen(path, line, 0, type, rec));
    RawRecord r{0, std::vector<unsigned char>(sizeof rec)};
    memcpy(r.bytes.data(), &rec, sizeof rec);
    return r;
}

RawRecord FolderRecord(const std::wstring& folder)
{
    QV_COPYDATA_FIND_IN_FOLDER rec;
    EXPECT_TRUE(MakeCopyDataFindInFolder(folder, rec));
    RawRecord r{0, std::vector<unsigned char>(sizeof rec)};
    memcpy(r.bytes.data(), &rec, sizeof rec);
    return r;
}

bool Read(const RawRecord& r, QV_COPYDATA_ITEM& item)
{
    COPYDATASTRUCT cds{r.dwData, static_cast<DWORD>(r.bytes.size()),
                       const_cast<unsigned char*>(r.bytes.data())};
    return ReadCopyDataRecord(&cds, item);
}

TEST(CommandLineTest, AcceptsOnlyWellFormedRecords)
{
    struct Case {
        const char* what;
        RawRecord record;
        bool accepted;
    };
    RawRecord unterminated = OpenRecord(L"C:\\a.txt", L"");
    for (size_t i = 12; i < 532; i += 2)
        unterminated.bytes[i] = 'x';
    RawRecord unterminatedType = OpenRecord(L"C:\\a.txt", L"");
    for (size_t i = 532; i < 1052; i += 2)
        unterminatedType.bytes[i] = 'x';
    RawRecord wrongKind = OpenRecord(L"C:\\a.txt", L"");
    wrongKind.bytes[0] = 1;
    RawRecord folderKind0 = FolderRecord(L"C:\\src");
    folderKind0.bytes[0] = 0;
    RawRecord dwData = OpenRecord(L"C:\\a.txt", L"");
    dwData.dwData = 1;
    RawRecord shortOpen = OpenRecord(L"C:\\a.txt", L"");
    shortOpen.bytes.resize(1051);
    RawRecord longOpen = OpenRecord(L"C:\\a.txt", L"");
    longOpen.bytes.resize(1053);
    Case cases[] = {
        {"open", OpenRecord(L"C:\\a.txt", L".txt", 7), true},
        {"open unc", OpenRecord(L"\\\\server\\share\\a.txt", L""), true},
        {"folder", FolderRecord(L"C:\\src"), true},
        {"a pipe", OpenRecord(L"\\\\.\\pipe\\vemo", L""), false},
        {"a device below the global root", OpenRecord(L"\\\\?\\GLOBALROOT\\Device\\Null", L""), false},
        {"a reserved device name", OpenRecord(L"C:\\temp\\com1.txt", L""), false},
        {"a device as the folder", FolderRecord(L"\\\\.\\C:"), false},
        {"relative path", OpenRecord(L"a.txt", L""), false},
        {"empty path", OpenRecord(L"", L""), false},
        {"drive-relative", OpenRecord(L"C:a.txt", L""), false},
        {"type without dot", OpenRecord(L"C:\\a.txt", L"txt"), false},
        {"type with a path", OpenRecord(L"C:\\a.txt", L".\\..\\x"), false},
        {"unterminated path", unterminated, false},
        {"unterminated type", unterminatedType, false},
        {"kind 1 in open size", wrongKind, false},
        {"kind 0 in folder size", folderKind0, false},
        {"a hand-over ticket in dwData", dwData, true},
        {"short", shortOpen, false},
        {"long", longOpen, false},
        {"empty", RawRecord{0, {}}, false},
    };
    for (const Case& c : cases) {
        QV_COPYDATA_ITEM item;
        EXPECT_EQ(c.accepted, Read(c.record, item)) << c.what;
    }
    QV_COPYDATA_ITEM item;
    ASSERT_TRUE(Read(OpenRecord(L"C:\\a.txt", L".txt", 7), item));
    EXPECT_EQ(0, item.kind);
    EXPECT_EQ(L"C:\\a.txt", item.path);
    EXPECT_EQ(L".txt", item.type);
    EXPECT_EQ(7, item.line);
    ASSERT_TRUE(Read(FolderRecord(L"C:\\src"), item));
    EXPECT_EQ(1, item.kind);
    EXPECT_EQ(L"C:\\src", item.path);
    EXPECT_FALSE(ReadCopyDataRecord(nullptr, item));
}

TEST(CommandLineTest, TellsDeviceNamesFromFiles)
{
    struct Case {
        const wchar_t* path;
        bool device;
    } cases[] = {
        {L"\\\\.\\pipe\\vemo", true},
        {L"//./pipe/vemo", true},
        {L"\\\\?\\GLOBALROOT\\Device\\Null", true},
        {L"\\\\?\\C:\\a.txt", true},
        {L"\\??\\C:\\a.txt", true},
        {L"\\\\.\\PhysicalDrive0", true},
        {L"NUL", true},
        {L"C:\\temp\\con", true},
        {L"C:\\temp\\Aux.txt", true},
        {L"C:\\temp\\prn .log", true},
        {L"C:\\temp\\COM9", true},
        {L"C:lpt1", true},
        {L"C:\\temp\\conout$", true},
        {L"C:\\temp\\COM\u00B2", true},
        {L"\\\\server\\share\\a.txt", false},   // UNC names stay files
        {L"\\\\server\\share\\nul.txt", true},
        {L"C:\\temp\\a.txt", false},
        {L"C:\\con\\a.txt", false},   // a folder of that name is only a folder
        {L"C:\\temp\\console.txt", false},
        {L"C:\\temp\\COM10", false},
        {L"C:\\temp\\nul1", false},
        {L"a.txt", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.device, IsDevicePath(c.path)) << testing::PrintToString(std::wstring(c.path));
}

TEST(CommandLineTest, ResolvesAgainstTheGivenFolder)
{
    const wchar_t* base = L"C:\\windows\\";
    struct Case {
        const wchar_t* name;
        const wchar_t* expected;
    } cases[] = {
        {L"system32", L"C:\\windows\\system32"},
        {L".\\system32\\..\\system32", L"C:\\windows\\system32"},
        {L"\\windows", L"C:\\windows"},
        {L"C:\\windows\\system32", L"C:\\windows\\system32"},
    };
    for (const Case& c : cases) {
        std::wstring got = ResolveCommandLinePath(c.name, base);
        EXPECT_EQ(0, lstrcmpiW(c.expected, got.c_str())) << testing::PrintToString(got);
    }
    EXPECT_EQ(L"", ResolveCommandLinePath(std::wstring(300, L'a'), base));
    EXPECT_EQ(L"", ResolveCommandLinePath(L"C:\\" + std::wstring(5000, L'a'), base));
    EXPECT_EQ(L"", ResolveCommandLinePath(L"", base));
}

}  // namespace

namespace {

TEST(CommandLineTest, FollowsAShortcutToItsTarget)
{
    ASSERT_TRUE(SUCCEEDED(CoInitialize(nullptr)));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring link = std::wstring(temp) + L"vemo_command_line.lnk";
    IShellLinkW* shellLink = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&shellLink))));
    shellLink->SetPath(L"C:\\windows\\system32");
    IPersistFile* file = nullptr;
    ASSERT_TRUE(SUCCEEDED(shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Save(link.c_str(), TRUE)));
    file->Release();
    shellLink->Release();
    std::wstring got = ResolveCommandLinePath(L"vemo_command_line.lnk", temp);
    EXPECT_EQ(0, lstrcmpiW(L"C:\\windows\\system32", got.c_str())) << testing::PrintToString(got);
    DeleteFileW(link.c_str());
    CoUninitialize();
}

// Makes the start's next tickets all take one name, held already by another program, so no
// ticket can be made (while `take` is set).
ULONG_PTR FixedTicketValue()
{
    return 0x5EED0000ABCDull;
}
class TicketNameTaken {
public:
    explicit TicketNameTaken(bool take)
    {
        if (!take)
            return;
        m_previous = CQVHandOverTicket::SetValueSource(FixedTicketValue);
        m_name = CreateSemaphoreW(nullptr, 0, 1,
                                  FormatText(L"Vemo.HandOver.%016llX.Claim",
                                             static_cast<unsigned long long>(FixedTicketValue())).c_str());
        m_taken = true;
    }
    ~TicketNameTaken()
    {
        if (!m_taken)
            return;
        CQVHandOverTicket::SetValueSource(m_previous);
        if (m_name)
            CloseHandle(m_name);
    }

private:
    bool m_taken = false;
    CQVHandOverTicket::ValueSource m_previous = nullptr;
    HANDLE m_name = nullptr;
};

// A frame that is gone when the start hands a file over, or whose thread ends while it reads the
// record, will never answer: the start gives the file up at once and opens it itself, rather than
// waiting for an answer that cannot come.
DWORD WINAPI FrameThatEndsOnTheRecord(void* param)
{
    WNDCLASSW wc = {};
    wc.lpfnWndProc = [](HWND window, UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        if (message == WM_COPYDATA)
            ExitThread(0);
        return DefWindowProcW(window, message, wParam, lParam);
    };
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoTestEndingFrame";
    RegisterClassW(&wc);
    *static_cast<HWND*>(param) = CreateWindowExW(0, wc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                                 wc.hInstance, nullptr);
    MSG msg;
    while (GetMessageW(&msg, nullptr, 0, 0) > 0)
        DispatchMessageW(&msg);
    return 0;
}

TEST(CommandLineTest, AHandOverToAFrameThatIsGoneGivesUpAtOnce)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"vemo_hand_over_gone.txt";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<QV_COMMAND_LINE_ITEM> items(1);
    items[0].path = file;
    enum Case { gone, endsWhileReading, goneWithoutTicket };
    for (Case c : {gone, endsWhileReading, goneWithoutTicket}) {
        SCOPED_TRACE(c == endsWhileReading ? "the frame's thread ends while it reads the record"
                     : c == gone          ? "the frame is gone"
                                          : "the frame is gone and no ticket could be made");
        // A name taken by someone else: the start's ticket cannot be made.
        TicketNameTaken squatted(c == goneWithoutTicket);
        HWND frame = nullptr;
        HANDLE thread = nullptr;
        if (c == endsWhileReading) {
            thread = CreateThread(nullptr, 0, FrameThatEndsOnTheRecord, &frame, 0, nullptr);
            while (!frame && WaitForSingleObject(thread, 10) == WAIT_TIMEOUT) {
            }
        } else {
            frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            DestroyWindow(frame);
        }
        ASSERT_NE(nullptr, frame);
        const ULONGLONG began = GetTickCount64();
        EXPECT_EQ(0u, SendCommandLineItems(items, frame, 0, temp)) << "the start opens the file itself";
        EXPECT_LT(GetTickCount64() - began, static_cast<ULONGLONG>(QV_HAND_OVER_LATE_ANSWER_MS) / 2);
        if (thread) {
            // A start that never sent the record leaves the frame's thread waiting for it.
            if (WaitForSingleObject(thread, 60000) != WAIT_OBJECT_0) {
                ADD_FAILURE() << "the frame's thread was sent no record";
                PostThreadMessageW(GetThreadId(thread), WM_QUIT, 0, 0);
                WaitForSingleObject(thread, 60000);
            }
            CloseHandle(thread);
        }
    }
    DeleteFileW(file.c_str());
}

// A frame that runs with more rights than the start refuses the record at once (the system
// answers the send with access denied): the start opens the file itself without waiting, with
// or without a ticket.
bool RefusedSend(HWND, UINT, WPARAM, LPARAM, LRESULT*)
{
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
}

TEST(CommandLineTest, AHandOverTheSystemRefusesOpensTheFileAtOnce)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"vemo_hand_over_refused.txt";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<QV_COMMAND_LINE_ITEM> items(1);
    items[0].path = file;
    HWND frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(nullptr, frame);
    for (bool withTicket : {true, false}) {
        SCOPED_TRACE(withTicket ? "with a ticket" : "no ticket could be made");
        TicketNameTaken squatted(!withTicket);
        const ULONGLONG began = GetTickCount64();
        EXPECT_EQ(0u, SendCommandLineItems(items, frame, 0, temp, RefusedSend)) << "the start opens the file itself";
        EXPECT_LT(GetTickCount64() - began, static_cast<ULONGLONG>(QV_HAND_OVER_LATE_ANSWER_MS) / 2);
    }
    DestroyWindow(frame);
    DeleteFileW(file.c_str());
}


// A start opens its own files in the frame of its own thread before that thread takes any
// message: after a few seconds of that the system calls the frame not responding, yet the frame
// opens each file within the call that hands it, so the files after a slow one still go to it. A
// frame of another thread that does not respond gets nothing.
LRESULT CALLBACK OpeningFrame(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != WM_COPYDATA)
        return DefWindowProcW(window, message, wParam, lParam);
    auto* opened = reinterpret_cast<std::vector<std::wstring>*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    QV_COPYDATA_ITEM item;
    if (!ReadCopyDataRecord(data, item) || !CQVHandOverTicket::Claim(data->dwData))
        return 0;
    opened->push_back(item.path);
    CQVHandOverTicket::Answer(data->dwData);
    return 1;
}

bool AlwaysHung(HWND)
{
    return true;
}

// Sends to a window of this thread; a window of another thread is not sent to at all here, so
// that a send that should never happen shows as a count, not as a wait.
int g_sendsToOtherThreads = 0;
bool SendOnThisThreadOnly(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    if (GetWindowThreadProcessId(window, nullptr) != GetCurrentThreadId()) {
        ++g_sendsToOtherThreads;
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    return SendWithTimeLimit(window, message, wParam, lParam, answer);
}

TEST(CommandLineTest, AFrameTakenForNotRespondingGetsFilesOnlyWhenItIsTheStartsOwn)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::vector<QV_COMMAND_LINE_ITEM> items(3);
    std::vector<std::wstring> files;
    for (size_t i = 0; i < items.size(); ++i) {
        files.push_back(std::wstring(temp) + L"vemo_own_frame_" + std::to_wstring(i) + L".txt");
        CloseHandle(CreateFileW(files[i].c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        items[i].path = files[i];
    }
    WNDCLASSW wc = {};
    wc.lpfnWndProc = OpeningFrame;
    wc.hInstance = GetModuleHandleW(nullptr);
    wc.lpszClassName = L"VemoTestOpeningFrame";
    RegisterClassW(&wc);
    const auto makeFrame = [&wc](std::vector<std::wstring>* opened) {
        // A hidden top-level window, as the start's frame is while it opens its files.
        HWND frame = CreateWindowExW(0, wc.lpszClassName, L"", WS_OVERLAPPEDWINDOW, 0, 0, 200, 200, nullptr,
                                     nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(frame, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(opened));
        return frame;
    };
    for (bool ownThread : {true, false}) {
        SCOPED_TRACE(ownThread ? "the frame is the start's own" : "the frame is on another thread");
        std::vector<std::wstring> opened;
        HWND frame = nullptr;
        std::thread other;
        HANDLE done = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        if (ownThread) {
            frame = makeFrame(&opened);
        } else {
            HANDLE made = CreateEventW(nullptr, TRUE, FALSE, nullptr);
            other = std::thread([&] {
                frame = makeFrame(&opened);
                SetEvent(made);
                WaitForSingleObject(done, INFINITE);
                DestroyWindow(frame);
            });
            WaitForSingleObject(made, INFINITE);
            CloseHandle(made);
        }
        ASSERT_NE(nullptr, frame);
        g_sendsToOtherThreads = 0;
        const size_t stopped = SendCommandLineItems(items, frame, 0, temp, SendOnThisThreadOnly, AlwaysHung);
        SetEvent(done);
        if (other.joinable())
            other.join();
        else
            DestroyWindow(frame);
        CloseHandle(done);
        EXPECT_EQ(ownThread ? items.size() : 0u, stopped);
        EXPECT_EQ(ownThread ? files : std::vector<std::wstring>(), opened);
        EXPECT_EQ(0, g_sendsToOtherThreads);
    }
    UnregisterClassW(wc.lpszClassName, wc.hInstance);
    for (const std::wstring& file : files)
        DeleteFileW(file.c_str());
}

// Another program of the same user cannot make a start's ticket names first: they cannot be
// worked out from the process and the order of the records.
TEST(CommandLineTest, TicketNamesCannotBeTakenBeforehand)
{
    std::vector<HANDLE> squatted;
    for (ULONG n = 0; n <= 4096; ++n) {
        const unsigned long long value = static_cast<unsigned long long>(GetCurrentProcessId()) << 32 | n;
        squatted.push_back(CreateSemaphoreW(nullptr, 0, 1, FormatText(L"Vemo.HandOver.%016llX.Claim", value).c_str()));
    }
    CQVHandOverTicket first, second;
    EXPECT_NE(0u, first.Value());
    EXPECT_NE(0u, second.Value());
    EXPECT_NE(first.Value(), second.Value());
    for (HANDLE h : squatted)
        CloseHandle(h);
}

// A frame that does not answer in time: the send gives up at once here, and the start waits for
// the frame to be done with the record, with a notice. The frame that opens the file late has
// it (the notice goes away); a user who stops waiting gets the file in this start, and the frame
// refuses the record later; a frame that claimed the record and then ended never opened it, so
// the start opens it.
std::atomic<ULONG_PTR> g_lateTicket{0};
bool LateSend(HWND, UINT, WPARAM, LPARAM lParam, LRESULT*)
{
    g_lateTicket = reinterpret_cast<const COPYDATASTRUCT*>(lParam)->dwData;
    SetLastError(ERROR_TIMEOUT);
    return false;
}

TEST(CommandLineTest, AStartWaitsForABusyFrameWithANoticeTheUserCanEnd)
{
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    const std::wstring file = std::wstring(temp) + L"vemo_hand_over_busy.txt";
    CloseHandle(CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::vector<QV_COMMAND_LINE_ITEM> items(1);
    items[0].path = file;
    enum Case { opensLate, userStops, claimsThenUserStops, claimsThenEnds };
    const struct {
        Case what;
        const char* name;
        size_t expected;  // what SendCommandLineItems returns: 1 taken, 0 the start opens it
        bool notice;      // the notice shows first
    } cases[] = {{opensLate, "the frame opens the file late", 1, true},
                 {userStops, "the user stops waiting", 0, true},
                 {claimsThenUserStops, "the user stops waiting while the frame opens the file", 1, true},
                 {claimsThenEnds, "the frame claims the record and ends", 0, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_lateTicket = 0;
        std::atomic<HWND> frame{nullptr};
        HWND notice = nullptr;
        bool frameClaimedAfter = true;
        std::atomic<bool> returned{false};
        // Every wait of the frame's thread ends: on what it waits for, on the start's return, or
        // after a minute, so that a start that went wrong fails the test instead of hanging it.
        auto waitWhile = [&](const std::function<bool()>& pending) {
            for (int i = 0; i < 3000 && pending() && !returned; ++i)
                Sleep(20);
        };
        std::thread busyFrame([&] {
            frame = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
            waitWhile([] { return !g_lateTicket; });
            const ULONG_PTR ticket = g_lateTicket;
            // The notice is waited for as long as the start waits (up to the minute): on a busy
            // machine it can take well over its own delay to come up. Its window is made before
            // its button, and shown after it: a click is sent only once it is shown.
            HWND stop = nullptr;
            if (c.notice) {
                waitWhile([&] {
                    notice = FindWindowW(kStartNoticeClass, L"Vemo");
                    stop = notice && IsWindowVisible(notice) ? FindWindowExW(notice, nullptr, L"Button", nullptr)
                                                             : nullptr;
                    return !stop;
                });
            }
            if (c.what == opensLate) {
                wchar_t shots[MAX_PATH] = {};
                if (notice && GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH)) {
                    Sleep(300);
                    SaveWindowPicture(notice, L"hand-over-waiting.bmp");
                }
                CQVHandOverTicket::Claim(ticket);
                CQVHandOverTicket::Answer(ticket);
            } else if (c.what == userStops) {
                PostMessageW(stop, BM_CLICK, 0, 0);
            } else if (c.what == claimsThenUserStops) {
                // The frame is in the middle of opening the file (a question about it is up).
                CQVHandOverTicket::Claim(ticket);
                PostMessageW(stop, BM_CLICK, 0, 0);
                waitWhile([&] { return IsWindow(notice) != FALSE; });
                Sleep(200);
                CQVHandOverTicket::Answer(ticket);
            } else {
                CQVHandOverTicket::Claim(ticket);
            }
            // The frame's thread ends here, and its window with it.
            // Once the start has decided (it claims the record after its notice is gone, later on
            // a busy machine), the frame gets to the record.
            if (c.what == userStops) {
                waitWhile([] { return true; });
                frameClaimedAfter = CQVHandOverTicket::Claim(ticket);
            }
        });
        while (!frame)
            Sleep(10);
        // The frame's window is held open until its thread decides (it ends the thread to end).
        const size_t got = SendCommandLineItems(items, frame, 0, temp, LateSend);
        returned = true;
        busyFrame.join();
        EXPECT_EQ(c.expected, got);
        EXPECT_EQ(c.notice, notice != nullptr) << "the notice showed";
        EXPECT_EQ(nullptr, FindWindowW(kStartNoticeClass, nullptr)) << "the notice is gone";
        if (c.what == userStops) {
            EXPECT_FALSE(frameClaimedAfter) << "the frame refuses a record the start opened";
        }
    }
    DeleteFileW(file.c_str());
}

}  // namespace
