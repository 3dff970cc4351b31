// Copies of unsaved text written at a fault, and their recovery at the next start.
#include "document/CrashCopies.h"

#include <windows.h>

#include <atomic>
#include <cstdint>
#include <cwchar>

#include "base/CrashReport.h"
#include "base/CustomFileIO.h"
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/CQVDocument.h"
#include "document/RecoveryRecord.h"
#include "document/UnfinishedSaves.h"
#include "text/CQVLine.h"

namespace {

constexpr wchar_t kRecordSuffix[] = L".crashcopy";
constexpr wchar_t kRecordTag[] = L"VemoCrashCopy=1";
// A record holds two paths, a name and two numbers; a larger file is not one.
constexpr size_t kMaxRecordBytes = 16 * 1024;
constexpr int kMaxTracked = 1024;
// Names tried for one copy before the document is given up.
constexpr int kMaxNumbers = 1000;

std::atomic<CQVDocument*> g_documents[kMaxTracked];

// Everything the hook needs, fixed at start: at a fault nothing is allocated and no lock is taken.
wchar_t g_folder[MAX_PATH] = L"";   // "<settings>AutoSave\", empty until installed
DWORD g_process = 0;
uint64_t g_started = 0;

// Writes UTF-16 text to a file through a fixed buffer.
class CrashFile {
public:
    explicit CrashFile(HANDLE file) : m_file(file) {}
    void Put(const wchar_t* text, size_t length)
    {
        while (length && m_ok) {
            if (m_used == kUnits)
                Flush();
            size_t n = kUnits - m_used;
            if (n > length)
                n = length;
            memcpy(m_buffer + m_used, text, n * sizeof(wchar_t));
            m_used += n;
            text += n;
            length -= n;
        }
    }
    void Put(const wchar_t* text) { Put(text, wcslen(text)); }
    void PutNumber(uint64_t value)
    {
        wchar_t digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<wchar_t>(L'0' + value % 10);
            value /= 10;
        } while (value);
        while (n)
            Put(&digits[--n], 1);
    }
    // The buffered text written and flushed to the disk; false when any write failed.
    bool Finish()
    {
        Flush();
        return m_ok && FlushFileBuffers(m_file);
    }

private:
    void Flush()
    {
        DWORD written = 0;
        const DWORD bytes = static_cast<DWORD>(m_used * sizeof(wchar_t));
        if (m_ok && bytes && (!WriteFile(m_file, m_buffer, bytes, &written, nullptr) || written != bytes))
            m_ok = false;
        m_used = 0;
    }

    static constexpr size_t kUnits = 32 * 1024;
    // One file is written at a time, on the faulting thread: the buffer is the program's own, not
    // the stack's (a fault may come from a stack nearly full).
    static wchar_t m_buffer[kUnits];
    HANDLE m_file;
    size_t m_used = 0;
    bool m_ok = true;
};
wchar_t CrashFile::m_buffer[CrashFile::kUnits];

bool Append(wchar_t* out, size_t size, const wchar_t* text, size_t length)
{
    const size_t used = wcslen(out);
    if (used + length >= size)
        return false;
    memcpy(out + used, text, length * sizeof(wchar_t));
    out[used + length] = 0;
    return true;
}

// The document's name: the file's name after the last backslash, else its "Untitled" name.
const wchar_t* NameOf(CQVDocument* document)
{
    const wchar_t* path = document->GetPathName().c_str();
    if (*path) {
        const wchar_t* name = path;
        for (const wchar_t* p = path; *p; ++p) {
            if (*p == L'\\' || *p == L'/')
                name = p + 1;
        }
        return name;
    }
    const wchar_t* untitled = document->GetUntitledName().c_str();
    return *untitled ? untitled : L"Untitled";
}

