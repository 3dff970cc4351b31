// The application integration pieces against the Wine prefix's registry: each switched on and
// off and read back, the shell extension registered by the real regsvr32 from a program folder
// of its own, and the dialog that applies only what the user changed.
#include <gtest/gtest.h>

#include <shlobj.h>
#include "base/RegistryKey.h"
#include "base/ShellExtClasses.h"
#include "helper/CQVApplicationDlg.h"
#include "helper/ShellIntegration.h"
#include "tests/support/DialogScript.h"
#include "tests/helper/HelperTestSupport.h"
#include "tests/support/RegistryDump.h"

namespace {

using namespace helper;

// Switches the editor's shell integration pieces on and off in the live registry and compares what
// is left there with exact lists of keys. Each test creates a ComApartment and then an
// IntegrationFolder, so the folder's cleanup runs while COM is still initialised. The folder
// supplies the setup the helper functions work from and puts a recorder in place of the 32-bit
// regsvr32. The tests share the same machine-wide and per-user keys, so they rely on the cleaning
// at both ends of the fixture and must not run side by side.
constexpr wchar_t kApplicationCaption[] = L"アプリケーションの関連付け";
const std::wstring kViewSource = L"SOFTWARE\\Microsoft\\Internet Explorer\\View Source Editor\\Editor Name";
const std::wstring kFileHandler = std::wstring(kFileMenuHandlers) + L"\\" + kShellExtHandler64;
const std::wstring kFolderParent = kFolderMenuHandlers;

// Everything the pieces write, as sorted lines.
std::vector<std::wstring> IntegrationKeys()
{
    std::vector<std::wstring> lines = DumpKeys(HKEY_CLASSES_ROOT, {L".htm\\OpenWithList\\Vemo.exe", L"Applications\\Vemo.exe",
                                                                    kFileHandler, kFolderParent + L"\\Vemo",
                                                                    kFolderParent + L"\\Vemo64"});
    // The view source value has the same path in both hives, so the prefix is what tells the two
    // lines apart.
    for (HKEY root : {HKEY_LOCAL_MACHINE, HKEY_CURRENT_USER})
        for (const std::wstring& line : DumpValue(root, kViewSource, nullptr))
            lines.push_back((root == HKEY_LOCAL_MACHINE ? L"HKLM\\" : L"HKCU\\") + line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Lets an expected list be written in reading order and still match IntegrationKeys, which sorts
// the same way.
std::vector<std::wstring> Sorted(std::vector<std::wstring> lines)
{
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Leaves the shell extension's class and its file menu handler alone; a caller that needs those
// gone as well calls UnregisterShellExt.
void CleanPieces()
{
    DeleteTestKey(HKEY_CLASSES_ROOT, L".htm\\OpenWithList\\Vemo.exe");
    DeleteTestKey(HKEY_CLASSES_ROOT, L"Applications\\Vemo.exe");
    DeleteTestKey(HKEY_CLASSES_ROOT, kFolderParent + L"\\Vemo");
    DeleteTestKey(HKEY_CLASSES_ROOT, kFolderParent + L"\\Vemo64");
    DeleteTestKey(HKEY_LOCAL_MACHINE, kViewSource);
    DeleteTestKey(HKEY_CURRENT_USER, kViewSource);
}

// A program folder with the built 64-bit library, a stand-in file for the 32-bit one, and a
// Send To folder of its own. The 32-bit regsvr32 is a stand-in that records its arguments.
struct IntegrationFolder {
    ScratchFolder program;
    ScratchFolder sendTo;
    QV_INTEGRATION_SETUP setup;
    bool ready = false;

    IntegrationFolder()
    {
        // Keys left by a run that was cut short would make a piece look switched on before the
        // test touches it.
        CleanPieces();
        // Starts from the system's own setup and replaces only what must stay inside the test, so
        // the 64-bit library still goes through the regsvr32 found here.
        setup = GetIntegrationSetup();
        setup.programFolder = program.Path();
        setup.sendToFolder = sendTo.Path();
        setup.regsvr32Wow = GetModuleFolder() + L"standins\\ArgsRecorderStandin.exe";
        // A constructor cannot use ASSERT, so the outcome is kept for the test to check first. The
        // 32-bit file holds just two bytes and could not be loaded; that is enough because only
        // its path is handed to the recorder.
        ready = CopyFileW((GetModuleFolder() + L"VemoShellExt64.dll").c_str(), (program / L"VemoShellExt64.dll").c_str(),
                          FALSE) &&
                WriteBytes(program / L"VemoShellExt.dll", "MZ");
        CreateDirectoryW((program / L"records").c_str(), nullptr);
        // Child processes inherit the environment by default, which is how the recorder learns
        // where to write.
        SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", (program / L"records\\args").c_str());
    }
    ~IntegrationFolder()
    {
        // The destructor body runs before the scratch folders are destroyed, so the library is
        // still on disk when regsvr32 has to load it to unregister it. The recorder's variable is
        // cleared last because this call may start the recorder again.
        UnregisterShellExt(setup);
        CleanPieces();
        SetEnvironmentVariableW(L"VEMO_STANDIN_ARGS_OUT", nullptr);
    }
    // What the 32-bit regsvr32 stand-in was started with, one argument a line.
    std::wstring WowArguments() const
    {
        std::string bytes;
        if (!ReadFileInto(program / L"records\\args", bytes))
            return L"(not started)";
        // The record is raw UTF-16, so the length is halved: the six bytes of "/s" and its line
        // end become three characters.
        return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
    }
};

// Declare it before anything whose destructor may need COM, since locals are destroyed in reverse
// order.
struct ComApartment {
    ComApartment() { CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED); }
    ~ComApartment() { CoUninitialize(); }
};

// Reads the link back through the shell's own link object. A failure comes back as a text in
// brackets, which no real target equals, so the comparison in the test shows what went wrong.
std::wstring ShortcutTarget(const std::wstring& link)
{
    IShellLinkW* shellLink = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&shellLink))))
        return L"(no link object)";
    IPersistFile* file = nullptr;
    shellLink->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file));
    // This text stays in place when the link file cannot be loaded.
    wchar_t target[MAX_PATH] = L"(not loaded)";
    if (SUCCEEDED(file->Load(link.c_str(), STGM_READ)))
        shellLink->GetPath(target, MAX_PATH, nullptr, SLGP_RAWPATH);
    file->Release();
    shellLink->Release();
    return target;
}

}  // namespace

