// CQVDocument: saving (with backup, the loss warning and the elevated move through the helper
// program), the raw write of the lines, temporary copies for tools and auto-save.
#include "document/CQVDocument.h"
#include <shlobj.h>
#include <algorithm>
#include <new>
#include <cstdio>
#include <memory>
#include <vector>
#include "base/FileInPlace.h"
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/CQVCmdBlock.h"
#include "document/CQVCmdEOL.h"
#include "document/CQVCmdReplaceLines.h"
#include "document/FileReplacement.h"
#include "document/IQVDocumentHost.h"
#include "document/InPlaceWrite.h"
#include "document/UnfinishedSaves.h"
#include "platform/WaitCursor.h"
#include "platform/WideFormat.h"
#include "text/CharCode.h"
#include "text/CodeConv.h"
#include "text/TextFileR.h"
#include "text/TextFileW.h"

namespace {

const wchar_t kCaptionConfirm[] = L"確認";
const wchar_t kCaptionError[] = L"エラー";

bool FileExists(const std::wstring& path)
{
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

// "name", then "name_01", "name_02", ... each with ".extension" when there is one.
std::wstring NumberedName(const std::wstring& base, int n, const std::wstring& extension)
{
    std::wstring name = base;
    if (n > 0)
        name += FormatText(L"_%02d", n);
    if (!extension.empty())
        name += L"." + extension;
    return name;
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

// Why the helper did not put the text in place, from its exit code (its own words for the
// move's outcomes).
std::wstring HelperFailureText(DWORD exitCode, const std::wstring& tempFolder)
{
    switch (exitCode) {
    case 0:
        return L"保存先の内容が保存した内容と一致しません。";
    case 2:
        return L"VemoHelper.exe は一時ファイルを受け付けませんでした。設定フォルダーの Temp フォルダーにある"
               L"通常のファイル (リンクではないもの) だけを移動します。";
    case 3:
        return L"VemoHelper.exe は保存先を受け付けませんでした。保存先は通常のファイルか、"
               L"既存のフォルダー内の新しい名前でなければなりません。";
    case 5:
        return L"設定フォルダーの Temp フォルダーが通常のフォルダーではない (リンクまたはジャンクションです) ため、"
               L"VemoHelper.exe は保存を行いませんでした。\n" + tempFolder;
    default:
        return FormatText(L"VemoHelper.exe が保存を完了できませんでした (終了コード %lu)。",
                          static_cast<unsigned long>(exitCode));
    }
}

// Marks the document busy for the scope's life; a scope inside another leaves it busy.
class BusyScope {
public:
    explicit BusyScope(volatile LONG& busy) : m_busy(busy), m_was(InterlockedExchange(&busy, 1)) {}
    ~BusyScope() { InterlockedExchange(&m_busy, m_was); }
    BusyScope(const BusyScope&) = delete;
    BusyScope& operator=(const BusyScope&) = delete;

private:
    volatile LONG& m_busy;
    LONG m_was;
};

// Beyond this many lines whose line end a save changed, the views are told once for the whole
// document rather than line by line.
constexpr size_t kLineEndNoticeLines = 1000;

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
    bool can = true;
    TextBlocks blocks([&](const wchar_t* units, size_t n) { can = can && probe.CanEncode(units, n); },
                      probe.GetWriter()->TakesBlocks());
    const int32_t count = static_cast<int32_t>(m_lines.GetSize());
    for (int32_t i = 0; i < count && can; ++i) {
        CQVLine* p = LineAt(i);
        blocks.Add(p->GetText(), p->GetLength());
    }
    blocks.Flush();
    return can;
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

int32_t CQVDocument::ChosenLineEnd(const CQVLine* p, int32_t lineEnd) const
{
    const int32_t kind = lineEnd ? lineEnd : p->GetEol();
    return kind == QV_EOL_NONE ? m_defaultLineEnd : kind;
}

int32_t CQVDocument::WrittenLineEnd(int32_t line, int32_t lineEnd) const
{
    if (line >= LastLine())
        return QV_EOL_NONE;
    const CQVLine* p = LineAt(line);
    const int32_t kind = ChosenLineEnd(p, lineEnd);
    if (line == 0)
        return kind;
    return SeparableLineEnd(ChosenLineEnd(LineAt(line - 1), lineEnd), p->GetLength() == 0, kind);
}

bool CQVDocument::WriteLines(const std::wstring& path, int32_t id, int32_t lineEnd, bool* lossless,
                             QV_FILE_DIGEST* digestOnly)
{
    m_linesToMark.valid = false;
    // Memory can run out half-way, after a target written in place was cut: that is a failed
    // write like any other, which the callers undo and report, not an exception out of the save.
    try {
        TextFileW file(id);
        if (digestOnly) {
            file.OpenDigest();
        } else if (!file.Open(path.c_str())) {
            m_writeError = file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
            return false;
        }
        if (!file.CreateWriter()) {
            file.Close();
            m_writeError = ERROR_INVALID_PARAMETER;
            return false;
        }
        LinesToMark marks;
        {
            // The lines go to the writer a batch at a time, each with its line end: a large file has
            // millions of lines, and a call per piece cost as much as encoding them.
            constexpr size_t kBatchLines = 4096;
            std::vector<LineToWrite> batch;
            batch.reserve(kBatchLines);
            const int32_t last = LastLine();
            marks = {true, last + 1, -1, lineEnd, last, m_defaultLineEnd};
            for (int32_t i = 0; i <= last; ++i) {
                CQVLine* p = LineAt(i);
                const int32_t kind = WrittenLineEnd(i, lineEnd);
                // The same test the marking pass makes, while the record is at hand.
                if (p->GetEol() != kind || p->HasFlag(QV_LINE_MODIFIED)) {
                    marks.first = std::min(marks.first, i);
                    marks.last = i;
                }
                batch.push_back(
                    {p->GetText(), p->GetLength(), GetEolText(kind), static_cast<size_t>(GetEolLength(kind))});
                if (batch.size() == kBatchLines || i == last) {
                    file.WriteLines(batch.data(), batch.size());
                    batch.clear();
                }
            }
        }
        if (!file.Close()) {
            m_writeError = file.GetFile().GetError() ? file.GetFile().GetError() : ERROR_WRITE_FAULT;
            return false;
        }
        if (lossless)
            *lossless = file.IsLossless();
        if (digestOnly)
            *digestOnly = file.GetFile().GetDigest();
        else if (IsBusy())
            m_linesToMark = marks;
        return true;
    } catch (const std::bad_alloc&) {
        m_writeError = ERROR_NOT_ENOUGH_MEMORY;
        return false;
    }
}

bool CQVDocument::WriteInPlace(const std::wstring& path, int32_t id, int32_t lineEnd, const ReplaceGate& beforeWrite)
{
    // The file is cut as soon as it is opened: whatever must be asked is asked first. A pass of
    // its own learns the loss and what the file will hold once the write is whole, which the
    // record of the unfinished write keeps.
    QV_FILE_DIGEST fresh;
    bool lossless = true;
    if (!WriteLines(path, id, lineEnd, &lossless, &fresh))
        return false;
    if (beforeWrite && !beforeWrite(lossless)) {
        m_writeError = ERROR_CANCELLED;
        return false;
    }
    const DWORD error = WriteFileInPlace(
        path, fresh, [&] { return WriteLines(path, id, lineEnd) ? DWORD(ERROR_SUCCESS) : m_writeError; }, m_keptCopy);
    if (error == ERROR_SUCCESS)
        return true;
    m_writeError = error;
    return false;
}

bool CQVDocument::WriteFile(const std::wstring& path, int32_t id, int32_t lineEnd, bool copy)
{
    return WriteAndReplace(path, id, lineEnd, copy, nullptr);
}

bool CQVDocument::WriteAndReplace(const std::wstring& path, int32_t id, int32_t lineEnd, bool copy,
                                  const ReplaceGate& beforeReplace)
{
    m_writeError = ERROR_SUCCESS;
    if (id == 0)
        id = GetCharCode();
    if (path.empty()) {
        m_writeError = ERROR_INVALID_NAME;
        return false;
    }
    // The text goes to a new file beside the target, which then takes the target's place:
    // a failed or short write never touches the file the user already has. A file with other
    // names (hard links) would keep its old text under them: it is written in place, with the
    // copy and the record that bring the old text back after a failed or killed write.
    FileReplacement replacement(path);
    bool written;
    if (CountFileNames(path) > 1) {
        written = WriteInPlace(path, id, lineEnd, beforeReplace);
    } else if (replacement.Begin()) {
        bool lossless = true;
        written = WriteLines(replacement.GetTempPath(), id, lineEnd, &lossless);
        if (written && beforeReplace && !beforeReplace(lossless)) {
            m_writeError = ERROR_CANCELLED;
            return false;  // the temporary file goes with the replacement
        }
        if (written && !replacement.Commit()) {
            written = false;
            m_writeError = replacement.GetError();
        }
    } else if (replacement.GetError() == ERROR_DIRECTORY) {
        m_writeError = ERROR_DIRECTORY;
        return false;
    } else {
        // Nothing can be made beside the target: only an existing target is written in place.
        const DWORD attributes = GetFileAttributesW(path.c_str());
        if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_READONLY)) {
            m_writeError = replacement.GetError() ? replacement.GetError() : ERROR_ACCESS_DENIED;
            return false;
        }
        written = WriteInPlace(path, id, lineEnd, beforeReplace);
    }
    if (!written)
        return false;
    if (!copy)
        MarkLinesWritten(lineEnd);
    return true;
}

void CQVDocument::MarkLinesWritten(int32_t lineEnd)
{
    // Only what differs is written: after a save of a large file nearly every line is already as
    // it should be, and writing millions of line records back costs as much as encoding them.
    // The last line was written without a line end whatever the choice: it keeps none.
    const int32_t last = LastLine();
    int32_t from = 0;
    int32_t to = last;
    const LinesToMark marks = m_linesToMark;
    m_linesToMark.valid = false;
    if (marks.valid && IsBusy() && marks.lineEnd == lineEnd && marks.lastLine == last &&
        marks.defaultLineEnd == m_defaultLineEnd) {
        from = marks.first;
        to = marks.last;
    }
    // Last first: a line's written kind depends on the kind of the line before it as the write
    // found it, which must not have been marked yet.
    std::vector<int32_t> otherKinds;
    // An emptied line that took a pair to stay apart from the lone line end before it gets its
    // own kind back when the edit that emptied it is undone: the text as it was opened saves as
    // the file it was opened from. Without memory for that the pair stays, as the file holds it.
    std::unique_ptr<CQVCmdBlock> ownKinds;
    for (int32_t i = to; i >= from; --i) {
        CQVLine* p = LineAt(i);
        const int32_t kind = WrittenLineEnd(i, lineEnd);
        if (p->GetEol() == kind && !p->HasFlag(QV_LINE_MODIFIED))
            continue;
        if (p->GetEol() != kind && !lineEnd && otherKinds.size() <= kLineEndNoticeLines)
            otherKinds.push_back(i);
        if (kind != ChosenLineEnd(p, lineEnd)) {
            try {
                if (!ownKinds)
                    ownKinds = std::make_unique<CQVCmdBlock>();
                auto own = std::make_unique<CQVCmdEOL>(i, p->GetEol(), p->HasFlag(QV_LINE_MODIFIED) ? 1 : 0);
                own->SetFollow(0);
                ownKinds->Add(std::move(own));
            } catch (const std::bad_alloc&) {
            }
        }
        // The kind and the mark share a byte with the flags a reader's parse sets under the lock.
        CSingleLock lock(&m_lock);
        p->SetEol(kind);
        MarkLineModified(p, false);
    }
    if (ownKinds && ownKinds->IsApplicable())
        m_undo.PrependToCurrent(std::move(ownKinds));
    // The views show the line ends the file now holds (a chosen kind is told document-wide by the
    // caller): a line without one got the default, an empty line the pair that keeps it apart.
    if (otherKinds.size() > kLineEndNoticeLines) {
        NotifyLineEndsChanged(-1, 1);
    } else if (!otherKinds.empty()) {
        NotifyScope scope(this);
        for (int32_t line : otherKinds)
            NotifyLineEndsChanged(line, 0);
    }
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
            name = folder + L"\\" + FileNameOf(name);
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
    m_backupTaken = true;
    return true;
}

std::wstring CQVDocument::GetSaveRefusal(const std::wstring& path) const
{
    if (IsLoadRunning())
        return L"ファイルの読み込みが終わるまで保存できません。";
    if (IsBusy())
        return L"前の保存が終わるまで保存できません。";
    if (m_loadCut && SamePath(path, m_path))
        return L"ファイルを最後まで読み込めなかったため、上書き保存できません。\n別の名前で保存してください。";
    return std::wstring();
}

HRESULT CQVDocument::Save(const std::wstring& path, int32_t choice, bool withMark, int32_t lineEnd)
{
    return SaveFile(path, choice, withMark, lineEnd, false);
}

HRESULT CQVDocument::SaveFile(const std::wstring& path, int32_t choice, bool withMark, int32_t lineEnd,
                              bool autoSave)
{
    if (path.empty())
        return E_FAIL;
    IQVDocumentHost* host = GetDocumentHost();
    const std::wstring refusal = GetSaveRefusal(path);
    if (!refusal.empty()) {
        host->ShowMessage(L"ファイルを保存できませんでした。\n" + path + L"\n\n" + refusal, kCaptionError,
                          MB_OK | MB_ICONERROR);
        return E_FAIL;
    }
    if (lineEnd < QV_EOL_NONE || lineEnd > QV_EOL_CR)
        lineEnd = QV_EOL_NONE;
    int32_t id = choice ? CharCodeToCodePage(choice, withMark) : 0;
    if (id == 0)
        id = GetCharCode();
    // In place, auto-save leaves a file another program changed to the user: nothing is written.
    if (autoSave && path == m_path && IsFileChanged())
        return E_ABORT;
    m_keptCopy.clear();
    m_writeFailure.clear();
    m_unwrittenCount = 0;
    HRESULT hr = S_OK;
    bool released = false;  // the lock was let go: it is taken again whatever the outcome
    bool writtenExactly = true;
    {
        // The text is written before the user is asked about it, and the text written is the text
        // marked saved: it may not change until it is in place, while the questions let this
        // thread's other windows run.
        BusyScope busy(m_busy);
        HRESULT settled = S_FALSE;  // not asked yet
        const ReplaceGate settle = [&](bool lossless) {
            writtenExactly = lossless;
            settled = SettleSave(path, id, lossless, autoSave, &released);
            return settled == S_OK;
        };
        // The lines are marked as written once, when the save has settled (CommitSave).
        if (!WriteAndReplace(path, id, lineEnd, true, settle)) {
            const DWORD error = m_writeError;
            if (settled == E_ABORT) {
                hr = E_ABORT;
            } else if (m_keptCopy.empty() && host->IsWriteAccessDenied(path)) {
                // Nothing was written, so nothing was asked yet: the questions come before the
                // helper's, as they would before any write.
                if (settled == S_FALSE)
                    settle(CanEncode(id));
                hr = settled == S_OK ? SaveElevated(path, id, lineEnd) : E_ABORT;
            } else {
                hr = E_FAIL;
            }
            if (hr == E_FAIL) {
                if (m_writeError == ERROR_SUCCESS)
                    m_writeError = error;
                std::wstring text = L"ファイルを保存できませんでした。\n" + path + L"\n\n" +
                                    (m_writeFailure.empty() ? GetErrorText(m_writeError) : m_writeFailure);
                if (!m_keptCopy.empty())
                    text += L"\n\n次のファイルに残した内容から取り戻せます。\n" + m_keptCopy;
                host->ShowMessage(text, kCaptionError, MB_OK | MB_ICONERROR);
            }
        }
        if (hr == S_OK)
            CommitSave(path, id, lineEnd);
    }
    // The user agreed to the loss: the screen shows what the file now holds.
    if (hr == S_OK && !writtenExactly)
        TakeWrittenText(id);
    // A no before the lock was let go leaves everything as it was, the listeners untold.
    if (hr == E_ABORT && !released)
        return hr;
    LockFile();
    NotifySaved();
    return hr;
}

HRESULT CQVDocument::SettleSave(const std::wstring& path, int32_t id, bool lossless, bool autoSave, bool* released)
{
    IQVDocumentHost* host = GetDocumentHost();
    if (!lossless) {
        const std::wstring text =
            FormatText(L"文字コード \"%ls\" で保存します。\n文字コード変換により、一部の文字情報が失われます。",
                       GetCharCodeName(id));
        if (host->ShowMessage(text.c_str(), kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return E_ABORT;
    }
    // Another program's text is not written over without the user's word.
    const bool samePath = path == m_path;
    // Bytes that the load kept no character for would change without an edit: asked first,
    // and the answer given without reading keeps the file.
    if (m_loadInexact && SamePath(path, m_path)) {
        if (autoSave)
            return E_ABORT;
        const std::wstring text = L"このファイルには文字として読み込めなかったバイトがあり、保存するとその部分は"
                                  L"元のバイトのとおりには戻りません。\n" + path + L"\n\n保存しますか？";
        if (host->ShowMessage(text, kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING | MB_DEFBUTTON2) != IDOK)
            return E_ABORT;
    }
    if (samePath && IsFileChanged()) {
        if (autoSave)
            return E_ABORT;
        std::wstring text = L"このファイルは他のプログラムによって変更されています。\n" + path +
                            L"\n\n変更を破棄して上書き保存しますか？";
        if (host->ShowMessage(text, kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return E_ABORT;
    }
    // The lock shares at most one of reading and writing, which would stop the backup copy
    // or the replacement of the file.
    UnlockFile();
    *released = true;
    // An auto-save keeps the backup of the file as it was opened instead of turning it over.
    const bool backup = samePath && (host->GetFileFlag() & QV_FILE_BACKUP) && !(autoSave && m_backupTaken);
    if (backup && !Backup()) {
        std::wstring text = L"バックアップファイルを作成できませんでした。\n" + GetBackupPath() + L"\n" +
                            GetErrorText(m_writeError) + L"\n\nバックアップを作成せずに保存しますか？";
        if (host->ShowMessage(text, kCaptionConfirm, MB_OKCANCEL | MB_ICONWARNING) != IDOK)
            return E_ABORT;
        m_writeError = ERROR_SUCCESS;  // the backup's failure is not the save's
    }
    return S_OK;
}

void CQVDocument::CommitSave(const std::wstring& path, int32_t id, int32_t lineEnd)
{
    m_loadInexact = false;  // the file holds what was written
    if (path != m_path)
        m_backupTaken = false;
    CarryBookmarks(path);
    SetPathName(path);
    m_charCode = id;
    // A copy this document wrote for itself is the user's file from now on.
    if (SamePath(path, m_tempCopyPath))
        m_tempCopyPath.clear();
    if (SamePath(path, m_autoSavePath))
        m_autoSavePath.clear();
    MarkLinesWritten(lineEnd);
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
    std::wstring temp;
    if (!host->CreateTempFile(folder, L"auc", &temp)) {
        m_writeError = GetLastError();
        return E_FAIL;
    }
    QV_FILE_DIGEST written;
    if (!WriteLines(temp, id, lineEnd) || !ReadFileDigest(temp, &written)) {
        DeleteFileW(temp.c_str());
        return E_FAIL;
    }
    // Neither path can hold a double quote, so quoting each keeps them one argument apiece.
    std::wstring parameters = L"MoveFile \"" + temp + L"\" \"" + path + L"\"";
    std::wstring helper = host->GetHelperPath();
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof(info);
    info.fMask = SEE_MASK_NOCLOSEPROCESS;
    info.lpVerb = host->GetHelperVerb();
    info.lpFile = helper.c_str();
    info.lpParameters = parameters.c_str();
    info.nShow = SW_SHOWNORMAL;
    // The save keeps the document busy until the helper is done: the text stays what was written.
    bool started = ShellExecuteExW(&info) != FALSE;
    DWORD exitCode = ERROR_INVALID_FUNCTION;  // stays so when the helper's end cannot be known
    if (!started) {
        m_writeError = GetLastError();
    } else if (info.hProcess) {
        WaitDispatching(info.hProcess);
        if (!GetExitCodeProcess(info.hProcess, &exitCode))
            exitCode = ERROR_INVALID_FUNCTION;
        ::CloseHandle(info.hProcess);
    }
    if (!started) {
        // The helper never ran: the target is untouched and the text is still in the document.
        DeleteFileW(temp.c_str());
        if (m_writeError == ERROR_SUCCESS)
            m_writeError = ERROR_ACCESS_DENIED;
        return E_FAIL;
    }
    // Done only when the helper says so and the target holds exactly what was written.
    QV_FILE_DIGEST placed;
    if (exitCode == 0 && ReadFileDigest(path, &placed) && placed == written) {
        DeleteFileW(temp.c_str());  // a helper that could not remove it leaves it behind
        return S_OK;
    }
    // The helper may have cut the target: the temporary file can be the only whole copy of the text.
    m_writeFailure = HelperFailureText(exitCode, folder);
    if (FileExists(temp))
        m_keptCopy = temp;
    ReleaseProgramTempFile(temp);  // kept for the user, not a leftover
    return E_FAIL;
}

// ---- After a save that lost characters --------------------------------------------------------

std::vector<int32_t> CQVDocument::FindUnwritableLines(TextFileW& probe)
{
    std::vector<int32_t> found;
    const int32_t count = static_cast<int32_t>(m_lines.GetSize());
    // A block of lines in one question, as the save's own check does; a block that cannot be
    // written is asked about line by line. A line feed between the lines keeps a lone high
    // surrogate at the end of one from pairing with a lone low one at the start of the next.
    constexpr size_t kBlockUnits = 1 << 16;
    std::wstring block;
    for (int32_t from = 0; from < count;) {
        int32_t to = from;
        block.clear();
        do {
            const CQVLine* p = LineAt(to++);
            block.append(p->GetText(), p->GetLength());
            block += L'\n';
        } while (to < count && block.size() < kBlockUnits);
        if (!probe.CanEncode(block.data(), block.size())) {
            for (int32_t i = from; i < to; ++i) {
                const CQVLine* p = LineAt(i);
                if (!probe.CanEncode(p->GetText(), p->GetLength()))
                    found.push_back(i);
            }
        }
        from = to;
    }
    return found;
}

bool CQVDocument::ReadWrittenLines(int32_t id, const std::vector<int32_t>& lines, std::vector<std::wstring>* texts)
{
    IQVDocumentHost* host = GetDocumentHost();
    const std::wstring folder = host->GetSettingsFolder() + L"Temp";
    MakeFolder(folder);
    std::wstring temp;
    if (!host->CreateTempFile(folder, L"vmo", &temp))
        return false;
    struct Remove {
        const std::wstring& path;
        ~Remove()
        {
            DeleteFileW(path.c_str());
            ReleaseProgramTempFile(path);
        }
    } remove{temp};
    {
        TextFileW file(id);
        if (!file.Open(temp.c_str()) || !file.CreateWriter())
            return false;
        for (int32_t line : lines) {
            const CQVLine* p = LineAt(line);
            file.Write(p->GetText(), p->GetLength());
            file.WriteEol(L"\r\n", 2);
        }
        if (!file.Close())
            return false;
    }
    // Only a code this program reads is read back as it was written.
    TextFileR reader(id, QV_CP_SJIS);
    if (!reader.Open(temp.c_str()) || reader.GetCharCode() != id)
        return false;
    const size_t units = TextFileR::kLineBufferUnits;
    wchar_t* buffer = reader.GetScratch(units);
    texts->clear();
    std::wstring text;
    for (size_t i = 0; i <= lines.size(); ++i) {
        text.clear();
        int32_t eol = QV_EOL_NONE;
        for (;;) {
            const size_t n = reader.ReadBuf(buffer, units, eol);
            text.append(buffer, n);
            if (eol != QV_EOL_NONE || n < units)
                break;
        }
        // Every line went with a line end, and nothing follows the last: anything else means the
        // lines did not come back one for one.
        if (i == lines.size())
            return eol == QV_EOL_NONE && text.empty();
        if (eol == QV_EOL_NONE)
            return false;
        texts->push_back(text);
    }
    return false;
}

void CQVDocument::TakeWrittenText(int32_t id)
{
    TextFileW probe(id);
    if (!probe.CreateWriter())
        return;
    const std::vector<int32_t> lines = FindUnwritableLines(probe);
    for (int32_t line : lines) {
        const CQVLine* p = LineAt(line);
        const wchar_t* text = p->GetText();
        const size_t length = p->GetLength();
        for (size_t i = 0; i < length;) {
            const size_t n = i + 1 < length && IsHighSurrogate(text[i]) && IsLowSurrogate(text[i + 1]) ? 2 : 1;
            if (!probe.CanEncode(text + i, n))
                ++m_unwrittenCount;
            i += n;
        }
    }
    std::vector<std::wstring> written;
    if (lines.empty() || !ReadWrittenLines(id, lines, &written))
        return;
    CQVCmdReplaceLines command;
    std::vector<int32_t> changed;
    for (size_t i = 0; i < lines.size(); ++i) {
        const CQVLine* p = LineAt(lines[i]);
        const wchar_t* from = p->GetText();
        const size_t fromLength = p->GetLength();
        const std::wstring& to = written[i];
        size_t head = 0;
        while (head < fromLength && head < to.size() && from[head] == to[head])
            ++head;
        size_t tail = 0;
        while (tail < fromLength - head && tail < to.size() - head &&
               from[fromLength - 1 - tail] == to[to.size() - 1 - tail])
            ++tail;
        if (head == fromLength && head == to.size())
            continue;
        command.Add(lines[i], static_cast<int32_t>(head), from + head, static_cast<int32_t>(fromLength - head - tail),
                    to.data() + head, static_cast<int32_t>(to.size() - head - tail));
        changed.push_back(lines[i]);
    }
    if (!command.IsApplicable())
        return;
    command.SetFollow(0);
    if (!ExecuteCommand(&command))
        return;
    // The new text is the file's: one undo step away from the characters the file lacks.
    m_undo.MarkSaved();
    for (int32_t line : changed)
        SetLineModified(line, false);
    SetModified(false);
}

void CQVDocument::NotifySaved()
{
    for (CQVDocumentEventer* e : std::vector<CQVDocumentEventer*>(m_eventers))
        e->OnSaved();
}

bool CQVDocument::IsOwnCopy(const std::wstring& path) const
{
    return !path.empty() && !SamePath(path, m_path);
}

std::wstring CQVDocument::WriteTempCopy()
{
    if (m_tempCopyPath.empty()) {
        wchar_t folder[MAX_PATH + 1];
        DWORD n = GetTempPathW(MAX_PATH + 1, folder);
        if (n == 0 || n > MAX_PATH)
            return std::wstring();
        // A document with a path has no untitled name: its own file name serves instead. The
        // copy takes a name nobody uses yet, so that it never stands in for a file of the user's
        // (a document opened from the temporary folder) or of another document.
        std::wstring name = m_untitledName.empty() ? FileNameOf(m_path) : m_untitledName;
        if (name.empty())
            name = L"Untitled";
        size_t dot = name.rfind(L'.');
        const std::wstring base = dot == std::wstring::npos ? name : name.substr(0, dot);
        const std::wstring extension = dot == std::wstring::npos ? std::wstring() : name.substr(dot + 1);
        for (int i = 0; i < 100 && m_tempCopyPath.empty(); ++i) {
            std::wstring candidate = std::wstring(folder) + NumberedName(base, i, extension);
            if (SamePath(candidate, m_path))
                continue;
            HANDLE h = CreateFileW(candidate.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                                   nullptr);
            if (h != INVALID_HANDLE_VALUE) {
                ::CloseHandle(h);
                m_tempCopyPath = candidate;
            }
        }
        if (m_tempCopyPath.empty())
            return std::wstring();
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
    HANDLE& timer = document->m_hAutoSaveTimer;
    if (!on || (GetAutoSaveMode(flag) == 0 && document->m_path.empty())) {
        // Stopped, not taken off the worker: that would wait for the worker, which a load keeps
        // busy for long. The handle goes with the document.
        document->m_autoSaveArmed = false;
        if (timer)
            CancelWaitableTimer(timer);
        return;
    }
    if (document->m_autoSaveArmed)
        return;
    if (!timer) {
        HANDLE created = CreateWaitableTimerW(nullptr, FALSE, nullptr);
        if (!created)
            return;
        if (FAILED(document->m_worker.AddHandle(created, document, QV_WORKER_AUTOSAVE))) {
            ::CloseHandle(created);
            return;
        }
        timer = created;
    }
    // An interval of 0 would fire without pause; one minute is the shortest that makes sense.
    LONG ms = static_cast<LONG>(std::max<uint32_t>(GetAutoSaveMinutes(flag), 1) * 60000);
    LARGE_INTEGER due;
    due.QuadPart = -static_cast<LONGLONG>(ms) * 10000;
    if (SetWaitableTimer(timer, &due, ms, nullptr, nullptr, FALSE))
        document->m_autoSaveArmed = true;
}

void CQVDocument::CheckAutoSave()
{
    // The worker reads only atomics here: the undo list and the path belong to the UI thread.
    if (!m_autoSaveArmed || IsClosing() || m_undo.GetCurrentSerial() == m_autoSaveMark.load())
        return;
    GetDocumentHost()->SendQuery(QV_QUERY_AUTOSAVE, this);
}

void CQVDocument::AutoSave()
{
    // While a load or an elevated save runs the text is not the UI thread's: the next check
    // asks again.
    if (!CanChangeText())
        return;
    const uint64_t serial = m_undo.GetCurrentSerial();
    uint32_t mode = GetAutoSaveMode(GetDocumentHost()->GetFileFlag());
    if (mode == 0) {
        if (!m_path.empty() && IsModified()) {
            // A file another program changed is left alone; the mark stays, so the text is
            // saved once the user has settled the change (the next save asks).
            if (IsFileChanged())
                return;
            WaitCursor wait;
            SaveFile(m_path, 0, true, 0, true);
        }
    } else if (mode == 1) {
        WaitCursor wait;
        std::wstring path = GetAutoSavePath();
        MakeFolder(GetFileFolder(path));
        WriteFile(path, 0, 0, true);
    }
    m_autoSaveMark = serial;
}

std::wstring CQVDocument::GetAutoSavePath()
{
    if (!m_autoSavePath.empty())
        return m_autoSavePath;
    std::wstring base, extension;
    if (m_path.empty()) {
        base = m_untitledName.empty() ? L"Untitled" : m_untitledName;
    } else {
        std::wstring name = FileNameOf(m_path);
        base = name.substr(0, name.find(L'.'));
        size_t dot = name.rfind(L'.');
        if (dot != std::wstring::npos)
            extension = name.substr(dot + 1);
    }
    const std::wstring folder = GetDocumentHost()->GetSettingsFolder() + L"AutoSave\\";
    for (int n = 0; n < 10000; ++n) {
        std::wstring candidate = folder + NumberedName(base, n, extension);
        if (!FileExists(candidate)) {
            m_autoSavePath = candidate;
            break;
        }
    }
    return m_autoSavePath;
}
