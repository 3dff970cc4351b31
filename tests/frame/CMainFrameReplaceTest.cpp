// A main frame's replace in folders: a file that a window has open, here or in a frame on another
// thread, is changed in its document (one undo takes it back) and left alone on disk; the other
// files are replaced on disk; the replace of all open documents; and the dialog's start button,
// question and target list, with a picture of the dialog.
#include <gtest/gtest.h>
#include <windows.h>
#include <cwctype>
#include <iterator>
#include <string>
#include <vector>
#include "document/CQVDocument.h"
#include "frame/CChildFrame.h"
#include "frame/CMainFrame.h"
#include "search/CQVGrepFeed.h"
#include "search/CQVFindInFolderDlg.h"
#include "search/CQVFindProgressDlg.h"
#include "search/CQVReplaceInFolderDlg.h"
#include "settings/CQVHistoryData.h"
#include "tests/frame/FrameTestSupport.h"
#include "tests/support/SaveBitmap.h"
#include "tests/support/ScratchFolder.h"
#include "view/CQVEditorGrepView.h"
#include "view/CQVMacroManager.h"

namespace frame_replace_test {

// The document's lines joined by a single \n, whatever the line ends on disk are. A file ending in
// a line break has an empty last line, so "old here\r\nkeep\r\n" is three lines and gives "old
// here\nkeep\n".
std::wstring Text(CQVDocument* document)
{
    std::wstring text;
    for (int32_t i = 0; i < document->GetLineCount(); ++i) {
        if (i)
            text += L"\n";
        // The length is passed along, so the line need not end in a zero and may contain one.
        text.append(document->GetLineText(i), static_cast<size_t>(document->GetLineLength(i)));
    }
    return text;
}

// The result view is an editor with its own document, so what a replace reports can be read line
// by line.
std::vector<std::wstring> Lines(CQVEditorGrepView* view)
{
    std::vector<std::wstring> lines;
    CQVDocument* document = view->GetDocument();
    for (int32_t i = 0; i < document->GetLineCount(); ++i)
        lines.emplace_back(document->GetLineText(i), static_cast<size_t>(document->GetLineLength(i)));
    return lines;
}

// Compares whole lines: a report line with anything before or after the expected text does not
// count.
bool Has(const std::vector<std::wstring>& lines, const std::wstring& line)
{
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

// Fixture whose Replace runs a whole replace, from condition to finished result, so a test only
// prepares files and windows and then compares documents, disk and report.
class FrameReplaceTest : public ::testing::Test {
protected:
    void SetUp() override { InitTestAppModule(); }

    // Starts the replace through the frame, as the dialog's button does, and waits for its result.
    CQVEditorGrepView* Replace(CMainFrame* frame, const std::wstring& text, const std::wstring& by,
                               const std::wstring& target)
    {
        // Starts from the frame's own condition and overrides only what the tests depend on; the
        // other options stay as the frame has them.
        CQVFindCondition condition;
        frame->GetFindCondition(condition);
        condition.Text = text;
        condition.Folder = target;
        condition.FileTypes = L"*.txt";
        condition.SubFolder = 1;
        condition.Regexp = 0;
        // Null means that the replace did not start, so there is no feed to wait for; callers
        // check for it.
        CQVEditorGrepView* view = frame->StartReplace(condition, by);
        if (!view)
            return nullptr;
        // The feed may not exist yet, hence the null check. Waiting by pumping lets this thread's
        // windows go on handling messages while the replace runs.
        PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); });
        // Handles what is still queued when the feed finishes, so the view is complete when a test
        // reads it.
        PumpMessages();
        return view;
    }
};

