// Command-line grammar of Vemo.exe and the two WM_COPYDATA records that carry its items to a main frame.
#include "frame/CommandLine.h"
#include <cwctype>
#include <climits>
#include <cstring>
#include <shlwapi.h>
#include "base/Utility.h"
#include "frame/CutShortUpdate.h"
#include "frame/HandOverClaim.h"
#include "resources/MainFrameIds.h"

namespace {

void PushToken(std::vector<std::wstring>& tokens, const std::wstring& token)
{
    size_t first = 0, last = token.size();
    while (first < last && iswspace(token[first]))
        ++first;
    while (last > first && iswspace(token[last - 1]))
        --last;
    if (first < last)
        tokens.push_back(token.substr(first, last - first));
}

// Quote characters stay in the tokens: the second pass decides which ones go.
std::vector<std::wstring> SplitTokens(const wchar_t* text)
{
    std::vector<std::wstring> tokens;
    std::wstring token;
    wchar_t quote = 0;
    for (const wchar_t* p = text; *p; ++p) {
        wchar_t c = *p;
        if (c == L'"' || c == L'\'') {
            if (!quote)
                quote = c;
            else if (c == quote)
                quote = 0;
            token += c;
        } else if (c == L' ' && !quote) {
            PushToken(tokens, token);
            token.clear();
        } else {
            token += c;
        }
    }
    PushToken(tokens, token);
    return tokens;
}

std::wstring WithoutDoubleQuotes(const std::wstring& s)
{
    std::wstring r;
    r.reserve(s.size());
    for (wchar_t c : s)
        if (c != L'"')
            r += c;
    return r;
}

// StrToIntW's reading: an optional minus, then digits up to the first non-digit; no digits give 0.
// Values beyond the int range stay at its limit instead of wrapping.
int ReadDecimal(const std::wstring& s)
{
    size_t i = 0;
    bool negative = false;
    if (i < s.size() && s[i] == L'-') {
        negative = true;
        ++i;
    }
    long long v = 0;
    for (; i < s.size() && s[i] >= L'0' && s[i] <= L'9'; ++i) {
        v = v * 10 + (s[i] - L'0');
        if (v > INT_MAX)
            return negative ? INT_MIN : INT_MAX;
    }
    return static_cast<int>(negative ? -v : v);
}

bool CopyField(const std::wstring& s, wchar_t (&field)[QV_COPYDATA_PATH_CHARS])
{
    if (s.size() >= QV_COPYDATA_PATH_CHARS || s.find(L'\0') != std::wstring::npos)
        return false;
    wmemcpy(field, s.c_str(), s.size());
    field[s.size()] = 0;
    return true;
}

bool ReadField(const wchar_t (&field)[QV_COPYDATA_PATH_CHARS], std::wstring& out)
{
    const wchar_t* end = wmemchr(field, 0, QV_COPYDATA_PATH_CHARS);
    if (!end)
        return false;
    out.assign(field, end);
    return true;
}

bool IsPlainType(const std::wstring& type)
{
    if (type.empty())
        return true;
    if (type[0] != L'.')
        return false;
    return type.find_first_of(L"\\/:*?\"<>|") == std::wstring::npos;
}

}  // namespace

