// Portable conversion: the folder is renamed first and the marker changed after it; a refusal
// or a failure changes nothing, and converting twice gives the first state back.
#include <gtest/gtest.h>
#include "helper/PortableConversion.h"
#include "tests/helper/HelperTestSupport.h"

namespace {

using helper::ConvertPortableSettings;
using helper::QV_CONVERT_RESULT;

// The state of a program folder as three flags, in the order the braces below use: {true, true,
// false} is a marker and a portable folder but no user folder. The defaulted comparison lets a
// test check all three at once.
struct Layout {
    bool marker;
    bool portable;  // "users\portable" exists
    bool user;      // "users\taro" exists
    bool operator==(const Layout&) const = default;
};

// The path must end in a backslash, because names are appended directly. A file and a folder both
// count as existing, which the failed marker case relies on.
Layout Look(const std::wstring& program)
{
    auto exists = [&](const wchar_t* name) { return GetFileAttributesW((program + name).c_str()) != INVALID_FILE_ATTRIBUTES; };
    return Layout{exists(L"Vemo.portable"), exists(L"users\\portable"), exists(L"users\\taro")};
}

// Builds a layout inside an existing folder. "users" comes first because CreateDirectoryW makes
// one level only, and it is made even when no flag is set.
void Make(const std::wstring& program, const Layout& layout)
{
    CreateDirectoryW((program + L"users").c_str(), nullptr);
    if (layout.marker)
        WriteBytes(program + L"Vemo.portable", "");
    if (layout.portable) {
        CreateDirectoryW((program + L"users\\portable").c_str(), nullptr);
        // The content names the folder the file was born in, so after a rename it still tells
        // where the settings came from.
        WriteBytes(program + L"users\\portable\\Vemo.ini", "portable");
    }
    if (layout.user) {
        CreateDirectoryW((program + L"users\\taro").c_str(), nullptr);
        WriteBytes(program + L"users\\taro\\Vemo.ini", "taro");
    }
}

// GoogleTest finds this by its name and uses it in failure messages: {true, true, false} prints as
// 110.
void PrintTo(const Layout& l, std::ostream* os) { *os << l.marker << l.portable << l.user; }

TEST(PortableConversion, RenamesThenMarks)
{
    const struct {
        const char* what;
        Layout before;
        bool installed;
        bool editorRunning;
        QV_CONVERT_RESULT result;
        Layout after;
    } cases[] = {
        {"to portable", {false, false, true}, false, false, QV_CONVERT_RESULT::ToPortable, {true, true, false}},
        {"to the user's", {true, true, false}, false, false, QV_CONVERT_RESULT::ToPerUser, {false, false, true}},
        {"no folder yet", {true, false, false}, false, false, QV_CONVERT_RESULT::ToPerUser, {false, false, false}},
        {"the target folder exists", {true, true, true}, false, false, QV_CONVERT_RESULT::Failed, {true, true, true}},
        {"installed copy", {false, false, true}, true, false, QV_CONVERT_RESULT::Installed, {false, false, true}},
        {"editor running", {false, false, true}, false, true, QV_CONVERT_RESULT::EditorRunning, {false, false, true}},
    };
    for (const auto& c : cases) {
        ScratchFolder root;
        // The program sits one level below the scratch root so that the root can play the Program
        // Files folder in the installed case.
        const std::wstring program = root / L"Vemo\\";
        CreateDirectoryW(program.c_str(), nullptr);
        Make(program, c.before);
        QV_SETTINGS_FOLDER_INPUT input;
        input.programFolder = program;
        // Installed: the program folder's parent is a Program Files folder.
        input.programFilesFolders = {c.installed ? root.Path().substr(0, root.Path().size() - 1) : L"C:\\Program Files"};
        input.userName = L"taro";
        // Whether the editor runs is passed in, so no editor process is needed.
        EXPECT_EQ(ConvertPortableSettings(input, c.editorRunning).result, c.result) << c.what;
        EXPECT_EQ(Look(program), c.after) << c.what;
        // "taro" inside the portable folder shows that the user's folder itself was moved, not a
        // new one made.
        if (c.result == QV_CONVERT_RESULT::ToPortable) {
            EXPECT_EQ(ReadBytes(program + L"users\\portable\\Vemo.ini"), "taro");
        }
    }
}

TEST(PortableConversion, TwiceGivesTheFirstStateBackAndAFailedMarkerUndoesTheRename)
{
    ScratchFolder program;
    Make(program.Path(), {false, false, true});
    // No Program Files folders are given here, and the conversion goes ahead instead of answering
    // Installed.
    QV_SETTINGS_FOLDER_INPUT input;
    input.programFolder = program.Path();
    input.userName = L"taro";
    EXPECT_EQ(ConvertPortableSettings(input, false).result, QV_CONVERT_RESULT::ToPortable);
    EXPECT_EQ(ConvertPortableSettings(input, false).result, QV_CONVERT_RESULT::ToPerUser);
    // The flags went from 001 to 110 and back to 001, and the file came along both ways.
    EXPECT_EQ(Look(program.Path()), (Layout{false, false, true}));
    EXPECT_EQ(ReadBytes(program / L"users\\taro\\Vemo.ini"), "taro");

    // The marker cannot be removed (a folder holds its name): the folder is renamed back.
    ScratchFolder other;
    // The marker flag stays false because a folder takes that name next, and a file already there
    // would make CreateDirectoryW fail.
    Make(other.Path(), {false, true, false});
    ASSERT_TRUE(CreateDirectoryW((other / L"Vemo.portable").c_str(), nullptr));
    input.programFolder = other.Path();
    const auto outcome = ConvertPortableSettings(input, false);
    EXPECT_EQ(outcome.result, QV_CONVERT_RESULT::Failed);
    // On this failure the outcome names the path that stopped it, the marker, and not the settings
    // folder.
    EXPECT_EQ(outcome.folder, other / L"Vemo.portable");
    // The first flag is true because of the folder holding the marker's name. Had the rename
    // stayed, this would read 101.
    EXPECT_EQ(Look(other.Path()), (Layout{true, true, false}));
    EXPECT_EQ(ReadBytes(other / L"users\\portable\\Vemo.ini"), "portable");
}

}  // namespace
