// The key-macro manager: recording, the current macro, single steps of playing, the macro-file
// library and the named texts.
#include "view/CQVMacroManager.h"

#include <algorithm>
#include <mutex>
#include <utility>

#include "base/Folders.h"
#include "base/Singletons.h"
#include "base/Utility.h"
#include "resources/MainFrameIds.h"
#include "resources/ViewIds.h"
#include "text/CharClass.h"
#include "view/CQVEditorView.h"

namespace {

// Commands whose effect is recorded otherwise (finds and replaces as their own records) or
// which steer the macro itself.
bool IsUnrecordedMacroCommand(UINT id)
{
    switch (id) {
    case ID_MACRO_RECORD:
    case ID_MACRO_PLAY:
    case ID_MACRO_SAVE:
    case ID_MACRO_LOAD:
    case 32791:   // find
    case 32808:   // find previous
    case 32809:   // find next
    case 32810:   // find the word, forward
    case 32811:   // find the word, backward
    case 32817:   // replace
        return true;
    default:
        return false;
    }
}

// Packs five switches of the condition into one number, so a find or replace record can carry them
// in its number field beside the text.
int32_t FindOptionBits(const CQVFindCondition& condition)
{
    return (condition.MatchCase ? QV_MACRO_FIND_CASE : 0) | (condition.WordLap ? QV_MACRO_FIND_WORD : 0) |
           (condition.Regexp ? QV_MACRO_FIND_REGEXP : 0) | (condition.Loop ? QV_MACRO_FIND_LOOP : 0) |
           (condition.Reverse ? QV_MACRO_FIND_REVERSE : 0);
}

// Turns a key record into the form the accelerator table is searched by; PlayKey is its caller.
// The key is cut to 16 bits, which holds any virtual-key code.
QV_ACCEL_STROKE StrokeOf(const QV_KEY_MACRO_RECORD& record)
{
    QV_ACCEL_STROKE stroke;
    stroke.ctrl = (record.modifiers & QV_MACRO_CTRL) ? 1 : 0;
    stroke.shift = (record.modifiers & QV_MACRO_SHIFT) ? 1 : 0;
    stroke.alt = (record.modifiers & QV_MACRO_ALT) ? 1 : 0;
    stroke.key = static_cast<uint16_t>(record.number);
    return stroke;
}

}  // namespace

namespace {

// Guards the pointer below, not the manager's fields; those have their own m_lock.
std::mutex g_managerLock;
CQVMacroManager* g_manager = nullptr;  // guarded by g_managerLock

}  // namespace

// The first call makes the manager, installs it as the views' recorder and registers its
// destruction. The reference holds until DestroyInstance runs; a call after that makes a fresh
// manager.
CQVMacroManager& CQVMacroManager::GetInstance()
{
    std::lock_guard<std::mutex> hold(g_managerLock);
    if (!g_manager) {
        g_manager = new CQVMacroManager();
        SetKeyMacroRecorder(g_manager);
        RegisterSingleton(QV_SINGLETON_MACRO_MANAGER, &CQVMacroManager::DestroyInstance);
    }
    return *g_manager;
}

void CQVMacroManager::DestroyInstance()
{
    CQVMacroManager* manager = nullptr;
    {
        // The pointer is taken out under the lock and the rest is done without it, so writing the
        // named texts does not hold up GetInstance. A second call finds null and returns.
        std::lock_guard<std::mutex> hold(g_managerLock);
        manager = std::exchange(g_manager, nullptr);
    }
    if (!manager)
        return;
    // The views record into whatever recorder is set: none once this one goes.
    IQVKeyMacroRecorder* before = SetKeyMacroRecorder(nullptr);
    // Someone else's recorder was set in the meantime, so it is put back instead of being lost
    // with this manager.
    if (before != manager)
        SetKeyMacroRecorder(before);
    delete manager;
}

CQVMacroManager::CQVMacroManager() = default;

CQVMacroManager::~CQVMacroManager() { Reset(); }

