// The record messages of the macro-file library.
#include "view/CQVMacroMsgBuffer.h"

#include "base/ProgramMessages.h"
#include "base/Singletons.h"
#include "view/CQVMacroManager.h"

#include <mutex>
#include <utility>

namespace {

// Ties text[i] of the interface to the matching member, so text[1] is text2. There is no range
// check: callers must keep i within 0 to 4.
std::wstring* MacroTextField(QV_KEY_MACRO_RECORD& record, int i)
{
    std::wstring* texts[5] = {&record.text, &record.text2, &record.text3, &record.text4, &record.text5};
    return texts[i];
}

int32_t* MacroValueField(QV_KEY_MACRO_RECORD& record, int i)
{
    int32_t* values[5] = {&record.number, &record.number2, &record.number3, &record.number4, &record.number5};
    return values[i];
}

QV_KEY_MACRO_RECORD RecordHead(const QV_MACRO_RECORD& in)
{
    QV_KEY_MACRO_RECORD record;
    record.type = in.type;
    record.modifiers = in.modifiers;
    for (int i = 0; i < 5; ++i)
        *MacroValueField(record, i) = in.value[i];
    return record;
}

void FillHead(QV_KEY_MACRO_RECORD& record, QV_MACRO_RECORD& out)
{
    out.type = record.type;
    out.modifiers = static_cast<int16_t>(record.modifiers);
    out.padding = 0;
    for (int i = 0; i < 5; ++i)
        out.value[i] = *MacroValueField(record, i);
}

}  // namespace

namespace {

std::mutex g_bufferLock;
CQVMacroMsgBuffer* g_buffer = nullptr;  // guarded by g_bufferLock

}  // namespace

CQVMacroMsgBuffer& CQVMacroMsgBuffer::GetInstance()
{
    std::lock_guard<std::mutex> hold(g_bufferLock);
    if (!g_buffer) {
        g_buffer = new CQVMacroMsgBuffer();
        // Registered at each creation, under the same lock, so an object made after a teardown is
        // again known for deletion.
        RegisterSingleton(QV_SINGLETON_MACRO_MSG_BUFFER, &CQVMacroMsgBuffer::DestroyInstance);
    }
    return *g_buffer;
}

void CQVMacroMsgBuffer::DestroyInstance()
{
    CQVMacroMsgBuffer* buffer = nullptr;
    {
        std::lock_guard<std::mutex> hold(g_bufferLock);
        buffer = std::exchange(g_buffer, nullptr);
    }
    delete buffer;
}

QV_KEY_MACRO_RECORD CQVMacroMsgBuffer::FromWide(const QV_MACRO_RECORD& in)
{
    QV_KEY_MACRO_RECORD record = RecordHead(in);
    for (int i = 0; i < 5; ++i) {
        if (in.text[i])
            *MacroTextField(record, i) = static_cast<const wchar_t*>(in.text[i]);
    }
    return record;
}

QV_KEY_MACRO_RECORD CQVMacroMsgBuffer::FromAnsi(const QV_MACRO_RECORD& in)
{
    QV_KEY_MACRO_RECORD record = RecordHead(in);
    for (int i = 0; i < 5; ++i) {
        const char* narrow = static_cast<const char*>(in.text[i]);
        if (!narrow || !*narrow)
            continue;
        wchar_t buffer[kNarrowLimit + 1];
        // Length -1 makes the terminator part of the conversion, so 519 units plus NUL just fit. A
        // longer text makes the call return 0, and the field stays empty instead of being cut.
        const int units = MultiByteToWideChar(932, MB_PRECOMPOSED, narrow, -1, buffer, kNarrowLimit + 1);
        if (units > 0)
            *MacroTextField(record, i) = buffer;
    }
    return record;
}

void CQVMacroMsgBuffer::ToWide(const QV_KEY_MACRO_RECORD& source, QV_MACRO_RECORD& out)
{
    QV_KEY_MACRO_RECORD record = source;
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::wstring>& wide = m_wide[GetCurrentThreadId()];
    // All five strings exist before an address is taken. Growing the list inside the loop could
    // move them, and a short string's characters may lie in the string object itself. This also
    // ends the pointers from the thread's previous wide read.
    wide.assign(5, std::wstring());
    for (int i = 0; i < 5; ++i) {
        wide[i] = *MacroTextField(record, i);
        out.text[i] = wide[i].c_str();
    }
    FillHead(record, out);
}

void CQVMacroMsgBuffer::ToAnsi(const QV_KEY_MACRO_RECORD& source, QV_MACRO_RECORD& out)
{
    QV_KEY_MACRO_RECORD record = source;
    std::lock_guard<std::mutex> guard(m_lock);
    std::vector<std::string>& narrow = m_narrow[GetCurrentThreadId()];
    narrow.assign(5, std::string());
    for (int i = 0; i < 5; ++i) {
        const std::wstring& text = *MacroTextField(record, i);
        char buffer[kNarrowLimit + 1];
        if (!text.empty()) {
            // Full-width characters take two bytes here: 259 of them need 518 bytes plus NUL and
            // fit, 260 need 521 and fail, which leaves narrow[i] empty.
            const int bytes = WideCharToMultiByte(932, 0, text.c_str(), -1, buffer, kNarrowLimit + 1, nullptr, nullptr);
            if (bytes > 0)
                narrow[i] = buffer;
        }
        // Taken after the assignment, which may move the characters. An empty text is handed out
        // as a pointer to an empty string, not as null.
        out.text[i] = narrow[i].c_str();
    }
    FillHead(record, out);
}

BOOL CQVMacroMsgBuffer::OnMacroRecordMessage(HWND, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result)
{
    // Relies on the record messages being numbered in one block from COUNT to GET_W. Tested first,
    // so other messages pass without creating the manager.
    if (message < WM_QV_MACRO_COUNT || message > WM_QV_MACRO_GET_W)
        return FALSE;
    CQVMacroManager& manager = CQVMacroManager::GetInstance();
    // A message sent by another thread or process carries addresses that are not ours.
    if (!manager.IsInLibraryCall() || InSendMessage())
        return FALSE;
    switch (message) {
    case WM_QV_MACRO_COUNT:
        result = static_cast<LRESULT>(manager.GetRecordCount());
        return TRUE;
    case WM_QV_MACRO_CLEAR:
        manager.ClearRecords();
        result = 0;
        return TRUE;
    case WM_QV_MACRO_ADD_A:
    case WM_QV_MACRO_ADD_W: {
        const auto* in = reinterpret_cast<const QV_MACRO_RECORD*>(wParam);
        if (!in)
            return FALSE;
        manager.AddRecord(message == WM_QV_MACRO_ADD_W ? FromWide(*in) : FromAnsi(*in));
        result = 1;
        return TRUE;
    }
    // The two read messages end up here: wParam is the index, lParam the record to fill.
    default: {
        auto* out = reinterpret_cast<QV_MACRO_RECORD*>(lParam);
        QV_KEY_MACRO_RECORD record;
        // GetRecord fills a local copy whose strings end with this call, so ToWide and ToAnsi copy
        // them into the thread's lists. On failure neither out nor result is touched.
        if (!out || !manager.GetRecord(static_cast<size_t>(wParam), record))
            return FALSE;
        if (message == WM_QV_MACRO_GET_W)
            ToWide(record, *out);
        else
            ToAnsi(record, *out);
        result = 1;
        return TRUE;
    }
    }
}
