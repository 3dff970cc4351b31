// QV_KEY_MACRO_RECORD: one step of a key macro as the recorder makes it and the editor view plays
// it back, and the user variables that macro steps of kinds 8 and 9 read and write.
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
    int32_t number = 0;
    int32_t modifiers = 0;
};

// The user variables of key macros, one set for the process. Used on UI threads only; a lock
// keeps two frames' threads apart.
namespace CQVMacroUserData {
// False when the variable is not set.
bool Get(const std::wstring& name, std::wstring& value);
void Set(const std::wstring& name, const std::wstring& value);
void Remove(const std::wstring& name);
void Clear();
}  // namespace CQVMacroUserData

// What the editor views hand to the key-macro recorder while they pre-process their messages;
// the recorder keeps them only while it records and makes the records of them.
class IQVKeyMacroRecorder {
public:
    virtual ~IQVKeyMacroRecorder() = default;
    virtual void RecordKeyDown(UINT key) = 0;
    virtual void RecordChar(wchar_t ch) = 0;
    // A find or replace the view ran (QV_MACRO_FIND, QV_MACRO_REPLACE, QV_MACRO_REPLACE_ALL).
    virtual void RecordStep(const QV_KEY_MACRO_RECORD&) {}
};

// The installed recorder, or null while none is installed.
IQVKeyMacroRecorder* GetKeyMacroRecorder();
// Installs the recorder (null removes it) and answers the one it replaces.
IQVKeyMacroRecorder* SetKeyMacroRecorder(IQVKeyMacroRecorder* recorder);
