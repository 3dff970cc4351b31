// Records of unfinished in-place writes, and the recovery at the next start.
#include "document/UnfinishedSaves.h"

#include <windows.h>

#include <cwchar>
#include <memory>
#include <new>

#include "base/CustomFileIO.h"
#include "base/Folders.h"
#include "base/TempFiles.h"
#include "base/Utility.h"
#include "document/RecoveryRecord.h"
#include "platform/WideFormat.h"

namespace {

constexpr wchar_t kRecordSuffix[] = L".unfinished";
constexpr wchar_t kRecordTag[] = L"VemoUnfinishedSave=1";
// A record holds two paths and three numbers; a larger file is not one.
constexpr size_t kMaxRecordBytes = 16 * 1024;

uint64_t Number(const std::wstring& text, int base, bool& ok)
{
    wchar_t* end = nullptr;
    const uint64_t n = text.empty() ? 0 : wcstoull(text.c_str(), &end, base);
    ok = ok && !text.empty() && end && *end == 0;
    return n;
}

// A record read back; false when it is none of ours or names a copy outside the Temp folder
// (a record must never make the program copy over a file from anywhere else).
bool ReadRecord(const std::wstring& path, const std::wstring& tempFolder, QV_UNFINISHED_SAVE& save)
{
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(path, bytes, kMaxRecordBytes))
        return false;
    const std::wstring text = Utf8ToWide(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (text.rfind(kRecordTag, 0) != 0)
        return false;
    bool ok = true;
    save.process = static_cast<unsigned long>(Number(RecordField(text, L"Process"), 10, ok));
    save.target = RecordField(text, L"Target");
    save.copy = RecordField(text, L"Copy");
    save.old.size = Number(RecordField(text, L"Size"), 10, ok);
    save.old.hash = Number(RecordField(text, L"Digest"), 16, ok);
    const std::wstring started = RecordField(text, L"Started");
    if (!started.empty())
        save.started = Number(started, 10, ok);
    const std::wstring freshSize = RecordField(text, L"NewSize");
    if (!freshSize.empty()) {
        save.fresh.size = Number(freshSize, 10, ok);
        save.fresh.hash = Number(RecordField(text, L"NewDigest"), 16, ok);
        save.knowsFresh = true;
    }
    return ok && !save.target.empty() && SamePath(GetFileFolder(save.copy), tempFolder) &&
           SamePath(save.copy + kRecordSuffix, path);
}

void Forget(const QV_UNFINISHED_SAVE& save)
{
    DeleteFileW(save.copy.c_str());
    RemoveUnfinishedSave(save.copy);
}

}  // namespace

bool WriteUnfinishedSave(const QV_UNFINISHED_SAVE& save)
{
    const std::string text = WideToUtf8(std::wstring(kRecordTag) + L"\r\nProcess=" + std::to_wstring(save.process) +
                                    L"\r\nTarget=" + save.target + L"\r\nCopy=" + save.copy +
                                    L"\r\nSize=" + std::to_wstring(save.old.size) +
                                    FormatText(L"\r\nDigest=%016llX\r\nStarted=%llu\r\n",
                                               static_cast<unsigned long long>(save.old.hash),
                                               static_cast<unsigned long long>(save.started)) +
                                    (save.knowsFresh ? L"NewSize=" + std::to_wstring(save.fresh.size) +
                                                           FormatText(L"\r\nNewDigest=%016llX\r\n",
                                                                      static_cast<unsigned long long>(save.fresh.hash))
                                                     : std::wstring()));
    const std::wstring path = save.copy + kRecordSuffix;
    ScopedFileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                      nullptr));
    DWORD written = 0;
    const bool ok = file.Valid() && WriteFile(file.Get(), text.data(), DWORD(text.size()), &written, nullptr) &&
                    written == text.size() && FlushFileBuffers(file.Get()) && file.Close();
    if (!ok) {
        file.Close();
        DeleteFileW(path.c_str());
    }
    return ok;
}

void RemoveUnfinishedSave(const std::wstring& copy)
{
    DeleteFileW((copy + kRecordSuffix).c_str());
}

