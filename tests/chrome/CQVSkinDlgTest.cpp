// The skin chooser: the list with the current skin selected, a choice applied at once and told
// to the frames, the same choice changing nothing; the read-me shown as text with only its web
// links offered, a link handed over as it stands; the read-me reader's cap and damaged pages.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>

#include <random>
#include <string>
#include <vector>

#include "chrome/CQVSkinDlg.h"
#include "settings/CQVSettings.h"
#include "tests/support/DialogScript.h"
#include "tests/support/FileBytes.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tests/support/SkinFixture.h"
#include "widgets/CQVSkinManager.h"

namespace {

// Each row pairs an href with what ReadmeWebLink must return. http and https pass in either case,
// and white space around the address is trimmed. A tab, space, quote or backslash inside it, a
// missing host or any other scheme gives an empty string.
TEST(CQVSkinReadme, OnlyWebLinksAreHandedToTheBrowser)
{
    const struct {
        const wchar_t* href;
        const wchar_t* handed;  // empty: not handed over
    } cases[] = {
        {L"http://example.com/skins", L"http://example.com/skins"},
        {L"HTTPS://example.com/a?b=1&c=2", L"HTTPS://example.com/a?b=1&c=2"},
        {L"  https://example.com/  ", L"https://example.com/"},
        {L"file:///C:/Windows/System32/calc.exe", L""},
        {L"C:\\Windows\\System32\\calc.exe", L""},
        {L"\\\\server\\share\\run.exe", L""},
        {L"javascript:alert(1)", L""},
        {L"vbscript:msgbox", L""},
        {L"mailto:someone@example.com", L""},
        {L"ms-settings:", L""},
        {L"other.html", L""},
        {L"//example.com/x", L""},
        {L"http:///C:/x", L""},
        {L"http://", L""},
        {L"http://example.com/a b", L""},
        {L"http://example.com/\"&calc", L""},
        {L"http://example.com\\..\\x", L""},
        {L"http://example.com/\n", L"http://example.com/"},
        {L"http://exa\tmple.com/", L""},
    };
    // A failing row is named only by the length of its href.
    for (const auto& c : cases)
        EXPECT_EQ(ReadmeWebLink(c.href), c.handed) << std::wstring(c.href).size();
}

TEST(CQVSkinReadme, TheTextOfThePageWithoutScriptsAndItsWebLinks)
{
    // The page mixes double, single and missing quotes, an upper-case HREF with spaces round the
    // equals sign, and a link inside a comment. It also writes one character twice, as hex 3042
    // and as decimal 12354.
    const std::string page =
        "<html><head><title>T</title><style>p{color:red}</style>"
        "<script>location='file:///C:/x.exe'</script></head><body>"
        "<h1>My  skin</h1><p>Made &amp; kept by <a href=\"https://example.com/me\">me</a>.<br>"
        "Second&nbsp;line &#x3042;&#12354; &bogus; &#0;</p><!-- <a href='http://hidden.example/'>x</a> -->"
        "<ul><li><a href='file:///C:/run.exe'>run</a><li><a href=http://example.com/x>x</a>"
        "<li><a HREF = \"https://example.com/me\">again</a></ul><a href='javascript:go()'>go</a>"
        "<pre>a\n  b</pre></body></html>";
    const QV_SKIN_README readme = ParseSkinReadme(page);
    // Blocks are parted by an empty line and a br gives one line break. Runs of spaces shrink to
    // one except in pre, which keeps the two before b. An unknown entity stays as written, and
    // &#0; becomes U+FFFD.
    EXPECT_EQ(readme.text, L"My skin\r\n\r\nMade & kept by me.\r\nSecond line あ\u3042 &bogus; \uFFFD\r\n\r\n"
                           L"・run\r\n・x\r\n・again\r\n\r\ngo\r\n\r\na\r\n  b");
    // Of the six anchors, the commented one is not read and the file and javascript ones are
    // refused. The second link to /me adds no entry, so the label of the first one stands.
    ASSERT_EQ(readme.links.size(), 2u);
    EXPECT_EQ(readme.links[0].url, L"https://example.com/me");
    EXPECT_EQ(readme.links[0].label, L"me");
    EXPECT_EQ(readme.links[1].url, L"http://example.com/x");
    EXPECT_FALSE(readme.cut);
}

TEST(CQVSkinReadme, EncodingsAndAFileLargerThanTheCap)
{
    // Shift_JIS "スキン", UTF-16 with its mark, UTF-8 with its mark.
    EXPECT_EQ(ParseSkinReadme("<p>\x83\x58\x83\x4C\x83\x93</p>").text, L"スキン");
    // The length is given because the text holds zero bytes, at which a plain literal would end:
    // two bytes of mark and four UTF-16 units make 10. The bytes 42 30 are U+3042 with the low
    // byte first.
    EXPECT_EQ(ParseSkinReadme(std::string("\xFF\xFE<\0p\0>\0\x42\x30", 10)).text, L"あ");
    EXPECT_EQ(ParseSkinReadme("\xEF\xBB\xBF<b>\xE3\x81\x82</b>").text, L"あ");
    ScratchFolder folder;
    const std::wstring path = folder / L"readme.html";
    // "あ" is three bytes: the cap falls inside one, which is left out.
    std::string big = "<p>" + std::string(kReadmeMaxBytes - 4, 'a');
    // The tag's 3 bytes and the kReadmeMaxBytes - 4 letters come to one byte less than the cap, so
    // only the first byte of the next character fits under it.
    big += "\xE3\x81\x82\xE3\x81\x82</p>";
    WriteFileBytes(path, big);
    QV_SKIN_README readme;
    ASSERT_TRUE(ReadSkinReadme(path, readme));
    EXPECT_TRUE(readme.cut);
    EXPECT_EQ(readme.text, std::wstring(kReadmeMaxBytes - 4, L'a'));
    // readme still holds the text of the read before, so this also checks that a failed read
    // empties it.
    EXPECT_FALSE(ReadSkinReadme(folder / L"missing.html", readme));
    EXPECT_TRUE(readme.text.empty() && readme.links.empty());
}

TEST(CQVSkinReadme, DamagedCopiesOfTheShippedReadmesAreReadSafely)
{
    const std::wstring skins = std::wstring(VEMO_TEST_DATA) + L"\\..\\..\\resources\\skins";
    std::string real = ReadFileBytes(skins + L"\\Default\\readme.html");
    // Without the shipped page the rounds would damage little more than the markup added below.
    ASSERT_FALSE(real.empty());
    // With links and markup of several kinds, so that the damage lands in them too.
    real += "<ul><li><a href=\"https://example.com/a?x=1&amp;y=2\">a</a><li><a href='file:///C:/b'>b</a></ul>"
            "<script>var s = '<a href=http://x/>';</script>&#x1F600;&#65;";
    real += ReadFileBytes(skins + L"\\readme_default.html");
    // The fixed seed gives the same sequence of numbers on every run, so a failing round can be
    // repeated.
    std::mt19937 random(4242);
    ScratchFolder folder;
    for (int round = 0; round < 400; ++round) {
        const std::string bytes = MutatedBytes(real, random);
        // The second argument is true in every third round, so damaged bytes meet both of its
        // values.
        const QV_SKIN_README readme = ParseSkinReadme(bytes, round % 3 == 0);
        // This bounds how far the text can outgrow its source: 100 bytes may give at most 216
        // characters.
        EXPECT_LE(readme.text.size(), 2 * bytes.size() + 16);
        // A link that was kept must pass the filter again unchanged, so none may hold an address
        // that would be refused or still needs trimming.
        for (const QV_README_LINK& link : readme.links)
            EXPECT_EQ(ReadmeWebLink(link.url), link.url);
        // Eight of the 400 rounds also go through a file. Damaged content is no reason for the
        // read to fail.
        if (round % 50 == 0) {
            WriteFileBytes(folder / L"r.html", bytes);
            QV_SKIN_README read;
            EXPECT_TRUE(ReadSkinReadme(folder / L"r.html", read));
        }
    }
}

// Two fixture skins with read-mes in the test program's skins folder; no skin applied.
class CQVSkinDlgTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This is the folder the skin manager itself uses, not a scratch folder, so TearDown has
        // to take the fixtures out again.
        const std::wstring skins = CQVSkinManager::GetDefaultSkinsFolder();
        SHCreateDirectoryExW(nullptr, skins.c_str(), nullptr);
        for (const wchar_t* name : {L"ChooserBlue", L"ChooserGreen"}) {
            WriteSkinFixture(skins + L"\\" + name, "[Controls]\r\nApplicationIconVisible=true\r\n");
            m_folders.push_back(skins + L"\\" + name);
        }
        // Of these four links only the first and the last are web links, so the dialog should list
        // two.
        WriteFileBytes(skins + L"\\ChooserGreen\\readme.html",
                       "<h1>Green</h1><p>A green skin. <a href=\"https://example.com/green\">Home page</a>, "
                       "<a href=\"file:///C:/Windows/notepad.exe\">notes</a>, <a href=\"readme2.html\">more</a>, "
                       "<a href=\"http://example.com/dl\">http://example.com/dl</a></p>");
        // ChangeOptions only serves to read here: the lambda copies the skin option and changes
        // nothing.
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { m_savedSkin = o.skin; });
        CQVSkinManager::GetInstance()->LoadSkin(L"");
    }
    void TearDown() override
    {
        // The skin is unloaded before its folder is removed. The option is put back because
        // choosing in the dialog writes it.
        CQVSkinManager::GetInstance()->LoadSkin(L"");
        CQVSettings::GetInstance()->ChangeOptions([&](CQVOptionSet& o) { o.skin = m_savedSkin; });
        for (const std::wstring& folder : m_folders)
            ScratchFolder::Remove(folder + L"\\");
    }

    static std::vector<std::wstring> Entries(HWND dialog)
    {
        std::vector<std::wstring> entries;
        HWND list = GetDlgItem(dialog, IDC_QV_SKIN_LIST);
        const int count = static_cast<int>(SendMessageW(list, LB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            wchar_t text[MAX_PATH] = {};
            // LB_GETTEXT takes no buffer size, so the length is checked first. A longer name is
            // recorded as an empty string, which keeps the indexes in step with the list.
            if (SendMessageW(list, LB_GETTEXTLEN, i, 0) < MAX_PATH)
                SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(text));
            entries.push_back(text);
        }
        return entries;
    }
    static int Selected(HWND dialog) { return static_cast<int>(SendDlgItemMessageW(dialog, IDC_QV_SKIN_LIST, LB_GETCURSEL, 0, 0)); }
    // An empty name stands for entry 0, the one for no skin. A name that is not in the list gives
    // LB_ERR, which clears the selection, and the dialog is notified all the same.
    static void Select(HWND dialog, const std::wstring& name)
    {
        HWND list = GetDlgItem(dialog, IDC_QV_SKIN_LIST);
        const int index = name.empty() ? 0
                                       : static_cast<int>(SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                                       reinterpret_cast<LPARAM>(name.c_str())));
        SendMessageW(list, LB_SETCURSEL, index, 0);
        // LB_SETCURSEL sends no LBN_SELCHANGE, so the notice a user's click would cause is sent by
        // hand.
        SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDC_QV_SKIN_LIST, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    }
    static std::wstring Text(HWND dialog, int id)
    {
        // The extra character is room for the terminating null; the resize to the copied length
        // then drops it.
        std::wstring text(static_cast<size_t>(GetWindowTextLengthW(GetDlgItem(dialog, id))) + 1, L'\0');
        text.resize(static_cast<size_t>(GetDlgItemTextW(dialog, id, text.data(), static_cast<int>(text.size()))));
        return text;
    }

    std::vector<std::wstring> m_folders;
    std::wstring m_savedSkin;
};

