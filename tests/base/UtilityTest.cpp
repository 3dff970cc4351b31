// Shared helpers: URL escaping, link classification, splitting, labels, file queries.
#include <gtest/gtest.h>
#include <windows.h>
#include <shlobj.h>
#include <shellapi.h>
#include <sddl.h>
#include <string>
#include <vector>
#include "base/Utility.h"
#include "tests/support/FileBytes.h"
#include "tests/support/TempFolderAndBox.h"

TEST(UrlEncode, EscapesEveryUtf8Byte)
{
    // maxChars limits the escaped result, not the input. The value 5120 leaves ample room and
    // keeps the limit out of the rows that test only the escaping.
    struct Case {
        const wchar_t* text;
        size_t maxChars;
        const wchar_t* expected;
    } cases[] = {
        {L"a b", 5120, L"%61%20%62"},
        {L"AZ", 5120, L"%41%5A"},
        {L"", 5120, L""},
        {L"\x3042", 5120, L"%E3%81%82"},
        {L"\xD83D\xDE00", 5120, L"%F0%9F%98%80"},   // a pair is one character
        {L"abc", 7, L"%61%62"},                       // cut at the last whole escape
        {L"a\x3042", 11, L"%61"},                      // never inside a character
        {L"\xD83D\xDE00x", 12, L"%F0%9F%98%80"},
    };
    // Each UTF-8 byte takes three characters, letters included. With a limit of 7, "abc" keeps two
    // escapes, 6 characters. In the next row the second character needs 9 more after the first 3,
    // and 12 exceeds 11, so it is dropped whole. The last row shows that a limit of 12 can be
    // filled exactly.
    for (const Case& c : cases)
        EXPECT_EQ(UrlEncode(c.text, c.maxChars), c.expected) << c.text;
}

TEST(ClassifyLink, OnlyWebAndMailSchemesReachTheShell)
{
    struct Case {
        const wchar_t* text;
        QV_LINK_KIND kind;
        const wchar_t* target;
    } cases[] = {
        {L"http://example.com/", QV_LINK_WEB, L"http://example.com/"},
        {L"HTTPS://example.com/", QV_LINK_WEB, L"HTTPS://example.com/"},
        {L"ftp://example.com/f", QV_LINK_WEB, L"ftp://example.com/f"},
        {L"ttp://example.com/", QV_LINK_WEB, L"http://example.com/"},
        {L"TP://example.com/", QV_LINK_WEB, L"http://example.com/"},
        {L"mailto:a@example.com", QV_LINK_MAIL, L"mailto:a@example.com"},
        {L"http://x/\" --flag \"", QV_LINK_WEB, L"http://x/%22 --flag %22"},
        {L"mailto:a@x\"b", QV_LINK_MAIL, L"mailto:a@x%22b"},
        {L"C:\\dir\\file.txt", QV_LINK_LOCAL_PATH, L"C:\\dir\\file.txt"},
        {L"\\\\server\\share\\x.exe", QV_LINK_LOCAL_PATH, L"\\\\server\\share\\x.exe"},
        {L"file:///C:/dir/run.exe", QV_LINK_LOCAL_PATH, L"C:\\dir\\run.exe"},
        {L"javascript:alert(1)", QV_LINK_OTHER, L"javascript:alert(1)"},
        {L"ms-settings:display", QV_LINK_OTHER, L"ms-settings:display"},
        {L"", QV_LINK_OTHER, L""},
    };
    // The target is filled in for every kind, also for QV_LINK_OTHER, so the kind is what tells a
    // caller whether to open it. Addresses that lost their first letters when selected get them
    // back. Quotes become %22, so the target cannot end a quoted argument early, and a file
    // address turns into a path with backslashes.
    for (const Case& c : cases) {
        std::wstring target;
        EXPECT_EQ(ClassifyLink(c.text, target), c.kind) << c.text;
        EXPECT_EQ(target, c.target) << c.text;
    }
}

