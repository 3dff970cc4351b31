// Loading and saving the program-wide settings and the macro-file bindings.
#include "settings/CQVSettings.h"

#include <shlwapi.h>
#include <algorithm>
#include <mutex>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

#include "settings/CQVProfile.h"
#include "settings/CQVSharedFileLock.h"
#include "base/CustomFileIO.h"
#include "settings/DefaultTables.h"
#include "settings/MouseCustomFiles.h"
#include "base/Folders.h"
#include "base/SingleLock.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "text/CQVTextFileLines.h"

namespace {

CQVSettings* g_pSettings = nullptr;   // made under g_instanceLock
std::recursive_mutex g_instanceLock;   // loading may ask for the instance again

// A stored binding is relative to the "Macro" folder when it begins with one backslash; a
// network path ("\\server\share\m.js") begins with two and stays as it is.
bool IsMacroRelative(const std::wstring& stored) { return !stored.empty() && stored[0] == L'\\' && !IsNetworkPath(stored); }

// What the windows must do again when an option word changed (QV_SETTINGS_CHANGED_ bits).
int ChangesOf(int CQVOptionSet::*field)
{
    if (field == &CQVOptionSet::rulerHeight || field == &CQVOptionSet::margin)
        return QV_SETTINGS_CHANGED_LAYOUT;
    if (field == &CQVOptionSet::panelTextColor || field == &CQVOptionSet::panelBkColor)
        return QV_SETTINGS_CHANGED_PANEL_COLOR;
    if (field == &CQVOptionSet::panelFlag)
        return QV_SETTINGS_CHANGED_PANEL_FLAG;
    if (field == &CQVOptionSet::tabFlag || field == &CQVOptionSet::tabSize || field == &CQVOptionSet::tabTextLimit ||
        field == &CQVOptionSet::fileFlag)
        return QV_SETTINGS_CHANGED_FRAME;
    return 0;
}

// Deleted by DestroySingletons (or at process exit) without saving.
const CQVSingletonRegistrar g_settingsRegistrar(QV_SINGLETON_SETTINGS, &CQVSettings::DestroyInstance);

}  // namespace

CQVSettings::CQVSettings(CQVProfile* profile, const std::wstring& settingsFolder)
    : m_pProfile(profile), m_folder(settingsFolder)
{
    InitializeCriticalSection(&m_cs);
    InitializeCriticalSection(&m_saveCs);
}

CQVSettings::~CQVSettings()
{
    DeleteCriticalSection(&m_saveCs);
    DeleteCriticalSection(&m_cs);
}

CQVSettings* CQVSettings::GetInstance()
{
    // Usually first called by the start-up thread, but a start with "NoMultipleBoot" leaves it to
    // the first UI thread, and documents' workers may ask as early.
    std::lock_guard<std::recursive_mutex> hold(g_instanceLock);
    if (!g_pSettings) {
        g_pSettings = new CQVSettings(CQVProfile::GetInstance(), GetSettingsFolder());
        g_pSettings->Load();
    }
    return g_pSettings;
}

void CQVSettings::DestroyInstance()
{
    CQVSettings* settings;
    {
        std::lock_guard<std::recursive_mutex> hold(g_instanceLock);
        settings = g_pSettings;
        g_pSettings = nullptr;
    }
    delete settings;
}

const CQVOptionSet CQVSettings::GetOptions() const
{
    CSingleLock lock(&m_cs);
    return m_live;
}

int CQVSettings::GetOption(int CQVOptionSet::*field) const
{
    CSingleLock lock(&m_cs);
    return m_live.*field;
}

void CQVSettings::SetOptions(const CQVOptionSet& options)
{
    CSingleLock lock(&m_cs);
    m_live.Assign(options);
}

const CQVOptionSet CQVSettings::GetBackup() const
{
    CSingleLock lock(&m_cs);
    return m_backup;
}

