// The record messages by which the macro-file library counts, clears, adds and reads the key
// records of the main frame it was called for, the record layout that crosses that interface,
// and CQVMacroMsgBuffer, which keeps alive the strings handed out by the read messages.
#pragma once
#include <windows.h>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "view/QVKeyMacroRecord.h"

// The record as the library sees it (64-bit layout); texts are NUL-terminated, code page 932
// for the _A messages and UTF-16 for the _W messages.
struct QV_MACRO_RECORD {
    int32_t type;
    int16_t modifiers;
    int16_t padding;
    const void* text[5];
    int32_t value[5];
};
static_assert(offsetof(QV_MACRO_RECORD, text) == 8 && offsetof(QV_MACRO_RECORD, value) == 48,
              "the library's record layout");

// Threads: one object for the process; m_lock guards both maps. Each thread has lists of its
// own, so that the texts handed to one frame's library call stay valid while another frame's
// thread reads records too. The messages are answered only on the thread that is inside the
// library's SaveMacro or LoadMacro, and only when they come from that thread itself, so no other
// thread or process can hand the frame an address.
class CQVMacroMsgBuffer {
public:
    // A code-page-932 text that needs more units than this is stored, or handed out, empty.
    static constexpr int kNarrowLimit = 519;

    // Made on first use; the program's teardown deletes it once no frame is left, and a later use
    // makes a new one. Its creation and deletion take a lock of their own.
    static CQVMacroMsgBuffer& GetInstance();
    static void DestroyInstance();

    // TRUE, with the result set, for the six record messages when they may be answered; FALSE
    // for every other message, and for a record message from elsewhere or with an index past
    // the records (the message is then left to the window's default handling).
    BOOL OnMacroRecordMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

    // The record a library record stands for (null texts count as empty).
    static QV_KEY_MACRO_RECORD FromWide(const QV_MACRO_RECORD& in);
    static QV_KEY_MACRO_RECORD FromAnsi(const QV_MACRO_RECORD& in);
    // Fills a library record from a record; the strings stay valid until the calling thread's
    // next read of the same kind.
    void ToWide(const QV_KEY_MACRO_RECORD& record, QV_MACRO_RECORD& out);
    void ToAnsi(const QV_KEY_MACRO_RECORD& record, QV_MACRO_RECORD& out);

private:
    std::mutex m_lock;
    // By thread id; a thread's lists are written only by that thread, and a map's entries stay
    // where they are while others are added.
    std::map<DWORD, std::vector<std::string>> m_narrow;
    std::map<DWORD, std::vector<std::wstring>> m_wide;
};