TEST(QuoteArgument, ReadsBackAsOneArgument)
{
    // The hard cases are a backslash at the end, which would swallow the closing quote unless
    // doubled, and backslashes directly before a quote. In the fourth text two backslashes and a
    // quote have to become five backslashes and a quote. The empty text still needs a pair of
    // quotes, or the argument would vanish.
    const wchar_t* texts[] = {
        L"http://example.com/?a=1&b=2",
        L"http://example.com/\" --evil \"x",
        L"C:\\dir with blanks\\",
        L"a\\\\\"b",
        L"",
    };
    for (const wchar_t* text : texts) {
        // A program name has to come first, because CommandLineToArgvW reads the first argument by
        // simpler rules in which a backslash does not escape a quote.
        std::wstring line = L"browser.exe " + QuoteArgument(text);
        int argc = 0;
        LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
        ASSERT_NE(argv, nullptr);
        EXPECT_EQ(argc, 2) << text;
        // When the quoting breaks, the count can be 1, and there would be no second argument to
        // compare.
        if (argc == 2) {
            EXPECT_STREQ(argv[1], text);
        }
        // The array and its strings are one block of memory, so this single call frees them all.
        LocalFree(argv);
    }
}

TEST(WebLookup, BuildsHttpsUrlsWithEscapedText)
{
    std::wstring google = BuildWebLookupUrl(QV_WEB_LOOKUP_GOOGLE_JA, L"a b");
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // the prefix.
    EXPECT_EQ(google.rfind(L"https://", 0), 0u);
    EXPECT_NE(google.find(L"/search?hl=ja&lr=lang_ja&q=%61%20%62"), std::wstring::npos);
    std::wstring all = BuildWebLookupUrl(QV_WEB_LOOKUP_GOOGLE_ALL, L"a");
    EXPECT_NE(all.find(L"/search?hl=ja&q=%61"), std::wstring::npos);
    std::wstring yahoo = BuildWebLookupUrl(QV_WEB_LOOKUP_YAHOO_DICT, L"a");
    EXPECT_NE(yahoo.find(L"/dsearch?enc=UTF-8&p=%61&stype=0&dtype=2 "), std::wstring::npos);
    std::wstring eijiro = BuildWebLookupUrl(QV_WEB_LOOKUP_EIJIRO, L"a");
    EXPECT_NE(eijiro.find(L"/%61/UTF-8/?ref=sa"), std::wstring::npos);
    for (const std::wstring& url : {all, yahoo, eijiro})
        EXPECT_EQ(url.rfind(L"https://", 0), 0u);

    // A number outside the known lookups gives an empty address, on either side of the range.
    EXPECT_TRUE(BuildWebLookupUrl(4, L"a").empty());
    EXPECT_TRUE(BuildWebLookupUrl(-1, L"a").empty());

    // A huge selection is cut, and the tail still ends the address.
    std::wstring huge(10000, L'x');
    // Escaped, the 10000 letters would take 30000 characters. The text has to be cut before the
    // tail is added: cutting the finished address would lose the tail, whose 14 characters are
    // compared below.
    std::wstring cut = BuildWebLookupUrl(QV_WEB_LOOKUP_EIJIRO, huge);
    EXPECT_LE(cut.size(), 5120u);
    EXPECT_EQ(cut.substr(cut.size() - 14), L"/UTF-8/?ref=sa");
}

TEST(SplitString, KeepsInnerEmptyPiecesOnly)
{
    struct Case {
        const wchar_t* text;
        std::vector<std::wstring> pieces;
    } cases[] = {
        {L"", {}},
        {L",", {L""}},
        {L"a,,b,", {L"a", L"", L"b"}},
        {L",a", {L"", L"a"}},
        {L"abc", {L"abc"}},
        {L"a,b,,", {L"a", L"b", L""}},
    };
    // A separator ends a piece rather than standing between two. So "," gives one empty piece,
    // "a,b,," gives three, and a text that ends in a separator gets no further empty piece after
    // it. The empty text gives no pieces at all.
    for (const Case& c : cases)
        EXPECT_EQ(SplitString(c.text, L','), c.pieces) << c.text;
}

