// The format dialog: the page tree, the page protocol over all formats and pages, apply, cancel,
// failed writes, the configuration list and whole-format files.
#include <random>

#include "options/CQVFormatConfigGeneralPages.h"
#include "options/CQVFormatConfigInputSupportPages.h"
#include "options/CQVFormatConfigKeywordPages.h"
#include "resources/FormatDialogIds.h"
#include "tests/options/FormatDialogFixture.h"
#include "tests/support/BoxAnswerer.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"

namespace {

// Works the format dialog through its controls and command messages and compares the live records,
// the saved records and the files on disk. An edit moves from a control into the live record when
// the dialog switches formats or applies, and it reaches the file through a save and a profile
// flush, which is why tests flush before reading bytes. Answers() supplies the file names and menu
// choices the dialog asks for and records the boxes and redraws it causes. Later tests block
// writes, move whole formats through export and import, and feed in damaged files.
constexpr int kAllPages = CQVFormatConfigDlg::kPageCount;

// The order is fixed because the contents are later compared by position. Both registered entries
// need two formats added beforehand.
std::vector<std::wstring> FormatFiles(const FormatFolder& dir)
{
    return {dir.Standard(), dir / L"Format\\Default\\SearchResult.ini", dir.Registered(0), dir.Registered(1)};
}

// Raw bytes are compared instead of parsed values, so a changed line order, spacing or number
// format counts as a change too.
std::vector<std::string> FileContents(const std::vector<std::wstring>& paths)
{
    std::vector<std::string> contents;
    for (const std::wstring& path : paths)
        contents.push_back(ReadFileBytes(path));
    return contents;
}

// Values the pages cannot show (no list item, no radio button, more than a check box holds,
// more decimals than a label shows) and styles on slots without a box for them.
void MakeAwkward(CQVFormat& format)
{
    CQVFormatRecord& r = format.GetRecord();
    r.DefaultCharCode = 8;
    r.DefaultEOL = 2;
    r.Indent = 7;
    r.TurnLine = 5;
    r.DisplayMode = 3;
    r.WebDiv = 9;
    r.HScrollBar = 2;
    r.SpaceTab = 3;
    r.TabDisplay = L"^^";
    r.SyncLevel = 500;
    r.OutlineLimit = 0;
    r.OutlineFlag = 0x09000002;
    // A page that stored its rounded label text back would lose the last digits of this value, and
    // the file comparison would show it.
    r.Gamma = 1.234f;
    r.Contrast = 0.05f;
    r.DirectWriteFlag = 0x0000000F;
    r.InputSupportFlag = 0x1FF;
    r.HistoryCount = 99999;
    r.Colors[1] = {0x123456, 0x654321, 0xF3};  // "TAB": no background box
    r.Colors[42] = {0x0000FF, 0x010203, 0x11}; // "カーソル(IME ON)": no style boxes
    r.Colors.erase(30);                        // no entry at all
    format.GetKeyword(1, true)->Add(L"alpha", 5);
    format.GetKeyword(4, true)->SetCaseSensitive(1);
    format.SetBlockComment(0, L"/*", L"*/");
    format.SetLineComment(2, L"//");
    format.AddOutlineRule(0, L"^class (\\w+)", L"$1");
    format.AddOutlineRule(1, L"^  def (\\w+)", L"");
    // One relative and one absolute folder: both must come back as typed, with the relative one
    // not resolved.
    r.ReferFolders = {L"..\\inc", L"c:\\sdk\\include"};
}

}  // namespace

