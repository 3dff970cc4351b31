// Command-line grammar of Vemo.exe and the two WM_COPYDATA records that carry its items to a main frame.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

// One file or folder named on the command line.
struct QV_COMMAND_LINE_ITEM {
    std::wstring path;       // name as given (quotes removed), or the value of an "f" option
    int line = 0;            // from the "y" option; 0 = none
    int column = 0;          // no option sets it
    std::wstring type;       // "." + the "c" option's value: a file-type override; empty = by name
    int findInFolder = 0;    // non-zero: path is a folder to search, not a file to open
};

// Appends the items of the command line in order. noMultipleBoot is only ever set, never cleared.
// unknownSwitches, when given, receives each option the program does not know, as written: it is
// ignored, but the user is told (UnknownSwitchesMessage), since it is often a name that was meant
// as a file (a path that starts with "/").
void ParseCommandLine(const wchar_t* commandLine, std::vector<QV_COMMAND_LINE_ITEM>& items,
                      bool& noMultipleBoot, std::vector<std::wstring>* unknownSwitches = nullptr);

// The warning that lists the unknown switches and the ones there are; empty when there are none.
std::wstring UnknownSwitchesMessage(const std::vector<std::wstring>& unknownSwitches);

const int QV_COPYDATA_PATH_CHARS = 260;
const int32_t QV_COPYDATA_KIND_OPEN = 0;
const int32_t QV_COPYDATA_KIND_FIND_IN_FOLDER = 1;

// The records keep their byte layout: a running instance of another build reads them.
#pragma pack(push, 4)
struct QV_COPYDATA_OPEN {
    int32_t kind;                              // QV_COPYDATA_KIND_OPEN
    int32_t line;                              // 0 = none
    int32_t column;                            // 0 = none
    wchar_t path[QV_COPYDATA_PATH_CHARS];
    wchar_t type[QV_COPYDATA_PATH_CHARS];      // ".ext" or empty
};
struct QV_COPYDATA_FIND_IN_FOLDER {
    int32_t kind;                              // QV_COPYDATA_KIND_FIND_IN_FOLDER
    wchar_t folder[QV_COPYDATA_PATH_CHARS];
};
#pragma pack(pop)
static_assert(sizeof(QV_COPYDATA_OPEN) == 1052, "open record layout");
static_assert(sizeof(QV_COPYDATA_FIND_IN_FOLDER) == 524, "folder record layout");

// Fill a zeroed record; false (record untouched) when a string does not fit with its terminator,
// so a long name is never cut into the name of some other file.
bool MakeCopyDataOpen(const std::wstring& path, int line, int column, const std::wstring& type,
                      QV_COPYDATA_OPEN& record);
bool MakeCopyDataFindInFolder(const std::wstring& folder, QV_COPYDATA_FIND_IN_FOLDER& record);

// A record as the receiving frame may use it, after every check passed.
struct QV_COPYDATA_ITEM {
    int32_t kind = -1;
    int line = 0;
    int column = 0;
    std::wstring path;    // file (kind 0) or folder (kind 1), an absolute path
    std::wstring type;    // kind 0 only
};

// Any process can send WM_COPYDATA to our window: only the two record kinds with their exact sizes,
// strings terminated inside their fields, an absolute path and a plain ".ext" type are accepted.
bool ReadCopyDataRecord(const COPYDATASTRUCT* data, QV_COPYDATA_ITEM& item);

// True for "X:\..." and "\\server\..." forms.
bool IsAbsolutePath(const std::wstring& path);

// Makes a command-line name absolute against baseFolder (not the process's current directory),
// follows a shortcut, and gives the long form. Empty when the result does not fit a record field.
std::wstring ResolveCommandLinePath(const std::wstring& name, const std::wstring& baseFolder);

// What a main frame answers to a record while it is closing: it takes no new documents then, since
// they would close with it.
const LRESULT QV_COPYDATA_CLOSING = 0x434C5345;

// Sends items [start, end) to the frame, one WM_COPYDATA each, in order. A file that does not
// exist is sent too, and the frame names it to the user; names too long for a record and names
// of devices are reported (one box for each kind) and skipped. Relative names resolve against baseFolder. A frame of another thread gets
// QV_HAND_OVER_TIMEOUT_MS for each record; a record it did not answer in time is waited for as
// long as the frame's window exists, with a notice (after QV_HAND_OVER_NOTICE_AFTER_MS more)
// whose button stops the wait; it counts as taken only when the frame claimed it and opened it
// (see CQVHandOverTicket). Returns the index of the first item the frame did not take (it hangs,
// so nothing was sent, it is closing or gone, or the user stopped waiting), the rest unsent;
// items.size() when every item was taken or skipped.
size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder);
// The same with the sender of each record given (SendWithTimeLimit above; tests give one that
// fails as the system would).
using QV_HAND_OVER_SEND = bool (*)(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer);
size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder, QV_HAND_OVER_SEND send);
// The same with the not-responding check given too (IsHungAppWindow; asked only of a frame of
// another thread).
using QV_HAND_OVER_HUNG = bool (*)(HWND window);
size_t SendCommandLineItems(const std::vector<QV_COMMAND_LINE_ITEM>& items, HWND frame, size_t start,
                            const std::wstring& baseFolder, QV_HAND_OVER_SEND send, QV_HAND_OVER_HUNG hung);
// The same one item at a time, for a start that opens its items between other work: each
// SendNext hands the next item over as SendCommandLineItems does (names it cannot send are
// passed over and kept for TellSkipped, which names them in one box for each kind).
// Thread: the object belongs to the thread that sends; nothing is shared.
class CQVCommandLineSteps {
public:
    // hung null: IsHungAppWindow.
    CQVCommandLineSteps(std::vector<QV_COMMAND_LINE_ITEM> items, size_t start, std::wstring baseFolder,
                        QV_HAND_OVER_SEND send, QV_HAND_OVER_HUNG hung = nullptr);
    // Hands over the next item that can be sent; false when the frame did not take it (Next is
    // then that item's index). True as well when no item was left to send.
    bool SendNext(HWND frame);
    bool Done() const { return m_next >= m_items.size(); }
    size_t Next() const { return m_next; }
    const std::vector<QV_COMMAND_LINE_ITEM>& Items() const { return m_items; }
    // Tells the user of the names passed over so far, once.
    void TellSkipped();

private:
    std::vector<QV_COMMAND_LINE_ITEM> m_items;
    size_t m_next;
    std::wstring m_baseFolder;
    QV_HAND_OVER_SEND m_send;
    QV_HAND_OVER_HUNG m_hung;
    std::wstring m_tooLong, m_devices;
};
// How long a record sent to a main frame of another process may wait for its answer.
const UINT QV_HAND_OVER_TIMEOUT_MS = 10000;
// How much longer a start waits for a frame that did not answer in time, when the record has no
// ticket to tell what became of it.
const UINT QV_HAND_OVER_LATE_ANSWER_MS = 20000;
// How long a start waits for a frame that did not answer in time before it shows its notice.
const UINT QV_HAND_OVER_NOTICE_AFTER_MS = 2000;
// SendMessage with that limit; false when the window did not answer in time (or is gone). The
// window's answer goes to answer when given. A window of the calling thread is sent to plainly.
bool SendWithTimeLimit(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT* answer = nullptr);
