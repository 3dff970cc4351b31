// Key macros in a main frame: what is typed into a real view while "REC" shows is played back in
// another document, once, three times, or until Escape; the commands' states follow recording;
// and the macro goes to a ".mac" file through our macro-file library and comes back from it.
#include <gtest/gtest.h>
#include <windows.h>
#include <string>
#include <thread>

#include "FrameTestSupport.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVMacroManager.h"

namespace {

class CMacroFrame : public CRecordingFrame {
public:
    bool escape = false;
    int escapeAfterSteps = -1;   // Escape is "held" once this many steps were asked for
    int stepsAsked = 0;
    std::vector<std::wstring> errors;

    bool IsMacroEscapeHeld() override
    {
        ++stepsAsked;
        return escape || (escapeAfterSteps >= 0 && stepsAsked > escapeAfterSteps);
    }
    void ShowMacroError(const std::wstring& text) override { errors.push_back(text); }
    void ShowMacroErrorAsTheProgramDoes(const std::wstring& text) { CMainFrame::ShowMacroError(text); }
};

class KeyMacroFrameTest : public ::testing::Test {
protected:
    AppModuleReady ready;
    ScratchFolder folder;
    ScopedFrame<CMacroFrame> frame;
    CQVMacroManager& manager = CQVMacroManager::GetInstance();

    void SetUp() override
    {
        manager.Reset();
        wchar_t path[MAX_PATH] = {};
        GetModuleFileNameW(nullptr, path, MAX_PATH);
        std::wstring programFolder = path;
        programFolder.resize(programFolder.rfind(L'\\') + 1);
        manager.SetMacroDllFolder(programFolder + L"standins\\macro\\");
        manager.SetUserDataFolder(folder.Path());
    }
    void TearDown() override
    {
        manager.Reset();
        manager.SetMacroDllFolder(std::wstring());
        manager.SetUserDataFolder(std::wstring());
    }

    // A new untitled document, active; its view window.
    HWND NewDocumentView()
    {
        if (!frame->NewDocument())
            return nullptr;
        CChildFrame* child = frame->GetActiveChildFrame();
        if (CQVDocument* document = child ? child->GetDocument() : nullptr)
            PumpUntil([&] { return !document->IsLoadRunning(); });
        PumpMessages();
        return child && child->GetView() ? child->GetView()->m_hWnd : nullptr;
    }
    CQVDocument* ActiveDocument() { return frame->GetActiveDocument(); }
    std::wstring Line(CQVDocument* document, int line)
    {
        const wchar_t* text = document->GetLineText(line);
        return text ? std::wstring(text, static_cast<size_t>(document->GetLineLength(line))) : std::wstring();
    }
    void Type(HWND view, const std::wstring& text)
    {
        for (wchar_t ch : text)
            SendMessageW(view, WM_CHAR, ch, 1);
    }
    void Key(HWND view, UINT key)
    {
        SendMessageW(view, WM_KEYDOWN, key, 1);
        SendMessageW(view, WM_KEYUP, key, 0xC0000001);
    }
    bool Enabled(UINT id)
    {
        CPreCmdUI ui;
        ui.m_nID = id;
        frame->ProcessUpdateCmdUI(id, &ui);
        return ui.IsEnabled() != FALSE;
    }
    // Plays through the frame's posted steps until the run chain ends.
    void RunToEnd()
    {
        PumpUntil([&] { return !frame->IsMacroPlaying(); }, 100);
        PumpUntil([&] {
            PumpMessages();
            return !frame->IsMacroPlaying();
        });
        PumpMessages();
    }
};

TEST_F(KeyMacroFrameTest, TypingIsRecordedAndPlayedInAnotherDocument)
{
    // A shown frame: its views lay out their text, so that typing moves the caret.
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND first = NewDocumentView();
    ASSERT_TRUE(first);
    EXPECT_FALSE(Enabled(ID_MACRO_PLAY));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    EXPECT_TRUE(manager.IsRecording());
    EXPECT_EQ(L"REC", frame->GetPaneText(ID_PANE_RECORDING));
    EXPECT_FALSE(Enabled(ID_MACRO_PLAY)) << "nothing plays while recording";
    EXPECT_FALSE(Enabled(ID_MACRO_SAVE));
    EXPECT_FALSE(Enabled(ID_MACRO_LOAD));
    Type(first, L"abc");
    Key(first, VK_LEFT);
    Type(first, L"dあ");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    EXPECT_FALSE(manager.IsRecording());
    EXPECT_EQ(L"", frame->GetPaneText(ID_PANE_RECORDING));
    EXPECT_EQ(L"abdあc", Line(ActiveDocument(), 0));
    const std::vector<QV_KEY_MACRO_RECORD> records = manager.GetRecords();
    ASSERT_EQ(3u, records.size());
    EXPECT_EQ(QV_MACRO_TEXT, records[0].type);
    EXPECT_EQ(L"abc", records[0].text);
    EXPECT_EQ(QV_MACRO_KEY, records[1].type);
    EXPECT_EQ(VK_LEFT, records[1].number);
    EXPECT_EQ(L"dあ", records[2].text);
    EXPECT_TRUE(Enabled(ID_MACRO_PLAY));
    EXPECT_TRUE(Enabled(ID_MACRO_SAVE));

    ASSERT_TRUE(NewDocumentView());
    CQVDocument* second = ActiveDocument();
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_PLAY, 0);
    RunToEnd();
    EXPECT_EQ(L"abdあc", Line(second, 0));
    EXPECT_EQ(3u, manager.GetRecordCount()) << "playing changes no record";

