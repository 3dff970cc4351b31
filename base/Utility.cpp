// Shared helpers of many windows and commands: centred message boxes, links and web look-ups,
// string splitting, column labels and a few file queries.
#include "base/Utility.h"
#include "platform/ThreadLocal.h"

#include <aclapi.h>
#include <shlobj.h>
#include <shlwapi.h>
#include <cwchar>
#include <cwctype>
#include "base/Folders.h"

namespace {

// ---- Message-box centring ----
// Kept per thread, so that boxes of two UI threads do not take each other's hook.
platform::ThreadValue<HHOOK> t_centerHook;
// The hook procedure has no parameter for user data, so the owner reaches it through this value.
// CenteringHook sets it before installing the hook.
platform::ThreadValue<HWND> t_centerOwner;

// Runs for the window events of its thread until a dialog is activated, then centres that dialog
// and removes its own hook, so that dialogs opened later from within the box are left where they
// are.
LRESULT CALLBACK CenterMessageBoxHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    if (code != HCBT_ACTIVATE)
        return CallNextHookEx(t_centerHook.Get(), code, wParam, lParam);
    // Only the box itself is moved; another window activated first leaves the hook waiting.
    HWND box = reinterpret_cast<HWND>(wParam);
    // A longer class name is cut to 15 characters and so can never equal the six-character dialog
    // class name.
    wchar_t className[16] = L"";
    GetClassNameW(box, className, ARRAYSIZE(className));
    if (wcscmp(className, L"#32770") != 0)
        return CallNextHookEx(t_centerHook.Get(), code, wParam, lParam);

    CenterWindowOverOwner(box, t_centerOwner.Get());
    // The stored handle is cleared along with the unhooking, so the CenteringHook destructor finds
    // nothing left to remove.
    HHOOK hook = t_centerHook.Get();
    t_centerHook.Set(nullptr);
    UnhookWindowsHookEx(hook);
    // Zero lets the activation go on; a non-zero answer to HCBT_ACTIVATE would prevent it.
    return 0;
}

// Hosts of the look-up services; the paths and queries are those the services answer.
struct WebLookupRow {
    const wchar_t* head;
    const wchar_t* tail;
};
// The row number is the kind passed to BuildWebLookupUrl, so reordering the rows changes which
// service a kind opens.
const WebLookupRow kWebLookups[] = {
    {L"https://www.google.co.jp/search?hl=ja&lr=lang_ja&q=", L""},
    {L"https://www.google.co.jp/search?hl=ja&q=", L""},
    {L"https://dic.yahoo.co.jp/dsearch?enc=UTF-8&p=", L"&stype=0&dtype=2 "},
    {L"https://eow.alc.co.jp/", L"/UTF-8/?ref=sa"},
};
// The limit for a whole address in characters, with the fixed head and tail counted in.
constexpr size_t kWebLookupMaxChars = 5120;

// A failed version query answers false, the same as any other major version.
bool IsMajorVersion5()
{
    OSVERSIONINFOW info{};
    info.dwOSVersionInfoSize = sizeof(info);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
    if (!GetVersionExW(&info))
        return false;
#pragma GCC diagnostic pop
    return info.dwMajorVersion == 5;
}

}  // namespace

// ---- Message boxes ----

std::wstring FormatResource(UINT id, const std::wstring& arg) { return FillPlaceholder(LoadResourceString(id), arg); }

// Takes "%d" or "%<width>d" from left to right and pads with blanks on the left: "%3d" with 7
// gives two blanks and "7". Placeholders beyond the last number stay as written, and surplus
// numbers are ignored.
std::wstring FillNumbers(const std::wstring& text, std::initializer_list<int> numbers)
{
    std::wstring out;
    const int* next = numbers.begin();
    for (size_t i = 0; i < text.size(); ++i) {
        // At most two digits of width: a text of the table pads no number wider than that.
        size_t end = i + 1;
        size_t width = 0;
        while (end < text.size() && end < i + 3 && text[end] >= L'0' && text[end] <= L'9')
            width = width * 10 + (text[end++] - L'0');
        // Anything that is not a complete placeholder is copied one character at a time, so the
        // digits looked at ahead are visited again as ordinary text.
        if (text[i] != L'%' || end >= text.size() || text[end] != L'd' || next == numbers.end()) {
            out += text[i];
            continue;
        }
        std::wstring number = std::to_wstring(*next++);
        if (number.size() < width)
            number.insert(0, width - number.size(), L' ');
        out += number;
        // Moves to the "d"; the loop's increment then steps past it. The inserted number is not
        // scanned.
        i = end;
    }
    return out;
}