void ParseCommandLine(const wchar_t* commandLine, std::vector<QV_COMMAND_LINE_ITEM>& items,
                      bool& noMultipleBoot, std::vector<std::wstring>* unknownSwitches)
{
    if (!commandLine)
        return;
    std::vector<QV_COMMAND_LINE_ITEM> result;
    QV_COMMAND_LINE_ITEM current;
    for (std::wstring token : SplitTokens(commandLine)) {
        if (token[0] == L'"')
            token = WithoutDoubleQuotes(token);
        if (token.empty() || (token[0] != L'-' && token[0] != L'/')) {
            if (!current.path.empty()) {
                if (current.findInFolder) {
                    // A folder search is the whole request: what came before is dropped and what
                    // follows is not read.
                    items.push_back(current);
                    return;
                }
                result.push_back(current);
                current = QV_COMMAND_LINE_ITEM();
            }
            current.path = token;
            continue;
        }
        wchar_t letter = token.size() >= 2 ? token[1] : 0;
        auto unknown = [&] {
            if (unknownSwitches)
                unknownSwitches->push_back(token);
        };
        if (token.size() < 4) {
            if (letter == L'g' || letter == L'G')
                current.findInFolder = 1;
            else
                unknown();
            continue;
        }
        // The whole command line of a restart after an update; the thread manager reads it.
        if (token.compare(1, std::wstring::npos, L"RunFromUpdate") == 0)
            continue;
        std::wstring value = token.substr(3);
        switch (letter) {
        case L'c':
        case L'C':
            current.type = L"." + WithoutDoubleQuotes(value);
            break;
        case L'f':
        case L'F':
            current.path = WithoutDoubleQuotes(value);
            break;
        case L'y':
        case L'Y':
            current.line = ReadDecimal(value);
            break;
        case L'N':
            if (token.compare(1, std::wstring::npos, L"NoMultipleBoot") == 0)
                noMultipleBoot = true;
            else
                unknown();
            break;
        default:
            unknown();
            break;
        }
    }
    if (!current.path.empty()) {
        if (current.findInFolder) {
            items.push_back(current);
            return;
        }
        result.push_back(current);
    }
    items.insert(items.end(), result.begin(), result.end());
}

std::wstring UnknownSwitchesMessage(const std::vector<std::wstring>& unknownSwitches)
{
    if (unknownSwitches.empty())
        return L"";
    std::wstring list;
    for (const std::wstring& token : unknownSwitches)
        list += token + L"\r\n";
    return FormatResource(IDS_COMMAND_LINE_UNKNOWN_SWITCH, list);
}

bool MakeCopyDataOpen(const std::wstring& path, int line, int column, const std::wstring& type,
                      QV_COPYDATA_OPEN& record)
{
    QV_COPYDATA_OPEN r;
    memset(&r, 0, sizeof r);
    r.kind = QV_COPYDATA_KIND_OPEN;
    r.line = line;
    r.column = column;
    if (!CopyField(path, r.path) || !CopyField(type, r.type))
        return false;
    record = r;
    return true;
}

bool MakeCopyDataFindInFolder(const std::wstring& folder, QV_COPYDATA_FIND_IN_FOLDER& record)
{
    QV_COPYDATA_FIND_IN_FOLDER r;
    memset(&r, 0, sizeof r);
    r.kind = QV_COPYDATA_KIND_FIND_IN_FOLDER;
    if (!CopyField(folder, r.folder))
        return false;
    record = r;
    return true;
}

bool IsAbsolutePath(const std::wstring& path)
{
    if (path.size() >= 3 && path[0] < 0x80 && iswalpha(path[0]) && path[1] == L':' && path[2] == L'\\')
        return true;
    return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

bool SendWithTimeLimit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer)
{
    // A window of this thread is called at once, like a function: no limit applies to it.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId()) {
        const LRESULT result = SendMessageW(window, message, wParam, lParam);
        if (answer)
            *answer = result;
        return true;
    }
    DWORD_PTR result = 0;
    if (!SendMessageTimeoutW(window, message, wParam, lParam, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                             QV_HAND_OVER_TIMEOUT_MS, &result))
        return false;
    if (answer)
        *answer = static_cast<LRESULT>(result);
    return true;
}

bool ReadCopyDataRecord(const COPYDATASTRUCT* data, QV_COPYDATA_ITEM& item)
{
    // dwData carries the sender's hand-over ticket (0 for none): it only names the claim.
    if (!data || !data->lpData)
        return false;
    QV_COPYDATA_ITEM r;
    if (data->cbData == sizeof(QV_COPYDATA_OPEN)) {
        QV_COPYDATA_OPEN rec;
        memcpy(&rec, data->lpData, sizeof rec);
        if (rec.kind != QV_COPYDATA_KIND_OPEN || !ReadField(rec.path, r.path) || !ReadField(rec.type, r.type))
            return false;
        if (!IsPlainType(r.type))
            return false;
        r.line = rec.line;
        r.column = rec.column;
    } else if (data->cbData == sizeof(QV_COPYDATA_FIND_IN_FOLDER)) {
        QV_COPYDATA_FIND_IN_FOLDER rec;
        memcpy(&rec, data->lpData, sizeof rec);
        if (rec.kind != QV_COPYDATA_KIND_FIND_IN_FOLDER || !ReadField(rec.folder, r.path))
            return false;
    } else {
        return false;
    }
    if (!IsAbsolutePath(r.path) || IsDevicePath(r.path))
        return false;
    r.kind = data->cbData == sizeof(QV_COPYDATA_OPEN) ? QV_COPYDATA_KIND_OPEN : QV_COPYDATA_KIND_FIND_IN_FOLDER;
    item = r;
    return true;
}

