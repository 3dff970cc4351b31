// The script host's reading: "#include" directives at the head of a file joined in with their
// files, each file read once per run, and error lines of the joined text mapped back to the file
// and line they came from.
#include <gtest/gtest.h>
#include <windows.h>

#include <new>

#include "FakeScriptFrame.h"
#include "automation/CQVWshHost.h"
#include "automation/CQVWshSite.h"
#include "tests/support/MutatedBytes.h"
#include "tests/support/ScratchFolder.h"

namespace {

// Each test gets its own folder, engine and include tree. An engine remembers the files it has
// read, so a test that needs the same file read again must create another engine.
class WshHostTest : public ::testing::Test {
protected:
    ScratchFolder folder;
    CQVWshEngine engine{L"JScript"};
    std::vector<std::wstring> lines;
    QV_WSH_INCLUDE root;

    // Creates the file and, when missing, the one folder directly above it; CreateDirectoryW makes
    // no deeper levels. The result of that call is ignored because the folder often exists
    // already.
    std::wstring Write(const std::wstring& name, const std::string& text)
    {
        const std::wstring path = folder / name;
        CreateDirectoryW(GetParentFolder(path).c_str(), nullptr);
        WriteFileBytes(path, text);
        return path;
    }
    static std::wstring GetParentFolder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\')); }
    // A failed ASSERT in a helper leaves only the helper, so the test itself goes on and its own
    // checks must stand on an empty result.
    void Load(const std::wstring& path) { ASSERT_EQ(S_OK, engine.LoadScript(path, lines, root)); }
    std::wstring Joined() const { return CQVWshEngine::Join(lines); }
};

TEST_F(WshHostTest, IncludesAtTheHeadAreJoinedInAndMappedBack)
{
    // a.js: two comment lines, the directive on its third line, then three lines of code.
    Write(L"m\\lib.js", "l1\r\nl2\r\nl3\r\nl4\r\nl5");
    const std::wstring a = Write(L"m\\a.js", "// one\r\n' two\r\n#include \"lib.js\"\r\na4\r\na5\r\na6");
    Load(a);
    // Two lines before the directive, five from lib.js in its place and three after it make ten;
    // the directive line itself is gone.
    ASSERT_EQ(10u, lines.size());
    EXPECT_EQ(L"// one\r\n' two\r\nl1\r\nl2\r\nl3\r\nl4\r\nl5\r\na4\r\na5\r\na6", Joined());
    ASSERT_EQ(1u, root.children.size());
    EXPECT_EQ(2, root.children[0].firstLine);
    EXPECT_EQ(6, root.children[0].lastLine);
    const struct {
        int32_t joined;
        const wchar_t* file;
        int32_t line;
    } cases[] = {{0, L"m\\a.js", 0}, {2, L"m\\lib.js", 0}, {3, L"m\\lib.js", 1}, {6, L"m\\lib.js", 4},
                 {7, L"m\\a.js", 3}, {9, L"m\\a.js", 5}};
    for (const auto& c : cases) {
        std::wstring path;
        int32_t line = -1;
        ASSERT_EQ(S_OK, CQVWshEngine::MapLine(root, c.joined, path, line)) << c.joined;
        EXPECT_EQ(folder / c.file, path) << c.joined;
        EXPECT_EQ(c.line, line) << c.joined;
    }
    std::wstring path;
    int32_t line = 0;
    // The ten lines are numbered 0 to 9, so 10 is the first number outside and must be refused
    // instead of being given to the last file.
    EXPECT_EQ(E_FAIL, CQVWshEngine::MapLine(root, 10, path, line));
}

TEST_F(WshHostTest, RelativeParentAndFullPathsAreFollowed)
{
    Write(L"up.js", "up");
    const std::wstring full = Write(L"other\\full.js", "full");
    Write(L"m\\same.js", "same");
    std::string text = "#include \"same.js\"\r\n#include \"..\\up.js\"\r\n#include \"";
    // Narrows the path one character at a time, which keeps it intact as long as the scratch
    // folder's path is plain ASCII.
    for (wchar_t ch : full)
        text += static_cast<char>(ch);
    text += "\"\r\ncode";
    Load(Write(L"m\\a.js", text));
    EXPECT_EQ(L"same\r\nup\r\nfull\r\ncode", Joined());
}

TEST_F(WshHostTest, IncludeProcessingEndsAtTheFirstLineOfCode)
{
    Write(L"lib.js", "lib");
    // A directive that was followed shows up in the joined text as "lib"; one that was not
    // followed stays there word for word, so the text alone tells which of them took effect.
    const struct {
        const char* text;
        const wchar_t* joined;
        const char* what;
    } cases[] = {
        {"\r\n\t \r\n' vb\r\n// js\r\n#include \"lib.js\"", L"\r\n\t \r\n' vb\r\n// js\r\nlib", "blank and comment lines first"},
        {"/*\r\n#include \"lib.js\"\r\n*/\r\n#include \"lib.js\"", L"/*\r\n#include \"lib.js\"\r\n*/\r\nlib",
         "a directive inside a block comment is skipped"},
        {"/* closed */ \r\n#include \"lib.js\"\r\nx */\r\n#include \"lib.js\"",
         L"/* closed */ \r\n#include \"lib.js\"\r\nx */\r\nlib", "a one-line block keeps the comment open"},
        {"code\r\n#include \"lib.js\"", L"code\r\n#include \"lib.js\"", "a directive after code stays"},
        {"#include \"missing.js\"\r\n#include \"lib.js\"", L"#include \"missing.js\"\r\n#include \"lib.js\"",
         "a missing file stays and ends the directives"},
        {"#include lib.js\r\n#include \"lib.js\"", L"#include lib.js\r\n#include \"lib.js\"", "a name without quotes"},
        {"#Include \"lib.js\"", L"#Include \"lib.js\"", "the directive is case-sensitive"},
    };
    for (const auto& c : cases) {
        // An engine that had already read lib.js would join in nothing for it, so each case starts
        // with a new one.
        CQVWshEngine fresh(L"JScript");
        std::vector<std::wstring> out;
        QV_WSH_INCLUDE node;
        fresh.LoadScript(Write(L"a.js", c.text), out, node);
        EXPECT_EQ(c.joined, CQVWshEngine::Join(out)) << c.what;
    }
}

TEST_F(WshHostTest, AFileIsReadOncePerRunEvenInACycle)
{
    // a includes b, which includes a again and then c twice.
    Write(L"c.js", "c");
    // The first directive names a.js, which is still being read, so it adds nothing and the cycle
    // ends. C.JS is the same file as c.js because names are compared without regard to case.
    Write(L"b.js", "#include \"a.js\"\r\n#include \"c.js\"\r\n#include \"C.JS\"\r\nb");
    const std::wstring a = Write(L"a.js", "#include \"b.js\"\r\na");
    Load(a);
    EXPECT_EQ(L"c\r\nb\r\na", Joined());
    ASSERT_EQ(1u, root.children.size());
    EXPECT_EQ(3u, root.children[0].children.size()) << "the repeated ones as empty parts";
    std::wstring path;
    int32_t line = -1;
    ASSERT_EQ(S_OK, CQVWshEngine::MapLine(root, 2, path, line));
    EXPECT_EQ(a, path);
    EXPECT_EQ(1, line);
}

TEST_F(WshHostTest, LinesBelowARepeatedIncludeKeepTheirNumbers)
{
    // The second directive adds nothing, yet it is a line of the file that the error must count.
    Write(L"lib.js", "l1");
    const std::wstring a = Write(L"a.js", "#include \"lib.js\"\r\n#include \"LIB.JS\"\r\nbad");
    Load(a);
    EXPECT_EQ(L"l1\r\nbad", Joined());
    std::wstring path;
    int32_t line = -1;
    ASSERT_EQ(S_OK, CQVWshEngine::MapLine(root, 1, path, line));
    EXPECT_EQ(a, path);
    EXPECT_EQ(2, line);
}

TEST_F(WshHostTest, LongLinesStayWholeAndMissingFilesGiveNoLines)
{
    // Far longer than a usual line buffer, so a reader that cuts lines at a fixed size would give
    // more than two lines here.
    const std::string longLine(20000, 'x');
    Load(Write(L"long.js", longLine + "\r\nend"));
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(20000u, lines[0].size());
    CQVWshEngine fresh(L"JScript");
    std::vector<std::wstring> none;
    QV_WSH_INCLUDE node;
    // A missing file is no error at this level: the call succeeds with no lines.
    EXPECT_EQ(S_OK, fresh.LoadScript(folder / L"absent.js", none, node));
    EXPECT_TRUE(none.empty());
    // With both ends included, an empty part is written as a last line one below the first.
    EXPECT_EQ(node.firstLine - 1, node.lastLine);
}

TEST_F(WshHostTest, TheSiteShowsErrorsAtTheirFileAndOneBasedLine)
{
    Write(L"lib.js", "l1\r\nl2");
    const std::wstring a = Write(L"a.js", "#include \"lib.js\"\r\na2\r\na3");
    FakeScriptFrame frame;
    CQVWshEngine reader(L"JScript");
    std::vector<std::wstring> out;
    // ReadScript also fills the engine's own include tree, which the site needs to map lines;
    // LoadScript was given a tree by its caller.
    reader.ReadScript(a, out);
    CQVWshSite site(&frame, &reader, nullptr);
    std::wstring file;
    int32_t line = 0;
    EXPECT_EQ(folder / L"lib.js" + L"\r\nLine : 2\tPos : 1\r\n\r\nboom\r\n", site.FormatError(1, 0, L"boom", file, line));
    EXPECT_EQ(2, line);
    site.FormatError(3, 4, L"boom", file, line);
    EXPECT_EQ(a, file);
    EXPECT_EQ(3, line) << "a line below the include counts in the main file";
    EXPECT_EQ(L"\r\nLine : 8\tPos : 5\r\n\r\nx\r\n", site.FormatError(7, 4, L"x", file, line)) << "outside every file";
    EXPECT_TRUE(file.empty());
}

TEST(WshSiteTest, TheSiteAnswersItsInterfacesAndItems)
{
    FakeScriptFrame frame;
    auto* site = new CQVWshSite(&frame, nullptr, nullptr);
    // The test holds this one reference throughout; the Release at the end gives it back.
    site->AddRef();
    const struct {
        const IID* iid;
        HRESULT expected;
    } cases[] = {{&IID_IUnknown, S_OK}, {&IID_IActiveScriptSite, S_OK}, {&IID_IActiveScriptSiteWindow, S_OK},
                 {&IID_IDispatch, E_NOINTERFACE}};
    for (const auto& c : cases) {
        IUnknown* out = nullptr;
        EXPECT_EQ(c.expected, site->QueryInterface(*c.iid, reinterpret_cast<void**>(&out)));
        if (out)
            out->Release();
    }
    IUnknown* first = nullptr;
    IUnknown* second = nullptr;
    EXPECT_EQ(S_OK, site->GetItemInfo(L"editor", SCRIPTINFO_IUNKNOWN, &first, nullptr));
    // Item names are matched without regard to case, as script languages such as VBScript expect.
    EXPECT_EQ(S_OK, site->GetItemInfo(L"EDITOR", SCRIPTINFO_IUNKNOWN, &second, nullptr));
    EXPECT_EQ(first, second) << "one Editor per run";
    ITypeInfo* info = nullptr;
    // Type information is refused even for a known item, while the next call fails because the
    // name itself is unknown.
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, site->GetItemInfo(L"Editor", SCRIPTINFO_ITYPEINFO, nullptr, &info));
    EXPECT_EQ(TYPE_E_ELEMENTNOTFOUND, site->GetItemInfo(L"Selection", SCRIPTINFO_IUNKNOWN, &second, nullptr));
    // Both successful GetItemInfo calls handed out a reference to the same object, so it is
    // released twice through one pointer.
    first->Release();
    first->Release();
    // Zero proves that no QueryInterface or item above left a reference to the site behind.
    EXPECT_EQ(0u, site->Release());
}