void CQVSettings::Load()
{
    CSingleLock lock(&m_cs);
    const std::wstring ini = GetIniPath();
    ReadOptions(ini);
    ReadGestures(GetMouseIniPath());
    ReadMouseAssign(GetMouseIniPath());
    ReadMenus();
    std::wstring skin;
    m_live.skin = m_pProfile->GetString(L"Skin", L"Skin", ini.c_str(), skin) ? skin : std::wstring();
    ReadCommandFiles(ini);
    m_backup.Assign(m_live);
}

int CQVSettings::Save()
{
    int changes = 0;
    int failed = 0;
    std::wstring ini, mouseIni;
    std::vector<std::pair<std::wstring, std::wstring>> written;  // the keys of the settings file
    std::vector<std::wstring> mouseSections;                     // sections rewritten whole
    std::optional<CQVOptionSet> before;                          // the backup: what the files held
    std::optional<CQVOptionSet> assigned;                        // the backup this save made
    std::vector<std::wstring> untold;
    {
        // One save at a time from its write to its take-back: a second save must neither take the
        // first one's unflushed backup for what the file holds nor have its own writes taken back
        // by the first one's failure.
        CSingleLock saving(&m_saveCs);
        // Another running Vemo saves the same mouse lists: under the file's lock, held until the
        // flush has written the file, the lists are read from the disk again and this Vemo's
        // changes since it read or last saved them are laid over them. The disk is read without
        // writing first: this store holds no unwritten mouse lists here, as a failed save takes
        // them back (and a write would mark an earlier failure as mended, to be told again).
        bool mouseChanged = false;
        {
            CSingleLock lock(&m_cs);
            mouseIni = GetMouseIniPath();
            mouseChanged = !(m_live.gestures == m_backup.gestures) || !MouseTablesEqual(m_live.mouseAssign, m_backup.mouseAssign);
        }
        std::optional<CQVSharedFileLock> mouseLock;
        std::optional<std::vector<QV_GESTURE_ITEM>> diskGestures;
        std::optional<QV_MOUSE_TABLES> diskAssign;
        if (mouseChanged) {
            mouseLock.emplace(mouseIni, CQVProfile::kFileLockWaitMs);
            if (mouseLock->Held()) {
                CQVProfile disk;
                disk.LoadFile(mouseIni.c_str());
                if (!disk.ReadFailed(mouseIni.c_str())) {
                    diskGestures.emplace();
                    if (!ReadGestureSection(disk, mouseIni, *diskGestures))
                        diskGestures = GetDefaultGestures();
                    diskAssign.emplace();
                    if (!ReadAssignSection(disk, mouseIni, *diskAssign))
                        diskAssign = GetDefaultMouseAssign();
                }
            }
        }
        {
            CSingleLock lock(&m_cs);
            ini = GetIniPath();
            before.emplace(m_backup);
            if (diskGestures)
                m_live.gestures = MergeGestures(*diskGestures, m_live.gestures, m_backup.gestures);
            if (diskAssign)
                m_live.mouseAssign = MergeMouseAssign(*diskAssign, m_live.mouseAssign, m_backup.mouseAssign);
            changes = WriteOptions(ini, written);
            if (WriteGestures(mouseIni))
                mouseSections.push_back(L"Gesture");
            if (WriteMouseAssign(mouseIni))
                mouseSections.push_back(L"Assign");
            const bool menusWritten = WriteMenus();
            failed = menusWritten ? 0 : QV_SETTINGS_WRITE_FAILED;
            if (m_live.skin != m_backup.skin) {
                m_pProfile->WriteString(L"Skin", L"Skin", m_live.skin.c_str(), ini.c_str());
                written.emplace_back(L"Skin", L"Skin");
            }
            WriteCommandFiles(ini, written);
            // Menus that did not reach the disk stay different from the backup, so the next save
            // writes them again instead of taking the failed write for done.
            CQVMenuTrees unsavedMenus;
            if (!menusWritten) unsavedMenus = m_backup.menus;
            m_backup.Assign(m_live);
            if (!menusWritten) m_backup.menus = unsavedMenus;
            assigned.emplace(m_backup);
        }
        // Flushed outside the lock: every UI thread reads the options while the files are written.
        const std::vector<std::wstring> unwritten = m_pProfile->FlushUntold(untold);
        if (!unwritten.empty())
            failed = QV_SETTINGS_WRITE_FAILED;
        auto failedFile = [&](const std::wstring& path) {
            return std::find(unwritten.begin(), unwritten.end(), path) != unwritten.end();
        };
        const bool iniFailed = failedFile(ini), mouseFailed = failedFile(mouseIni);
        if (iniFailed || mouseFailed) {
            // Nothing unwritten looks saved: the store holds again what the file that failed holds
            // (no later flush writes these values unasked), and the backup what it held before, so
            // the next save writes the values that are live then. What another file took stays
            // saved. A field another save has changed in the backup since is left to that save.
            // Done before the user is told: while a message box is up, other threads save and read.
            if (iniFailed)
                m_pProfile->TakeBackKeys(ini.c_str(), written);
            if (mouseFailed)
                m_pProfile->TakeBackSections(mouseIni.c_str(), mouseSections);
            CSingleLock lock(&m_cs);
            ForEachOptionPart([&](const auto& part) {
                const bool failedHere = part.file == QV_OPTION_IN_SETTINGS ? iniFailed
                                        : part.file == QV_OPTION_IN_MOUSE  ? mouseFailed
                                                                           : false;
                if (failedHere && part.Get(m_backup) == part.Get(*assigned))
                    part.Put(m_backup, part.Get(*before));
            });
        }
    }  // the next save may start while this one's failure is told
    CQVProfile::ReportWriteFailures(untold);
    return changes | failed;
}