    EXPECT_FALSE(frame->PlayMacroTimes(L"3x"));
    EXPECT_FALSE(frame->PlayMacroTimes(L" 3"));
    EXPECT_FALSE(frame->PlayMacroTimes(L""));
    RunToEnd();
    EXPECT_EQ(L"abdあc", Line(second, 0)) << "a count that is not all digits plays nothing";
    EXPECT_TRUE(frame->PlayMacroTimes(L"3"));
    RunToEnd();
    EXPECT_EQ(L"abdあabdあabdあabdあcccc", Line(second, 0));
    EXPECT_TRUE(frame->PlayMacroTimes(L"0"));
    RunToEnd();
    EXPECT_EQ(L"abdあabdあabdあabdあabdあccccc", Line(second, 0)) << "a count of 0 plays once";
}

TEST_F(KeyMacroFrameTest, EscapeStopsTheRunAndTheRepetitions)
{
    HWND view = NewDocumentView();
    ASSERT_TRUE(view);
    manager.AddRecord([] {
        QV_KEY_MACRO_RECORD r;
        r.type = QV_MACRO_TEXT;
        r.text = L"x";
        return r;
    }());
    manager.AddRecord(manager.GetRecords()[0]);
    frame->escapeAfterSteps = 3;   // the second run's second step finds Escape held
    EXPECT_TRUE(frame->PlayMacroTimes(L"5"));
    RunToEnd();
    EXPECT_EQ(L"xxx", Line(ActiveDocument(), 0));
    EXPECT_FALSE(frame->IsMacroPlaying());
}

// "Esc stops the run" is shown only while a run goes on: it goes once the run ends, stopped or
// done, instead of staying as the frame's message.
TEST_F(KeyMacroFrameTest, TheEscapeHintGoesWhenTheRunEnds)
{
    ASSERT_TRUE(NewDocumentView());
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_TEXT;
    record.text = L"x";
    manager.AddRecord(record);
    for (int escapeAfter : {-1, 2}) {
        frame->stepsAsked = 0;
        frame->escapeAfterSteps = escapeAfter;
        EXPECT_TRUE(frame->PlayMacroTimes(L"3"));
        RunToEnd();
        EXPECT_EQ(StatusText(frame->GetStatusBar()), L"レディ") << escapeAfter;
    }
}

// Another program, or another thread, may post the frame's step message: the frame plays only
// the steps it posted itself, however the message is put.
TEST_F(KeyMacroFrameTest, StepsPostedByAnyoneElseAreIgnored)
{
    ASSERT_TRUE(NewDocumentView());
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_TEXT;
    record.text = L"x";
    manager.AddRecord(record);
    const struct {
        WPARAM phase;
        LPARAM outcome;
    } posts[] = {{0, 0}, {2, 0}, {1, 1}, {0, 0x100}, {2, -1}};
    for (const auto& p : posts) {
        PostMessageW(frame.hwnd(), WM_QV_MACRO_STEP, p.phase, p.outcome);
        std::thread([&] { PostMessageW(frame.hwnd(), WM_QV_MACRO_STEP, p.phase, p.outcome); }).join();
        PumpMessages();
        EXPECT_FALSE(frame->IsMacroPlaying()) << p.phase;
    }
    RunToEnd();
    EXPECT_EQ(L"", Line(ActiveDocument(), 0));
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_PLAY, 0);
    RunToEnd();
    EXPECT_EQ(L"x", Line(ActiveDocument(), 0));
}

