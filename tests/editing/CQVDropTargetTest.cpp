// Drops on a view: the drop target's reading of dragged data (Unicode, code page 932, files,
// links, anything else refused), and what the cursor does with a drop: text from elsewhere
// inserted, its own selection moved or copied, files handed to the frame, refusals that leave
// the source its text. The system's drag loop is played by direct calls.
#include <gtest/gtest.h>

#include <shlobj.h>

#include <map>
#include <random>
#include <set>
#include <vector>

#include "editing/CQVDropTarget.h"
#include "editing/IQVDroppedFiles.h"
#include "platform/ComPtr.h"
#include "tests/editing/EditTestDoubles.h"
#include "tests/support/TestDataObject.h"
#include "text/CQVText.h"

namespace {

// A listener that records what reached it.
class DropRecorder : public CQVDropTargetEventer {
public:
    std::wstring dropped = L"(none)";
    DWORD effect = 0;
    int32_t OnDrop(POINT, const CQVText& text, DWORD, DWORD* e) override
    {
        dropped = text.ToString();
        effect = *e;
        return 1;
    }
};

// The frame's part: records the files it was handed.
class FilesDouble : public IQVDroppedFiles {
public:
    std::wstring files;
    HWND window = nullptr;
    int32_t OpenDroppedFiles(HWND w, IDataObject* data, DWORD, DWORD* effect, int32_t* handled) override
    {
        window = w;
        FORMATETC f = {CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
        STGMEDIUM medium = {};
        if (SUCCEEDED(data->GetData(&f, &medium))) {
            wchar_t path[MAX_PATH] = {};
            DragQueryFileW(static_cast<HDROP>(medium.hGlobal), 0, path, MAX_PATH);
            files += path;
            ReleaseStgMedium(&medium);
        }
        *effect = DROPEFFECT_COPY;
        *handled = 1;
        return 1;
    }
};

// A cursor in a hidden view window with a drop target of its own that passes drags on to it.
class DropFixture : public EditFixture {
public:
    HWND hwnd = MakeHiddenWindow(L"VemoDropTestView");
    ComObject<CQVDropTarget>* created = nullptr;
    ComPtr<IDropTarget> target;

    explicit DropFixture(const std::wstring& marked, int wrapColumn = 0) : EditFixture(marked, wrapColumn)
    {
        view.window = hwnd;
        ComObject<CQVDropTarget>::CreateInstance(&created);
        target = created;
        created->Attach(hwnd, &cursor);
    }
    ~DropFixture()
    {
        target = nullptr;
        DestroyWindow(hwnd);
    }

    // The screen point inside display cell x of row r.
    POINTL Screen(int x, int row)
    {
        POINT p = {x < 0 ? view.origin.x - 10 : view.origin.x + 1 + x * layout.area.GetCharWidth() + 1,
                   view.origin.y + row * layout.area.GetPitch() + layout.area.GetPitch() / 2};
        ClientToScreen(hwnd, &p);
        return POINTL{p.x, p.y};
    }

    // The own selection pressed at cell (pressX, pressRow) and dragged to a drop at cell (x, row)
    // with keys held: the effect the drag showed there.
    DWORD DragOwnSelection(int pressX, int pressRow, int x, int row, DWORD keys)
    {
        DWORD shown = 0;
        view.dragLoop = [&](IDataObject* data, DWORD* effect) {
            DWORD e = DROPEFFECT_COPY | DROPEFFECT_MOVE;
            target->DragEnter(data, MK_LBUTTON | keys, Screen(x, row), &e);
            shown = e;
            if (e == DROPEFFECT_NONE) {
                target->DragLeave();
                return DRAGDROP_S_CANCEL;
            }
            target->Drop(data, keys, Screen(x, row), &e);
            *effect = e;
            return DRAGDROP_S_DROP;
        };
        const POINTL press = Screen(pressX, pressRow);
        POINT client = {press.x, press.y};
        ScreenToClient(hwnd, &client);
        EXPECT_TRUE(cursor.MouseDown(0, client));
        cursor.MouseDrag(POINT{client.x + 30, client.y + 30});
        return shown;
    }