// Brings the manager back to its starting state, except for the two folders, which stay as set. It
// also serves as the destructor's work. A later LoadMacroDll or GetUserData loads anew.
void CQVMacroManager::Reset()
{
    std::unique_ptr<CQVMacroUserData> userData;
    HMODULE dll = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_records.clear();
        m_scriptPath.clear();
        m_recording = 0;
        m_playIndex = 0;
        // One means a single round: NextRepeat then answers false the first time it is asked.
        m_repeatCount = 1;
        m_firstStrokePending = false;
        // The store and the library are moved to locals and released after the lock is dropped.
        // Saving may be slow, and unloading runs the library's own code, which would block for
        // good if it called back here while this thread held m_lock.
        userData = std::move(m_pUserData);
        dll = m_hMacroDll;
        m_hMacroDll = nullptr;
        // Both point into the library, so they must go together with its handle.
        m_pSaveMacro = m_pLoadMacro = nullptr;
    }
    userData.reset();   // writes the store when it changed
    if (dll)
        FreeLibrary(dll);
}

// ---- Recording ----------------------------------------------------------------------------

bool CQVMacroManager::IsRecording() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_recording != 0;
}

void CQVMacroManager::SetRecording(bool on)
{
    std::lock_guard<std::mutex> guard(m_lock);
    // Starting discards the current macro of either kind, also when a recording is already under
    // way. Stopping keeps the records, ready to be played.
    if (on) {
        m_records.clear();
        m_scriptPath.clear();
    }
    m_recording = on ? 1 : 0;
}

// GetKeyState tells the state as of the message the calling thread is handling, so this belongs on
// the thread that received the key. The high bit means held down.
int32_t CQVMacroManager::GetModifierState()
{
    return ((GetKeyState(VK_CONTROL) & 0x8000) ? QV_MACRO_CTRL : 0) |
           ((GetKeyState(VK_SHIFT) & 0x8000) ? QV_MACRO_SHIFT : 0) | ((GetKeyState(VK_MENU) & 0x8000) ? QV_MACRO_ALT : 0);
}

// The test and the append share one lock, so no record can slip in after SetRecording(false) has
// returned.
void CQVMacroManager::AddIfRecording(QV_KEY_MACRO_RECORD record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_recording)
        m_records.push_back(std::move(record));
}

void CQVMacroManager::RecordKeyDown(UINT key)
{
    // VK_PRIOR to VK_DOWN covers Page Up, Page Down, End, Home and the four arrows. Keys that type
    // something are left to RecordChar.
    const bool recorded = key == VK_BACK || (key >= VK_PRIOR && key <= VK_DOWN) || key == VK_INSERT || key == VK_DELETE;
    if (!recorded)
        return;
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_KEY;
    record.number = static_cast<int32_t>(key);
    record.modifiers = GetModifierState();
    AddIfRecording(std::move(record));
}

void CQVMacroManager::RecordChar(wchar_t ch)
{
    // Backspace has been recorded by RecordKeyDown; a second record here would delete twice on
    // playing.
    if (ch == L'\b')
        return;
    const int32_t modifiers = GetModifierState();
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_recording)
        return;
    QV_KEY_MACRO_RECORD record;
    record.modifiers = modifiers;
    record.number = ch;
    if (ch == L'\t' || ch == L'\r') {
        record.type = QV_MACRO_CHAR;
    } else if (GetCharClass(&ch) != QV_CHARCLASS_CONTROL) {
        // Typed characters are gathered into one text record. Typing a, b, Tab, c gives three
        // records: the text "ab", the Tab, and the text "c".
        if (!m_records.empty() && m_records.back().type == QV_MACRO_TEXT) {
            m_records.back().text += ch;
            return;
        }
        // Starts from an empty record to drop the modifiers and number set above: Shift is already
        // part of the character typed.
        record = QV_KEY_MACRO_RECORD();
        record.type = QV_MACRO_TEXT;
        record.text.assign(1, ch);
    } else {
        record.type = QV_MACRO_KEY;
    }
    m_records.push_back(std::move(record));
}

// The whole result becomes a record of its own, without joining a text record before it. Plain
// characters typed next are appended to it, since RecordChar looks at the last record's type.
void CQVMacroManager::RecordImeString(const std::wstring& result)
{
    if (result.empty())
        return;
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_TEXT;
    record.text = result;
    AddIfRecording(std::move(record));
}