// The named texts cannot be written: the user hears of it once when the repetition ends, not
// after every run.
TEST_F(KeyMacroFrameTest, AFailedWriteOfTheNamedTextsIsToldOnce)
{
    ASSERT_TRUE(NewDocumentView());
    const std::wstring texts = folder / L"MacroUserW.dat";
    ASSERT_TRUE(WriteFileBytes(texts, std::string(4, '\0')));
    SetFileAttributesW(texts.c_str(), FILE_ATTRIBUTE_READONLY);
    manager.GetUserData().Set(L"名前", L"値");
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_VARIABLE;
    record.text = L"名前";
    manager.AddRecord(record);
    EXPECT_TRUE(frame->PlayMacroTimes(L"3"));
    RunToEnd();
    EXPECT_EQ(L"値値値", Line(ActiveDocument(), 0));
    ASSERT_EQ(1u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(texts)) << frame->errors[0];
    SetFileAttributesW(texts.c_str(), FILE_ATTRIBUTE_NORMAL);
    manager.GetUserData().RemoveAll();
}

TEST_F(KeyMacroFrameTest, TheMacroIsSavedToAFileAndLoadedBack)
{
    HWND view = NewDocumentView();
    ASSERT_TRUE(view);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    Type(view, L"日本");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    const std::wstring path = folder / L"日本語.mac";
    EXPECT_EQ(S_OK, frame->SaveMacroTo(path));
    // "VMAC", version 1, one record: type 3, no modifiers, "日本" and four empty texts, five zeros.
    std::string expected("VMAC\x01\0\0\0\x01\0\0\0\x03\0\0\0\0\0\x02\0\0\0\xe5\x65\x2c\x67", 26);
    for (int i = 0; i < 4; ++i)
        expected.append(4, '\0');
    expected.append(20, '\0');
    EXPECT_EQ(expected, ReadFileBytes(path));

    manager.ClearRecords();
    EXPECT_EQ(S_OK, frame->LoadMacroFrom(path));
    ASSERT_EQ(1u, manager.GetRecordCount());
    EXPECT_EQ(L"日本", manager.GetRecords()[0].text);
    EXPECT_TRUE(frame->errors.empty());

    // A file the library refuses is named, and the current macro stays.
    const std::wstring damaged = folder / L"壊れた.mac";
    ASSERT_TRUE(WriteFileBytes(damaged, expected.substr(0, expected.size() - 3)));
    EXPECT_TRUE(FAILED(frame->LoadMacroFrom(damaged)));
    ASSERT_EQ(1u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(damaged)) << frame->errors[0];
    ASSERT_EQ(1u, manager.GetRecordCount());
    EXPECT_EQ(L"日本", manager.GetRecords()[0].text);
    frame->errors.clear();

    // A save that fails is told, and the file keeps its bytes.
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
    manager.AddRecord(manager.GetRecords()[0]);
    EXPECT_TRUE(FAILED(frame->SaveMacroTo(path)));
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    ASSERT_EQ(1u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(path));
    EXPECT_EQ(expected, ReadFileBytes(path));

    // Without the library, loading and saving say so with its path.
    manager.Reset();
    manager.SetMacroDllFolder(folder.Path());
    EXPECT_TRUE(FAILED(frame->SaveMacroTo(path)));
    EXPECT_EQ(E_FAIL, frame->LoadMacroFrom(path));
    ASSERT_EQ(3u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[2].find(folder / L"Macro.dll"));
}

