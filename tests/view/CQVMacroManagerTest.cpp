// The key-macro manager and the macro-file bridge: what recording makes of keys, characters,
// input-method results and commands; single steps through a frame's shortcuts; and the ".mac"
// round trip through our macro-file library with its record messages, which only the library's
// own calls may send.
#include <gtest/gtest.h>
#include <windows.h>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "base/ProgramMessages.h"
#include "resources/MainFrameIds.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVMacroManager.h"
#include "view/CQVMacroMsgBuffer.h"

namespace {

QV_KEY_MACRO_RECORD MakeMacroRecord(int32_t type, const std::wstring& text = L"", int32_t number = 0, int32_t modifiers = 0)
{
    QV_KEY_MACRO_RECORD record;
    record.type = type;
    record.text = text;
    record.number = number;
    record.modifiers = modifiers;
    return record;
}

std::wstring DescribeMacroRecords(const std::vector<QV_KEY_MACRO_RECORD>& records)
{
    std::wstring text;
    for (const auto& r : records) {
        text += std::to_wstring(r.type) + L":" + r.text + L":" + std::to_wstring(r.number) + L":" +
                std::to_wstring(r.modifiers) + L" ";
    }
    return text;
}

// A hidden window standing for the main frame: it keeps the commands sent to it and answers the
// record messages as the frame does.
class MacroFrameWindow : public IQVMacroPlayHost {
public:
    std::vector<UINT> commands;
    CQVAccelTable table;
    bool escape = false;

    MacroFrameWindow()
    {
        WNDCLASSW wc = {};
        wc.lpfnWndProc = Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VemoMacroTestFrame";
        RegisterClassW(&wc);
        hwnd = CreateWindowW(wc.lpszClassName, L"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, wc.hInstance, nullptr);
        SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
    }
    ~MacroFrameWindow() { DestroyWindow(hwnd); }

    HWND GetMacroFrameWindow() override { return hwnd; }
    const CQVAccelTable* GetMacroAccelTable() override { return &table; }
    CQVEditorView* GetMacroView() override { return nullptr; }
    bool IsMacroEscapeHeld() override { return escape; }

    HWND hwnd = nullptr;

private:
    static LRESULT CALLBACK Proc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        auto* self = reinterpret_cast<MacroFrameWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
        if (self && message == WM_COMMAND) {
            self->commands.push_back(LOWORD(wParam));
            return 0;
        }
        LRESULT result = 0;
        if (CQVMacroMsgBuffer::GetInstance().OnMacroRecordMessage(hwnd, message, wParam, lParam, result))
            return result;
        return DefWindowProcW(hwnd, message, wParam, lParam);
    }
};

// A fresh manager state for each test, with the library taken from the stand-in's folder.
class CQVMacroManagerTest : public ::testing::Test {
protected:
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    ScratchFolder folder;