TEST_F(FrameReplaceTest, OpenFilesChangeInTheirDocumentsOnTheirOwnThreadsAndOthersOnDisk)
{
    ScratchFolder folder;
    // The one file that no window has open, so the only one to change on disk.
    ASSERT_TRUE(WriteBytes(folder / L"disk.txt", "old one\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    FrameThread other;
    HWND here = OpenWrittenFile(frame.get(), folder / L"here.txt", "old here\r\nkeep\r\n");
    ASSERT_NE(here, nullptr);
    HWND there = nullptr;
    // The child window has to be created on the thread that owns its frame. Run returns after the
    // work is done, so the handle can be read right below.
    other.Run([&] { there = OpenWrittenFile(other.Frame(), folder / L"there.txt", "x\r\nold there\r\n"); });
    ASSERT_NE(there, nullptr);

    CQVEditorGrepView* view = Replace(frame.get(), L"old", L"new", folder.Path());
    ASSERT_NE(view, nullptr);

    EXPECT_EQ(ReadBytes(folder / L"disk.txt"), "new one\r\n");
    // Both open files keep their old bytes, as their change is only in the documents.
    EXPECT_EQ(ReadBytes(folder / L"here.txt"), "old here\r\nkeep\r\n");
    EXPECT_EQ(ReadBytes(folder / L"there.txt"), "x\r\nold there\r\n");
    CQVDocument* hereDocument = ChildFrameOf(here)->GetDocument();
    EXPECT_EQ(Text(hereDocument), L"new here\nkeep\n");
    EXPECT_TRUE(hereDocument->IsModified());
    std::wstring thereText, thereUndone;
    // The other frame's document is read and undone on its own thread; only the two strings come
    // back to be compared here.
    other.Run([&] {
        CQVDocument* document = ChildFrameOf(there)->GetDocument();
        thereText = Text(document);
        document->Undo();
        thereUndone = Text(document);
    });
    EXPECT_EQ(thereText, L"x\nnew there\n");
    EXPECT_EQ(thereUndone, L"x\nold there\n");
    hereDocument->Undo();
    EXPECT_EQ(Text(hereDocument), L"old here\nkeep\n");

    const std::vector<std::wstring> lines = Lines(view);
    // A hit is reported as path, line number counted from 1, and the line after the replacement.
    // The hit in there.txt is on its second line, hence (2).
    EXPECT_TRUE(Has(lines, folder / L"disk.txt" + L"(1):new one"));
    EXPECT_TRUE(Has(lines, folder / L"here.txt" + L"(1):new here"));
    EXPECT_TRUE(Has(lines, folder / L"there.txt" + L"(2):new there"));
    EXPECT_TRUE(Has(lines, folder / L"there.txt" + L": 開いているドキュメントを置換しました (保存されていません)。"));
    // One hit in each of three files: disk.txt on disk, here.txt and there.txt in their documents.
    // The next line counts just those two documents, which are still unsaved.
    EXPECT_TRUE(Has(lines, L"  置換されたアイテム総数: 3  置換されたファイル数: 3  検索ファイル総数: 3"));
    EXPECT_TRUE(Has(lines, L"  置換して保存されていないドキュメント: 2"));
}

// The document holds what the user will save: whatever its file on disk is, the document's text
// is what changes, and the file is left as it is.
TEST_F(FrameReplaceTest, AnOpenDocumentChangesWhateverItsFileOnDiskIs)
{
    // The length is given because the bytes include zeros; from the literal alone the string would
    // end before the first one, after three bytes.
    const std::string binary("MZ\x90\0\x03\0\0\0", 8);
    // In each case the window opens a file holding foo, and then the file on disk is made to
    // differ or is made unwritable. The document has to become baz every time, even where the disk
    // file has no foo left.
    struct Case {
        const wchar_t* name;
        std::string disk;    // the file's bytes when the replace starts
        DWORD attributes;    // given to the file after the window opened it
        bool locked;         // held open by another program that lets nobody write or delete it
    } const cases[] = {
        {L"readonly.txt", "foo\r\n", FILE_ATTRIBUTE_READONLY, false},
        {L"binary.txt", binary, 0, false},
        {L"locked.txt", "foo\r\n", 0, true},
        {L"nomatch.txt", "bar\r\n", 0, false},
    };
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    std::vector<HWND> windows;
    std::vector<HANDLE> locks;
    for (const Case& c : cases) {
        HWND child = OpenWrittenFile(frame.get(), folder / c.name, "foo\r\n");
        ASSERT_NE(child, nullptr) << c.name;
        windows.push_back(child);
        // Rewrites the file behind the open window. This comes before the attributes and the lock,
        // since a read-only or locked file could not be written any more.
        ASSERT_TRUE(WriteBytes(folder / c.name, c.disk));
        if (c.attributes)
            SetFileAttributesW((folder / c.name).c_str(), c.attributes);
        if (c.locked)
            locks.push_back(CreateFileW((folder / c.name).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                        0, nullptr));
    }
    CQVEditorGrepView* view = Replace(frame.get(), L"foo", L"baz", folder.Path());
    // Released before the assertion below, which leaves the test when it fails and would keep the
    // handles open.
    for (HANDLE lock : locks)
        CloseHandle(lock);
    ASSERT_NE(view, nullptr);
    const std::vector<std::wstring> lines = Lines(view);
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        CQVDocument* document = ChildFrameOf(windows[i])->GetDocument();
        EXPECT_EQ(Text(document), L"baz\n") << c.name;
        // A single undo has to restore the whole text.
        document->Undo();
        EXPECT_EQ(Text(document), L"foo\n") << c.name;
        // Clears the mark, so the frame closes without a changed document.
        document->SetModified(false);
        EXPECT_EQ(ReadBytes(folder / c.name), c.disk) << c.name;
        EXPECT_TRUE(Has(lines, folder / c.name + L": 開いているドキュメントを置換しました (保存されていません)。")) << c.name;
        // A read-only file cannot be deleted, so the attribute is taken off before the scratch
        // folder goes.
        SetFileAttributesW((folder / c.name).c_str(), FILE_ATTRIBUTE_NORMAL);
    }
}

// However the folder is typed, a file in it that a window has open is known as that window's.
TEST_F(FrameReplaceTest, TheFolderIsKnownHoweverItIsTyped)
{
    ScratchFolder folder;
    const std::wstring deep = folder / L"Long Folder Name";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr));
    wchar_t shortName[MAX_PATH] = {};
    // Returns 0 on failure, which makes the typed text of the last case empty; the loop skips it
    // then.
    const DWORD shortLength = GetShortPathNameW(deep.c_str(), shortName, MAX_PATH);
    std::wstring upper = deep;
    for (wchar_t& c : upper)
        c = static_cast<wchar_t>(towupper(c));
    wchar_t current[MAX_PATH] = {};
    // The current directory belongs to the whole process. It is remembered here and restored at
    // the end, also because Windows does not remove a folder that is a process's current
    // directory.
    GetCurrentDirectoryW(MAX_PATH, current);
    // The relative case is resolved against this folder.
    SetCurrentDirectoryW(folder.Path().c_str());
    struct Case {
        const wchar_t* what;
        std::wstring typed;
    } cases[] = {
        {L"other case", upper},
        {L"with ..", deep + L"\\..\\Long Folder Name\\"},
        {L"relative", L"Long Folder Name"},
        {L"short names", std::wstring(shortName, shortLength)},
    };
    for (const Case& c : cases) {
        if (c.typed.empty())
            continue;
        // A new frame for each spelling, and the file is written again, so every pass starts from
        // foo both on disk and in the document.
        ScopedFrame<CRecordingFrame> frame;
        HWND child = OpenWrittenFile(frame.get(), deep + L"\\open.txt", "foo\r\n");
        ASSERT_NE(child, nullptr);
        CQVEditorGrepView* view = Replace(frame.get(), L"foo", L"baz", c.typed);
        ASSERT_NE(view, nullptr) << c.what;
        // If the typed folder did not lead to the open window, the file would be treated as one
        // that nobody has open and would be replaced on disk. Unchanged bytes together with a
        // changed document show that it was recognized.
        EXPECT_EQ(ReadBytes(deep + L"\\open.txt"), "foo\r\n") << c.what;
        EXPECT_EQ(Text(ChildFrameOf(child)->GetDocument()), L"baz\n") << c.what;
        ChildFrameOf(child)->GetDocument()->SetModified(false);
    }
    SetCurrentDirectoryW(current);
}

