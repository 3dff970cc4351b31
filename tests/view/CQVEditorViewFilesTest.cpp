// Files named by the text: candidates for the name at the caret, sibling files of the document,
// and the "path(line)" jump, each asked of the main frame as an open request.
#include <gtest/gtest.h>

#include <windows.h>

#include <commctrl.h>

#include <algorithm>
#include <cwctype>
#include <string>
#include <vector>

#include "resources/SearchIds.h"
#include "search/CQVTags.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/DialogScript.h"
#include "tests/view/ViewWindow.h"

namespace {

// A folder tree under the temporary folder: src\a.c, a.h, a.txt; include\a.h, b.h.
struct Tree {
    std::wstring root;
    Tree()
    {
        wchar_t temp[MAX_PATH];
        GetTempPathW(MAX_PATH, temp);
        root = std::wstring(temp) + L"vemo-files-" + std::to_wstring(GetCurrentProcessId());
        for (const wchar_t* folder : {L"", L"\\src", L"\\include", L"\\src\\sub.d"})
            CreateDirectoryW((root + folder).c_str(), nullptr);
        for (const wchar_t* file : {L"\\src\\a.c", L"\\src\\a.h", L"\\src\\a.txt", L"\\include\\a.h", L"\\include\\b.h"})
            Write(root + file);
    }
    ~Tree()
    {
        for (const wchar_t* file : {L"\\src\\a.c", L"\\src\\a.h", L"\\src\\a.txt", L"\\include\\a.h", L"\\include\\b.h"})
            DeleteFileW((root + file).c_str());
        for (const wchar_t* folder : {L"\\src\\sub.d", L"\\include", L"\\src", L""})
            RemoveDirectoryW((root + folder).c_str());
    }
    static void Write(const std::wstring& path)
    {
        HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
        CloseHandle(h);
    }
};

// The main frame as the view reaches it: the root of its parent chain, which records open
// requests.
struct FrameDouble {
    static std::vector<std::pair<std::wstring, int>>& Requests()
    {
        static std::vector<std::pair<std::wstring, int>> requests;
        return requests;
    }
    static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
    {
        if (message == WM_QV_QUERY && wParam) {
            auto* record = reinterpret_cast<QV_QUERY_RECORD*>(wParam);
            if (record->kind == QV_QUERY_OPEN_FILE) {
                auto* request = static_cast<QV_OPEN_FILE_REQUEST*>(record);
                Requests().emplace_back(request->path, request->line);
            }
            return 0;
        }
        return DefWindowProcW(hWnd, message, wParam, lParam);
    }
    HWND window = nullptr;
    explicit FrameDouble(HWND view)
    {
        WNDCLASSW wc{};
        wc.lpfnWndProc = &Proc;
        wc.hInstance = GetModuleHandleW(nullptr);
        wc.lpszClassName = L"VemoTestFrameDouble";
        RegisterClassW(&wc);
        window = CreateWindowW(L"VemoTestFrameDouble", L"", WS_POPUP, 0, 0, 600, 400, nullptr, nullptr,
                               GetModuleHandleW(nullptr), nullptr);
        SetWindowLongPtrW(view, GWL_STYLE, (GetWindowLongPtrW(view, GWL_STYLE) & ~WS_POPUP) | WS_CHILD);
        SetParent(view, window);
        Requests().clear();
    }
    ~FrameDouble() { DestroyWindow(window); }
};

struct FilesView : WindowedView {
    Tree tree;
    FrameDouble frame{view.m_hWnd};
    FilesView(const std::wstring& text, const std::wstring& documentName = L"\\src\\a.c") : WindowedView(400, 200)
    {
        layout.SetText(text);
        if (!documentName.empty())
            layout.document.SetPathName(tree.root + documentName);
        layout.format.GetRecord().ReferFolders = {L"..\\include"};
        layout.format.RebuildParserData();  // saved, as the file-type dialog's OK does
    }
    void CaretAt(int column, int line) { view.GetCursor().SetPosition(MakeTextPos(column, line), false); }
};

std::vector<std::wstring> Sorted(std::vector<std::wstring> list)
{
    std::sort(list.begin(), list.end());
    return list;
}

}  // namespace