TEST(ShellIntegration, EachPieceIsSwitchedOnAndOffAndReadBack)
{
    ComApartment com;
    IntegrationFolder folder;
    ASSERT_TRUE(folder.ready);
    const QV_INTEGRATION_SETUP& setup = folder.setup;
    const std::wstring editor = setup.programFolder + L"Vemo.exe";
    // Another verb of the editor's application key, which removing the HTML entry keeps.
    SetTestValue(HKEY_CLASSES_ROOT, L"Applications\\Vemo.exe\\shell\\open\\command", nullptr, L"x");

    // FileMenu has to come before FolderMenu, because the folder item can be switched on only once
    // a shell extension class is registered.
    for (QV_INTEGRATION_PIECE piece : {QV_INTEGRATION_PIECE::ViewSource, QV_INTEGRATION_PIECE::HtmlEditor,
                                       QV_INTEGRATION_PIECE::FileMenu, QV_INTEGRATION_PIECE::FolderMenu,
                                       QV_INTEGRATION_PIECE::SendTo}) {
        SCOPED_TRACE(static_cast<int>(piece));
        // Checked again for each piece in turn, so it also shows that the earlier pieces did not
        // switch this one on; the file menu, for one, must not bring the folder item with it.
        EXPECT_FALSE(IsIntegrated(piece, setup));
        EXPECT_TRUE(SetIntegrated(piece, true, setup));
        EXPECT_TRUE(IsIntegrated(piece, setup));
    }
    const std::wstring clsid64 = kShellExtClassText64;
    // There is no "Vemo" key beside "Vemo64": the recorder registers nothing, so no 32-bit class
    // exists for the folder item to name.
    EXPECT_EQ(IntegrationKeys(), Sorted({
                             L".htm\\OpenWithList\\Vemo.exe",
                             L"Applications\\Vemo.exe",
                             L"Applications\\Vemo.exe\\shell",
                             L"Applications\\Vemo.exe\\shell\\edit",
                             L"Applications\\Vemo.exe\\shell\\edit\\command",
                             L"Applications\\Vemo.exe\\shell\\edit\\command\\@=\"" + editor + L"\" \"%1\"",
                             L"Applications\\Vemo.exe\\shell\\open",
                             L"Applications\\Vemo.exe\\shell\\open\\command",
                             L"Applications\\Vemo.exe\\shell\\open\\command\\@=x",
                             kFileHandler,
                             kFileHandler + L"\\@=" + clsid64,
                             kFolderParent + L"\\Vemo64",
                             kFolderParent + L"\\Vemo64\\@=" + clsid64,
                             L"HKLM\\" + kViewSource + L"\\@=" + editor,
                             L"HKCU\\" + kViewSource + L"\\@=" + editor,
                         }));
    // The library registered is the one in the program folder; the 32-bit one went to the
    // 32-bit regsvr32.
    EXPECT_EQ(DumpValue(HKEY_CLASSES_ROOT, L"CLSID\\" + clsid64 + L"\\InprocServer32", nullptr),
              std::vector<std::wstring>{L"CLSID\\" + clsid64 + L"\\InprocServer32\\@=" + setup.programFolder +
                                        L"VemoShellExt64.dll"});
    EXPECT_EQ(folder.WowArguments(), L"/s\n" + setup.programFolder + L"VemoShellExt.dll\n");
    // The fixture puts no Vemo.exe into the program folder, so this checks the path stored in the
    // link, not a file.
    EXPECT_EQ(ShortcutTarget(setup.sendToFolder + L"Vemo.lnk"), editor);

    for (QV_INTEGRATION_PIECE piece : {QV_INTEGRATION_PIECE::ViewSource, QV_INTEGRATION_PIECE::HtmlEditor,
                                       QV_INTEGRATION_PIECE::FileMenu, QV_INTEGRATION_PIECE::FolderMenu,
                                       QV_INTEGRATION_PIECE::SendTo}) {
        SCOPED_TRACE(static_cast<int>(piece));
        EXPECT_TRUE(SetIntegrated(piece, false, setup));
        EXPECT_FALSE(IsIntegrated(piece, setup));
    }
    // The edit verb is gone, while the open verb set by the test keeps its parent keys alive. The
    // outer parentheses are needed because the preprocessor would split the macro's arguments at
    // the commas inside the braces.
    EXPECT_EQ(IntegrationKeys(), (std::vector<std::wstring>{
                             L"Applications\\Vemo.exe",
                             L"Applications\\Vemo.exe\\shell",
                             L"Applications\\Vemo.exe\\shell\\open",
                             L"Applications\\Vemo.exe\\shell\\open\\command",
                             L"Applications\\Vemo.exe\\shell\\open\\command\\@=x",
                         }));
    // The whole class key must go, not only the InprocServer32 key below it.
    EXPECT_FALSE(RegistryKeyExists(HKEY_CLASSES_ROOT, (L"CLSID\\" + clsid64).c_str()));
    // Without another verb the application key goes with the HTML entry.
    DeleteTestKey(HKEY_CLASSES_ROOT, L"Applications\\Vemo.exe\\shell\\open");
    EXPECT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::HtmlEditor, true, setup));
    EXPECT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::HtmlEditor, false, setup));
    EXPECT_EQ(IntegrationKeys(), std::vector<std::wstring>{});
}