// A replace over many files is no step of a key macro: playing the macro would replace in
// whatever window is active then.
TEST_F(FrameReplaceTest, AKeyMacroBeingRecordedTakesNothingOfAFolderReplace)
{
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    HWND child = OpenWrittenFile(frame.get(), folder / L"open.txt", "foo\r\n");
    ASSERT_NE(child, nullptr);
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    manager.SetRecording(true);
    CQVEditorGrepView* folderView = Replace(frame.get(), L"foo", L"bar", folder.Path());
    // Looks for what the first replace produced, so the final baz proves that both ran: foo to bar
    // by folder, then bar to baz by open documents.
    CQVEditorGrepView* documentView = Replace(frame.get(), L"bar", L"baz", kQVTargetAllDocuments);
    // Counted while recording is still on, so that stopping it cannot influence the number.
    const size_t records = manager.GetRecordCount();
    manager.SetRecording(false);
    ASSERT_TRUE(folderView && documentView);
    EXPECT_EQ(Text(ChildFrameOf(child)->GetDocument()), L"baz\n");
    EXPECT_EQ(records, 0u);
    ChildFrameOf(child)->GetDocument()->SetModified(false);
}

TEST_F(FrameReplaceTest, TheActiveDocumentTargetWithoutADocumentStartsNothing)
{
    ScopedFrame<CRecordingFrame> frame;
    // No child window was opened, so there is no active document. Replace gives null, and no empty
    // result view is left behind either.
    EXPECT_EQ(Replace(frame.get(), L"foo", L"bar", kQVTargetActiveDocument), nullptr);
    EXPECT_TRUE(frame->GetGrepEditorViews().empty());
}