    // A whole drag over the view ending in a drop at cell (x, row): the effect the drag showed
    // last and the one the drop chose.
    HRESULT DragAndDrop(IDataObject* data, int x, int row, DWORD keys, DWORD* shown, DWORD* dropped)
    {
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragEnter(data, keys, Screen(0, 0), &effect);
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        target->DragOver(keys, Screen(x, row), &effect);
        *shown = effect;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        const HRESULT hr = target->Drop(data, keys, Screen(x, row), &effect);
        *dropped = effect;
        return hr;
    }
};

}  // namespace

TEST(CQVDropTarget, TakesUnicodeAndCodePage932TextAndRefusesOtherData)
{
    const CLIPFORMAT url = GetUrlFormat();
    const struct {
        const char* what;
        const wchar_t* unicode;  // null: not offered
        const char* ansi;
        bool unicodeFails;
        bool file;
        bool link;
        DWORD keys;
        HRESULT over;
        DWORD shown;
        HRESULT drop;
        const wchar_t* dropped;
        DWORD effect;
    } cases[] = {
        {"Unicode", L"\x65E5\x672C\r\nx", nullptr, false, false, false, 0, S_OK, DROPEFFECT_COPY, S_OK,
         L"\x65E5\x672C\r\nx", DROPEFFECT_COPY},
        {"Unicode with Shift moves", L"ab", nullptr, false, false, false, MK_SHIFT, S_OK, DROPEFFECT_MOVE, S_OK, L"ab",
         DROPEFFECT_MOVE},
        {"code page 932 bytes", nullptr, "\x93\xFA\x96\x7B", false, false, false, 0, S_OK, DROPEFFECT_COPY, S_OK,
         L"\x65E5\x672C", DROPEFFECT_COPY},
        {"Unicode that cannot be read falls back to the bytes", L"ab", "cd", true, false, false, 0, S_OK,
         DROPEFFECT_COPY, S_OK, L"cd", DROPEFFECT_COPY},
        {"a link shows the link effect", L"http://a.jp/", nullptr, false, false, true, 0, S_OK, DROPEFFECT_LINK, S_OK,
         L"http://a.jp/", DROPEFFECT_COPY},
        {"files alone are shown as a copy but never read as text", nullptr, nullptr, false, true, false, 0, S_OK,
         DROPEFFECT_COPY, E_FAIL, L"(none)", DROPEFFECT_NONE},
        {"nothing known", nullptr, nullptr, false, false, false, 0, E_INVALIDARG, DROPEFFECT_NONE, E_FAIL, L"(none)",
         DROPEFFECT_NONE},
    };
    HWND window = MakeHiddenWindow(L"VemoDropTestView");
    for (const auto& c : cases) {
        ComObject<TestData>* raw = nullptr;
        ComPtr<IDataObject> data = MakeData(&raw);
        if (c.unicode)
            raw->PutText(c.unicode);
        if (c.ansi)
            raw->PutAnsi(c.ansi);
        if (c.unicodeFails)
            raw->failing.insert(CF_UNICODETEXT);
        if (c.file)
            raw->PutFile(L"C:\\a.txt");
        if (c.link)
            raw->Put(url, "x", 2);
        raw->Put(CF_BITMAP, "x", 1);  // offered by many sources, never taken
        DropRecorder recorder;
        ComObject<CQVDropTarget>* created = nullptr;
        ASSERT_EQ(ComObject<CQVDropTarget>::CreateInstance(&created), S_OK);
        ComPtr<IDropTarget> target(created);
        created->Attach(window, &recorder);
        DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(target->DragEnter(data, c.keys, POINTL{50, 50}, &effect), c.over) << c.what;
        EXPECT_EQ(effect, c.shown) << c.what;
        effect = DROPEFFECT_COPY | DROPEFFECT_MOVE | DROPEFFECT_LINK;
        EXPECT_EQ(target->Drop(data, c.keys, POINTL{50, 50}, &effect), c.drop) << c.what;
        EXPECT_EQ(recorder.dropped, c.dropped) << c.what;
        EXPECT_EQ(effect, c.effect) << c.what;
    }
    // Between drags the target holds no data.
    ComObject<CQVDropTarget>* created = nullptr;
    ComObject<CQVDropTarget>::CreateInstance(&created);
    ComPtr<IDropTarget> target(created);
    DWORD effect = DROPEFFECT_COPY;
    EXPECT_EQ(target->DragOver(0, POINTL{0, 0}, &effect), E_FAIL);
    DestroyWindow(window);
}

TEST(CQVCursorDrop, TextFromElsewhereGoesWhereItIsDropped)
{
    const struct {
        const char* what;
        const wchar_t* before;
        int x, row;
        DWORD keys;
        bool readOnly;
        DWORD shown;
        DWORD effect;
        const wchar_t* after;
        int steps;
    } cases[] = {
        {"into the text, replacing nothing", L"ab^cd|ef\ngh", 1, 1, 0, false, DROPEFFECT_COPY, DROPEFFECT_COPY,
         L"abcdef\ngXY|h", 1},
        {"Shift: copied as the drag showed", L"abcdef\n|gh", 3, 0, MK_SHIFT, false, DROPEFFECT_COPY, DROPEFFECT_COPY,
         L"abcXY|def\ngh", 1},
        {"right of a line's end goes at its end", L"ab|\ngh", 9, 0, 0, false, DROPEFFECT_COPY, DROPEFFECT_COPY,
         L"abXY|\ngh", 1},
        {"in the margin: refused, the source keeps it", L"ab|\ngh", -1, 0, 0, false, DROPEFFECT_NONE,
         DROPEFFECT_NONE, L"ab|\ngh", 0},
        {"a read-only document refuses", L"ab|\ngh", 1, 0, 0, true, DROPEFFECT_NONE, DROPEFFECT_NONE, L"ab|\ngh", 0},
    };
    for (const auto& c : cases) {
        DropFixture f(c.before);
        f.layout.document.SetReadOnly(c.readOnly);
        ComObject<TestData>* raw = nullptr;
        ComPtr<IDataObject> data = MakeData(&raw);
        raw->PutText(L"XY");
        const int undo = f.UndoCount();
        DWORD shown = 0, dropped = 0;
        EXPECT_EQ(f.DragAndDrop(data, c.x, c.row, c.keys, &shown, &dropped), S_OK) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        EXPECT_EQ(dropped, c.effect) << c.what;
        EXPECT_EQ(f.Marked(), c.after) << c.what;
        f.layout.document.SetReadOnly(false);
        f.ExpectUndoSteps(undo, c.steps, Unmarked(c.before), Unmarked(c.after), c.what);
    }
}

// Files dropped on a view go to the frame's handler with the view's window; without one the
// drop is refused. Files are never inserted as text, even when text comes along.
TEST(CQVCursorDrop, FilesGoToTheFrame)
{
    FilesDouble frame;
    for (bool withHandler : {true, false}) {
        SetDroppedFilesHandler(withHandler ? &frame : nullptr);
        DropFixture f(L"ab|");
        ComObject<TestData>* raw = nullptr;
        ComPtr<IDataObject> data = MakeData(&raw);
        raw->PutFile(L"C:\\docs\\a.txt");
        raw->PutText(L"C:\\docs\\a.txt");
        DWORD shown = 0, dropped = 0;
        const HRESULT hr = f.DragAndDrop(data, 1, 0, 0, &shown, &dropped);
        EXPECT_EQ(hr, withHandler ? S_OK : E_FAIL);
        EXPECT_EQ(dropped, withHandler ? DROPEFFECT_COPY : DROPEFFECT_NONE);
        EXPECT_EQ(f.Marked(), L"ab|");
        if (withHandler) {
            EXPECT_EQ(frame.files, L"C:\\docs\\a.txt");
            EXPECT_EQ(frame.window, f.hwnd);
        }
    }
    SetDroppedFilesHandler(nullptr);
}

// The own selection dragged within its view: moved (one undo step, one copy left), copied with
// Ctrl, or left alone when dropped onto itself.
TEST(CQVCursorDrop, TheOwnSelectionMovesOrCopiesWithinTheView)
{
    const struct {
        const char* what;
        const wchar_t* before;
        const wchar_t* keys;  // EditFixture::Act: a box
        int pressX, pressRow;
        int x, row;           // the drop cell
        DWORD keys2;          // held at the drop
        DWORD shown;
        const wchar_t* after;
        int steps;
    } cases[] = {
        {"moved forward", L"a^bc|defgh\nij", L"", 1, 0, 6, 0, 0, DROPEFFECT_MOVE, L"adef|bcgh\nij", 1},
        {"moved back", L"abcd^ef|gh\nij", L"", 4, 0, 1, 0, 0, DROPEFFECT_MOVE, L"a|efbcdgh\nij", 1},
        {"moved to a later line", L"a^bc|d\nefgh", L"", 1, 0, 2, 1, 0, DROPEFFECT_MOVE, L"ad\nef|bcgh", 1},
        {"copied with Ctrl", L"a^bc|defgh", L"", 1, 0, 6, 0, MK_CONTROL, DROPEFFECT_COPY, L"abcdef|bcgh", 1},
        {"onto itself: nothing", L"a^bcd|efgh", L"", 1, 0, 2, 0, 0, DROPEFFECT_NONE, L"a^bcd|efgh", 0},
        {"below the last row, onto the selection's part of it: nothing", L"a^bc\nde|fgh", L"", 1, 0, 1, 3, 0,
         DROPEFFECT_NONE, L"a^bc\nde|fgh", 0},
        {"a box onto its own last row from below the text: nothing", L"a|bcdef\nghijkl", L"SA+Right SA+Right SA+Down",
         1, 0, 2, 3, 0, DROPEFFECT_NONE, L"abcdef\nghijkl", 0},
        {"a box moved right on its rows keeps the rows' other text", L"a|bcdef\nghijkl",
         L"SA+Right SA+Right SA+Down", 1, 0, 5, 0, 0, DROPEFFECT_MOVE, L"ade|bcf\ngjkhil", 1},
        {"a box moved left of itself", L"abc|def\nghijkl", L"SA+Right SA+Down", 3, 0, 1, 0, 0, DROPEFFECT_MOVE,
         L"a|dbcef\ngjhikl", 1},
        {"a box copied with Ctrl", L"a|bcdef\nghijkl", L"SA+Right SA+Down", 1, 0, 4, 0, MK_CONTROL,
         DROPEFFECT_COPY, L"abcd|bef\nghijhkl", 1},
    };
    for (const auto& c : cases) {
        DropFixture f(c.before);
        ASSERT_TRUE(f.Act(c.keys)) << c.what;
        const std::wstring selected = f.Marked();
        const int undo = f.UndoCount();
        const DWORD shown = f.DragOwnSelection(c.pressX, c.pressRow, c.x, c.row, c.keys2);
        ASSERT_EQ(f.view.dragLoops, 1) << c.what;
        EXPECT_EQ(shown, c.shown) << c.what;
        // A drop that did nothing is a click at the press point.
        EXPECT_EQ(f.Marked(), c.steps ? c.after : Unmarked(selected).insert(c.pressX, L"|")) << c.what;
        f.ExpectUndoSteps(undo, c.steps, Unmarked(selected), Unmarked(c.after), c.what);
    }
}

// A box over the rows of a wrapped line leaves each of them, however the text closes up.
TEST(CQVCursorDrop, TheOwnBoxMovesOffTheRowsOfAWrappedLine)
{
    DropFixture f(L"a|bcdefghij\nxy", 5);
    ASSERT_TRUE(f.Act(L"SA+Right SA+Right SA+Down"));
    ASSERT_EQ(f.Marked(), L"box a^bcdefgh|ij\nxy");
    EXPECT_EQ(f.DragOwnSelection(1, 0, 1, 3, 0), static_cast<DWORD>(DROPEFFECT_MOVE));  // line 1 (a full row leaves an empty one)
    EXPECT_EQ(f.Marked(), L"adefij\nx|bcy\r\n gh");
    f.ExpectUndoSteps(0, 1, L"abcdefghij\nxy", L"adefij\nxbcy\r\n gh", "wrapped box moved");
}

// Dragged data is outside input: blocks of any bytes, cut anywhere (an odd byte count of
// Unicode, a lead byte at the end of code page 932, no terminator), are read within the block
// and go in as text.
TEST(CQVDropTarget, ArbitraryTextBlocksAreReadWithinTheirSize)
{
    std::mt19937 random(17);
    DropFixture f(L"|");
    for (int round = 0; round < 300; ++round) {
        ComObject<TestData>* raw = nullptr;
        ComPtr<IDataObject> data = MakeData(&raw);
        const CLIPFORMAT format = round % 2 ? CF_TEXT : CF_UNICODETEXT;
        std::vector<BYTE> block(random() % 40);
        for (BYTE& b : block)
            b = static_cast<BYTE>(random() % 4 == 0 ? 0x81 + random() % 0x1F : random());
        raw->blocks[format] = block;
        const int32_t lines = f.layout.document.GetLineCount();
        DWORD shown = 0, dropped = 0;
        // An empty block holds nothing to read: refused.
        EXPECT_EQ(f.DragAndDrop(data, 0, 0, 0, &shown, &dropped), block.empty() ? E_FAIL : S_OK) << round;
        EXPECT_EQ(dropped, block.empty() ? DROPEFFECT_NONE : DROPEFFECT_COPY) << round;
        // Each byte (or pair of bytes) gives at most one unit, so at most that many lines.
        EXPECT_LE(f.layout.document.GetLineCount() - lines, static_cast<int32_t>(block.size())) << round;
    }
}