TEST(AsciiNoCase, FoldsOnlyAsciiLetters)
{
    const struct {
        const wchar_t* text;
        const wchar_t* prefix;
        bool equal;
        bool startsWith;
    } cases[] = {
        {L"MAILTO", L"mailto", true, true},
        {L"C:\\Users\\A\\Macro\\x.js", L"c:\\users\\a\\macro", false, true},
        {L"\x00C9", L"\x00E9", false, false},  // accented letters stay as they are
        {L"[", L"{", false, false},              // 0x5B and 0x7B are no letters
        {L"ab", L"abc", false, false},
        {L"", L"", true, true},
    };
    // Folding by simply setting bit 0x20 would pass the letters but fail two of the rows: 0x5B and
    // 0x7B differ by just that bit, and so do 0xC9 and 0xE9. A prefix longer than the text never
    // matches, while an empty one does.
    for (const auto& c : cases) {
        EXPECT_EQ(EqualsAsciiNoCase(c.text, c.prefix), c.equal) << c.text;
        EXPECT_EQ(StartsWithAsciiNoCase(c.text, c.prefix), c.startsWith) << c.text;
    }
}

TEST(SamePath, EveryLetterWithoutRegardToCase)
{
    const struct {
        const wchar_t* a;
        const wchar_t* b;
        bool same;
    } cases[] = {
        {L"C:\\Work\\a.txt", L"c:\\work\\A.TXT", true},
        {L"C:\\r\u00e9sum\u00e9.txt", L"C:\\R\u00c9SUM\u00c9.TXT", true},  // beyond ASCII, as the file system folds
        {L"C:\\\uff41.txt", L"C:\\\uff21.txt", true},                        // full-width letters fold too
        {L"C:\\a.txt", L"C:\\a.txt ", false},
        {L"C:\\a.txt", L"C:\\b.txt", false},
        {L"", L"", true},
    };
    // The path is printed through PrintToString, so that names with letters beyond ASCII stay
    // readable in the failure text.
    for (const auto& c : cases)
        EXPECT_EQ(SamePath(c.a, c.b), c.same) << testing::PrintToString(std::wstring(c.a));
}

TEST(GetColumnLabel, LettersThenNumbers)
{
    struct Case {
        int index;
        const wchar_t* label;
    } cases[] = {
        {0, L"A"}, {25, L"Z"}, {26, L"AA"}, {27, L"AB"}, {51, L"AZ"}, {52, L"BA"},
        {701, L"ZZ"}, {702, L"703"}, {9999, L"10000"}, {-1, L"0"},
    };
    // The index counts from 0. One letter covers 0 to 25 and two letters the next 676, up to 701.
    // From 702 on the label is the index plus 1 as a number, hence 703, and the same sum turns -1
    // into 0.
    for (const Case& c : cases)
        EXPECT_EQ(GetColumnLabel(c.index), c.label) << c.index;
}

TEST(CenterRectPosition, CentresAndStaysInsideTheWorkArea)
{
    RECT work{0, 0, 1000, 800};
    struct Case {
        RECT area;
        int width, height;
        LONG x, y;
    } cases[] = {
        {{100, 100, 500, 400}, 200, 100, 200, 200},   // over the owner
        {{0, 0, 1000, 800}, 200, 100, 400, 350},      // over the work area
        {{-300, -300, -100, -100}, 200, 100, 0, 0},   // owner off the top-left
        {{900, 700, 1200, 900}, 200, 100, 800, 700},  // owner off the bottom-right
        {{0, 0, 100, 100}, 1200, 900, 0, 0},          // bigger than the work area: top-left
    };
    // First row: the area's centre is 300, 250, so a box of 200 by 100 starts at 200, 200. Off the
    // bottom right the start would be 950, 750 and is pulled back to 800, 700. For a box larger
    // than the work area the left and top limits have to win, or its title would lie off the
    // screen.
    for (const Case& c : cases) {
        POINT p = CenterRectPosition(c.area, work, c.width, c.height);
        EXPECT_EQ(p.x, c.x);
        EXPECT_EQ(p.y, c.y);
    }
}