// Replaces the first "%s" only. A text without one comes back unchanged and the argument is
// dropped.
std::wstring FillPlaceholder(const std::wstring& text, const std::wstring& arg)
{
    size_t at = text.find(L"%s");
    if (at == std::wstring::npos)
        return text;
    return text.substr(0, at) + arg + text.substr(at + 2);
}

// Works in one pass over the original text, so an argument that itself contains "%s" is not filled
// by the next one. With too few arguments the remaining "%s" stay in the result.
std::wstring FillPlaceholders(const std::wstring& text, std::initializer_list<std::wstring> args)
{
    std::wstring out;
    const std::wstring* next = args.begin();
    size_t from = 0;
    for (size_t at = text.find(L"%s"); at != std::wstring::npos && next != args.end(); at = text.find(L"%s", from)) {
        out.append(text, from, at - from);
        out += *next++;
        from = at + 2;
    }
    out.append(text, from, std::wstring::npos);
    return out;
}

// Centres a box of the given size in area, then moves it into workArea. An area from 100 to 500
// and a width of 200 give x = 100 + (400 - 200) / 2 = 200.
POINT CenterRectPosition(const RECT& area, const RECT& workArea, int width, int height)
{
    LONG x = area.left + ((area.right - area.left) - width) / 2;
    LONG y = area.top + ((area.bottom - area.top) - height) / 2;
    if (x + width > workArea.right)
        x = workArea.right - width;
    // The left edge is corrected after the right one, so a box wider than the work area starts at
    // its left edge and runs over on the right. The top edge below is treated the same way.
    if (x < workArea.left)
        x = workArea.left;
    if (y + height > workArea.bottom)
        y = workArea.bottom - height;
    if (y < workArea.top)
        y = workArea.top;
    return POINT{x, y};
}

