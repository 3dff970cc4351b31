// The association dialog run in this thread against the Wine prefix's registry and a settings
// folder of its own: what it lists, adding with its checks and questions, the property dialog,
// deleting, and what "完了" writes (nothing for an unchanged list, nothing while an editor
// holds "Vemo.ini").
#include <gtest/gtest.h>

#include <functional>

#include "helper/AssociationRegistry.h"
#include "helper/CQVAssociationAddDlg.h"
#include "helper/CQVAssociationDlg.h"
#include "helper/CQVAssociationPropertyDlg.h"
#include "tests/support/DialogScript.h"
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

// The list box tells its dialog of a selection the user makes.
void TellSelectionChange(HWND dialog, int listId)
{
    SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(listId, LBN_SELCHANGE),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, listId)));
}

// The extension alone selected, as a click on it leaves the list.
void SelectOnly(HWND dialog, const wchar_t* extension)
{
    HWND list = GetDlgItem(dialog, IDC_ASSOCIATION_LIST);
    SendMessageW(list, LB_SETSEL, FALSE, -1);
    const LRESULT index = SendMessageW(list, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                       reinterpret_cast<LPARAM>(extension));
    SendMessageW(list, LB_SETSEL, TRUE, index);
    TellSelectionChange(dialog, IDC_ASSOCIATION_LIST);
}

bool IsButtonEnabled(HWND dialog, int id)
{
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

// A step that acts on the association dialog once it is the one in front (no dialog of its
// own open over it) and, when given, ready says it is in the state the step expects.
DialogScript::Step OnDialog(std::function<void(HWND)> act, std::function<bool(HWND)> ready = nullptr)
{
    return [act, ready] {
        HWND dialog = DialogScript::Find(kCaption);
        if (!dialog || DialogScript::Find(L"関連付け追加") || DialogScript::Find(L"プロパティ") ||
            (ready && !ready(dialog)))
            return false;
        act(dialog);
        return true;
    };
}

// The steps that add the text through the add dialog.
std::vector<DialogScript::Step> AddSteps(std::wstring text, std::function<void(HWND)> look = nullptr)
{
    return {
        OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDC_ASSOCIATION_ADD); }),
        [text, look] {
            HWND add = DialogScript::Find(L"関連付け追加");
            if (!add)
                return false;
            SetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, text.c_str());
            if (look)
                look(add);
            DialogScript::Click(add, IDOK);
            return true;
        },
    };
}

std::vector<DialogScript::Step> Joined(std::vector<DialogScript::Step> steps, std::vector<DialogScript::Step> more)
{
    steps.insert(steps.end(), more.begin(), more.end());
    return steps;
}