TEST_F(FrameReplaceTest, AllOpenDocumentsAreReplacedAndCounted)
{
    ScratchFolder folder;
    ScopedFrame<CRecordingFrame> frame;
    // Two hits on one line here and one in b.txt: three items in two files, as the totals below
    // say. Hits are counted, not lines.
    HWND a = OpenWrittenFile(frame.get(), folder / L"a.txt", "foo foo\r\n");
    HWND b = OpenWrittenFile(frame.get(), folder / L"b.txt", "bar\r\nfoo\r\n");
    ASSERT_TRUE(a && b);
    // The target is a constant in place of a folder path; the report's first line names it in
    // words.
    CQVEditorGrepView* view = Replace(frame.get(), L"foo", L"baz", kQVTargetAllDocuments);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(Text(ChildFrameOf(a)->GetDocument()), L"baz baz\n");
    EXPECT_EQ(Text(ChildFrameOf(b)->GetDocument()), L"bar\nbaz\n");
    // The files are untouched, as with a folder replace over open documents.
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "foo foo\r\n");
    const std::vector<std::wstring> lines = Lines(view);
    EXPECT_EQ(lines.front(), L"すべて置換 \"foo\", \"baz\", \"すべての開かれているドキュメント\", \"*.txt\"");
    EXPECT_TRUE(Has(lines, L"  置換されたアイテム総数: 3  置換されたファイル数: 2  検索ファイル総数: 2"));
}

// One progress window serves the frame's searches and replaces: each names its own job, and a
// replace counts what it replaced.
TEST_F(FrameReplaceTest, TheProgressWindowNamesItsJob)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "foo\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    // Title and count label in one string. Without a progress window it is empty, so the
    // comparison fails instead of the test crashing.
    const auto labels = [&] {
        CQVFindProgressDlg* progress = frame->GetFindProgressDlg();
        if (!progress || !progress->m_hWnd)
            return std::wstring();
        return progress->GetWindowText() + L"|" + progress->GetDlgItemText(IDC_QV_PROGRESS_COUNT_LABEL);
    };
    ASSERT_NE(Replace(frame.get(), L"foo", L"bar", folder.Path()), nullptr);
    EXPECT_EQ(labels(), L"置換処理中|置換した件数 :");
    wchar_t shots[MAX_PATH] = {};
    // Gives 0 when the variable is not set, so the picture is made only on request and the checks
    // do not depend on it.
    if (GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", shots, MAX_PATH)) {
        HWND progress = frame->GetFindProgressDlg()->m_hWnd;
        ShowWindow(progress, SW_SHOWNOACTIVATE);
        // Paints the window and its controls at once, so the picture does not show an unpainted
        // dialog.
        RedrawWindow(progress, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        PumpMessages();
        SaveWindowPicture(progress, L"replace-in-folder-progress.bmp");
        ShowWindow(progress, SW_HIDE);
    }
    CQVFindCondition condition;
    frame->GetFindCondition(condition);
    // The replace above turned foo into bar, so this search has something to find.
    condition.Text = L"bar";
    condition.Folder = folder.Path();
    condition.FileTypes = L"*.txt";
    frame->StartGrep(condition);
    std::vector<CQVEditorGrepView*> views = frame->GetGrepEditorViews();
    ASSERT_FALSE(views.empty());
    // The replace's view is in the list too; the newest is at the back.
    CQVEditorGrepView* search = views.back();
    PumpUntil([search] { return search->GetFeed() && search->GetFeed()->IsFinished(); });
    PumpMessages();
    // Same frame as before, so the labels left by the replace must have been changed for the
    // search.
    EXPECT_EQ(labels(), L"検索処理中|見つかった件数 :");
}