TEST_F(CQVSkinDlgTest, ASkinChosenIsAppliedAtOnceAndItsReadmeShown)
{
    // The skin is loaded before the dialog opens, so that the dialog finds it as the current one.
    ASSERT_TRUE(CQVSkinManager::GetInstance()->LoadSkin(L"ChooserBlue"));
    int announced = 0;
    std::vector<std::wstring> handed;
    CQVSkinDlg dialog([&] { ++announced; }, [&](HWND, const std::wstring& url) { handed.push_back(url); });
    bool listed = false, blueSelected = false;
    int announcedAfterSame = -1;
    std::wstring option, text;
    std::vector<std::wstring> links;
    // The script is set up before DoModal, which does not return until the dialog closes. The step
    // returns false as long as the dialog is not found.
    DialogScript script({[&] {
        HWND box = DialogScript::Find(L"スキン");
        if (!box)
            return false;
        const std::vector<std::wstring> entries = Entries(box);
        listed = entries.size() >= 3 && entries[0] == L"適用なし";
        // The test for at least 1 comes first, so that LB_ERR (-1) is never used as an index.
        blueSelected = Selected(box) >= 1 && Entries(box)[static_cast<size_t>(Selected(box))] == L"ChooserBlue";
        Select(box, L"ChooserBlue");  // already current: nothing happens
        // The count is taken between the two choices, since the total at the end could not tell
        // which of them raised it.
        announcedAfterSame = announced;
        Select(box, L"ChooserGreen");
        option = CQVSettings::GetInstance()->GetOptions().skin;
        text = Text(box, IDC_QV_SKIN_README);
        HWND linkList = GetDlgItem(box, IDC_QV_SKIN_LINKS);
        for (int i = 0; i < SendMessageW(linkList, LB_GETCOUNT, 0, 0); ++i) {
            wchar_t line[200] = {};
            SendMessageW(linkList, LB_GETTEXT, i, reinterpret_cast<LPARAM>(line));
            links.push_back(line);
        }
        SendMessageW(linkList, LB_SETCURSEL, 0, 0);
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_QV_SKIN_LINKS, LBN_SELCHANGE), reinterpret_cast<LPARAM>(linkList));
        DialogScript::Picture(box, L"skin-chooser.bmp");
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(box, IDC_QV_SKIN_LINK_OPEN)));
        SendMessageW(box, WM_COMMAND, MAKEWPARAM(IDC_QV_SKIN_LINK_OPEN, BN_CLICKED),
                     reinterpret_cast<LPARAM>(GetDlgItem(box, IDC_QV_SKIN_LINK_OPEN)));
        // The index counts from 0 in the list of offered links, so 1 is the second web link and
        // not the file link that comes second in the page.
        dialog.OpenLink(1);
        dialog.OpenLink(2);  // no such link
        // Closing with Esc keeps the skin chosen.
        SendMessageW(box, WM_COMMAND, IDCANCEL, 0);
        return true;
    }});
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    EXPECT_TRUE(listed);
    EXPECT_TRUE(blueSelected);
    EXPECT_EQ(announcedAfterSame, 0);
    EXPECT_EQ(announced, 1);
    EXPECT_EQ(CQVSkinManager::GetInstance()->GetSkinName(), L"ChooserGreen");
    EXPECT_EQ(option, L"ChooserGreen");
    EXPECT_EQ(text, L"Green\r\n\r\nA green skin. Home page, notes, more, http://example.com/dl");
    // A link is listed as label and address, but only once where the label is the address itself.
    EXPECT_EQ(links, (std::vector<std::wstring>{L"Home page - https://example.com/green", L"http://example.com/dl"}));
    // The button handed over the first link and OpenLink(1) the second; OpenLink(2) added nothing.
    EXPECT_EQ(handed, (std::vector<std::wstring>{L"https://example.com/green", L"http://example.com/dl"}));
}

TEST_F(CQVSkinDlgTest, NoSkinSelectsTheFirstEntryAndChoosingItRemovesTheSkin)
{
    int announced = 0;
    bool firstSelected = false;
    std::wstring nameAfterGreen, nameAfterNone;
    // No link handler is passed here, as this test opens no link.
    CQVSkinDlg dialog([&] { ++announced; });
    DialogScript script({[&] {
        HWND box = DialogScript::Find(L"スキン");
        if (!box)
            return false;
        firstSelected = Selected(box) == 0;
        Select(box, L"ChooserGreen");
        nameAfterGreen = CQVSkinManager::GetInstance()->GetSkinName();
        Select(box, L"");
        nameAfterNone = CQVSkinManager::GetInstance()->GetSkinName();
        DialogScript::Click(box, IDOK);
        return true;
    }});
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    EXPECT_TRUE(firstSelected);
    EXPECT_EQ(nameAfterGreen, L"ChooserGreen");
    EXPECT_EQ(nameAfterNone, L"");
    // Applying the green skin and removing it each count once; closing with OK adds no third call.
    EXPECT_EQ(announced, 2);
}

}  // namespace