// Runs the association dialog on the setup with the script; its result.
INT_PTR RunScripted(const QV_ASSOCIATION_SETUP& setup, std::vector<DialogScript::Step> steps)
{
    DialogScript script(std::move(steps));
    CQVAssociationDlg dialog(nullptr, setup);
    const INT_PTR result = dialog.DoModal(nullptr);
    EXPECT_TRUE(script.Finished() && !script.TimedOut()) << "stopped at step " << script.StepsDone();
    return result;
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
    std::vector<DialogScript::Step> steps = Joined(
        {OnDialog([&](HWND dialog) {
            for (int i = 0; i < ListCount(dialog); ++i)
                listedAtStart += ListItem(dialog, i) + L";";
        })},
        AddSteps(L".VemoTestC;vemotestc; bad name;vemotesta;vemotestd",
                 [](HWND add) { DialogScript::Picture(add, L"association-add.bmp"); }));
    // A piece that is no extension keeps the add dialog open with the text as typed and the
    // piece selected; put right, the pieces are added.
    std::wstring keptText, keptSelection;
    steps = Joined(steps, {
        Answer(L"refused", IDOK, &boxes),
        [&] {
            HWND add = DialogScript::Find(L"関連付け追加");
            if (!add || DialogScript::Find(L"確認"))
                return false;
            wchar_t text[128] = {};
            GetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, text, 128);
            keptText = text;
            DWORD start = 0, end = 0;
            SendDlgItemMessageW(add, IDC_ASSOCIATION_ADD_TEXT, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start),
                                reinterpret_cast<LPARAM>(&end));
            keptSelection = keptText.substr(start, end - start);
            DialogScript::Picture(add, L"association-add-refused.bmp");
            SetDlgItemTextW(add, IDC_ASSOCIATION_ADD_TEXT, L".VemoTestC;vemotestc;vemotesta;vemotestd");
            DialogScript::Click(add, IDOK);
            return true;
        },
        Answer(L"take over", IDYES, &boxes),
        Answer(L"twice", IDOK, &boxes),
        Answer(L"listed", IDOK, &boxes),
        OnDialog([](HWND dialog) {
            SelectOnly(dialog, L"vemotestc");
            DialogScript::Click(dialog, IDC_ASSOCIATION_PROPERTY);
        }),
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
            TellSelectionChange(property, IDC_PROPERTY_ICONS);
            DialogScript::Picture(property, L"association-property.bmp");
            DialogScript::Click(property, IDOK);
            return true;
        },
        OnDialog([](HWND dialog) {
            DialogScript::Picture(dialog, L"association.bmp");
            SelectOnly(dialog, L"vemotesta");
            DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
            DialogScript::Click(dialog, IDOK);
        }),
    });
    EXPECT_EQ(RunScripted(TestSetup(settings.Path()), steps), IDOK);

    EXPECT_EQ(listedAtStart, L"vemotesta;");
    ASSERT_EQ(boxes.size(), 4u);
    EXPECT_EQ(boxes[0], L"拡張子 .bad name は関連付けできません。\n拡張子には英数字と「_」「+」「-」だけが使えます。");
    EXPECT_EQ(keptText, L".VemoTestC;vemotestc; bad name;vemotesta;vemotestd");
    EXPECT_EQ(keptSelection, L" bad name");
    EXPECT_EQ(boxes[1], L"拡張子 .vemotestc はすでに、VemoTest.Owner により関連付けされています。\nアイコンを引き継ぎますか？");
    EXPECT_EQ(boxes[2], L"拡張子 .vemotestc はすでに登録されています。");
    EXPECT_EQ(boxes[3], L"拡張子 .vemotesta はすでに登録されています。");
    // The other program's icon was taken over; the picker showed all of its file's icons.
    EXPECT_EQ(iconFileShown, self);
    EXPECT_EQ(pickerCount, 10);
    EXPECT_EQ(pickerSelection, 3);

    // vemotestc and vemotestd are the editor's now, vemotesta went back (its key, made for the
    // association, is gone), vemotestb stays the other program's.
    const std::vector<std::wstring> dump = AssociationKeys::Dump();
    for (const std::wstring& line :
         {std::wstring(L".vemotestc\\@=Vemo.vemotestc"), std::wstring(L".vemotestc\\previous-value=VemoTest.Owner"),
          std::wstring(L"Vemo.vemotestc\\@=C テキスト"), L"Vemo.vemotestc\\DefaultIcon\\@=" + self + L",4",
          std::wstring(L"Vemo.vemotestd\\@=vemotestd ﾌｧｲﾙ"), L"Vemo.vemotestd\\DefaultIcon\\@=" + self + L",1",
          std::wstring(L".vemotestb\\@=Other.File")})
        EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
    for (const wchar_t* line : {L".vemotesta", L"Vemo.vemotesta"})
        EXPECT_EQ(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
    // The list in name order, every other line as it was; no item is left past the count.
    EXPECT_EQ(ReadBytes(settings / L"Vemo.ini"), SettingsWithList("Count=2\r\nItem00=vemotestc\r\nItem01=vemotestd\r\n"));
}