std::wstring ResolveCommandLinePath(const std::wstring& name, const std::wstring& baseFolder)
{
    if (name.empty())
        return std::wstring();
    std::wstring joined = name;
    bool driveRelative = name.size() >= 2 && name[1] == L':' && (name.size() == 2 || name[2] != L'\\');
    if (!IsAbsolutePath(name) && !driveRelative && !baseFolder.empty()) {
        if (name[0] == L'\\')
            joined = baseFolder.substr(0, 2) + name;   // rooted on the base folder's drive
        else if (baseFolder.back() == L'\\')
            joined = baseFolder + name;
        else
            joined = baseFolder + L"\\" + name;
    }
    // GetFullPathNameW only folds "." and ".." here: the name is already rooted.
    DWORD n = GetFullPathNameW(joined.c_str(), 0, nullptr, nullptr);
    std::wstring full;
    if (n) {
        full.resize(n);
        DWORD got = GetFullPathNameW(joined.c_str(), n, &full[0], nullptr);
        full.resize(got < n ? got : 0);
    }
    if (full.empty())
        full = joined;
    // A name that cannot fit the record is dropped anyway; the long-name look-up is not even
    // tried (names of 1024 units and more crash it on some systems).
    if (full.size() >= QV_COPYDATA_PATH_CHARS)
        return std::wstring();
    std::wstring target;
    if (lstrcmpiW(PathFindExtensionW(full.c_str()), L".lnk") == 0 && ResolveShellLink(full, target) && !target.empty())
        full = target;
    n = GetLongPathNameW(full.c_str(), nullptr, 0);
    if (n) {
        std::wstring longPath(n, L'\0');
        DWORD got = GetLongPathNameW(full.c_str(), &longPath[0], n);
        if (got && got < n) {
            longPath.resize(got);
            full = longPath;
        }
    }
    if (full.size() >= QV_COPYDATA_PATH_CHARS)
        return std::wstring();
    return full;
}

namespace {

// True only when the frame took the record: it claimed the record's ticket and opened the file.
// A record whose answer did not come in time is still queued or being worked on there: the start
// waits for the frame to be done with it, showing a notice after a moment whose button lets the
// user stop waiting and open the file in this start instead (the start then claims the ticket, so
// the frame refuses the record when it gets to it), unless the frame already claimed it and is
// opening it: then the file stays the frame's. A frame that is gone (closed, or its process
// ended, even after it claimed the record) will never open it: the start stops waiting as soon as
// its window is no more, and opens the file itself.
bool Deliver(HWND frame, COPYDATASTRUCT& cds, const std::wstring& name, QV_HAND_OVER_SEND send,
             QV_HAND_OVER_HUNG hung)
{
    // A frame of this thread is the start's own, opening its files before its thread takes any
    // message: after a few seconds of that the system calls it not responding, yet it opens each
    // file within the call. Only a frame of another thread can fail to answer.
    const bool ownFrame = GetWindowThreadProcessId(frame, nullptr) == GetCurrentThreadId();
    if (!ownFrame && hung(frame))
        return false;
    CQVHandOverTicket ticket;
    cds.dwData = ticket.Value();
    LRESULT answer = 0;
    if (!send(frame, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&cds), &answer)) {
        // Refused at once, not late: a frame run with more rights than this start never gets
        // the record (the system keeps messages from lower levels out of it).
        if (GetLastError() == ERROR_ACCESS_DENIED)
            return ticket.Value() && ticket.TakenByFrame(false);
        // Without a ticket nothing tells whether the frame took the record: a frame that still
        // exists after a while is taken to handle it when it gets to it, one that is gone never will.
        if (!ticket.Value()) {
            const ULONGLONG end = GetTickCount64() + QV_HAND_OVER_LATE_ANSWER_MS;
            while (IsWindow(frame) && GetTickCount64() < end)
                Sleep(100);
            return IsWindow(frame) != FALSE;
        }
        WaitShowingNotice(
            ticket.AnsweredEvent(), [frame] { return !IsWindow(frame); },
            FormatResource(IDS_HAND_OVER_WAITING, name), QV_HAND_OVER_NOTICE_AFTER_MS,
            LoadResourceString(IDS_HAND_OVER_OPEN_HERE));
        // A user who stops waiting gets the file here only when the frame has not begun on it:
        // a frame that already claimed the record and is still there is opening it (a question
        // about the file may be up), so it stays the frame's and the start only stops waiting.
        return ticket.TakenByFrame(IsWindow(frame) != FALSE);
    }
    if (answer == QV_COPYDATA_CLOSING)
        return false;
    return ticket.TakenByFrame(IsWindow(frame) != FALSE);
}

}  // namespace

