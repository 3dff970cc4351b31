// CQVDocument: saving (with backup, the loss warning and the elevated move through the helper
// program), the raw write of the lines, temporary copies for tools and auto-save.
#include "document/CQVDocument.h"
#include <shlobj.h>
#include <cstdio>
#include "core/Folders.h"
#include "core/SingleLock.h"
#include "document/CharCode.h"
#include "document/IQVDocumentHost.h"
#include "document/TextFileW.h"
#include "platform/WideFormat.h"

namespace {

const wchar_t kCaptionConfirm[] = L"確認";
const wchar_t kCaptionError[] = L"エラー";

std::wstring FileNamePart(const std::wstring& path)
{
    size_t p = path.find_last_of(L"\\/");
    return p == std::wstring::npos ? path : path.substr(p + 1);
}

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// Creates the folder with all missing parents; true when it exists afterwards.
bool MakeFolder(const std::wstring& folder)
{
    int r = SHCreateDirectoryExW(nullptr, folder.c_str(), nullptr);
    return r == ERROR_SUCCESS || r == ERROR_ALREADY_EXISTS || r == ERROR_FILE_EXISTS;
}

// Waits for a process while this thread's windows go on painting and answering.
void WaitDispatching(HANDLE process)
{
    bool quit = false;
    WPARAM quitCode = 0;
    for (;;) {
        MSG msg;
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                quit = true;
                quitCode = msg.wParam;
                continue;
            }
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
        if (MsgWaitForMultipleObjects(1, &process, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0)
            break;
    }
    if (quit)
        PostQuitMessage(static_cast<int>(quitCode));
}

class WaitCursor {
public:
    WaitCursor() : m_old(SetCursor(LoadCursorW(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(m_old); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

private:
    HCURSOR m_old;
};

}  // namespace

std::wstring CQVDocument::GetCharCodeName(int32_t id)
{
    switch (id) {
    case 932: return L"日本語(Shift-JIS)";
    case -932: return L"日本語(EUC)";
    case -933: return L"日本語(JIS)";
    case 65001: case -65001: return L"Unicode(UTF-8)";
    case 65000: return L"Unicode(UTF-7)";
    case -6: case -4: return L"Unicode(UTF-16)";
    case -5: case -3: return L"Unicode(UTF-16,BE)";
    case -10: case -8: return L"Unicode(UTF-32)";
    case -9: case -7: return L"Unicode(UTF-32,BE)";
    default: return std::wstring();
    }
}

// An id of 0 stands for the document's own code; an untitled document has its format's.
bool CQVDocument::CanEncode(int32_t id)
{
    if (id == 0)
        id = GetCharCode();
    TextFileW probe(id);
    if (!probe.CreateWriter())
        return false;
    const int32_t count = static_cast<int32_t>(m_lines.GetSize());
    for (int32_t i = 0; i < count; ++i) {
        CQVLine* p = LineAt(i);
        if (p->GetLength() && !probe.CanEncode(p->GetText(), p->GetLength()))
            return false;
    }
    return true;
}

std::wstring CQVDocument::GetErrorText(DWORD error)
{
    wchar_t* text = nullptr;
    DWORD n = FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                 FORMAT_MESSAGE_IGNORE_INSERTS,
                             nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::wstring s = n && text ? std::wstring(text, n) : L"エラー " + std::to_wstring(error);
    if (text)
        LocalFree(text);
    while (!s.empty() && (s.back() == L'\n' || s.back() == L'\r'))
        s.pop_back();
    return s;
}

// ---- Writing -------------------------------------------------------------------------------

bool CQVDocument::WriteLines(const std::wstring& path, int32_t id, int32_t lineEnd)
{
    TextFileW file(id);
    if (!file.Open(path.c_str())) {
        m_writeError = file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
        return false;
    }
    if (!file.CreateWriter()) {
        file.Close();
        m_writeError = ERROR_INVALID_PARAMETER;
        return false;
    }
    const int32_t last = LastLine();
    for (int32_t i = 0; i <= last; ++i) {
        CQVLine* p = LineAt(i);
        if (p->GetLength())
            file.Write(p->GetText(), p->GetLength());
        if (i == last)
            break;
        int32_t kind = lineEnd ? lineEnd : p->GetEol();
        if (kind == QV_EOL_NONE)
            kind = m_defaultLineEnd;
        if (GetEolLength(kind))
            file.WriteEol(GetEolText(kind), static_cast<size_t>(GetEolLength(kind)));
    }
    if (!file.Close()) {
        m_writeError = file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
        return false;
    }
    return true;
}

bool CQVDocument::WriteFile(const std::wstring& path, int32_t id, int32_t lineEnd, bool copy)
{
    m_writeError = ERROR_SUCCESS;
    if (id == 0)
        id = GetCharCode();
    if (path.empty()) {
        m_writeError = ERROR_INVALID_NAME;
        return false;
    }
    // The text goes to a new file beside the target, which then takes the target's place:
    // a failed or short write never touches the file the user already has.
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
        m_writeError = ERROR_DIRECTORY;
        return false;
    }
    std::wstring folder = GetFileFolder(path);
    if (folder.empty())
        folder = L".";
    wchar_t temp[MAX_PATH];
    bool written;
    if (GetTempFileNameW(folder.c_str(), L"vmo", 0, temp)) {
        written = WriteLines(temp, id, lineEnd);
        if (written && attributes != INVALID_FILE_ATTRIBUTES) {
            // ReplaceFile keeps the target's attributes, security and creation time.
            written = ReplaceFileW(path.c_str(), temp, nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr, nullptr);
            if (!written) {
                m_writeError = GetLastError();
                // This failure has already moved the old file away: the new text is now the
                // only copy, so it takes the target's place or stays where it is.
                if (m_writeError == ERROR_UNABLE_TO_MOVE_REPLACEMENT && !FileExists(path)) {
                    written = MoveFileExW(temp, path.c_str(), MOVEFILE_WRITE_THROUGH);
                    if (!written)
                        return false;
                }
            }
            if (written && GetFileAttributesW(path.c_str()) != attributes)
                SetFileAttributesW(path.c_str(), attributes);
        } else if (written) {
            written = MoveFileExW(temp, path.c_str(), MOVEFILE_WRITE_THROUGH);
            if (!written)
                m_writeError = GetLastError();
        }
        if (!written)
            DeleteFileW(temp);
    } else {
        DWORD tempError = GetLastError();
        // Nothing can be made beside the target: only an existing target is written in place.
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) {
            m_writeError = tempError ? tempError : ERROR_ACCESS_DENIED;
            return false;
        }
        written = WriteLines(path, id, lineEnd);
    }
    if (!written)
        return false;
    if (!copy) {
        const int32_t last = LastLine();
        for (int32_t i = 0; i <= last; ++i) {
            CQVLine* p = LineAt(i);
            if (lineEnd)
                p->SetEol(lineEnd);
            else if (p->GetEol() == QV_EOL_NONE && i != last)
                p->SetEol(m_defaultLineEnd);
            MarkLineModified(p, false);
        }
    }
    return true;
}

// ---- Saving --------------------------------------------------------------------------------

std::wstring CQVDocument::GetBackupPath() const
{
    std::wstring name = m_path + L".bak";
    IQVDocumentHost* host = GetDocumentHost();
    if (host->GetFileFlag() & QV_FILE_BACKUP_FOLDER) {
        std::wstring folder = host->GetBackupFolder();
        if (!folder.empty() && folder.back() == L'\\')
            folder.pop_back();
        if (!folder.empty())
            name = folder + L"\\" + FileNamePart(name);
    }
    return name;
}

bool CQVDocument::Backup()
{
    m_writeError = ERROR_SUCCESS;
    if (m_path.empty() || !FileExists(m_path))
        return true;  // nothing on disk yet that could be lost
    std::wstring name = GetBackupPath();
    if (name != m_path + L".bak")
        MakeFolder(GetFileFolder(name));
    if (!CopyFileW(m_path.c_str(), name.c_str(), FALSE)) {
        m_writeError = GetLastError();
        return false;
    }
    return true;
}

HRESULT CQVDocument::Save(const std::wstring& path, int32_t choice, bool withMark, int32_t lineEnd)
{
    if (path.empty() || IsBusy() || m_loadState == QV_LOAD_LOADING)
        return E_FAIL;
    if (lineEnd < QV_EOL_NONE || lineEnd > QV_EOL_CR)
        lineEnd = QV_EOL_NONE;
    IQVDocumentHost* host = GetDocumentHost();
    int32_t id = choice ? CharCodeToCodePage(choice, withMark) : 0;
    if (id == 0)
        id = GetCharCode();

    // Asked before anything changes: a cancel leaves the path, the code and the lock as they were.
    if (!CanEncode(id)) {
        const std::wstring text =
            FormatText(L"文字コード \"%ls\" で保存します。\n文字コード変換により、一部の文字情報が失われます。",
                       GetCharCodeName(id));
        if (host->ShowMessage(text.c_str(), kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return E_ABORT;
    }
    // The lock shares at most one of reading and writing, which would stop the backup copy
    // or the replacement of the file.
    UnlockFile();
    HRESULT hr = S_OK;
    if (path == m_path && (host->GetFileFlag() & QV_FILE_BACKUP) && !Backup()) {
        std::wstring text = L"バックアップファイルを作成できませんでした。\n" + GetBackupPath() + L"\n" +
                            GetErrorText(m_writeError) + L"\n\nバックアップを作成せずに保存しますか？";
        if (host->ShowMessage(text, kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            hr = E_ABORT;
    }
    if (hr == S_OK && !WriteFile(path, id, lineEnd, false)) {
        DWORD error = m_writeError;
        if (host->IsWriteAccessDenied(path))
            hr = SaveElevated(path, id, lineEnd);
        else
            hr = E_FAIL;
        if (hr == E_FAIL) {
            if (m_writeError == ERROR_SUCCESS)
                m_writeError = error;
            host->ShowMessage(L"ファイルを保存できませんでした。\n" + path + L"\n\n" + GetErrorText(m_writeError),
                              kCaptionError, MB_OK | MB_ICONERROR);
        }
    }
    if (hr == S_OK)
        CommitSave(path, id, lineEnd);
    LockFile();
    NotifySaved();
    return hr;
}

void CQVDocument::CommitSave(const std::wstring& path, int32_t id, int32_t lineEnd)
{
    CarryBookmarks(path);
    m_path = path;
    m_charCode = id;
    const int32_t last = LastLine();
    for (int32_t i = 0; i <= last; ++i) {
        CQVLine* p = LineAt(i);
        if (lineEnd)
            p->SetEol(lineEnd);
        MarkLineModified(p, false);
    }
    if (lineEnd) {
        m_defaultLineEnd = lineEnd;
        NotifyLineEndsChanged(-1, 1);
        m_mixedLineEnds = 0;
        NotifyLineEndsChanged(-1, 1);
    }
    RecordFileTime();
    m_undo.MarkSaved();
    SetModified(false);
}

HRESULT CQVDocument::SaveElevated(const std::wstring& path, int32_t id, int32_t lineEnd)
{
    IQVDocumentHost* host = GetDocumentHost();
    if (host->ShowMessage(L"昇格して保存を行います。\n(VemoHelper.exe が起動します)", kCaptionConfirm,
                          MB_OKCANCEL | MB_ICONINFORMATION) != IDOK)
        return E_ABORT;
    std::wstring folder = host->GetSettingsFolder() + L"Temp";
    MakeFolder(folder);
    wchar_t temp[MAX_PATH];
    if (!GetTempFileNameW(folder.c_str(), L"auc_", 0, temp)) {
        m_writeError = GetLastError();
        return E_FAIL;
    }
    if (!WriteLines(temp, id, lineEnd)) {
        DeleteFileW(temp);
        return E_FAIL;
    }
    // Neither path can hold a double quote, so quoting each keeps them one argument apiece.
    std::wstring parameters = L"MoveFile \"" + std::wstring(temp) + L"\" \"" + path + L"\"";
    std::wstring helper = host->GetHelperPath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = host->GetHelperVerb();
    info.lpFile = helper.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // Until the helper is done the text must stay what was written, and the document must stay.
    InterlockedExchange(&m_busy, 1);
    if (ShellExecuteExW(&info)) {
        if (info.hProcess) {
            WaitDispatching(info.hProcess);
            ::CloseHandle(info.hProcess);
        }
    } else {
        m_writeError = GetLastError();
    }
    InterlockedExchange(&m_busy, 0);
    if (!FileExists(temp))
        return S_OK;
    DeleteFileW(temp);
    if (m_writeError == ERROR_SUCCESS)
        m_writeError = ERROR_ACCESS_DENIED;
    return E_FAIL;
}

void CQVDocument::NotifySaved()
{
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnSaved();
}

std::wstring CQVDocument::WriteTempCopy()
{
    if (m_tempCopyPath.empty()) {
        wchar_t folder[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        if (n == 0 || n > MAX_PATH)
            return std::wstring();
        // A document with a path has no untitled name: its own file name serves instead.
        std::wstring name = m_untitledName.empty() ? FileNamePart(m_path) : m_untitledName;
        if (name.empty())
            name = L"Untitled";
        m_tempCopyPath = std::wstring(folder) + name;
    }
    if (!WriteFile(m_tempCopyPath, 0, 0, true))
        return std::wstring();
    return m_tempCopyPath;
}

// ---- Auto-save -----------------------------------------------------------------------------

void CQVDocument::UpdateAutoSaveTimer(CQVDocument* document, bool on)
{
    if (!document)
        return;
    uint32_t flag = GetDocumentHost()->GetFileFlag();
    if (!on || (GetAutoSaveMode(flag) == 0 && document->m_path.empty())) {
        if (HANDLE timer = document->m_hAutoSaveTimer) {
            document->m_worker.RemoveHandle(timer);
            CancelWaitableTimer(timer);
            ::CloseHandle(timer);
            document->m_hAutoSaveTimer = nullptr;
        }
        return;
    }
    if (document->m_hAutoSaveTimer)
        return;
    // An interval of 0 would fire without pause; one minute is the shortest that makes sense.
    LONG ms = static_cast<LONG>(std::max<uint32_t>(GetAutoSaveMinutes(flag), 1) * 60000);
    HANDLE timer = CreateWaitableTimerW(nullptr, FALSE, nullptr);
    if (!timer)
        return;
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    if (!SetWaitableTimer(timer, &due, ms, nullptr, nullptr, FALSE) ||
        FAILED(document->m_worker.AddHandle(timer, document, QV_WORKER_AUTOSAVE))) {
        ::CloseHandle(timer);
        return;
    }
    document->m_hAutoSaveTimer = timer;
}

void CQVDocument::CheckAutoSave()
{
    const void* mark = m_autoSaveNode ? m_autoSaveNode : m_undo.GetSentinel();
    if (m_undo.GetCount() == m_autoSaveCount && m_undo.GetCurrentNode() == mark)
        return;
    IQVDocumentHost* host = GetDocumentHost();
    if (GetAutoSaveMode(host->GetFileFlag()) == 0 && m_path.empty())
        return;
    host->SendQuery(QV_QUERY_AUTOSAVE, this);
}

void CQVDocument::AutoSave()
{
    uint32_t mode = GetAutoSaveMode(GetDocumentHost()->GetFileFlag());
    if (mode == 0) {
        if (!m_path.empty()) {
            WaitCursor wait;
            Save(m_path, 0, true, 0);
        }
    } else if (mode == 1) {
        WaitCursor wait;
        std::wstring path = GetAutoSavePath();
        MakeFolder(GetFileFolder(path));
        WriteFile(path, 0, 0, true);
    }
    m_autoSaveCount = m_undo.GetCount();
    m_autoSaveNode = m_undo.GetCurrentNode();
}

std::wstring CQVDocument::GetAutoSavePath()
{
    if (!m_autoSavePath.empty())
        return m_autoSavePath;
    std::wstring base, extension;
    if (m_path.empty()) {
        base = m_untitledName.empty() ? L"Untitled" : m_untitledName;
    } else {
        std::wstring name = FileNamePart(m_path);
        base = name.substr(0, name.find(L'.'));
        size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos)
            extension = name.substr(dot + 1);
    }
    const std::wstring folder = GetDocumentHost()->GetSettingsFolder() + L"AutoSave\\";
    for (int n = 0; n < 10000; ++n) {
        std::wstring candidate = base;
        if (n > 0)
            candidate += FormatText(L"_%02d", n);
        if (!extension.empty())
            candidate += L"." + extension;
        if (!FileExists(folder + candidate)) {
            m_autoSavePath = folder + candidate;
            break;
        }
    }
    return m_autoSavePath;
}
