// The tag files' dialog (make with the real ctags, stop a run, delete what is a tag file and
// nothing else) and the list of a tag jump's candidates (its first row, the chosen row).
#include <gtest/gtest.h>

#include <commctrl.h>

#include <atomic>
#include <string>
#include <vector>

#include "base/Folders.h"
#include "search/CQVTags.h"
#include "search/CQVTagsFileDlg.h"
#include "search/CQVTagsListDlg.h"
#include "settings/CQVHistoryData.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

std::wstring TagsDlgFolder(const ScratchFolder& dir) { return dir.Path().substr(0, dir.Path().size() - 1); }

bool TagsDlgExists(const std::wstring& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

const char kTagFile[] = "!_TAG_FILE_FORMAT\t2\t//\nmain\tmain.c\t3;\"\tf\n";

CQVTagsItem* TagsDlgItem(const std::wstring& folder, const std::wstring& line)
{
    return new CQVTagsItem(folder.c_str(), static_cast<int32_t>(folder.size()), line.c_str(),
                           static_cast<int32_t>(line.size()));
}

// A step that clicks the button of the dialog with the caption.
DialogScript::Step ClickIn(const wchar_t* caption, int id)
{
    return [caption, id] {
        HWND dialog = DialogScript::Find(caption);
        if (!dialog)
            return false;
        DialogScript::Click(dialog, id);
        return true;
    };
}

// A step that reads the message box with the caption into text and closes it.
DialogScript::Step ReadAndClose(const wchar_t* caption, std::wstring& text)
{
    return [caption, &text] {
        HWND box = DialogScript::Find(caption);
        if (!box)
            return false;
        text = DialogScript::BoxText(box);
        PostMessageW(box, WM_COMMAND, IDOK, 0);
        return true;
    };
}

std::wstring FaultCtagsPath() { return GetModuleFolder() + L"standins\\CtagsFault\\ctags.exe"; }

}  // namespace

TEST(CQVTagsListDlg, StartsOnTheDocumentsFile)
{
    struct Case {
        std::vector<const wchar_t*> files;
        const wchar_t* document;
        int row;
    } cases[] = {
        {{L"a.c", L"b.c"}, L"C:\\src\\b.c", 1},
        {{L"x.cpp", L"sub\\FOO.cpp", L"foo.h"}, L"C:\\src\\foo.h", 2},  // the same name before the same base
        {{L"x.cpp", L"sub\\foo.cpp"}, L"C:\\src\\foo.h", 1},            // foo.h finds foo.cpp
        {{L"Makefile", L"Makefile.am"}, L"C:\\src\\Makefile.in", 0},
        {{L"a.c", L"b.c"}, L"", 0},                                     // untitled
        {{L"a.c", L"b.c"}, L"C:\\src\\z.c", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::wstring(c.document).c_str());
        GapBufferObj<CQVTagsItem> list;
        for (const wchar_t* file : c.files)
            list.Append(TagsDlgItem(L"C:\\src", std::wstring(L"Run\t") + file + L"\t1;\"\tf"));
        EXPECT_EQ(CQVTagsListDlg::ChooseInitialRow(list, c.document), c.row);
    }
}