TEST(CQVEditorViewFiles, TheNameAtTheCaretBesideTheDocumentAndInTheReferenceFolders)
{
    FilesView w(L"#include \"a.h\"\nb.h\nmissing.h\nsub.d\n#include \"aux.h\"\n");
    const std::wstring src = w.tree.root + L"\\src";
    struct Case {
        int line, column;
        std::vector<std::wstring> candidates;
    } cases[] = {
        {0, 11, {src + L"\\a.h", w.tree.root + L"\\src\\..\\include\\a.h"}},
        {1, 1, {w.tree.root + L"\\src\\..\\include\\b.h"}},
        {2, 1, {}},
        {3, 1, {}},  // a folder is no file
        {4, 11, {}},  // a device's name, which the search "finds" in any folder
    };
    for (const Case& c : cases) {
        w.CaretAt(c.column, c.line);
        std::vector<std::wstring> got = w.view.GetFileCandidatesAtCaret();
        // The search reports the folder made absolute: "..\" is resolved.
        std::vector<std::wstring> expected = c.candidates;
        for (std::wstring& e : expected) {
            const size_t up = e.find(L"\\src\\..\\");
            if (up != std::wstring::npos)
                e = e.substr(0, up) + e.substr(up + 7);
        }
        EXPECT_EQ(got, expected) << c.line;
    }
}

TEST(CQVEditorViewFiles, SiblingsOfAnotherExtensionListedOnce)
{
    FilesView w(L"text\n");
    const std::wstring src = w.tree.root + L"\\src";
    // The source folder again as an absolute reference folder finds nothing new.
    w.layout.format.GetRecord().ReferFolders = {L"..\\include", src};
    w.layout.format.RebuildParserData();
    EXPECT_EQ(Sorted(w.view.GetSiblingFiles()),
              Sorted({src + L"\\a.h", src + L"\\a.txt", w.tree.root + L"\\include\\a.h"}));
}

TEST(CQVEditorViewFiles, AnUntitledDocumentOffersNothing)
{
    FilesView w(L"a.h\nb.h(2)\n", L"");
    w.CaretAt(1, 0);
    EXPECT_TRUE(w.view.GetFileCandidatesAtCaret().empty());
    EXPECT_TRUE(w.view.GetSiblingFiles().empty());
    // A relative name has no folder to be looked up in.
    w.CaretAt(0, 1);
    EXPECT_FALSE(w.view.JumpToFileLine());
}

TEST(CQVEditorViewFiles, AJumpOpensThePathAtItsLineRelativeToTheDocument)
{
    FilesView w(L"");
    const std::wstring include = w.tree.root + L"\\include";
    const std::wstring drive = include.substr(0, 2);
    const std::wstring rooted = include.substr(2);  // "\\...\\include", on the document's drive
    const std::wstring text = L"a.h(12): error\n" + include + L"\\b.h(3) warning\nnothere.c(1)\n*.h(4)\n..\\include\\b.h\n" +
                              drive + L"b.h(5)\n" + rooted + L"\\b.h(6)\nCOM1(7)\nnul.txt(8)\n";
    w.layout.SetText(text);
    struct Case {
        int line;
        bool opened;
        std::wstring path;
        int lineNumber;
    } cases[] = {
        {0, true, w.tree.root + L"\\src\\a.h", 12},
        {1, true, include + L"\\b.h", 3},
        {2, false, L"", 0},
        {3, false, L"", 0},  // a pattern names no one file
        {4, true, include + L"\\b.h", 0},
        {5, false, L"", 0},  // relative to the current folder of that drive
        {6, true, include + L"\\b.h", 6},
        {7, false, L"", 0},  // devices: reading one could wait for ever, writing one loses the text
        {8, false, L"", 0},
    };
    // The process's current folder is not where relative names are looked up, and the current
    // drive is not where a name from the root is.
    SetCurrentDirectoryW(include.c_str());
    for (const Case& c : cases) {
        if (c.line == 6) {
            wchar_t other[] = L"A:\\";
            const DWORD drives = GetLogicalDrives();
            while (other[0] <= L'Z' && (towupper(drive[0]) == other[0] || !(drives & (1u << (other[0] - L'A')))))
                ++other[0];
            if (other[0] <= L'Z')
                SetCurrentDirectoryW(other);
        }
        FrameDouble::Requests().clear();
        w.CaretAt(0, c.line);
        EXPECT_EQ(w.view.JumpToFileLine(), c.opened) << c.line;
        if (!c.opened) {
            EXPECT_TRUE(FrameDouble::Requests().empty());
            continue;
        }
        ASSERT_EQ(FrameDouble::Requests().size(), 1u);
        EXPECT_EQ(FrameDouble::Requests()[0].first, c.path);
        EXPECT_EQ(FrameDouble::Requests()[0].second, c.lineNumber);
    }
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    SetCurrentDirectoryW(temp);
}

