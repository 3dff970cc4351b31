// The update check's rules: version comparison and text, the once-a-day rule with an injected
// date, and the only update argument the elevated helper is handed.
#include <gtest/gtest.h>

#include "base/UpdateRules.h"

namespace {

// The weekday stays 0 from the zero initialisation, so the rules tested here have to work from the
// date and time parts alone. The time defaults to midnight: Day(2026, 3, 9, 12) is noon on 9
// March.
SYSTEMTIME Day(WORD year, WORD month, WORD day, WORD hour = 0, WORD minute = 0, WORD second = 0, WORD ms = 0)
{
    SYSTEMTIME t{};
    t.wYear = year;
    t.wMonth = month;
    t.wDay = day;
    t.wHour = hour;
    t.wMinute = minute;
    t.wSecond = second;
    t.wMilliseconds = ms;
    return t;
}

// 64 hexadecimal digits, all in lower case. The case matters: MakeServerUpdateArgument is given an
// upper-case copy below and has to give back exactly this spelling.
const wchar_t kHash[] = L"9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";

}  // namespace

TEST(UpdateRules, NewerVersionIsOfferedPartByPart)
{
    // The text column does two jobs: null means that no offer is expected, and anything else is
    // the version text to show. In that text a fourth part of 0 is dropped, 1 to 26 become the
    // letters a to z, and 27 stays a number.
    struct Case {
        const wchar_t* running;
        const wchar_t* offered;
        const wchar_t* text;  // null: not offered
    } cases[] = {
        {L"1.2.3.4", L"1.2.3.5", L"1.2.3e"},
        {L"1.2.3.4", L"1.2.4.0", L"1.2.4"},
        {L"1.2.3.4", L"1.2.3.4", nullptr},
        {L"1.2.3.4", L"1.2.3", nullptr},          // three parts
        {L"1.2.3.4", L"1.2.3.4.5", nullptr},      // five parts
        {L"1.2.3", L"9.0.0.0", nullptr},          // the running one must be four parts too
        {L"1.2.3.4", L"1..3.5", nullptr},
        {L"1.2.3.4", L" 1.2.3.5", nullptr},
        {L"1.2.3.4", L"1.2.3.5 ", nullptr},
        {L"1.2.3.4", L"1.2.3.+5", nullptr},
        {L"1.2.3.4", L"1.2.3.5x", nullptr},
        {L"1.2.3.4", L"1234567890.0.0.0", nullptr},  // a part too long to be a number here
        // A part of 100 or more must not carry into the part before it.
        {L"1.2.3.4", L"1.1.300.0", nullptr},
        {L"1.2.150.0", L"1.3.0.0", L"1.3.0"},
        {L"1.2.3.4", L"1.2.2.500", nullptr},
        {L"2147.0.0.0", L"2148.0.0.0", L"2148.0.0"},  // beyond a 32-bit weighted sum
        {L"1.2.3.4", L"1.2.3.26", L"1.2.3z"},
        {L"1.2.3.4", L"1.2.3.27", L"1.2.3.27"},        // no letter past 'z'
    };
    for (const auto& c : cases) {
        // A marker, so that the last check of the loop also proves that a refused offer leaves the
        // caller's text as it was.
        std::wstring text = L"untouched";
        const bool offered = IsNewerVersionOffered(c.running, c.offered, &text);
        // The number printed on failure is the row's index in the table. It is a pointer
        // difference, so c has to stay a reference; with a copy the subtraction would mean
        // nothing.
        EXPECT_EQ(offered, c.text != nullptr) << static_cast<int>(&c - cases);
        EXPECT_EQ(text, c.text ? c.text : L"untouched") << static_cast<int>(&c - cases);
    }
}