TEST(ShellIntegration, OnlyALibraryOfTheEditorsNameIsUnregistered)
{
    ComApartment com;
    IntegrationFolder folder;
    ASSERT_TRUE(folder.ready);
    // A copy, so that the recorder set below does not reach the fixture: its destructor still
    // unregisters with the regsvr32 that really removes the class.
    QV_INTEGRATION_SETUP setup = folder.setup;
    ASSERT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::FileMenu, true, setup));
    // The class now names another library: unregistering hands regsvr32 the program folder's.
    const std::wstring server = L"CLSID\\" + std::wstring(kShellExtClassText64) + L"\\InprocServer32";
    // The file exists, so a missing file cannot be the reason it is passed over.
    ASSERT_TRUE(WriteBytes(folder.program / L"other.dll", "MZ"));
    SetTestValue(HKEY_CLASSES_ROOT, server, nullptr, folder.program / L"other.dll");
    // Only now, after the real registration above; the recorder would not have written the class.
    setup.regsvr32 = setup.regsvr32Wow;
    // Switching the piece on has already left a record of the 32-bit library, which must not be
    // taken for the result of the unregistering.
    DeleteFileW((folder.program / L"records\\args").c_str());
    EXPECT_FALSE(SetIntegrated(QV_INTEGRATION_PIECE::FileMenu, false, setup));  // the stand-in removes nothing
    EXPECT_EQ(folder.WowArguments(), L"/u\n/s\n" + setup.programFolder + L"VemoShellExt64.dll\n");
}