void CenterWindowOverOwner(HWND window, HWND owner)
{
    RECT box;
    if (!GetWindowRect(window, &box))
        return;
    // A hidden or minimized owner has no useful place on the screen. The window is then centred in
    // the work area of the monitor it is on itself.
    const bool overOwner = owner && IsWindow(owner) && IsWindowVisible(owner) && !IsIconic(owner);
    MONITORINFO info{};
    info.cbSize = sizeof(info);
    if (!GetMonitorInfoW(MonitorFromWindow(overOwner ? owner : window, MONITOR_DEFAULTTONEAREST), &info))
        return;
    RECT area = info.rcWork;
    if (overOwner)
        GetWindowRect(owner, &area);
    POINT pos = CenterRectPosition(area, info.rcWork, box.right - box.left, box.bottom - box.top);
    // Only the position changes: size, stacking order and activation stay, which matters because
    // the hook calls this while the box is being activated.
    SetWindowPos(window, nullptr, pos.x, pos.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

namespace {
// Centres the next message box of this thread over owner while it lives.
class CenteringHook {
public:
    // The hook covers only the current thread, so the box has to be opened on the thread that made
    // this object.
    explicit CenteringHook(HWND owner)
    {
        // A box already pending on this thread keeps its hook; this one is then not centred.
        if (!t_centerHook.Get()) {
            t_centerOwner.Set(owner);
            t_centerHook.Set(SetWindowsHookExW(WH_CBT, CenterMessageBoxHookProc, nullptr, GetCurrentThreadId()));
        }
    }
    ~CenteringHook()
    {
        if (HHOOK hook = t_centerHook.Get()) {
            // The box never activated (it failed to open): do not leave the hook behind.
            UnhookWindowsHookEx(hook);
            t_centerHook.Set(nullptr);
        }
    }
    CenteringHook(const CenteringHook&) = delete;
    CenteringHook& operator=(const CenteringHook&) = delete;
};
}  // namespace

// MessageBoxW returns only when the box is closed, so the local hook object lives for as long as
// the box might still need centring.
int CenteredMessageBox(HWND owner, const wchar_t* text, const wchar_t* caption, UINT flags)
{
    CenteringHook hook(owner);
    return MessageBoxW(owner, text, caption, flags);
}

int CenteredMessageBox(HWND owner, const char* text, const char* caption, UINT flags)
{
    CenteringHook hook(owner);
    return MessageBoxA(owner, text, caption, flags);
}

std::wstring LoadResourceString(UINT id)
{
    const wchar_t* text = nullptr;
    // With a zero length LoadStringW hands out a pointer into the resource itself.
    int n = LoadStringW(GetModuleHandleW(nullptr), id, reinterpret_cast<LPWSTR>(&text), 0);
    // Zero means that there is no such string, or an empty one; both give an empty result.
    if (n <= 0 || !text)
        return std::wstring();
    // The text in the resource has no terminating zero, so the returned length has to be used.
    return std::wstring(text, static_cast<size_t>(n));
}

int MessageBoxFromResource(HWND owner, UINT textId, UINT captionId, UINT flags)
{
    // The temporary strings live until the end of this statement and so outlast the box that shows
    // them.
    return CenteredMessageBox(owner, LoadResourceString(textId).c_str(),
                              LoadResourceString(captionId).c_str(), flags);
}

int MessageBoxWithResourceCaption(HWND owner, const wchar_t* text, UINT captionId, UINT flags)
{
    // A null text is shown as an empty message.
    return CenteredMessageBox(owner, text ? text : L"", LoadResourceString(captionId).c_str(), flags);
}

// ---- Links and web look-ups ----

std::wstring UrlEncode(std::wstring_view text, size_t maxChars)
{
    static const wchar_t kHex[] = L"0123456789ABCDEF";
    std::wstring out;
    size_t i = 0;
    while (i < text.size()) {
        // One character at a time (a surrogate pair together), so a cut falls between characters.
        int units = 1;
        if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            units = 2;
        // One character takes at most four bytes in UTF-8, so the buffer is large enough for a
        // surrogate pair.
        char bytes[8];
        int n = WideCharToMultiByte(CP_UTF8, 0, text.data() + i, units, bytes, sizeof(bytes), nullptr, nullptr);
        if (n <= 0)
            break;
        // Each byte becomes three characters. U+3042 is E3 81 82 in UTF-8 and takes nine, so with
        // only eight left it is dropped whole, along with the text after it.
        if (out.size() + 3 * static_cast<size_t>(n) > maxChars)
            break;
        // Escapes every byte, plain letters and digits included ("a" becomes "%61"), so no table
        // of permitted characters is needed.
        for (int k = 0; k < n; ++k) {
            unsigned char b = static_cast<unsigned char>(bytes[k]);
            out += L'%';
            out += kHex[b >> 4];
            out += kHex[b & 15];
        }
        i += units;
    }
    return out;
}

namespace {

// A quote inside a URL could end the quoted "%1" of the handler's command line and add
// arguments of its own; escaped it means the same to every web server and mail program.
QV_LINK_KIND WithQuotesEscaped(QV_LINK_KIND kind, std::wstring& target)
{
    // Stepping on by three passes over the "%22" just written.
    for (size_t at = 0; (at = target.find(L'"', at)) != std::wstring::npos; at += 3)
        target.replace(at, 1, L"%22");
    return kind;
}

}  // namespace

// The text before the first colon is taken as the scheme and compared without regard to ASCII
// case. The target starts as the text itself and changes only for a shortened scheme, an escaped
// quote or a converted file address.
QV_LINK_KIND ClassifyLink(const std::wstring& text, std::wstring& target)
{
    target = text;
    size_t colon = text.find(L':');
    if (colon == std::wstring::npos) {
        // No scheme: a path, UNC or relative.
        return text.empty() ? QV_LINK_OTHER : QV_LINK_LOCAL_PATH;
    }
    std::wstring_view scheme(text.data(), colon);
    // Completes an "http" whose first letters are missing: "ttp" or "tp" is replaced, and the text
    // from the colon on is kept.
    if (EqualsAsciiNoCase(scheme, L"tp") || EqualsAsciiNoCase(scheme, L"ttp")) {
        target = L"http" + text.substr(colon);
        return WithQuotesEscaped(QV_LINK_WEB, target);
    }
    if (EqualsAsciiNoCase(scheme, L"http") || EqualsAsciiNoCase(scheme, L"https") ||
        EqualsAsciiNoCase(scheme, L"ftp"))
        return WithQuotesEscaped(QV_LINK_WEB, target);
    if (EqualsAsciiNoCase(scheme, L"mailto"))
        return WithQuotesEscaped(QV_LINK_MAIL, target);
    if (scheme.size() == 1 && std::iswalpha(scheme[0]) && scheme[0] < 0x80)
        return QV_LINK_LOCAL_PATH;  // a drive letter
    if (EqualsAsciiNoCase(scheme, L"file")) {
        wchar_t path[MAX_PATH * 4];
        DWORD size = ARRAYSIZE(path);
        // An address that does not convert, or converts to an empty path, falls through to
        // QV_LINK_OTHER with its text unchanged.
        if (SUCCEEDED(PathCreateFromUrlW(text.c_str(), path, &size, 0)) && path[0]) {
            target = path;
            return QV_LINK_LOCAL_PATH;
        }
    }
    return QV_LINK_OTHER;
}

// Set quoteFollows when a closing quote will be put directly after the result. A text ending in
// one backslash then ends in two; otherwise that backslash would escape the closing quote.
std::wstring EscapeArgumentText(const std::wstring& text, bool quoteFollows)
{
    // The quoting rules of CommandLineToArgvW: backslashes are literal unless they precede a
    // quote, where they must be doubled, and a quote itself is escaped with one backslash.
    std::wstring out;
    // Backslashes are held back until the next character shows whether they stand before a quote.
    size_t backslashes = 0;
    for (wchar_t c : text) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        if (c == L'"') {
            // One backslash before a quote gives 1 * 2 + 1 = 3: two for the backslash itself and
            // one for the quote.
            out.append(backslashes * 2 + 1, L'\\');
            out += L'"';
        } else {
            out.append(backslashes, L'\\');
            out += c;
        }
        backslashes = 0;
    }
    out.append(quoteFollows ? backslashes * 2 : backslashes, L'\\');
    return out;
}

// An empty text becomes a pair of quotes, so it still counts as an argument of its own.
std::wstring QuoteArgument(const std::wstring& text)
{
    return L"\"" + EscapeArgumentText(text, true) + L"\"";
}

std::wstring BuildWebLookupUrl(int kind, std::wstring_view text)
{
    // An unknown kind gives an empty address, which the caller has to be ready for.
    if (kind < 0 || kind >= static_cast<int>(ARRAYSIZE(kWebLookups)))
        return std::wstring();
    const WebLookupRow& row = kWebLookups[kind];
    size_t fixed = wcslen(row.head) + wcslen(row.tail);
    // For the last row the head has 22 characters and the tail 14, so 5120 - 36 = 5084 remain,
    // enough for 1694 escaped bytes. Cutting the search text, not the finished address, keeps the
    // tail whole.
    size_t room = kWebLookupMaxChars > fixed ? kWebLookupMaxChars - fixed : 0;
    return row.head + UrlEncode(text, room) + row.tail;
}

// ---- Strings and labels ----

std::wstring MenuCaptionOf(const std::wstring& text)
{
    std::wstring caption;
    caption.reserve(text.size());
    for (wchar_t c : text) {
        caption += c;
        if (c == L'&')
            caption += L'&';
    }
    return caption;
}

// Gives -1 for a character that is no hexadecimal digit, so test for that before combining values.
int HexDigitValue(wchar_t c)
{
    if (c >= L'0' && c <= L'9')
        return c - L'0';
    if (c >= L'A' && c <= L'F')
        return c - L'A' + 10;
    if (c >= L'a' && c <= L'f')
        return c - L'a' + 10;
    return -1;
}

// Only A to Z are folded. Other letters have to match exactly, so the result does not change with
// the user's language.
bool EqualsAsciiNoCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        wchar_t x = a[i], y = b[i];
        if (x >= L'A' && x <= L'Z')
            x = static_cast<wchar_t>(x - L'A' + L'a');
        if (y >= L'A' && y <= L'Z')
            y = static_cast<wchar_t>(y - L'A' + L'a');
        if (x != y)
            return false;
    }
    return true;
}

