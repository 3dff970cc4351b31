// A main frame's folder conversion: while it runs the frame is disabled and the progress with its
// stop button shows, a second start is refused with a message, the stop ends the run after its
// current file, and the log, saying how far the run got, opens as a document whenever the run
// ends; a close meanwhile stops the run and keeps the frame to show the log. The dialog opens
// with the frame's choices and refuses a run that would take nothing or the wrong folder.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <functional>
#include <string>
#include "base/CUpdateCmdUI.h"
#include "base/Folders.h"
#include "document/CQVDocument.h"
#include "frame/CMainFrame.h"
#include "resources/MainFrameIds.h"
#include "resources/DocumentIds.h"
#include "resources/SearchIds.h"
#include "settings/CQVHistoryData.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "text/CQVLine.h"
#include "text/CharCode.h"

namespace {

std::string Utf8Of(const std::wstring& text)
{
    std::string out(text.size() * 3 + 1, '\0');
    out.resize(static_cast<size_t>(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), static_cast<int>(text.size()),
                                                       out.data(), static_cast<int>(out.size()), nullptr, nullptr)));
    return out;
}

class FolderConversionFrameTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        InitTestAppModule();
        // Enough files that the run is still on its way when the test looks.
        for (int i = 0; i < 3000; ++i) {
            const std::wstring name = folder / (L"f" + std::to_wstring(i) + L".txt");
            HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
            ASSERT_NE(file, INVALID_HANDLE_VALUE);
            const char text[] = "\x93\xfa\x96\x7b\x8c\xea\r\n";  // Shift_JIS
            DWORD written = 0;
            WriteFile(file, text, sizeof text - 1, &written, nullptr);
            CloseHandle(file);
        }
    }

    // The command as the menu gives it, with the dialog filled and confirmed.
    void StartConversion(ScopedFrame<CRecordingFrame>& frame)
    {
        DialogScript script({[&] {
            HWND dialog = DialogScript::Find(L"フォルダを指定して文字コードを変更");
            if (!dialog)
                return false;
            SetDlgItemTextW(dialog, IDC_QV_CONVERT_TYPES, L"*.txt");
            SetDlgItemTextW(dialog, IDC_QV_CONVERT_FOLDER, folder.Path().c_str());
            DialogScript::Click(dialog, IDOK);
            return true;
        }});
        frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_FOLDER);
        EXPECT_TRUE(script.Finished());
    }

    static HWND ProgressWindow()
    {
        HWND found = nullptr;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                wchar_t text[64] = {};
                GetWindowTextW(window, text, 64);
                if (wcscmp(text, L"文字コードの変更中") != 0)
                    return TRUE;
                *reinterpret_cast<HWND*>(param) = window;
                return FALSE;
            },
            reinterpret_cast<LPARAM>(&found));
        return found;
    }

    // The text of the frame's documents, joined.
    static std::wstring DocumentTexts(ScopedFrame<CRecordingFrame>& frame)
    {
        std::wstring all;
        for (HWND tab : frame->GetTabWindows())
            if (CQVDocument* document = GetChildDocument(tab))
                for (int32_t line = 0; line < document->GetLineCount(); ++line)
                    all.append(document->GetLineText(line), document->GetLineLength(line)).append(L"\n");
        return all;
    }

    ScratchFolder folder;
};