TEST_F(FrameReplaceTest, TheDialogAsksFirstAndStartsOnlyOnYes)
{
    ScratchFolder folder;
    ASSERT_TRUE(WriteBytes(folder / L"a.txt", "foo\r\n"));
    ScopedFrame<CRecordingFrame> frame;
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    // Sent, not posted: the command has been handled when the call returns, so the dialog can be
    // fetched right after it.
    SendMessageW(frame.hwnd(), WM_COMMAND, ID_SEARCH_REPLACE_IN_FOLDER, 0);
    CQVReplaceInFolderDlg* dialog = frame->GetReplaceInFolderDlg();
    ASSERT_NE(dialog, nullptr);
    ASSERT_TRUE(dialog->IsWindowVisible());
    dialog->m_text = L"foo";
    dialog->m_replacement = L"bar";
    dialog->m_types = L"*.txt";
    dialog->m_target = L"C:\\no such folder\\";
    dialog->m_confirm = 1;
    // FALSE copies the members into the controls. UpdateButtons comes after it to work out the
    // button states for the new contents; the same pair follows each change of the members below.
    dialog->DoDataExchange(FALSE);
    dialog->UpdateButtons();
    // The texts and types are filled in, so it is the folder that does not exist that keeps the
    // button off.
    EXPECT_FALSE(IsWindowEnabled(dialog->GetDlgItem(IDOK)));
    dialog->m_target = folder.Path();
    dialog->DoDataExchange(FALSE);
    dialog->UpdateButtons();
    EXPECT_TRUE(IsWindowEnabled(dialog->GetDlgItem(IDOK)));
    // Without a document the document targets cannot start; the types mean nothing for them.
    dialog->m_target = kQVTargetActiveDocument;
    dialog->DoDataExchange(FALSE);
    dialog->UpdateButtons();
    EXPECT_FALSE(IsWindowEnabled(dialog->GetDlgItem(IDOK)));
    EXPECT_FALSE(IsWindowEnabled(dialog->GetDlgItem(IDC_QV_RFOLDER_TYPES)));
    // With a document, the document targets start unless the types are empty.
    HWND child = OpenWrittenFile(frame.get(), folder / L"open.txt", "x\r\n");
    ASSERT_NE(child, nullptr);
    // Four combinations: for both document targets the button is on with "*.txt" and off with
    // empty types. *types != 0 is true when the string has a first character.
    for (const wchar_t* target : {kQVTargetActiveDocument, kQVTargetAllDocuments}) {
        for (const wchar_t* types : {L"*.txt", L""}) {
            dialog->m_target = target;
            dialog->m_types = types;
            dialog->DoDataExchange(FALSE);
            dialog->UpdateButtons();
            EXPECT_EQ(IsWindowEnabled(dialog->GetDlgItem(IDOK)) != FALSE, *types != 0) << target << L" " << types;
        }
    }
    // The loop ended with empty types and the target of all documents, so both are set back before
    // the picture and the real run.
    dialog->m_types = L"*.txt";
    dialog->m_target = folder.Path();
    dialog->DoDataExchange(FALSE);
    dialog->UpdateButtons();
    RedrawWindow(dialog->m_hWnd, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    PumpMessages();
    SaveWindowPicture(dialog->m_hWnd, L"replace-in-folder-dialog.bmp");

    std::wstring asked;
    // Takes the place of the question to the user: keeps its text and answers no. It is asked
    // because m_confirm was set to 1 above.
    dialog->m_ask = [&](const std::wstring& question) {
        asked = question;
        return IDNO;
    };
    EXPECT_FALSE(dialog->ReplaceAll());
    // The question has to say that files are overwritten and name the folder concerned. After a no
    // the dialog stays open, no result view exists and the file keeps its bytes.
    EXPECT_NE(asked.find(L"上書き保存します"), std::wstring::npos);
    EXPECT_NE(asked.find(folder.Path()), std::wstring::npos);
    EXPECT_TRUE(dialog->IsWindowVisible());
    EXPECT_TRUE(frame->GetGrepEditorViews().empty());
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "foo\r\n");

    dialog->m_ask = [](const std::wstring&) { return IDYES; };
    // True means started, not finished; the file is compared only after the feed has finished.
    EXPECT_TRUE(dialog->ReplaceAll());
    EXPECT_FALSE(dialog->IsWindowVisible());
    // Exactly one view: the refused attempt added none.
    ASSERT_EQ(frame->GetGrepEditorViews().size(), 1u);
    CQVEditorGrepView* view = frame->GetGrepEditorViews().back();
    PumpUntil([view] { return view->GetFeed() && view->GetFeed()->IsFinished(); });
    EXPECT_EQ(ReadBytes(folder / L"a.txt"), "bar\r\n");
    // The target goes below the two document targets; the replacement to the replace history.
    EXPECT_EQ(frame->GetHistories().Items(QV_HISTORY_REPLACE).front(), L"bar");
    // Starting at -1 searches the list from its top. The index counts from 0, so 2 is the third
    // entry, right after the two document targets.
    EXPECT_EQ(SendDlgItemMessageW(dialog->m_hWnd, IDC_QV_RFOLDER_TARGET, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                  reinterpret_cast<LPARAM>(folder.Path().c_str())),
              2);
}

