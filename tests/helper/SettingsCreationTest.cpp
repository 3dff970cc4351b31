// Settings creation: exactly the default set is copied into a missing folder, and an existing
// folder is left as the user has it.
#include <gtest/gtest.h>
#include <set>
#include <shlobj.h>
#include "helper/SettingsCreation.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

// Every file and folder under root, as relative paths ("Format\a.ini", "Temp\").
void ListTree(const std::wstring& root, const std::wstring& relative, std::set<std::wstring>& out)
{
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((root + relative + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            out.insert(relative + name + L"\\");
            ListTree(root, relative + name + L"\\", out);
        } else {
            out.insert(relative + name);
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// A program folder with the shipped defaults and things that are not defaults.
void LayOutProgram(const std::wstring& program)
{
    for (const wchar_t* folder : {L"Format", L"Format\\Default", L"keyword", L"resources", L"resources\\skins",
                                  L"Temp", L"Other", L"users"})
        CreateDirectoryW((program + folder).c_str(), nullptr);
    for (const wchar_t* file : {L"Format\\Default\\Standard.ini", L"keyword\\c.kwd", L"resources\\skins\\skin.ini",
                                L"Vemo.ini", L"Mouse.ini", L"accelerator2.dat", L"readme.txt", L"Vemo.exe",
                                L"Other\\x.ini", L"a.init"})
        WriteBytes(program + file, "default");
}

const std::set<std::wstring> kDefaultSet = {
    L"Format\\", L"Format\\Default\\", L"Format\\Default\\Standard.ini", L"keyword\\", L"keyword\\c.kwd",
    L"resources\\", L"resources\\skins\\", L"resources\\skins\\skin.ini", L"Temp\\", L"Vemo.ini", L"Mouse.ini",
    L"accelerator2.dat",
};

TEST(CreateSetting, CopiesExactlyTheDefaultSetIntoAMissingFolder)
{
    ScratchFolder program;
    LayOutProgram(program.Path());
    const std::wstring settings = program / L"users\\taro\\";
    EXPECT_EQ(helper::MakeSettingFolder(settings, program.Path()), helper::QV_SETTINGS_CREATION::Made);
    std::set<std::wstring> made;
    ListTree(settings, L"", made);
    EXPECT_EQ(made, kDefaultSet);
    EXPECT_EQ(ReadBytes(settings + L"Format\\Default\\Standard.ini"), "default");
    // Nothing is left beside it from the copy.
    std::set<std::wstring> users;
    ListTree(program / L"users\\", L"", users);
    EXPECT_EQ(users.count(L"taro\\"), 1u);
    EXPECT_EQ(std::count_if(users.begin(), users.end(), [](const std::wstring& p) { return p.find(L'\\') == p.size() - 1; }), 1);
}

TEST(CreateSetting, LeavesAnExistingFolderAlone)
{
    ScratchFolder program;
    LayOutProgram(program.Path());
    const std::wstring settings = program / L"users\\taro\\";
    // Even an empty folder counts as made: nothing is copied into it.
    ASSERT_EQ(SHCreateDirectoryExW(nullptr, settings.c_str(), nullptr), ERROR_SUCCESS);
    EXPECT_EQ(helper::MakeSettingFolder(settings, program.Path()), helper::QV_SETTINGS_CREATION::AlreadyThere);
    std::set<std::wstring> made;
    ListTree(settings, L"", made);
    EXPECT_TRUE(made.empty());

    ASSERT_TRUE(WriteBytes(settings + L"Vemo.ini", "the user's"));
    EXPECT_TRUE(helper::CreateSettingFolder(settings, program.Path()));
    EXPECT_EQ(ReadBytes(settings + L"Vemo.ini"), "the user's");
}

// The main dialog's button tells the user how it went, naming the folder: made, there already,
// or not made (here under a file, where no folder can be).
TEST(CreateSetting, TheUserIsToldWhatCameOfIt)
{
    ScratchFolder program;
    LayOutProgram(program.Path());
    ASSERT_TRUE(WriteBytes(program / L"afile", "x"));
    struct Case {
        std::wstring settings;
        helper::QV_SETTINGS_CREATION outcome;
        const wchar_t* text;
    } cases[] = {
        {program / L"users\\taro\\", helper::QV_SETTINGS_CREATION::Made, L"ユーザー設定を作成しました。"},
        {program / L"users\\taro\\", helper::QV_SETTINGS_CREATION::AlreadyThere, L"ユーザー設定はすでにあります。"},
        {program / L"afile\\taro\\", helper::QV_SETTINGS_CREATION::Failed, L"ユーザー設定を作成できませんでした。"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(helper::MakeSettingFolder(c.settings, program.Path()), c.outcome) << c.text;
        const std::wstring text = helper::SettingsCreationText(c.outcome, c.settings);
        EXPECT_EQ(text.find(c.text), 0u) << text;
        EXPECT_NE(text.find(c.settings), std::wstring::npos) << text;
    }
}

// The program: the word, with any text after it, makes the folder the settings rule names.
TEST(CreateSetting, CommandMakesThePortableFolder)
{
    HelperProgram program;
    ASSERT_TRUE(program.Ready());
    LayOutProgram(program.Folder());
    ASSERT_TRUE(WriteBytes(program / L"Vemo.portable", ""));
    EXPECT_EQ(program.Run(L"CreateSetting ignored text"), 0);
    std::set<std::wstring> made;
    ListTree(program / L"users\\portable\\", L"", made);
    EXPECT_EQ(made, kDefaultSet);
}

}  // namespace
