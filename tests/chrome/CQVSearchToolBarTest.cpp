// The search bar: its word rules, marker colour choice and settings; typing into the box finds
// in the view as one types and is not overwritten by the selection it makes; Enter goes on,
// Shift+Enter back; the history list, option toggles, clear, dropped text; the word and marker
// buttons and their commands; web look-ups encoded whole; the bar follows the active document.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/CUpdateCmdUI.h"
#include "base/ProgramMessages.h"
#include "base/Utility.h"
#include "chrome/CQVSearchToolBar.h"
#include "chrome/CQVSplitterWnd.h"
#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "editing/CQVCursor.h"
#include "layout/CQVDocumentArea.h"
#include "layout/CQVMarkerRanges.h"
#include "resources/ChromeIds.h"
#include "resources/SearchBarIds.h"
#include "resources/ViewIds.h"
#include "settings/CQVFormat.h"
#include "settings/CQVHistoryData.h"
#include "settings/CQVProfile.h"
#include "tests/support/DialogScript.h"
#include "tests/support/ScratchFolder.h"
#include "text/CQVText.h"
#include "view/CQVEditorDocView.h"
#include "view/IQVViewHost.h"

namespace {

// BarFixture puts a real search bar in a rebar above real document views, and BarTestHost stands
// between them as the host of both. The bar reaches the view through the host's activeView and
// lastView, and the view's selection comes back to the bar through ReflectViewSelection. Tests act
// through Type, Key and HandleFrameCommand, pump the messages the bar posted, then read Selection,
// Buttons or the host's fields. Markers live in the document's CQVFormat, so changing its list
// directly plays the part of another frame. Word buttons are numbered from 34001 and marker
// buttons from 40101, and a refill can give a number to another text.
void PumpBar()
{
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

class BarPaneFrame : public IQVViewFrame {
public:
    CQVEditorView* current = nullptr;
    void UpdateTitle() override {}
    void OnViewCaretMoved(const QV_TEXT_POS&) override {}
    void SetActiveView(CQVEditorView* view) override { current = view; }
    CQVEditorView* GetActiveView() override { return current; }
};

// The frame as both the bar and the view see it: one find condition, one history.
class BarTestHost : public IQVSearchBarHost, public IQVViewHost {
public:
    explicit BarTestHost(const std::wstring& iniPath) : histories(iniPath) {}
    // Null until the fixture has set it; ReflectViewSelection checks it because a view can report
    // a selection through a host that has no bar yet.
    CQVSearchToolBar* bar = nullptr;
    CQVFindCondition condition;
    CQVHistoryData histories;
    HWND lastView = nullptr;
    CQVEditorView* activeView = nullptr;
    std::vector<std::wstring> urls;
    int folderDialogs = 0, findDialogs = 0, menus = 0;

    // The bar's side.
    void GetFindCondition(CQVFindCondition& c) override { c = condition; }
    void SetFindCondition(const CQVFindCondition& c) override { condition = c; }
    CQVHistoryData& GetHistories() override { return histories; }
    HWND GetLastActiveView() override { return lastView; }
    CQVEditorView* GetActiveChildView() override { return activeView; }
    // Returns 0, which means that no command was chosen, and opens nothing: a real popup menu
    // would run its own loop and hold up the test.
    UINT TrackPopupMenu(HMENU, UINT, int, int) override
    {
        ++menus;
        return 0;
    }
    void ShowFindInFolder() override { ++folderDialogs; }
    void ShowFindDialog() override { ++findDialogs; }
    std::wstring GetShortcutText(UINT command) override { return command == ID_SEARCH_BAR_FOCUS ? L"Ctrl+E" : L""; }
    void OpenWebAddress(const std::wstring& url) override { urls.push_back(url); }

    // The view's side.
    void SetStatusPaneText(int, const std::wstring&) override {}
    HWND GetActiveView() override { return lastView; }
    void SetActiveView(HWND) override {}
    bool IsStatusSuppressed() override { return false; }
    void SetStatusSuppressed(bool) override {}
    void ResetStatusMessage() override {}
    void AddRecentFile(const std::wstring&) override {}
    bool IsRecordingKeyMacro() override { return false; }
    // Writes to the same history that GetHistories hands to the bar, so a find recorded from the
    // view's side shows up in the bar's list.
    void AddFindHistory(const std::wstring& text) override { histories.AddItem(QV_HISTORY_FIND, text); }
    void ReflectViewSelection(CQVDocument* document, const CQVCursor& cursor) override
    {
        if (bar)
            bar->OnViewSelectionChanged(document, cursor);
    }
};

// A document window: a splitter with one view over a document of its own format.
class BarDocument {
public:
    // Builds from the inside out: the format is attached before text goes in, the splitter needs
    // the document and frame before it is created, and the area needs the splitter's window. Only
    // then can the first pane be made over the area.
    BarDocument(HWND parent, const std::wstring& folder, const std::wstring& text, int x)
        : format(-1, nullptr, folder)
    {
        document.SetFormat(&format);
        CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), static_cast<int32_t>(text.size()));
        document.ExecuteCommand(&insert, false);
        // Makes the inserted sample the starting state of the document, with nothing to undo.
        document.GetUndoList().Clear();
        splitter.SetDocument(&document);
        splitter.SetFrame(&frame);
        // Starts at 40, below the 30-pixel rebar, and is 380 wide, so a document at x = 0 and one
        // at x = 400 lie side by side in the 820-pixel parent.
        RECT rect{x, 40, x + 380, 240};
        splitter.Create(parent, &rect, nullptr, WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN, 0);
        area = std::make_unique<CQVDocumentArea>(&document, splitter.m_hWnd);
        document.AddArea(area.get());
        splitter.CreateFirstPane(area.get());
        splitter.UpdateLayout();
    }
    // The reverse of the constructor: the panes go while their area and window still exist, and
    // the area is taken off the document last, just before it is freed.
    ~BarDocument()
    {
        splitter.DestroyPanes();
        DestroyWindow(splitter.m_hWnd);
        document.RemoveArea(area.get());
    }
    CQVEditorDocView& View() const { return *splitter.GetPane(0); }
    // The anchor goes to the "from" position and the caret moves to the "to" position, so a "from"
    // that lies after "to" gives a backward selection. The box form selects a rectangle instead.
    void Select(int fromColumn, int fromLine, int toColumn, int toLine, bool box = false)
    {
        CQVCursor& cursor = View().GetCursor();
        if (box) {
            cursor.SelectBox(MakeTextPos(fromColumn, fromLine), MakeTextPos(toColumn, toLine));
            return;
        }
        cursor.SetPosition(MakeTextPos(fromColumn, fromLine), false);
        cursor.MoveCaret(MakeTextPos(toColumn, toLine), true, true, false);
    }

    // Members are destroyed from the last to the first, so the format and the frame outlive the
    // document and the splitter that were given their addresses.
    CQVFormat format;
    CQVDocument document;
    BarPaneFrame frame;
    CQVSplitterWnd splitter;
    std::unique_ptr<CQVDocumentArea> area;
};

