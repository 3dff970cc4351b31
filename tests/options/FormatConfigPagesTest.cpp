// The pages of the format dialog: what each shows of a format and stores back, and their own
// commands (colour schemes, keyword words and files, outline rules, reference folders).
#include <commctrl.h>

#include "options/CQVFormatConfigColorPages.h"
#include "options/CQVFormatConfigGeneralPages.h"
#include "options/CQVFormatConfigInputSupportPages.h"
#include "options/CQVFormatConfigKeywordPages.h"
#include "options/CQVFormatConfigOutlinePages.h"
#include "resources/FormatDialogIds.h"
#include "tests/options/FormatDialogFixture.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "text/CQVLine.h"

namespace {

using Words = std::vector<std::wstring>;

// Returns the words by value, so a list taken before a change can be compared with the group
// afterwards.
Words WordsOf(const CQVKeywordTable& table)
{
    Words words;
    table.GetWords(words);
    return words;
}

// CB_GETCURSEL answers CB_ERR, which is -1, when the combo box has nothing selected; the tests
// below read -1 as "no choice shown".
LRESULT Selection(HWND page, int id) { return SendDlgItemMessageW(page, id, CB_GETCURSEL, 0, 0); }

}  // namespace

TEST(FormatConfigGeneral, LineEndsMapToListItemsAndBack)
{
    // An item of -1 marks a line-end value the list has no entry for, such as 0 or 99.
    struct Case {
        int eol;
        int item;
    } cases[] = {{QV_EOL_CRLF, 0}, {QV_EOL_CR, 1}, {QV_EOL_LF, 2}, {2, -1}, {0, -1}, {99, -1}};
    for (const Case& c : cases) {
        EXPECT_EQ(EolToListItem(c.eol), c.item) << c.eol;
        // The way back is checked only for real items: -1 stands for several unknown values, so it
        // has no single line end to return to.
        if (c.item >= 0) {
            EXPECT_EQ(ListItemToEol(c.item), c.eol);
        }
    }
}

TEST_F(FormatDialogTest, GeneralPageShowsNoChoiceForValuesOutsideItsListsAndStoresEdits)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    CQVFormatRecord& r = plain->GetRecord();
    // These values are picked to miss the lists: the character code and indent combos must come up
    // empty rather than settle on a nearby item. TurnLine 2 is valid and shows as button 1203.
    r.DefaultCharCode = 0;
    r.Indent = 9;
    r.TurnLine = 2;
    Open(plain);
    HWND page = PageWindow(1);
    EXPECT_EQ(Selection(page, IDC_QV_COMBO3), -1);
    EXPECT_EQ(Selection(page, IDC_QV_COMBO1), -1);
    EXPECT_EQ(IsDlgButtonChecked(page, 1203), BST_CHECKED);
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page, IDC_QV_EDIT1)));
    SendDlgItemMessageW(page, IDC_QV_COMBO3, CB_SETCURSEL, 3, 0);
    SendDlgItemMessageW(page, IDC_QV_COMBO4, CB_SETCURSEL, 2, 0);
    // CheckDlgButton changes one button and leaves the rest of its group alone, so the old choice
    // has to be cleared by hand before 1201 is set.
    CheckDlgButton(page, 1203, BST_UNCHECKED);
    CheckDlgButton(page, 1201, BST_CHECKED);
    SetDlgItemTextW(page, IDC_QV_EDIT1, L"txt;md");
    ASSERT_EQ(SendMessageW(page, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    // Item 3 is stored as code 4: the list counts from 0, the stored codes from 1.
    EXPECT_EQ(r.DefaultCharCode, 4);
    EXPECT_EQ(r.DefaultEOL, QV_EOL_LF);
    EXPECT_EQ(r.TurnLine, 0);
    // The indent combo was never given a choice, so the store must leave the odd 9 as it was
    // instead of writing something derived from -1.
    EXPECT_EQ(r.Indent, 9);
    EXPECT_EQ(r.Ext, L"txt;md");

    // The built-in formats keep their extensions: the field is shown but greyed.
    m_dialog->ChooseFormat(m_manager->GetBuiltinFormat(0));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page, IDC_QV_EDIT1)));
    // The tab mark takes one character.
    EXPECT_EQ(SendDlgItemMessageW(page, IDC_QV_EDIT6, EM_GETLIMITTEXT, 0, 0), 1);
}