// The list is written twice, before the registry and after it; either write may fail. The
// first leaves the registry and the file as they were and the dialog open; the last comes after
// the registry took the user's change, which stays, and the file keeps the first write's list.
// Either way the user hears of it once, in words true for what was changed.
TEST(AssociationDialog, AFailedListWriteIsToldAndTheRegistryIsAsTheWordsSay)
{
    struct Case {
        const char* what;
        int failingWrite;
        const wchar_t* told;  // the message begins so
        INT_PTR result;
        bool registryChanged;
        std::string listAfter;
    } cases[] = {
        {"first write", 1, L"設定ファイルを書き込めませんでした。関連付けは変更していません。\n", IDCANCEL, false,
         "Count=1\r\nItem00=vemotesta\r\n"},
        {"last write", 2, L"関連付けは変更しましたが、設定ファイルを書き込めませんでした。\n", IDOK, true,
         "Count=2\r\nItem00=vemotesta\r\nItem01=vemotestb\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AssociationKeys keys;
        ScratchFolder settings;
        const std::wstring self = SelfPath();
        ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{}, {{L"vemotesta", {L"A ﾌｧｲﾙ", self, 2}}}, {}}, kProgram, true)
                      .result,
                  QV_APPLY_RESULT::Applied);
        ASSERT_TRUE(WriteBytes(settings / L"Vemo.ini", SettingsWithList("Count=1\r\nItem00=vemotesta\r\n")));
        const std::vector<std::wstring> registryBefore = AssociationKeys::Dump();

        QV_ASSOCIATION_SETUP setup = TestSetup(settings.Path());
        int writes = 0;
        setup.writeList = [&writes, &c](const std::wstring& iniPath, const std::vector<std::wstring>& extensions) {
            if (++writes != c.failingWrite)
                return SaveRelationList(iniPath, extensions);
            SetLastError(ERROR_DISK_FULL);
            return false;
        };
        std::vector<std::wstring> boxes;
        std::vector<DialogScript::Step> steps = Joined(
            {OnDialog([](HWND dialog) {
                SelectOnly(dialog, L"vemotesta");
                DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
            })},
            AddSteps(L"vemotestb"));
        steps = Joined(steps, {OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDOK); },
                                        [](HWND dialog) { return ListCount(dialog) == 1 && ListItem(dialog, 0) == L"vemotestb"; }),
                               [&c] {
                                   HWND box = DialogScript::Find(L"確認");
                                   if (box)
                                       DialogScript::Picture(box, c.result == IDOK ? L"association-last-list-write-failed.bmp"
                                                                                   : L"association-first-list-write-failed.bmp");
                                   return box != nullptr;
                               },
                               Answer(L"not written", IDOK, &boxes)});
        if (c.result == IDCANCEL)
            steps.push_back(OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDCANCEL); }));
        EXPECT_EQ(RunScripted(setup, steps), c.result);

        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].rfind(c.told, 0), 0u) << boxes[0];
        EXPECT_NE(boxes[0].find(settings / L"Vemo.ini"), std::wstring::npos) << boxes[0];
        const std::vector<std::wstring> dump = AssociationKeys::Dump();
        if (c.registryChanged) {
            EXPECT_NE(std::find(dump.begin(), dump.end(), L".vemotestb\\@=Vemo.vemotestb"), dump.end());
            EXPECT_EQ(std::find(dump.begin(), dump.end(), L"Vemo.vemotesta"), dump.end());
        } else {
            EXPECT_EQ(dump, registryBefore);
        }
        EXPECT_EQ(ReadBytes(settings / L"Vemo.ini"), SettingsWithList(c.listAfter));
    }
}

TEST(AssociationDialog, AnUnchangedListWritesNothing)
{
    AssociationKeys keys;
    const std::string before = SettingsWithList("Count=1\r\nItem00=vemotesta\r\n");
    // A stand-in editor of these settings would be asked before any write.
    EditorStandIn editor(L"refuse", before);
    ASSERT_TRUE(editor.Ready());
    // Deleted and added again with the same name and icon: no change.
    const std::vector<DialogScript::Step> steps = Joined(
        Joined({OnDialog([](HWND dialog) {
                 SelectOnly(dialog, L"vemotesta");
                 DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
             })},
             AddSteps(L"vemotesta")),
        {OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDOK); },
                  [](HWND dialog) { return ListCount(dialog) == 1; })});
    const QV_ASSOCIATION_SETUP setup = TestSetup(editor.SettingsFolder());
    // Associated with the type name and icon that adding it gives.
    ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{}, {{L"vemotesta", {L"vemotesta ﾌｧｲﾙ", setup.iconProgram, 1}}}, {}},
                                kProgram, true)
                  .result,
              QV_APPLY_RESULT::Applied);
    const std::vector<std::wstring> registryBefore = AssociationKeys::Dump();
    EXPECT_EQ(RunScripted(setup, steps), IDOK);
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
    const auto oneListed = [](HWND dialog) { return ListCount(dialog) == 1; };
    const std::vector<DialogScript::Step> steps =
        Joined(AddSteps(L"vemotesta"),
             {
                 OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDOK); }, oneListed),
                 Answer(L"editor running", IDOK, &boxes),
                 // The dialog stays open with the user's list; only Cancel ends it.
                 OnDialog([](HWND dialog) { DialogScript::Click(dialog, IDCANCEL); }, oneListed),
             });
    EXPECT_EQ(RunScripted(TestSetup(editor.SettingsFolder()), steps), IDCANCEL);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], L"Vemo の起動中では、行えません。\nVemo を終了させて、再度行ってください。");
    EXPECT_EQ(AssociationKeys::Dump(), registryBefore);
    EXPECT_EQ(ReadBytes(editor.IniPath()), before);
    EXPECT_EQ(editor.Requests(), "release\n");
}