void CQVMacroManager::RecordCommand(UINT id)
{
    if (IsUnrecordedMacroCommand(id))
        return;
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_COMMAND;
    record.number = static_cast<int32_t>(id);
    AddIfRecording(std::move(record));
}

void CQVMacroManager::RecordFind(const CQVFindCondition& condition)
{
    QV_KEY_MACRO_RECORD record;
    record.type = QV_MACRO_FIND;
    record.text = condition.Text;
    record.number = FindOptionBits(condition);
    AddIfRecording(std::move(record));
}

void CQVMacroManager::RecordReplace(const CQVFindCondition& condition, const QV_REPLACE_REQUEST& request)
{
    QV_KEY_MACRO_RECORD record;
    // The type tells one replacement from all; text holds what is sought and text2 what is put in
    // its place.
    record.type = request.replaceAll ? QV_MACRO_REPLACE_ALL : QV_MACRO_REPLACE;
    record.text = condition.Text;
    record.text2 = request.text;
    record.number = FindOptionBits(condition);
    AddIfRecording(std::move(record));
}

// ---- The current macro --------------------------------------------------------------------

std::vector<QV_KEY_MACRO_RECORD> CQVMacroManager::GetRecords() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_records;
}

size_t CQVMacroManager::GetRecordCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_records.size();
}

// Past the end it answers false and leaves the caller's record untouched.
bool CQVMacroManager::GetRecord(size_t index, QV_KEY_MACRO_RECORD& record) const
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (index >= m_records.size())
        return false;
    record = m_records[index];
    return true;
}

// Appends whether or not a recording is on, unlike AddIfRecording.
void CQVMacroManager::AddRecord(const QV_KEY_MACRO_RECORD& record)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.push_back(record);
}

void CQVMacroManager::ClearRecords()
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_records.clear();
}

std::wstring CQVMacroManager::GetScriptPath() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_scriptPath;
}

// The current macro is either a list of key records or the path of a script; one of them is
// enough.
bool CQVMacroManager::HasMacro() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return !m_records.empty() || !m_scriptPath.empty();
}

// The last dot decides and the ending is compared exactly, with case: "a.mac" is a key macro,
// "a.mac.txt" is not. OpenMacro takes any other path for a script.
bool CQVMacroManager::IsKeyMacroFile(const std::wstring& path)
{
    const size_t dot = path.rfind(L'.');
    return dot != std::wstring::npos && path.compare(dot, std::wstring::npos, L".mac") == 0;
}

// A script is merely remembered by its path, without being opened here. A key macro goes through
// the library's LoadMacro, with the script path cleared first so that the two kinds do not stand
// side by side.
HRESULT CQVMacroManager::OpenMacro(HWND owner, const std::wstring& path, std::wstring* failure)
{
    if (!IsKeyMacroFile(path)) {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scriptPath = path;
        m_records.clear();
        return S_OK;
    }
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_scriptPath.clear();
    }
    // A caller that went on after a failure would play the records the user did not choose.
    if (FAILED(LoadMacroDll(owner, failure)))
        return E_FAIL;
    // Copied under the lock but called outside it, because m_lock is not recursive and a call from
    // the library back into the manager would need it.
    QV_MACRO_FILE_PROC load = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        load = m_pLoadMacro;
    }
    if (!load)
        return E_NOINTERFACE;
    // The library keeps the current records when it refuses a file (damaged, or not one of its
    // own); the user is told which file it was.
    const HRESULT hr = CallLibrary(load, owner, path);
    if (FAILED(hr)) {
        ShowLibraryFailure(owner, FormatResource(IDS_VIEW_MACRO_DLL_FAILED, path), failure);
        return hr;
    }
    return S_OK;
}

// ---- The macro-file library ---------------------------------------------------------------

void CQVMacroManager::SetMacroDllFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_dllFolder = folder;
    // The library's name is appended directly, so "D:\tools" is kept as "D:\tools\". An empty
    // folder stays empty and stands for the module's own folder.
    if (!m_dllFolder.empty() && m_dllFolder.back() != L'\\')
        m_dllFolder += L'\\';
}