// The folder item names a class of the shell extension only while a server of that class is
// registered: Explorer would otherwise look for a library that is not there.
TEST(ShellIntegration, TheFolderItemNamesOnlyRegisteredClasses)
{
    ComApartment com;
    IntegrationFolder folder;
    ASSERT_TRUE(folder.ready);
    const QV_INTEGRATION_SETUP& setup = folder.setup;
    // The 32-bit server's key as the 32-bit regsvr32 would write it in the 32-bit view.
    const std::wstring server32 = L"SOFTWARE\\Classes\\CLSID\\" + std::wstring(kShellExtClassText);
    // Plays the part of the 32-bit regsvr32, which the fixture has replaced by a recorder. The
    // assertions inside leave only this lambda, not the test, and require it to return nothing.
    const auto register32 = [&](bool on) {
        if (!on) {
            // Opens the parent in the same 32-bit view the key is written to. Switching off a
            // class that is not there is allowed, so no result is checked.
            RegistryKey classes;
            if (classes.Open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Classes\\CLSID", KEY_READ | KEY_WRITE | KEY_WOW64_32KEY) ==
                ERROR_SUCCESS)
                classes.DeleteTree(kShellExtClassText);
            return;
        }
        RegistryKey key;
        // Without KEY_WOW64_32KEY a 64-bit process would write to the 64-bit view and the 32-bit
        // class would seem missing.
        ASSERT_EQ(key.Create(HKEY_LOCAL_MACHINE, (server32 + L"\\InprocServer32").c_str(),
                             KEY_READ | KEY_WRITE | KEY_WOW64_32KEY),
                  ERROR_SUCCESS);
        ASSERT_EQ(key.SetString(nullptr, setup.programFolder + L"VemoShellExt.dll"), ERROR_SUCCESS);
    };
    const std::wstring folder32 = kFolderParent + L"\\Vemo", folder64 = kFolderParent + L"\\Vemo64";
    struct Case {
        const wchar_t* what;
        bool server64, server32;
        bool shown;  // the folder item is on afterwards
        // Listed with the 32-bit key first, the order in which the loop below collects them.
        std::vector<std::wstring> keys;
    } cases[] = {
        {L"64-bit only", true, false, true, {folder64}},
        {L"both", true, true, true, {folder32, folder64}},
        {L"neither", false, false, false, {}},
    };
    for (const Case& c : cases) {
        // Removes the folder keys of the case before, so that "neither" finds none left over from
        // "both".
        CleanPieces();
        if (c.server64)
            ASSERT_TRUE(RegisterShellExt(setup)) << c.what;
        else
            UnregisterShellExt(setup);
        register32(c.server32);
        // The call reports whether the item is on afterwards: with "neither" it was asked to
        // switch on, yet returns false and writes no key.
        EXPECT_EQ(SetIntegrated(QV_INTEGRATION_PIECE::FolderMenu, true, setup), c.shown) << c.what;
        std::vector<std::wstring> keys;
        for (const std::wstring& key : {folder32, folder64})
            if (RegistryKeyExists(HKEY_CLASSES_ROOT, key.c_str()))
                keys.push_back(key);
        EXPECT_EQ(keys, c.keys) << c.what;
        // Nothing else would remove this class: CleanPieces does not touch it, and the fixture's
        // unregistering only reaches the recorder on the 32-bit side.
        register32(false);
    }
}

