// CQVGrepFeed and CQVGrepProgress: how a folder search's text and progress reach the UI thread.
// The worker writes into them under their locks and posts one message when the UI thread has
// nothing waiting; the UI thread takes what came when the message arrives. The worker therefore
// never touches a document or a window, and never waits for the UI thread.
#pragma once
#include <windows.h>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include "search/CQVFindInFolderThread.h"

// The state the progress dialog shows: one per frame, written by every job of the frame in turn.
// Threads: the setters run on the worker, Take on the dialog's UI thread; m_lock guards all.
class CQVGrepProgress {
public:
    struct State {
        bool running = false;
        int32_t count = 0;
        std::wstring file;
        std::wstring folder;
    };
    // The window told of changes (WM_QV_GREP_PROGRESS); null tells nobody.
    void SetWindow(HWND window);
    void Begin();
    void End();
    void SetFile(const std::wstring& file);
    void SetFolder(const std::wstring& folder);
    void SetCount(int32_t count);
    // The state now; the next change posts again.
    State Take();

private:
    void Changed();  // under m_lock

    std::mutex m_lock;
    State m_state;
    HWND m_window = nullptr;
    bool m_posted = false;
};

// One job's output: the text for its result view, and the progress of the frame.
// Threads: the IQVFindInFolderOutput calls come on the job's threads, one at a time; TakeText,
// Detach and IsFinished on the view's UI thread. m_lock guards the text, the view and the
// finished flag.
class CQVGrepFeed : public IQVFindInFolderOutput {
public:
    // view receives WM_QV_GREP_OUTPUT; frame receives WM_QV_ACTIVATE_FRAME once the job ended.
    CQVGrepFeed(HWND view, HWND frame, std::shared_ptr<CQVGrepProgress> progress);

    void Append(const std::wstring& text) override;
    void OnJobStarted() override;
    void OnFolderStarted(const std::wstring& folder) override;
    void OnFileStarted(const std::wstring& name) override;
    void OnCountChanged(int32_t count) override;
    void OnJobFinished(bool cancelled) override;

    // The text written since the last take.
    std::wstring TakeText();
    // The view goes: what the job writes later is dropped and nobody is told.
    void Detach();
    bool IsFinished();

private:
    std::mutex m_lock;
    std::wstring m_pending;
    HWND m_view;
    HWND m_frame;
    bool m_posted = false;
    bool m_finished = false;
    std::shared_ptr<CQVGrepProgress> m_progress;
};