bool StartsWithAsciiNoCase(std::wstring_view text, std::wstring_view prefix)
{
    return text.size() >= prefix.size() && EqualsAsciiNoCase(text.substr(0, prefix.size()), prefix);
}

// Compares the texts alone, ignoring case by the system's ordinal rules. Two spellings of one
// file, such as a short and a long name, count as different.
bool SamePath(std::wstring_view a, std::wstring_view b)
{
    return a.size() == b.size() && CompareStringOrdinal(a.data(), static_cast<int>(a.size()), b.data(),
                                                        static_cast<int>(b.size()), TRUE) == CSTR_EQUAL;
}

// Empty pieces between separators are kept, but one at the end is not: "a,,b," gives "a", "" and
// "b". Text after the last permitted piece is dropped, not joined to it: "a,b,c" with a limit of 2
// gives "a" and "b".
std::vector<std::wstring> SplitString(std::wstring_view text, wchar_t separator, size_t maxPieces)
{
    std::vector<std::wstring> pieces;
    size_t start = 0;
    while (pieces.size() < maxPieces) {
        size_t at = text.find(separator, start);
        if (at == std::wstring_view::npos)
            break;
        pieces.emplace_back(text.substr(start, at - start));
        start = at + 1;
    }
    if (start < text.size() && pieces.size() < maxPieces)
        pieces.emplace_back(text.substr(start));
    return pieces;
}