// Makes a new file for the document's copy in the folder, named as its auto-save would be:
// the name up to its first dot, "_NN" once that is taken, then the last extension.
HANDLE CreateCopyFile(const wchar_t* name, wchar_t* path, size_t size)
{
    size_t baseLength = 0;
    while (name[baseLength] && name[baseLength] != L'.')
        ++baseLength;
    const wchar_t* extension = wcsrchr(name, L'.');
    for (int n = 0; n < kMaxNumbers; ++n) {
        path[0] = 0;
        if (!Append(path, size, g_folder, wcslen(g_folder)) || !Append(path, size, name, baseLength))
            return INVALID_HANDLE_VALUE;
        if (n > 0) {
            wchar_t number[5];
            size_t k = 0;
            number[k++] = L'_';
            if (n >= 100)
                number[k++] = static_cast<wchar_t>(L'0' + n / 100);
            number[k++] = static_cast<wchar_t>(L'0' + n / 10 % 10);
            number[k++] = static_cast<wchar_t>(L'0' + n % 10);
            if (!Append(path, size, number, k))
                return INVALID_HANDLE_VALUE;
        }
        if (extension && !Append(path, size, extension, wcslen(extension)))
            return INVALID_HANDLE_VALUE;
        // Room for the record's suffix too.
        if (wcslen(path) + ARRAYSIZE(kRecordSuffix) > size)
            return INVALID_HANDLE_VALUE;
        HANDLE file = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE)
            return file;
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            return INVALID_HANDLE_VALUE;
    }
    return INVALID_HANDLE_VALUE;
}

void WriteCopy(CQVDocument* document)
{
    static wchar_t path[MAX_PATH + 32];
    HANDLE file = CreateCopyFile(NameOf(document), path, ARRAYSIZE(path));
    if (file == INVALID_HANDLE_VALUE)
        return;
    CrashFile copy(file);
    copy.Put(L"\xFEFF", 1);
    const int32_t count = document->GetLineCount();
    for (int32_t i = 0; i < count; ++i) {
        const CQVLine* line = document->GetLine(i);
        if (!line)
            break;
        copy.Put(line->GetText() ? line->GetText() : L"", line->GetLength());
        if (i + 1 < count)
            copy.Put(GetEolText(line->GetEol()), static_cast<size_t>(GetEolLength(line->GetEol())));
    }
    const bool whole = copy.Finish();
    CloseHandle(file);
    // A copy that could not be written whole gets no record: it is never offered as the text.
    if (!whole)
        return;

    const size_t copyLength = wcslen(path);
    Append(path, ARRAYSIZE(path), kRecordSuffix, wcslen(kRecordSuffix));
    HANDLE recordFile = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    path[copyLength] = 0;
    if (recordFile == INVALID_HANDLE_VALUE)
        return;
    CrashFile record(recordFile);
    record.Put(L"\xFEFF", 1);
    record.Put(kRecordTag);
    record.Put(L"\r\nProcess=");
    record.PutNumber(g_process);
    record.Put(L"\r\nStarted=");
    record.PutNumber(g_started);
    record.Put(L"\r\nTarget=");
    record.Put(document->GetPathName().c_str());
    record.Put(L"\r\nName=");
    record.Put(NameOf(document));
    record.Put(L"\r\n");
    record.Finish();
    CloseHandle(recordFile);
}

// The record's run, when it may still be ending (its copies may not be whole yet). A process
// that ended can still be opened by its id while anyone holds a handle to it (the program that
// started it, say): only one that has not ended counts, or its copies would wait as long as that
// handle is held.
bool IsRunGoing(const std::wstring& text)
{
    wchar_t* end = nullptr;
    const std::wstring process = RecordField(text, L"Process"), started = RecordField(text, L"Started");
    const unsigned long id = wcstoul(process.c_str(), &end, 10);
    if (process.empty() || *end)
        return false;
    // A record cut before its start time may be one still being written: any live process with
    // the id counts then.
    unsigned long long start = wcstoull(started.c_str(), &end, 10);
    if (started.empty() || *end)
        start = 0;
    return IsRunMaybeGoing(id, start);
}

}  // namespace