void CQVSettings::ForgetToldFailures()
{
    m_pProfile->ForgetReported(GetIniPath().c_str());
    m_pProfile->ForgetReported(GetMouseIniPath().c_str());
}

void CQVSettings::Revert()
{
    CSingleLock lock(&m_cs);
    m_live.Assign(m_backup);
}

int CQVSettings::Revert(const CQVOptionSet& before, const CQVOptionSet& after)
{
    int changes = 0;
    CSingleLock lock(&m_cs);
    ForEachOptionPart([&](const auto& part) {
        const auto& made = part.Get(after);
        if (part.Get(before) == made || !(part.Get(m_live) == made))
            return;
        part.Put(m_live, part.Get(before));
        if constexpr (std::is_same_v<std::decay_t<decltype(part)>, QV_OPTION_BITS>)
            changes |= ChangesOf(part.field);
    });
    return changes;
}

void CQVSettings::ReadOptions(const std::wstring& path)
{
    const wchar_t* ini = path.c_str();
    std::wstring value;
    m_bTest = m_pProfile->GetString(L"Test", L"Test", ini, value) && ParseIniInt(value.c_str()) != 0;
    for (size_t i = 0; i < g_optionKeyCount; ++i) {
        const QV_OPTION_KEY& k = g_optionKeys[i];
        m_live.*k.field = m_pProfile->GetString(k.section, k.key, ini, value) ? ParseIniInt(value.c_str()) : k.dflt;
    }
    m_live.browser = m_pProfile->GetString(L"OptionFlag", L"Browser", ini, value) ? value : std::wstring();

    // A folder that no longer exists (or a value too long to be one) falls back to the default,
    // so backups are not aimed at a missing drive.
    std::wstring folder = GetDefaultBackupFolder();
    if (m_pProfile->GetString(L"OptionFlag", L"FileBackupFolder", ini, value))
        folder = value;
    if (folder.size() > kMaxBackupFolderLength || !PathIsDirectoryW(folder.c_str()))
        folder = GetDefaultBackupFolder();
    m_live.backupFolder = folder;
}