TEST_F(FormatDialogTest, LoadingAndStoringEveryPageOfEveryFormatChangesNoFile)
{
    {
        MakeAwkward(*m_manager->GetBuiltinFormat(0));
        m_manager->GetBuiltinFormat(0)->Save();
        CQVFormat* cpp = m_manager->Add(L"C++");
        cpp->GetRecord().Ext = L"cpp;h";
        MakeAwkward(*cpp);
        cpp->Save();
        m_manager->Add(L"Plain");
    }
    // Makes the dialog work from what the files hold, so the comparison covers the whole way from
    // file to page and back.
    Reload();
    const std::vector<std::wstring> files = FormatFiles(m_dir);
    // Taken after the reload and before the dialog opens, so whatever differs later was written by
    // the dialog.
    const std::vector<std::string> before = FileContents(files);
    CQVFormatConfigDlg& dialog = Open();
    // Creates the pages up front because a page that does not exist takes no part in loading and
    // storing.
    for (int page = 1; page <= kAllPages; ++page)
        ASSERT_TRUE(dialog.CreatePage(page)) << page;
    std::vector<CQVFormat*> formats = {m_manager->GetBuiltinFormat(0), m_manager->GetBuiltinFormat(1),
                                       m_manager->GetRegistered(0), m_manager->GetRegistered(1)};
    // Each switch stores the pages into the format being left and then shows the next one.
    for (CQVFormat* format : formats)
        ASSERT_TRUE(dialog.ChooseFormat(format));
    // Going back to the first format makes the pages store into the last one as well; without this
    // switch its values would only have been loaded.
    ASSERT_TRUE(dialog.ChooseFormat(formats[0]));
    EXPECT_TRUE(dialog.Apply());
    EXPECT_TRUE(Answers().boxes.empty());
    m_profile->Flush();
    EXPECT_EQ(FileContents(files), before);
    EXPECT_TRUE(s_fileErrors.empty());
}

TEST_F(FormatDialogTest, TreeStartsOnTheRememberedItemAndItemsWithoutPagesShowTheHint)
{
    // The remembered caption outlives a dialog, so it is cleared first; with none, the tree starts
    // on its first item.
    CQVFormatConfigDlg::SetRememberedCaption(std::wstring());
    CQVFormatConfigDlg& first = Open();
    // Without an active view the standard format is chosen.
    EXPECT_EQ(first.GetChosenFormat(), m_manager->GetBuiltinFormat(0));
    EXPECT_EQ(ItemText(first.m_hWnd, IDC_QV_FORMAT_CAPTION), L"全般");
    auto shown = [](HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VISIBLE) != 0; };
    HWND hint = GetDlgItem(first.m_hWnd, IDC_QV_FORMAT_HINT);
    EXPECT_TRUE(shown(first.GetPage(1)->GetPageWindow()));
    EXPECT_FALSE(shown(hint));
    // This tree item has no page of its own, so page 1 has to go and the hint takes its place.
    first.ShowPage(first.FindTreeItem(L"アウトライン"));
    EXPECT_EQ(ItemText(first.m_hWnd, IDC_QV_FORMAT_CAPTION), L"アウトライン");
    EXPECT_FALSE(shown(first.GetPage(1)->GetPageWindow()));
    EXPECT_TRUE(shown(hint));
    HWND tree = GetDlgItem(first.m_hWnd, IDC_QV_FORMAT_TREE);
    // Selects through the tree control, as a click would. The Cancel that follows must still
    // remember this item, since the caption is not part of the edits.
    SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(first.FindTreeItem(L"表示")));
    SendMessageW(first.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(CQVFormatConfigDlg::GetRememberedCaption(), L"表示");
    m_dialog.reset();

    CQVFormat* plain = m_manager->Add(L"Plain");
    CQVFormatConfigDlg& second = Open(plain);
    EXPECT_EQ(second.GetChosenFormat(), plain);
    EXPECT_EQ(ItemText(second.m_hWnd, IDC_QV_FORMAT_CAPTION), L"表示");
    // Opening on the remembered item creates that item's page alone: page 2 exists and page 1 does
    // not yet.
    EXPECT_TRUE(second.GetPage(2) && !second.GetPage(1));
    // Clears the shared caption again so that later tests do not start on this item.
    CQVFormatConfigDlg::SetRememberedCaption(std::wstring());
}

TEST_F(FormatDialogTest, SwitchingFormatsKeepsEditsUntilApplyAndCancelPutsThemBack)
{
    CQVFormat* a = m_manager->Add(L"A");
    CQVFormat* b = m_manager->Add(L"B");
    // Puts both new formats on disk so that the bytes read next are a real starting point.
    m_profile->Flush();
    const std::string savedA = ReadFileBytes(m_dir.Registered(0));
    CQVFormatConfigDlg& dialog = Open(a);
    HWND general = PageWindow(1);
    HWND comment = PageWindow(7);
    SetDlgItemTextW(general, IDC_QV_EDIT5, L"8");
    // The spaces around the mark are trimmed when the page is stored, so the record gets "#".
    SetDlgItemTextW(comment, IDC_QV_EDIT7, L"  #  ");
    ASSERT_TRUE(dialog.ChooseFormat(b));
    // Every page that exists, shown or hidden, stored into A before showing B.
    EXPECT_EQ(a->GetRecord().TabWidth, 8);
    EXPECT_EQ(a->GetRecord().LineComments[0], L"#");
    EXPECT_EQ(ItemText(general, IDC_QV_EDIT5), std::to_wstring(b->GetRecord().TabWidth));
    ASSERT_TRUE(dialog.ChooseFormat(a));
    EXPECT_EQ(ItemText(general, IDC_QV_EDIT5), L"8");
    // Nothing reached the file; Cancel puts the live values back as saved.
    m_profile->Flush();
    // The switches above stored into the live record only: the file must still match although A
    // now holds 8.
    EXPECT_EQ(ReadFileBytes(m_dir.Registered(0)), savedA);
    SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(a->GetRecord().TabWidth, a->GetSavedRecord().TabWidth);
    // A new format has no line comment, so the empty string shows that the hidden page's edit was
    // undone too.
    EXPECT_EQ(a->GetRecord().LineComments[0], L"");
}