TEST(WshHostRunTest, AnExtensionWithoutAnEngineRunsNothingAndShowsNothing)
{
    ScratchFolder folder;
    // The extension must be one that no script engine on the machine is registered for.
    const std::wstring path = folder / L"script.vemo-no-engine";
    WriteFileBytes(path, std::string("alert(1)"));
    FakeScriptFrame frame;
    EXPECT_EQ(E_FAIL, CQVWshHost::GetInstance().RunScript(&frame, path));
    EXPECT_TRUE(frame.messages.empty());
    // The extension is passed with its dot, and the answer comes from the registry of the machine,
    // so this needs JScript to be registered.
    EXPECT_EQ(L"JScript", CQVWshEngine::FindForExtension(L".js"));
    EXPECT_EQ(L"JScript", CQVWshEngine::FindForExtension(L".JS")) << "the registry ignores case; the cache does not";
    EXPECT_EQ(L"", CQVWshEngine::FindForExtension(L""));
}

TEST(WshHostRunTest, AScriptFileThatCannotBeOpenedIsToldAndNotRun)
{
    // Gone since it was chosen, or held open by another program without sharing.
    ScratchFolder folder;
    const std::wstring held = folder / L"held.js";
    WriteFileBytes(held, std::string("alert(1)"));
    // Share mode 0 makes every other attempt to open the file fail until this handle is closed.
    HANDLE lock = CreateFileW(held.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, lock);
    // The result is kept because only a successful call, S_FALSE included, may be balanced by
    // CoUninitialize.
    const HRESULT com = CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    for (const std::wstring& path : {folder / L"gone.js", held}) {
        FakeScriptFrame frame;
        EXPECT_EQ(E_FAIL, CQVWshHost::GetInstance().RunScript(&frame, path));
        EXPECT_EQ(1u, frame.messages.size()) << "the user is told";
    }
    if (SUCCEEDED(com))
        CoUninitialize();
    // Closed before the scratch folder goes out of scope, since a file held without sharing cannot
    // be deleted.
    CloseHandle(lock);
}

}  // namespace