// The explorer pane's folder commands: the frame's dialogs with the folder filled in.
class CTagsRecordingFrame : public CRecordingFrame {
public:
    // Notes the folder instead of opening a dialog, so the test can see which folder the command
    // passed on.
    bool ShowTagsFileDlg(const std::wstring& folder, bool) override
    {
        tagFolders.push_back(folder);
        return true;
    }
    std::vector<std::wstring> tagFolders;
};

TEST_F(FrameReplaceTest, ExplorerFolderCommandsOpenTheDialogsForTheFolder)
{
    ScratchFolder folder;
    const std::wstring sub = folder / L"sub";
    ASSERT_TRUE(CreateDirectoryW(sub.c_str(), nullptr));
    ScopedFrame<CTagsRecordingFrame> frame;
    ShowWindow(frame.hwnd(), SW_SHOWNORMAL);
    frame->RunFolderCommandFromMenu(QVFolderCommand::FindInFolder, sub);
    CQVFindInFolderDlg* find = frame->GetFindInFolderDlg();
    ASSERT_NE(find, nullptr);
    EXPECT_TRUE(find->IsWindowVisible());
    EXPECT_EQ(find->m_target, sub);
    // A different folder from the one before, so the replace dialog cannot pass by showing the
    // find dialog's target.
    const std::wstring other = folder.Path();
    frame->RunFolderCommandFromMenu(QVFolderCommand::ReplaceInFolder, other);
    CQVReplaceInFolderDlg* replace = frame->GetReplaceInFolderDlg();
    ASSERT_NE(replace, nullptr);
    EXPECT_TRUE(replace->IsWindowVisible());
    // Opening the replace dialog hides the find dialog, so the two are not visible together.
    EXPECT_FALSE(find->IsWindowVisible());
    EXPECT_EQ(replace->m_target, other);
    frame->RunFolderCommandFromMenu(QVFolderCommand::TagsFile, sub);
    // Compares the whole list, so the command has to arrive exactly once and with this folder.
    EXPECT_EQ(frame->tagFolders, std::vector<std::wstring>{sub});
}

}  // namespace frame_replace_test
