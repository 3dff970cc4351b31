// The document view and the view's commands: bookmarks and their jumps, the CSV/TSV switch that
// keeps the selection, save and save-as with their questions, the editing command table, the
// repeated paste and column-width answers, and key-macro records played into the view.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <deque>
#include <memory>
#include <string>

#include "document/CQVBookmarkStore.h"
#include "text/CQVText.h"
#include "document/CQVCmdInsert.h"
#include "document/IQVDocumentHost.h"
#include "editing/CQVCursor.h"
#include "resources/ViewIds.h"
#include "settings/FormatColors.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/view/ViewWindow.h"
#include "layout/CQVDocumentArea.h"
#include "view/CQVEditorDocView.h"
#include "view/CQVMacroManager.h"

namespace {

// A document view whose questions are answered from scripts and recorded.
class AnsweringView : public CQVEditorDocView {
public:
    std::deque<int> answers;          // message boxes, IDOK when empty
    std::deque<std::wstring> texts;   // input dialogs; cancelled when empty
    std::wstring savePath;            // the save dialog's choice; cancelled when empty
    std::wstring proposed;            // the path the save dialog was opened with
    std::vector<std::wstring> asked;  // every message box text
    std::vector<UINT> askedTypes;     // and its buttons, icon and default

    int AskUser(const std::wstring& text, UINT, UINT type) override
    {
        asked.push_back(text);
        askedTypes.push_back(type);
        if (answers.empty())
            return IDOK;
        const int a = answers.front();
        answers.pop_front();
        return a;
    }
    bool AskText(UINT, const std::wstring&, std::wstring& text) override
    {
        if (texts.empty())
            return false;
        text = texts.front();
        texts.pop_front();
        return true;
    }
    bool ChooseSavePath(SaveChoice& choice) override
    {
        proposed = choice.path;
        if (savePath.empty())
            return false;
        choice.path = savePath;
        return true;
    }
};

// A hidden document view over a TestLayout, measured by the render double.
class DocViewWindow {
public:
    TestLayout layout;
    AnsweringView view;
    ViewHostDouble host;

    // wrapColumn: as TestLayout's.
    explicit DocViewWindow(const std::wstring& text, int wrapColumn = 0) : layout(wrapColumn)
    {
        layout.document.SetUntitledName(L"無題-test" + std::to_wstring(++s_count));
        view.SetDocument(&layout.document);
        view.AttachArea(&layout.area);
        view.SetHost(&host);
        RECT r{0, 0, 400, 300};
        view.Create(nullptr, &r, nullptr, WS_POPUP);
        host.active = view.m_hWnd;
        view.UseRender(std::make_unique<TestRender>());
        layout.SetText(text);
        view.UpdateGutterWidth();
        view.UpdateVScrollBar(false);
        view.GoToLineColumn(0, 0);
    }
    ~DocViewWindow()
    {
        if (view.m_hWnd)
            DestroyWindow(view.m_hWnd);
    }
    CQVCursor& Cursor() { return view.GetCursor(); }
    void Command(UINT id) { SendMessageW(view.m_hWnd, WM_COMMAND, id, 0); }
    std::wstring Line(int line)
    {
        return std::wstring(layout.document.GetLineText(line), layout.document.GetLineLength(line));
    }
    // A position with its display column, as the cursor keeps it.
    QV_TEXT_POS At(int line, int column)
    {
        QV_TEXT_POS p = MakeTextPos(column, line);
        layout.area.GetDisplayPos(line, column, &p.x, &p.subRow);
        p.goalX = p.x;
        return p;
    }
    std::wstring Selected()
    {
        const QV_TEXT_POS& a = Cursor().GetAnchor();
        const QV_TEXT_POS& c = Cursor().GetCaret();
        const bool forward = a.line < c.line || (a.line == c.line && a.column <= c.column);
        CQVText text;
        layout.document.GetRangeText(forward ? a : c, forward ? c : a, &text);
        std::wstring joined;
        for (int i = 0; i < text.GetCount(); ++i)
            joined += (i ? L"\n" : L"") + std::wstring(text.GetLineText(i), text.GetLineLength(i));
        return joined;
    }

private:
    static inline int s_count = 0;
};

// A scratch file removed with the object.
struct ScratchFile {
    std::wstring path;
    explicit ScratchFile(const wchar_t* name)
    {
        wchar_t temp[MAX_PATH] = {};
        GetTempPathW(MAX_PATH, temp);
        path = std::wstring(temp) + L"vemo-docview-" + std::to_wstring(GetCurrentProcessId()) + L"-" + name;
    }
    ~ScratchFile()
    {
        SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(path.c_str());
    }
    bool Exists() const { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }
    void Write(const std::string& bytes) const { WriteFileBytes(path, bytes); }
    std::string Read() const { return ReadFileBytes(path); }
};

}  // namespace