namespace {

// Each thread runs its own script with its own frame while the other runs: the host's shared
// map and list of running threads are used from both at once.
TEST(WshHostRunTest, TwoThreadsRunScriptsAtTheSameTime)
{
    ScratchFolder folder;
    const std::wstring first = folder / L"first.js";
    const std::wstring second = folder / L"second.js";
    // The 300 ms pause keeps each script running long enough for the other to start, so the two
    // runs overlap.
    WriteFileBytes(first, std::string("Sleep(300); alert('first');"));
    WriteFileBytes(second, std::string("Sleep(300); alert('second');"));
    struct Run {
        std::wstring path;
        FakeScriptFrame frame;
        // Starts with a value that is neither success nor a result the test expects, so a run that
        // never took place cannot pass as S_OK.
        HRESULT result = E_PENDING;
    } runs[2];
    runs[0].path = first;
    runs[1].path = second;
    // COM is initialized per thread, so each thread enters its own apartment before the run and
    // leaves it afterwards. The lambda captures nothing, which lets it convert to the function
    // pointer CreateThread takes.
    auto body = [](void* p) -> DWORD {
        auto* run = static_cast<Run*>(p);
        CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
        run->result = CQVWshHost::GetInstance().RunScript(&run->frame, run->path);
        CoUninitialize();
        return 0;
    };
    HANDLE threads[2];
    for (int i = 0; i < 2; ++i)
        threads[i] = CreateThread(nullptr, 0, body, &runs[i], 0, nullptr);
    // The results are plain fields without a lock, so they may be read only after both threads
    // have ended. The limit of 60 seconds turns a deadlock into a failure.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForMultipleObjects(2, threads, TRUE, 60000));
    for (HANDLE thread : threads)
        CloseHandle(thread);
    EXPECT_EQ(S_OK, runs[0].result);
    EXPECT_EQ(S_OK, runs[1].result);
    EXPECT_EQ(std::vector<std::wstring>{L"first"}, runs[0].frame.messages);
    EXPECT_EQ(std::vector<std::wstring>{L"second"}, runs[1].frame.messages);
    // Both runs must have left the host's list of running threads, also when they ended at nearly
    // the same time.
    EXPECT_FALSE(CQVWshHost::GetInstance().IsRunning());
}

// A script that starts a macro while it runs on the same thread is refused, and the user is told.
class NestingFrame : public FakeScriptFrame {
public:
    std::wstring nested;
    // Starts as S_OK, so the E_ABORT checked later can only come from the nested start.
    HRESULT nestedResult = S_OK;
    int ShowScriptMessage(const std::wstring& text, const std::wstring& caption, UINT type) override
    {
        // The outer script is still inside its alert at this point. Were the nested script
        // accepted, its own alert would come back here and start it once more, without end.
        nestedResult = CQVWshHost::GetInstance().RunScript(this, nested);
        return FakeScriptFrame::ShowScriptMessage(text, caption, type);
    }
};

TEST(WshHostRunTest, AScriptCannotStartAnotherOnItsThread)
{
    ScratchFolder folder;
    NestingFrame frame;
    frame.nested = folder / L"nested.js";
    WriteFileBytes(frame.nested, std::string("alert('nested');"));
    WriteFileBytes(folder / L"outer.js", std::string("alert('outer');"));
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
    // The refusal concerns the nested script alone; the outer one runs to its end and reports
    // success.
    EXPECT_EQ(S_OK, CQVWshHost::GetInstance().RunScript(&frame, folder / L"outer.js"));
    EXPECT_EQ(E_ABORT, frame.nestedResult);
    EXPECT_EQ(std::vector<std::wstring>{L"outer"}, frame.messages);
    EXPECT_EQ(1, frame.statusCalls) << "the refusal is told in the status bar";
}

}  // namespace