TEST_F(FolderConversionFrameTest, ARunDisablesTheFrameUntilItsLogShowsAndTheStopEndsIt)
{
    ScopedFrame<CRecordingFrame> frame;
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    EXPECT_FALSE(IsWindowEnabled(frame.hwnd()));
    PumpUntil([] { HWND p = ProgressWindow(); return p && IsWindowVisible(p); }, 20000);
    HWND progress = ProgressWindow();
    ASSERT_NE(progress, nullptr);
    EXPECT_TRUE(IsWindowVisible(progress));
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(progress, IDCANCEL)));
    // Its own labels: the count is of the files changed, and the file shows in its folder.
    auto itemText = [&](int id) {
        wchar_t text[MAX_PATH] = {};
        GetDlgItemTextW(progress, id, text, MAX_PATH);
        return std::wstring(text);
    };
    EXPECT_EQ(itemText(IDC_QV_PROGRESS_COUNT_LABEL), L"変更したファイル :");
    PumpUntil([&] { return !itemText(IDC_QV_PROGRESS_FOLDER).empty(); }, 20000);
    const std::wstring shownFolder = itemText(IDC_QV_PROGRESS_FOLDER);
    EXPECT_EQ(shownFolder.substr(0, folder.Path().size() - 1), folder.Path().substr(0, folder.Path().size() - 1))
        << Utf8Of(shownFolder);
    SaveFrameShot(progress, L"folder-conversion-progress");

    // A second start is greyed; reached another way it is refused and says why.
    CPreCmdUI probe;
    probe.m_nID = ID_FILE_CONVERT_FOLDER;
    frame->UpdateCommand(ID_FILE_CONVERT_FOLDER, &probe);
    EXPECT_FALSE(probe.IsEnabled());
    frame->log.clear();
    frame->ConvertFolderCharCode();
    ASSERT_EQ(frame->log.size(), 1u);
    EXPECT_NE(frame->log[0].find(L"実行中"), std::wstring::npos);

    SendMessageW(progress, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsFolderConversionRunning(); }, 60000));
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
    EXPECT_FALSE(IsWindowVisible(progress));
    const std::wstring texts = DocumentTexts(frame);
    EXPECT_NE(texts.find(L"文字コードの変更 \""), std::wstring::npos);
    EXPECT_NE(texts.find(L"中止されました"), std::wstring::npos);
}

// A close while the run goes on stops it after its current file and keeps the frame to show
// the log, the only record of which files were changed; the user is told.
TEST_F(FolderConversionFrameTest, ClosingTheFrameMidRunStopsTheRunAndShowsItsLog)
{
    ScopedFrame<CRecordingFrame> frame;
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    frame->log.clear();
    frame->SendMessage(WM_CLOSE);
    PumpMessages();
    ASSERT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_FALSE(frame->IsFolderConversionRunning());
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd()));
    EXPECT_NE(DocumentTexts(frame).find(L"中止されました"), std::wstring::npos);
    ASSERT_EQ(frame->log.size(), 1u);
    EXPECT_NE(frame->log[0].find(L"中断しました"), std::wstring::npos) << Utf8Of(frame->log[0]);
}

// Another frame's exit-all, an update's close and the end of the session while a run goes on:
// the frame keeps its tabs and answers "later" or "no", rather than losing the run's log.
TEST_F(FolderConversionFrameTest, ARunningFrameKeepsItsTabsThroughExitAllAndLogOff)
{
    ScopedFrame<CRecordingFrame> frame;
    frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
    const size_t tabs = frame->GetTabWindows().size();
    ASSERT_GE(tabs, 1u);
    StartConversion(frame);
    ASSERT_TRUE(frame->IsFolderConversionRunning());
    EXPECT_EQ(frame->SendMessage(WM_COMMAND, ID_APP_EXIT), CMainFrame::kExitLater);
    EXPECT_EQ(SendMessageW(frame.hwnd(), WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), FALSE);
    PumpMessages();
    EXPECT_TRUE(IsWindow(frame.hwnd()));
    EXPECT_EQ(frame->GetTabWindows().size(), tabs);

    SendMessageW(ProgressWindow(), WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), 0);
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsFolderConversionRunning(); }, 60000));
    EXPECT_EQ(frame->GetTabWindows().size(), tabs + 1);  // and the log
}

}  // namespace

namespace {

// The dialog as the frame's command opens it: what it starts with, what it refuses, and the run
// it gives.
class FolderConversionDialogTest : public ::testing::Test {
protected:
    static constexpr const wchar_t* kCaption = L"フォルダを指定して文字コードを変更";
    static constexpr const char* kShiftJis = "\x93\xfa\x96\x7b\x8c\xea\r\n";

    void SetUp() override { InitTestAppModule(); }