TEST_F(FormatDialogTest, CancelAfterAnApplyPutsBackWhatASwitchStoredSinceThen)
{
    CQVFormat* a = m_manager->Add(L"A");
    CQVFormat* b = m_manager->Add(L"B");
    CQVFormatConfigDlg& dialog = Open(a);
    HWND general = PageWindow(1);
    // The apply sets a new point for Cancel to go back to. The 11 typed afterwards comes later
    // than that point and must not survive.
    ASSERT_TRUE(dialog.Apply());
    SetDlgItemTextW(general, IDC_QV_EDIT5, L"11");
    // The switch is what moves the 11 from the control into A's live record; without it Cancel
    // would have nothing to undo there.
    ASSERT_TRUE(dialog.ChooseFormat(b));
    EXPECT_EQ(a->GetRecord().TabWidth, 11);
    SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    EXPECT_EQ(a->GetRecord().TabWidth, a->GetSavedRecord().TabWidth);
}

// Any program can send a page this message number: a format pointer counts only while the dialog
// itself sends it.
TEST_F(FormatDialogTest, APageTakesAFormatOnlyFromItsOwnDialog)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    CQVFormatConfigDlg& dialog = Open(plain);
    HWND general = PageWindow(1);
    // A readable address that is no format: a page that took it would bind to the wrong type
    // without crashing at once.
    CQVFormatRecord stranger;
    EXPECT_EQ(SendMessageW(general, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_SWITCH, reinterpret_cast<LPARAM>(&stranger)), 0);
    // An address that is unlikely to be readable at all: the page must refuse it before following
    // it.
    EXPECT_EQ(SendMessageW(general, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_RELOAD, 0x1234), 0);
    EXPECT_EQ(dialog.GetPage(1)->GetBoundFormat(), plain);
}

