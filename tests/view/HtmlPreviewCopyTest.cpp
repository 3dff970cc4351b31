// The HTML preview's temporary copy: where the base element goes, how the copy is named,
// written and removed, and what a saved page needs none of.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "document/CQVCmdInsert.h"
#include "document/CQVDocument.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "view/HtmlPreviewCopy.h"

namespace {

std::vector<std::wstring> SplitLines(const std::wstring& text)
{
    std::vector<std::wstring> lines(1);
    for (wchar_t c : text) {
        if (c == L'\n')
            lines.emplace_back();
        else
            lines.back() += c;
    }
    return lines;
}

// The document with the element placed as the copy places it, lines joined by '\n'.
std::wstring WithBase(const std::wstring& text)
{
    std::vector<std::wstring> lines = SplitLines(text);
    const HtmlPreviewCopy::Insertion at =
        HtmlPreviewCopy::FindInsertion(int32_t(lines.size()), [&](int32_t i, size_t* length) {
            *length = lines[i].size();
            return lines[i].c_str();
        });
    if (at.line >= 0)
        lines[at.line].insert(at.column, at.pageBase.empty() ? L"[B]" : L"[B " + at.pageBase + L"]");
    std::wstring joined;
    for (size_t i = 0; i < lines.size(); ++i)
        joined += (i ? L"\n" : L"") + lines[i];
    return joined;
}

void Type(CQVDocument& document, const std::wstring& text)
{
    CQVCmdInsert insert(MakeTextPos(0, 0), text.c_str(), int32_t(text.size()));
    document.ExecuteCommand(&insert);
}

std::vector<std::wstring> FilesIn(const std::wstring& folder)
{
    std::vector<std::wstring> found;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder + L"*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return found;
    do {
        if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY))
            found.push_back(folder + data.cFileName);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

}  // namespace

TEST(HtmlPreviewCopyTest, BaseElementGoesAfterTheHeadElseTheHtmlElseTheDeclaration)
{
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"<html>\n<HEAD>\n<title>t</title>", L"<html>\n<HEAD>[B]\n<title>t</title>"},
        {L"<html><head lang=\"ja\"><title>", L"<html><head lang=\"ja\">[B]<title>"},
        {L"<header>\n<head\n>", L"<header>\n<head\n>[B]"},  // closed on the next line
        {L"<p><head></p><head>", L"<p><head>[B]</p><head>"},  // the first one only
        {L"<!DOCTYPE html>\n<html lang=ja>\n<body>", L"<!DOCTYPE html>\n<html lang=ja>[B]\n<body>"},
        {L"  <!doctype html><title>x</title>", L"  <!doctype html>[B]<title>x</title>"},
        {L"<p>a fragment</p>", L"[B]<p>a fragment</p>"},
        {L"", L"[B]"},
        {L"<html><head>\n<BASE href=\"http://x/\">", L"<html><head>\n<BASE href=\"http://x/\">"},
        {L"<head><base target=_blank><img src=a.png>", L"<head>[B]<base target=_blank><img src=a.png>"},
        {L"<base target=\"main\">\n<html><head>", L"<base target=\"main\">\n<html><head>[B]"},
        {L"<head><base href>", L"<head>[B]<base href>"},
        {L"<head><base target=x><base href='HTTPS://x/'>", L"<head><base target=x><base href='HTTPS://x/'>"},
        {L"<head><base\n  HREF = \" sub/ \"\n>", L"<head>[B sub/]<base\n  HREF = \" sub/ \"\n>"},
        {L"<head><base href=../common/ target=x><base href=http://x/>",
         L"<head>[B ../common/]<base href=../common/ target=x><base href=http://x/>"},
        {L"<head><base data-href=\"http://x/\" href=\"a b/\">", L"<head>[B a b/]<base data-href=\"http://x/\" href=\"a b/\">"},
        {L"<head><base href=//server/share/>", L"<head><base href=//server/share/>"},
        {L"<head><basefont>", L"<head>[B]<basefont>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithBase(c.text), c.expected) << c.text;
}

