// The rules of the update check that need no window and no network: the four-part versions the
// update server publishes, how they compare and how they read to the user, the once-a-day rule of
// the automatic check, and the one form of update address and archive hash that the editor hands
// to the elevated helper. Plain functions over values; safe on any thread.
#pragma once
#include <windows.h>

#include <array>
#include <string>

// A program version "a.b.c.d". Compared part by part, so no part spills into the next.
struct QV_VERSION {
    std::array<unsigned long, 4> parts{};
};

// Exactly four parts of one to nine decimal digits joined by dots, nothing before, between or
// after. False, with the version untouched, for anything else.
bool ParseFourPartVersion(const std::wstring& text, QV_VERSION* version);
// Negative, 0 or positive as a is older than, the same as or newer than b.
int CompareVersions(const QV_VERSION& a, const QV_VERSION& b);
// "a.b.c", then the fourth part as a letter ('a' for 1 up to 'z' for 26); nothing for 0, and
// ".d" beyond 26, where no letter is left.
std::wstring FormatUpdateVersionText(const QV_VERSION& version);
// True when both texts are four-part versions and the offered one is newer than the running one;
// the version text to show then goes to `versionText`.
bool IsNewerVersionOffered(const std::wstring& running, const std::wstring& offered, std::wstring* versionText);

// ---- The date of the last check ----------------------------------------------------------------

// The [UpdateCheck] Date text of a day: "%Y/%m/%d" (for example "2026/03/09").
std::wstring FormatCheckDate(const SYSTEMTIME& day);
// Whole days from the stored date's midnight to `now` (rounded to the nearest second first,
// truncated towards zero); 1 when the stored text is empty or no real date of the form written.
int DaysSinceCheck(const std::wstring& stored, const SYSTEMTIME& now);

// The [UpdateCheck] UpdateCheck option.
enum : int {
    QV_UPDATE_CHECK_ASK = 0,    // not decided yet: the user is asked once
    QV_UPDATE_CHECK_ON = 1,     // check once a day
    QV_UPDATE_CHECK_OFF = 2,    // never check by itself
};

// The automatic check runs when the option says so, it has not run in this process yet and the
// stored date is not today; the stored date is written before the request, so a failed request
// is not retried that day.
bool ShouldRunDailyCheck(int option, bool checkedInProcess, const std::wstring& storedDate, const SYSTEMTIME& today);

// ---- What the elevated helper is given ----------------------------------------------------------

// The update server used when the settings name none.
extern const wchar_t kDefaultUpdateServer[];

// A server address the update may talk to: "https://host[:port]" with an optional closing slash,
// or "http://" to the loopback host (127.0.0.1 or localhost) alone, as a local test or mirror
// needs. The host holds letters, digits, dots and hyphens only.
bool IsAllowedUpdateServer(const std::wstring& server);
// An archive address the helper may download: the allowed server's own scheme and host, then a
// path of letters, digits and "._-" segments joined by "/", ending in ".zip"; no "..", no empty
// segment, no query, no fragment, at most 512 characters.
bool IsAllowedPackageAddress(const std::wstring& address, const std::wstring& server);
// A notice page the update notice may show: on the allowed server itself, in printable ASCII
// without blanks, quotes, backslashes or angle brackets, at most 1024 characters.
bool IsAllowedNoticeAddress(const std::wstring& address, const std::wstring& server);
// A SHA-256 as 64 hexadecimal digits (either case).
bool IsSha256Text(const std::wstring& text);

// The install journal the helper keeps in the program folder while it puts an update's files in
// place; left there, the install was cut short.
constexpr wchar_t kUpdateJournalFileName[] = L"VemoUpdate.journal";
// The mutex an update job, and the helper putting a cut-short install right, hold while they
// change a program folder. Machine-wide: the program folder is shared by the users of every session.
constexpr wchar_t kUpdateJobMutexName[] = L"Global\\VemoUpdateJob";
// The helper's command that finishes or takes back such an install. The editor that started it
// waits for it and reads the outcome from its exit code (a helper that does not know the command
// answers with none of these).
constexpr wchar_t kFinishUpdateCommand[] = L"FinishUpdate";
enum : DWORD {
    kFinishUpdateWhole = 0x56450100,  // finished, or nothing was left to do: the folder is whole
    kFinishUpdateTakenBack,           // the folder holds the program from before the update again
    kFinishUpdateFailed,              // the folder is not whole; the helper told the user what to do
    kFinishUpdateBusy,                // an update job runs in the folder now and puts it right itself
    kFinishUpdateEditorsOpen,         // an editor stayed open; the helper told the user
};

// The argument of the helper's "UpdateFromServer": the address in double quotes, a blank and the
// archive's SHA-256 in lower case.
std::wstring MakeServerUpdateArgument(const std::wstring& address, const std::wstring& sha256);
// Takes that argument apart again; false unless it has exactly that form with an allowed address
// on `server` and a well-formed hash (which comes back in lower case).
bool ParseServerUpdateArgument(const std::wstring& argument, const std::wstring& server, std::wstring* address,
                               std::wstring* sha256);