TEST_F(FormatDialogTest, ColorPageSchemesChangeEveryItemButNotTheFontAndBoxlessPartsStay)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    plain->GetRecord().Colors[1] = {0x111111, 0x222222, 0x01};  // "TAB" has no background box
    // Slot 30 loses its entry to show that both the load and the store cope with a gap in the
    // colour map.
    plain->GetRecord().Colors.erase(30);
    Open(plain);
    auto& page = PageOf<CQVFormatConfigColorPage>(4);
    const LOGFONTW fontBefore = plain->GetRecord().Font;
    // The array maps a list position to a colour slot. List items are indexed by position and the
    // record by slot, so each check has to translate between the two.
    const int* order = GetColorPageOrder();
    int tab = 0;
    while (order[tab] != 1)
        ++tab;
    // A slot without an entry shows white text and gets an entry at the store.
    int current = 0;
    while (order[current] != 30)
        ++current;
    EXPECT_EQ(page.List().m_items[static_cast<size_t>(current)].textColor, 0xFFFFFFu);

    page.ApplyScheme(QV_COLOR_SCHEME_DARK);
    // Compares by position in the list and looks the expected colour up by slot, so a scheme
    // applied in the wrong order would fail here.
    for (int position = 0; position < QV_COLOR_SLOT_COUNT; ++position)
        EXPECT_EQ(page.List().m_items[static_cast<size_t>(position)].textColor,
                  GetDefaultColor(QV_COLOR_SCHEME_DARK, order[position]).text) << position;
    ASSERT_EQ(SendMessageW(page.m_hWnd, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    EXPECT_EQ(plain->GetRecord().Colors.at(1), GetDefaultColor(QV_COLOR_SCHEME_DARK, 1));
    EXPECT_EQ(plain->GetRecord().Colors.count(30), 1u);
    // Compares the raw bytes of the LOGFONTW, including what follows the terminator in the face
    // name, so the font must come through the store wholly untouched.
    EXPECT_EQ(memcmp(&plain->GetRecord().Font, &fontBefore, sizeof fontBefore), 0);

    // A chosen colour goes to the selected item; the sample and buttons follow it.
    SendMessageW(page.List().m_hWnd, LB_SETCURSEL, tab, 0);
    Answers().colors = {0x00ABCDEF};
    SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_BUTTON1, BN_CLICKED), 0);
    EXPECT_EQ(page.List().m_items[static_cast<size_t>(tab)].textColor, 0x00ABCDEFu);
    // The item has no background box, so its background button is greyed and its effective
    // background is that of item 0.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_QV_BUTTON2)));
    EXPECT_EQ(page.EffectiveBack(tab), page.EffectiveBack(0));
}

