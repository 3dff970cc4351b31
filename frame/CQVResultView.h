// CQVResultView: what the main frame keeps of a search-result view: it creates the view's window
// inside a pane host and knows it by that window. The view itself comes with the editor views.
#pragma once
#include <windows.h>
#include <string>

class CQVResultView {
public:
    virtual ~CQVResultView() = default;
    // Creates the view's window as a child of the host (window id 1000) with the short title.
    virtual HWND CreateResultWindow(HWND host, const std::wstring& title) = 0;
    virtual HWND GetResultWindow() const = 0;
};
