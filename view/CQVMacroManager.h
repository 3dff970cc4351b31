// CQVMacroManager: the process's current key macro (its records, or the path of a script macro),
// the recording of what the user types and commands, the playing of single records, the binding
// of the macro-file library and the store of the macros' named texts.
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "search/CQVFindCondition.h"
#include "search/QVReplaceRequest.h"
#include "settings/CQVAccelTable.h"
#include "settings/CQVMacroUserData.h"
#include "view/QVKeyMacroRecord.h"

class CQVEditorView;

// What playing a record needs of the main frame that plays it.
class IQVMacroPlayHost {
public:
    virtual HWND GetMacroFrameWindow() = 0;
    // The frame's shortcut table, or null when it has none.
    virtual const CQVAccelTable* GetMacroAccelTable() = 0;
    // The active child frame's editor view, or null.
    virtual CQVEditorView* GetMacroView() = 0;
    // Whether the user holds Escape down now (the playing stops before the next record).
    virtual bool IsMacroEscapeHeld() { return (::GetAsyncKeyState(VK_ESCAPE) & 0x8000) != 0; }

protected:
    ~IQVMacroPlayHost() = default;
};

// The two entry points of the macro-file library: owner window, path of the ".mac" file.
using QV_MACRO_FILE_PROC = HRESULT(WINAPI*)(HWND owner, const wchar_t* path);

// Threads: one object for the process, used by every main frame's UI thread. m_lock guards the
// records, the recording flag, the script path, the play state, the library binding and the
// store's creation; no call into a window or the library is made while it is held, so a command
// sent while a record plays may record again.
// The object lives from its first use until the end of the program's main routine, whose
// teardown deletes it (freeing the outside library) once no frame is left; a later use makes a new
// one. Its creation and deletion take a lock of their own.
class CQVMacroManager : public IQVKeyMacroRecorder {
public:
    static CQVMacroManager& GetInstance();
    // Stops the views recording into it, then deletes it; nothing when there is none.
    static void DestroyInstance();

    CQVMacroManager();
    ~CQVMacroManager() override;
    CQVMacroManager(const CQVMacroManager&) = delete;
    CQVMacroManager& operator=(const CQVMacroManager&) = delete;

    // ---- Recording ----
    bool IsRecording() const;
    // Turning recording on clears the records and the script path.
    void SetRecording(bool on);
    void RecordKeyDown(UINT key) override;
    void RecordChar(wchar_t ch) override;
    void RecordImeString(const std::wstring& result) override;
    // Every command a main frame receives; the macro and find commands are left out.
    void RecordCommand(UINT id);
    void RecordFind(const CQVFindCondition& condition);
    void RecordReplace(const CQVFindCondition& condition, const QV_REPLACE_REQUEST& request);

    // ---- The current macro ----
    std::vector<QV_KEY_MACRO_RECORD> GetRecords() const;
    size_t GetRecordCount() const;
    // False when index is past the records.
    bool GetRecord(size_t index, QV_KEY_MACRO_RECORD& record) const;
    void AddRecord(const QV_KEY_MACRO_RECORD& record);
    void ClearRecords();
    std::wstring GetScriptPath() const;
    // Whether there is something to play: records or a script path.
    bool HasMacro() const;
    // True when the path's part from its last '.' is exactly ".mac".
    static bool IsKeyMacroFile(const std::wstring& path);
    // A ".mac" file is read through the library; when the library cannot be loaded or refuses
    // the file, the user is told, the current records stay and the answer is a failure
    // (E_NOINTERFACE when it has no LoadMacro). Any other file becomes the script path.
    // failure: see LoadMacroDll.
    HRESULT OpenMacro(HWND owner, const std::wstring& path, std::wstring* failure = nullptr);

    // ---- The macro-file library ----
    // Loads "Macro.dll" from the folder (the program folder unless SetMacroDllFolder chose
    // another) and binds its entry points; E_FAIL after an error box on the owner. A later call
    // tries again. With failure given, the error text is handed out there instead of shown.
    HRESULT LoadMacroDll(HWND owner, std::wstring* failure = nullptr);
    void SetMacroDllFolder(const std::wstring& folder);
    // Calls an entry point of the library with the record messages open to it on this thread,
    // and answers its result.
    HRESULT CallLibrary(QV_MACRO_FILE_PROC entry, HWND owner, const std::wstring& path);
    // Calls the library's SaveMacro (S_FALSE when it has none) and answers its result.
    HRESULT SaveMacroFile(HWND owner, const std::wstring& path);
    // Whether the calling thread is inside the library's SaveMacro or LoadMacro now: the record
    // messages are answered only then.
    bool IsInLibraryCall() const;

    // ---- Playing ----
    // A new run: the first record next, no first stroke pending.
    void StartRun();
    // Plays the next record: 0 when one was played, 1 when none is left, E_FAIL when Escape is
    // held or the record failed.
    HRESULT PlayStep(IQVMacroPlayHost& host);
    // A key record through the frame's shortcuts; false when no binding took it.
    bool PlayKey(IQVMacroPlayHost& host, const QV_KEY_MACRO_RECORD& record);
    int GetRepeatCount() const;
    void SetRepeatCount(int count);
    // Decrements the count; true while runs remain.
    bool NextRepeat();

    // ---- Named texts ----
    // Read on first use from the folder (the settings folder unless SetUserDataFolder chose
    // another): "MacroUserW.dat", else "MacroUser.dat".
    CQVMacroUserData& GetUserData();
    void SetUserDataFolder(const std::wstring& folder);
    // Writes the store when it changed; E_FAIL when the write failed (the old file is kept).
    HRESULT SaveUserData();

    // Ends every state: no records, no script, not recording, the library freed.
    void Reset();

private:
    // The error text handed out through failure, or else shown in a box on the owner.
    static void ShowLibraryFailure(HWND owner, const std::wstring& text, std::wstring* failure);
    // Appends the record while recording is on.
    void AddIfRecording(QV_KEY_MACRO_RECORD record);
    static int32_t GetModifierState();

    mutable std::mutex m_lock;
    std::vector<QV_KEY_MACRO_RECORD> m_records;
    int32_t m_recording = 0;
    HMODULE m_hMacroDll = nullptr;
    QV_MACRO_FILE_PROC m_pSaveMacro = nullptr;
    QV_MACRO_FILE_PROC m_pLoadMacro = nullptr;
    std::wstring m_dllFolder;
    std::unique_ptr<CQVMacroUserData> m_pUserData;
    std::wstring m_userDataFolder;
    bool m_firstStrokePending = false;
    CQVAccelItem m_rememberedKey;
    int32_t m_playIndex = 0;
    int32_t m_repeatCount = 1;
    std::wstring m_scriptPath;
    // The threads inside a library call now, one entry per call.
    std::vector<DWORD> m_libraryThreads;
};
