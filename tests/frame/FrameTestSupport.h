// Helpers of the frame tests: message pumping and a main frame that records what reaches it.
#pragma once
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "frame/CMainFrame.h"

// Dispatches what is queued for the calling thread (WM_QUIT included: frames post it when they end).
void PumpMessages();
// Pumps until done() holds or the time is up; true when it held.
bool PumpUntil(const std::function<bool()>& done, DWORD timeoutMs = 10000);
// The application module records the test program's main thread once.
void InitTestAppModule();

// A main frame that keeps the open and folder requests it is given.
class CRecordingFrame : public CMainFrame {
public:
    struct Request {
        std::wstring path;
        int line;
        std::wstring type;
    };
    std::vector<Request> opened;
    std::vector<std::wstring> folders;

    LRESULT OnOpenRequest(QV_OPEN_FILE_REQUEST& request) override
    {
        opened.push_back({request.path, request.line, request.type});
        return 1;
    }
    LRESULT OnCopyDataFindInFolder(const std::wstring& folder) override
    {
        folders.push_back(folder);
        return 0;
    }
};

// A frame of the process-wide list with its window, on the calling thread; destroyed (and removed
// from the list) with the object.
template <class TFrame = CMainFrame>
class ScopedFrame {
public:
    ScopedFrame();
    ~ScopedFrame();
    TFrame* operator->() const { return m_frame; }
    TFrame* get() const { return m_frame; }
    HWND hwnd() const { return m_hwnd; }

private:
    TFrame* m_frame;
    HWND m_hwnd;
};