TEST(FileQueries, ReadTimeAndSizeWithoutBlockingOthers)
{
    std::wstring folder = TempFolder(L"VemoUtilityTest");
    std::wstring path = folder + L"held.txt";
    WriteBytes(path, "0123456789", 10);

    // Another program holds the file open without sharing.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    // The test has to stop here if the file could not be opened, because without the exclusive
    // handle the queries below would pass without proving anything.
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    SYSTEMTIME time{};
    DWORD size = 0;
    // While the handle is held with no sharing, opening the file to read its data would fail. The
    // query therefore has to work without such an open.
    EXPECT_TRUE(GetFileWriteTime(path, time, &size));
    EXPECT_EQ(size, 10u);
    EXPECT_GE(time.wYear, 2000);
    EXPECT_EQ(GetFileSizeByPath(path), 10u);
    // Closed before the write check further down asks about the same path, so that check meets a
    // file nobody holds.
    CloseHandle(held);

    // A read-only file reports its real size.
    std::wstring readOnly = folder + L"readonly.txt";
    // A run that was broken off may have left the file read-only, and then the new bytes could not
    // be written. On a first run the file is missing and this call fails without harm.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);
    WriteBytes(readOnly, "abc", 3);
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_READONLY);
    EXPECT_EQ(GetFileSizeByPath(readOnly), 3u);
    size = 0;
    EXPECT_TRUE(GetFileWriteTime(readOnly, time, &size));
    EXPECT_EQ(size, 3u);
    // The attribute is taken off again so that the file can be overwritten or deleted later.
    SetFileAttributesW(readOnly.c_str(), FILE_ATTRIBUTE_NORMAL);

    // A missing file leaves the outputs alone.
    SYSTEMTIME untouched{};
    // Values no query would deliver here, 1234 and 77, so that any write to the outputs shows up.
    untouched.wYear = 1234;
    size = 77;
    EXPECT_FALSE(GetFileWriteTime(folder + L"missing.txt", untouched, &size));
    EXPECT_EQ(untouched.wYear, 1234);
    EXPECT_EQ(size, 77u);
    // A size of 0 also stands for failure. A caller who has to know whether the file exists needs
    // the result of GetFileWriteTime instead.
    EXPECT_EQ(GetFileSizeByPath(folder + L"missing.txt"), 0u);

    // The user's own temporary folder is writable, for an existing and a new file alike.
    EXPECT_FALSE(IsWriteAccessDenied(path));
    EXPECT_FALSE(IsWriteAccessDenied(folder + L"new.txt"));
}

TEST(FileQueries, WriteAccessDeniedByTheFilesOwnAccessList)
{
    std::wstring folder = TempFolder(L"VemoAccessTest");
    std::wstring path = folder + L"guarded.txt";
    WriteBytes(path, "x", 1);
    // Everyone may do anything but write the data: the documented way to refuse writes to a file.
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // The list is protected, so no inherited entries are added to it. Entries are evaluated in
    // order, so the refusal of writing has to come before the entry that grants everything.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(D;;FW;;;WD)(A;;FA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
    ASSERT_TRUE(SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor));
    // The conversion allocates the descriptor and the caller has to free it. By now the file has
    // its own copy of the list.
    LocalFree(descriptor);
    EXPECT_TRUE(IsWriteAccessDenied(path));

    // Refusing writes does not cover changing the access list, so the list can still be replaced.
    // The second one only grants, and the same file must now count as writable, which shows that
    // the answer came from the list.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:P(A;;FA;;;WD)", SDDL_REVISION_1, &descriptor,
                                                                     nullptr));
    SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor);
    LocalFree(descriptor);
    EXPECT_FALSE(IsWriteAccessDenied(path));
    DeleteFileW(path.c_str());
}