// A caller that passes failure gets the text and no message box appears; with null the user sees
// the box.
void CQVMacroManager::ShowLibraryFailure(HWND owner, const std::wstring& text, std::wstring* failure)
{
    if (failure)
        *failure = text;
    else
        MessageBoxWithResourceCaption(owner, text.c_str(), IDR_MAINFRAME, MB_OK | MB_ICONERROR);
}

// Binds the library once; later calls return S_OK at the first check. Loading is done without the
// lock, which is why the handle is checked again before it is stored.
HRESULT CQVMacroManager::LoadMacroDll(HWND owner, std::wstring* failure)
{
    std::wstring path;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_hMacroDll)
            return S_OK;
        path = (m_dllFolder.empty() ? GetModuleFolder() : m_dllFolder) + L"Macro.dll";
    }
    HMODULE dll = LoadLibraryBesideItself(path);
    if (!dll) {
        // Looked up after the failure just to choose the message: the file is not there, or it is
        // there but would not load.
        const bool missing = ::GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
        ShowLibraryFailure(owner, FormatResource(missing ? IDS_VIEW_MACRO_DLL_MISSING : IDS_VIEW_MACRO_DLL_FAILED, path),
                           failure);
        return E_FAIL;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (m_hMacroDll) {   // another frame bound it meanwhile
        // Gives back this call's own load; the one stored first stays in use.
        FreeLibrary(dll);
        return S_OK;
    }
    m_hMacroDll = dll;
    // An entry the library lacks leaves a null pointer while the load still succeeds. OpenMacro
    // then answers E_NOINTERFACE and SaveMacroFile S_FALSE.
    m_pSaveMacro = reinterpret_cast<QV_MACRO_FILE_PROC>(reinterpret_cast<void*>(GetProcAddress(dll, "SaveMacro")));
    m_pLoadMacro = reinterpret_cast<QV_MACRO_FILE_PROC>(reinterpret_cast<void*>(GetProcAddress(dll, "LoadMacro")));
    return S_OK;
}

HRESULT CQVMacroManager::CallLibrary(QV_MACRO_FILE_PROC entry, HWND owner, const std::wstring& path)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Thread ids are kept in a list because several threads, or nested calls on one, can be
        // inside the library together. IsInLibraryCall searches it for the calling thread.
        m_libraryThreads.push_back(GetCurrentThreadId());
    }
    const HRESULT hr = entry(owner, path.c_str());
    std::lock_guard<std::mutex> guard(m_lock);
    // Removes a single entry, so an outer call on the same thread stays marked.
    m_libraryThreads.erase(std::find(m_libraryThreads.begin(), m_libraryThreads.end(), GetCurrentThreadId()));
    return hr;
}

// Does not load the library itself. S_FALSE means nothing was written, yet it passes SUCCEEDED, so
// a caller has to compare with S_OK.
HRESULT CQVMacroManager::SaveMacroFile(HWND owner, const std::wstring& path)
{
    QV_MACRO_FILE_PROC save = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        save = m_pSaveMacro;
    }
    return save ? CallLibrary(save, owner, path) : S_FALSE;
}

bool CQVMacroManager::IsInLibraryCall() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return std::find(m_libraryThreads.begin(), m_libraryThreads.end(), GetCurrentThreadId()) != m_libraryThreads.end();
}

// ---- Playing --------------------------------------------------------------------------------

void CQVMacroManager::StartRun()
{
    // Needed before each round: PlayStep leaves the index at the end, and a first stroke left
    // waiting would swallow the next round's first key.
    std::lock_guard<std::mutex> guard(m_lock);
    m_playIndex = 0;
    m_firstStrokePending = false;
}

