// The format manager: listing, look-up, the numbered registered files, export, import, menus.
#include "settings/CQVFormatManager.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "settings/CQVProfile.h"
#include "settings/IniDialect.h"
#include "base/Folders.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "resources/FormatIds.h"
#include "platform/WideFormat.h"

namespace {

CQVFormatManager* g_pFormatManager = nullptr;

const CQVSingletonRegistrar g_formatManagerRegistrar(QV_SINGLETON_FORMAT_MANAGER, &CQVFormatManager::DestroyInstance);

bool AskImport(HWND owner, const std::wstring& name, bool existing)
{
    std::wstring text = LoadResourceString(existing ? IDS_FORMAT_IMPORT_OVERWRITE : IDS_FORMAT_IMPORT_ADD);
    if (text.empty())
        text = existing ? L"書式 \"%s\" に上書きします。" : L"書式 \"%s\" を追加します。";
    std::wstring caption = LoadResourceString(IDS_FORMAT_CONFIRM_CAPTION);
    if (caption.empty())
        caption = L"確認";
    return CenteredMessageBox(owner, FillPlaceholder(text, name).c_str(), caption.c_str(), MB_OKCANCEL | MB_ICONINFORMATION) == IDOK;
}

bool FileExists(const std::wstring& path)
{
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

const wchar_t* CheckName(const wchar_t* name)
{
    if (!name)
        throw std::invalid_argument("format name is null");
    return name;
}

}  // namespace

// ---- Instance ----------------------------------------------------------------------------------------

static IQVDocumentFormat* BuiltinForDocuments(int index)
{
    return g_pFormatManager ? g_pFormatManager->GetBuiltinFormat(index) : nullptr;
}

static IQVDocumentFormat* FormatForDocumentFile(const wchar_t* extension)
{
    return g_pFormatManager ? g_pFormatManager->GetFormatForFile(extension) : nullptr;
}

CQVFormatManager* CQVFormatManager::GetInstance()
{
    // Every frame's UI thread opens documents: the first of them must not make a second manager.
    static std::mutex creation;
    std::lock_guard<std::mutex> hold(creation);
    if (!g_pFormatManager) {
        g_pFormatManager = new CQVFormatManager(nullptr, std::wstring());
        g_pFormatManager->LoadRegistered();
        // Documents find their formats here from now on.
        SetBuiltinFormatProvider(&BuiltinForDocuments);
        SetFileFormatProvider(&FormatForDocumentFile);
    }
    return g_pFormatManager;
}

void CQVFormatManager::SetRenumberHook(RenumberHook hook)
{
    std::vector<Renumbering> untold;
    {
        std::lock_guard<std::mutex> hold(m_hookLock);
        m_renumberHook = hook;
        if (!hook)
            return;
        untold.swap(m_untold);
    }
    for (const Renumbering& step : untold)
        hook(step.what, step.index, step.other);
    EndRenumbering();
}

void CQVFormatManager::BeginRenumbering()
{
    std::lock_guard<std::mutex> hold(m_hookLock);
    if (m_renumberStamp % 2 == 0)
        ++m_renumberStamp;
}

void CQVFormatManager::Renumbered(QV_FORMAT_RENUMBER what, int index, int other)
{
    RenumberHook hook = nullptr;
    {
        std::lock_guard<std::mutex> hold(m_hookLock);
        hook = m_renumberHook;
        if (!hook) {
            m_untold.push_back(Renumbering{what, index, other});
            return;
        }
    }
    hook(what, index, other);
}

void CQVFormatManager::EndRenumbering()
{
    std::lock_guard<std::mutex> hold(m_hookLock);
    if (m_untold.empty() && m_renumberStamp % 2 != 0)
        ++m_renumberStamp;
}

void CQVFormatManager::DestroyInstance()
{
    SetBuiltinFormatProvider(nullptr);
    SetFileFormatProvider(nullptr);
    delete std::exchange(g_pFormatManager, nullptr);
}

CQVFormatManager::CQVFormatManager(CQVProfile* profile, const std::wstring& settingsFolder, CQVKeywordLibrary* library)
    : m_pProfile(profile ? profile : CQVProfile::GetInstance()),
      m_folder(settingsFolder.empty() ? GetSettingsFolder() : settingsFolder),
      m_pLibrary(library)
{
}

CQVFormatManager::~CQVFormatManager() { DeleteAll(); }

void CQVFormatManager::DeleteAll()
{
    for (CQVFormat* format : m_registered)
        delete format;
    m_registered.clear();
    for (CQVFormat*& format : m_builtin)
        delete std::exchange(format, nullptr);
}

std::wstring CQVFormatManager::GetRegisteredPath(int index) const
{
    return m_folder + L"Format\\Registered\\" + NumberedKey(L"Registered%02d.ini", index);
}

CQVFormat* CQVFormatManager::NewFormat(int registeredIndex)
{
    auto* format = new CQVFormat(registeredIndex, m_pProfile, m_folder);
    format->SetKeywordLibrary(m_pLibrary);
    return format;
}

void CQVFormatManager::MakeRegisteredFolder() const
{
    // A settings folder made by hand (or from an older copy) may lack it; without it the new
    // file could never be written and the format would be gone at the next start.
    CreateDirectoryW((m_folder + L"Format").c_str(), nullptr);
    CreateDirectoryW((m_folder + L"Format\\Registered").c_str(), nullptr);
}

CQVFormat* CQVFormatManager::GetRegistered(int index) const
{
    return index >= 0 && index < GetRegisteredCount() ? m_registered[static_cast<size_t>(index)] : nullptr;
}

int CQVFormatManager::FindRegistered(const wchar_t* name) const
{
    CheckName(name);
    for (size_t i = 0; i < m_registered.size(); ++i) {
        if (m_registered[i]->GetName() == name)
            return static_cast<int>(i);
    }
    return -1;
}

void CQVFormatManager::ReportFailure(const std::wstring& path) const { CQVFormat::ReportFileError(path); }

bool CQVFormatManager::Release(const std::wstring& path)
{
    if (!m_pProfile->SaveFile(path.c_str()))
        return false;
    m_pProfile->CloseFile(path.c_str());
    return true;
}

bool CQVFormatManager::MoveFormatFile(const std::wstring& from, const std::wstring& to)
{
    // Never over an existing file: a stray file there would be lost.
    return MoveFileExW(from.c_str(), to.c_str(), 0) != FALSE;
}

void CQVFormatManager::LoadRegistered()
{
    std::vector<int> present;
    for (int n = 0; n < kMaxRegistered; ++n) {
        if (FileExists(GetRegisteredPath(n)))
            present.push_back(n);
    }
    int next = GetRegisteredCount();
    int closed = 0;  // numbers of lost files closed so far
    BeginRenumbering();
    for (int n : present) {
        if (n < next)
            continue;
        int lost = 0;
        if (n != next) {
            // A gap (a file lost or a move cut short): the later files close it, so no format is
            // hidden and the next new format does not land on an old file.
            const std::wstring from = GetRegisteredPath(n), to = GetRegisteredPath(next);
            if (!Release(from) || !Release(to) || !MoveFormatFile(from, to)) {
                ReportFailure(from);
                break;
            }
            lost = n - closed - next;
        }
        CQVFormat* format = NewFormat(next);
        format->ReadConfig(GetRegisteredPath(next).c_str());
        m_registered.push_back(format);
        // Each lost file counts as its format deleted, so that what is kept by number follows.
        for (int k = 0; k < lost; ++k)
            Renumbered(QV_FORMAT_RENUMBER_DELETED, next, next);
        closed += lost;
        ++next;
    }
    EndRenumbering();
}

CQVFormat* CQVFormatManager::GetBuiltinFormat(int index)
{
    if (index != 0 && index != 1)
        return nullptr;
    if (!m_builtin[index]) {
        CQVFormat* format = NewFormat(-1);
        format->SetBuiltinIndex(index);
        format->ReadConfig(format->GetIniPath().c_str());
        format->Load();
        m_builtin[index] = format;
    }
    return m_builtin[index];
}

CQVFormat* CQVFormatManager::GetFormatForFile(const wchar_t* extension)
{
    if (extension) {
        for (CQVFormat* format : m_registered) {
            if (format->MatchFileName(extension)) {
                if (!format->IsLoaded())
                    format->Load();
                return format;
            }
        }
    }
    return GetBuiltinFormat(0);
}

CQVFormat* CQVFormatManager::FindByName(const wchar_t* name)
{
    CheckName(name);
    for (int i = 0; i < 2; ++i) {
        CQVFormat* format = GetBuiltinFormat(i);
        if (format->GetName() == name)
            return format;
    }
    for (CQVFormat* format : m_registered) {
        if (!format->IsLoaded())
            format->Load();
        if (format->GetName() == name)
            return format;
    }
    return nullptr;
}

CQVFormat* CQVFormatManager::Add(const wchar_t* name)
{
    CheckName(name);
    const int index = GetRegisteredCount();
    // A 101st file would be numbered past what the listing reads and vanish at the next start.
    if (index >= kMaxRegistered)
        return nullptr;
    // Whatever the store still holds under this number belongs to no format any more.
    Release(GetRegisteredPath(index));
    MakeRegisteredFolder();
    CQVFormat* format = NewFormat(index);
    format->InitNew(name);
    BeginRenumbering();
    m_registered.push_back(format);
    Renumbered(QV_FORMAT_RENUMBER_ADDED, index, index);
    EndRenumbering();
    return format;
}

bool CQVFormatManager::Delete(const wchar_t* name)
{
    const int index = FindRegistered(name);
    if (index < 0)
        return true;
    const int count = GetRegisteredCount();
    for (int j = index; j < count; ++j) {
        if (!Release(GetRegisteredPath(j))) {
            ReportFailure(GetRegisteredPath(j));
            return false;
        }
    }
    // The file is set aside first, so that a failed move of a later file can put everything back.
    const std::wstring doomed = GetRegisteredPath(index);
    const std::wstring aside = doomed + L".tmp";
    DeleteFileW(aside.c_str());
    const bool hadFile = FileExists(doomed);
    if (hadFile && !MoveFormatFile(doomed, aside)) {
        ReportFailure(doomed);
        return false;
    }
    for (int j = index + 1; j < count; ++j) {
        if (MoveFormatFile(GetRegisteredPath(j), GetRegisteredPath(j - 1)))
            continue;
        for (int k = j - 1; k > index; --k)
            MoveFormatFile(GetRegisteredPath(k - 1), GetRegisteredPath(k));
        if (hadFile)
            MoveFormatFile(aside, doomed);
        ReportFailure(GetRegisteredPath(j));
        return false;
    }
    if (hadFile)
        DeleteFileW(aside.c_str());

    CQVFormat* format = m_registered[static_cast<size_t>(index)];
    BeginRenumbering();
    m_registered.erase(m_registered.begin() + index);
    for (int j = index; j < GetRegisteredCount(); ++j)
        m_registered[static_cast<size_t>(j)]->SetRegisteredIndex(j);
    Renumbered(QV_FORMAT_RENUMBER_DELETED, index, index);
    EndRenumbering();
    // Files and list agree again before anyone is told, so a listener choosing its format anew
    // finds every format where it belongs.
    for (CQVFormatEventer* listener : format->CopyListeners())
        listener->OnFormatChanged(QV_FORMAT_CHANGE_DELETED);
    delete format;
    return true;
}

bool CQVFormatManager::Rename(const wchar_t* oldName, const wchar_t* newName)
{
    CheckName(newName);
    const int index = FindRegistered(oldName);
    if (index < 0)
        return true;
    CQVFormat* format = m_registered[static_cast<size_t>(index)];
    if (!format->IsLoaded())
        format->Load();
    {
        std::unique_lock<std::mutex> held = format->HoldRecord();
        format->GetRecord().Name = newName;
    }
    bool failed = false;
    format->Save(&failed);  // a failed write has been reported by the save
    return !failed;
}

CQVFormat* CQVFormatManager::Copy(const wchar_t* name, const wchar_t* newName)
{
    CheckName(newName);
    const int index = FindRegistered(name);
    if (index < 0)
        return nullptr;
    CQVFormat* source = m_registered[static_cast<size_t>(index)];
    if (!source->IsLoaded())
        source->Load();
    const int target = GetRegisteredCount();
    if (target >= kMaxRegistered)
        return nullptr;
    Release(GetRegisteredPath(target));
    MakeRegisteredFolder();
    CQVFormat* format = NewFormat(target);
    format->SetBuiltinIndex(source->GetBuiltinIndex());
    // The new file is compared against the file defaults, so every value the copy holds is
    // either written or read back as the same default.
    format->InitNew(newName);
    // The copy's record carries its own name from the start, so what is handed out never names
    // the source.
    CQVFormatRecord record;
    {
        std::unique_lock<std::mutex> held = source->HoldRecord();
        record.CopyFrom(source->GetRecord());
    }
    record.Name = newName;
    format->AssignRecord(record);
    format->Save();  // a failed write is reported there, and written again at the next flush
    BeginRenumbering();
    m_registered.push_back(format);
    Renumbered(QV_FORMAT_RENUMBER_ADDED, target, target);
    EndRenumbering();
    return format;
}

bool CQVFormatManager::Swap(const wchar_t* name, const wchar_t* otherName)
{
    const int first = FindRegistered(name);
    const int second = FindRegistered(otherName);
    if (first < 0 || second < 0 || first == second)
        return true;
    const int a = std::min(first, second), b = std::max(first, second);
    const std::wstring pathA = GetRegisteredPath(a), pathB = GetRegisteredPath(b);
    const std::wstring aside = pathA + L".tmp";
    if (!Release(pathA) || !Release(pathB)) {
        ReportFailure(pathA);
        return false;
    }
    DeleteFileW(aside.c_str());
    if (!MoveFormatFile(pathA, aside)) {
        ReportFailure(pathA);
        return false;
    }
    if (!MoveFormatFile(pathB, pathA)) {
        MoveFormatFile(aside, pathA);
        ReportFailure(pathB);
        return false;
    }
    if (!MoveFormatFile(aside, pathB)) {
        MoveFormatFile(pathA, pathB);
        MoveFormatFile(aside, pathA);
        ReportFailure(pathB);
        return false;
    }
    // The two exchange places, so every format keeps the number of its place even when the two
    // are not neighbours.
    BeginRenumbering();
    std::swap(m_registered[static_cast<size_t>(a)], m_registered[static_cast<size_t>(b)]);
    m_registered[static_cast<size_t>(a)]->SetRegisteredIndex(a);
    m_registered[static_cast<size_t>(b)]->SetRegisteredIndex(b);
    Renumbered(QV_FORMAT_RENUMBER_SWAPPED, a, b);
    EndRenumbering();
    return true;
}

// ---- Whole-format files ---------------------------------------------------------------------------

bool CQVFormatManager::ExportFormat(CQVFormat& format, const wchar_t* path)
{
    if (!path)
        return false;
    if (!format.IsLoaded())
        format.Load();
    // The export holds exactly this format: nothing cached for the path, and nothing of an
    // older file there, may merge into it.
    if (!Release(path))
        return false;
    m_pProfile->StartNewFile(path);
    format.WriteSettings(path, true);
    const bool written = m_pProfile->SaveFile(path);
    // The caller tells of a failure; the export is over either way.
    if (written)
        m_pProfile->CloseFile(path);
    else
        m_pProfile->DiscardFile(path);
    return written;
}

QV_FORMAT_IMPORT_RESULT CQVFormatManager::ImportFormat(const wchar_t* path, HWND owner, ImportConfirm confirm)
{
    if (!path || !m_pProfile->HasSection(L"Config", path))
        return QV_FORMAT_IMPORT_UNREADABLE;
    CQVFormat imported(-1, m_pProfile, m_folder);
    imported.SetKeywordLibrary(m_pLibrary);
    imported.ReadSettings(path);
    // "Type" names the built-in slot the file came from. A format keeps the file it lives in:
    // a built-in format found by name stays built-in even when the file has no "Type", and a
    // registered one is never turned onto a built-in file.
    ReadLegacyKeywordGroups(imported, path);
    m_pProfile->CloseFile(path);

    const std::wstring name = imported.GetRecord().Name;
    // A format is known by its name; a file without one could only overwrite a nameless format.
    if (name.empty())
        return QV_FORMAT_IMPORT_UNREADABLE;
    CQVFormat* target = FindByName(name.c_str());
    // Names differing in letter case alone name one format (the format list refuses a second
    // one): the file overwrites it, and it keeps its own name.
    for (int i = -2; !target && i < GetRegisteredCount(); ++i) {
        CQVFormat* format = i < 0 ? GetBuiltinFormat(i + 2) : GetRegistered(i);
        const std::wstring own = format->GetName();
        if (CompareStringOrdinal(own.c_str(), static_cast<int>(own.size()), name.c_str(), static_cast<int>(name.size()),
                                 TRUE) == CSTR_EQUAL)
            target = format;
    }
    const std::wstring targetName = target ? target->GetName() : name;
    if (!(confirm ? confirm : &AskImport)(owner, targetName, target != nullptr))
        return QV_FORMAT_IMPORT_CANCELLED;
    if (!target) {
        if (GetRegisteredCount() >= kMaxRegistered)
            return QV_FORMAT_IMPORT_FULL;
        target = Add(name.c_str());
    }
    imported.GetRecord().Name = targetName;  // the file's own format, on this thread only
    target->AssignRecord(imported.GetRecord());
    bool failed = false;
    target->Save(&failed);
    return failed ? QV_FORMAT_IMPORT_WRITE_FAILED : QV_FORMAT_IMPORTED;
}

// ---- Menu -----------------------------------------------------------------------------------------------

bool CQVFormatMenu::Rebuild(CQVFormatManager* manager)
{
    if (!manager)
        manager = CQVFormatManager::GetInstance();
    if (!menu)
        return false;
    const int count = GetMenuItemCount(menu);
    bool found = false;
    int at = count;  // where the list begins: the first item of the section
    for (int i = 0; i < count; ++i) {
        const UINT id = GetMenuItemID(menu, i);
        found = found || id == first;
        if (id != static_cast<UINT>(-1) && id >= first && id < end && at == count)
            at = i;
    }
    if (!found)
        return false;
    UINT checked = 0;
    for (int i = GetMenuItemCount(menu) - 1; i >= 0; --i) {
        const UINT id = GetMenuItemID(menu, i);
        if (id == static_cast<UINT>(-1) || id < first || id >= end)
            continue;
        if (checked == 0 && (GetMenuState(menu, static_cast<UINT>(i), MF_BYPOSITION) & MF_CHECKED))
            checked = id;  // walking backwards, the first checked one is the last in the menu
        DeleteMenu(menu, static_cast<UINT>(i), MF_BYPOSITION);
    }
    std::vector<CQVFormat*> formats = {manager->GetBuiltinFormat(0), manager->GetBuiltinFormat(1)};
    for (int n = 0; n < manager->GetRegisteredCount(); ++n)
        formats.push_back(manager->GetRegistered(n));
    for (size_t i = 0; i < formats.size(); ++i) {
        const UINT id = first + static_cast<UINT>(i);
        if (id >= end)
            break;
        CQVFormat* format = formats[i];
        if (!format->IsLoaded())
            format->Load();
        // Keys 1-9 then A-Z; a format past Z is listed without one.
        const std::wstring key = i < 9    ? FormatText(L"%d", static_cast<int>(i + 1))
                                 : i < 35 ? FormatText(L"%lc", static_cast<wchar_t>(L'A' + (i - 9)))
                                          : std::wstring();
        const std::wstring text = key.empty() ? format->GetName() : L"&" + key + L") " + format->GetName();
        InsertMenuW(menu, static_cast<UINT>(at) + static_cast<UINT>(i), MF_BYPOSITION | MF_STRING, id, text.c_str());
    }
    if (checked)
        CheckMenuItem(menu, checked, MF_BYCOMMAND | MF_CHECKED);
    return true;
}
