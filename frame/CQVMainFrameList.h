// CQVMainFrameList: the process-wide list of main frames, through which any thread finds the frame
// that owns a window or the frame of the calling thread.
//
// Threads: every UI thread adds its own frame, marks it closed from its final message and deletes
// it afterwards; any thread searches. One lock guards the entries and is held only for the list's
// own work (never while a window is asked anything or a frame is deleted). A frame object answered
// by a search belongs to its UI thread: only that thread may use it, since the frame is deleted
// there once its window is gone; other threads talk to a frame through its window.
#pragma once
#include <windows.h>
#include <mutex>
#include <string>
#include <vector>

class CMainFrame;

class CQVMainFrameList {
public:
    struct Entry {
        CMainFrame* frame = nullptr;
        HWND window = nullptr;   // set when the frame's window exists; null again once it is gone
        DWORD threadId = 0;      // the UI thread that made the frame; only it deletes the frame
        bool closed = false;     // invisible to every search
    };

    // Created on first use; deleted by DeleteInstance at the end of the program.
    static CQVMainFrameList* GetInstance();
    static void DeleteInstance();

    // A new frame (no window yet), appended as an open entry of the calling thread.
    CMainFrame* CreateFrame();
    // Adds an object made elsewhere (the list owns it from now on).
    void AddFrame(CMainFrame* frame);
    void SetFrameWindow(const CMainFrame* frame, HWND window);
    // The frame's window is gone: the entry is closed and waits for RemoveClosedFrames.
    void MarkClosed(const CMainFrame* frame);

    // The open frame whose window is the root of hWnd's owner/parent chain; else the open frame of
    // the calling thread; else null.
    CMainFrame* FindFrame(HWND hWnd) const;
    CMainFrame* GetCurrentThreadFrame() const;
    // The new-frame rectangle of the open frame whose window this is; read under the list's lock,
    // so the frame cannot be deleted by its thread meanwhile. False when no such frame.
    bool GetNewFrameRect(HWND window, RECT& rect) const;
    // The files the open frame whose window this is asked its new frame to open, taken from it
    // under the list's lock; empty when none or no such frame.
    std::vector<std::wstring> TakeNewFramePaths(HWND window) const;
    HWND GetCurrentThreadFrameWindow() const;

    // Deletes the calling thread's closed frames (a frame is never deleted by another thread, which
    // could still be inside one of its handlers). Returns the number of entries left.
    size_t RemoveClosedFrames();

    // A copy of the open entries, in creation order, for walks that send messages: no lock is held
    // while another thread's window answers.
    std::vector<Entry> GetOpenEntries() const;
    size_t GetCount() const;
    // The window of the one entry when the list holds exactly one entry and it is open; else null.
    HWND GetLoneFrameWindow() const;

private:
    CQVMainFrameList() = default;
    ~CQVMainFrameList();

    mutable std::mutex m_lock;
    std::vector<Entry> m_entries;
    bool m_bHasClosed = false;
};

// FindFrame on the process-wide list.
CMainFrame* FindMainFrame(HWND hWnd);