namespace {

// Damaged script files with includes are read within their size: every line of the joined text
// maps back to a file, and nothing runs away.
TEST(WshHostFuzzTest, DamagedScriptsAreReadWithinBounds)
{
    ScratchFolder folder;
    // lib1.js includes lib2.js, which main.js includes again, so the undamaged text already has a
    // nested and a repeated include, besides one of a missing file with a long name.
    WriteFileBytes(folder / L"lib1.js", std::string("// lib1\r\n#include \"lib2.js\"\r\nfunction one() { return 1; }\r\n"));
    WriteFileBytes(folder / L"lib2.js", std::string("/*\r\n two\r\n*/\r\nfunction two() { return 2; }\r\n"));
    const std::string real = "// main\r\n' vb\r\n/* block\r\n*/\r\n#include \"lib1.js\"\r\n#include \"lib2.js\"\r\n"
                             "#include \"" + std::string(200, 'x') + ".js\"\r\nalert(one() + two());\r\n";
    // The fixed seed gives the same sequence of random numbers in every run, so the round printed
    // by a failure can be repeated.
    std::mt19937 random(65);
    const DWORD start = GetTickCount();
    for (int round = 0; round < 300; ++round) {
        const std::string bytes = MutatedBytes(real, random);
        WriteFileBytes(folder / L"main.js", bytes);
        CQVWshEngine engine(L"JScript");
        std::vector<std::wstring> lines;
        engine.ReadScript(folder / L"main.js", lines);
        // A damaged file cannot have many more lines than bytes, and the two small libraries, each
        // joined in at most once, add fewer than 20.
        ASSERT_LE(lines.size(), bytes.size() + 20) << round;
        const QV_WSH_INCLUDE& root = engine.GetRoot();
        ASSERT_EQ(static_cast<int32_t>(lines.size()) - 1, root.lastLine) << round;
        for (int32_t line = 0; line < static_cast<int32_t>(lines.size()); ++line) {
            std::wstring path;
            int32_t at = -1;
            ASSERT_EQ(S_OK, CQVWshEngine::MapLine(root, line, path, at)) << round;
            ASSERT_GE(at, 0) << round;
        }
    }
    // A limit for all 300 rounds together, wide enough for a slow machine yet enough to show
    // reading that has run away.
    EXPECT_LT(GetTickCount() - start, 60000u);
}

}  // namespace