std::vector<std::wstring> RecoverUnfinishedSaves(const std::wstring& settingsFolder,
                                                 const QV_RECOVERY_QUESTION& ask, const QV_RECOVERY_TELL& tell)
{
    std::vector<std::wstring> open;
    // One start at a time goes through the records: two starts close together would otherwise
    // ask the same question twice, and one answer could delete the copy the other is putting
    // back. A start that finds another one at it leaves the records to that one.
    RecoveryGate gate(L"VemoUnfinishedSaveRecovery", settingsFolder);
    if (!gate.Held())
        return open;
    const std::wstring tempFolder = settingsFolder + L"Temp";
    const std::vector<std::wstring> records = FindRecords(tempFolder + L"\\", kRecordSuffix);

    for (const std::wstring& record : records) {
        QV_UNFINISHED_SAVE save;
        if (!ReadRecord(record, tempFolder, save)) {
            // Cut short while it was written, before the target was touched, or not ours.
            DeleteFileW(record.c_str());
            continue;
        }
        if (IsRunMaybeGoing(save.process, save.started))
            continue;  // another instance is writing it right now
        QV_FILE_DIGEST copy, now;
        if (ReadFileDigest(save.target, &now) && (now == save.old || (save.knowsFresh && now == save.fresh))) {
            Forget(save);  // the file holds its old text, or the whole new one: nothing was lost
            continue;
        }
        if (!ReadFileDigest(save.copy, &copy) || !(copy == save.old)) {
            // No whole old text to offer: the user learns that the file may have lost text; what
            // is left of the copy stays for them, and the record goes, so as not to ask each start.
            tell(save, QV_RECOVERY_TROUBLE::CopyNotWhole);
            DeleteFileW(record.c_str());
            continue;
        }
        switch (ask(save)) {
        case QV_RECOVERY_CHOICE::Restore: {
            // Written in place, as the save was: the folder may take no new file.
            const DWORD attributes = GetFileAttributesW(save.target.c_str());
            if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY)) {
                tell(save, QV_RECOVERY_TROUBLE::RestoreFailed);
                break;
            }
            if (attributes != INVALID_FILE_ATTRIBUTES)
                SetFileAttributesW(save.target.c_str(), FILE_ATTRIBUTE_NORMAL);
            const bool copied = CopyFileW(save.copy.c_str(), save.target.c_str(), FALSE) &&
                                ReadFileDigest(save.target, &now) && now == save.old;
            // The copy took the copy's attributes along: the file gets its own back (hidden stays hidden).
            if (attributes != INVALID_FILE_ATTRIBUTES)
                SetFileAttributesW(save.target.c_str(), attributes);
            if (copied)
                Forget(save);
            else
                tell(save, QV_RECOVERY_TROUBLE::RestoreFailed);
            break;
        }
        case QV_RECOVERY_CHOICE::Keep:
            Forget(save);
            break;
        case QV_RECOVERY_CHOICE::Open:
            // The copy is the user's file from now on: the record goes, the copy stays.
            RemoveUnfinishedSave(save.copy);
            open.push_back(save.copy);
            break;
        case QV_RECOVERY_CHOICE::Later:
            break;
        }
    }
    return open;
}

std::vector<std::wstring> RecoverAfterEndedRuns(const std::wstring& settingsFolder, const QV_RECOVERY_QUESTION& ask,
                                                const QV_RECOVERY_TELL& tell)
{
    // A copy with a whole record beside it may be the only old text of a file cut in place: the
    // record's run released it before the cut, but that line can have gone missing.
    const std::wstring tempFolder = settingsFolder + L"Temp";
    RemoveLeftoverTempFiles([&tempFolder](const std::wstring& path) {
        QV_UNFINISHED_SAVE save;
        return ReadRecord(path + kRecordSuffix, tempFolder, save);
    });
    return RecoverUnfinishedSaves(settingsFolder, ask, tell);
}

QV_RECOVERY_CHOICE AskAboutUnfinishedSave(const QV_UNFINISHED_SAVE& save)
{
    const std::wstring text =
        L"前回、次のファイルの保存が途中で終わりました。ファイルは保存前の内容とも保存しようとした内容とも"
        L"異なっている可能性があります。\n" + save.target +
        L"\n\n保存前の内容は次のファイルに残っています。\n" + save.copy +
        L"\n\n「はい」: 保存前の内容に戻す\n「いいえ」: 今の内容のままにする (残した内容は削除されます)\n"
        L"「キャンセル」: 残した内容を開く (何も削除しません)";
    switch (CenteredMessageBox(nullptr, text.c_str(), L"確認", MB_YESNOCANCEL | MB_DEFBUTTON3 | MB_ICONWARNING)) {
    case IDYES:
        return QV_RECOVERY_CHOICE::Restore;
    case IDNO:
        return QV_RECOVERY_CHOICE::Keep;
    case IDCANCEL:
        return QV_RECOVERY_CHOICE::Open;
    default:
        return QV_RECOVERY_CHOICE::Later;
    }
}

void TellRecoveryTrouble(const QV_UNFINISHED_SAVE& save, QV_RECOVERY_TROUBLE trouble)
{
    std::wstring text;
    if (trouble == QV_RECOVERY_TROUBLE::RestoreFailed) {
        text = L"保存前の内容に戻せませんでした。\n" + save.target +
               L"\n\n保存前の内容は次のファイルに残っています。次回の起動時にもう一度確認します。\n" + save.copy;
    } else {
        text = L"前回、次のファイルの保存が途中で終わりました。ファイルの内容の一部が失われている可能性があります。\n" +
               save.target + L"\n\n保存前の内容の写しも完全ではないため、元に戻せません。";
        if (GetFileAttributesW(save.copy.c_str()) != INVALID_FILE_ATTRIBUTES)
            text += L"残っている写しは次のファイルです。\n" + save.copy;
    }
    CenteredMessageBox(nullptr, text.c_str(), L"エラー", MB_OK | MB_ICONERROR);
}
