// QV_KEY_MACRO_RECORD: one step of a key macro as the recorder makes it and the editor view plays
// it back, and the seam through which the views hand their keys to the recorder.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>

enum : int32_t {
    QV_MACRO_KEY = 1,        // number: virtual key; modifiers
    QV_MACRO_CHAR = 2,       // number: the character; modifiers
    QV_MACRO_TEXT = 3,       // text: inserted as one undoable block
    QV_MACRO_COMMAND = 4,    // number: a command id (the macro manager sends it itself)
    QV_MACRO_TIME = 5,       // text: a wcsftime format of the local time
    QV_MACRO_ASK = 6,        // text: the prompt of an input dialog whose answer is inserted
    QV_MACRO_MESSAGE = 7,    // text: a message box; number: its style
    QV_MACRO_VARIABLE = 8,   // text: the variable's name; text2: the prompt when it is not set
    QV_MACRO_CLEAR = 9,      // text: the variable to remove, empty for all
    QV_MACRO_FIND = 10,      // text: what to find; number: the search flags
    QV_MACRO_REPLACE = 11,   // text, text2: what and by what; number: the search flags
    QV_MACRO_REPLACE_ALL = 12,
};

// Modifier bits and search-flag bits of a record.
enum : int32_t {
    QV_MACRO_CTRL = 0x1,
    QV_MACRO_SHIFT = 0x2,
    QV_MACRO_ALT = 0x4,
    QV_MACRO_FIND_CASE = 0x1,
    QV_MACRO_FIND_WORD = 0x2,
    QV_MACRO_FIND_REGEXP = 0x4,
    QV_MACRO_FIND_LOOP = 0x8,
    QV_MACRO_FIND_REVERSE = 0x10,
};

struct QV_KEY_MACRO_RECORD {
    int32_t type = 0;
    std::wstring text;
    std::wstring text2;
    // Texts and numbers the editor's own kinds leave unused; a macro file's records carry them
    // through unchanged.
    std::wstring text3, text4, text5;
    int32_t number = 0;
    int32_t number2 = 0, number3 = 0, number4 = 0, number5 = 0;
    int32_t modifiers = 0;
};

// Whether a date-and-time format of a macro file is one the C runtime formats without failing:
// only the codes %a %A %b %B %c %d %H %I %j %m %M %p %S %U %w %W %x %X %y %Y %z %Z and %%, each
// with an optional '#'. Another code would make the runtime's formatter stop the program.
bool IsSafeMacroTimeFormat(const std::wstring& format);

// What the editor views hand to the key-macro recorder while they pre-process their messages;
// the recorder keeps them only while it records and makes the records of them.
class IQVKeyMacroRecorder {
public:
    virtual ~IQVKeyMacroRecorder() = default;
    virtual void RecordKeyDown(UINT key) = 0;
    virtual void RecordChar(wchar_t ch) = 0;
    // The result string of an input method's composition (empty when it reported none or an error).
    virtual void RecordImeString(const std::wstring& result) = 0;
};

// The installed recorder, or null while none is installed.
IQVKeyMacroRecorder* GetKeyMacroRecorder();
// Installs the recorder (null removes it) and answers the one it replaces.
IQVKeyMacroRecorder* SetKeyMacroRecorder(IQVKeyMacroRecorder* recorder);