// The list shows the candidates, starts on the document's file, and a double click answers the
// selected row; a jump without a selected row answers -1.
TEST(CQVTagsListDlg, ListsAndAnswersTheChosenRow)
{
    GapBufferObj<CQVTagsItem> list;
    list.Append(TagsDlgItem(L"C:\\src", L"Resize\ta.cpp\t10;\"\tf\tclass:demo::Widget"));
    list.Append(TagsDlgItem(L"C:\\src", L"Resize\tsub\\b.cpp\t5;\"\tp\tclass:demo::Widget"));
    list.Append(TagsDlgItem(L"C:\\src", L"Resize\tc.cpp\t7;\"\tf\tclass:Other"));
    for (uint32_t i = 0; i < list.GetSize(); ++i)
        list[i]->SetDepth(1);
    int firstRow = -1, rows = 0;
    std::wstring caption, firstCell;
    DialogScript script({[&] {
        HWND dialog = DialogScript::Find(L"タグ一覧 ( Resize )");
        if (!dialog)
            return false;
        HWND view = GetDlgItem(dialog, IDC_QV_TAGS_LIST);
        rows = static_cast<int>(SendMessageW(view, LVM_GETITEMCOUNT, 0, 0));
        firstRow = static_cast<int>(SendMessageW(view, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
        wchar_t text[MAX_PATH] = {};
        LVITEMW cell{};
        cell.pszText = text;
        cell.cchTextMax = MAX_PATH;
        SendMessageW(view, LVM_GETITEMTEXTW, 1, reinterpret_cast<LPARAM>(&cell));
        firstCell = text;
        DialogScript::Picture(dialog, L"tags-list.bmp");
        NMHDR click{view, IDC_QV_TAGS_LIST, static_cast<UINT>(NM_DBLCLK)};
        SendMessageW(dialog, WM_NOTIFY, IDC_QV_TAGS_LIST, reinterpret_cast<LPARAM>(&click));
        return true;
    }});
    CQVTagsListDlg dialog(L"Resize", list, L"C:\\src\\sub\\b.h");
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_FALSE(script.TimedOut());
    EXPECT_EQ(rows, 3);
    EXPECT_EQ(firstRow, 1);
    EXPECT_EQ(firstCell, L"..\\sub\\b.cpp");
    EXPECT_EQ(dialog.GetResult(), 1);

    DialogScript none({[&] {
        HWND box = DialogScript::Find(L"タグ一覧 ( Resize )");
        if (!box)
            return false;
        LVITEMW clear{};
        clear.stateMask = LVIS_SELECTED;
        SendMessageW(GetDlgItem(box, IDC_QV_TAGS_LIST), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&clear));
        DialogScript::Click(box, IDOK);
        return true;
    }});
    CQVTagsListDlg again(L"Resize", list, L"");
    EXPECT_EQ(again.DoModal(nullptr), IDOK);
    EXPECT_EQ(again.GetResult(), -1);
}

// Deleting removes the tag files of the tree and says so; a file called "tags" that is no tag
// file, and one that cannot be deleted, are named in the report.
TEST(CQVTagsFileDlg, DeletesOnlyTagFiles)
{
    ScratchFolder dir;
    const std::wstring top = TagsDlgFolder(dir);
    for (const wchar_t* sub : {L"\\a", L"\\a\\deep", L"\\b"})
        ASSERT_TRUE(CreateDirectoryW((top + sub).c_str(), nullptr));
    for (const wchar_t* sub : {L"", L"\\a", L"\\a\\deep"})
        ASSERT_TRUE(WriteFileBytes(top + sub + L"\\tags", std::string(kTagFile)));
    ASSERT_TRUE(WriteFileBytes(top + L"\\b\\tags", std::string("Shopping list: tags for the parcels\r\n")));

    QV_TAGS_DELETE_RESULT flat = CQVTagsFileDlg::DeleteTags(L"tags", top, false);
    EXPECT_EQ(flat.deleted, 1);
    EXPECT_TRUE(TagsDlgExists(top + L"\\a\\tags"));

    // A tag file held open without sharing its deletion cannot go.
    HANDLE held = CreateFileW((top + L"\\a\\deep\\tags").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0,
                              nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    QV_TAGS_DELETE_RESULT tree = CQVTagsFileDlg::DeleteTags(L"tags", top + L"\\", true);
    CloseHandle(held);
    EXPECT_EQ(tree.deleted, 1);
    EXPECT_EQ(tree.failed, std::vector<std::wstring>{top + L"\\a\\deep\\tags"});
    EXPECT_EQ(tree.skipped, std::vector<std::wstring>{top + L"\\b\\tags"});
    EXPECT_FALSE(TagsDlgExists(top + L"\\a\\tags"));
    EXPECT_TRUE(TagsDlgExists(top + L"\\b\\tags"));
    const std::wstring text = CQVTagsFileDlg::DescribeDeletion(tree);
    EXPECT_NE(text.find(L"タグファイルを削除しました"), std::wstring::npos) << text;
    EXPECT_NE(text.find(top + L"\\a\\deep\\tags"), std::wstring::npos);
    EXPECT_NE(text.find(top + L"\\b\\tags"), std::wstring::npos);
    EXPECT_EQ(CQVTagsFileDlg::DescribeDeletion(QV_TAGS_DELETE_RESULT()).find(L"タグファイルを削除しました"),
              std::wstring::npos);

    struct Head {
        const char* bytes;
        bool tagFile;
    } heads[] = {
        {"", true},
        {"!_TAG_FILE_FORMAT\t2\t//\n", true},
        {"main\tmain.c\t3;\"\tf\n", true},
        {"main\tmain.c\t/^int main()$/;\"\tf\n", true},
        {"main\tmain.c\n3\tx\n", false},
        {"plain words\n", false},
        {"\tmain.c\t3\n", false},
    };
    for (const Head& h : heads) {
        SCOPED_TRACE(h.bytes);
        ASSERT_TRUE(WriteFileBytes(top + L"\\probe", std::string(h.bytes)));
        EXPECT_EQ(CQVTagsFileDlg::LooksLikeTagFile(top + L"\\probe"), h.tagFile);
    }
}

// A linked folder inside the tree is not entered: the tag file behind it stays.
TEST(CQVTagsFileDlg, DeleteDoesNotFollowLinkedFolders)
{
    ScratchFolder tree, outside;
    ASSERT_TRUE(WriteFileBytes(TagsDlgFolder(outside) + L"\\tags", std::string(kTagFile)));
    const std::wstring link = TagsDlgFolder(tree) + L"\\linked";
    if (!CreateSymbolicLinkW(link.c_str(), TagsDlgFolder(outside).c_str(),
                             SYMBOLIC_LINK_FLAG_DIRECTORY | SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "no folder links here (error " << GetLastError() << ")";
    const QV_TAGS_DELETE_RESULT result = CQVTagsFileDlg::DeleteTags(L"tags", TagsDlgFolder(tree), true);
    EXPECT_EQ(result.deleted, 0);
    EXPECT_TRUE(TagsDlgExists(TagsDlgFolder(outside) + L"\\tags"));
    RemoveDirectoryW(link.c_str());
}

// The dialog made for a failed tag jump: "作成" runs the real ctags, the message says it is
// made, and the dialog closes itself; the sub-folder choice is kept.
TEST(CQVTagsFileDlg, CreatesWithTheRealCtagsAndCloses)
{
    ScratchFolder dir;
    const std::wstring folder = TagsDlgFolder(dir);
    ASSERT_TRUE(WriteFileBytes(folder + L"\\main.c", std::string("int helper(void) { return 1; }\nint main(void) { return helper(); }\n")));
    CQVHistoryData history(folder + L"\\history.ini");
    CQVTagsFileDlg::SaveSubFolderOption(0);
    bool createEnabled = false;
    std::wstring message;
    DialogScript script({
        [&] {
            HWND dialog = DialogScript::Find(L"タグファイルの作成・削除");
            if (!dialog)
                return false;
            createEnabled = IsWindowEnabled(GetDlgItem(dialog, IDC_QV_TAGS_CREATE)) != FALSE;
            CheckDlgButton(dialog, IDC_QV_TAGS_SUBFOLDER, BST_CHECKED);
            DialogScript::Picture(dialog, L"tags-file.bmp");
            DialogScript::Click(dialog, IDC_QV_TAGS_CREATE);
            return true;
        },
        ReadAndClose(L"タグファイル作成", message),
    });
    CQVTagsFileDlg dialog(folder, &history, true);
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(createEnabled);
    EXPECT_EQ(message, L"タグファイルを作成しました");
    GapBufferObj<CQVTagsItem> found;
    EXPECT_EQ(CQVTagsManager::GetInstance()->FindTag(folder + L"\\main.c", L"helper", found), 0);
    ASSERT_EQ(found.GetSize(), 1u);
    EXPECT_EQ(found[0]->GetLineNumber(), 1);
    EXPECT_EQ(CQVTagsFileDlg::LoadSubFolderOption(), 1);
    EXPECT_EQ(history.Items(QV_HISTORY_TAGS).front(), folder);
}

// "中止" while ctags hangs: the stopped message, the old tag file unchanged, and the dialog
// stays open although it was to close after a run. A folder that does not exist greys the
// buttons.
TEST(CQVTagsFileDlg, StopKeepsTheDialogAndTheOldFile)
{
    ScratchFolder dir;
    const std::wstring folder = TagsDlgFolder(dir);
    const std::string old = "old\tx.c\t1;\"\tf\r\n";
    ASSERT_TRUE(WriteFileBytes(folder + L"\\tags", old));
    SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", L"hang");
    std::wstring message;
    bool greyed = false;
    DialogScript script({
        ClickIn(L"タグファイルの作成・削除", IDC_QV_TAGS_CREATE),
        [&] {
            HWND progress = DialogScript::Find(L"タグファイルの作成");
            if (!progress)
                return false;
            if (!TagsDlgExists(folder + L"\\parent.pid"))
                return false;
            DialogScript::Picture(progress, L"tags-progress.bmp");
            DialogScript::Click(progress, IDCANCEL);
            return true;
        },
        ReadAndClose(L"タグファイル作成", message),
        [&] {
            HWND dialog = DialogScript::Find(L"タグファイルの作成・削除");
            if (!dialog)
                return false;
            SetDlgItemTextW(dialog, IDC_QV_TAGS_FOLDER, (folder + L"\\none").c_str());
            SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QV_TAGS_FOLDER, CBN_EDITCHANGE),
                         reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDC_QV_TAGS_FOLDER)));
            greyed = !IsWindowEnabled(GetDlgItem(dialog, IDC_QV_TAGS_CREATE)) &&
                     !IsWindowEnabled(GetDlgItem(dialog, IDC_QV_TAGS_DELETE));
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        },
    });
    CQVTagsFileDlg dialog(folder, nullptr, true);
    dialog.SetCtagsPath(FaultCtagsPath());
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", nullptr);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(message, L"タグファイルの作成を中断しました");
    EXPECT_TRUE(greyed);
    EXPECT_EQ(ReadFileBytes(folder + L"\\tags"), old);
}