TEST_F(FormatDialogTest, DirectWritePagePreviewsMovesButNotLoadsAndStoresTheTrackValues)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    HWND page = PageWindow(3);
    // Choosing another format reloads the track bars, and that alone must not produce a preview.
    m_dialog->ChooseFormat(m_manager->GetBuiltinFormat(0));
    EXPECT_TRUE(Answers().previews.empty());
    // TBM_SETPOS moves the thumb without notifying the parent. The WM_HSCROLL a user's drag would
    // end with is therefore sent by hand, with the track bar's handle in lParam.
    SendDlgItemMessageW(page, IDC_QV_TRACK_GAMMA, TBM_SETPOS, TRUE, 237);
    SendMessageW(page, WM_HSCROLL, MAKEWPARAM(TB_ENDTRACK, 0), reinterpret_cast<LPARAM>(GetDlgItem(page, IDC_QV_TRACK_GAMMA)));
    ASSERT_EQ(Answers().previews.size(), 1u);
    // The track counts in hundredths: position 237 gives a gamma of 2.37.
    EXPECT_FLOAT_EQ(Answers().previews[0].gamma, 2.37f);
    EXPECT_EQ(ItemText(page, IDC_QV_LABEL1), L"2.37");
    // The point must be the last character but one, meaning exactly one decimal: in "1.0" it is at
    // index 1 of 3 characters.
    EXPECT_EQ(ItemText(page, IDC_QV_LABEL2).find(L'.'), ItemText(page, IDC_QV_LABEL2).size() - 2);
    SendMessageW(page, WM_COMMAND, MAKEWPARAM(IDC_QV_BUTTON1, BN_CLICKED), 0);
    EXPECT_EQ(ItemText(page, IDC_QV_LABEL1), L"1.50");
    EXPECT_EQ(ItemText(page, IDC_QV_LABEL2), L"1.0");
    ASSERT_EQ(SendMessageW(page, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    // The store goes to the built-in format chosen above, not to the one the dialog was opened
    // with.
    EXPECT_FLOAT_EQ(m_manager->GetBuiltinFormat(0)->GetRecord().Gamma, 1.5f);
}

TEST_F(FormatDialogTest, KeywordPageRefusesWordsBeforeChangingAnything)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    auto& page = PageOf<CQVFormatConfigKeywordPage>(6);
    HWND list = GetDlgItem(page.m_hWnd, IDC_QV_LIST);
    // The steps build on each other. "Return" stays in the group, so "return" is a duplicate while
    // case is ignored, yet a new word once the box is checked. The odd word starts with character
    // 1, since the hex escape ends at the "x".
    struct Step {
        const char* what;
        bool caseSensitive;
        const wchar_t* word;
        bool added;
    } steps[] = {
        {"new", false, L"Return", true},
        {"same in other case", false, L"return", false},
        {"empty", false, L"", false},
        {"not a word start", false, L"\x0001x", false},
        {"case-sensitive group", true, L"return", true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        // CheckDlgButton sends no click, so the case rule must be picked up from the box when the
        // word is added.
        CheckDlgButton(page.m_hWnd, IDC_QV_CHECK1, step.caseSensitive ? BST_CHECKED : BST_UNCHECKED);
        const Words before = WordsOf(page.Group(0));
        Answers().boxes.clear();
        EXPECT_EQ(page.AddWord(step.word), step.added);
        // The boxes were cleared for this step: a refusal tells the user exactly once, and a word
        // that is added says nothing.
        EXPECT_EQ(Answers().boxes.size(), step.added ? 0u : 1u);
        EXPECT_EQ(WordsOf(page.Group(0)).size(), before.size() + (step.added ? 1 : 0));
        // The list box and the keyword table must hold the same number of words after a refusal as
        // well as after an addition.
        EXPECT_EQ(static_cast<size_t>(SendMessageW(list, LB_GETCOUNT, 0, 0)), WordsOf(page.Group(0)).size());
    }
    // An edit into a word the group holds keeps the edited word.
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    SendMessageW(list, LB_SETSEL, TRUE, 0);
    EXPECT_FALSE(page.EditSelected(L"return"));
    EXPECT_EQ(WordsOf(page.Group(0)).size(), 2u);
    EXPECT_TRUE(page.EditSelected(L"yield"));
    // Deleting several selected words removes them all.
    SendMessageW(list, LB_SETSEL, TRUE, -1);
    page.DeleteSelected();
    EXPECT_TRUE(WordsOf(page.Group(0)).empty());
    EXPECT_EQ(SendMessageW(list, LB_GETCOUNT, 0, 0), 0);
}

TEST_F(FormatDialogTest, KeywordGroupsRoundTripThroughKeywordFilesAndImportsMerge)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    auto& page = PageOf<CQVFormatConfigKeywordPage>(6);
    // Case must count here, or "Alpha" and "alpha" would collapse into one word and the file would
    // hold two words instead of three.
    CheckDlgButton(page.m_hWnd, IDC_QV_CHECK1, BST_CHECKED);
    for (const wchar_t* word : {L"Alpha", L"alpha", L"漢字"})
        page.AddWord(word);
    const std::wstring file = m_dir / L"group.kwd";
    Answers().files = {file};
    page.ExportGroup();
    const std::string bytes = ReadFileBytes(file);
    // A search limited to position 0 makes this a prefix test: the file must open with the group's
    // title, the case rule and a blank line. The title's bytes are written as escapes so the
    // source file's encoding cannot alter them.
    EXPECT_EQ(bytes.rfind("// Plain \x8b\xad\x92\xb2\x83\x4c\x81\x5b\x83\x8f\x81\x5b\x83\x68 1\r\n// CASE=True\r\n\r\n", 0), 0u);
    // Into another group that has a word: merged, and the file's case rule taken.
    SendDlgItemMessageW(page.m_hWnd, IDC_QV_COMBO1, CB_SETCURSEL, 3, 0);
    // CB_SETCURSEL does not notify the page, so the selection change is sent by hand; without it
    // the page would not hear that group 3 was chosen.
    SendMessageW(page.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_QV_COMBO1, CBN_SELCHANGE), 0);
    CheckDlgButton(page.m_hWnd, IDC_QV_CHECK1, BST_UNCHECKED);
    page.AddWord(L"beta");
    Answers().files = {file};
    page.ImportGroup();
    EXPECT_EQ(page.Group(3).IsCaseSensitive(), 1);
    // "beta" plus the three imported words. Were the words merged while the group still ignored
    // case, "Alpha" and "alpha" would count once and leave three.
    EXPECT_EQ(WordsOf(page.Group(3)).size(), 4u);
    EXPECT_EQ(IsDlgButtonChecked(page.m_hWnd, IDC_QV_CHECK1), BST_CHECKED);
    // A file that cannot be read leaves the group and tells the user.
    Answers().boxes.clear();
    Answers().files = {m_dir / L"missing.kwd"};
    page.ImportGroup();
    EXPECT_EQ(WordsOf(page.Group(3)).size(), 4u);
    EXPECT_EQ(Answers().boxes.size(), 1u);
    // Stored: groups with words get tables; groups never had and left empty stay without one.
    ASSERT_EQ(SendMessageW(page.m_hWnd, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    EXPECT_EQ(WordsOf(*plain->GetRecord().Keywords[0]), WordsOf(page.Group(0)));
    EXPECT_EQ(plain->GetRecord().Keywords[5], nullptr);
}

TEST_F(FormatDialogTest, CommentMarkersAreStoredTrimmed)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    HWND page = PageWindow(7);
    // The three fields cover leading, trailing and two-sided blanks. The end marker is followed by
    // U+3000, the full-width space, which must be trimmed like an ordinary one.
    SetDlgItemTextW(page, IDC_QV_EDIT3, L"  (*");
    SetDlgItemTextW(page, IDC_QV_EDIT4, L"*)\x3000");
    SetDlgItemTextW(page, IDC_QV_EDIT9, L" rem ");
    ASSERT_EQ(SendMessageW(page, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    std::wstring start, end;
    // Index 1 is the second pair of block markers, and index 2 below is the third line comment.
    plain->GetBlockComment(1, start, end);
    EXPECT_EQ(start, L"(*");
    EXPECT_EQ(end, L"*)");
    EXPECT_EQ(plain->GetRecord().LineComments[2], L"rem");
}

TEST(FormatConfigOutline, LimitFieldReadsUnsignedAndCapsAtTheLargestInt)
{
    struct Case {
        const wchar_t* text;
        bool reads;
        int limit;
    } cases[] = {{L"100000", true, 100000}, {L" 42 ", true, 42},        {L"2147483647", true, 2147483647},
                 {L"99999999999999", true, 2147483647}, {L"", false, 0}, {L"0", false, 0},
                 {L"-5", false, 0},        {L"12a", false, 0}};
    for (const Case& c : cases) {
        // The limit is compared only when the text reads. Blanks around the number are accepted
        // and a huge number is cut to 2147483647, while zero, a minus sign or trailing letters are
        // refused.
        int limit = 0;
        EXPECT_EQ(ParseOutlineLimit(c.text, limit), c.reads) << c.limit;
        if (c.reads) {
            EXPECT_EQ(limit, c.limit);
        }
    }
}

TEST_F(FormatDialogTest, OutlinePageEditsRulesKeepingLevelsAndOnlyShowsTheSearchResultFormat)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    auto& page = PageOf<CQVFormatConfigOutlinePage>(8);
    auto levels = [&] {
        std::vector<int> out;
        for (const QV_OUTLINE_RULE& rule : page.Rules())
            out.push_back(rule.level);
        return out;
    };
    auto rule = [](const wchar_t* pattern, int parent) {
        QV_OUTLINE_RULE_INPUT input;
        input.pattern = pattern;
        input.parent = parent;
        return input;
    };
    // Each parent is an index into the list as it stands when that rule is added, and -1 means top
    // level. The first four give a, b, c, d at levels 0, 1, 2, 0.
    Answers().rules = {rule(L"a", -1), rule(L"b", 0), rule(L"c", 1), rule(L"d", -1), rule(L"b2", 0)};
    for (int i = 0; i < 5; ++i)
        page.AddItem();
    // "b2" went right after "a", one level deeper, pushing a's chain deeper.
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 3, 0}));
    EXPECT_EQ(page.Rules()[1].pattern, L"b2");
    page.Select(0);
    page.DeleteSelected();
    // Deleting "a" lifts the rules beneath it by one level: b2, b and c go from 1, 2, 3 to 0, 1,
    // 2, while "d" stays at 0.
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 0}));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_QV_LIST_UP)));
    page.Select(1);
    // Below "b" come only its own child "c" and the top-level "d", so it has no neighbour at its
    // level to change places with.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_QV_LIST_DOWN)));
    // Editing without a new parent keeps the place and level; the preset parent is the rule above.
    Answers().rules = {rule(L"bb", 0)};
    page.EditSelected();
    EXPECT_EQ(Answers().ruleQuestions.back().parent, 0);
    EXPECT_EQ(page.Rules()[1].pattern, L"bb");
    EXPECT_EQ(levels(), (std::vector<int>{0, 1, 2, 0}));
    page.Select(3);
    // "d" passes the whole block of b2, bb and c rather than just the row above it, so no child is
    // parted from its parent.
    page.MoveSelected(-1);
    EXPECT_EQ(page.Rules()[0].pattern, L"d");
    EXPECT_EQ(levels(), (std::vector<int>{0, 0, 1, 2}));
    ASSERT_EQ(SendMessageW(page.m_hWnd, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    EXPECT_EQ(plain->GetRecord().OutlineRules, page.Rules());

    // The search-result format: shown, every control greyed but the section captions.
    m_dialog->ChooseFormat(m_manager->GetBuiltinFormat(1));
    for (int id : {IDC_QV_CHECK1, IDC_QV_EDIT1, IDC_QV_COMBO1, IDC_QV_LIST, IDC_QV_LIST_ADD})
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(page.m_hWnd, id))) << id;
    EXPECT_TRUE(IsWindowEnabled(GetDlgItem(page.m_hWnd, IDC_QV_SECTION_RULES)));
    // The two pages that follow are greyed for this format as well.
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PageWindow(9), IDC_QV_CHECK1)));
    EXPECT_FALSE(IsWindowEnabled(GetDlgItem(PageWindow(10), IDC_QV_CHECK1)));
}

