// CQVWshObjEditor: the script object "Editor": the active document and the collection of open
// documents, the program's path and version, commands by id, find and replace in folders, new,
// open and save, a per-user store of script values in "Script.ini", and every named constant
// of the object model. It makes and keeps the Document objects, one per MDI child window.
#pragma once
#include <map>
#include <string>

#include "automation/CQVWshObj.h"

struct CQVFindCondition;
class CQVWshObjDocument;
class CQVWshObjDocuments;

// Threads: the script's UI thread only (see CQVWshObj).
class CQVWshObjEditor : public CQVWshObj {
public:
    using CQVWshObj::CQVWshObj;
    ~CQVWshObjEditor() override;

    const QV_WSH_MEMBER* GetMemberTable() override;

    // The Document object of an MDI child (null: the active child), made on first request and
    // kept for the rest of the run; no reference for the caller. With no child at all the
    // object has no document.
    CQVWshObjDocument* GetDocumentObject(HWND child);
    // The Documents collection, made on first request and kept; no reference for the caller.
    CQVWshObjDocuments* GetDocumentsObject();

    // The folder and file types of a folder search from one text: "C:\dir" searches
    // the folder with the condition's file types, "C:\dir\*.txt" the folder for that pattern;
    // a last part with a dot counts as the pattern. Empty file types then take recentTypes.
    static void SetFolderSpec(CQVFindCondition& condition, const std::wstring& spec, const std::wstring& recentTypes);
    // Where the script values live: "Script.ini" in the settings folder.
    static std::wstring GetScriptProfilePath();

private:
    std::map<HWND, CQVWshObjDocument*> m_documents;   // one reference each
    CQVWshObjDocuments* m_pDocuments = nullptr;        // one reference
};