TEST_F(FormatDialogTest, ARefusedValueStopsApplyAndOkWithAMessageAndChangesNothing)
{
    CQVFormat* standard = m_manager->GetBuiltinFormat(0);
    // Writes the file once so that a refused OK has known bytes to be compared with.
    standard->Save();
    m_profile->Flush();
    const std::string before = ReadFileBytes(m_dir.Standard());
    CQVFormatConfigDlg& dialog = Open();
    HWND general = PageWindow(1);
    struct Case {
        const wchar_t* tabWidth;
        // The accepted value comes last, because its OK closes the one dialog that all the cases
        // share.
        bool applies;
    } cases[] = {{L"0", false}, {L"", false}, {L"257", false}, {L"6", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "tab width \"" << std::string(c.tabWidth, c.tabWidth + wcslen(c.tabWidth)) << "\"");
        Answers().boxes.clear();
        SetDlgItemTextW(general, IDC_QV_EDIT5, c.tabWidth);
        SendMessageW(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
        // The window is gone exactly when the value was accepted; a refusal keeps it open with one
        // message.
        EXPECT_EQ(IsWindow(dialog.m_hWnd) == FALSE, c.applies);
        EXPECT_EQ(Answers().boxes.size(), c.applies ? 0u : 1u);
        // Flushed even after a refusal, so that a write left pending would show up in the
        // comparison below.
        m_profile->Flush();
        if (!c.applies) {
            EXPECT_EQ(standard->GetRecord().TabWidth, 4);
            EXPECT_EQ(ReadFileBytes(m_dir.Standard()), before);
        }
    }
    EXPECT_EQ(standard->GetSavedRecord().TabWidth, 6);
    EXPECT_EQ(IniValue(ReadIni(m_dir.Standard()), L"Display", L"TabWidth"), L"6");
}

// A save that cannot write leaves the file as it was, tells the user, keeps the dialog open, and
// writes the change once the file can be written again.
TEST_F(FormatDialogTest, AFailedSaveKeepsTheOldFileTellsTheUserAndTriesAgainLater)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    plain->Save();
    m_profile->Flush();
    const std::wstring path = m_dir.Registered(0);
    // The handle from block is passed to unblock. The read-only case holds no handle, so it
    // returns INVALID_HANDLE_VALUE and its unblock ignores the argument.
    struct Case {
        const char* what;
        std::function<HANDLE()> block;
        std::function<void(HANDLE)> unblock;
    } cases[] = {
        {"read-only",
         [&] {
             SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_READONLY);
             return INVALID_HANDLE_VALUE;
         },
         [&](HANDLE) { SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL); }},
        {"locked",
         [&] { return CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr); },
         [&](HANDLE h) { CloseHandle(h); }},
    };
    // Goes up after each case, 5 and then 6, so that each OK has a real change to write.
    int width = 5;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = ReadFileBytes(path);
        CQVFormatConfigDlg& dialog = Open(plain);
        SetDlgItemTextW(PageWindow(1), IDC_QV_EDIT5, std::to_wstring(width).c_str());
        s_fileErrors.clear();
        // Blocked after the dialog has opened and taken the edit, so that what fails is the save
        // and not the reading.
        HANDLE held = c.block();
        SendMessageW(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_TRUE(IsWindow(dialog.m_hWnd));
        EXPECT_FALSE(s_fileErrors.empty());
        // Has to come before the comparison: the locked case opened the file with no sharing, and
        // reading it would fail while that handle is open.
        c.unblock(held);
        EXPECT_EQ(ReadFileBytes(path), before);
        // Nothing is typed again: the change kept from the failed attempt is what this OK must
        // write.
        SendMessageW(dialog.m_hWnd, WM_COMMAND, IDOK, 0);
        EXPECT_FALSE(IsWindow(dialog.m_hWnd));
        m_profile->Flush();
        EXPECT_EQ(IniValue(ReadIni(path), L"Display", L"TabWidth"), std::to_wstring(width));
        ++width;
    }
}