// Saves the document view as each back end draws it into the folder named by VEMO_VIEW_SHOTS, to
// be looked at side by side: bookmarked line numbers in their highlight frame, and the dotted
// lines (the gutter's edge, the wrap guide, the cursor line and the cursor's column) and marks
// (full-width spaces) beside solid ones (line ends).
TEST(CQVEditorDocViewTest, ScreenshotsOfHighlightFramesAndDashedLines)
{
    wchar_t folder[MAX_PATH] = {};
    if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
        GTEST_SKIP() << "VEMO_VIEW_SHOTS names no folder";
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const wchar_t* backEnd : {L"gdi", L"dw"}) {
        DocViewWindow w(L"int main()\n{\n\t// 全角　空白　の　行\n\treturn 0;\n}\n"
                        L"折り返しの行: 長い行は折り返して表示されます。長い行は折り返して表示されます。\n",
                        36);
        SetWindowPos(w.view.m_hWnd, nullptr, 0, 0, 520, 200, SWP_NOZORDER | SWP_NOMOVE);
        CQVFormat& format = w.layout.format;
        format.GetRecord().DirectWriteFlag = backEnd[0] == L'g' ? 0xFFFE0003u : 0xFFFF0003u;
        for (int item : {CQVEditorView::QV_ITEM_EOL, CQVEditorView::QV_ITEM_WIDE_SPACE,
                         CQVEditorView::QV_ITEM_LINE_NUMBER, CQVEditorView::QV_ITEM_WRAP_GUIDE,
                         CQVEditorView::QV_ITEM_RULER, CQVEditorView::QV_ITEM_BOOKMARK})
            format.SetColorFlags(item, 1);
        format.SetColorFlags(CQVEditorView::QV_ITEM_CURSOR_LINE, 1 | QV_COLOR_DOTTED);
        format.SetColorFlags(CQVEditorView::QV_ITEM_CURSOR_COLUMN, 1 | QV_COLOR_DOTTED);
        w.layout.Apply();
        w.view.OnFormatReset();
        for (int line : {1, 3}) {
            w.view.GoToLineColumn(line, 0);
            w.Command(ID_EDIT_BOOKMARK_TOGGLE);
        }
        w.view.GoToLineColumn(3, 4);
        w.view.UpdateGutterWidth();
        InvalidateRect(w.view.m_hWnd, nullptr, FALSE);
        HBITMAP bitmap = WindowedView::PrintClient(w.view.m_hWnd);
        SaveBitmap(bitmap, std::wstring(folder) + L"\\docview-frames-dashes-" + backEnd + L".bmp");
        DeleteObject(bitmap);
    }
    CoUninitialize();
}

