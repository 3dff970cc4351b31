// Answers the message boxes a test's own thread shows: a thread timer (it runs inside the box's
// message loop) notes each box's text and whether it asks a question, then presses a button:
// the one answer for every box, or from a script the next answer for each question (the last
// one repeats) and OK for a box that only tells. The program's own question with a "do not ask
// again" box is answered as a message box: its first and second buttons stand for yes and no.
// A box still shown 20 seconds after its answer (an answer it has no button for) fails the test
// and is closed with a button it has, so that the test does not hang in its loop.
#pragma once
#include <gtest/gtest.h>
#include <windows.h>
#include <algorithm>
#include <string>
#include <vector>
#include "resources/ChromeIds.h"

struct QV_SEEN_BOX {
    std::wstring text;
    bool question = false;  // it has a Cancel button, or is the question with a check box
};

class BoxAnswerer {
public:
    explicit BoxAnswerer(int answer = IDOK) : m_timer(SetTimer(nullptr, 0, 50, &BoxAnswerer::Tick))
    {
        s_answer = answer;
        s_script.clear();
        s_seen.clear();
        s_answered.clear();
    }
    explicit BoxAnswerer(std::vector<int> script) : BoxAnswerer(IDOK)
    {
        s_script = std::move(script);
        s_next = 0;
    }
    ~BoxAnswerer() { KillTimer(nullptr, m_timer); }
    BoxAnswerer(const BoxAnswerer&) = delete;
    BoxAnswerer& operator=(const BoxAnswerer&) = delete;

    void SetAnswer(int answer) { s_answer = answer; }
    const std::vector<QV_SEEN_BOX>& Seen() const { return s_seen; }
    void Clear() { s_seen.clear(); }

private:
    static BOOL CALLBACK Find(HWND window, LPARAM found)
    {
        wchar_t name[16];
        if (GetClassNameW(window, name, 16) && wcscmp(name, L"#32770") == 0 && IsWindowVisible(window) &&
            !GetPropW(window, L"VemoAnswered")) {
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        }
        return TRUE;
    }
    static void CloseStuckBoxes()
    {
        for (auto& [box, answer, since] : s_answered) {
            if (since && !IsWindow(box))
                since = 0;
            if (!since || GetTickCount() - since <= 20000)
                continue;
            since = 0;
            ADD_FAILURE() << "a box was still shown 20 s after the answer " << answer;
            int id = GetDlgItem(box, IDCANCEL) ? IDCANCEL : GetDlgItem(box, IDNO) ? IDNO : IDOK;
            if (GetDlgItem(box, IDC_QV_MESSAGE_SECOND))
                id = IDC_QV_MESSAGE_SECOND;
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(box, id)));
        }
    }
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD)
    {
        CloseStuckBoxes();
        HWND box = nullptr;
        EnumThreadWindows(GetCurrentThreadId(), Find, reinterpret_cast<LPARAM>(&box));
        if (!box)
            return;
        SetPropW(box, L"VemoAnswered", reinterpret_cast<HANDLE>(1));
        QV_SEEN_BOX seen;
        const bool checkBox = GetDlgItem(box, IDC_QV_MESSAGE_FIRST) && GetDlgItem(box, IDC_QV_MESSAGE_SECOND);
        wchar_t text[2048] = L"";
        // The text control of a message box, or of the question with the check box.
        GetDlgItemTextW(box, checkBox ? IDC_QV_MESSAGE_TEXT : 0xFFFF, text, 2048);
        seen.text = text;
        seen.question = checkBox || GetDlgItem(box, IDCANCEL) != nullptr;
        s_seen.push_back(seen);
        int answer = s_answer;
        if (!s_script.empty()) {
            answer = IDOK;
            if (checkBox || GetDlgItem(box, IDYES) || GetDlgItem(box, IDCANCEL))
                answer = s_script[std::min(s_next++, s_script.size() - 1)];
        }
        if (checkBox)
            answer = answer == IDYES || answer == IDOK ? IDC_QV_MESSAGE_FIRST : IDC_QV_MESSAGE_SECOND;
        PostMessageW(box, WM_COMMAND, static_cast<WPARAM>(answer), 0);
        s_answered.push_back({box, answer, GetTickCount() | 1});
    }

    struct Answered {
        HWND box;
        int answer;
        DWORD since;  // 0 once the box was closed for being stuck
    };

    UINT_PTR m_timer;
    static inline int s_answer = IDOK;
    static inline std::vector<int> s_script;
    static inline size_t s_next = 0;
    static inline std::vector<QV_SEEN_BOX> s_seen;
    static inline std::vector<Answered> s_answered;
};
