// CQVReplaceInFolderThread: the replace jobs of a frame's folder worker: every matching file of a
// folder tree, the active document, or every open document. They run from the same queue as the
// folder searches (CQVFindInFolderThread), so one job of a frame runs at a time, and write the
// same kind of result document: a header, a line "path(line):text" per changed line, a line
// "path: reason" for every file left as it was although it matched, a footer.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include "search/CQVFindInFolderThread.h"
#include "search/CQVFileReplace.h"

// Threads: made and run on the worker for one job; stopped may read flags other threads set. A
// folder job replaces its files on a few threads of its own (FileReplaceQueue), which call stopped
// and the documents one call at a time; the counts and the output are the worker's alone.
class CQVReplaceInFolderThread {
public:
    explicit CQVReplaceInFolderThread(std::function<bool()> stopped);

    // One job, header to footer, into the request's output. Files of a folder job that a window
    // has open are changed in their documents through the request's documents (none: on disk).
    void Run(const QV_FIND_IN_FOLDER_REQUEST& request);
    // Items replaced, files (or documents) changed, files (or documents) searched.
    const QV_GREP_COUNTS& GetCounts() const { return m_counts; }
    int32_t GetUnsavedCount() const { return m_unsaved; }

private:
    bool Stopped() const { return m_stopped && m_stopped(); }
    void RunFolder(const QV_FIND_IN_FOLDER_REQUEST& request);
    void RunDocuments(const QV_FIND_IN_FOLDER_REQUEST& request, bool all);
    // The result lines of a changed document, and the note that it is not saved.
    void ReportDocument(IQVFindInFolderOutput& output, const std::wstring& path, const QV_DOCUMENT_REPLACE_RESULT& r);

    std::function<bool()> m_stopped;
    QV_GREP_COUNTS m_counts;
    int32_t m_unsaved = 0;
};
