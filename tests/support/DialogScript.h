// Drives the modal dialogs and message boxes a test's own thread shows: a thread timer (it runs
// inside every modal loop) tries the current step on each tick until the step reports it is
// done, then goes on to the next. A script that makes no progress for 20 seconds fails its test
// and from then on closes every dialog of the thread on each tick, so a test never hangs on a
// window it did not expect.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <functional>
#include <string>
#include <vector>
#include "tests/support/SaveBitmap.h"

class DialogScript {
public:
    using Step = std::function<bool()>;  // true: done, go on with the next step

    explicit DialogScript(std::vector<Step> steps) : m_steps(std::move(steps))
    {
        s_current = this;
        m_lastProgress = GetTickCount();
        m_timer = SetTimer(nullptr, 0, 30, &DialogScript::Tick);
    }
    ~DialogScript()
    {
        KillTimer(nullptr, m_timer);
        s_current = nullptr;
    }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    bool Finished() const { return m_next == m_steps.size(); }
    bool TimedOut() const { return m_timedOut; }
    size_t StepsDone() const { return m_next; }

    // A shown dialog or message box of this thread with the caption; null when there is none.
    static HWND Find(const wchar_t* caption)
    {
        struct Search {
            const wchar_t* caption;
            HWND found;
        } search{caption, nullptr};
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM param) -> BOOL {
                auto& s = *reinterpret_cast<Search*>(param);
                wchar_t name[16] = {}, text[128] = {};
                GetClassNameW(window, name, 16);
                GetWindowTextW(window, text, 128);
                if (wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) && IsWindowEnabled(window) &&
                    wcscmp(text, s.caption) == 0) {
                    s.found = window;
                    return FALSE;
                }
                return TRUE;
            },
            reinterpret_cast<LPARAM>(&search));
        return search.found;
    }
    // The text of a message box.
    static std::wstring BoxText(HWND box)
    {
        wchar_t text[2048] = {};
        GetDlgItemTextW(box, 0xFFFF, text, 2048);
        return text;
    }
    // A click on a dialog's button, as the button itself reports it. A user cannot click a
    // greyed button: a script that does fails its test.
    static void Click(HWND dialog, int id)
    {
        HWND button = GetDlgItem(dialog, id);
        if (button && !IsWindowEnabled(button)) {
            ADD_FAILURE() << "a click on the greyed button " << id;
            return;
        }
        PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
    }
    // Saves the window as a BMP into the folder named by VEMO_VIEW_SHOTS, when it is set.
    static void Picture(HWND window, const wchar_t* name)
    {
        wchar_t folder[MAX_PATH] = {};
        if (!GetEnvironmentVariableW(L"VEMO_VIEW_SHOTS", folder, MAX_PATH))
            return;
        RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        RECT r;
        GetWindowRect(window, &r);
        HBITMAP bitmap = CaptureScreen(r);
        SaveBitmap(bitmap, std::wstring(folder) + L"\\" + name);
        DeleteObject(bitmap);
    }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        DialogScript* script = s_current;
        if (!script || script->m_busy)
            return;
        if (script->m_timedOut) {
            CloseThreadDialogs();
            return;
        }
        if (script->Finished())
            return;
        script->m_busy = true;  // a step may run a nested loop (a message box) that ticks again
        const bool done = script->m_steps[script->m_next]();
        script->m_busy = false;
        if (done) {
            ++script->m_next;
            script->m_lastProgress = GetTickCount();
        } else if (GetTickCount() - script->m_lastProgress > 20000) {
            ADD_FAILURE() << "the dialog script made no progress for 20 s at step " << script->m_next
                          << "; the thread's dialogs are closed";
            script->m_timedOut = true;
            script->m_next = script->m_steps.size();
            CloseThreadDialogs();
        }
    }
    // Closes each shown dialog of the thread as a user would: Cancel, or for a box without one
    // (Yes/No boxes ignore Esc and Cancel) No, else OK.
    static void CloseThreadDialogs()
    {
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND window, LPARAM) -> BOOL {
                wchar_t name[16] = {};
                GetClassNameW(window, name, 16);
                if (wcscmp(name, L"#32770") != 0 || !IsWindowEnabled(window))
                    return TRUE;
                int id = IDCANCEL;
                if (!GetDlgItem(window, IDCANCEL))
                    id = GetDlgItem(window, IDNO) ? IDNO : GetDlgItem(window, IDOK) ? IDOK : IDCANCEL;
                PostMessageW(window, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(window, id)));
                return TRUE;
            },
            0);
    }

    std::vector<Step> m_steps;
    size_t m_next = 0;
    UINT_PTR m_timer = 0;
    DWORD m_lastProgress = 0;
    bool m_busy = false;
    bool m_timedOut = false;
    static inline DialogScript* s_current = nullptr;
};
