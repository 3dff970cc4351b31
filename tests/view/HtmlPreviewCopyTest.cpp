// The HTML preview's temporary copy: where the base element goes, how the copy is named,
// written and removed, and what a saved page needs none of.
#include <gtest/gtest.h>

#include <windows.h>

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
        lines[at.line].insert(at.column, L"[B]");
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
        {L"<header>\n<head\n>", L"[B]<header>\n<head\n>"},  // not closed on its line: no head found
        {L"<p><head></p><head>", L"<p><head>[B]</p><head>"},  // the first one only
        {L"<!DOCTYPE html>\n<html lang=ja>\n<body>", L"<!DOCTYPE html>\n<html lang=ja>[B]\n<body>"},
        {L"  <!doctype html><title>x</title>", L"  <!doctype html>[B]<title>x</title>"},
        {L"<p>a fragment</p>", L"[B]<p>a fragment</p>"},
        {L"", L"[B]"},
        {L"<html><head>\n<BASE href=\"http://x/\">", L"<html><head>\n<BASE href=\"http://x/\">"},
        {L"<head><base target=_blank>", L"<head><base target=_blank>"},
        {L"<head><basefont>", L"<head>[B]<basefont>"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WithBase(c.text), c.expected) << c.text;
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
        {L"D:\\ページ", L"file:///D:/ページ/"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlPreviewCopy::BaseAddress(c.folder), c.expected) << c.folder;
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
         "\xEF\xBB\xBF<html><head><base href=\"file:///C:/site/\">\r\n\xE3\x83\x9A\xE3\x83\xBC\xE3\x82\xB8</head>",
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
}