TEST(CQVEditorDocViewTest, BookmarksToggleAndJumpWithWrap)
{
    DocViewWindow w(L"0\n1\n2\n3\n4\n5\n");
    CQVBookmarkList* list = w.layout.document.GetBookmarkEntry();
    ASSERT_NE(nullptr, list);
    w.view.GoToLineColumn(1, 0);
    w.Command(ID_EDIT_BOOKMARK_TOGGLE);
    EXPECT_EQ(std::vector<int32_t>{1}, list->GetLines());
    w.Command(ID_EDIT_BOOKMARK_TOGGLE);
    EXPECT_TRUE(list->GetLines().empty());

    w.Command(ID_EDIT_BOOKMARK_NEXT);  // nothing to go to
    EXPECT_EQ(1, w.Cursor().GetCaret().line);
    w.Command(ID_EDIT_BOOKMARK_TOGGLE);
    w.view.GoToLineColumn(4, 0);
    w.Command(ID_EDIT_BOOKMARK_TOGGLE);
    struct Step {
        UINT command;
        int from;
        int to;
    } steps[] = {
        {ID_EDIT_BOOKMARK_NEXT, 5, 1},  // past the last one: wraps to the first
        {ID_EDIT_BOOKMARK_NEXT, 1, 4},
        {ID_EDIT_BOOKMARK_NEXT, 2, 4},
        {ID_EDIT_BOOKMARK_PREV, 4, 1},
        {ID_EDIT_BOOKMARK_PREV, 0, 4},  // before the first one: wraps to the last
    };
    for (const Step& s : steps) {
        w.view.GoToLineColumn(s.from, 1);
        w.Command(s.command);
        EXPECT_EQ(s.to, w.Cursor().GetCaret().line) << s.command << " from " << s.from;
        EXPECT_EQ(0, w.Cursor().GetCaret().column);
    }
    w.Command(ID_EDIT_BOOKMARK_CLEAR);
    EXPECT_TRUE(list->GetLines().empty());
}

TEST(CQVEditorDocViewTest, DisplaySwitchesKeepTheSelectedText)
{
    DocViewWindow w(L"a\tbb\tccc\nx\ty\tz\nlast\n");
    w.Cursor().SetSelection(w.At(0, 2), w.At(1, 3));
    const std::wstring selected = w.Selected();
    ASSERT_EQ(L"bb\tccc\nx\ty", selected);
    w.Command(ID_DISPLAY_TSV);
    EXPECT_EQ(QV_DISPLAY_TSV, w.layout.document.GetDisplayMode());
    EXPECT_EQ(selected, w.Selected());
    w.Command(ID_DISPLAY_TSV);
    EXPECT_EQ(QV_DISPLAY_NORMAL, w.layout.document.GetDisplayMode());
    EXPECT_EQ(selected, w.Selected());

    w.Command(ID_DISPLAY_CSV);
    EXPECT_EQ(QV_DISPLAY_CSV, w.layout.document.GetDisplayMode());
    w.Command(ID_DISPLAY_TSV);
    EXPECT_EQ(QV_DISPLAY_TSV, w.layout.document.GetDisplayMode());
    w.Command(ID_DISPLAY_CSV);
    w.Command(ID_DISPLAY_CSV);
    EXPECT_EQ(QV_DISPLAY_NORMAL, w.layout.document.GetDisplayMode());
}

TEST(CQVEditorDocViewTest, SaveAsAsksBeforeReplacingAFileAndTakesANewName)
{
    ScratchFile existing(L"exists.txt");
    ScratchFile fresh(L"new name.txt");
    existing.Write("old\r\n");
    DocViewWindow w(L"text");

    w.view.savePath = existing.path;
    w.view.answers = {IDNO};
    EXPECT_EQ(E_FAIL, w.view.SaveAs(nullptr));
    ASSERT_EQ(1u, w.view.asked.size());
    EXPECT_EQ(existing.path + L" は既に存在します。\n上書きしますか？", w.view.asked[0]);
    EXPECT_EQ("old\r\n", existing.Read());

    w.view.answers = {IDYES};
    EXPECT_EQ(S_OK, w.view.SaveAs(nullptr));
    EXPECT_EQ("text", existing.Read());
    EXPECT_EQ(existing.path, w.layout.document.GetPathName());

    // A name typed in the dialog that no file has yet is saved without a question.
    w.view.asked.clear();
    w.view.savePath = fresh.path;
    EXPECT_EQ(S_OK, w.view.SaveAs(nullptr));
    EXPECT_TRUE(w.view.asked.empty());
    EXPECT_EQ("text", fresh.Read());
    EXPECT_EQ(std::vector<std::wstring>({existing.path, fresh.path}), w.host.recent);

    w.view.savePath.clear();
    EXPECT_EQ(E_FAIL, w.view.SaveAs(nullptr)) << "a cancelled dialog";
}