bool InstallCrashCopies(const std::wstring& settingsFolder)
{
    const std::wstring folder = settingsFolder + L"AutoSave\\";
    if (folder.size() >= ARRAYSIZE(g_folder))
        return false;
    if (!CreateDirectoryW(folder.c_str(), nullptr) && GetLastError() != ERROR_ALREADY_EXISTS)
        return false;
    g_process = GetCurrentProcessId();
    g_started = GetProcessStartTime(g_process);
    wcscpy(g_folder, folder.c_str());
    static bool hooked = false;
    if (!hooked)
        hooked = AddRecoveryHook(&WriteCrashCopies);
    return hooked;
}

void TrackCrashCopy(CQVDocument* document)
{
    for (std::atomic<CQVDocument*>& slot : g_documents) {
        CQVDocument* empty = nullptr;
        if (slot.compare_exchange_strong(empty, document))
            return;
    }
}

void UntrackCrashCopy(CQVDocument* document)
{
    for (std::atomic<CQVDocument*>& slot : g_documents) {
        CQVDocument* expected = document;
        if (slot.compare_exchange_strong(expected, nullptr))
            return;
    }
}

void WriteCrashCopies()
{
    if (!g_folder[0])
        return;
    for (std::atomic<CQVDocument*>& slot : g_documents) {
        CQVDocument* document = slot.load();
        // A document being loaded has its text on the worker, and its lines under the lock.
        if (document && document->IsModified() && !document->IsLoadRunning())
            WriteCopy(document);
    }
}

std::vector<std::wstring> RecoverCrashCopies(const std::wstring& settingsFolder, const QV_CRASH_COPY_QUESTION& ask)
{
    std::vector<std::wstring> open;
    RecoveryGate gate(L"VemoCrashCopyRecovery", settingsFolder);
    if (!gate.Held())
        return open;
    const std::wstring folder = settingsFolder + L"AutoSave\\";
    const std::vector<std::wstring> records = FindRecords(folder, kRecordSuffix);

    for (const std::wstring& record : records) {
        std::vector<uint8_t> bytes;
        if (!ReadWholeFile(record, bytes, kMaxRecordBytes))
            continue;
        std::wstring text(reinterpret_cast<const wchar_t*>(bytes.data()), bytes.size() / sizeof(wchar_t));
        const std::wstring tag = std::wstring(L"\xFEFF") + kRecordTag;
        QV_CRASH_COPY copy;
        copy.copy = record.substr(0, record.size() - (ARRAYSIZE(kRecordSuffix) - 1));
        if (text.rfind(tag, 0) != 0 || GetFileAttributesW(copy.copy.c_str()) == INVALID_FILE_ATTRIBUTES) {
            // Not ours, or its copy went already: nothing to offer.
            DeleteFileW(record.c_str());
            continue;
        }
        if (IsRunGoing(text))
            continue;
        copy.target = RecordField(text, L"Target");
        copy.name = RecordField(text, L"Name");
        switch (ask(copy)) {
        case QV_CRASH_COPY_CHOICE::Open:
            DeleteFileW(record.c_str());
            open.push_back(copy.copy);
            break;
        case QV_CRASH_COPY_CHOICE::Discard:
            DeleteFileW(copy.copy.c_str());
            DeleteFileW(record.c_str());
            break;
        case QV_CRASH_COPY_CHOICE::Later:
            break;
        }
    }
    return open;
}

QV_CRASH_COPY_CHOICE AskAboutCrashCopy(const QV_CRASH_COPY& copy)
{
    const std::wstring document = copy.target.empty() ? copy.name : copy.target;
    const std::wstring text =
        L"前回、Vemo が異常終了しました。次の文書の保存されていない内容を残してあります。\n" + document +
        L"\n\n残した内容は次のファイルにあります。\n" + copy.copy +
        L"\n\n「はい」: 残した内容を開く\n「いいえ」: 残した内容を削除する\n"
        L"「キャンセル」: 今は何もしない (次回の起動時にもう一度確認します)";
    switch (CenteredMessageBox(nullptr, text.c_str(), L"確認", MB_YESNOCANCEL | MB_DEFBUTTON1 | MB_ICONWARNING)) {
    case IDYES:
        return QV_CRASH_COPY_CHOICE::Open;
    case IDNO:
        return QV_CRASH_COPY_CHOICE::Discard;
    default:
        return QV_CRASH_COPY_CHOICE::Later;
    }
}