// Without the macro-file library the save command says what is missing before it asks for a
// file name that it could not use.
TEST_F(KeyMacroFrameTest, SavingWithoutTheLibraryNamesItBeforeAskingForAName)
{
    HWND view = NewDocumentView();
    ASSERT_TRUE(view);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    Type(view, L"a");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    manager.SetMacroDllFolder(folder.Path());
    int asked = 0;
    DialogScript closeAnyDialog({[&] {
        HWND shown = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM found) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (wcscmp(name, L"#32770") != 0 || !IsWindowVisible(window))
                    return TRUE;
                *reinterpret_cast<HWND*>(found) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&shown));
        if (!shown)
            return false;
        ++asked;
        DialogScript::Click(shown, IDCANCEL);
        return true;
    }});
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_SAVE, 0);
    PumpMessages();
    EXPECT_EQ(0, asked) << "a file name was asked for";
    ASSERT_EQ(1u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(folder / L"Macro.dll")) << frame->errors[0];
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(L"見つかりません")) << frame->errors[0];
    if (FrameShotsFolder().empty())
        return;
    DialogScript picture({[] {
        HWND box = DialogScript::Find(L"Vemo");
        if (!box)
            return false;
        SaveFrameShot(box, L"macro-library-missing.bmp");
        DialogScript::Click(box, IDOK);
        return true;
    }});
    frame->ShowMacroErrorAsTheProgramDoes(frame->errors[0]);
}

// Choosing a file in the Tools menu's macro list makes it the current macro and runs it: a key
// macro read through the macro-file library, a script through the script host. A key macro the
// library refuses is named and nothing runs: not the records that were current before.
TEST_F(KeyMacroFrameTest, TheMacroListRunsKeyMacrosAndScriptsAndNothingItCannotRead)
{
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND view = NewDocumentView();
    ASSERT_TRUE(view);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    Type(view, L"xy");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    const std::wstring macros = GetSettingsFolder() + L"Macro\\";
    CreateDirectoryW(macros.c_str(), nullptr);
    const std::wstring keys = macros + L"vemo-list-keys.mac";
    const std::wstring script = macros + L"vemo-list-script.js";
    const std::wstring broken = macros + L"vemo-list-broken.mac";
    ASSERT_EQ(S_OK, frame->SaveMacroTo(keys));
    ASSERT_TRUE(WriteFileBytes(script, std::string("Document.Text = 'script ran';")));
    ASSERT_TRUE(WriteFileBytes(broken, ReadFileBytes(keys).substr(0, 14)));

    CQVMacroMenu& list = frame->GetDynamicMenus().Macros();
    const auto choose = [&](const std::wstring& path) {
        // The frame gives the list its popup when a menu first opens.
        HMENU popup = list.GetPopup() ? list.GetPopup() : FindPopupHolding(frame->GetShownMenu(), CQVExplorerMenu::kAnchorId);
        SendMessageW(frame.hwnd(), WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), 0);
        UINT chosen = 0;
        for (int i = 0; i < GetMenuItemCount(popup); ++i)
            if (list.GetPathOfCommand(GetMenuItemID(popup, i)) == path)
                chosen = GetMenuItemID(popup, i);
        EXPECT_NE(0u, chosen) << "listed";
        SendMessageW(frame.hwnd(), WM_COMMAND, chosen, 0);
        RunToEnd();
    };

    manager.ClearRecords();
    HWND second = NewDocumentView();
    ASSERT_TRUE(second);
    choose(keys);
    EXPECT_EQ(L"xy", Line(ActiveDocument(), 0));

    choose(script);
    EXPECT_EQ(L"script ran", Line(ActiveDocument(), 0));

    // The key macro is current again, then a damaged file is chosen.
    choose(keys);
    EXPECT_EQ(L"script ranxy", Line(ActiveDocument(), 0));
    choose(broken);
    EXPECT_EQ(L"script ranxy", Line(ActiveDocument(), 0)) << "the earlier macro was played";
    ASSERT_EQ(1u, frame->errors.size());
    EXPECT_NE(std::wstring::npos, frame->errors[0].find(broken)) << frame->errors[0];
    for (const std::wstring& path : {keys, script, broken})
        DeleteFileW(path.c_str());
}

TEST_F(KeyMacroFrameTest, PictureOfTheFrameWhileRecording)
{
    if (FrameShotsFolder().empty())
        GTEST_SKIP() << "VEMO_FRAME_SHOTS names no folder";
    // Shown first: a hidden view lays out no text, so typing there leaves the caret where it was.
    ShowWindow(frame.hwnd(), SW_SHOW);
    HWND view = NewDocumentView();
    ASSERT_TRUE(view);
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
    Type(view, L"記録中のテキスト");
    SaveFrameShot(frame.hwnd(), L"frame-macro-recording.bmp");
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_MACRO_RECORD, 0);
}

}  // namespace
