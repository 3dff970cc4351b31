// The association dialog run in this thread against the Wine prefix's registry and a settings
// folder of its own: what it lists, adding with its checks and questions, the property dialog,
// deleting, and what "完了" writes (nothing for an unchanged list, nothing while an editor
// holds "Vemo.ini").
#include <gtest/gtest.h>

#include "helper/AssociationRegistry.h"
#include "helper/CQVAssociationAddDlg.h"
#include "helper/CQVAssociationDlg.h"
#include "tests/helper/DialogScript.h"
#include "tests/helper/EditorStandIn.h"
#include "tests/helper/HelperTestSupport.h"
#include "tests/helper/RegistryTestSupport.h"

namespace {

using namespace helper;

const std::wstring kProgram = L"C:\\Program Files\\Vemo\\";
constexpr wchar_t kCaption[] = L"拡張子の関連付け";

std::wstring SelfPath()
{
    wchar_t path[MAX_PATH] = {};
    GetModuleFileNameW(nullptr, path, MAX_PATH);
    return path;
}

// "Vemo.ini" with other sections around the list, which must stay byte for byte.
std::string SettingsWithList(const std::string& items)
{
    return "[History]\r\nCount=1\r\nItem00=C:\\a.txt\r\n:List@1\r\nfree line\r\n\r\n[Relation]\r\n" + items +
           "\r\n[Window]\r\nKey=value\r\n";
}

QV_ASSOCIATION_SETUP TestSetup(const std::wstring& settingsFolder)
{
    QV_ASSOCIATION_SETUP setup;
    setup.settingsFolder = settingsFolder;
    setup.programFolder = kProgram;
    setup.iconProgram = SelfPath();  // the test program carries the helper's icons
    return setup;
}

int ListCount(HWND dialog)
{
    return static_cast<int>(SendDlgItemMessageW(dialog, IDC_ASSOCIATION_LIST, LB_GETCOUNT, 0, 0));
}

std::wstring ListItem(HWND dialog, int index)
{
    wchar_t text[64] = {};
    SendDlgItemMessageW(dialog, IDC_ASSOCIATION_LIST, LB_GETTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
}

void SelectOnly(HWND dialog, const wchar_t* extension)
{
    HWND list = GetDlgItem(dialog, IDC_ASSOCIATION_LIST);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    const LRESULT index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(extension));
    SendMessageW(list, LB_SETSEL, TRUE, index);
}

// A step that answers the message box with the text by pressing the button.
DialogScript::Step Answer(std::wstring text, int button, std::vector<std::wstring>* seen)
{
    return [text, button, seen] {
        HWND box = DialogScript::Find(L"確認");
        if (!box)
            return false;
        seen->push_back(DialogScript::BoxText(box));
        PostMessageW(box, WM_COMMAND, button, 0);
        return true;
    };
}

TEST(AssociationDialog, ListsAddsChecksEditsDeletesAndApplies)
{
    AssociationKeys keys;
    ScratchFolder settings;
    const std::wstring self = SelfPath();
    // vemotesta is the editor's; vemotestb was taken over by another program since; vemotestc
    // belongs to another program with an icon of its own; vemotestd is listed but not in the
    // registry; "..\x" is no extension at all.
    ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{},
                                                      {{L"vemotesta", {L"A ﾌｧｲﾙ", self, 2}},
                                                       {L"vemotestb", {L"B ﾌｧｲﾙ", self, 1}}},
                                                      {}},
                                kProgram, true)
                  .result,
              QV_APPLY_RESULT::Applied);
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotestb", nullptr, L"Other.File");
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotestc", nullptr, L"VemoTest.Owner");
    SetTestValue(HKEY_CLASSES_ROOT, L"VemoTest.Owner\\DefaultIcon", nullptr, self + L",3");
    const std::string before = SettingsWithList(
        "Count=4\r\nItem00=vemotesta\r\nItem01=vemotestb\r\nItem02=..\\x\r\nItem03=vemotestd\r\n");
    ASSERT_TRUE(WriteBytes(settings / L"Vemo.ini", before));

    std::vector<std::wstring> boxes;
    std::wstring listedAtStart, iconFileShown;
    int pickerCount = 0, pickerSelection = -2;
    DialogScript script({
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog)
                return false;
            for (int i = 0; i < ListCount(dialog); ++i)
                listedAtStart += ListItem(dialog, i) + L";";
            DialogScript::Click(dialog, IDC_ASSOCIATION_ADD);
            return true;
        },
        [&] {
            HWND add = DialogScript::Find(L"関連付け追加");
            if (!add)
                return false;
            SetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, L".VemoTestC;vemotestc; bad name;vemotesta;vemotestd");
            DialogScript::Picture(add, L"association-add.bmp");
            DialogScript::Click(add, IDOK);
            return true;
        },
        Answer(L"take over", IDYES, &boxes),
        Answer(L"twice", IDOK, &boxes),
        Answer(L"refused", IDOK, &boxes),
        Answer(L"listed", IDOK, &boxes),
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog)
                return false;
            SelectOnly(dialog, L"vemotestc");
            DialogScript::Click(dialog, IDC_ASSOCIATION_PROPERTY);
            return true;
        },
        [&] {
            HWND property = DialogScript::Find(L"プロパティ");
            if (!property)
                return false;
            wchar_t file[MAX_PATH] = {};
            GetDlgItemTextW(property, IDC_PROPERTY_ICON_FILE, file, MAX_PATH);
            iconFileShown = file;
            pickerCount = static_cast<int>(SendDlgItemMessageW(property, IDC_PROPERTY_ICONS, LB_GETCOUNT, 0, 0));
            pickerSelection = static_cast<int>(SendDlgItemMessageW(property, IDC_PROPERTY_ICONS, LB_GETCURSEL, 0, 0));
            SetDlgItemTextW(property, IDC_PROPERTY_TYPE_NAME, L"C テキスト");
            SendDlgItemMessageW(property, IDC_PROPERTY_ICONS, LB_SETCURSEL, 4, 0);
            DialogScript::Picture(property, L"association-property.bmp");
            DialogScript::Click(property, IDOK);
            return true;
        },
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog || DialogScript::Find(L"プロパティ"))
                return false;
            DialogScript::Picture(dialog, L"association.bmp");
            SelectOnly(dialog, L"vemotesta");
            DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
            DialogScript::Click(dialog, IDOK);
            return true;
        },
    });
    CQVAssociationDlg dialog(nullptr, TestSetup(settings.Path()));
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    ASSERT_TRUE(script.Finished() && !script.TimedOut()) << "stopped at step " << script.StepsDone();

    EXPECT_EQ(listedAtStart, L"vemotesta;");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], L"拡張子 .vemotestc はすでに、VemoTest.Owner により関連付けされています。\nアイコンを引き継ぎますか？");
    EXPECT_EQ(boxes[1], L"拡張子 .vemotestc はすでに登録されています。");
    EXPECT_EQ(boxes[2], L"拡張子 .bad name は関連付けできません。\n拡張子には英数字と「_」「+」「-」だけが使えます。");
    EXPECT_EQ(boxes[3], L"拡張子 .vemotesta はすでに登録されています。");
    // The other program's icon was taken over; the picker showed all of its file's icons.
    EXPECT_EQ(iconFileShown, self);
    EXPECT_EQ(pickerCount, 10);
    EXPECT_EQ(pickerSelection, 3);

    // vemotestc and vemotestd are the editor's now, vemotesta went back, vemotestb stays the
    // other program's.
    const std::vector<std::wstring> dump = AssociationKeys::Dump();
    for (const std::wstring& line :
         {std::wstring(L".vemotestc\\@=Vemo.vemotestc"), std::wstring(L".vemotestc\\previous-value=VemoTest.Owner"),
          std::wstring(L"Vemo.vemotestc\\@=C テキスト"), L"Vemo.vemotestc\\DefaultIcon\\@=" + self + L",4",
          std::wstring(L"Vemo.vemotestd\\@=vemotestd ﾌｧｲﾙ"), L"Vemo.vemotestd\\DefaultIcon\\@=" + self + L",1",
          std::wstring(L".vemotestb\\@=Other.File"), std::wstring(L".vemotesta")})
        EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
    for (const wchar_t* line : {L".vemotesta\\@=Vemo.vemotesta", L"Vemo.vemotesta"})
        EXPECT_EQ(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
    // The list in name order, every other line as it was. Before the registry was written the
    // list named every extension that might end up associated (three); the keys past the count
    // stay, as every reader reads "Count" keys only.
    EXPECT_EQ(ReadBytes(settings / L"Vemo.ini"),
              SettingsWithList(
                  "Count=2\r\nItem00=vemotestc\r\nItem01=vemotestd\r\nItem02=vemotestd\r\nItem03=vemotestd\r\n"));
}