    void SetUp() override
    {
        manager.Reset();
        manager.SetMacroDllFolder(GetModuleFolderOfTests() + L"standins\\macro\\");
        manager.SetUserDataFolder(folder.Path());
    }
    void TearDown() override
    {
        manager.Reset();
        manager.SetMacroDllFolder(std::wstring());
        manager.SetUserDataFolder(std::wstring());
    }
    static std::wstring GetModuleFolderOfTests()
    {
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring folder = path;
        return folder.substr(0, folder.rfind(L'\\') + 1);
    }
};

TEST_F(CQVMacroManagerTest, RecordingMakesTheRecordsOfKeysTextAndCommands)
{
    manager.RecordChar(L'z');
    EXPECT_EQ(0u, manager.GetRecordCount()) << "nothing is recorded while recording is off";
    manager.OpenMacro(nullptr, L"C:\\m\\script.js");
    manager.SetRecording(true);
    EXPECT_EQ(L"", manager.GetScriptPath()) << "recording empties the script path";

    for (wchar_t ch : std::wstring(L"abc"))
        manager.RecordChar(ch);
    manager.RecordKeyDown(VK_LEFT);
    manager.RecordChar(L'd');
    manager.RecordKeyDown('D');   // a letter's key-down: its character is the record
    manager.RecordChar(L'\b');
    manager.RecordKeyDown(VK_BACK);
    manager.RecordChar(L'\r');
    manager.RecordChar(L'\x1b');
    manager.RecordImeString(L"漢字");
    manager.RecordChar(L'x');
    manager.RecordImeString(L"");   // an input method that reported an error gives no text
    manager.RecordCommand(ID_MACRO_RECORD);
    manager.RecordCommand(32809);   // find next: its find arrives as a find record
    manager.RecordCommand(ID_MACRO_PLAY_TIMES);
    CQVFindCondition condition;
    condition.Text = L"検索";
    condition.MatchCase = 1;
    condition.Loop = 0;
    condition.Reverse = 1;
    manager.RecordFind(condition);
    QV_REPLACE_REQUEST request;
    request.text = L"置換";
    request.replaceAll = 1;
    manager.RecordReplace(condition, request);
    manager.SetRecording(false);
    manager.RecordChar(L'y');

    const std::vector<QV_KEY_MACRO_RECORD> records = manager.GetRecords();
    EXPECT_EQ(L"3:abc:0:0 1::37:0 3:d:0:0 1::8:0 2::13:0 1::27:0 3:漢字x:0:0 4::33363:0 10:検索:17:0 12:検索:17:0 ",
              DescribeMacroRecords(records));
    ASSERT_EQ(10u, records.size());
    EXPECT_EQ(L"置換", records[9].text2);
}

// Two frames' threads: one records commands while the other reads, clears and adds records.
TEST_F(CQVMacroManagerTest, ASecondThreadRecordsWhileTheFirstWorksOnTheRecords)
{
    manager.SetRecording(true);
    std::atomic<bool> done{false};
    std::thread recorder([&] {
        for (int i = 0; i < 20000; ++i)
            manager.RecordCommand(40000 + static_cast<UINT>(i % 100));
        done = true;
    });
    size_t reads = 0;
    while (!done) {
        for (const QV_KEY_MACRO_RECORD& record : manager.GetRecords())
            ASSERT_EQ(QV_MACRO_COMMAND, record.type);
        if (++reads % 16 == 0)
            manager.ClearRecords();
        manager.AddRecord(MakeMacroRecord(QV_MACRO_COMMAND, L"", 1));
    }
    recorder.join();
    manager.SetRecording(false);
    EXPECT_GT(reads, 0u);
    EXPECT_LE(manager.GetRecordCount(), 20000u + reads);
}

TEST_F(CQVMacroManagerTest, OnlyALowerCaseMacExtensionIsAKeyMacroFile)
{
    const struct {
        const wchar_t* path;
        bool key;
    } cases[] = {{L"a.mac", true}, {L"C:\\x.y\\a.MAC", false}, {L"C:\\x.mac\\a", false}, {L"mac", false}, {L"a.js", false}};
    for (const auto& c : cases)
        EXPECT_EQ(c.key, CQVMacroManager::IsKeyMacroFile(c.path)) << c.path;
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"a"));
    EXPECT_EQ(S_OK, manager.OpenMacro(nullptr, L"C:\\m\\A.MAC"));
    EXPECT_EQ(L"C:\\m\\A.MAC", manager.GetScriptPath());
    EXPECT_EQ(0u, manager.GetRecordCount());
}

TEST_F(CQVMacroManagerTest, PlayingStepsThroughTheFramesShortcutsAndStopsOnEscape)
{
    MacroFrameWindow frame;
    // Ctrl+K, N is a two-stroke binding; Ctrl+Home a single one.
    CQVAccelItem pair;
    pair.command = 40001;
    pair.first.ctrl = 1;
    pair.first.key = 'K';
    pair.second.key = 'N';
    CQVAccelItem single;
    single.command = 40002;
    single.first.ctrl = 1;
    single.first.key = VK_HOME;
    frame.table.SetItems({pair, single});

    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", 'K', QV_MACRO_CTRL));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", 'N'));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", 'K', QV_MACRO_CTRL));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", 'Z'));   // an unbound second stroke is dropped
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", VK_HOME, QV_MACRO_CTRL));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_COMMAND, L"", 33000));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", VK_LEFT));   // unbound: for the view, which is missing
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"t"));

    manager.StartRun();
    std::vector<HRESULT> results;
    for (int i = 0; i < 9; ++i)
        results.push_back(manager.PlayStep(frame));
    EXPECT_EQ((std::vector<HRESULT>{S_OK, S_OK, S_OK, S_OK, S_OK, S_OK, E_FAIL, E_FAIL, 1}), results);
    EXPECT_EQ((std::vector<UINT>{40001, 40002, 33000}), frame.commands);

    manager.StartRun();
    frame.escape = true;
    EXPECT_EQ(E_FAIL, manager.PlayStep(frame));
    frame.escape = false;
    EXPECT_EQ(S_OK, manager.PlayStep(frame)) << "Escape did not use up the step";
}