namespace {

// A frame whose services fail the C++ way, as they do when memory runs out.
class SiteOutOfMemoryFrame : public FakeScriptFrame {
public:
    // A C++ exception must not cross a COM method into the engine, so the site has to turn what
    // these two methods throw into an HRESULT.
    HWND GetScriptActiveChild() override { throw std::bad_alloc(); }
    int ShowScriptMessage(const std::wstring&, const std::wstring&, UINT) override { throw std::bad_alloc(); }
};

// An error of the engine at a place of the script.
class StubScriptError : public IActiveScriptError {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override
    {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    // The counts are fixed and nothing is ever deleted, because the object lives on the test's
    // stack.
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }
    HRESULT STDMETHODCALLTYPE GetExceptionInfo(EXCEPINFO* info) override
    {
        *info = EXCEPINFO{};
        // The strings pass to the caller, who has to free them as with any EXCEPINFO.
        info->bstrDescription = SysAllocString(L"boom");
        info->bstrSource = SysAllocString(L"engine");
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetSourcePosition(DWORD* context, ULONG* line, LONG* position) override
    {
        *context = 0;
        *line = 0;
        *position = 0;
        return S_OK;
    }
    // No source text is available; the site must cope with that and not use the null string.
    HRESULT STDMETHODCALLTYPE GetSourceLineText(BSTR* text) override
    {
        *text = nullptr;
        return E_FAIL;
    }
};

TEST(WshSiteTest, NoExceptionLeavesTheSiteForTheEngine)
{
    SiteOutOfMemoryFrame frame;
    auto* site = new CQVWshSite(&frame, nullptr, nullptr);
    site->AddRef();
    IUnknown* item = nullptr;
    EXPECT_EQ(E_OUTOFMEMORY, site->GetItemInfo(L"Document", SCRIPTINFO_IUNKNOWN, &item, nullptr));
    // A failed call must hand out no object, or the engine could use or release one that was never
    // finished.
    EXPECT_EQ(nullptr, item);
    StubScriptError error;
    // The error itself is well formed; the failure comes from the frame when the message is to be
    // shown, and it must come back as a plain result code.
    EXPECT_EQ(E_OUTOFMEMORY, site->OnScriptError(&error));
    site->Release();
}

}  // namespace