TEST(AssociationDialog, AnUnchangedListWritesNothing)
{
    AssociationKeys keys;
    const std::string before = SettingsWithList("Count=1\r\nItem00=vemotesta\r\n");
    // A stand-in editor of these settings would be asked before any write.
    EditorStandIn editor(L"refuse", before);
    ASSERT_TRUE(editor.Ready());
    // Deleted and added again with the same name and icon: no change.
    DialogScript script({
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog)
                return false;
            SelectOnly(dialog, L"vemotesta");
            DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
            DialogScript::Click(dialog, IDC_ASSOCIATION_ADD);
            return true;
        },
        [&] {
            HWND add = DialogScript::Find(L"関連付け追加");
            if (!add)
                return false;
            SetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, L"vemotesta");
            DialogScript::Click(add, IDOK);
            return true;
        },
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog || DialogScript::Find(L"関連付け追加") || ListCount(dialog) != 1)
                return false;
            DialogScript::Click(dialog, IDOK);
            return true;
        },
    });
    const QV_ASSOCIATION_SETUP setup = TestSetup(editor.SettingsFolder());
    // Associated with the type name and icon that adding it gives.
    ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{}, {{L"vemotesta", {L"vemotesta ﾌｧｲﾙ", setup.iconProgram, 1}}}, {}},
                                kProgram, true)
                  .result,
              QV_APPLY_RESULT::Applied);
    const std::vector<std::wstring> registryBefore = AssociationKeys::Dump();
    CQVAssociationDlg dialog(nullptr, setup);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    ASSERT_TRUE(script.Finished() && !script.TimedOut()) << "stopped at step " << script.StepsDone();
    EXPECT_EQ(AssociationKeys::Dump(), registryBefore);
    EXPECT_EQ(ReadBytes(editor.IniPath()), before);
    EXPECT_EQ(editor.Requests(), "");
}