int CQVSettings::WriteOptions(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>& written)
{
    const wchar_t* ini = path.c_str();
    int changes = 0;
    for (size_t i = 0; i < g_optionKeyCount; ++i) {
        const QV_OPTION_KEY& k = g_optionKeys[i];
        if (m_live.*k.field == m_backup.*k.field)
            continue;
        m_pProfile->WriteInt(k.section, k.key, m_live.*k.field, ini);
        written.emplace_back(k.section, k.key);
        changes |= ChangesOf(k.field);
    }
    if (m_live.browser != m_backup.browser) {
        m_pProfile->WriteString(L"OptionFlag", L"Browser", m_live.browser.c_str(), ini);
        written.emplace_back(L"OptionFlag", L"Browser");
    }
    // Compared exactly: a locale-aware comparison can call two different paths equal and then
    // drop the user's change.
    if (m_live.backupFolder != m_backup.backupFolder) {
        m_pProfile->WriteString(L"OptionFlag", L"FileBackupFolder", m_live.backupFolder.c_str(), ini);
        written.emplace_back(L"OptionFlag", L"FileBackupFolder");
    }
    return changes;
}

std::wstring CQVSettings::GetBackupFolder()
{
    CSingleLock lock(&m_cs);
    return m_live.backupFolder;
}

std::wstring CQVSettings::GetCommandFile(int command)
{
    CSingleLock lock(&m_cs);
    auto it = m_live.commandFiles.find(command);
    if (it == m_live.commandFiles.end())
        return std::wstring();
    if (IsMacroRelative(it->second))
        return MacroFolder() + it->second;
    return it->second;
}

void CQVSettings::SetCommandFile(int command, const wchar_t* path)
{
    if (!path) {
        CSingleLock lock(&m_cs);
        m_live.commandFiles.erase(command);
        return;
    }
    const std::wstring stored = GetStoredCommandFile(path);
    CSingleLock lock(&m_cs);
    m_live.commandFiles[command] = stored;
}

std::wstring CQVSettings::GetStoredCommandFile(const std::wstring& path) const
{
    std::wstring stored = path;
    const std::wstring macro = MacroFolder();
    // Only a file inside the folder itself is stored relative: '…\Macro2\x.js' merely shares the
    // first letters and must stay absolute.
    if (stored.size() > macro.size() && StartsWithAsciiNoCase(stored, macro) && stored[macro.size()] == L'\\') {
        stored.erase(0, macro.size());
        // A doubled backslash after the folder would read back as a network path.
        while (IsNetworkPath(stored))
            stored.erase(0, 1);
    }
    return stored;
}

void CQVSettings::ReadCommandFiles(const std::wstring& path)
{
    m_live.commandFiles.clear();
    std::wstring value;
    for (int id = QV_FIRST_MACRO_COMMAND; id <= QV_LAST_MACRO_COMMAND; ++id) {
        if (m_pProfile->GetString(L"CommandFile", std::to_wstring(id).c_str(), path.c_str(), value) && !value.empty())
            m_live.commandFiles[id] = value;
    }
}

void CQVSettings::WriteCommandFiles(const std::wstring& path, std::vector<std::pair<std::wstring, std::wstring>>& written)
{
    for (const auto& [id, file] : m_backup.commandFiles) {
        if (m_live.commandFiles.count(id))
            continue;
        const std::wstring key = std::to_wstring(id);
        m_pProfile->DeleteKey(L"CommandFile", key.c_str(), path.c_str());
        written.emplace_back(L"CommandFile", key);
    }
    for (const auto& [id, file] : m_live.commandFiles) {
        auto was = m_backup.commandFiles.find(id);
        if (was != m_backup.commandFiles.end() && was->second == file)
            continue;
        const std::wstring key = std::to_wstring(id);
        m_pProfile->WriteString(L"CommandFile", key.c_str(), file.c_str(), path.c_str());
        written.emplace_back(L"CommandFile", key);
    }
}

void CQVSettings::SetDefaultGestures()
{
    CSingleLock lock(&m_cs);
    m_live.gestures = GetDefaultGestures();
}

void CQVSettings::SetDefaultMouseAssign()
{
    CSingleLock lock(&m_cs);
    m_live.mouseAssign = GetDefaultMouseAssign();
}