// A .mac file saved through our library and read back holds every field, Japanese texts intact.
TEST_F(CQVMacroManagerTest, MacroFilesRoundTripThroughTheLibrary)
{
    MacroFrameWindow frame;
    QV_KEY_MACRO_RECORD full = MakeMacroRecord(QV_MACRO_REPLACE_ALL, L"日本語の検索", 0x15, QV_MACRO_CTRL | QV_MACRO_ALT);
    full.text2 = L"ﾊﾝｶｸ";
    full.text5 = L"5";
    full.number4 = -7;
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"abc"));
    manager.AddRecord(MakeMacroRecord(QV_MACRO_KEY, L"", VK_LEFT));
    manager.AddRecord(full);
    const std::wstring path = folder / L"テスト.mac";
    EXPECT_EQ(S_OK, manager.LoadMacroDll(frame.hwnd));
    EXPECT_EQ(S_OK, manager.SaveMacroFile(frame.hwnd, path));
    const std::vector<QV_KEY_MACRO_RECORD> saved = manager.GetRecords();
    const std::string bytes = ReadFileBytes(path);
    ASSERT_GT(bytes.size(), 12u);
    EXPECT_EQ(std::string("VMAC\x01\x00\x00\x00\x03\x00\x00\x00", 12), bytes.substr(0, 12));

    manager.ClearRecords();
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"replaced"));
    EXPECT_EQ(S_OK, manager.OpenMacro(frame.hwnd, path));
    const std::vector<QV_KEY_MACRO_RECORD> loaded = manager.GetRecords();
    EXPECT_EQ(DescribeMacroRecords(saved), DescribeMacroRecords(loaded));
    ASSERT_EQ(3u, loaded.size());
    EXPECT_EQ(L"ﾊﾝｶｸ", loaded[2].text2);
    EXPECT_EQ(L"5", loaded[2].text5);
    EXPECT_EQ(-7, loaded[2].number4);

    // A save that cannot replace the file (read-only) fails and leaves the file as it was.
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"more"));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(FAILED(manager.SaveMacroFile(frame.hwnd, path)));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(bytes, ReadFileBytes(path));
    HANDLE locked = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, locked);
    EXPECT_TRUE(FAILED(manager.SaveMacroFile(frame.hwnd, path))) << "a file another program holds";
    CloseHandle(locked);
    EXPECT_EQ(bytes, ReadFileBytes(path));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesW((path + L".tmp").c_str())) << "no temporary file left";
}

TEST_F(CQVMacroManagerTest, AMissingLibraryIsReportedEachTime)
{
    manager.SetMacroDllFolder(folder.Path());
    for (int i = 0; i < 2; ++i) {
        std::wstring failure;
        EXPECT_EQ(E_FAIL, manager.LoadMacroDll(nullptr, &failure));
        EXPECT_NE(std::wstring::npos, failure.find(folder.Path() + L"Macro.dll")) << failure;
    }
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"kept"));
    std::wstring failure;
    // A failure, so that no caller goes on to play the records that stayed.
    EXPECT_EQ(E_FAIL, manager.OpenMacro(nullptr, folder / L"a.mac", &failure));
    EXPECT_FALSE(failure.empty());
    EXPECT_EQ(1u, manager.GetRecordCount());
}