// A new document's save dialog opens where the user last was, else among the user's documents,
// never in the folder the program runs in.
TEST(CQVEditorDocViewTest, SaveAsOfANewDocumentStartsInTheRecentFolderElseTheDocuments)
{
    wchar_t documents[MAX_PATH] = {};
    ASSERT_TRUE(SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)));
    wchar_t temp[MAX_PATH] = {};
    GetTempPathW(MAX_PATH, temp);
    std::wstring recent = temp;
    recent.pop_back();  // as the recent-folder list keeps it, without a trailing backslash
    const struct {
        const char* what;
        std::wstring recentFolder;
        std::wstring folder;  // where the dialog opens, with a trailing backslash
    } cases[] = {
        {"the recent folder", recent, recent + L"\\"},
        {"a recent folder that is gone", recent + L"\\no such folder", std::wstring(documents) + L"\\"},
        {"no recent folder", L"", std::wstring(documents) + L"\\"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DocViewWindow w(L"text");
        w.host.recentFolder = c.recentFolder;
        EXPECT_EQ(E_FAIL, w.view.SaveAs(nullptr));
        EXPECT_EQ(c.folder + w.layout.document.GetUntitledName(), w.view.proposed);
    }
}

// The document answers the loss question as the user would: yes.
class AgreeingHost : public IQVDocumentHost {
public:
    std::vector<std::wstring> asked;
    int ShowMessage(const std::wstring& text, const std::wstring&, UINT) override
    {
        asked.push_back(text);
        return IDOK;
    }
};

TEST(CQVEditorDocViewTest, AnAgreedLossIsToldInTheStatusBarAndShownInTheText)
{
    AgreeingHost agreeing;
    SetDocumentHost(&agreeing);
    ScratchFile file(L"lossy.txt");
    {
        DocViewWindow w(L"a😀b©");
        w.view.savePath = file.path;
        EXPECT_EQ(S_OK, w.view.Save());
        EXPECT_EQ(1u, agreeing.asked.size());
        EXPECT_EQ("a?b?", file.Read());
        EXPECT_EQ(L"a?b?", w.Line(0));
        EXPECT_NE(std::wstring::npos, w.host.Pane(CQVEditorView::QV_PANE_MESSAGE).find(L" 2 文字"))
            << w.host.Pane(CQVEditorView::QV_PANE_MESSAGE);
        w.Command(ID_EDIT_UNDO);
        EXPECT_EQ(L"a😀b©", w.Line(0));
    }
    SetDocumentHost(nullptr);
}

// Reopening a changed document in another code asks first: the question names the file and its
// default keeps the changes; OK reopens it, and an undo gives the changed text back.
TEST(CQVEditorDocViewTest, ReopeningInACodeOverChangesNamesTheFileAndKeepsThemByDefault)
{
    ScratchFile file(L"reopen.txt");
    DocViewWindow w(L"abc");
    w.view.savePath = file.path;
    ASSERT_EQ(S_OK, w.view.Save());
    w.Cursor().TypeChar(L'x', false, false, false);
    ASSERT_EQ(L"xabc", w.Line(0));

    w.view.answers = {IDCANCEL};
    w.Command(ID_REOPEN_FIRST + 2);  // Shift_JIS
    ASSERT_EQ(1u, w.view.asked.size());
    EXPECT_NE(std::wstring::npos, w.view.asked[0].find(L"\"" + file.path + L"\""));
    EXPECT_EQ(static_cast<UINT>(MB_DEFBUTTON2), w.view.askedTypes[0] & MB_DEFMASK);
    EXPECT_EQ(L"xabc", w.Line(0));

    w.Command(ID_REOPEN_FIRST + 2);
    EXPECT_EQ(2u, w.view.asked.size());
    CQVDocument& document = w.layout.document;
    for (int i = 0; i < 500 && (document.IsLoadRunning() || document.GetLoadState() != QV_LOAD_IDLE); ++i) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
        Sleep(10);
    }
    EXPECT_EQ(L"abc", w.Line(0));
    w.Command(ID_EDIT_UNDO);
    EXPECT_EQ(L"xabc", w.Line(0));
}