namespace {

void BuiltInMenus(CQVMenuTrees& trees)
{
    for (int i = 0; i < QV_MENU_TREE_COUNT; ++i) trees[size_t(i)].LoadDefaults(g_defaultMenus[i]);
}

}  // namespace

void CQVSettings::SetDefaultMenus()
{
    CSingleLock lock(&m_cs);
    BuiltInMenus(m_live.menus);
}

CQVMenuTrees CQVSettings::GetDefaultMenus()
{
    CQVMenuTrees trees;
    BuiltInMenus(trees);
    return trees;
}

void CQVSettings::ReadGestures(const std::wstring& path)
{
    if (!ReadGestureSection(*m_pProfile, path, m_live.gestures)) SetDefaultGestures();
}

bool CQVSettings::WriteGestures(const std::wstring& path)
{
    return WriteGestureSection(*m_pProfile, path, m_live.gestures, m_backup.gestures);
}

void CQVSettings::ReadMouseAssign(const std::wstring& path)
{
    if (!ReadAssignSection(*m_pProfile, path, m_live.mouseAssign)) SetDefaultMouseAssign();
}

bool CQVSettings::WriteMouseAssign(const std::wstring& path)
{
    return WriteAssignSection(*m_pProfile, path, m_live.mouseAssign, m_backup.mouseAssign);
}

void CQVSettings::AddGesture(int command, const std::wstring& stroke)
{
    CSingleLock lock(&m_cs);
    m_live.gestures.push_back({command, stroke});
}

void CQVSettings::ReadMenus()
{
    // "MenuW.dat" first: a "Menu.dat" left behind by a failed rename is older than it.
    CQVMenuTrees builtIn;
    BuiltInMenus(builtIn);
    m_bMenuFileUnread = false;
    for (bool oldForm : {false, true}) {
        const std::wstring path = oldForm ? GetOldMenuPath() : GetMenuPath();
        if (GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) continue;
        if (ReadMenuFile(path, oldForm, m_live.menus, builtIn)) return;
        m_bMenuFileUnread = true;
        break;
    }
    m_live.menus = builtIn;
}

bool CQVSettings::WriteMenus()
{
    CQVMenuTrees builtIn;
    BuiltInMenus(builtIn);
    const bool allBuiltIn = m_live.menus == builtIn;
    const bool changed = !(m_live.menus == m_backup.menus);
    if (!changed && (m_bMenuFileUnread || !allBuiltIn)) return true;
    bool ok;
    if (allBuiltIn) {
        ok = DeleteFileW(GetMenuPath().c_str()) || GetLastError() == ERROR_FILE_NOT_FOUND;
    } else {
        std::vector<uint8_t> bytes = SerializeMenuFile(m_live.menus);
        ok = ReplaceFileContents(GetMenuPath(), bytes.data(), bytes.size());
    }
    // The older file goes out of the way only once the new state is on disk; after a failed
    // write it is still the user's last good menus. An existing ".bak" is not replaced, and
    // then "Menu.dat" stays: "MenuW.dat" is read first, so it hides nothing.
    if (ok) {
        MoveFileW(GetOldMenuPath().c_str(), (GetOldMenuPath() + L".bak").c_str());
        // The older file stayed (its ".bak" name is taken): with "MenuW.dat" gone the next start
        // would read the older file and undo the reset, so the built-in menus are written out.
        if (allBuiltIn && GetFileAttributesW(GetOldMenuPath().c_str()) != INVALID_FILE_ATTRIBUTES) {
            std::vector<uint8_t> bytes = SerializeMenuFile(builtIn);
            ok = ReplaceFileContents(GetMenuPath(), bytes.data(), bytes.size());
        }
        m_bMenuFileUnread = false;
    }
    return ok;
}

void CQVSettings::CopyMenuTree(CQVMenuTree& out, int index)
{
    CSingleLock lock(&m_cs);
    if (index < 0 || index >= QV_MENU_TREE_COUNT) {
        out = CQVMenuTree();
        return;
    }
    out = m_live.menus[size_t(index)];
}

