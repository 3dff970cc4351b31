// CReplaceDocuments: the way a replace job of a main frame reaches documents that windows have
// open: every frame of the process is asked for a file's document on the frame's own thread, and
// a document is changed there, by its view's replace of every match, as one undo step.
#pragma once
#include <windows.h>
#include <string>
#include <vector>
#include "search/IQVReplaceDocuments.h"

// Threads: made on the starting frame's UI thread with that frame's document windows; the
// interface's calls come on the worker and wait for the UI thread of the frame asked.
class CReplaceDocuments : public IQVReplaceDocuments {
public:
    // frame: the starting frame; windows: its document windows the job covers (active first).
    CReplaceDocuments(HWND frame, std::vector<HWND> activeOne, std::vector<HWND> all);

    QV_DOCUMENT_REPLACE_RESULT ReplaceInOpenFile(const std::wstring& path, const QV_REPLACE_SPEC& spec,
                                                 const std::function<bool()>& stopped) override;
    std::vector<HWND> GetDocumentWindows(bool all) override { return all ? m_all : m_active; }
    QV_DOCUMENT_REPLACE_RESULT ReplaceInWindow(HWND window, const QV_REPLACE_SPEC& spec,
                                               const std::function<bool()>& stopped) override;

    // On the thread of the child: every match of its document replaced through its view; the
    // changed lines as they read afterwards.
    static QV_DOCUMENT_REPLACE_RESULT ReplaceInChild(HWND child, const QV_REPLACE_SPEC& spec);

private:
    HWND m_frame;
    std::vector<HWND> m_active;
    std::vector<HWND> m_all;
};