TEST_F(FormatDialogTest, ApplyRedrawsEveryFrameOnlyForRenderingChangesAndSavesTheProgramOption)
{
    CQVFormatConfigDlg& dialog = Open();
    HWND support = PageWindow(11);
    const int option = m_settings->GetOption(&CQVOptionSet::inputSupportFlag);
    // Sets the box to the opposite of bit 0, so the apply has a change whatever the option was
    // before.
    CheckDlgButton(support, IDC_QV_CHECK7, (option & 1) ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_TRUE(dialog.Apply());
    // This option does not affect drawing, so the apply must save it without a redraw.
    EXPECT_EQ(Answers().redraws, 0);
    EXPECT_EQ(m_settings->GetOption(&CQVOptionSet::inputSupportFlag) & 1, (option & 1) ^ 1);
    // Reads the bit behind the check box so that the click below really changes a rendering value.
    const bool drawn = (m_manager->GetBuiltinFormat(0)->GetRecord().DirectWriteFlag & 0x10000) != 0;
    CheckDlgButton(PageWindow(3), IDC_QV_CHECK1, drawn ? BST_UNCHECKED : BST_CHECKED);
    EXPECT_TRUE(dialog.Apply());
    EXPECT_EQ(Answers().redraws, 1);
    // The completion option changes at once; Cancel puts back the value of the last apply.
    CheckDlgButton(support, IDC_QV_CHECK7, (option & 1) ? BST_CHECKED : BST_UNCHECKED);
    // Switching formats stores the pages, and that alone writes the program option, without an
    // apply.
    dialog.ChooseFormat(m_manager->GetBuiltinFormat(1));
    EXPECT_EQ(m_settings->GetOption(&CQVOptionSet::inputSupportFlag) & 1, option & 1);
    // Meanwhile another window turns another switch of the same word: the Cancel keeps it.
    const int other = ((option >> 1) & 1) ^ 1;
    m_settings->ChangeOptions([other](CQVOptionSet& o) { o.inputSupportFlag = (o.inputSupportFlag & ~2) | (other << 1); });
    SendMessageW(dialog.m_hWnd, WM_COMMAND, IDCANCEL, 0);
    // Bit 0 goes back to the last apply. Starting from 1, the apply made it 0, the switch made it
    // 1 again, and Cancel gives 0. Restoring the whole word instead would also undo the other
    // window's bit.
    EXPECT_EQ(m_settings->GetOption(&CQVOptionSet::inputSupportFlag) & 1, (option & 1) ^ 1);
    EXPECT_EQ((m_settings->GetOption(&CQVOptionSet::inputSupportFlag) >> 1) & 1, other);
}

TEST_F(FormatDialogTest, ExportHoldsThePagesEditsAndImportOverwritesOrAddsByName)
{
    CQVFormat* source = m_manager->Add(L"Source");
    CQVFormatConfigDlg& dialog = Open(source);
    // Typed but neither applied nor saved: the exported file has to hold it all the same.
    SetDlgItemTextW(PageWindow(1), IDC_QV_EDIT5, L"7");
    const std::wstring file = m_dir / L"source.qfm";
    // Queues the path for the file prompt and the command for the menu that the button click
    // opens, so no real dialog waits for input.
    Answers().files = {file};
    Answers().menuCommands = {ID_QV_FORMAT_EXPORT};
    SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
    EXPECT_EQ(IniValue(ReadIni(file), L"Display", L"TabWidth"), L"7");
    EXPECT_EQ(IniValue(ReadIni(file), L"Config", L"Name"), L"Source");

    // The same file back: it names an existing format, which is overwritten after the question.
    source->GetRecord().TabWidth = 3;
    // With 3 in the record and in its file, a width of 7 after the import can only have come from
    // the exported file.
    source->Save();
    {
        // Answers the question with OK and keeps its text. The block limits it to this import, so
        // each import counts its own boxes.
        BoxAnswerer boxes(IDOK);
        Answers().files = {file};
        Answers().menuCommands = {ID_QV_FORMAT_IMPORT};
        SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_NE(boxes.Seen()[0].text.find(L"上書き"), std::wstring::npos);
    }
    EXPECT_EQ(source->GetRecord().TabWidth, 7);
    // The page on screen has to follow the import, or the next store would write the old control
    // text over it.
    EXPECT_EQ(ItemText(PageWindow(1), IDC_QV_EDIT5), L"7");
    EXPECT_EQ(m_manager->GetRegisteredCount(), 1);

    // A file whose name is new adds a registered format, whatever type the file claims.
    std::string text = ReadFileBytes(file);
    // Replaces the first "Source" in the exported text, which is expected to be the name in its
    // [Config] section.
    const size_t at = text.find("Source");
    text.replace(at, 6, "Other");
    text += "\r\n[Common]\r\nType=0\r\n";
    ASSERT_TRUE(WriteFileBytes(file, text));
    {
        BoxAnswerer boxes(IDOK);
        Answers().files = {file};
        Answers().menuCommands = {ID_QV_FORMAT_IMPORT};
        SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_NE(boxes.Seen()[0].text.find(L"追加"), std::wstring::npos);
    }
    ASSERT_EQ(m_manager->GetRegisteredCount(), 2);
    CQVFormat* other = m_manager->GetRegistered(1);
    EXPECT_EQ(other->GetRecord().Name, L"Other");
    EXPECT_EQ(other->GetBuiltinIndex(), -1);
    // The added Type=0 must not steer the import into the built-in format at index 0, whose name
    // is still empty.
    EXPECT_EQ(m_manager->GetBuiltinFormat(0)->GetRecord().Name, L"");

    // A name that differs in letter case alone is the same format's (the list would refuse it as
    // a second one): the file overwrites it, and it keeps its name.
    ASSERT_NE(text.find("TabWidth=7"), std::string::npos);
    text.replace(text.find("Other"), 5, "OTHER");
    text.replace(text.find("TabWidth=7"), 10, "TabWidth=5");
    ASSERT_TRUE(WriteFileBytes(file, text));
    {
        BoxAnswerer boxes(IDOK);
        Answers().files = {file};
        Answers().menuCommands = {ID_QV_FORMAT_IMPORT};
        SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
        ASSERT_EQ(boxes.Seen().size(), 1u);
        EXPECT_NE(boxes.Seen()[0].text.find(L"上書き"), std::wstring::npos);
        // The question names the format that will be overwritten, as it is spelled in the list,
        // not the file's "OTHER".
        EXPECT_NE(boxes.Seen()[0].text.find(L"Other"), std::wstring::npos);
    }
    ASSERT_EQ(m_manager->GetRegisteredCount(), 2);
    EXPECT_EQ(other->GetRecord().Name, L"Other");
    EXPECT_EQ(other->GetRecord().TabWidth, 5);
}

// An export that cannot be written is told of once and is over: the old file keeps its bytes,
// and no later flush writes it behind the user's back or tells of it again.
TEST_F(FormatDialogTest, AFailedExportKeepsTheOldFileAndIsNotWrittenLater)
{
    CQVFormat* source = m_manager->Add(L"Source");
    CQVFormatConfigDlg& dialog = Open(source);
    const std::wstring file = m_dir / L"locked.qfm";
    // The old content gives the failed export something to spoil: a file cut short or emptied
    // would differ from these bytes.
    ASSERT_TRUE(WriteFileBytes(file, std::string("[Config]\r\nName=Old\r\n")));
    const std::string before = ReadFileBytes(file);
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY);
    Answers().files = {file};
    Answers().menuCommands = {ID_QV_FORMAT_EXPORT};
    SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(file), std::wstring::npos) << "the message names the file";
    SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
    // The failed export has already been reported, so from here on an error would mean a second
    // attempt.
    s_fileErrors.clear();
    // Apply and the flush are the two moments when a write still waiting for this file would go
    // out.
    SendMessageW(dialog.m_hWnd, WM_COMMAND, IDC_QV_FORMAT_APPLY, 0);
    m_profile->Flush();
    EXPECT_EQ(ReadFileBytes(file), before);
    EXPECT_TRUE(s_fileErrors.empty());
    // Exported again where it can be written, the file holds the format.
    Answers().files = {file};
    Answers().menuCommands = {ID_QV_FORMAT_EXPORT};
    SendMessageW(dialog.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_FORMAT_MENU, BN_CLICKED), 0);
    EXPECT_EQ(IniValue(ReadIni(file), L"Config", L"Name"), L"Source");
}

