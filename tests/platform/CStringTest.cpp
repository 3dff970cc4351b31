// The reference-counted string: sharing and copy-on-write, clamped slicing, search and
// replace, formatting, and the buffer hand-out.
#include <gtest/gtest.h>
#include <thread>
#include <vector>
#include "platform/CString.h"

namespace {
// Checks a string class whose copies share one block until one of them is changed. Slicing and
// searching take out-of-range positions without failing, a null pointer counts as an empty string,
// and the raw buffer can be lent out and taken back. The last test copies and changes one string
// on several threads, which relies on the sharing count being kept correctly between them.
TEST(CStringTest, CopiesShareUntilOneChanges)
{
    CString a(L"パス");
    CString b = a;
    EXPECT_EQ(a.GetString(), b.GetString());  // one block
    b += L"\\x";
    EXPECT_EQ(a, L"パス");
    EXPECT_EQ(b, L"パス\\x");
    CString c = a;
    // Writing one character must detach c first, or a would change with it.
    c.SetAt(0, L'X');
    EXPECT_EQ(a, L"パス");
    EXPECT_EQ(c, L"Xス");
    a.SetAt(99, L'?');  // outside: nothing
    EXPECT_EQ(a, L"パス");
    a += a;  // appending itself
    EXPECT_EQ(a, L"パスパス");
    CString empty(nullptr);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_STREQ(empty.GetString(), L"");
    EXPECT_EQ(empty.GetAt(0), 0);
}

// The string has 15 characters, 0 to 14. Counts and starts are clamped to that range: Mid(-5, 2)
// starts at 0 and still takes two characters, and Mid(14, 50) takes just the last one.
TEST(CStringTest, SlicingAndSearchStayInsideTheString)
{
    const CString s(L"C:\\dir\\file.txt");
    const struct {
        CString got;
        const wchar_t* want;
    } cases[] = {
        {s.Left(2), L"C:"},        {s.Left(-1), L""},         {s.Left(100), L"C:\\dir\\file.txt"},
        {s.Right(3), L"txt"},      {s.Right(0), L""},         {s.Right(99), L"C:\\dir\\file.txt"},
        {s.Mid(7), L"file.txt"},   {s.Mid(7, 4), L"file"},    {s.Mid(-5, 2), L"C:"},
        {s.Mid(100), L""},         {s.Mid(14, 50), L"t"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.got, c.want);
    EXPECT_EQ(s.Find(L'\\'), 2);
    EXPECT_EQ(s.Find(L'\\', 3), 6);
    EXPECT_EQ(s.Find(L'\\', 100), -1);
    EXPECT_EQ(s.Find(L'\\', -1), -1);
    EXPECT_EQ(s.Find(L"file"), 7);
    EXPECT_EQ(s.Find(L""), -1);
    // The match starts at 12, before the start position 13, and so is not found.
    EXPECT_EQ(s.Find(L"txt", 13), -1);
    EXPECT_EQ(s.ReverseFind(L'\\'), 6);
    EXPECT_EQ(CString().ReverseFind(L'x'), -1);
}

TEST(CStringTest, CompareTrimReplaceAndCase)
{
    EXPECT_EQ(CString(L"abc").CompareNoCase(L"ABC"), 0);
    EXPECT_NE(CString(L"ａｂｃ").CompareNoCase(L"ＡＢＣ"), 0);  // only ASCII letters fold
    EXPECT_LT(CString(L"abc").Compare(L"abd"), 0);
    EXPECT_GT(CString(L"abc").Compare(L"ab"), 0);
    EXPECT_EQ(CString(L"").Compare(nullptr), 0);

    CString t(L" \t 全角\u3000 ");
    // The ideographic space U+3000 is trimmed like blanks and tabs.
    EXPECT_EQ(t.Trim(), L"全角");
    CString r(L"a--b--c");
    EXPECT_EQ(r.Replace(L"--", L"+"), 2);
    EXPECT_EQ(r, L"a+b+c");
    // An empty search text matches nothing and returns 0, so Replace cannot loop on it.
    EXPECT_EQ(r.Replace(L"", L"x"), 0);
    // A null replacement deletes the matches: a+b+c becomes abc.
    EXPECT_EQ(r.Replace(L"+", nullptr), 2);
    EXPECT_EQ(r, L"abc");
    EXPECT_EQ(r.Replace(L'b', L'B'), 1);
    EXPECT_EQ(CString(L"Ab日").MakeUpper(), L"AB日");
    EXPECT_EQ(CString(L"Ab日").MakeLower(), L"ab日");
}

TEST(CStringTest, FormatTakesWideStringsAndGrowsAsNeeded)
{
    CString s;
    s.Format(L"(%ls) が渡されました。%d", L"Ctrl+K", 2);
    EXPECT_EQ(s, L"(Ctrl+K) が渡されました。2");
    s.AppendFormat(L" 0x%04X", 0x1F);
    EXPECT_EQ(s, L"(Ctrl+K) が渡されました。2 0x001F");
    std::wstring longText(5000, L'a');
    // 5000 characters and the exclamation mark make 5001, so the result must not be cut to a fixed
    // buffer. The std::wstring is passed as it is for %ls.
    s.Format(L"%ls!", longText);
    EXPECT_EQ(s.GetLength(), 5001);
    EXPECT_FALSE(CString().LoadString(4711));
}

TEST(CStringTest, BufferHandOutUnsharesAndStaysTerminated)
{
    CString a(L"abc");
    CString b = a;
    // b still shares its block with a here, so GetBuffer has to give it one of its own before the
    // caller writes.
    wchar_t* p = b.GetBuffer(10);
    wcscpy(p, L"xyz12");
    // Without a length the string ends at the first 0, the one wcscpy wrote after five characters.
    b.ReleaseBuffer();
    EXPECT_EQ(b, L"xyz12");
    EXPECT_EQ(a, L"abc");
    // Asking for less than the present length keeps the text. Releasing with 2 puts a 0 over the z
    // but leaves the 1 and 2 behind it.
    p = b.GetBuffer(3);
    b.ReleaseBuffer(2);
    EXPECT_EQ(b, L"xy");
    p = b.GetBuffer(4);
    // Fills exactly the four characters asked for and writes no 0. That covers x, y, the 0 and the
    // 1, so the text now runs on into the old 2.
    wmemset(p, L'q', 4);
    b.ReleaseBuffer(1000);  // beyond the buffer: up to the first 0 in it, never past it
    EXPECT_EQ(b, L"qqqq2");  // "xy", its 0, then "2" left from "xyz12"
    EXPECT_EQ(b.Left(4), L"qqqq");
}

TEST(CStringTest, CopiesMayLiveOnSeveralThreads)
{
    CString shared(L"共有される文字列");
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&shared] {
            for (int i = 0; i < 20000; ++i) {
                CString copy = shared;
                CString other = copy;
                // The append must detach other while further threads copy and release the same
                // block; copy keeps its 8 characters.
                other += L'x';
                EXPECT_EQ(copy.GetLength(), 8);
            }
        });
    // The threads hold shared by reference, so they must end before it is checked and destroyed.
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(shared, L"共有される文字列");
}
}  // namespace