TEST(LoadSystemLibrary, NeverTakesACopyFromTheCurrentFolder)
{
    wchar_t system[MAX_PATH];
    ASSERT_GT(GetSystemDirectoryW(system, MAX_PATH), 0u);
    // A library that exists only in the current folder, as one planted in a downloads folder.
    std::wstring folder = TempFolder(L"VemoPlantedLibrary");
    std::wstring planted = folder + L"vemo-planted.dll";
    // The copy is a real library, so the plain search can truly load it. An invalid file would
    // fail to load from anywhere and prove nothing.
    ASSERT_TRUE(CopyFileW((std::wstring(system) + L"\\dwmapi.dll").c_str(), planted.c_str(), FALSE));
    wchar_t previous[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, previous);
    // The current folder belongs to the whole process, which is why the old one is saved first and
    // put back right after the two loads.
    ASSERT_TRUE(SetCurrentDirectoryW(folder.c_str()));
    // This is the control: if the plain search did not find the copy, the null result on the next
    // line would say nothing, and the test reports that as a failure of its own.
    HMODULE bare = LoadLibraryW(L"vemo-planted.dll");  // what the plain search would do
    EXPECT_EQ(LoadSystemLibrary(L"vemo-planted.dll"), nullptr);
    SetCurrentDirectoryW(previous);
    if (bare)
        FreeLibrary(bare);
    else
        ADD_FAILURE() << "the plain search did not find the planted copy";
    // Deleting comes after FreeLibrary, since Windows does not delete the file of a library that
    // is still loaded.
    DeleteFileW(planted.c_str());

    const struct {
        const wchar_t* name;
        bool loads;
    } cases[] = {
        {L"kernel32.dll", true},
        {L"..\\kernel32.dll", false},
        {L"C:kernel32.dll", false},
        {L"", false},
        {nullptr, false},
    };
    // Only a bare file name is loaded. A name with a folder or a drive part, an empty one and a
    // null pointer all give null rather than a crash.
    for (const auto& c : cases) {
        HMODULE module = LoadSystemLibrary(c.name);
        EXPECT_EQ(module != nullptr, c.loads) << (c.name ? c.name : L"(null)");
        // Each successful load adds a reference to the module, which has to be given back even for
        // one that stays loaded anyway.
        if (module)
            FreeLibrary(module);
    }
}

TEST(ResolveShellLink, GivesTheTargetOfAShortcut)
{
    // The shell link object is a COM object, so this thread has to enter an apartment before
    // creating it. The call also succeeds if COM was already set up, and in both cases it is
    // balanced at the end.
    ASSERT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)));
    std::wstring folder = TempFolder(L"VemoLinkTest");
    std::wstring target = folder + L"target.txt";
    WriteBytes(target, "x", 1);
    std::wstring linkPath = folder + L"target.lnk";

    IShellLinkW* link = nullptr;
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                           reinterpret_cast<void**>(&link))));
    link->SetPath(target.c_str());
    IPersistFile* file = nullptr;
    // Saving belongs to a second interface of the same object. It holds its own reference, so both
    // are released once the shortcut is on disk.
    ASSERT_TRUE(SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file))));
    ASSERT_TRUE(SUCCEEDED(file->Save(linkPath.c_str(), TRUE)));
    file->Release();
    link->Release();

    std::wstring resolved;
    EXPECT_TRUE(ResolveShellLink(linkPath, resolved));
    // The target may come back in its short form; both name the same file.
    wchar_t longResolved[MAX_PATH] = L"";
    // The buffer starts empty, so if the path cannot be expanded the comparison below fails
    // instead of passing by chance.
    GetLongPathNameW(resolved.c_str(), longResolved, MAX_PATH);
    EXPECT_EQ(_wcsicmp(longResolved, target.c_str()), 0) << resolved;

    std::wstring none;
    // The first call gets an existing file that is no shortcut, the second a path that does not
    // exist. Both must fail and leave the output empty.
    EXPECT_FALSE(ResolveShellLink(target, none));   // not a shortcut
    EXPECT_FALSE(ResolveShellLink(folder + L"missing.lnk", none));
    EXPECT_TRUE(none.empty());
    // Runs only after every COM pointer in this function has been released.
    CoUninitialize();
}