void CQVSettings::SetMenuTree(int index, const CQVMenuTree& tree)
{
    CSingleLock lock(&m_cs);
    if (index < 0 || index >= QV_MENU_TREE_COUNT) return;
    m_live.menus[size_t(index)].items = tree.items;
}

HRESULT CQVSettings::ExportGestures(const std::wstring& path)
{
    CSingleLock lock(&m_cs);
    return WriteGestureExchange(path, m_live.gestures);
}

HRESULT CQVSettings::WriteGestureExchange(const std::wstring& path, const std::vector<QV_GESTURE_ITEM>& gestures)
{
    return WriteTextLinesCp932(path, FormatGestureExport(gestures, GetMainMenuCommandCaption)) ? S_OK : E_FAIL;
}

HRESULT CQVSettings::ImportGestures(const std::wstring& path)
{
    std::vector<QV_GESTURE_ITEM> read;
    if (FAILED(ReadGestureExchange(path, read))) return E_FAIL;
    CSingleLock lock(&m_cs);
    m_live.gestures = std::move(read);
    return S_OK;
}

HRESULT CQVSettings::ReadGestureExchange(const std::wstring& path, std::vector<QV_GESTURE_ITEM>& gestures)
{
    // Read twice: the count first, so that a file of thousands of short lines costs the list
    // it gives and not the spare room of a list that doubles as it grows.
    size_t expected = 0;
    {
        CQVTextFileLines count;
        if (!count.Open(path)) return E_FAIL;
        expected = CountGestureExport(count);
    }
    CQVTextFileLines lines;
    if (!lines.Open(path)) return E_FAIL;
    return ParseGestureExport(lines, gestures, expected) ? S_OK : E_FAIL;
}

HRESULT CQVSettings::ExportMouseAssign(const std::wstring& path)
{
    CSingleLock lock(&m_cs);
    return WriteMouseAssignExchange(path, m_live.mouseAssign);
}

HRESULT CQVSettings::WriteMouseAssignExchange(const std::wstring& path,
                                              const std::array<std::vector<int>, QV_MOUSE_TABLE_COUNT>& tables)
{
    return WriteTextLinesCp932(path, FormatMouseAssignExport(tables, GetMainMenuCommandCaption)) ? S_OK : E_FAIL;
}

HRESULT CQVSettings::ImportMouseAssign(const std::wstring& path)
{
    QV_MOUSE_TABLES read;
    if (FAILED(ReadMouseAssignExchange(path, read))) return E_FAIL;
    CSingleLock lock(&m_cs);
    m_live.mouseAssign = std::move(read);
    return S_OK;
}

HRESULT CQVSettings::ReadMouseAssignExchange(const std::wstring& path, QV_MOUSE_TABLES& tables)
{
    CQVTextFileLines lines;
    if (!lines.Open(path)) return E_FAIL;
    return ParseMouseAssignExport(lines, tables) ? S_OK : E_FAIL;
}

HRESULT CQVSettings::ExportMenus(const std::wstring& path)
{
    CSingleLock lock(&m_cs);
    return WriteMenuExchange(path, m_live.menus);
}

HRESULT CQVSettings::WriteMenuExchange(const std::wstring& path, const CQVMenuTrees& trees)
{
    return WriteTextLinesCp932(path, FormatMenuExport(trees, GetMainMenuCommandCaption)) ? S_OK : E_FAIL;
}

HRESULT CQVSettings::ImportMenus(const std::wstring& path)
{
    CQVMenuTrees read;
    if (FAILED(ReadMenuExchange(path, read))) return E_FAIL;
    CSingleLock lock(&m_cs);
    m_live.menus = std::move(read);
    return S_OK;
}

HRESULT CQVSettings::ReadMenuExchange(const std::wstring& path, CQVMenuTrees& trees)
{
    CQVTextFileLines lines;
    if (!lines.Open(path)) return E_FAIL;
    return ParseMenuExport(lines, trees) ? S_OK : E_FAIL;
}
