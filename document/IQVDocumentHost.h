// IQVDocumentHost: what a document's file operations need of the program around it (format
// choice, questions to the user, the main frame, the settings, the helper program), with a
// default that works from the settings and plain message boxes until the frames exist.
#pragma once
#include <windows.h>
#include <cstdint>
#include <string>
#include <vector>

class CQVDocument;
class IQVDocumentFormat;

// Kinds of WM_QV_QUERY (base/ProgramMessages.h) a document sends to its view windows, with the
// document as the record's pAnswer; the views pass them on to their main frame.
enum {
    QV_QUERY_WRITE_PROTECTED = 9,  // the file could not be locked: the document became read-only
    QV_QUERY_AUTOSAVE = 10,        // run CQVDocument::AutoSave on the frame's thread
};

// File option word ([OptionFlag] File).
enum : uint32_t {
    QV_FILE_AUTOSAVE = 0x10,
    QV_FILE_BACKUP = 0x20,
    QV_FILE_BACKUP_FOLDER = 0x40,
};
inline uint32_t GetAutoSaveMinutes(uint32_t fileFlag) { return (fileFlag >> 16) & 0xFF; }
inline uint32_t GetAutoSaveMode(uint32_t fileFlag) { return (fileFlag >> 24) & 0x0F; }
inline uint32_t GetFileLockMode(uint32_t fileFlag) { return (fileFlag >> 28) & 0x0F; }

// A registered file type as the file dialogs list it: its name and its "Ext" value ('c; h').
struct QV_FILE_TYPE_ENTRY {
    std::wstring name;
    std::wstring extensions;
};

class IQVDocumentHost {
public:
    virtual ~IQVDocumentHost() = default;
    // The format for a lower-case extension ("NONE" when the name has none); null keeps the
    // document's built-in format.
    virtual IQVDocumentFormat* GetFormatForFile(const std::wstring& extension);
    // A message box over the active main frame; answers the button (IDOK, IDCANCEL, ...).
    virtual int ShowMessage(const std::wstring& text, const std::wstring& caption, UINT flags);
    // The question whether a changed file is to be reloaded. IDYES or IDNO; remember tells
    // whether the user asked not to be asked again. The default asks over the main frame of the
    // document's view, with the dialog that has a "do not show this again" box; over unsaved
    // changes its default answer keeps them.
    virtual int AskReload(CQVDocument* document, bool* remember);
    // The question's text: the file named, and over unsaved changes what a reload does to them.
    static std::wstring GetReloadQuestion(const std::wstring& path, bool modified);
    // Delivers a query record synchronously (see WM_QV_QUERY).
    virtual void SendQuery(int32_t kind, CQVDocument* document);
    virtual uint32_t GetFileFlag();
    virtual std::wstring GetBackupFolder();
    // With a trailing backslash.
    virtual std::wstring GetSettingsFolder();
    virtual std::wstring GetInternetCacheFolder();
    virtual bool IsWriteAccessDenied(const std::wstring& path);
    // The registered file types in the format manager's order.
    virtual std::vector<QV_FILE_TYPE_ENTRY> GetFileTypes();
    // The helper program that moves a file into a protected place ("MoveFile").
    virtual std::wstring GetHelperPath();
    // Creates a new empty file with a name of its own in folder (the system's rule: the first
    // three characters of prefix, a number, ".tmp") and gives its path. False, with the thread's
    // last error set, when none can be made there.
    virtual bool CreateTempFile(const std::wstring& folder, const wchar_t* prefix, std::wstring* path);
    // The verb the helper is started with: "runas", which asks for elevation (null where the
    // system has no such question).
    virtual const wchar_t* GetHelperVerb();
};

// Never null: the default host unless another was installed. The host is not owned.
IQVDocumentHost* GetDocumentHost();
// null puts the default back.
void SetDocumentHost(IQVDocumentHost* host);