// Removes c from both ends and keeps it inside the text.
void TrimRun(std::wstring& text, wchar_t c)
{
    const size_t last = text.find_last_not_of(c);
    // The text is empty or consists of c alone. Leaving here means that the search for the first
    // other character below always finds one.
    if (last == std::wstring::npos) {
        text.clear();
        return;
    }
    text.erase(last + 1);
    text.erase(0, text.find_first_not_of(c));
}

// Pieces that are empty or hold only blanks and tabs are left out, so positions in the result need
// not match those in the text.
std::vector<std::wstring> SplitTrimmed(std::wstring_view text, wchar_t separator)
{
    std::vector<std::wstring> pieces;
    for (std::wstring& piece : SplitString(text, separator)) {
        size_t first = piece.find_first_not_of(L" \t");
        if (first == std::wstring::npos)
            continue;
        pieces.push_back(piece.substr(first, piece.find_last_not_of(L" \t") - first + 1));
    }
    return pieces;
}

// Indexes 0 to 25 give A to Z, and 26 to 701 give AA to ZZ: 26 - 26 = 0 is "AA", and 701 - 26 =
// 675 is 25 * 26 + 25, "ZZ". From 702 on the one-based number is used, so 702 reads "703".
std::wstring GetColumnLabel(int index)
{
    if (index >= 0 && index < 26)
        return std::wstring(1, static_cast<wchar_t>(L'A' + index));
    if (index >= 26 && index < 702) {
        int n = index - 26;
        return std::wstring{static_cast<wchar_t>(L'A' + n / 26), static_cast<wchar_t>(L'A' + n % 26)};
    }
    // Widened before adding 1, so the largest int does not overflow.
    return std::to_wstring(static_cast<long long>(index) + 1);
}

// ---- File queries ----

