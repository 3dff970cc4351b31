// The update check's rules: versions, the check date, and the helper's update argument.
#include "base/UpdateRules.h"

#include <cwchar>

#include "platform/WideFormat.h"

// The header's extern declaration gives this constant external linkage. It has no closing slash,
// so ServerHead hands it back unchanged as the head that addresses are compared with.
const wchar_t kDefaultUpdateServer[] = L"https://update.vemo.jp";

namespace {

bool IsDigit(wchar_t c)
{
    return c >= L'0' && c <= L'9';
}

bool IsAsciiLetter(wchar_t c)
{
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z');
}

// Folds only A to Z and so does not depend on the locale; other characters come back unchanged.
wchar_t LowerAscii(wchar_t c)
{
    return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c;
}

bool StartsWithNoCase(const std::wstring& text, const std::wstring& head)
{
    if (text.size() < head.size())
        return false;
    for (size_t i = 0; i < head.size(); ++i)
        if (LowerAscii(text[i]) != LowerAscii(head[i]))
            return false;
    return true;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DayNumber(int year, int month, int day)
{
    // January and February count as months of the year before, so a leap day is the last day of
    // its counting year and needs no special case.
    year -= month <= 2;
    const long long era = (year >= 0 ? year : year - 399) / 400;
    const long long yoe = year - era * 400;
    // The day within a year that begins on 1 March: March becomes month 0 and February month 11,
    // and 153 is the length of the five months from March to July.
    const long long doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Worked for 1970-01-01: the year becomes 1969, era 4, yoe 369, doy 306 and doe 135080; 4 *
    // 146097 + 135080 is 719468, so the result is 0.
    return era * 146097 + doe - 719468;
}

// The month must be 1 to 12, as it indexes the table.
int DaysInMonth(int year, int month)
{
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month == 2 && ((year % 4 == 0 && year % 100 != 0) || year % 400 == 0))
        return 29;
    return days[month - 1];
}

// Reads digits at `pos` (at least `minDigits`, at most `maxDigits`) into `value`.
bool ReadNumber(const std::wstring& text, size_t* pos, size_t minDigits, size_t maxDigits, int* value)
{
    size_t n = 0;
    int v = 0;
    while (*pos + n < text.size() && IsDigit(text[*pos + n]) && n < maxDigits) {
        v = v * 10 + (text[*pos + n] - L'0');
        ++n;
    }
    // A digit left over after maxDigits fails the whole read instead of being left for the caller:
    // "20260/1/1" is no date with year 2026. On failure pos and value keep their old contents.
    if (n < minDigits || (*pos + n < text.size() && IsDigit(text[*pos + n])))
        return false;
    *pos += n;
    *value = v;
    return true;
}

// "YYYY/M/D" (month and day with one or two digits) of a real calendar day.
bool ParseCheckDate(const std::wstring& text, int* year, int* month, int* day)
{
    size_t pos = 0;
    if (!ReadNumber(text, &pos, 4, 4, year) || pos >= text.size() || text[pos++] != L'/')
        return false;
    if (!ReadNumber(text, &pos, 1, 2, month) || pos >= text.size() || text[pos++] != L'/')
        return false;
    if (!ReadNumber(text, &pos, 1, 2, day) || pos != text.size())
        return false;
    // The month is tested before DaysInMonth is called, because && stops at the first false
    // operand.
    return *year >= 1601 && *month >= 1 && *month <= 12 && *day >= 1 && *day <= DaysInMonth(*year, *month);
}

// Splits an allowed server address into its scheme-and-authority head ("https://host:port").
bool ServerHead(const std::wstring& server, std::wstring* head)
{
    std::wstring rest;
    bool secure;
    if (StartsWithNoCase(server, L"https://")) {
        secure = true;
        rest = server.substr(8);
    } else if (StartsWithNoCase(server, L"http://")) {
        secure = false;
        rest = server.substr(7);
    } else {
        return false;
    }
    // Just one closing slash is dropped. A path or a second slash stays in the rest and fails the
    // character checks below.
    if (!rest.empty() && rest.back() == L'/')
        rest.pop_back();
    const size_t colon = rest.find(L':');
    // Without a colon the length is npos and the whole rest is the host.
    const std::wstring host = rest.substr(0, colon);
    if (host.empty() || host.front() == L'.' || host.front() == L'-')
        return false;
    for (wchar_t c : host)
        if (!IsAsciiLetter(c) && !IsDigit(c) && c != L'.' && c != L'-')
            return false;
    if (colon != std::wstring::npos) {
        const std::wstring port = rest.substr(colon + 1);
        if (port.empty() || port.size() > 5)
            return false;
        for (wchar_t c : port)
            if (!IsDigit(c))
                return false;
        // At most five digits reach this point, so the largest value is 99999 and the conversion
        // cannot overflow.
        if (std::wcstoul(port.c_str(), nullptr, 10) == 0 || std::wcstoul(port.c_str(), nullptr, 10) > 65535)
            return false;
    }
    if (!secure) {
        std::wstring lower;
        for (wchar_t c : host)
            lower += LowerAscii(c);
        if (lower != L"127.0.0.1" && lower != L"localhost")
            return false;
    }
    *head = server.substr(0, server.size() - (server.back() == L'/' ? 1 : 0));
    return true;
}

}  // namespace