// Tags inside comments, scripts, styles, CDATA or attribute values are not the page's own: the
// element goes after the real head tag, or where the page's first element or text begins, and
// nothing else of the page changes.
TEST(HtmlPreviewCopyTest, BaseElementSkipsCommentsScriptsAndQuotedValues)
{
    const struct {
        const wchar_t* text;
        const wchar_t* expected;
    } cases[] = {
        {L"<!-- <head> -->\n<html><head><title>", L"<!-- <head> -->\n<html><head>[B]<title>"},
        {L"<!--[if IE]><html class=\"ie\"><![endif]-->\n<html>\n<head>", L"<!--[if IE]><html class=\"ie\"><![endif]-->\n<html>\n<head>[B]"},
        {L"<!-- a\n<head>\n-->\n<html>", L"<!-- a\n<head>\n-->\n<html>[B]"},
        {L"<!-->\n<head>", L"<!-->\n<head>[B]"},
        {L"<!--- x --->\n<head>", L"<!--- x --->\n<head>[B]"},
        {L"<script>var s=\"<head>\";</script>\n<head>", L"<script>var s=\"<head>\";</script>\n<head>[B]"},
        {L"<SCRIPT>if (a<b) x='</scripts>';</Script ><head>", L"<SCRIPT>if (a<b) x='</scripts>';</Script ><head>[B]"},
        {L"<style>p:after{content:\"<head>\"}</style>\n<head>", L"<style>p:after{content:\"<head>\"}</style>\n<head>[B]"},
        {L"<![CDATA[<head>]]><html><head>", L"<![CDATA[<head>]]><html><head>[B]"},
        {L"<head data-x=\"a>b\"><title>", L"<head data-x=\"a>b\">[B]<title>"},
        {L"<head title='<base href=x>'>", L"<head title='<base href=x>'>[B]"},
        {L"<html>\n<head\n profile=\"p>q\"\n>\n<title>", L"<html>\n<head\n profile=\"p>q\"\n>[B]\n<title>"},
        {L"<p title=it's>a < b\n<head>", L"<p title=it's>a < b\n<head>[B]"},
        {L"<head x=\"1\"\"><meta name=a content=\"x>y\">", L"<head x=\"1\"\">[B]<meta name=a content=\"x>y\">"},
        {L"<head lang=\"ja\"\"><title>t</title>", L"<head lang=\"ja\"\">[B]<title>t</title>"},
        {L"<html lang='ja''\n><head>", L"<html lang='ja''\n><head>[B]"},
        // Another base in text that is not markup leaves the page without one of its own.
        {L"<html><head><script>document.write('<base href=\"'+u+'\">')</script>",
         L"<html><head>[B]<script>document.write('<base href=\"'+u+'\">')</script>"},
        {L"<head><!-- <base href=\"old/\"> -->", L"<head>[B]<!-- <base href=\"old/\"> -->"},
        {L"<head></head><body><xmp><base href=x></xmp>", L"<head>[B]</head><body><xmp><base href=x></xmp>"},
        {L"<head><textarea><base href=x></textarea>", L"<head>[B]<textarea><base href=x></textarea>"},
        // Nothing to go after: where the first element or text begins.
        {L"<?xml version=\"1.0\"?>\n<!-- c -->\n<p>x", L"<?xml version=\"1.0\"?>\n<!-- c -->\n[B]<p>x"},
        {L"<!-- only a comment -->", L"<!-- only a comment -->[B]"},
        {L"<!-- never closed <head>", L"[B]<!-- never closed <head>"},
        {L"<script>\n<head>", L"[B]<script>\n<head>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithBase(c.text), c.expected) << c.text;
}

// Pages cut, doubled and garbled at random: the place found always lies within the text.
TEST(HtmlPreviewCopyTest, BasePlaceStaysInsideMangledPages)
{
    const std::wstring page =
        L"<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<!--[if IE]><html class=ie><![endif]-->\n<html lang=\"ja\">\n"
        L"<head profile='a>b'>\n<script>var s=\"</scr\"+\"ipt><head>\";</script>\n<style>p{}</style>\n"
        L"<![CDATA[ <base> ]]></head><body><xmp><base></xmp><p title=it's>a < b</p></body></html>";
    const wchar_t pieces[] = L"<>!-/'\"=?[]\n ";
    unsigned seed = 53;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
    for (int round = 0; round < 3000; ++round) {
        std::wstring text = page;
        for (int edits = 1 + next() % 6; edits > 0; --edits) {
            const size_t at = next() % (text.size() + 1);
            switch (next() % 3) {
            case 0: text.insert(at, 1, pieces[next() % (sizeof(pieces) / sizeof(pieces[0]) - 1)]); break;
            case 1: text.erase(at, next() % 12); break;
            default: text.insert(at, text.substr(next() % (text.size() + 1), next() % 20)); break;
            }
        }
        const std::vector<std::wstring> lines = SplitLines(text);
        const HtmlPreviewCopy::Insertion at =
            HtmlPreviewCopy::FindInsertion(int32_t(lines.size()), [&](int32_t i, size_t* length) {
                *length = lines[i].size();
                return lines[i].c_str();
            });
        if (at.line < 0)
            continue;
        ASSERT_LT(size_t(at.line), lines.size()) << text;
        ASSERT_LE(at.column, lines[at.line].size()) << text;
    }
}

TEST(HtmlPreviewCopyTest, BaseAddressIsAFileAddressOfTheFolder)
{
    const struct {
        const wchar_t* folder;
        const wchar_t* expected;
    } cases[] = {
        {L"C:\\site", L"file:///C:/site/"},
        {L"C:\\", L"file:///C:/"},
        {L"\\\\server\\share\\web", L"file://server/share/web/"},
        {L"C:\\my site\\#1 100%\\a&b\"c", L"file:///C:/my%20site/%231%20100%25/a&amp;b%22c/"},
        {L"D:\\ページ", L"file:///D:/&#x30DA;&#x30FC;&#x30B8;/"},
        {L"C:\\Zoë\\\xD842\xDFB7", L"file:///C:/Zo&#xEB;/&#x20BB7;/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPreviewCopy::BaseAddress(c.folder), c.expected) << c.folder;

    // The page's own relative base address, read against the folder rather than the copy's.
    const struct {
        const wchar_t* folder;
        const wchar_t* pageBase;
        const wchar_t* expected;
    } relative[] = {
        {L"C:\\site", L"", L"file:///C:/site/"},
        {L"C:\\site", L"docs/", L"file:///C:/site/docs/"},
        {L"C:\\site\\en", L"../common/", L"file:///C:/site/en/../common/"},
        {L"C:\\site", L"/shared/", L"file:///C:/shared/"},
        {L"\\\\server\\share\\web", L"/x/", L"file://server/x/"},
        {L"C:\\site", L"it\"s/", L"file:///C:/site/it&quot;s/"},
    };
    for (const auto& c : relative)
        EXPECT_EQ(HtmlPreviewCopy::BaseAddress(c.folder, c.pageBase), c.expected) << c.pageBase;
}

// A page whose character code lacks some of its text, or its folder's name: the base address
// still names the folder, and the copy says that the text lost characters.
TEST(HtmlPreviewCopyTest, TextTheCodeCannotHoldIsToldAndTheBaseStillResolves)
{
    const struct {
        int32_t code;
        const wchar_t* path;
        const wchar_t* text;
        const char* expected;
        bool lost;
    } cases[] = {
        {932, L"C:\\Zoë\\index.html", L"<head>ページ", "<head><base href=\"file:///C:/Zo&#xEB;/\">\x83\x79\x81\x5B\x83\x57", false},
        {1252, L"C:\\サイト\\index.html", L"<head>Zoë", "<head><base href=\"file:///C:/&#x30B5;&#x30A4;&#x30C8;/\">Zo\xEB", false},
        {1252, L"C:\\site\\index.html", L"<head>ページ", "<head><base href=\"file:///C:/site/\">???", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        ScratchFolder temp;
        CQVDocument document;
        document.SetPathName(c.path);
        document.SetCharCode(c.code);
        Type(document, c.text);
        HtmlPreviewCopy copy;
        copy.SetFolder(temp.Path());
        std::wstring address;
        ASSERT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
        EXPECT_EQ(ReadFileBytes(address), c.expected);
        EXPECT_EQ(copy.IsTextLost(), c.lost);
    }
}

// A saved page without changes is shown from its own file: no copy is made.
TEST(HtmlPreviewCopyTest, SavedPageIsShownFromItsOwnFile)
{
    ScratchFolder temp;
    CQVDocument document;
    document.SetPathName(L"C:\\site\\index.html");
    HtmlPreviewCopy copy;
    copy.SetFolder(temp.Path());
    std::wstring address;
    EXPECT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(address, L"C:\\site\\index.html");
    EXPECT_TRUE(copy.GetPath().empty());
    EXPECT_TRUE(FilesIn(temp.Path()).empty());
}

// A modified page goes to a copy of its own in the document's code and line ends, with the base
// element; the next preview rewrites the same copy with the latest text; removing it (the
// preview closed) deletes the file.
TEST(HtmlPreviewCopyTest, ChangedPageIsCopiedWithItsBaseAndRewrittenAfterAnEdit)
{
    const struct {
        const char* name;
        int32_t code;
        const wchar_t* path;
        const char* expected;
        const wchar_t* extension;
    } cases[] = {
        {"shift_jis", 932, L"C:\\site\\index.htm",
         "<html><head><base href=\"file:///C:/site/\">\r\n\x83\x79\x81\x5B\x83\x57</head>", L".htm"},
        {"utf-8 with a mark", -65001, L"C:\\site\\page.xhtml",
         "\xEF\xBB\xBF<html><head><base href=\"file:///C:/site/\"/>\r\n\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8</head>",
         L".xhtml"},
        {"untitled", 932, L"", "<html><head>\r\n\x83\x79\x81\x5B\x83\x57</head>", L".html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder temp;
        CQVDocument document;
        document.SetPathName(c.path);
        document.SetCharCode(c.code);
        Type(document, L"<html><head>\r\nページ</head>");
        ASSERT_TRUE(document.IsModified());
        std::wstring address;
        {
            HtmlPreviewCopy copy;
            copy.SetFolder(temp.Path());
            ASSERT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
            EXPECT_EQ(address, copy.GetPath());
            EXPECT_EQ(address.substr(0, temp.Path().size()), temp.Path());
            EXPECT_EQ(address.substr(address.size() - wcslen(c.extension)), c.extension);
            EXPECT_EQ(ReadFileBytes(address), c.expected);

            Type(document, L"<!-- edited -->");
            std::wstring again;
            ASSERT_EQ(copy.Prepare(document, &again), DWORD(ERROR_SUCCESS));
            EXPECT_EQ(again, address);
            EXPECT_EQ(ReadFileBytes(address).find("<!-- edited --><html><head>"), c.code < 0 ? 3u : 0u);
            EXPECT_EQ(FilesIn(temp.Path()).size(), 1u);
        }
        EXPECT_EQ(GetFileAttributesW(address.c_str()), INVALID_FILE_ATTRIBUTES);
    }
}

// Only an HTML page gets a base element, well formed in XHTML and never ahead of its XML
// declaration; the browser control is handed nothing but an HTML, XHTML, SVG or XML file, so
// a document of any other kind, saved or not, goes to an ".html" copy with its text unchanged.
TEST(HtmlPreviewCopyTest, EachKindIsShownAsItsOwnKindAndNothingElseIsHandedOver)
{
    const char* const xhtml = "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"x\"><head><title/></head></html>";
    const struct {
        const wchar_t* path;
        bool modified;
        const char* text;
        const wchar_t* shown;  // the document's own file, or the copy's extension
        const char* expected;  // the copy's bytes
    } cases[] = {
        {L"C:\\site\\pic.svg", true, "<?xml version=\"1.0\"?>\n<svg/>", L".svg", "<?xml version=\"1.0\"?>\n<svg/>"},
        {L"C:\\site\\data.XML", true, "<?xml version=\"1.0\"?>\n<html/>", L".xml", "<?xml version=\"1.0\"?>\n<html/>"},
        {L"C:\\site\\a.xhtml", true, xhtml, L".xhtml",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE html>\n<html xmlns=\"x\"><head><base href=\"file:///C:/site/\"/><title/></head></html>"},
        {L"C:\\site\\b.xhtml", true, "<?xml version=\"1.0\"?>\n<p/>", L".xhtml", "<?xml version=\"1.0\"?>\n<p/>"},
        {L"C:\\site\\notes.txt", true, "<p>notes</p>", L".html", "<p>notes</p>"},
        {L"C:\\site\\tool.hta", true, "<html><head>", L".html", "<html><head>"},
        {L"C:\\site\\run.bat", false, "echo", L".html", "echo"},
        {L"C:\\site\\x.js", false, "alert(1)", L".html", "alert(1)"},
        {L"C:\\site\\go.url", false, "[InternetShortcut]", L".html", "[InternetShortcut]"},
        {L"C:\\site\\page.HTM", false, "<html>", L"C:\\site\\page.HTM", nullptr},
        {L"C:\\site\\pic.svg", false, "<svg/>", L"C:\\site\\pic.svg", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
        ScratchFolder temp;
        CQVDocument document;
        document.SetPathName(c.path);
        document.SetCharCode(932);
        const std::string text = c.text;
        Type(document, std::wstring(text.begin(), text.end()));
        document.SetModified(c.modified);
        HtmlPreviewCopy copy;
        copy.SetFolder(temp.Path());
        std::wstring address;
        ASSERT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
        if (!c.expected) {
            EXPECT_EQ(address, c.shown);
            EXPECT_TRUE(FilesIn(temp.Path()).empty());
            continue;
        }
        EXPECT_EQ(address, copy.GetPath());
        EXPECT_EQ(address.substr(address.size() - wcslen(c.shown)), c.shown);
        std::string bytes = ReadFileBytes(address);
        bytes.erase(std::remove(bytes.begin(), bytes.end(), '\r'), bytes.end());
        EXPECT_EQ(bytes, c.expected);
    }
}

// A document saved under another kind since its last preview gets a copy of that kind.
TEST(HtmlPreviewCopyTest, CopyFollowsTheDocumentsKind)
{
    ScratchFolder temp;
    CQVDocument document;
    Type(document, L"<svg/>");
    HtmlPreviewCopy copy;
    copy.SetFolder(temp.Path());
    std::wstring first, second;
    ASSERT_EQ(copy.Prepare(document, &first), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(first.substr(first.size() - 5), L".html");
    document.SetPathName(L"C:\\site\\pic.svg");
    ASSERT_EQ(copy.Prepare(document, &second), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(second.substr(second.size() - 4), L".svg");
    EXPECT_EQ(FilesIn(temp.Path()).size(), 1u);
}

// Two previews never share a copy, and a file placed beforehand is never taken over.
TEST(HtmlPreviewCopyTest, EveryCopyHasANameOfItsOwn)
{
    ScratchFolder temp;
    CQVDocument one, two;
    Type(one, L"one");
    Type(two, L"two");
    HtmlPreviewCopy first, second;
    first.SetFolder(temp.Path());
    second.SetFolder(temp.Path());
    std::wstring a, b;
    ASSERT_EQ(first.Prepare(one, &a), DWORD(ERROR_SUCCESS));
    ASSERT_EQ(second.Prepare(two, &b), DWORD(ERROR_SUCCESS));
    EXPECT_NE(a, b);
    EXPECT_EQ(ReadFileBytes(a), "one");
    EXPECT_EQ(ReadFileBytes(b), "two");
    first.Remove();
    EXPECT_EQ(ReadFileBytes(b), "two");
}

// Between refreshes nobody can put another file or a link in the copy's place: a rewrite goes
// to the file made for the copy, never to what its name may lead to, and that file goes when
// the preview closes.
TEST(HtmlPreviewCopyTest, RewriteNeverGoesThroughAFilePutInTheCopysPlace)
{
    ScratchFolder temp;
    const std::wstring outside = temp / L"outside.txt";
    ASSERT_TRUE(WriteFileBytes(outside, std::string("precious")));
    CQVDocument document;
    Type(document, L"page");
    HtmlPreviewCopy copy;
    copy.SetFolder(temp.Path());
    std::wstring path;
    ASSERT_EQ(copy.Prepare(document, &path), DWORD(ERROR_SUCCESS));
    // Another program tries to replace the copy by a link to one of the user's files. The
    // handle kept on the copy asks for no data access, so it takes part in no sharing check and
    // the system may let the name go: what the rewrite must never do is write to what the name
    // leads to. While the name is still the copy's, the rewrite shows the page.
    const bool deleted = DeleteFileW(path.c_str()) != FALSE;
    if (deleted)
        CreateHardLinkW(path.c_str(), outside.c_str(), nullptr);
    EXPECT_FALSE(MoveFileExW(outside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
    Type(document, L"new ");
    std::wstring again;
    const DWORD error = copy.Prepare(document, &again);
    EXPECT_EQ(ReadFileBytes(outside), "precious");
    if (!deleted) {
        ASSERT_EQ(error, DWORD(ERROR_SUCCESS));
        EXPECT_EQ(ReadFileBytes(again), "new page");
    }
    copy.Remove();
    EXPECT_EQ(GetFileAttributesW(path.c_str()), INVALID_FILE_ATTRIBUTES);
}

// A copy that cannot be made or written gives no address and says why; nothing stale is shown.
TEST(HtmlPreviewCopyTest, CopyThatCannotBeWrittenGivesNoAddress)
{
    ScratchFolder temp;
    CQVDocument document;
    Type(document, L"text");
    std::wstring address = L"old";
    {
        HtmlPreviewCopy copy;
        copy.SetFolder(temp / L"missing\\");
        EXPECT_NE(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
        EXPECT_TRUE(address.empty());
    }
    HtmlPreviewCopy copy;
    copy.SetFolder(temp.Path());
    ASSERT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    const std::wstring path = address;
    // Another program holds the copy open without sharing it.
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    Type(document, L"more ");
    EXPECT_NE(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    EXPECT_TRUE(address.empty());
    CloseHandle(held);
    // Once it is let go the copy takes the text again.
    ASSERT_EQ(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileBytes(path), "more text");
    // A character code that has no writer here leaves the page shown last as it was.
    document.SetPathName(L"C:\\site\\notes.txt");
    document.SetCharCode(-123);
    Type(document, L"lost ");
    EXPECT_NE(copy.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(ReadFileBytes(path), "more text");
}

// A copy a reader still holds when the preview closes goes once it is let go; copies left by a
// process that has ended go when the next copy is made, and nothing else in the folder does.
TEST(HtmlPreviewCopyTest, CopiesLeftBehindAreRemovedLater)
{
    ScratchFolder temp;
    CQVDocument document;
    Type(document, L"unsaved");
    std::wstring held;
    {
        HtmlPreviewCopy copy;
        copy.SetFolder(temp.Path());
        ASSERT_EQ(copy.Prepare(document, &held), DWORD(ERROR_SUCCESS));
        HANDLE reader = CreateFileW(held.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(reader, INVALID_HANDLE_VALUE);
        copy.Remove();
        CloseHandle(reader);
    }
    wchar_t own[16] = {};
    _ultow_s(GetCurrentProcessId(), own, 16, 16);
    const std::wstring ended = L"vmo7FFFFFFC-1-1.html", endedXml = L"vmo7ffffff8-2A-FFFF.XML",
                      running = std::wstring(L"vmo") + own + L"-FFFFF-1.htm", program = L"vmo7FFFFFFC-1-1.exe",
                      other = L"vmonotes.html", twoDots = L"vmo7FFFFFFC-1-1.html.lnk";
    for (const std::wstring& name : {ended, endedXml, running, program, other, twoDots})
        ASSERT_TRUE(WriteFileBytes(temp / name, std::string("x")));
    HtmlPreviewCopy next;
    next.SetFolder(temp.Path());
    std::wstring address;
    ASSERT_EQ(next.Prepare(document, &address), DWORD(ERROR_SUCCESS));
    EXPECT_EQ(GetFileAttributesW(held.c_str()), INVALID_FILE_ATTRIBUTES);
    for (const std::wstring& name : {ended, endedXml})
        EXPECT_EQ(GetFileAttributesW((temp / name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
    for (const std::wstring& name : {running, program, other, twoDots})
        EXPECT_NE(GetFileAttributesW((temp / name).c_str()), INVALID_FILE_ATTRIBUTES) << name;
}