HMODULE LoadSystemLibrary(const wchar_t* name)
{
    // Only a bare file name is accepted; a separator or a colon could lead out of the system
    // folder.
    if (!name || !*name || wcspbrk(name, L"\\/:"))
        return nullptr;
    // Asked without a buffer, the function returns the size including the terminating zero; the
    // second call returns the length without it. A second answer that is not smaller than the
    // buffer therefore means that the path did not fit.
    UINT length = GetSystemDirectoryW(nullptr, 0);
    if (length == 0)
        return nullptr;
    std::wstring path(length, L'\0');
    length = GetSystemDirectoryW(path.data(), length);
    if (length == 0 || length >= path.size())
        return nullptr;
    path.resize(length);
    if (path.back() != L'\\')
        path += L'\\';
    path += name;
    // The library's own dependencies are then looked for in the system folder as well.
    return LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
}

// Takes only a full path, from a drive root or a share, written with backslashes. A relative one
// would depend on the current folder or the search order.
HMODULE LoadLibraryBesideItself(const std::wstring& path)
{
    const bool drive = path.size() > 3 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\';
    const bool share = path.size() > 2 && path[0] == L'\\' && path[1] == L'\\';
    if (!drive && !share)
        return nullptr;
    // These flags have the library's dependencies looked for in its own folder and the system
    // folder only.
    HMODULE module = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module && GetLastError() == ERROR_INVALID_PARAMETER)  // a system without those flags
        module = LoadLibraryExW(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    return module;
}

// Looks at the text alone and opens nothing. True for the device prefixes, including the "\\?\"
// form of an ordinary path, and for a reserved name as the last part in any folder.
bool IsDevicePath(const std::wstring& path)
{
    auto separator = [](wchar_t c) { return c == L'\\' || c == L'/'; };
    if (path.size() >= 4 && separator(path[0]) && (path[1] == L'?' || separator(path[1])) &&
        (path[2] == L'.' || path[2] == L'?') && separator(path[3]))
        return true;
    size_t nameStart = path.size();
    // Walks back to the last separator, or to just after a drive's colon, so "C:con" gives the
    // name "con".
    while (nameStart > 0 && !separator(path[nameStart - 1]) && !(nameStart == 2 && path[1] == L':'))
        --nameStart;
    // The name ends at its first dot or colon, because an extension does not free a reserved name:
    // "nul.txt" gives "nul". Blanks before that point are dropped next.
    std::wstring base = path.substr(nameStart, path.find_first_of(L".:", nameStart) - nameStart);
    while (!base.empty() && base.back() == L' ')
        base.pop_back();
    for (wchar_t& c : base)
        c = static_cast<wchar_t>(towupper(c));
    static const wchar_t* const kNames[] = {L"CON", L"PRN", L"AUX", L"NUL", L"CONIN$", L"CONOUT$"};
    for (const wchar_t* name : kNames)
        if (base == name)
            return true;
    // COM and LPT with one digit, the superscript digits one to three included.
    return base.size() == 4 && (base.compare(0, 3, L"COM") == 0 || base.compare(0, 3, L"LPT") == 0) &&
           ((base[3] >= L'0' && base[3] <= L'9') || base[3] == L'\u00B9' || base[3] == L'\u00B2' ||
            base[3] == L'\u00B3');
}

// Tests the access list against the process's own token and opens nothing for writing. True only
// when the check ran and refused; a step that fails gives false, so false is no promise that a
// write will succeed.
bool IsWriteAccessDenied(const std::wstring& path)
{
    if (IsMajorVersion5())
        return false;
    // For a file that does not exist yet, the folder that would hold it is tested instead.
    std::wstring object = PathFileExistsW(path.c_str()) ? path : GetParentFolder(path);

    PSECURITY_DESCRIPTOR descriptor = nullptr;
    // AccessCheck needs a descriptor with owner and group, so they are requested along with the
    // access list.
    DWORD status = GetNamedSecurityInfoW(object.c_str(), SE_FILE_OBJECT,
                                         OWNER_SECURITY_INFORMATION | GROUP_SECURITY_INFORMATION |
                                             DACL_SECURITY_INFORMATION,
                                         nullptr, nullptr, nullptr, nullptr, &descriptor);
    if (status != ERROR_SUCCESS)
        return false;

    bool denied = false;
    HANDLE processToken = nullptr;
    HANDLE token = nullptr;
    // AccessCheck accepts only an impersonation token, hence the duplicate of the process token.
    if (OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY | TOKEN_DUPLICATE, &processToken) &&
        DuplicateToken(processToken, SecurityImpersonation, &token)) {
        GENERIC_MAPPING mapping{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE, FILE_ALL_ACCESS};
        DWORD desired = FILE_GENERIC_WRITE;
        MapGenericMask(&desired, &mapping);
        PRIVILEGE_SET privileges{};
        DWORD privilegesSize = sizeof(privileges);
        DWORD granted = 0;
        BOOL accessStatus = FALSE;
        if (AccessCheck(descriptor, token, desired, &mapping, &privileges, &privilegesSize, &granted, &accessStatus))
            denied = !accessStatus;
    }
    if (token)
        CloseHandle(token);
    if (processToken)
        CloseHandle(processToken);
    // GetNamedSecurityInfoW allocated the descriptor, and the caller has to free it with
    // LocalFree.
    LocalFree(descriptor);
    return denied;
}