// A rule whose pattern does not compile would leave the outline empty without a word: it is
// refused with the pattern named, and the rule dialog asks again with what was typed.
TEST_F(FormatDialogTest, AnOutlineRuleThatDoesNotCompileIsAskedAgain)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    auto& page = PageOf<CQVFormatConfigOutlinePage>(8);
    auto rule = [](const wchar_t* pattern) {
        QV_OUTLINE_RULE_INPUT input;
        input.pattern = pattern;
        return input;
    };
    // Added: refused, then put right.
    Answers().rules = {rule(L"([a-z]"), rule(L"([a-z])")};
    page.AddItem();
    ASSERT_EQ(Answers().boxes.size(), 1u);
    EXPECT_NE(Answers().boxes[0].find(L"([a-z]"), std::wstring::npos) << Answers().boxes[0];
    ASSERT_EQ(Answers().ruleQuestions.size(), 2u);
    EXPECT_EQ(Answers().ruleQuestions[1].pattern, L"([a-z]") << "asked again with what was typed";
    ASSERT_EQ(page.Rules().size(), 1u);
    EXPECT_EQ(page.Rules()[0].pattern, L"([a-z])");
    // Edited to a bad one, then cancelled: the rule stays as it was.
    page.Select(0);
    // Only one answer is supplied, so the question that follows the refusal finds none and counts
    // as a cancel.
    Answers().rules = {rule(L"([")};
    page.EditSelected();
    // The boxes were not cleared after the first part: one refusal from adding and one from
    // editing.
    EXPECT_EQ(Answers().boxes.size(), 2u);
    EXPECT_EQ(page.Rules()[0].pattern, L"([a-z])");
    // The script is set up before the real message box opens, because that call does not return
    // until the box is closed. The step returns false until the box is found, then saves its
    // picture and presses OK.
    DialogScript picture({[] {
        HWND box = DialogScript::Find(L"確認");
        if (!box)
            return false;
        DialogScript::Picture(box, L"outline-rule-refused.bmp");
        DialogScript::Click(box, IDOK);
        return true;
    }});
    DefaultOptionsUi().messageBox(page.m_hWnd, Answers().boxes[0], MB_OK | MB_ICONWARNING);
    EXPECT_TRUE(picture.Finished());
}