TEST(CQVEditorDocViewTest, SaveWritesAnUnchangedDocumentWhoseFileIsGone)
{
    ScratchFile file(L"gone.txt");
    DocViewWindow w(L"keep me");
    w.view.savePath = file.path;
    ASSERT_EQ(S_OK, w.view.Save()) << "an untitled document goes through save-as";
    ASSERT_EQ("keep me", file.Read());

    // Unchanged and on disk: nothing is written.
    file.Write("other");
    w.layout.document.RecordFileTime();
    EXPECT_EQ(S_OK, w.view.Save());
    EXPECT_EQ("other", file.Read());

    DeleteFileW(file.path.c_str());
    EXPECT_EQ(S_OK, w.view.Save());
    EXPECT_EQ("keep me", file.Read()) << "the text on screen is on disk again";
}

TEST(CQVEditorDocViewTest, AReadOnlyFileIsMadeWritableOnlyWhenTheUserSaysSo)
{
    ScratchFile file(L"readonly.txt");
    file.Write("old");
    SetFileAttributesW(file.path.c_str(), FILE_ATTRIBUTE_READONLY);
    DocViewWindow w(L"new");
    w.view.answers = {IDNO};
    EXPECT_EQ(E_FAIL, w.view.CheckSaveTarget(file.path));
    EXPECT_NE(0u, GetFileAttributesW(file.path.c_str()) & FILE_ATTRIBUTE_READONLY);
    w.view.answers = {IDYES};
    EXPECT_EQ(S_OK, w.view.CheckSaveTarget(file.path));
    EXPECT_EQ(0u, GetFileAttributesW(file.path.c_str()) & FILE_ATTRIBUTE_READONLY);
    ASSERT_EQ(2u, w.view.asked.size());
    EXPECT_NE(std::wstring::npos, w.view.asked[0].find(L"読み取り専用です。"));
}

TEST(CQVEditorDocViewTest, EditCommandTableRunsTheCursorsOperations)
{
    struct Case {
        const char* what;
        std::initializer_list<UINT> commands;
        std::wstring text;      // the document afterwards, lines joined by \n
        std::wstring selected;  // the selected text afterwards
    } cases[] = {
        {"delete line", {ID_EDIT_DELETE_LINE}, L"two\nthree", L""},
        {"duplicate line", {ID_EDIT_DUPLICATE_LINE}, L"one\none\ntwo\nthree", L""},
        {"extend right twice", {34236, 34236}, L"one\ntwo\nthree", L"on"},
        {"extend to the line end", {34242}, L"one\ntwo\nthree", L"one"},
        {"extend to the file end", {34232}, L"one\ntwo\nthree", L"one\ntwo\nthree"},
        {"select all, upper case", {ID_EDIT_SELECT_ALL, ID_EDIT_CONVERT_UPPER}, L"ONE\nTWO\nTHREE",
         L"ONE\nTWO\nTHREE"},
        {"delete the character", {ID_EDIT_DELETE_CHAR}, L"ne\ntwo\nthree", L""},
    };
    for (const Case& c : cases) {
        DocViewWindow w(L"one\ntwo\nthree");
        for (UINT id : c.commands)
            w.Command(id);
        std::wstring text;
        for (int i = 0; i < w.layout.document.GetLineCount(); ++i)
            text += (i ? L"\n" : L"") + w.Line(i);
        EXPECT_EQ(c.text, text) << c.what;
        EXPECT_EQ(c.selected, w.Selected()) << c.what;
    }
}

TEST(CQVEditorDocViewTest, RepeatedPasteAndColumnWidthsTakeOnlyNumbers)
{
    DocViewWindow w(L"");
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    const wchar_t piece[] = L"ab";
    HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, sizeof piece);
    memcpy(GlobalLock(memory), piece, sizeof piece);
    GlobalUnlock(memory);
    SetClipboardData(CF_UNICODETEXT, memory);
    CloseClipboard();
    struct Case {
        std::wstring answer;
        std::wstring text;
    } pastes[] = {{L"3", L"ababab"}, {L"3a", L""}, {L"", L""}};
    for (const Case& c : pastes) {
        w.layout.SetText(L"");
        w.view.GoToLineColumn(0, 0);
        w.view.texts = {c.answer};
        w.Command(ID_EDIT_PASTE_REPEAT);
        EXPECT_EQ(c.text, w.Line(0)) << "answer " << std::string(c.answer.begin(), c.answer.end());
    }
    EXPECT_FALSE(w.host.suppressed) << "the status pane is free again";

    struct Width {
        std::wstring answer;
        int result;
        int width;
    } widths[] = {{L"abc", IDCANCEL, -5}, {L"0", IDOK, 1}, {L"12px", IDOK, 12}, {L"x7", IDOK, 1}};
    for (const Width& c : widths) {
        w.view.texts = {c.answer};
        int width = -5;
        EXPECT_EQ(c.result, w.view.AskColumnWidth(&width));
        EXPECT_EQ(c.width, width);
    }
}