size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder)
{
    return SendCommandLineItems(items, frame, start, baseFolder, SendWithTimeLimit);
}

size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder, QV_HAND_OVER_SEND send)
{
    return SendCommandLineItems(items, frame, start, baseFolder, send,
                                [](HWND window) { return IsHungAppWindow(window) != FALSE; });
}

size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder, QV_HAND_OVER_SEND send, QV_HAND_OVER_HUNG hung)
{
    CQVCommandLineSteps steps(items, start, baseFolder, send, hung);
    while (!steps.Done() && steps.SendNext(frame)) {
    }
    steps.TellSkipped();
    return steps.Done() ? items.size() : steps.Next();
}

CQVCommandLineSteps::CQVCommandLineSteps(std::vector<QV_COMMAND_LINE_ITEM> items, size_t start,
                                         std::wstring baseFolder, QV_HAND_OVER_SEND send, QV_HAND_OVER_HUNG hung)
    : m_items(std::move(items)), m_next(start), m_baseFolder(std::move(baseFolder)), m_send(send), m_hung(hung)
{
    if (!m_hung)
        m_hung = [](HWND window) { return IsHungAppWindow(window) != FALSE; };
}

bool CQVCommandLineSteps::SendNext(HWND frame)
{
    for (; m_next < m_items.size(); ++m_next) {
        const QV_COMMAND_LINE_ITEM& item = m_items[m_next];
        COPYDATASTRUCT cds = {};
        std::wstring path = ResolveCommandLinePath(item.path, m_baseFolder);
        QV_COPYDATA_FIND_IN_FOLDER folderRecord;
        QV_COPYDATA_OPEN openRecord;
        const bool fits = !path.empty() && (item.findInFolder ? MakeCopyDataFindInFolder(path, folderRecord)
                                                              : MakeCopyDataOpen(path, item.line, item.column,
                                                                                 item.type, openRecord));
        if (!fits) {
            m_tooLong += item.path + L"\r\n";
            continue;
        }
        // Before looking at the disk: a pipe or device is not even asked whether it exists.
        if (IsDevicePath(path)) {
            m_devices += item.path + L"\r\n";
            continue;
        }
        // A name that names no file is handed over all the same: the frame tells the user.
        if (item.findInFolder) {
            cds.cbData = sizeof folderRecord;
            cds.lpData = &folderRecord;
        } else {
            cds.cbData = sizeof openRecord;
            cds.lpData = &openRecord;
        }
        if (!Deliver(frame, cds, path, m_send, m_hung))
            return false;
        ++m_next;
        return true;
    }
    return true;
}

void CQVCommandLineSteps::TellSkipped()
{
    for (const auto& [names, textId] : {std::pair(m_tooLong, IDS_COMMAND_LINE_TOO_LONG),
                                        std::pair(m_devices, IDS_COMMAND_LINE_DEVICE)}) {
        if (!names.empty())
            MessageBoxWithResourceCaption(nullptr, FormatResource(textId, names).c_str(), IDS_CONFIRM_CAPTION,
                                          MB_OK | MB_ICONWARNING);
    }
    m_tooLong.clear();
    m_devices.clear();
}