// Damaged whole-format and keyword files are refused or read within bounds, in bounded time.
TEST_F(FormatDialogTest, MutatedFormatAndKeywordFilesAreReadWithinBounds)
{
    CQVFormat* source = m_manager->Add(L"Source");
    // The unusual values, rules and folders put more kinds of lines into the exported file for the
    // mutations to hit.
    MakeAwkward(*source);
    const std::wstring qfm = m_dir / L"real.qfm", kwd = m_dir / L"real.kwd";
    ASSERT_TRUE(m_manager->ExportFormat(*source, qfm.c_str()));
    CQVKeywordTable words;
    for (const wchar_t* word : {L"int", L"long", L"漢字", L"return", L"struct"})
        words.Add(word, static_cast<int32_t>(wcslen(word)));
    ASSERT_EQ(words.ExportFile(kwd, L"Source 強調キーワード 1"), S_OK);
    // The intact bytes stay in memory, so each round damages a good file and the damage does not
    // add up.
    const std::string realQfm = ReadFileBytes(qfm), realKwd = ReadFileBytes(kwd);
    CQVFormatConfigDlg& dialog = Open(source);
    auto& keywords = PageOf<CQVFormatConfigKeywordPage>(6);
    // Lives through the whole loop, so boxes shown by an import are answered with OK and do not
    // stop the run.
    BoxAnswerer boxes(IDOK);
    // The fixed seed gives the same damage on each run, so a failing round can be repeated.
    std::mt19937 random(61);
    const DWORD start = GetTickCount();
    // Even rounds damage the format file and odd ones the keyword file, 60 each if the 20 seconds
    // suffice. The unsigned subtraction stays correct when the tick count wraps to 0.
    for (int round = 0; round < 120 && GetTickCount() - start < 20000; ++round) {
        const std::wstring damaged = m_dir / (round % 2 ? L"damaged.kwd" : L"damaged.qfm");
        ASSERT_TRUE(WriteFileBytes(damaged, MutatedBytes(round % 2 ? realKwd : realQfm, random)));
        Answers().files = {damaged};
        if (round % 2) {
            keywords.ImportGroup();
            // Resetting straight after the import also works on whatever a damaged file left in
            // the group.
            keywords.ResetGroup();
        } else {
            dialog.ImportFormat();
            // Makes the dialog take up the formats again after an import that may have added one.
            dialog.RefreshFormats();
        }
        // Imports under damaged names can add formats round after round, and the manager's limit
        // has to hold through all of them.
        ASSERT_LE(m_manager->GetRegisteredCount(), CQVFormatManager::kMaxRegistered) << round;
    }
}
