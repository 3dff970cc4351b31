// The association registry writes in the Wine prefix's classes root and machine key, read back
// key by key: adding keeps the former owner, writing again keeps the first one, removing gives
// the extension back, the Default Programs registration follows the list, and a write that
// fails or is not allowed leaves a state that works.
#include <gtest/gtest.h>

#include "helper/AssociationInfo.h"
#include "helper/AssociationRegistry.h"
#include "tests/helper/RegistryTestSupport.h"

namespace {

using namespace helper;

// The folder ends in a backslash, and kCommand is that folder plus the program file, quoted
// because the path holds a space. Apply passes the folder while ProgIdLines expects the command,
// so the two constants must change together.
const std::wstring kRegistryProgram = L"C:\\Program Files\\Vemo\\";
const std::wstring kCommand = L"\"C:\\Program Files\\Vemo\\Vemo.exe\" \"%1\"";
// The path stands without its root because it serves twice: as the key that holds the
// registration, and as the data of the Vemo value under RegisteredApplications.
const std::wstring kCapabilities = L"SOFTWARE\\Velqor\\Vemo\\Capabilities";
const std::wstring kDescription =
    L"Vemo はテキストエディタです。関連付け可能な拡張子は、Vemo の「オプション」→[関連付け]で変更できます。";

// The lines of an associated extension's ProgID tree.
std::vector<std::wstring> ProgIdLines(const std::wstring& extension, const std::wstring& typeName,
                                      const std::wstring& icon)
{
    // The ProgID carries the extension without a dot of its own: vemotesta gives Vemo.vemotesta,
    // while the extension's key is .vemotesta.
    const std::wstring p = L"Vemo." + extension;
    // A dump line is either a bare key path or a path followed by name=data, with @ for the
    // unnamed default value. Every key on the way down has its own line, so shell and shell\open
    // are listed although they hold no value.
    return {p,
            p + L"\\@=" + typeName,
            p + L"\\DefaultIcon",
            p + L"\\DefaultIcon\\@=" + icon,
            p + L"\\shell",
            p + L"\\shell\\open",
            p + L"\\shell\\open\\command",
            p + L"\\shell\\open\\command\\@=" + kCommand};
}

// The lines of the Default Programs registration naming the extensions.
std::vector<std::wstring> CapabilityLines(std::initializer_list<std::wstring> extensions)
{
    // The maker's key is listed as well, since it appears and disappears with the registration.
    // RegisteredApplications shows up by its Vemo value alone, without a line for the key itself.
    std::vector<std::wstring> lines = {L"SOFTWARE\\Velqor",
                                       L"SOFTWARE\\Velqor\\Vemo",
                                       L"SOFTWARE\\Velqor\\Vemo\\LocalizedString=Vemo",
                                       kCapabilities,
                                       kCapabilities + L"\\ApplicationName=Vemo",
                                       kCapabilities + L"\\ApplicationDescription=" + kDescription,
                                       kCapabilities + L"\\FileAssociations",
                                       L"SOFTWARE\\RegisteredApplications\\Vemo=" + kCapabilities};
    // Here the value name has the leading dot and the data is the ProgID, for example
    // .vemotesta=Vemo.vemotesta.
    for (const std::wstring& extension : extensions)
        lines.push_back(kCapabilities + L"\\FileAssociations\\." + extension + L"=Vemo." + extension);
    return lines;
}

// Joins groups of expected lines into one list that can be compared with a whole dump, so the
// groups may be given in any order. Duplicates are kept: a line given twice makes the comparison
// fail.
std::vector<std::wstring> Sorted(std::initializer_list<std::vector<std::wstring>> parts)
{
    std::vector<std::wstring> lines;
    for (const auto& part : parts)
        lines.insert(lines.end(), part.begin(), part.end());
    // Plain character order, case-sensitive: lines starting with a dot come first, then SOFTWARE,
    // then Vemo. The dump has to come in this same order for the lists to be equal.
    std::sort(lines.begin(), lines.end());
    return lines;
}

// Runs one change as the dialog would hand it over: the list as loaded, the list as edited, and
// the extensions to take away. A removal is named in removed as well as being absent from edited.
// Default roots are used unless a test replaces one.
QV_APPLY_OUTCOME Apply(const QV_ASSOCIATION_MAP& loaded, const QV_ASSOCIATION_MAP& edited,
                       std::vector<std::wstring> removed = {}, bool withCapabilities = true,
                       const QV_REGISTRY_ROOTS& roots = {})
{
    return ApplyAssociations(QV_ASSOCIATION_CHANGE{loaded, edited, std::move(removed)}, kRegistryProgram, withCapabilities,
                             roots);
}

// The two entries cover both forms of an icon location: a file with a positive index gives
// "C:\icons.dll,3", and an empty file with a negative index gives ",-102", where the comma stays.
const QV_ASSOCIATION_INFO kA{L"A ﾌｧｲﾙ", L"C:\\icons.dll", 3};
const QV_ASSOCIATION_INFO kB{L"B", L"", -102};

// The calls form a chain in which the edited list of one is the loaded list of the next: nothing,
// both, both with a new icon, vemotestb alone, nothing. Each step relies on the registry state the
// one before it left.
TEST(AssociationRegistry, AddsWritesAgainAndRemovesKeepingTheFormerOwners)
{
    AssociationKeys keys;
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", nullptr, L"VemoTest.Owner");
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", L"Content Type", L"text/plain");

    // Two new extensions: one owned by another program, one without a key.
    const QV_ASSOCIATION_MAP both{{L"vemotesta", kA}, {L"vemotestb", kB}};
    QV_APPLY_OUTCOME outcome = Apply({}, both);
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    EXPECT_EQ(outcome.associated, (std::vector<std::wstring>{L"vemotesta", L"vemotestb"}));
    // The two extensions are remembered differently. vemotesta had an owner, so previous-value
    // holds it and there is no previous-key. vemotestb had no key, which is recorded as
    // previous-key=none beside an empty previous-value, so that a removal can tell a key made for
    // it from one that was there before.
    EXPECT_EQ(AssociationKeys::Dump(),
              Sorted({{L".vemotesta", L".vemotesta\\@=Vemo.vemotesta", L".vemotesta\\Content Type=text/plain",
                       L".vemotesta\\previous-value=VemoTest.Owner", L".vemotestb", L".vemotestb\\@=Vemo.vemotestb",
                       L".vemotestb\\previous-key=none", L".vemotestb\\previous-value="},
                      ProgIdLines(L"vemotesta", L"A ﾌｧｲﾙ", L"C:\\icons.dll,3"),
                      ProgIdLines(L"vemotestb", L"B", L",-102"), CapabilityLines({L"vemotesta", L"vemotestb"})}));

    // Written again with another icon: the owner remembered the first time stays.
    QV_ASSOCIATION_MAP changed = both;
    // By now the extension's default is already Vemo.vemotesta. If the second write stored the
    // current default again, the editor would become its own former owner and VemoTest.Owner would
    // be lost.
    changed[L"vemotesta"].iconIndex = 5;
    outcome = Apply(both, changed);
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    const std::vector<std::wstring> dump = AssociationKeys::Dump();
    EXPECT_NE(std::find(dump.begin(), dump.end(), L".vemotesta\\previous-value=VemoTest.Owner"), dump.end());
    EXPECT_NE(std::find(dump.begin(), dump.end(), L"Vemo.vemotesta\\DefaultIcon\\@=C:\\icons.dll,5"), dump.end());

    // Removing one gives it back and takes it off the Default Programs list.
    outcome = Apply(changed, {{L"vemotestb", kB}}, {L"vemotesta"});
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    EXPECT_EQ(outcome.associated, std::vector<std::wstring>{L"vemotestb"});
    // For vemotesta the default is the old owner again, previous-value and the whole ProgID tree
    // are gone, and Content Type was never touched. The marks of vemotestb must survive, as its
    // own removal still needs them.
    EXPECT_EQ(AssociationKeys::Dump(),
              Sorted({{L".vemotesta", L".vemotesta\\@=VemoTest.Owner", L".vemotesta\\Content Type=text/plain",
                       L".vemotestb", L".vemotestb\\@=Vemo.vemotestb", L".vemotestb\\previous-key=none",
                       L".vemotestb\\previous-value="},
                      ProgIdLines(L"vemotestb", L"B", L",-102"), CapabilityLines({L"vemotestb"})}));

    // Removing the last one, whose key was made for it, takes the key away again and
    // unregisters the application with its maker's key.
    outcome = Apply({{L"vemotestb", kB}}, {}, {L"vemotestb"});
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    EXPECT_TRUE(outcome.associated.empty());
    EXPECT_EQ(AssociationKeys::Dump(), Sorted({{L".vemotesta", L".vemotesta\\@=VemoTest.Owner",
                                                L".vemotesta\\Content Type=text/plain"}}));
}

TEST(AssociationRegistry, RemovalsTouchOnlyWhatIsStillTheEditors)
{
    AssociationKeys keys;
    const QV_ASSOCIATION_MAP three{{L"vemotesta", kA}, {L"vemotestb", kB}, {L"vemotestc", kB}};
    ASSERT_EQ(Apply({}, three).result, QV_APPLY_RESULT::Applied);
    // Meanwhile another program took vemotesta over.
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", nullptr, L"Other.File");
    // vemotestd was added and deleted again in the dialog: it was never registered.
    const QV_APPLY_OUTCOME outcome =
        Apply(three, {{L"vemotestc", kB}}, {L"vemotestd", L"vemotesta", L"vemotestb"});
    // Neither the extension that was never registered nor the one taken over counts as a failure,
    // so the result is Applied and not Partial.
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    EXPECT_EQ(outcome.associated, std::vector<std::wstring>{L"vemotestc"});
    // The foreign default Other.File stays, and with it the previous-key and previous-value marks.
    // The editor's own ProgID tree and list entry for vemotesta go all the same. The key of
    // vemotestb had been made for it and disappears completely.
    EXPECT_EQ(AssociationKeys::Dump(),
              Sorted({{L".vemotesta", L".vemotesta\\@=Other.File", L".vemotesta\\previous-key=none",
                       L".vemotesta\\previous-value=", L".vemotestc", L".vemotestc\\@=Vemo.vemotestc",
                       L".vemotestc\\previous-key=none", L".vemotestc\\previous-value="},
                      ProgIdLines(L"vemotestc", L"B", L",-102"), CapabilityLines({L"vemotestc"})}));
}

// Adding an extension and removing it again leaves the registry as it was, whatever was there
// before: no key, another program's key with values of its own, a key with values but no owner,
// a key with a subkey.
TEST(AssociationRegistry, RemovingGivesTheRegistryBackAsItWas)
{
    struct Case {
        const wchar_t* what;
        // A plain function pointer is enough because the lambdas below capture nothing.
        void (*before)();
    } cases[] = {
        {L"no key", [] {}},
        {L"another program's",
         [] {
             SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", nullptr, L"VemoTest.Owner");
             SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", L"Content Type", L"text/plain");
         }},
        {L"values without an owner",
         [] { SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", L"PerceivedType", L"text"); }},
        {L"a subkey", [] { SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta\\ShellNew", L"NullFile", L""); }},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so each case has an object of its own that ends with the case.
        AssociationKeys keys;
        c.before();
        // Taken after the case has set its keys, so it holds exactly the state the removal has to
        // restore.
        const std::vector<std::wstring> before = AssociationKeys::Dump();
        ASSERT_EQ(Apply({}, {{L"vemotesta", kA}}).result, QV_APPLY_RESULT::Applied) << c.what;
        // Applying the unchanged list in between checks that a second pass does not replace what
        // the first one remembered. A failed ASSERT here ends the whole test, including the cases
        // still to come, whereas the EXPECT on the dump lets the loop go on.
        ASSERT_EQ(Apply({{L"vemotesta", kA}}, {{L"vemotesta", kA}}).result, QV_APPLY_RESULT::Applied) << c.what;
        ASSERT_EQ(Apply({{L"vemotesta", kA}}, {}, {L"vemotesta"}).result, QV_APPLY_RESULT::Applied) << c.what;
        EXPECT_EQ(AssociationKeys::Dump(), before) << c.what;
    }
}

TEST(AssociationRegistry, TheMakersKeyStaysWhileAnotherProgramOfItsIsRegistered)
{
    AssociationKeys keys;
    // A sibling below the maker's key is what makes the difference: in the first test the maker's
    // key was empty after the last removal and went away too.
    SetTestValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Velqor\\Other", nullptr, L"kept");
    ASSERT_EQ(Apply({}, {{L"vemotesta", kA}}).result, QV_APPLY_RESULT::Applied);
    ASSERT_EQ(Apply({{L"vemotesta", kA}}, {}, {L"vemotesta"}).result, QV_APPLY_RESULT::Applied);
    EXPECT_EQ(DumpKeys(HKEY_LOCAL_MACHINE, {L"SOFTWARE\\Velqor"}),
              (std::vector<std::wstring>{L"SOFTWARE\\Velqor", L"SOFTWARE\\Velqor\\Other", L"SOFTWARE\\Velqor\\Other\\@=kept"}));
    // Looked up separately, because this value lies outside the tree dumped above.
    EXPECT_TRUE(DumpValue(HKEY_LOCAL_MACHINE, L"SOFTWARE\\RegisteredApplications", L"Vemo").empty());
}

TEST(AssociationRegistry, WithoutCapabilitiesOnlyTheClassesAreWritten)
{
    AssociationKeys keys;
    const QV_APPLY_OUTCOME outcome = Apply({}, {{L"vemotesta", kA}}, {}, false);
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Applied);
    // No SOFTWARE line is expected at all, yet the marks for the former state are written just as
    // they are with the registration.
    EXPECT_EQ(AssociationKeys::Dump(),
              Sorted({{L".vemotesta", L".vemotesta\\@=Vemo.vemotesta", L".vemotesta\\previous-key=none",
                       L".vemotesta\\previous-value="},
                      ProgIdLines(L"vemotesta", L"A ﾌｧｲﾙ", L"C:\\icons.dll,3")}));
}

// A key created volatile refuses lasting subkeys (ERROR_CHILD_MUST_BE_VOLATILE): the way these
// tests make one write of the chain fail.
HKEY CreateVolatileKey(HKEY root, const std::wstring& path)
{
    // Stays null when the creation fails, and the return code is dropped, so callers test the
    // handle. The caller owns it and must close it. The volatile option has no effect on a key
    // that already exists, so the path must be new.
    HKEY key = nullptr;
    RegCreateKeyExW(root, path.c_str(), 0, nullptr, REG_OPTION_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, nullptr);
    return key;
}

TEST(AssociationRegistry, WithoutTheRightToRegisterNothingIsWritten)
{
    AssociationKeys keys;
    // A machine key that takes no lasting key stands for one the user may not write.
    HKEY machine = CreateVolatileKey(HKEY_CURRENT_USER, L"Software\\VemoTests\\Machine");
    ASSERT_NE(machine, nullptr);
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", nullptr, L"VemoTest.Owner");
    const std::vector<std::wstring> before = AssociationKeys::Dump();
    QV_REGISTRY_ROOTS roots;
    // Just the machine root is replaced. The classes root can still be written, so an unchanged
    // dump means that the refused registration also kept the extension from being changed.
    roots.machine = machine;
    const QV_APPLY_OUTCOME outcome = Apply({}, {{L"vemotesta", kA}}, {}, true, roots);
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::NotAllowed);
    EXPECT_EQ(outcome.failure.key, L"SOFTWARE\\RegisteredApplications");
    EXPECT_EQ(AssociationKeys::Dump(), before);
    RegCloseKey(machine);
    DeleteTestKey(HKEY_CURRENT_USER, L"Software\\VemoTests");
}

TEST(AssociationRegistry, AWriteThatFailsLeavesTheExtensionWithItsOwnerAndTheRestDone)
{
    AssociationKeys keys;
    // vemotestb's ProgID cannot take its "DefaultIcon"; vemotestc's key holds a number as its
    // owner, which cannot be kept as a previous value.
    HKEY progId = CreateVolatileKey(HKEY_CLASSES_ROOT, L"Vemo.vemotestb");
    ASSERT_NE(progId, nullptr);
    // Closing the handle does not delete the key: it stays volatile and makes the later write of
    // DefaultIcon fail.
    RegCloseKey(progId);
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotestb", nullptr, L"VemoTest.Owner");
    HKEY numbered = nullptr;
    // Written with the API directly because the default value has to be a REG_DWORD here, while
    // SetTestValue is used for text.
    ASSERT_EQ(RegCreateKeyExW(HKEY_CLASSES_ROOT, L".vemotestc", 0, nullptr, 0, KEY_WRITE, nullptr, &numbered, nullptr),
              ERROR_SUCCESS);
    const DWORD number = 7;
    RegSetValueExW(numbered, nullptr, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(numbered);

    const QV_APPLY_OUTCOME outcome = Apply({}, {{L"vemotesta", kA}, {L"vemotestb", kB}, {L"vemotestc", kB}});
    // Two of the three extensions fail, but the outcome has room for one failure, and it is the
    // one of vemotestb.
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Partial);
    EXPECT_EQ(outcome.failure.key, L"Vemo.vemotestb\\DefaultIcon");
    EXPECT_EQ(outcome.failure.error, ERROR_CHILD_MUST_BE_VOLATILE);
    // Only vemotesta points at the editor, and only it is on the Default Programs list.
    EXPECT_EQ(outcome.associated, std::vector<std::wstring>{L"vemotesta"});
    const std::vector<std::wstring> dump = AssociationKeys::Dump();
    // The dump shows a value that is not text by its type number, and REG_DWORD is 4. The line for
    // vemotestc therefore proves that its numeric default was left in place.
    for (const wchar_t* line : {L".vemotestb\\@=VemoTest.Owner", L".vemotestc\\@=<type 4>", L".vemotesta\\@=Vemo.vemotesta",
                                L"SOFTWARE\\Velqor\\Vemo\\Capabilities\\FileAssociations\\.vemotesta=Vemo.vemotesta"})
        EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
    // A failed extension must leave no remembered owner behind and must not be offered in Default
    // Programs, where its entry would name a ProgID that is not complete.
    for (const wchar_t* line : {L".vemotestb\\previous-value=VemoTest.Owner",
                                L"SOFTWARE\\Velqor\\Vemo\\Capabilities\\FileAssociations\\.vemotestb=Vemo.vemotestb",
                                L"SOFTWARE\\Velqor\\Vemo\\Capabilities\\FileAssociations\\.vemotestc=Vemo.vemotestc"})
        EXPECT_EQ(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
}

// A remembered owner that cannot be read (another type, too long) is no empty owner: the removal
// leaves the extension, its ProgID and the remembered value as they are and says what failed.
TEST(AssociationRegistry, ARemovalWhoseFormerOwnerCannotBeReadKeepsTheExtensionsDefault)
{
    AssociationKeys keys;
    SetTestValue(HKEY_CLASSES_ROOT, L".vemotesta", nullptr, L"VemoTest.Owner");
    ASSERT_EQ(Apply({}, {{L"vemotesta", kA}}).result, QV_APPLY_RESULT::Applied);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, L".vemotesta", 0, KEY_WRITE, &key), ERROR_SUCCESS);
    const DWORD number = 7;
    // Replaces both the data and the type of the owner text that the first Apply stored, which
    // leaves a value that exists but cannot be read as text.
    RegSetValueExW(key, L"previous-value", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), sizeof number);
    RegCloseKey(key);

    const QV_APPLY_OUTCOME outcome = Apply({{L"vemotesta", kA}}, {}, {L"vemotesta"});
    EXPECT_EQ(outcome.result, QV_APPLY_RESULT::Partial);
    EXPECT_EQ(outcome.failure.key, L".vemotesta");
    // The edited list is empty, yet the extension is still reported as associated, because its
    // default goes on naming the editor's ProgID.
    EXPECT_EQ(outcome.associated, std::vector<std::wstring>{L"vemotesta"});
    const std::vector<std::wstring> dump = AssociationKeys::Dump();
    // The command key has to stay along with the default: deleting the ProgID while the extension
    // still points at it would leave the file type with nothing to open it.
    for (const wchar_t* line : {L".vemotesta\\@=Vemo.vemotesta", L".vemotesta\\previous-value=<type 4>",
                                L"Vemo.vemotesta\\shell\\open\\command"})
        EXPECT_NE(std::find(dump.begin(), dump.end(), line), dump.end()) << line;
}

TEST(AssociationRegistry, NamesThatAreNoPlainExtensionAreNeverKeys)
{
    AssociationKeys keys;
    // Refused names are mixed with a good one to show that they are skipped without stopping the
    // rest. A backslash separates keys in a registry path, so "vemotesta\shell" would otherwise
    // create .vemotesta and a subkey below it.
    const QV_APPLY_OUTCOME outcome =
        Apply({}, {{L"", kA}, {L"vemotesta\\shell", kA}, {L"*", kA}, {L"vemotestb", kB}}, {}, false);
    EXPECT_EQ(outcome.associated, std::vector<std::wstring>{L"vemotestb"});
    // These are the keys the refused names would have produced, the parents of the backslash case
    // included.
    for (const wchar_t* key : {L"Vemo.", L".vemotesta", L"Vemo.vemotesta", L"Vemo.*", L".*"}) {
        HKEY found = nullptr;
        EXPECT_NE(RegOpenKeyExW(HKEY_CLASSES_ROOT, key, 0, KEY_READ, &found), ERROR_SUCCESS) << key;
        if (found)
            RegCloseKey(found);
    }
}

TEST(AssociationInfo, ExtensionNamesIconsAndTheChangeTest)
{
    for (const wchar_t* plain : {L"txt", L"C", L"c++", L"tar-gz", L"a_1"})
        EXPECT_TRUE(IsPlainExtension(plain)) << plain;
    // Refused are the empty name, spaces, a backslash, a wildcard, an inner dot, a percent sign
    // and letters outside ASCII.
    for (const wchar_t* refused : {L"", L" ini", L"txt\\shell", L"*", L"a.b", L"テキスト", L"a b", L"x%s"})
        EXPECT_FALSE(IsPlainExtension(refused)) << refused;
    // Length is limited too: 65 letters are refused although each letter alone would pass.
    EXPECT_FALSE(IsPlainExtension(std::wstring(65, L'a')));

    const struct {
        const wchar_t* extension;
        // Index 1 is the fallback for unknown and empty names. The lookup is case-sensitive, so
        // "txt" gives 2 but "TXT" gives 1.
        int index;
    } icons[] = {{L"txt", 2}, {L"c", 3}, {L"cpp", 4}, {L"h", 5}, {L"ini", 6}, {L"log", 7},
                 {L"csv", 8}, {L"tsv", 9}, {L"TXT", 1}, {L"java", 1}, {L"", 1}};
    for (const auto& icon : icons)
        EXPECT_EQ(GetDefaultIconIndex(icon.extension), icon.index) << icon.extension;

    // The split is at the last comma, so the one in "C:\a,b\icons.dll,-102" stays in the file.
    // Without a comma the whole text is read as the index: "7" gives 7, and "C:\x.exe" gives no
    // file and 0. Nothing after the comma also gives 0.
    const struct {
        const wchar_t* value;
        const wchar_t* file;
        int index;
    } locations[] = {
        {L"C:\\a,b\\icons.dll,-102", L"C:\\a,b\\icons.dll", -102},
        {L"C:\\x.exe", L"", 0},
        {L"7", L"", 7},
        {L"", L"", 0},
        {L"C:\\x.exe,", L"C:\\x.exe", 0},
    };
    for (const auto& l : locations) {
        // Neither start value is an expected result, so a case passes only if both outputs are
        // really written, even for empty input.
        std::wstring file = L"unset";
        int index = 99;
        SplitIconLocation(l.value, file, index);
        EXPECT_EQ(file, l.file) << l.value;
        EXPECT_EQ(index, l.index) << l.value;
    }

    const QV_ASSOCIATION_MAP loaded{{L"txt", kA}, {L"log", kB}};
    QV_ASSOCIATION_MAP same = loaded;
    EXPECT_FALSE(IsAssociationListChanged(loaded, same));
    // Only the case of the letters differs from kA's file. Windows would find the same file, but
    // the comparison is exact and reports a change.
    same[L"txt"].iconFile = L"C:\\ICONS.dll";
    EXPECT_TRUE(IsAssociationListChanged(loaded, same));
    QV_ASSOCIATION_MAP fewer{{L"txt", kA}};
    EXPECT_TRUE(IsAssociationListChanged(loaded, fewer));

    // Semicolons separate the names, spaces and tabs around a name are cut off, and the empty
    // piece between two semicolons is dropped. The order of typing is kept.
    EXPECT_EQ(SplitExtensionText(L" txt ;;log;\tini "), (std::vector<std::wstring>{L"txt", L"log", L"ini"}));
}

}  // namespace
