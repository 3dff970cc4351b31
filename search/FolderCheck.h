// CQVFolderCheck: whether a typed path is a folder, asked off the UI thread, so that a slow or
// unreachable share never stalls the window it is typed in. The answer for the path asked last
// is kept; when a new answer is in, the window is posted a message and asks again.
#pragma once
#include <windows.h>
#include <functional>
#include <memory>
#include <string>

// Threads: Answer and Close run on the owning window's UI thread; one checking thread at a time
// (detached, so that closing never waits for a network time-out) checks the path asked last and
// posts the window its message. State::lock guards every field of State; the post is made under
// it, and Close clears the window under it, so nothing is posted after Close.
class CQVFolderCheck {
public:
    CQVFolderCheck(HWND window, UINT message);
    ~CQVFolderCheck();
    CQVFolderCheck(const CQVFolderCheck&) = delete;
    CQVFolderCheck& operator=(const CQVFolderCheck&) = delete;

    // True with isFolder set when the answer for path is in; otherwise false, and the path is
    // checked (the window's message follows the answer).
    bool Answer(const std::wstring& path, bool& isFolder);
    // Whether a check is on its way.
    bool IsChecking() const;
    // Nothing more is posted to the window.
    void Close();

    // How a path is checked (PathIsDirectoryW when empty); tests put in one that counts or waits.
    // Set while no check runs.
    using DirectoryCheck = std::function<bool(const std::wstring& path)>;
    static void SetDirectoryCheck(DirectoryCheck check);

private:
    struct State;
    static void Check(std::shared_ptr<State> state);
    std::shared_ptr<State> m_state;
};