// The library's own imports come from its folder or the system's, never from the current folder,
// which may be a download folder holding a file of the same name.
TEST_F(CQVMacroManagerTest, TheLibrarysImportsAreNotTakenFromTheCurrentFolder)
{
    const std::wstring standins = GetModuleFolderOfTests() + L"standins\\";
    const std::wstring library = standins + L"macro-importing\\";
    const std::wstring import = standins + L"macro-import\\VemoMacroImport.dll";
    ASSERT_TRUE(CopyFileW(import.c_str(), (folder / L"VemoMacroImport.dll").c_str(), FALSE));
    wchar_t before[MAX_PATH] = {};
    GetCurrentDirectoryW(MAX_PATH, before);
    ASSERT_TRUE(SetCurrentDirectoryW(folder.Path().c_str()));
    manager.SetMacroDllFolder(library);
    std::wstring failure;
    EXPECT_EQ(E_FAIL, manager.LoadMacroDll(nullptr, &failure));
    SetCurrentDirectoryW(before);
    EXPECT_NE(std::wstring::npos, failure.find(library + L"Macro.dll")) << failure;
    // Beside the library, its import serves.
    const std::wstring beside = library + L"VemoMacroImport.dll";
    ASSERT_TRUE(CopyFileW(import.c_str(), beside.c_str(), FALSE));
    EXPECT_EQ(S_OK, manager.LoadMacroDll(nullptr, &failure));
    EXPECT_EQ(S_OK, manager.SaveMacroFile(nullptr, folder / L"a.mac"));
    manager.Reset();
    DeleteFileW(beside.c_str());
}

// The older file stands in for a missing newer one only: a newer file that cannot be read keeps
// its texts, and the texts set meanwhile are not saved over it.
TEST_F(CQVMacroManagerTest, TheOlderTextsDoNotReplaceANewerFileThatCouldNotBeRead)
{
    const std::string damaged("\x02\0\0\0\x01\0\0\0a\0", 10);
    ASSERT_TRUE(WriteFileBytes(folder / L"MacroUserW.dat", damaged));
    const std::string legacy("\x01\0\0\0\x01\0\0\0a\x01\0\0\0b", 14);
    ASSERT_TRUE(WriteFileBytes(folder / L"MacroUser.dat", legacy));
    std::wstring text;
    EXPECT_FALSE(manager.GetUserData().Get(L"a", text)) << "the older file's text";
    manager.GetUserData().Set(L"x", L"y");
    EXPECT_EQ(E_FAIL, manager.SaveUserData());
    EXPECT_EQ(damaged, ReadFileBytes(folder / L"MacroUserW.dat"));
    EXPECT_EQ(legacy, ReadFileBytes(folder / L"MacroUser.dat"));
    manager.GetUserData().RemoveAll();
}

// The record messages answer only inside the library's own call on that thread: another thread
// or process cannot hand the frame an address, and an index past the records is refused.
TEST_F(CQVMacroManagerTest, RecordMessagesAnswerOnlyTheLibrarysOwnCalls)
{
    MacroFrameWindow frame;
    manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"ｱｲｳ漢字"));
    QV_MACRO_RECORD out = {};
    EXPECT_EQ(0, SendMessageW(frame.hwnd, WM_QV_MACRO_COUNT, 0, 0)) << "outside a library call";
    EXPECT_EQ(0, SendMessageW(frame.hwnd, WM_QV_MACRO_GET_W, 0, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(nullptr, out.text[0]);

    // Inside a call (the library's save is the caller here).
    struct Probe {
        static HRESULT WINAPI Save(HWND owner, const wchar_t*)
        {
            std::atomic<LRESULT> fromThread{-1};
            std::thread other([&] { fromThread = SendMessageW(owner, WM_QV_MACRO_COUNT, 0, 0); });
            MSG msg;
            while (fromThread == -1) {   // let the other thread's message in while it waits
                MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_SENDMESSAGE);
                PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE);
            }
            other.join();
            if (fromThread != 0)
                return E_UNEXPECTED;
            if (SendMessageW(owner, WM_QV_MACRO_COUNT, 0, 0) != 1)
                return E_UNEXPECTED + 1;
            QV_MACRO_RECORD narrow = {}, wide = {}, past = {};
            if (SendMessageW(owner, WM_QV_MACRO_GET_W, 5, reinterpret_cast<LPARAM>(&past)) != 0 || past.text[0])
                return E_UNEXPECTED + 2;
            SendMessageW(owner, WM_QV_MACRO_GET_A, 0, reinterpret_cast<LPARAM>(&narrow));
            SendMessageW(owner, WM_QV_MACRO_GET_W, 0, reinterpret_cast<LPARAM>(&wide));
            // Both kinds are held at once; the narrow one comes back unchanged through add A.
            if (std::wstring(static_cast<const wchar_t*>(wide.text[0])) != L"ｱｲｳ漢字" || !wide.text[1])
                return E_UNEXPECTED + 3;
            SendMessageW(owner, WM_QV_MACRO_CLEAR, 0, 0);
            narrow.text[1] = nullptr;
            SendMessageW(owner, WM_QV_MACRO_ADD_A, reinterpret_cast<WPARAM>(&narrow), 0);
            return S_OK;
        }
    };
    EXPECT_EQ(S_OK, manager.CallLibrary(&Probe::Save, frame.hwnd, L""));
    ASSERT_EQ(1u, manager.GetRecordCount());
    QV_KEY_MACRO_RECORD back;
    ASSERT_TRUE(manager.GetRecord(0, back));
    EXPECT_EQ(L"ｱｲｳ漢字", back.text);
    EXPECT_EQ(L"", back.text2);
}