// A frame-like window: a rebar with the bar, and document windows below it.
class BarFixture {
public:
    explicit BarFixture(const std::wstring& text = L"foo bar Foo baz foo bar\nsecond line bar\n")
        : host(scratch / L"Vemo.ini")
    {
        // CreateDirectoryW makes one level at a time, so the outer folder has to come first.
        CreateDirectoryW((scratch / L"Format").c_str(), nullptr);
        CreateDirectoryW((scratch / L"Format\\Registered").c_str(), nullptr);
        // A static initialiser runs once per process; the fixture is built many times, and
        // registering the same class name again would fail.
        static ATOM parentClass = [] {
            WNDCLASSW wc{};
            wc.lpfnWndProc = DefWindowProcW;
            wc.hInstance = GetModuleHandleW(nullptr);
            wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
            wc.lpszClassName = L"SearchBarTestFrame";
            return RegisterClassW(&wc);
        }();
        (void)parentClass;
        parent = CreateWindowW(L"SearchBarTestFrame", L"search bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 30, 30, 820, 300,
                               nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
        rebar = CreateWindowExW(0, REBARCLASSNAMEW, nullptr,
                                WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS | RBS_VARHEIGHT | CCS_NODIVIDER |
                                    CCS_TOP,
                                0, 0, 800, 30, parent, nullptr, nullptr, nullptr);
        // Find-as-you-type is switched on for the fixture; a test about plain typing sets it back
        // to 0.
        host.condition.Incremental = 1;
        host.bar = &bar;
        first = std::make_unique<BarDocument>(parent, scratch.Path(), text, 0);
        // The host has to know its view before the bar is created, so that the bar does not start
        // without an active document.
        Activate(*first);
        bar.SetIniPath(scratch / L"Vemo.ini");
        bar.Create(rebar);
        SIZE size{};
        bar.SendMessage(TB_GETMAXSIZE, 0, reinterpret_cast<LPARAM>(&size));
        // As wide as the toolbar says its buttons need, but at least 300 pixels; for example, a
        // reported 180 becomes 300.
        bar.SetWindowPos(nullptr, 0, 0, std::max<LONG>(size.cx, 300), 26, SWP_NOMOVE | SWP_NOZORDER);
        REBARBANDINFOW band{};
        band.cbSize = sizeof band;
        // The ideal size is left out of the mask, so the cxIdeal that a later test reads back was
        // put there by the bar and not by the fixture.
        band.fMask = RBBIM_CHILD | RBBIM_ID | RBBIM_CHILDSIZE | RBBIM_STYLE | RBBIM_SIZE;
        band.fStyle = RBBS_CHILDEDGE;
        band.hwndChild = bar.m_hWnd;
        band.wID = ID_SEARCH_BAR_REBAR_BAND;
        band.cyMinChild = 26;
        band.cx = 780;
        SendMessageW(rebar, RB_INSERTBANDW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&band));
        PumpBar();
    }
    // The order matters. The bar's window goes first, while the host and views it talks to still
    // exist. The documents go before the parent, because destroying the parent would take their
    // splitter windows with it before the panes were closed. The profile is a process-wide
    // singleton, so its hold on this fixture's file is ended explicitly.
    ~BarFixture()
    {
        DestroyWindow(bar.m_hWnd);
        second.reset();
        first.reset();
        DestroyWindow(parent);
        CQVProfile::GetInstance()->CloseFile((scratch / L"Vemo.ini").c_str());
    }
    BarFixture(const BarFixture&) = delete;
    BarFixture& operator=(const BarFixture&) = delete;

    // Sets both ways the bar can reach a view, the object and the window handle. Tests that need a
    // missing view clear just one of them afterwards. Setting the host on the view is what brings
    // its selection changes back to the bar.
    void Activate(BarDocument& document)
    {
        host.activeView = &document.View();
        host.lastView = document.View().m_hWnd;
        document.View().SetHost(&host);
    }
    // Typing into the box as the keyboard does: the edit part gets the characters.
    void Type(const std::wstring& text)
    {
        HWND edit = bar.GetBoxEdit();
        // The focus is part of the behaviour under test: the box is shielded from the view's
        // selection while the user is typing in it.
        SetFocus(edit);
        for (wchar_t c : text) {
            // WM_CHAR is sent straight to the edit, with a repeat count of 1, so "\b" works as
            // Backspace. Pumping after each character lets what the bar posted run before the next
            // one, as it would between real key strokes.
            SendMessageW(edit, WM_CHAR, c, 1);
            PumpBar();
        }
    }
    // Hands the bar the key message of its combo box instead of pressing a key. Shift is faked in
    // the thread's keyboard table, where 0x80 marks a key as down, and is released before the pump
    // so that later messages do not see it.
    void Key(WPARAM key, bool shift = false)
    {
        BYTE keys[256] = {};
        GetKeyboardState(keys);
        keys[VK_SHIFT] = shift ? 0x80 : 0;
        SetKeyboardState(keys);
        SendMessageW(bar.m_hWnd, WM_QV_COMBO_KEY, key, IDC_SEARCH_BAR_BOX);
        keys[VK_SHIFT] = 0;
        SetKeyboardState(keys);
        PumpBar();
    }
    // The selection as column-line pairs, start first.
    std::pair<int, int> Selection() const
    {
        const CQVCursor& cursor = first->View().GetCursor();
        const QV_TEXT_POS a = cursor.GetAnchor(), c = cursor.GetCaret();
        return {std::min(a.column, c.column), std::max(a.column, c.column)};
    }
    int CaretLine() const { return first->View().GetCursor().GetCaret().line; }
    // The buttons after the box as (id, label).
    std::vector<std::pair<int, std::wstring>> Buttons()
    {
        std::vector<std::pair<int, std::wstring>> buttons;
        const int count = static_cast<int>(bar.SendMessage(TB_BUTTONCOUNT));
        // Starts at 2 to pass the items up to the box. Separators are skipped because they carry
        // no command to report.
        for (int i = 2; i < count; ++i) {
            TBBUTTON button{};
            bar.SendMessage(TB_GETBUTTON, i, reinterpret_cast<LPARAM>(&button));
            if (button.fsStyle & BTNS_SEP)
                continue;
            wchar_t label[128] = {};
            TBBUTTONINFOW info{};
            info.cbSize = sizeof info;
            info.dwMask = TBIF_TEXT;
            info.pszText = label;
            info.cchText = 128;
            // TB_GETBUTTON above takes an index, but this message takes the command id. The label
            // comes back as the toolbar stores it, so a shown "&" reads as "&&", and a button
            // without text leaves the buffer empty.
            bar.SendMessage(TB_GETBUTTONINFOW, button.idCommand, reinterpret_cast<LPARAM>(&info));
            buttons.emplace_back(button.idCommand, label);
        }
        return buttons;
    }
    int ButtonImage(int id)
    {
        TBBUTTONINFOW info{};
        info.cbSize = sizeof info;
        info.dwMask = TBIF_IMAGE;
        bar.SendMessage(TB_GETBUTTONINFOW, id, reinterpret_cast<LPARAM>(&info));
        return info.iImage;
    }
    // Packs the text into marker keys and adds them to the format's list without telling the bar.
    // The buttons stay as they were until the bar fills them again, which is why tests call
    // SetButtonsFromText afterwards, or leave it out on purpose.
    void AddMarker(CQVFormat& format, const std::wstring& text, int slot, bool enabled = true, bool hidden = false,
                   const std::wstring& name = L"")
    {
        CQVFindCondition condition;
        condition.Text = text;
        QV_MARKER_CONDITION keys;
        condition.SaveKeys(keys);
        format.GetRecord().Markers.Add(keys, slot, enabled, hidden, name);
    }

    // The order of these members counts: the host's initialiser takes its ini path from scratch,
    // and the bar is built with the host's address, so scratch comes before host and host before
    // bar.
    ScratchFolder scratch;
    BarTestHost host;
    HWND parent = nullptr;
    HWND rebar = nullptr;
    std::unique_ptr<BarDocument> first, second;
    CQVSearchToolBar bar{&host};
};

