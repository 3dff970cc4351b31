// CQVClipboard: the Windows clipboard for one operation: reading its text and telling a box or a
// whole-line copy by the marker formats other editors use too, and writing text with them.
#pragma once
#include <windows.h>

#include <cstdint>
#include <string>

class CQVText;

// [Edit] Flag bits that the clipboard commands read.
enum : int {
    QV_EDIT_COPY_CRLF = 0x01,        // copies write every line end as CR LF
    QV_EDIT_PASTE_MATCH_EOL = 0x02,  // pasted lines take the line end of the line above
    QV_EDIT_COPY_LINE = 0x04,        // Copy without a selection copies the caret line
    QV_EDIT_CUT_LINE = 0x10,         // Cut without a selection cuts the caret line
};

// Registered names of the markers beside the text: a box copy (one line per row) and a copy of
// whole lines.
extern const wchar_t kBoxCopyFormat[];
extern const wchar_t kLineCopyFormat[];

// Threads: the clipboard belongs to no thread, but an object is used on the UI thread that owns
// the window it opened the clipboard for. The clipboard is open exactly as long as the object
// that opened it (or until Close), so no path leaves it open.
class CQVClipboard {
public:
    CQVClipboard() = default;
    virtual ~CQVClipboard();
    CQVClipboard(const CQVClipboard&) = delete;
    CQVClipboard& operator=(const CQVClipboard&) = delete;

    // Opens the clipboard for the window. Another program may hold it for a moment, so a few
    // tries are made, a short wait apart; false when it stayed taken.
    bool Open(HWND window);
    void Close();
    bool IsOpen() const { return m_opened != 0; }

    // The clipboard's text (open clipboard): Unicode text, else OEM text read as code page 932.
    // count holds the units up to and including the first NUL (all of them without one); text
    // is null and count 0 when the clipboard holds no text. The text is the object's own copy.
    void GetText(const wchar_t** text, int32_t* count);
    // A format with this registered name is on the (open) clipboard.
    bool HasFormat(const wchar_t* name);

    // Empties the clipboard and puts the text, joined by its line ends, with the box marker
    // (box) or else the whole-line marker (line). False when the clipboard could not be opened
    // (its old content stays) or did not take the text.
    static bool SetText(HWND window, const CQVText& text, bool box, bool line);
    // The same for a string, without a marker.
    static bool SetString(HWND window, const std::wstring& text);

private:
    // units: the text's units with its terminator.
    static bool Put(HWND window, const wchar_t* text, size_t units, const wchar_t* marker);

    int32_t m_opened = 0;
    std::wstring m_text;
};

// Every line end of the text (a missing one stays missing) becomes kind.
void SetLineEnds(CQVText& text, int32_t kind);

// Text in code page 932 from a block of bytes (it ends at the first NUL byte or at the block's
// end), as the clipboard and dropped data carry it.
std::wstring Cp932BlockToText(const void* bytes, size_t size);