// Damaged .mac files either replace the records whole or change nothing; the reader stays
// within its bounds.
TEST_F(CQVMacroManagerTest, MutatedMacroFilesAreRefusedOrReadWhole)
{
    MacroFrameWindow frame;
    for (int i = 0; i < 8; ++i)
        manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, std::wstring(static_cast<size_t>(i * 5), L'字'), i));
    const std::wstring path = folder / L"real.mac";
    ASSERT_EQ(S_OK, manager.LoadMacroDll(frame.hwnd));
    ASSERT_EQ(S_OK, manager.SaveMacroFile(frame.hwnd, path));
    const std::string real = ReadFileBytes(path);
    std::mt19937 random(11);
    const DWORD start = GetTickCount();
    for (int round = 0; round < 300 && GetTickCount() - start < 20000; ++round) {
        ASSERT_TRUE(WriteFileBytes(path, MutatedBytes(real, random)));
        manager.ClearRecords();
        manager.AddRecord(MakeMacroRecord(QV_MACRO_TEXT, L"before"));
        std::wstring failure;
        const HRESULT opened = manager.OpenMacro(frame.hwnd, path, &failure);
        const std::vector<QV_KEY_MACRO_RECORD> records = manager.GetRecords();
        if (records.size() == 1 && records[0].text == L"before") {
            ASSERT_TRUE(FAILED(opened)) << round << ": a refused file is a failure";
            ASSERT_NE(std::wstring::npos, failure.find(path)) << round << ": a refused file is named";
            continue;
        }
        ASSERT_EQ(S_OK, opened) << round;
        ASSERT_EQ(L"", failure) << round;
        ASSERT_LE(records.size(), 100000u) << round;
    }
}

// Two frames, each on its own thread inside its own library call, read records at once: the
// texts handed to one stay its own until that thread reads again.
TEST(CQVMacroMsgBufferTest, EachThreadKeepsTheTextsHandedToIt)
{
    CQVMacroMsgBuffer& buffer = CQVMacroMsgBuffer::GetInstance();
    QV_KEY_MACRO_RECORD mine, theirs;
    mine.text = L"この枠の文字列、長めにして共有の領域に載せる";
    theirs.text = L"別の枠の短い文字列、共有領域に載る";
    QV_MACRO_RECORD wide = {}, narrow = {};
    buffer.ToWide(mine, wide);
    buffer.ToAnsi(mine, narrow);
    std::thread other([&] {
        QV_MACRO_RECORD out = {};
        buffer.ToWide(theirs, out);
        buffer.ToAnsi(theirs, out);
    });
    other.join();
    EXPECT_STREQ(mine.text.c_str(), static_cast<const wchar_t*>(wide.text[0]));
    char expected[256] = {};
    WideCharToMultiByte(932, 0, mine.text.c_str(), -1, expected, sizeof expected, nullptr, nullptr);
    EXPECT_STREQ(expected, static_cast<const char*>(narrow.text[0]));
}

}  // namespace