TEST_F(FormatDialogTest, ReferenceFoldersKeepTheirOrderAndSelectionFollowsDeletes)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    auto& page = PageOf<CQVFormatConfigEtcRefFile>(13);
    Answers().folders = {L"..\\inc", L"c:\\sdk", L"lib"};
    for (int i = 0; i < 3; ++i)
        page.AddItem();
    // Each added folder becomes the selected one, so the move below acts on "lib" and puts it
    // ahead of "c:\sdk".
    EXPECT_EQ(page.Selected(), 2);
    page.MoveSelected(-1);
    page.Select(0);
    Answers().folders = {L"..\\include"};
    page.EditSelected();
    EXPECT_EQ(page.Folders(), (std::vector<std::wstring>{L"..\\include", L"lib", L"c:\\sdk"}));
    page.Select(2);
    page.DeleteSelected();
    // With the last row gone the selection falls back to the new last row.
    EXPECT_EQ(page.Selected(), 1);
    ASSERT_EQ(SendMessageW(page.m_hWnd, WM_QV_FORMAT_PAGE_NOTIFY, QV_PAGE_STORE, 0), 0);
    EXPECT_EQ(plain->GetRecord().ReferFolders, (std::vector<std::wstring>{L"..\\include", L"lib"}));
    // Deleting row 0 leaves "lib" selected in its place, so the second delete needs no new
    // selection; with the list empty the selection is -1.
    page.Select(0);
    page.DeleteSelected();
    page.DeleteSelected();
    EXPECT_EQ(page.Selected(), -1);
}