// Plays one record per call. S_OK means go on, 1 means the records are used up, and E_FAIL means
// Escape was held or nothing could play the record.
HRESULT CQVMacroManager::PlayStep(IQVMacroPlayHost& host)
{
    QV_KEY_MACRO_RECORD record;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (m_playIndex < 0 || static_cast<size_t>(m_playIndex) >= m_records.size())
            return 1;
    }
    if (host.IsMacroEscapeHeld())
        return E_FAIL;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // Checked again because the lock was released while the host was asked, and the records
        // may have been cleared since.
        if (static_cast<size_t>(m_playIndex) >= m_records.size())
            return 1;
        // The record is copied and the index moved on before playing, so a command that changes
        // the records cannot pull this one away.
        record = m_records[static_cast<size_t>(m_playIndex++)];
    }
    bool played = false;
    // A key that PlayKey does not take falls through to the last branch, where the view plays it
    // as an ordinary key.
    if (record.type == QV_MACRO_KEY && PlayKey(host, record)) {
        played = true;
    } else if (record.type == QV_MACRO_COMMAND) {
        ::SendMessageW(host.GetMacroFrameWindow(), WM_COMMAND, static_cast<WPARAM>(static_cast<uint32_t>(record.number)), 0);
        played = true;
    } else if (CQVEditorView* view = host.GetMacroView()) {
        played = view->PlayMacroRecord(record);
    }
    return played ? S_OK : E_FAIL;
}

// Plays a key through the accelerator table, including bindings of two strokes. True means the key
// is used up, even if no command was sent; false leaves it to the view.
bool CQVMacroManager::PlayKey(IQVMacroPlayHost& host, const QV_KEY_MACRO_RECORD& record)
{
    const CQVAccelTable* table = host.GetMacroAccelTable();
    const QV_ACCEL_STROKE stroke = StrokeOf(record);
    int32_t command = 0;
    bool handled = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_firstStrokePending) {
            m_rememberedKey = CQVAccelItem();
            m_rememberedKey.first = stroke;
            // Nothing is sent yet: the stroke waits in m_rememberedKey, and the next key record is
            // taken as its second half.
            if (table && table->IsFirstStroke(stroke.ToAccel(0))) {
                m_firstStrokePending = true;
                return true;
            }
            const CQVAccelItem* binding = table ? table->FindBinding(m_rememberedKey) : nullptr;
            // A binding to command 0 counts as none, so the key goes to the view.
            if (binding && binding->command != 0) {
                command = binding->command;
                handled = true;
            }
        } else {
            m_rememberedKey.second = stroke;
            const CQVAccelItem* binding = table ? table->FindBinding(m_rememberedKey) : nullptr;
            if (binding)
                command = binding->command;
            m_firstStrokePending = false;
            handled = true;   // an unbound second stroke is dropped
        }
    }
    // Sent after the lock is released, since SendMessage returns only when the command has run and
    // its handler may use the manager. Cutting to 16 bits keeps the high word 0, as for a menu
    // command.
    if (command != 0)
        ::SendMessageW(host.GetMacroFrameWindow(), WM_COMMAND, static_cast<WPARAM>(static_cast<uint16_t>(command)), 0);
    return handled;
}

int CQVMacroManager::GetRepeatCount() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_repeatCount;
}

void CQVMacroManager::SetRepeatCount(int count)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_repeatCount = count;
}

// Asked after each round, a count of 3 answers true, true, false, which makes three rounds. A
// count of 1 or less answers false at once.
bool CQVMacroManager::NextRepeat()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return --m_repeatCount > 0;
}

// ---- Named texts ----------------------------------------------------------------------------

void CQVMacroManager::SetUserDataFolder(const std::wstring& folder)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_userDataFolder = folder;
}

// The store is made on first use with the folder set by then; a folder set later waits until Reset
// has dropped the store. The reference is good until that Reset.
CQVMacroUserData& CQVMacroManager::GetUserData()
{
    std::lock_guard<std::mutex> guard(m_lock);
    if (!m_pUserData) {
        m_pUserData = std::make_unique<CQVMacroUserData>(m_userDataFolder);
        // The older file stands in only for a missing one: one that is there but cannot be read
        // holds newer texts.
        if (FAILED(m_pUserData->Load()) && !m_pUserData->IsFileUnreadable())
            m_pUserData->LoadAnsi();
    }
    return *m_pUserData;
}

HRESULT CQVMacroManager::SaveUserData()
{
    // Without a store no text was read or changed, so there is nothing to write and S_OK is
    // answered. The save itself runs outside the lock.
    CQVMacroUserData* store = nullptr;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        store = m_pUserData.get();
    }
    return store ? store->Save() : S_OK;
}