// Collects bytes first and converts them together, since one character may take several escapes:
// "%E6%97%A5" gives three bytes and then a single UTF-16 unit. A "%" without two characters after
// it is copied as it stands.
std::wstring PercentDecode(const std::wstring& encoded)
{
    std::string bytes;
    for (size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == L'%' && i + 2 < encoded.size()) {
            bytes += static_cast<char>(std::stoi(std::wstring(encoded, i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            bytes += static_cast<char>(encoded[i]);
        }
    }
    // One UTF-16 unit per byte is room enough, because UTF-8 never needs fewer bytes than UTF-16
    // needs units; the resize then cuts the string to the count that was written.
    std::wstring text(bytes.size(), L'\0');
    text.resize(static_cast<size_t>(MultiByteToWideChar(CP_UTF8, 0, bytes.data(), static_cast<int>(bytes.size()),
                                                        text.data(), static_cast<int>(text.size()))));
    return text;
}

// A window that keeps the text of the last highlight it was asked for.
struct HighlightRecorder {
    static LRESULT CALLBACK Proc(HWND w, UINT m, WPARAM wp, LPARAM lp)
    {
        // The message carries a pointer, so it is checked with IsLocalRecord before it is read.
        // The text is copied while the message is handled, since the condition belongs to the
        // sender.
        if (m == WM_QV_SET_HIGHLIGHT && IsLocalRecord(reinterpret_cast<const void*>(wp)))
            last = reinterpret_cast<const CQVFindCondition*>(wp)->Text;
        return DefWindowProcW(w, m, wp, lp);
    }
    // Static because a window procedure has no object; it holds the text of the latest accepted
    // highlight.
    static inline std::wstring last;
};

// A drag that offers files only.
class FilesOnly : public IDataObject {
public:
    STDMETHOD(QueryInterface)(REFIID, void**) override { return E_NOINTERFACE; }
    // The object lives on the test's stack, so references are not counted and a Release frees
    // nothing.
    STDMETHOD_(ULONG, AddRef)() override { return 1; }
    STDMETHOD_(ULONG, Release)() override { return 1; }
    STDMETHOD(GetData)(FORMATETC*, STGMEDIUM*) override { return DV_E_FORMATETC; }
    // Files are the one format offered. Text is denied here and GetData hands out nothing, so the
    // bar can tell from the formats alone that it has no use for the drag.
    STDMETHOD(QueryGetData)(FORMATETC* f) override { return f && f->cfFormat == CF_HDROP ? S_OK : DV_E_FORMATETC; }
    STDMETHOD(GetDataHere)(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHOD(GetCanonicalFormatEtc)(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHOD(SetData)(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHOD(EnumFormatEtc)(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHOD(DAdvise)(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHOD(DUnadvise)(DWORD) override { return E_NOTIMPL; }
    STDMETHOD(EnumDAdvise)(IEnumSTATDATA**) override { return E_NOTIMPL; }
};

}  // namespace

// The rules the table pins down: words are split at blanks, tabs and the ideographic space,
// stripped of control characters at both ends, and kept in order of first appearance. A word of
// one letter is dropped, and so is an exact repeat. Collecting stops at ten, so of the twelve
// pairs from "aa" to "ll" the last two are missing.
TEST(CQVSearchToolBarTest, WordsAreSplitDistinctAndAtMostTen)
{
    // The "\x01" case is split into two literals because "a" and "b" are hex digits and would
    // otherwise become part of the escape.
    const struct {
        const wchar_t* text;
        std::vector<std::wstring> words;
    } cases[] = {
        {L"foo foo bar", {L"foo", L"bar"}},
        {L"a bc", {L"bc"}},
        {L"aa bb cc dd ee ff gg hh ii jj kk ll", {L"aa", L"bb", L"cc", L"dd", L"ee", L"ff", L"gg", L"hh", L"ii", L"jj"}},
        {L"\x3000one\ttwo  three ", {L"one", L"two", L"three"}},
        {L"\x01" L"ab\x7F cd\x1F", {L"ab", L"cd"}},           // control characters trimmed off the ends
        {L"\x0085x\x0085", {}},                                // C1 controls too: one letter is left
        {L"\xFF71\xFF72", {L"\xFF71\xFF72"}},                  // half-width katakana stays
        {L"Foo foo", {L"Foo", L"foo"}},                        // case counts
        {L"", {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.words, CQVSearchToolBar::SplitWords(c.text)) << c.text;
}

// The choice is made among slots 46 to 55: the lowest slot with the fewest uses wins, and an
// unused slot simply counts as zero. With 46 used twice and the other nine once, the answer is 47.
// In the long list each slot is used twice except 48, 49 and others are told apart by count alone,
// and 49 is the one with a single use.
TEST(CQVSearchToolBarTest, NewMarkerTakesAFreeOrTheLeastUsedSlot)
{
    const struct {
        std::vector<int32_t> used;
        int32_t slot;
    } cases[] = {
        {{}, 46},
        {{46, 47}, 48},
        {{47}, 46},
        {{46, 47, 48, 49, 50, 51, 52, 53, 54, 55}, 46},
        {{46, 46, 47, 48, 49, 50, 51, 52, 53, 54, 55}, 47},
        {{46, 46, 47, 47, 48, 48, 49, 50, 50, 51, 51, 52, 52, 53, 53, 54, 54, 55, 55}, 49},
        {{10, 45, 56}, 46},  // slots outside the ten count for nothing
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.slot, CQVSearchToolBar::ChooseMarkerSlot(c.used)) << c.used.size();
}

// Blanks, the ideographic space included, are trimmed from the ends first, then tabs, with no
// second round. "\t foo" starts with a tab, so the blank pass finds nothing at the front and the
// tab pass leaves " foo". In the third case the blank pass leaves a lone tab, which the tab pass
// removes.
TEST(CQVSearchToolBarTest, ReflectedTextLosesBlanksThenTabs)
{
    const struct {
        const wchar_t* selected;
        const wchar_t* box;
    } cases[] = {
        {L"\x3000" L"foo ", L"foo"},
        {L"\t foo", L" foo"},  // the blank is not at the start until the tab is gone
        {L"  \t\x3000 ", L""},
        {L"a b", L"a b"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.box, CQVSearchToolBar::TrimReflectedText(c.selected)) << c.selected;
}

// A selection over a long line and a long dropped text fill the box up to its size, never
// ending in half a surrogate pair.
TEST(CQVSearchToolBarTest, LongTextsAreCutToTheBoxAtACharacter)
{
    const size_t cap = CQVSearchToolBar::kMaxBoxText;
    // One character made of two UTF-16 units, so a cut between the units would leave half a
    // character.
    const std::wstring pair = L"\xD842\xDFB7";
    // With room for cap units, cap - 1 letters and the pair need cap + 1, so the pair is left out
    // whole and the box ends one short. With cap - 2 letters the pair fits exactly. In the first
    // case the selection loses its two blanks before the cut, while the drop keeps them and so
    // holds cap - 2 letters.
    const struct {
        const char* name;
        std::wstring text;
        std::wstring box;      // from the selection, trimmed
        std::wstring dropped;  // from a drop, as it came
    } cases[] = {
        {"blanks go before the cut", L"  " + std::wstring(3 * cap, L'x'), std::wstring(cap, L'x'),
         L"  " + std::wstring(cap - 2, L'x')},
        {"a pair across the cut stays whole out", std::wstring(cap - 1, L'x') + pair + L"yy",
         std::wstring(cap - 1, L'x'), std::wstring(cap - 1, L'x')},
        {"a pair just inside stays", std::wstring(cap - 2, L'x') + pair + L"yy", std::wstring(cap - 2, L'x') + pair,
         std::wstring(cap - 2, L'x') + pair},
        {"a short text is whole", L" abc", L"abc", L" abc"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture f(c.text + L"\n");
        f.bar.SetBoxText(L"");
        f.first->Select(0, 0, static_cast<int>(c.text.size()), 0);
        f.bar.ReflectSelection(&f.first->document, f.first->View().GetCursor());
        EXPECT_EQ(c.box, f.bar.GetBoxText());

        f.bar.SetBoxText(L"");
        CQVText dropped;
        dropped.SetText(c.text.c_str(), static_cast<int32_t>(c.text.size()));
        DWORD effect = DROPEFFECT_COPY;
        f.bar.OnDrop(POINT{}, dropped, 0, &effect);
        EXPECT_EQ(c.dropped, f.bar.GetBoxText());
    }
}

TEST(CQVSearchToolBarTest, SettingsAreWrittenOnlyWhenNotDefault)
{
    ScratchFolder scratch;
    const std::wstring ini = scratch / L"Vemo.ini";
    CQVProfile& profile = *CQVProfile::GetInstance();
    // Reading and saving settings needs no host, so the bar is built with a null one and no
    // window.
    CQVSearchToolBar bar(nullptr);
    bar.LoadSettings(ini);
    EXPECT_TRUE(bar.IsReflectSelect());
    EXPECT_FALSE(bar.IsWordButtonHighlight());
    bar.SaveSettings(ini);
    // With both switches at their defaults, on for reflecting and off for highlighting, saving
    // leaves not even an empty section behind.
    EXPECT_FALSE(profile.HasSection(L"SearchBar", ini.c_str()));

    profile.WriteString(L"SearchBar", L"ReflectSelect", L"0", ini.c_str());
    profile.WriteString(L"SearchBar", L"WordBtnIsHilight", L"1", ini.c_str());
    bar.LoadSettings(ini);
    EXPECT_FALSE(bar.IsReflectSelect());
    EXPECT_TRUE(bar.IsWordButtonHighlight());
    // Both values now differ from their defaults, so the save has to keep the two keys in the
    // file.
    bar.SaveSettings(ini);
    std::wstring value;
    EXPECT_TRUE(profile.GetString(L"SearchBar", L"ReflectSelect", ini.c_str(), value));
    EXPECT_EQ(L"0", value);
    EXPECT_TRUE(profile.GetString(L"SearchBar", L"WordBtnIsHilight", ini.c_str(), value));
    EXPECT_EQ(L"1", value);
    profile.CloseFile(ini.c_str());
}

// The bars of two frames read the settings, then each user switches another one: the second
// save keeps the first one's switch.
TEST(CQVSearchToolBarTest, TwoBarsKeepEachOthersSwitches)
{
    BarFixture first, second;
    const std::wstring ini = first.scratch / L"Vemo.ini";
    // Both bars point at one file and load it before either switch is used, so each holds the
    // defaults in memory.
    for (BarFixture* f : {&first, &second}) {
        f->bar.SetIniPath(ini);
        f->bar.LoadSettings();
    }
    ASSERT_TRUE(first.bar.HandleFrameCommand(ID_SEARCH_BAR_REFLECT_SELECT));
    // The second bar still remembers reflecting as on. Were it to save everything it holds, it
    // would undo the first bar's change.
    ASSERT_TRUE(second.bar.HandleFrameCommand(ID_SEARCH_BAR_WORD_HILIGHT));
    // A third bar reads the file itself, so the result does not rest on what the first two hold in
    // memory.
    CQVSearchToolBar fresh(nullptr);
    fresh.LoadSettings(ini);
    EXPECT_FALSE(fresh.IsReflectSelect());
    EXPECT_TRUE(fresh.IsWordButtonHighlight());
}

TEST(CQVSearchToolBarTest, TypingFindsAsOneTypesAndKeepsTheTypedText)
{
    BarFixture f;
    f.Type(L"ba");
    // The first match of "ba" is the start of "bar". The added "z" no longer fits there, so the
    // selection moves on to "baz" at 12.
    EXPECT_EQ(std::make_pair(4, 6), f.Selection());
    f.Type(L"z");
    EXPECT_EQ(std::make_pair(12, 15), f.Selection());
    // The view's selection is reflected whenever it moves, but not into the box being typed in.
    f.Type(L"\b\b\bFOO");
    EXPECT_EQ(L"FOO", f.bar.GetBoxText());
    // The find goes on from the selection at 12 and not from the start of the line, so it lands on
    // the "foo" at 16 and not on the "Foo" at 8. Upper case typing matches because case does not
    // count by default.
    EXPECT_EQ(std::make_pair(16, 19), f.Selection());
    DWORD start = 0, end = 0;
    // An empty selection at 3, behind the last of the three letters, shows that the search left
    // the caret where the next character belongs.
    SendMessageW(f.bar.GetBoxEdit(), EM_GETSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    EXPECT_EQ(3u, start);
    EXPECT_EQ(3u, end);
    // Typing refreshed the word buttons.
    EXPECT_EQ(1u, f.bar.GetWordMap().size());
    // Nothing incremental reaches the frame's condition or history.
    EXPECT_EQ(L"", f.host.condition.Text);
}

TEST(CQVSearchToolBarTest, EnterGoesOnAndShiftEnterGoesBack)
{
    BarFixture f;
    f.Type(L"bar");
    EXPECT_EQ(std::make_pair(4, 7), f.Selection());
    f.Key(VK_RETURN);
    EXPECT_EQ(std::make_pair(20, 23), f.Selection());
    f.Key(VK_RETURN);
    EXPECT_EQ(1, f.CaretLine());
    f.Key(VK_RETURN, true);
    EXPECT_EQ(0, f.CaretLine());
    EXPECT_EQ(std::make_pair(20, 23), f.Selection());
    // An ordinary find is the frame's: its text and history.
    EXPECT_EQ(L"bar", f.host.condition.Text);
    // Stops the test here if nothing was recorded, since the next line reads the first entry.
    ASSERT_FALSE(f.host.histories.Items(QV_HISTORY_FIND).empty());
    EXPECT_EQ(L"bar", f.host.histories.Items(QV_HISTORY_FIND)[0]);
    // Escape hands the focus back to the view.
    f.Key(VK_ESCAPE);
    EXPECT_EQ(f.host.lastView, GetFocus());
}

TEST(CQVSearchToolBarTest, WithoutIncrementalTypingOnlyRefreshesTheButtons)
{
    BarFixture f;
    f.host.condition.Incremental = 0;
    f.Type(L"bar baz");
    EXPECT_FALSE(f.first->View().GetCursor().HasSelection());
    // The buttons are refreshed on each change even though no search was made: "bar" and "baz"
    // give two words.
    EXPECT_EQ(2u, f.bar.GetWordMap().size());
    // Without a view nothing is sent, and nothing breaks.
    f.host.lastView = nullptr;
    // Incremental is on again, so typing and Enter would both search now if there were a window to
    // send to. The view object is still set; it is the missing window that must stop them.
    f.host.condition.Incremental = 1;
    f.Type(L"x");
    f.Key(VK_RETURN);
    EXPECT_FALSE(f.first->View().GetCursor().HasSelection());
}

TEST(CQVSearchToolBarTest, TheListIsTheHistoryAndEnterPromotesTheText)
{
    BarFixture f;
    f.host.histories.AddItem(QV_HISTORY_FIND, L"older");
    f.host.histories.AddItem(QV_HISTORY_FIND, L"newer");
    // The list is filled when it drops down, so that notification is sent before the items are
    // counted.
    SendMessageW(f.bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_BAR_BOX, CBN_DROPDOWN),
                 reinterpret_cast<LPARAM>(f.bar.GetBox()));
    ASSERT_EQ(2, SendMessageW(f.bar.GetBox(), CB_GETCOUNT, 0, 0));
    f.Type(L"foo");
    f.Key(VK_RETURN);
    wchar_t top[32] = {};
    SendMessageW(f.bar.GetBox(), CB_GETLBTEXT, 0, reinterpret_cast<LPARAM>(top));
    EXPECT_STREQ(L"foo", top);
    // Enter added "foo" to the two older entries, and the open list was refilled with it on top.
    EXPECT_EQ(3, SendMessageW(f.bar.GetBox(), CB_GETCOUNT, 0, 0));
    // Choosing an item searches for it.
    SendMessageW(f.bar.GetBox(), CB_SETCURSEL, 2, 0);
    // CB_SETCURSEL does not notify the parent, so the choice is reported by hand. Item 2 is
    // "older", a text that the document does not contain.
    SendMessageW(f.bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_BAR_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(f.bar.GetBox()));
    SendMessageW(f.bar.GetBox(), CB_SETCURSEL, 0, 0);
    f.first->View().GetCursor().SetPosition(MakeTextPos(0, 1), false);
    SendMessageW(f.bar.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_SEARCH_BAR_BOX, CBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(f.bar.GetBox()));
    EXPECT_EQ(0, f.CaretLine());  // wrapped round to the first "foo"
}

TEST(CQVSearchToolBarTest, OptionTogglesReachTheFind)
{
    BarFixture f;
    // Pointers to members let one loop check that a command changes its own field in the host's
    // condition.
    const struct {
        UINT id;
        int32_t CQVFindCondition::*field;
    } toggles[] = {
        {ID_SEARCH_BAR_MATCH_CASE, &CQVFindCondition::MatchCase}, {ID_SEARCH_BAR_WORD_LAP, &CQVFindCondition::WordLap},
        {ID_SEARCH_BAR_REGEXP, &CQVFindCondition::Regexp},        {ID_SEARCH_BAR_HILIGHT, &CQVFindCondition::Hilight},
        {ID_SEARCH_BAR_LOOP, &CQVFindCondition::Loop},            {ID_SEARCH_BAR_INCREMENTAL, &CQVFindCondition::Incremental},
    };
    for (const auto& t : toggles) {
        const int32_t before = f.host.condition.*t.field;
        EXPECT_TRUE(f.bar.HandleFrameCommand(t.id));
        EXPECT_EQ(before ? 0 : 1, f.host.condition.*t.field) << t.id;
        // Toggled back at once, so Incremental is on again for the typing below and the other
        // options do not affect it.
        f.bar.HandleFrameCommand(t.id);
    }
    // With case on, "Foo" passes the "foo" at the start.
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_MATCH_CASE);
    f.Type(L"Foo");
    EXPECT_EQ(std::make_pair(8, 11), f.Selection());
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_MATCH_CASE);
    // The bar's own switches are saved at once.
    EXPECT_TRUE(f.bar.HandleFrameCommand(ID_SEARCH_BAR_REFLECT_SELECT));
    // This switch belongs to the bar and not to the find condition, so it is read from the bar;
    // the second command puts it back.
    EXPECT_FALSE(f.bar.IsReflectSelect());
    EXPECT_TRUE(f.bar.HandleFrameCommand(ID_SEARCH_BAR_REFLECT_SELECT));
}

TEST(CQVSearchToolBarTest, SelectionReflectsIntoTheBoxWithinOneLine)
{
    BarFixture f;
    CQVEditorDocView& view = f.first->View();
    const struct {
        int fromColumn, fromLine, toColumn, toLine;
        bool box;
        const wchar_t* text;
        const wchar_t* selectionMarker;
    } cases[] = {
        {8, 0, 11, 0, false, L"Foo", L"Foo"},                               // inside a line: also the marker
        {23, 0, 7, 0, false, L"Foo baz foo bar", L"Foo baz foo bar"},  // backwards, blanks trimmed
        {0, 1, 0, 2, false, L"second line bar", L"(kept)"},                  // a whole line: the marker stays
        {0, 0, 3, 1, false, L"(kept)", L"(kept)"},                           // two lines
        {0, 0, 3, 0, true, L"(kept)", L"(kept)"},                            // a box
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        // "(kept)" occurs nowhere in the document, so finding it afterwards proves that the box or
        // the marker was left alone.
        f.bar.SetBoxText(L"(kept)");
        view.GetSelectionCondition().Text = L"(kept)";
        f.first->Select(c.fromColumn, c.fromLine, c.toColumn, c.toLine, c.box);
        f.bar.ReflectSelection(&f.first->document, view.GetCursor());
        PumpBar();
        EXPECT_EQ(c.text, f.bar.GetBoxText());
        EXPECT_EQ(c.selectionMarker, view.GetSelectionCondition().Text);
    }
    // The view reflects its selection by itself while the option is on.
    f.bar.SetBoxText(L"");
    // The focus has to leave the box first, because a box being typed in is not overwritten by the
    // view.
    SetFocus(view.m_hWnd);
    f.first->Select(4, 0, 7, 0);
    EXPECT_EQ(L"bar", f.bar.GetBoxText());
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_REFLECT_SELECT);
    // Reflecting is off now, so selecting "baz" must leave the earlier "bar" in the box.
    f.first->Select(12, 0, 15, 0);
    EXPECT_EQ(L"bar", f.bar.GetBoxText());
    // The command reflects it once, option or not.
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_REFLECT_NOW);
    EXPECT_EQ(L"baz", f.bar.GetBoxText());
}

TEST(CQVSearchToolBarTest, ClearEmptiesTheBoxTheMarkerAndTheButtons)
{
    BarFixture f;
    f.Type(L"foo bar");
    PumpBar();
    // Gives the view's selection marker a text of its own, so that there is something to clear
    // besides the box and the buttons.
    f.first->View().GetSelectionCondition().Text = L"foo";
    ASSERT_EQ(2u, f.bar.GetWordMap().size());
    // The box's cross asks for the same command.
    SendMessageW(f.bar.m_hWnd, WM_QV_COMBO_DELETE_BUTTON, 0, 0);
    PumpBar();
    EXPECT_EQ(L"", f.bar.GetBoxText());
    EXPECT_EQ(L"", f.first->View().GetSelectionCondition().Text);
    EXPECT_TRUE(f.bar.GetWordMap().empty());
}

TEST(CQVSearchToolBarTest, DroppedTextReplacesTheBoxAndFilesAreRefused)
{
    BarFixture f;
    f.bar.SetBoxText(L"before");
    CQVText dropped;
    dropped.SetText(L"dropped", 7);
    DWORD effect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    EXPECT_EQ(1, f.bar.OnDragEnter(nullptr, 0, POINT{}, &effect));
    // Shift normally asks for a move. The bar narrows the offered copy and move to copy alone.
    f.bar.OnDragOver(POINT{}, MK_SHIFT, &effect);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_COPY), effect);  // the source keeps its text
    f.bar.OnDrop(POINT{}, dropped, 0, &effect);
    EXPECT_EQ(L"dropped", f.bar.GetBoxText());
    EXPECT_FALSE(f.first->View().GetCursor().HasSelection());  // a drop does not search

    CQVText empty;
    // An empty text is ignored and does not clear the box.
    f.bar.OnDrop(POINT{}, empty, 0, &effect);
    EXPECT_EQ(L"dropped", f.bar.GetBoxText());

    FilesOnly files;
    int32_t handled = 1;
    effect = DROPEFFECT_COPY;
    // The refusal shows in the effect, which goes from copy to none, while handled stays at 1.
    f.bar.OnDragOverData(POINT{}, &files, 0, &effect, &handled);
    EXPECT_EQ(1, handled);
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
    handled = 1;
    effect = DROPEFFECT_COPY;
    EXPECT_EQ(0, f.bar.OnDropData(POINT{}, &files, 0, &effect, &handled));
    EXPECT_EQ(static_cast<DWORD>(DROPEFFECT_NONE), effect);
}

TEST(CQVSearchToolBarTest, WordAndMarkerButtonsFollowTheTextAndTheMarkers)
{
    BarFixture f;
    CQVFormat& format = f.first->format;
    f.AddMarker(format, L"foo", 50);
    f.AddMarker(format, L"off", 47, false);
    f.AddMarker(format, L"odd", 10, true, false, L"A&B");
    f.AddMarker(format, L"shy", 48, true, true);
    // Marker ids follow the order of the list and come before the words. "foo" has a marker and so
    // gets no word button, yet it uses up 34001, and "bar" starts at 34002. The second "bar" is a
    // repeat. The third marker shows its name instead of its text, with "&" doubled so that the
    // toolbar draws it, and the hidden marker has a button without a label.
    f.bar.SetButtonsFromText(L"foo bar R&D bar");
    const std::vector<std::pair<int, std::wstring>> expected = {
        {40101, L"foo"}, {40102, L"off"}, {40103, L"A&&B"}, {40104, L""}, {34002, L"bar"}, {34003, L"R&&D"},
    };
    EXPECT_EQ(expected, f.Buttons());
    EXPECT_EQ(7, f.ButtonImage(40101));           // slot 50
    EXPECT_EQ(2, f.ButtonImage(40102));           // disabled
    EXPECT_EQ(I_IMAGENONE, f.ButtonImage(40103));  // a slot outside the ten
    EXPECT_EQ(L"bar", f.bar.GetWordMap().at(34002));
    EXPECT_EQ(L"R&D", f.bar.GetWordMap().at(34003));
    // The band is as wide as the buttons.
    RECT last{};
    // The right edge of the last button is the width that the whole row needs.
    f.bar.SendMessage(TB_GETITEMRECT, f.bar.SendMessage(TB_BUTTONCOUNT) - 1, reinterpret_cast<LPARAM>(&last));
    REBARBANDINFOW band{};
    band.cbSize = sizeof band;
    band.fMask = RBBIM_IDEALSIZE;
    SendMessageW(f.rebar, RB_GETBANDINFOW, 0, reinterpret_cast<LPARAM>(&band));
    EXPECT_EQ(static_cast<UINT>(last.right), band.cxIdeal);
    DialogScript::Picture(f.parent, L"search-bar.png");
}

TEST(CQVSearchToolBarTest, ButtonClicksSelectThenMoveOn)
{
    BarFixture f;
    f.bar.SetButtonsFromText(L"zz bar");
    f.host.condition.Text = L"kept";
    f.first->View().GetCursor().SetPosition(MakeTextPos(6, 0), false);
    f.bar.HandleFrameCommand(34002);
    EXPECT_EQ(std::make_pair(20, 23), f.Selection());
    f.bar.HandleFrameCommand(34002);
    EXPECT_EQ(1, f.CaretLine());
    EXPECT_EQ(L"kept", f.host.condition.Text);  // the frame's condition stays as it was
    f.bar.HandleFrameCommand(34009);            // no such word: nothing
    EXPECT_EQ(1, f.CaretLine());

    // A marker button searches for its marker's text.
    f.AddMarker(f.first->format, L"baz", 46);
    // An empty text removes the word buttons but still rebuilds the marker buttons, which is how
    // the marker added above gets 40101.
    f.bar.SetButtonsFromText(L"");
    f.bar.HandleFrameCommand(40101);
    EXPECT_EQ(0, f.CaretLine());
    EXPECT_EQ(std::make_pair(12, 15), f.Selection());

    // Highlighting instead: the view is only told to highlight.
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_WORD_HILIGHT);
    f.bar.SetButtonsFromText(L"zz bar");
    HWND recorder = CreateWindowW(L"STATIC", L"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    // A plain STATIC window is given the recording procedure and then set as the last view, so the
    // highlight request meant for a view arrives there.
    SetWindowLongPtrW(recorder, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&HighlightRecorder::Proc));
    f.host.lastView = recorder;
    f.bar.HandleFrameCommand(34002);
    EXPECT_EQ(L"bar", HighlightRecorder::last);
    // Still the "baz" from the marker click: highlighting moved no selection.
    EXPECT_EQ(std::make_pair(12, 15), f.Selection());
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_WORD_HILIGHT);
    DestroyWindow(recorder);
}

TEST(CQVSearchToolBarTest, MarkerCommandsChangeTheFormatAndItsFile)
{
    BarFixture f;
    CQVFormat& format = f.first->format;
    CQVMarkerList& markers = format.GetRecord().Markers;
    f.bar.SetBoxText(L"foo bar");
    f.bar.SetButtonsFromText(L"foo bar");
    // Register the first word: its button goes, the other stays, the box keeps both words.
    f.bar.SetCurrentButton(34001);
    f.bar.HandleFrameCommand(ID_MARKER_REGISTER);
    ASSERT_EQ(1, markers.GetCount());
    EXPECT_EQ(L"foo", GetMarkerCondition(markers.GetAt(0)).Text);
    EXPECT_EQ(46, markers.GetAt(0).color);
    // The remaining word is numbered afresh: "bar" was 34002 and is 34001 now. This differs from
    // SetButtonsFromText, where a word hidden by its marker keeps its number.
    const std::vector<std::pair<int, std::wstring>> afterRegister = {{40101, L"foo"}, {34001, L"bar"}};
    EXPECT_EQ(afterRegister, f.Buttons());
    EXPECT_EQ(L"foo bar", f.bar.GetBoxText());
    // Registering writes the format's file at once, without a separate save.
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesW(format.GetIniPath().c_str()));

    // The marker's menu: switches, enable, icon only.
    f.bar.SetCurrentButton(40101);
    const UINT switches[] = {ID_MARKER_MATCH_CASE, ID_MARKER_WORD_LAP, ID_MARKER_REGEXP, ID_MARKER_ENABLE, ID_MARKER_HIDDEN};
    for (UINT id : switches) {
        const bool before = f.bar.IsOptionChecked(id);
        f.bar.HandleFrameCommand(id);
        // Each command must flip the state that the menu shows as its check mark. The loop does
        // not flip them back, so the marker ends up disabled, as the image below confirms.
        EXPECT_NE(before, f.bar.IsOptionChecked(id)) << id;
    }
    EXPECT_EQ(L"foo", GetMarkerCondition(markers.GetAt(0)).Text);  // only the switches changed
    EXPECT_EQ(2, f.ButtonImage(40101));                             // disabled now
    f.bar.HandleFrameCommand(ID_MARKER_ALL_ENABLE);
    EXPECT_EQ(1, markers.GetAt(0).enabled);
    f.bar.HandleFrameCommand(ID_MARKER_ALL_DISABLE);
    EXPECT_EQ(0, markers.GetAt(0).enabled);

    // The built-in markers; the view's selection marker keeps its text through them.
    f.first->View().GetSelectionCondition().Text = L"kept";
    const UINT builtin[] = {ID_AUTO_MARKER_ENABLE, ID_AUTO_MARKER_MATCH_CASE, ID_AUTO_MARKER_WORD_LAP,
                            ID_SELECT_MARKER_ENABLE, ID_SELECT_MARKER_MATCH_CASE, ID_SELECT_MARKER_WORD_LAP};
    for (UINT id : builtin) {
        const bool before = f.bar.IsOptionChecked(id);
        f.bar.HandleFrameCommand(id);
        EXPECT_NE(before, f.bar.IsOptionChecked(id)) << id;
    }
    EXPECT_EQ(L"kept", f.first->View().GetSelectionCondition().Text);

    // A word's menu shows the frame's switches under the marker ids.
    f.bar.SetCurrentButton(34002);
    // For an id in the word range the check marks come from the host's condition and not from a
    // marker, so a value set there shows up under the marker's command id.
    f.host.condition.WordLap = 1;
    EXPECT_TRUE(f.bar.IsOptionChecked(ID_MARKER_WORD_LAP));
    f.bar.HandleFrameCommand(ID_MARKER_DELETE);  // not a marker: nothing
    EXPECT_EQ(1, markers.GetCount());

    // Delete brings the word back as a button.
    f.bar.SetCurrentButton(40101);
    f.bar.HandleFrameCommand(ID_MARKER_DELETE);
    EXPECT_EQ(0, markers.GetCount());
    // The deleted marker's text joins the end of the words, so "foo" becomes 34002 behind "bar".
    const std::vector<std::pair<int, std::wstring>> afterDelete = {{34001, L"bar"}, {34002, L"foo"}};
    EXPECT_EQ(afterDelete, f.Buttons());
    // Put into the list without a refill of the buttons, so the command has to clear the list
    // itself and not just the markers that have buttons.
    f.AddMarker(format, L"one", 46);
    f.AddMarker(format, L"two", 47);
    f.bar.HandleFrameCommand(ID_MARKER_ALL_DELETE);
    EXPECT_EQ(0, markers.GetCount());

    // Saved markers come back from the file.
    f.bar.SetCurrentButton(34001);
    f.bar.HandleFrameCommand(ID_MARKER_REGISTER);
    // A separate format over the same folder shares nothing with the first one in memory, so what
    // it holds after Load came from the file.
    CQVFormat reread(-1, nullptr, f.scratch.Path());
    reread.Load();
    ASSERT_EQ(1, reread.GetRecord().Markers.GetCount());
    EXPECT_EQ(L"foo", GetMarkerCondition(reread.GetRecord().Markers.GetAt(0)).Text);
}

// The views of other frames read a format's markers on their own threads while this bar
// registers and deletes them: every read sees whole markers.
TEST(CQVSearchToolBarTest, ViewsOnOtherThreadsReadWholeMarkersWhileTheBarChangesThem)
{
    BarFixture f;
    CQVFormat& format = f.first->format;
    // Ten words is the most the bar takes, and there are ten colour slots. Each text is a "w" and
    // a digit, which makes a half-changed marker easy to recognise.
    const std::wstring words = L"w0 w1 w2 w3 w4 w5 w6 w7 w8 w9";
    std::atomic<bool> quit{false};
    std::atomic<int> torn{0}, reads{0};
    std::thread view([&] {
        CQVMarkerRanges ranges;
        while (!quit) {
            ranges.Rebuild(MakeTextPos(0, 0), format);  // what a view does before it paints
            // Works on a copy of the list, so the count and the items in the loop belong together
            // even if the bar deletes them meanwhile.
            const CQVMarkerList copy = format.GetRecord().Markers;
            for (int32_t i = 0; i < copy.GetCount(); ++i) {
                const CQVMarkerItem item = copy.GetAt(i);
                const std::wstring text = GetMarkerCondition(item).Text;
                if (text.size() != 2 || text[0] != L'w' || item.color < 46 || item.color > 55)
                    ++torn;
            }
            ++reads;
        }
    });
    for (int round = 0; round < 15; ++round) {
        f.bar.SetButtonsFromText(words);
        for (int k = 0; k < 10; ++k) {
            // Registering removes the word's button and numbers the rest afresh, so the same id
            // takes the ten words one after another.
            f.bar.SetCurrentButton(34001);  // the first word left
            f.bar.HandleFrameCommand(ID_MARKER_REGISTER);
        }
        f.bar.HandleFrameCommand(ID_MARKER_ALL_DELETE);
    }
    // The thread is stopped and joined before the counters are checked, and before the format it
    // reads is destroyed with the fixture.
    quit = true;
    view.join();
    EXPECT_EQ(0, torn.load());
    // Without a single read the torn count of 0 would prove nothing.
    EXPECT_GT(reads.load(), 0);
}

// An edit or a rename goes to its marker wherever another frame moved it while the dialog was
// open; a marker deleted meanwhile is not brought back, and the user is told.
TEST(CQVSearchToolBarTest, MarkerDialogsFindTheirMarkerAgainAfterTheyClose)
{
    const struct {
        const char* name;
        UINT command;
        const wchar_t* caption;
        int textId;
        bool deleteIt;  // else the marker before it goes, so it moves to index 0
        // In the moved cases "one" is removed, so "two" slides from index 1 to 0 and must still
        // receive the change. In the deleted cases "two" itself is gone, and "one" must come
        // through without the new text or name.
        std::vector<std::wstring> after;  // text/name of each marker afterwards
    } cases[] = {
        {"edit, moved", ID_MARKER_EDIT, L"マーカーの編集", IDC_MARKER_TEXT, false, {L"new/"}},
        {"edit, deleted", ID_MARKER_EDIT, L"マーカーの編集", IDC_MARKER_TEXT, true, {L"one/"}},
        {"rename, moved", ID_MARKER_RENAME, L"確認", IDC_QV_INPUT_TEXT, false, {L"two/new"}},
        {"rename, deleted", ID_MARKER_RENAME, L"確認", IDC_QV_INPUT_TEXT, true, {L"one/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture f;
        CQVFormat& format = f.first->format;
        CQVMarkerList& markers = format.GetRecord().Markers;
        f.AddMarker(format, L"one", 46);
        f.AddMarker(format, L"two", 47);
        f.bar.SetButtonsFromText(L"");
        f.bar.SetCurrentButton(40102);  // "two"
        std::wstring told;
        DialogScript script({
            [&] {
                HWND dialog = DialogScript::Find(c.caption);
                if (!dialog)
                    return false;
                // Runs inside the dialog's own loop, between its opening and OK, which is exactly
                // when the remembered index goes out of date.
                markers.RemoveAt(c.deleteIt ? 1 : 0);  // another frame's bar, meanwhile
                SetDlgItemTextW(dialog, c.textId, L"new");
                DialogScript::Click(dialog, IDOK);
                return true;
            },
            [&] {
                // No message is due when the marker merely moved, so the step ends at once.
                if (!c.deleteIt)
                    return true;
                HWND box = DialogScript::Find(L"確認");
                // The rename dialog and the message box have the same caption. The text control,
                // which the message box lacks, tells them apart and keeps this step from acting on
                // a dialog that is still closing.
                if (!box || GetDlgItem(box, c.textId))
                    return false;
                told = DialogScript::BoxText(box);
                DialogScript::Click(box, IDOK);
                return true;
            },
        });
        f.bar.HandleFrameCommand(c.command);
        // The script's last step runs on its timer's next tick after the dialog closed.
        for (const DWORD start = GetTickCount(); !script.Finished() && GetTickCount() - start < 5000;) {
            PumpBar();
            // Sleeps until a message arrives or 30 ms have passed, so the wait of up to five
            // seconds does not spin.
            MsgWaitForMultipleObjects(0, nullptr, FALSE, 30, QS_ALLINPUT);
        }
        EXPECT_TRUE(script.Finished());
        std::vector<std::wstring> after;
        for (const CQVMarkerItem& item : markers.GetItems())
            after.push_back(GetMarkerCondition(item).Text + L"/" + item.name);
        EXPECT_EQ(c.after, after);
        // The text "told" stays empty in the moved cases, so this also checks that no message
        // about a deletion was shown there.
        EXPECT_EQ(c.deleteIt, told.find(L"削除") != std::wstring::npos) << told.size();
    }
}

// The switches and the delete of a marker's menu act on the marker its button showed, even when
// another frame moved it after the bar last filled itself or while the menu was open; one deleted
// meanwhile is refused with a message and no other marker is touched in its place.
TEST(CQVSearchToolBarTest, MarkerMenuCommandsGoToTheMarkerTheMenuWasOpenedOn)
{
    const struct {
        const char* name;
        UINT command;
        const wchar_t* removed;  // what another frame deletes
        bool beforeMenu;         // before the menu opens, else while it is open
        // Markers start as "1 0", enabled and not hidden. Enabling is a toggle, so "two" turns
        // into "two 0 0", and the icon-only switch turns it into "two 1 1".
        const wchar_t* after;    // text, enabled and hidden of each marker afterwards
    } cases[] = {
        {"enable, moved", ID_MARKER_ENABLE, L"one", false, L"two 0 0|three 1 0|"},
        {"icon only, moved", ID_MARKER_HIDDEN, L"one", false, L"two 1 1|three 1 0|"},
        {"delete, moved", ID_MARKER_DELETE, L"one", false, L"three 1 0|"},
        {"enable, deleted", ID_MARKER_ENABLE, L"two", false, L"one 1 0|three 1 0|"},
        {"delete, deleted", ID_MARKER_DELETE, L"two", false, L"one 1 0|three 1 0|"},
        {"enable, moved before", ID_MARKER_ENABLE, L"one", true, L"two 0 0|three 1 0|"},
        {"delete, moved before", ID_MARKER_DELETE, L"one", true, L"three 1 0|"},
        {"delete, deleted before", ID_MARKER_DELETE, L"two", true, L"one 1 0|three 1 0|"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BarFixture f;
        CQVFormat& format = f.first->format;
        CQVMarkerList& markers = format.GetRecord().Markers;
        f.AddMarker(format, L"one", 46);
        f.AddMarker(format, L"two", 47);
        f.AddMarker(format, L"three", 48);
        f.bar.SetButtonsFromText(L"");
        // The three texts differ, so one pass removes a single marker; the count is read again on
        // each turn because the list shrinks.
        auto removeIt = [&] {
            for (int32_t i = 0; i < markers.GetCount(); ++i)
                if (GetMarkerCondition(markers.GetAt(i)).Text == c.removed)
                    markers.RemoveAt(i);
        };
        // When "one" goes before the menu opens, the bar is not refilled: 40102 still shows "two"
        // while index 1 of the list already holds "three". Going by position would change the
        // wrong marker.
        if (c.beforeMenu)
            removeIt();
        f.bar.SetCurrentButton(40102);  // the menu of the button that showed "two"
        if (!c.beforeMenu)
            removeIt();
        const bool gone = std::wstring(c.removed) == L"two";
        std::wstring told;
        DialogScript script({[&] {
            HWND box = DialogScript::Find(L"確認");
            if (!box)
                return false;
            told = DialogScript::BoxText(box);
            DialogScript::Click(box, IDOK);
            return true;
        }});
        f.bar.HandleFrameCommand(c.command);
        PumpBar();
        std::wstring after;
        for (const CQVMarkerItem& item : markers.GetItems())
            after += GetMarkerCondition(item).Text + L" " + std::to_wstring(item.enabled) + L" " +
                     std::to_wstring(item.hidden) + L"|";
        EXPECT_EQ(c.after, after);
        // The script finishes only if a message box came up, so in the moved cases an unfinished
        // script means that no message was shown.
        EXPECT_EQ(gone, script.Finished());
        EXPECT_EQ(gone, told.find(L"削除") != std::wstring::npos) << told.size();
    }
}

// A click on a marker button searches for the marker the button showed, after another frame
// moved it; a click on one deleted meanwhile searches for nothing and says why.
TEST(CQVSearchToolBarTest, AMarkerButtonSearchesForTheMarkerItShowed)
{
    BarFixture f;
    CQVMarkerList& markers = f.first->format.GetRecord().Markers;
    f.AddMarker(f.first->format, L"baz", 46);
    f.AddMarker(f.first->format, L"second", 47);
    f.bar.SetButtonsFromText(L"");
    markers.RemoveAt(0);  // another frame deletes "baz"
    f.bar.HandleFrameCommand(40102);
    EXPECT_EQ(1, f.CaretLine());
    EXPECT_EQ(std::make_pair(0, 6), f.Selection());

    // The refill gives "second" the id 40101 before it too is deleted, so that the next click is
    // on a button whose marker is gone.
    f.bar.SetButtonsFromText(L"");
    markers.RemoveAt(0);  // and then "second"
    std::wstring told;
    DialogScript script({[&] {
        HWND box = DialogScript::Find(L"確認");
        if (!box)
            return false;
        told = DialogScript::BoxText(box);
        DialogScript::Click(box, IDOK);
        return true;
    }});
    f.bar.HandleFrameCommand(40101);
    PumpBar();
    EXPECT_TRUE(script.Finished());
    EXPECT_NE(std::wstring::npos, told.find(L"削除"));
    EXPECT_EQ(std::make_pair(0, 6), f.Selection());
}

// A marker refused because another frame deleted it: the word buttons stay, whatever button
// the last menu was opened on.
TEST(CQVSearchToolBarTest, RefusingADeletedMarkerKeepsTheWordButtons)
{
    BarFixture f;
    CQVMarkerList& markers = f.first->format.GetRecord().Markers;
    f.AddMarker(f.first->format, L"baz", 46);
    // The box is emptied while the buttons are filled from another text. If the refill after the
    // refusal went by the box, both words would be lost.
    f.bar.SetBoxText(L"");
    f.bar.SetButtonsFromText(L"foo bar");
    // Leaves "foo" as the current button, so the click on 40101 below must not treat it as the
    // button being refused.
    f.bar.SetCurrentButton(34001);  // the menu of "foo", dismissed
    markers.RemoveAt(0);            // another frame deletes "baz"
    DialogScript script({[&] {
        HWND box = DialogScript::Find(L"確認");
        if (!box)
            return false;
        DialogScript::Click(box, IDOK);
        return true;
    }});
    f.bar.HandleFrameCommand(40101);
    PumpBar();
    EXPECT_TRUE(script.Finished());
    std::vector<std::wstring> texts;
    for (const auto& button : f.Buttons())
        texts.push_back(button.second);
    EXPECT_EQ((std::vector<std::wstring>{L"foo", L"bar"}), texts);
}

TEST(CQVSearchToolBarTest, CopyAndPasteTheButtonsText)
{
    BarFixture f;
    f.bar.SetButtonsFromText(L"qq");
    f.bar.SetCurrentButton(34001);
    // Inserts the button's own text at the caret, here the start of the document. It runs before
    // the copy, so it does not depend on the clipboard.
    f.bar.HandleFrameCommand(ID_MARKER_PASTE);
    CQVDocument& document = f.first->document;
    EXPECT_EQ(L"qqfoo bar Foo baz foo bar", std::wstring(document.GetLineText(0), document.GetLineLength(0)));
    f.bar.HandleFrameCommand(ID_MARKER_COPY);
    ASSERT_TRUE(OpenClipboard(nullptr));
    HANDLE data = GetClipboardData(CF_UNICODETEXT);
    ASSERT_NE(nullptr, data);
    // The handle still belongs to the clipboard, so it is locked for reading and then unlocked,
    // but not freed.
    EXPECT_STREQ(L"qq", static_cast<const wchar_t*>(GlobalLock(data)));
    GlobalUnlock(data);
    CloseClipboard();
}

TEST(CQVSearchToolBarTest, WebLookUpsPassTheWholeTextEncoded)
{
    BarFixture f;
    const wchar_t* texts[] = {L"a b", L"a&q=b", L"#frag", L"100%", L"日本語", L"one\r\ntwo", L"\"quoted\" --x"};
    for (const wchar_t* text : texts) {
        SCOPED_TRACE(text);
        f.bar.SetBoxText(text);
        for (UINT id = ID_SEARCH_BAR_WEB_FIRST; id <= ID_SEARCH_BAR_WEB_LAST; ++id) {
            f.host.urls.clear();
            f.bar.HandleFrameCommand(id);
            ASSERT_EQ(1u, f.host.urls.size());
            const std::wstring& url = f.host.urls[0];
            EXPECT_EQ(0u, url.rfind(L"https://", 0));
            // The text is one escaped run: none of its characters is left to end or split it.
            const std::wstring expected = BuildWebLookupUrl(static_cast<int>(id - ID_SEARCH_BAR_WEB_FIRST), L"\x1");
            const size_t at = expected.find(L"%01");
            ASSERT_NE(std::wstring::npos, at);
            const std::wstring tail = expected.substr(at + 3);
            ASSERT_EQ(expected.substr(0, at), url.substr(0, at));
            ASSERT_GE(url.size(), at + tail.size());
            // Cutting off the head and the tail leaves just the encoded text. For "a&q=b" it may
            // hold no raw "&", and for "100%" it has to decode back with the percent sign intact.
            const std::wstring escaped = url.substr(at, url.size() - at - tail.size());
            EXPECT_EQ(std::wstring::npos, escaped.find_first_of(L" &#?\"\r\n/"));
            EXPECT_EQ(text, PercentDecode(escaped));
        }
    }
    // An empty box looks nothing up.
    f.bar.SetBoxText(L"");
    f.host.urls.clear();
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_WEB_FIRST);
    EXPECT_TRUE(f.host.urls.empty());
}

TEST(CQVSearchToolBarTest, TheButtonsFollowTheActiveDocument)
{
    BarFixture f;
    f.AddMarker(f.first->format, L"first", 46);
    f.second = std::make_unique<BarDocument>(f.parent, f.scratch.Path(), L"other text\n", 400);
    f.AddMarker(f.second->format, L"second", 47);
    f.AddMarker(f.second->format, L"third", 48);
    f.bar.SetBoxText(L"word");
    // A search from the bar also refills the buttons, from the box's text and from the markers of
    // the document active at that moment.
    f.bar.FindCurrentText();
    const std::vector<std::pair<int, std::wstring>> one = {{40101, L"first"}, {34001, L"word"}};
    EXPECT_EQ(one, f.Buttons());
    f.Activate(*f.second);
    f.bar.FindCurrentText();
    const std::vector<std::pair<int, std::wstring>> two = {{40101, L"second"}, {40102, L"third"}, {34001, L"word"}};
    EXPECT_EQ(two, f.Buttons());
    EXPECT_EQ(&f.second->format, f.bar.GetActiveFormat());
    // The refresh a search posts does nothing without an active document.
    f.host.activeView = nullptr;
    f.bar.SetBoxText(L"changed words");
    // Sent directly to stand for a refresh that arrives after the last document has gone; the new
    // box text must not reach the buttons.
    SendMessageW(f.bar.m_hWnd, WM_QV_SEARCHBAR_UPDATE, 0, 0);
    EXPECT_EQ(two, f.Buttons());
}

TEST(CQVSearchToolBarTest, MenusDropFromTheButtonsAndCommandsAreGreyedWithoutUse)
{
    BarFixture f;
    f.bar.SetButtonsFromText(L"foo");
    NMTOOLBARW drop{};
    drop.hdr.hwndFrom = f.bar.m_hWnd;
    drop.hdr.code = TBN_DROPDOWN;
    drop.iItem = 34001;
    // The host's menu returns no choice, so no command runs, but the button is still remembered as
    // the current one for the commands of its menu.
    EXPECT_TRUE(f.bar.HandleFrameNotify(&drop.hdr));
    EXPECT_EQ(1, f.host.menus);
    EXPECT_EQ(34001u, f.bar.GetCurrentButton());
    drop.iItem = 12345;
    // An id that is none of the bar's buttons is not taken, which leaves the notice to others.
    EXPECT_FALSE(f.bar.HandleFrameNotify(&drop.hdr));

    CPreCmdUI ui;
    f.bar.SetBoxText(L"");
    // The return value says whether the command is the bar's, and the enabled state is a separate
    // answer: with an empty box the look-up is recognised but greyed.
    EXPECT_TRUE(f.bar.UpdateCommand(ID_SEARCH_BAR_WEB_FIRST, &ui));
    EXPECT_FALSE(ui.IsEnabled());
    EXPECT_TRUE(f.bar.UpdateCommand(ID_MARKER_EDIT, &ui));
    EXPECT_FALSE(ui.IsEnabled());  // the current button is a word
    EXPECT_TRUE(f.bar.UpdateCommand(ID_MARKER_REGISTER, &ui));
    EXPECT_TRUE(ui.IsEnabled());
    // The edit commands are the box's only while it has the focus.
    SetFocus(f.first->View().m_hWnd);
    // False means that the bar does not claim the command, so it is left to others while the view
    // has the focus.
    EXPECT_FALSE(f.bar.UpdateCommand(57634, &ui));
    f.bar.FocusBox();
    EXPECT_TRUE(f.bar.UpdateCommand(57634, &ui));

    // The dialogs get the box's text.
    f.bar.SetBoxText(L"needle");
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_FIND_IN_FOLDER);
    EXPECT_EQ(1, f.host.folderDialogs);
    EXPECT_EQ(L"needle", f.host.condition.Text);
    f.host.lastView = nullptr;
    f.bar.HandleFrameCommand(ID_SEARCH_BAR_FIND_DIALOG);
    // Without a last active view the find dialog is not opened at all.
    EXPECT_EQ(0, f.host.findDialogs);
}