// The buttons beside the lists reach what they name, each on its own page.
TEST_F(FormatDialogTest, TheListButtonsDoWhatTheyName)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    Open(plain);
    const auto click = [](HWND page, int id) {
        SendMessageW(page, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(page, id)));
    };
    auto& folders = PageOf<CQVFormatConfigEtcRefFile>(13);
    // The answers are used in order: "a" and "b" by the two adds, "c" by the edit.
    Answers().folders = {L"a", L"b", L"c"};
    // Every step starts from the list the previous one left, and the selection travels with the
    // moved folder: "b" goes up, comes down again, is edited into "c" and is then deleted.
    const struct {
        int button;
        std::vector<std::wstring> after;
    } folderSteps[] = {
        {IDC_QV_LIST_ADD, {L"a"}},       {IDC_QV_LIST_ADD, {L"a", L"b"}}, {IDC_QV_LIST_UP, {L"b", L"a"}},
        {IDC_QV_LIST_DOWN, {L"a", L"b"}}, {IDC_QV_LIST_EDIT, {L"a", L"c"}}, {IDC_QV_LIST_DELETE, {L"a"}},
    };
    for (const auto& step : folderSteps) {
        SCOPED_TRACE(step.button);
        click(folders.m_hWnd, step.button);
        EXPECT_EQ(folders.Folders(), step.after);
    }

    auto& keywords = PageOf<CQVFormatConfigKeywordPage>(6);
    HWND list = GetDlgItem(keywords.m_hWnd, IDC_QV_LIST);
    Answers().texts = {L"alpha", L"beta"};
    const struct {
        int button;
        Words after;
    } keywordSteps[] = {{IDC_QV_BUTTON2, {L"alpha"}}, {IDC_QV_BUTTON4, {L"beta"}}, {IDC_QV_BUTTON3, {}}};
    for (const auto& step : keywordSteps) {
        SCOPED_TRACE(step.button);
        // Edit and delete act on selected words, so everything is selected before each click; on
        // the empty list of the first step this selects nothing.
        SendMessageW(list, LB_SETSEL, TRUE, -1);
        click(keywords.m_hWnd, step.button);
        EXPECT_EQ(WordsOf(keywords.Group(0)), step.after);
    }
}