// Parses into a local first, so that a text that fails in a later part leaves the caller's version
// as it was.
bool ParseFourPartVersion(const std::wstring& text, QV_VERSION* version)
{
    QV_VERSION parsed;
    size_t pos = 0;
    for (size_t part = 0; part < 4; ++part) {
        if (part > 0) {
            if (pos >= text.size() || text[pos] != L'.')
                return false;
            ++pos;
        }
        size_t digits = 0;
        unsigned long value = 0;
        while (pos < text.size() && IsDigit(text[pos])) {
            // Nine digits give at most 999999999, which fits the 32-bit unsigned long of Windows;
            // a tenth could overflow it.
            if (++digits > 9)
                return false;
            value = value * 10 + static_cast<unsigned long>(text[pos] - L'0');
            ++pos;
        }
        // Catches an empty part, as in "1..2.3" or "1.2.3.".
        if (digits == 0)
            return false;
        parsed.parts[part] = value;
    }
    if (pos != text.size())
        return false;
    *version = parsed;
    return true;
}

int CompareVersions(const QV_VERSION& a, const QV_VERSION& b)
{
    for (size_t i = 0; i < 4; ++i)
        if (a.parts[i] != b.parts[i])
            return a.parts[i] < b.parts[i] ? -1 : 1;
    return 0;
}

std::wstring FormatUpdateVersionText(const QV_VERSION& version)
{
    std::wstring text = std::to_wstring(version.parts[0]) + L"." + std::to_wstring(version.parts[1]) + L"." +
                        std::to_wstring(version.parts[2]);
    const unsigned long fourth = version.parts[3];
    if (fourth >= 1 && fourth <= 26)
        text += static_cast<wchar_t>(L'a' + fourth - 1);
    else if (fourth > 26)
        text += L"." + std::to_wstring(fourth);
    return text;
}

// A text that does not parse on either side counts as nothing newer, and versionText is then left
// alone. It may be null when the caller wants only the answer.
bool IsNewerVersionOffered(const std::wstring& running, const std::wstring& offered, std::wstring* versionText)
{
    QV_VERSION mine;
    QV_VERSION theirs;
    if (!ParseFourPartVersion(running, &mine) || !ParseFourPartVersion(offered, &theirs))
        return false;
    if (CompareVersions(mine, theirs) >= 0)
        return false;
    if (versionText)
        *versionText = FormatUpdateVersionText(theirs);
    return true;
}

std::wstring FormatCheckDate(const SYSTEMTIME& day)
{
    return FormatText(L"%04u/%02u/%02u", static_cast<unsigned>(day.wYear), static_cast<unsigned>(day.wMonth),
                      static_cast<unsigned>(day.wDay));
}

// With "2026/03/08" stored and now at 06:00 on 9 March, the difference is 86400 + 21600 = 108000
// seconds, which gives 1. A stored date ahead of the clock can give a negative count.
int DaysSinceCheck(const std::wstring& stored, const SYSTEMTIME& now)
{
    int year;
    int month;
    int day;
    if (stored.empty() || !ParseCheckDate(stored, &year, &month, &day))
        return 1;
    // Half a second or more rounds up, so 23:59:59.500 already counts as the following midnight.
    const long long seconds = (DayNumber(now.wYear, now.wMonth, now.wDay) - DayNumber(year, month, day)) * 86400 +
                              now.wHour * 3600LL + now.wMinute * 60LL + now.wSecond + (now.wMilliseconds >= 500);
    return static_cast<int>(seconds / 86400);
}