// Enter while ctags runs neither ends the progress window nor makes it wait for ctags: the
// window goes on taking messages and ends when ctags has made the file.
TEST(CQVTagsFileDlg, EnterWhileCtagsRunsWaitsForNothing)
{
    ScratchFolder dir;
    const std::wstring folder = TagsDlgFolder(dir);
    SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", L"slow");
    bool entered = false, shownAfterEnter = false;
    std::wstring message;
    DialogScript script({
        ClickIn(L"タグファイルの作成・削除", IDC_QV_TAGS_CREATE),
        [&] {
            HWND progress = DialogScript::Find(L"タグファイルの作成");
            if (!progress)
                return false;
            if (!entered) {
                PostMessageW(progress, WM_COMMAND, IDOK, 0);
                entered = true;
                return false;
            }
            // The next turn of the script: the window took the Enter and is still there.
            shownAfterEnter = true;
            return true;
        },
        ReadAndClose(L"タグファイル作成", message),
        ClickIn(L"タグファイルの作成・削除", IDCANCEL),
    });
    CQVTagsFileDlg dialog(folder, nullptr, false);
    dialog.SetCtagsPath(FaultCtagsPath());
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    SetEnvironmentVariableW(L"VEMO_CTAGS_FAULT", nullptr);
    EXPECT_TRUE(script.Finished());
    EXPECT_TRUE(shownAfterEnter);
    EXPECT_EQ(message, L"タグファイルを作成しました");
    EXPECT_TRUE(TagsDlgExists(folder + L"\\tags"));
}