// Every column of a wide table set to one width is one change: one width notice to the views,
// not one per column (each of which summed every width again).
TEST(CQVEditorDocViewTest, SettingEveryColumnsWidthIsOneChange)
{
    struct WidthNotices : CQVDocumentEventer {
        int count = 0;
        void OnWidthChanged() override { ++count; }
    } notices;
    std::wstring line;
    for (int c = 0; c < 300; ++c)
        line += L"v" + std::to_wstring(c) + L",";
    DocViewWindow w(line + L"\n" + line);
    CQVDocument& document = w.layout.document;
    document.SetDisplayMode(QV_DISPLAY_CSV);
    document.UpdateColumnWidths(-1);
    const int32_t columns = document.GetColumnCount();
    ASSERT_GE(columns, 300);
    document.AddEventer(&notices);
    w.view.texts = {L"9"};
    w.Command(ID_COLUMNS_SET_ALL);
    document.RemoveEventer(&notices);
    EXPECT_EQ(notices.count, 1);
    for (int32_t c = 0; c < columns; ++c)
        ASSERT_EQ(document.GetColumnWidth(c), 9) << c;
    EXPECT_EQ(document.GetColumnX(columns), 9 * columns);
}

TEST(CQVEditorDocViewTest, KeyMacroRecordsPlayIntoTheView)
{
    DocViewWindow w(L"abc");
    QV_KEY_MACRO_RECORD text;
    text.type = QV_MACRO_TEXT;
    text.text = L"xy";
    EXPECT_TRUE(w.view.PlayMacroRecord(text));
    EXPECT_EQ(L"xyabc", w.Line(0));
    w.layout.document.Undo();
    EXPECT_EQ(L"abc", w.Line(0)) << "one undoable block";

    QV_KEY_MACRO_RECORD right;
    right.type = QV_MACRO_KEY;
    right.number = VK_RIGHT;
    right.modifiers = QV_MACRO_SHIFT;
    EXPECT_TRUE(w.view.PlayMacroRecord(right));
    EXPECT_EQ(L"a", w.Selected());

    // A key the view does not handle goes to the view itself, nowhere else, with the recorded
    // modifiers: Ctrl+Q types nothing, Shift+A a capital.
    struct Key {
        UINT key;
        int32_t modifiers;
        const wchar_t* line;
    } keys[] = {{'Q', QV_MACRO_CTRL, L"abc"}, {'A', QV_MACRO_SHIFT, L"Aabc"}, {'A', 0, L"aabc"}};
    for (const Key& k : keys) {
        w.Cursor().DropSelection();
        w.view.GoToLineColumn(0, 0);
        QV_KEY_MACRO_RECORD letter;
        letter.type = QV_MACRO_KEY;
        letter.number = static_cast<int32_t>(k.key);
        letter.modifiers = k.modifiers;
        EXPECT_TRUE(w.view.PlayMacroRecord(letter));
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        EXPECT_EQ(k.line, w.Line(0)) << k.key << " " << k.modifiers;
        if (w.Line(0) != L"abc")
            w.layout.document.Undo();
    }

    struct Box {
        UINT style;
        int answer;
        bool goesOn;
    } boxes[] = {
        {MB_YESNO, IDNO, false}, {MB_YESNO, IDYES, true}, {MB_OKCANCEL, IDCANCEL, false}, {MB_OK, IDOK, true},
    };
    for (const Box& b : boxes) {
        QV_KEY_MACRO_RECORD message;
        message.type = QV_MACRO_MESSAGE;
        message.text = L"続けますか";
        message.number = static_cast<int32_t>(b.style);
        w.view.answers = {b.answer};
        EXPECT_EQ(b.goesOn, w.view.PlayMacroRecord(message)) << b.style << " " << b.answer;
    }
    // A macro file chooses the buttons, the icon and the default button of its box, and nothing
    // else: no box over every window or desktop, none for a service, none with a help button.
    const struct {
        UINT fromFile, shown;
    } styles[] = {
        {MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3, MB_YESNOCANCEL | MB_ICONWARNING | MB_DEFBUTTON3},
        {MB_OK | MB_SYSTEMMODAL, MB_OK},
        {MB_OKCANCEL | MB_SERVICE_NOTIFICATION | MB_DEFAULT_DESKTOP_ONLY | MB_TOPMOST | MB_SETFOREGROUND, MB_OKCANCEL},
        {MB_YESNO | MB_TASKMODAL | MB_HELP | MB_RIGHT | MB_RTLREADING | MB_NOFOCUS, MB_YESNO},
        {MB_OK | MB_USERICON, MB_OK},
        {0x0F | 0x70 | MB_ICONINFORMATION, MB_OK},  // buttons and an icon no box has
        {0xFFFFFFFF, MB_OK},
    };
    for (const auto& st : styles) {
        QV_KEY_MACRO_RECORD message;
        message.type = QV_MACRO_MESSAGE;
        message.text = L"続けますか";
        message.number = static_cast<int32_t>(st.fromFile);
        w.view.askedTypes.clear();
        w.view.answers = {IDOK};
        w.view.PlayMacroRecord(message);
        ASSERT_EQ(w.view.askedTypes.size(), 1u);
        EXPECT_EQ(w.view.askedTypes[0], st.shown) << std::hex << st.fromFile;
    }

    ScratchFolder textsFolder;
    CQVMacroManager::GetInstance().Reset();
    CQVMacroManager::GetInstance().SetUserDataFolder(textsFolder.Path());
    QV_KEY_MACRO_RECORD variable;
    variable.type = QV_MACRO_VARIABLE;
    variable.text = L"名前";
    variable.text2 = L"名前は?";
    w.view.texts = {L"花子"};
    w.Cursor().DropSelection();
    w.view.GoToLineColumn(0, 0);
    EXPECT_TRUE(w.view.PlayMacroRecord(variable));
    EXPECT_TRUE(w.view.PlayMacroRecord(variable)) << "asked once, then taken from the variable";
    EXPECT_EQ(L"花子花子abc", w.Line(0));
    CQVMacroManager::GetInstance().Reset();
    CQVMacroUserData stored(textsFolder.Path());
    std::wstring storedText;
    EXPECT_EQ(S_OK, stored.Load());
    EXPECT_TRUE(stored.Get(L"名前", storedText) && storedText == L"花子") << "written when the manager ends";
    CQVMacroManager::GetInstance().SetUserDataFolder(std::wstring());
}

// A date format from a macro file reaches the runtime's formatter only when every code is one it
// knows: an unknown code would stop the program there.
TEST(CQVEditorDocViewTest, KeyMacroTimeFormatsAreCheckedBeforeFormatting)
{
    const struct {
        const wchar_t* format;
        bool safe;
    } formats[] = {{L"%Y/%m/%d %H:%M:%S", true}, {L"%#x 100%%", true}, {L"plain", true}, {L"%Q", false},
                   {L"%Ex", false}, {L"ends with %", false}, {L"%#", false}, {L"%#%", true}};
    for (const auto& f : formats)
        EXPECT_EQ(f.safe, IsSafeMacroTimeFormat(f.format)) << f.format;

    DocViewWindow w(L"abc");
    QV_KEY_MACRO_RECORD time;
    time.type = QV_MACRO_TIME;
    time.text = L"[%Q]";
    EXPECT_TRUE(w.view.PlayMacroRecord(time));
    EXPECT_EQ(L"abc", w.Line(0)) << "a format that fails inserts nothing";
    time.text = L"%Y";
    EXPECT_TRUE(w.view.PlayMacroRecord(time));
    EXPECT_EQ(7u, w.Line(0).size());
}
