// The check of a macro file's time format and the installed key-macro recorder.
#include "view/QVKeyMacroRecord.h"

#include <atomic>
#include <cwchar>

// Checks a macro's time format in one pass over its percent codes, and holds the process-wide
// recorder pointer, which is read and swapped atomically.
bool IsSafeMacroTimeFormat(const std::wstring& format)
{
    static const wchar_t kCodes[] = L"aAbBcdHIjmMpSUwWxXyYzZ%";
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != L'%')
            continue;
        if (++i < format.size() && format[i] == L'#')
            ++i;
        // A trailing "%" or "%#" ends here as refused. The L'\0' test is needed because wcschr
        // also finds the terminator of kCodes.
        if (i >= format.size() || format[i] == L'\0' || !wcschr(kCodes, format[i]))
            return false;
    }
    return true;
}

namespace {
std::atomic<IQVKeyMacroRecorder*> g_keyRecorder{nullptr};
}  // namespace

IQVKeyMacroRecorder* GetKeyMacroRecorder() { return g_keyRecorder.load(); }

IQVKeyMacroRecorder* SetKeyMacroRecorder(IQVKeyMacroRecorder* recorder) { return g_keyRecorder.exchange(recorder); }