// The message after a run stays readable: ctags's output is cut to its first lines (each of a
// bounded length) with the number of lines left out; a missing ctags is named.
TEST(CQVTagsProgressDlg, ResultMessagesStayReadable)
{
    std::wstring many;
    for (int i = 1; i <= 500; ++i)
        many += L"ctags: Warning: line " + std::to_wstring(i) + L"\n";
    many.pop_back();
    QV_CTAGS_RESULT missing;
    missing.error = ERROR_FILE_NOT_FOUND;
    missing.program = L"C:\\Vemo\\ctags\\ctags.exe";
    struct Case {
        const char* name;
        QV_CTAGS_RESULT result;
        std::vector<const wchar_t*> shown, hidden;
        size_t maxLength;
    } cases[] = {
        {"a few warnings, whole", {QV_CTAGS_OUTCOME::kCreated, 0, 0, L"w1\nw2"}, {L"タグファイルを作成しました\n\nw1\nw2"}, {L"ほか"}, 100},
        {"many lines", {QV_CTAGS_OUTCOME::kFailed, 2, 0, many},
         {L"line 1\n", L"line 20\n", L"… ほか 480 行"}, {L"line 21\n"}, 2000},
        {"one endless line", {QV_CTAGS_OUTCOME::kFailed, 2, 0, std::wstring(100000, L'x')}, {L"xxx…"}, {}, 300},
        {"ctags missing", missing, {L"ctags が見つかりません。\nC:\\Vemo\\ctags\\ctags.exe"}, {}, 200},
    };
    for (const Case& c : cases) {
        const std::wstring text = CQVTagsProgressDlg::DescribeResult(c.result);
        for (const wchar_t* part : c.shown)
            EXPECT_NE(text.find(part), std::wstring::npos) << c.name << ": " << testing::PrintToString(text);
        for (const wchar_t* part : c.hidden)
            EXPECT_EQ(text.find(part), std::wstring::npos) << c.name;
        EXPECT_LE(text.size(), c.maxLength) << c.name;
    }
}