TEST(UpdateRules, DaysSinceTheLastCheck)
{
    struct Case {
        const wchar_t* stored;
        SYSTEMTIME now;
        int days;
    } cases[] = {
        {L"", Day(2026, 3, 9, 12), 1},
        {L"yesterday", Day(2026, 3, 9, 12), 1},
        {L"2026/02/30", Day(2026, 3, 9, 12), 1},  // no such day
        {L"2026/3/9x", Day(2026, 3, 9, 12), 1},
        {L"2026/03/09", Day(2026, 3, 9, 23, 59, 59), 0},
        {L"2026/03/08", Day(2026, 3, 9, 0, 0, 0), 1},
        {L"2026/03/08", Day(2026, 3, 8, 23, 59, 59, 500), 1},  // rounds to the next second first
        {L"2024/02/28", Day(2024, 3, 1, 8), 2},                // leap day between
        {L"2025/12/31", Day(2026, 1, 1, 8), 1},
        {L"2026/3/1", Day(2026, 3, 31, 8), 30},
        {L"2026/03/10", Day(2026, 3, 9, 8), 0},                 // a date ahead truncates towards 0
        {L"2026/03/12", Day(2026, 3, 9, 8), -2},
    };
    // The stored date counts as midnight and the difference is cut to whole days. From 12 March
    // back to 9 March 08:00 is minus 2 days 16 hours, which gives -2; from 10 March it is minus 16
    // hours, which gives 0. A stored text that is empty or no valid date gives 1, enough for a
    // check to be due.
    for (const auto& c : cases)
        EXPECT_EQ(DaysSinceCheck(c.stored, c.now), c.days) << static_cast<int>(&c - cases);
}

TEST(UpdateRules, DailyCheckRunsOnceADay)
{
    const SYSTEMTIME today = Day(2026, 3, 9, 10);
    // The parts are padded with zeros, the same form as the stored dates in the table below.
    EXPECT_EQ(FormatCheckDate(today), L"2026/03/09");
    struct Case {
        int option;
        bool checkedInProcess;
        const wchar_t* stored;
        bool runs;
    } cases[] = {
        {QV_UPDATE_CHECK_ON, false, L"", true},
        {QV_UPDATE_CHECK_ON, false, L"2026/03/08", true},
        {QV_UPDATE_CHECK_ON, false, L"2026/03/09", false},  // checked today already
        {QV_UPDATE_CHECK_ON, true, L"2026/03/08", false},   // a second frame of this process
        {QV_UPDATE_CHECK_OFF, false, L"", false},
        {QV_UPDATE_CHECK_ASK, false, L"", false},            // only after the user said yes
        {7, false, L"", false},
    };
    // A check runs only if the option is on, this process has not checked yet and the stored date
    // lies at least a day back. An empty date counts as due. An option value outside the known
    // ones, such as 7, behaves like off.
    for (const auto& c : cases)
        EXPECT_EQ(ShouldRunDailyCheck(c.option, c.checkedInProcess, c.stored, today), c.runs)
            << static_cast<int>(&c - cases);
}

TEST(UpdateRules, OnlyArchivesOnTheUpdateServerReachTheHelper)
{
    const std::wstring server = L"https://update.vemo.jp";
    struct Case {
        const wchar_t* address;
        bool allowed;
    } cases[] = {
        {L"https://update.vemo.jp/Vemo/Vemo-1.2.3.5.zip", true},
        {L"HTTPS://Update.Vemo.jp/vemo_x64.ZIP", true},
        {L"http://update.vemo.jp/Vemo/u.zip", false},           // not over HTTPS
        {L"https://update.vemo.jp.evil.example/u.zip", false},  // another host
        {L"https://update.vemo.jp@evil.example/u.zip", false},
        {L"https://update.vemo.jp:8443/u.zip", false},          // another port
        {L"https://update.vemo.jp/Vemo/../../u.zip", false},
        {L"https://update.vemo.jp//u.zip", false},
        {L"https://update.vemo.jp/u.zip?x=1", false},
        {L"https://update.vemo.jp/u.zip#x", false},
        {L"https://update.vemo.jp/a b.zip", false},
        {L"https://update.vemo.jp/u.zip\" /S", false},
        {L"https://update.vemo.jp/a\\b.zip", false},
        {L"https://update.vemo.jp/u.exe", false},
        {L"https://update.vemo.jp/.zip", false},            // no name before the extension
        {L"https://update.vemo.jp/", false},
        {L"", false},
    };
    // A row passes only with the server's own scheme, host and port, then a plain path that ends
    // in a named .zip file. Scheme, host and extension are compared without regard to case, as the
    // second row shows. Queries, fragments, blanks, quotes, backslashes, doubled slashes and
    // parent folders are each refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedPackageAddress(c.address, server), c.allowed) << static_cast<int>(&c - cases);
    // The address is well formed in every other way, so only its length of 627 characters can be
    // the reason for the refusal.
    EXPECT_FALSE(IsAllowedPackageAddress(std::wstring(L"https://update.vemo.jp/") + std::wstring(600, L'a') + L".zip",
                                         server));

    struct ServerCase {
        const wchar_t* server;
        bool allowed;
    } servers[] = {
        {L"https://update.vemo.jp", true}, {L"https://update.vemo.jp/", true}, {L"http://127.0.0.1:8080", true},
        {L"http://localhost:8080/", true}, {L"http://update.vemo.jp", false},  {L"https://", false},
        {L"https://a b", false},           {L"https://a:0", false},            {L"https://a:65536", false},
        {L"ftp://update.vemo.jp", false},  {L"https://a/path", false},
    };
    // Plain HTTP passes only for the two loopback forms. A port has to lie between 1 and 65535,
    // which is why 0 and 65536 are both tried. One slash at the end is accepted, a path is not.
    for (const auto& c : servers)
        EXPECT_EQ(IsAllowedUpdateServer(c.server), c.allowed) << static_cast<int>(&c - servers);
    // The server may be given with its closing slash; the package address must still match it,
    // down to the port, as the next line shows.
    EXPECT_TRUE(IsAllowedPackageAddress(L"http://127.0.0.1:8080/u.zip", L"http://127.0.0.1:8080/"));
    EXPECT_FALSE(IsAllowedPackageAddress(L"http://127.0.0.1:8081/u.zip", L"http://127.0.0.1:8080/"));
    // The built-in server has to meet the same rule as a configured one, or updates would be
    // refused with the default settings.
    EXPECT_TRUE(IsAllowedUpdateServer(kDefaultUpdateServer));
}