TEST(AssociationDialog, NothingIsWrittenWhileAnEditorHoldsTheSettings)
{
    AssociationKeys keys;
    const std::string before = SettingsWithList("Count=0\r\n");
    EditorStandIn editor(L"refuse", before);
    ASSERT_TRUE(editor.Ready());
    const std::vector<std::wstring> registryBefore = AssociationKeys::Dump();
    std::vector<std::wstring> boxes;
    DialogScript script({
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog)
                return false;
            DialogScript::Click(dialog, IDC_ASSOCIATION_ADD);
            return true;
        },
        [&] {
            HWND add = DialogScript::Find(L"関連付け追加");
            if (!add)
                return false;
            SetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, L"vemotesta");
            DialogScript::Click(add, IDOK);
            return true;
        },
        [&] {
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog || DialogScript::Find(L"関連付け追加") || ListCount(dialog) != 1)
                return false;
            DialogScript::Click(dialog, IDOK);
            return true;
        },
        Answer(L"editor running", IDOK, &boxes),
        [&] {
            // The dialog stays open with the user's list; only Cancel ends it.
            HWND dialog = DialogScript::Find(kCaption);
            if (!dialog || ListCount(dialog) != 1)
                return false;
            DialogScript::Click(dialog, IDCANCEL);
            return true;
        },
    });
    CQVAssociationDlg dialog(nullptr, TestSetup(editor.SettingsFolder()));
    EXPECT_EQ(dialog.DoModal(nullptr), IDCANCEL);
    ASSERT_TRUE(script.Finished() && !script.TimedOut()) << "stopped at step " << script.StepsDone();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Vemo の起動中では、行えません。\nVemo を終了させて、再度行ってください。");
    EXPECT_EQ(AssociationKeys::Dump(), registryBefore);
    EXPECT_EQ(ReadBytes(editor.IniPath()), before);
    EXPECT_EQ(editor.Requests(), "release\n");
}

TEST(AssociationAddDialog, RemovesPeriodsAndLowersLetters)
{
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L".TXT;.Log"), L"txt;log");
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L"c;cpp;h;hpp;inl;rc"), L"c;cpp;h;hpp;inl;rc");
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L" ÄB.c "), L" Äbc ");
}

}  // namespace