TEST(CQVEditorViewFiles, OneCandidateIsOpenedAtOnce)
{
    FilesView w(L"b.h\n");
    w.CaretAt(1, 0);
    SendMessageW(w.view.m_hWnd, WM_COMMAND, CQVEditorView::QV_ID_OPEN_AT_CARET, 0);
    ASSERT_EQ(FrameDouble::Requests().size(), 1u);
    EXPECT_EQ(FrameDouble::Requests()[0].first, w.tree.root + L"\\include\\b.h");
    EXPECT_EQ(FrameDouble::Requests()[0].second, 0);
}

// The three tag jumps on the tag file of the document's folder: the name is the selected text
// when there is one, else the word at the caret; one candidate opens at once, several are listed
// starting on the document's file, kinds and the class before the word narrow them, and without
// a tag file the user is asked (here: no) and nothing opens.
TEST(CQVEditorViewFiles, TagJumpsNarrowAndList)
{
    FilesView w(L"w.Size();\nsolo\nWidget\nOther::Size\n");
    const std::wstring src = w.tree.root + L"\\src";
    const std::string tags = "Other::Size\tb.c\t5;\"\tf\tclass:Other\n"
                             "Size\ta.c\t9;\"\tf\tclass:demo::Widget\n"
                             "Size\ta.h\t4;\"\tp\tclass:demo::Widget\n"
                             "Size\tb.c\t3;\"\tf\tclass:Other\n"
                             "Widget\ta.h\t2;\"\tc\tfile:\n"
                             "Widget\ta.c\t1;\"\tf\n"
                             "so\ta.c\t11;\"\tf\n"
                             "solo\ta.c\t7;\"\tf\n";
    HANDLE file = CreateFileW((src + L"\\tags").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD written = 0;
    WriteFile(file, tags.data(), static_cast<DWORD>(tags.size()), &written, nullptr);
    CloseHandle(file);
    enum : WORD { kDefinition = 33061, kDeclaration = 33062, kAll = 33069 };
    struct Case {
        int line, column;
        WORD command;
        const wchar_t* file;
        int lineNumber;
        int anchor = -1;  // the selection's other end on the line; -1 for none
    } cases[] = {
        {1, 1, kDefinition, L"a.c", 7},
        {2, 1, kDeclaration, L"a.h", 2},   // the class before its other kinds
        {0, 3, kDeclaration, L"a.h", 4},   // no class: the prototype
        {3, 8, kDefinition, L"b.c", 3},    // Other:: keeps the function of that class
        {2, 1, kDefinition, L"a.c", 1},    // functions only
        {1, 2, kDefinition, L"a.c", 11, 0},     // the selection, not the word around it
        {3, 11, kAll, L"b.c", 5, 0},            // a selected qualified name
        {3, 0, kDeclaration, L"b.c", 5, 11},    // whichever end the caret is at
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FrameDouble::Requests().clear();
        if (c.anchor >= 0)
            w.CaretAt(c.anchor, c.line);
        w.view.GetCursor().SetPosition(MakeTextPos(c.column, c.line), c.anchor >= 0);
        EXPECT_TRUE(w.view.TagJump(c.command));
        ASSERT_EQ(FrameDouble::Requests().size(), 1u);
        EXPECT_EQ(FrameDouble::Requests()[0].first, src + L"\\" + c.file);
        EXPECT_EQ(FrameDouble::Requests()[0].second, c.lineNumber);
    }

    // Two functions called Size and no class to choose by: the list, on the row of a.c.
    int firstRow = -1;
    DialogScript pick({[&] {
        HWND dialog = DialogScript::Find(L"タグ一覧 ( Size )");
        if (!dialog)
            return false;
        firstRow = static_cast<int>(SendMessageW(GetDlgItem(dialog, IDC_QV_TAGS_LIST), LVM_GETNEXTITEM,
                                                 static_cast<WPARAM>(-1), LVNI_SELECTED));
        DialogScript::Click(dialog, IDOK);
        return true;
    }});
    FrameDouble::Requests().clear();
    w.CaretAt(3, 0);
    EXPECT_TRUE(w.view.TagJump(kDefinition));
    EXPECT_EQ(firstRow, 0);
    ASSERT_EQ(FrameDouble::Requests().size(), 1u);
    EXPECT_EQ(FrameDouble::Requests()[0], std::make_pair(src + L"\\a.c", 9));

    // All three, cancelled: nothing opens.
    DialogScript cancel({[&] {
        HWND dialog = DialogScript::Find(L"タグ一覧 ( Size )");
        if (!dialog)
            return false;
        EXPECT_EQ(SendMessageW(GetDlgItem(dialog, IDC_QV_TAGS_LIST), LVM_GETITEMCOUNT, 0, 0), 3);
        DialogScript::Click(dialog, IDCANCEL);
        return true;
    }});
    FrameDouble::Requests().clear();
    EXPECT_FALSE(w.view.TagJump(kAll));
    EXPECT_TRUE(FrameDouble::Requests().empty());

    // No tag file any more: asked, answered no.
    ASSERT_TRUE(DeleteFileW((src + L"\\tags").c_str()));
    BoxAnswerer no(IDNO);
    EXPECT_FALSE(w.view.TagJump(kDefinition));
    EXPECT_EQ(no.Seen().size(), 1u);
    EXPECT_TRUE(FrameDouble::Requests().empty());

    // A tag file too large to read: the user is told which, and not asked to make one (a tag
    // file of the folder above is not used in its place).
    no.Clear();
    const std::string above = "solo\tsrc\\a.c\t7;\"\tf\n";
    file = CreateFileW((w.tree.root + L"\\tags").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    WriteFile(file, above.data(), static_cast<DWORD>(above.size()), &written, nullptr);
    CloseHandle(file);
    file = CreateFileW((src + L"\\tags").c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    LARGE_INTEGER size;
    size.QuadPart = static_cast<LONGLONG>(CQVTags::kMaxFileBytes) + 1;
    ASSERT_TRUE(SetFilePointerEx(file, size, nullptr, FILE_BEGIN) && SetEndOfFile(file));
    CloseHandle(file);
    w.CaretAt(1, 1);
    EXPECT_FALSE(w.view.TagJump(kDefinition));
    ASSERT_EQ(no.Seen().size(), 1u);
    EXPECT_FALSE(no.Seen()[0].question);
    EXPECT_NE(no.Seen()[0].text.find(src + L"\\tags"), std::wstring::npos) << no.Seen()[0].text;
    EXPECT_TRUE(FrameDouble::Requests().empty());
    DeleteFileW((src + L"\\tags").c_str());
    DeleteFileW((w.tree.root + L"\\tags").c_str());
}