TEST(UpdateRules, NoticePagesOnlyFromTheUpdateServer)
{
    const std::wstring server = L"https://update.vemo.jp/";
    struct Case {
        const wchar_t* address;
        bool allowed;
    } cases[] = {
        {L"https://update.vemo.jp/Vemo/notice.html", true},
        {L"https://update.vemo.jp/Vemo/notice.php?v=1.2.3.5&lang=ja", true},
        {L"http://update.vemo.jp/Vemo/notice.html", false},
        {L"https://evil.example/notice.html", false},
        {L"https://update.vemo.jp.evil.example/", false},
        {L"javascript:alert(1)", false},
        {L"https://update.vemo.jp/a b.html", false},
        {L"https://update.vemo.jp/\"><script>", false},
        {L"", false},
    };
    // Notice pages are held to the server like packages are, but may carry a query and need no
    // particular extension. Blanks, quotes and schemes other than the server's are still refused.
    for (const auto& c : cases)
        EXPECT_EQ(IsAllowedNoticeAddress(c.address, server), c.allowed) << static_cast<int>(&c - cases);
}

TEST(UpdateRules, ServerUpdateArgumentHasOneForm)
{
    const std::wstring server = L"https://update.vemo.jp";
    const std::wstring address = L"https://update.vemo.jp/Vemo/u.zip";
    std::wstring upperHash = kHash;
    for (auto& c : upperHash)
        c = static_cast<wchar_t>(towupper(c));
    // The hash goes in with upper-case letters and is expected back in lower case, so one package
    // has just one argument text.
    const std::wstring made = MakeServerUpdateArgument(address, upperHash);
    EXPECT_EQ(made, L"\"" + address + L"\" " + kHash);

    struct Case {
        std::wstring argument;
        bool ok;
    } cases[] = {
        {made, true},
        {address + L" " + kHash, false},                                  // unquoted
        {L"\"" + address + L"\"", false},                                 // no hash
        {L"\"" + address + L"\" " + std::wstring(kHash).substr(1), false},
        {L"\"" + address + L"\" " + kHash + L" /S", false},               // anything after the hash
        {L"\"" + address + L"\"  " + kHash, false},
        {L"\"https://evil.example/u.zip\" " + std::wstring(kHash), false},
        {L"\"" + address + L"\" " + std::wstring(63, L'a') + L"g", false},
        {L"", false},
    };
    // The form is strict: the address in quotes, one blank, 64 hexadecimal digits and then the
    // end. The row with 63 letters and a g has the right length, so it fails only because g is no
    // hexadecimal digit. A well-formed argument for another host fails too, since the parser
    // checks the address against the server.
    for (const auto& c : cases) {
        // Both outputs start with a marker. A failed parse must leave both alone, even where the
        // address was good and only the hash was wrong, so that no caller picks up half a result.
        std::wstring gotAddress = L"-";
        std::wstring gotHash = L"-";
        EXPECT_EQ(ParseServerUpdateArgument(c.argument, server, &gotAddress, &gotHash), c.ok)
            << static_cast<int>(&c - cases);
        EXPECT_EQ(gotAddress, c.ok ? address : L"-") << static_cast<int>(&c - cases);
        EXPECT_EQ(gotHash, c.ok ? kHash : L"-") << static_cast<int>(&c - cases);
    }
}