// Deleting runs beside the dialog, which then reports what went; a stop ends the walk before
// it touches anything more.
TEST(CQVTagsFileDlg, DeletesBesideTheWindowAndStops)
{
    ScratchFolder dir;
    const std::wstring top = TagsDlgFolder(dir);
    for (const wchar_t* sub : {L"\\a", L"\\b"}) {
        ASSERT_TRUE(CreateDirectoryW((top + sub).c_str(), nullptr));
        ASSERT_TRUE(WriteFileBytes(top + sub + L"\\tags", std::string(kTagFile)));
    }
    const std::atomic<bool> stop{true};
    const QV_TAGS_DELETE_RESULT stopped = CQVTagsFileDlg::DeleteTags(L"tags", top, true, &stop);
    EXPECT_TRUE(stopped.stopped);
    EXPECT_EQ(stopped.deleted, 0);
    EXPECT_TRUE(TagsDlgExists(top + L"\\a\\tags"));
    EXPECT_NE(CQVTagsFileDlg::DescribeDeletion(stopped).find(L"タグファイルの削除を中断しました"), std::wstring::npos);

    CQVTagsFileDlg::SaveSubFolderOption(1);
    std::wstring message;
    DialogScript script({
        ClickIn(L"タグファイルの作成・削除", IDC_QV_TAGS_DELETE),
        ReadAndClose(L"タグファイル削除", message),
        ClickIn(L"タグファイルの作成・削除", IDCANCEL),
    });
    CQVTagsFileDlg dialog(top, nullptr, false);
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    CQVTagsFileDlg::SaveSubFolderOption(0);
    EXPECT_TRUE(script.Finished());
    EXPECT_EQ(message, L"タグファイルを削除しました (2 個)");
    EXPECT_FALSE(TagsDlgExists(top + L"\\a\\tags"));
    EXPECT_FALSE(TagsDlgExists(top + L"\\b\\tags"));
}