// "削除" and "プロパティ" are greyed while they could do nothing: no item selected, or (for the
// properties) more than one.
TEST(AssociationDialog, DeleteAndPropertiesAreGreyedWhileTheyCannotAct)
{
    AssociationKeys keys;
    ScratchFolder settings;
    const QV_ASSOCIATION_SETUP setup = TestSetup(settings.Path());
    ASSERT_EQ(ApplyAssociations(QV_ASSOCIATION_CHANGE{{},
                                                      {{L"vemotesta", {L"A ﾌｧｲﾙ", setup.iconProgram, 2}},
                                                       {L"vemotestb", {L"B ﾌｧｲﾙ", setup.iconProgram, 1}}},
                                                      {}},
                                kProgram, true)
                  .result,
              QV_APPLY_RESULT::Applied);
    ASSERT_TRUE(WriteBytes(settings / L"Vemo.ini", SettingsWithList("Count=2\r\nItem00=vemotesta\r\nItem01=vemotestb\r\n")));
    // "delete property" as 0 and 1 at each point.
    std::vector<std::string> states;
    auto note = [&states](HWND dialog) {
        states.push_back(std::to_string(IsButtonEnabled(dialog, IDC_ASSOCIATION_DELETE)) + " " +
                         std::to_string(IsButtonEnabled(dialog, IDC_ASSOCIATION_PROPERTY)));
    };
    const std::vector<DialogScript::Step> steps = {
        OnDialog([&](HWND dialog) {
            note(dialog);
            DialogScript::Picture(dialog, L"association-nothing-selected.bmp");
            SelectOnly(dialog, L"vemotestb");
            note(dialog);
            SendDlgItemMessageW(dialog, IDC_ASSOCIATION_LIST, LB_SETSEL, TRUE, -1);
            TellSelectionChange(dialog, IDC_ASSOCIATION_LIST);
            note(dialog);
            DialogScript::Click(dialog, IDC_ASSOCIATION_DELETE);
        }),
        OnDialog(
            [&](HWND dialog) {
                note(dialog);
                DialogScript::Click(dialog, IDCANCEL);
            },
            [](HWND dialog) { return ListCount(dialog) == 0; }),
    };
    EXPECT_EQ(RunScripted(setup, steps), IDCANCEL);
    EXPECT_EQ(states, (std::vector<std::string>{"0 0", "1 1", "1 0", "0 0"}));
}

// The property dialog's OK is greyed while it cannot end the dialog: no icon chosen (the index
// it opened with is not in the file), or a typed file without icons, such as one that is not
// there (for which the shell's count of icons is UINT_MAX).
TEST(AssociationPropertyDialog, OkIsGreyedUntilAnIconOfAFileIsChosen)
{
    const std::wstring self = SelfPath();
    std::vector<int> okEnabled;
    int pickerCount = -1;
    auto note = [&okEnabled](HWND property) { okEnabled.push_back(IsButtonEnabled(property, IDOK)); };
    DialogScript script({
        [&] {
            HWND property = DialogScript::Find(L"プロパティ");
            if (!property)
                return false;
            note(property);
            DialogScript::Picture(property, L"association-property-no-icon.bmp");
            SendDlgItemMessageW(property, IDC_PROPERTY_ICONS, LB_SETCURSEL, 2, 0);
            TellSelectionChange(property, IDC_PROPERTY_ICONS);
            note(property);
            SetDlgItemTextW(property, IDC_PROPERTY_ICON_FILE, L"C:\\no such folder\\none.ico");
            note(property);
            pickerCount = static_cast<int>(SendDlgItemMessageW(property, IDC_PROPERTY_ICONS, LB_GETCOUNT, 0, 0));
            SetDlgItemTextW(property, IDC_PROPERTY_ICON_FILE, self.c_str());
            note(property);
            DialogScript::Click(property, IDOK);
            return true;
        },
    });
    CQVAssociationPropertyDlg property(QV_ASSOCIATION_INFO{L"A ﾌｧｲﾙ", self, 99});
    EXPECT_EQ(property.DoModal(nullptr), IDOK);
    ASSERT_TRUE(script.Finished() && !script.TimedOut());
    EXPECT_EQ(okEnabled, (std::vector<int>{0, 1, 0, 1}));
    // A file that is not there holds no icons: the picker kept the last file's.
    EXPECT_EQ(pickerCount, 10);
    // The picker kept the file's icons and the choice while the text named no icon file.
    EXPECT_EQ(property.GetInfo(), (QV_ASSOCIATION_INFO{L"A ﾌｧｲﾙ", self, 2}));
}

TEST(AssociationAddDialog, RemovesPeriodsAndLowersLetters)
{
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L".TXT;.Log"), L"txt;log");
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L"c;cpp;h;hpp;inl;rc"), L"c;cpp;h;hpp;inl;rc");
    EXPECT_EQ(CQVAssociationAddDlg::CleanText(L" ÄB.c "), L" Äbc ");
}

}  // namespace