bool GetFileWriteTime(const std::wstring& path, SYSTEMTIME& time, DWORD* size)
{
    // An attribute query needs no access to the file's data and takes no share mode, so it
    // never blocks another program's writes and sees read-only files as they are.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    // Converted into a local first, so that time keeps its old value when this fails. The result
    // is in UTC, not local time.
    SYSTEMTIME converted;
    if (!FileTimeToSystemTime(&data.ftLastWriteTime, &converted))
        return false;
    time = converted;
    if (size)
        *size = data.nFileSizeLow;
    return true;
}

// Zero stands for an empty file, a folder and a failed query alike, so the result cannot show
// whether the file exists.
uint64_t GetFileSizeByPath(const std::wstring& path)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data))
        return 0;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        return 0;
    // The high half is widened before the shift: high 1 and low 0 give 4294967296.
    return (static_cast<uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// COM has to be initialized on the calling thread, or no link object can be created and the answer
// is false. The target is written only on success.
bool ResolveShellLink(const std::wstring& linkPath, std::wstring& target)
{
    IShellLinkW* link = nullptr;
    if (FAILED(CoCreateInstance(CLSID_ShellLink, nullptr, CLSCTX_INPROC_SERVER, IID_IShellLinkW,
                                reinterpret_cast<void**>(&link))))
        return false;
    bool found = false;
    IPersistFile* file = nullptr;
    if (SUCCEEDED(link->QueryInterface(IID_IPersistFile, reinterpret_cast<void**>(&file)))) {
        // SLR_NO_UI keeps the system from showing a dialog when the link's target cannot be found.
        if (SUCCEEDED(file->Load(linkPath.c_str(), STGM_READ)) &&
            SUCCEEDED(link->Resolve(nullptr, SLR_ANY_MATCH | SLR_NO_UI))) {
            wchar_t path[MAX_PATH] = L"";
            // SLGP_SHORTPATH asks for the 8.3 form of the path. A link to something without a file
            // path can succeed with an empty text, hence the test of the first character.
            if (SUCCEEDED(link->GetPath(path, MAX_PATH, nullptr, SLGP_SHORTPATH)) && path[0]) {
                target = path;
                found = true;
            }
        }
        file->Release();
    }
    link->Release();
    return found;
}

// The first call measures and the second writes. The length is passed explicitly, so zeros inside
// the text are kept and no terminator is added; an empty text makes the first call answer 0 and
// gives an empty result.
std::string WideToUtf8(const std::wstring& text)
{
    const int n = WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n : 0), '\0');
    if (n > 0)
        WideCharToMultiByte(CP_UTF8, 0, text.data(), int(text.size()), out.data(), n, nullptr, nullptr);
    return out;
}

// The counterpart of WideToUtf8, with the same two calls. The bytes need no terminating zero,
// since length alone sets their end.
std::wstring Utf8ToWide(const char* bytes, size_t length)
{
    const int units = MultiByteToWideChar(CP_UTF8, 0, bytes, int(length), nullptr, 0);
    std::wstring out(size_t(units > 0 ? units : 0), L'\0');
    if (units > 0)
        MultiByteToWideChar(CP_UTF8, 0, bytes, int(length), out.data(), units);
    return out;
}
