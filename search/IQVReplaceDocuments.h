// IQVReplaceDocuments: how a replace over many texts reaches the documents that windows have
// open. A document belongs to the UI thread of its frame: the replace is carried out there, as
// one undo step, while the worker that asked waits.
#pragma once
#include <windows.h>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>
#include "search/CQVFindCondition.h"

class CQVFallbackCodes;
class FileIdentityClaims;

// What a replace asks of one text: the condition's Text, MatchCase, WordLap and Regexp, and the
// replacement (with a regular expression in the engine's format syntax).
struct QV_REPLACE_SPEC {
    CQVFindCondition condition;
    std::wstring replacement;
    // Folder replaces: the codes files fall back to, copied from the formats where the job was
    // started, so that the job reads no format; without it each file's is looked up.
    std::shared_ptr<const CQVFallbackCodes> fallbackCodes;
    // Folder replaces: the files with several names one run has taken on, shared by its threads,
    // so that a file is replaced once whichever of its names the walk meets.
    std::shared_ptr<FileIdentityClaims> claims;
};

// The outcome of a replace in an open document.
struct QV_DOCUMENT_REPLACE_RESULT {
    enum Outcome {
        NotOpen,   // no window has the document open (a path asked for)
        Replaced,  // changed in memory as one undo step; not saved
        NoMatch,   // open, nothing to replace
        Refused,   // open, but it could not be changed (read-only, or its frame did not answer)
    };
    Outcome outcome = NotOpen;
    std::wstring name;  // the document's path, or its title when it has none
    int32_t count = 0;  // replacements made
    // The changed lines after the change: 1-based number and text, in order.
    std::vector<std::pair<int32_t, std::wstring>> lines;
};

// Threads: every call comes on a worker and waits for the UI thread that owns the document. A
// call gives up (Refused, nothing changed) when stopped answers true before that thread took the
// request up, or when the window that owns the document went away; stopped is asked on the
// calling thread while it waits.
class IQVReplaceDocuments {
public:
    virtual ~IQVReplaceDocuments() = default;
    // The document of this file open in any frame of the process, replaced there; NotOpen when
    // no frame has it.
    virtual QV_DOCUMENT_REPLACE_RESULT ReplaceInOpenFile(const std::wstring& path, const QV_REPLACE_SPEC& spec,
                                                         const std::function<bool()>& stopped) = 0;
    // The documents of the starting frame the job covers: its active one, or all in tab order.
    virtual std::vector<HWND> GetDocumentWindows(bool all) = 0;
    // The document that window shows, replaced on its thread; NotOpen when the window is gone.
    virtual QV_DOCUMENT_REPLACE_RESULT ReplaceInWindow(HWND window, const QV_REPLACE_SPEC& spec,
                                                       const std::function<bool()>& stopped) = 0;
};