    static std::wstring Text(HWND dialog, int id)
    {
        wchar_t text[MAX_PATH] = {};
        GetDlgItemTextW(dialog, id, text, MAX_PATH);
        return text;
    }
    static bool Listed(HWND dialog, int id, const std::wstring& entry)
    {
        return SendDlgItemMessageW(dialog, id, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                   reinterpret_cast<LPARAM>(entry.c_str())) != CB_ERR;
    }
    static void SelectData(HWND dialog, int id, LRESULT data)
    {
        HWND combo = GetDlgItem(dialog, id);
        for (int i = 0; i < static_cast<int>(SendMessageW(combo, CB_GETCOUNT, 0, 0)); ++i)
            if (SendMessageW(combo, CB_GETITEMDATA, i, 0) == data)
                SendMessageW(combo, CB_SETCURSEL, i, 0);
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), reinterpret_cast<LPARAM>(combo));
    }
    // Runs the command; the step sees the dialog and closes it.
    static void RunCommand(ScopedFrame<CRecordingFrame>& frame, const std::function<void(HWND)>& step)
    {
        DialogScript script({[&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog)
                return false;
            step(dialog);
            return true;
        }});
        frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_FOLDER);
        EXPECT_TRUE(script.Finished());
    }
    static void Shot(HWND window, const std::wstring& name)
    {
        if (!FrameShotsFolder().empty())
            SaveFrameShot(window, name);
    }

    ScratchFolder folder;
};

// The file types and folder come from the frame's input histories with their current texts, the
// exclusions and sub-folders from its find settings; the run converts what they name, and the
// next opening starts where this run left off.
TEST_F(FolderConversionDialogTest, TheFramesChoicesFillTheDialogAndTheRunUsesThem)
{
    ASSERT_TRUE(CreateDirectoryW((folder / L"sub").c_str(), nullptr));
    ASSERT_TRUE(CreateDirectoryW((folder / L"skip").c_str(), nullptr));
    for (const wchar_t* name : {L"a.txt", L"sub\\b.txt", L"skip\\c.txt", L"d.ini"})
        ASSERT_TRUE(WriteFileBytes(folder / name, std::string(kShiftJis)));
    ScratchFolder other;

    ScopedFrame<CRecordingFrame> frame;
    CQVHistoryData& histories = frame->GetHistories();
    histories.AddItem(QV_HISTORY_FILEEXT, L"*.ini");
    histories.SetCurrent(QV_HISTORY_FILEEXT, L"*.txt");
    histories.AddItem(QV_HISTORY_FOLDER, other.Path());
    histories.SetCurrent(QV_HISTORY_FOLDER, folder.Path());
    CQVFindCondition condition;
    frame->GetFindCondition(condition);
    condition.Exclude = L"skip";
    condition.SubFolder = 1;
    frame->SetFindCondition(condition);

    RunCommand(frame, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_TYPES), L"*.txt");
        EXPECT_TRUE(Listed(dialog, IDC_QV_CONVERT_TYPES, L"*.ini"));
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_FOLDER), folder.Path());
        EXPECT_TRUE(Listed(dialog, IDC_QV_CONVERT_FOLDER, other.Path()));
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_QV_CONVERT_SUBFOLDER), BST_CHECKED);
        SelectData(dialog, IDC_QV_CONVERT_CHARCODE, QV_CHARCODE_UTF8);
        SelectData(dialog, IDC_QV_CONVERT_LINEEND, QV_EOL_LF);
        DialogScript::Click(dialog, IDOK);
    });
    ASSERT_TRUE(PumpUntil([&] { return !frame->IsFolderConversionRunning(); }));
    const struct {
        const wchar_t* name;
        std::string bytes;
    } files[] = {
        {L"a.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"},
        {L"sub\\b.txt", "\xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e\n"},
        {L"skip\\c.txt", kShiftJis},  // excluded by the frame's find settings
        {L"d.ini", kShiftJis},        // not of the types
    };
    for (const auto& f : files)
        EXPECT_EQ(ReadFileBytes(folder / f.name), f.bytes) << Utf8Of(f.name);

    // Opened again: this run's types, folder, code and line end.
    histories.AddItem(QV_HISTORY_FILEEXT, L"*.c");
    RunCommand(frame, [&](HWND dialog) {
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_TYPES), L"*.txt");
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_FOLDER), folder.Path());
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_CHARCODE), L"Unicode(UTF-8)");
        EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_LINEEND), L"LF(Unix)");
        EXPECT_EQ(IsDlgButtonChecked(dialog, IDC_QV_CONVERT_SUBFOLDER), BST_CHECKED);
        DialogScript::Click(dialog, IDCANCEL);
    });
    EXPECT_EQ(histories.Items(QV_HISTORY_FOLDER).front(), folder.Path());
}