// The dates are compared as texts, so a stored "2026/3/9" differs from today's "2026/03/09" and
// the check runs, although DaysSinceCheck reads both as the same day.
bool ShouldRunDailyCheck(int option, bool checkedInProcess, const std::wstring& storedDate, const SYSTEMTIME& today)
{
    return option == QV_UPDATE_CHECK_ON && !checkedInProcess && storedDate != FormatCheckDate(today);
}

bool IsAllowedUpdateServer(const std::wstring& server)
{
    std::wstring head;
    return ServerHead(server, &head);
}

bool IsAllowedPackageAddress(const std::wstring& address, const std::wstring& server)
{
    std::wstring head;
    // The slash added to the head makes the match end where the server's host or port ends;
    // without it, a longer host name that begins with the same text would match too.
    if (!ServerHead(server, &head) || address.size() > 512 || !StartsWithNoCase(address, head + L"/"))
        return false;
    const std::wstring path = address.substr(head.size() + 1);
    // Five characters are the least: one before ".zip".
    if (path.size() < 5 || !StartsWithNoCase(path.substr(path.size() - 4), L".zip"))
        return false;
    size_t start = 0;
    // The last segment sets start to path.size() + 1, which ends the loop. The <= lets an empty
    // segment after a final slash be seen and refused.
    while (start <= path.size()) {
        size_t end = path.find(L'/', start);
        if (end == std::wstring::npos)
            end = path.size();
        const std::wstring segment = path.substr(start, end - start);
        if (segment.empty() || segment == L"." || segment == L"..")
            return false;
        for (wchar_t c : segment)
            if (!IsAsciiLetter(c) && !IsDigit(c) && c != L'.' && c != L'_' && c != L'-')
                return false;
        start = end + 1;
    }
    return true;
}

bool IsAllowedNoticeAddress(const std::wstring& address, const std::wstring& server)
{
    std::wstring head;
    if (!ServerHead(server, &head) || address.size() > 1024 || !StartsWithNoCase(address, head + L"/"))
        return false;
    // Unlike a package address, a notice address may hold a query, a fragment or percent escapes,
    // since only the characters named here are refused.
    for (wchar_t c : address)
        if (c <= L' ' || c >= 0x7F || c == L'"' || c == L'\\' || c == L'<' || c == L'>')
            return false;
    return true;
}

bool IsSha256Text(const std::wstring& text)
{
    if (text.size() != 64)
        return false;
    for (wchar_t c : text)
        if (!IsDigit(c) && !((c >= L'a' && c <= L'f') || (c >= L'A' && c <= L'F')))
            return false;
    return true;
}

// Checks neither value. ParseServerUpdateArgument does that when it reads the argument back, so a
// change of the form here has to be made there as well.
std::wstring MakeServerUpdateArgument(const std::wstring& address, const std::wstring& sha256)
{
    std::wstring hash;
    for (wchar_t c : sha256)
        hash += LowerAscii(c);
    return L"\"" + address + L"\" " + hash;
}

bool ParseServerUpdateArgument(const std::wstring& argument, const std::wstring& server, std::wstring* address,
                               std::wstring* sha256)
{
    if (argument.size() < 2 || argument[0] != L'"')
        return false;
    const size_t close = argument.find(L'"', 1);
    if (close == std::wstring::npos || close + 1 >= argument.size() || argument[close + 1] != L' ')
        return false;
    const std::wstring url = argument.substr(1, close - 1);
    // The hash is the whole remainder, so a second blank or any text after the hash makes it fail
    // the 64-digit test.
    const std::wstring hash = argument.substr(close + 2);
    // Both checks come before the outputs are written, so a refused argument changes neither of
    // them.
    if (!IsAllowedPackageAddress(url, server) || !IsSha256Text(hash))
        return false;
    *address = url;
    sha256->clear();
    for (wchar_t c : hash)
        *sha256 += LowerAscii(c);
    return true;
}
