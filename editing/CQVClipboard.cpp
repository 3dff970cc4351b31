// The clipboard for one operation.
#include "editing/CQVClipboard.h"

#include <cstring>
#include <vector>

#include "text/CQVLine.h"
#include "text/CQVText.h"
#include "text/CodeConv.h"

// Carries text between the program and the Windows clipboard. Reading is done on an object in a
// fixed order: Open, then HasFormat and GetText, then Close or the destructor; GetText copies the
// text into the object, so its pointer outlives the clipboard's own block. Writing needs no object
// from the caller: SetText and SetString both end in Put, which builds a global block, opens the
// clipboard through a local object and hands over the text and then the marker. GetText falls back
// on Cp932BlockToText when there is no Unicode text.
const wchar_t kBoxCopyFormat[] = L"MSDEVColumnSelect";
const wchar_t kLineCopyFormat[] = L"MSDEVLineSelect";

namespace {

// Tries and the wait between them while another program holds the clipboard.
constexpr int kOpenTries = 10;
constexpr DWORD kOpenWaitMs = 20;

// A locked global block for the life of the scope.
class BlockLock {
public:
    explicit BlockLock(HGLOBAL block) : m_block(block), m_p(block ? GlobalLock(block) : nullptr) {}
    ~BlockLock()
    {
        if (m_p)
            GlobalUnlock(m_block);
    }
    BlockLock(const BlockLock&) = delete;
    BlockLock& operator=(const BlockLock&) = delete;
    void* Get() const { return m_p; }
    // Windows may round a block up, so this is an upper limit for the data and not the length of
    // the text; readers still have to look for the NUL.
    size_t Size() const { return m_p ? GlobalSize(m_block) : 0; }

private:
    HGLOBAL m_block;
    void* m_p;
};

HGLOBAL MakeSharedBlock(const void* data, size_t size)
{
    HGLOBAL block = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, size);
    if (!block)
        return nullptr;
    {
        // The inner scope unlocks the block before it is returned, because the clipboard must be
        // given memory that is not left locked.
        BlockLock lock(block);
        if (!lock.Get()) {
            GlobalFree(block);
            return nullptr;
        }
        memcpy(lock.Get(), data, size);
    }
    return block;
}

// Hands a block to the open clipboard, which owns it from then on; frees it when refused.
bool PutBlock(UINT format, HGLOBAL block)
{
    if (!block)
        return false;
    if (SetClipboardData(format, block))
        return true;
    GlobalFree(block);
    return false;
}

}  // namespace

void SetLineEnds(CQVText& text, int32_t kind)
{
    CQVText out;
    out.Reserve(text.GetCount());
    for (int32_t i = 0; i < text.GetCount(); ++i) {
        // The last line usually has no line end; giving it one would add an empty line to the
        // text.
        const int32_t eol = text.GetLineEol(i);
        out.AddLine(text.GetLineText(i), text.GetLineLength(i), eol == QV_EOL_NONE ? QV_EOL_NONE : kind);
    }
    text = out;
}

std::wstring Cp932BlockToText(const void* bytes, size_t size)
{
    const auto* p = static_cast<const uint8_t*>(bytes);
    // The block need not hold a NUL, so the scan is bounded by its size. A null pointer counts as
    // length 0.
    const size_t length = p ? strnlen(reinterpret_cast<const char*>(p), size) : 0;
    // A byte never gives more than one unit.
    std::wstring text(length + 1, L'\0');
    // count goes in as the room in the buffer (4 units for 3 bytes) and the text is then cut to
    // what the call leaves in it.
    size_t count = text.size();
    Cp932ToUnicode(p, length, text.data(), count);
    text.resize(count);
    return text;
}

CQVClipboard::~CQVClipboard() { Close(); }

bool CQVClipboard::Open(HWND window)
{
    if (m_opened)
        return true;
    for (int i = 0; i < kOpenTries; ++i) {
        // The first try is made at once, so ten tries sleep nine times: at most about 180 ms
        // during which the calling thread stands still.
        if (i > 0)
            Sleep(kOpenWaitMs);
        if (OpenClipboard(window)) {
            m_opened = 1;
            return true;
        }
    }
    return false;
}

void CQVClipboard::Close()
{
    // Only an open made by this object is closed, so a second Close, or the destructor after
    // Close, does nothing.
    if (m_opened)
        CloseClipboard();
    m_opened = 0;
}

void CQVClipboard::GetText(const wchar_t** text, int32_t* count)
{
    // A pointer handed out by an earlier call is no longer valid from here on.
    m_text.clear();
    *text = nullptr;
    *count = 0;
    if (!m_opened)
        return;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
        BlockLock lock(data);
        if (lock.Get())
            m_text.assign(static_cast<const wchar_t*>(lock.Get()), lock.Size() / sizeof(wchar_t));
    } else if (HANDLE oem = GetClipboardData(CF_OEMTEXT)) {
        BlockLock lock(oem);
        // The added NUL makes count include a terminator here as it does for Unicode text.
        if (lock.Get())
            m_text = Cp932BlockToText(lock.Get(), lock.Size()) + L'\0';
    }
    if (m_text.empty())
        return;
    const size_t nul = m_text.find(L'\0');
    // Whatever follows the first NUL is slack of the block: "ab", NUL and five more units give a
    // count of 3.
    const size_t units = nul == std::wstring::npos ? m_text.size() : nul + 1;
    if (units > INT32_MAX)
        return;
    *text = m_text.c_str();
    *count = static_cast<int32_t>(units);
}

bool CQVClipboard::HasFormat(const wchar_t* name)
{
    if (!m_opened)
        return false;
    for (UINT format = EnumClipboardFormats(0); format; format = EnumClipboardFormats(format)) {
        wchar_t buffer[260] = {};
        // Predefined formats have no registered name, so the call answers 0 for them and they are
        // passed over.
        if (GetClipboardFormatNameW(format, buffer, 260) > 0 && lstrcmpW(buffer, name) == 0)
            return true;
    }
    return false;
}

bool CQVClipboard::SetText(HWND window, const CQVText& text, bool box, bool line)
{
    const int32_t n = text.GetBufferLength();
    if (n < 1)
        return false;
    std::vector<wchar_t> joined(static_cast<size_t>(n), L'\0');
    const int32_t units = text.CopyTo(joined.data(), n);
    return Put(window, joined.data(), static_cast<size_t>(units) + 1,
               box ? kBoxCopyFormat : line ? kLineCopyFormat : nullptr);
}

bool CQVClipboard::SetString(HWND window, const std::wstring& text)
{
    return Put(window, text.c_str(), text.size() + 1, nullptr);
}

bool CQVClipboard::Put(HWND window, const wchar_t* text, size_t units, const wchar_t* marker)
{
    // The block is made before the clipboard is opened, so it stays open only for the hand-over.
    HGLOBAL block = MakeSharedBlock(text, units * sizeof(wchar_t));
    if (!block)
        return false;
    CQVClipboard clipboard;
    // Until the clipboard accepts the block it is still ours to free. The local object closes the
    // clipboard on each return.
    if (!clipboard.Open(window) || !EmptyClipboard()) {
        GlobalFree(block);
        return false;
    }
    if (!PutBlock(CF_UNICODETEXT, block))
        return false;
    if (marker) {
        // Without the marker the copy is still good text; only its kind is lost.
        const UINT format = RegisterClipboardFormatW(marker);
        // The marker's content is a single zero byte; HasFormat looks only at the format's name.
        const BYTE zero = 0;
        if (format)
            PutBlock(format, MakeSharedBlock(&zero, 1));
    }
    return true;
}