// With no folder in the histories the dialog proposes the active document's folder; for an
// untitled document the folder the user last opened a file from, else the user's documents,
// never the folder the program runs in, whose own files "*.*" would take.
TEST_F(FolderConversionDialogTest, WithoutAHistoryTheFolderIsTheDocumentsOrTheUsersNeverTheProgramsOwn)
{
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
    ScratchFolder recent;
    const std::wstring saved = folder / L"saved.txt";
    const struct {
        const wchar_t* what;
        bool savedDocument;
        bool recentFolder;
        std::wstring expected;
    } cases[] = {
        {L"saved-document", true, false, folder.Path().substr(0, folder.Path().size() - 1)},
        {L"untitled-after-an-open", false, true, recent.Path()},
        {L"untitled", false, false, documents},
    };
    for (const auto& c : cases) {
        ScopedFrame<CRecordingFrame> frame;
        frame->GetHistories().Clear(QV_HISTORY_FOLDER);
        frame->GetRecentLists().Folders().Clear();
        if (c.savedDocument)
            ASSERT_NE(OpenWrittenFile(frame.get(), saved, "text\r\n"), nullptr);
        else
            frame->SendMessage(WM_COMMAND, ID_FILE_NEW);
        if (c.recentFolder) {
            ASSERT_TRUE(WriteFileBytes(recent / L"opened.txt", std::string("text")));
            frame->AddRecentFile(recent / L"opened.txt");
        }
        RunCommand(frame, [&](HWND dialog) {
            const std::wstring shown = Text(dialog, IDC_QV_CONVERT_FOLDER);
            EXPECT_EQ(shown, c.expected) << Utf8Of(c.what);
            EXPECT_NE(shown + (shown.empty() || shown.back() == L'\\' ? L"" : L"\\"), GetModuleFolder());
            Shot(dialog, std::wstring(L"folder-conversion-") + c.what);
            DialogScript::Click(dialog, IDCANCEL);
        });
    }
}

// OK with nothing to take, or with a folder that would be looked for beside the program, says so
// and keeps the dialog open with what was typed; nothing runs.
TEST_F(FolderConversionDialogTest, OkWithoutFileTypesOrAFullFolderIsRefusedWithAMessage)
{
    const struct {
        std::wstring types, folder;
        const wchar_t* message;
    } cases[] = {
        {L"", folder.Path(), L"ファイルの種類"},
        {L" ; ", folder.Path(), L"ファイルの種類"},
        {L"*.txt", L"", L"フォルダを指定"},
        {L"*.txt", L"sub", L"完全なパス"},
        {L"*.txt", L"C:sub", L"完全なパス"},  // relative to the drive's current folder
    };
    ScopedFrame<CRecordingFrame> frame;
    const size_t tabs = frame->GetTabWindows().size();
    for (const auto& c : cases) {
        HWND dialog = nullptr;
        std::wstring message;
        DialogScript script({[&] {
                                 dialog = DialogScript::Find(kCaption);
                                 if (!dialog)
                                     return false;
                                 SetDlgItemTextW(dialog, IDC_QV_CONVERT_TYPES, c.types.c_str());
                                 SetDlgItemTextW(dialog, IDC_QV_CONVERT_FOLDER, c.folder.c_str());
                                 DialogScript::Click(dialog, IDOK);
                                 return true;
                             },
                             [&] {
                                 HWND box = DialogScript::Find(kCaption);
                                 if (!box || box == dialog)
                                     return false;
                                 message = DialogScript::BoxText(box);
                                 if (c.types.empty())
                                     Shot(box, L"folder-conversion-no-types");
                                 DialogScript::Click(box, IDOK);
                                 return true;
                             },
                             [&] {
                                 if (DialogScript::Find(kCaption) != dialog)
                                     return false;
                                 EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_TYPES), c.types);
                                 EXPECT_EQ(Text(dialog, IDC_QV_CONVERT_FOLDER), c.folder);
                                 DialogScript::Click(dialog, IDCANCEL);
                                 return true;
                             }});
        frame->SendMessage(WM_COMMAND, ID_FILE_CONVERT_FOLDER);
        EXPECT_TRUE(script.Finished()) << Utf8Of(c.types) << " " << Utf8Of(c.folder);
        EXPECT_NE(message.find(c.message), std::wstring::npos) << Utf8Of(message);
        EXPECT_FALSE(frame->IsFolderConversionRunning());
    }
    EXPECT_EQ(frame->GetTabWindows().size(), tabs);
}

}  // namespace