// Starts with three pieces on and two off, changes two boxes while the dialog is open, and reads
// the system back after OK.
TEST(ApplicationDialog, ShowsTheSystemAndAppliesOnlyTheChanges)
{
    ComApartment com;
    IntegrationFolder folder;
    ASSERT_TRUE(folder.ready);
    const QV_INTEGRATION_SETUP& setup = folder.setup;
    ASSERT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::FileMenu, true, setup));
    ASSERT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::FolderMenu, true, setup));
    ASSERT_TRUE(SetIntegrated(QV_INTEGRATION_PIECE::SendTo, true, setup));
    // Set to the value the test does not expect, so a step that never ran cannot pass for a
    // disabled box.
    bool shown[5] = {}, folderEnabledAfter = true;
    // DoModal blocks until the dialog closes, so the steps are set up before it. A step returns
    // false as long as the dialog is not found and true once its work is done.
    DialogScript script({
        [&] {
            HWND dialog = DialogScript::Find(kApplicationCaption);
            if (!dialog)
                return false;
            // The order fixes the meaning of shown: 0 is view source, 1 HTML, 2 the file item, 3
            // the folder item, 4 Send To.
            const int ids[] = {IDC_APPLICATION_VIEW_SOURCE, IDC_APPLICATION_HTML_EDITOR, IDC_APPLICATION_FILE_MENU,
                               IDC_APPLICATION_FOLDER_MENU, IDC_APPLICATION_SEND_TO};
            for (int i = 0; i < 5; ++i)
                shown[i] = IsDlgButtonChecked(dialog, ids[i]) == BST_CHECKED;
            DialogScript::Picture(dialog, L"application.bmp");
            // The file item off takes the folder item with it; Send To stays; HTML goes on.
            CheckDlgButton(dialog, IDC_APPLICATION_FILE_MENU, BST_UNCHECKED);
            // CheckDlgButton changes the box without notifying the dialog, so the click is what
            // makes it react and disable the folder item. The HTML box below gets no click: its
            // state when OK is handled has to be enough.
            DialogScript::Click(dialog, IDC_APPLICATION_FILE_MENU);
            CheckDlgButton(dialog, IDC_APPLICATION_HTML_EDITOR, BST_CHECKED);
            return true;
        },
        [&] {
            HWND dialog = DialogScript::Find(kApplicationCaption);
            if (!dialog)
                return false;
            // Read before OK, which closes the window.
            folderEnabledAfter = IsWindowEnabled(GetDlgItem(dialog, IDC_APPLICATION_FOLDER_MENU)) != FALSE;
            DialogScript::Click(dialog, IDOK);
            return true;
        },
    });
    CQVApplicationDlg dialog(nullptr, setup);
    EXPECT_EQ(dialog.DoModal(nullptr), IDOK);
    // If the script stopped early, the values below say nothing about the dialog.
    ASSERT_TRUE(script.Finished() && !script.TimedOut()) << "stopped at step " << script.StepsDone();
    EXPECT_FALSE(shown[0]);
    EXPECT_FALSE(shown[1]);
    EXPECT_TRUE(shown[2] && shown[3] && shown[4]);
    EXPECT_FALSE(folderEnabledAfter);
    EXPECT_FALSE(IsViewSourceEditor());
    EXPECT_TRUE(IsHtmlEditor());
    EXPECT_FALSE(IsShellExtRegistered());
    // The script never unchecked the folder box; its item goes because the file item was switched
    // off.
    EXPECT_FALSE(IsFolderMenuRegistered());
    EXPECT_TRUE(IsSendToRegistered(setup.sendToFolder));
}