namespace {

// What the auto-dismissing timer saw of the box.
RECT g_seenBox{};
// Set once the box's rectangle has been read. The test clears it before each box, because it would
// otherwise keep the answer of the previous round.
bool g_sawBox = false;

// Runs inside the box's own message loop: notes where the box is and closes it.
void CALLBACK DismissBoxTimer(HWND, UINT, UINT_PTR id, DWORD)
{
    // If the box does not exist yet, the function returns with the timer still running and looks
    // again at the next tick.
    HWND box = nullptr;
    EnumThreadWindows(GetCurrentThreadId(), FindBoxProc, reinterpret_cast<LPARAM>(&box));
    if (!box)
        return;
    // Stopped before anything else, so that no further tick can act on a box that is already
    // closing.
    KillTimer(nullptr, id);
    g_sawBox = GetWindowRect(box, &g_seenBox) != FALSE;
    // Stands for a press on OK. It is posted rather than sent, so this callback returns before the
    // box handles it and closes.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The halves are whole numbers, so an odd width or height loses half a pixel. The comparisons
// below therefore allow a difference of 1.
POINT CentreOf(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

}  // namespace

TEST(CenteredMessageBox, CentresOverOwnerOrWorkArea)
{
    // The window is created hidden and shown by the loop when needed. A popup's position is in
    // screen coordinates, the same as the rectangles read later.
    HWND owner = CreateWindowExW(0, L"STATIC", L"owner", WS_POPUP | WS_BORDER, 150, 120, 420, 300, nullptr,
                                 nullptr, GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner, nullptr);

    // The 8-bit box (VemoHelper's) is centred the same way; its texts are code page 932 bytes.
    for (bool visible : {true, false})
    for (bool eightBit : {false, true}) {
        // Shown without activation, so the test window does not take the focus.
        ShowWindow(owner, visible ? SW_SHOWNOACTIVATE : SW_HIDE);
        g_sawBox = false;
        // With no window given, the timer belongs to the thread and the system chooses its number.
        // The call below blocks until the box closes, so only the box's own message loop can
        // deliver the tick.
        UINT_PTR timer = SetTimer(nullptr, 0, 50, DismissBoxTimer);
        int result = eightBit ? CenteredMessageBox(owner, "\x83\x65\x83\x58\x83\x67", "\x8A\x6D\x94\x46", MB_OK)
                              : CenteredMessageBox(owner, L"テスト", L"確認", MB_OK);
        // Needed when the callback never found the box; after a normal round the timer is already
        // gone and the call does nothing.
        KillTimer(nullptr, timer);
        EXPECT_EQ(result, IDOK);
        // Without this stop the rectangle compared below could be the one from the round before.
        ASSERT_TRUE(g_sawBox);

        RECT area;
        if (visible) {
            GetWindowRect(owner, &area);
        } else {
            // A hidden owner gives the user nothing to centre on, so the expected place is the
            // middle of the work area of the monitor nearest to it. The size field has to be set,
            // or GetMonitorInfoW fails.
            MONITORINFO info{};
            info.cbSize = sizeof(info);
            GetMonitorInfoW(MonitorFromWindow(owner, MONITOR_DEFAULTTONEAREST), &info);
            area = info.rcWork;
        }
        POINT want = CentreOf(area), got = CentreOf(g_seenBox);
        EXPECT_NEAR(got.x, want.x, 1) << (visible ? "visible owner" : "hidden owner");
        EXPECT_NEAR(got.y, want.y, 1) << (visible ? "visible owner" : "hidden owner");
    }
    DestroyWindow(owner);
}

TEST(FillPlaceholders, OnePassSoThatArgumentsStayAsTheyAre)
{
    // The second argument is itself a placeholder. Replacing in repeated passes would put "x" into
    // it; in one pass the inserted text is not looked at again, and "x" reaches the third place.
    EXPECT_EQ(FillPlaceholders(L"%s置換: \"%s\"→\"%s\"", {L"全て", L"%s", L"x"}), L"全て置換: \"%s\"→\"x\"");
    // With too few arguments the remaining placeholders stay in the text, and with too many, as on
    // the next line, the surplus is ignored.
    EXPECT_EQ(FillPlaceholders(L"a %s b %s", {L"1"}), L"a 1 b %s");
    EXPECT_EQ(FillPlaceholders(L"none", {L"1"}), L"none");
}