TEST_F(FormatDialogTest, CompletionPagesShowTheDefaultFlagAndPickupChecksAreInverted)
{
    CQVFormat* plain = m_manager->Add(L"Plain");
    // The checks below rely on this default: the seven low bits are set, one for each box on the
    // first page, and 0x80 is clear.
    ASSERT_EQ(plain->GetRecord().InputSupportFlag, 0x7Fu);
    Open(plain);
    HWND support = PageWindow(11), pickup = PageWindow(12);
    for (int id : {IDC_QV_CHECK1, IDC_QV_CHECK2, IDC_QV_CHECK3, IDC_QV_CHECK4, IDC_QV_CHECK5, IDC_QV_CHECK6, IDC_QV_TAG_CHECK})
        EXPECT_EQ(IsDlgButtonChecked(support, id), BST_CHECKED) << id;
    EXPECT_EQ(IsDlgButtonChecked(pickup, IDC_QV_CHECK1), BST_CHECKED);
    // This box shows the opposite of bit 0x80: the bit is clear by default, so the box is checked,
    // and clearing the box sets the bit.
    EXPECT_EQ(IsDlgButtonChecked(pickup, IDC_QV_CHECK2), BST_CHECKED);
    CheckDlgButton(pickup, IDC_QV_CHECK2, BST_UNCHECKED);
    CheckDlgButton(support, IDC_QV_CHECK4, BST_UNCHECKED);
    ASSERT_TRUE(m_dialog->Apply());
    // Both pages write into the same flag and must keep each other's bits: 0x7F without 0x10 is
    // 0x6F, and adding 0x80 gives 0xEF.
    EXPECT_EQ(plain->GetRecord().InputSupportFlag, (0x7Fu & ~0x10u) | 0x80u);
}
